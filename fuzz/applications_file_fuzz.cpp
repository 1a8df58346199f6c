// The applications file is written by this program but read from disk: any
// bytes must give records only for dictionaries with a text identifier, and
// the records' settings must read without failing.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "ApplicationManager/ApplicationManager.h"
#include "FuzzApplication.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzing::controllerOnSimulatedDesktop();
  const std::string path = ApplicationManager::savedStatePath();
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  auto manager = std::make_shared<ApplicationManager>(ApplicationManager::Key());
  manager->loadApplications();
  for (const auto& record : manager->applications()) {
    const platform::PlistValue* id = platform::find(record->state(), kBundleIdentifierKey);
    if (!id || !id->string()) std::abort();
    (void)record->autoHideDuration();
    (void)record->autoQuitDuration();
    (void)record->ensureRunningSettingQualifierText();
    (void)record->bringsWindowsForwardTogether();
  }
  return 0;
}
