// Auto-type: a key through an item's abbreviation monitor, which sees every
// key of every application while an abbreviation is enabled (target: under
// 50 ns a key, no allocation), and building a run's script.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "ControllerBench.h"
#include "Item/Custom/AutoTypeItem.h"
#include "platform/Event.h"

namespace {

std::atomic<bool> countingAllocations{false};
std::atomic<long> allocations{0};

}  // namespace

// Every allocation of the process passes here; only those made while
// counting are counted.
namespace {
// Kept out of line, so the compiler never pairs a new it can see with free.
[[gnu::noinline]] void* allocate(std::size_t size) {
  if (countingAllocations.load(std::memory_order_relaxed))
    allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
[[gnu::noinline]] void release(void* p) noexcept {
  std::free(p);
}
}  // namespace

void* operator new(std::size_t size) {
  return allocate(size);
}
void operator delete(void* p) noexcept {
  release(p);
}
void operator delete(void* p, std::size_t) noexcept {
  release(p);
}

namespace {

ControllerEnvironment& environment() {
  static ControllerEnvironment env("autotype-bench");
  return env;
}

platform::PlistDictionary itemState() {
  platform::PlistArray elements;
  for (int i = 0; i < 10; ++i)
    elements.emplace_back(platform::PlistDictionary{{AutoTypeElementTypeKey, 1},
                                                    {AutoTypeTextKey, "Best regards,\nJo"}});
  return {{AutoTypeItemInvocationAbbreviationKey, "sig1"},
          {AutoTypeItemInvocationAbbreviationActiveKey, true},
          {AutoTypeItemElementsKey, elements}};
}

// Typing that never completes the abbreviation: letters, corrections,
// arrows, word ends, key ups and keys with Command, as in ordinary text.
struct Key {
  platform::EventType type;
  std::uint16_t code;
  std::uint64_t flags;
};
const Key kKeys[] = {
    {platform::kEventKeyDown, 1, 0},        {platform::kEventKeyUp, 1, 0},
    {platform::kEventKeyDown, 34, 0},       {platform::kEventKeyDown, 5, 0x20000},
    {platform::kEventKeyDown, 51, 0},       {platform::kEventKeyDown, 14, 0},
    {platform::kEventKeyDown, 18, 0},       {platform::kEventKeyDown, 49, 0},
    {platform::kEventKeyDown, 9, 0x100000}, {platform::kEventKeyDown, 123, 0},
    {platform::kEventKeyDown, 126, 0},      {platform::kEventKeyDown, 36, 0},
    {platform::kEventKeyDown, 0, 0},        {platform::kEventKeyDown, 53, 0},
    {platform::kEventKeyDown, 31, 0},       {platform::kEventKeyDown, 76, 0},
};

void BM_AbbreviationMonitorKey(benchmark::State& state) {
  environment();
  auto item = AutoTypeItem::itemWithFrame({0, 0, 32, 32}, itemState());
  const platform::Event event;
  std::size_t i = 0;
  allocations = 0;
  countingAllocations = true;
  for (auto _ : state) {
    const Key& key = kKeys[i++ % std::size(kKeys)];
    benchmark::DoNotOptimize(item->monitorKeyEvent(event, key.type, key.code, key.flags));
  }
  countingAllocations = false;
  state.counters["allocations"] = static_cast<double>(allocations.load());
  if (allocations.load() != 0) state.SkipWithError("the monitor allocated");
}
BENCHMARK(BM_AbbreviationMonitorKey);

void BM_ScriptOfTenTextElements(benchmark::State& state) {
  environment();
  auto item = AutoTypeItem::itemWithFrame({0, 0, 32, 32}, itemState());
  for (auto _ : state) benchmark::DoNotOptimize(item->scriptSource(true));
}
BENCHMARK(BM_ScriptOfTenTextElements);

}  // namespace
