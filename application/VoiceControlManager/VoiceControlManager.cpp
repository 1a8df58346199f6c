/*
 * Listens for spoken commands while a trigger lasts. The trigger is an exact modifier chord or the
 * pointer resting in a chosen screen corner. `idleWithEnvironment` polls the trigger and either
 * calls `startListeningWithEnvironment` or, once the trigger has been gone long enough,
 * `stopListening`. Starting gathers the panel's phrases into a deduplicated command list, builds
 * the recognizer in the background and finishes in `recognizerDidStart` on the main thread, which
 * plays a sound and fades the system volume. Recognised commands arrive through the delegate
 * method, move to the main thread and go to the responder of the first matching phrase. Each
 * listening is tagged by `listening_`, so delayed blocks and late recognizer starts from an ended
 * listening do nothing.
 */
#include "VoiceControlManager/VoiceControlManager.h"

#include <algorithm>
#include <unordered_set>

#include "ApplicationManager/ApplicationManager.h"
#include "Services/Notices.h"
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

// Delays and durations in seconds, as taken by the timer and by `executeBlockOnMainThread`.
constexpr double kStartingUpNoticeDelay = 0.5;
constexpr double kStartingUpNoticeDismissDelay = 0.666;
constexpr double kListeningSoundDelay = 0.5;
// Read in `idleWithEnvironment`: listening ends at the first idle step at least this long after
// the trigger was first seen gone.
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

// Read-modify-write of one integer default; both keys used with it are set to 0 in the
// constructor.
void incrementDefault(const std::string& key) {
  auto& defaults = platform::UserDefaults::standard();
  defaults.setInteger(defaults.integerForKey(key) + 1, key);
}

}  // namespace

VoiceControlManager::VoiceControlManager(ManagerServices services,
                                         std::weak_ptr<ApplicationManager> applicationManager)
    : services_(std::move(services)), applicationManager_(std::move(applicationManager)) {
  // Resetting both counts here makes the accuracy logged by `stopListening` cover only this
  // manager's lifetime.
  auto& defaults = platform::UserDefaults::standard();
  defaults.setInteger(0, kVoiceControlActivationCountKey);
  defaults.setInteger(0, kVoiceControlRecognitionCountKey);
}

// Stops the recognizer so it cannot deliver commands to a destroyed delegate.
VoiceControlManager::~VoiceControlManager() {
  if (notificationTimer_) notificationTimer_->invalidate();
  if (speechRecognizer_) speechRecognizer_->stopListening();
}

// ---------------------------------------------------------------- triggers

