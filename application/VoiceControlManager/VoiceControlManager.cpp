#include "VoiceControlManager/VoiceControlManager.h"

#include <algorithm>
#include <unordered_set>

#include "AppDelegate/AppDelegate.h"
#include "ApplicationManager/ApplicationManager.h"
#include "HostView/HostView.h"
#include "Quorvant/Quorvant.h"
#include "TabRowProvider/SpeechRecognitionDetails.h"
#include "common/Settings.h"
#include "maker-common/Threads.h"
#include "platform/Keyboard.h"
#include "platform/Log.h"
#include "platform/Mouse.h"
#include "platform/RunLoop.h"
#include "platform/Sound.h"
#include "platform/UserDefaults.h"
#include "platform/Window.h"

namespace {

constexpr double kStartingUpNoticeDelay = 0.5;
constexpr double kStartingUpNoticeDismissDelay = 0.666;
constexpr double kListeningSoundDelay = 0.5;
constexpr double kTriggerGoneDuration = 1.0;
constexpr double kRecognizedNoticeDuration = 1.0;
constexpr double kResponderDelay = 1.0;
const std::string kStartingUpNoticeText = "Please Wait while Voice Control Starts Up";
const std::string kListeningSoundName = "Listening";
const std::string kRecognizedSoundName = "Recognized";
const std::string kSystemVoiceInputBundleIdentifier = "com.apple.inputmethod.ironwood";

// The keyboard's modifier flags, whole, without the device-dependent bits.
std::uint64_t modifierFlags() {
  return platform::currentModifierFlags() & kVoiceControlDeviceIndependentFlagsMask;
}

void incrementDefault(const std::string& key) {
  auto& defaults = platform::UserDefaults::standard();
  defaults.setInteger(defaults.integerForKey(key) + 1, key);
}

}  // namespace

VoiceControlManager::VoiceControlManager() {
  auto& defaults = platform::UserDefaults::standard();
  defaults.setInteger(0, kVoiceControlActivationCountKey);
  defaults.setInteger(0, kVoiceControlRecognitionCountKey);
}

VoiceControlManager::~VoiceControlManager() {
  if (notificationTimer_) notificationTimer_->invalidate();
  if (speechRecognizer_) speechRecognizer_->stopListening();
}

// ---------------------------------------------------------------- triggers

void VoiceControlManager::idleWithEnvironment(const platform::PlistDictionary& environment) {
  if (speechRecognizerIsListening_) {
    if (!triggerIsGone()) return;
    // The first time gone is kept: pressing again does not start the second over.
    if (!dateAtWhichActivationConditionedStopped_) {
      dateAtWhichActivationConditionedStopped_ = platform::Date::now();
    } else if (platform::Date::now().timeIntervalSince(*dateAtWhichActivationConditionedStopped_) >=
               kTriggerGoneDuration) {
      stopListening();
    }
    return;
  }
  auto settings = quorvant->settings();
  if (!settings) return;
  const std::uint64_t flags = modifierFlags();
  bool start = false;
  if (settings->voiceControlActivatesViaControlOptionCommand() &&
      flags == kVoiceControlControlOptionCommandFlags) {
    activationModifers_ = kVoiceControlControlOptionCommandFlags;
    activationType_ = 0;
    start = true;
  } else if (settings->voiceControlActivatesViaShiftControlOption() &&
             flags == kVoiceControlShiftControlOptionFlags) {
    activationModifers_ = kVoiceControlShiftControlOptionFlags;
    activationType_ = 0;
    start = true;
  } else if (settings->voiceControlActivatesViaCapslock() && flags == kVoiceControlCapsLockFlags) {
    activationModifers_ = kVoiceControlCapsLockFlags;
    activationType_ = 0;
    start = true;
  } else if (isMouseInActivationCorner()) {
    activationType_ = 1;
    start = true;
  }
  if (start) startListeningWithEnvironment(environment);
}

bool VoiceControlManager::isMouseInActivationCorner() {
  const platform::Point location = platform::mouseLocation();
  activationCorner_ = 0;
  auto settings = quorvant->settings();
  if (!settings) return false;
  const bool wanted[4] = {settings->voiceControlActivatesViaTopLeftCorner(),
                          settings->voiceControlActivatesViaTopRightCorner(),
                          settings->voiceControlActivatesViaBottomLeftCorner(),
                          settings->voiceControlActivatesViaBottomRightCorner()};
  for (int corner = 1; corner <= 4; ++corner) {
    long screenIndex = static_cast<long>(activationCornerScreenIndex_);
    if (wanted[corner - 1] && quorvant->locationIsInAnyCorner(location, corner, screenIndex)) {
      activationCorner_ = corner;
      activationCornerScreenIndex_ = screenIndex;
    }
  }
  return activationCorner_ != 0;
}

