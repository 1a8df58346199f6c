/*
 * Tests AppleScriptRunner, which compiles and runs a limited script language against the simulated
 * desktop. It returns results as AppleEventDescriptors or a failure as an error dictionary. Each
 * test starts with Finder, TextEdit and System Preferences installed, only TextEdit running and
 * the event log empty, so effects() sees only what the script did. The cases cover which commands
 * each target accepts and what they record, nested results, control flow, handlers, limits on
 * loops, recursion and nesting, and syntax errors that stop the whole run. They also cover
 * accessibility trust, alerts, and generated scripts whose menu handlers and own verbs
 * GeneratedScriptTest registers and removes around each test.
 */
#include <filesystem>
#include <fstream>

#include "platform/AppleScriptRunner.h"
#include "platform/Clock.h"
#include "platform/Paths.h"
#include "platform/RunLoop.h"
#include "platform/ScriptCommands.h"
#include "platform/Workspace.h"
#include "platform/sim/SimAlerts.h"
#include "platform/sim/SimApplicationMenus.h"
#include "platform/sim/SimDesktop.h"
#include "platform/sim/SimEvents.h"
#include "platform/sim/SimInput.h"
#include "platform/sim/SimWorkspace.h"
#include "support/TestEnvironment.h"

namespace apple_script_runner_tests {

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
    // TextEdit is launched with notifications suppressed, and the log is cleared afterwards, so
    // each test starts from an empty log with TextEdit running.
    ws.setNotificationsSuppressed(true);
    ASSERT_TRUE(ws.launch("com.apple.TextEdit"));
    ws.setNotificationsSuppressed(false);
    sim::SimEvents::shared().clear();
  }
  // Resets the desktop and input again, so queued answers and launched applications do not carry
  // into the next test.
  void TearDown() override {
    sim::resetDesktop();
    sim::SimInput::shared().reset();
    QuorvantTest::TearDown();
  }

  // A fresh runner for each call, so nothing compiled carries over between runs.
  static AppleScriptResult run(const std::string& source) {
    AppleScriptRunner script(source);
    return script.execute();
  }
  // Every event but the recorded script runs themselves.
  static std::vector<std::string> effects() {
    std::vector<std::string> out;
    // Each entry reads as the kind, a space and the text, for example type followed by the bundle
    // identifier and the typed text.
    for (const auto& e : sim::SimEvents::shared().all())
      if (e.kind != "script") out.push_back(e.kind + " " + e.text);
    return out;
  }
  // Returns the error's brief message, or a marker when the run succeeded or the entry is missing
  // or not a string.
  static std::string brief(const AppleScriptResult& r) {
    if (!r.errorInfo) return "(no error)";
    auto* value = find(*r.errorInfo, NSAppleScriptErrorBriefMessage);
    return value && value->string() ? *value->string() : "(no brief message)";
  }
  // Returns the error number as a long, or 0 when there is no error or no integer entry.
  static long number(const AppleScriptResult& r) {
    if (!r.errorInfo) return 0;
    auto* value = find(*r.errorInfo, NSAppleScriptErrorNumber);
    return value && value->integer() ? static_cast<long>(*value->integer()) : 0;
  }
  // Returns the frontmost application's bundle identifier, or nothing when no application is
  // frontmost.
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
  // Each case gives a source, the effects it must record in order and the application that must be
  // frontmost afterwards. Key codes and keystrokes go to the frontmost TextEdit, and an activate
  // launches its target first. Working with a pane without activating launches System Preferences
  // but leaves TextEdit in front.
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
    // The runner logs each run as one script event whose text is the whole source.
    EXPECT_EQ(sim::SimEvents::shared().textsOfKind("script"), std::vector<std::string>{c.source});
  }
}

TEST_F(AppleScriptRunnerTest, FinderEmptiesTheTrash) {
  std::string trash = trashDirectory();
  // The trash holds two top-level entries, a folder with a subfolder and a file; emptying reports
  // 2 items, and the file in the home folder survives.
  std::filesystem::create_directories(trash + "/Old Folder/inside");
  std::ofstream(trash + "/old.txt") << "x";
  std::ofstream(homeDirectory() + "/keep.txt") << "kept";
  // The without-warns clause is accepted, and Finder is only launched, not activated.
  auto result = run("tell application \"Finder\" to empty trash without warns before emptying\r");
  EXPECT_FALSE(result.errorInfo) << brief(result);
  EXPECT_TRUE(std::filesystem::is_empty(trash));
  EXPECT_TRUE(std::filesystem::exists(homeDirectory() + "/keep.txt"));
  EXPECT_EQ(effects(),
            (std::vector<std::string>{"launch com.apple.finder", "trash emptied (2 items)"}));
}

