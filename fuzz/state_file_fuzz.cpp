// The panel state file is written by the application and anyone with a text
// editor. Whatever bytes it holds, restoring gives at least one row and never
// crashes; a file that was not used whole is kept aside before anything is
// written over it; what a save writes restores to the same rows; and from
// then on, what one start writes the next writes unchanged.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "FuzzApplication.h"
#include "HostView/HostView.h"
#include "Item/Item.h"
#include "Providers/CustomProvider.h"
#include "TabRow/TabRow.h"
#include "TabRowProvider/TabRowProvider.h"
#include "TabRowProvider/TabRowProviderInformation.h"
#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/PropertyList.h"
#include "platform/RunLoop.h"
#include "platform/sim/SimBackend.h"

namespace fs = std::filesystem;

namespace {

// Past the longest delay a restore queues work with.
constexpr double kSettleTime = 31;

// Keeps the state it was handed, reading only what has the expected type.
class RecordingProvider : public TabRowProvider {
 public:
  void restoreState(const platform::PlistDictionary& state) override {
    state_ = state;
    if (const auto* items = platform::find(state, "Items"); items && items->array())
      itemCount_ = items->array()->size();
  }
  platform::PlistDictionary state() const override { return state_; }
  std::uint64_t numberOfItems() const override { return 0; }
  std::size_t itemCount_ = 0;

 private:
  platform::PlistDictionary state_;
};

// Half the catalogue exists in this program; rows of the other half are
// written back as they were read.
void registerProviders() {
  const auto& catalogue = providerCatalogue();
  for (std::size_t i = 0; i < catalogue.size(); i += 2)
    registerTabRowProviderClass(
        {catalogue[i].className, [] { return std::make_shared<RecordingProvider>(); }});
}

std::string readBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Whether a file beside the state file holds exactly `bytes`.
bool keptAside(const std::string& bytes) {
  const fs::path state = HostView::savedStatePath();
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(state.parent_path(), ec))
    if (entry.path() != state && readBytes(entry.path()) == bytes) return true;
  return false;
}

// Whether the file's rows are all usable as they stand: a dictionary whose
// row list, if any, is a list of at most 50 dictionaries.
bool usableWhole(const std::uint8_t* data, std::size_t size) {
  auto value = platform::plistFromBytes(data, size);
  if (!value || !value->dictionary()) return false;
  const auto* rows = platform::find(*value->dictionary(), kTabRowProviderStatesKey);
  if (!rows) return true;
  if (!rows->array() || rows->array()->size() > 50) return false;
  for (const auto& row : *rows->array())
    if (!row.dictionary()) return false;
  return true;
}

// Separators take a new identifier whenever they are restored; every other
// value is compared as it is.
void forgetSeparatorIdentifiers(platform::PlistValue& value) {
  if (auto* dictionary = value.dictionary()) {
    const auto* className = platform::find(*dictionary, kItemClassNameKey);
    const auto state = dictionary->find(kItemStateKey);
    if (className && className->string() && *className->string() == "SeparatorItem" &&
        state != dictionary->end() && state->second.dictionary())
      state->second.dictionary()->erase(ItemUniqueIDKey);
    for (auto& [key, entry] : *dictionary) forgetSeparatorIdentifiers(entry);
  } else if (auto* array = value.array()) {
    for (auto& entry : *array) forgetSeparatorIdentifiers(entry);
  }
}

platform::PlistValue comparable(const platform::PlistDictionary& state) {
  platform::PlistValue value(state);
  forgetSeparatorIdentifiers(value);
  return value;
}

std::shared_ptr<HostView> restoredView() {
  auto view = std::make_shared<HostView>(platform::Rect(0, 0, 1400, 860));
  view->createInitialTabRows();
  fuzzing::check(view->initialTabRowsExist());
  fuzzing::check(!view->tabRows().empty());
  return view;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzing::temporaryHome();
  // Every damaged input is logged; only errors would be worth reading.
  platform::setStderrLogLevel(platform::LogLevel::Error);
  platform::sim::install();
  platform::setClock(std::make_shared<platform::ManualClock>());
  fuzzing::makeController();
  registerProviders();
  return 0;
}

namespace {

// One start and its saves, as a user would have them; the views are gone
// when it returns.
void restoreAndSave(const std::uint8_t* data, std::size_t size) {
  const fs::path path = HostView::savedStatePath();
  std::error_code ec;
  // Each input starts with no file and nothing kept aside from the last one.
  fs::remove_all(path.parent_path(), ec);
  fuzzing::check(platform::ensureDirectory(path.parent_path().string()).ok());
  fuzzing::check(platform::writeFileAtomically(path.string(), data, size).ok());
  const std::string input(reinterpret_cast<const char*>(data), size);

  auto view = restoredView();
  view->saveState();
  const bool whole = usableWhole(data, size);
  if (!whole) fuzzing::check(keptAside(input));

  // What was written restores to the same rows, and is itself used whole.
  const auto saved = readBytes(path);
  fuzzing::check(usableWhole(reinterpret_cast<const std::uint8_t*>(saved.data()), saved.size()));
  auto again = restoredView();
  const auto rows = view->tabRows();
  const auto rowsAgain = again->tabRows();
  fuzzing::check(rowsAgain.size() == rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const auto& a = rows[i];
    const auto& b = rowsAgain[i];
    fuzzing::check(a->isDefaultCommandTabRow() == b->isDefaultCommandTabRow());
    fuzzing::check(a->isDefaultOptionTabRow() == b->isDefaultOptionTabRow());
    fuzzing::check(static_cast<bool>(a->provider()) == static_cast<bool>(b->provider()));
  }

  // The first restore may settle what rows made afresh derive from their own
  // records (a named clipboard's title); after that, what one start writes
  // the next restores and writes unchanged.
  again->saveState();
  auto third = restoredView();
  fuzzing::check(comparable(third->stateDictionary()) == comparable(again->stateDictionary()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  restoreAndSave(data, size);
  // What the views left queued (refreshes, contents released 30 s on) runs
  // out: until it has run, each keeps a weak reference, and with it the
  // memory of the row, provider or item it names, for the rest of the process.
  platform::RunLoop::main().advanceBy(kSettleTime);
  return 0;
}
