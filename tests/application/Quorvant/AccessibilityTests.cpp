/*
 * Tests the accessibility side of the application: its access answer is written to a named
 * information pasteboard at launch and again on each change, and another process reads it back
 * through accessibilityAccessFromInformationPasteboard. Unreadable or foreign pasteboard contents
 * read as no answer. Opening the accessibility settings waits a quarter second, then shows a help
 * alert for options 1 and 2, with text and picture chosen by the system version. Preference panes
 * open by path, through a script that uses the bundle's escaped identifier. Every check reads the
 * simulated event log, cleared before each step.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "application/AppFixture.h"
#include "platform/KeyedArchive.h"
#include "platform/Pasteboard.h"
#include "platform/Paths.h"
#include "platform/sim/SimAlerts.h"
#include "support/OtherProcess.h"

namespace accessibility_tests {

using namespace platform;
namespace fs = std::filesystem;

namespace {

// The preference pane's side, in a process of its own: 10 + the answer, or 3
// when the pasteboard says nothing it can use.
testing_support::OtherProcessRoleRegistration paneReadsInformation("read-information", [] {
  // The exit code carries the answer: 11 for yes, 10 for no, 3 when the pasteboard gives no usable
  // answer.
  auto access = Quorvant::accessibilityAccessFromInformationPasteboard();
  return access ? 10 + (*access ? 1 : 0) : 3;
});

class AccessibilityTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    // Both applications are installed so that opening a settings pane has an application to bring
    // to the front.
    for (auto [id, name] : {std::pair{"com.apple.systempreferences", "System Preferences"},
                            std::pair{"com.apple.TextEdit", "TextEdit"}}) {
      sim::InstalledApplication app;
      app.bundleIdentifier = id;
      app.name = name;
      sim::SimWorkspace::shared().addInstalledApplication(app);
    }
  }
  static std::vector<std::string> eventsOfKind(const std::string& kind) {
    return sim::SimEvents::shared().textsOfKind(kind);
  }
  // Keeps only pasteboard events whose text starts with the pasteboard name and a space;
  // `rfind(..., 0) == 0` is a prefix test.
  static std::vector<std::string> writesOfInformation() {
    std::vector<std::string> out;
    for (const auto& text : eventsOfKind("pasteboard"))
      if (text.rfind(QuorvantInformationPasteboardName + " ", 0) == 0) out.push_back(text);
    return out;
  }
  static std::shared_ptr<Pasteboard> information() {
    return *Pasteboard::withName(QuorvantInformationPasteboardName);
  }
};

TEST_F(AccessibilityTest, TheInformationPasteboardIsWrittenAtFirstAndOnEveryChange) {
  sim::SimWorkspace::shared().setAccessibilityTrusted(false);
  launch();
  EXPECT_FALSE(quorvant->hasAccessibilityAccess());
  // Each answer is two writes, a clear followed by the data, so one answer counts as 2.
  ASSERT_EQ(writesOfInformation().size(), 2u) << "the first answer is written even when it is no";
  EXPECT_EQ(writesOfInformation()[0], "QuorvantInformation clear");
  EXPECT_EQ(Quorvant::accessibilityAccessFromInformationPasteboard(), false);

  // No change means no write, however often it is asked.
  advance(2);  // four ticks ask again; nothing changed
  EXPECT_EQ(writesOfInformation().size(), 2u);

  sim::SimWorkspace::shared().setAccessibilityTrusted(true);
  EXPECT_TRUE(quorvant->hasAccessibilityAccess());
  // The change to trusted adds one more pair of writes, making 4.
  EXPECT_EQ(writesOfInformation().size(), 4u);
  EXPECT_EQ(Quorvant::accessibilityAccessFromInformationPasteboard(), true);
  EXPECT_EQ(testing_support::runInOtherProcess("read-information"), 11);

  // A new run of the application writes its first answer again.
  quitApplication(delegate);
  sim::SimWorkspace::shared().setAccessibilityTrusted(false);
  // The log is cleared so the new run's writes count from zero.
  sim::SimEvents::shared().clear();
  launch();
  EXPECT_FALSE(quorvant->hasAccessibilityAccess());
  EXPECT_EQ(writesOfInformation().size(), 2u);
  EXPECT_EQ(testing_support::runInOtherProcess("read-information"), 10);
}

TEST_F(AccessibilityTest, UnreadableOrForeignInformationIsIgnored) {
  launch();
  auto board = information();
  auto foreignArchive = [](const PlistValue& root) { return *archivedDataWithRootObject(root); };
  // In turn: a cut-off binary plist, an archive whose root is a string, the right key with a
  // string value, the right key under a foreign class, and a dictionary without the key.
  const std::vector<PlistData> contents = {
      PlistData{'b', 'p', 'l', 'i', 's', 't', '0', '0', 0xff},
      foreignArchive(PlistValue("just a string")),
      foreignArchive(PlistValue(
          PlistDictionary{{QuorvantInformationHasAccessibilityAccessKey, PlistValue("YES")}})),
      foreignArchive(PlistValue(
          PlistDictionary{{"$class", PlistValue("EvilPayload")},
                          {QuorvantInformationHasAccessibilityAccessKey, PlistValue(true)}})),
      foreignArchive(PlistValue(PlistDictionary{{"SomethingElse", PlistValue(true)}})),
  };
  for (const auto& data : contents) {
    // Clearing first leaves only the one type being tested on the board.
    board->clearContents();
    board->setData(data, QuorvantInformationType);
    EXPECT_EQ(Quorvant::accessibilityAccessFromInformationPasteboard(), std::nullopt);
    EXPECT_EQ(testing_support::runInOtherProcess("read-information"), 3);
  }
  board->clearContents();
  // A plain string type, even one saying YES, gives no answer either.
  board->setString("YES", kPasteboardTypeString);
  EXPECT_EQ(Quorvant::accessibilityAccessFromInformationPasteboard(), std::nullopt);

  // The application's next change replaces whatever was there.
  sim::SimWorkspace::shared().setAccessibilityTrusted(false);
  EXPECT_FALSE(quorvant->hasAccessibilityAccess());
  // Writing the new answer replaces everything, leaving only the information type.
  EXPECT_EQ(board->types(), std::vector<std::string>{QuorvantInformationType});
  EXPECT_EQ(Quorvant::accessibilityAccessFromInformationPasteboard(), false);
}

// What the helper saw of an alert; openedAt stays -1 when it never looked.
struct SeenAlert {
  std::string message, informative;
  Size accessory;
  double openedAt = -1;
};

// Looks at the innermost running alert `after` seconds from now, then answers it.
void answerAfterLooking(double after, const std::string& button, SeenAlert& seen) {
  // Runs on the main run loop `after` seconds later; `seen` is captured by reference and must
  // outlive the call, and the ASSERT inside returns only from the lambda.
  RunLoop::main().enqueue(
      [&seen, button] {
        auto alerts = sim::SimAlerts::shared().runningAlerts();
        ASSERT_FALSE(alerts.empty());
        auto alert = alerts.back();
        seen.message = alert->messageText();
        seen.informative = alert->informativeText();
        if (auto view = alert->accessoryView()) seen.accessory = view->frame().size;
        seen.openedAt = platform::clock().now();
        sim::SimInput::shared().queueAnswer(button);
      },
      after);
}

TEST_F(AccessibilityTest, SettingsOpenAQuarterSecondLaterAndTheHelpFollows) {
  launch();
  advance(3);
  sim::SimEvents::shared().clear();
  // Option 0 opens the pane after 0.25 s and shows no alert.
  quorvant->openAccessibilitySettingsWithOption(0);
  EXPECT_TRUE(eventsOfKind("open").empty());
  advance(0.25);
  EXPECT_EQ(eventsOfKind("open"),
            std::vector<std::string>{"pane com.apple.preference.security anchor Privacy"});
  EXPECT_EQ(Workspace::shared().frontmostApplication()->bundleIdentifier(),
            "com.apple.systempreferences");
  EXPECT_TRUE(eventsOfKind("alert").empty());

  for (int option : {1, 2}) {
    SCOPED_TRACE(option);
    sim::SimEvents::shared().clear();
    SeenAlert seen;
    answerAfterLooking(0.5, "OK", seen);
    quorvant->openAccessibilitySettingsWithOption(option);
    advance(1);
    auto all = sim::SimEvents::shared().all();
    ASSERT_GE(all.size(), 2u);
    std::vector<std::string> order;
    for (const auto& e : all)
      if (e.kind == "open" || e.kind == "alert") order.push_back(e.kind + " " + e.text);
    EXPECT_EQ(order,
              (std::vector<std::string>{"open pane com.apple.preference.security anchor Privacy",
                                        "alert Enable Access"}));
    EXPECT_EQ(seen.message, "Enable Access");
    // Step 4 of the help tells the user to check the box for option 1 and to uncheck it for option
    // 2.
    EXPECT_NE(seen.informative.find(option == 1 ? "4.  Check the box next to \"Quorvant.app\""
                                                : "4.  UN-check the box next to \"Quorvant.app\""),
              std::string::npos)
        << seen.informative;
    EXPECT_EQ(seen.accessory, quorvant->imageNamed("AssistiveDevicesMavericks")->size());
    // Once answered, the alert leaves the delegate's interaction level at 0.
    EXPECT_EQ(delegate->userInteractionLevel(), 0);
  }
}

TEST_F(AccessibilityTest, OnMountainLionTheUniversalAccessPaneOpens) {
  // The older system version string switches both the pane opened and the help text and picture.
  sim::SimWorkspace::shared().setOperatingSystemVersionString("Version 10.8.5 (Build 12F45)");
  launch();
  advance(3);
  sim::SimEvents::shared().clear();
  SeenAlert seen;
  answerAfterLooking(0.5, "OK", seen);
  quorvant->openAccessibilitySettingsWithOption(2);
  advance(1);
  EXPECT_EQ(eventsOfKind("open"),
            std::vector<std::string>{"pane com.apple.preference.universalaccess"});
  EXPECT_EQ(seen.informative.rfind("Please check \"Enable access for assistive devices\"", 0), 0u);
  EXPECT_EQ(seen.accessory, quorvant->imageNamed("AssistiveDevicesMountainLion")->size());
}

TEST_F(AccessibilityTest, TheOwnPreferencePaneOpensWhereverItIsInstalled) {
  launch();
  std::string pane = homeDirectory() + "/Library/PreferencePanes/QuorvantPrefrences.prefPane";
  fs::create_directories(pane);
  sim::SimEvents::shared().clear();
  // A zero delay opens at once; 0.5 s opens only once the full 0.5 s has passed.
  quorvant->openQuorvantSettingsAfterDelay(0);
  EXPECT_EQ(eventsOfKind("open"), std::vector<std::string>{pane}) << "a zero delay acts at once";
  quorvant->openQuorvantSettingsAfterDelay(0.5);
  advance(0.4);
  EXPECT_EQ(eventsOfKind("open").size(), 1u);
  advance(0.1);
  EXPECT_EQ(eventsOfKind("open").size(), 2u);
}

TEST_F(AccessibilityTest, APreferencePaneIsShownByItsEscapedIdentifier) {
  launch();
  std::string bundle = homeDirectory() + "/Odd.prefPane";
  fs::create_directories(bundle + "/Contents");
  ASSERT_TRUE(writePlistFile(
      bundle + "/Contents/Info.plist",
      PlistValue(
          PlistDictionary{{"CFBundleIdentifier", PlistValue("com.odd.\"pane\\\" & beep")}})));
  fs::create_directories(homeDirectory() + "/NoIdentifier.prefPane/Contents");
  ASSERT_TRUE(writePlistFile(homeDirectory() + "/NoIdentifier.prefPane/Contents/Info.plist",
                             PlistValue(PlistDictionary{})));
  sim::SimEvents::shared().clear();
  // A missing bundle and a bundle with no identifier run no script.
  quorvant->openPreferencePaneAtPath(homeDirectory() + "/Missing.prefPane");
  quorvant->openPreferencePaneAtPath(homeDirectory() + "/NoIdentifier.prefPane");
  quorvant->openPreferencePaneAtPath(bundle);
  advance(0.4);
  EXPECT_TRUE(eventsOfKind("script").empty());
  advance(0.1);
  ASSERT_EQ(eventsOfKind("script").size(), 1u) << "only the pane with an identifier runs a script";
  // Each quote and backslash gains a backslash in the script: `"pane\"` becomes `\"pane\\\"`.
  EXPECT_NE(eventsOfKind("script")[0].find("pane id \"com.odd.\\\"pane\\\\\\\" & beep\""),
            std::string::npos)
      << eventsOfKind("script")[0];
  // The open event carries the identifier unescaped, and the settings application comes to the
  // front.
  EXPECT_EQ(eventsOfKind("open"), std::vector<std::string>{"pane com.odd.\"pane\\\" & beep"});
  EXPECT_EQ(Workspace::shared().frontmostApplication()->bundleIdentifier(),
            "com.apple.systempreferences");
}

}  // namespace

}  // namespace accessibility_tests
