// The host view: rows restored from and saved to the panel state file, the
// layout, and the active row following showings, the pointer, keys and the
// scroll wheel.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>

#include "../TabRow/TabRowFixture.h"
#include "HostView/HostView.h"
#include "QuorvantAction/QuorvantAction.h"
#include "common/Settings.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/Window.h"
#include "support/ScopedRegistrations.h"

namespace host_view_tests {

namespace fs = std::filesystem;
using platform::PlistArray;
using platform::PlistDictionary;
using platform::PlistValue;
using platform::Point;
using platform::Rect;

namespace {

// Stand-in catalogue classes, registered for each host view test's length;
// while the flag is off they make nothing, as in a build without them.
bool providersEnabled = false;
// Run from inside restoreState, so a test can act while the restore is under way. It is cleared in
// SetUp and TearDown so no test sees another test's hook.
std::function<void()> onRestore;

// Echoes back in state() the dictionary it was given, so a save writes what was read.
class StateProvider : public RecordingProvider {
 public:
  explicit StateProvider(bool active) : active_(active) {}
  bool isActiveApplicationsProvider() const override { return active_; }
  void restoreState(const PlistDictionary& state) override {
    restored = state;
    // True only if the provider already belonged to a row when its state arrived.
    attachedWhenRestored = tabRow() != nullptr;
    if (onRestore) onRestore();
  }
  PlistDictionary state() const override { return restored; }
  PlistDictionary restored;
  bool attachedWhenRestored = false;

