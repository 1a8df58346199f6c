// What the clipboard history asks of the controller: pasting into the front
// application and mailing payloads.
#include "common/Clipboard/Cubby.h"
#include "Quorvant/Quorvant.h"
#include "common/AppleScript/AppleScript.h"
#include "platform/Image.h"
#include "platform/SharingService.h"

// Runs a System Events script that sends key code 9 with the command key held to whichever
// application is frontmost. The script's result is discarded.
void Quorvant::invokePasteCommand() {
  AppleScript script;
  script.addLine("tell application \"System Events\"");
  script.addLine("  key code 9 using command down");
  script.addLine("end tell");
  (void)script.execute();
}

// The greeting and the subject are singular only when exactly one cubby is passed, counting null
// entries. Each non-null cubby adds an image or up to 99999 characters of text; a cubby that
// yields neither is skipped. The controller is dismissed even when no compose-email service
// exists.
void Quorvant::shareCubbiesViaEmail(const std::vector<std::shared_ptr<Cubby>>& cubbies) {
  std::vector<platform::SharingItem> items;
  const bool one = cubbies.size() == 1;
  items.push_back(platform::SharingItem::withText(one ? "Hi, here is a clipping for you: "
                                                      : "Hi, here are some clippings for you: "));
  for (const auto& cubby : cubbies) {
    if (!cubby) continue;
    if (cubby->isImage()) {
      if (auto image = cubby->popUpViewImageWithMaximumSize(platform::Size{99999, 99999}, 0,
                                                            platform::Color::white()))
        items.push_back(platform::SharingItem::withImage(image));
    } else if (auto text = cubby->textContentsWithMaximumLength(99999)) {
      items.push_back(platform::SharingItem::withAttributedText(std::move(*text)));
    }
  }
  if (auto service = platform::SharingService::sharingServiceNamed(
          platform::kSharingServiceNameComposeEmail)) {
    service->setParameters({{platform::kSharingServiceParametersDefaultSubjectKey,
                             platform::PlistValue(one ? "A Clipping for You" : "Clippings for You")}});
    service->performWithItems(items);
  }
  dismissQuorvant();
}
