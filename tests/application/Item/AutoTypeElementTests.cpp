#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Item/Custom/AutoTypeElement.h"
#include "ItemFixture.h"
#include "common/AppleScript/AppleScript.h"
#include "platform/Clock.h"

namespace auto_type_element_tests {

namespace {

using platform::PlistDictionary;
using platform::PlistValue;

// The script's lines, without the builder's empty first line.
std::vector<std::string> linesOf(const AppleScript& script) {
  std::vector<std::string> lines;
  std::string line;
  for (char c : script.source()) {
    if (c != '\r') {
      line += c;
      continue;
    }
    lines.push_back(line);
    line.clear();
  }
  EXPECT_TRUE(line.empty()) << "every line ends in a carriage return";
  if (!lines.empty() && lines.front().empty()) lines.erase(lines.begin());
  return lines;
}

std::vector<std::string> linesOf(const AutoTypeElement& element) {
  AppleScript script;
  element.addInvocationToAppleScript(script);
  return linesOf(script);
}

const std::string kTell = "tell application \"System Events\"";
const std::string kEnd = "end tell";

const std::vector<std::string> kHandlers = {
    "on menu_click(mList)",
    "local appName, topMenu, r",
    "set {appName, topMenu} to (items 1 through 2 of mList)",
    "set r to (items 3 through (mList's length) of mList)",
    "tell application \"System Events\" to my menu_click_recurse(r, ((process appName)'s \xC2\xAC",
    "(menu bar 1)'s (menu bar item topMenu)'s (menu topMenu)))",
    "end menu_click",
    "on menu_click_recurse(mList, parentObject)",
    "local f, r",
    "set f to item 1 of mList",
    "if mList's length > 1 then set r to (items 2 through (mList's length) of mList)",
    "tell application \"System Events\"",
    "if mList's length is 1 then",
    "click parentObject's menu item f",
    "else",
    "my menu_click_recurse(r, (parentObject's (menu item f)'s (menu f)))",
    "end if",
    "end tell",
    "end menu_click_recurse",
};

std::vector<std::string> withHandlers(std::vector<std::string> before,
                                      const std::vector<std::string>& after) {
  before.insert(before.end(), kHandlers.begin(), kHandlers.end());
  before.insert(before.end(), after.begin(), after.end());
  return before;
}

class AutoTypeElementTest : public ItemTest {};

TEST_F(AutoTypeElementTest, NamesFollowThePopUpOrderAndOtherNumbersAreUnknown) {
  const std::vector<std::string> names = {"None",
                                          "Type Text",
                                          "Pause",
                                          "Select Menu Item",
                                          "Type Return",
                                          "Type Delete",
                                          "Type Tab",
                                          "Type Space",
                                          "Type Escape",
                                          "Type Right Arrow",
                                          "Type Left Arrow",
                                          "Type Up Arrow",
                                          "Type Down Arrow",
                                          "Type Date",
                                          "Type Time",
                                          "Select Item(s)",
                                          "Select Children Item(s)"};
  std::vector<std::string> found;
  for (auto type : AutoTypeElement::elementTypes())
    found.push_back(AutoTypeElement::nameForType(type));
  EXPECT_EQ(found, names);
  EXPECT_EQ(AutoTypeElement::nameForType(17), "Unknown");
  EXPECT_EQ(AutoTypeElement::nameForType(-1), "Unknown");
  EXPECT_EQ(AutoTypeElement::elementWithType(3)->typeName(), "Select Menu Item");
}

TEST_F(AutoTypeElementTest, ModifierClauseWordsInFixedOrder) {
  struct Case {
    std::uint64_t modifiers;
    std::string clause;
  };
  const Case cases[] = {
      {0, ""},
      {0x20000, "using {shift down}"},
      {0x120000, "using {shift down, command down}"},
      {0x1E0000, "using {shift down, control down, option down, command down}"},
      {0x180000, "using {option down, command down}"},
      {0x40000, "using {control down}"},
      {0x10000, "using {}"},
  };
  for (const auto& c : cases) {
    AutoTypeElement element(AutoTypeElementTypeTab);
    element.setModifiers(c.modifiers);
    EXPECT_EQ(element.usingString(), c.clause) << std::hex << c.modifiers;
  }
}

TEST_F(AutoTypeElementTest, LinesPerElementType) {
  struct Case {
    const char* what;
    std::int32_t type;
    std::optional<std::string> text;
    std::uint64_t modifiers;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"none", 0, "x", 0, {}},
      {"one line, blank before the empty clause",
       1,
       "hello",
       0,
       {kTell, "keystroke \"hello\" ", kEnd}},
      {"two lines with a Return between",
       1,
       "ab\ncd",
       0,
       {kTell, "keystroke \"ab\" ", "keystroke (ASCII character 13) ", "keystroke \"cd\" ", kEnd}},
      {"trailing line feed: empty last line",
       1,
       "ab\n",
       0x100000,
       {kTell, "keystroke \"ab\" using {command down}",
        "keystroke (ASCII character 13) using {command down}",
        "keystroke \"\" using {command down}", kEnd}},
      {"empty text: one empty line", 1, "", 0, {kTell, "keystroke \"\" ", kEnd}},
      {"absent text: no line", 1, std::nullopt, 0, {kTell, kEnd}},
      {"quotes become apostrophes", 1, "say \"hi\"", 0, {kTell, "keystroke \"say 'hi'\" ", kEnd}},
      {"backslashes type as written", 1, "C:\\new", 0, {kTell, "keystroke \"C:\\\\new\" ", kEnd}},
      {"return", 4, {}, 0, {kTell, "keystroke (ASCII character 13) ", kEnd}},
      {"delete", 5, {}, 0, {kTell, "keystroke (ASCII character 8) ", kEnd}},
      {"tab with shift",
       6,
       {},
       0x20000,
       {kTell, "keystroke (ASCII character 9) using {shift down}", kEnd}},
      {"space", 7, {}, 0, {kTell, "keystroke (ASCII character 32) ", kEnd}},
      {"escape", 8, {}, 0, {kTell, "keystroke (ASCII character 27) ", kEnd}},
      {"right", 9, {}, 0, {kTell, "keystroke (ASCII character 29) ", kEnd}},
      {"left", 10, {}, 0, {kTell, "keystroke (ASCII character 28) ", kEnd}},
      {"up", 11, {}, 0, {kTell, "keystroke (ASCII character 30) ", kEnd}},
      {"down", 12, {}, 0, {kTell, "keystroke (ASCII character 31) ", kEnd}},
      {"type outside the range", 17, "x", 0, {}},
      {"negative type", -3, "x", 0, {}},
  };
  for (const auto& c : cases) {
    AutoTypeElement element(c.type);
    element.setText(c.text);
    element.setModifiers(c.modifiers);
    EXPECT_EQ(linesOf(element), c.lines) << c.what;
  }
}

TEST_F(AutoTypeElementTest, PauseSleepsWithSixDecimalsAsRead) {
  struct Case {
    double seconds;
    std::string line;
  };
  const Case cases[] = {
      {0.25, "do shell script \"sleep 0.250000\""},
      {1.5, "do shell script \"sleep 1.500000\""},
      {0, "do shell script \"sleep 0.000000\""},
      {-2, "do shell script \"sleep -2.000000\""},
  };
  for (const auto& c : cases) {
    AutoTypeElement element(AutoTypeElementTypePause);
    element.setPauseDuration(c.seconds);
    EXPECT_EQ(linesOf(element), std::vector<std::string>{c.line});
  }
  // A damaged duration stays in the line, where it fails the sleep.
  AutoTypeElement element(AutoTypeElementTypePause);
  element.setPauseDuration(std::numeric_limits<double>::quiet_NaN());
  const auto lines = linesOf(element);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].find("do shell script \"sleep "), 0u);
  EXPECT_NE(lines[0].find("nan"), std::string::npos) << lines[0];
}

