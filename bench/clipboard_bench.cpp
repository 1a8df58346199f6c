// The clipboard history with many clips: listing the newest of a large
// history, rebuilding a row of clips (icons cached), and a very large picture
// captured in one poll tick and made into its icon.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <chrono>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "ClipboardManager/ClipboardManager.h"
#include "ControllerBench.h"
#include "Item/Clipboard/ClipItem.h"
#include "Providers/ClipboardHistoryProvider.h"
#include "TabRow/TabRow.h"
#include "TabRow/TabRowHost.h"
#include "platform/Dispatch.h"
#include "platform/FileManager.h"
#include "platform/GraphicsContext.h"
#include "platform/Image.h"
#include "platform/Pasteboard.h"
#include "platform/PasteboardWriters.h"
#include "platform/PropertyList.h"

namespace fs = std::filesystem;

namespace {

class Host : public TabRowHost {
 public:
  // Answers every change of the row's items by asking the row for its count again, so the row is
  // queried back as soon as it reports a change.
  void tabRowItemsHaveChanged(const std::shared_ptr<TabRow>& row) override { row->numberOfItems(); }
};

ControllerEnvironment& environment() {
  // One environment made on first use and kept for the whole process; each benchmark here reaches
  // it through manager(), directly or through fillHistory().
  static ControllerEnvironment made("quorvant-clipboard-bench");
  return made;
}

std::shared_ptr<ClipboardManager> manager() {
  // Called only for its side effect: the environment must exist before quorvant is asked for its
  // clipboard manager.
  environment();
  return quorvant->clipboardManager();
}

// A history of `count` text clips, dated out of listing order.
void fillHistory(int count) {
  // The count last written; a call with the same count, as each benchmark and repetition makes
  // with 1000, keeps the files already there, and a different count rebuilds the folder from
  // empty.
  static int filled = 0;
  if (filled == count) return;
  auto history = manager();
  const std::string folder = history->clipboardHistoryFolderPath();
  // Removing and recreating the folder leaves exactly `count` clips, whatever earlier runs stored
  // there; these throwing overloads end the benchmark on a file system error.
  fs::remove_all(folder);
  fs::create_directories(folder);
  for (int i = 0; i < count; ++i) {
    const std::string text = "Clip number " + std::to_string(i) + " with a few words in it";
    // Each clip is the state of a text Cubby, written as a plist file named C<i>.textclip.
    auto cubby = Cubby::initWithType("public.utf8-plain-text",
                                     platform::PlistData(text.begin(), text.end()));
    const std::string path = folder + "/C" + std::to_string(i) + ".textclip";
    (void)platform::writePlistFile(path, platform::PlistValue(cubby->state()));
    // Since 7919 and 1000 share no factor, (i * 7919) % 1000 gives each of 0..999 once: clip 0
    // gets 1.0e9, clip 1 gets 1.0e9 + 919, clip 2 gets 1.0e9 + 838, so no two dates tie and date
    // order differs from file name order.
    platform::setCreationDateOfItemAtPath(path, {1.0e9 + (i * 7919) % count});
  }
  filled = count;
}

// The newest 50 of the history, as a row of 50 asks for them.
void BM_ClipHistoryListsNewest(benchmark::State& state) {
  fillHistory(static_cast<int>(state.range(0)));
  auto history = manager();
  for (auto _ : state) {
    // The history holds 1000 text clips, so any answer other than 50 paths means clips went
    // missing; SkipWithError ends the run with an error instead of timing a wrong result.
    auto paths = history->pathsToClipFilesOfTypes(kClipTypeText | kClipTypeImage, 50);
    if (paths.size() != 50) state.SkipWithError("clips lost");
    benchmark::DoNotOptimize(paths);
  }
}
// ArgName labels the single argument "clips" in the report.
BENCHMARK(BM_ClipHistoryListsNewest)->ArgName("clips")->Arg(1000)->Unit(benchmark::kMillisecond);

// A shown row of 50 clips rebuilt: every clip item made again, its icon from
// the cache.
void BM_ClipRowRebuilds(benchmark::State& state) {
  fillHistory(1000);
  auto host = std::make_shared<Host>();
  auto provider = ClipboardHistoryProvider::make();
  auto row = TabRow::initWithHostView(host, platform::Rect(0, 0, 10, 10), provider);
  // The provider's state is restored with the types value 3 and a maximum of 50 items, the count
  // the loop then checks on the row.
  provider->restoreState({{kClipboardTypesKey, platform::PlistValue(3)},
                          {kMaximumItemsKey, platform::PlistValue(50)}});
  row->setFrame(platform::Rect(0, 0, 1200, 137), platform::Size{85, 85}, false);
  row->numberOfItems();
  row->hostViewWillBeDisplayed();
  row->hostViewWasDisplayed();
  // The delayed refresh from the first show runs here, untimed, so the loop starts from a row with
  // nothing pending.
  platform::RunLoop::main().advanceBy(TabRow::kRefreshDelay);
  for (auto _ : state) {
    row->itemsHaveChangedWithMaintainSelection(false, false);
    // Advancing by the refresh delay runs the refresh the change scheduled, so each iteration pays
    // for one complete rebuild.
    platform::RunLoop::main().advanceBy(TabRow::kRefreshDelay);
    if (row->items().size() != 50) state.SkipWithError("items lost");
  }
  row->hostViewWillBeDismissed();
  row->hostViewWasDismissed();
  provider->prepareForDeallocation();
}
BENCHMARK(BM_ClipRowRebuilds)->Unit(benchmark::kMillisecond);

// A row of the newest 25 of 1,000 clips, made as at start (its background
// work let finish) and shown for the first time, no icon drawn before; and
// the same row shown again after a dismissal.
void BM_ClipRowFirstShow(benchmark::State& state) {
  fillHistory(1000);
  auto history = manager();
  auto host = std::make_shared<Host>();
  for (auto _ : state) {
    state.PauseTiming();
    // Untimed: the metadata of every clip (up to 1000) is dropped, so the show below finds no icon
    // drawn earlier.
    for (const auto& path : history->pathsToClipFilesOfTypes(kClipTypeAll, 1000))
      history->removeMetaDataForClipFileAtPath(path);
    auto provider = ClipboardHistoryProvider::make();
    auto row = TabRow::initWithHostView(host, platform::Rect(0, 0, 10, 10), provider);
    row->setFrame(platform::Rect(0, 0, 1440, 137), platform::Size{85, 85}, false);
    row->numberOfItems();
    // Idle, then 0.1 s of timers, then idle again: the work the new row started and any work its
    // timers start are done before timing resumes, so the timed part is the show alone.
    platform::waitUntilIdle();
    platform::RunLoop::main().advanceBy(0.1);
    platform::waitUntilIdle();
    state.ResumeTiming();
    row->hostViewWillBeDisplayed();
    row->hostViewWasDisplayed();
    state.PauseTiming();
    if (row->items().size() != 25) state.SkipWithError("items lost");
    row->hostViewWillBeDismissed();
    row->hostViewWasDismissed();
    // Released and waited on before the next iteration, so no work of this row runs in the next
    // timed show.
    provider->prepareForDeallocation();
    platform::waitUntilIdle();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ClipRowFirstShow)->Unit(benchmark::kMillisecond);

// The row is made and shown once before the loop; each timed iteration is a dismissal followed by
// a new show.
void BM_ClipRowSecondShow(benchmark::State& state) {
  fillHistory(1000);
  auto host = std::make_shared<Host>();
  auto provider = ClipboardHistoryProvider::make();
  auto row = TabRow::initWithHostView(host, platform::Rect(0, 0, 10, 10), provider);
  row->setFrame(platform::Rect(0, 0, 1440, 137), platform::Size{85, 85}, false);
  row->numberOfItems();
  platform::waitUntilIdle();
  row->hostViewWillBeDisplayed();
  row->hostViewWasDisplayed();
  for (auto _ : state) {
    row->hostViewWillBeDismissed();
    row->hostViewWasDismissed();
    row->hostViewWillBeDisplayed();
    row->hostViewWasDisplayed();
  }
  row->hostViewWillBeDismissed();
  row->hostViewWasDismissed();
  provider->prepareForDeallocation();
}
BENCHMARK(BM_ClipRowSecondShow)->Unit(benchmark::kMillisecond);

// About 50 MB of TIFF: an uncompressed 3600 x 3600 RGBA picture.
// A photograph-like picture: noise the TIFF writer cannot compress, so the
// pasteboard really carries about 50 MB.
const std::string& largeTIFF() {
  // Built once, on the first call, and shared by both image benchmarks; 3600 x 3600 pixels of 4
  // bytes is 51,840,000 bytes before encoding.
  static const std::string bytes = [] {
    auto image = platform::Image::make({3600, 3600});
    cairo_surface_t* surface = image->surface();
    // Cairo requires a flush before the pixel memory is written directly and mark_dirty
    // afterwards, so both calls bracket the loop.
    cairo_surface_flush(surface);
    unsigned char* data = cairo_image_surface_get_data(surface);
    // Cairo may pad each row beyond 4 * 3600 bytes, so every row is found by its stride, not by
    // the width.
    const int stride = cairo_image_surface_get_stride(surface);
    // A xorshift generator with shifts 13, 17 and 5: from this nonzero seed it never reaches zero,
    // so every pixel gets new bits.
    std::uint32_t state = 0x9E3779B9u;
    for (int y = 0; y < 3600; ++y) {
      auto* row = reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
      for (int x = 0; x < 3600; ++x) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        // The low 24 bits become the colour and the top byte is set, so every pixel is opaque
        // noise.
        row[x] = 0xFF000000u | (state & 0x00FFFFFFu);  // opaque
      }
    }
    cairo_surface_mark_dirty(surface);
    return *platform::tiffDataOfImage(*image);
  }();
  return bytes;
}

class OneFlavour : public platform::PasteboardWriting {
 public:
  // The bytes are turned into plist data once here, so each write to the pasteboard reuses them
  // instead of converting the string again.
  OneFlavour(std::string type, const std::string& bytes)
      : type_(std::move(type)), data_(bytes.begin(), bytes.end()) {}
  std::vector<std::string> writableTypesForPasteboard() const override { return {type_}; }
  // The type asked for is ignored: the same data answers for any type.
  std::optional<platform::PlistValue> pasteboardPropertyListForType(
      const std::string&) const override {
    return platform::PlistValue(data_);
  }

