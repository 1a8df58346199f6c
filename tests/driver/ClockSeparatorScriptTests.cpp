// A separator made a clock from its menu: `#N` picks the untitled style
// entries, and `expect row N item M shows` reads the clock's hands.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "DriverTestSupport.h"
#include "driver/DesktopScript.h"
#include "support/TestEnvironment.h"

namespace clock_separator_script_tests {

namespace {

// A minimal desktop: one screen, TextEdit in front, a clock that starts at 14:45 in New York, and
// settings plus a preferences file that skip the first-run notices.
const char* kDesktop = R"({
  "screens": [{ "frame": [0, 0, 1440, 900] }],
  "dock": { "side": "bottom", "size": 64, "items": ["com.apple.finder"] },
  "applications": [
    { "bundleIdentifier": "com.apple.finder", "name": "Finder",
      "path": "/System/Library/CoreServices/Finder.app", "running": true },
    { "bundleIdentifier": "com.apple.TextEdit", "name": "TextEdit", "running": true }
  ],
  "front": "com.apple.TextEdit",
  "clock": { "start": "2026-01-05T14:45:00", "timeZone": "America/New_York" },
  "settings": { "HasPerformedOneTimeStartUp": true },
  "home": { "files": [
    { "path": "Library/Preferences/com.velmora.quorvant.plist",
      "contents": "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict><key>1.0</key><string>Welcomed</string></dict></plist>\n" }
  ] }
})";

class ClockSeparatorScriptTest : public QuorvantTest {
 protected:
  // The 19 characters replaced are the length of the default start time, so any start passed in
  // must be a full date and time of that form. Each name gets its own home through playInOwnHome.
  RunOutcome play(const std::string& name, const std::string& script,
                  const std::string& start = "2026-01-05T14:45:00") {
    const std::string desktop = home + "/clock.json";
    std::string text = kDesktop;
    text.replace(text.find("2026-01-05T14:45:00"), 19, start);
    std::ofstream(desktop) << text;
    return playInOwnHome(home, name, desktop, script);
  }
};

// Opens the switcher, checks that row 5, item 5 is the visual separator showing nothing, and
// right-clicks it to open its menu.
const std::string kOpenSeparatorMenu =
    "wait 7\nkey down command\ntap tab\nwait 0.5\n"
    "expect row 5 \"Example Custom Items\"\n"
    "expect row 5 item 5 \"Visual Separator\"\n"
    "expect row 5 item 5 shows \"\"\n"
    "click row 5 item 5 right\n";

// "#9" picks the ninth entry by position; made a clock, the separator shows 14:45 as "2:45".
// Switching to Los Angeles moves it three hours back to 11:45, renaming titles the item "Seattle",
// and after about 90 s more the hands pass to 11:46.
TEST_F(ClockSeparatorScriptTest, AClockIsChosenByPlaceRenamedAndSetToAnotherZone) {
  auto outcome = play("clock", kOpenSeparatorMenu +
                                   "expect menu #9 unchecked\n"
                                   "choose menu #9  # the ninth style, the clock\n"
                                   "wait 0.3\n"
                                   "expect row 5 item 5 shows \"2:45\"\n"
                                   "click row 5 item 5 right\n"
                                   "expect menu #9 \"EST (America/New_York)\" checked\n"
                                   "expect menu #9 \"ADT (America/Halifax)\" unchecked\n"
                                   "choose menu #9 \"PST (America/Los_Angeles)\"\n"
                                   "wait 0.3\n"
                                   "expect row 5 item 5 shows \"11:45\"\n"
                                   "click row 5 item 5 right\n"
                                   "choose menu #9 \"Set Clock Name...\"\n"
                                   "type \"Seattle\"\n"
                                   "answer \"OK\"\n"
                                   "wait 0.3\n"
                                   "expect row 5 item 5 \"Seattle\"\n"
                                   // Redrawn every 15 s, a new picture at most every 30 s.
                                   "wait 90\n"
                                   "expect row 5 item 5 shows \"11:46\"\n"
                                   "tap escape\nkey up command\n");
  EXPECT_EQ(outcome.status, 0) << outcome.output;

  // Past the last entry, or a separator line: the choice cannot be made.
  // Each from a fresh home: the clock chosen in one run is kept in its settings.
  int run = 0;
  // "#99" is past the last entry and "#9 #2" names a separator line, so both fail. Each run first
  // makes the separator a clock from a fresh home, since a chosen clock is kept in the settings of
  // that home.
  for (const char* bad : {"choose menu #99\n", "choose menu #9 #2\n"}) {
    auto failed =
        play("bad" + std::to_string(++run), kOpenSeparatorMenu + "choose menu #9\nwait 0.3\n" +
                                                "click row 5 item 5 right\n" + bad);
    EXPECT_EQ(failed.status, 1) << bad << failed.output;
    EXPECT_NE(failed.output.find("choose menu:"), std::string::npos) << failed.output;
  }
}

TEST_F(ClockSeparatorScriptTest, AClockInTokyoGoesRoundItsMidnightWhileNewYorksDayGoesOn) {
  // 9:59 in New York is 23:59 in Tokyo; at 10:00 Tokyo's hand is at twelve.
  auto outcome = play("midnight",
                      kOpenSeparatorMenu + "choose menu #9\n"
                                           "wait 0.3\n"
                                           "expect row 5 item 5 shows \"9:59\"\n"
                                           "click row 5 item 5 right\n"
                                           "choose menu #9 \"JST (Asia/Tokyo)\"\n"
                                           "wait 0.3\n"
                                           "expect row 5 item 5 shows \"11:59\"\n"
                                           "wait 80\n"
                                           "expect row 5 item 5 shows \"12:00\"\n"
                                           "tap escape\nkey up command\n",
                      "2026-01-05T09:59:00");
  EXPECT_EQ(outcome.status, 0) << outcome.output;
}

// An unquoted "#9" is an entry number and a quoted "#9" is a title, and a trailing "# ..." is
// dropped as a comment. quotedScriptWords marks which words were quoted, here the last two.
TEST(ClockSeparatorScript, AnEntryNumberIsAWordAndAQuotedOneATitle) {
  auto c = scriptLine("choose menu #9 \"#9\" \"Set Clock Name...\" # a comment");
  EXPECT_EQ(c.words, (std::vector<std::string>{"choose", "menu", "#9", "#9", "Set Clock Name..."}));
  EXPECT_EQ(driver::quotedScriptWords(c.text),
            (std::vector<bool>{false, false, false, true, true}));
  EXPECT_EQ(scriptLine("wait 1 #comment").words, (std::vector<std::string>{"wait", "1"}));
  // A "#" inside a word is part of it.
  auto inside = driver::splitScriptLine("wait 1 x#9");
  ASSERT_TRUE(inside.ok());
  EXPECT_EQ(*inside, (std::vector<std::string>{"wait", "1", "x#9"}));
  // A line that begins with one is a comment.
  auto lines = driver::parseDesktopScript("#1 first\n  #2 second\nwait 1\n", "s");
  ASSERT_TRUE(lines.ok());
  ASSERT_EQ(lines->size(), 1u);
  EXPECT_EQ(lines->front().words, (std::vector<std::string>{"wait", "1"}));
}

}  // namespace

}  // namespace clock_separator_script_tests
