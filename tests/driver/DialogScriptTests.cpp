// The script's dialog forms played against the folder settings dialog in
// this process: tabs, check boxes, pop-up buttons and push buttons, by label
// and title, and what the folder manager stores after `answer "OK"`.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "../application/AppFixture.h"
#include "DriverTestSupport.h"
#include "FolderManager/FolderManager.h"
#include "Item/Files/FolderItem.h"
#include "driver/Driver.h"
#include "platform/Application.h"
#include "platform/Paths.h"
#include "platform/PopUpButton.h"

namespace dialog_script_tests {

namespace {

// Runs a driver inside the test's own application, with a folder item for an "Inbox" folder in the
// home whose settings dialog the tests open.
class DialogScriptTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    launch();
    advance(7);  // the start-up notices lie over the dialog until then
    // The driver writes its output and errors into the two streams held below, and it must exist
    // before any line is played.
    driver = std::make_unique<driver::Driver>(delegate, driver::DriverOptions{}, out, err);
    folder = platform::homeDirectory() + "/Inbox";
    // The folder must exist on disk before the item is made from its path.
    std::filesystem::create_directories(folder);
    item = FolderItem::itemWithFrame(platform::Rect(0, 0, 64, 64), std::nullopt, folder);
  }
  void TearDown() override {
    // The main run loop's idle handler is cleared before the driver and then the application
    // fixture are released.
    platform::RunLoop::main().setIdleHandler(nullptr);
    driver.reset();
    AppTest::TearDown();
  }
  // Plays the lines; false at the first that fails.
  bool lines(std::initializer_list<const char*> script) {
    for (const char* line : script)
      if (!driver->execute(scriptLine(line))) {
        // The failing line is kept in failed so the assertions after the run can print it.
        failed = line;
        return false;
      }
    return true;
  }
  // Plays the line, which must fail; its error event (if any) is kept.
  bool fails(const char* line) {
    // Error events are counted first so only an error raised by this line is kept; if the line
    // fails without one, lastError keeps its earlier text.
    const auto before = platform::sim::SimEvents::shared().textsOfKind("error").size();
    // A line that succeeds makes fails return false.
    if (driver->execute(scriptLine(line))) return false;
    auto errors = platform::sim::SimEvents::shared().textsOfKind("error");
    if (errors.size() > before) lastError = errors.back();
    return true;
  }

  // Searches the modal window's view tree for the pop-up button with this accessibility label and
  // returns nullptr if none matches, so a modal window must be open.
  static std::shared_ptr<platform::PopUpButton> popUpLabelled(const std::string& label) {
    std::vector<std::shared_ptr<platform::View>> views{
        platform::Application::shared().modalWindow()->contentView()};
    // Views are taken from the back of the vector, which makes the walk depth-first with no
    // recursion.
    while (!views.empty()) {
      auto view = views.back();
      views.pop_back();
      if (auto popUp = std::dynamic_pointer_cast<platform::PopUpButton>(view);
          popUp && popUp->accessibilityLabel() == label)
        return popUp;
      for (const auto& child : view->subviews()) views.push_back(child);
    }
    return nullptr;
  }

  std::ostringstream out, err;
  std::unique_ptr<driver::Driver> driver;
  std::string folder;
  std::shared_ptr<FolderItem> item;
  std::string failed, lastError;
};

