// The folder settings dialog: what each pop-up offers and under which
// values, how stored values show and come back, the Trash's own controls,
// the move-now button, the keys, and what the folder manager stores.
#include <gtest/gtest.h>

#include <filesystem>

#include "../AppFixture.h"
#include "FolderManager/FolderManager.h"
#include "FolderSettingsWindowController/FolderSettingsWindowController.h"
#include "Item/Files/FolderItem.h"
#include "platform/Application.h"
#include "platform/KeyCodes.h"
#include "platform/Paths.h"

namespace folder_settings_window_controller_tests {

using namespace platform;

namespace {

using Controller = FolderSettingsWindowController;

// Titles and tags of a pop-up's entries; a separator reads "-".
std::vector<std::pair<std::string, long>> entriesOf(const PopUpButton& popUp) {
  // A separator's title and tag are replaced by "-" and 0, so the expected tables do not depend on
  // them.
  std::vector<std::pair<std::string, long>> entries;
  for (const auto& item : popUp.itemArray())
    entries.emplace_back(item->isSeparatorItem() ? "-" : item->title(),
                         item->isSeparatorItem() ? 0 : item->tag());
  return entries;
}

using Entries = std::vector<std::pair<std::string, long>>;

// Every age pop-up must offer these entries in this order. Each tag is the age in minutes: for
// example, 1 Day is 1440 and 1 Year is 518400. Separators split the units.
const Entries kAges = {
    {"1 Minute", 1},
    {"5 Minutes", 5},
    {"15 Minutes", 15},
    {"30 Minutes", 30},
    {"-", 0},
    {"1 Hour", 60},
    {"2 Hours", 120},
    {"5 Hours", 300},
    {"8 Hours", 480},
    {"12 Hours", 720},
    {"-", 0},
    {"1 Day", 1440},
    {"2 Days", 2880},
    {"3 Days", 4320},
    {"5 Days", 7200},
    {"-", 0},
    {"1 Week", 10080},
    {"2 Weeks", 20160},
    {"3 Weeks", 30240},
    {"-", 0},
    {"1 Month", 43200},
    {"2 Months", 86400},
    {"3 Months", 129600},
    {"6 Months", 259200},
    {"-", 0},
    {"1 Year", 518400},
};

class FolderSettingsDialogTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    // The version string is set before launch so the dialogs built afterwards see it; an empty
    // string leaves the simulated system's version untouched.
    if (!systemVersion.empty())
      sim::SimWorkspace::shared().setOperatingSystemVersionString(systemVersion);
    launch();
    // The start-up notices go away first: they lie over the dialog.
    advance(7);
    // Creates the folder that open uses when no path is given.
    folder = homeDirectory() + "/Inbox";
    std::filesystem::create_directories(folder);
  }
  void TearDown() override {
    // Removes the main run loop's idle handler before the base teardown runs.
    RunLoop::main().setIdleHandler(nullptr);
    AppTest::TearDown();
  }
  std::shared_ptr<Controller> open(const FolderSettings& settings, int identifier = 0,
                                   const std::string& path = "") {
    // Every accepted dialog hands its edited record to this completion, so completed lists one
    // record per OK, in order. Cancel and Escape add nothing.
    return Controller::initWithFolderSettings(
        settings, path.empty() ? folder : path, identifier,
        [this](const std::shared_ptr<FolderSettings>& edited) { completed.push_back(edited); });
  }
  static std::shared_ptr<FolderSettings> defaults() {
    return FolderManager::makeDefaultSettings(true);
  }
  static void clickTab(const Controller& dialog, long index) {
    auto tabs = dialog.tabView();
    // The tab's centre is converted from tab-view to window coordinates and then to screen
    // coordinates, because the simulated input posts clicks in screen coordinates.
    const Rect tab = tabs->tabRectAtIndex(index);
    sim::SimInput::shared().postClick(
        tabs->window()->convertPointToScreen(tabs->convertPointToWindow({tab.midX(), tab.midY()})),
        false);
  }
  static void tapKey(std::uint16_t code) {
    sim::SimInput::shared().postKey(code, true);
    sim::SimInput::shared().postKey(code, false);
  }
  // Left empty here; a subclass sets it before calling SetUp.
  std::string systemVersion;
  std::string folder;
  std::vector<std::shared_ptr<FolderSettings>> completed;
};

