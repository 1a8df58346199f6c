// Scripts that answer the open panel: first on a panel run by hand, then
// through the run command.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "DriverTestSupport.h"
#include "driver/CommandTable.h"
#include "driver/DesktopScript.h"
#include "driver/Driver.h"
#include "platform/OpenPanel.h"
#include "platform/sim/SimOpenPanels.h"
#include "platform/sim/SimWorkspace.h"
#include "support/SimDesktopTest.h"

namespace open_panel_script_tests {

using namespace platform;

namespace {

// Turns one line of text into a command through scriptLine, so tests can hand single commands to
// the driver's execute.
driver::ScriptCommand line(const std::string& text) {
  return scriptLine(text);
}

class OpenPanelCommandsTest : public SimDesktopTest {
 protected:
  // Resets the shared simulated workspace, installs TextEdit, and writes two .txt files and a Docs
  // folder into home. Then it creates a panel that takes only "txt" and starts in home. The panel
  // does not wait for a choice until a test calls runModal.
  void SetUp() override {
    SimDesktopTest::SetUp();
    sim::SimWorkspace::shared().reset();
    installApplication("com.apple.TextEdit", "TextEdit");
    std::ofstream(home + "/a.txt") << "x";
    std::ofstream(home + "/b.txt") << "x";
    std::filesystem::create_directories(home + "/Docs");
    panel = OpenPanel::openPanel();
    panel->setAllowedFileTypes(std::vector<std::string>{"txt"});
    panel->setDirectoryURL(fileURLWithPath(home));
  }
  // Texts of every simulated "error" event so far, oldest first.
  std::vector<std::string> errors() const { return sim::SimEvents::shared().textsOfKind("error"); }
  // Formats the latest event of the given kind as its printed log line, or returns "none" when
  // that kind was never recorded.
  std::string printed(const std::string& kind) const {
    auto events = sim::SimEvents::shared().ofKind(kind);
    return events.empty() ? "none" : sim::SimEvents::formatLine(events.back(), events.back().time);
  }

