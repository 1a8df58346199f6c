#include <filesystem>
#include <fstream>

#include "platform/AppleScriptRunner.h"
#include "platform/Paths.h"
#include "platform/RunLoop.h"
#include "platform/Workspace.h"
#include "platform/sim/SimAlerts.h"
#include "platform/sim/SimDesktop.h"
#include "platform/sim/SimEvents.h"
#include "platform/sim/SimInput.h"
#include "platform/sim/SimWorkspace.h"
#include "support/TestEnvironment.h"

using namespace platform;

namespace {

class AppleScriptRunnerTest : public QuorvantTest {
 protected:
  void SetUp() override {
    QuorvantTest::SetUp();
    sim::resetDesktop();
    sim::SimInput::shared().reset();
    auto& ws = sim::SimWorkspace::shared();
    for (auto [id, name, path] :
         {std::tuple{"com.apple.finder", "Finder", "/System/Library/CoreServices/Finder.app"},
          {"com.apple.TextEdit", "TextEdit", ""},
          {"com.apple.systempreferences", "System Preferences", ""}}) {
      sim::InstalledApplication app;
      app.bundleIdentifier = id;
      app.name = name;
      app.bundlePath = path;
      ws.addInstalledApplication(app);
    }
    ws.setNotificationsSuppressed(true);
    ASSERT_TRUE(ws.launch("com.apple.TextEdit"));
    ws.setNotificationsSuppressed(false);
    sim::SimEvents::shared().clear();
  }
  void TearDown() override {
    sim::resetDesktop();
    sim::SimInput::shared().reset();
    QuorvantTest::TearDown();
  }

