// The rows of a first start, made through the provider class registry; the
// catalogue's offering rules; state file entries kept for missing classes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include "../TabRow/TabRowFixture.h"
#include "DropboxManager/DropboxManager.h"
#include "HostView/HostView.h"
#include "Providers/DropBoxTabRowProviderInformation.h"
#include "Providers/SnagItCapturesTabRowProviderInformation.h"
#include "TabRowProvider/TabRowProviderInformation.h"
#include "platform/Paths.h"

namespace default_rows_tests {

namespace fs = std::filesystem;
using platform::PlistArray;
using platform::PlistDictionary;
using platform::PlistValue;
using platform::Rect;

namespace {

using Names = std::vector<std::string>;

class DefaultRowProvider : public RecordingProvider {
 public:
  explicit DefaultRowProvider(std::string className) : className_(std::move(className)) {}
  bool isActiveApplicationsProvider() const override {
    return className_ == "ActiveApplicationsProvider";
  }
  void useSystemFolder(unsigned kind) override { folderKinds.push_back(kind); }
  // One entry per useSystemFolder call, in call order. The folder-row tests expect exactly one.
  std::vector<unsigned> folderKinds;

 private:
  std::string className_;
};

// Stand-in classes for the test's length; whatever was registered before
// (another suite's stand-ins, the real classes, nothing) comes back after.
class ScopedProviderClasses {
 public:
  ~ScopedProviderClasses() {
    for (auto& [name, previous] : saved_) {
      if (previous)
        registerTabRowProviderClass(*previous);
      else
        unregisterTabRowProviderClass(name);
    }
  }
  // Registers a class whose factory makes a DefaultRowProvider for this name, with an optional
  // descriptor factory (none by default). The prior registration is saved first so the destructor
  // can put it back.
  void stand(const std::string& name,
             std::function<std::shared_ptr<TabRowProviderInformation>()> information = nullptr) {
    save(name);
    registerTabRowProviderClass({name,
                                 [name] { return std::make_shared<DefaultRowProvider>(name); },
                                 std::move(information)});
  }
  void absent(const std::string& name) {
    save(name);
    unregisterTabRowProviderClass(name);
  }