TEST_F(AppleScriptRunnerTest, FinderComesForwardAndOpensTheTrash) {
  // activate and open trash inside one tell block record launch, activate and open, in that order.
  auto result = run("tell application \"Finder\"\ractivate\ropen trash\rend tell\r");
  EXPECT_FALSE(result.errorInfo) << brief(result);
  EXPECT_EQ(effects(), (std::vector<std::string>{"launch com.apple.finder",
                                                 "activate com.apple.finder", "open trash"}));
}

// The Dock comes back from a quit with the tiles of its preferences file; the
// Finder's fixed tile stays in front.
TEST_F(AppleScriptRunnerTest, TheDockQuitsAndReadsItsTilesAgain) {
  auto& ws = sim::SimWorkspace::shared();
  // The Dock starts with two tiles; the quits below replace them with what the preferences file
  // written next holds.
  ws.setDockItems({{"Finder", "/System/Library/CoreServices/Finder.app", "com.apple.finder"},
                   {"Old", "/old", ""}});
  // Builds one tile entry: tile-data holding a file-label and a file-data dictionary with the URL
  // under _CFURLString.
  auto tile = [](const std::string& label, const std::string& url) {
    return PlistValue(PlistDictionary{
        {"tile-data",
         PlistValue(PlistDictionary{
             {"file-label", PlistValue(label)},
             {"file-data", PlistValue(PlistDictionary{{"_CFURLString", PlistValue(url)}})}})}});
  };
  ASSERT_TRUE(ensureDirectory(preferencesDirectory()).ok());
  // persistent-others holds a tile with a percent-encoded file URL, a bare number that is not a
  // tile, and a tile whose URL is a plain path.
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
  // Each quit form, by name and by bundle id, records one quit of the Dock.
  EXPECT_EQ(effects(), (std::vector<std::string>{"quit com.apple.dock", "quit com.apple.dock"}));
  std::vector<std::string> shown;
  for (const auto& t : ws.dockItems())
    shown.push_back(t.label + " " + t.path + " " + t.bundleIdentifier);
  // After the reread: the fixed Finder tile, the Finder tile from persistent-apps, A b with its
  // URL decoded to a path, and Plain kept as /y. The number entry and the Old tile are gone, and
  // the file tiles have empty bundle identifiers.
  EXPECT_EQ(shown, (std::vector<std::string>{
                       "Finder /System/Library/CoreServices/Finder.app com.apple.finder",
                       "Finder /System/Library/CoreServices/Finder.app com.apple.finder",
                       "A b /x/A b ", "Plain /y "}));
}

TEST_F(AppleScriptRunnerTest, ResultsAreTextsListsAndRecordsNested) {
  // A four-item list: a text, a nested list, a record and a real.
  auto result = run("return {\"a\", {\"b\", 2}, {button returned:\"Stop\", flag:true}, 2.5}");
  ASSERT_FALSE(result.errorInfo) << brief(result);
  ASSERT_TRUE(result.result);
  const auto& list = *result.result;
  EXPECT_EQ(list.kind(), AppleEventDescriptor::Kind::List);
  // A list has no string value of its own.
  EXPECT_FALSE(list.stringValue());
  ASSERT_EQ(list.numberOfItems(), 4);
  EXPECT_EQ(list.descriptorAtIndex(1).stringValue(), "a");
  // The integer 2 reads back as the string 2.
  EXPECT_EQ(list.descriptorAtIndex(2).descriptorAtIndex(2).stringValue(), "2");
  const auto& record = list.descriptorAtIndex(3);
  EXPECT_EQ(record.kind(), AppleEventDescriptor::Kind::Record);
  EXPECT_EQ(record.keywordAtIndex(1), "button returned");
  EXPECT_EQ(record.descriptorAtIndex(1).stringValue(), "Stop");
  // A boolean reads as true and the real as 2.5.
  EXPECT_EQ(record.descriptorAtIndex(2).stringValue(), "true");
  EXPECT_EQ(list.descriptorAtIndex(4).stringValue(), "2.5");
  // Indexes start at 1; index 5, past the end, gives a Null descriptor rather than a failure.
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
  // Each case is refused with a number and a brief naming the first thing not understood, and an
  // unknown application gives cannot-get. In the last case the keystroke before the failing line
  // may be logged, so the check after the run allows type events only.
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
    // The full message contains the brief, and a range entry is present.
    auto* message = find(*result.errorInfo, NSAppleScriptErrorMessage);
    ASSERT_TRUE(message && message->string());
    EXPECT_NE(message->string()->find(c.brief), std::string::npos);
    EXPECT_TRUE(find(*result.errorInfo, NSAppleScriptErrorRange));
    // Nothing after the failing statement ran.
    for (const auto& effect : effects()) EXPECT_EQ(effect.rfind("type ", 0), 0u) << effect;
  }
}