TEST_F(DialogScriptTest, TheDialogFormsEditTheFolderSettings) {
  // Each flag records whether one step passed; the steps handed to play run only once the dialog
  // is opened below, so the flags are checked after it closes.
  bool menuTab = false, clicked = false, pickedInMenu = false, cleanUpTab = false,
       stillOpen = false;
  play({[&] {
          // Setting the box off twice checks that setting a box to the state it already has
          // succeeds; after Creation Date, the order pop-up offers Oldest First and Youngest First
          // and shows Oldest First.
          menuTab = lines({
              "expect button \"Move Items Now\" hidden",
              "expect button \"OK\" visible",
              "expect checkbox \"Include Recents Section\" on",
              "set checkbox \"Include Recents Section\" off",
              "set checkbox \"Include Recents Section\" off",
              "expect checkbox \"Include Recents Section\" off",
              "expect popup button \"Order Contents By\" \"Ascending\"",
              "expect popup button \"Sort Contents By\" entries \"Name\" \"Modification Date\" "
              "\"Creation Date\"",
              "choose popup button \"Sort Contents By\" \"Creation Date\"",
              "expect popup button \"Order Contents By\" entries \"Oldest First\" \"Youngest "
              "First\"",
              "expect popup button \"Order Contents By\" \"Oldest First\"",
          });
        },
        [&] {
          // A click opens the pop-up's menu, which holds the script until a choice.
          auto popUp = popUpLabelled("Group Contents By");
          // The pop-up's bounds go to window, then screen, then top-left global coordinates, and
          // the click line is built from the centre of that rectangle.
          const platform::Rect frame = platform::sim::SimScreens::shared().topLeftRectFromGlobal(
              popUp->window()->convertRectToScreen(popUp->convertRectToWindow(popUp->bounds())));
          const std::string click = "click " + std::to_string(int(frame.midX())) + " " +
                                    std::to_string(int(frame.midY()));
          clicked = lines({click.c_str()});
        },
        [&] {
          // Runs in the next step, once the menu opened by the click is showing.
          pickedInMenu = lines({"expect menu \"Files First\"", "choose menu \"Files First\""});
        },
        [&] {
          // Move Items Now shows only on the Clean Up tab; choosing 1 Minute gives the one-minute
          // threshold checked at the end.
          cleanUpTab = lines({
              "expect popup button \"Group Contents By\" \"Files First\"",
              "choose tab \"Clean Up\"",
              "expect button \"Move Items Now\" visible",
              "expect checkbox \"Manage Folders\" off",
              "set checkbox \"Manage Files\" on",
              "expect popup button \"Files Threshold\" \"5 Days\"",
              "choose popup button \"Files Threshold\" \"1 Minute\"",
              "expect popup button \"Files Destination\" entries \"Saved Items Folder (within "
              "Folder)\" \"Saved Items Folder (on Desktop)\" \"Trash Folder\"",
              "press \"Move Items Now\"",
          });
        },
        [&] {
          // Move now leaves the dialog open and stores nothing.
          stillOpen = lines({"expect button \"OK\" visible"}) &&
                      quorvant->manager<FolderManager>()->folderSettings().empty();
          // Answering OK closes the dialog and stores the settings.
          lines({"answer \"OK\""});
        }});
  // Opens the dialog; the steps above play against it and close it before the call returns.
  quorvant->manager<FolderManager>()->manageSettingsOfFolderItem(item);
  EXPECT_TRUE(menuTab) << failed;
  EXPECT_TRUE(clicked) << failed;
  EXPECT_TRUE(pickedInMenu) << failed;
  EXPECT_TRUE(cleanUpTab) << failed;
  EXPECT_TRUE(stillOpen);
  auto stored = quorvant->manager<FolderManager>()->settingsForFolderItem(*item);
  // Stored values in this run: recents off, sort type 1 for Creation Date, order -1 for Oldest
  // First, manage files on at one minute, grouping 2 for Files First.
  EXPECT_FALSE(stored->includeRecentContentsInConfigurationMenu());
  EXPECT_EQ(stored->contentsSortType(), 1);
  EXPECT_EQ(stored->contentsSortOrder(), -1);
  EXPECT_TRUE(stored->manageFiles());
  EXPECT_EQ(stored->manageFilesThresholdMinutes(), 1);
  EXPECT_EQ(stored->contentsSortSegregation(), 2);
  // Only the OK answer is recorded, so pressing Move Items Now produced no answer event.
  EXPECT_EQ(platform::sim::SimEvents::shared().textsOfKind("dialog answered"),
            (std::vector<std::string>{"\"Manage Contents of Inbox\" \"OK\""}));
}

