// What the user does with a named clipboard: clicks, copy, paste and cut
// keys, voice phrases and its configure menu.
#include <algorithm>

#include "ClipboardItemWindowController/ClipboardItemWindowController.h"
#include "ClipboardManager/ClipboardManager.h"
#include "ImageManager/ImageManager.h"
#include "Item/Clipboard/ClipboardItem.h"
#include "Quorvant/Quorvant.h"
#include "TabRowProvider/SpeechRecognitionDetails.h"
#include "common/Clipboard/Cubby.h"
#include "platform/Clock.h"
#include "platform/FlatRtfd.h"
#include "platform/Keyboard.h"
#include "platform/Paths.h"
#include "platform/RunLoop.h"
#include "platform/UserDefaults.h"

namespace {

// Durations and delays are in seconds and are passed to displayQuorvantNotification.
constexpr double kNoticeDuration = 0.66;
constexpr double kClearedNoticeDelay = 0.5;
constexpr double kClearedNoticeDuration = 1.0;
constexpr double kSaveFailureNoticeDuration = 2.0;
const platform::Size kMenuPreviewSize{512, 256};
constexpr std::size_t kMenuPreviewLength = 150;
// Tag set on the disabled "Set Contents To:" heading.
constexpr long kMenuHeadingTag = 94688;

// Gives null when no quorvant object exists; every caller checks for that.
std::shared_ptr<ClipboardManager> clipboardManager() {
  return quorvant ? quorvant->clipboardManager() : nullptr;
}

// Used in pairs around pasteboard writes, so the history does not record this program's own writes
// as user copies.
void suppressCapture() {
  if (auto manager = clipboardManager()) manager->suppressClipboardHistoryCapture();
}

void permitCapture() {
  if (auto manager = clipboardManager()) manager->permitClipboardHistoryCapture();
}

bool startsWith(const std::string& text, const std::string& prefix) {
  // A text shorter than the prefix compares unequal and so gives false; an empty prefix always
  // matches.
  return text.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

// ---------------------------------------------------------------- invocation

void ClipboardItem::invoke() {
  invokeWithAction(configuration_->defaultActionWhenSelected());
}

void ClipboardItem::invokeWithAction(std::int64_t action) {
  // Nothing starts while a modifier is held: it would reach the front
  // application with the paste.
  if (platform::currentModifierFlags() & kHeldModifiersMask) {
    // The retry holds only a weak reference, so an item removed meanwhile stops retrying.
    // Otherwise it retries every kModifierRetryInterval until no modifier in the mask is held.
    std::weak_ptr<ClipboardItem> weak = weakSelf();
    platform::RunLoop::main().enqueue(
        [weak, action] {
          if (auto item = weak.lock()) item->invokeWithAction(action);
        },
        kModifierRetryInterval);
    return;
  }
  // An empty item takes the system clipboard whatever the action is.
  if (contentCount_ == 0) {
    addSystemClipboardToContentsWithNotification(true);
    return;
  }
  // An action that is neither copy nor paste, such as -1, does nothing.
  if (action == ClipboardItemConfiguration::kCopyAction)
    copyContentsSelected();
  else if (action == ClipboardItemConfiguration::kPasteAction)
    pasteContentsSelected();
}

void ClipboardItem::invokeByVoiceCommand(const std::string& phrase) {
  // The match is case-sensitive and "Paste" is checked first. For example, "Paste Notes" pastes,
  // while "paste notes" falls through to the default action.
  if (startsWith(phrase, "Paste"))
    invokeWithAction(ClipboardItemConfiguration::kPasteAction);
  else if (startsWith(phrase, "Copy"))
    invokeWithAction(ClipboardItemConfiguration::kCopyAction);
  else
    invoke();
}

std::shared_ptr<SpeechRecognitionDetails> ClipboardItem::speechRecognitionDetails() {
  // Adds "Copy <name>" and "Paste <name>", which match the prefixes tested in
  // invokeByVoiceCommand.
  auto details = Item::speechRecognitionDetails();
  const std::string name = this->name().value_or(std::string());
  details->phrases().push_back("Copy " + name);
  details->phrases().push_back("Paste " + name);
  return details;
}

// ---------------------------------------------------------------- copy

void ClipboardItem::copyContentsSelected() {
  copyContentsToSystemPastebordWithMessaging(true, true);
}

void ClipboardItem::copyContentsToSystemPastebordWithMessaging(bool messaging,
                                                               bool dismissQuorvant) {
  auto keep = self();
  auto& defaults = platform::UserDefaults::standard();
  // The warning appears at most once per user, because the presence of the default, not its value,
  // is what is checked. The key is set before the message is shown.
  if (messaging && contentCount_ > 1 &&
      !defaults.objectForKey(kCopyMultipleWarningHasBeenIssuedKey)) {
    defaults.setBool(true, kCopyMultipleWarningHasBeenIssuedKey);
    if (quorvant)
      quorvant->displayMessage(
          platform::format("You are copying %ld items to the System Clipboard.",
                           static_cast<long>(contentCount_)) +
              "\r\rNote that most Applications do not support more than a single on the System "
              "Clipboard.\r\rYou may therefore get better results by Pasting the contents of a "
              "Quorvant Clipboard directly into those Applications rather than Copying them.",
          "Multiple Items");
  }
  // The system clipboard is emptied first, so it ends up holding only this item's payloads.
  clearSystemClipboard();
  addContentsToSystemClipboard();
  if (messaging && quorvant)
    quorvant->displayQuorvantNotification(
        contentCount_ == 1 ? std::string("Copied to System Clipboard")
                           : platform::format("%ld items Copied to System Clipboard",
                                              static_cast<long>(contentCount_)),
        kNoticeDuration);
  if (dismissQuorvant && quorvant) quorvant->dismissQuorvant();
}

void ClipboardItem::clearSystemClipboard() {
  suppressCapture();
  if (systemClipboard_) systemClipboard_->clearContents();
  permitCapture();
}

void ClipboardItem::addCubbyToClipboard(const std::shared_ptr<Cubby>& cubby) {
  if (!cubby) return;
  suppressCapture();
  if (systemClipboard_) (void)cubby->addToPasteboard(*systemClipboard_);
  permitCapture();
}

void ClipboardItem::addContentsToSystemClipboard() {
  loadContents();
  suppressCapture();
  // Writes all payloads in one call, unlike paste, which writes one at a time.
  if (systemClipboard_) (void)Cubby::addCubbiesToPasteboard(*contents_, *systemClipboard_);
  permitCapture();
  // What this program writes is not a copy of the user's for the history.
  if (auto manager = clipboardManager()) manager->synchronizeWithClipboard();
  releaseContents();
}

// ---------------------------------------------------------------- paste

void ClipboardItem::pasteContentsSelected() {
  if (quorvant) quorvant->dismissQuorvant();
  paste();
}

void ClipboardItem::paste() {
  // The run loop turns between payloads: whatever runs meanwhile may let
  // the item go, release or replace its list.
  auto keep = self();
  if (quorvant) quorvant->dismissQuorvant();
  auto manager = clipboardManager();
  // The history looks away until the user's clipboard is back: the poll
  // fires during the waits and would take each payload for a new copy.
  if (manager) {
    // Saves the user's clipboard first, so it can be restored after each payload has passed
    // through it.
    manager->saveClipboardContents();
    manager->suppressClipboardHistoryCapture();
  }
  loadContents();
  // Each payload is cleared in, written, pasted and then waited on for kPasteInterval; three
  // payloads take about 1.5 seconds.
  const Contents list = *contents_;
  for (const auto& cubby : list) {
    clearSystemClipboard();
    addCubbyToClipboard(cubby);
    if (quorvant) quorvant->invokePasteCommand();
    StoredCubbies::runFor(kPasteInterval);
  }
  releaseContents();
  if (manager) {
    manager->restoreClipboardContents();
    manager->permitClipboardHistoryCapture();
  }
}

bool ClipboardItem::performPasteboardCopy() {
  copyContentsToSystemPastebordWithMessaging(true, true);
  return true;
}

bool ClipboardItem::performPasteboardPaste() {
  setToSystemClipboardSelected();
  return true;
}

bool ClipboardItem::performPasteboardCut() {
  // Cut copies without a message and without dismissing, then empties the item and saves the empty
  // list.
  copyContentsToSystemPastebordWithMessaging(false, false);
  clearContents();
  contentsHaveChanged();
  return true;
}

void ClipboardItem::setToSystemClipboardSelected() {
  loadContents();
  // The contents are cleared only when the system clipboard yields at least one payload; otherwise
  // the existing payloads stay.
  if (!createCubbiesFromSystemClipboard().empty()) clearContents();
  addSystemClipboardToContentsWithNotification(true);
}

bool ClipboardItem::isSystemClipboardEmpty() const {
  // A missing pasteboard counts as empty.
  return !systemClipboard_ || systemClipboard_->pasteboardItems().empty();
}

// ---------------------------------------------------------------- configure menu

std::vector<std::shared_ptr<platform::MenuItem>> ClipboardItem::configureMenuItems() {
  dismissPopUpView();
  std::vector<std::shared_ptr<platform::MenuItem>> entries;
  std::weak_ptr<ClipboardItem> weak = weakSelf();
  // Each entry holds only a weak reference and calls the member function only if the item still
  // exists when chosen.
  auto entry = [&](const std::string& title, void (ClipboardItem::*action)(), bool enabled) {
    auto made = platform::MenuItem::make(title, [weak, action](const auto&) {
      if (auto item = weak.lock()) ((*item).*action)();
    });
    made->setTarget(weak);
    made->setKeyEquivalent("");
    made->setEnabled(enabled);
    entries.push_back(made);
  };
  // The heading and preview appear only when the system clipboard has items.
  if (!isSystemClipboardEmpty()) {
    auto heading = platform::MenuItem::make("Set Contents To:", [weak](const auto&) {
      if (auto item = weak.lock()) item->dummy();
    });
    heading->setTarget(weak);
    heading->setEnabled(false);
    heading->setTag(kMenuHeadingTag);
    entries.push_back(heading);
    const auto cubbies = createCubbiesFromSystemClipboard();
    if (!cubbies.empty() && quorvant) {
      const auto& first = cubbies.front();
      auto preview = first->popUpViewImageWithMaximumSize(kMenuPreviewSize, kMenuPreviewLength,
                                                          platform::Color::clear());
      std::shared_ptr<platform::Image> framed;
      if (preview) {
        const platform::Size p = preview->size();
        // Adds a 5-point side margin and a 4-point top and bottom margin; a 200×100 preview
        // becomes 210×108.
        framed = platform::Image::make({p.width + 10, p.height + 8});
        framed->draw([&](platform::GraphicsContext& context) {
          context.drawImage(*preview, platform::Rect(5, 4, p.width, p.height));
        });
      }
      auto picture =
          quorvant->customMenuItemWithImage(framed, std::nullopt, weak, [weak](const auto&) {
            if (auto item = weak.lock()) item->setToSystemClipboardSelected();
          });
      // If no custom entry can be made, the heading stands alone.
      if (picture) {
        picture->setRepresentedObject(first);
        entries.push_back(picture);
      }
    }
    entries.push_back(platform::MenuItem::separatorItem());
  }
  entry("Configure...", &ClipboardItem::configure, true);
  // Clear, Share and Add to New Document need at least one payload; Save to Desktop needs exactly
  // one.
  entry("Clear...", &ClipboardItem::clearSelected, contentCount_ != 0);
  entries.push_back(platform::MenuItem::separatorItem());
  entry("Share Via Email...", &ClipboardItem::shareSelected, contentCount_ != 0);
  entry("Save to Desktop...", &ClipboardItem::saveToDesktopSelected, contentCount_ == 1);
  entry("Add to New Document...", &ClipboardItem::documentSelected, contentCount_ != 0);
  entries.push_back(platform::MenuItem::separatorItem());
  // The base class's entries come last, after the separator.
  auto base = CustomItem::configureMenuItems();
  entries.insert(entries.end(), base.begin(), base.end());
  return entries;
}

void ClipboardItem::configure() {
  auto keep = self();
  // The callback holds a strong reference, so the item lives until the dialog drops it;
  // setConfiguration ignores a null result.
  auto dialog = ClipboardItemWindowController::initWithClipboardItemConfiguration(
      *configuration_, [keep](const std::shared_ptr<ClipboardItemConfiguration>& edited) {
        keep->setConfiguration(edited);
        keep->updateNameWithAction();
        keep->updateIcon();
        if (quorvant) quorvant->saveState();
      });
  dialog->runModal();
}

void ClipboardItem::clearWithNotification(bool notify) {
  // Clearing goes through contentsHaveChanged, so the empty list is saved and the icon and name
  // update.
  clearContents();
  contentsHaveChanged();
  if (notify && quorvant)
    quorvant->displayQuorvantNotification("Clipboard Cleared", kClearedNoticeDuration,
                                          kClearedNoticeDelay);
}

void ClipboardItem::shareSelected() {
  loadContents();
  // Copies the list so the release below does not affect what is shared.
  const Contents list = *contents_;
  if (quorvant) quorvant->shareCubbiesViaEmail(list);
  releaseContents();
}

void ClipboardItem::saveToDesktopSelected() {
  loadContents();
  const Contents list = *contents_;
  // Only the newest payload is saved.
  if (!list.empty() && list.front() && quorvant) {
    const auto& cubby = list.front();
    if (cubby->isImage()) {
      auto image =
          cubby->popUpViewImageWithMaximumSize({99999, 99999}, 0, platform::Color::white());
      if (!image) {
        quorvant->displayQuorvantNotification("Unable to save Clipping to Desktop",
                                              kSaveFailureNoticeDuration);
        releaseContents();
        return;
      }
      const std::string path = quorvant->desktopPathWithName("Image Clipping", "png");
      // Without an absolute path, nothing is written and no notice is shown.
      if (path.empty() || path.front() != '/') {
        releaseContents();
        return;
      }
      quorvant->beginUserInteraction();
      (void)ImageManager::saveImage(image, path);
      quorvant->endUserInteraction();
    } else if (cubby->isText() && cubby->data()) {
      // Rich text goes to an RTF file as RTF (an RTFD payload's own RTF text),
      // plain text to a text file.
      std::string contents(cubby->data()->begin(), cubby->data()->end());
      std::string extension = "rtf";
      bool usable = true;
      // An RTFD payload is usable only if its flat entries include the text entry; if several
      // match, the last one wins.
      if (cubby->isRTFD()) {
        usable = false;
        if (auto entries = platform::flatRTFDEntries(contents))
          for (const auto& entry : *entries)
            if (entry.first == platform::kFlatRTFDTextEntryName) {
              contents = entry.second;
              usable = true;
            }
      } else if (!cubby->isRTF()) {
        extension = "txt";
        // Plain text is re-decoded when possible; otherwise the raw bytes are written as they are.
        if (auto text = decodedPlainText(*cubby->type(), *cubby->data())) contents = *text;
      }
      const std::string path = quorvant->desktopPathWithName("Text Clipping", extension);
      // Without a Desktop there is no path to write to.
      if (usable && !path.empty() && path.front() == '/')
        (void)platform::writeFileAtomically(path, contents.data(), contents.size());
      else if (!usable)
        quorvant->displayQuorvantNotification("Unable to save Clipping to Desktop",
                                              kSaveFailureNoticeDuration);
    }
  }
  releaseContents();
}

void ClipboardItem::documentSelected() {
  if (quorvant) quorvant->dismissQuorvant();
  createDocumentWithContents();
}

void ClipboardItem::createDocumentWithContents() {
  std::weak_ptr<ClipboardItem> weak = weakSelf();
  // The paste runs only if the item still exists once the document is ready.
  StoredCubbies::createTextEditDocumentThen([weak] {
    if (auto item = weak.lock()) item->paste();
  });
}

void ClipboardItem::menuTrackingDidFinish(const std::shared_ptr<platform::Menu>&) {
  // Closes the pop-up that may have opened while the menu was tracking.
  dismissPopUpView();
}
