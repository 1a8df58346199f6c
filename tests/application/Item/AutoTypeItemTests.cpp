#include <gtest/gtest.h>

#include "ApplicationManager/ApplicationManager.h"
#include "Item/Custom/AutoTypeItem.h"
#include "ItemFixture.h"
#include "DragAndDrop/DragAndDrop.h"
#include "TabRowProvider/SpeechRecognitionDetails.h"
#include "application/AppFixture.h"
#include "common/Settings.h"
#include "platform/KeyCodes.h"
#include "platform/ScriptCommands.h"
#include "platform/sim/SimAlerts.h"
#include "platform/sim/SimAppTexts.h"

namespace auto_type_item_tests {

namespace {

using platform::PlistArray;
using platform::PlistDictionary;
using platform::PlistValue;
using platform::sim::SimEvents;

const std::string kLeft = "tell application \"System Events\" to keystroke (ASCII character 28)";
const std::string kDelete = "tell application \"System Events\" to keystroke (ASCII character 8)";
const std::string kRight = "tell application \"System Events\" to keystroke (ASCII character 29)";

PlistDictionary textElement(const std::string& text) {
  return {{"AutoTypeElementType", PlistValue(1)}, {"Text", PlistValue(text)}};
}

PlistDictionary itemState(const std::string& abbreviation, std::vector<PlistDictionary> elements,
                          bool enabled = true) {
  PlistArray array;
  for (auto& element : elements) array.emplace_back(std::move(element));
  return {{"Item Name", PlistValue("Sig")},
          {"Item Unique ID", PlistValue("at-1")},
          {"AutoTypeAbbreviation", PlistValue(abbreviation)},
          {"AutoTypeAbbreviationActive", PlistValue(enabled)},
          {"AutoTypeElements", PlistValue(std::move(array))}};
}

std::string joined(const std::vector<std::string>& lines) {
  std::string source = "\r";
  for (const auto& line : lines) source += line + "\r";
  return source;
}

std::vector<std::string> scripts() {
  return SimEvents::shared().textsOfKind("script");
}

// Keys as the event tap hands them to the monitor: down, then up.
struct Key {
  std::uint16_t code;
  std::uint64_t flags = 0;
};

class AutoTypeItemTest : public ItemTest {
 protected:
  std::shared_ptr<AutoTypeItem> restored(const PlistDictionary& state) {
    auto item = AutoTypeItem::itemWithFrame(kFrame, state);
    EXPECT_TRUE(item);
    return item;
  }
  static void press(AutoTypeItem& item, const std::vector<Key>& keys) {
    const platform::Event event;
    for (const auto& key : keys) {
      EXPECT_FALSE(item.monitorKeyEvent(event, platform::kEventKeyDown, key.code, key.flags));
      EXPECT_FALSE(item.monitorKeyEvent(event, platform::kEventKeyUp, key.code, key.flags));
    }
  }
  // How many runs the keys started: each is one script a quarter second later.
  int runsAfter(AutoTypeItem& item, const std::vector<Key>& keys) {
    SimEvents::shared().clear();
    press(item, keys);
    advance(AutoTypeItem::kAbbreviationRunDelay);
    return static_cast<int>(scripts().size());
  }
};

// US key codes.
constexpr std::uint16_t S = 1, I = 34, G = 5, X = 7, ONE = 18, SPACE = 49, RETURN = 36, TAB = 48,
                        ENTER = 76, DEL = 51, LEFT = 123, RIGHT = 124, UP = 126, DOWN = 125,
                        ESC = 53;

TEST_F(AutoTypeItemTest, NewItemStateHoldsTheFlagsAndAnEmptyElementList) {
  auto item = AutoTypeItem::itemWithFrame(kFrame);
  ASSERT_TRUE(item);
  EXPECT_EQ(item->name(), "AutoType");
  EXPECT_EQ(item->type(), 11);
  EXPECT_EQ(item->labelDecorationStyle(), 4);
  EXPECT_TRUE(item->decorateable());
  EXPECT_TRUE(item->configurable());
  const PlistDictionary expected = {{"Item Name", PlistValue("AutoType")},
                                    {"Item Unique ID", PlistValue(item->uniqueID())},
                                    {"AutoTypeAbbreviationActive", PlistValue(false)},
                                    {"AutoTypeItemInApplication", PlistValue(false)},
                                    {"AutoTypeElements", PlistValue(PlistArray{})}};
  EXPECT_EQ(item->state(), expected);
  EXPECT_EQ(item->writableTypesForPasteboard(), std::vector<std::string>{DragTypeAutoTypeItem});
  EXPECT_EQ(item->pasteboardPropertyListForType(DragTypeAutoTypeItem), PlistValue(expected));
}

TEST_F(AutoTypeItemTest, RestoreRoundTripsAndReadsWrongKindsAsMissing) {
  PlistDictionary state = itemState("sig1", {textElement("Best"), {{"AutoTypeElementType", 2}}});
  state["AutoTypeItemApplicationBundleIdentifier"] = "com.apple.TextEdit";
  state["AutoTypeItemInApplication"] = true;
  auto item = restored(state);
  EXPECT_EQ(item->state(), state);
  ASSERT_EQ(item->elements().size(), 2u);
  EXPECT_EQ(item->elements()[1]->pauseDuration(), 0.0);
  // The class on the built-in list makes the same item from a drag.
  const ItemClass* record = itemClassForPasteboardType(DragTypeAutoTypeItem);
  ASSERT_TRUE(record);
  EXPECT_EQ(record->name, "AutoTypeItem");
  EXPECT_EQ(record->dragContentsKey, "DragContentsAutoType");
  EXPECT_EQ(record->initWithFrameSavedState(kFrame, state)->state(), state);

  const PlistDictionary damaged = {
      {"AutoTypeAbbreviation", PlistValue(5)},
      {"AutoTypeAbbreviationActive", PlistValue("yes")},
      {"AutoTypeItemApplicationBundleIdentifier", PlistValue(1.0)},
      {"AutoTypeElements", PlistValue(PlistArray{PlistValue("x"), PlistValue(textElement("t"))})}};
  auto odd = restored(damaged);
  EXPECT_FALSE(odd->invocationAbbreviation());
  EXPECT_FALSE(odd->invocationAbbreviationEnabled());
  EXPECT_FALSE(odd->applicationBundleIdentifier());
  ASSERT_EQ(odd->elements().size(), 1u);
  EXPECT_EQ(odd->elements()[0]->text(), "t");
  EXPECT_TRUE(restored({{"AutoTypeElements", PlistValue("none")}})->elements().empty());
}

TEST_F(AutoTypeItemTest, KeyTableMapsUSKeysToUnshiftedCharacters) {
  const std::string expected[] = {
      // 0...50
      "a", "s", "d", "f", "h", "g", "z", "x", "c",  "v", "",  "b", "q", "w", "e", "r", "y",
      "t", "1", "2", "3", "4", "6", "5", "=", "9",  "7", "-", "8", "0", "]", "o", "u", "[",
      "i", "p", "",  "l", "j", "'", "k", ";", "\\", ",", "/", "n", "m", ".", "",  "",  "`",
  };
  for (std::uint16_t code = 0; code < std::size(expected); ++code) {
    const char c = AutoTypeItem::characterForKeyCode(code);
    EXPECT_EQ(c ? std::string(1, c) : std::string(), expected[code]) << code;
  }
  const std::pair<std::uint16_t, char> keypad[] = {
      {65, '.'}, {67, '*'}, {69, '+'}, {75, '/'}, {78, '-'}, {81, '='}, {82, '0'}, {83, '1'},
      {84, '2'}, {85, '3'}, {86, '4'}, {87, '5'}, {88, '6'}, {89, '7'}, {91, '8'}, {92, '9'}};
  for (const auto& [code, c] : keypad)
    EXPECT_EQ(AutoTypeItem::characterForKeyCode(code), c) << code;
  for (std::uint16_t code :
       {51, 53, 54, 63, 64, 66, 68, 70, 74, 76, 77, 79, 80, 90, 93, 96, 123, 126, 500, 65535})
    EXPECT_EQ(AutoTypeItem::characterForKeyCode(code), 0) << code;
  for (std::uint16_t code = 0; code < 200; ++code)
    EXPECT_EQ(AutoTypeItem::keyCodeIndicatesWordCompletion(code),
              code == 36 || code == 48 || code == 49 || code == 76)
        << code;
}

TEST_F(AutoTypeItemTest, AbbreviationMonitorSequences) {
  constexpr std::uint64_t kShift = 0x20000, kOption = 0x80000, kCommand = 0x100000,
                          kControl = 0x40000, kCapsLock = 0x10000;
  struct Case {
    const char* what;
    std::vector<Key> keys;
    int runs;
  };
  const Case cases[] = {
      {"typed, then Space", {{S}, {I}, {G}, {ONE}, {SPACE}}, 1},
      {"Return ends a word", {{S}, {I}, {G}, {ONE}, {RETURN}}, 1},
      {"Tab ends a word", {{S}, {I}, {G}, {ONE}, {TAB}}, 1},
      {"keypad Enter ends a word", {{S}, {I}, {G}, {ONE}, {ENTER}}, 1},
      {"no word end", {{S}, {I}, {G}, {ONE}}, 0},
      {"a character before", {{X}, {S}, {I}, {G}, {ONE}, {SPACE}}, 0},
      {"the next word starts afresh",
       {{X}, {S}, {I}, {G}, {ONE}, {SPACE}, {S}, {I}, {G}, {ONE}, {SPACE}},
       1},
      {"Delete corrects", {{S}, {I}, {G}, {X}, {DEL}, {ONE}, {SPACE}}, 1},
      {"Left Arrow steps back", {{S}, {I}, {G}, {X}, {LEFT}, {ONE}, {SPACE}}, 1},
      {"Delete stops at the start", {{DEL}, {DEL}, {S}, {I}, {G}, {ONE}, {SPACE}}, 1},
      {"Right Arrow records a zero", {{S}, {I}, {G}, {RIGHT}, {ONE}, {SPACE}}, 0},
      {"Up Arrow resets", {{X}, {UP}, {S}, {I}, {G}, {ONE}, {SPACE}}, 1},
      {"Down Arrow resets midway", {{S}, {I}, {DOWN}, {G}, {ONE}, {SPACE}}, 0},
      {"Escape changes nothing", {{S}, {I}, {ESC}, {G}, {ONE}, {SPACE}}, 1},
      {"Command keys change nothing",
       {{S}, {I}, {X, kCommand}, {SPACE, kCommand}, {G}, {ONE}, {SPACE}},
       1},
      {"Control keys change nothing", {{S}, {DEL, kControl}, {I}, {G}, {ONE}, {SPACE}}, 1},
      {"Shift, Option and Caps Lock do not matter",
       {{S, kShift}, {I, kOption}, {G, kCapsLock}, {ONE}, {SPACE, kShift}},
       1},
      {"two runs", {{S}, {I}, {G}, {ONE}, {SPACE}, {S}, {I}, {G}, {ONE}, {RETURN}}, 2},
  };
  auto item = restored(itemState("sig1", {}));
  for (const auto& c : cases) {
    EXPECT_EQ(runsAfter(*item, c.keys), c.runs) << c.what;
    press(*item, {{UP}});
  }
}

TEST_F(AutoTypeItemTest, AbbreviationsThatCannotMatch) {
  std::vector<Key> keys29, keys30;
  for (int i = 0; i < 30; ++i) (i < 29 ? keys29 : keys30).push_back({S});
  keys30.insert(keys30.begin(), keys29.begin(), keys29.end());
  keys29.push_back({SPACE});
  keys30.push_back({SPACE});
  struct Case {
    std::string abbreviation;
    std::vector<Key> keys;
    int runs;
  };
  const Case cases[] = {
      {std::string(29, 's'), keys29, 1},
      {std::string(30, 's'), keys30, 0},
      {"Sig1", {{S, 0x20000}, {I}, {G}, {ONE}, {SPACE}}, 0},
      {"s\xC3\xA9", {{S}, {0}, {SPACE}}, 0},
  };
  for (const auto& c : cases) {
    auto item = restored(itemState(c.abbreviation, {}));
    EXPECT_EQ(runsAfter(*item, c.keys), c.runs) << c.abbreviation;
  }
  // An empty abbreviation ignores every key.
  auto item = restored(itemState("", {}));
  EXPECT_EQ(runsAfter(*item, {{SPACE}}), 0);
}

TEST_F(AutoTypeItemTest, RunsWaitAQuarterSecondByAbbreviationAndThreeQuartersOtherwise) {
  auto item = restored(itemState("sig1", {textElement("Best"), textElement("Jo")}));
  const std::string elements =
      "tell application \"System Events\"\rkeystroke \"Best\" \rend tell\r"
      "tell application \"System Events\"\rkeystroke \"Jo\" \rend tell\r";
  press(*item, {{S}, {I}, {G}, {ONE}, {SPACE}});
  advance(0.24);
  EXPECT_TRUE(scripts().empty());
  advance(0.01);
  EXPECT_EQ(scripts(),
            std::vector<std::string>{joined({kLeft, kDelete, kDelete, kDelete, kDelete}) +
                                     elements + kRight + "\r"});

  SimEvents::shared().clear();
  item->invoke();
  advance(0.74);
  EXPECT_TRUE(scripts().empty());
  advance(0.01);
  EXPECT_EQ(scripts(), std::vector<std::string>{"\r" + elements});

  // An item without elements runs the builder's empty line alone.
  SimEvents::shared().clear();
  AutoTypeItem::itemWithFrame(kFrame)->invoke();
  advance(0.75);
  EXPECT_EQ(scripts(), std::vector<std::string>{"\r"});
}

TEST_F(AutoTypeItemTest, ScheduledRunKeepsTheItem) {
  std::weak_ptr<AutoTypeItem> weak;
  {
    auto item = restored(itemState("sig1", {textElement("x")}));
    weak = item;
    item->invoke();
  }
  EXPECT_FALSE(weak.expired());
  advance(0.75);
  EXPECT_EQ(scripts().size(), 1u);
  EXPECT_TRUE(weak.expired());
}

TEST_F(AutoTypeItemTest, FailedScriptShowsOnlyTheBriefMessage) {
  // A negative pause, as a damaged state may hold, fails the run.
  auto item = restored(itemState(
      "sig1", {textElement("hunter2"), {{"AutoTypeElementType", 2}, {"Duration", -1.0}}}));
  std::string title, message;
  play({[&] {
    auto alerts = platform::sim::SimAlerts::shared().runningAlerts();
    ASSERT_EQ(alerts.size(), 1u);
    title = alerts[0]->messageText();
    message = alerts[0]->informativeText();
    platform::sim::SimInput::shared().queueAnswer("OK");
  }});
  item->invoke();
  advance(0.75);
  play({});
  EXPECT_EQ(title, "Auto Type Error");
  EXPECT_FALSE(message.empty());
  EXPECT_EQ(message.find("hunter2"), std::string::npos) << message;
  EXPECT_EQ(SimEvents::shared().textsOfKind("alert"), std::vector<std::string>{"Auto Type Error"});
}

TEST_F(AutoTypeItemTest, ConfigureMenuLeadsWithConfigureThenASeparator) {
  auto item = restored(itemState("sig1", {}));
  const auto entries = item->configureMenuItems();
  ASSERT_GE(entries.size(), 3u);
  EXPECT_EQ(entries[0]->title(), "Configure Sig...");
  EXPECT_TRUE(entries[0]->isEnabled());
  EXPECT_EQ(entries[0]->keyEquivalent(), "");
  EXPECT_TRUE(entries[1]->isSeparatorItem());
  EXPECT_EQ(entries.back()->tag(), kDecorateMenuItemTag);
}

TEST_F(AutoTypeItemTest, NameOverlaysTheIconOnlyWithTheSetting) {
  auto item = restored(itemState("sig1", {}));
  auto settings = quorvant->settings();
  const bool before = settings->overlayAutoTypeNames();
  settings->setOverlayAutoTypeNames(false);
  EXPECT_FALSE(item->mayUseInherentLabel());
  settings->setOverlayAutoTypeNames(true);
  EXPECT_TRUE(item->mayUseInherentLabel());
  EXPECT_EQ(item->inherentLabel(), "Sig");
  settings->setOverlayAutoTypeNames(before);
}

// ------------------------------------------------ with the application running

class AutoTypeItemAppTest : public AppTest {
 protected:
  const platform::Rect kFrame{0, 0, 32, 32};
  void SetUp() override {
    AppTest::SetUp();
    installApplication("com.apple.TextEdit", "TextEdit");
    launch();
    advance(3);
  }
  void TearDown() override {
    AutoTypeItem::setDialogRunner(nullptr);
    AppTest::TearDown();
  }
  bool listens(const std::shared_ptr<AutoTypeItem>& item) const {
    for (const auto& monitor : delegate->keyEventMonitors())
      if (monitor == std::static_pointer_cast<EventMonitorProtocol>(item)) return true;
    return false;
  }
  static std::vector<std::string> scripts() { return SimEvents::shared().textsOfKind("script"); }
};

TEST_F(AutoTypeItemAppTest, MonitorOnlyForAnEnabledAbbreviationOfTwoOrMoreCharacters) {
  struct Case {
    std::string abbreviation;
    bool enabled;
    bool listens;
  };
  const Case cases[] = {
      {"sig1", true, true}, {"ab", true, true},     {"a", true, false},
      {"", true, false},    {"sig1", false, false},
  };
  for (const auto& c : cases) {
    auto item = AutoTypeItem::itemWithFrame(kFrame, itemState(c.abbreviation, {}, c.enabled));
    EXPECT_EQ(listens(item), c.listens) << c.abbreviation << " " << c.enabled;
    // Turned off, it stops listening.
    item->setInvocationAbbreviationEnabled(false);
    item->maintainKeyEventMonitor();
    EXPECT_FALSE(listens(item));
  }
  // A new item listens only once its dialog has set it up.
  auto made = AutoTypeItem::itemWithFrame(kFrame);
  EXPECT_FALSE(listens(made));
  // A released item is gone from the list.
  auto item = AutoTypeItem::itemWithFrame(kFrame, itemState("sig1", {}));
  EXPECT_TRUE(listens(item));
  item.reset();
  EXPECT_TRUE(delegate->keyEventMonitors().empty());
}

TEST_F(AutoTypeItemAppTest, TypedAbbreviationThroughTheEventTapRunsTheItem) {
  auto item = AutoTypeItem::itemWithFrame(kFrame, itemState("sig1", {textElement("Best")}));
  (void)platform::sim::SimWorkspace::shared().launch("com.apple.TextEdit");
  advance(0.1);
  SimEvents::shared().clear();
  for (std::uint16_t code : {S, I, G, ONE, SPACE}) key(code);
  advance(0.25);
  ASSERT_EQ(scripts().size(), 1u);
  EXPECT_EQ(scripts()[0].find("\r" + kLeft + "\r" + kDelete + "\r"), 0u);
}

TEST_F(AutoTypeItemAppTest, EveryWayOfInvokingRunsOnceThreeQuartersOfASecondLater) {
  auto item = AutoTypeItem::itemWithFrame(kFrame, itemState("sig1", {textElement("x")}));
  const PlistValue name("Sig");
  struct Case {
    const char* how;
    std::function<void()> invoke;
  };
  const Case cases[] = {
      {"click", [&] { item->invoke(); }},
      {"hot key", [&] { quorvant->invokeItemWithUniqueID("at-1"); }},
      {"script command",
       [&] { platform::ScriptCommandRegistry::shared().execute("invokeItemsNamed", &name); }},
      {"voice", [&] { item->invokeByVoiceCommand("Open Sig"); }},
  };
  for (const auto& c : cases) {
    SimEvents::shared().clear();
    c.invoke();
    advance(0.74);
    EXPECT_TRUE(scripts().empty()) << c.how;
    advance(0.01);
    EXPECT_EQ(scripts(),
              std::vector<std::string>{
                  "\rtell application \"System Events\"\rkeystroke \"x\" \rend tell\r"})
        << c.how;
  }
  // Voice control offers it by name.
  auto details = item->speechRecognitionDetails();
  ASSERT_TRUE(details);
  EXPECT_NE(std::find(details->phrases().begin(), details->phrases().end(), "Open Sig"),
            details->phrases().end());
}

TEST_F(AutoTypeItemAppTest, ApplicationLimitedRunLaunchesItAndTypesOnceInFront) {
  PlistDictionary state = itemState("sig1", {textElement("x")});
  state["AutoTypeItemApplicationBundleIdentifier"] = "com.apple.TextEdit";
  state["AutoTypeItemInApplication"] = true;
  auto item = AutoTypeItem::itemWithFrame(kFrame, state);
  // Another application is in front when the item is invoked.
  installApplication("com.example.Notes", "Notes");
  ASSERT_TRUE(platform::sim::SimWorkspace::shared().launch("com.example.Notes"));
  advance(0.1);
  ASSERT_EQ(platform::Workspace::shared().frontmostApplication()->bundleIdentifier(),
            "com.example.Notes");
  platform::sim::SimAppTexts::shared().reset();
  SimEvents::shared().clear();
  item->invoke();
  advance(0.1);
  EXPECT_TRUE(quorvant->applicationManager()->applicationWithBundleIdentifierIsRunning(
      "com.apple.TextEdit"));
  advance(1.5);
  EXPECT_EQ(scripts().size(), 1u);
  EXPECT_EQ(platform::sim::SimAppTexts::shared().text("com.apple.TextEdit"), "x");
  EXPECT_EQ(platform::sim::SimAppTexts::shared().text("com.example.Notes"), "");
  EXPECT_EQ(quorvant->applicationManager()->pendingExecutionCount(), 0u);
}

TEST_F(AutoTypeItemAppTest, ApplicationLimitedRunIsDroppedAfterFifteenSeconds) {
  PlistDictionary state = itemState("sig1", {textElement("x")});
  state["AutoTypeItemApplicationBundleIdentifier"] = "com.example.nowhere";
  state["AutoTypeItemInApplication"] = true;
  std::weak_ptr<AutoTypeItem> weak;
  {
    auto item = AutoTypeItem::itemWithFrame(kFrame, state);
    weak = item;
    SimEvents::shared().clear();
    item->invoke();
  }
  advance(14.5);
  EXPECT_EQ(quorvant->applicationManager()->pendingExecutionCount(), 1u);
  EXPECT_FALSE(weak.expired());
  advance(1.6);
  EXPECT_EQ(quorvant->applicationManager()->pendingExecutionCount(), 0u);
  EXPECT_TRUE(weak.expired());
  EXPECT_TRUE(scripts().empty());
  EXPECT_TRUE(SimEvents::shared().textsOfKind("alert").empty());
}

TEST_F(AutoTypeItemAppTest, ConfigureAppliesOnlyWhatTheDialogConfirmed) {
  auto item = AutoTypeItem::itemWithFrame(kFrame);
  // No dialog yet: nothing happens.
  item->configure();
  EXPECT_FALSE(listens(item));

  for (bool ok : {false, true}) {
    AutoTypeItem::setDialogRunner([ok](const std::shared_ptr<AutoTypeItem>& edited) {
      edited->setInvocationAbbreviation("sig1");
      edited->setInvocationAbbreviationEnabled(true);
      return ok;
    });
    item->configure();
    EXPECT_EQ(listens(item), ok);
  }
}

}  // namespace

}  // namespace auto_type_item_tests
