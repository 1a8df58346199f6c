// Decorations files from outside: load, set, save, reload.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "DecorationManager/DecorationManager.h"
#include "Item/Files/FileItem.h"
#include "FuzzApplication.h"
#include "platform/Clock.h"
#include "platform/RunLoop.h"
#include "platform/sim/SimBackend.h"
#include "platform/Paths.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzing::controllerOnSimulatedDesktop();
  // The last input's items refine their icons a moment later and are held
  // until then: let that run so nothing piles up from input to input.
  platform::RunLoop::main().advanceBy(0.2);
  fuzzing::check(platform::ensureDirectory(platform::preferencesDirectory()).ok());
  const std::string path = DecorationManager::decorationsFilePath();
  // What the last input left aside.
  std::error_code ec;
  for (const auto& entry :
       std::filesystem::directory_iterator(platform::preferencesDirectory(), ec))
    if (entry.path().string().rfind(path + ".damaged", 0) == 0)
      std::filesystem::remove_all(entry.path(), ec);
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data),
                                              static_cast<std::streamsize>(size));
  DecorationManager manager;
  auto item = FileItem::itemWithFrame(platform::Rect{0, 0, 64, 64}, "x", std::string("/tmp/x"));
  manager.badgeImageForItem(*item);
  manager.labelForItem(*item);
  manager.setTintName("Red", *item);
  DecorationManager reloaded;
  if (reloaded.decorations() != manager.decorations()) std::abort();
  return 0;
}