TEST_F(FolderSettingsDialogTest, EachPopUpOffersItsEntriesUnderTheirValues) {
  // Entry order differs from tag order: Modification Date carries 2 but sits above Creation Date's
  // 1. Selection and storage therefore go by tag, not by position.
  auto dialog = open(*defaults());
  EXPECT_EQ(entriesOf(*dialog->sortContentsByPopUp()),
            (Entries{{"Name", 0}, {"Modification Date", 2}, {"Creation Date", 1}}));
  EXPECT_EQ(entriesOf(*dialog->orderContentsByPopUp()),
            (Entries{{"Ascending", -1}, {"Descending", 1}}));
  EXPECT_EQ(entriesOf(*dialog->groupContentsByPopUp()),
            (Entries{{"Files & Folders Combined", 1}, {"Files First", 2}, {"Folders First", 0}}));
  const Entries criteria = {
      {"Placed in Folder Date", 2}, {"Modification Date", 1}, {"Creation Date", 0}};
  const Entries destinations = {{"Saved Items Folder (within Folder)", 0},
                                {"Saved Items Folder (on Desktop)", 2},
                                {"Trash Folder", 1}};
  EXPECT_EQ(entriesOf(*dialog->filesCriterionPopUp()), criteria);
  EXPECT_EQ(entriesOf(*dialog->foldersCriterionPopUp()), criteria);
  EXPECT_EQ(entriesOf(*dialog->filesDestinationPopUp()), destinations);
  EXPECT_EQ(entriesOf(*dialog->foldersDestinationPopUp()), destinations);
  // All three age pop-ups, the Trash's one included, share the same table.
  for (const auto& popUp : {dialog->filesThresholdPopUp(), dialog->foldersThresholdPopUp(),
                            dialog->trashThresholdPopUp()})
    EXPECT_EQ(entriesOf(*popUp), kAges);
  // The defaults as shown.
  EXPECT_EQ(dialog->sortContentsByPopUp()->titleOfSelectedItem(), "Name");
  EXPECT_EQ(dialog->orderContentsByPopUp()->titleOfSelectedItem(), "Ascending");
  EXPECT_EQ(dialog->groupContentsByPopUp()->titleOfSelectedItem(), "Files & Folders Combined");
  EXPECT_EQ(dialog->filesThresholdPopUp()->titleOfSelectedItem(), "5 Days");
  EXPECT_EQ(dialog->filesCriterionPopUp()->titleOfSelectedItem(), "Placed in Folder Date");
  EXPECT_TRUE(dialog->includeRecentsSection()->isOn());
  EXPECT_TRUE(dialog->excludeTaggedItems()->isOn());
  EXPECT_FALSE(dialog->manageFiles()->isOn());
  // The Desktop's items are never saved within the Desktop itself.
  auto desktop = open(*defaults(), Controller::kDesktopFolderIdentifier);
  // On the Desktop the within-folder destination (tag 0) is left out, so only tags 2 and 1 remain.
  EXPECT_EQ(entriesOf(*desktop->filesDestinationPopUp()),
            (Entries{{"Saved Items Folder (on Desktop)", 2}, {"Trash Folder", 1}}));
  EXPECT_EQ(entriesOf(*desktop->foldersDestinationPopUp()),
            (Entries{{"Saved Items Folder (on Desktop)", 2}, {"Trash Folder", 1}}));
  EXPECT_TRUE(desktop->isDesktopFolder());
  EXPECT_FALSE(desktop->isTrashFolder());
}

