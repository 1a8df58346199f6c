// Stored item states from outside (property lists of either form) read and
// restored by the items that keep lists and pictures from them: auto-type
// (its elements), meta folder (its elements, embedded items among them) and
// display configuration (its displays and its saved icon). Whatever the
// bytes, a read and restore never takes more memory at its peak, nor makes
// more allocations (what its time follows), than a fixed amount per input
// byte plus a fixed allowance.
//
// Memory is counted through the sanitizer's allocation hooks; a build
// without them checks the restores without counting. What the font libraries
// load once per process the first time a text needs it (the fallback fonts of
// a script the warm-up did not show, their shaping plans and glyph caches) is
// left out: while a restore is counted, every text layout is first made once
// more on a copy, uncounted, and the layout the reader asked for is counted as
// what it costs once those loads are done.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>

#include "FuzzApplication.h"
#include "Item/Custom/AutoTypeItem.h"
#include "Item/Custom/DisplayConfigurationItem.h"
#include "Item/Custom/MetaFolderItem.h"
#include "platform/PropertyList.h"
#include "platform/RunLoop.h"
#include "platform/testing/TestControls.h"

extern "C" {
__attribute__((weak)) int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void*,
                                                                             std::size_t),
                                                                    void (*)(const volatile void*));
__attribute__((weak)) std::size_t __sanitizer_get_allocated_size(const volatile void*);
}

namespace {

// The bounds: a restore of 1 MB stays under some 100 MB.
constexpr std::uint64_t kPeakBytesPerInputByte = 96;
constexpr std::uint64_t kPeakAllowance = 8u << 20;
constexpr std::uint64_t kAllocationsPerInputByte = 4;
constexpr std::uint64_t kAllocationsAllowance = 50000;

std::atomic<std::int64_t> live{0};
// What the font libraries kept of their loads: not the reader's.
std::atomic<std::int64_t> keptByFontLoads{0};
std::atomic<std::int64_t> peak{0};
std::atomic<std::uint64_t> allocations{0};
// Inside loadFonts, where no thread's allocations are counted: while the
// main thread is in there, the only other thread that allocates is the font
// libraries' own, which sorts a fallback list while the main thread waits.
std::atomic<int> loadingFonts{0};

void onMalloc(const volatile void*, std::size_t size) {
  const std::int64_t total = live.fetch_add(static_cast<std::int64_t>(size)) + std::int64_t(size);
  if (loadingFonts.load(std::memory_order_relaxed)) return;
  const std::int64_t now = total - keptByFontLoads.load();
  std::int64_t seen = peak.load();
  while (now > seen && !peak.compare_exchange_weak(seen, now)) {
  }
  allocations.fetch_add(1);
}

void onFree(const volatile void* pointer) {
  if (pointer) live.fetch_sub(static_cast<std::int64_t>(__sanitizer_get_allocated_size(pointer)));
}

// The scope of the font loads (platform::TestControls::setFontLoadScope):
// what `load` allocates is not counted, and what it keeps is taken off the
// live bytes (what it frees of earlier loads is given back).
void loadFonts(void (*load)(void*), void* data) {
  const std::int64_t before = live.load();
  loadingFonts.fetch_add(1);
  load(data);
  loadingFonts.fetch_sub(1);
  keptByFontLoads.fetch_add(live.load() - before);
}

// While a restore is counted.
struct FontLoadsApart {
  FontLoadsApart() { platform::TestControls::setFontLoadScope(loadFonts); }
  ~FontLoadsApart() { platform::TestControls::setFontLoadScope(nullptr); }
  FontLoadsApart(const FontLoadsApart&) = delete;
  FontLoadsApart& operator=(const FontLoadsApart&) = delete;
};

bool counting() {
  static const bool installed = __sanitizer_install_malloc_and_free_hooks &&
                                __sanitizer_get_allocated_size &&
                                __sanitizer_install_malloc_and_free_hooks(onMalloc, onFree);
  return installed;
}

using Restore = std::function<std::shared_ptr<Item>(const platform::PlistDictionary&)>;

void restoreWithinBounds(const char* what, const std::uint8_t* data, std::size_t size,
                         const Restore& restore) {
  const bool counted = counting();
  const std::int64_t start = live.load() - keptByFontLoads.load();
  peak.store(start);
  const std::uint64_t allocationsBefore = allocations.load();
  {
    std::optional<FontLoadsApart> apart;
    if (counted) apart.emplace();
    auto parsed = platform::plistFromBytes(data, size);
    if (parsed && parsed->dictionary()) {
      auto item = restore(*parsed->dictionary());
      if (!item) std::abort();
      // What a save would write is made too.
      auto state = item->state();
      (void)state;
    }
  }
  if (!counted) return;
  const std::uint64_t grew =
      static_cast<std::uint64_t>(std::max<std::int64_t>(0, peak.load() - start));
  const std::uint64_t made = allocations.load() - allocationsBefore;
  if (grew > kPeakBytesPerInputByte * size + kPeakAllowance ||
      made > kAllocationsPerInputByte * size + kAllocationsAllowance) {
    std::fprintf(stderr, "%s: %zu input bytes took %llu bytes at the peak in %llu allocations\n",
                 what, size, static_cast<unsigned long long>(grew),
                 static_cast<unsigned long long>(made));
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzing::controllerOnSimulatedDesktop();
  const platform::Rect frame{0, 0, 64, 64};
  // What is made once per process (pictures of the bundle, the title fonts)
  // is made before anything is counted: a name too long for one line loads
  // the smaller sizes of the title font too. The fonts of other scripts are
  // loaded apart when a name first needs them (see restoreWithinBounds).
  static const bool warm = [&] {
    const platform::PlistDictionary longName{
        {ItemNameKey, platform::PlistValue(std::string(
                          "A name far too long to fit on one line under an item, so it wraps"))}};
    MetaFolderItem::itemWithFrame(frame, longName);
    AutoTypeItem::itemWithFrame(frame, longName);
    DisplayConfigurationItem::itemWithFrame(frame, longName);
    platform::RunLoop::main().advanceBy(1.0);
    return true;
  }();
  (void)warm;
  restoreWithinBounds("auto-type", data, size, [&](const platform::PlistDictionary& state) {
    return std::shared_ptr<Item>(AutoTypeItem::itemWithFrame(frame, state));
  });
  restoreWithinBounds("meta folder", data, size, [&](const platform::PlistDictionary& state) {
    return std::shared_ptr<Item>(MetaFolderItem::itemWithFrame(frame, state));
  });
  restoreWithinBounds(
      "display configuration", data, size, [&](const platform::PlistDictionary& state) {
        return std::shared_ptr<Item>(DisplayConfigurationItem::itemWithFrame(frame, state));
      });
  // Timers and animations the restores started run out.
  platform::RunLoop::main().advanceBy(1.0);
  return 0;
}
