// The open panel: what the user may choose in it, and how the simulated
// desktop's user answers it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/KeyCodes.h"
#include "platform/OpenPanel.h"
#include "platform/Window.h"
#include "platform/sim/SimOpenPanels.h"
#include "platform/sim/SimWorkspace.h"
#include "support/SimDesktopTest.h"

namespace open_panel_tests {

using namespace platform;

namespace {

// The fixture clears the workspace and installs one application. The home folder gets files whose
// extensions differ in case, a file with no extension, a plain folder, and a folder named like an
// application bundle.
class OpenPanelTest : public SimDesktopTest {
 protected:
  void SetUp() override {
    SimDesktopTest::SetUp();
    // Resetting keeps applications installed by earlier tests from leaking into this one.
    sim::SimWorkspace::shared().reset();
    // This makes the bundle path under /Applications known to the desktop, and the cases below
    // accept it as a file.
    installApplication("com.apple.TextEdit", "TextEdit");
    for (const char* file : {"a.txt", "Notes.TXT", "two words.txt", "plain"})
      std::ofstream(home + "/" + file) << "x";
    std::filesystem::create_directories(home + "/Docs");
    // This folder has a .app name and a Contents folder; the panel treats it as a file, not a
    // folder.
    std::filesystem::create_directories(home + "/Tools.app/Contents");
  }
  // No types means no type restriction, while an empty list allows no type at all and is refused
  // with "(none)".
  std::shared_ptr<OpenPanel> panel(bool files, bool folders,
                                   std::optional<std::vector<std::string>> types = std::nullopt,
                                   bool multiple = false) {
    auto p = OpenPanel::openPanel();
    p->setCanChooseFiles(files);
    p->setCanChooseDirectories(folders);
    p->setAllowedFileTypes(types);
    p->setAllowsMultipleSelection(multiple);
    return p;
  }
  std::string at(const std::string& name) const { return home + "/" + name; }
  static std::vector<std::string> texts(const std::string& kind) {
    return sim::SimEvents::shared().textsOfKind(kind);
  }
};

TEST_F(OpenPanelTest, ChoicesAreTakenOrRefusedByKindTypeAndCount) {
  const std::vector<std::string> app{"app"};
  const std::vector<std::string> txt{"TXT"};
  struct Case {
    std::shared_ptr<OpenPanel> panel;
    std::vector<std::string> paths;
    std::string refusal;  // a part of the refusal; empty when taken
  } cases[] = {
      {panel(true, false), {at("a.txt")}, ""},
      {panel(true, false), {at("Docs")}, "is a folder and the open panel takes no folders"},
      // An application bundle is a file to the user, also one the desktop only knows of.
      {panel(true, false), {at("Tools.app")}, ""},
      {panel(true, false), {"/Applications/TextEdit.app"}, ""},
      {panel(true, false), {"a.txt"}, "\"a.txt\" is not an absolute path"},
      {panel(true, false), {at("gone.txt")}, "does not exist"},
      {panel(true, false), {}, "nothing is chosen"},
      {panel(false, true), {at("Docs")}, ""},
      {panel(false, true), {at("a.txt")}, "is a file and the open panel takes no files"},
      {panel(false, true), {at("Tools.app")}, "is a file"},
      // Types: extensions without case; they restrict files, not folders.
      {panel(true, true, txt), {at("Notes.TXT")}, ""},
      {panel(true, true, txt), {at("a.txt")}, ""},
      {panel(true, true, txt), {at("Docs")}, ""},
      {panel(true, true, txt), {at("plain")}, "is not of a type the open panel takes (\"TXT\")"},
      {panel(true, true, app), {"/Applications/TextEdit.app"}, ""},
      {panel(true, true, app), {at("a.txt")}, "is not of a type"},
      {panel(true, false, std::vector<std::string>{}), {at("a.txt")}, "(none)"},
      // Several items only with multiple selection.
      {panel(true, false), {at("a.txt"), at("plain")}, "one item at a time"},
      {panel(true, false, std::nullopt, true), {at("a.txt"), at("plain")}, ""},
      {panel(true, false, std::nullopt, true), {at("a.txt"), at("Docs")}, "is a folder"},
  };
  for (const auto& c : cases) {
    // An empty result means the choice is taken. The expected text is matched as a part of the
    // refusal, so only its key words are pinned.
    const std::string refusal = c.panel->refusalForPaths(c.paths);
    // Failure output is labelled with the first path, or "(none)" for an empty choice.
    const std::string paths = c.paths.empty() ? "(none)" : c.paths.front();
    if (c.refusal.empty())
      EXPECT_EQ(refusal, "") << paths;
    else
      EXPECT_NE(refusal.find(c.refusal), std::string::npos) << paths << ": " << refusal;
  }
}

TEST_F(OpenPanelTest, OpenHandsBackTheChosenItemsInOrderAsURLs) {
  auto p = panel(true, true, std::nullopt, true);
  // The start folder appears, quoted, as the text of the "open panel" event.
  p->setDirectoryURL(fileURLWithPath(home));
  std::string refusal = "not run";
  bool shownWhileRunning = false;
  // The played action runs while runModal waits for an answer.
  play({[&] {
    auto window = sim::SimOpenPanels::shared().windowOfRunningPanel();
    shownWhileRunning = window && window->isVisible() && window->title() == "Open" &&
                        sim::SimOpenPanels::shared().runningPanel() == p;
    // A refused choice leaves the panel open for the next try.
    EXPECT_NE(sim::SimOpenPanels::shared().chooseAndOpen({"relative"}), "");
    // A file and a folder are both taken, because this panel allows both kinds and several items.
    refusal = sim::SimOpenPanels::shared().chooseAndOpen({at("two words.txt"), at("Docs")});
  }});
  EXPECT_EQ(p->runModal(), kOpenPanelOKButton);
  EXPECT_TRUE(shownWhileRunning);
  EXPECT_EQ(refusal, "");
  // The URLs keep the order of the choice, including the name with a space.
  EXPECT_EQ(p->URLs(), (std::vector<std::string>{fileURLWithPath(at("two words.txt")),
                                                 fileURLWithPath(at("Docs"))}));
  EXPECT_EQ(texts("open panel"), std::vector<std::string>{"\"" + home + "\""});
  // The closed event lists each chosen path in quotes, separated by spaces.
  EXPECT_EQ(texts("open panel closed"),
            std::vector<std::string>{"\"" + at("two words.txt") + "\" \"" + at("Docs") + "\""});
  // After closing, the simulated desktop holds no running panel or panel window.
  EXPECT_FALSE(sim::SimOpenPanels::shared().runningPanel());
  EXPECT_FALSE(sim::SimOpenPanels::shared().windowOfRunningPanel());
}

TEST_F(OpenPanelTest, CancelEscapeAndAClickOnCancelCloseItWithoutAChoice) {
  auto clickCancel = [] {
    // The click goes to the middle of the button's global frame. A failed ASSERT returns only from
    // this lambda, so no click is posted.
    auto frame = sim::SimOpenPanels::shared().globalFrameOfButton(1);
    ASSERT_TRUE(frame);
    sim::SimInput::shared().postClick({frame->midX(), frame->midY()}, false);
  };
  // The panel is cancelled three ways in turn: a queued answer, the Escape key, and a mouse click.
  const std::vector<std::function<void()>> cancels = {
      [] { sim::SimInput::shared().queueAnswer("cancel"); },
      [] { key(kVK_Escape); },
      clickCancel,
  };
  for (const auto& cancel : cancels) {
    auto p = panel(true, false);
    play({cancel});
    EXPECT_EQ(p->runModal(), kOpenPanelCancelButton);
    EXPECT_TRUE(p->URLs().empty());
  }
  // Started without a folder: shown and closed without one.
  EXPECT_EQ(texts("open panel"), std::vector<std::string>(3, ""));
  EXPECT_EQ(texts("open panel closed"), std::vector<std::string>(3, ""));
  EXPECT_TRUE(texts("error").empty());
}

TEST_F(OpenPanelTest, OpenIsNotAnsweredAloneAndAnEarlyCancelIsTakenAtOnce) {
  auto p = panel(true, false);
  // "Open" without items is refused and the panel stays up; then Return,
  // with nothing selected, opens nothing either.
  play({[] { sim::SimInput::shared().queueAnswer("Open"); }, [] { key(kVK_Return); },
        [] { sim::SimInput::shared().queueAnswer("Cancel"); }});
  EXPECT_EQ(p->runModal(), kOpenPanelCancelButton);
  ASSERT_EQ(texts("error").size(), 1u);
  // The one error names the refused answer.
  EXPECT_NE(texts("error")[0].find("answer \"Open\""), std::string::npos) << texts("error")[0];

  // An answer given before the panel came up cancels it as it shows.
  sim::SimInput::shared().queueAnswer("Cancel");
  EXPECT_EQ(panel(false, true)->runModal(), kOpenPanelCancelButton);
  // There is one closed event for each of the two panels.
  EXPECT_EQ(texts("open panel closed").size(), 2u);
  EXPECT_EQ(texts("error").size(), 1u) << "taken, not left to a run no one ends";
  // With no panel open, a choice is refused with this message.
  EXPECT_EQ(sim::SimOpenPanels::shared().chooseAndOpen({at("a.txt")}), "no open panel is open");
}

}  // namespace

}  // namespace open_panel_tests
