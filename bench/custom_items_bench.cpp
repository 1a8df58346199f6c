// Custom items users feel: a cubbyhole's preview of 250 payloads (texts and
// large pictures), built again after a change and on its first show, the
// background preparation that makes the first show cheap, with the resident
// memory each takes at its peak and keeps; and its recording poll's tick on
// an unchanged clipboard; a copy of a large cubbyhole to the clipboard.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "ControllerBench.h"
#include "Item/Clipboard/ClipboardItem.h"
#include "Item/Clipboard/CubbyholeItem.h"
#include "ResidentMemory.h"
#include "common/Clipboard/Cubby.h"
#include "platform/GraphicsContext.h"
#include "platform/Image.h"
#include "platform/Dispatch.h"
#include "platform/Pasteboard.h"
#include "platform/RunLoop.h"
#include "platform/UserDefaults.h"

namespace {

ControllerEnvironment& environment() {
  static ControllerEnvironment made("quorvant-custom-items-bench");
  return made;
}

std::shared_ptr<Cubby> textPayload(int i) {
  std::string text;
  for (int line = 0; line < 20; ++line)
    text += "Payload " + std::to_string(i) + ", line " + std::to_string(line) +
            ": the quick brown fox jumps over the lazy dog.\n";
  return Cubby::initWithType("public.utf8-plain-text", platform::PlistData(text.begin(), text.end()));
}

// A 3000 x 2000 picture, different for each i.
std::shared_ptr<Cubby> picturePayload(int i) {
  auto picture = platform::Image::make({3000, 2000});
  picture->draw([i](platform::GraphicsContext& context) {
    context.setColor(platform::Color{0.2, 0.4, 0.8, 1});
    context.fillRect(platform::Rect(0, 0, 3000, 1000 + (i % 997)));
  });
  auto png = picture->pngData();
  return Cubby::initWithType("public.png", platform::PlistData(png->begin(), png->end()));
}

// A cubbyhole of 250 payloads stored: every other one a 3000 x 2000 picture,
// the others a paragraph of text.
std::shared_ptr<CubbyholeItem> filledCubbyhole() {
  environment();
  auto item = CubbyholeItem::itemWithFrame(platform::Rect(0, 0, 64, 64));
  CubbyholeItem::Contents cubbies;
  for (int i = 0; i < 250; ++i) cubbies.push_back(i % 2 ? picturePayload(i) : textPayload(i));
  item->addCubbiesToCubbyhole(cubbies);
  item->loadContents();
  return item;
}

// The resident memory one more build takes at its peak and keeps, from a
// trimmed allocator. Untimed: giving memory back and faulting it in again
// would slow the build as a running program's allocator does not.
template <class Build>
void reportMemory(benchmark::State& state, Build build) {
  resetPeakResident();
  const double before = residentBytes();
  auto view = build();
  benchmark::DoNotOptimize(view);
  state.counters["peak_MB"] = (peakResidentBytes() - before) / (1 << 20);
  ::malloc_trim(0);
  state.counters["kept_MB"] = (residentBytes() - before) / (1 << 20);
}

// The show after a change: one payload more (a text, or a picture with
// argument 1), the oldest let go, the 250 pictures stacked again.
void BM_CubbyholePreviewOf250AfterAChange(benchmark::State& state) {
  auto item = filledCubbyhole();
  benchmark::DoNotOptimize(item->generatePopUpView());
  int added = 250;
  auto change = [&] {
    item->addCubbiesToCubbyhole({state.range(0) ? picturePayload(added) : textPayload(added)});
    ++added;
    item->removeOldestCubbyFromContents();
  };
  for (auto _ : state) {
    state.PauseTiming();
    change();
    state.ResumeTiming();
    auto view = item->generatePopUpView();
    benchmark::DoNotOptimize(view);
  }
  change();
  reportMemory(state, [&] { return item->generatePopUpView(); });
}
BENCHMARK(BM_CubbyholePreviewOf250AfterAChange)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(4);

// The first show of all 250 payloads, none shown before, long after they
// came in: the background preparation their arrival started has had its
// time and the payloads were let go (30 s), as when a user opens the
// preview well after start-up. Timed from the show only.
void BM_CubbyholePreviewOf250FirstShow(benchmark::State& state) {
  auto preparedLongAgo = [] {
    auto item = filledCubbyhole();
    platform::RunLoop::main().advanceBy(StoredCubbies::kReleaseContentsDelay + 1);
    return item;
  };
  for (auto _ : state) {
    state.PauseTiming();
    auto item = preparedLongAgo();
    state.ResumeTiming();
    auto view = item->generatePopUpView();
    benchmark::DoNotOptimize(view);
    state.PauseTiming();
    view.reset();
    item.reset();
    state.ResumeTiming();
  }
  auto item = preparedLongAgo();
  reportMemory(state, [&] { return item->generatePopUpView(); });
}
BENCHMARK(BM_CubbyholePreviewOf250FirstShow)->Unit(benchmark::kMillisecond)->Iterations(3);

// The background preparation of 250 payloads just added: every picture
// decoded and drawn at the size shown, off the main thread. CPU is the whole
// process's (every thread); Time is the wall time until the pictures are
// handed back. Memory is its peak and what the cubbyhole keeps afterwards.
void BM_CubbyholePreviewPreparationOf250(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto item = filledCubbyhole();
    state.ResumeTiming();
    platform::waitUntilIdle();
    benchmark::DoNotOptimize(item);
    state.PauseTiming();
    item.reset();
    state.ResumeTiming();
  }
  auto item = filledCubbyhole();
  reportMemory(state, [&] {
    platform::waitUntilIdle();
    return item;
  });
}
BENCHMARK(BM_CubbyholePreviewPreparationOf250)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

