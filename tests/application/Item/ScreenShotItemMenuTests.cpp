// The screen shot item's configure menu: its entries by destinations and
// folder, the thumbnails newest first, the keys over a highlighted
// thumbnail, and the pop-up's text and width.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "DropboxManager/DropboxManager.h"
#include "Item/Custom/ScreenShotItem.h"
#include "ItemFixture.h"
#include "common/Settings.h"
#include "platform/FileManager.h"
#include "platform/Image.h"
#include "platform/KeyCodes.h"
#include "platform/Menu.h"
#include "platform/Pasteboard.h"
#include "platform/ScreenCapture.h"
#include "platform/TextView.h"
#include "platform/sim/SimMenus.h"

namespace screen_shot_item_menu_tests {

namespace fs = std::filesystem;
using platform::sim::SimEvents;

namespace {

using Titles = std::vector<std::string>;

// Builds screen shot items for the menu tests and drives the simulated menu: whileShown queues
// actions to run while a pop-up menu is tracking, and pointAt makes one of them move the pointer
// onto an entry.
class ScreenShotMenuTest : public ItemTest {
 protected:
  void TearDown() override {
    // Clears any idle handler a played sequence left on the main run loop, so it cannot fire
    // during a later test.
    platform::RunLoop::main().setIdleHandler(nullptr);
    ItemTest::TearDown();
  }
  std::shared_ptr<ScreenShotItem> item(std::int32_t destinations,
                                       std::optional<std::string> folder) {
    // Starts from a copy of the default configuration and changes only the destination bits and
    // the folder; the name "Shot" is what the menu titles quote, as in "Configure Shot...".
    auto made = ScreenShotItem::itemWithFrame(kFrame);
    auto configuration = made->configuration()->copy();
    configuration->setDestinations(destinations);
    configuration->setFolderPath(folder);
    made->setName("Shot");
    made->setConfiguration(configuration, false);
    return made;
  }
  static Titles titles(const std::vector<std::shared_ptr<platform::MenuItem>>& entries) {
    Titles out;
    // Separators become "-", so an expected list can show exactly where they sit among the titles.
    for (const auto& e : entries) out.push_back(e->isSeparatorItem() ? "-" : e->title());
    return out;
  }
  // A picture file of that size, last modified `age` seconds ago.
  std::string shot(const std::string& path, double width, double height, double age) {
    auto image = platform::Image::make(platform::Size{width, height});
    EXPECT_TRUE(platform::writeImageFile(*image, platform::CaptureFormat::PNG, path));
    // Backdates the modification time, which the thumbnail order is checked against; the age is
    // cut to whole seconds.
    fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::seconds(long(age)));
    return path;
  }
  std::shared_ptr<platform::Menu> menuOf(ScreenShotItem& shotItem) {
    auto menu = platform::Menu::make();
    // settle runs the pending work, so the screen shots submenu is filled before the caller
    // inspects it.
    for (const auto& e : shotItem.configureMenuItems()) menu->addItem(e);
    settle();
    return menu;
  }
  void whileShown(const std::shared_ptr<platform::Menu>& menu,
                  std::vector<std::function<void()>> acts) {
    // The two Escapes are queued after the caller's actions, so the pop-up below, which blocks
    // while it tracks, is closed once they have all run.
    acts.push_back([] { key(platform::kVK_Escape); });
    acts.push_back([] { key(platform::kVK_Escape); });
    play(std::move(acts));
    // play only queues the actions; they run from inside this blocking call while the menu is
    // tracking.
    menu->popUpMenuPositioningItem(nullptr, {200, 200}, nullptr);
  }
  static std::function<void()> pointAt(const std::shared_ptr<platform::MenuItem>& entry) {
    return [entry] {
      // Moves the pointer to the centre of the entry's frame on screen; the action fails if the
      // entry is not shown.
      auto frame = platform::sim::SimMenus::shared().globalFrameOfItem(*entry);
      ASSERT_TRUE(frame);
      platform::sim::SimInput::shared().postMouseMove({frame->midX(), frame->midY()});
    };
  }
};

TEST_F(ScreenShotMenuTest, EntriesFollowTheFolderBitAndTheFolder) {
  const std::string empty = makeFolder("Empty");
  const std::string dots = makeFolder("Dots");
  // A hidden file is the only thing in the Dots folder.
  makeFile("Dots/.DS_Store");
  // Bit 1 alone gives no folder entries, even for a folder with a file in it. 9 adds the folder
  // bit 8, and the open entry then names the folder's last path component whether it exists or
  // not. The screen shots entries appear only for a folder that exists and holds at least one
  // entry, counting hidden files.
  struct Case {
    std::int32_t destinations;
    std::optional<std::string> folder;
    Titles head;  // before the base entries
    bool screenShots;
  } cases[] = {
      {1, dots, {"Configure Shot...", "-"}, false},
      {9, empty, {"Configure Shot...", "-", "Open Empty Folder...", "-"}, false},
      {9, home + "/Missing", {"Configure Shot...", "-", "Open Missing Folder...", "-"}, false},
      {9, dots,
       {"Configure Shot...", "-", "Open Dots Folder...", "Open Screen Shots in New Tab Row...",
        "-", "Screen Shots", "-"},
       true},
  };
  for (const auto& c : cases) {
    auto shotItem = item(c.destinations, c.folder);
    auto entries = shotItem->configureMenuItems();
    auto shown = titles(entries);
    // Only the head is compared; the base entries that follow it are not checked here.
    ASSERT_GE(shown.size(), c.head.size());
    EXPECT_EQ(Titles(shown.begin(), shown.begin() + c.head.size()), c.head);
    EXPECT_EQ(static_cast<bool>(shotItem->screenShotsMenuItem()), c.screenShots);
    if (!c.screenShots) continue;
    auto shots = shotItem->screenShotsMenuItem();
    // The entry carries tag 1, and its submenu does not autoenable, so the enabled state of each
    // thumbnail is left to the item.
    EXPECT_EQ(shots->tag(), 1);
    EXPECT_FALSE(shots->submenu()->autoenablesItems());
    settle();
    // A hidden file yields no thumbnail, so the submenu stays empty even after settle.
    EXPECT_EQ(shots->submenu()->numberOfItems(), 0);  // only a hidden file
  }
}

// Each expected size is the picture scaled down to fit within 256, plus 20 on the height: 600x300
// becomes 256x128 and then 256x148, 100x400 becomes 64x256 and then 64x276, and 50x30 is not
// scaled and becomes 50x50.
TEST_F(ScreenShotMenuTest, ThumbnailsAreNewestFirstAndSkipWhatIsNoPicture) {
  installApplication("com.apple.Preview", "Preview");
  const std::string folder = makeFolder("Shots");
  const std::string oldest = shot(folder + "/a.png", 600, 300, 300);
  const std::string newest = shot(folder + "/b.png", 100, 400, 10);
  const std::string middle = shot(folder + "/c.png", 50, 30, 100);
  // The 9x40 picture, the .png that holds only text, and the link are all expected to be left out,
  // which leaves three thumbnails.
  shot(folder + "/tiny.png", 9, 40, 5);
  makeFile("Shots/notes.png", "not a picture");
  // A symbolic link to the oldest picture must not add it a second time.
  fs::create_symlink(oldest, folder + "/link.png");
  auto shotItem = item(8, folder);
  auto menu = menuOf(*shotItem);
  auto shots = shotItem->screenShotsMenuItem();
  ASSERT_TRUE(shots);
  const auto& thumbnails = shots->submenu()->items();
  ASSERT_EQ(thumbnails.size(), 3u);
  const std::string paths[] = {newest, middle, oldest};
  const platform::Size sizes[] = {{64, 276}, {50, 50}, {256, 148}};
  for (int i = 0; i < 3; ++i) {
    // The represented object is the shot's path as a string; any_cast throws on any other type,
    // which fails the test.
    EXPECT_EQ(std::any_cast<std::string>(thumbnails[i]->representedObject()), paths[i]);
    EXPECT_EQ(thumbnails[i]->tag(), 2);
    EXPECT_EQ(thumbnails[i]->title(), "");
    ASSERT_TRUE(thumbnails[i]->image());
    EXPECT_EQ(thumbnails[i]->image()->size(), sizes[i]) << i;
    // Each thumbnail has its own submenu of actions, and the viewer entry takes the name of the
    // installed Preview application.
    EXPECT_EQ(titles(thumbnails[i]->submenu()->items()),
              (Titles{"Copy to Clipboard...", "Open in Preview...", "Move to Desktop...",
                      "Move to Trash...", "Show in Finder...", "Share via Email..."}));
  }
}

TEST_F(ScreenShotMenuTest, ClosingTheMenuStopsTheThumbnails) {
  const std::string folder = makeFolder("Shots");
  for (int i = 0; i < 5; ++i) shot(folder + "/s" + std::to_string(i) + ".png", 40, 40, i);
  auto shotItem = item(8, folder);
  auto entries = shotItem->configureMenuItems();
  auto submenu = shotItem->screenShotsMenuItem()->submenu();
  // Called before any settle, so the thumbnails that configureMenuItems scheduled never reach the
  // submenu, and the item drops its screen shots entry.
  shotItem->menuTrackingDidFinish(platform::Menu::make());
  settle();
  EXPECT_FALSE(shotItem->screenShotsMenuItem());
  EXPECT_EQ(submenu->numberOfItems(), 0);
}

TEST_F(ScreenShotMenuTest, LeftShiftTrashesOnceAndLeftOptionCopiesOnce) {
  installApplication("com.apple.Preview", "Preview");
  const std::string folder = makeFolder("Shots");
  const std::string first = shot(folder + "/one.png", 40, 40, 10);
  auto shotItem = item(8, folder);
  auto menu = menuOf(*shotItem);
  auto shots = shotItem->screenShotsMenuItem();
  ASSERT_EQ(shots->submenu()->numberOfItems(), 1);
  auto thumbnail = shots->submenu()->itemAtIndex(0);
  auto& input = platform::sim::SimInput::shared();
  auto hold = [&](std::vector<std::uint16_t> keys) {
    // Each hold presses the keys, lets the item poll them twice through menuTrackingIsContinuing
    // while the thumbnail is highlighted, and then releases them.
    return [&input, this, keys, menu, shotItem] {
      for (auto k : keys) input.postKey(k, true);
      shotItem->menuTrackingIsContinuing(menu);
      shotItem->menuTrackingIsContinuing(menu);
      for (auto k : keys) input.postKey(k, false);
    };
  };
  // -1 means the action that reads the value never ran.
  long afterRight = -1, afterShiftCommand = -1, afterOption = -1;
  bool existedAfterOption = false;
  std::vector<std::string> typesAfterOption;
  // The pointer first opens the screen shots submenu and then highlights the one thumbnail, so
  // every later key acts on that thumbnail.
  whileShown(menu, {pointAt(shots), pointAt(thumbnail),
                    hold({platform::kVK_RightShift}), [&] { afterRight = thumbnail->tag(); },
                    hold({platform::kVK_Shift, platform::kVK_Command}),
                    [&] { afterShiftCommand = thumbnail->tag(); },
                    hold({platform::kVK_Option}),
                    [&] {
                      afterOption = thumbnail->tag();
                      existedAfterOption = fs::exists(first);
                      typesAfterOption = platform::Pasteboard::general()->types();
                    },
                    hold({platform::kVK_Shift})});
  // Right Shift alone leaves the tag at 2.
  EXPECT_EQ(afterRight, 2);
  // Shift held together with Command adds nothing either.
  EXPECT_EQ(afterShiftCommand, 2);
  // Left Option adds 4 and copies the picture as PNG, while the file stays where it is.
  EXPECT_EQ(afterOption, 2 | 4);
  EXPECT_TRUE(existedAfterOption);
  EXPECT_EQ(typesAfterOption, std::vector<std::string>{"public.png"});
  // The final left Shift adds 8, moves the file to the Trash, disables the thumbnail and removes
  // its submenu; each key acts only once.
  EXPECT_EQ(thumbnail->tag(), 2 | 4 | 8);
  EXPECT_FALSE(thumbnail->isEnabled());
  EXPECT_FALSE(thumbnail->submenu());
  EXPECT_FALSE(fs::exists(first));
  // The notices show only after the run loop has advanced.
  advance(0.1);
  EXPECT_EQ(SimEvents::shared().textsOfKind("notice"),
            (std::vector<std::string>{"Copied to System Clipboard", "Successfully Moved to Trash"}));
}

TEST_F(ScreenShotMenuTest, MoveToDropboxIsOfferedOnlyWithTheSettingAFolderAndAShotOutsideIt) {
  installApplication("com.apple.Preview", "Preview");
  const std::string cloud = makeFolder("Dropbox");
  const std::string outside = shot(makeFolder("Shots") + "/one.png", 40, 40, 10);
  const std::string inside = shot(cloud + "/two.png", 40, 40, 10);
  const Titles base = {"Copy to Clipboard...", "Open in Preview...", "Move to Desktop...",
                       "Move to Trash...",     "Show in Finder...",  "Share via Email..."};
  Titles offered = base;
  offered.insert(offered.end(), {"-", "Move to Dropbox"});
  struct Case {
    bool setting;
    std::optional<std::string> folder;
    std::string path;
    bool shown;
  } cases[] = {
      {false, cloud, outside, false},
      {true, std::nullopt, outside, false},
      {true, cloud, inside, false},
      {true, cloud, outside, true},
  };
  // One item serves every case; only the setting and the Dropbox folder change between them, and
  // both are read each time a menu is built.
  auto shotItem = item(8, home + "/Shots");
  for (const auto& c : cases) {
    quorvant->settings()->setIncludeDropBoxConfigureMenuOptions(c.setting);
    quorvant->dropboxManager()->setDropboxFolderPath(c.folder);
    auto menu = shotItem->menuForScreenShotAtPath(c.path);
    // The entry is offered only with the setting on, a folder set, and a shot that is not already
    // inside that folder.
    EXPECT_EQ(titles(menu->items()), c.shown ? offered : base) << c.setting << " " << c.path;
  }
  // Chosen, it moves the shot into the cloud folder.
  auto menu = shotItem->menuForScreenShotAtPath(outside);
  auto entry = menu->itemWithTitle("Move to Dropbox");
  ASSERT_TRUE(entry);
  // Calls the entry's action directly, as choosing it from the menu would.
  entry->action()(entry);
  EXPECT_FALSE(fs::exists(outside));
  EXPECT_TRUE(fs::exists(cloud + "/one.png"));
}

// Each entry of a shot's submenu acts on that shot and says what happened.
TEST_F(ScreenShotMenuTest, EachShotEntryActsOnItsShot) {
  installApplication("com.apple.Preview", "Preview");
  const std::string folder = makeFolder("Shots");
  makeFolder("Desktop");
  // A file already on the Desktop with the same name as one shot, so that shot's move must refuse
  // to replace it.
  makeFile("Desktop/taken.png", "the user's own");
  struct Case {
    std::string title;
    std::string file;         // the shot's name in the folder
    std::string answer;       // to the question, when one is asked
    std::string landedAt;     // where the shot is afterwards, from home; empty: left in place
    std::string eventKind;    // an event the desktop saw, and its text
    std::string eventText;
    std::vector<std::string> notices;
  } cases[] = {
      {"Copy to Clipboard...", "a.png", "", "", "", "", {"Copied to System Clipboard"}},
      {"Open in Preview...", "b.png", "", "", "open", folder + "/b.png with Preview", {}},
      {"Move to Desktop...", "c.png", "", "Desktop/c.png", "", "", {}},
      // A file of that name on the Desktop is never replaced.
      {"Move to Desktop...", "taken.png", "", "", "", "",
       {"taken.png count not be moved to the Desktop"}},
      {"Move to Trash...", "d.png", "Move to Trash", ".Trash/d.png", "alert", "Move to Trash?",
       {"Successfully Moved to Trash"}},
      {"Move to Trash...", "e.png", "Cancel", "", "alert", "Move to Trash?", {}},
      {"Show in Finder...", "f.png", "", "", "reveal", folder + "/f.png", {}},
      {"Share via Email...", "g.png", "", "", "mail", "", {}},
  };
  auto shotItem = item(8, folder);
  for (const auto& c : cases) {
    // Events and the clipboard are cleared for each case, so its checks see only what that case
    // did.
    SimEvents::shared().clear();
    platform::Pasteboard::general()->clearContents();
    // A fresh 40x30 shot, ten seconds old, is written for each case.
    const std::string path = shot(folder + "/" + c.file, 40, 30, 10);
    // The queued answer replies to the alert that the trash entry raises; "Cancel" leaves the file
    // where it is.
    if (!c.answer.empty()) platform::sim::SimInput::shared().queueAnswer(c.answer);
    auto menu = shotItem->menuForScreenShotAtPath(path);
    auto entry = menu->itemWithTitle(c.title);
    ASSERT_TRUE(entry) << c.title;
    entry->action()(entry);
    // Lets notices and other events appear before they are checked.
    advance(0.1);
    const std::string where = c.title + " " + c.file;
    // A shot that stays put still exists at its path; a moved one no longer does.
    EXPECT_EQ(fs::exists(path), c.landedAt.empty()) << where;
    if (!c.landedAt.empty()) {
      EXPECT_TRUE(fs::exists(home + "/" + c.landedAt)) << where;
    }
    // Only the first event of the case's kind is compared, and only when an expected text is
    // given.
    if (!c.eventKind.empty()) {
      const auto seen = SimEvents::shared().textsOfKind(c.eventKind);
      ASSERT_FALSE(seen.empty()) << where;
      if (!c.eventText.empty()) {
        EXPECT_EQ(seen.front(), c.eventText) << where;
      }
    }
    EXPECT_EQ(SimEvents::shared().textsOfKind("notice"), c.notices) << where;
    const bool copied = c.title == "Copy to Clipboard...";
    // Only the copy entry leaves data on the clipboard, and only as PNG.
    EXPECT_EQ(platform::Pasteboard::general()->types(),
              copied ? std::vector<std::string>{"public.png"} : std::vector<std::string>{})
        << where;
  }
  // The Desktop's own file is as it was.
  std::ifstream kept(home + "/Desktop/taken.png");
  // getline reads the first line, which must still be the user's own text.
  std::string text;
  std::getline(kept, text);
  EXPECT_EQ(text, "the user's own");
}

TEST_F(ScreenShotMenuTest, ThePopUpSaysWhatTheItemDoesAndWidensForLongLines) {
  auto shotItem = item(1 | 8, "/x/Shots");
  double delay = 0;
  EXPECT_TRUE(shotItem->shouldDisplayPopUpViewWithDelay(delay));
  // The delay is returned through the reference argument.
  EXPECT_DOUBLE_EQ(delay, 0.33);
  auto view = shotItem->generatePopUpView();
  ASSERT_TRUE(view);
  // The text is expected in the first subview; dynamic_pointer_cast gives null for any other view
  // type.
  auto text = std::dynamic_pointer_cast<platform::TextView>(view->subviews().front());
  ASSERT_TRUE(text);
  // The lines are separated by "\r". Destinations 1 and 8 list the clipboard and the folder, and
  // the folder is named by its last path component.
  EXPECT_EQ(text->string(), "Save Selection to:\r     \u2022 Clipboard\r     \u2022 Folder \"Shots\"");
  const double narrow = view->frame().width();
  auto longer = item(1 | 8, "/x/A Folder With A Really Quite Long Name For Shots");
  const double wide = longer->generatePopUpView()->frame().width();
  // A long folder name widens the view by more than 100 points.
  EXPECT_GT(wide, narrow + 100);
  // Lines other than the folder's and the viewer's never widen it.
  auto plain = item(1 | 4 | 0x10, std::nullopt);
  EXPECT_DOUBLE_EQ(plain->generatePopUpView()->frame().width(), narrow);
}

}  // namespace

}  // namespace screen_shot_item_menu_tests
