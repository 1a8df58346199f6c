// What a cubbyhole does when clicked or chosen from its menu: copies and
// adds between it and the clipboard, swap, clear, paste, new document,
// rename and typed text.
#include <mutex>

#include "ClipboardManager/ClipboardManager.h"
#include "Item/Clipboard/CubbyholeItem.h"
#include "Quorvant/Quorvant.h"
#include "TextInputWindowController/TextInputWindowController.h"
#include "common/AppleScript/AppleScript.h"
#include "common/Clipboard/Cubby.h"
#include "platform/Log.h"

namespace {

// Each script line ends in a carriage return, so pasteCubbyhole can join this with one or two
// kReturnLine copies into one AppleScript source.
const std::string kPasteLine =
    "tell application \"System Events\" to key code 9 using command down\r";
const std::string kReturnLine =
    "tell application \"System Events\" to keystroke (ASCII character 13)\r";

// Shown when every clipboard payload is refused, or, for a swap, when any one is.
const std::string kTooLargeNotice = "Clipboard Too Large";

void dismiss() {
  if (quorvant) quorvant->dismissQuorvant();
}

}  // namespace

void CubbyholeItem::notice(const std::string& text) {
  if (quorvant) quorvant->displayQuorvantNotification(text, kNoticeDuration, kNoticeDelay);
}

// ---------------------------------------------------------------- handlers

void CubbyholeItem::copyCubbyholeToClipboardSelected(const Sender&) {
  dismiss();
  // The count follows what the file gives: with nothing to give, the
  // user's clipboard stays as it is.
  loadContents();
  if (isCubbyholeEmpty()) {
    notice("Cubbyhole is Empty");
    return;
  }
  notice("Cubbyhole Copied");
  // Capture is held off so the poll timer does not record the cubbyhole's own payloads.
  // permitClipboardCapture also stores the new change count, so pollClipboard treats this change
  // as already seen.
  suppressClipboardCapture();
  copyCubbyholeToClipboard();
  permitClipboardCapture();
}

void CubbyholeItem::addCubbyholeToClipboardSelected(const Sender&) {
  dismiss();
  loadContents();
  if (isCubbyholeEmpty()) {
    notice("Cubbyhole is Empty");
    return;
  }
  notice("Cubbyhole Added");
  addCubbyholeToClipboard();
}

void CubbyholeItem::copyClipboardToCubbyholeSelected(const Sender&) {
  dismiss();
  if (isClipboardEmpty()) {
    notice("Clipboard is Empty");
    return;
  }
  // Three clipboard items with one too large give two taken and refused 1, which brings the "Large
  // Items Left Out" notice.
  std::size_t refused = 0;
  const Contents taken = acceptedPayloads(createCubbiesFromClipboard(), &refused);
  // Only when nothing is accepted and something was refused does the action stop, leaving the
  // cubbyhole as it was.
  if (taken.empty() && refused > 0) {
    notice(kTooLargeNotice);
    return;
  }
  notice(refused > 0 ? "Clipboard Copied, Large Items Left Out" : "Clipboard Copied");
  // copyCubbiesToCubbyhole clears the old contents only when taken is non-empty.
  copyCubbiesToCubbyhole(taken);
}

void CubbyholeItem::addClipboardToCubbyholeSelected(const Sender&) {
  dismiss();
  if (isClipboardEmpty()) {
    notice("Clipboard is Empty");
    return;
  }
  std::size_t refused = 0;
  const Contents taken = acceptedPayloads(createCubbiesFromClipboard(), &refused);
  if (taken.empty() && refused > 0) {
    notice(kTooLargeNotice);
    return;
  }
  notice(refused > 0 ? "Clipboard Added, Large Items Left Out" : "Clipboard Added");
  (void)addCubbiesToCubbyhole(taken);
}

void CubbyholeItem::swapClipboardWithCubbyholeSelected(const Sender&) {
  dismiss();
  // A payload the cubbyhole cannot take would be lost from both.
  std::size_t refused = 0;
  (void)acceptedPayloads(createCubbiesFromClipboard(), &refused);
  // Any single refusal stops the swap before either side changes, whereas copy and add go on with
  // the accepted rest.
  if (refused > 0) {
    notice(kTooLargeNotice);
    return;
  }
  swapClipboardWithCubbyhole();
}

void CubbyholeItem::pasteCubbyholeSelected(const Sender&) {
  dismiss();
  pasteCubbyhole();
}

void CubbyholeItem::clearCubbyholeSelected(const Sender&) {
  clearCubbyhole();
}

void CubbyholeItem::newDocumentWithCubbyholeSelected(const Sender&) {
  dismiss();
  createDocumentWithCubbyhole();
}

