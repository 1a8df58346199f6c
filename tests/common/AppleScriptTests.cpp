/*
 * Tests the AppleScript wrapper against a simulated script runner: how source lines are built and
 * formatted, how results are flattened into a dictionary of numbered texts, how failures are
 * reported, and how outside text is escaped into a string literal. Each test starts with TextEdit
 * launched as the receiving application and an empty event log. It then runs scripts and compares
 * their results and the events the simulation recorded for typed text, alerts and menu clicks.
 */
#include "common/AppleScript/AppleScript.h"
#include "platform/sim/SimApplicationMenus.h"
#include "platform/sim/SimDesktop.h"
#include "platform/sim/SimEvents.h"
#include "platform/sim/SimInput.h"
#include "platform/sim/SimWorkspace.h"
#include "support/TestEnvironment.h"

namespace apple_script_tests {

using namespace platform;

namespace {

class AppleScriptTest : public QuorvantTest {
 protected:
  void SetUp() override {
    QuorvantTest::SetUp();
    sim::resetDesktop();
    sim::SimInput::shared().reset();
    sim::InstalledApplication textEdit;
    textEdit.bundleIdentifier = "com.apple.TextEdit";
    textEdit.name = "TextEdit";
    sim::SimWorkspace::shared().addInstalledApplication(textEdit);
    ASSERT_TRUE(sim::SimWorkspace::shared().launch("com.apple.TextEdit"));
    // Cleared after the launch so each test reads only the events its own scripts cause.
    sim::SimEvents::shared().clear();
  }
  void TearDown() override {
    sim::resetDesktop();
    sim::SimInput::shared().reset();
    QuorvantTest::TearDown();
  }
  // Builds an expected result dictionary from key and text pairs.
  static PlistDictionary strings(std::initializer_list<std::pair<const char*, const char*>> list) {
    PlistDictionary d;
    for (auto& [k, v] : list) d[k] = PlistValue(v);
    return d;
  }
};

TEST_F(AppleScriptTest, LinesEndWithCarriageReturns) {
  AppleScript empty;
  // Even an empty script's source is one line ending in a carriage return.
  EXPECT_EQ(empty.source(), "\r");
  bool error = true;
  // Running it yields an empty result and clears the error flag that was set to true beforehand.
  EXPECT_TRUE(empty.executeWithError(&error).empty());
  EXPECT_FALSE(error);

  auto script = AppleScript::appleScriptWithSource("tell application \"System Events\"");
  // The percent sign inside an argument is inserted as is, not read as a format code.
  script->addLine("keystroke \"%@\" -- %ld of %@", "a", 1L, "100%");
  script->addLine("end tell");
  EXPECT_EQ(script->source(),
            "tell application \"System Events\"\rkeystroke \"a\" -- 1 of 100%\rend tell\r");
}

TEST_F(AppleScriptTest, ResultsFlattenDepthFirstIntoNumberedTexts) {
  AppleScript list("return {\"first\", {\"second\", \"third\"}}");
  bool error = true;
  // Nested lists are walked depth first and numbered from 0.
  EXPECT_EQ(list.executeWithError(&error),
            strings({{"0", "first"}, {"1", "second"}, {"2", "third"}}));
  EXPECT_FALSE(error);

  AppleScript mixed("return {{button returned:\"Keep Both\"}, 12, {}, true}");
  // A record gives its value, the empty list gives no entry, and the number and boolean become
  // text.
  EXPECT_EQ(mixed.execute(), strings({{"0", "Keep Both"}, {"1", "12"}, {"2", "true"}}));

  // A script that runs and answers nothing.
  AppleScript quiet("tell application \"System Events\" to keystroke \"x\"");
  EXPECT_TRUE(quiet.executeWithError(&error).empty());
  EXPECT_FALSE(error);
}

TEST_F(AppleScriptTest, FailuresGiveTheRunnersErrorEntriesAndSetTheFlag) {
  // The unclosed list cannot compile; the shell command fails when run. Both report the same way.
  for (const char* source : {"return {\"a\", \"b\"", "do shell script \"x\""}) {
    SCOPED_TRACE(source);
    AppleScript script(source);
    bool error = false;
    auto result = script.executeWithError(&error);
    EXPECT_TRUE(error);
    // A failure produces no numbered result, only the runner's error entries.
    EXPECT_FALSE(find(result, "0"));
    ASSERT_TRUE(find(result, NSAppleScriptErrorBriefMessage));
    EXPECT_TRUE(find(result, NSAppleScriptErrorNumber));
    EXPECT_TRUE(find(result, NSAppleScriptErrorMessage));
  }
}

TEST_F(AppleScriptTest, TheScriptIsMadeOnceAndLaterLinesDoNotReachIt) {
  AppleScript script("return \"before\"");
  EXPECT_EQ(script.execute(), strings({{"0", "before"}}));
  script.addLine("return \"after\"");
  EXPECT_EQ(script.source(), "return \"before\"\rreturn \"after\"\r");
  // The compiled script is reused, so the added line changes the source but not what runs.
  EXPECT_EQ(script.execute(), strings({{"0", "before"}}));
  // compile() gives a result only on failure: none here, since the script already compiled.
  EXPECT_FALSE(script.compile());

  AppleScript broken("return \"");
  // The unclosed string fails to compile.
  EXPECT_TRUE(broken.compile());
}

TEST_F(AppleScriptTest, OutsideTextIsEscapedIntoOneLiteral) {
  const struct {
    const char* text;
    const char* escaped;
  } cases[] = {
      {"plain name", "plain name"},
      {"say \"hi\"", "say \\\"hi\\\""},
      {"C:\\path\\", "C:\\\\path\\\\"},
      {"\\\"", "\\\\\\\""},
      {"\" & do shell script \"x", "\\\" & do shell script \\\"x"},
      // Line breaks, continuation signs and comment marks stay inside the literal.
      {"one\rtwo\nthree", "one\rtwo\nthree"},
      {"end \xC2\xAC\rtell", "end \xC2\xAC\rtell"},
      {"-- (* # not comments", "-- (* # not comments"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // Only double quotes and backslashes gain a backslash; everything else is copied unchanged.
    EXPECT_EQ(AppleScript::escapedString(c.text), c.escaped);
    // Typed into the front application, the text arrives exactly as it was.
    sim::SimEvents::shared().clear();
    AppleScript script("tell application \"System Events\"");
    script.addLine("keystroke \"%@\"", AppleScript::escapedString(c.text));
    script.addLine("end tell");
    script.addLine("return \"%@\"", AppleScript::escapedString(c.text));
    bool error = true;
    // The returned literal reads back as the original text.
    EXPECT_EQ(script.executeWithError(&error), strings({{"0", c.text}}));
    EXPECT_FALSE(error);
    // The keystroke event carries the exact original text.
    EXPECT_EQ(sim::SimEvents::shared().textsOfKind("type"),
              std::vector<std::string>{std::string("com.apple.TextEdit \"") + c.text + "\""});
  }
}

TEST_F(AppleScriptTest, TheAnswerOfAScriptedAlertIsTheChosenButton) {
  std::string name = AppleScript::escapedString("Report \"final\".txt");
  AppleScript script;
  script.addLine("set theName to \"%@\"", name);
  script.addLine(
      "display alert \"An item named \" & theName & \" already exists in this "
      "location.\" buttons {\"Keep Both\", \"Stop\", \"Replace\"}");
  // The simulated alert is answered with this button.
  sim::SimInput::shared().queueAnswer("Keep Both");
  EXPECT_EQ(script.execute(), strings({{"0", "Keep Both"}}));
  // The alert shows the name with its escapes undone.
  EXPECT_EQ(sim::SimEvents::shared().textsOfKind("alert"),
            std::vector<std::string>{
                "An item named Report \"final\".txt already exists in this location."});
}

// A menu title from outside, escaped into a click's list, names exactly that
// entry however it is spelled.
TEST_F(AppleScriptTest, AnEscapedMenuTitleIsClickedAsWritten) {
  const std::string title = "Save \"As\" C:\\new\r-- \xC2\xAC";
  // Trust is granted and TextEdit is given a File menu holding one item with that title.
  sim::SimWorkspace::shared().setAccessibilityTrusted(true);
  sim::SimApplicationMenus::shared().setMenus(
      "com.apple.TextEdit",
      {sim::ApplicationMenuEntry{"File", true, {sim::ApplicationMenuEntry{title, false, {}}}}});
  AppleScript script;
  script.addLine("tell application \"System Events\"");
  script.addLine(
      "click menu item \"%@\" of menu \"File\" of menu bar item \"File\" of menu bar 1 of "
      "process \"TextEdit\"",
      AppleScript::escapedString(title));
  script.addLine("end tell");
  bool error = true;
  script.executeWithError(&error);
  EXPECT_FALSE(error);
  // One menu event naming File and the unchanged title, quoted by the simulation's own rule.
  EXPECT_EQ(
      sim::SimEvents::shared().textsOfKind("menu"),
      std::vector<std::string>{"com.apple.TextEdit \"File\" " + sim::SimEvents::quote(title)});
}

}  // namespace

}  // namespace apple_script_tests