  std::shared_ptr<OpenPanel> panel;
  std::ostringstream out, err;
  // Driver with no script and default options, writing to out and err. The tests feed it single
  // lines through execute.
  driver::Driver player{nullptr, {}, out, err};
};

TEST_F(OpenPanelCommandsTest, ChooseFileRefusesWhatThePanelDoesNotTakeAndKeepsItOpen) {
  const std::string a = home + "/a.txt";
  struct Case {
    std::string line;
    std::string error;
  } cases[] = {
      {"choose file \"a.txt\"", "choose file: \"a.txt\" is not an absolute path"},
      {"choose file \"" + home + "/gone.txt\"",
       "choose file: \"" + home + "/gone.txt\" does not exist"},
      {"choose file \"" + home + "/Docs\"",
       "choose file: \"" + home + "/Docs\" is a folder and the open panel takes no folders"},
      {"choose file \"/Applications/TextEdit.app\"",
       "choose file: \"/Applications/TextEdit.app\" is not of a type the open panel takes "
       "(\"txt\")"},
      {"choose file \"" + a + "\" \"" + home + "/b.txt\"",
       "choose file: the open panel takes one item at a time"},
      {"answer \"Open\"",
       "answer \"Open\" names no button of the open panel it can press (Open takes the items: "
       "choose file \"PATH\"...)"},
  };
  // ran keeps each execute result in the order the acts run, so it can be matched against cases
  // afterwards.
  std::vector<bool> ran;
  std::vector<std::function<void()>> acts;
  for (const auto& c : cases)
    acts.push_back([&, c] { ran.push_back(player.execute(line(c.line))); });
  // The last act is the only acceptable choice: one absolute path to an existing .txt file. It
  // ends runModal with OK.
  acts.push_back([&] { ran.push_back(player.execute(line("choose file \"" + a + "\""))); });
  play(acts);
  EXPECT_EQ(panel->runModal(), kOpenPanelOKButton);
  EXPECT_EQ(panel->URLs(), std::vector<std::string>{fileURLWithPath(a)});
  // One result per case plus the final choice, and exactly one error per refused case. The good
  // choice adds none, so errors()[i] lines up with cases[i].
  ASSERT_EQ(ran.size(), std::size(cases) + 1);
  ASSERT_EQ(errors().size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_FALSE(ran[i]) << cases[i].line;
    EXPECT_EQ(errors()[i], cases[i].error);
  }
  EXPECT_TRUE(ran.back());
  // The opening event names home, the directory set in SetUp. The closing event names the one
  // chosen path.
  EXPECT_EQ(printed("open panel"), "[   0.000] open panel \"" + home + "\"");
  EXPECT_EQ(printed("open panel closed"), "[   0.000] open panel closed \"" + a + "\"");

  // Without a panel there is nothing to choose in.
  EXPECT_FALSE(player.execute(line("choose file \"" + a + "\"")));
  // Once runModal has returned, no panel is open, and the same valid line is now refused.
  EXPECT_EQ(errors().back(), "choose file: no open panel is open");
}

// Cancel ends runModal with the cancel button, records no error, and logs the close with no path.
TEST_F(OpenPanelCommandsTest, AnswerCancelClosesItWithoutAChoice) {
  play({[&] { EXPECT_TRUE(player.execute(line("answer \"Cancel\""))); }});
  EXPECT_EQ(panel->runModal(), kOpenPanelCancelButton);
  EXPECT_TRUE(errors().empty());
  EXPECT_EQ(printed("open panel closed"), "[   0.000] open panel closed");
}

// In realtime mode, a script that only waits 0.1 s runs out while runModal still waits. The panel
// then returns cancel, and finish reports 1 with the error.
TEST_F(OpenPanelCommandsTest, AScriptThatEndsWhileThePanelWaitsFails) {
  auto script = driver::parseDesktopScript("wait 0.1\n", "t");
  ASSERT_TRUE(script.ok());
  driver::DriverOptions options;
  options.realtime = true;
  driver::Driver realtime{nullptr, options, out, err};
  realtime.begin(*script);
  EXPECT_EQ(panel->runModal(), kOpenPanelCancelButton);
  EXPECT_EQ(realtime.finish(), 1);
  ASSERT_FALSE(errors().empty());
  EXPECT_EQ(errors().front(), "the script ended while the open panel waits for the user");
}

// Only parses, with no driver. Every listed form of choose is accepted, and a bare "choose file"
// is refused with the file form's usage. The command table's help names all three forms.
TEST(OpenPanelScript, ChooseKeepsItsFormsAndNamesTheFileForm) {
  for (const char* good : {"choose file \"/a\"", "choose file \"/a\" \"/b c\"", "choose menu \"A\"",
                           "choose row 2 \"Application Windows\""})
    EXPECT_TRUE(driver::parseDesktopScript(good, "s").ok()) << good;
  auto bad = driver::parseDesktopScript("choose file", "s");
  ASSERT_FALSE(bad.ok());
  EXPECT_NE(bad.error().description.find("usage: choose file \"PATH\" [\"PATH\"...]"),
            std::string::npos)
      << bad.error().description;
  EXPECT_NE(driver::CommandTable::shared().helpText().find(
                "choose row N \"NAME\" | menu \"TITLE\"... [grid N cell M] | file \"PATH\"..."),
            std::string::npos);
}

class OpenPanelRunTest : public QuorvantTest {
 protected:
  using Outcome = RunOutcome;
  // Writes the script to panel.script in home and runs the executable on the returning example
  // desktop, with run-home and out under home. It merges stderr into the captured output.
  Outcome play(const std::string& script) {
    const std::string scriptPath = home + "/panel.script";
    std::ofstream(scriptPath) << script;
    const std::string command = std::string(QUORVANT_EXECUTABLE) + " --home " + home +
                                "/run-home --out " + home + "/out --script " + scriptPath +
                                " --desktop " + QUORVANT_SOURCE_DIR +
                                "/examples/returning.json 2>&1";
    Outcome outcome = runCommandLine(command);
    return outcome;
  }
};

TEST_F(OpenPanelRunTest, ChooseFileWithoutAPanelEndsWithOneAndWithoutAPathWithTwo) {
  auto none = play("wait 1\nchoose file \"/Applications/TextEdit.app\"\n");
  EXPECT_EQ(none.status, 1) << none.output;
  EXPECT_NE(none.output.find("error choose file: no open panel is open"), std::string::npos)
      << none.output;
  auto malformed = play("wait 1\nchoose file\n");
  EXPECT_EQ(malformed.status, 2) << malformed.output;
  EXPECT_NE(malformed.output.find("panel.script:2: usage: choose file"), std::string::npos)
      << malformed.output;
}

}  // namespace

}  // namespace open_panel_script_tests
