// The controller's open panel, and the items that let the user find a
// missing file, folder or application again with it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "Item/Applications/ApplicationItem.h"
#include "Item/Files/FileItem.h"
#include "Item/Files/FolderItem.h"
#include "application/AppFixture.h"
#include "platform/OpenPanel.h"
#include "platform/sim/SimOpenPanels.h"

namespace open_panel_tests {

using namespace platform;

namespace {

// What the user saw of the open panel while it ran.
struct SeenPanel {
  // Permissions the panel had; interactionLevel stays -1 unless a running panel was actually seen.
  bool files = false, folders = false, multiple = false;
  std::optional<std::vector<std::string>> types;
  std::optional<std::string> start;
  long long interactionLevel = -1;
};

class OpenPanelTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    launch();
    // After launch and three simulated seconds, the TextEdit record and the Moved folder with two
    // text files and a Reports subfolder give the panels real places to choose.
    advance(3);
    sim::InstalledApplication app;
    app.bundleIdentifier = "com.apple.TextEdit";
    app.name = "TextEdit";
    sim::SimWorkspace::shared().addInstalledApplication(app);
    std::filesystem::create_directories(home + "/Moved/Reports");
    std::ofstream(home + "/Moved/Report 2.txt") << "x";
    std::ofstream(home + "/Moved/Other.txt") << "x";
  }
  // Looks at the running panel, then picks `paths` (none: cancels).
  void whenPanelShows(std::vector<std::string> paths) {
    // The closure runs while the panel is up, records what it allows, then answers it.
    play({[this, paths] {
      auto panel = sim::SimOpenPanels::shared().runningPanel();
      ASSERT_TRUE(panel);
      seen = SeenPanel{panel->canChooseFiles(),          panel->canChooseDirectories(),
                       panel->allowsMultipleSelection(), panel->allowedFileTypes(),
                       panel->directoryPath(),           delegate->userInteractionLevel()};
      // No paths means Cancel; otherwise the paths are chosen and chooseAndOpen must return an
      // empty string.
      if (paths.empty())
        sim::SimInput::shared().queueAnswer("Cancel");
      else
        EXPECT_EQ(sim::SimOpenPanels::shared().chooseAndOpen(paths), "");
    }});
  }
  static void advance(double seconds) { RunLoop::main().advanceBy(seconds); }
  SeenPanel seen;
};

TEST_F(OpenPanelTest, TheControllerRunsAPanelOfSeveralItemsInsideAUserInteraction) {
  const std::vector<std::string> types{"txt"};
  // The start is given as a file URL, while the panel's directoryPath reports the plain path.
  const std::string start = fileURLWithPath(home + "/Moved");
  whenPanelShows({home + "/Moved/Other.txt", home + "/Moved/Report 2.txt"});
  auto urls = quorvant->runOpenPanelWithAllowFiles(true, false, types, start);
  ASSERT_TRUE(urls);
  EXPECT_EQ(*urls, (std::vector<std::string>{fileURLWithPath(home + "/Moved/Other.txt"),
                                             fileURLWithPath(home + "/Moved/Report 2.txt")}));
  EXPECT_TRUE(seen.files);
  EXPECT_FALSE(seen.folders);
  EXPECT_TRUE(seen.multiple);
  EXPECT_EQ(seen.types, types);
  EXPECT_EQ(seen.start, home + "/Moved");
  // Inside the panel the user interaction level is 1; after it returns it is back to 0.
  EXPECT_EQ(seen.interactionLevel, 1);
  EXPECT_EQ(delegate->userInteractionLevel(), 0);

  // Cancelled: nothing at all, and the interaction ends all the same.
  whenPanelShows({});
  // Files and folders are swapped and no types or start are given, to check the panel follows each
  // argument.
  EXPECT_EQ(quorvant->runOpenPanelWithAllowFiles(false, true, std::nullopt, std::nullopt),
            std::nullopt);
  EXPECT_FALSE(seen.files);
  EXPECT_TRUE(seen.folders);
  EXPECT_EQ(seen.types, std::nullopt);
  EXPECT_EQ(seen.start, std::nullopt);
  EXPECT_EQ(seen.interactionLevel, 1);
  EXPECT_EQ(delegate->userInteractionLevel(), 0);
}

TEST_F(OpenPanelTest, AMissingItemTakesTheFirstChosenPlaceOrStaysAsItWas) {
  const Rect frame{0, 0, 64, 64};
  using Types = std::optional<std::vector<std::string>>;
  struct Case {
    std::function<std::shared_ptr<FileSystemItem>()> make;
    bool files, folders;
    Types types;
    std::optional<std::string> start;
    std::vector<std::string> chosen;
    std::string newName;
  } cases[] = {
      {[&] { return FileItem::itemWithFrame(frame, "Report", home + "/Report.txt"); },
       true,
       false,
       std::nullopt,
       std::nullopt,
       {home + "/Moved/Report 2.txt", home + "/Moved/Other.txt"},
       "Report 2"},
      {[&] { return FolderItem::itemWithFrame(frame, "Reports", home + "/Reports"); },
       false,
       true,
       std::nullopt,
       std::nullopt,
       {home + "/Moved/Reports"},
       "Reports"},
      {[&] { return ApplicationItem::itemWithFrame(frame, "Editor", "/Applications/Editor.app"); },
       true,
       true,
       Types(std::vector<std::string>{"app"}),
       "/Applications",
       {"/Applications/TextEdit.app"},
       "TextEdit"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.chosen.front());
    auto item = c.make();
    const auto oldPath = item->path();
    // Every item points at a path never created, so each starts out missing.
    ASSERT_FALSE(item->represenedFileSystemItemExists());

    whenPanelShows({});
    item->identifyMissingRepresentedItem();
    EXPECT_EQ(seen.files, c.files);
    EXPECT_EQ(seen.folders, c.folders);
    EXPECT_EQ(seen.types, c.types);
    EXPECT_EQ(seen.start, c.start);
    EXPECT_EQ(seen.interactionLevel, 1);
    // Cancelling the panel leaves the item's path as it was.
    EXPECT_EQ(item->path(), oldPath) << "cancelling changes nothing";

    // Removed first so its existence afterwards shows that choosing saved the panel state.
    std::filesystem::remove(home + "/Library/Preferences/com.velmora.quorvant.state");
    whenPanelShows(c.chosen);
    item->identifyMissingRepresentedItem();
    // Only the first chosen path is taken; with two file paths, "Report 2.txt" wins over
    // "Other.txt".
    EXPECT_EQ(item->path(), c.chosen.front());
    EXPECT_EQ(item->name(), c.newName);
    EXPECT_TRUE(item->represenedFileSystemItemExists());
    EXPECT_TRUE(std::filesystem::exists(home + "/Library/Preferences/com.velmora.quorvant.state"))
        << "the panel state is saved with the new place";
    EXPECT_EQ(delegate->userInteractionLevel(), 0);
  }
  auto application = std::dynamic_pointer_cast<ApplicationItem>(
      ApplicationItem::itemWithFrame(frame, "Editor", "/Applications/Editor.app"));
  whenPanelShows({"/Applications/TextEdit.app"});
  application->identifyMissingRepresentedItem();
  // The application item also takes the bundle identifier that the workspace records for the
  // chosen application.
  EXPECT_EQ(application->bundleIdentifier(), "com.apple.TextEdit");
}

}  // namespace

}  // namespace open_panel_tests