 private:
  bool active_;
};

// Registers a maker for each of six class names. Each maker yields nothing while providersEnabled
// is off, and only the running applications maker reports itself as that provider.
void registerProviders(ScopedProviderClasses& classes) {
  for (const char* name :
       {"ActiveApplicationsProvider", "RecentApplicationsProvider", "RecentDocumentsProvider",
        "DockItemsProvider", "FolderContentsProvider", "CustomProvider"}) {
    const bool active = std::string(name) == "ActiveApplicationsProvider";
    classes.stand({name, [active]() -> std::shared_ptr<TabRowProvider> {
                     if (!providersEnabled) return nullptr;
                     return std::make_shared<StateProvider>(active);
                   }});
  }
}

// One row entry with both default flags written as booleans, false unless asked.
PlistDictionary entry(const std::string& className, bool commandTab = false,
                      bool optionTab = false) {
  return {{kTabRowProviderClassNameKey, className},
          {kTabRowProviderIsCommandTabDefaultKey, commandTab},
          {kTabRowProviderIsOptionTabDefaultKey, optionTab}};
}

}  // namespace

class HostViewTest : public TabRowTest {
 protected:
  // Classes are registered and enabled before any view is made, and the preferences folder exists
  // so the state file can be written.
  void SetUp() override {
    TabRowTest::SetUp();
    registerProviders(classes);
    providersEnabled = true;
    onRestore = nullptr;
    ASSERT_TRUE(platform::ensureDirectory(platform::preferencesDirectory()));
  }
  // The view goes first, while the classes are still registered; the registrations are undone
  // last.
  void TearDown() override {
    onRestore = nullptr;
    view.reset();
    window.reset();
    providersEnabled = false;
    TabRowTest::TearDown();
    classes.restore();
  }
  ScopedProviderClasses classes;
  static std::string path() { return HostView::savedStatePath(); }
  static void writeState(const PlistArray& rows) {
    ASSERT_TRUE(
        platform::writePlistFile(path(), PlistDictionary{{kTabRowProviderStatesKey, rows}}));
  }
  // Raw bytes, for contents that are not a property list at all.
  static void writeBytes(const std::string& bytes, const std::string& to = path()) {
    std::ofstream(to, std::ios::binary) << bytes;
  }
  static std::string readBytes(const std::string& from) {
    std::ifstream in(from, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // Empty when the file cannot be read (the expectation then fails) or when the rows key is
  // missing or not an array.
  static PlistArray savedRows() {
    auto root = platform::readPlistDictionaryFile(path());
    EXPECT_TRUE(root);
    if (!root) return {};
    const auto* rows = platform::find(*root, kTabRowProviderStatesKey);
    return rows && rows->array() ? *rows->array() : PlistArray{};
  }
  // A view of the given size whose rows were made from the home's state file.
  void start(Rect frame = Rect(0, 0, 1400, 900)) {
    view = HostView::initWithMaximumFrame(frame);
    // Restoring the rows waits for the run loop, so the short advance is needed before the rows
    // exist.
    advance(0.001);
    ASSERT_TRUE(view->initialTabRowsExist());
  }
  std::vector<std::string> classNames() const {
    std::vector<std::string> names;
    // Only whether a row has a provider; tests check the class through the provider when they need
    // it.
    for (const auto& row : view->tabRows()) names.push_back(row->provider() ? "provider" : "none");
    return names;
  }
  StateProvider& providerOf(std::size_t i) {
    // Every registered maker here makes a StateProvider, so a row restored from one of these
    // classes can be viewed as one.
    return static_cast<StateProvider&>(*view->tabRows().at(i)->provider());
  }
  // A view whose rows show the given numbers of items.
  void rowsWithItems(const std::vector<int>& counts, Rect frame) {
    // The old file goes so the view starts from exactly these rows, all of one class.
    fs::remove(path());
    PlistArray entries;
    for (std::size_t i = 0; i < counts.size(); ++i) entries.emplace_back(entry("CustomProvider"));
    writeState(entries);
    start(frame);
    for (std::size_t i = 0; i < counts.size(); ++i)
      for (int k = 0; k < counts[i]; ++k) providerOf(i).names.push_back("i" + std::to_string(k));
    // The layout depends on the largest item count, so it is redone after the names are filled in.
    view->arrangeTabRowsAccordingToLargestNumberOfTabRowItemsWithAnimate(false);
  }
  std::shared_ptr<HostView> view;
  std::shared_ptr<platform::Window> window;
};

// ----------------------------------------------------------------- restoring

TEST_F(HostViewTest, DefaultFlagsGoToTheFirstRowOnlyWhereNoRowCarriesThem) {
  // The expected command and option flags, one pair per row. A row carries a flag only when the
  // file sets it, except that row 0 takes any flag no row carries.
  struct Case {
    PlistArray rows;
    std::vector<std::pair<bool, bool>> flags;
  } cases[] = {
      {{entry("ActiveApplicationsProvider"), entry("CustomProvider")},
       {{true, true}, {false, false}}},
      {{entry("ActiveApplicationsProvider"), entry("CustomProvider", false, true)},
       {{true, false}, {false, true}}},
      {{entry("CustomProvider", true), entry("CustomProvider", false, true),
        entry("CustomProvider", true)},
       {{true, false}, {false, true}, {true, false}}},
  };
  for (const auto& c : cases) {
    writeState(c.rows);
    start();
    ASSERT_EQ(view->tabRows().size(), c.flags.size());
    for (std::size_t i = 0; i < c.flags.size(); ++i) {
      EXPECT_EQ(view->tabRows()[i]->isDefaultCommandTabRow(), c.flags[i].first) << i;
      EXPECT_EQ(view->tabRows()[i]->isDefaultOptionTabRow(), c.flags[i].second) << i;
    }
    // Each case restores a fresh view from its own file.
    view.reset();
  }
}

TEST_F(HostViewTest, UnknownClassesGiveRowsWithoutProviderSavedBackUnspecified) {
  // An unknown name, a wrongly cased known name and the literal unspecified name all give rows
  // without a provider. The flags of those rows are still read.
  writeState({entry("RecentServersProvider"), entry("customprovider", false, true),
              entry("UnspecifiedProviderClassName"), entry("CustomProvider")});
  start();
  EXPECT_EQ(classNames(), (std::vector<std::string>{"none", "none", "none", "provider"}));
  EXPECT_TRUE(view->tabRows()[1]->isDefaultOptionTabRow());
  view->saveState();
  auto saved = savedRows();
  ASSERT_EQ(saved.size(), 4u);
  // Rows without a provider are written back under the unspecified class name, not under the name
  // they were read with.
  for (std::size_t i = 0; i < 3; ++i)
    EXPECT_EQ(*platform::find(*saved[i].dictionary(), kTabRowProviderClassNameKey),
              PlistValue(kUnspecifiedProviderClassName));
  EXPECT_EQ(*platform::find(*saved[3].dictionary(), kTabRowProviderClassNameKey),
            PlistValue("CustomProvider"));
}

// However a row gets its provider (here straight from the class's maker, as
// the provider selector's choice does), the state file names the class and a
// restart shows the same contents.
TEST_F(HostViewTest, AProviderSetPastTheViewIsSavedByItsRegisteredClass) {
  writeState({entry("CustomProvider", true, true)});
  start();
  auto dock = makeTabRowProviderWithClassName("DockItemsProvider");
  ASSERT_TRUE(dock);
  EXPECT_EQ(dock->providerClassName(), "DockItemsProvider");
  view->tabRows()[0]->setProvider(dock);
  // A provider that did not come from a maker is written as unspecified and comes back as a row
  // without a provider.
  auto hand = std::make_shared<StateProvider>(false);  // made by no registered class
  view->createTabRowAtIndex(1, hand, true);
  view->saveState();
  auto saved = savedRows();
  ASSERT_EQ(saved.size(), 2u);
  EXPECT_EQ(*platform::find(*saved[0].dictionary(), kTabRowProviderClassNameKey),
            PlistValue("DockItemsProvider"));
  EXPECT_EQ(*platform::find(*saved[1].dictionary(), kTabRowProviderClassNameKey),
            PlistValue(kUnspecifiedProviderClassName));
  view.reset();
  start();
  EXPECT_EQ(classNames(), (std::vector<std::string>{"provider", "none"}));
  EXPECT_EQ(view->tabRows()[0]->provider()->providerClassName(), "DockItemsProvider");
}

TEST_F(HostViewTest, ACatalogueClassThisBuildLacksIsWrittenBackAsItWas) {
  // Stands for a class this build lacks; the next controller registers it again.
  classes.absent("CalendarItemsProvider");
  // The entry, state included, must come back byte for byte equal even though no provider used it.
  auto calendar = entry("CalendarItemsProvider");
  calendar[kTabRowProviderStateKey] = PlistDictionary{{"Days", 3}};
  writeState({entry("CustomProvider"), calendar});
  start();
  EXPECT_EQ(classNames(), (std::vector<std::string>{"provider", "none"}));
  view->saveState();
  auto saved = savedRows();
  ASSERT_EQ(saved.size(), 2u);
  EXPECT_EQ(saved[1], PlistValue(calendar));
}

TEST_F(HostViewTest, StatesAreRestoredToAttachedProvidersAndSavedOnlyWithKeys) {
  auto withState = entry("CustomProvider", true, true);
  // A non-empty state is handed to the provider and written back unchanged. An empty state is left
  // out of the saved entry.
  withState[kTabRowProviderStateKey] = PlistDictionary{{"Name", "Mine"}};
  auto withEmpty = entry("CustomProvider");
  withEmpty[kTabRowProviderStateKey] = PlistDictionary{};
  writeState({withState, withEmpty});
  start();
  EXPECT_TRUE(providerOf(0).attachedWhenRestored);
  EXPECT_EQ(providerOf(0).restored, (PlistDictionary{{"Name", "Mine"}}));
  view->saveState();
  auto saved = savedRows();
  ASSERT_EQ(saved.size(), 2u);
  EXPECT_EQ(saved[0], PlistValue(withState));
  EXPECT_EQ(platform::find(*saved[1].dictionary(), kTabRowProviderStateKey), nullptr);
  // The flags are written as booleans even when both are false.
  EXPECT_TRUE(
      platform::find(*saved[1].dictionary(), kTabRowProviderIsCommandTabDefaultKey)->isBoolean());
}

// Items keep what they type in the file: it is the owner's alone, new or
// replacing a file of a wider mode.
TEST_F(HostViewTest, TheStateFileIsWrittenForTheOwnerOnly) {
  const auto ownerOnly = fs::perms::owner_read | fs::perms::owner_write;
  for (bool existing : {false, true}) {
    SCOPED_TRACE(existing);
    fs::remove(path());
    if (existing) {
      writeState({entry("CustomProvider", true, true)});
      // An existing file readable by group and others must end up owner-only as well.
      fs::permissions(path(), ownerOnly | fs::perms::group_read | fs::perms::others_read);
    }
    start();
    if (!existing) view->createTabRowAtIndex(0, std::make_shared<StateProvider>(false), true);
    view->saveState();
    ASSERT_TRUE(fs::exists(path()));
    // Read and write for the owner only, whether the file was new or replaced.
    EXPECT_EQ(fs::status(path()).permissions() & fs::perms::all, ownerOnly);
    view.reset();
  }
}

TEST_F(HostViewTest, WrongTypesInsideEntriesReadAsDefaults) {
  PlistDictionary badName{{kTabRowProviderClassNameKey, 7}};
  PlistDictionary badFlags = entry("CustomProvider");
  // The string "YES" is not taken as true, so no row carries the Command-Tab flag and row 0 gets
  // it.
  badFlags[kTabRowProviderIsCommandTabDefaultKey] = "YES";
  // The number 1 leaves row 1 holding the Option-Tab flag, as the check below shows.
  badFlags[kTabRowProviderIsOptionTabDefaultKey] = 1;
  // A state that is an array, not a dictionary, is not handed over; the provider's restored state
  // stays empty.
  badFlags[kTabRowProviderStateKey] = PlistArray{PlistValue("x")};
  writeState({badName, badFlags});
  start();
  EXPECT_EQ(classNames(), (std::vector<std::string>{"none", "provider"}));
  EXPECT_TRUE(view->tabRows()[0]->isDefaultCommandTabRow());  // nobody else carries it
  EXPECT_FALSE(view->tabRows()[1]->isDefaultCommandTabRow());
  EXPECT_TRUE(view->tabRows()[1]->isDefaultOptionTabRow());
  EXPECT_TRUE(providerOf(1).restored.empty());
}

TEST_F(HostViewTest, NoFileOrAnEmptyListGivesTheDefaultRowsAndWritesNothing) {
  for (bool emptyList : {false, true}) {
    if (emptyList) writeState({});
    // Six rows are made, the running applications row first with both defaults.
    start();  // 900 high: seven rows fit, so the Dock row is made
    ASSERT_EQ(view->tabRows().size(), 6u);
    auto top = view->tabRows().front();
    EXPECT_TRUE(top->provider()->isActiveApplicationsProvider());
    EXPECT_TRUE(top->isDefaultCommandTabRow() && top->isDefaultOptionTabRow());
    // Without a file nothing is written. With an empty list, the test's own file stays as written,
    // still empty.
    EXPECT_EQ(fs::exists(path()), emptyList);
    if (emptyList) {
      EXPECT_TRUE(savedRows().empty());
    }
    view.reset();
  }
  fs::remove(path());
  // One row fewer, since the maximum drops from seven to six.
  start(Rect(0, 0, 1400, 800));  // six rows fit: no Dock row
  EXPECT_EQ(view->tabRows().size(), 5u);
}

TEST_F(HostViewTest, WithoutProviderClassesOneRowCarriesBothDefaults) {
  // No maker yields a provider, so a single row without one carries both defaults.
  providersEnabled = false;
  start();
  ASSERT_EQ(view->tabRows().size(), 1u);
  EXPECT_FALSE(view->tabRows()[0]->provider());
  EXPECT_TRUE(view->tabRows()[0]->isDefaultCommandTabRow());
  EXPECT_TRUE(view->tabRows()[0]->isDefaultOptionTabRow());
}

// ------------------------------------------------------------------ writing

TEST_F(HostViewTest, TenCoalescedRequestsGiveOneWriteOneSecondAfterTheFirst) {
  start();
  ASSERT_FALSE(fs::exists(path()));
  // Requests come every 0.05 s for 0.5 s; the last one does not move the write later.
  for (int i = 0; i < 10; ++i) {
    view->saveStateCoallesced();
    advance(0.05);
  }
  // At 0.99 s after the first request nothing is written; at 1.01 s the file exists.
  advance(0.49);
  EXPECT_FALSE(fs::exists(path()));
  advance(0.02);
  EXPECT_TRUE(fs::exists(path()));
  fs::remove(path());
  // The ten requests gave one write only: no second write follows.
  advance(3);
  EXPECT_FALSE(fs::exists(path()));
  // The flag was cleared: a later request writes again.
  view->saveStateCoallesced();
  advance(1.01);
  EXPECT_TRUE(fs::exists(path()));
}

TEST_F(HostViewTest, APendingWriteOfAGoneViewWritesNothingAndAShutdownWritesAtOnce) {
  start();
  view->saveStateCoallesced();
  view.reset();
  // The write pending for the released view never happens.
  advance(1.1);
  EXPECT_FALSE(fs::exists(path()));
  start();
  view->saveStateCoallesced();
  // Writes the pending state at once, without waiting for the delay.
  view->writePendingState();
  EXPECT_TRUE(fs::exists(path()));
}

TEST_F(HostViewTest, SavesBeforeOrDuringTheRestoreWriteNothing) {
  writeState({entry("CustomProvider"), entry("CustomProvider")});
  const std::string before = readBytes(path());
  view = HostView::initWithMaximumFrame(Rect(0, 0, 1400, 900));
  // Saved before the restore ran; this must not overwrite the file with rows not yet restored.
  view->saveState();
  // The second save happens from inside the restore.
  onRestore = [this] { view->saveState(); };
  advance(0.001);
  EXPECT_EQ(view->tabRows().size(), 2u);
  EXPECT_EQ(readBytes(path()), before);
}

TEST_F(HostViewTest, InsertionAtTheTopRenumbersAndAnIndexPastTheEndAppends) {
  writeState({entry("CustomProvider")});
  start();
  auto only = view->tabRows()[0];
  // A lone row can be neither deleted nor moved.
  EXPECT_FALSE(only->canBeDeleted() || only->canBeMoved());
  auto top = view->createTabRowAtIndex(0, nullptr, false);
  // Index 99 is past the end, so the row goes last rather than failing.
  auto last = view->createTabRowAtIndex(99, nullptr, true);
  ASSERT_EQ(view->tabRows().size(), 3u);
  EXPECT_EQ(view->tabRows()[0], top);
  EXPECT_EQ(view->tabRows()[2], last);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(view->tabRows()[i]->index(), i);
    EXPECT_TRUE(view->tabRows()[i]->canBeDeleted() && view->tabRows()[i]->canBeMoved());
  }
}

// ---------------------------------------------------------------- bad files

TEST_F(HostViewTest, AnUnusableFileIsKeptAsideBeforeTheDefaultRowsAreWritten) {
  const std::string rowsKey = "<key>" + kTabRowProviderStatesKey + "</key>";
  const std::string good =
      "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict>" + rowsKey +
      "<array><dict><key>" + kTabRowProviderClassNameKey +
      "</key><string>CustomProvider</string></dict></array></dict></plist>";
  std::string badByte = good;
  // An offset of 6 skips "<key>" and lands on the second character of the key's name, so the rows
  // key no longer matches.
  badByte[good.find(rowsKey) + 6] ^= 0x80;  // one byte of the key's name
  std::string renamed = good;
  renamed.replace(good.find(rowsKey), rowsKey.size(), "<key>Rows</key>");
  // Each case gives the six default rows. The first save keeps the bad bytes aside and logs where.
  const std::string cases[] = {
      "not a property list at all",
      "<?xml version=\"1.0\"?><plist version=\"1.0\"><array/></plist>",
      "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict>" + rowsKey +
          "<string>rows</string></dict></plist>",
      "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict>" + rowsKey +
          "<array/></dict></plist>",
      badByte,
      renamed,
      std::string((8u << 20) + 1, ' '),
  };
  int n = 1;
  for (const auto& bytes : cases) {
    writeBytes(bytes);
    std::vector<std::string> logged;
    const int token = platform::addLogObserver(
        [&](platform::LogLevel, const std::string& line) { logged.push_back(line); });
    start();
    EXPECT_EQ(view->tabRows().size(), 6u) << n;
    view->saveState();
    platform::removeLogObserver(token);
    // Earlier asides still exist, so case 1 is kept as ".damaged" and case n as ".damaged-n", for
    // example ".damaged-2".
    const std::string aside = path() + ".damaged" + (n == 1 ? std::string() : "-" + std::to_string(n));
    EXPECT_EQ(readBytes(aside), bytes) << n;
    EXPECT_EQ(savedRows().size(), 6u) << n;
    EXPECT_TRUE(std::any_of(logged.begin(), logged.end(),
                            [&](const std::string& line) {
                              return line.find("kept as " + aside) != std::string::npos;
                            }))
        << n;
    view.reset();
    ++n;
  }
}

TEST_F(HostViewTest, AFileUsedInPartIsCopiedAsideBeforeTheFirstWrite) {
  // A stray string plus 56 usable entries; only 50 become rows.
  PlistArray rows{PlistValue("stray"), entry("CustomProvider")};
  for (int i = 0; i < 55; ++i) rows.emplace_back(entry("CustomProvider"));
  writeState(rows);
  const std::string before = readBytes(path());
  start();
  EXPECT_EQ(view->tabRows().size(), 50u);
  // Nothing is set aside while only reading; the copy is made by the first write.
  EXPECT_FALSE(fs::exists(path() + ".damaged"));
  view->saveState();
  EXPECT_EQ(readBytes(path() + ".damaged"), before);
  EXPECT_EQ(savedRows().size(), 50u);
  // The second save finds the copy already made and makes no other.
  view->saveState();  // kept aside once only
  EXPECT_FALSE(fs::exists(path() + ".damaged-2"));
}

TEST_F(HostViewTest, AListWithNoUsableRowIsCopiedAsideBeforeTheDefaultRowsAreWritten) {
  // Neither entry is a dictionary, so no row is usable and the defaults are made.
  writeState({PlistValue(1), PlistValue("stray")});
  const std::string before = readBytes(path());
  start();
  EXPECT_EQ(view->tabRows().size(), 6u);
  view->saveState();
  EXPECT_EQ(readBytes(path() + ".damaged"), before);
  EXPECT_EQ(savedRows().size(), 6u);
}

TEST_F(HostViewTest, AFileThatCannotBeSetAsideIsNeverWritten) {
  writeBytes("garbage");
  // A folder in the way of every name the file could be kept under.
  fs::create_directory(path() + ".damaged");
  // With ".damaged" and ".damaged-2" to ".damaged-1000" all taken, the bad file stays exactly as
  // it was.
  for (int i = 2; i <= 1000; ++i) fs::create_directory(path() + ".damaged-" + std::to_string(i));
  start();
  view->saveState();
  EXPECT_EQ(readBytes(path()), "garbage");
}

// ------------------------------------------------------------------- layout

TEST_F(HostViewTest, RowsAreSizedAndPlacedToFitTheView) {
  // Each row is halo + 52 high with 20 points between rows. At halo 83, rows are 135 high and
  // start 155 apart: 150, 305 and so on. At halo 50 the eight rows start 122 apart, the first at
  // −78. A width of 0 skips the horizontal checks; an empty ys list checks the one empty row's
  // width, 5 × 83 + 36 = 451.
  struct Case {
    Rect view;
    std::vector<int> counts;
    double halo;
    double x, width;
    std::vector<double> ys;
  } cases[] = {
      {Rect(0, 0, 1400, 900), {10, 1, 1, 1}, 83, 267, 866, {150, 305, 460, 615}},
      {Rect(0, 0, 1400, 900), {10, 1, 1, 1, 1, 1}, 71, 327, 746, {31, 174, 317, 460, 603, 746}},
      {Rect(0, 0, 1400, 900), {20, 1, 1, 1, 1, 1}, 67, 12, 1376, {43, 182, 321, 460, 599, 738}},
      {Rect(0, 0, 1440, 800),
       {12, 1, 1, 1, 1, 1, 1, 1},
       50,
       0,
       0,
       {-78, 44, 166, 288, 410, 532, 654, 776}},
      {Rect(0, 0, 1400, 900), {0}, 83, 0, 5 * 83 + 36, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.counts.size() << " rows, largest " << c.counts[0]);
    rowsWithItems(c.counts, c.view);
    EXPECT_EQ(view->haloSize().width, c.halo);
    EXPECT_EQ(view->tabRowHeight(), c.halo + 52);
    for (std::size_t i = 0; i < c.ys.size(); ++i) {
      auto f = view->tabRows()[i]->frame();
      EXPECT_EQ(f.minY(), c.ys[i]) << i;
      if (c.width > 0) {
        EXPECT_EQ(f.minX(), c.x) << i;
        EXPECT_EQ(f.width(), c.width) << i;
      }
    }
    if (c.ys.empty()) {
      EXPECT_EQ(view->tabRows()[0]->frame().width(), c.width);
    }
  }
}

TEST_F(HostViewTest, MaximumRowsFollowTheViewHeightButNeverFallBelowTwo) {
  // Usable height is the view's less 40, and n rows need 122 n − 20. At 900, 860 fits seven (834)
  // but not eight (956); 60 fits none yet still gives two.
  for (auto [height, rows] : std::vector<std::pair<double, int>>{
           {900, 7}, {800, 6}, {700, 5}, {1050, 8}, {400, 3}, {300, 2}, {60, 2}}) {
    view = std::make_shared<HostView>(Rect(0, 0, 1400, height));
    EXPECT_EQ(view->calculateMaximumTabRowsSupportedByMainScreen(), rows) << height;
  }
}

TEST_F(HostViewTest, AHugeItemCountIsLaidOutAtOnceAndOtherCountsMoveNoRow) {
  rowsWithItems({10, 1}, Rect(0, 0, 1400, 900));
  auto before = view->tabRows()[1]->frame();
  providerOf(1).names.push_back("one more");
  view->arrangeTabRowsAccordingToLargestNumberOfTabRowItemsWithAnimate(false);
  // One more item in a short row leaves its frame as it was.
  EXPECT_EQ(view->tabRows()[1]->frame(), before);
  // The widest run of cells that fits, found without counting down.
  providerOf(0).extraCount = 4'000'000'000'000;
  view->arrangeTabRowsAccordingToLargestNumberOfTabRowItemsWithAnimate(false);
  auto f = view->tabRows()[0]->frame();
  EXPECT_LE(f.width(), 1400);
  EXPECT_GT(f.width() + view->haloSize().width, 1400);
}

TEST_F(HostViewTest, TheDismissedPanelEndsARegisteredDrag) {
  start();
  auto pasteboard = std::make_shared<platform::DraggingPasteboard>();
  pasteboard->addItem(std::make_shared<platform::PasteboardItem>());
  // A drag from far outside the view, registered as the drag in progress.
  auto session = platform::DraggingSession::beginFromOutside(pasteboard, {-5000, -5000});
  ASSERT_TRUE(session);
  quorvant->registerDragOperation(*session);
  ASSERT_TRUE(quorvant->dragOperationIsInProgress());
  // A dismissal with no window still ends the registered drag.
  view->windowWasDismissed(nullptr);
  EXPECT_FALSE(quorvant->dragOperationIsInProgress());
  // The session itself is cancelled, so it does not run past the test.
  session->cancel();
}

}  // namespace host_view_tests
