// Activation and dismissal: every way of calling the panel up ends in
// activateApplicationWithActivationMethod, every way of sending it away in
// dismissApplicationWithInvocation.
#include "AppDelegate/AppDelegate.h"
#include "Quorvant/Quorvant.h"
#include "VoiceControlManager/VoiceControlManager.h"
#include "common/Settings.h"
#include "maker-common/Threads.h"

// Returns early while activation is not yet allowed (launching sets it only after 2.25 s) or while
// the panel is already up, so a second trigger never re-presents it.
void AppDelegate::activateApplicationWithActivationMethod(int method) {
  if (!activationAllowed_ || activationState_ == 1) return;
  // A real activation always ends a voice session first.
  if (auto voice = quorvant->voiceControlManager()) voice->stopListening();
  activationState_ = 1;
  installInputMonitor();  // the releases and corners that end it are polled
  applicationActivationMethod_ = method;
  installSecondaryHotKeysForActivationMethod(method);
  auto settings = quorvant->settings();
  // With the matching keep-active setting, a Command-Tab or Option-Tab activation takes the
  // mouse-corner rules (mask 5: Escape or corner), so lifting the held key no longer dismisses the
  // panel.
  if (method == kActivationMethodCommandTab && settings &&
      settings->keepQuorvantActiveUponCommandTabActivation())
    setAllowableDismissalMethodsForApplicationActivationMethod(kActivationMethodMouseCorner);
  else if (method == kActivationMethodOptionTab && settings &&
           settings->keepQuorvantActiveUponOptionTabActivation())
    setAllowableDismissalMethodsForApplicationActivationMethod(kActivationMethodMouseCorner);
  else
    setAllowableDismissalMethodsForApplicationActivationMethod(method);
  presentWindowWithApplicationActivationMethod(method);
  resetCommandKeyDoubleTapActivation();
  if (showUserTipsPending()) {
    executeBlockOnMainThread(weakBind(this, &AppDelegate::showUserTips), 0.5);
  }
}

// Does nothing when already inactive, so several dismissal paths firing together end the panel
// only once.
void AppDelegate::dismissApplicationWithInvocation(bool invoke, bool reactivatePreviousApp) {
  if (activationState_ == 0) return;
  activationState_ = 0;
  installInputMonitor();  // stops when nothing else is watched
  deactivationCornerHasBeenExited_ = false;
  removeSecondaryHotKeys();
  dismissWindowWithInvocation(invoke, reactivatePreviousApp);
}

void AppDelegate::dismissQuorvant() {
  // Deferred by 0.01 s so the dismissal runs after the caller returns; the weak binding drops it
  // if the delegate is gone.
  executeBlockOnMainThread(
      weakBind(this, &AppDelegate::dismissApplicationWithInvocation, false, false), 0.01);
}

void AppDelegate::dismissDueToMouseDownInOtherApplication() {
  dismissApplicationWithInvocation(false, false);
}

// Builds the dismissal mask from the bit constants: 7 = Escape 1 + Command tap 2 + corner 4; 33 =
// Escape 1 + Command lifted 32; 17 = Escape 1 + Option lifted 16; 0 allows none of these.
void AppDelegate::setAllowableDismissalMethodsForApplicationActivationMethod(int method) {
  switch (method) {
    case kActivationMethodCommandDoubleTap: allowableDismissalMethods_ = 7; break;
    case kActivationMethodCommandTab: allowableDismissalMethods_ = 33; break;
    case kActivationMethodOptionTab: allowableDismissalMethods_ = 17; break;
    case kActivationMethodMouseCorner: allowableDismissalMethods_ = 5; break;
    case kActivationMethodVoiceControl:
    case kActivationMethodScriptInvocation: allowableDismissalMethods_ = 0; break;
    case kActivationMethodPresent: allowableDismissalMethods_ = 5; break;
    default: break;
  }
}

// Same mask 7 as a Command double tap, but the Command key must first be lifted before it can
// dismiss.
void AppDelegate::setAllowableDismissalMethodsForPersistingUserInterface() {
  allowableDismissalMethods_ = 7;
  commandKeyMustBeLiftedBeforeItCanDismissQuorvant_ = true;
}
