#pragma once
// One key-code handler: a provider's wish to hear of one key while its row is
// active, as a hot key and through the panel's key handling. The target is
// held weakly; a handler whose target has gone away does nothing.
#include <functional>
#include <memory>
#include <string>

#include "platform/HotKeys.h"
#include "platform/PropertyList.h"

// Entry of the handler user info: YES when the key press called the panel up.
inline const std::string kKeyIsApplicationInvocationKey = "kKeyIsApplicationInvocationKey";

class KeyHandler {
 public:
  // The action gets the handler user info. It must not hold the target
  // strongly: it runs only while the target lives.
  using Action = std::function<void(const platform::PlistDictionary& userInfo)>;

  static std::shared_ptr<KeyHandler> keyHandler(platform::EventHotKeyRef hotKeyRef, long keyCode,
                                                std::weak_ptr<void> target, Action action);

  long keyCode() const { return keyCode_; }
  std::shared_ptr<void> target() const { return target_.lock(); }
  const Action& action() const { return action_; }
  const platform::EventHotKeyRef& hotKeyRef() const { return hotKeyRef_; }
  void setHotKeyRef(platform::EventHotKeyRef ref) { hotKeyRef_ = std::move(ref); }

  // Whether `target` is this handler's target (the same object).
  bool hasTarget(const std::shared_ptr<void>& target) const;
  // Sends the action to the target; false when the target has gone away.
  bool performWithUserInfo(const platform::PlistDictionary& userInfo) const;

 private:
  platform::EventHotKeyRef hotKeyRef_;
  long keyCode_ = 0;
  std::weak_ptr<void> target_;
  Action action_;
};
