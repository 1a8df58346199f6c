// The shipped desktops keep their application bundles in "/Applications",
// which is not on this disk: the rows, the example Applications folder and
// a drop from the file manager still find them.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "DriverTestSupport.h"
#include "support/TestEnvironment.h"

namespace desktop_applications_script_tests {

namespace {

class DesktopApplicationsScriptTest : public QuorvantTest {
 protected:
  RunOutcome play(const std::string& desktop, const std::string& script) {
    const std::string name = desktop.substr(0, desktop.find('.'));
    const std::string path = home + "/" + name + ".script";
    std::ofstream(path) << script;
    return runCommandLine(std::string(QUORVANT_EXECUTABLE) + " --home " + home + "/" + name +
                          "-home --out " + home + "/out --desktop " + QUORVANT_SOURCE_DIR +
                          "/examples/" + desktop + " --script " + path + " 2>&1");
  }
  // A first start: its alerts answered, then Command-Tab held with the panel shown.
  static constexpr const char* kFirstShow =
      "expect alert \"Quorvant Installed\"\nanswer \"OK\"\nwait 7\nanswer \"OK\"\n"
      "key down command\ntap tab\nwait 0.5\nexpect panel visible\n";
};

// Rows from the top of a first start: running applications, recent
// applications, recent documents, the folder row, the example items (four web
// pages and a separator, then the example folders).
TEST_F(DesktopApplicationsScriptTest, FirstStartRowsShowTheDesktopsApplications) {
  struct Case {
    const char* desktop;
    const char* firstRecent;
    const char* lastRecent;
  };
  for (const Case& c : {Case{"desktop.json", "Music", "Finder"},
                        Case{"providers-cloud.json", "Dropbox", "Dock"},
                        Case{"providers-tags.json", "Music", "Finder"}}) {
    auto outcome = play(c.desktop, std::string(kFirstShow) +
                                       "expect row 2 \"Recent Applications\"\n"
                                       "expect row 2 items 10\n"
                                       "expect row 2 item 1 \"" + c.firstRecent + "\"\n"
                                       "expect row 2 item 10 \"" + c.lastRecent + "\"\n"
                                       "expect row 5 item 6 \"Applications\"\n"
                                       "move row 5 item 6\nwait 0.3\nkey up command\n"
                                       "click row 5 item 6 right\n"
                                       "expect menu \"Manage Contents...\"\n"
                                       "expect menu \"Safari.app\"\n"
                                       "expect menu \"TextEdit.app\"\n"
                                       "tap escape\n");
    EXPECT_EQ(outcome.status, 0) << c.desktop << "\n" << outcome.output;
  }
}

// The example row: eighteen items and the add item after them; a drop on
// the row that opened no gap goes after the row's own items.
TEST_F(DesktopApplicationsScriptTest, AnApplicationDroppedOnTheCustomRowBecomesAnItem) {
  auto outcome = play("desktop.json", std::string(kFirstShow) +
                                          "move row 5 item 1\nwait 0.3\nkey up command\n"
                                          "expect row 5 items 19\n"
                                          "drop files \"/Applications/Safari.app\" at row 5 item 5\n"
                                          "wait 0.3\n"
                                          "expect row 5 items 20\n"
                                          "expect row 5 item 19 \"Safari\"\n"
                                          "drop files \"~/Documents\" at row 5 item 5\n"
                                          "wait 0.3\n"
                                          "expect row 5 item 20 \"Documents\"\n"
                                          "expect row 5 item 21 \"Add Item\"\n");
  EXPECT_EQ(outcome.status, 0) << outcome.output;
  EXPECT_EQ(outcome.output.find("no such file"), std::string::npos) << outcome.output;
}

}  // namespace

}  // namespace desktop_applications_script_tests
