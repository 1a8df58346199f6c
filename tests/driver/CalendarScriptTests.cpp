// The calendar store from a script: access, other programs' edits and what
// the files hold on a day.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "DriverTestSupport.h"
#include "driver/DesktopScript.h"
#include "support/TestEnvironment.h"

namespace calendar_script_tests {

namespace {

// The eight valid lines parse to eight commands. Among the refusals, a start that is not a date or
// time is rejected, and so is a day-only start without allday. "hourly" is not an accepted repeat,
// an empty title is refused, and a day must be written in ISO form.
TEST(CalendarScript, FormsParseAndBadOnesNameTheProblem) {
  auto parsed = driver::parseDesktopScript(
      "calendar access denied\ncalendar access notdetermined\n"
      "add event \"Work\" \"Standup\" 2026-01-12T10:00 2026-01-12T10:15 weekly\n"
      "add event \"Home\" \"Fair\" 2026-01-13 2026-01-15 allday\n"
      "remove event \"Work\" \"Standup\"\nremove \"event\"\n"
      "expect event \"Standup\" on 2026-01-12\nexpect event \"Standup\" not on 2026-01-13\n",
      "s");
  ASSERT_TRUE(parsed.ok()) << parsed.error().description;
  EXPECT_EQ(parsed->size(), 8u);
  expectRefused({
      {"calendar access maybe", "usage: calendar"},
      {"calendar grant", "usage: calendar"},
      {"add event \"Work\" \"x\" tomorrow 2026-01-12T10:00", "the start is not"},
      {"add event \"Work\" \"x\" 2026-01-12 2026-01-12", "the start is not"},
      {"add event \"Work\" \"x\" 2026-01-12T10:00 2026-01-12T11:00 hourly", "usage: add"},
      {"add task \"Work\" \"x\" 2026-01-12T10:00 2026-01-12T11:00", "usage: add"},
      {"remove event \"Work\" \"\"", "usage: remove"},
      {"expect event \"x\" at 2026-01-12", "usage: expect event"},
      {"expect event \"x\" on 12.01.2026", "expected a day"},
  });
}

class CalendarRunTest : public QuorvantTest {
 protected:
  // Writes the script and desktop into home and runs the program with a separate run home, so the
  // calendar files it writes can be read afterwards; stderr is merged into the output that is
  // checked.
  RunOutcome run(const std::string& script, const std::string& desktop) {
    std::ofstream(home + "/cal.script") << script;
    std::ofstream(home + "/cal.json") << desktop;
    return runCommandLine(std::string(QUORVANT_EXECUTABLE) + " --home " + runHome + " --script " +
                          home + "/cal.script --desktop " + home + "/cal.json 2>&1");
  }
  void SetUp() override {
    QuorvantTest::SetUp();
    runHome = home + "/run-home";
    seedReturningHome(runHome, home);
  }
  std::string runHome;
};

// "Late call" runs from 23:00 to 00:30, so it is on both the 10th and the 11th. The weekly all-day
// "Bins" from the 12th recurs on the 19th but not the 18th. After denying access, only the tenth
// line fails, and its message names the empty day.
TEST_F(CalendarRunTest, OtherProgramsEditTheStoreAndTheScriptSeesIt) {
  const std::string desktop = R"({
    "clock": {"start": "2026-01-10T23:30:00", "timeZone": "Europe/Berlin"},
    "calendars": [{"title": "Work", "events": [
      {"title": "Late call", "start": "2026-01-10T23:00", "end": "2026-01-11T00:30"}]}]
  })";
  const std::string script =
      "expect event \"Late call\" on 2026-01-10\n"
      "expect event \"Late call\" on 2026-01-11\n"
      "expect event \"Late call\" not on 2026-01-12\n"
      "add event \"Home\" \"Bins\" 2026-01-12 2026-01-12 allday weekly\n"
      "expect event \"Bins\" on 2026-01-19\n"
      "expect event \"Bins\" not on 2026-01-18\n"
      "remove event \"Home\" \"Bins\"\n"
      "expect event \"Bins\" not on 2026-01-19\n"
      "calendar access denied\n"
      "expect event \"Late call\" on 2026-01-12\n";
  auto outcome = run(script, desktop);
  // Status 1 comes from the failing last line, not from the access line before it.
  EXPECT_EQ(outcome.status, 1) << outcome.output;
  // Everything held up to the last line, which names what the day holds.
  EXPECT_NE(outcome.output.find("cal.script:10"), std::string::npos) << outcome.output;
  EXPECT_NE(outcome.output.find("no events on 2026-01-12"), std::string::npos) << outcome.output;
  EXPECT_EQ(outcome.output.find("cal.script:9"), std::string::npos) << outcome.output;
  // The stream named home hides the fixture's home string for the rest of this test.
  std::ifstream home(runHome + "/Library/Calendars/Home.ics");
  std::string text((std::istreambuf_iterator<char>(home)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("X-WR-CALNAME:Home"), std::string::npos);
  // The Home calendar file still exists with its name, but the removed event is gone from it.
  EXPECT_EQ(text.find("Bins"), std::string::npos);
}

// Removing an event that the store lacks ends the run with status 1 and names the missing title.
TEST_F(CalendarRunTest, RemovingAMissingEventIsAnError) {
  auto outcome = run("remove event \"Work\" \"Nothing\"\n", "{}");
  EXPECT_EQ(outcome.status, 1) << outcome.output;
  EXPECT_NE(outcome.output.find("no event \"Nothing\""), std::string::npos) << outcome.output;
}

}  // namespace

}  // namespace calendar_script_tests
