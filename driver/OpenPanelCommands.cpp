// The open panel: the user picks items in it and presses Open. Cancelling
// is an `answer "Cancel"` (InputCommands.cpp).
#include "driver/CommandTable.h"
#include "driver/Driver.h"
#include "platform/Paths.h"
#include "platform/sim/SimEvents.h"
#include "platform/sim/SimOpenPanels.h"

namespace driver {

std::string checkChooseFile(const ScriptCommand& c) {
  if (c.words.size() < 3 || c.words[1] != "file")
    return "usage: choose file \"PATH\" [\"PATH\"...]";
  return {};
}

bool chooseFile(Driver&, const ScriptCommand& c) {
  std::vector<std::string> paths(c.words.begin() + 2, c.words.end());
  // "~/..." names an item in the run's home.
  for (auto& path : paths)
    if (path.starts_with("~/")) path = platform::expandTilde(path);
  const std::string refusal = platform::sim::SimOpenPanels::shared().chooseAndOpen(paths);
  // A refusal is an `error` event: the run ends with 1 after the command.
  if (!refusal.empty())
    platform::sim::SimEvents::shared().record("error", "choose file: " + refusal);
  return true;
}

}  // namespace driver