void VoiceControlManager::idleWithEnvironment(const platform::PlistDictionary& environment) {
  // While listening, the only work is deciding when to stop; triggers are not re-read.
  if (speechRecognizerIsListening_) {
    // A trigger that is held again returns here, so listening never stops while it is held, but
    // the recorded date stays.
    if (!triggerIsGone()) return;
    // The first time gone is kept: pressing again does not start the second over.
    if (!dateAtWhichActivationConditionedStopped_) {
      dateAtWhichActivationConditionedStopped_ = platform::Date::now();
    } else if (platform::Date::now().timeIntervalSince(*dateAtWhichActivationConditionedStopped_) >=
               kTriggerGoneDuration) {
      // `stopListening` clears the date, so the next listening starts its count afresh.
      stopListening();
    }
    return;
  }
  auto settings = services_.settings;
  if (!settings) return;
  // Compared with `==`, so a chord only counts alone: holding Shift as well as the
  // Control-Option-Command chord matches none of the three branches.
  const std::uint64_t flags = modifierFlags();
  bool start = false;
  // The branches are tried in order and the first match wins; `activationType_` 0 means a modifier
  // chord, which `triggerIsGone` later compares against `activationModifers_`.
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

// Resets `activationCorner_` each call. It tests corners 1 to 4 against the four settings in that
// order, and a later matching corner overwrites an earlier one. The screen index that the panel
// leaves in `screenIndex` is stored for `triggerIsGone`.
bool VoiceControlManager::isMouseInActivationCorner() {
  const platform::Point location = platform::mouseLocation();
  activationCorner_ = 0;
  auto settings = services_.settings;
  // With no settings, `activationCorner_` stays 0 and no corner activates.
  if (!settings) return false;
  const bool wanted[4] = {settings->voiceControlActivatesViaTopLeftCorner(),
                          settings->voiceControlActivatesViaTopRightCorner(),
                          settings->voiceControlActivatesViaBottomLeftCorner(),
                          settings->voiceControlActivatesViaBottomRightCorner()};
  auto panel = services_.panelControl();
  for (int corner = 1; corner <= 4; ++corner) {
    long screenIndex = static_cast<long>(activationCornerScreenIndex_);
    // A missing panel matches no corner.
    if (wanted[corner - 1] && panel && panel->locationIsInAnyCorner(location, corner, screenIndex)) {
      activationCorner_ = corner;
      activationCornerScreenIndex_ = screenIndex;
    }
  }
  return activationCorner_ != 0;
}

// Type 0 counts any change of modifiers as gone, pressing an extra key included. Type 1 asks the
// panel about the stored corner and screen. Any other type is never gone.
bool VoiceControlManager::triggerIsGone() const {
  if (activationType_ == 0) return modifierFlags() != activationModifers_;
  if (activationType_ == 1) {
    auto panel = services_.panelControl();
    // Without a panel a corner trigger never counts as gone.
    return panel && panel->locationIsAwayFromCornerOfScreenWithIndex(
        platform::mouseLocation(), activationCorner_,
        static_cast<long>(activationCornerScreenIndex_));
  }
  return false;
}

namespace {

// The length of the line terminator at `i` (0 when none): the characters a
// regular expression's "." does not match.
std::size_t lineTerminatorLength(std::string_view s, std::size_t i) {
  // Returns how many bytes the terminator takes, so the caller can stop before it. Besides the
  // single control bytes, it recognises a two-byte and two three-byte sequences; a sequence cut
  // off at the end of `s` counts as none.
  const unsigned char c = static_cast<unsigned char>(s[i]);
  if (c >= 0x0A && c <= 0x0D) return 1;
  if (c == 0xC2 && i + 1 < s.size() && static_cast<unsigned char>(s[i + 1]) == 0x85) return 2;
  if (c == 0xE2 && i + 2 < s.size() && static_cast<unsigned char>(s[i + 1]) == 0x80) {
    const unsigned char last = static_cast<unsigned char>(s[i + 2]);
    if (last == 0xA8 || last == 0xA9) return 3;
  }
  return 0;
}

}  // namespace

// Returns the text unchanged when it has no "(". Otherwise each "(" removes everything up to the
// last ")" on the same line. For example, "a (b) c (d) e" becomes "a  e", and "a (b\nc)" stays as
// it is.
std::string VoiceControlManager::stringByRemovingParentheticals(const std::string& text) {
  if (text.find('(') == std::string::npos) return text;
  std::string_view s(text);
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < s.size()) {
    if (s[i] != '(') {
      out += s[i++];
      continue;
    }
    // Greedy: up to the last ")" before the line ends.
    std::size_t lineEnd = i + 1, close = std::string::npos;
    // Scans only to the end of the current line, so a ")" on a later line never closes this "(".
    while (lineEnd < s.size() && lineTerminatorLength(s, lineEnd) == 0) {
      if (s[lineEnd] == ')') close = lineEnd;
      ++lineEnd;
    }
    if (close != std::string::npos) {
      // Resumes after the closing ")"; the text after it, terminators included, is copied as
      // usual.
      i = close + 1;
    } else {
      // No ")" on this line: nothing from here to its end can match.
      out.append(s.substr(i, lineEnd - i));
      i = lineEnd;
    }
  }
  return out;
}

// ---------------------------------------------------------------- listening

std::vector<std::string> VoiceControlManager::commandsForSpeechRecognitionDetails(
    const std::vector<std::shared_ptr<SpeechRecognitionDetails>>& details) {
  // `seen` keeps the first copy of each stripped text, and `commands` keeps them in order for the
  // sort. "Open Mail (Work)" and "Open Mail (Home)" give one command, "Open Mail ".
  std::vector<std::string> commands;
  std::unordered_set<std::string> seen;
  for (const auto& group : details) {
    // Null groups are skipped, as they are again in `commandWasRecognized`.
    if (!group) continue;
    for (const auto& phrase : group->phrases()) {
      std::string command = stringByRemovingParentheticals(phrase);
      if (seen.insert(command).second) commands.push_back(std::move(command));
    }
  }
  // The byte-wise `<` order of std::string, so "Zoom" sorts before "open".
  std::sort(commands.begin(), commands.end());
  return commands;
}

