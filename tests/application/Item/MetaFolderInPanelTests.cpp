// A meta folder in a custom row of the running application: every change to
// its list is in the panel state file at once, and its element commands do
// what they say on the simulated desktop.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "Item/Custom/MetaFolderItem.h"
#include "Item/Custom/WebPageItem.h"
#include "MetaFolderTestSupport.h"
#include "Providers/CustomProvider.h"
#include "TabRow/TabRow.h"
#include "application/AppFixture.h"
#include "application/PanelStateFile.h"
#include "platform/FileURL.h"
#include "platform/KeyCodes.h"
#include "platform/Menu.h"
#include "platform/Workspace.h"
#include "platform/sim/SimAlerts.h"
#include "platform/sim/SimMenus.h"
#include "platform/sim/SimOpenPanels.h"

namespace meta_folder_in_panel_tests {

namespace {

using platform::Menu;
using platform::MenuItem;
using platform::sim::SimEvents;
using platform::sim::SimInput;

// Returns the first entry that is not a separator and whose title matches exactly. It returns null
// when none does, so a missing command fails in choose rather than here.
std::shared_ptr<MenuItem> titled(const Menu& menu, const std::string& title) {
  for (const auto& entry : menu.items())
    if (!entry->isSeparatorItem() && entry->title() == title) return entry;
  return nullptr;
}

// ASSERT_TRUE only returns from this helper, so the calling test goes on after a failure.
// Otherwise the entry's action runs with the entry itself as sender, as a click on it would.
void choose(const std::shared_ptr<MenuItem>& entry) {
  ASSERT_TRUE(entry);
  entry->action()(entry);
}

}  // namespace

// Runs the whole application and replaces the first tab row's provider with a custom row named
// Work. That row holds only a fresh meta folder, so every case edits one known folder whose saved
// state can be compared.
class MetaFolderInPanelTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    // The installed application is registered before launch, so its bundle path is a known
    // application on the simulated desktop; ElementCommandsActOnTheDesktop quits it through an
    // element.
    platform::sim::InstalledApplication textEdit;
    textEdit.bundleIdentifier = "com.apple.TextEdit";
    textEdit.name = "TextEdit";
    textEdit.bundlePath = "/Applications/TextEdit.app";
    platform::sim::SimWorkspace::shared().addInstalledApplication(textEdit);
    launch();
    advance(3);
    // Clears the simulated menus left from launch before the tests build and pop up their own.
    platform::sim::SimMenus::shared().reset();
    auto view = delegate->hostView();
    ASSERT_TRUE(view && !view->tabRows().empty());
    row = CustomProvider::make();
    row->setName("Work");
    folder = MetaFolderItem::itemWithFrame({0, 0, 64, 64});
    row->addCustomItem(folder);
    view->tabRows()[0]->setProvider(row);
    view->arrangeTabRowsWithAnimate(false);
    // Saved once here so that savedAsShown already holds before the first case changes anything.
    quorvant->saveState();
  }
  void TearDown() override {
    folder.reset();
    row.reset();
    AppTest::TearDown();
  }
  // Creates any missing parent folders under the test home and writes one byte, so the path is an
  // existing ordinary file. Returns the full path.
  std::string makeFile(const std::string& name) {
    const std::string path = home + "/" + name;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path) << "x";
    return path;
  }
  // The element's submenu, as the menu's tracking builds it.
  std::shared_ptr<Menu> submenuOf(std::size_t index) {
    // A fresh invocation menu is built on each call, so the index refers to the current element
    // order. The entry's MenuInfo is what menuForElement needs to target that element.
    auto menu = folder->menuForInvocation();
    auto entry = menu->itemAtIndex(static_cast<long>(index));
    auto info = std::any_cast<std::shared_ptr<MenuInfo>>(entry->representedObject());
    return folder->menuForElement(info->element, info);
  }
  std::vector<std::string> names() const {
    std::vector<std::string> list;
    for (const auto& element : folder->elements()) list.push_back(element->name());
    return list;
  }
  // Compares the entry stored for the folder's id in the panel state file with the folder's live
  // state in saved form.
  bool savedAsShown() const {
    return panelstate::savedItemState(folder->uniqueID()) == panelstate::asSaved(folder->state());
  }

  std::shared_ptr<CustomProvider> row;
  std::shared_ptr<MetaFolderItem> folder;
};

