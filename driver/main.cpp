// quorvant: runs the application on the simulated desktop, optionally
// playing a desktop script.
//   quorvant [--desktop FILE.json] [--script FILE] [--home DIR] [--out DIR] [--realtime]
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "AppDelegate/AppDelegate.h"
#include "Quorvant/Quorvant.h"
#include "QuorvantApplication/QuorvantApplication.h"
#include "driver/DesktopScript.h"
#include "driver/Driver.h"
#include "platform/Clock.h"
#include "platform/Paths.h"
#include "platform/RunLoop.h"
#include "platform/UserDefaults.h"
#include "platform/sim/SimBackend.h"
#include "platform/sim/SimDesktop.h"
#include "platform/sim/SimEvents.h"
#include "platform/testing/TestControls.h"

namespace {

int usage(const std::string& message) {
  if (!message.empty()) std::cerr << "quorvant: " << message << "\n";
  std::cerr << "usage: quorvant [--desktop FILE.json] [--script FILE] [--home DIR] [--out DIR] "
               "[--realtime]\n";
  return 2;
}

std::string defaultDesktopFile(const char* argv0) {
  // Next to the sources when run from the build tree, else the current folder.
  namespace fs = std::filesystem;
  for (fs::path dir = fs::absolute(fs::path(argv0)).parent_path(); !dir.empty();
       dir = dir.parent_path()) {
    fs::path candidate = dir / "examples" / "desktop.json";
    if (fs::exists(candidate)) return candidate.string();
    if (dir == dir.root_path()) break;
  }
  return "examples/desktop.json";
}

}  // namespace

int main(int argc, char** argv) {
  platform::sim::install();
  std::string desktopFile, scriptFile, home, out = "out";
  bool realtime = false;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    auto value = [&](std::string& into) {
      if (i + 1 >= argc) return false;
      into = argv[++i];
      return true;
    };
    if (arg == "--desktop") {
      if (!value(desktopFile)) return usage("--desktop needs a file");
    } else if (arg == "--script") {
      if (!value(scriptFile)) return usage("--script needs a file");
    } else if (arg == "--home") {
      if (!value(home)) return usage("--home needs a folder");
    } else if (arg == "--out") {
      if (!value(out)) return usage("--out needs a folder");
    } else if (arg == "--realtime") {
      realtime = true;
    } else if (arg == "--help" || arg == "-h") {
      usage("");
      return 0;
    } else {
      return usage("unknown option " + arg);
    }
  }
  if (desktopFile.empty()) desktopFile = defaultDesktopFile(argv[0]);

  // Parse the whole script before anything starts, so a bad line costs nothing.
  std::vector<driver::ScriptCommand> commands;
  if (!scriptFile.empty()) {
    std::ifstream in(scriptFile);
    if (!in) {
      std::cerr << scriptFile << ":0: cannot read the script file\n";
      return 2;
    }
    std::stringstream text;
    text << in.rdbuf();
    auto parsed = driver::parseDesktopScript(text.str(), scriptFile);
    if (!parsed) {
      std::cerr << parsed.error().description << "\n";
      return 2;
    }
    commands = std::move(*parsed);
  }

  namespace fs = std::filesystem;
  if (home.empty()) {
    std::string tmpl = (fs::temp_directory_path() / "quorvant-home-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) {
      std::cerr << "quorvant: cannot make a temporary home folder\n";
      return 2;
    }
    home = tmpl;
  }
  std::error_code ec;
  fs::create_directories(home, ec);
  setenv("HOME", fs::absolute(home).c_str(), 1);
  setenv("QUORVANT_RUNTIME_DIR", (fs::absolute(home) / ".quorvant-runtime").c_str(), 1);
  fs::create_directories(out, ec);
  if (ec) {
    std::cerr << "quorvant: cannot make the output folder " << out << "\n";
    return 2;
  }

  if (!realtime) platform::setClock(std::make_shared<platform::ManualClock>());
  platform::RunLoop::main().adoptCurrentThreadAsMain();
  platform::TestControls::reloadStandardUserDefaults();

  auto loaded = platform::sim::loadDesktopFile(desktopFile);
  if (!loaded) {
    std::cerr << loaded.error().description << "\n";
    return 2;
  }

  platform::sim::SimEvents::shared().setPrinting(true);
  // The principal class sees the events that reach the application first.
  auto application = QuorvantApplication::sharedApplication();
  auto delegate = AppDelegate::create();
  application->setDelegate(delegate);
  delegate->setPanelObserver([](bool visible, int method) {
    static const char* names[] = {"commanddoubletap", "commandtab", "optiontab", "corner",
                                  "voice", "script", "present"};
    std::string how = method >= 0 && method <= 6 ? names[method] : std::to_string(method);
    platform::sim::SimEvents::shared().record("panel", visible ? "shown " + how : "hidden");
  });

  driver::DriverOptions options;
  options.outDirectory = out;
  options.scriptName = scriptFile;
  options.realtime = realtime;
  driver::Driver player(delegate, options, std::cout, std::cerr);
  // The script is ready before launching, so it can answer the first launch's alert.
  player.begin(commands);
  delegate->applicationDidFinishLaunching();
  int status = player.finish();
  if (status == 0 && commands.empty() && realtime) platform::RunLoop::main().run();
  delegate->applicationWillTerminate();
  delegate.reset();
  quorvant.reset();
  platform::TestControls::discardMainRunLoop();
  std::cout.flush();
  return status;
}