// Loops, conditions and pauses as the browsers' scripts write them; windows
// and tabs are objects of browsers only.
TEST_F(AppleScriptRunnerTest, LoopsConditionsAndPausesOfBrowserScripts) {
  // Each source must succeed and return exactly the given descriptor. A return inside a loop ends
  // the whole script, and is equal to compares text ignoring case, so the fourth case is true and
  // false joined by and.
  const struct {
    const char* source;
    AppleEventDescriptor result;
  } values[] = {
      {"set out to \"\"\rrepeat with x in {\"a\", \"b\", \"c\"}\r  set out to out & x\rend "
       "repeat\rreturn out",
       AppleEventDescriptor::text("abc")},
      {"repeat with x in {\"a\", \"b\"}\r  if x is \"a\" then return x\rend repeat\rreturn "
       "\"none\"",
       AppleEventDescriptor::text("a")},
      {"return (not false) and (false or true)", AppleEventDescriptor::boolean(true)},
      {"return \"a\" is equal to \"A\" and 1 is not equal to 1", AppleEventDescriptor::boolean(false)},
      // The side that decides ends it: the undefined name is never read.
      {"return false and undefinedName", AppleEventDescriptor::boolean(false)},
      {"return true or undefinedName", AppleEventDescriptor::boolean(true)},
      {"return {} is not equal to missing value", AppleEventDescriptor::boolean(true)},
  };
  for (const auto& c : values) {
    SCOPED_TRACE(c.source);
    auto result = run(c.source);
    ASSERT_FALSE(result.errorInfo) << brief(result);
    ASSERT_TRUE(result.result);
    EXPECT_EQ(*result.result, c.result);
  }

  // Each source fails with the given number and brief: repeating over a text, not on a number, a
  // delay that is too long or quoted, and commands TextEdit does not take.
  const struct {
    const char* source;
    long number;
    const char* brief;
  } errors[] = {
      {"repeat with x in \"abc\"\rend repeat", kAppleScriptCannotGetError,
       "Can't get every item of the value."},
      {"return not 1", kAppleScriptCannotCoerceError, "Can't make the value into type boolean."},
      {"delay 100000", -50, "delay takes a number of seconds."},
      {"delay \"1\"", -50, "delay takes a number of seconds."},
      {"tell application \"TextEdit\" to return every window", kAppleScriptCannotGetError,
       "Can't get every window."},
      {"tell application \"TextEdit\" to make new window", kAppleScriptNotUnderstoodError,
       "\"make new window\" is not understood."},
      {"tell application \"TextEdit\" to open location \"https://a.example/\"",
       kAppleScriptNotUnderstoodError, "\"open location\" is not understood."},
      // 20^4 runs of the innermost loop: a runaway ends in an error.
      {"set l to {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20}\r"
       "repeat with a in l\rrepeat with b in l\rrepeat with c in l\rrepeat with d in l\r"
       "end repeat\rend repeat\rend repeat\rend repeat",
       -2706, "Stack overflow."},
  };
  for (const auto& c : errors) {
    SCOPED_TRACE(c.source);
    auto result = run(c.source);
    EXPECT_EQ(number(result), c.number);
    EXPECT_EQ(brief(result), c.brief);
  }

  // A pause moves the manual clock and records nothing.
  sim::SimEvents::shared().clear();
  const double start = platform::clock().now();
  auto paused = run("delay 1.5");
  ASSERT_FALSE(paused.errorInfo) << brief(paused);
  EXPECT_DOUBLE_EQ(platform::clock().now() - start, 1.5);
  EXPECT_TRUE(effects().empty());
}

TEST_F(AppleScriptRunnerTest, SyntaxErrorsFailToCompileAndRunNothing) {
  // Each source has one fault: an open string, an unknown escape, an unclosed tell, a stray end,
  // an unclosed list, a tell with no command, an unknown modifier, an unclosed comment, a set with
  // no name, or an unknown operator.
  for (const char* source :
       {"tell application \"System Events\" to keystroke \"unterminated",
        "keystroke \"bad \\q escape\"", "tell application \"Finder\"\ractivate", "end tell",
        "set x to {\"a\", \"b\"", "tell application \"Finder\" to",
        "keystroke \"a\" using {command up}", "(* never closed", "set to \"x\"",
        "return \"a\" | \"b\""}) {
    SCOPED_TRACE(source);
    sim::SimEvents::shared().clear();
    AppleScriptRunner script(source);
    // compile returns the error dictionary on failure and nothing on success, as the
    // compiled-script test below shows.
    auto compiled = script.compile();
    ASSERT_TRUE(compiled);
    auto* number = find(*compiled, NSAppleScriptErrorNumber);
    EXPECT_TRUE(number && number->integer() && *number->integer() == kAppleScriptSyntaxError);
    EXPECT_FALSE(script.isCompiled());
    // Executing after the failed compile fails again and runs no command.
    auto result = script.execute();
    EXPECT_TRUE(result.errorInfo);
    EXPECT_TRUE(effects().empty());
    EXPECT_EQ(sim::SimEvents::shared().textsOfKind("script").size(), 1u)
        << "a failed run is still a run";
  }
}