TEST_F(DialogScriptTest, FormsThatFindNothingFailAndSayWhatIsThere) {
  // With no dialog open yet, the line fails with a message saying so.
  EXPECT_TRUE(fails("set checkbox \"Manage Files\" on"));
  EXPECT_EQ(lastError, "set checkbox: no dialog of this program is open");
  // Expecting the button to be hidden passes while no dialog is open.
  EXPECT_TRUE(lines({"expect button \"OK\" hidden"}));
  bool done = false;
  play({[&] {
    EXPECT_TRUE(fails("set checkbox \"Manage Files\" on"));  // on the other tab
    // The failure lists the check boxes that the shown tab does have.
    EXPECT_NE(lastError.find("shows no check box \"Manage Files\" (check boxes: \"Include "
                             "Recents Section\""),
              std::string::npos)
        << lastError;
    EXPECT_TRUE(fails("choose popup button \"Sort Contents By\" \"Size\""));
    EXPECT_EQ(lastError,
              "choose popup button: \"Sort Contents By\" has no entry \"Size\" (entries: "
              "\"Name\", \"Modification Date\", \"Creation Date\")");
    EXPECT_TRUE(fails("choose tab \"General\""));
    EXPECT_EQ(lastError,
              "choose tab: the dialog \"Manage Contents of Inbox\" has no tab \"General\" "
              "(tabs: \"Menu\", \"Clean Up\")");
    EXPECT_TRUE(fails("press \"Move Items Now\""));  // hidden on this tab
    // These fail against the dialog's first state: the box is on, grouping is not Files First, the
    // entry list must match in full, and the button is hidden on the Menu tab.
    EXPECT_TRUE(fails("expect checkbox \"Include Recents Section\" off"));
    EXPECT_TRUE(fails("expect popup button \"Group Contents By\" \"Files First\""));
    EXPECT_TRUE(fails("expect popup button \"Sort Contents By\" entries \"Name\""));
    EXPECT_TRUE(fails("expect button \"Move Items Now\" visible"));
    done = true;
    // Cancel closes the dialog without storing anything, which the empty settings below confirm.
    lines({"answer \"Cancel\""});
  }});
  quorvant->manager<FolderManager>()->manageSettingsOfFolderItem(item);
  EXPECT_TRUE(done);
  EXPECT_TRUE(quorvant->manager<FolderManager>()->folderSettings().empty());
}

TEST_F(DialogScriptTest, MalformedDialogLinesAreRefused) {
  // Each malformed dialog line is paired with text its refusal must contain.
  expectRefused({
      {"set checkbox \"Manage Files\" maybe", "usage: set checkbox"},
      {"set \"Manage Files\" on", "usage: set checkbox"},
      {"choose tab", "usage: choose tab"},
      {"choose popup button \"Files Threshold\"", "usage: choose popup button"},
      {"choose popup \"Files Threshold\" \"1 Minute\"", "usage: choose popup button"},
      {"expect checkbox \"Manage Files\"", "usage: expect checkbox"},
      {"expect button \"OK\" shown", "usage: expect button"},
      {"expect popup button \"Files Threshold\"", "usage: expect popup"},
      {"expect popup button \"Files Threshold\" \"1 Minute\" \"5 Minutes\"", "usage: expect popup"},
      {"press OK", "usage: press"},
  });
  // The item's pop-up keeps its forms.
  for (const char* line : {"expect popup \"button\"", "expect popup none", "expect popup size 1 2",
                           "press 10 20", "press \"OK\""})
    EXPECT_TRUE(driver::parseDesktopScript(line, "s").ok()) << line;
}

}  // namespace

}  // namespace dialog_script_tests