void CubbyholeItem::changeCubbyholeNameSelected(const Sender&) {
  if (!quorvant) return;
  auto keep = self();
  // An absent name is passed as an empty string, and the value returned replaces cubbyholeName_.
  cubbyholeName_ =
      quorvant->changeNameOfObject(kCubbyholeItemName, cubbyholeName_.value_or(std::string()));
  updateNameWithAction();
}

void CubbyholeItem::addTextToCubbyholeSelected(const Sender&) {
  auto keep = self();
  auto dialog = TextInputWindowController::initWithTitle(
      "Add Text to Cubbyhole", "Enter the text to add to this Cubbyhole...");
  // Cancelling, or a dialog with no text, adds nothing. addTextToCubbyhole also refuses an empty
  // string, so no notice appears then.
  if (!dialog->runModal() || !dialog->text()) return;
  if (addTextToCubbyhole(*dialog->text())) notice("Text Added");
}

void CubbyholeItem::setActionToTakeWhenSelectedSelected(const Sender& sender) {
  if (!sender) return;
  // Only a name of the table is ever stored.
  const auto* name = std::any_cast<std::string>(&sender->representedObject());
  // Any other represented object keeps the previous action_, but the shown name is refreshed
  // either way.
  if (name && actionNamed(*name)) action_ = *name;
  updateNameWithAction();
}

// ---------------------------------------------------------------- clipboard operations

void CubbyholeItem::clearClipboard() {
  // pollClipboard does nothing while captureSuppression_ is above zero, and permitClipboardCapture
  // decrements it, so each suppress must meet the permit below.
  suppressClipboardCapture();
  if (clipboard_) clipboard_->clearContents();
  permitClipboardCapture();
}

void CubbyholeItem::addCubbyToClipboard(const std::shared_ptr<Cubby>& cubby) {
  if (!cubby) return;
  suppressClipboardCapture();
  if (clipboard_) (void)cubby->addToPasteboard(*clipboard_);
  permitClipboardCapture();
}

void CubbyholeItem::addCubbiesToClipboard(const Contents& cubbies) {
  suppressClipboardCapture();
  if (clipboard_) (void)Cubby::addCubbiesToPasteboard(cubbies, *clipboard_);
  permitClipboardCapture();
}

void CubbyholeItem::addCubbyholeToClipboard() {
  loadContents();
  addCubbiesToClipboard(*contents_);
}

void CubbyholeItem::copyCubbyholeToClipboard() {
  // Each of the two writes has its own suppression bracket, and each permit stores the change
  // count, so neither write is recorded by the poll.
  clearClipboard();
  addCubbyholeToClipboard();
}

CubbyholeItem::Contents CubbyholeItem::createCubbiesFromClipboard() const {
  if (!clipboard_) return {};
  return createCubbiesFromPasteboardItems(clipboard_->pasteboardItems());
}

CubbyholeItem::Contents CubbyholeItem::createCubbiesFromPasteboardItems(
    const std::vector<std::shared_ptr<platform::PasteboardItem>>& items) {
  Contents cubbies;
  for (const auto& item : items)
    if (item)
      if (auto cubby = Cubby::cubbyWithPasteboardItem(*item)) cubbies.push_back(cubby);
  return cubbies;
}

CubbyholeItem::Contents CubbyholeItem::acceptedPayloads(const Contents& cubbies,
                                                        std::size_t* refused) {
  // refused is only incremented, never reset, so callers start it at zero; it may be null.
  Contents accepted;
  for (const auto& cubby : cubbies) {
    if (!cubby) continue;
    if (StoredCubbies::acceptsPayload(*cubby))
      accepted.push_back(cubby);
    else if (refused)
      ++*refused;
  }
  return accepted;
}

bool CubbyholeItem::addCubbiesToCubbyhole(const Contents& cubbies) {
  loadContents();
  // An empty list returns false before any save, so a caller that has already cleared the
  // contents, as the swap does, must persist that itself.
  if (cubbies.empty()) return false;
  bool added = false;
  for (const auto& cubby : cubbies) {
    if (!cubby) continue;
    // Repeated here because addClipboardToCubbyhole and pollClipboard pass lists that
    // acceptedPayloads never filtered.
    if (!StoredCubbies::acceptsPayload(*cubby)) {
      platform::logFormat("Cubbyhole %@: a payload of %@ bytes is too large to keep",
                          cubbyholeName_.value_or(kCubbyholeItemName),
                          std::to_string(cubby->data()->size()));
      continue;
    }
    // At or above the limit (a lowered one too) the oldest make room.
    while (clipboardHistoryCountToCapture_ > 0 &&
           contents_->size() >= clipboardHistoryCountToCapture_)
      removeOldestCubbyFromContents();
    // A limit of 0 means no cap. With a limit of 2 and four held, the loop removes three and the
    // add leaves two.
    addCubbyToContents(cubby);
    added = true;
  }
  // Saving, the change notice and saveState run once per call, and only if something was added.
  if (!added) return false;
  (void)saveContents();
  contentsHaveChanged();
  if (quorvant) quorvant->saveState();
  return true;
}