TEST_F(AutoTypeElementTest, InvokeItemBlocksEscapeTheName) {
  AutoTypeElement items(AutoTypeElementTypeSelectItems);
  items.setQuorvantItemName("Mail \"all\" \\ done");
  EXPECT_EQ(linesOf(items), (std::vector<std::string>{
                                "tell application \"Quorvant\"",
                                "   invokeItemsNamed \"Mail \\\"all\\\" \\\\ done\"", "end tell"}));
  AutoTypeElement children(AutoTypeElementTypeSelectChildrenItems);
  children.setQuorvantItemName("Work");
  EXPECT_EQ(linesOf(children),
            (std::vector<std::string>{"tell application \"Quorvant\"",
                                      "   invokeContainedItemsOfItemsNamed \"Work\"", "end tell"}));
}

TEST_F(AutoTypeElementTest, MenuPathActivatesItsApplicationAndAddsHandlersOnce) {
  AutoTypeElement first(AutoTypeElementTypeMenuSelect);
  first.setMenuItemPath("TextEdit:Format:Font:Bold");
  AutoTypeElement second(AutoTypeElementTypeMenuSelect);
  second.setMenuItemPath("Mail:File:New \"Draft\"");
  AutoTypeElement text(AutoTypeElementTypeText);
  text.setText("x");
  AppleScript script;
  text.addInvocationToAppleScript(script);
  first.addInvocationToAppleScript(script);
  second.addInvocationToAppleScript(script);
  EXPECT_EQ(
      linesOf(script),
      withHandlers({kTell, "keystroke \"x\" ", kEnd, "tell application \"TextEdit\" to activate"},
                   {"menu_click({\"TextEdit\", \"Format\", \"Font\", \"Bold\"})",
                    "tell application \"Mail\" to activate",
                    "menu_click({\"Mail\", \"File\", \"New \\\"Draft\\\"\"})"}));
}