TEST_F(AppleScriptRunnerTest, DeepNestingIsRefusedNotOverflowed) {
  std::string tells, lists;
  // 5000 nested tells and 5000 open braces must both come back as syntax errors, not crash the
  // parser.
  for (int i = 0; i < 5000; ++i) tells += "tell me\r";
  for (int i = 0; i < 5000; ++i) lists += "{";
  for (const auto& source : {tells, "return " + lists}) {
    auto result = run(source);
    EXPECT_EQ(number(result), kAppleScriptSyntaxError);
  }
}

TEST_F(AppleScriptRunnerTest, CommentsContinuationsAndLineEndsOfEveryKind) {
  // Covers double-dash and hash comments, nested block comments, LF, CR LF and CR line ends, and
  // the ¬ continuation that joins two lines into one keystroke.
  auto result =
      run("-- a comment\n(* a (* nested *) comment *)\r\ntell application \"System Events\" ¬\r"
          "  to keystroke \"x\" # trailing\rreturn \"done\"");
  EXPECT_FALSE(result.errorInfo) << brief(result);
  ASSERT_TRUE(result.result);
  EXPECT_EQ(result.result->stringValue(), "done");
  // Only the keystroke records an effect; return records none.
  EXPECT_EQ(effects(), std::vector<std::string>{"type com.apple.TextEdit \"x\""});
}

// A name from outside, escaped as the application escapes it, stays one
// literal: the command it holds is never seen as one.
TEST_F(AppleScriptRunnerTest, AnEscapedNameStaysOneLiteral) {
  const std::string name = "Report\" & do shell script \"x";
  std::string escaped;
  // A backslash goes before each quote and backslash, so the name survives as the contents of a
  // single literal.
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
  // Without trust, the keystroke fails with access-not-allowed, names System Events as the
  // application and types nothing.
  EXPECT_EQ(number(result), kAppleScriptAccessNotAllowedError);
  auto* app = find(*result.errorInfo, NSAppleScriptErrorAppName);
  EXPECT_TRUE(app && app->string() && *app->string() == "System Events");
  EXPECT_TRUE(effects().empty());
}

TEST_F(AppleScriptRunnerTest, TheSelfAddressedAlertIsAnsweredAsAlertsAre) {
  // The alert is addressed to this program itself; its text joins a variable into the message, and
  // it has three buttons.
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
  // Showing and closing the alert are both logged; the close names the message and the button
  // pressed.
  EXPECT_EQ(effects(), (std::vector<std::string>{
                           "alert An item named Notes.txt already exists.",
                           "alert closed \"An item named Notes.txt already exists.\" \"Stop\""}));

  // Return presses the default: the last button unless another is named.
  sim::SimEvents::shared().clear();
  bool pressedReturn = false;
  // Due one second later, so it runs while the alert waits. The alert lists the script's buttons
  // last first, so Replace, the default, is its first button; the key is then posted down and up.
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
  // default button 2 makes Yes the default, and the queued No is the cancel button.
  result =
      run("display alert \"Sure?\" message \"It goes.\" as critical buttons {\"No\", \"Yes\"} "
          "default button 2 cancel button \"No\"");
  EXPECT_EQ(number(result), kAppleScriptUserCanceledError);
  EXPECT_FALSE(result.result);
}

TEST_F(AppleScriptRunnerTest, ACompiledScriptRunsAgainAsCompiled) {
  AppleScriptRunner script("tell application \"System Events\" to keystroke \"a\"");
  // compile reports no error, and both executes reuse the compiled script; each run still logs its
  // own script event.
  EXPECT_FALSE(script.compile());
  EXPECT_TRUE(script.isCompiled());
  script.execute();
  script.execute();
  EXPECT_EQ(effects(), (std::vector<std::string>{"type com.apple.TextEdit \"a\"",
                                                 "type com.apple.TextEdit \"a\""}));
  EXPECT_EQ(sim::SimEvents::shared().textsOfKind("script").size(), 2u);
}