// Each change is written at once: nothing else writes the file meanwhile
// (no time passes), so a change that did not save leaves the file behind.
TEST_F(MetaFolderInPanelTest, EveryListOperationConfigureAndCommandSavesThePanelStateAtOnce) {
  // A is added and later removed by path, and B and C come in through the open panel. Gone.txt is
  // never created, so its element is a missing file that Locate points at Found.txt.
  const std::string a = makeFile("A.txt"), b = makeFile("B.txt"), c = makeFile("C.txt");
  const std::string gone = home + "/Gone.txt", found = makeFile("Found.txt");
  auto standIn = std::make_shared<EmbeddedStandIn>();
  standIn->initWithFrame({0, 0, 32, 32}, nullptr, std::string("Typer"));
  standIn->type_ = kItemTypeAutoType;
  standIn->renameTo = "Renamed Typer";
  // The first element highlighted while the menu tracks, then entry `to` of
  // its position submenu chosen.
  auto moveHereTo = [&](long to) {
    auto menu = folder->menuForInvocation();
    auto first = menu->itemAtIndex(0);
    // Scripted steps for the pop-up below: point at the first entry, let tracking continue, then
    // close with Escape so popUpMenuPositioningItem returns.
    play({[first] {
            auto frame = platform::sim::SimMenus::shared().globalFrameOfItem(*first);
            ASSERT_TRUE(frame);
            SimInput::shared().postMouseMove({frame->midX(), frame->midY()});
          },
          [&, menu] { folder->menuTrackingIsContinuing(menu); },
          [] { key(platform::kVK_Escape); }});
    menu->popUpMenuPositioningItem(nullptr, {200, 200}, nullptr);
    auto info = std::any_cast<std::shared_ptr<MenuInfo>>(first->representedObject());
    (void)folder->menuForElement(info->element, info);
    auto moveMenu = folder->moveMenu();
    ASSERT_TRUE(moveMenu);
    choose(moveMenu->itemAtIndex(to));
  };

  struct Case {
    const char* what;
    std::function<void()> change;
  };
  // The cases run in order on one folder and depend on each other. Move Up and Move Down need two
  // elements, removal by path needs A, Remove needs a first element, and the last case moves the
  // then-first element out.
  const Case cases[] = {
      {"add a file", [&] { folder->addFileSystemItem(a); }},
      // Not a page the renderer is asked for.
      {"add a web page", [&] { folder->addWebPage("ftp://example.org/", "Example"); }},
      {"Move Up", [&] { choose(titled(*submenuOf(1), "Move Up")); }},
      {"Move Down", [&] { choose(titled(*submenuOf(0), "Move Down")); }},
      {"Add Items...",
       [&] {
         // The open panel is answered with B and C. The test reads an empty returned string as the
         // panel accepting the choice.
         play({[&] { EXPECT_EQ(platform::sim::SimOpenPanels::shared().chooseAndOpen({b, c}), ""); }});
         choose(titled(*folder->menuForInvocation(), "Add Items..."));
       }},
      {"Add Web Site... cancelled: the element stays",
       [&] {
         play({[] { SimInput::shared().queueAnswer("Cancel"); }});
         choose(titled(*folder->menuForInvocation(), "Add Web Site..."));
       }},
      {"Configure...",
       [&] {
         // Saving after the add makes the file current before Configure runs. The final check
         // therefore fails if configure did not write the file itself.
         folder->addElement(MetaFolderElement::elementWithItem(kMetaFolderElementTypeAutoType, standIn));
         quorvant->saveState();
         choose(titled(*submenuOf(folder->elements().size() - 1), "Configure..."));
       }},
      {"a position in the list", [&] { moveHereTo(2); }},
      {"remove by path", [&] { folder->removeElementWithFilePath(a); }},
      {"Remove from Meta-Folder...",
       [&] {
         play({[] { SimInput::shared().queueAnswer("Remove"); }});
         choose(titled(*submenuOf(0), "Remove from Meta-Folder..."));
       }},
      {"Locate a missing file",
       [&] {
         // Gone.txt is not on disk, so its element gets the missing-file submenu. Its Locate title
         // uses the name without its extension.
         folder->addFileSystemItem(gone);
         play({[&] { EXPECT_EQ(platform::sim::SimOpenPanels::shared().chooseAndOpen({found}), ""); }});
         choose(titled(*submenuOf(folder->elements().size() - 1), "Locate \"Gone\"..."));
       }},
      {"Change Meta-Folder Name...",
       [&] {
         // The typed name is confirmed with Return. The check after the loop expects the folder to
         // be named Projects.
         play({[] {
           SimInput::shared().typeText("Projects");
           key(platform::kVK_Return);
         }});
         choose(titled(*folder->menuForInvocation(), "Change Meta-Folder Name..."));
       }},
      {"Move to \"Work\" Tab Row...",
       [&] { choose(titled(*submenuOf(0), "Move to \"Work\"Tab Row...")); }},
  };
  // Before each change the file must match the folder. After it, the saved state must differ and
  // the file must match again with no save call from the test.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string before = panelstate::asSaved(folder->state());
    ASSERT_TRUE(savedAsShown());
    c.change();
    EXPECT_NE(panelstate::asSaved(folder->state()), before) << "the case changes nothing";
    EXPECT_TRUE(savedAsShown());
  }
  EXPECT_EQ(folder->name(), "Projects");
  EXPECT_EQ(standIn->name(), "Renamed Typer");
  // The element moved to the row is the row's, and saved there too.
  ASSERT_EQ(row->customItems().size(), 2u);
  EXPECT_TRUE(panelstate::savedItemState(row->customItems()[1]->uniqueID()));
}