TEST_F(FolderSettingsDialogTest, AValueNoEntryHasShowsTheFirstEntryWhichOKStores) {
  auto stored = defaults();
  // None of these values has an entry: 7 and -3 are not tags, 7201 is not a listed age, 3 is not
  // an offered destination and 9 is not a criterion.
  stored->setContentsSortType(7);
  stored->setContentsSortSegregation(-3);
  stored->setManageFilesThresholdMinutes(7201);
  stored->setManageFoldersDestination(3);
  stored->setManageFilesCriterion(9);
  auto dialog = open(*stored);
  EXPECT_EQ(dialog->sortContentsByPopUp()->titleOfSelectedItem(), "Name");
  EXPECT_EQ(dialog->groupContentsByPopUp()->titleOfSelectedItem(), "Files & Folders Combined");
  // A value with no entry selects the first entry, so the age shows 1 Minute rather than the
  // nearest age, 5 Days.
  EXPECT_EQ(dialog->filesThresholdPopUp()->titleOfSelectedItem(), "1 Minute");
  dialog->okButtonPressed();
  ASSERT_EQ(completed.size(), 1u);
  // OK stores the tags of what is shown, which is the first entry of each pop-up: 0 for Name, 1
  // for Combined, 1 minute, destination 0 and criterion 2.
  EXPECT_EQ(completed[0]->contentsSortType(), 0);
  EXPECT_EQ(completed[0]->contentsSortSegregation(), 1);
  EXPECT_EQ(completed[0]->manageFilesThresholdMinutes(), 1);
  EXPECT_EQ(completed[0]->manageFoldersDestination(), 0);
  EXPECT_EQ(completed[0]->manageFilesCriterion(), 2);
  // What the dialog was handed stays as it was.
  EXPECT_EQ(stored->contentsSortType(), 7);
  // On the Desktop a stored destination 0 shows and stores "on Desktop".
  auto desktop = open(*defaults(), Controller::kDesktopFolderIdentifier);
  // A stored 0 has no entry on the Desktop, so the first entry, tag 2, shows and is stored for
  // both files and folders.
  EXPECT_EQ(desktop->filesDestinationPopUp()->titleOfSelectedItem(),
            "Saved Items Folder (on Desktop)");
  desktop->okButtonPressed();
  ASSERT_EQ(completed.size(), 2u);
  EXPECT_EQ(completed[1]->manageFilesDestination(), 2);
  EXPECT_EQ(completed[1]->manageFoldersDestination(), 2);
}

TEST_F(FolderSettingsDialogTest, OKStoresWhatTheControlsShow) {
  auto dialog = open(*defaults());
  // The check boxes are toggled away from their defaults: Manage Files on, the All Contents
  // section off and notifying off.
  dialog->manageFiles()->performClick();
  dialog->includeAllContentsSection()->performClick();
  dialog->notifyWhenMovingButton()->performClick();
  dialog->filesThresholdPopUp()->chooseItem(dialog->filesThresholdPopUp()->itemAtIndex(0));
  dialog->foldersThresholdPopUp()->selectItemWithTitle("1 Year");
  dialog->filesDestinationPopUp()->selectItemWithTitle("Trash Folder");
  dialog->foldersCriterionPopUp()->selectItemWithTitle("Creation Date");
  dialog->groupContentsByPopUp()->selectItemWithTitle("Folders First");
  dialog->orderContentsByPopUp()->selectItemWithTitle("Descending");
  dialog->okButtonPressed();
  dialog->okButtonPressed();  // closed already: no second call
  ASSERT_EQ(completed.size(), 1u);
  const FolderSettings& s = *completed[0];
  EXPECT_TRUE(s.manageFiles());
  EXPECT_FALSE(s.manageFolders());
  EXPECT_FALSE(s.includeAllContentsInConfigurationMenu());
  EXPECT_TRUE(s.includeRecentContentsInConfigurationMenu());
  EXPECT_FALSE(s.notifyWhenMovingItems());
  EXPECT_EQ(s.manageFilesThresholdMinutes(), 1);
  EXPECT_EQ(s.manageFoldersThresholdMinutes(), 518400);
  EXPECT_EQ(s.manageFilesDestination(), 1);
  EXPECT_EQ(s.manageFoldersCriterion(), 0);
  // Folders First carries tag 0 and Descending tag 1, as the entries test lists.
  EXPECT_EQ(s.contentsSortSegregation(), 0);
  EXPECT_EQ(s.contentsSortOrder(), 1);
  // Controls left alone keep the values they were opened with: tagged items stay excluded and
  // labelled items stay included.
  EXPECT_TRUE(s.manageExcludeTaggedItems());
  EXPECT_FALSE(s.manageExcludeLabelledItems());
}

