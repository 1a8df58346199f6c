// `expect decoration` reading an item's badge, tint and label back from the
// decorations file of the run's home.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "DriverTestSupport.h"
#include "driver/DesktopScript.h"
#include "platform/PropertyList.h"
#include "support/TestEnvironment.h"

namespace decoration_script_tests {

namespace {

class DecorationScriptTest : public QuorvantTest {
 protected:
  // Seeds a separate run home inside the test home, so the decorations file written in the test
  // sits in the home passed with --home.
  void SetUp() override {
    QuorvantTest::SetUp();
    runHome = home + "/run-home";
    seedReturningHome(runHome, home);
  }
  RunOutcome play(const std::string& script) {
    const std::string scriptPath = home + "/input.script", desktopPath = home + "/desktop.json";
    // Writes the script and an empty desktop description, then runs the executable with stderr
    // merged into stdout so failure messages land in outcome.output.
    std::ofstream(scriptPath) << script;
    std::ofstream(desktopPath) << "{}";
    return runCommandLine(std::string(QUORVANT_EXECUTABLE) + " --home " + runHome + " --out " +
                          home + "/out --script " + scriptPath + " --desktop " + desktopPath +
                          " 2>&1");
  }
  std::string runHome;
};

TEST_F(DecorationScriptTest, EachKindIsReadUnderItsKeyAndAFailureSaysWhatIsHeld) {
  using platform::PlistDictionary;
  using platform::PlistValue;
  const std::string file = runHome + "/Report.txt";
  // Badges and labels are keyed by full path and tints by item identifier; the label's percent
  // signs check that stored text is matched exactly as written.
  PlistDictionary decorations{
      {"BadgeNames", PlistValue(PlistDictionary{{file, PlistValue("BadgeRed.png")}})},
      {"TintNames", PlistValue(PlistDictionary{{"item-1", PlistValue("Blue")}})},
      {"Labels", PlistValue(PlistDictionary{{file, PlistValue("50% %@")}})}};
  ASSERT_TRUE(platform::writePlistFile(
      runHome + "/Library/Preferences/com.velmora.quorvant.decorations", PlistValue(decorations)));
  // The badge line names the file through "~/", which must resolve to the run home for the key to
  // match; item-2 has no entry of any kind, so none holds for it.
  auto outcome = play(
      "expect decoration \"~/Report.txt\" badge \"BadgeRed.png\"\n"
      "expect decoration \"" +
      file +
      "\" label \"50% %@\"\n"
      "expect decoration \"item-1\" tint \"Blue\"\n"
      "expect decoration \"item-2\" none\n");
  EXPECT_EQ(outcome.status, 0) << outcome.output;

  // Both wrong expectations fail, and each failure names what item-1 really holds, its blue tint.
  for (const char* wrong :
       {"expect decoration \"item-1\" badge \"Blue\"\n", "expect decoration \"item-1\" none\n"}) {
    outcome = play(wrong);
    EXPECT_EQ(outcome.status, 1) << wrong;
    EXPECT_NE(outcome.output.find("decoration \"item-1\" tint \"Blue\""), std::string::npos)
        << outcome.output;
  }
}

TEST(DecorationScript, FormsParseAndBadOnesNameTheProblem) {
  for (const char* good :
       {"expect decoration \"K\" badge \"B\"", "expect decoration \"K\" none",
        "expect decoration \"K\" tint \"T\"", "expect decoration \"K\" label \"\""})
    EXPECT_TRUE(driver::parseDesktopScript(good, "s").ok()) << good;
  // Each malformed line is paired with text its refusal must contain: a kind left out, an unknown
  // kind, and a kind given without its value.
  expectRefused({
      {"expect decoration \"K\"", "usage: expect decoration"},
      {"expect decoration \"K\" glow \"A\"", "usage: expect decoration"},
      {"expect decoration \"K\" badge", "usage: expect decoration"},
  });
}

}  // namespace

}  // namespace decoration_script_tests