// Adding a web site with its prompt cancelled still adds a web page element. Its stored info has
// both the address and the auto-type ID present as empty strings, and the page's invocation method
// is 1.
TEST_F(MetaFolderInPanelTest, ANewWebSiteIsSavedWithAnEmptyAddressAndAutoType) {
  play({[] { SimInput::shared().queueAnswer("Cancel"); }});
  folder->addWebSiteSelected(nullptr);
  ASSERT_EQ(folder->elements().size(), 1u);
  auto page = std::dynamic_pointer_cast<WebPageItem>(folder->elements()[0]->quorvantItem());
  ASSERT_TRUE(page);
  EXPECT_EQ(folder->elements()[0]->name(), "Web Site");
  const auto state = folder->elements()[0]->state();
  const auto* info = platform::find(state, MetaFolderElementInfoKey);
  ASSERT_TRUE(info && info->dictionary());
  for (const std::string* key : {&kWebPageItemAddressKey, &kWebPageItemAutoTypeID}) {
    const auto* value = platform::find(*info->dictionary(), *key);
    ASSERT_TRUE(value) << *key;
    EXPECT_EQ(*value, platform::PlistValue(std::string())) << *key;
  }
  EXPECT_EQ(page->autoTypeInvocationMethod(), 1);
}

// A bundle the desktop declares (not on this disk) is an application
// package: its element quits and force quits the running application.
TEST_F(MetaFolderInPanelTest, ElementCommandsActOnTheDesktop) {
  const std::string report = makeFile("Docs/Report.txt");
  const std::string bundle = home + "/Apps/Tool.app";
  std::filesystem::create_directories(bundle + "/Contents");
  // Element 0 is the installed application, 1 the report file, and 2 a bundle that exists only as
  // a folder with Contents.
  folder->addFileSystemItem("/Applications/TextEdit.app");
  folder->addFileSystemItem(report);
  folder->addFileSystemItem(bundle);
  // The application has to be running for its element to offer Quit and Force Quit.
  ASSERT_TRUE(platform::sim::SimWorkspace::shared().launch("com.apple.TextEdit"));
  auto running = [] {
    return !platform::RunningApplication::runningApplicationsWithBundleIdentifier(
                "com.apple.TextEdit")
                .empty();
  };

  auto application = submenuOf(0);
  ASSERT_TRUE(titled(*application, "Quit"));
  ASSERT_TRUE(titled(*application, "Force Quit..."));
  EXPECT_TRUE(titled(*application, "Show Package Contents..."));
  choose(titled(*application, "Quit"));
  EXPECT_FALSE(running());

  ASSERT_TRUE(platform::sim::SimWorkspace::shared().launch("com.apple.TextEdit"));
  // The submenu is rebuilt after the relaunch, because its Quit entries depend on whether the
  // application is running.
  application = submenuOf(0);
  // Force Quit asks first, and this queued answer confirms it.
  play({[] { SimInput::shared().queueAnswer("Force Quit"); }});
  choose(titled(*application, "Force Quit..."));
  EXPECT_FALSE(running());

  // Clears the recorded events so that only the two reveals below are compared, in their order.
  SimEvents::shared().clear();
  choose(titled(*submenuOf(1), "Show In Finder..."));
  choose(titled(*submenuOf(2), "Show Package Contents..."));
  // Showing a package's contents reveals its Contents folder, not the bundle folder itself.
  EXPECT_EQ(SimEvents::shared().textsOfKind("reveal"),
            (std::vector<std::string>{report, bundle + "/Contents"}));
}

}  // namespace meta_folder_in_panel_tests
