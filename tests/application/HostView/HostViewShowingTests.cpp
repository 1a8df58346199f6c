// The host view's showing by Option-Tab, the notice about rows that do not
// fit, the column kept between rows, keys after the pointer left the rows,
// and what the view answers about its rows: the running applications row,
// the voice phrases and the state file after a provider change.
#include <gtest/gtest.h>

#include <filesystem>

#include "../TabRow/TabRowFixture.h"
#include "HostView/HostView.h"
#include "QuorvantAction/QuorvantAction.h"
#include "TabRow/ProviderSelector.h"
#include "TabRowProvider/SpeechRecognitionDetails.h"
#include "common/Settings.h"
#include "platform/Paths.h"
#include "platform/PropertyList.h"
#include "platform/Window.h"
#include "platform/sim/SimScreens.h"
#include "platform/sim/SimWindowServer.h"

namespace host_view_showing_tests {

using platform::PlistDictionary;
using platform::PlistValue;
using platform::Rect;

namespace {

// A recording provider that may stand for the running applications, offers
// one group of phrases and has a state of its own.
class FlaggedProvider : public RecordingProvider {
 public:
  // Answered by isActiveApplicationsProvider, so a test can turn a row into the running
  // applications row after the row exists.
  bool active = false;
  // An empty phrase makes getSpeechRecognitionDetails return null, so that row offers no group of
  // its own.
  std::string phrase;
  // Reported by state() under "Marker", which lets a test find this provider's entry in the
  // written state file.
  int marker = 0;
  // The characters of each key event the provider received, in order.
  std::vector<std::string> keys;
  bool isActiveApplicationsProvider() const override { return active; }
  std::shared_ptr<SpeechRecognitionDetails> getSpeechRecognitionDetails() override {
    // Null rather than an empty group; the phrase test skips null entries.
    if (phrase.empty()) return nullptr;
    auto details = std::make_shared<SpeechRecognitionDetails>();
    details->setScope(phrase);
    details->phrases().push_back(phrase);
    return details;
  }
  // A one-key dictionary whose value follows marker at the moment state() is asked for.
  PlistDictionary state() const override { return {{"Marker", PlistValue(marker)}}; }
  // Records the key and answers true, so the key counts as taken by this provider.
  bool keyDown(const platform::Event& event) override {
    keys.push_back(event.characters);
    return true;
  }
};

class HostViewShowingTest : public TabRowTest {
 protected:
  // The view is released before its window, and both before the base fixture's teardown runs.
  void TearDown() override {
    view.reset();
    window.reset();
    TabRowTest::TearDown();
  }
  // Rows of the given item counts in a window of the given height.
  void make(const std::vector<int>& counts, double height = 860) {
    // The window is 40 points taller and wider-margined than the view, which sits 20 points in on
    // each side.
    window = platform::Window::make(Rect(0, 0, 1440, height + 40));
    view = std::make_shared<HostView>(Rect(20, 20, 1400, height));
    window->contentView()->addSubview(view);
    // The rows the tests check are the ones added next; row i gets providers[i].
    view->createTabRowsFromState(std::nullopt);
    providers.clear();
    for (std::size_t i = 0; i < counts.size(); ++i) {
      auto p = std::make_shared<FlaggedProvider>();
      // Item names are "r<row>i<item>", so row 2's first item is "r2i0".
      for (int k = 0; k < counts[i]; ++k)
        p->names.push_back("r" + std::to_string(i) + "i" + std::to_string(k));
      providers.push_back(p);
      view->createTabRowAtIndex(i, p, false);
    }
    // No animation, so frames are final before any test reads them.
    view->arrangeTabRowsWithAnimate(false);
  }
  // The will-be-displayed and was-displayed steps run in that order for the given activation
  // method, with an empty second argument.
  void show(int method) {
    view->windowWillBeDisplayed(window, {}, method);
    view->windowWasDisplayed(window);
  }
  // 99 stands for "no active row" and is an index no fixture row reaches.
  std::size_t activeIndex() const {
    auto a = view->activeTabRow();
    return a ? static_cast<std::size_t>(a->index()) : 99;
  }
  // "none" means nothing is selected; a selected item without a name gives "".
  std::string selectionIn(std::size_t i) const {
    auto s = view->tabRows()[i]->selectedItem();
    return s ? s->name().value_or("") : "none";
  }
  // Looks for a visible window of the app whose title is the notice text, searching every window
  // front to back.
  static bool noticeShown() {
    for (const auto& w : platform::sim::SimWindowServer::shared().ownWindowsFrontToBack())
      if (w->isVisible() && w->title() == kTabRowFitNoticeText) return true;
    return false;
  }
  std::shared_ptr<platform::Window> window;
  std::shared_ptr<HostView> view;
  // Kept so tests can change a row's items, flags or phrase after the row is made.
  std::vector<std::shared_ptr<FlaggedProvider>> providers;
};

// With rows 1 and 2 both flagged for Option-Tab, method 2 opens on row 2, the lower of the two,
// and selects only its first item. Method 1 then opens on row 0, the Command-Tab row.
TEST_F(HostViewShowingTest, OptionTabOpensOnTheLowestOptionTabRowAndCommandTabOnItsOwn) {
  make({3, 3, 3, 3});
  view->tabRows()[0]->setIsDefaultCommandTabRow(true);
  view->tabRows()[1]->setIsDefaultOptionTabRow(true);
  view->tabRows()[2]->setIsDefaultOptionTabRow(true);
  show(2);
  EXPECT_EQ(activeIndex(), 2u);
  EXPECT_EQ(selectionIn(2), "r2i0");
  EXPECT_EQ(selectionIn(0), "none");
  EXPECT_EQ(selectionIn(1), "none");
  // Both halves of the dismissal run before the second showing, so that showing starts from a
  // hidden panel.
  view->windowWillBeDismissed(window);
  view->windowWasDismissed(window);
  show(1);
  EXPECT_EQ(activeIndex(), 0u);
  EXPECT_EQ(selectionIn(0), "r0i0");
}

TEST_F(HostViewShowingTest, TheFitNoticeShowsWhileThePreferencesAreInFrontAndRowsOverflow) {
  installApplication("com.apple.systempreferences", "System Preferences");
  installApplication("com.apple.finder", "Finder");
  auto& ws = platform::sim::SimWorkspace::shared();
  (void)ws.launch("com.apple.finder");
  (void)ws.launch("com.apple.systempreferences");
  // Rows of the smallest cells (50 + 52) with 20 between them, within the
  // height less 40: three rows in 500 points, four in 508.
  struct Bound {
    double height;
    std::int64_t rows;
  };
  // Four rows need 4 × 102 + 3 × 20 = 468 points. A height of 507 leaves 467 usable points and
  // gives three rows; 508 gives four. A height of 100 fits none, yet the answer is two, which is
  // the floor.
  for (auto [height, rows] : {Bound{500, 3}, Bound{507, 3}, Bound{508, 4}, Bound{100, 2}}) {
    make({1}, height);
    EXPECT_EQ(view->calculateMaximumTabRowsSupportedByMainScreen(), rows) << height;
  }

  // Three rows in 500 points need 346 of the 460 usable points.
  make({1, 1, 1}, 500);  // as many rows as fit: no notice
  view->manageTabRowFitIssues();
  EXPECT_FALSE(noticeShown());
  // Four rows need 468 of 460 points, so these rows overflow.
  make({1, 1, 1, 1}, 500);
  ASSERT_TRUE(ws.activate("com.apple.finder"));
  view->manageTabRowFitIssues();
  EXPECT_FALSE(noticeShown());  // the preferences are not in front
  ASSERT_TRUE(ws.activate("com.apple.systempreferences"));
  view->manageTabRowFitIssues();
  EXPECT_TRUE(noticeShown());
  EXPECT_TRUE(view->tabRowFitNoticeIsShown());

  // Looked at again every half second: it goes once the preferences do.
  ASSERT_TRUE(ws.activate("com.apple.finder"));
  advance(0.45);
  EXPECT_TRUE(noticeShown());
  advance(0.1);
  EXPECT_FALSE(noticeShown());
  EXPECT_FALSE(view->tabRowFitNoticeIsShown());
}

TEST_F(HostViewShowingTest, ASettingsChangeThatMakesRowsOverflowShowsTheFitNotice) {
  installApplication("com.apple.systempreferences", "System Preferences");
  auto& ws = platform::sim::SimWorkspace::shared();
  (void)ws.launch("com.apple.systempreferences");
  ASSERT_TRUE(ws.activate("com.apple.systempreferences"));
  auto settings = quorvant->settings();
  // The preferences are already in front, so only the fit decides whether the notice shows.
  make({1, 1, 1}, 500);  // three rows of 50-point cells fit in 500 points
  view->manageTabRowFitIssues();
  ASSERT_FALSE(noticeShown());
  // Larger smallest cells: 3 x (100 + 52) + 2 x 20 is more than 500 - 40.
  settings->setLowerTabRowItemHaloHeight(100);
  // The change is picked up by settingsChanged, which checks the fit again: 3 × 152 + 2 × 20 = 496
  // points, more than 460.
  view->settingsChanged();
  EXPECT_TRUE(noticeShown());
  // Back to 50 points: 346 points fit again, and the notice goes.
  settings->setLowerTabRowItemHaloHeight(50);
  view->settingsChanged();
  EXPECT_FALSE(noticeShown());
}

TEST_F(HostViewShowingTest, ARowWhoseItemsChangeUnderTheRestingPointerSelectsUnderItAgain) {
  make({4, 4});
  auto& screens = platform::sim::SimScreens::shared();
  // A point outside the view, which starts 20 points in, so the first poll finds no row under the
  // pointer.
  screens.setMouseLocation({1, 1});
  show(6);
  auto row = view->tabRows()[1];
  // Item 2's centre is converted from row to window to screen coordinates, since the pointer is
  // set in screen space.
  const auto f = row->items().at(2)->view()->frame();
  screens.setMouseLocation(
      window->convertPointToScreen(row->convertPointToWindow({f.midX(), f.midY()})));
  // One poll has run by now and handed the pointer to row 1.
  advance(0.1);
  ASSERT_EQ(view->activeTabRow(), row);
  ASSERT_EQ(selectionIn(1), "r1i2");
  // New items while the pointer rests: the next poll hands it to the row
  // again, which selects the new item under it.
  providers[1]->names = {"n0", "n1", "n2", "n3"};
  // Only the item list changes; the pointer itself does not move.
  row->itemsHaveChangedWithMaintainSelection(false, true);
  // The pointer still rests on the third cell, so the new item there, "n2", is selected.
  advance(0.2);
  EXPECT_EQ(selectionIn(1), "n2");
}

TEST_F(HostViewShowingTest, MovingBetweenRowsKeepsTheVisibleColumnOfBothScrolledRows) {
  // Forty items per row in a 600-point view make both rows scroll.
  make({40, 40}, 600);
  show(6);
  auto top = view->tabRows()[0];
  auto bottom = view->tabRows()[1];
  view->setActiveTabRow(bottom, false);
  bottom->selectItemAtIndexOrNearest(35);  // scrolls the row
  bottom->selectItemAtIndexOrNearest(20);  // in view: no scrolling
  view->setActiveTabRow(top, false);
  // Selecting the last item scrolls the top row to a different offset from the bottom row's.
  top->selectItemAtIndexOrNearest(39);
  const auto topOffset = top->indexScrollOffset();
  const auto bottomOffset = bottom->indexScrollOffset();
  ASSERT_LT(topOffset, 0);
  ASSERT_LT(bottomOffset, 0);
  ASSERT_NE(topOffset, bottomOffset);
  // The on-screen column of the selection. For example, an offset of −25 puts item 39 in column
  // 14; with a bottom offset of −15, item 29 sits in column 14 of the bottom row.
  const auto column = 39 + topOffset;

  view->selectNextTabRow();
  EXPECT_EQ(activeIndex(), 1u);
  // Moving down leaves the bottom row's scroll where it was.
  EXPECT_EQ(bottom->indexScrollOffset(), bottomOffset);
  EXPECT_EQ(bottom->indexOfSelectedItem(), column - bottomOffset);
  // The selection follows the visible column, not the top row's raw index 39.
  EXPECT_NE(bottom->indexOfSelectedItem(), 39);
}

TEST_F(HostViewShowingTest, AKeyAfterThePointerLeftTheRowsGoesToTheRowActiveLast) {
  make({3, 3});
  show(6);
  // Row 1 was active last before the pointer left every row.
  view->setActiveTabRow(view->tabRows()[1], false);
  view->setActiveTabRow(nullptr, false);
  ASSERT_EQ(view->activeTabRow(), nullptr);
  platform::Event key;
  key.type = platform::kEventKeyDown;
  key.characters = "q";
  // With no active row, the key goes to row 1, which becomes active again.
  view->keyDown(key);
  EXPECT_EQ(activeIndex(), 1u);
  EXPECT_EQ(providers[1]->keys, std::vector<std::string>{"q"});
  EXPECT_TRUE(providers[0]->keys.empty());
}

TEST_F(HostViewShowingTest, ARowStillToBeChosenPulsesOnlyWhileThePanelShows) {
  make({3});
  // A row with no provider; its provider selector pulses only while the panel shows.
  auto unchosen = view->createTabRowAtIndex(1, nullptr, true);
  // Time passes while the panel is still hidden, so no pulse has started.
  advance(0.1);
  EXPECT_FALSE(unchosen->providerSelector()->isThrobbing()) << "made behind the hidden panel";
  show(6);
  EXPECT_TRUE(unchosen->providerSelector()->isThrobbing());
  view->windowWillBeDismissed(window);
  view->windowWasDismissed(window);
  advance(0.1);
  EXPECT_FALSE(unchosen->providerSelector()->isThrobbing());
  // A row added while the panel shows pulses at once.
  show(6);
  auto added = view->createTabRowAtIndex(2, nullptr, true);
  // Zero time is enough for the pulse to start on a row made while the panel shows.
  advance(0);
  EXPECT_TRUE(added->providerSelector()->isThrobbing());
}

TEST_F(HostViewShowingTest, TheRunningApplicationsRowIsTheFirstThatSaysSo) {
  make({1, 1, 1});
  // No provider says so yet, so no row is returned.
  EXPECT_EQ(view->getActiveApplicationsTabRow(), nullptr);
  providers[2]->active = true;
  EXPECT_EQ(view->getActiveApplicationsTabRow(), view->tabRows()[2]);
  // Both rows 1 and 2 now say so; the topmost of them wins.
  providers[1]->active = true;
  EXPECT_EQ(view->getActiveApplicationsTabRow(), view->tabRows()[1]);
}

TEST_F(HostViewShowingTest, VoicePhrasesComeRowByRowFromTheTop) {
  make({1, 1, 1});
  providers[0]->phrase = "Top";
  providers[2]->phrase = "Bottom";
  std::vector<std::string> scopes;
  // Row 1 has no phrase, and its null entry is skipped.
  for (const auto& details : view->getSpeechRecognitionDetailsWithEnvironment({}))
    if (details) scopes.push_back(details->scope());
  // Each row's items speak too; the rows' own groups keep the rows' order.
  std::vector<std::string> rowScopes;
  // Items add groups of their own, so only the rows' groups are compared.
  for (const auto& s : scopes)
    if (s == "Top" || s == "Bottom") rowScopes.push_back(s);
  EXPECT_EQ(rowScopes, (std::vector<std::string>{"Top", "Bottom"}));
}

TEST_F(HostViewShowingTest, ANewProviderInARowIsWrittenToTheStateFileAtOnce) {
  ASSERT_TRUE(platform::ensureDirectory(platform::preferencesDirectory()));
  // Restoring rows runs later; the short advance lets it finish before the rows are used.
  view = HostView::initWithMaximumFrame(Rect(0, 0, 1400, 900));
  advance(0.001);
  ASSERT_TRUE(view->initialTabRowsExist());
  view->createTabRowAtIndex(1, std::make_shared<FlaggedProvider>(), false);
  const std::size_t rowCount = view->tabRows().size();
  // Removed here, so any file read below was written by setProvider itself.
  std::filesystem::remove(HostView::savedStatePath());
  auto next = std::make_shared<FlaggedProvider>();
  next->marker = 42;
  view->tabRows()[1]->setProvider(next);
  auto root = platform::readPlistDictionaryFile(HostView::savedStatePath());
  ASSERT_TRUE(root);
  const auto* rows = platform::find(*root, kTabRowProviderStatesKey);
  ASSERT_TRUE(rows && rows->array());
  ASSERT_EQ(rows->array()->size(), rowCount);
  // Entry 1 belongs to the row whose provider was just replaced, and it carries the new marker.
  const auto* entry = rows->array()->at(1).dictionary();
  ASSERT_TRUE(entry);
  const auto* state = platform::find(*entry, kTabRowProviderStateKey);
  ASSERT_TRUE(state && state->dictionary());
  EXPECT_EQ(*platform::find(*state->dictionary(), "Marker"), PlistValue(42));
}

TEST_F(HostViewShowingTest, AnUnchangedStateIsNotWrittenAgainUnlessTheFileWasTouched) {
  ASSERT_TRUE(platform::ensureDirectory(platform::preferencesDirectory()));
  view = HostView::initWithMaximumFrame(Rect(0, 0, 1400, 900));
  advance(0.001);
  ASSERT_TRUE(view->initialTabRowsExist());
  const std::string path = HostView::savedStatePath();
  view->createTabRowAtIndex(1, std::make_shared<FlaggedProvider>(), false);
  const std::size_t rowCount = view->tabRows().size();
  // The first save writes the file; written is its version afterwards.
  view->saveState();
  const auto written = platform::fileVersionOf(path);
  ASSERT_TRUE(written);
  // Nothing changed and the file is untouched, so no write happens and the version stays the same.
  view->saveState();
  EXPECT_EQ(platform::fileVersionOf(path), written);

  // Removed or replaced behind this run's back: written again.
  std::filesystem::remove(path);
  view->saveState();
  EXPECT_TRUE(platform::readPlistDictionaryFile(path));
  // A one-byte file replaces the written one, so the next save must write the full rows again.
  ASSERT_TRUE(platform::writeFileAtomically(path, "x", 1));
  view->saveState();
  auto root = platform::readPlistDictionaryFile(path);
  ASSERT_TRUE(root);
  const auto* rows = platform::find(*root, kTabRowProviderStatesKey);
  ASSERT_TRUE(rows && rows->array());
  EXPECT_EQ(rows->array()->size(), rowCount);
}

}  // namespace

// Command-Tab and Option-Tab fade the content in a moment after the window
// comes up: the rows' newly seen items draw meanwhile, in the background.
// Other activations show the content at once, drawn.
TEST_F(HostViewShowingTest, ItemsDrawInTheBackgroundOnlyWhenTheContentFadesInLater) {
  const struct {
    int method;
    bool later;
  } cases[] = {{1, true}, {2, true}, {3, false}, {5, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.method);
    window = platform::Window::make(Rect(0, 0, 1440, 900));
    view = std::make_shared<HostView>(Rect(20, 20, 1400, 860));
    window->contentView()->addSubview(view);
    view->createTabRowsFromState(std::nullopt);
    auto drawing = std::make_shared<DrawingProvider>();
    drawing->names = {"a", "b"};
    view->createTabRowAtIndex(0, drawing, false);
    view->arrangeTabRowsWithAnimate(false);
    show(c.method);
    ASSERT_FALSE(view->tabRows().front()->items().empty());
    auto item = std::dynamic_pointer_cast<DrawingItem>(view->tabRows().front()->items().front());
    ASSERT_TRUE(item);
    // When the content fades in later, nothing has drawn by the time the showing returns.
    // Otherwise the item drew exactly once.
    EXPECT_EQ(item->shown, c.later ? 0 : 1);
    // After the background work and the fade, every method ends with one drawing.
    settle();
    advance(0);
    EXPECT_EQ(item->shown, 1);
    // Each case dismisses its panel before the next case makes a new window and view.
    view->windowWillBeDismissed(window);
    view->windowWasDismissed(window);
  }
}

}  // namespace host_view_showing_tests