 private:
  void save(const std::string& name) {
    for (const auto& [saved, _] : saved_)
      if (saved == name) return;
    const auto* current = tabRowProviderClassNamed(name);
    saved_.emplace_back(name, current ? std::optional(*current) : std::nullopt);
  }
  std::vector<std::pair<std::string, std::optional<TabRowProviderClass>>> saved_;
};

// Row classes a first start makes at 900 points with every class registered, in row order. The
// 800-point case drops index 1, DockItemsProvider.
const Names kAllRows = {"ActiveApplicationsProvider", "DockItemsProvider",
                        "RecentApplicationsProvider", "RecentDocumentsProvider",
                        "FolderContentsProvider",     "CustomProvider"};

}  // namespace

class DefaultRowsTest : public TabRowTest {
 protected:
  void SetUp() override {
    TabRowTest::SetUp();
    classes.emplace();
    for (const auto& entry : providerCatalogue()) classes->stand(entry.className);
    // The preferences directory must exist before a view starts. A failure here aborts the test.
    ASSERT_TRUE(platform::ensureDirectory(platform::preferencesDirectory()));
  }
  void TearDown() override {
    view.reset();
    classes.reset();
    TabRowTest::TearDown();
  }
  // A view of that size whose rows were made from the home's state file.
  void start(Rect frame = Rect(0, 0, 1400, 900)) {
    view = HostView::initWithMaximumFrame(frame);
    // A moment of simulated time passes before the check, so the first rows are in place when
    // start returns.
    advance(0.001);
    ASSERT_TRUE(view->initialTabRowsExist());
  }
  Names rowClasses() const {
    Names names;
    for (const auto& row : view->tabRows())
      names.push_back(row->provider() ? row->provider()->providerClassName() : "none");
    return names;
  }
  // Finds the first row whose provider has this class name. If there is none, the failure is
  // recorded and a shared static empty provider is returned so the caller's checks can still run.
  DefaultRowProvider& providerNamed(const std::string& className) {
    for (const auto& row : view->tabRows())
      if (auto p = row->provider(); p && p->providerClassName() == className)
        return static_cast<DefaultRowProvider&>(*p);
    ADD_FAILURE() << "no row of " << className;
    static DefaultRowProvider none("");
    return none;
  }
  // Wipes the folder and refills it with the given number of visible files and dot-named
  // directories. The visible and hidden counts seen by the code under test are then exact.
  static void fill(const std::string& folder, int visible, int hidden) {
    fs::remove_all(folder);
    fs::create_directories(folder);
    for (int i = 0; i < visible; ++i) std::ofstream(folder + "/file " + std::to_string(i));
    for (int i = 0; i < hidden; ++i) fs::create_directory(folder + "/.hidden" + std::to_string(i));
  }
  // Returns the saved row entries. The result is empty when the state file can't be read (also
  // recorded as a failure) or when the rows key is missing or isn't an array.
  static PlistArray savedRows() {
    auto root = platform::readPlistDictionaryFile(HostView::savedStatePath());
    EXPECT_TRUE(root);
    if (!root) return {};
    const auto* rows = platform::find(*root, kTabRowProviderStatesKey);
    return rows && rows->array() ? *rows->array() : PlistArray{};
  }
  // Returns the class-name value of an entry. A default PlistValue stands for a non-dictionary
  // entry or one without the key.
  static PlistValue savedClassName(const PlistValue& entry) {
    const auto* name = entry.dictionary()
                           ? platform::find(*entry.dictionary(), kTabRowProviderClassNameKey)
                           : nullptr;
    return name ? *name : PlistValue();
  }
  // Names of the catalogue descriptors whose rule offers them, in catalogue order. Each call asks
  // every rule again.
  Names offeredNames() const {
    Names names;
    for (const auto& information : view->tabRowProviderInformations())
      if (information->shouldAppearInProviderSelector()) names.push_back(information->name());
    return names;
  }