void VoiceControlManager::startListeningWithEnvironment(
    const platform::PlistDictionary& environment) {
  // A second start while listening does nothing; the current listening and its number are kept.
  if (speechRecognizerIsListening_) return;
  speechRecognizerIsListening_ = true;
  dateAtWhichActivationConditionedStopped_.reset();
  // The new number makes every block still pending from an earlier listening fail
  // `isCurrentListening`.
  const std::uint64_t listening = ++listening_;
  // Cleared until `recognizerDidStart` reads the volume, so a stop before then leaves the volume
  // alone.
  systemVolumeWasSaved_ = false;

  // The rows prepare their items as for a showing; the window stays out.
  auto panel = services_.panelControl();
  if (panel) {
    panel->panelWillBeDisplayed(window_, environment, kActivationMethodVoiceControl);
    panel->panelWasDisplayed(window_);
  }
  // Kept until `stopListening` so that `commandWasRecognized` can map a command back to its phrase
  // and responder. Without a panel it is an empty list, and the recognizer gets no commands.
  speechRecognitionDetails_ = panel ? panel->speechRecognitionDetails(environment)
                                    : std::vector<std::shared_ptr<SpeechRecognitionDetails>>{};
  const std::vector<std::string> commands =
      commandsForSpeechRecognitionDetails(*speechRecognitionDetails_);

  // Shows the starting-up notice only if the recognizer has not started within 0.5 s;
  // `recognizerDidStart` and `stopListening` cancel it.
  if (notificationTimer_) notificationTimer_->invalidate();
  std::weak_ptr<VoiceControlManager> weak = weak_from_this();
  notificationTimer_ =
      platform::RunLoopTimer::make(kStartingUpNoticeDelay, false, [weak](platform::RunLoopTimer&) {
        if (auto self = weak.lock()) self->displayNotification();
      });
  platform::RunLoop::main().addTimer(notificationTimer_, platform::kDefaultRunLoopMode);

  // `listening` ties the completion to this listening. If the manager is gone by then, the new
  // recognizer is stopped here, since nothing else holds it.
  startSpeechRecognizerWithCommands(
      commands, [weak, listening](std::shared_ptr<platform::SpeechRecognizer> recognizer) {
        if (auto self = weak.lock())
          self->recognizerDidStart(listening, recognizer);
        else if (recognizer)
          recognizer->stopListening();
      });
}

void VoiceControlManager::displayNotification() {
  if (!services_.notices) return;
  // Kept in `startingUpNotification_` so that `recognizerDidStart` or `stopListening` can dismiss
  // it.
  startingUpNotification_ = services_.notices->createQuorvantNotification(kStartingUpNoticeText);
  services_.notices->showQuorvantNotification(startingUpNotification_);
}

void VoiceControlManager::startSpeechRecognizerWithCommands(
    const std::vector<std::string>& commands,
    std::function<void(std::shared_ptr<platform::SpeechRecognizer>)> completion) {
  // A new recognizer starts with no matched command; `stopListening` relies on this for the
  // recognised sound.
  speechRecognized_ = false;
  // The recognizer holds its delegate weakly, so it does not keep the manager alive.
  std::weak_ptr<platform::SpeechRecognizerDelegate> delegate = weak_from_this();
  executeBlockInBackground([commands, delegate, completion] {
    auto recognizer = platform::SpeechRecognizer::make();
    recognizer->setCommands(commands);
    recognizer->setDelegate(delegate);
    // It listens although this background program is not in front.
    recognizer->setListensInForegroundOnly(false);
    recognizer->setBlocksOtherRecognizers(true);
    // Hands the recognizer back on the main thread, where all manager state is touched.
    recognizer->startListening([recognizer, completion] {
      executeBlockOnMainThread([recognizer, completion] { completion(recognizer); }, 0);
    });
  });
}

