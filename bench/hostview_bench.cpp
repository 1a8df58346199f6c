// The host view: arranging many rows, loading and saving a large panel state
// file, and showing the panel up to its window drawn into an image, the first
// time and again (with the page faults each costs).
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdlib>
#include <filesystem>

#include "HostView/HostView.h"
#include "Item/Item.h"
#include "Quorvant/Quorvant.h"
#include "TabRow/TabRow.h"
#include "TabRowProvider/TabRowProvider.h"
#include "maker-common/Threads.h"
#include "platform/Menu.h"
#include "platform/Paths.h"
#include "platform/RunLoop.h"
#include "platform/Window.h"
#include "platform/sim/SimBackend.h"

namespace {

class ItemsProvider : public TabRowProvider {
 public:
  std::uint64_t numberOfItems() const override { return count; }
  void createItemsWithSize(platform::Size size) override {
    for (std::uint64_t i = 0; i < count; ++i)
      addItem(Item::itemWithFrame(platform::Rect(0, 0, size.width, size.height), nullptr,
                                  "Item " + std::to_string(i)));
  }
  void restoreState(const platform::PlistDictionary& s) override { state_ = s; }
  platform::PlistDictionary state() const override { return state_; }
  // Fresh items on every showing: the costlier path of a row being displayed.
  bool haveItemsChanged() override { return changesEachShowing; }
  std::uint64_t count = 50;
  bool changesEachShowing = false;
  platform::PlistDictionary state_;
};

struct Environment {
  Environment() {
    home =
        std::filesystem::temp_directory_path() / ("hostview-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(home / "Library/Preferences");
    ::setenv("HOME", home.c_str(), 1);
    platform::sim::install();
    quorvant = Quorvant::quorvantWithAppDelegate(nullptr);
    registerTabRowProviderClass(
        {"CustomProvider", [] { return std::make_shared<ItemsProvider>(); }});
  }
  ~Environment() {
    quorvant.reset();
    std::filesystem::remove_all(home);
  }
  std::filesystem::path home;
};

Environment& environment() {
  static Environment env;
  return env;
}

// Page faults of this process so far: first touches of fresh memory, which
// some machines make dear.
long pageFaults() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_minflt + usage.ru_majflt;
}

// Eight rows of fifty items in a view of `frame`, their items made and
// handed to the rows.
std::shared_ptr<HostView> viewWith8RowsOf50(platform::Rect frame, bool changesEachShowing = false) {
  auto view = std::make_shared<HostView>(frame);
  (void)view->createTabRowsFromState(std::nullopt);
  for (int i = 0; i < 8; ++i) {
    auto provider = view->createTabRowProviderOfClassName("CustomProvider");
    static_cast<ItemsProvider&>(*provider).changesEachShowing = changesEachShowing;
    view->createTabRowAtIndex(i, provider, false);
  }
  for (const auto& row : view->tabRows()) {
    row->haveProviderCreateItems();
    row->numberOfItems();
    row->getItems();
  }
  view->arrangeTabRowsAccordingToLargestNumberOfTabRowItemsWithAnimate(false);
  return view;
}

// The view alternates between two screen sizes so every row gets a new frame
// and lays its items out again on each arrangement.
void BM_Arrange8RowsOf50(benchmark::State& state) {
  environment();
  const platform::Rect sizes[] = {platform::Rect(0, 0, 1400, 860), platform::Rect(0, 0, 1240, 760)};
  auto view = viewWith8RowsOf50(sizes[0]);
  std::size_t k = 0;
  for (auto _ : state) {
    k ^= 1;
    view->platform::View::setFrame(sizes[k]);
    view->arrangeTabRowsWithAnimate(false);
    benchmark::DoNotOptimize(view->tabRows().front()->frame());
  }
  if (view->tabRows().front()->items().size() != 50) state.SkipWithError("rows without items");
}
BENCHMARK(BM_Arrange8RowsOf50)->Unit(benchmark::kMicrosecond);

// The panel being shown: the rows make their items, lay them out and present
// them, and the whole panel window is drawn into an image.
void BM_ShowPanelAndDraw8RowsOf50(benchmark::State& state) {
  environment();
  auto window = platform::Window::make(platform::Rect(0, 0, 1440, 900));
  window->setBackgroundColor(platform::Color{0.2, 0.2, 0.2, 0.8});
  auto view = viewWith8RowsOf50(platform::Rect(20, 20, 1400, 860), true);
  window->contentView()->addSubview(view);
  long faults = 0;
  for (auto _ : state) {
    const long before = pageFaults();
    view->windowWillBeDisplayed(window, {}, 1);
    view->windowWasDisplayed(window);
    auto image = window->renderImage();
    benchmark::DoNotOptimize(image);
    state.PauseTiming();
    faults += pageFaults() - before;
    if (view->tabRows().back()->items().size() != 50) state.SkipWithError("rows without items");
    view->windowWillBeDismissed(window);
    view->windowWasDismissed(window);
    image.reset();
    state.ResumeTiming();
  }
  state.counters["faults"] =
      benchmark::Counter(static_cast<double>(faults), benchmark::Counter::kAvgIterations);
  view->removeFromSuperview();
}
BENCHMARK(BM_ShowPanelAndDraw8RowsOf50)->Unit(benchmark::kMillisecond);

// The shown panel drawn again, as on every frame of an animation: nothing
// new to allocate, so no page faults.
void BM_RedrawShownPanel8RowsOf50(benchmark::State& state) {
  environment();
  auto window = platform::Window::make(platform::Rect(0, 0, 1440, 900));
  window->setBackgroundColor(platform::Color{0.2, 0.2, 0.2, 0.8});
  auto view = viewWith8RowsOf50(platform::Rect(20, 20, 1400, 860));
  window->contentView()->addSubview(view);
  view->windowWillBeDisplayed(window, {}, 1);
  view->windowWasDisplayed(window);
  (void)window->renderImage();
  long faults = 0;
  for (auto _ : state) {
    const long before = pageFaults();
    auto image = window->renderImage();
    benchmark::DoNotOptimize(image);
    image.reset();
    faults += pageFaults() - before;
  }
  state.counters["faults"] =
      benchmark::Counter(static_cast<double>(faults), benchmark::Counter::kAvgIterations);
  view->windowWillBeDismissed(window);
  view->windowWasDismissed(window);
  view->removeFromSuperview();
}
BENCHMARK(BM_RedrawShownPanel8RowsOf50)->Unit(benchmark::kMillisecond);

// 20 rows holding 500 item records between them.
platform::PlistDictionary largeState() {
  platform::PlistArray rows;
  for (int r = 0; r < 20; ++r) {
    platform::PlistArray items;
    for (int i = 0; i < 25; ++i)
      items.emplace_back(platform::PlistDictionary{
          {"ItemNameKey", "Item " + std::to_string(i)},
          {"ItemPathKey", "/Users/someone/Documents/Folder/File " + std::to_string(i) + ".txt"},
          {"ItemUniqueIdentifierKey",
           "8D6E2F1C-0000-4000-8000-" + std::to_string(100000 + r * 25 + i)}});
    rows.emplace_back(platform::PlistDictionary{
        {kTabRowProviderClassNameKey, "CustomProvider"},
        {kTabRowProviderIsCommandTabDefaultKey, r == 0},
        {kTabRowProviderIsOptionTabDefaultKey, r == 0},
        {kTabRowProviderStateKey, platform::PlistDictionary{{"Items", items}}}});
  }
  return {{kTabRowProviderStatesKey, rows}};
}

void BM_LoadStateFile20Rows500Items(benchmark::State& state) {
  environment();
  if (!platform::writePlistFile(HostView::savedStatePath(), largeState()))
    state.SkipWithError("write");
  for (auto _ : state) {
    auto view = std::make_shared<HostView>(platform::Rect(0, 0, 1400, 860));
    view->createInitialTabRows();
    benchmark::DoNotOptimize(view->tabRows().size());
    state.PauseTiming();
    view.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_LoadStateFile20Rows500Items)->Unit(benchmark::kMicrosecond);

void BM_SaveStateFile20Rows500Items(benchmark::State& state) {
  environment();
  if (!platform::writePlistFile(HostView::savedStatePath(), largeState()))
    state.SkipWithError("write");
  auto view = std::make_shared<HostView>(platform::Rect(0, 0, 1400, 860));
  view->createInitialTabRows();
  for (auto _ : state) view->saveState();
}
BENCHMARK(BM_SaveStateFile20Rows500Items)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();

// One poll step of a row being moved over eight rows: the row follows the
// pointer and the rows it passes slide; it goes down and back so every step
// passes a row.
void BM_MoveTabRowStepOver8Rows(benchmark::State& state) {
  environment();
  auto view = viewWith8RowsOf50(platform::Rect(20, 20, 1400, 860));
  view->beginMovingTabRow(view->tabRows().front(), platform::Event{});
  const double spacing = view->verticalSpacingBetweenTabRows();
  int step = 0;
  double dy = spacing;
  for (auto _ : state) {
    if (++step == 7) {
      step = 0;
      dy = -dy;
    }
    view->moveTabRowBy(dy);
    benchmark::DoNotOptimize(view->tabRowBeingMoved()->frame());
  }
  view->endMovingTabRow(nullptr, platform::Event{});
}
BENCHMARK(BM_MoveTabRowStepOver8Rows)->Unit(benchmark::kMicrosecond);

// A row's "Selector" menu as a right click builds it: the catalogue's
// entries, a separator and the host view's panel-wide entries.
void BM_SelectorMenuWithExtras(benchmark::State& state) {
  environment();
  auto view = viewWith8RowsOf50(platform::Rect(20, 20, 1400, 860));
  auto row = view->tabRows().front();
  platform::Event event;
  event.type = platform::kEventRightMouseDown;
  for (auto _ : state) {
    auto menu = platform::Menu::make("Selector");
    for (const auto& entry : providerCatalogue()) {
      auto item = platform::MenuItem::make(entry.name);
      item->setTag(92738);
      menu->addItem(item);
    }
    menu->addItem(platform::MenuItem::separatorItem());
    view->augmentProviderSelectorMenu(menu, row, event);
    benchmark::DoNotOptimize(menu->size());
  }
}
BENCHMARK(BM_SelectorMenuWithExtras)->Unit(benchmark::kMicrosecond);

}  // namespace
