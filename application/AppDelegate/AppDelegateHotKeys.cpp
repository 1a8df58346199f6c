// Hot keys: Command-H for the whole run, the Option-Tab pair while Option-Tab
// activation is on, the navigation keys during a Command-Tab or Option-Tab
// activation (the fallback of the event tap), and the providers' key-code
// handlers. One handler receives every hot-key press of the application.
#include "AppDelegate/AppDelegate.h"
#include "ApplicationManager/ApplicationManager.h"
#include "HostView/HostView.h"
#include "Quorvant/Quorvant.h"
#include "QuorvantAction/QuorvantAction.h"
#include "common/Kestrune/Kestrune.h"
#include "common/Kestrune/KestruneHotKey.h"
#include "common/Settings.h"
#include "platform/KeyCodes.h"
#include "platform/RunLoop.h"
#include "platform/Workspace.h"

namespace {
constexpr std::uint32_t kHideHotKeyID = 1012;
constexpr std::uint32_t kEscapeHotKeyID = 1006;
// The hotkey package's item hot keys carry this signature and their own numbers.
constexpr std::uint32_t kKestruneSignature = platform::fourCharCode("KesS");
static_assert(kKestruneSignature == kKestruneHotKeySignature);

const std::string kOptionTabSelector = "processOptionTabWithHotKeyID";
const std::string kProcessHotKeyActivation = "processHotKeyActivation";

std::uint32_t modifierForActivationMethod(int method) {
  if (method == kActivationMethodOptionTab) return platform::optionKey;
  if (method == kActivationMethodCommandTab) return platform::cmdKey;
  return 0;
}
}  // namespace

// The application's hot-key handler: a plain function that reaches the
// delegate through the process-wide weak reference. It consumes every event.
platform::OSStatus HotKeyEventHandler(const platform::HotKeyEvent& event) {
  const platform::EventHotKeyID id = event.hotKeyID;
  // The hotkey package installs no handler of its own: it sees every event
  // first. Its item hot keys are its own business; their numbers must not be
  // taken for key codes or navigation identifiers.
  (void)KestruneHotKeyHandler(event);
  if (id.signature == kKestruneSignature) return platform::noErr;
  auto delegate = appDelegate.lock();
  if (!delegate) return platform::noErr;
  if (id.id == kHideHotKeyID) {
    delegate->hideFrontmostApplication();
    return platform::noErr;
  }
  const int number = static_cast<int>(id.id);
  platform::RunLoop::main().performAfterDelay(
      delegate->performToken_, kOptionTabSelector,
      weakBind(delegate, &AppDelegate::processOptionTabWithHotKeyID, number), 0);
  return platform::noErr;
}

void AppDelegate::registerHotKey(platform::EventHotKeyRef& ref, std::uint32_t keyCode,
                                 std::uint32_t modifiers, const char (&signature)[5],
                                 std::uint32_t id) {
  // A combination another application holds cannot be had; that key then
  // simply does not arrive this way.
  auto registered =
      platform::registerEventHotKey(keyCode, modifiers, {platform::fourCharCode(signature), id});
  ref = registered ? *registered : nullptr;
}

void AppDelegate::unregisterHotKey(platform::EventHotKeyRef& ref) {
  if (ref) (void)platform::unregisterEventHotKey(ref);
  ref.reset();
}

void AppDelegate::installPrimaryHotKeys() {
  if (primaryHotKeysInstalled_) return;
  if (!hotKeyEventHandler_) {
    hotKeyEventHandler_ = platform::installApplicationEventHandler(
        {{platform::kEventClassKeyboard, platform::kEventHotKeyPressed}}, HotKeyEventHandler);
    // The package's "Hot Key Taken" alert is a modal interaction like ours.
    SetKestruneUserInteractionHandlers(
        [] {
          if (quorvant) quorvant->beginUserInteraction();
        },
        [] {
          if (quorvant) quorvant->endUserInteraction();
        });
  }
  registerHotKey(hHotKeyRef_, platform::kVK_ANSI_H, platform::cmdKey, "QV11", kHideHotKeyID);
  primaryHotKeysInstalled_ = true;
}

void AppDelegate::removePrimaryHotKeys() {
  if (!primaryHotKeysInstalled_) return;
  unregisterHotKey(hHotKeyRef_);
  primaryHotKeysInstalled_ = false;
}

void AppDelegate::installPrimaryHotKeysForOptionTabActivationMethod() {
  if (primaryHotKeysForOptionTabActivationMethodInstalled_) return;
  registerHotKey(forwardHotKeyRef_, platform::kVK_Tab, platform::optionKey, "QVb1", 1007);
  registerHotKey(backwardHotKeyRef_, platform::kVK_Tab, platform::optionKey | platform::shiftKey,
                 "QVb2", 1008);
  primaryHotKeysForOptionTabActivationMethodInstalled_ = true;
}

void AppDelegate::removePrimaryHotKeysForOptionTabActivationMethod() {
  if (!primaryHotKeysForOptionTabActivationMethodInstalled_) return;
  unregisterHotKey(forwardHotKeyRef_);
  unregisterHotKey(backwardHotKeyRef_);
  primaryHotKeysForOptionTabActivationMethodInstalled_ = false;
}