bool VoiceControlManager::triggerIsGone() const {
  if (activationType_ == 0) return modifierFlags() != activationModifers_;
  if (activationType_ == 1)
    return quorvant->locationIsAwayFromCornerOfScreenWithIndex(
        platform::mouseLocation(), activationCorner_,
        static_cast<long>(activationCornerScreenIndex_));
  return false;
}

// ---------------------------------------------------------------- listening

std::vector<std::string> VoiceControlManager::commandsForSpeechRecognitionDetails(
    const std::vector<std::shared_ptr<SpeechRecognitionDetails>>& details) {
  std::vector<std::string> commands;
  std::unordered_set<std::string> seen;
  for (const auto& group : details) {
    if (!group) continue;
    for (const auto& phrase : group->phrases()) {
      std::string command = Quorvant::stringByRemovingParentheticals(phrase);
      if (seen.insert(command).second) commands.push_back(std::move(command));
    }
  }
  std::sort(commands.begin(), commands.end());
  return commands;
}

void VoiceControlManager::startListeningWithEnvironment(
    const platform::PlistDictionary& environment) {
  if (speechRecognizerIsListening_) return;
  speechRecognizerIsListening_ = true;
  dateAtWhichActivationConditionedStopped_.reset();
  const std::uint64_t listening = ++listening_;
  systemVolumeWasSaved_ = false;

  // The rows prepare their items as for a showing; the window stays out.
  if (hostView_) {
    hostView_->windowWillBeDisplayed(window_, environment, kActivationMethodVoiceControl);
    hostView_->windowWasDisplayed(window_);
  }
  speechRecognitionDetails_ =
      hostView_ ? hostView_->getSpeechRecognitionDetailsWithEnvironment(environment)
                : std::vector<std::shared_ptr<SpeechRecognitionDetails>>{};
  const std::vector<std::string> commands =
      commandsForSpeechRecognitionDetails(*speechRecognitionDetails_);

  if (notificationTimer_) notificationTimer_->invalidate();
  std::weak_ptr<VoiceControlManager> weak = weak_from_this();
  notificationTimer_ =
      platform::RunLoopTimer::make(kStartingUpNoticeDelay, false, [weak](platform::RunLoopTimer&) {
        if (auto self = weak.lock()) self->displayNotification();
      });
  platform::RunLoop::main().addTimer(notificationTimer_, platform::kDefaultRunLoopMode);

  startSpeechRecognizerWithCommands(
      commands, [weak, listening](std::shared_ptr<platform::SpeechRecognizer> recognizer) {
        if (auto self = weak.lock())
          self->recognizerDidStart(listening, recognizer);
        else if (recognizer)
          recognizer->stopListening();
      });
}

void VoiceControlManager::displayNotification() {
  startingUpNotification_ = quorvant->createQuorvantNotification(kStartingUpNoticeText);
  quorvant->showQuorvantNotification(startingUpNotification_);
}

void VoiceControlManager::startSpeechRecognizerWithCommands(
    const std::vector<std::string>& commands,
    std::function<void(std::shared_ptr<platform::SpeechRecognizer>)> completion) {
  speechRecognized_ = false;
  std::weak_ptr<platform::SpeechRecognizerDelegate> delegate = weak_from_this();
  executeBlockInBackground([commands, delegate, completion] {
    auto recognizer = platform::SpeechRecognizer::make();
    recognizer->setCommands(commands);
    recognizer->setDelegate(delegate);
    // It listens although this background program is not in front.
    recognizer->setListensInForegroundOnly(false);
    recognizer->setBlocksOtherRecognizers(true);
    recognizer->startListening([recognizer, completion] {
      executeBlockOnMainThread([recognizer, completion] { completion(recognizer); }, 0);
    });
  });
}

