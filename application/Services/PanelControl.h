#pragma once
// What services and managers may ask of the panel: the narrow side of the
// application delegate. Every operation has a harmless default, so a test
// hands a manager a small fake instead of a whole delegate.
#include <memory>
#include <vector>

#include "platform/Geometry.h"
#include "platform/PropertyList.h"

namespace platform {
class Window;
}
class SpeechRecognitionDetails;

// Activation methods.
inline constexpr int kActivationMethodCommandDoubleTap = 0;
inline constexpr int kActivationMethodCommandTab = 1;
inline constexpr int kActivationMethodOptionTab = 2;
inline constexpr int kActivationMethodMouseCorner = 3;
inline constexpr int kActivationMethodVoiceControl = 4;
inline constexpr int kActivationMethodScriptInvocation = 5;
inline constexpr int kActivationMethodPresent = 6;

class PanelControl {
 public:
  virtual ~PanelControl() = default;

  // Alerts and dialogs run between these two (a counter).
  virtual void beginUserInteraction() {}
  virtual void endUserInteraction() {}
  // Writes the panel state file now.
  virtual void saveState() {}
  virtual void dismissQuorvant() {}
  // 0 while the panel is dismissed.
  virtual int activationState() const { return 0; }

  // Screen corners (1-4), in global coordinates.
  virtual bool locationIsInAnyCorner(platform::Point, int /*corner*/, long& /*screenIndex*/) const {
    return false;
  }
  virtual bool locationIsAwayFromCornerOfScreenWithIndex(platform::Point, int /*corner*/,
                                                         long /*index*/) const {
    return false;
  }

  // The rows prepare their items as for a showing of `window` that stays
  // out (voice control), and let go of them again.
  virtual void panelWillBeDisplayed(const std::shared_ptr<platform::Window>&,
                                    const platform::PlistDictionary& /*environment*/,
                                    int /*applicationActivationMethod*/) {}
  virtual void panelWasDisplayed(const std::shared_ptr<platform::Window>&) {}
  virtual void panelWillBeDismissed(const std::shared_ptr<platform::Window>&) {}
  virtual void panelWasDismissed(const std::shared_ptr<platform::Window>&) {}
  // What the rows' items answer to, for the environment of a showing.
  virtual std::vector<std::shared_ptr<SpeechRecognitionDetails>> speechRecognitionDetails(
      const platform::PlistDictionary& /*environment*/) {
    return {};
  }
};
