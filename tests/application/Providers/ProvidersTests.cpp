/*
 * Tests two row providers against a simulated workspace and window server: the running
 * applications row and the application windows row. ProvidersTest installs and launches five
 * applications, brings Alpha to the front and settles before each test. show() builds a TabRow for
 * a provider on a Host and takes it through display so that its items exist. itemNames() and
 * titles() flatten rows and menus into strings for comparison, and open() adds a window and
 * refreshes the window manager, returning the window's number. WindowsRowTest also puts Finder in
 * front and sorts windows by recent use. A separate fixture loads the example desktop files to
 * check how many slots the recent section gets.
 */
#include <gtest/gtest.h>

#include <string>

#include "ApplicationManager/ApplicationManager.h"
#include "Item/Applications/ApplicationItem.h"
#include "Item/ItemView.h"
#include "Item/Applications/WindowItem.h"
#include "Providers/ActiveApplicationsProvider.h"
#include "Providers/ApplicationWindowsProvider.h"
#include "TabRow/TabRow.h"
#include "TabRow/TabRowHost.h"
#include "Views/LabelView.h"
#include "WindowManager/WindowManager.h"
#include "common/Settings.h"
#include "application/Item/ItemFixture.h"
#include "platform/ProcessManager.h"
#include "platform/Workspace.h"
#include "platform/sim/SimDesktop.h"
#include "platform/sim/SimInput.h"
#include "platform/sim/SimWindowServer.h"