TEST_F(FolderSettingsDialogTest, ASortChangeRetitlesTheOrderAndKeepsItsValue) {
  // Both stored orders are tried, so a kept value cannot come from a default selection.
  for (const std::int32_t order : {-1, 1}) {
    auto stored = defaults();
    stored->setContentsSortOrder(order);
    auto dialog = open(*stored);
    auto sort = dialog->sortContentsByPopUp();
    // Choosing Creation Date (tag 1) retitles the order entries but keeps their tags -1 and 1, so
    // the selected tag still equals the stored order. The dialog's live record already holds sort
    // type 1.
    sort->chooseItem(sort->itemAtIndex(2));  // "Creation Date", as the user picks it
    EXPECT_EQ(entriesOf(*dialog->orderContentsByPopUp()),
              (Entries{{"Oldest First", -1}, {"Youngest First", 1}}));
    EXPECT_EQ(dialog->orderContentsByPopUp()->selectedTag(), order);
    EXPECT_EQ(dialog->folderSettings()->contentsSortType(), 1);
    // Choosing Name again brings back the original titles with the same selection.
    sort->chooseItem(sort->itemAtIndex(0));
    EXPECT_EQ(dialog->orderContentsByPopUp()->titleOfSelectedItem(),
              order == -1 ? "Ascending" : "Descending");
  }
}

TEST_F(FolderSettingsDialogTest, MoveNowShowsOnTheCleanUpTabOnlyAndNeverForTheTrash) {
  auto dialog = open(*defaults());
  // Centring puts the window on screen, so simulated clicks at the tab centres land on it.
  dialog->window()->center();
  EXPECT_EQ(dialog->tabView()->selectedTabViewItem()->label(), "Menu");
  EXPECT_TRUE(dialog->moveItemsNowButton()->isHidden());
  EXPECT_FALSE(dialog->folderContainerView()->isHidden());
  EXPECT_TRUE(dialog->trashContainerView()->isHidden());
  // Tab index 1 has identifier "2". The move-now button shows only while that tab is selected, and
  // returning to Menu hides it again.
  clickTab(*dialog, 1);
  EXPECT_EQ(dialog->tabView()->selectedTabViewItem()->identifier(), "2");
  EXPECT_EQ(dialog->tabView()->selectedTabViewItem()->label(), "Clean Up");
  EXPECT_FALSE(dialog->moveItemsNowButton()->isHidden());
  clickTab(*dialog, 0);
  EXPECT_TRUE(dialog->moveItemsNowButton()->isHidden());
  dialog->window()->orderOut();

  // The Trash identifier swaps the folder controls for the Trash controls. The move-now button
  // stays hidden on either tab, which is checked by clicking tabs 1, 0 and 1 in turn.
  auto trash = open(*defaults(), Controller::kTrashFolderIdentifier, homeDirectory() + "/.Trash");
  trash->window()->center();
  EXPECT_TRUE(trash->folderContainerView()->isHidden());
  EXPECT_FALSE(trash->trashContainerView()->isHidden());
  for (long tab : {1, 0, 1}) {
    clickTab(*trash, tab);
    EXPECT_TRUE(trash->moveItemsNowButton()->isHidden()) << tab;
  }
}

TEST_F(FolderSettingsDialogTest, TheTrashStoresDeletionByTheChosenAgeSilently) {
  auto stored = defaults();
  // 30240 minutes is 3 weeks and shows as such; the Trash does not keep the labelled-items
  // exclusion set here.
  stored->setManageFilesThresholdMinutes(30240);
  stored->setManageExcludeLabelledItems(true);
  auto trash = open(*stored, Controller::kTrashFolderIdentifier, homeDirectory() + "/.Trash");
  EXPECT_EQ(trash->trashThresholdPopUp()->titleOfSelectedItem(), "3 Weeks");
  EXPECT_FALSE(trash->deleteItems()->isOn());
  // Turning delete on and picking 1 Week yields a record that manages both files and folders. It
  // has destination 3, both thresholds at 10080, criterion 2, no exclusions and no notice,
  // overriding what the stored record held.
  trash->deleteItems()->performClick();
  trash->trashThresholdPopUp()->selectItemWithTitle("1 Week");
  trash->okButtonPressed();
  ASSERT_EQ(completed.size(), 1u);
  const FolderSettings& s = *completed[0];
  EXPECT_TRUE(s.manageFiles());
  EXPECT_TRUE(s.manageFolders());
  EXPECT_EQ(s.manageFilesDestination(), 3);
  EXPECT_EQ(s.manageFoldersDestination(), 3);
  EXPECT_EQ(s.manageFilesThresholdMinutes(), 10080);
  EXPECT_EQ(s.manageFoldersThresholdMinutes(), 10080);
  EXPECT_EQ(s.manageFilesCriterion(), 2);
  EXPECT_EQ(s.manageFoldersCriterion(), 2);
  EXPECT_FALSE(s.manageExcludeLabelledItems());
  EXPECT_FALSE(s.manageExcludeTaggedItems());
  EXPECT_FALSE(s.notifyWhenMovingItems());
  // The sections and sorting still come from their controls.
  EXPECT_TRUE(s.includeRecentContentsInConfigurationMenu());
  EXPECT_EQ(s.contentsSortOrder(), -1);
}