 private:
  std::string type_;
  platform::PlistData data_;
};

// Another program copies the picture; one poll tick records it.
void BM_LargeImageCapturedInOneTick(benchmark::State& state) {
  auto history = manager();
  const std::string& tiff = largeTIFF();
  auto board = platform::Pasteboard::general();
  for (auto _ : state) {
    state.PauseTiming();
    // Untimed: no image clip is left and the pasteboard holds only the picture, so each poll sees
    // a new copy.
    history->removeFromClipboardHistoryAllClippingsWithTypes(kClipTypeImage);
    board->clearContents();
    board->writeObjects({std::make_shared<OneFlavour>("public.tiff", tiff)});
    state.ResumeTiming();
    // Timed: the poll and, through waitUntilIdle, any background writing it starts.
    history->pollClipboard();
    platform::waitUntilIdle();
    state.PauseTiming();
    // Exactly one image clip is expected, since all earlier ones were removed before this copy.
    if (history->pathsToClipFilesOfTypes(kClipTypeImage, 10).size() != 1)
      state.SkipWithError("not recorded");
    state.ResumeTiming();
  }
  state.counters["MB"] = static_cast<double>(tiff.size()) / 1.0e6;
}
// Three iterations only, as each one moves about 50 MB.
BENCHMARK(BM_LargeImageCapturedInOneTick)->Unit(benchmark::kMillisecond)->Iterations(3);

// Another program copies 10,000 texts of some 4 KB each (a cubbyhole's or a
// file manager's copy): the poll's tick on the main thread, then the clips
// written in the background. The history keeps its limit of each type.
void BM_CaptureOfTenThousandItems(benchmark::State& state) {
  auto history = manager();
  auto board = platform::Pasteboard::general();
  constexpr int kItems = 10000;
  std::vector<std::shared_ptr<platform::PasteboardWriting>> writers;
  for (int i = 0; i < kItems; ++i) {
    std::string text = "Entry " + std::to_string(i) + " ";
    // Each text is padded with 'x' to 4000 bytes: "Entry 7 " is 8 characters, so 3992 are added.
    text.resize(4000, 'x');
    writers.push_back(std::make_shared<OneFlavour>("public.utf8-plain-text", text));
  }
  double tick = 0, written = 0;
  std::size_t left = 0;
  for (auto _ : state) {
    state.PauseTiming();
    history->removeFromClipboardHistoryAllClippingsWithTypes(kClipTypeAll);
    board->clearContents();
    if (!board->writeObjects(writers)) state.SkipWithError("the copy was refused");
    state.ResumeTiming();
    // Timed by hand as well: the poll alone and the poll until idle, summed over iterations and
    // averaged below into separate counters.
    const auto start = std::chrono::steady_clock::now();
    history->pollClipboard();
    const auto ticked = std::chrono::steady_clock::now();
    platform::waitUntilIdle();
    const auto end = std::chrono::steady_clock::now();
    tick += std::chrono::duration<double, std::milli>(ticked - start).count();
    written += std::chrono::duration<double, std::milli>(end - start).count();
    state.PauseTiming();
    // A limit of 100,000 is far above the 10,000 copied, so the answer is not cut by the request;
    // all clips are text, so the per-type limit is also the expected total.
    left = history->pathsToClipFilesOfTypes(kClipTypeAll, 100000).size();
    if (left != static_cast<std::size_t>(history->maximumHistoryCountPerClipType()))
      state.SkipWithError("the history is not at its limit");
    state.ResumeTiming();
  }
  // With Iterations(3), each average is the sum divided by 3.
  const auto runs = static_cast<double>(state.iterations());
  state.counters["main_thread_ms"] = tick / runs;
  state.counters["until_written_ms"] = written / runs;
  state.counters["clips_left"] = static_cast<double>(left);
}
BENCHMARK(BM_CaptureOfTenThousandItems)->Unit(benchmark::kMillisecond)->Iterations(3);

// Its clip file made into the 128 x 128 icon, with nothing cached.
void BM_LargeImageIconized(benchmark::State& state) {
  auto history = manager();
  auto board = platform::Pasteboard::general();
  // Set up once, untimed: the picture copied and recorded as the only image clip.
  history->removeFromClipboardHistoryAllClippingsWithTypes(kClipTypeImage);
  board->clearContents();
  board->writeObjects({std::make_shared<OneFlavour>("public.tiff", largeTIFF())});
  history->pollClipboard();
  platform::waitUntilIdle();
  auto paths = history->pathsToClipFilesOfTypes(kClipTypeImage, 1);
  // A run with no recorded clip returns before entering the loop, which the library allows after
  // SkipWithError.
  if (paths.empty()) {
    state.SkipWithError("not recorded");
    return;
  }
  for (auto _ : state) {
    // The metadata is removed each time, so every iteration draws the icon from the clip file
    // itself.
    history->removeMetaDataForClipFileAtPath(paths.front());
    auto icon = history->iconImageForClipFileAtPath(paths.front());
    if (!icon || icon->size() != platform::Size{128, 128}) state.SkipWithError("no icon");
  }
}
BENCHMARK(BM_LargeImageIconized)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
