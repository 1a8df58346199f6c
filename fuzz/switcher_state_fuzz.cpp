// Bytes from outside as the windows file and as both switcher rows' provider
// states: read, write the state out, read it back: the same values.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>

#include "FuzzApplication.h"
#include "Providers/ActiveApplicationsProvider.h"
#include "Providers/ApplicationWindowsProvider.h"
#include "Quorvant/Quorvant.h"
#include "WindowManager/WindowManager.h"
#include "platform/Clock.h"
#include "platform/PropertyList.h"
#include "platform/RunLoop.h"
#include "platform/sim/SimBackend.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzing::controllerOnSimulatedDesktop();
  platform::RunLoop::main().advanceBy(0.1);

  // The windows file.
  {
    std::ofstream(WindowManager::savedStatePath(), std::ios::binary)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    auto manager = quorvant->windowManager();
    manager->loadState();
    // An unknown mode is kept as it was read (the list stays unsorted); what
    // must hold is that it survives a save.
    const int mode = manager->windowsSortType();
    manager->saveState();
    manager->loadState();
    if (manager->windowsSortType() != mode) std::abort();
  }

  auto parsed = platform::plistFromBytes(data, size);
  if (!parsed || !parsed->dictionary()) return 0;
  const auto& input = *parsed->dictionary();

  auto active = ActiveApplicationsProvider::make();
  active->restoreState(input);
  auto activeState = active->state();
  auto activeAgain = ActiveApplicationsProvider::make();
  activeAgain->restoreState(activeState);
  if (activeAgain->state() != activeState) std::abort();

  auto windows = ApplicationWindowsProvider::make();
  windows->restoreState(input);
  auto windowsState = windows->state();
  auto windowsAgain = ApplicationWindowsProvider::make();
  windowsAgain->restoreState(windowsState);
  if (windowsAgain->state() != windowsState) std::abort();

  for (const auto& state : {activeState, windowsState})
    if (!platform::plistToXML(platform::PlistValue(state))) std::abort();
  return 0;
}