TEST_F(FolderSettingsDialogTest, ReturnAndEnterAcceptEscapeCancelsOtherKeysDoNothing) {
  struct Case {
    std::uint16_t key;
    bool accepts;
  };
  // Return and keypad Enter accept, so one record reaches the completion; Escape closes the dialog
  // without one.
  for (const Case c :
       {Case{kVK_Return, true}, Case{kVK_ANSI_KeypadEnter, true}, Case{kVK_Escape, false}}) {
    completed.clear();
    auto dialog = open(*defaults());
    // Starts at -1 so a step that never ran shows up as a failure.
    long long level = -1;
    bool openAfterOtherKey = false;
    // play runs these steps in turn while the modal loop runs. The first records the interaction
    // level inside the modal run and taps A and space. The second checks that the dialog stayed
    // open, then taps the case's key.
    play({[&] {
            level = delegate->userInteractionLevel();
            tapKey(kVK_ANSI_A);
            tapKey(kVK_Space);
          },
          [&] {
            openAfterOtherKey = dialog->window()->isVisible();
            tapKey(c.key);
          }});
    // runModal returns once a key closes the window, and by then the interaction level is back to
    // 0.
    dialog->runModal();
    EXPECT_TRUE(openAfterOtherKey) << c.key;
    EXPECT_EQ(level, 1) << c.key;
    EXPECT_EQ(delegate->userInteractionLevel(), 0) << c.key;
    EXPECT_FALSE(dialog->window()->isVisible()) << c.key;
    EXPECT_EQ(completed.size(), c.accepts ? 1u : 0u) << c.key;
  }
}

// The manager's side: it runs the dialog on the folder's record and stores
// what OK hands back; move now and Cancel store nothing.
template <class T>
std::shared_ptr<T> controlLabelled(const std::shared_ptr<View>& view, const std::string& label) {
  // Searches depth-first, testing the view itself before its subviews in order. Returns the first
  // view of type T whose accessibility label matches, or null.
  if (!view) return nullptr;
  if (auto control = std::dynamic_pointer_cast<T>(view);
      control && control->accessibilityLabel() == label)
    return control;
  for (const auto& child : view->subviews())
    if (auto found = controlLabelled<T>(child, label)) return found;
  return nullptr;
}

void clickView(const View& view) {
  // Converts the view's bounds through window coordinates to screen coordinates, because clicks
  // are posted on screen. The click point is 7 points inside the left edge, at mid-height.
  const Rect frame = view.window()->convertRectToScreen(view.convertRectToWindow(view.bounds()));
  sim::SimInput::shared().postClick({frame.minX() + 7, frame.midY()}, false);
}