// The menus of TextEdit in the tests below: Format > Font > Bold, a separator
// and Edit > Select All.
void declareTextEditMenus() {
  using Entry = sim::ApplicationMenuEntry;
  // Entries built with true have submenus, and a title of - is a separator.
  auto leaf = [](const char* title) { return Entry{title, false, {}}; };
  Entry font{"Font", true, {leaf("Bold"), leaf("-"), leaf("Italic")}};
  Entry format{"Format", true, {font, leaf("-"), leaf("Make Plain Text")}};
  Entry edit{"Edit", true, {leaf("Undo"), leaf("-"), leaf("Select All")}};
  sim::SimApplicationMenus::shared().setMenus("com.apple.TextEdit", {format, edit});
}

// The handlers the auto-type generator writes before its first menu call.
const char* const kMenuHandlers =
    "on menu_click(mList)\r"
    "local appName, topMenu, r\r"
    "set {appName, topMenu} to (items 1 through 2 of mList)\r"
    "set r to (items 3 through (mList's length) of mList)\r"
    "tell application \"System Events\" to my menu_click_recurse(r, ((process appName)'s \xC2\xAC\r"
    "(menu bar 1)'s (menu bar item topMenu)'s (menu topMenu)))\r"
    "end menu_click\r"
    "on menu_click_recurse(mList, parentObject)\r"
    "local f, r\r"
    "set f to item 1 of mList\r"
    "if mList's length > 1 then set r to (items 2 through (mList's length) of mList)\r"
    "tell application \"System Events\"\r"
    "if mList's length is 1 then\r"
    "click parentObject's menu item f\r"
    "else\r"
    "my menu_click_recurse(r, (parentObject's (menu item f)'s (menu f)))\r"
    "end if\r"
    "end tell\r"
    "end menu_click_recurse\r";

// Registers this program's two verbs for the length of each test. A command fails with -50 when it
// has no parameter and with -10000 for Broken. For Itself it runs a script sending the same verb
// again and passes that run's error on; otherwise it logs an invoked event.
class GeneratedScriptTest : public AppleScriptRunnerTest {
 protected:
  void SetUp() override {
    AppleScriptRunnerTest::SetUp();
    declareTextEditMenus();
    // This program's own verbs, recorded as they arrive.
    for (std::string verb : {"invokeItemsNamed", "invokeContainedItemsOfItemsNamed"})
      ScriptCommandRegistry::shared().registerCommand(verb, [verb] {
        // Recorded keeps the verb it was made for, so one type serves both registrations.
        struct Recorded : ScriptCommand {
          std::string verb;
          void performDefaultImplementation() override {
            if (!directParameter()) return setScriptError(-50, "Parameter Error");
            if (*directParameter() == "Broken") return setScriptError(-10000, "It broke.");
            if (*directParameter() == "Itself") {
              // An item whose script invokes the item again, at once.
              AppleScriptRunner again("tell application \"Quorvant\" to " + verb + " \"Itself\"");
              auto ran = again.execute();
              if (ran.errorInfo)
                setScriptError(
                    static_cast<int>(*find(*ran.errorInfo, NSAppleScriptErrorNumber)->integer()),
                    *find(*ran.errorInfo, NSAppleScriptErrorBriefMessage)->string());
              return;
            }
            sim::SimEvents::shared().record("invoked", verb + " " + *directParameter());
          }
        };
        auto command = std::make_unique<Recorded>();
        command->verb = verb;
        return command;
      });
  }
  void TearDown() override {
    ScriptCommandRegistry::shared().unregisterCommand("invokeItemsNamed");
    ScriptCommandRegistry::shared().unregisterCommand("invokeContainedItemsOfItemsNamed");
    AppleScriptRunnerTest::TearDown();
  }
};

