/*
 * Drives VoiceControlManager through the simulated keyboard, pointer, screens, speech recognizer,
 * workspace and clock of InputTest. Chord, Caps Lock and corner activation are seen on a 0.5 s
 * timer, so tests move the clock in those steps and then check listening, the recorded activation,
 * the delay before listening ends and the start-up notice. Other tests cover the system volume
 * fading while listening and coming back afterwards, how the command list is cleaned and sorted,
 * and how a recognized phrase is handed a second later to the responder of the first matching
 * group.
 */
#include <gtest/gtest.h>

#include <functional>

#include "TabRowProvider/SpeechRecognitionDetails.h"
#include "VoiceControlManager/VoiceControlManager.h"
#include "application/AppDelegate/InputFixture.h"
#include "platform/Sound.h"
#include "platform/sim/SimSpeech.h"

namespace voice_control_manager_tests {

using namespace platform;

namespace {

// Records every command it is invoked with, so a test can see which group's phrase was carried out
// and with what text.
class Responder : public VoiceControlResponder {
 public:
  void invokeByVoiceCommand(const std::string& command) override { heard.push_back(command); }
  std::vector<std::string> heard;
};

// Builds one recognition group whose phrases are moved into the details' own list and whose
// responder is the given one.
std::shared_ptr<SpeechRecognitionDetails> group(const std::shared_ptr<Responder>& responder,
                                                std::vector<std::string> phrases) {
  auto details = std::make_shared<SpeechRecognitionDetails>();
  details->setResponder(responder);
  details->phrases() = std::move(phrases);
  return details;
}

// Launched with activations allowed; the clock stands on a tick of the 0.5 s
// utility timer.
class VoiceControlTest : public InputTest {
 protected:
  void SetUp() override {
    InputTest::SetUp();
    // Safari and Mail are installed so that 'Open Safari' and 'Open Mail' appear among the app's
    // phrases, as a later test checks.
    installApplication("com.apple.Safari", "Safari");
    installApplication("com.apple.mail", "Mail");
    launchAndAllow();
  }
  std::shared_ptr<VoiceControlManager> voice() { return quorvant->voiceControlManager(); }
  bool listening() { return voice()->speechRecognizerIsListening(); }
  sim::SimSpeech& speech() { return sim::SimSpeech::shared(); }
  // The chord's setting is turned on first, because with it off the same keys do not start
  // listening, as the 'setting off' case shows.
  void holdControlOptionCommand() {
    settings().setVoiceControlActivatesViaControlOptionCommand(true);
    down(kVK_Control);
    down(kVK_Option);
    down(kVK_Command);
  }
  void releaseControlOptionCommand() {
    up(kVK_Command);
    up(kVK_Option);
    up(kVK_Control);
  }
  // Held across a tick: listening starts, and the recognizer (without delay) with it.
  void startListening() {
    holdControlOptionCommand();
    advance(0.5);
    ASSERT_TRUE(listening());
    ASSERT_TRUE(speech().isListening());
  }
  // True when the given text is among the notices shown at the moment.
  bool showsNotice(const std::string& text) {
    const auto shown = notices();
    return std::find(shown.begin(), shown.end(), text) != shown.end();
  }
  bool showsStartUpNotice() { return showsNotice("Please Wait while Voice Control Starts Up"); }
  std::vector<std::string> eventTexts(const std::string& kind) {
    return sim::SimEvents::shared().textsOfKind(kind);
  }
};

TEST_F(VoiceControlTest, ChordsCapsLockAndAnExtraModifier) {
  // Each case turns on settings, holds the keys across one tick, and states whether listening
  // starts and which modifier value is recorded.
  struct Case {
    const char* name;
    std::function<void(Settings&)> settingsOn;
    std::vector<std::uint16_t> keys;
    bool listens;
    std::uint64_t modifiers;
  };
  auto controlOptionCommand = [](Settings& s) {
    s.setVoiceControlActivatesViaControlOptionCommand(true);
  };
  auto all = [](Settings& s) {
    s.setVoiceControlActivatesViaControlOptionCommand(true);
    s.setVoiceControlActivatesViaShiftControlOption(true);
    s.setVoiceControlActivatesViaCapslock(true);
  };
  // Holding a key beyond a chord blocks it, as with Shift added to Control Option Command or with
  // Shift and Caps Lock together.
  const std::vector<Case> cases = {
      {"control option command",
       controlOptionCommand,
       {kVK_Control, kVK_Option, kVK_Command},
       true,
       0x1C0000},
      {"with shift added", all, {kVK_Control, kVK_Option, kVK_Command, kVK_Shift}, false, 0},
      {"setting off", [](Settings&) {}, {kVK_Control, kVK_Option, kVK_Command}, false, 0},
      {"shift control option", all, {kVK_Shift, kVK_Control, kVK_Option}, true, 0xE0000},
      {"shift control option, its setting off",
       controlOptionCommand,
       {kVK_Shift, kVK_Control, kVK_Option},
       false,
       0},
      {"caps lock", all, {kVK_CapsLock}, true, 0x10000},
      {"caps lock and shift", all, {kVK_CapsLock, kVK_Shift}, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.settingsOn(settings());
    for (auto key : c.keys) down(key);
    advance(0.5);
    EXPECT_EQ(listening(), c.listens);
    if (c.listens) EXPECT_EQ(voice()->activationModifers(), c.modifiers);
    // Every key activation here reports type 0; the corner test below gets 1.
    EXPECT_EQ(voice()->activationType(), 0);
    // Caps Lock goes off with a second press.
    for (auto key : c.keys) up(key);
    if (std::find(c.keys.begin(), c.keys.end(), kVK_CapsLock) != c.keys.end()) press(kVK_CapsLock);
    // 2 s is longer than the end delay, so each case starts with listening off, and all three
    // settings are then cleared for the next case.
    advance(2.0);
    EXPECT_FALSE(listening());
    settings().setVoiceControlActivatesViaControlOptionCommand(false);
    settings().setVoiceControlActivatesViaShiftControlOption(false);
    settings().setVoiceControlActivatesViaCapslock(false);
  }
  // The panel never showed.
  EXPECT_FALSE(delegate->window()->isVisible());
  EXPECT_EQ(delegate->state(), 0);
}

// Shift Control Option starts listening; adding Command leaves no matching chord and acts like a
// release, with listening still on 1.0 s later and off by 1.5 s.
TEST_F(VoiceControlTest, AddingAModifierToTheHeldChordEndsListening) {
  settings().setVoiceControlActivatesViaShiftControlOption(true);
  settings().setVoiceControlActivatesViaControlOptionCommand(true);
  down(kVK_Shift);
  down(kVK_Control);
  down(kVK_Option);
  advance(0.5);
  ASSERT_TRUE(listening());
  EXPECT_EQ(voice()->activationModifers(), 0xE0000u);
  down(kVK_Command);
  advance(1.0);
  EXPECT_TRUE(listening());
  advance(0.5);
  EXPECT_FALSE(listening());
}

TEST_F(VoiceControlTest,
       ListeningEndsOneToOneAndAHalfSecondsAfterReleaseAndARepressDoesNotRestart) {
  startListening();
  advance(0.2);
  releaseControlOptionCommand();  // 0.3 s before a tick
  advance(0.3);                   // first seen gone
  EXPECT_TRUE(listening());
  // Listening ends 1.0 s after the tick that first saw the keys gone, here 1.3 s after the
  // release; with ticks 0.5 s apart that span is 1 to 1.5 s.
  advance(1.0);
  EXPECT_FALSE(listening());
  EXPECT_EQ(eventTexts("speech").back(), "stopped");

  // Released, pressed again, released again: the first release counts.
  advance(0.5);
  startListening();
  releaseControlOptionCommand();
  advance(0.5);  // gone
  // Holding the keys again before the end does not restart the delay counted from the first
  // release.
  holdControlOptionCommand();
  advance(0.5);  // back
  EXPECT_TRUE(listening());
  releaseControlOptionCommand();
  advance(0.5);  // 1.0 s after it was first seen gone
  EXPECT_FALSE(listening());
}

TEST_F(VoiceControlTest, ACornerOfTheSecondScreenListensUntilThePointerIsFivePointsAway) {
  // Two screens side by side, the second starting at x 1440.
  sim::SimScreens::shared().setScreens({Rect(0, 0, 1440, 900), Rect(1440, 0, 1920, 1080)});
  delegate->displayConfigurationChanged();
  settings().setVoiceControlActivatesViaTopLeftCorner(true);
  settings().setVoiceControlActivatesViaBottomRightCorner(true);
  moveTo(1440 + 1920 - 0.5, 0.5);  // bottom right of screen 2
  advance(0.5);
  ASSERT_TRUE(listening());
  // The corner activation reports type 1, corner 4 and index 1 for the second screen.
  EXPECT_EQ(voice()->activationType(), 1);
  EXPECT_EQ(voice()->activationCorner(), 4);
  EXPECT_EQ(voice()->activationCornerScreenIndex(), 1);
  // Along one edge is not away.
  moveTo(1440 + 1000, 0.5);
  advance(2.0);
  EXPECT_TRUE(listening());
  // Five points from both edges counts as away, and listening then ends after the same 1.0 to 1.5
  // s delay.
  moveTo(1440 + 1920 - 5, 5);
  advance(1.0);
  EXPECT_TRUE(listening());
  advance(0.5);
  EXPECT_FALSE(listening());
}

TEST_F(VoiceControlTest, AnActivationOfThePanelEndsListeningFirst) {
  startListening();
  // Activating the panel stops the recognizer at once, without the end delay, and the delegate's
  // state becomes 1.
  delegate->activateApplicationWithActivationMethod(kActivationMethodPresent);
  EXPECT_FALSE(listening());
  EXPECT_EQ(eventTexts("speech").back(), "stopped");
  EXPECT_EQ(delegate->state(), 1);
}

TEST_F(VoiceControlTest, TheCommandListDropsParentheticalsDuplicatesAndIsInPlainOrder) {
  auto responder = std::make_shared<Responder>();
  // 'Open C (1) and (2)' loses everything from its first '(' to its last ')', repeats across both
  // groups appear once, 'open a' stays apart because case differs, and the sort is by bytes, so
  // capitals come before lowercase letters.
  const auto commands = VoiceControlManager::commandsForSpeechRecognitionDetails(
      {group(responder, {"Open b (x)", "Open a", "Open b ", "Open C (1) and (2)", "Open a"}),
       group(responder, {"Open a", "open a", "Zed"})});
  EXPECT_EQ(commands, (std::vector<std::string>{"Open C ", "Open a", "Open b ", "Zed", "open a"}));
}

TEST_F(VoiceControlTest, ParentheticalsGoFromTheFirstOpeningToTheLastClosingOfALine) {
  // A '(' with no ')' after it leaves the line whole, and each line of a multi-line string is
  // cleaned on its own.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"Open Notes (2)", "Open Notes "},
      {"a (b) c (d) e", "a  e"},
      {"no parentheses", "no parentheses"},
      {"open ( only", "open ( only"},
      {"close ) before (", "close ) before ("},
      {"a (b)\n(c) d", "a \n d"},
      {"(all)", ""},
  };
  for (const auto& [text, expected] : cases)
    EXPECT_EQ(Quorvant::stringByRemovingParentheticals(text), expected) << text;
}

TEST_F(VoiceControlTest, TheStartUpNoticeShowsOnlyForAStartOverHalfASecond) {
  for (double delay : {0.4, 0.6}) {
    SCOPED_TRACE(delay);
    speech().setStartupDelay(delay);
    sim::SimEvents::shared().clear();
    holdControlOptionCommand();
    // Steps of 5 ms until the tick that starts listening, so start is taken within 5 ms of it.
    for (int i = 0; i < 200 && !listening(); ++i) advance(0.005);  // the next tick
    const double start = now();
    ASSERT_TRUE(listening());
    advance(0.45);
    EXPECT_FALSE(showsStartUpNotice());
    advance(0.1);  // 0.55 s after the start
    // At 0.55 s the notice shows only when the recognizer is still starting, which is the case for
    // the 0.6 s delay.
    EXPECT_EQ(showsStartUpNotice(), delay > 0.5);
    // Just before start + delay + 0.666 the notice is still up.
    advance(delay + 0.666 - 0.55 - 0.01);
    EXPECT_EQ(showsStartUpNotice(), delay > 0.5);
    advance(0.02 + 1.0);  // faded at start + delay + 0.666, gone a second later
    EXPECT_FALSE(showsStartUpNotice());
    EXPECT_GE(now() - start, delay);
    releaseControlOptionCommand();
    advance(2.0);
    ASSERT_FALSE(listening());
  }
}

TEST_F(VoiceControlTest, TheVolumeFadesInNineStepsAndComesBackWhenListeningEnds) {
  speech().setSystemOutputVolume(0.8f);
  startListening();  // the recognizer started at this tick
  EXPECT_FLOAT_EQ(voice()->savedSystemVolume(), 0.8f);
  const float factors[] = {0.9f, 0.8f, 0.7f, 0.6f, 0.5f, 0.4f, 0.3f, 0.2f, 0.0f};
  // The volume holds at 0.8 until 0.5 s after the recognizer started; each 10 ms step after that
  // sets it to the next factor times the saved 0.8, reaching 0 after nine steps.
  advance(0.495);
  EXPECT_FLOAT_EQ(systemOutputVolume(), 0.8f);
  for (float factor : factors) {
    advance(0.01);
    EXPECT_NEAR(systemOutputVolume(), 0.8f * factor, 1e-5) << factor;
  }
  releaseControlOptionCommand();
  // Once listening ends, the saved 0.8 is set back.
  advance(1.5);
  ASSERT_FALSE(listening());
  EXPECT_FLOAT_EQ(systemOutputVolume(), 0.8f);
}

TEST_F(VoiceControlTest, QuittingWhileListeningPutsTheVolumeBack) {
  speech().setSystemOutputVolume(0.8f);
  startListening();
  // By 0.6 s all nine steps have run, so the volume stands at 0.
  advance(0.6);  // faded out to silence
  ASSERT_FLOAT_EQ(systemOutputVolume(), 0.0f);
  quitApplication(delegate);
  // Quitting sets the saved volume back and leaves no recognizer active.
  EXPECT_FLOAT_EQ(systemOutputVolume(), 0.8f);
  EXPECT_EQ(speech().activeRecognizerCount(), 0u);
}

TEST_F(VoiceControlTest, EndingBeforeTheRecognizerStartedLeavesTheVolumeAndStopsItAtOnce) {
  speech().setSystemOutputVolume(0.7f);
  speech().setStartupDelay(3.0);
  holdControlOptionCommand();
  advance(0.5);
  ASSERT_TRUE(listening());
  speech().setSystemOutputVolume(0.6f);  // the user changes it meanwhile
  releaseControlOptionCommand();
  advance(1.5);
  ASSERT_FALSE(listening());
  // No speech event yet, because the recognizer is still starting.
  EXPECT_TRUE(eventTexts("speech").empty());
  EXPECT_FLOAT_EQ(systemOutputVolume(), 0.6f);
  advance(2.0);                          // the start ends
  const auto said = eventTexts("speech");
  // Once the start ends there are two events, the second a stop; the saved 0.7 is not written over
  // the 0.6 set meanwhile.
  ASSERT_EQ(said.size(), 2u);
  EXPECT_EQ(said[1], "stopped");
  EXPECT_EQ(speech().activeRecognizerCount(), 0u);
  EXPECT_FLOAT_EQ(systemOutputVolume(), 0.6f);
  advance(1.0);
  // No start-up notice appears afterwards for the listening that already ended.
  EXPECT_FALSE(showsStartUpNotice());
}

TEST_F(VoiceControlTest, StepsAndSoundOfAnEndedListeningDoNothing) {
  settings().setPlayVoiceControlSounds(true);
  speech().setSystemOutputVolume(0.5f);
  startListening();
  advance(0.2);
  releaseControlOptionCommand();
  advance(0.3);
  advance(1.0);  // ended 1.5 s after the start, after the steps: restored
  ASSERT_FALSE(listening());
  EXPECT_FLOAT_EQ(systemOutputVolume(), 0.5f);
  // Only the Listening sound played during this run.
  EXPECT_EQ(eventTexts("sound"), (std::vector<std::string>{"\"Listening\""}));

  // Now one that ends before its fade and its sound are due.
  sim::SimEvents::shared().clear();
  startListening();
  // Activating the panel right after the start ends listening before the fade and the Listening
  // sound are due, so neither happens later.
  delegate->activateApplicationWithActivationMethod(kActivationMethodPresent);
  ASSERT_FALSE(listening());
  advance(1.0);
  EXPECT_FLOAT_EQ(systemOutputVolume(), 0.5f);
  EXPECT_TRUE(eventTexts("sound").empty());
}

TEST_F(VoiceControlTest, TheFirstMatchingPhraseOfTheFirstGroupIsCarriedOutASecondLater) {
  settings().setPlayVoiceControlSounds(true);
  startListening();
  auto first = std::make_shared<Responder>();
  auto second = std::make_shared<Responder>();
  auto gone = std::make_shared<Responder>();
  auto& groups = *voice()->speechRecognitionDetails();
  // These groups are put ahead of the manager's own groups, so they are searched first.
  groups.insert(groups.begin(), {group(gone, {"Vanish"}), group(first, {"Play (loud)", "Play "}),
                                 group(second, {"Play (soft)", "Vanish"})});
  auto& defaults = UserDefaults::standard();
  // 'Play ' equals 'Play (loud)' once its parenthetical is removed, and that is the first phrase
  // to match in the first group that matches, so first gets the phrase as written and second is
  // never asked.
  voice()->speechRecognizerDidRecognizeCommand(*voice()->speechRecognizer(), "Play ");
  advance(0);
  // The recognized text shows as a notice at once, while the command runs between 0.99 and 1.01 s
  // later.
  EXPECT_TRUE(showsNotice("Play "));
  advance(0.99);
  EXPECT_TRUE(first->heard.empty());
  advance(0.02);
  EXPECT_EQ(first->heard, (std::vector<std::string>{"Play (loud)"}));
  EXPECT_TRUE(second->heard.empty());

  // A responder gone by then is skipped; a later group is not asked instead.
  voice()->speechRecognizerDidRecognizeCommand(*voice()->speechRecognizer(), "Vanish");
  advance(0);
  gone.reset();
  advance(1.1);
  EXPECT_TRUE(second->heard.empty());
  // No match is still counted.
  voice()->speechRecognizerDidRecognizeCommand(*voice()->speechRecognizer(), "Nothing");
  advance(0);
  // Three recognitions are counted (Play, Vanish and Nothing) against one activation, since
  // listening started once.
  EXPECT_EQ(defaults.integerForKey(kVoiceControlRecognitionCountKey), 3);
  EXPECT_EQ(defaults.integerForKey(kVoiceControlActivationCountKey), 1);

  releaseControlOptionCommand();
  advance(1.5);
  ASSERT_FALSE(listening());
  // A single Recognized sound follows Listening across the three recognitions.
  EXPECT_EQ(eventTexts("sound"), (std::vector<std::string>{"\"Listening\"", "\"Recognized\""}));
}

TEST_F(VoiceControlTest, NothingRecognizedPlaysNoRecognizedSound) {
  settings().setPlayVoiceControlSounds(true);
  startListening();
  // An unmatched phrase fed through the simulated recognizer shows up as an unrecognized speech
  // event and plays no Recognized sound.
  speech().hear("Something else");
  advance(0);
  releaseControlOptionCommand();
  advance(1.5);
  EXPECT_EQ(eventTexts("sound"), (std::vector<std::string>{"\"Listening\""}));
  EXPECT_EQ(eventTexts("speech").at(1), "unrecognized \"Something else\"");
}

TEST_F(VoiceControlTest, TheControllersPhrasesComeFirstAndAreCarriedOut) {
  sim::InstalledApplication terminal;
  terminal.bundleIdentifier = "com.apple.Terminal";
  terminal.name = "Terminal";
  terminal.bundlePath = "/Applications/Utilities/Terminal.app";
  sim::SimWorkspace::shared().addInstalledApplication(terminal);
  sim::InstalledApplication nested;
  nested.bundleIdentifier = "com.example.nested";
  nested.name = "Nested";
  nested.bundlePath = "/Applications/Tools/Nested.app";
  sim::SimWorkspace::shared().addInstalledApplication(nested);

  // The app's own group, with scope 'Quorvant', lists its fixed commands, then 'Open' for Safari,
  // Mail and Terminal; Nested, in a Tools folder, gets no phrase.
  auto groups = quorvant->getSpeechRecognitionDetails();
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_EQ(groups[0]->scope(), "Quorvant");
  EXPECT_EQ(
      groups[0]->phrases(),
      (std::vector<std::string>{
          "Take a Screen Shot", "Hide Background Applications", "Hide Other Applications",
          "Hide Other Apps", "Hide Background Apps", "Open Safari", "Open Mail", "Open Terminal"}));
  startListening();
  // Once listening, the manager's groups begin with that app group.
  const auto kept = *voice()->speechRecognitionDetails();
  ASSERT_FALSE(kept.empty());
  EXPECT_EQ(kept[0]->scope(), "Quorvant");

  // Safari is running, so Hide Other Apps has an application to hide.
  ASSERT_TRUE(sim::SimWorkspace::shared().launch("com.apple.Safari"));
  // Extra spaces and letter case are ignored, so '  open MAIL ' opens Mail.
  speech().hear("  open MAIL ");
  advance(1.1);
  EXPECT_TRUE(RunningApplication::runningApplicationsWithBundleIdentifier("com.apple.mail").size());
  speech().hear("Hide Other Apps");
  advance(1.1);
  auto safari = RunningApplication::runningApplicationsWithBundleIdentifier("com.apple.Safari");
  ASSERT_FALSE(safari.empty());
  EXPECT_TRUE(safari[0]->isHidden());
}

TEST_F(VoiceControlTest, SpokenNamesMatchWhateverTheCaseOfTheirLetters) {
  sim::InstalledApplication school;
  school.bundleIdentifier = "com.example.ecole";
  school.name = "école";
  school.bundlePath = "/Applications/école.app";
  sim::SimWorkspace::shared().addInstalledApplication(school);
  startListening();
  // Case is ignored beyond ASCII as well, so 'ÉCOLE' matches 'école'.
  speech().hear("OPEN ÉCOLE");
  advance(1.1);
  EXPECT_FALSE(
      RunningApplication::runningApplicationsWithBundleIdentifier("com.example.ecole").empty());
}

TEST_F(VoiceControlTest, BogusFolderPathsMapOntoTheUsersStandardFolders) {
  // A Documents, Utilities or Applications folder under a wrong parent maps to the user's home
  // Documents, /Applications/Utilities or /Applications; any other path comes back unchanged.
  EXPECT_EQ(quorvant->reconcileBogusFolderPath("/Users/other/Documents"), home + "/Documents");
  EXPECT_EQ(quorvant->reconcileBogusFolderPath("/Volumes/Old/Utilities"),
            "/Applications/Utilities");
  EXPECT_EQ(quorvant->reconcileBogusFolderPath("/Users/other/Applications"), "/Applications");
  EXPECT_EQ(quorvant->reconcileBogusFolderPath("/Users/other/Projects"), "/Users/other/Projects");
}

}  // namespace

}  // namespace voice_control_manager_tests