void AppDelegate::installSecondaryHotKeysForActivationMethod(int method) {
  auto settings = quorvant->settings();
  if (!settings || secondHotKeysInstalled_) return;
  const bool wanted =
      (method == kActivationMethodCommandTab && settings->applicationActivatesOnCommandTab()) ||
      (method == kActivationMethodOptionTab && settings->applicationActivatesOnOptionTab());
  if (!wanted) return;
  const std::uint32_t m = modifierForActivationMethod(method);
  using namespace platform;
  registerHotKey(upHotKeyRef_, kVK_UpArrow, m, "QVb3", 1003);
  registerHotKey(downHotKeyRef_, kVK_DownArrow, m, "QVb4", 1002);
  registerHotKey(leftHotKeyRef_, kVK_LeftArrow, m, "QVb5", 1001);
  registerHotKey(rightHotKeyRef_, kVK_RightArrow, m, "QVb6", 1000);
  registerHotKey(aHotKeyRef_, kVK_ANSI_A, m, "QVb7", 1004);
  registerHotKey(zHotKeyRef_, kVK_ANSI_Z, m, "QVb8", 1005);
  registerHotKey(escHotKeyRef_, kVK_Escape, m, "QVb9", kEscapeHotKeyID);
  registerHotKey(spaceHotKeyRef_, kVK_Space, m, "QV10", 1011);
  registerHotKey(alternateBackwardHotKeyRef_, kVK_ANSI_Grave, optionKey, "QV12", 1009);
  // Below 1000: Option-W reaches only the key-code handlers for W.
  registerHotKey(wHotKeyRef_, kVK_ANSI_W, optionKey, "QV13", kVK_ANSI_W);
  secondHotKeysInstalled_ = true;
}

void AppDelegate::removeSecondaryHotKeys() {
  if (!secondHotKeysInstalled_) return;
  for (auto* ref :
       {&upHotKeyRef_, &downHotKeyRef_, &leftHotKeyRef_, &rightHotKeyRef_, &aHotKeyRef_,
        &zHotKeyRef_, &escHotKeyRef_, &spaceHotKeyRef_, &alternateBackwardHotKeyRef_, &wHotKeyRef_})
    unregisterHotKey(*ref);
  secondHotKeysInstalled_ = false;
}

void AppDelegate::processCommandTabWithHotKeyID(int hotKeyID) {
  auto settings = quorvant->settings();
  if (!settings || !settings->applicationActivatesOnCommandTab()) return;
  scheduleHotKeyActivation(hotKeyID, kActivationMethodCommandTab);
}

void AppDelegate::processOptionTabWithHotKeyID(int hotKeyID) {
  auto settings = quorvant->settings();
  if (!settings || !settings->applicationActivatesOnOptionTab()) return;
  scheduleHotKeyActivation(hotKeyID, kActivationMethodOptionTab);
}

void AppDelegate::scheduleHotKeyActivation(int hotKeyID, int activationMethod) {
  auto activation = HotKeyActivation::hotKeyActivationWithID(hotKeyID, activationMethod);
  platform::RunLoop::main().performAfterDelay(
      performToken_, kProcessHotKeyActivation,
      weakBind(this, &AppDelegate::processHotKeyActivation, activation), 0);
}

void AppDelegate::processHotKeyActivation(const std::shared_ptr<HotKeyActivation>& activation) {
  if (!activation) return;
  const bool invocation = activationState_ == 0;
  const int id = activation->hotKeyID();
  if (id < 1000) {
    platform::PlistDictionary userInfo{
        {kKeyIsApplicationInvocationKey, platform::PlistValue(invocation)}};
    // A copy: an action may install or remove handlers.
    const auto handlers = keyHandlers_;
    for (const auto& handler : handlers)
      if (handler->keyCode() == id) handler->performWithUserInfo(userInfo);
    return;
  }
  int code = 0;
  switch (id) {
    case 1000:
    case 1007:
      code = kActionSelectNextItem;
      break;
    case 1001:
    case 1008:
    case 1009:
      code = kActionSelectPreviousItem;
      break;
    case 1002:
    case 1005:
      code = kActionSelectNextTabRow;
      break;
    case 1003:
    case 1004:
      code = kActionSelectPreviousTabRow;
      break;
    case 1011:
      code = kActionPreviewItem;
      break;
    case kEscapeHotKeyID:
      if (allowableDismissalMethods_ & kDismissalMethodEscapeKey)
        dismissApplicationWithInvocation(false, true);
      return;
    default:
      return;
  }
  auto action = QuorvantAction::actionWithCode(code);
  if (invocation) {
    activateApplicationWithActivationMethod(activation->activationMethod());
    action->setActivatedApplication(true);
  }
  // Also when the activation was refused: the host view hears of the key.
  if (hostView_) hostView_->handleAction(action);
}

void AppDelegate::installKeyCodeHandler(long keyCode, std::weak_ptr<void> target,
                                        KeyHandler::Action action) {
  const std::uint32_t modifiers = modifierForActivationMethod(applicationActivationMethod_);
  const auto number = static_cast<std::uint32_t>(keyCode);
  platform::EventHotKeyRef ref;
  // Not checked: a taken combination still serves keys that reach keyDown.
  if (keyCode >= 0) {
    auto registered = platform::registerEventHotKey(number, modifiers, {number, number});
    if (registered) ref = *registered;
  }
  keyHandlers_.push_back(
      KeyHandler::keyHandler(ref, keyCode, std::move(target), std::move(action)));
}

void AppDelegate::removeKeyCodeHandler(long keyCode, const std::shared_ptr<void>& target) {
  for (auto it = keyHandlers_.begin(); it != keyHandlers_.end(); ++it) {
    if ((*it)->keyCode() != keyCode || !(*it)->hasTarget(target)) continue;
    auto ref = (*it)->hotKeyRef();
    unregisterHotKey(ref);
    (*it)->setHotKeyRef(nullptr);
    // Callers that walk the handlers walk a copy, so it can go at once.
    keyHandlers_.erase(it);
    return;
  }
}

void AppDelegate::hideFrontmostApplication() {
  if (auto manager = quorvant ? quorvant->applicationManager() : nullptr)
    manager->hideFrontmostApplication();
}