void VoiceControlManager::recognizerDidStart(
    std::uint64_t listening, const std::shared_ptr<platform::SpeechRecognizer>& recognizer) {
  // Covers both a stop and a stop followed by a new start while this recognizer was starting up.
  if (!isCurrentListening(listening)) {
    // Listening ended while the recognizer was starting.
    if (recognizer) recognizer->stopListening();
    return;
  }
  speechRecognizer_ = recognizer;
  platform::logFormat("Quorvant is Listening!");
  // The recognizer is up, so a starting-up notice that has not been shown yet never will be.
  if (notificationTimer_) notificationTimer_->invalidate();
  notificationTimer_.reset();

  std::weak_ptr<VoiceControlManager> weak = weak_from_this();
  auto settings = services_.settings;
  if (settings && settings->playVoiceControlSounds()) {
    // Loaded on first use and kept for later listenings.
    if (!listeningSound_) listeningSound_ = platform::Sound::soundNamed(kListeningSoundName);
    executeBlockOnMainThread(
        [weak, listening] {
          auto self = weak.lock();
          // The sound is skipped if this listening ended during the 0.5 s wait.
          if (self && self->isCurrentListening(listening) && self->listeningSound_)
            self->listeningSound_->play();
        },
        kListeningSoundDelay);
  }

  // Read before the ramp below lowers it; `stopListening` puts it back only while
  // `systemVolumeWasSaved_` holds.
  savedSystemVolume_ = platform::systemOutputVolume();
  systemVolumeWasSaved_ = true;

  // The notice has been shown here, and it is taken down 0.666 s later so it stays readable.
  if (startingUpNotification_) {
    auto notice = startingUpNotification_;
    executeBlockOnMainThread(
        [notices = services_.notices, notice] {
          if (notices) notices->dismissQuorvantNotification(notice);
        },
                             kStartingUpNoticeDismissDelay);
    startingUpNotification_.reset();
  }

  // Nine steps down to silence: 0.9 to 0.2 of the volume at 0.50 to 0.57 s,
  // then 0 at 0.58 s; the arithmetic is that of 32-bit reals.
  float factor = 0.9f;
  // Each step is a delayed block that sets the volume only if this listening is still current, so
  // a stop mid-ramp is not undone by later steps.
  float delay = 0.5f;
  while (factor >= 0) {
    // Once this clamp has set the factor to 0, the next subtraction makes it negative and ends the
    // loop.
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

  // Counted only when a recognizer actually started. A listening stopped during start-up adds
  // nothing.
  incrementDefault(kVoiceControlActivationCountKey);
}

void VoiceControlManager::speechRecognizerDidRecognizeCommand(platform::SpeechRecognizer&,
                                                              const std::string& command) {
  std::weak_ptr<VoiceControlManager> weak = weak_from_this();
  // Moves the work to the main thread. The weak pointer drops the command if the manager is gone.
  executeBlockOnMainThread(
      [weak, command] {
        if (auto self = weak.lock()) self->commandWasRecognized(command);
      },
      0);
}

void VoiceControlManager::commandWasRecognized(const std::string& command) {
  platform::logFormat("Recognized Voice Command: %@", command);
  if (services_.notices)
    services_.notices->displayQuorvantNotification(command, kRecognizedNoticeDuration, 0);
  // Null when not listening, so a command arriving after `stopListening` is only shown and
  // counted.
  if (speechRecognitionDetails_) {
    bool matched = false;
    for (const auto& group : *speechRecognitionDetails_) {
      if (!group) continue;
      for (const auto& phrase : group->phrases()) {
        // Only the first phrase, in group order, whose stripped text matches is used. Groups
        // sharing a stripped text all go to the first of them.
        if (stringByRemovingParentheticals(phrase) != command) continue;
        // The responder gets the full phrase, parenthetical included, 1.0 s later, whether or not
        // listening has stopped by then.
        std::weak_ptr<VoiceControlResponder> responder = group->responder();
        executeBlockOnMainThread(
            [responder, phrase] {
              if (auto target = responder.lock()) target->invokeByVoiceCommand(phrase);
            },
            kResponderDelay);
        // Marks the listening as successful, so `stopListening` plays the recognised sound.
        speechRecognized_ = true;
        matched = true;
        break;
      }
      if (matched) break;
    }
  }
  // Counts every recognised command, matched or not.
  incrementDefault(kVoiceControlRecognitionCountKey);
}

void VoiceControlManager::stopListening() {
  if (!speechRecognizerIsListening_) return;
  // Only a volume read in this listening is put back.
  if (systemVolumeWasSaved_) platform::setSystemOutputVolume(savedSystemVolume_);
  // The recognised sound plays after the volume is restored, so it is heard at the user's level.
  auto settings = services_.settings;
  if (speechRecognized_ && settings && settings->playVoiceControlSounds()) {
    if (auto sound = platform::Sound::soundNamed(kRecognizedSoundName)) sound->play();
  }
  platform::logFormat("Quorvant is No Longer Listening!");
  // Pairs the display calls made in `startListeningWithEnvironment`, with the same `window_`.
  if (auto panel = services_.panelControl()) {
    panel->panelWillBeDismissed(window_);
    panel->panelWasDismissed(window_);
  }
  if (speechRecognizer_) speechRecognizer_->stopListening();
  // A start that has not ended shows no notice, and one shown goes.
  if (notificationTimer_) notificationTimer_->invalidate();
  notificationTimer_.reset();
  if (startingUpNotification_) {
    if (services_.notices) services_.notices->dismissQuorvantNotification(startingUpNotification_);
    startingUpNotification_.reset();
  }
  // Resets every per-listening field, so a later start begins from the same state as the first.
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
  // The ratio of recognised commands to started listenings since construction.
  platform::logFormat("Running Recognition Accuracy: %f", recognitions / activations);
}

bool VoiceControlManager::isSystemVoiceInputRunning() const {
  // Without the application manager it reports false.
  auto manager = applicationManager_.lock();
  if (!manager) return false;
  for (const auto& application : manager->runningApplications())
    if (application && application->bundleIdentifier() == kSystemVoiceInputBundleIdentifier)
      return true;
  return false;
}
