// A named pasteboard is a file in the runtime folder that every process of
// the user may write. Whatever it holds, reading gives a pasteboard whose
// items' types all have data, each item gives at most one payload as the
// clipboard history takes it (of one of its types, with that type's bytes),
// and writing to it afterwards works.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzHome.h"
#include "common/Clipboard/Cubby.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/Pasteboard.h"
#include "platform/sim/SimBackend.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzing::temporaryHome();
  // Writes are recorded as on the simulated desktop.
  platform::sim::install();
  // Every malformed input is logged; only errors would be worth reading.
  platform::setStderrLogLevel(platform::LogLevel::Error);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // A board creates its folder on first use; learn the file from there.
  static const std::string file = [] {
    (void)(*platform::Pasteboard::withName("fuzz"))->changeCount();
    return platform::runtimeDirectory() + "/pasteboards/fuzz";
  }();
  // Written behind the pasteboards' back, so read by a board that has not
  // read it before.
  fuzzing::check(platform::writeFileAtomically(file, data, size).ok());
  auto board = platform::Pasteboard::withName("fuzz");
  fuzzing::check(board.ok());

  auto types = (*board)->types();
  for (const auto& type : types) {
    fuzzing::check((*board)->dataForType(type).has_value());
    (void)(*board)->stringForType(type);
    (void)(*board)->propertyListForType(type);
  }
  for (const auto& item : (*board)->pasteboardItems()) {
    for (const auto& type : item->types()) fuzzing::check(item->dataForType(type).has_value());
    auto cubby = Cubby::cubbyWithPasteboardItem(*item);
    if (!cubby) continue;
    fuzzing::check(cubby->type() && item->dataForType(*cubby->type()) == cubby->data());
    (void)cubby->textContentsWithMaximumLength(100);
    (void)cubby->popUpViewImageWithMaximumSize(platform::Size{104, 104}, 100,
                                               platform::Color::clear());
  }
  long before = (*board)->changeCount();
  long after = (*board)->clearContents();
  fuzzing::check(after > before);
  fuzzing::check((*board)->setString("text", platform::kPasteboardTypeString));
  fuzzing::check((*board)->stringForType(platform::kPasteboardTypeString) == "text");
  return 0;
}