TEST_F(GeneratedScriptTest, AnAutoTypeScriptRunsWhole) {
  std::string source =
      "\r"
      "tell application \"System Events\"\r"
      "keystroke \"Dear 'Sir',\" \r"
      "keystroke (ASCII character 13) \r"
      "keystroke \"C:\\\\new\" using {shift down, command down}\r"
      "end tell\r"
      "do shell script \"sleep 0.250000\"\r"
      "tell application \"TextEdit\" to activate\r" +
      std::string(kMenuHandlers) +
      "menu_click({\"TextEdit\", \"Format\", \"Font\", \"Bold\"})\r"
      "menu_click({\"TextEdit\", \"Edit\", \"Select All\"})\r"
      "menu_click({\"TextEdit\", \"TextEdit\", \"Hide TextEdit\"})\r"
      "tell application \"System Events\"\r"
      "keystroke (ASCII character 9) using {shift down}\r"
      "keystroke \"x\" using {}\r"
      "end tell\r"
      "tell application \"Quorvant\"\r"
      "   invokeItemsNamed \"Mail \\\"Drafts\\\"\"\r"
      "end tell\r"
      "tell application \"Quorvant\"\r"
      "   invokeContainedItemsOfItemsNamed \"Stuff\"\r"
      "end tell\r";
  // Only the sleep takes time, so the clock moves by exactly 0.25.
  const double before = platform::clock().now();
  auto result = run(source);
  ASSERT_FALSE(result.errorInfo) << brief(result);
  // Escapes are resolved: the doubled backslash gives one, ASCII 13 a CR and ASCII 9 a tab. An
  // empty using list records no modifiers, the application-named menu is reached without being
  // declared, and escaped quotes reach the invoked verb intact.
  EXPECT_EQ(effects(), (std::vector<std::string>{
                           "type com.apple.TextEdit \"Dear 'Sir',\"",
                           "type com.apple.TextEdit \"\r\"",
                           "type com.apple.TextEdit \"C:\\new\" using {shift down, command down}",
                           "sleep 0.250000",
                           "activate com.apple.TextEdit",
                           "menu com.apple.TextEdit \"Format\" \"Font\" \"Bold\"",
                           "menu com.apple.TextEdit \"Edit\" \"Select All\"",
                           "menu com.apple.TextEdit \"TextEdit\" \"Hide TextEdit\"",
                           "type com.apple.TextEdit \"\t\" using {shift down}",
                           "type com.apple.TextEdit \"x\"",
                           "invoked invokeItemsNamed Mail \"Drafts\"",
                           "invoked invokeContainedItemsOfItemsNamed Stuff",
                       }));
  EXPECT_DOUBLE_EQ(platform::clock().now() - before, 0.25);
}

TEST_F(GeneratedScriptTest, AMenuPathThatLeadsNowhereFailsAndClicksNothing) {
  // Each call fails before any click: an unknown process, bar item or menu item, a separator, a
  // leaf used as a submenu, too few titles, an empty process name, or a title in the wrong case.
  const struct {
    const char* call;
    long number;
    const char* brief;
  } cases[] = {
      {"menu_click({\"Preview\", \"File\", \"Open\"})", kAppleScriptCannotGetError,
       "Can't get process \"Preview\"."},
      {"menu_click({\"TextEdit\", \"View\", \"Zoom\"})", kAppleScriptCannotGetError,
       "Can't get menu bar item \"View\"."},
      {"menu_click({\"TextEdit\", \"Format\", \"Underline\"})", kAppleScriptCannotGetError,
       "Can't get menu item \"Underline\"."},
      {"menu_click({\"TextEdit\", \"Format\", \"-\"})", kAppleScriptCannotGetError,
       "Can't get menu item \"-\"."},
      // An entry without a submenu has no menu to go on in.
      {"menu_click({\"TextEdit\", \"Edit\", \"Undo\", \"Again\"})", kAppleScriptCannotGetError,
       "Can't get menu \"Undo\"."},
      // Fewer than three titles: no entry to click.
      {"menu_click({\"TextEdit\", \"Format\"})", kAppleScriptCannotGetError,
       "Can't get items of a list of 2 items."},
      {"menu_click({})", kAppleScriptCannotGetError, "Can't get items of a list of 0 items."},
      {"menu_click({\"\", \"Format\", \"Make Plain Text\"})", kAppleScriptCannotGetError,
       "Can't get process \"\"."},
      // A menu title is matched exactly.
      {"menu_click({\"TextEdit\", \"format\", \"Make Plain Text\"})", kAppleScriptCannotGetError,
       "Can't get menu bar item \"format\"."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.call);
    sim::SimEvents::shared().clear();
    auto result = run(std::string(kMenuHandlers) + c.call + "\r");
    EXPECT_EQ(number(result), c.number);
    EXPECT_EQ(brief(result), c.brief);
    EXPECT_TRUE(sim::SimEvents::shared().textsOfKind("menu").empty());
  }

  // Clicking needs the same trust as typing.
  sim::SimWorkspace::shared().setAccessibilityTrusted(false);
  // Without trust even a valid menu path fails and records no menu event.
  auto result = run(std::string(kMenuHandlers) + "menu_click({\"TextEdit\", \"Edit\", \"Undo\"})");
  EXPECT_EQ(number(result), kAppleScriptAccessNotAllowedError);
  EXPECT_TRUE(sim::SimEvents::shared().textsOfKind("menu").empty());
}

