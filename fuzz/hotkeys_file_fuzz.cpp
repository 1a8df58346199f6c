// The hot keys file is ours, but anyone can damage it. Whatever it holds, it
// reads as identifiers with shortcuts or none, every shortcut names and
// judges itself, what it archives reads back the same, and the next change
// leaves a file that reads.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "FuzzHome.h"
#include "common/Kestrune/Kestrune.h"
#include "common/Kestrune/KestruneStorage.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/sim/SimBackend.h"

namespace {

void exercise(const Kestrune& shortcut) {
  (void)shortcut.description();
  (void)shortcut.isValid();
  (void)shortcut.shouldBypass();
  (void)shortcut.keyCodeStringForKeyEquivalent();
  fuzzing::check((shortcut.modifierFlags() & ~Kestrune::kModifierFlagsMask) == 0);
  platform::PlistData data = shortcut.data();
  auto again = Kestrune::shortcutWithData(&data);
  fuzzing::check(again.has_value());
  fuzzing::check(again->modifierFlags() == shortcut.modifierFlags());
  fuzzing::check(
      again->keyCode() == shortcut.keyCode() ||
      (again->keyCode() == Kestrune::NSNotFound && shortcut.keyCode() > Kestrune::NSNotFound));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzing::temporaryHome();
  platform::setStderrLogLevel(platform::LogLevel::Error);
  // Registering a shortcut asks the desktop's input service.
  platform::sim::install();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  auto& storage = KestruneStorage::sharedStorage();
  const std::string path = storage.storageFilePath();
  const std::string folder = std::filesystem::path(path).parent_path().string();
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
  fuzzing::check(platform::ensureDirectory(folder).ok());
  fuzzing::check(platform::writeFileAtomically(path, bytes, size).ok());

  // The bytes as one archived shortcut.
  platform::PlistData raw(bytes, bytes + size);
  if (auto shortcut = Kestrune::shortcutWithData(&raw)) exercise(*shortcut);

  // The bytes as the whole file.
  for (const std::string& identifier : storage.allKeys()) {
    auto data = storage.dataForKey(identifier);
    if (!data) continue;
    if (auto shortcut = Kestrune::shortcutWithData(&*data)) exercise(*shortcut);
    (void)Kestrune::shortCutExistsForAssociatedUserDefaultsKey(identifier);
  }
  Kestrune::setGlobalShortcut(Kestrune(3, 0x40000), "fuzz");
  auto written = platform::readPlistDictionaryFile(path);
  fuzzing::check(written.ok() && written->count("fuzz") == 1);
  return 0;
}
