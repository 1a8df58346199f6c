/*
 * Builds a shared HotKeyActivation from a hot-key identifier and the activation method it arrived
 * by, storing both unchanged.
 */
#include "AppDelegate/HotKeyActivation.h"

std::shared_ptr<HotKeyActivation> HotKeyActivation::hotKeyActivationWithID(int hotKeyID,
                                                                           int activationMethod) {
  auto activation = std::make_shared<HotKeyActivation>();
  activation->hotKeyID_ = hotKeyID;
  activation->activationMethod_ = activationMethod;
  return activation;
}