TEST_F(AutoTypeElementTest, MenuPathWithoutApplicationUsesTheActiveOne) {
  installApplication("com.example.notes", "No\"tes");
  (void)platform::sim::SimWorkspace::shared().launch("com.example.notes");
  platform::RunLoop::main().advanceBy(0.1);
  AutoTypeElement element(AutoTypeElementTypeMenuSelect);
  element.setMenuItemPath(":Edit:Copy");
  EXPECT_EQ(linesOf(element),
            withHandlers({}, {"menu_click({\"No\\\"tes\", \"Edit\", \"Copy\"})"}));
}

TEST_F(AutoTypeElementTest, MenuPathWithoutApplicationAndNoneActiveLeavesTheTitleEmpty) {
  AutoTypeElement element(AutoTypeElementTypeMenuSelect);
  element.setMenuItemPath(":Edit:Copy");
  EXPECT_EQ(linesOf(element), withHandlers({}, {"menu_click({\"\", \"Edit\", \"Copy\"})"}));
  AutoTypeElement empty(AutoTypeElementTypeMenuSelect);
  EXPECT_EQ(linesOf(empty), withHandlers({}, {"menu_click({})"}));
}

TEST_F(AutoTypeElementTest, DateAndTimeAreTypedAsTheMomentOfBuilding) {
  auto* clock = platform::manualClock();
  ASSERT_NE(clock, nullptr);
  struct Case {
    double wall;
    std::string date, time;
  };
  const Case cases[] = {
      {1767603600.0 + 5 * 60, "Jan 5, 2026", "9:05:00 AM"},  // 09:05:00 UTC
      {1767571200.0, "Jan 5, 2026", "12:00:00 AM"},          // midnight
      {1767614400.0 + 7, "Jan 5, 2026", "12:00:07 PM"},      // noon
      {1796159107.0, "Dec 1, 2026", "9:05:07 PM"},           // 2026-12-01 21:05:07
  };
  for (const auto& c : cases) {
    clock->setSecondsSince1970(c.wall);
    AutoTypeElement date(AutoTypeElementTypeDate);
    date.setModifiers(0x100000);
    EXPECT_EQ(linesOf(date),
              (std::vector<std::string>{kTell, "keystroke \"" + c.date + "\" using {command down}",
                                        kEnd}));
    AutoTypeElement time(AutoTypeElementTypeTime);
    EXPECT_EQ(linesOf(time),
              (std::vector<std::string>{kTell, "keystroke \"" + c.time + "\" ", kEnd}));
  }
}

TEST_F(AutoTypeElementTest, NewElementStateHoldsTypeAndDefaultPauseOnly) {
  const PlistDictionary expected = {{"AutoTypeElementType", PlistValue(0)},
                                    {"Duration", PlistValue(1.0)}};
  EXPECT_EQ(AutoTypeElement::element()->state(), expected);
  EXPECT_FALSE(AutoTypeElement::elementWithType(AutoTypeElementTypePause)->isEasilyRecreateable());
}

