// The hot key recorder: what a click does in each state, the key monitor's
// steps in their order, the clear strip, tool tips, one recorder at a time.
#include <gtest/gtest.h>

#include "common/Kestrune/Kestrune.h"
#include "common/Kestrune/KestruneRegistry.h"
#include "common/Kestrune/KestruneStorage.h"
#include "common/Kestrune/KestruneView.h"
#include "common/Utilities/Utilities.h"
#include "platform/HotKeys.h"
#include "platform/KeyCodes.h"
#include "platform/Window.h"
#include "platform/sim/SimAlerts.h"
#include "platform/sim/SimEventPipeline.h"
#include "support/Chords.h"
#include "support/SimDesktopTest.h"

namespace kestrune_view_tests {

using namespace platform;

namespace {

// Modifier flag bits as a Kestrune stores them. Each is a distinct bit, so OR-ing them, as in
// kControl | kOption, builds the combination that shortcutValue() is compared against.
constexpr std::uint64_t kShift = 0x20000, kControl = 0x40000, kOption = 0x80000,
                        kCommand = 0x100000;

// The window's own content: it counts the keys the recorder lets through.
class KeyCountingView : public View {
 public:
  using View::View;
  // Lets SetUp make this view first responder, so any key the recorder does not take arrives in
  // keyDown below.
  bool acceptsFirstResponder() const override { return true; }
  // Logs key codes in arrival order. The tests compare this log with an empty vector or a
  // one-element vector to tell whether a key reached the window.
  void keyDown(const Event& event) override { keys.push_back(event.keyCode); }
  std::vector<std::uint16_t> keys;
};

// Each test gets a fresh titled window whose content is a KeyCountingView. One 200 by 24
// KestruneView sits at (20, 40) inside it, the window is key and the content is first responder.
class KestruneViewTest : public SimDesktopTest {
 protected:
  void SetUp() override {
    SimDesktopTest::SetUp();
    // Kestrune state is reset before any view is made, so a test starts with nothing another test
    // left behind.
    KesResetForTesting();
    // Some tests set the system hot key list in this shared pipeline. Resetting it keeps that list
    // out of the next test.
    sim::SimEventPipeline::shared().reset();
    window = Window::make(Rect(100, 300, 300, 100), kTitledWindowMask);
    content = std::make_shared<KeyCountingView>(Rect(0, 0, 300, 100));
    window->setContentView(content);
    view = KestruneView::initWithFrame(Rect(20, 40, 200, 24));
    content->addSubview(view);
    window->makeKeyAndOrderFront();
    // The content view, not the recorder view, is first responder. A key that passes the recorder
    // therefore lands in content->keys.
    window->makeFirstResponder(content);
  }
  void TearDown() override {
    // The monitor and the observer are class-wide: no test leaves them on.
    if (auto recorder = KestruneView::currentRecorder()) recorder->setRecording(false);
    KesResetForTesting();
    SimDesktopTest::TearDown();
  }

  // Maps a point in the view's own coordinates to screen coordinates, view to window and then
  // window to screen, which is where SimInput posts clicks and moves.
  static Point globalPoint(const KestruneView& v, Point inView) {
    return v.window()->convertPointToScreen(v.convertPointToWindow(inView));
  }
  // getShortcutRect fills only the out-pointers it is given. Passing nullptr for the strip asks
  // for the shortcut rect alone. With appearance 0 that rect is 177 wide, so its middle is (88.5,
  // 12).
  static Point middleOfShortcut(const KestruneView& v) {
    Rect r;
    v.getShortcutRect(&r, nullptr);
    return {r.midX(), r.midY()};
  }
  static Point middleOfHint(const KestruneView& v) {
    Rect r;
    v.getShortcutRect(nullptr, &r);
    return {r.midX(), r.midY()};
  }
  void clickShortcut() {
    sim::SimInput::shared().postClick(globalPoint(*view, middleOfShortcut(*view)), false);
  }
  void clickHint() {
    sim::SimInput::shared().postClick(globalPoint(*view, middleOfHint(*view)), false);
  }
  // Same as pressChord. It is kept so tests read press({modifier}, key).
  static void press(std::initializer_list<std::uint16_t> modifiers, std::uint16_t code) {
    pressChord(modifiers, code);
  }
  // Counts every beep the simulator has logged since the last reset. Callers take the difference
  // around one press, because cases within a test do not reset it.
  static std::size_t beeps() { return sim::SimEvents::shared().textsOfKind("beep").size(); }