  // Held in an optional so SetUp can build it after the base SetUp and TearDown can restore it
  // before the base TearDown.
  std::optional<ScopedProviderClasses> classes;
  std::shared_ptr<HostView> view;
};

// ------------------------------------------------------------- which rows

TEST_F(DefaultRowsTest, RowsFollowTheFittingRowsAndTheClassesThisBuildHas) {
  // Each case gives the frame height, the rows the main screen is expected to fit, the classes to
  // unregister and the expected row classes. A height of 900 fits 7 and makes all six rows. A
  // height of 800 fits 6 and loses DockItemsProvider. Absent classes lose their rows even at 900.
  struct Case {
    double height;
    std::int64_t fitting;
    Names absent;
    Names rows;
  } cases[] = {
      {900, 7, {}, kAllRows},
      {800, 6, {}, {kAllRows[0], kAllRows[2], kAllRows[3], kAllRows[4], kAllRows[5]}},
      {900,
       7,
       {"DockItemsProvider", "RecentDocumentsProvider", "FolderContentsProvider",
        "DropboxContentsProvider"},
       {"ActiveApplicationsProvider", "RecentApplicationsProvider", "CustomProvider"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.height);
    // With no state file, each case is a first start.
    fs::remove(HostView::savedStatePath());
    // Scoped to one case, so the classes made absent come back at the end of the iteration, after
    // the view is reset.
    ScopedProviderClasses without;
    for (const auto& name : c.absent) without.absent(name);
    start(Rect(0, 0, 1400, c.height));
    EXPECT_EQ(view->calculateMaximumTabRowsSupportedByMainScreen(), c.fitting);
    EXPECT_EQ(rowClasses(), c.rows);
    // Only the first row is the default for both the command tab and the option tab, and each
    // row's index matches its position.
    for (std::size_t i = 0; i < view->tabRows().size(); ++i) {
      auto row = view->tabRows()[i];
      EXPECT_EQ(row->isDefaultCommandTabRow(), i == 0) << i;
      EXPECT_EQ(row->isDefaultOptionTabRow(), i == 0) << i;
      EXPECT_EQ(row->index(), i);
    }
    // The rows write nothing until they change.
    advance(2);
    EXPECT_FALSE(fs::exists(HostView::savedStatePath()));
    view.reset();
  }
}

// Called on a running view, createDefaultTabRows appends a second full set, twelve rows in all,
// and still writes no state file.
TEST_F(DefaultRowsTest, MakingTheRowsWritesNoStateEvenOnceTheViewIsRunning) {
  start();
  view->createDefaultTabRows();
  advance(2);
  EXPECT_EQ(view->tabRows().size(), 2 * kAllRows.size());
  EXPECT_FALSE(fs::exists(HostView::savedStatePath()));
}

TEST_F(DefaultRowsTest, TheFolderRowShowsTheDesktopOrDocumentsByVisibleEntries) {
  // Visible and hidden entries of the desktop and documents folders, with the one folder kind the
  // folder row must get. With visible counts only, 9 against 12 gives 9 while 9 against 8 gives
  // 12.
  struct Case {
    int desktop, desktopHidden, documents, documentsHidden;
    unsigned kind;
  } cases[] = {
      {9, 0, 12, 0, 9},
      {9, 0, 8, 0, 12},
      {10, 0, 50, 0, 12},
      {5, 0, 5, 0, 9},
      // Counted with their hidden entries these would choose the other way.
      {9, 3, 9, 0, 9},
      {9, 0, 8, 4, 12},
      {0, 0, 0, 0, 9},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.desktop << "+" << c.desktopHidden << " / " << c.documents
                                    << "+" << c.documentsHidden);
    fill(platform::desktopDirectory(), c.desktop, c.desktopHidden);
    fill(platform::documentsDirectory(), c.documents, c.documentsHidden);
    start();
    EXPECT_EQ(providerNamed("FolderContentsProvider").folderKinds, std::vector<unsigned>{c.kind});
    // The free function, given visible counts alone, must agree with what the row was told.
    EXPECT_EQ(defaultFolderKindForDesktopCount(c.desktop, c.documents), c.kind);
    view.reset();
  }
}

TEST_F(DefaultRowsTest, TheCloudFolderTakesTheFolderRowOnlyWhenItsClientRunsWithFiveEntries) {
  installApplication(kDropboxBundleIdentifier, "Dropbox");
  const std::string cloud = home + "/Dropbox";
  struct Case {
    const char* what;
    bool running, folderKnown, registered;
    int visible, hidden;
    const char* row;
  } cases[] = {
      {"running, five entries", true, true, true, 5, 0, "DropboxContentsProvider"},
      {"four entries and hidden ones", true, true, true, 4, 3, "FolderContentsProvider"},
      {"installed, not running", false, true, true, 9, 0, "FolderContentsProvider"},
      {"no folder known", true, false, true, 9, 0, "FolderContentsProvider"},
      {"a build without the class", true, true, false, 9, 0, "FolderContentsProvider"},
  };
  auto& workspace = platform::sim::SimWorkspace::shared();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fill(cloud, c.visible, c.hidden);
    // Each case sets or clears the known cloud folder path before the view starts.
    quorvant->manager<DropboxManager>()->setDropboxFolderPath(c.folderKnown ? std::optional(cloud)
                                                                            : std::nullopt);
    // A quit's result is discarded, since the client may not be running from the case before.
    if (c.running)
      ASSERT_TRUE(workspace.launch(kDropboxBundleIdentifier, false));
    else
      (void)workspace.quit(kDropboxBundleIdentifier);
    ScopedProviderClasses without;
    // Only the build-without-the-class case unregisters the cloud class. The scope restores it at
    // the end of the iteration.
    if (!c.registered) without.absent("DropboxContentsProvider");
    start();
    auto expected = kAllRows;
    // Only the fifth row, index 4, changes between the cases.
    expected[4] = c.row;
    EXPECT_EQ(rowClasses(), expected);
    // A folder row is handed exactly one folder kind. The cloud row is handed none.
    if (std::string(c.row) == "FolderContentsProvider")
      EXPECT_EQ(providerNamed(c.row).folderKinds.size(), 1u);
    else
      EXPECT_TRUE(providerNamed(c.row).folderKinds.empty());
    view.reset();
  }
}

