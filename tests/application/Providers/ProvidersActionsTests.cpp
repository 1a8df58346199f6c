// The running applications row's recent applications, its hide-all action and
// the environment it notes; the windows row's sort choice.
#include <gtest/gtest.h>

#include <filesystem>

#include "AppDelegate/AppDelegate.h"
#include "ApplicationManager/ApplicationManager.h"
#include "ApplicationManager/RecentApplication.h"
#include "Item/Applications/ApplicationItem.h"
#include "Providers/ActiveApplicationsProvider.h"
#include "Providers/ApplicationWindowsProvider.h"
#include "TabRow/TabRow.h"
#include "TabRow/TabRowHost.h"
#include "WindowManager/WindowManager.h"
#include "application/Item/ItemFixture.h"
#include "platform/PropertyList.h"

namespace providers_actions_tests {

using platform::RunningApplication;
using platform::sim::SimWorkspace;

namespace {

// Same minimal host as in the folder tests: it asks for the count again on a change and returns no
// window.
class Host : public TabRowHost {
 public:
  void tabRowItemsHaveChanged(const std::shared_ptr<TabRow>& row) override { row->numberOfItems(); }
  std::shared_ptr<platform::Window> hostWindow() const override { return nullptr; }
};

// Alpha, Beta and Gamma run, Alpha in front; Delta is installed only. The
// bundles of Alpha and Delta lie on disk in the home folder, as real ones do.
class ProviderActionsTest : public ItemTest {
 protected:
  // Registers five installed applications, giving only Alpha and Delta bundles on disk under
  // home/Applications. It launches every one except Delta, brings Alpha to the front and waits for
  // the workspace to settle.
  void SetUp() override {
    ItemTest::SetUp();
    auto& ws = SimWorkspace::shared();
    struct App {
      const char* id;
      const char* name;
      bool onDisk;
    };
    for (auto [id, name, onDisk] :
         {App{"com.apple.finder", "Finder", false}, App{"com.example.a", "Alpha", true},
          App{"com.example.b", "Beta", false}, App{"com.example.c", "Gamma", false},
          App{"com.example.d", "Delta", true}}) {
      platform::sim::InstalledApplication app;
      app.bundleIdentifier = id;
      app.name = name;
      if (onDisk) app.bundlePath = makeFolder(std::string("Applications/") + name + ".app");
      ws.addInstalledApplication(app);
    }
    for (auto id : {"com.apple.finder", "com.example.a", "com.example.b", "com.example.c"})
      (void)ws.launch(id);
    ASSERT_TRUE(ws.activate("com.example.a"));
    settle();
  }
  void TearDown() override {
    row.reset();
    ItemTest::TearDown();
  }
  // Unlike the folder tests, no state is restored, so the provider is shown with whatever it was
  // made with.
  template <class P>
  void show(const std::shared_ptr<P>& provider) {
    row = TabRow::initWithHostView(host, platform::Rect(0, 0, 10, 10), provider);
    row->setFrame(platform::Rect(0, 0, 1200, 137), platform::Size{85, 85}, false);
    row->numberOfItems();
    row->hostViewWillBeDisplayed();
    row->hostViewWasDisplayed();
  }
  // An empty slot in the row is recorded as "(none)" instead of being skipped, so the recorded
  // positions match the row's item indices.
  std::vector<std::string> itemNames() const {
    std::vector<std::string> names;
    for (auto& item : row->items()) names.push_back(item ? item->name().value_or("") : "(none)");
    return names;
  }
  // Returns the first non-separator entry with the given title, or null when there is none, so
  // callers can assert on it.
  static std::shared_ptr<platform::MenuItem> entryTitled(const MenuItems& entries,
                                                         const std::string& title) {
    for (const auto& e : entries)
      if (!e->isSeparatorItem() && e->title() == title) return e;
    return nullptr;
  }
  // Looks only at the first running instance of the application, and at() throws if none is
  // running.
  static bool hidden(const std::string& id) {
    return RunningApplication::runningApplicationsWithBundleIdentifier(id).at(0)->isHidden();
  }
  std::shared_ptr<Host> host = std::make_shared<Host>();
  std::shared_ptr<TabRow> row;
};

TEST_F(ProviderActionsTest, RecentApplicationsFollowBehindASeparator) {
  auto provider = ActiveApplicationsProvider::make();
  // The recent list is Delta, Beta, Alpha. Before recents are turned on, only running applications
  // show, with the front one (Alpha) first.
  SimWorkspace::shared().setRecentApplications({"com.example.d", "com.example.b", "com.example.a"});
  settle();
  show(provider);
  EXPECT_EQ(itemNames(), (std::vector<std::string>{"Alpha", "Finder", "Beta", "Gamma"}));

  provider->includeRecentApplicationsSelected();
  // After the change and a 0.1 s refresh, a separator follows the running applications and the
  // recents come next in their given order, so Beta and Alpha appear twice.
  advance(0.1);
  // Beta's bundle is the desktop's, not on disk; a running application may
  // stand in both parts.
  EXPECT_EQ(itemNames(), (std::vector<std::string>{"Alpha", "Finder", "Beta", "Gamma",
                                                   "Visual Separator", "Delta", "Beta", "Alpha"}));
  // Index 5 is the first recent application, right after the separator at index 4.
  auto delta = std::dynamic_pointer_cast<ApplicationItem>(row->items()[5]);
  ASSERT_TRUE(delta);
  EXPECT_EQ(delta->path(), home + "/Applications/Delta.app");
  EXPECT_EQ(delta->bundleItentifierOfApplicationItem(), "com.example.d");
  // A dragability of 0 means the recent item cannot be dragged. Its represented object is the
  // RecentApplication record, and the choice is saved in the provider's state.
  EXPECT_EQ(delta->dragability(), 0);
  EXPECT_FALSE(delta->markedAsHidden());
  const auto* record =
      std::any_cast<std::shared_ptr<RecentApplication>>(&delta->representedObject());
  ASSERT_TRUE(record && *record);
  EXPECT_EQ((*record)->name, "Delta");
  EXPECT_TRUE(*platform::find(provider->state(), kIncludeRecentApplicationsKey)->boolean());

  // Invoking a recent application that does not run launches it.
  delta->invoke();
  advance(0.01);
  EXPECT_EQ(platform::Workspace::shared().frontmostApplication()->bundleIdentifier(),
            "com.example.d");
}

TEST_F(ProviderActionsTest, HideAllApplicationsKeepsOnlyTheActiveOneVisible) {
  auto provider = ActiveApplicationsProvider::make();
  // The entry's title carries the name of the active application, here Alpha.
  auto entry = entryTitled(provider->menuItemsForConfigure(), "Hide All Applications Except Alpha");
  ASSERT_TRUE(entry && entry->action());
  entry->action()(entry);
  settle();
  for (auto [id, isHidden] : {std::pair{"com.example.a", false},
                              {"com.example.b", true},
                              {"com.example.c", true},
                              {"com.apple.finder", true}})
    EXPECT_EQ(hidden(id), isHidden) << id;
}

TEST_F(ProviderActionsTest, TheEnvironmentNamesTheFrontProcessUntilTheNextUpdate) {
  auto provider = ActiveApplicationsProvider::make();
  auto beta = RunningApplication::runningApplicationsWithBundleIdentifier("com.example.b")[0];
  const auto psn = beta->processSerialNumber();
  // The high half is shifted by 7 so the noted number differs from Beta's own. This shows that the
  // value is reported exactly as given rather than looked up.
  provider->noteEnvironment({{kEnvironmentKeyFrontProcessSerialNumberHighLong,
                              platform::PlistValue(static_cast<long long>(psn.highLongOfPSN) + 7)},
                             {kEnvironmentKeyFrontProcessSerialNumberLowLong,
                              platform::PlistValue(static_cast<long long>(psn.lowLongOfPSN))}});
  EXPECT_EQ(provider->frontProcessNumber(),
            (platform::ProcessSerialNumber{psn.highLongOfPSN + 7, psn.lowLongOfPSN}));
  // Updating the processes replaces the noted value with the actual front process, which is Alpha.
  provider->updateProcesses();
  auto alpha = RunningApplication::runningApplicationsWithBundleIdentifier("com.example.a")[0];
  EXPECT_EQ(provider->frontProcessNumber(), alpha->processSerialNumber());
}

TEST_F(ProviderActionsTest, ChoosingAWindowSortSetsItForTheWholeApplicationAndStoresIt) {
  auto manager = quorvant->windowManager();
  manager->setWindowsSortType(kWindowsSortByRecentUse);
  auto provider = ApplicationWindowsProvider::make();
  show(provider);
  // Reads "Sort Type" from the window manager's saved state file, and returns -1 when the file or
  // the integer is missing.
  auto storedSort = [] {
    auto root = platform::readPlistDictionaryFile(WindowManager::savedStatePath());
    const auto* value = root ? platform::find(*root, "Sort Type") : nullptr;
    return value && value->integer() ? static_cast<int>(*value->integer()) : -1;
  };
  struct Case {
    const char* title;
    int sort;
  };
  // Each choice must change the manager, the saved file and the provider together, and it leaves
  // its own menu entry checked (state 1).
  for (auto [title, sort] : {Case{"Sort By Application", kWindowsSortByApplication},
                             Case{"Sort By Recent Use", kWindowsSortByRecentUse}}) {
    auto entry = entryTitled(provider->menuItemsForConfigure(), title);
    ASSERT_TRUE(entry && entry->action()) << title;
    entry->action()(entry);
    EXPECT_EQ(manager->windowsSortType(), sort) << title;
    EXPECT_EQ(storedSort(), sort) << title;
    EXPECT_EQ(provider->windowsSortType(), sort) << title;
    EXPECT_EQ(entryTitled(provider->menuItemsForConfigure(), title)->state(), 1) << title;
  }
}

}  // namespace

}  // namespace providers_actions_tests