  std::shared_ptr<Window> window;
  std::shared_ptr<KeyCountingView> content;
  std::shared_ptr<KestruneView> view;
};

// The shortcut most tests preset, so a case can tell kept (still kCommandK) from cleared (nullopt)
// from replaced.
const Kestrune kCommandK(kVK_ANSI_K, kCommand);

TEST_F(KestruneViewTest, ClicksActByStateAndPlace) {
  struct Case {
    const char* name;
    bool shortcut;
    bool recording;
    bool onStrip;
    bool recordingAfter;
    bool shortcutAfter;
    std::string shownAfter;
  };
  // Each row gives the starting shortcut, whether recording is on and whether the click lands on
  // the clear strip, then the expected state. For example, "shortcut, idle, strip" clears the
  // shortcut and stays idle, while "shortcut, recording, strip" only ends recording and keeps ⌘K.
  const Case cases[] = {
      {"empty, idle, field", false, false, false, true, false, "Type Shortcut"},
      {"empty, idle, strip", false, false, true, true, false, "Cancel"},
      {"empty, recording, field", false, true, false, true, false, "Type Shortcut"},
      {"empty, recording, strip", false, true, true, false, false, "Click to Start"},
      {"shortcut, idle, field", true, false, false, true, true, "Type New Shortcut"},
      {"shortcut, idle, strip", true, false, true, false, false, "Click to Start"},
      {"shortcut, recording, field", true, true, false, true, true, "Type New Shortcut"},
      {"shortcut, recording, strip", true, true, true, false, true, "⌘K"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Recording is turned off before the shortcut is set, so every case starts idle. Recording is
    // then turned on only if the row asks for it.
    view->setRecording(false);
    view->setShortcutValue(c.shortcut ? std::optional(kCommandK) : std::nullopt);
    view->setRecording(c.recording);
    c.onStrip ? clickHint() : clickShortcut();
    EXPECT_EQ(view->isRecording(), c.recordingAfter);
    EXPECT_EQ(view->shortcutValue().has_value(), c.shortcutAfter);
    // For strip rows the title is read while the pointer is still over the strip. That is why
    // "empty, idle, strip" shows "Cancel", the hover prompt, rather than "Type Shortcut".
    EXPECT_EQ(view->shortcutTitle(), c.shownAfter);
    // The pointer left the strip for the next case.
    view->setHinting(false);
  }

  // A disabled view takes no click and cannot start recording.
  view->setRecording(false);
  view->setShortcutValue(kCommandK);
  // Disabled with ⌘K set: both clicks and setRecording(true) below must leave the view idle and
  // its shortcut untouched.
  view->setEnabled(false);
  clickHint();
  clickShortcut();
  view->setRecording(true);
  EXPECT_FALSE(view->isRecording());
  EXPECT_EQ(view->shortcutValue(), kCommandK);
}

TEST_F(KestruneViewTest, HeldModifiersShowAndAFreeCombinationEndsRecording) {
  EXPECT_EQ(view->shortcutTitle(), "Click to Start");
  clickShortcut();
  ASSERT_TRUE(view->isRecording());
  EXPECT_EQ(view->shortcutTitle(), "Type Shortcut");
  auto& input = sim::SimInput::shared();
  // While recording, modifiers held alone are shown as their symbols. The K press then finishes
  // the recording with the modifiers held at that moment, Control and Option.
  input.postKey(kVK_Control, true);
  input.postKey(kVK_Option, true);
  EXPECT_EQ(view->shortcutTitle(), "⌃⌥");
  input.postKey(kVK_ANSI_K, true);
  input.postKey(kVK_ANSI_K, false);
  input.postKey(kVK_Option, false);
  input.postKey(kVK_Control, false);
  EXPECT_FALSE(view->isRecording());
  EXPECT_EQ(view->shortcutValue(), Kestrune(kVK_ANSI_K, kControl | kOption));
  EXPECT_EQ(view->shortcutTitle(), "⌃⌥K");
  // Everything the recorder took stayed away from the window.
  EXPECT_TRUE(content->keys.empty());
}

TEST_F(KestruneViewTest, TheKeyMonitorTakesItsStepsInOrder) {
  // The system list holds Command-F5 with its flag false, the same entry the next test uses.
  sim::SimEventPipeline::shared().setSymbolicHotKeys({{kVK_F5, cmdKey, false}});
  struct Case {
    const char* name;
    std::vector<std::uint16_t> modifiers;
    std::uint16_t key;
    bool recordingAfter;
    std::optional<Kestrune> shortcutAfter;
    bool reachesWindow;
    std::size_t beeps;
  };
  // Rows are labelled by the monitor step that decides them: 1 delete keys clear, 2 Escape keeps,
  // 3 Command-Q and Command-W pass through, 5 a free combination is taken, 6 a refused combination
  // beeps. A taken combination is covered by the next test.
  const Case cases[] = {
      // 1 before 5: Command-Delete is valid, but Delete clears.
      {"command delete", {kVK_Command}, kVK_Delete, false, std::nullopt, false, 0},
      {"forward delete", {}, kVK_ForwardDelete, false, std::nullopt, false, 0},
      // 2 before 5: Option-Escape is valid, but Escape keeps the shortcut.
      {"option escape", {kVK_Option}, kVK_Escape, false, kCommandK, false, 0},
      // 3: Command-Q and Command-W go on to the application.
      {"command q", {kVK_Command}, kVK_ANSI_Q, false, kCommandK, true, 0},
      {"command w", {kVK_Command}, kVK_ANSI_W, false, kCommandK, true, 0},
      // 6: not allowed.
      {"a alone", {}, kVK_ANSI_A, true, kCommandK, false, 1},
      {"shift a", {kVK_Shift}, kVK_ANSI_A, true, kCommandK, false, 1},
      {"option a", {kVK_Option}, kVK_ANSI_A, true, kCommandK, false, 1},
      // 5: free combinations are taken over.
      {"f6 alone", {}, kVK_F6, false, Kestrune(kVK_F6, 0), false, 0},
      {"command shift w",
       {kVK_Command, kVK_Shift},
       kVK_ANSI_W,
       false,
       Kestrune(kVK_ANSI_W, kCommand | kShift),
       false,
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case starts with ⌘K set and recording on. So shortcutAfter of kCommandK means kept,
    // and nullopt means cleared.
    view->setShortcutValue(kCommandK);
    view->setRecording(true);
    // Cleared so reachesWindow judges only this case. It holds only when the content saw exactly
    // this case's key code and nothing else.
    content->keys.clear();
    const std::size_t before = beeps();
    pressChord(c.modifiers, c.key);
    EXPECT_EQ(view->isRecording(), c.recordingAfter);
    EXPECT_EQ(view->shortcutValue(), c.shortcutAfter);
    EXPECT_EQ(content->keys == std::vector<std::uint16_t>{c.key}, c.reachesWindow);
    // Only the three refused rows add a beep, one each, and they leave recording on. Every other
    // row adds none.
    EXPECT_EQ(beeps() - before, c.beeps);
    view->setRecording(false);
  }
}

TEST_F(KestruneViewTest, ATakenCombinationIsRefusedAndRecordingGoesOn) {
  // Switched off in the system's list, it still counts.
  sim::SimEventPipeline::shared().setSymbolicHotKeys({{kVK_F5, cmdKey, false}});
  view->setShortcutValue(kCommandK);
  view->setRecording(true);
  std::vector<std::string> alertTexts;
  bool recordingDuringAlert = true;
  // The step given to play reads runningAlerts, so it expects the alert to be up. It keeps the
  // alert's two texts and the recording state at that moment, then answers OK.
  play({[&] {
    auto alerts = sim::SimAlerts::shared().runningAlerts();
    // A failing ASSERT here returns from the lambda only. alertTexts then stays empty, and the
    // ASSERT after the press fails the test.
    ASSERT_EQ(alerts.size(), 1u);
    alertTexts = {alerts[0]->messageText(), alerts[0]->informativeText()};
    EXPECT_EQ(alerts[0]->alertStyle(), AlertStyle::Critical);
    EXPECT_EQ(alerts[0]->buttonTitles(), std::vector<std::string>{"OK"});
    recordingDuringAlert = view->isRecording();
    sim::SimInput::shared().queueAnswer("OK");
  }});
  press({kVK_Command}, kVK_F5);
  RunLoop::main().setIdleHandler(nullptr);
  ASSERT_EQ(alertTexts.size(), 2u);
  // The message writes the combination the way the view shows it: the Command symbol, then F5.
  EXPECT_EQ(alertTexts[0], "The key combination ⌘F5 cannot be used");
  EXPECT_EQ(alertTexts[1],
            "This combination cannot be used because it is already used by a system-wide "
            "keyboard shortcut.\nIf you really want to use this key combination, most shortcuts "
            "can be changed in the Keyboard & Mouse panel in System Preferences.");
  // The alert took the key window for a while; recording survived it.
  EXPECT_TRUE(recordingDuringAlert);
  EXPECT_TRUE(view->isRecording());
  EXPECT_EQ(view->shortcutValue(), kCommandK);
  // While recording with a shortcut still set, the prompt is the same one a plain click gives.
  EXPECT_EQ(view->shortcutTitle(), "Type New Shortcut");
  // The monitor is back: the next free combination is taken.
  press({kVK_Control}, kVK_ANSI_J);
  EXPECT_EQ(view->shortcutValue(), Kestrune(kVK_ANSI_J, kControl));
  EXPECT_FALSE(view->isRecording());
}

TEST_F(KestruneViewTest, TheClearStripWidensWithTheAppearance) {
  struct Case {
    int appearance;
    double strip;
    BezelStyle style;
  };
  // Strip widths by appearance are 23, 25 and 26 points, and the shortcut rect gets the rest of
  // the 200-wide view. For appearance 1 the strip starts at x 175 and is 25 wide, and the shortcut
  // is 175 wide. Both span the full height of 24.
  for (const Case& c :
       {Case{0, 23, BezelStyle::RoundRect}, Case{1, 25, BezelStyle::TexturedRounded},
        Case{2, 26, BezelStyle::Rounded}}) {
    view->setAppearance(c.appearance);
    Rect shortcut, hint;
    view->getShortcutRect(&shortcut, &hint);
    EXPECT_EQ(hint, Rect(200 - c.strip, 0, c.strip, 24)) << c.appearance;
    EXPECT_EQ(shortcut, Rect(0, 0, 200 - c.strip, 24)) << c.appearance;
    EXPECT_EQ(view->shortcutCell().bezelStyle(), c.style);
  }
  // An unknown appearance keeps the last bezel.
  view->setAppearance(7);
  EXPECT_EQ(view->shortcutCell().bezelStyle(), BezelStyle::Rounded);
  // The strip is where a click clears: one point left of it starts recording.
  view->setAppearance(2);
  view->setShortcutValue(kCommandK);
  // With appearance 2 the strip starts at x 174. x 173 is inside the shortcut rect, and x 175
  // below is inside the strip.
  sim::SimInput::shared().postClick(globalPoint(*view, {200 - 26 - 1, 12}), false);
  EXPECT_TRUE(view->isRecording());
  view->setRecording(false);
  // Recording is ended first. A strip click while recording with a shortcut would only end
  // recording and keep ⌘K, as the "shortcut, recording, strip" row shows.
  sim::SimInput::shared().postClick(globalPoint(*view, {200 - 26 + 1, 12}), false);
  EXPECT_FALSE(view->shortcutValue());
  // In preview mode a shortcut takes the whole bounds.
  view->setShortcutValue(kCommandK);
  // In preview mode getShortcutRect gives the whole bounds to the shortcut, leaving no strip.
  view->setPreviewMode(true);
  Rect shortcut;
  view->getShortcutRect(&shortcut, nullptr);
  EXPECT_EQ(shortcut, view->bounds());
}

TEST_F(KestruneViewTest, ThePointerOverTheStripChangesThePrompt) {
  view->setShortcutValue(kCommandK);
  view->setRecording(true);
  // Pointer moves alone switch hinting. Over the strip while recording, the prompt is "Use Old
  // Shortcut" with a shortcut and "Cancel" without one.
  sim::SimInput::shared().postMouseMove(globalPoint(*view, middleOfShortcut(*view)));
  EXPECT_FALSE(view->isHinting());
  sim::SimInput::shared().postMouseMove(globalPoint(*view, middleOfHint(*view)));
  EXPECT_TRUE(view->isHinting());
  EXPECT_EQ(view->shortcutTitle(), "Use Old Shortcut");
  // Clearing the shortcut while hovering changes the prompt at once, without another move.
  view->setShortcutValue(std::nullopt);
  EXPECT_EQ(view->shortcutTitle(), "Cancel");
  sim::SimInput::shared().postMouseMove(globalPoint(*view, {5, 5}));
  EXPECT_FALSE(view->isHinting());
  EXPECT_EQ(view->shortcutTitle(), "Type Shortcut");
}

TEST_F(KestruneViewTest, ToolTipsOnlyWithAShortcutIdleAndEnabled) {
  // toolTipAtPoint takes view coordinates, so the middles are passed unconverted. A falsy result
  // means no tip is given.
  auto tipAt = [&](Point p) { return view->toolTipAtPoint(p); };
  EXPECT_FALSE(tipAt(middleOfShortcut(*view)));
  view->setShortcutValue(kCommandK);
  EXPECT_EQ(tipAt(middleOfShortcut(*view)), "Click to record new shortcut");
  EXPECT_EQ(tipAt(middleOfHint(*view)), "Delete shortcut");
  view->setRecording(true);
  EXPECT_FALSE(tipAt(middleOfShortcut(*view)));
  EXPECT_FALSE(tipAt(middleOfHint(*view)));
  view->setRecording(false);
  EXPECT_EQ(tipAt(middleOfHint(*view)), "Delete shortcut");
  view->setEnabled(false);
  EXPECT_FALSE(tipAt(middleOfShortcut(*view)));
  view->setEnabled(true);
  // With a shortcut there are two tip areas, one for the field and one for the strip. Once the
  // shortcut is cleared there are none.
  view->setShortcutValue(kCommandK);
  EXPECT_EQ(view->toolTipCount(), 2u);
  view->setShortcutValue(std::nullopt);
  EXPECT_EQ(view->toolTipCount(), 0u);
}

TEST_F(KestruneViewTest, DisablingARecordingViewEndsRecordingAndItTakesNoKeys) {
  view->setShortcutValue(kCommandK);
  view->setRecording(true);
  ASSERT_TRUE(view->isRecording());
  view->setEnabled(false);
  EXPECT_FALSE(view->isRecording());
  // The class-wide current recorder must not be this view still recording.
  EXPECT_EQ(KestruneView::currentRecorder() == view && view->isRecording(), false);
  auto& input = sim::SimInput::shared();
  // Control-J after disabling is not recorded, so both the value and the title stay ⌘K.
  input.postKey(kVK_Control, true);
  input.postKey(kVK_ANSI_J, true);
  input.postKey(kVK_ANSI_J, false);
  input.postKey(kVK_Control, false);
  EXPECT_EQ(view->shortcutValue(), kCommandK);
  EXPECT_EQ(view->shortcutTitle(), "⌘K");
}

TEST_F(KestruneViewTest, OneViewRecordsAtATimeAndLosingKeyEndsIt) {
  auto second = KestruneView::initWithFrame(Rect(20, 5, 200, 24));
  content->addSubview(second);
  view->setRecording(true);
  // Starting a second recorder stops the first, and currentRecorder follows the latest.
  second->setRecording(true);
  EXPECT_FALSE(view->isRecording());
  EXPECT_TRUE(second->isRecording());
  EXPECT_EQ(KestruneView::currentRecorder(), second);
  // Keys go to the one recording now.
  press({kVK_Control}, kVK_ANSI_L);
  EXPECT_EQ(second->shortcutValue(), Kestrune(kVK_ANSI_L, kControl));
  EXPECT_FALSE(view->shortcutValue());

  // The second view already stopped after taking Control-L, so the first view records again until
  // another window becomes key.
  view->setRecording(true);
  auto other = Window::make(Rect(600, 300, 200, 100), kTitledWindowMask);
  other->makeKeyAndOrderFront();
  EXPECT_FALSE(view->isRecording());
  EXPECT_EQ(KestruneView::currentRecorder(), nullptr);
  // Without a recorder the monitor is gone: keys reach the key window's views.
  window->makeKeyWindow();
  press({kVK_Control}, kVK_ANSI_M);
  EXPECT_EQ(content->keys, std::vector<std::uint16_t>{kVK_ANSI_M});
}

TEST_F(KestruneViewTest, DestroyingAnIdleViewLeavesTheRecordingOneRecording) {
  view->setRecording(true);
  {
    // An idle view is made, added, removed and released at the block's end. Its going must not
    // take down the class-wide monitor or observer.
    auto idle = KestruneView::initWithFrame(Rect(20, 5, 200, 24));
    content->addSubview(idle);
    idle->removeFromSuperview();
  }
  // The monitor still hands the keys to the recorder.
  press({kVK_Control}, kVK_ANSI_L);
  EXPECT_FALSE(view->isRecording());
  EXPECT_EQ(view->shortcutValue(), Kestrune(kVK_ANSI_L, kControl));
  EXPECT_TRUE(content->keys.empty());

  // And the observer still ends recording when the window stops being key.
  view->setRecording(true);
  // A non-selectable view is made and released at once, this time while recording. The key window
  // observer must still end recording afterwards.
  KestruneViewNonSelectable::initWithFrame(Rect(0, 0, 100, 20)).reset();
  auto other = Window::make(Rect(600, 300, 200, 100), kTitledWindowMask);
  other->makeKeyAndOrderFront();
  EXPECT_FALSE(view->isRecording());
}

TEST_F(KestruneViewTest, ABoundRecorderShowsAndStoresTheIdentifiersShortcut) {
  // Control-Option-F1 is stored under "item" first. Binding the view to "item" then shows the
  // stored value instead of the ⌘K set by hand.
  Kestrune::setGlobalShortcut(Kestrune(kVK_F1, kControl | kOption), "item");
  view->setShortcutValue(kCommandK);
  view->setAssociatedUserDefaultsKey("item");
  EXPECT_EQ(view->associatedUserDefaultsKey(), "item");
  EXPECT_EQ(view->shortcutTitle(), "⌃⌥F1");
  clickShortcut();
  press({kVK_Control, kVK_Option}, kVK_ANSI_F);
  // The recorded shortcut is written to storage as data under "item" and read back through
  // shortcutWithData.
  auto data = KestruneStorage::sharedStorage().dataForKey("item");
  ASSERT_TRUE(data);
  EXPECT_EQ(Kestrune::shortcutWithData(&*data), Kestrune(kVK_ANSI_F, kControl | kOption));
  // Clearing is not stored.
  clickHint();
  EXPECT_FALSE(view->shortcutValue());
  // The stored entry for "item" is still there after the clear.
  EXPECT_TRUE(Kestrune::shortCutExistsForAssociatedUserDefaultsKey("item"));
  view->setAssociatedUserDefaultsKey("");
  // Unbinding with an empty key makes the view show its own value again, the ⌘K set at the start.
  EXPECT_EQ(view->shortcutValue(), kCommandK);
}

TEST_F(KestruneViewTest, APreviewDrawsOnlyTheShortcutAndTakesNoClicks) {
  auto preview = KestruneViewNonSelectable::initWithFrame(Rect(10, 0, 110, 24));
  preview->setShortcutValue(kCommandK);
  preview->setPreviewMode(true);
  // In preview mode hitTest returns nullptr, so no click reaches the view.
  EXPECT_EQ(preview->hitTest({50, 12}), nullptr);
  EXPECT_EQ(preview->shortcutTitle(), "⌘K");

  // Opaque pixels across the bounds: the bezel is drawn, the clear glyph's
  // strip included, in every appearance the view knows.
  auto coverage = [](const std::shared_ptr<Image>& image) {
    // Samples each pixel at its centre and counts those with alpha above one half.
    std::size_t opaque = 0;
    for (int y = 0; y < image->size().height; ++y)
      for (int x = 0; x < image->size().width; ++x)
        if (image->colorAt({x + 0.5, y + 0.5}).alpha > 0.5) ++opaque;
    return opaque;
  };
  for (int appearance : {0, 1, 2}) {
    preview->setAppearance(appearance);
    // At least 110 * 18 = 1980 of the 110 by 24 = 2640 pixels must be opaque.
    EXPECT_GT(coverage(imageRepresentation(*preview)), 110u * 18) << appearance;
  }
  preview->setAppearance(3);
  // Appearance 3 draws no opaque pixel at all.
  EXPECT_EQ(coverage(imageRepresentation(*preview)), 0u);
}

}  // namespace

}  // namespace kestrune_view_tests