// Only a pause is a shell script here; it never reaches a shell, and the
// application's own work waits for it.
TEST_F(GeneratedScriptTest, OnlyASleepIsAShellScriptAndTimeWaitsForIt) {
  bool ran = false;
  // Due at 0.1; the script's pause moves the clock past that without running queued main-thread
  // work, so it stays pending until the clock is advanced afterwards.
  RunLoop::main().enqueue([&] { ran = true; }, 0.1);
  const double start = platform::clock().now();
  auto result = run("do shell script \"sleep 1.500000\"\rdo shell script \"sleep 0\"");
  ASSERT_FALSE(result.errorInfo) << brief(result);
  // The sleeps total 1.5: sleep 0 is accepted and logged but adds no time.
  EXPECT_DOUBLE_EQ(platform::clock().now() - start, 1.5);
  EXPECT_FALSE(ran);
  EXPECT_EQ(effects(), (std::vector<std::string>{"sleep 1.500000", "sleep 0"}));
  RunLoop::main().advanceBy(0);
  EXPECT_TRUE(ran);

  // Only sleep followed by one plain non-negative decimal is accepted. Negatives, nan, inf,
  // missing or extra arguments, exponents, chained commands, other letter case, leading spaces,
  // malformed numbers and other commands are refused without moving the clock.
  for (const char* text : {"sleep -1.000000", "sleep nan", "sleep inf", "sleep", "sleep ",
                           "sleep 1; rm -rf ~", "sleep 1 2", "sleep 1e3", "Sleep 1", " sleep 1",
                           "sleep 1.2.3", "sleep .", "touch /tmp/x"}) {
    SCOPED_TRACE(text);
    sim::SimEvents::shared().clear();
    const double now = platform::clock().now();
    result = run(std::string("do shell script \"") + text + "\"\rreturn 1");
    EXPECT_EQ(number(result), kAppleScriptNotUnderstoodError);
    EXPECT_EQ(brief(result), "\"do shell script\" is not understood.");
    EXPECT_EQ(platform::clock().now(), now);
    EXPECT_TRUE(effects().empty());
  }
  // A number too large for a double is no pause either.
  result = run("do shell script \"sleep " + std::string(400, '9') + "\"");
  EXPECT_EQ(number(result), kAppleScriptNotUnderstoodError);
}

TEST_F(GeneratedScriptTest, OwnCommandsRunAtOnceAndTheirErrorsFailTheScript) {
  // Broken fails with -10000 and its own brief, names this program as the application, and stops
  // the script before the keystroke.
  auto result =
      run("tell application \"Quorvant\"\r   invokeItemsNamed \"Broken\"\rend tell\r"
          "tell application \"System Events\" to keystroke \"after\"");
  EXPECT_EQ(number(result), -10000);
  EXPECT_EQ(brief(result), "It broke.");
  auto* app = find(*result.errorInfo, NSAppleScriptErrorAppName);
  EXPECT_TRUE(app && app->string() && *app->string() == "Quorvant");
  EXPECT_TRUE(effects().empty());

  // A missing parameter gives -50; the verbs are not understood by other applications, and an
  // unregistered verb is not understood at all.
  const struct {
    const char* source;
    long number;
  } cases[] = {
      {"tell application \"Quorvant\" to invokeItemsNamed", -50},
      {"tell application \"TextEdit\" to invokeItemsNamed \"Mail\"",
       kAppleScriptNotUnderstoodError},
      {"tell application \"System Events\" to invokeItemsNamed \"Mail\"",
       kAppleScriptNotUnderstoodError},
      {"tell application \"Quorvant\" to invokeEverything \"Mail\"",
       kAppleScriptNotUnderstoodError},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source);
    EXPECT_EQ(number(run(c.source)), c.number);
    EXPECT_TRUE(effects().empty());
  }
  // Scripts that run themselves again end in an error, not a crash.
  sim::SimEvents::shared().clear();
  // Itself nests until the depth limit: error -2706 after nine script runs in all, the outer one
  // and eight nested.
  EXPECT_EQ(number(run("invokeItemsNamed \"Itself\"")), -2706);
  EXPECT_EQ(sim::SimEvents::shared().textsOfKind("script").size(), 9u);
  sim::SimEvents::shared().clear();

  // From the script's own top level they reach this program too.
  EXPECT_FALSE(run("invokeItemsNamed \"Mail\"").errorInfo);
  EXPECT_EQ(effects(), std::vector<std::string>{"invoked invokeItemsNamed Mail"});
}