// ------------------------------------------------------------ the catalogue

TEST_F(DefaultRowsTest, TheCatalogueKeepsItsOrderAndOffersRegisteredClassesByTheirRules) {
  // Classes that are not registered drop out of the catalogue; the expected positions below hold
  // neither of these two.
  classes->absent("RecentFoldersProvider");
  classes->absent("CalendarItemsProvider");
  classes->stand("DropboxContentsProvider", [] {
    return std::make_shared<DropBoxTabRowProviderInformation>("Dropbox Contents",
                                                              "DropboxContentsProvider");
  });
  classes->stand("SnagItCapturesProvider", [] {
    return std::make_shared<SnagItCapturesTabRowProviderInformation>("Snagit Captures",
                                                                     "SnagItCapturesProvider");
  });
  // A descriptor names its type; its class is always the catalogue position's.
  classes->stand("FavoriteItemsProvider", [] {
    return std::make_shared<TabRowProviderInformation>("Favourites", "SomethingElse");
  });
  start();
  Names positions;
  for (const auto& information : view->tabRowProviderInformations())
    positions.push_back(information->className());
  EXPECT_EQ(
      positions,
      (Names{"ActiveApplicationsProvider", "RecentApplicationsProvider", "RecentDocumentsProvider",
             "DockItemsProvider", "DropboxContentsProvider", "FolderContentsProvider",
             "SnagItCapturesProvider", "ClipboardHistoryProvider", "TaggedItemsProvider",
             "FavoriteItemsProvider", "ApplicationWindowsProvider", "CustomProvider"}));
  // Ten names are offered with no folder or application present. The cloud and capture rows are
  // not yet offered.
  const Names always = {"Active Applications", "Recent Applications", "Recent Documents",
                        "Dock Items",          "Folder Contents",     "Clipboard History",
                        "Tagged Items",        "Favourites",          "Application Windows",
                        "Custom Items"};
  EXPECT_EQ(offeredNames(), always);

  // Each rule is asked anew: no new view is needed.
  const std::string captures =
      SnagItCapturesTabRowProviderInformation::snagItCapturesDefaultFolderPath();
  EXPECT_EQ(captures, home + "/Documents/Snagit/Autosaved Captures.localized");
  fs::create_directories(fs::path(captures).parent_path());
  std::ofstream(captures) << "not a folder";
  // A plain file at the captures path does not count; the directory made next does. It is offered
  // at index 5, after Folder Contents.
  EXPECT_EQ(offeredNames(), always);
  fs::remove(captures);
  fs::create_directory(captures);
  auto expected = always;
  expected.insert(expected.begin() + 5, "Snagit Captures");
  EXPECT_EQ(offeredNames(), expected);
  fs::remove(captures);
  installApplication("com.TechSmith.Snagit2018", "Snagit 2018");
  // With the folder gone, an installed capture tool of a known release is enough to keep it
  // offered.
  EXPECT_EQ(offeredNames(), expected);
  installApplication(kDropboxBundleIdentifier, "Dropbox");
  // Installing the cloud client offers Dropbox Contents at index 4, ahead of Folder Contents,
  // matching the catalogue order.
  expected.insert(expected.begin() + 4, "Dropbox Contents");
  EXPECT_EQ(offeredNames(), expected);
}