void VoiceControlManager::recognizerDidStart(
    std::uint64_t listening, const std::shared_ptr<platform::SpeechRecognizer>& recognizer) {
  if (!isCurrentListening(listening)) {
    // Listening ended while the recognizer was starting.
    if (recognizer) recognizer->stopListening();
    return;
  }
  speechRecognizer_ = recognizer;
  platform::logFormat("Quorvant is Listening!");
  if (notificationTimer_) notificationTimer_->invalidate();
  notificationTimer_.reset();

  std::weak_ptr<VoiceControlManager> weak = weak_from_this();
  auto settings = quorvant->settings();
  if (settings && settings->playVoiceControlSounds()) {
    if (!listeningSound_) listeningSound_ = platform::Sound::soundNamed(kListeningSoundName);
    executeBlockOnMainThread(
        [weak, listening] {
          auto self = weak.lock();
          if (self && self->isCurrentListening(listening) && self->listeningSound_)
            self->listeningSound_->play();
        },
        kListeningSoundDelay);
  }

  savedSystemVolume_ = platform::systemOutputVolume();
  systemVolumeWasSaved_ = true;

  if (startingUpNotification_) {
    auto notice = startingUpNotification_;
    executeBlockOnMainThread([notice] { quorvant->dismissQuorvantNotification(notice); },
                             kStartingUpNoticeDismissDelay);
    startingUpNotification_.reset();
  }

  // Nine steps down to silence: 0.9 to 0.2 of the volume at 0.50 to 0.57 s,
  // then 0 at 0.58 s; the arithmetic is that of 32-bit reals.
  float factor = 0.9f;
  float delay = 0.5f;
  while (factor >= 0) {
    if (static_cast<double>(factor) <= 0.1) factor = 0;
    const float volume = savedSystemVolume_ * factor;
    executeBlockOnMainThread(
        [weak, listening, volume] {
          auto self = weak.lock();
          if (self && self->isCurrentListening(listening)) platform::setSystemOutputVolume(volume);
        },
        delay);
    factor = static_cast<float>(static_cast<double>(factor) - 0.1);
    delay = static_cast<float>(static_cast<double>(delay) + 0.01);
  }

  incrementDefault(kVoiceControlActivationCountKey);
}

void VoiceControlManager::speechRecognizerDidRecognizeCommand(platform::SpeechRecognizer&,
                                                              const std::string& command) {
  std::weak_ptr<VoiceControlManager> weak = weak_from_this();
  executeBlockOnMainThread(
      [weak, command] {
        if (auto self = weak.lock()) self->commandWasRecognized(command);
      },
      0);
}

void VoiceControlManager::commandWasRecognized(const std::string& command) {
  platform::logFormat("Recognized Voice Command: %@", command);
  quorvant->displayQuorvantNotification(command, kRecognizedNoticeDuration);
  if (speechRecognitionDetails_) {
    bool matched = false;
    for (const auto& group : *speechRecognitionDetails_) {
      if (!group) continue;
      for (const auto& phrase : group->phrases()) {
        if (Quorvant::stringByRemovingParentheticals(phrase) != command) continue;
        std::weak_ptr<VoiceControlResponder> responder = group->responder();
        executeBlockOnMainThread(
            [responder, phrase] {
              if (auto target = responder.lock()) target->invokeByVoiceCommand(phrase);
            },
            kResponderDelay);
        speechRecognized_ = true;
        matched = true;
        break;
      }
      if (matched) break;
    }
  }
  incrementDefault(kVoiceControlRecognitionCountKey);
}

void VoiceControlManager::stopListening() {
  if (!speechRecognizerIsListening_) return;
  // Only a volume read in this listening is put back.
  if (systemVolumeWasSaved_) platform::setSystemOutputVolume(savedSystemVolume_);
  auto settings = quorvant->settings();
  if (speechRecognized_ && settings && settings->playVoiceControlSounds()) {
    if (auto sound = platform::Sound::soundNamed(kRecognizedSoundName)) sound->play();
  }
  platform::logFormat("Quorvant is No Longer Listening!");
  if (hostView_) {
    hostView_->windowWillBeDismissed(window_);
    hostView_->windowWasDismissed(window_);
  }
  if (speechRecognizer_) speechRecognizer_->stopListening();
  // A start that has not ended shows no notice, and one shown goes.
  if (notificationTimer_) notificationTimer_->invalidate();
  notificationTimer_.reset();
  if (startingUpNotification_) {
    quorvant->dismissQuorvantNotification(startingUpNotification_);
    startingUpNotification_.reset();
  }
  dateAtWhichActivationConditionedStopped_.reset();
  speechRecognizerIsListening_ = false;
  speechRecognitionDetails_.reset();
  speechRecognizer_.reset();
  speechRecognized_ = false;
  systemVolumeWasSaved_ = false;
  auto& defaults = platform::UserDefaults::standard();
  const double activations =
      static_cast<double>(defaults.integerForKey(kVoiceControlActivationCountKey));
  const double recognitions =
      static_cast<double>(defaults.integerForKey(kVoiceControlRecognitionCountKey));
  platform::logFormat("Running Recognition Accuracy: %f", recognitions / activations);
}

bool VoiceControlManager::isSystemVoiceInputRunning() const {
  auto manager = quorvant->applicationManager();
  if (!manager) return false;
  for (const auto& application : manager->runningApplications())
    if (application && application->bundleIdentifier() == kSystemVoiceInputBundleIdentifier)
      return true;
  return false;
}
