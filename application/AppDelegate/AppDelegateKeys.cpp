// Key-to-action mapping: while the panel is active its key presses become
// actions for the host view; Escape dismisses; other keys go to the
// providers' key-code handlers and then to the host view. The global key
// monitor cancels a Command double tap when a key goes down elsewhere.
#include "AppDelegate/AppDelegate.h"
#include "HostView/HostView.h"
#include "QuorvantAction/QuorvantAction.h"
#include "platform/KeyCodes.h"

namespace {
// The action of a key code, or 0. Only Command is looked at, and only for
// copy, paste and cut.
int actionCodeForKey(std::uint16_t keyCode, bool command) {
  using namespace platform;
  switch (keyCode) {
    case kVK_Tab:
    case kVK_RightArrow:
      return kActionSelectNextItem;
    case kVK_ANSI_Grave:
    case kVK_LeftArrow:
      return kActionSelectPreviousItem;
    case kVK_ANSI_Z:
    case kVK_DownArrow:
      return kActionSelectNextTabRow;
    case kVK_ANSI_A:
    case kVK_UpArrow:
      return kActionSelectPreviousTabRow;
    case kVK_Space:
      return kActionPreviewItem;
    case kVK_ANSI_E:
    case kVK_Return:
    case kVK_ANSI_KeypadEnter:
      return kActionInvokeItem;
    case kVK_ANSI_O:
      return kActionInvokeItemWithoutDismissal;
    case kVK_ANSI_S:
    case kVK_ANSI_D:
      return kActionCycleItemData;
    case kVK_Delete:
      return kActionRemoveItem;
    case kVK_ANSI_W:
      return kActionCloseItem;
    case kVK_ANSI_C:
      return command ? kActionCopyItem : 0;
    case kVK_ANSI_V:
      return command ? kActionPasteToItem : 0;
    case kVK_ANSI_X:
      return command ? kActionCutItem : 0;
    default:
      return 0;
  }
}
}  // namespace

bool AppDelegate::keyDown(const platform::Event& event) {
  // A dialog of ours is open: the keys are its own.
  if (userInteractionLevel() > 0) return false;
  const platform::PlistDictionary userInfo{
      {kKeyIsApplicationInvocationKey, platform::PlistValue(false)}};
  const int code = actionCodeForKey(event.keyCode, (event.flags & platform::kModifierCommand) != 0);
  if (code) {
    if (hostView_) hostView_->handleAction(QuorvantAction::actionWithCode(code));
    return true;
  }
  if (event.keyCode == platform::kVK_Escape &&
      (allowableDismissalMethods_ & kDismissalMethodEscapeKey)) {
    dismissApplicationWithInvocation(false, false);
    return true;
  }
  // A copy: an action may install or remove handlers.
  const auto handlers = keyHandlers_;
  for (const auto& handler : handlers)
    if (handler->keyCode() == event.keyCode) handler->performWithUserInfo(userInfo);
  if (hostView_) hostView_->keyDown(event);
  return true;
}

void AppDelegate::installGlobalKeyEventMonitor() {
  keyEventMonitor_ = platform::addGlobalMonitorForEventsMatchingMask(
      platform::eventMaskBit(platform::kEventKeyDown),
      weakBind(this, &AppDelegate::resetCommandKeyDoubleTapActivation));
}