TEST_F(AppleScriptRunnerTest, HandlersListsAndConditions) {
  // Destructuring takes the first two of three values, items 3 through 1 gives all three in order,
  // and is compares text ignoring case and treats 1 and 1.0 as equal.
  const struct {
    const char* source;
    const char* result;
  } cases[] = {
      {"set {a, b} to {\"x\", \"y\", \"z\"}\rreturn b", "y"},
      {"return items 2 through 3 of {\"a\", \"b\", \"c\"}", "bc"},
      {"return items 3 through 1 of {\"a\", \"b\", \"c\"}", "abc"},
      {"return {\"a\", \"b\"}'s length", "2"},
      {"return length of \"h\xC3\xA9llo\"", "5"},
      {"if 2 > 1 then\rreturn \"yes\"\relse\rreturn \"no\"\rend if", "yes"},
      {"if 1 \xE2\x89\xA5 2 then\rreturn \"yes\"\relse\rreturn \"no\"\rend if", "no"},
      {"if \"abc\" is \"ABC\" then return \"same\"", "same"},
      {"if 1 is not 1.0 then return \"differ\"\rreturn \"equal\"", "equal"},
      // Handlers are known before their definition and return their last value.
      {"return last_of({\"a\", \"b\", \"c\"})\r"
       "on last_of(l)\r"
       "if l's length is 1 then return item 1 of l\r"
       "my last_of(items 2 through (l's length) of l)\r"
       "end last_of",
       "c"},
      // A handler's variables are its own.
      {"set x to \"outer\"\ron f()\rset x to \"inner\"\rend f\rf()\rreturn x", "outer"},
      {"on f(x)\rreturn x\rreturn \"later\"\rend f\rreturn f(\"first\") & \"!\"", "first!"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source);
    auto result = run(c.source);
    ASSERT_FALSE(result.errorInfo) << brief(result);
    ASSERT_TRUE(result.result);
    std::string text;
    // A list result is flattened by joining each item's string, with ? standing for an item that
    // has none.
    if (result.result->kind() == AppleEventDescriptor::Kind::List) {
      for (long i = 1; i <= result.result->numberOfItems(); ++i)
        text += result.result->descriptorAtIndex(i).stringValue().value_or("?");
    } else {
      text = result.result->stringValue().value_or("?");
    }
    EXPECT_EQ(text, c.result);
  }
}

TEST_F(AppleScriptRunnerTest, HandlerMistakesAreErrorsAndRecursionIsBounded) {
  // Unbounded recursion, plain or through my, ends in stack overflow, and a wrong argument count
  // gives -1721. Other cases: a handler called inside a System Events tell, a top-level variable
  // read inside a handler, items out of range or of a text, a list compared with a number, and a
  // process used outside System Events.
  const struct {
    const char* source;
    long number;
    const char* brief;
  } cases[] = {
      {"on f()\rf()\rend f\rf()", -2706, "Stack overflow."},
      {"on f(l)\rif l is 1 then\rreturn my f(l)\rend if\rend f\rf(1)", -2706, "Stack overflow."},
      {"on f(a, b)\rend f\rf(1)", -1721, "The parameters of f don't match."},
      {"on f()\rend f\rtell application \"System Events\" to f()", kAppleScriptNotUnderstoodError,
       "Can't continue f."},
      {"g(1)", kAppleScriptNotUnderstoodError, "\"g\" is not understood."},
      {"set y to 1\ron g()\rreturn y\rend g\rreturn g()", kAppleScriptVariableNotDefinedError,
       "The variable y is not defined."},
      {"if \"x\" then return 1", kAppleScriptCannotCoerceError,
       "Can't make the value into type boolean."},
      {"set {a, b} to {1}", kAppleScriptCannotGetError, "Can't get item 2 of the value."},
      {"return item 4 of {1, 2, 3}", kAppleScriptCannotGetError,
       "Can't get item of a list of 3 items."},
      {"return item 1 of \"abc\"", kAppleScriptCannotGetError, "Can't get item of the value."},
      {"return {} < 1", kAppleScriptCannotCoerceError, "Can't compare the values."},
      {"return process \"TextEdit\"", kAppleScriptCannotGetError, "Can't get process."},
      {"tell application \"System Events\" to click process \"TextEdit\"",
       kAppleScriptCannotGetError, "Can't click the value."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source);
    auto result = run(c.source);
    EXPECT_EQ(number(result), c.number);
    EXPECT_EQ(brief(result), c.brief);
  }
  // Each source is malformed: mismatched end names, a repeated handler, a handler inside a tell,
  // an unclosed if, two else branches, a literal as a parameter, a literal as a destructuring
  // target, a possessive followed by a literal or parenthesis, and a bare local.
  for (const char* source :
       {"on f()\rend g", "on f()\rend f\ron f()\rend f", "tell me\ron f()\rend f\rend tell",
        "if 1 is 1 then\rreturn 1", "if 1 then\relse\relse\rend if", "on f(1)\rend f",
        "set {a, \"b\"} to {1, 2}", "return x's \"y\"", "return x's (1)", "local"}) {
    SCOPED_TRACE(source);
    EXPECT_EQ(number(run(source)), kAppleScriptSyntaxError);
  }
}

}  // namespace

}  // namespace apple_script_runner_tests
