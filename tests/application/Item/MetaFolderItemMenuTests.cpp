/*
 * Checks the menus a meta folder builds. The top-level invocation menu varies by element count and
 * by which embeddable item classes exist, and each element's submenu varies by its kind. Icons
 * load only when a row first needs one, and an element's submenu appears after a dwell or at once
 * with a key held. The position submenu previews a move and applies it, and folder, package and
 * image entries have their own menus. Menus are popped up on the simulated desktop with scripted
 * steps that drive menuTrackingIsContinuing. Submenus are then fetched through menuForElement with
 * the MenuInfo each entry carries, and the run loop is advanced or drained where the folder defers
 * work.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "MetaFolderTestSupport.h"
#include "platform/Bundle.h"
#include "platform/Image.h"
#include "platform/KeyCodes.h"
#include "platform/Menu.h"
#include "platform/RunLoop.h"
#include "platform/sim/SimInput.h"
#include "platform/sim/SimMenus.h"
#include "platform/Workspace.h"
#include "platform/sim/SimWorkspace.h"

namespace meta_folder_item_menu_tests {

namespace fs = std::filesystem;
using platform::Menu;
using platform::MenuItem;

namespace {

using Titles = std::vector<std::string>;

// Separators become "-" and other entries give their visible title, so a whole menu can be
// compared as one list.
Titles titlesOf(const Menu& menu) {
  Titles titles;
  for (const auto& entry : menu.items())
    titles.push_back(entry->isSeparatorItem() ? "-" : entry->visibleTitle());
  return titles;
}

// The first non-separator entry with exactly this title, or null.
std::shared_ptr<MenuItem> titled(const Menu& menu, const std::string& title) {
  for (const auto& entry : menu.items())
    if (!entry->isSeparatorItem() && entry->title() == title) return entry;
  return nullptr;
}

// The four add commands, in the order the invocation menu lists them when every embeddable kind is
// registered.
const Titles kAddEntries = {"Add Items...", "Add Web Site...", "Add Screen Shot...",
                            "Add Auto Type..."};

// Joins the lists in the order given, so expected menus are written as head, shared block and
// tail.
Titles concat(std::initializer_list<Titles> parts) {
  Titles all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

class MetaFolderMenuTest : public MetaFolderTest {
 protected:
  void SetUp() override {
    MetaFolderTest::SetUp();
    platform::sim::SimMenus::shared().reset();
  }
  // Adds the paths whether or not they exist; a nonexistent path still becomes an element named
  // from its file name.
  std::shared_ptr<MetaFolderItem> folderWith(const std::vector<std::string>& paths) {
    auto item = metaFolder();
    for (const auto& path : paths) item->addFileSystemItem(path);
    return item;
  }
  struct MenuPtrs {
    std::shared_ptr<MenuItem> entry;
    std::shared_ptr<Menu> submenu;
  };
  // The element entry's submenu as the tracking builds it once it may open.
  MenuPtrs submenuOf(MetaFolderItem& item, const std::shared_ptr<Menu>& menu, long index) {
    auto entry = menu->itemAtIndex(index);
    auto info = std::any_cast<std::shared_ptr<MenuInfo>>(entry->representedObject());
    // The MenuInfo passed is the one the entry carries, so the submenu's commands act on that
    // entry's element and index.
    return {entry, item.menuForElement(info->element, info)};
  }
  // Posts only the press or only the release of a key, so the key stays down across the tracking
  // steps between the two calls.
  static void hold(std::uint16_t code, bool down) {
    platform::sim::SimInput::shared().postKey(code, down);
  }
  // Escape is appended last so that tracking always ends and popUpMenuPositioningItem returns. The
  // given steps run in order while the menu is up.
  void whileShown(const std::shared_ptr<Menu>& menu, std::vector<std::function<void()>> acts) {
    acts.push_back([] { key(platform::kVK_Escape); });
    play(std::move(acts));
    menu->popUpMenuPositioningItem(nullptr, {200, 200}, nullptr);
  }
  // Moves the pointer to the centre of the entry's on-screen frame. The frame exists only while
  // its menu is showing, hence the assertion.
  static std::function<void()> pointAt(const std::shared_ptr<MenuItem>& entry) {
    return [entry] {
      auto frame = platform::sim::SimMenus::shared().globalFrameOfItem(*entry);
      ASSERT_TRUE(frame);
      platform::sim::SimInput::shared().postMouseMove({frame->midX(), frame->midY()});
    };
  }
};

TEST_F(MetaFolderMenuTest, InvocationMenuByElementCountAndRegisteredKinds) {
  // Without the web page class, the first case (before any kinds are registered) offers only Add
  // Items and Add Auto Type.
  classes.absent("WebPageItem");
  struct Case {
    const char* what;
    bool kinds;
    std::vector<std::string> paths;
    Titles titles;
  } cases[] = {
      {"empty, auto-type the only embeddable kind built", false, {},
       {"Add Items...", "Add Auto Type...", "-", "Change Meta-Folder Name..."}},
      {"empty", true, {}, concat({kAddEntries, {"-", "Change Meta-Folder Name..."}})},
      {"one", true, {"/x/A.txt"},
       concat({{"A", "-"}, kAddEntries, {"-", "Change Meta-Folder Name..."}})},
      {"two: the fewest that offer opening them all", true, {"/x/A.txt", "/x/B"},
       concat({{"A", "B", "-"}, kAddEntries,
               {"-", "Open All Items...", "Change Meta-Folder Name..."}})},
      {"three", true, {"/x/A.txt", "/x/B", "/x/C.app"},
       concat({{"A", "B", "C", "-"}, kAddEntries,
               {"-", "Open All Items...", "Change Meta-Folder Name..."}})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Kinds are registered once, at the first case that needs them, and stay registered for the
    // later cases.
    if (c.kinds && standIns.empty()) registerEmbeddedKinds();
    auto item = folderWith(c.paths);
    auto menu = item->menuForInvocation();
    EXPECT_EQ(menu->title(), "Quorvant");
    EXPECT_FALSE(menu->autoenablesItems());
    EXPECT_EQ(titlesOf(*menu), c.titles);
    // The first n entries are the elements, and only they carry the element tag and a MenuInfo.
    // For n = 3 and i = 1, the info can move up by 1 and down by 3 - 1 - 1 = 1.
    const auto n = static_cast<std::int64_t>(c.paths.size());
    for (std::int64_t i = 0; i < menu->numberOfItems(); ++i) {
      auto entry = menu->itemAtIndex(i);
      if (entry->isSeparatorItem()) continue;
      EXPECT_TRUE(entry->isEnabled());
      EXPECT_EQ(entry->keyEquivalent(), "");
      EXPECT_EQ(entry->state(), platform::kOffState);
      // The target is held weakly, so it is locked before it is compared with the folder.
      EXPECT_EQ(entry->target().lock(), item);
      EXPECT_EQ(entry->tag(), i < n ? 2567 : 0);
      if (i >= n) continue;
      auto info = std::any_cast<std::shared_ptr<MenuInfo>>(entry->representedObject());
      EXPECT_EQ(info->element, item->elements()[i]);
      EXPECT_EQ(info->index, i);
      EXPECT_EQ(info->itemCount, n);
      EXPECT_EQ(info->canMoveUpBy, i);
      EXPECT_EQ(info->canMoveDownBy, n - i - 1);
    }
  }
}

TEST_F(MetaFolderMenuTest, ElementIconsAre16PointsAndTheConfigureMenuFollowsTheBaseEntries) {
  registerEmbeddedKinds();
  auto item = folderWith({makeFile("i/A.txt")});
  // Elements of kinds 2 and 3, plus one of kind 9, which no class handles. The kind-9 entry is
  // named Unnamed and has neither an image nor room for one.
  item->addElement(MetaFolderElement::elementWithType(2, kFrame));
  item->addElement(MetaFolderElement::elementWithType(3, kFrame));
  item->addElement(MetaFolderElement::elementWithState({{MetaFolderElementTypeKey, 9}}));
  auto menu = item->menuForInvocation();
  for (long i = 0; i < 3; ++i) {
    auto image = menu->itemAtIndex(i)->image();
    ASSERT_TRUE(image) << i;
    EXPECT_EQ(image->size().width, 16);
    EXPECT_EQ(image->size().height, 16);
  }
  EXPECT_FALSE(menu->itemAtIndex(3)->imageSize()) << "an unknown kind has no room for an image";
  EXPECT_FALSE(menu->itemAtIndex(3)->image()) << "nor one";
  EXPECT_EQ(menu->itemAtIndex(3)->title(), "Unnamed");

  // The configure list has its base entries first, then a separator. The element entries start at
  // firstMetaDataItemIndexOffset, and the list still ends with the rename command.
  const auto entries = item->configureMenuItems();
  const auto offset = item->firstMetaDataItemIndexOffset();
  ASSERT_GT(offset, 0);
  EXPECT_TRUE(entries[offset - 1]->isSeparatorItem());
  EXPECT_EQ(entries[offset]->title(), "A");
  EXPECT_EQ(entries.back()->title(), "Change Meta-Folder Name...");
}

TEST_F(MetaFolderMenuTest, IconsAreLookedUpWhenTheirRowsFirstNeedThemOncePerElement) {
  const auto paths =
      std::vector<std::string>{makeFile("l/A.txt"), makeFile("l/B.txt"), makeFile("l/C.txt")};
  auto item = folderWith(paths);
  const auto& cache = quorvant->imageManager()->iconCache();
  auto menu = item->menuForInvocation();
  // The menu's size is taken before any icon exists. It must stay the same after the icons load,
  // which shows each row was sized for a 16-point image up front.
  const platform::Size laidOut = menu->size();
  for (const auto& path : paths) EXPECT_EQ(cache.count(path), 0u) << path;
  // Asking for an entry's image size does not load its icon either; only image() does.
  EXPECT_EQ(menu->itemAtIndex(1)->imageSize(), (platform::Size{16, 16}));
  auto icon = menu->itemAtIndex(0)->image();
  ASSERT_TRUE(icon);
  EXPECT_EQ(cache.count(paths[0]), 1u);
  EXPECT_EQ(cache.count(paths[1]), 0u) << "only the row asked for";
  // A second request gives back the same image object, not a new lookup.
  EXPECT_EQ(menu->itemAtIndex(0)->image(), icon) << "made once";
  for (long i = 1; i < 3; ++i) ASSERT_TRUE(menu->itemAtIndex(i)->image());
  EXPECT_EQ(menu->size(), laidOut) << "rows were laid out as they are drawn";

  // The position submenu shows the icons already made, and a previewed order
  // moves each with its element.
  whileShown(menu, {pointAt(menu->itemAtIndex(0)), [&] { item->menuTrackingIsContinuing(menu); }});
  submenuOf(*item, menu, 0);
  auto moveMenu = item->moveMenu();
  ASSERT_TRUE(moveMenu);
  EXPECT_EQ(moveMenu->itemAtIndex(0)->image(), icon);
  // Highlighting the third place previews the first element moved there. After the queued work
  // runs, the order is B, C, A, and each icon travels with its name.
  item->menuWillHighlightItem(*moveMenu, moveMenu->itemAtIndex(2));
  platform::RunLoop::main().runDueItems();
  ASSERT_EQ(titlesOf(*moveMenu), (Titles{"B", "C", "A"}));
  EXPECT_EQ(moveMenu->itemAtIndex(2)->image(), icon);
  EXPECT_EQ(moveMenu->itemAtIndex(0)->image(), menu->itemAtIndex(1)->image());

  // A folder element's entries wait for their rows too.
  const std::string folder = makeFolder("Many");
  const std::string inside = makeFile("Many/inner.txt");
  auto withFolder = folderWith({folder});
  // The folder element's submenu lists inner.txt, but its icon is loaded only when that row asks
  // for its image.
  auto folderMenu = submenuOf(*withFolder, withFolder->menuForInvocation(), 0).submenu;
  auto listed = titled(*folderMenu, "inner.txt");
  ASSERT_TRUE(listed);
  EXPECT_EQ(cache.count(inside), 0u);
  EXPECT_EQ(listed->imageSize(), (platform::Size{16, 16}));
  ASSERT_TRUE(listed->image());
  EXPECT_EQ(cache.count(inside), 1u);
}

// A 0.4 s rest is too short and 0.6 s is enough, so the threshold lies between them. A held Shift
// opens the submenu at the next tracking step without waiting.
TEST_F(MetaFolderMenuTest, SubmenuComesAfterMoreThanHalfASecondOrAtOnceWithAKeyDown) {
  const std::string folder = makeFolder("dwell");
  makeFile("dwell/inside.txt");
  struct Case {
    const char* what;
    double rest;
    bool key;
    bool submenu;
  } cases[] = {
      {"0.4 s", 0.4, false, false},
      {"0.6 s", 0.6, false, true},
      {"Shift held: the next tick", 0.0, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto item = folderWith({folder});
    auto menu = item->menuForInvocation();
    auto entry = menu->itemAtIndex(0);
    // Point, track once to start the dwell, wait, optionally press Shift, then track again so the
    // elapsed time or the key is checked, and release.
    whileShown(menu, {pointAt(entry), [&] { item->menuTrackingIsContinuing(menu); },
                      [&] { platform::RunLoop::main().advanceBy(c.rest); },
                      [&] {
                        if (c.key) hold(platform::kVK_Shift, true);
                      },
                      [&] { item->menuTrackingIsContinuing(menu); },
                      [&] {
                        if (c.key) hold(platform::kVK_Shift, false);
                      }});
    EXPECT_EQ(entry->hasSubmenu(), c.submenu);
    if (!entry->hasSubmenu()) continue;
    auto submenu = entry->submenu();
    // Index 1, because a folder element's menu starts with a separator before its listed files.
    EXPECT_EQ(titlesOf(*submenu).at(1), "inside.txt");
    // Built once per opening.
    item->menuTrackingIsContinuing(menu);
    EXPECT_EQ(entry->submenu(), submenu);
  }

  // Keyboard navigation: Down moves to the next element, whose submenu comes
  // at the next tick while the key is down.
  auto item = folderWith({folder, makeFolder("dwell2")});
  auto menu = item->menuForInvocation();
  auto first = menu->itemAtIndex(0), second = menu->itemAtIndex(1);
  whileShown(menu, {pointAt(first), [&] { item->menuTrackingIsContinuing(menu); },
                    [&] { hold(platform::kVK_DownArrow, true); },
                    [&] { item->menuTrackingIsContinuing(menu); },
                    [&] { hold(platform::kVK_DownArrow, false); }});
  // The first element was left before its dwell ended, so only the second one, reached with Down,
  // got a submenu.
  EXPECT_FALSE(first->hasSubmenu());
  EXPECT_TRUE(second->hasSubmenu());
}

TEST_F(MetaFolderMenuTest, ElementSubmenusByKind) {
  registerEmbeddedKinds();
  const std::string hidden = makeFolder("Hidden");
  // The folder's only content is a dot file, so its menu says it is empty.
  makeFile("Hidden/.secret");
  const std::string file = makeFile("Docs/Plan.txt");
  const std::string script = makeFile("Docs/Run.scpt");
  // Gone.txt is never created, so element 3 is a missing file.
  auto item = folderWith({hidden, file, script, home + "/Gone.txt"});
  item->addElement(MetaFolderElement::elementWithType(2, kFrame));
  auto menu = item->menuForInvocation();
  // The folder is in no row here, so the row name between the quotes is empty.
  const std::string move = "Move to \"\"Tab Row...";
  // Every present element's submenu ends with this tail. The position entry appears because the
  // folder holds five elements.
  const Titles tail = {"-", "Remove from Meta-Folder...", move, "-", "Position in Meta-Folder"};

  auto folderMenu = submenuOf(*item, menu, 0).submenu;
  EXPECT_EQ(folderMenu->title(), "Folder");
  EXPECT_EQ(titlesOf(*folderMenu), concat({{"Folder is Empty", "-", "Show In Finder..."}, tail}));
  EXPECT_FALSE(titled(*folderMenu, "Folder is Empty")->isEnabled());

  auto fileMenu = submenuOf(*item, menu, 1).submenu;
  EXPECT_EQ(titlesOf(*fileMenu), concat({{"Show In Finder...", "Share via Email..."}, tail}));
  auto scriptMenu = submenuOf(*item, menu, 2).submenu;
  EXPECT_EQ(titlesOf(*scriptMenu),
            concat({{"Show In Finder...", "Share via Email...", "Open in AppleScript Editor..."},
                    tail}));

  auto missing = submenuOf(*item, menu, 3).submenu;
  EXPECT_EQ(missing->title(), "Missing File");
  // A missing file offers only Locate and removal, with no tail, and its Locate title drops the
  // extension.
  EXPECT_EQ(titlesOf(*missing), (Titles{"Locate \"Gone\"...", "Remove from Meta-Folder..."}));

  auto embedded = submenuOf(*item, menu, 4).submenu;
  // The embedded element has no file commands, only a separator and Configure before the common
  // tail.
  EXPECT_EQ(titlesOf(*embedded), concat({{"-", "Configure..."}, tail}));

  for (const auto& submenu : {folderMenu, fileMenu, missing, embedded}) {
    EXPECT_FALSE(submenu->autoenablesItems());
    for (const auto& entry : submenu->items()) {
      if (entry->isSeparatorItem() || entry->title() == "Position in Meta-Folder") continue;
      EXPECT_EQ(entry->tag(), 2345) << entry->title();
      EXPECT_EQ(entry->keyEquivalent(), "");
    }
  }
  // The position entry is the only one with tag 0, and it stays enabled.
  auto position = titled(*embedded, "Position in Meta-Folder");
  EXPECT_EQ(position->tag(), 0);
  EXPECT_TRUE(position->isEnabled());
}

TEST_F(MetaFolderMenuTest, MoveOptionsByElementCount) {
  // One element: none; two: Up and Down as they can move; three: the position submenu.
  auto one = folderWith({makeFile("o/A.txt")});
  auto oneMenu = one->menuForInvocation();
  // With one element the submenu ends in a separator and has no move entries.
  EXPECT_EQ(titlesOf(*submenuOf(*one, oneMenu, 0).submenu).back(), "-");

  auto two = folderWith({makeFile("t/A.txt"), makeFile("t/B.txt")});
  auto twoMenu = two->menuForInvocation();
  for (long i : {0L, 1L}) {
    auto submenu = submenuOf(*two, twoMenu, i).submenu;
    // With two elements, Up is enabled only on the second and Down only on the first.
    EXPECT_EQ(titled(*submenu, "Move Up")->isEnabled(), i == 1);
    EXPECT_EQ(titled(*submenu, "Move Down")->isEnabled(), i == 0);
  }
  auto down = titled(*submenuOf(*two, twoMenu, 0).submenu, "Move Down");
  // Taken before the move, this info still names B at index 1. After the move, A sits at index 1,
  // so its action below moves nothing.
  auto staleUp = titled(*submenuOf(*two, twoMenu, 1).submenu, "Move Up");
  down->action()(down);
  EXPECT_EQ(namesOf(*two), (std::vector<std::string>{"B", "A"}));
  // The menu of before: its entry's element is no longer at its place.
  staleUp->action()(staleUp);
  EXPECT_EQ(namesOf(*two), (std::vector<std::string>{"B", "A"}));
  // A fresh menu has A at index 1 with a matching info, so Up restores A, B.
  auto fresh = two->menuForInvocation();
  auto up = titled(*submenuOf(*two, fresh, 1).submenu, "Move Up");
  up->action()(up);
  EXPECT_EQ(namesOf(*two), (std::vector<std::string>{"A", "B"}));

  auto three = folderWith({makeFile("h/A.txt"), makeFile("h/B.txt"), makeFile("h/C.txt")});
  auto threeMenu = three->menuForInvocation();
  auto second = threeMenu->itemAtIndex(1);
  // Pointing at the second entry while tracking records it as the highlighted element, which the
  // position submenu is built for.
  whileShown(threeMenu, {pointAt(second), [&] { three->menuTrackingIsContinuing(threeMenu); }});
  EXPECT_EQ(three->indexOfCurrentlyHighlighedMetaFolderItem(), 1);
  auto submenu = submenuOf(*three, threeMenu, 1).submenu;
  auto position = titled(*submenu, "Position in Meta-Folder");
  ASSERT_TRUE(position && position->submenu());
  auto moveMenu = position->submenu();
  // The position entry's submenu is the same object the folder keeps as moveMenu().
  EXPECT_EQ(moveMenu, three->moveMenu());
  EXPECT_EQ(moveMenu->title(), "Move Menu");
  EXPECT_EQ(titlesOf(*moveMenu), (Titles{"A", "B", "C"}));
  for (long i = 0; i < 3; ++i) {
    auto entry = moveMenu->itemAtIndex(i);
    EXPECT_EQ(entry->tag(), 8367);
    // Only the element's own place has an attributed title, and it is bold and black.
    EXPECT_EQ(entry->attributedTitle().has_value(), i == 1);
  }
  const auto& bold = *moveMenu->itemAtIndex(1)->attributedTitle();
  EXPECT_TRUE(bold.fontAt(0) && bold.fontAt(0)->isBold());
  EXPECT_EQ(bold.foregroundColorAt(0), platform::Color::black());
}

TEST_F(MetaFolderMenuTest, PositionSubmenuPreviewsTheOrderAndChoosingMovesTheElement) {
  auto item = folderWith({makeFile("p/1.txt"), makeFile("p/2.txt"), makeFile("p/3.txt"),
                          makeFile("p/4.txt")});
  auto menu = item->menuForInvocation();
  whileShown(menu, {pointAt(menu->itemAtIndex(0)), [&] { item->menuTrackingIsContinuing(menu); }});
  auto submenu = submenuOf(*item, menu, 0).submenu;
  auto moveMenu = item->moveMenu();
  ASSERT_TRUE(moveMenu);
  const auto orange = platform::Color::withCalibratedRGBA(1.0, 0.5, 0.0, 1.0);

  // The highlight only queues the preview; the list changes once the run loop runs its due items.
  item->menuWillHighlightItem(*moveMenu, moveMenu->itemAtIndex(2));
  EXPECT_EQ(titlesOf(*moveMenu), (Titles{"1", "2", "3", "4"})) << "queued, not done at once";
  platform::RunLoop::main().runDueItems();
  // Moving 1 to the third place: removing it from 1, 2, 3, 4 leaves 2, 3, 4, and inserting at
  // index 2 gives 2, 3, 1, 4. The moved title is orange.
  EXPECT_EQ(titlesOf(*moveMenu), (Titles{"2", "3", "1", "4"}));
  for (long i = 0; i < 4; ++i)
    EXPECT_EQ(moveMenu->itemAtIndex(i)->attributedTitle().has_value(), i == 2) << i;
  EXPECT_EQ(moveMenu->itemAtIndex(2)->attributedTitle()->foregroundColorAt(0), orange);
  EXPECT_TRUE(moveMenu->menuChangedMessagesEnabled());

  // A null highlight, as when the pointer leaves the submenu, restores the order with the element
  // back at 0 in black.
  item->menuWillHighlightItem(*moveMenu, nullptr);
  platform::RunLoop::main().runDueItems();
  EXPECT_EQ(titlesOf(*moveMenu), (Titles{"1", "2", "3", "4"}));
  EXPECT_EQ(moveMenu->itemAtIndex(0)->attributedTitle()->foregroundColorAt(0),
            platform::Color::black());

  // Only the menu built last previews; choosing in an older one still moves
  // the element highlighted at the top level.
  auto older = moveMenu;
  // Building the second element's submenu replaces moveMenu, so the older menu no longer previews.
  submenuOf(*item, menu, 1);
  item->menuWillHighlightItem(*older, older->itemAtIndex(3));
  platform::RunLoop::main().runDueItems();
  EXPECT_EQ(titlesOf(*older), (Titles{"1", "2", "3", "4"}));
  // Choosing place 2 in the older menu still moves element 0, the one highlighted at the top
  // level, giving 2, 3, 1, 4.
  older->itemAtIndex(2)->action()(older->itemAtIndex(2));
  EXPECT_EQ(namesOf(*item), (std::vector<std::string>{"2", "3", "1", "4"}));
  // A move from outside the list does nothing.
  auto stale = older->itemAtIndex(3);
  item->removeElement(item->elements().back());
  stale->action()(stale);
  EXPECT_EQ(namesOf(*item), (std::vector<std::string>{"2", "3", "1"}));
}

TEST_F(MetaFolderMenuTest, FolderContentsBrowseUnsortedAndPackagesOfferTheirEntries) {
  const std::string docs = makeFolder("Browse");
  makeFile("Browse/zeta.txt");
  makeFile("Browse/alpha.txt");
  makeFile("Browse/.hidden");
  makeFile("Browse/Sub/inner.txt");
  auto item = folderWith({docs});
  auto menu = item->menuForInvocation();
  auto folderMenu = submenuOf(*item, menu, 0).submenu;
  // The element's own folder menu begins with a separator, in the file system's order.
  Titles listed;
  // The expected titles come from the same directory iterator with dot files dropped. The menu
  // must keep the file system's order rather than sort it.
  for (const auto& entry : fs::directory_iterator(docs)) {
    const auto name = entry.path().filename().string();
    if (name.front() != '.') listed.push_back(name);
  }
  EXPECT_EQ(titlesOf(*folderMenu), concat({{"-"}, listed, {"-", "Show In Finder...", "-",
                                                            "Remove from Meta-Folder...",
                                                            "Move to \"\"Tab Row...", "-"}}));
  auto sub = titled(*folderMenu, "Sub");
  // A subfolder entry carries its path as its represented object, which its own menu is built
  // from.
  EXPECT_EQ(sub->tag(), 9876);
  EXPECT_EQ(std::any_cast<std::string>(sub->representedObject()), docs + "/Sub");
  EXPECT_EQ(sub->image()->size().width, 16);
  // A subfolder's menu is built without an info: straight to its entries, no tail.
  auto subMenu = item->menuForFolderAtPath(docs + "/Sub", nullptr);
  EXPECT_EQ(titlesOf(*subMenu), (Titles{"inner.txt", "-", "Show In Finder..."}));

  // A running application bundle.
  const std::string app = makeFolder("Apps/Runner.app/Contents");
  {
    // A minimal property list gives the bundle an identifier that the simulated workspace can
    // match to a running application.
    std::ofstream(app + "/Info.plist")
        << "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>CFBundleIdentifier</key>"
           "<string>com.example.runner</string></dict></plist>";
  }
  const std::string bundle = home + "/Apps/Runner.app";
  // The application is not running yet, so there is no Quit or Force Quit.
  auto stopped = item->menuForFolderAtPath(bundle, nullptr);
  EXPECT_EQ(titlesOf(*stopped),
            (Titles{"Show Package Contents...", "-", "Show In Finder...", "Share via Email..."}));
  platform::sim::InstalledApplication runner;
  runner.bundleIdentifier = "com.example.runner";
  runner.name = "Runner";
  runner.bundlePath = bundle;
  platform::sim::SimWorkspace::shared().addInstalledApplication(runner);
  ASSERT_TRUE(platform::sim::SimWorkspace::shared().launch("com.example.runner"));
  // Once it is launched, Quit and Force Quit lead the menu, and Quit ends the application with no
  // prompt.
  auto running = item->menuForFolderAtPath(bundle, nullptr);
  EXPECT_EQ(titlesOf(*running), (Titles{"Quit", "Force Quit...", "Show Package Contents...", "-",
                                        "Show In Finder...", "Share via Email..."}));
  titled(*running, "Quit")->action()(titled(*running, "Quit"));
  EXPECT_TRUE(platform::RunningApplication::runningApplicationsWithBundleIdentifier(
                  "com.example.runner")
                  .empty());
}

TEST_F(MetaFolderMenuTest, ImageFilesEndWithAPreviewOfAtMost200Points) {
  struct Case {
    double width, height;
    double shownWidth, shownHeight;
  } cases[] = {{800, 400, 200, 100}, {50, 30, 50, 30}, {100, 600, 33.3, 200}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.width);
    auto picture = platform::Image::make({c.width, c.height});
    const std::string path = home + "/pic" + std::to_string(int(c.width)) + ".png";
    ASSERT_TRUE(picture->writePNG(path));
    auto item = metaFolder();
    auto menu = item->menuForFileAtPath(path, nullptr);
    // The preview is an untitled last entry, after a separator.
    EXPECT_EQ(titlesOf(*menu), (Titles{"Show In Finder...", "Share via Email...", "-", ""}));
    auto preview = menu->items().back();
    ASSERT_TRUE(preview->image());
    EXPECT_NEAR(preview->image()->size().width, c.shownWidth, 0.5);
    EXPECT_NEAR(preview->image()->size().height, c.shownHeight, 0.5);
  }
  // A file named as an image that does not load as one has no preview.
  const std::string broken = makeFile("broken.png", "not a picture");
  EXPECT_EQ(titlesOf(*metaFolder()->menuForFileAtPath(broken, nullptr)),
            (Titles{"Show In Finder...", "Share via Email..."}));
}

}  // namespace

}  // namespace meta_folder_item_menu_tests
