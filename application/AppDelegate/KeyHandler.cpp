/*
 * Builds key handlers and runs a handler's action only while its weakly held target still lives.
 */
#include "AppDelegate/KeyHandler.h"

std::shared_ptr<KeyHandler> KeyHandler::keyHandler(platform::EventHotKeyRef hotKeyRef, long keyCode,
                                                   std::weak_ptr<void> target, Action action) {
  auto handler = std::make_shared<KeyHandler>();
  handler->hotKeyRef_ = std::move(hotKeyRef);
  handler->keyCode_ = keyCode;
  handler->target_ = std::move(target);
  handler->action_ = std::move(action);
  return handler;
}

bool KeyHandler::hasTarget(const std::shared_ptr<void>& target) const {
  auto held = target_.lock();
  // A null target never matches, and neither does an expired one, even when both sides are empty.
  return held && target && held.get() == target.get();
}

bool KeyHandler::performWithUserInfo(const platform::PlistDictionary& userInfo) const {
  auto target = target_.lock();
  // The locked pointer keeps the target alive for the whole call, and a handler with no action
  // reports false like one whose target is gone.
  if (!target || !action_) return false;
  // The action is copied first, so the call does not run from the member itself should the handler
  // change or go away during it.
  Action action = action_;
  action(userInfo);
  return true;
}
