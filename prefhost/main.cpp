// quorvant-preferences: System Preferences on the simulated desktop, showing
// one preference pane loaded from its bundle, optionally playing a script.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "platform/Clock.h"
#include "platform/DistributedNotificationCenter.h"
#include "platform/RunLoop.h"
#include "platform/sim/SimBackend.h"
#include "platform/sim/SimDesktop.h"
#include "platform/sim/SimEvents.h"
#include "platform/sim/SimWorkspace.h"
#include "platform/testing/TestControls.h"
#include "prefhost/PaneHost.h"

namespace {

namespace fs = std::filesystem;

const char* const kUsage =
    "usage: quorvant-preferences --pane PATH.prefPane [--desktop FILE.json] [--script FILE] "
    "[--home DIR]\n"
    "                            [--out DIR] [--identity ID]\n";

int usage(const std::string& message) {
  std::cerr << "quorvant-preferences: " << message << "\n" << kUsage;
  return 2;
}

int help() {
  std::cout
      << kUsage
      << "\n"
         "  --pane PATH          the preference pane bundle to load and show\n"
         "  --desktop FILE.json  the simulated desktop (docs/desktop.md)\n"
         "  --script FILE        lines to play (docs/script.md, \"The preferences host\")\n"
         "  --home DIR           the home folder whose settings the pane edits (default: HOME)\n"
         "  --out DIR            where snapshots go (default: out)\n"
         "  --identity ID        this program's bundle identifier (default:\n"
         "                       com.apple.systempreferences)\n";
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  platform::sim::install();
  std::string panePath, desktopFile, scriptFile, home, out = "out",
                                                       identity = "com.apple.systempreferences";
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    auto value = [&](std::string& into) {
      if (i + 1 >= argc) return false;
      into = argv[++i];
      return true;
    };
    if (arg == "--pane") {
      if (!value(panePath)) return usage("--pane needs a bundle");
    } else if (arg == "--desktop") {
      if (!value(desktopFile)) return usage("--desktop needs a file");
    } else if (arg == "--script") {
      if (!value(scriptFile)) return usage("--script needs a file");
    } else if (arg == "--home") {
      if (!value(home)) return usage("--home needs a folder");
    } else if (arg == "--out") {
      if (!value(out)) return usage("--out needs a folder");
    } else if (arg == "--identity") {
      if (!value(identity)) return usage("--identity needs a bundle identifier");
    } else if (arg == "--help" || arg == "-h") {
      return help();
    } else {
      return usage("unknown option " + arg);
    }
  }
  if (panePath.empty()) return usage("--pane is required");

  platform::setClock(std::make_shared<platform::ManualClock>());
  auto& events = platform::sim::SimEvents::shared();
  events.setTimeOrigin(platform::clock().now());

  std::vector<prefhost::HostLine> lines;
  if (!scriptFile.empty()) {
    std::ifstream in(scriptFile, std::ios::binary);
    if (!in) {
      std::cerr << "quorvant-preferences: cannot read " << scriptFile << "\n";
      return 2;
    }
    std::stringstream text;
    text << in.rdbuf();
    auto parsed = prefhost::parseHostScript(text.str(), scriptFile);
    if (!parsed) {
      std::cerr << parsed.error().description << "\n";
      return 2;
    }
    lines = std::move(*parsed);
  }

  std::error_code ec;
  if (!home.empty()) {
    fs::create_directories(home, ec);
    setenv("HOME", fs::absolute(home).c_str(), 1);
  }
  fs::create_directories(out, ec);
  platform::RunLoop::main().adoptCurrentThreadAsMain();
  if (!desktopFile.empty()) {
    auto loaded = platform::sim::loadDesktopFile(desktopFile);
    if (!loaded) {
      std::cerr << loaded.error().description << "\n";
      return 2;
    }
  }
  auto& workspace = platform::sim::SimWorkspace::shared();
  // Scripts that address System Preferences reach this program.
  if (!workspace.installedApplication(identity)) {
    platform::sim::InstalledApplication self;
    self.bundleIdentifier = identity;
    self.name = "System Preferences";
    workspace.addInstalledApplication(self);
  }
  workspace.setInfoDictionaryValue("CFBundleIdentifier", platform::PlistValue(identity));
  workspace.setInfoDictionaryValue("CFBundleName",
                                   platform::PlistValue(std::string("System Preferences")));

  auto pane = prefhost::loadPane(panePath);
  if (!pane) {
    std::cerr << "quorvant-preferences: " << pane.error().description << "\n";
    return 1;
  }
  events.setPrinting(true);
  int status = 0;
  {
    prefhost::PaneHost host(*pane, out, std::cout);
    host.start();
    for (const auto& line : lines) {
      std::string error;
      if (!host.play(line, error)) {
        std::cerr << scriptFile << ":" << line.line << ": " << line.text << "\n  " << error << "\n";
        status = 1;
        break;
      }
    }
    host.stop();
  }
  std::cout.flush();
  platform::DistributedNotificationCenter::defaultCenter().shutdown();
  // The pane's module stays loaded to the end; its statics go with the process.
  std::_Exit(status);
}
