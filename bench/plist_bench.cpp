// Settings and state files are read at launch and written on every change:
// reading and writing a property list of about 1 MB.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/PropertyList.h"

namespace {

using namespace platform;

// About 1 MB as XML: records shaped like a clipboard or recent-items store.
const PlistValue& megabyteList() {
  // The value is built once, on the first call, and the same object is then handed to all three
  // benchmarks. Inputs therefore stay identical across the write, the XML read and the binary
  // read.
  static const PlistValue value = [] {
    PlistArray records;
    // Each record varies with i. The folder is i % 40, the last tag is i % 13, and "pinned" is set
    // on every seventh record. For example, i = 14 gives "Folder 14", tag "1" and pinned true.
    for (int i = 0; i < 1550; ++i) {
      records.push_back(PlistDictionary{
          {"identifier", "com.example.item." + std::to_string(i)},
          {"title", "Document number " + std::to_string(i) + " — draft"},
          {"path",
           "/Users/someone/Documents/Projects/Folder " + std::to_string(i % 40) + "/file.txt"},
          {"count", i},
          {"score", i * 0.37},
          {"pinned", i % 7 == 0},
          {"added", Date{1767603600.0 + i}},
          {"tags", PlistArray{"red", "work", std::to_string(i % 13)}},
          {"thumbnail", PlistData(48, static_cast<std::uint8_t>(i))},
      });
    }
    return PlistValue(PlistDictionary{{"version", 3}, {"records", std::move(records)}});
  }();
  return value;
}

void BM_WriteXML(benchmark::State& state) {
  std::size_t bytes = 0;
  for (auto _ : state) {
    // Each iteration encodes the same value, so the size kept from the last pass holds for every
    // pass.
    auto xml = plistToXML(megabyteList());
    bytes = xml->size();
    benchmark::DoNotOptimize(xml);
  }
  // Throughput is iterations times the output size. For example, 200 iterations of a 1 MB document
  // report about 200 MB processed.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
  state.counters["size_kB"] = static_cast<double>(bytes) / 1024;
}

void BM_ReadXML(benchmark::State& state) {
  // The XML is made once before the loop, so only parsing is timed.
  const std::string xml = *plistToXML(megabyteList());
  for (auto _ : state) {
    auto value = plistFromBytes(xml.data(), xml.size());
    // After SkipWithError the benchmark is reported as failed, and the range loop ends at its next
    // check.
    if (!value) state.SkipWithError("read failed");
    benchmark::DoNotOptimize(value);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * xml.size()));
  state.counters["size_kB"] = static_cast<double>(xml.size()) / 1024;
}

void BM_ReadBinary(benchmark::State& state) {
  // The same plistFromBytes entry point is given the XML bytes above and the binary bytes here.
  const PlistData bin = *plistToBinary(megabyteList());
  for (auto _ : state) {
    auto value = plistFromBytes(bin.data(), bin.size());
    if (!value) state.SkipWithError("read failed");
    benchmark::DoNotOptimize(value);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bin.size()));
  state.counters["size_kB"] = static_cast<double>(bin.size()) / 1024;
}

BENCHMARK(BM_WriteXML)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadXML)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadBinary)->Unit(benchmark::kMillisecond);

}  // namespace