  static AppleScriptResult run(const std::string& source) {
    AppleScriptRunner script(source);
    return script.execute();
  }
  // Every event but the recorded script runs themselves.
  static std::vector<std::string> effects() {
    std::vector<std::string> out;
    for (const auto& e : sim::SimEvents::shared().all())
      if (e.kind != "script") out.push_back(e.kind + " " + e.text);
    return out;
  }
  static std::string brief(const AppleScriptResult& r) {
    if (!r.errorInfo) return "(no error)";
    auto* value = find(*r.errorInfo, NSAppleScriptErrorBriefMessage);
    return value && value->string() ? *value->string() : "(no brief message)";
  }
  static long number(const AppleScriptResult& r) {
    if (!r.errorInfo) return 0;
    auto* value = find(*r.errorInfo, NSAppleScriptErrorNumber);
    return value && value->integer() ? static_cast<long>(*value->integer()) : 0;
  }
  static std::string front() {
    auto app = Workspace::shared().frontmostApplication();
    return app ? app->bundleIdentifier() : "nothing";
  }
};

TEST_F(AppleScriptRunnerTest, TheScriptShapesTheApplicationSendsActOnTheDesktop) {
  struct Case {
    const char* source;
    std::vector<std::string> effects;
    const char* front;
  };
  const Case cases[] = {
      {"tell application \"System Events\" to key code 9 using command down\r",
       // TextEdit pastes what the (empty) pasteboard holds.
       {"type com.apple.TextEdit key code 9 using {command down}",
        "paste com.apple.TextEdit nothing"},
       "com.apple.TextEdit"},
      {"tell application \"System Events\"\r  keystroke \"Dear Sir,\" \r  keystroke (ASCII "
       "character 13) using {shift down, option down}\rend tell\r",
       {"type com.apple.TextEdit \"Dear Sir,\"",
        "type com.apple.TextEdit \"\r\" using {shift "
        "down, option down}"},
       "com.apple.TextEdit"},
      {"tell application \"Finder\" to activate",
       {"launch com.apple.finder", "activate com.apple.finder"},
       "com.apple.finder"},
      {"tell application \"System Preferences\"\ractivate\rset the current pane to pane id "
       "\"com.apple.preference.universalaccess\"\rend tell",
       {"launch com.apple.systempreferences", "activate com.apple.systempreferences",
        "open pane com.apple.preference.universalaccess"},
       "com.apple.systempreferences"},
      {"tell application \"System Preferences\"\ractivate\rset the securityPane to pane id "
       "\"com.apple.preference.security\"\rtell securityPane to reveal anchor \"Privacy\"\rend "
       "tell",
       {"launch com.apple.systempreferences", "activate com.apple.systempreferences",
        "open pane com.apple.preference.security anchor Privacy"},
       "com.apple.systempreferences"},
      {"tell application \"System Preferences\" to tell pane id \"com.apple.preference.security\" "
       "to reveal anchor \"Privacy\"",
       {"launch com.apple.systempreferences",
        "open pane com.apple.preference.security anchor Privacy"},
       "com.apple.TextEdit"},
      // A pane opened without bringing System Preferences forward launches it in the background.
      {"tell application \"System Preferences\"\r    set current pane to pane "
       "\"com.apple.preference.displays\"\rend tell",
       {"launch com.apple.systempreferences", "open pane com.apple.preference.displays"},
       "com.apple.TextEdit"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source);
    (void)sim::SimWorkspace::shared().quit("com.apple.systempreferences");
    (void)sim::SimWorkspace::shared().quit("com.apple.finder");
    ASSERT_TRUE(sim::SimWorkspace::shared().activate("com.apple.TextEdit"));
    sim::SimEvents::shared().clear();
    auto result = run(c.source);
    EXPECT_FALSE(result.errorInfo) << brief(result);
    // Nothing, or the pane that was set: an object without a text.
    if (result.result) {
      EXPECT_EQ(result.result->kind(), AppleEventDescriptor::Kind::Reference);
    }
    EXPECT_EQ(effects(), c.effects);
    EXPECT_EQ(front(), c.front);
    EXPECT_EQ(sim::SimEvents::shared().textsOfKind("script"), std::vector<std::string>{c.source});
  }
}

TEST_F(AppleScriptRunnerTest, FinderEmptiesTheTrash) {
  std::string trash = trashDirectory();
  std::filesystem::create_directories(trash + "/Old Folder/inside");
  std::ofstream(trash + "/old.txt") << "x";
  std::ofstream(homeDirectory() + "/keep.txt") << "kept";
  auto result = run("tell application \"Finder\" to empty trash without warns before emptying\r");
  EXPECT_FALSE(result.errorInfo) << brief(result);
  EXPECT_TRUE(std::filesystem::is_empty(trash));
  EXPECT_TRUE(std::filesystem::exists(homeDirectory() + "/keep.txt"));
  EXPECT_EQ(effects(),
            (std::vector<std::string>{"launch com.apple.finder", "trash emptied (2 items)"}));
}

TEST_F(AppleScriptRunnerTest, FinderComesForwardAndOpensTheTrash) {
  auto result = run("tell application \"Finder\"\ractivate\ropen trash\rend tell\r");
  EXPECT_FALSE(result.errorInfo) << brief(result);
  EXPECT_EQ(effects(), (std::vector<std::string>{"launch com.apple.finder",
                                                 "activate com.apple.finder", "open trash"}));
}

// The Dock comes back from a quit with the tiles of its preferences file; the
// Finder's fixed tile stays in front.
TEST_F(AppleScriptRunnerTest, TheDockQuitsAndReadsItsTilesAgain) {
  auto& ws = sim::SimWorkspace::shared();
  ws.setDockItems({{"Finder", "/System/Library/CoreServices/Finder.app", "com.apple.finder"},
                   {"Old", "/old", ""}});
  auto tile = [](const std::string& label, const std::string& url) {
    return PlistValue(PlistDictionary{
        {"tile-data",
         PlistValue(PlistDictionary{
             {"file-label", PlistValue(label)},
             {"file-data", PlistValue(PlistDictionary{{"_CFURLString", PlistValue(url)}})}})}});
  };
  ASSERT_TRUE(ensureDirectory(preferencesDirectory()).ok());
  ASSERT_TRUE(
      writePlistFile(
          preferencesDirectory() + "/com.apple.dock.plist",
          PlistValue(PlistDictionary{
              {"persistent-apps", PlistValue(PlistArray{tile("Finder",
                                                             "file:///System/Library/"
                                                             "CoreServices/Finder.app/")})},
              {"persistent-others", PlistValue(PlistArray{tile("A b", "file:///x/A%20b/"),
                                                          PlistValue(3), tile("Plain", "/y")})}}))
          .ok());
  for (const char* source : {"tell application \"Dock\" to quit",
                             "tell application id \"com.apple.dock\"\rquit\rend tell"}) {
    auto result = run(source);
    EXPECT_FALSE(result.errorInfo) << brief(result);
  }
  EXPECT_EQ(effects(), (std::vector<std::string>{"quit com.apple.dock", "quit com.apple.dock"}));
  std::vector<std::string> shown;
  for (const auto& t : ws.dockItems())
    shown.push_back(t.label + " " + t.path + " " + t.bundleIdentifier);
  EXPECT_EQ(shown, (std::vector<std::string>{
                       "Finder /System/Library/CoreServices/Finder.app com.apple.finder",
                       "Finder /System/Library/CoreServices/Finder.app com.apple.finder",
                       "A b /x/A b ", "Plain /y "}));
}

TEST_F(AppleScriptRunnerTest, ResultsAreTextsListsAndRecordsNested) {
  auto result = run("return {\"a\", {\"b\", 2}, {button returned:\"Stop\", flag:true}, 2.5}");
  ASSERT_FALSE(result.errorInfo) << brief(result);
  ASSERT_TRUE(result.result);
  const auto& list = *result.result;
  EXPECT_EQ(list.kind(), AppleEventDescriptor::Kind::List);
  EXPECT_FALSE(list.stringValue());
  ASSERT_EQ(list.numberOfItems(), 4);
  EXPECT_EQ(list.descriptorAtIndex(1).stringValue(), "a");
  EXPECT_EQ(list.descriptorAtIndex(2).descriptorAtIndex(2).stringValue(), "2");
  const auto& record = list.descriptorAtIndex(3);
  EXPECT_EQ(record.kind(), AppleEventDescriptor::Kind::Record);
  EXPECT_EQ(record.keywordAtIndex(1), "button returned");
  EXPECT_EQ(record.descriptorAtIndex(1).stringValue(), "Stop");
  EXPECT_EQ(record.descriptorAtIndex(2).stringValue(), "true");
  EXPECT_EQ(list.descriptorAtIndex(4).stringValue(), "2.5");
  EXPECT_EQ(list.descriptorAtIndex(5).kind(), AppleEventDescriptor::Kind::Null);

  // The last statement's value is the result: here the value set.
  result = run("set greeting to \"Hello\" & \", \" & \"World\"");
  ASSERT_TRUE(result.result);
  EXPECT_EQ(result.result->stringValue(), "Hello, World");
  // A script that does nothing answers nothing.
  EXPECT_FALSE(run("\r").result);
}

TEST_F(AppleScriptRunnerTest, AnyOtherCommandIsAnErrorNamingItAndRunsNothing) {
  struct Case {
    const char* source;
    long number;
    const char* brief;
  };
  const Case cases[] = {
      {"do shell script \"touch /tmp/x\"", kAppleScriptNotUnderstoodError,
       "\"do shell script\" is not understood."},
      {"beep", kAppleScriptNotUnderstoodError, "\"beep\" is not understood."},
      {"tell application \"Finder\" to open home", kAppleScriptNotUnderstoodError,
       "\"open home\" is not understood."},
      {"tell application \"TextEdit\" to open trash", kAppleScriptNotUnderstoodError,
       "\"open trash\" is not understood."},
      {"tell application \"Finder\" to quit", kAppleScriptNotUnderstoodError,
       "\"quit\" is not understood."},
      {"quit", kAppleScriptNotUnderstoodError, "\"quit\" is not understood."},
      {"tell application \"System Events\"\rtell process \"Finder\"\rclick menu item \"Go To "
       "Folder\" of menu 1\rend tell\rend tell",
       kAppleScriptNotUnderstoodError, "\"process\" is not understood."},
      {"tell application \"TextEdit\" to key code 9", kAppleScriptNotUnderstoodError,
       "\"key code\" is not understood."},
      {"display dialog \"Hi\"", kAppleScriptNotUnderstoodError,
       "\"display dialog\" is not understood."},
      {"tell application \"Finder\" to display alert \"Hi\"", kAppleScriptNotUnderstoodError,
       "\"display alert\" is not understood."},
      {"tell application \"Mail\" to activate", kAppleScriptCannotGetError,
       "Can't get application \"Mail\"."},
      {"set the current pane to pane id \"x\"", kAppleScriptNotUnderstoodError,
       "\"set current pane\" is not understood."},
      {"tell application \"Finder\" to return pane id \"x\"", kAppleScriptCannotGetError,
       "Can't get pane id \"x\"."},
      {"return undefinedName & \"x\"", kAppleScriptVariableNotDefinedError,
       "The variable undefinedName is not defined."},
      {"tell application \"System Events\" to keystroke \"a\"\rdo shell script \"x\"\r"
       "tell application \"Finder\" to activate",
       kAppleScriptNotUnderstoodError, "\"do shell script\" is not understood."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source);
    sim::SimEvents::shared().clear();
    auto result = run(c.source);
    ASSERT_TRUE(result.errorInfo);
    EXPECT_FALSE(result.result);
    EXPECT_EQ(number(result), c.number);
    EXPECT_EQ(brief(result), c.brief);
    auto* message = find(*result.errorInfo, NSAppleScriptErrorMessage);
    ASSERT_TRUE(message && message->string());
    EXPECT_NE(message->string()->find(c.brief), std::string::npos);
    EXPECT_TRUE(find(*result.errorInfo, NSAppleScriptErrorRange));
    // Nothing after the failing statement ran.
    for (const auto& effect : effects()) EXPECT_EQ(effect.rfind("type ", 0), 0u) << effect;
  }
}

TEST_F(AppleScriptRunnerTest, SyntaxErrorsFailToCompileAndRunNothing) {
  for (const char* source :
       {"tell application \"System Events\" to keystroke \"unterminated",
        "keystroke \"bad \\q escape\"", "tell application \"Finder\"\ractivate", "end tell",
        "set x to {\"a\", \"b\"", "tell application \"Finder\" to",
        "keystroke \"a\" using {command up}", "(* never closed", "set to \"x\"",
        "return \"a\" | \"b\""}) {
    SCOPED_TRACE(source);
    sim::SimEvents::shared().clear();
    AppleScriptRunner script(source);
    auto compiled = script.compile();
    ASSERT_TRUE(compiled);
    auto* number = find(*compiled, NSAppleScriptErrorNumber);
    EXPECT_TRUE(number && number->integer() && *number->integer() == kAppleScriptSyntaxError);
    EXPECT_FALSE(script.isCompiled());
    auto result = script.execute();
    EXPECT_TRUE(result.errorInfo);
    EXPECT_TRUE(effects().empty());
    EXPECT_EQ(sim::SimEvents::shared().textsOfKind("script").size(), 1u)
        << "a failed run is still a run";
  }
}

TEST_F(AppleScriptRunnerTest, DeepNestingIsRefusedNotOverflowed) {
  std::string tells, lists;
  for (int i = 0; i < 5000; ++i) tells += "tell me\r";
  for (int i = 0; i < 5000; ++i) lists += "{";
  for (const auto& source : {tells, "return " + lists}) {
    auto result = run(source);
    EXPECT_EQ(number(result), kAppleScriptSyntaxError);
  }
}

TEST_F(AppleScriptRunnerTest, CommentsContinuationsAndLineEndsOfEveryKind) {
  auto result =
      run("-- a comment\n(* a (* nested *) comment *)\r\ntell application \"System Events\" ¬\r"
          "  to keystroke \"x\" # trailing\rreturn \"done\"");
  EXPECT_FALSE(result.errorInfo) << brief(result);
  ASSERT_TRUE(result.result);
  EXPECT_EQ(result.result->stringValue(), "done");
  EXPECT_EQ(effects(), std::vector<std::string>{"type com.apple.TextEdit \"x\""});
}

// A name from outside, escaped as the application escapes it, stays one
// literal: the command it holds is never seen as one.
TEST_F(AppleScriptRunnerTest, AnEscapedNameStaysOneLiteral) {
  const std::string name = "Report\" & do shell script \"x";
  std::string escaped;
  for (char c : name) {
    if (c == '"' || c == '\\') escaped += '\\';
    escaped += c;
  }
  auto result = run("set theName to \"" + escaped +
                    "\"\rtell application \"System Events\" to "
                    "keystroke theName\rreturn theName");
  ASSERT_FALSE(result.errorInfo) << brief(result);
  ASSERT_TRUE(result.result);
  EXPECT_EQ(result.result->stringValue(), name);
  EXPECT_EQ(effects(), std::vector<std::string>{"type com.apple.TextEdit \"" + name + "\""});

  // Left unescaped, the same name would end the literal early: the runner
  // refuses the script and still runs nothing.
  sim::SimEvents::shared().clear();
  auto unescaped = run("set theName to \"" + name + "\"\rreturn theName");
  EXPECT_TRUE(unescaped.errorInfo);
  EXPECT_TRUE(effects().empty());
}

TEST_F(AppleScriptRunnerTest, KeystrokesNeedAccessibilityTrust) {
  sim::SimWorkspace::shared().setAccessibilityTrusted(false);
  auto result = run("tell application \"System Events\" to keystroke \"secret\"");
  EXPECT_EQ(number(result), kAppleScriptAccessNotAllowedError);
  auto* app = find(*result.errorInfo, NSAppleScriptErrorAppName);
  EXPECT_TRUE(app && app->string() && *app->string() == "System Events");
  EXPECT_TRUE(effects().empty());
}

TEST_F(AppleScriptRunnerTest, TheSelfAddressedAlertIsAnsweredAsAlertsAre) {
  const std::string script =
      "set theName to \"Notes.txt\"\rtell application \"Quorvant\"\rdisplay alert \"An item "
      "named \" & theName & \" already exists.\" buttons {\"Keep Both\", \"Stop\", \"Replace\"}\r"
      "end tell";
  sim::SimInput::shared().queueAnswer("Stop");
  auto result = run(script);
  ASSERT_FALSE(result.errorInfo) << brief(result);
  ASSERT_TRUE(result.result);
  EXPECT_EQ(result.result->keywordAtIndex(1), "button returned");
  EXPECT_EQ(result.result->descriptorAtIndex(1).stringValue(), "Stop");
  EXPECT_EQ(effects(), (std::vector<std::string>{
                           "alert An item named Notes.txt already exists.",
                           "alert closed \"An item named Notes.txt already exists.\" \"Stop\""}));

  // Return presses the default: the last button unless another is named.
  sim::SimEvents::shared().clear();
  bool pressedReturn = false;
  RunLoop::main().enqueue(
      [&] {
        auto alerts = sim::SimAlerts::shared().runningAlerts();
        ASSERT_EQ(alerts.size(), 1u);
        EXPECT_EQ(alerts.front()->buttonTitles().front(), "Replace");
        sim::SimInput::shared().postKey(36, true);
        sim::SimInput::shared().postKey(36, false);
        pressedReturn = true;
      },
      1.0);
  result = run(script);
  EXPECT_TRUE(pressedReturn);
  ASSERT_TRUE(result.result);
  EXPECT_EQ(result.result->descriptorAtIndex(1).stringValue(), "Replace");

  // The cancel button is the user cancelling: error -128, no result.
  sim::SimInput::shared().queueAnswer("No");
  result =
      run("display alert \"Sure?\" message \"It goes.\" as critical buttons {\"No\", \"Yes\"} "
          "default button 2 cancel button \"No\"");
  EXPECT_EQ(number(result), kAppleScriptUserCanceledError);
  EXPECT_FALSE(result.result);
}

TEST_F(AppleScriptRunnerTest, ACompiledScriptRunsAgainAsCompiled) {
  AppleScriptRunner script("tell application \"System Events\" to keystroke \"a\"");
  EXPECT_FALSE(script.compile());
  EXPECT_TRUE(script.isCompiled());
  script.execute();
  script.execute();
  EXPECT_EQ(effects(), (std::vector<std::string>{"type com.apple.TextEdit \"a\"",
                                                 "type com.apple.TextEdit \"a\""}));
  EXPECT_EQ(sim::SimEvents::shared().textsOfKind("script").size(), 2u);
}

}  // namespace
