// Restoring stored item states from their bytes (read, then the item made),
// for states shaped to cost far more than their size: every restore of 1 MB
// should take well under a second and under 100 MB at its peak.
//   - a meta folder of 1 MB of references to one element (binary);
//   - 20,000 auto-type elements, about 1.5 MB of XML;
//   - an auto-type element whose text is 2 MB;
//   - a display configuration of 1 MB of references to one display (binary);
//   - a display configuration whose icon picture is an 8000 x 8000 PNG;
//   - a meta folder of 1,700 embedded auto-type items, about 1 MB of XML.
// peak_MB is the resident memory the restore adds at its peak.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <string>

#include "ControllerBench.h"
#include "Item/Custom/AutoTypeItem.h"
#include "Item/Custom/DisplayConfigurationItem.h"
#include "Item/Custom/MetaFolderItem.h"
#include "ResidentMemory.h"
#include "platform/PropertyList.h"
#include "support/BinaryPlistBuilder.h"
#include "support/PNGRows.h"

namespace {

// The function-local static makes the environment once, on first use, and every benchmark in this
// file shares it.
ControllerEnvironment& environment() {
  static ControllerEnvironment made("quorvant-restore-bench");
  return made;
}

using Bytes = std::vector<std::uint8_t>;
using Restore = std::function<std::shared_ptr<Item>(const platform::PlistDictionary&)>;

// Every restore below gets this same 64 x 64 frame.
const platform::Rect kFrame{0, 0, 64, 64};

// A state whose one list holds `count` references to one shared entry.
Bytes referencesToOne(const std::string& listKey,
                      const std::function<BinaryPlistBuilder::Ref(BinaryPlistBuilder&)>& entry,
                      std::size_t count) {
  // The shared entry is written once into the builder. Every element of the list is then a
  // reference to that one object, so the file grows by one reference per element while the
  // restored list has count entries.
  BinaryPlistBuilder b;
  const auto shared = entry(b);
  const auto list = b.array(std::vector<BinaryPlistBuilder::Ref>(count, shared));
  const auto root =
      b.dictionary({{b.string(ItemNameKey), b.string("Restored")}, {b.string(listKey), list}});
  // finish writes the encoded bytes with root as the top object.
  return b.finish(root);
}

// With one million references, the stored list has 1,000,000 elements that all point to the one
// element dictionary.
Bytes metaFolderOfReferences() {
  return referencesToOne(
      kMetaFolderElementsKey,
      [](BinaryPlistBuilder& b) {
        return b.dictionary({{b.string(MetaFolderElementTypeKey), b.integer(0)},
                             {b.string(MetaFolderElementInfoKey), b.string("/Applications")}});
      },
      1000000);
}

// Same shape as the meta folder: one display dictionary (id 1, 1440 by 900) referenced 1,000,000
// times under the configurations key.
Bytes displayConfigurationOfReferences() {
  return referencesToOne(
      kDisplayConfigurationsKey,
      [](BinaryPlistBuilder& b) {
        return b.dictionary({{b.string(kDisplayIDKey), b.integer(1)},
                             {b.string(kDisplayWidthKey), b.real(1440)},
                             {b.string(kDisplayHeightKey), b.real(900)}});
      },
      1000000);
}

// The encoder's result is dereferenced without a check, and its characters are copied into a byte
// vector.
Bytes xmlOf(const platform::PlistDictionary& state) {
  auto xml = platform::plistToXML(platform::PlistValue(state));
  return Bytes(xml->begin(), xml->end());
}

// There are 20,000 text elements, "t0" to "t19999", in one auto-type item.
Bytes manyAutoTypeElements() {
  platform::PlistArray elements;
  for (int i = 0; i < 20000; ++i)
    elements.emplace_back(
        platform::PlistDictionary{{AutoTypeElementTypeKey, AutoTypeElementTypeText},
                                  {AutoTypeTextKey, "t" + std::to_string(i)}});
  return xmlOf({{ItemNameKey, "Restored"}, {AutoTypeItemElementsKey, std::move(elements)}});
}

// Each of the 1,700 entries embeds a whole auto-type item dictionary. Each has its own name,
// unique ID, abbreviation and a one-element text list, all suffixed with the index n.
Bytes metaFolderOfAutoTypeItems() {
  platform::PlistArray elements;
  for (int i = 0; i < 1700; ++i) {
    const std::string n = std::to_string(i);
    platform::PlistArray typed{platform::PlistDictionary{
        {AutoTypeElementTypeKey, AutoTypeElementTypeText}, {AutoTypeTextKey, "x" + n + " "}}};
    elements.emplace_back(platform::PlistDictionary{
        {MetaFolderElementTypeKey, kMetaFolderElementTypeAutoType},
        {MetaFolderElementInfoKey,
         platform::PlistDictionary{{ItemNameKey, "Sig " + n},
                                   {ItemUniqueIDKey, "0C5F1B7E-2A39-4D57-8B6C-" + n},
                                   {AutoTypeItemInvocationAbbreviationKey, "s" + n},
                                   {AutoTypeItemInvocationAbbreviationActiveKey, true},
                                   {AutoTypeItemElementsKey, std::move(typed)}}}});
  }
  return xmlOf({{ItemNameKey, "Restored"}, {kMetaFolderElementsKey, std::move(elements)}});
}

Bytes longAutoTypeText() {
  // Each append adds 46 characters. The loop stops at the first size of at least 2 MiB: 45,591
  // appends give 2,097,186 characters.
  std::string text;
  while (text.size() < 2u * 1024 * 1024) text += "Dear Sir or Madam,\nthank you for your letter.\n";
  platform::PlistArray elements{platform::PlistDictionary{
      {AutoTypeElementTypeKey, AutoTypeElementTypeText}, {AutoTypeTextKey, text}}};
  return xmlOf({{ItemNameKey, "Restored"}, {AutoTypeItemElementsKey, std::move(elements)}});
}

Bytes displayConfigurationWithHugeIcon() {
  platform::PlistArray displays{platform::PlistDictionary{{kDisplayIDKey, 1},
                                                          {kDisplayOriginXKey, 0.0},
                                                          {kDisplayOriginYKey, 0.0},
                                                          {kDisplayWidthKey, 1440.0},
                                                          {kDisplayHeightKey, 900.0}}};
  // The picture is 8000 x 8000, which is 64,000,000 pixels, all given the same colour value.
  BinaryPlistBuilder b;
  // Binary, as the picture's bytes are: XML would spell them out in Base64.
  const auto root =
      b.dictionary({{b.string(ItemNameKey), b.string("Restored")},
                    {b.string(kIntermediateIconImageDataKey),
                     b.data(pngOfRows(8000, 8000, [](int, int) { return 0x4080c0u; }))}});
  auto bytes = b.finish(root);
  // The bytes are read back into a dictionary so that the displays array can be added as an
  // ordinary value. The result is then encoded again as binary.
  auto value = platform::plistFromBytes(bytes.data(), bytes.size());
  auto state = *value->dictionary();
  state[kDisplayConfigurationsKey] = displays;
  return *platform::plistToBinary(platform::PlistValue(state));
}

// The result is null when the bytes do not parse or their top object is not a dictionary.
// Otherwise it is whatever the make callback returns, which may itself be null.
std::shared_ptr<Item> restore(const Bytes& bytes, const Restore& make) {
  auto value = platform::plistFromBytes(bytes.data(), bytes.size());
  if (!value || !value->dictionary()) return nullptr;
  return make(*value->dictionary());
}

// Counts what one restore takes: whether it was refused, and its peak.
void run(benchmark::State& state, const Bytes& bytes, const Restore& make) {
  environment();
  for (auto _ : state) {
    // The timed part covers both parsing and making the item.
    auto item = restore(bytes, make);
    benchmark::DoNotOptimize(item);
    // Releasing the item and advancing the main run loop by one second happen with timing paused.
    // Work scheduled by the item therefore runs outside the measurement.
    state.PauseTiming();
    item.reset();
    platform::RunLoop::main().advanceBy(1.0);
    state.ResumeTiming();
  }
  // The peak is measured in one extra restore after the timed loop. The peak counter is reset, the
  // current resident size is recorded, and the difference is taken in MiB (1 << 20 bytes). For
  // example, 200 MiB before and a peak of 260 MiB give 60.
  resetPeakResident();
  const double before = residentBytes();
  auto item = restore(bytes, make);
  state.counters["peak_MB"] = (peakResidentBytes() - before) / (1 << 20);
  state.counters["input_kB"] = static_cast<double>(bytes.size()) / 1024;
  // A value of 1 means the restore returned an item; 0 means parsing or the item's constructor
  // refused the state.
  state.counters["restored"] = item ? 1 : 0;
  item.reset();
  platform::RunLoop::main().advanceBy(1.0);
}

// These adapters give run the same signature for each item type's itemWithFrame.
const Restore kMetaFolder = [](const platform::PlistDictionary& s) -> std::shared_ptr<Item> {
  return MetaFolderItem::itemWithFrame(kFrame, s);
};
const Restore kAutoType = [](const platform::PlistDictionary& s) -> std::shared_ptr<Item> {
  return AutoTypeItem::itemWithFrame(kFrame, s);
};
const Restore kDisplayConfiguration =
    [](const platform::PlistDictionary& s) -> std::shared_ptr<Item> {
  return DisplayConfigurationItem::itemWithFrame(kFrame, s);
};

void BM_RestoreMetaFolderOfReferences(benchmark::State& state) {
  // The static bytes are built on the first call, before run is entered, so building them is never
  // timed.
  static const Bytes bytes = metaFolderOfReferences();
  run(state, bytes, kMetaFolder);
}
void BM_RestoreMetaFolderOfAutoTypeItems(benchmark::State& state) {
  static const Bytes bytes = metaFolderOfAutoTypeItems();
  run(state, bytes, kMetaFolder);
}
void BM_RestoreTwentyThousandAutoTypeElements(benchmark::State& state) {
  static const Bytes bytes = manyAutoTypeElements();
  run(state, bytes, kAutoType);
}
void BM_RestoreLongAutoTypeText(benchmark::State& state) {
  static const Bytes bytes = longAutoTypeText();
  run(state, bytes, kAutoType);
}
void BM_RestoreDisplayConfigurationOfReferences(benchmark::State& state) {
  static const Bytes bytes = displayConfigurationOfReferences();
  run(state, bytes, kDisplayConfiguration);
}
void BM_RestoreDisplayConfigurationWithHugeIcon(benchmark::State& state) {
  static const Bytes bytes = displayConfigurationWithHugeIcon();
  run(state, bytes, kDisplayConfiguration);
}

// One iteration each: a single timed restore, followed by the separate measured restore in run.
BENCHMARK(BM_RestoreMetaFolderOfReferences)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_RestoreMetaFolderOfAutoTypeItems)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_RestoreTwentyThousandAutoTypeElements)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_RestoreLongAutoTypeText)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_RestoreDisplayConfigurationOfReferences)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_RestoreDisplayConfigurationWithHugeIcon)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