TEST_F(FolderSettingsDialogTest, TheManagerStoresWhatOKReturnsAndNothingElse) {
  // Here the manager opens the dialog itself, so the steps reach it only as the application's
  // modal window and find its controls by accessibility label.
  auto manager = quorvant->manager<FolderManager>();
  auto item = FolderItem::itemWithFrame(Rect(0, 0, 64, 64), std::nullopt, folder);
  std::string title;
  bool openAfterMoveNow = false;
  auto modal = [] { return Application::shared().modalWindow(); };
  // Move now, then Cancel: nothing stored.
  play({[&] {
          // The first step records the window title and clicks the second tab of each tab view in
          // the window: the Clean Up tab, where move-now shows.
          title = modal()->title();
          for (const auto& view : modal()->contentView()->subviews())
            if (auto tabs = std::dynamic_pointer_cast<TabView>(view)) {
              const Rect tab = tabs->tabRectAtIndex(1);
              sim::SimInput::shared().postClick(
                  modal()->convertPointToScreen(
                      tabs->convertPointToWindow({tab.midX(), tab.midY()})),
                  false);
            }
        },
        [&] {
          // Turns Manage Files on and queues the Move Items Now answer. The next step finds the
          // dialog still modal, and Cancel then closes it with nothing stored and no error shown.
          clickView(*controlLabelled<CheckBox>(modal()->contentView(), "Manage Files"));
          sim::SimInput::shared().queueAnswer("Move Items Now");
        },
        [&] {
          openAfterMoveNow = modal() != nullptr;
          sim::SimInput::shared().queueAnswer("Cancel");
        }});
  manager->manageSettingsOfFolderItem(item);
  EXPECT_EQ(title, "Manage Contents of Inbox");
  EXPECT_TRUE(openAfterMoveNow);
  EXPECT_TRUE(manager->folderSettings().empty());
  EXPECT_TRUE(sim::SimEvents::shared().textsOfKind("error").empty());

  // OK with a change: stored under the folder's path.
  play({[&] {
          // Switching the All Contents section off and pressing OK stores a record under the
          // folder's path, and settingsForFolderItem then returns that same object.
          clickView(
              *controlLabelled<CheckBox>(modal()->contentView(), "Include All Contents Section"));
        },
        [&] { sim::SimInput::shared().queueAnswer("OK"); }});
  manager->manageSettingsOfFolderItem(item);
  ASSERT_EQ(manager->folderSettings().count(folder), 1u);
  auto stored = manager->folderSettings().at(folder);
  EXPECT_FALSE(stored->includeAllContentsInConfigurationMenu());
  EXPECT_EQ(manager->settingsForFolderItem(*item), stored);

  // OK after changing it back: the folder's entry goes.
  play({[&] {
          // Switching it back makes the result equal to the defaults, so OK removes the folder's
          // entry. The earlier record still holds its off value, because OK hands back a new
          // record rather than editing the old one.
          clickView(
              *controlLabelled<CheckBox>(modal()->contentView(), "Include All Contents Section"));
        },
        [&] { sim::SimInput::shared().queueAnswer("OK"); }});
  manager->manageSettingsOfFolderItem(item);
  EXPECT_TRUE(manager->folderSettings().empty());
  EXPECT_FALSE(stored->includeAllContentsInConfigurationMenu());  // never changed in place
}

}  // namespace

namespace {

class FolderSettingsDialogBeforeYosemiteTest : public FolderSettingsDialogTest {
 protected:
  void SetUp() override {
    // Set before the base SetUp, which applies it before launch, so every dialog in these tests
    // sees this older system.
    systemVersion = "Version 10.9.5 (Build 13F1911)";
    FolderSettingsDialogTest::SetUp();
  }
};

// Without a placed-in-folder date a stored criterion 2 shows, and stores,
// the modification date; the Trash ages by creation date.
TEST_F(FolderSettingsDialogBeforeYosemiteTest, TheCriteriaLackThePlacedInFolderDate) {
  auto stored = defaults();
  stored->setManageFilesCriterion(2);
  stored->setManageFoldersCriterion(2);
  auto dialog = open(*stored);
  // Criterion 2 has no entry here, so the first entry, Modification Date with tag 1, shows and OK
  // stores 1. The Trash dialog on the same record stores 0.
  EXPECT_EQ(entriesOf(*dialog->filesCriterionPopUp()),
            (Entries{{"Modification Date", 1}, {"Creation Date", 0}}));
  EXPECT_EQ(dialog->foldersCriterionPopUp()->titleOfSelectedItem(), "Modification Date");
  dialog->okButtonPressed();
  auto trash = open(*stored, Controller::kTrashFolderIdentifier, homeDirectory() + "/.Trash");
  trash->okButtonPressed();
  ASSERT_EQ(completed.size(), 2u);
  EXPECT_EQ(completed[0]->manageFilesCriterion(), 1);
  EXPECT_EQ(completed[0]->manageFoldersCriterion(), 1);
  EXPECT_EQ(completed[1]->manageFilesCriterion(), 0);
  EXPECT_EQ(completed[1]->manageFoldersCriterion(), 0);
}

}  // namespace

}  // namespace folder_settings_window_controller_tests