// A recording cubbyhole's poll while nobody copies.
void BM_CubbyholePollTickUnchanged(benchmark::State& state) {
  environment();
  auto item = CubbyholeItem::itemWithFrame(platform::Rect(0, 0, 64, 64));
  item->setEnableClipboardHistory(true, 50);
  for (auto _ : state) item->pollClipboard();
  state.counters["payloads"] = static_cast<double>(item->contentCount());
}
BENCHMARK(BM_CubbyholePollTickUnchanged)->Unit(benchmark::kNanosecond);

// Reading a stored list of N one-line payloads back, as the first use after
// the 30 s release does: the cost follows N.
void BM_CubbyholeLoadOfStoredPayloads(benchmark::State& state) {
  environment();
  auto item = CubbyholeItem::itemWithFrame(platform::Rect(0, 0, 64, 64));
  platform::PlistArray entries;
  for (std::int64_t i = 0; i < state.range(0); ++i)
    entries.push_back(Cubby::initWithType("public.utf8-plain-text",
                                          platform::PlistData{'p', static_cast<std::uint8_t>(i)})
                          ->state());
  if (!quorvant->saveDictionary({{"ContentArray", std::move(entries)}}, item->dictionaryKey()))
    state.SkipWithError("the list could not be stored");
  for (auto _ : state) {
    item->releaseContents();
    item->loadContents();
    benchmark::DoNotOptimize(item->contents());
  }
  state.SetComplexityN(state.range(0));
  state.counters["payloads"] = static_cast<double>(item->contentCount());
}
BENCHMARK(BM_CubbyholeLoadOfStoredPayloads)
    ->Arg(10000)
    ->Arg(50000)
    ->Arg(200000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2)
    ->Complexity(benchmark::oN);

// Stores `count` short texts as the payload list under `key`.
void storeTextPayloads(benchmark::State& state, std::size_t count, const std::string& key) {
  platform::PlistArray entries;
  for (std::size_t i = 0; i < count; ++i) {
    const std::string text = "Payload " + std::to_string(i) + " of the list";
    entries.push_back(
        Cubby::initWithType("public.utf8-plain-text", platform::PlistData(text.begin(), text.end()))
            ->state());
  }
  if (!quorvant->saveDictionary({{"ContentArray", std::move(entries)}}, key))
    state.SkipWithError("the list could not be stored");
}

// Copy of a cubbyhole of N payloads to the clipboard, as its click does: the
// clipboard cleared and every payload put on it as an item of its own. The
// cost follows N.
void BM_CubbyholeCopyToClipboard(benchmark::State& state) {
  environment();
  auto item = CubbyholeItem::itemWithFrame(platform::Rect(0, 0, 64, 64));
  const auto count = static_cast<std::size_t>(state.range(0));
  storeTextPayloads(state, count, item->dictionaryKey());
  item->loadContents();
  platform::waitUntilIdle();
  for (auto _ : state) item->copyCubbyholeToClipboardSelected(nullptr);
  if (platform::Pasteboard::general()->pasteboardItems().size() != count)
    state.SkipWithError("payloads lost on the way");
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_CubbyholeCopyToClipboard)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->Complexity(benchmark::oN);

// The same for a named clipboard of N payloads, as its Copy does (the
// one-time warning given already).
void BM_NamedClipboardCopyToClipboard(benchmark::State& state) {
  environment();
  platform::UserDefaults::standard().setBool(true, kCopyMultipleWarningHasBeenIssuedKey);
  auto item = ClipboardItem::itemWithFrame(platform::Rect(0, 0, 64, 64));
  const auto count = static_cast<std::size_t>(state.range(0));
  storeTextPayloads(state, count, item->dictionaryKey());
  platform::waitUntilIdle();
  for (auto _ : state) item->copyContentsSelected();
  if (platform::Pasteboard::general()->pasteboardItems().size() != count)
    state.SkipWithError("payloads lost on the way");
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_NamedClipboardCopyToClipboard)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->Complexity(benchmark::oN);

}  // namespace