namespace providers_tests {

using platform::PlistDictionary;
using platform::PlistValue;

namespace {

// A minimal host. It keeps no record of changes and provides no window, so rows built on it run
// without one.
class Host : public TabRowHost {
 public:
  // Answers a change report by asking the row for its count, the same call show() makes before
  // display.
  void tabRowItemsHaveChanged(const std::shared_ptr<TabRow>& row) override { row->numberOfItems(); }
  std::shared_ptr<platform::Window> hostWindow() const override { return nullptr; }
};

class ProvidersTest : public ItemTest {
 protected:
  void SetUp() override {
    ItemTest::SetUp();
    auto& ws = platform::sim::SimWorkspace::shared();
    // Only the agent is installed with the third argument set. It is also the only one launched
    // with the second argument false, and it never appears in any process or item list below.
    for (auto [id, name] : {std::pair{"com.apple.finder", "Finder"},
                            {"com.example.a", "Alpha"},
                            {"com.example.b", "Beta"},
                            {"com.example.c", "Gamma"},
                            {"com.example.agent", "Agent"}})
      installApplication(id, name, std::string(id) == "com.example.agent");
    for (auto id : {"com.apple.finder", "com.example.a", "com.example.b", "com.example.c",
                    "com.example.agent"})
      (void)ws.launch(id, std::string(id) != "com.example.agent");
    // Alpha is activated last, so it is in front when each test starts, and the expected lists
    // begin with Alpha.
    ASSERT_TRUE(ws.activate("com.example.a"));
    settle();
  }
  void TearDown() override {
    // The row holds the provider and the host, so it is dropped before the base fixture tears down
    // its own state.
    row.reset();
    ItemTest::TearDown();
  }
  template <class P>
  std::shared_ptr<TabRow> show(const std::shared_ptr<P>& provider) {
    // The row starts with a 10×10 frame that is replaced at once. The real size is set on the next
    // line: 1200 by 137, with 85×85 items.
    row = TabRow::initWithHostView(host, platform::Rect(0, 0, 10, 10), provider);
    row->setFrame(platform::Rect(0, 0, 1200, 137), platform::Size{85, 85}, false);
    // Asking for the count before the two display callbacks matches the order a host follows
    // before it shows the row.
    row->numberOfItems();
    row->hostViewWillBeDisplayed();
    row->hostViewWasDisplayed();
    return row;
  }
  std::vector<std::string> itemNames() const {
    std::vector<std::string> names;
    // A null slot reads as "(none)" and an item without a name reads as "", so the list keeps one
    // entry per slot.
    for (auto& item : row->items()) names.push_back(item ? item->name().value_or("") : "(none)");
    return names;
  }
  static std::vector<std::string> titles(const MenuItems& entries) {
    std::vector<std::string> out;
    // Separators become "-" so that whole menus can be compared as plain string lists.
    for (auto& e : entries) out.push_back(e->isSeparatorItem() ? "-" : e->title());
    return out;
  }
  long open(const std::string& id, const std::string& title) {
    // Dereferences the optional window number directly, so this helper only works where the window
    // is expected to be added.
    long n = *platform::sim::SimWorkspace::shared().addWindow(id, title,
                                                              platform::Rect(100, 100, 300, 200));
    // The window manager is told to re-read windows before settling, so providers built after
    // open() see the new window.
    quorvant->windowManager()->updateWindows();
    settle();
    return n;
  }
  std::shared_ptr<Host> host = std::make_shared<Host>();
  std::shared_ptr<TabRow> row;
};

// Lists process names in the provider's own order, which is the order the row shows.
std::vector<std::string> processNames(const ActiveApplicationsProvider& provider) {
  std::vector<std::string> names;
  for (auto& p : provider.processes()) names.push_back(p.name);
  return names;
}

TEST_F(ProvidersTest, RunningApplicationsFrontFirstThenByLastTimeInFront) {
  auto provider = ActiveApplicationsProvider::make();
  // Alpha is in front. Finder, Beta and Gamma follow. The agent is absent.
  EXPECT_EQ(processNames(*provider),
            (std::vector<std::string>{"Alpha", "Finder", "Beta", "Gamma"}));
  // Bringing Gamma forward puts it first and moves Alpha, the previous front, to second. The
  // others keep their places.
  ASSERT_TRUE(platform::sim::SimWorkspace::shared().activate("com.example.c"));
  settle();
  EXPECT_EQ(processNames(*provider),
            (std::vector<std::string>{"Gamma", "Alpha", "Finder", "Beta"}));
  show(provider);
  EXPECT_EQ(itemNames(), (std::vector<std::string>{"Gamma", "Alpha", "Finder", "Beta"}));
  EXPECT_TRUE(provider->isActiveApplicationsProvider());
  EXPECT_TRUE(provider->wantsInvocationTabEvent());
}

TEST_F(ProvidersTest, ThisProgramInFrontLeavesTheApplicationBeforeItFirst) {
  // A first start's alert brings this program forward before the row is
  // made: the application the user had in front still leads.
  ASSERT_TRUE(platform::sim::SimWorkspace::shared().activate("com.example.b"));
  settle();
  // Activating the current application while ignoring other apps makes this program the front
  // process, as the next assertion checks.
  ASSERT_TRUE(platform::RunningApplication::currentApplication()->activateWithOptions(
      platform::kApplicationActivateIgnoringOtherApps));
  settle();
  ASSERT_TRUE(platform::sameProcess(*platform::getFrontProcess(), platform::getCurrentProcess()));
  // Built while this program is in front, the provider still puts Beta first because Beta was in
  // front before it. This program itself is not listed.
  auto provider = ActiveApplicationsProvider::make();
  EXPECT_EQ(processNames(*provider),
            (std::vector<std::string>{"Beta", "Finder", "Alpha", "Gamma"}));
  ASSERT_TRUE(platform::sim::SimWorkspace::shared().activate("com.example.c"));
  settle();
  EXPECT_EQ(processNames(*provider),
            (std::vector<std::string>{"Gamma", "Beta", "Finder", "Alpha"}));
}

TEST_F(ProvidersTest, DoNotShowHidesFromTheRowAndFromQuitAll) {
  auto provider = ActiveApplicationsProvider::make();
  show(provider);
  EXPECT_EQ(titles(provider->menuItemsForConfigure()).back(), "-");
  // Index 2 is Beta in the row Alpha, Finder, Beta, Gamma.
  auto beta = row->items()[2];
  ASSERT_EQ(beta->name(), "Beta");
  auto entries = provider->menuItemsForItemConfigure(beta, {});
  ASSERT_EQ(titles(entries), (std::vector<std::string>{"Do Not Show Beta in Active Applications"}));
  // Excluding an item records its bundle identifier, not its name, and removes that application
  // from the process list at once.
  provider->doNotShowItem(beta);
  EXPECT_EQ(provider->exemptApplications(), (std::vector<std::string>{"com.example.b"}));
  EXPECT_EQ(processNames(*provider), (std::vector<std::string>{"Alpha", "Finder", "Gamma"}));
  auto menu = titles(provider->menuItemsForConfigure());
  ASSERT_GE(menu.size(), 3u);
  // With one exclusion, the configure menu ends with two separators followed by the entry that
  // clears the list.
  EXPECT_EQ(std::vector<std::string>(menu.end() - 3, menu.end()),
            (std::vector<std::string>{"-", "-", "Clear Do Not Show List"}));

  // Quit-all spares the excluded Beta and Finder, and it quits Gamma. Finder is the one named in
  // the menu's "Except" entry.
  provider->quitAllApplications();
  EXPECT_FALSE(
      platform::RunningApplication::runningApplicationsWithBundleIdentifier("com.example.b")
          .empty());
  EXPECT_TRUE(platform::RunningApplication::runningApplicationsWithBundleIdentifier("com.example.c")
                  .empty());
  EXPECT_FALSE(
      platform::RunningApplication::runningApplicationsWithBundleIdentifier("com.apple.finder")
          .empty());
  settle();
  ASSERT_TRUE(platform::sim::SimWorkspace::shared().activate("com.apple.finder"));
  settle();
  // After the quit, only Finder and Beta run. Clearing the list brings Beta back behind Finder,
  // which was just activated.
  provider->clearDoNotShowList();
  EXPECT_EQ(processNames(*provider), (std::vector<std::string>{"Finder", "Beta"}));
}

TEST_F(ProvidersTest, GearMenuOptionsAndHidingDimsOnlyWhenAsked) {
  auto provider = ActiveApplicationsProvider::make();
  show(provider);
  auto menu = provider->menuItemsForConfigure();
  EXPECT_EQ(titles(menu),
            (std::vector<std::string>{"Options", "Include Front Application's Windows", "-",
                                      "Dim Hidden Applications",
                                      "Keep Background Applications Hidden", "-", "Actions",
                                      "Hide All Applications Except Alpha",
                                      "Quit All Applications Except Finder", "-"}));
  // Entries 0 and 6 are the Options and Actions headings. Both are disabled and carry the heading
  // tag.
  for (std::size_t heading : {0u, 6u}) {
    EXPECT_FALSE(menu[heading]->isEnabled());
    EXPECT_EQ(menu[heading]->tag(), kMenuHeadingTag);
  }

  // Keeping background applications hidden explains itself when turned on only.
  platform::sim::SimEvents::shared().clear();
  // The queued "OK" answers the alert raised when the option is turned on. Turning it off raises
  // none, so exactly one alert text is recorded.
  platform::sim::SimInput::shared().queueAnswer("OK");
  provider->hideBackgroundApplications();
  EXPECT_TRUE(quorvant->settings()->activeApplicationsProviderHidesAllBackgroundApplications());
  EXPECT_EQ(provider->menuItemsForConfigure()[4]->state(), 1);
  provider->hideBackgroundApplications();
  EXPECT_FALSE(quorvant->settings()->activeApplicationsProviderHidesAllBackgroundApplications());
  EXPECT_EQ(platform::sim::SimEvents::shared().textsOfKind("alert"),
            std::vector<std::string>{"Keep Background Applications Hidden"});

  // Fetches the item afresh on each call, because the row may replace its item objects when it
  // refreshes.
  auto betaItem = [&] { return std::dynamic_pointer_cast<ApplicationItem>(row->items()[2]); };
  ASSERT_TRUE(platform::sim::SimWorkspace::shared().hide("com.example.b"));
  settle();
  advance(0.1);
  ASSERT_TRUE(betaItem() && betaItem()->name() == "Beta");
  EXPECT_TRUE(betaItem()->markedAsHidden());
  // A hidden application is marked as hidden but keeps full opacity until dimming is chosen. After
  // that, it drops to 0.5 and the state stores true under the dim key.
  EXPECT_FLOAT_EQ(betaItem()->intrinsicAlphaValue(), 1.0f);
  provider->dimHiddenApplicationsSelected();
  advance(0.1);
  EXPECT_FLOAT_EQ(betaItem()->intrinsicAlphaValue(), 0.5f);
  EXPECT_TRUE(*platform::find(provider->state(), kDimHiddenApplicationsKey)->boolean());
}

TEST_F(ProvidersTest, FrontApplicationWindowsFollowBehindASeparator) {
  auto provider = ActiveApplicationsProvider::make();
  // updateProcesses() is called after the option is set so that the count reflects it before the
  // row is shown.
  provider->setIncludeFrontApplicationWindows(true);
  provider->updateProcesses();
  show(provider);
  EXPECT_EQ(provider->numberOfItems(), 4u);  // no windows: no separator
  open("com.example.a", "One");
  open("com.example.a", "Two");
  settle();
  advance(0.1);
  // There are 4 applications, 1 separator and 2 windows of the front application Alpha, for 7
  // items. The newer window "Two" comes before "One".
  EXPECT_EQ(provider->numberOfItems(), 7u);
  EXPECT_EQ(itemNames(), (std::vector<std::string>{"Alpha", "Finder", "Beta", "Gamma",
                                                   "Visual Separator", "Two", "One"}));
}

// The desktop's bundles count though the disk lacks them; a recent entry
// whose bundle has gone from its place gets no slot.
TEST_F(ProvidersTest, RecentApplicationsFollowBehindASeparatorWhileInstalled) {
  auto provider = ActiveApplicationsProvider::make();
  provider->setIncludeRecentApplications(true);
  // Beta and Gamma become recent applications. Four running applications, a separator and two
  // recent entries give 7 items before the row is even shown.
  platform::sim::SimWorkspace::shared().setRecentApplications({"com.example.b", "com.example.c"});
  settle();
  EXPECT_EQ(provider->numberOfItems(), 7u);
  show(provider);
  EXPECT_EQ(itemNames(), (std::vector<std::string>{"Alpha", "Finder", "Beta", "Gamma",
                                                   "Visual Separator", "Beta", "Gamma"}));

  platform::sim::InstalledApplication moved;
  moved.bundleIdentifier = "com.example.c";
  moved.name = "Gamma";
  moved.bundlePath = "/Applications/Moved/Gamma.app";
  // Registers Gamma again at a new bundle path. The recent entry then no longer matches an
  // installed place, so the count drops from 7 to 6.
  platform::sim::SimWorkspace::shared().addInstalledApplication(moved);
  EXPECT_EQ(provider->numberOfItems(), 6u);
}

TEST_F(ProvidersTest, ActiveApplicationsStateIsReadByType) {
  auto provider = ActiveApplicationsProvider::make();
  // An empty state leaves no exemptions and dimming off.
  provider->restoreState({});
  EXPECT_TRUE(provider->exemptApplications().empty());
  EXPECT_FALSE(provider->dimHiddenApplications());
  // The number 7 inside the exempt array is dropped and the string "yes" for the dim key is
  // ignored. Only the true boolean for front windows takes effect.
  provider->restoreState(
      {{kExemptApplicationsKey,
        PlistValue(platform::PlistArray{PlistValue("com.example.c"), PlistValue(7)})},
       {kDimHiddenApplicationsKey, PlistValue("yes")},
       {kIncludeFrontApplicationWindowsKey, PlistValue(true)}});
  EXPECT_EQ(provider->exemptApplications(), (std::vector<std::string>{"com.example.c"}));
  EXPECT_FALSE(provider->dimHiddenApplications());
  EXPECT_TRUE(provider->includeFrontApplicationWindows());
  auto state = provider->state();
  // state() writes four keys, even though only three were restored.
  EXPECT_EQ(state.size(), 4u);
  auto again = ActiveApplicationsProvider::make();
  // Restoring a written state onto a new provider gives back an identical state.
  again->restoreState(state);
  EXPECT_EQ(again->state(), state);
}

TEST_F(ProvidersTest, VoicePhrasesAndKeys) {
  auto provider = ActiveApplicationsProvider::make();
  auto details = provider->getSpeechRecognitionDetails();
  // Finder gets no quit phrase. Only Alpha, Beta and Gamma do.
  EXPECT_EQ(details->phrases(),
            (std::vector<std::string>{"Quit Alpha", "Quit Beta", "Quit Gamma"}));
  // The voice command quits Gamma at once, before any settle.
  provider->invokeByVoiceCommand("Quit Gamma");
  EXPECT_TRUE(platform::RunningApplication::runningApplicationsWithBundleIdentifier("com.example.c")
                  .empty());
  settle();
  show(provider);
  // After Gamma quits and the row is shown, the row is Alpha, Finder, Beta, so index 2 is Beta.
  row->selectItemAtIndexOrNearest(2);  // Beta
  // The hide and quit keys act on the row's selected application.
  provider->hideKeyPressed();
  EXPECT_TRUE(
      platform::RunningApplication::runningApplicationsWithBundleIdentifier("com.example.b")[0]
          ->isHidden());
  provider->quitKeyPressed();
  EXPECT_TRUE(platform::RunningApplication::runningApplicationsWithBundleIdentifier("com.example.b")
                  .empty());
  // Until the row refreshes, the quit item stays, dimmed, and the next one is selected.
  row->selectItemAtIndexOrNearest(0);  // Alpha
  auto alpha = row->selectedItem();
  // Quitting the selected Alpha moves the selection to index 1 and dims Alpha's view to 0.5 rather
  // than removing it.
  provider->quitKeyPressed();
  EXPECT_EQ(row->indexOfSelectedItem(), 1);
  EXPECT_DOUBLE_EQ(alpha->itemView()->alphaValue(), 0.5);
}

// ---------------------------------------------------------------- windows row

class WindowsRowTest : public ProvidersTest {
 protected:
  void SetUp() override {
    ProvidersTest::SetUp();
    // Finder is put in front and windows are ordered by recent use, for every windows-row test.
    ASSERT_TRUE(platform::sim::SimWorkspace::shared().activate("com.apple.finder"));
    quorvant->windowManager()->setWindowsSortType(kWindowsSortByRecentUse);
    settle();
  }
};

TEST_F(WindowsRowTest, GroupedByApplicationWithSeparators) {
  open("com.example.a", "A1");
  open("com.example.b", "B1");
  open("com.example.c", "C1");
  open("com.example.b", "B2");
  auto provider = ApplicationWindowsProvider::make();
  show(provider);
  // Windows are grouped by application, so B2, although opened after C1, sits next to B1.
  EXPECT_EQ(itemNames(), (std::vector<std::string>{"A1", "B1", "B2", "C1"}));
  // Turning separators on adds one between each application group: 4 windows and 2 separators make
  // 6 items.
  provider->includeSpearatorsSelected();
  advance(0.1);
  EXPECT_EQ(itemNames(), (std::vector<std::string>{"A1", "Visual Separator", "B1", "B2",
                                                   "Visual Separator", "C1"}));
  EXPECT_EQ(provider->numberOfItems(), 6u);
  EXPECT_EQ(provider->name(), "All Application Windows");
  // Switching to the front application's windows renames the provider. After the switch, the menu
  // entries at indexes 3 and 7 are checked to be disabled.
  provider->frontApplicationWindowsSelected();
  EXPECT_EQ(provider->name(), "Front Application Windows");
  auto menu = provider->menuItemsForConfigure();
  EXPECT_FALSE(menu[3]->isEnabled());
  EXPECT_FALSE(menu[7]->isEnabled());
}

TEST_F(WindowsRowTest, TwoWindowsKeepTheManagersOrderAndHiddenOnesCanBeLeftOut) {
  long a1 = open("com.example.a", "A1");
  open("com.example.b", "B1");
  long a2 = open("com.example.a", "A2");
  (void)a1;
  auto provider = ApplicationWindowsProvider::make();
  show(provider);
  // A2 joins A1 ahead of B1, although B1 was opened between them.
  EXPECT_EQ(itemNames(), (std::vector<std::string>{"A1", "A2", "B1"}));
  // A2 is minimized and Beta is hidden, and the window manager is refreshed so that the provider
  // sees both changes.
  ASSERT_TRUE(platform::sim::SimWindowServer::shared().setWindowMinimized(a2, true));
  ASSERT_TRUE(platform::sim::SimWorkspace::shared().hide("com.example.b"));
  quorvant->windowManager()->updateWindows();
  settle();
  // Hidden windows start out included, so this toggle turns them off, and only A1 is left.
  provider->includeHiddenWindowsSelected();
  advance(0.1);
  EXPECT_EQ(itemNames(), (std::vector<std::string>{"A1"}));
}

TEST_F(WindowsRowTest, EmptyRowSaysSoAndRemovingAWindowClosesIt) {
  long fixed = open("com.example.a", "Fixed");
  long doc = open("com.example.a", "Doc");
  // A window that cannot be closed refuses removal. Removing the closable window succeeds and
  // closes it in the window server.
  platform::sim::SimWindowServer::shared().setWindowClosable(fixed, false);
  auto provider = ApplicationWindowsProvider::make();
  show(provider);
  ASSERT_EQ(row->items().size(), 2u);
  // The row's order is not relied on here. Each item is picked by its name.
  auto docItem = row->items()[0]->name() == "Doc" ? row->items()[0] : row->items()[1];
  auto fixedItem = row->items()[0]->name() == "Doc" ? row->items()[1] : row->items()[0];
  EXPECT_FALSE(provider->removeItemFromTabRow(fixedItem, false));
  EXPECT_TRUE(provider->removeItemFromTabRow(docItem, false));
  EXPECT_FALSE(platform::sim::SimWindowServer::shared().foreignWindow(doc));
  // Quitting Alpha leaves no windows: the count is 0 and the no-windows message applies.
  ASSERT_TRUE(platform::sim::SimWorkspace::shared().quit("com.example.a"));
  settle();
  advance(0.1);
  EXPECT_EQ(provider->numberOfItems(), 0u);
  EXPECT_EQ(provider->noOpenWindowsMessage(), "There are no open windows.");
  // In front-application scope, the empty-row label names Finder, the front application.
  provider->frontApplicationWindowsSelected();
  EXPECT_EQ(row->instructionalMessageLabel()->text(), "There are no windows open in Finder.");
}

TEST_F(WindowsRowTest, WithoutTrustTheRowHoldsTheAccessibilityButton) {
  // Each case pairs an operating-system version string with the button title and the instructional
  // message expected for it.
  struct Case {
    const char* version;
    const char* button;
    const char* message;
  };
  for (const Case& c :
       {Case{"Version 10.12.6 (Build 16G29)", "Open System Preferences to grant Quorvant access...",
             "Application Windows requires that you grant certain access to Quorvant in the "
             "System Preferences."},
        Case{"Version 10.8.5 (Build 12F45)",
             "Open Accessibilty to enable access to assistive devices...",
             "Application Windows requires that you enable access to assistive devices in the "
             "Accessibility System Preferences."}}) {
    SCOPED_TRACE(c.version);
    platform::sim::SimWorkspace::shared().setOperatingSystemVersionString(c.version);
    row.reset();
    // The old row is reset first, then a new program object is made so that it reads the version
    // set just above.
    quorvant = Quorvant::quorvantWithAppDelegate(nullptr);  // reads the version afresh
    // Without accessibility trust, the row holds exactly one button item plus an instructional
    // label whose text depends on the version.
    platform::sim::SimWorkspace::shared().setAccessibilityTrusted(false);
    auto provider = ApplicationWindowsProvider::make();
    show(provider);
    EXPECT_EQ(provider->numberOfItems(), 1u);
    ASSERT_EQ(row->items().size(), 1u);
    EXPECT_EQ(row->items()[0]->type(), kItemTypeButton);
    EXPECT_EQ(row->items()[0]->name(), c.button);
    ASSERT_TRUE(row->instructionalMessageLabel());
    EXPECT_EQ(row->instructionalMessageLabel()->text(), c.message);
  }
}

TEST_F(WindowsRowTest, StateIsReadByType) {
  auto provider = ApplicationWindowsProvider::make();
  // An empty state includes hidden windows and uses scope 0.
  provider->restoreState({});
  EXPECT_TRUE(provider->includeHiddenWindows());
  EXPECT_EQ(provider->windowsToDisplay(), 0);
  // The out-of-range scope 9 reads as 0, and the string "1" for sort type is ignored, leaving 0.
  // The boolean false is read, and the integer 1 is accepted as true for separators.
  provider->restoreState({{kWindowScopeKey, PlistValue(9)},
                          {kWindowSortTypeKey, PlistValue("1")},
                          {kIncludeHiddenWindowsKey, PlistValue(false)},
                          {kIncludeApplicationSeparatorsKey, PlistValue(1)}});
  EXPECT_EQ(provider->windowsToDisplay(), 0);
  EXPECT_EQ(provider->windowsSortType(), 0);
  EXPECT_FALSE(provider->includeHiddenWindows());
  EXPECT_TRUE(provider->includeApplicationSeparators());
  // state() writes five keys, one more than were restored.
  EXPECT_EQ(provider->state().size(), 5u);
}

}  // namespace

namespace {

// The shipped desktops keep their bundles in "/Applications", off this disk:
// the running applications row's recent section still holds every one the
// recent list names.
class ShippedDesktopProvidersTest : public ItemTest {};

TEST_F(ShippedDesktopProvidersTest, TheRecentSectionShowsTheDesktopsRecentApplications) {
  for (const char* desktop : {"desktop.json", "providers-cloud.json", "providers-tags.json"}) {
    SCOPED_TRACE(desktop);
    // Loads each example desktop from the source tree. The error description is printed if loading
    // fails.
    auto loaded =
        platform::sim::loadDesktopFile(std::string(QUORVANT_SOURCE_DIR) + "/examples/" + desktop);
    ASSERT_TRUE(loaded) << loaded.error().description;
    // The recent list is refreshed after each load so that it matches the desktop just loaded.
    quorvant->applicationManager()->updateRecentApplications();
    settle();
    const auto recent = quorvant->applicationManager()->recentApplications();
    ASSERT_FALSE(recent.empty());
    auto provider = ActiveApplicationsProvider::make();
    provider->updateProcesses();
    const auto without = provider->numberOfItems();
    provider->setIncludeRecentApplications(true);
    // Turning recent applications on adds one slot per recent entry plus one separator, even
    // though those bundles are not on this disk.
    EXPECT_EQ(provider->numberOfItems(), without + recent.size() + 1);
  }
}

}  // namespace

}  // namespace providers_tests
