#pragma once
// Voice control: while a trigger lasts (an exact modifier chord, Caps Lock,
// or the pointer resting in a voice corner) the speech recognizer listens for
// the phrases the controller, the rows' providers and their items offer; a
// recognised phrase is shown and, a second later, carried out by whoever
// offered it. The panel is never shown for it: the host view is only told it
// is being displayed with the voice control method, and dismissed after.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Services/ManagerServices.h"
#include "platform/Clock.h"
#include "platform/PropertyList.h"
#include "platform/SpeechRecognizer.h"

namespace platform {
class RunLoopTimer;
class Sound;
class Window;
}  // namespace platform
class ApplicationManager;
class SpeechRecognitionDetails;

inline const std::string kVoiceControlActivationCountKey = "Activation Count";
inline const std::string kVoiceControlRecognitionCountKey = "Recognition Count";

inline constexpr std::uint64_t kVoiceControlControlOptionCommandFlags = 0x1C0000;
inline constexpr std::uint64_t kVoiceControlShiftControlOptionFlags = 0xE0000;
inline constexpr std::uint64_t kVoiceControlCapsLockFlags = 0x10000;
// The flags compared: the device-dependent bits (which side's key) do not count.
inline constexpr std::uint64_t kVoiceControlDeviceIndependentFlagsMask = 0xFFFF0000;

class VoiceControlManager : public platform::SpeechRecognizerDelegate,
                            public std::enable_shared_from_this<VoiceControlManager> {
 public:
  // Both counts in the user defaults start again at 0.
  explicit VoiceControlManager(ManagerServices services = {},
                               std::weak_ptr<ApplicationManager> applicationManager = {});
  ~VoiceControlManager() override;

  // The 0.5 s step while the panel is not active: starts listening when a
  // trigger holds, ends it 1.0 s after the trigger was first seen gone.
  void idleWithEnvironment(const platform::PlistDictionary& environment);
  bool isMouseInActivationCorner();
  void startListeningWithEnvironment(const platform::PlistDictionary& environment);
  void stopListening();
  // Shows "Please Wait while Voice Control Starts Up" until the start ends.
  void displayNotification();
  // Makes and starts a recognizer in the background, then hands it to
  // `completion` on the main thread.
  void startSpeechRecognizerWithCommands(
      const std::vector<std::string>& commands,
      std::function<void(std::shared_ptr<platform::SpeechRecognizer>)> completion);
  // The system's dictation input method runs.
  bool isSystemVoiceInputRunning() const;
  void speechRecognizerDidRecognizeCommand(platform::SpeechRecognizer& recognizer,
                                           const std::string& command) override;

  // The command list of the groups: every phrase without its parenthetical,
  // each text once, in plain (case-sensitive) order.
  static std::vector<std::string> commandsForSpeechRecognitionDetails(
      const std::vector<std::shared_ptr<SpeechRecognitionDetails>>& details);
  // The text without its parenthetical parts ("Open Mail (Work)" is "Open Mail ").
  static std::string stringByRemovingParentheticals(const std::string& text);

  std::shared_ptr<platform::Window> window() const { return window_; }
  void setWindow(const std::shared_ptr<platform::Window>& window) { window_ = window; }

  bool speechRecognizerIsListening() const { return speechRecognizerIsListening_; }
  bool speechRecognized() const { return speechRecognized_; }
  float savedSystemVolume() const { return savedSystemVolume_; }
  std::int64_t activationCornerScreenIndex() const { return activationCornerScreenIndex_; }
  std::uint64_t activationModifers() const { return activationModifers_; }
  int activationCorner() const { return activationCorner_; }
  int activationType() const { return activationType_; }
  std::shared_ptr<platform::SpeechRecognizer> speechRecognizer() const { return speechRecognizer_; }
  // The groups collected when listening began; none while not listening.
  std::optional<std::vector<std::shared_ptr<SpeechRecognitionDetails>>>&
  speechRecognitionDetails() {
    return speechRecognitionDetails_;
  }
  const std::optional<platform::Date>& dateAtWhichActivationConditionedStopped() const {
    return dateAtWhichActivationConditionedStopped_;
  }

 private:
  bool triggerIsGone() const;
  void recognizerDidStart(std::uint64_t listening,
                          const std::shared_ptr<platform::SpeechRecognizer>& recognizer);
  void commandWasRecognized(const std::string& command);
  // The listening a delayed block belongs to is still the current one.
  bool isCurrentListening(std::uint64_t listening) const {
    return speechRecognizerIsListening_ && listening == listening_;
  }

  bool speechRecognizerIsListening_ = false;
  bool speechRecognized_ = false;
  float savedSystemVolume_ = 0;
  std::int64_t activationCornerScreenIndex_ = 0;
  std::uint64_t activationModifers_ = 0;
  int activationCorner_ = 0;
  int activationType_ = 0;
  std::shared_ptr<platform::SpeechRecognizer> speechRecognizer_;
  std::optional<std::vector<std::shared_ptr<SpeechRecognitionDetails>>> speechRecognitionDetails_;
  std::optional<platform::Date> dateAtWhichActivationConditionedStopped_;
  std::shared_ptr<platform::Sound> listeningSound_;
  std::shared_ptr<platform::RunLoopTimer> notificationTimer_;
  std::shared_ptr<platform::Window> startingUpNotification_;
  ManagerServices services_;
  // Asked whether the system's dictation runs.
  std::weak_ptr<ApplicationManager> applicationManager_;
  std::shared_ptr<platform::Window> window_;

  // Each listening's number: delayed work of an earlier one does nothing.
  std::uint64_t listening_ = 0;
  // The volume was read in this listening, so ending it puts it back.
  bool systemVolumeWasSaved_ = false;
};
