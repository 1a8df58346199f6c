// Sharing by e-mail through the desktop's compose-mail service.
#include "Quorvant/Quorvant.h"
#include "platform/AttributedString.h"
#include "platform/FileURL.h"
#include "platform/SharingService.h"

void Quorvant::shareFileViaEmail(const std::string& path) {
  // Names are data: pasted in, never read as a format.
  const std::string name = fileNameFromFullPath(path, false);
  platform::AttributedString greeting;
  greeting.appendPlain("Hi, here is a copy of " + name + ":\r\n\r\n");
  if (auto service = platform::SharingService::sharingServiceNamed(
          platform::kSharingServiceNameComposeEmail)) {
    service->setParameters(
        {{platform::kSharingServiceParametersDefaultSubjectKey, platform::PlistValue(name)}});
    service->performWithItems(
        {platform::SharingItem::withAttributedText(std::move(greeting)),
         platform::SharingItem::withFileURL(platform::fileURLWithPath(path))});
  }
  dismissQuorvant();
}
