#pragma once
// A hot-key press on its way to the delegate's processHotKeyActivation: the
// hot key's identifier and the path it came by (1 Command-Tab, 2 Option-Tab).
#include <memory>

class HotKeyActivation {
 public:
  static std::shared_ptr<HotKeyActivation> hotKeyActivationWithID(int hotKeyID,
                                                                  int activationMethod);

  int hotKeyID() const { return hotKeyID_; }
  void setHotKeyID(int hotKeyID) { hotKeyID_ = hotKeyID; }
  int activationMethod() const { return activationMethod_; }
  void setActivationMethod(int method) { activationMethod_ = method; }

 private:
  int hotKeyID_ = 0;
  int activationMethod_ = 0;
};