TEST_F(AutoTypeElementTest, StateRoundTripWritesOnlyWhatIsSet) {
  AutoTypeElement element(AutoTypeElementTypeText);
  element.setText("abc");
  element.setModifiers(0x120000);
  element.setPauseDuration(0);
  element.setMenuItemPath("A:B");
  element.setQuorvantItemName("Item");
  const PlistDictionary expected = {{"AutoTypeElementType", PlistValue(1)},
                                    {"Text", PlistValue("abc")},
                                    {"Modifiers", PlistValue(0x120000)},
                                    {"MenuItemPath", PlistValue("A:B")},
                                    {"QuorvantItem", PlistValue("Item")}};
  EXPECT_EQ(element.state(), expected);
  AutoTypeElement restored(element.state());
  EXPECT_EQ(restored.state(), expected);
  EXPECT_EQ(restored.pauseDuration(), 0.0);
  EXPECT_EQ(restored.modifiers(), 0x120000u);

  element.setText("");
  element.setModifiers(0);
  element.setMenuItemPath("");
  element.setQuorvantItemName(std::nullopt);
  EXPECT_EQ(element.state(), (PlistDictionary{{"AutoTypeElementType", PlistValue(1)}}));
}

TEST_F(AutoTypeElementTest, RestoreReadsWrongKindsAsMissing) {
  const PlistDictionary state = {{"AutoTypeElementType", PlistValue("2")},
                                 {"Text", PlistValue(5)},
                                 {"Modifiers", PlistValue("shift")},
                                 {"Duration", PlistValue("1.0")},
                                 {"MenuItemPath", PlistValue(platform::PlistArray{})},
                                 {"QuorvantItem", PlistValue(true)}};
  AutoTypeElement element(state);
  EXPECT_EQ(element.type(), 0);
  EXPECT_FALSE(element.text());
  EXPECT_EQ(element.modifiers(), 0u);
  EXPECT_EQ(element.pauseDuration(), 0.0);
  EXPECT_FALSE(element.menuItemPath());
  EXPECT_FALSE(element.quorvantItemName());
}

TEST_F(AutoTypeElementTest, RestoreKeepsValuesAsRead) {
  // Modifiers keep 32 bits; the type reads back as the signed 32-bit value it was written as.
  AutoTypeElement element(PlistDictionary{{"AutoTypeElementType", PlistValue(4294967295LL)},
                                          {"Modifiers", PlistValue(0x700120000LL)},
                                          {"Duration", PlistValue(-3.5)}});
  EXPECT_EQ(element.type(), -1);
  EXPECT_EQ(element.modifiers(), 0x120000u);
  EXPECT_EQ(element.pauseDuration(), -3.5);
  EXPECT_EQ(AutoTypeElement(element.state()).type(), -1);
  // An integer duration counts as a number.
  EXPECT_EQ(AutoTypeElement(PlistDictionary{{"Duration", PlistValue(2)}}).pauseDuration(), 2.0);
}

TEST_F(AutoTypeElementTest, EasilyRecreateableWhenNothingTypedWouldBeLost) {
  struct Case {
    std::int32_t type;
    const char* field;  // the field given a value, or none
    bool expected;
  };
  const Case cases[] = {
      {1, nullptr, true},  {1, "text", false},  {2, nullptr, true},  {2, "pause", false},
      {3, nullptr, true},  {3, "menu", false},  {15, nullptr, true}, {15, "name", false},
      {16, nullptr, true}, {16, "name", false}, {4, "text", true},   {13, "pause", true},
      {0, "text", true},
  };
  for (const auto& c : cases) {
    // Restored without "Duration": a pause of 0.
    AutoTypeElement element(PlistDictionary{{"AutoTypeElementType", PlistValue(c.type)}});
    const std::string field = c.field ? c.field : "";
    if (field == "text") element.setText("t");
    if (field == "pause") element.setPauseDuration(0.5);
    if (field == "menu") element.setMenuItemPath("A:B");
    if (field == "name") element.setQuorvantItemName("N");
    EXPECT_EQ(element.isEasilyRecreateable(), c.expected) << c.type << " " << field;
  }
  AutoTypeElement emptyText(AutoTypeElementTypeText);
  emptyText.setText("");
  EXPECT_TRUE(emptyText.isEasilyRecreateable());
}

}  // namespace

}  // namespace auto_type_element_tests