TEST_F(DefaultRowsTest, TheCaptureToolIsKnownByAnyOfItsReleases) {
  // The workspace is reset before each release so that each bundle identifier alone is what makes
  // the tool count as installed.
  for (const char* suffix : {"", "2", "5", "8", "2018"}) {
    platform::sim::SimWorkspace::shared().reset();
    EXPECT_FALSE(SnagItCapturesTabRowProviderInformation::isSnagitInstalled());
    installApplication(std::string("com.TechSmith.Snagit") + suffix, "Snagit");
    EXPECT_TRUE(SnagItCapturesTabRowProviderInformation::isSnagitInstalled()) << suffix;
  }
  platform::sim::SimWorkspace::shared().reset();
  // Other release numbers and a lowercase identifier are not recognised, even when all three are
  // installed together.
  for (const char* other :
       {"com.TechSmith.Snagit9", "com.TechSmith.Snagit2019", "com.techsmith.snagit"})
    installApplication(other, "Snagit");
  EXPECT_FALSE(SnagItCapturesTabRowProviderInformation::isSnagitInstalled());
}

// ------------------------------------------------ entries of missing classes

TEST_F(DefaultRowsTest, AKeptEntryStaysWithItsRowAndGoesWithItsFirstProvider) {
  // The calendar entry's class is missing. The state file holds that entry, a bare number and a
  // custom entry.
  classes->absent("CalendarItemsProvider");
  // Odd types inside a kept entry are not this build's to judge.
  PlistDictionary calendar{{kTabRowProviderClassNameKey, "CalendarItemsProvider"},
                           {kTabRowProviderIsCommandTabDefaultKey, false},
                           {kTabRowProviderIsOptionTabDefaultKey, false},
                           {kTabRowProviderStateKey, PlistArray{PlistValue(3)}},
                           {"Colour", PlistDictionary{{"r", 0.5}}}};
  PlistDictionary custom{{kTabRowProviderClassNameKey, "CustomProvider"},
                         {kTabRowProviderIsCommandTabDefaultKey, true},
                         {kTabRowProviderIsOptionTabDefaultKey, true}};
  ASSERT_TRUE(platform::writePlistFile(
      HostView::savedStatePath(),
      PlistDictionary{{kTabRowProviderStatesKey, PlistArray{calendar, PlistValue(7), custom}}}));
  start();
  // The bare number makes no row, and the calendar entry's row has no provider.
  ASSERT_EQ(rowClasses(), (Names{"none", "CustomProvider"}));
  auto kept = view->tabRows()[0];

  // New rows around it inherit nothing; it keeps its entry wherever it moves.
  view->createTabRowAtIndex(0, nullptr, false);
  // New rows go at the front and at the end, leaving the kept row at index 1 in the four saved
  // entries.
  view->createTabRowAtIndex(3, nullptr, true);
  view->saveState();
  auto saved = savedRows();
  ASSERT_EQ(saved.size(), 4u);
  // The kept entry is saved back exactly as read, odd keys included. Each new row saves only three
  // keys, under the unspecified class name.
  EXPECT_EQ(saved[1], PlistValue(calendar));
  for (std::size_t i : {0u, 3u}) {
    EXPECT_EQ(savedClassName(saved[i]), PlistValue(kUnspecifiedProviderClassName)) << i;
    EXPECT_EQ(saved[i].dictionary()->size(), 3u) << i;
  }

  // Any provider replaces what the row showed: taken away again, nothing comes back.
  kept->setProvider(makeTabRowProviderWithClassName("DockItemsProvider"));
  EXPECT_EQ(savedClassName(savedRows()[1]), PlistValue("DockItemsProvider"));
  // Removing the provider leaves an unspecified three-key entry. The calendar entry does not
  // return.
  kept->setProvider(nullptr);
  view->saveState();
  saved = savedRows();
  EXPECT_EQ(savedClassName(saved[1]), PlistValue(kUnspecifiedProviderClassName));
  EXPECT_EQ(saved[1].dictionary()->size(), 3u);
}

}  // namespace default_rows_tests