bool CubbyholeItem::addClipboardToCubbyhole() {
  return addCubbiesToCubbyhole(createCubbiesFromClipboard());
}

void CubbyholeItem::copyClipboardToCubbyhole() {
  copyCubbiesToCubbyhole(acceptedPayloads(createCubbiesFromClipboard(), nullptr));
}

void CubbyholeItem::copyCubbiesToCubbyhole(const Contents& cubbies) {
  if (cubbies.empty()) return;
  clearContents();
  (void)addCubbiesToCubbyhole(cubbies);
  if (quorvant) quorvant->saveState();
}

void CubbyholeItem::swapClipboardWithCubbyhole() {
  // The clipboard is read before copyCubbyholeToClipboard overwrites it, and that copy reads
  // contents_ before clearContents empties it.
  const Contents taken = createCubbiesFromClipboard();
  suppressClipboardCapture();
  copyCubbyholeToClipboard();
  clearContents();
  if (!addCubbiesToCubbyhole(taken)) {
    // Nothing came from the clipboard: the cubbyhole is left empty, and
    // says so on disk, in its icon and in the row's state.
    (void)saveContents();
    contentsHaveChanged();
    if (quorvant) quorvant->saveState();
  }
  permitClipboardCapture();
}

bool CubbyholeItem::addTextToCubbyhole(const platform::AttributedString& text) {
  if (text.string().empty()) return false;
  auto cubby = Cubby::initWithText(text);
  if (!cubby) return false;
  return addCubbiesToCubbyhole({cubby});
}

void CubbyholeItem::clearCubbyhole() {
  auto keep = self();
  // Confirmation is asked only when something is held and quorvant exists; declining returns
  // without a notice.
  if (contentCount_ > 0 && quorvant &&
      !quorvant->getConfirmationWithTitle(
          "Clear Cubbyhole", "Are you sure you want to clear the contents of this Cubbyhole?",
          "Clear Cubbyhole"))
    return;
  clearContents();
  (void)saveContents();
  contentsHaveChanged();
  if (quorvant) quorvant->saveState();
  notice("Cubbyhole Cleared");
}

void CubbyholeItem::pasteCubbyhole() {
  // The run loop turns between payloads: whatever runs meanwhile may let the
  // item go or release its list, so both are held here.
  auto keep = self();
  // The recursive mutex lets this thread take lock_ again if a call re-enters while runFor turns
  // the run loop.
  std::lock_guard<std::recursive_mutex> hold(lock_);
  loadContents();
  const Contents list = *contents_;
  // Nothing to type: the user's clipboard is not touched.
  if (list.empty()) return;
  // The manager's copy keeps the password and passing marks.
  auto manager = quorvant ? quorvant->clipboardManager() : nullptr;
  // Without a manager, the clipboard is kept as cubbies and later put back by clearing and adding
  // them.
  Contents saved;
  if (manager)
    manager->saveClipboardContents();
  else
    saved = createCubbiesFromClipboard();
  // Three payloads run scripts with two, two and one return lines: an extra return separates
  // payloads, but none follows the last.
  for (std::size_t i = 0; i < list.size(); ++i) {
    clearClipboard();
    addCubbyToClipboard(list[i]);
    StoredCubbies::runFor(kPasteStepInterval);
    std::string source = kPasteLine + kReturnLine;
    if (i + 1 < list.size()) source += kReturnLine;
    AppleScript script(source);
    (void)script.execute();
    StoredCubbies::runFor(kPasteStepInterval);
  }
  // Bracketed so the poll does not record the restored clipboard.
  suppressClipboardCapture();
  if (manager) {
    manager->restoreClipboardContents();
  } else {
    clearClipboard();
    addCubbiesToClipboard(saved);
  }
  permitClipboardCapture();
}

void CubbyholeItem::createDocumentWithCubbyhole() {
  // Held weakly: if the item is gone when the document is ready, nothing is pasted.
  std::weak_ptr<CubbyholeItem> weak = self();
  StoredCubbies::createTextEditDocumentThen([weak] {
    if (auto item = weak.lock()) item->pasteCubbyhole();
  });
}
