// quorvant: runs the application on the simulated desktop, optionally
// playing a desktop script (docs/script.md, docs/desktop.md).
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "AppDelegate/AppDelegate.h"
#include "Quorvant/Quorvant.h"
#include "QuorvantApplication/QuorvantApplication.h"
#include "driver/CommandTable.h"
#include "driver/DefaultDesktop.h"
#include "driver/DesktopScript.h"
#include "driver/Driver.h"
#include "driver/PreferencesHost.h"
#include "driver/RunHome.h"
#include "driver/RunSettings.h"
#include "driver/SignalQuit.h"
#include "driver/TellCommands.h"
#include "platform/Clock.h"
#include "platform/DistributedNotificationCenter.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/RunLoop.h"
#include "platform/UserDefaults.h"
#include "platform/sim/SimBackend.h"
#include "platform/sim/SimDesktop.h"
#include "platform/sim/SimEvents.h"
#include "platform/sim/SimRenderer.h"
#include "platform/sim/SimWorkspace.h"
#include "platform/testing/TestControls.h"

namespace {

namespace fs = std::filesystem;

const char* const kUsage =
    "usage: quorvant [--desktop FILE.json] [--script FILE] [--home DIR] [--keep-home] "
    "[--out DIR] [--realtime]\n"
    "       quorvant --tell [--home DIR] VERB [TEXT]   send the quorvant running on that home\n"
    "                                                  (or the default one) a script command\n";

int usage(const std::string& message) {
  std::cerr << "quorvant: " << message << "\n" << kUsage;
  return 2;
}

int help() {
  std::cout
      << kUsage
      << "\n"
         "  --desktop FILE.json  the simulated desktop (docs/desktop.md); default: the\n"
         "                       desktop.json beside the program, else the built-in one\n"
         "  --script FILE        a desktop script to play (docs/script.md)\n"
         "  --home DIR           the home folder; default: a temporary one, removed at the end\n"
         "  --keep-home          keep the temporary home folder (its path is printed)\n"
         "  --out DIR            where snapshots go (default: out)\n"
         "  --realtime           the real clock runs and `wait` waits\n"
         "\n"
         "  Without --script the run ends once the application has started (with --realtime it\n"
         "  runs until the application quits). Ctrl-C or SIGTERM quits any run as the\n"
         "  application's Quit does; a second one ends it at once. A fresh home is a first\n"
         "  launch, whose alert waits for an answer: play a script that gives it (--script\n"
         "  examples/demo.script), or start on a home that has run once (--desktop\n"
         "  examples/returning.json, or the same --home again).\n"
         "\n"
         "  The preference pane: `open preferences` starts quorvant-preferences (found beside\n"
         "  this program) on this run's home, desktop and out folder; the pane bundle beside\n"
         "  this program is linked into the home's Library/PreferencePanes.\n"
         "\n"
      << driver::CommandTable::shared().helpText();
  return 0;
}

// The temporary home of a run without --home, removed however the run ends.
std::string& temporaryHome() {
  static std::string path;
  return path;
}

void removeTemporaryHome() {
  if (temporaryHome().empty()) return;
  std::error_code ec;
  fs::remove_all(temporaryHome(), ec);
  temporaryHome().clear();
}

// The default desktop: installed beside the executable, or found above it
// in a source tree; empty means the built-in one.
std::string defaultDesktopFile() {
  std::error_code ec;
  fs::path self = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
  if (fs::is_regular_file(self.parent_path() / "desktop.json", ec))
    return (self.parent_path() / "desktop.json").string();
  for (fs::path dir = self.parent_path(); !dir.empty(); dir = dir.parent_path()) {
    fs::path candidate = dir / "examples" / "desktop.json";
    if (fs::is_regular_file(candidate, ec)) return candidate.string();
    if (dir == dir.root_path()) break;
  }
  return {};
}

// The script's text; a folder, a device or a pipe is refused, not read.
platform::Result<std::string> readScript(const std::string& path) {
  auto cannotRead = [&](int error) {
    return platform::makeError(
        "Script", 1, "quorvant: cannot read the script file " + path + ": " + std::strerror(error));
  };
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return cannotRead(errno);
  if (!S_ISREG(st.st_mode))
    return platform::makeError("Script", 1,
                               "quorvant: the script " + path + " is not a regular file");
  std::ifstream in(path, std::ios::binary);
  if (!in) return cannotRead(errno ? errno : EACCES);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Empty when `path` is a folder, made with its parents when missing; else
// the error line for the option that named it.
std::string folderProblem(const std::string& option, const std::string& path,
                          const std::string& what) {
  std::error_code ec;
  if (const auto status = fs::status(path, ec); fs::exists(status) && !fs::is_directory(status))
    return "quorvant: " + option + " " + path + " is not a folder";
  fs::create_directories(path, ec);
  return ec ? "quorvant: cannot make the " + what + " " + path + ": " + ec.message()
            : std::string();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && std::string(argv[1]) == "--tell") return driver::tellMain(argc - 2, argv + 2);
  // `--home DIR --tell VERB` reads as `--tell --home DIR VERB`.
  if (argc >= 4 && std::string(argv[1]) == "--home" && std::string(argv[3]) == "--tell") {
    std::vector<char*> words{argv[1], argv[2]};
    words.insert(words.end(), argv + 4, argv + argc);
    return driver::tellMain(static_cast<int>(words.size()), words.data());
  }
  platform::sim::install();
  std::string desktopFile, scriptFile, home, out = "out";
  bool realtime = false, keepHome = false;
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
    } else if (arg == "--keep-home") {
      keepHome = true;
    } else if (arg == "--help" || arg == "-h") {
      return help();
    } else {
      return usage("unknown option " + arg);
    }
  }

  if (!realtime) platform::setClock(std::make_shared<platform::ManualClock>());
  auto& events = platform::sim::SimEvents::shared();
  events.setTimeOrigin(platform::clock().now());
  platform::setStderrLinePrefix(
      [] { return platform::sim::SimEvents::shared().stamp(platform::clock().now()); });

  // Parse the whole script before anything starts, so a bad line costs nothing.
  std::vector<driver::ScriptCommand> commands;
  if (!scriptFile.empty()) {
    auto text = readScript(scriptFile);
    if (!text) {
      std::cerr << text.error().description << "\n";
      return 2;
    }
    auto parsed = driver::parseDesktopScript(*text, scriptFile);
    if (!parsed) {
      std::cerr << parsed.error().description << "\n";
      return 2;
    }
    commands = std::move(*parsed);
  }

  // A home that cannot be a folder is a bad argument, not a failed lock.
  if (!home.empty())
    if (auto problem = folderProblem("--home", home, "home folder"); !problem.empty()) {
      std::cerr << problem << "\n";
      return 2;
    }

  // One program per home: the lock in the home's runtime folder is held
  // until the process ends, however it ends.
  // A run that cannot take the lock does not start: a second program on
  // the home would lose what the first one writes.
  const std::string runtimeFolder = driver::runtimeFolderFor(home);
  if (runtimeFolder.empty()) {
    std::cerr << "quorvant: cannot make sure that no other quorvant runs on "
              << driver::describeHome(home)
              << ": no folder of this user's own holds the lock (HOME is not set)\n";
    return 1;
  }
  setenv("QUORVANT_RUNTIME_DIR", runtimeFolder.c_str(), 1);
  auto homeLock = driver::lockRuntimeFolder();
  if (!homeLock) {
    std::cerr << "quorvant: cannot make sure that no other quorvant runs on "
              << driver::describeHome(home) << ": " << homeLock.error().description << "\n";
    return 1;
  } else if (!*homeLock) {
    std::cerr << "quorvant: another quorvant runs already on " << driver::describeHome(home)
              << "\n";
    return 1;
  }

  if (home.empty()) {
    std::string tmpl = (fs::temp_directory_path() / "quorvant-home-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) {
      std::cerr << "quorvant: cannot make a temporary home folder\n";
      return 2;
    }
    home = tmpl;
    if (keepHome)
      std::cerr << "quorvant: home folder " << home << "\n";
    else
      temporaryHome() = home;
  }
  std::atexit(removeTemporaryHome);
  setenv("HOME", fs::absolute(home).c_str(), 1);
  if (auto problem = folderProblem("--out", out, "output folder"); !problem.empty()) {
    std::cerr << problem << "\n";
    return 2;
  }

  platform::RunLoop::main().adoptCurrentThreadAsMain();
  // Ctrl-C, `kill` and a closed terminal end the run as the application's
  // Quit does, from here on to the end of main (a second one after the
  // quitting line ends the process at once).
  driver::SignalQuit signalQuit;
  platform::TestControls::reloadStandardUserDefaults();

  platform::sim::setDesktopSettingsHandler(
      {[](const std::string& key, const platform::PlistValue& value) {
         return driver::settingsValue(key, value);
       },
       [](const platform::PlistDictionary& settings) { return driver::writeSettings(settings); }});
  platform::sim::setDesktopHotKeysWriter(
      [](const std::vector<platform::sim::DesktopHotKey>& hotKeys) {
        return driver::writeHotKeys(hotKeys);
      });
  if (desktopFile.empty()) desktopFile = defaultDesktopFile();
  auto loaded = desktopFile.empty()
                    ? platform::sim::loadDesktop(driver::builtInDesktop(), "built-in desktop.json")
                    : platform::sim::loadDesktopFile(desktopFile);
  if (!loaded) {
    std::cerr << loaded.error().description << "\n";
    return 2;
  }

  // The pane bundle in the home, so what the application opens there shows
  // in the preferences host.
  driver::PreferencesHost::shared().setSetup({driver::preferencesHostBesideProgram(),
                                              driver::paneBundleBesideProgram(), desktopFile, out});
  if (auto linked = driver::linkPaneBundleIntoHome(driver::paneBundleBesideProgram()); !linked)
    std::cerr << "quorvant: " << linked.error().description << "\n";
  platform::sim::SimWorkspace::shared().setPreferencePaneOpener(driver::openPaneInPreferences);

  events.setPrinting(true);
  // The principal class sees the events that reach the application first.
  auto application = QuorvantApplication::sharedApplication();
  auto delegate = AppDelegate::create();
  application->setDelegate(delegate);
  delegate->setPanelObserver([](bool visible, int method) {
    static const char* names[] = {"commanddoubletap", "commandtab", "optiontab", "corner", "voice",
                                  "script",           "present"};
    std::string how = method >= 0 && method <= 6 ? names[method] : std::to_string(method);
    platform::sim::SimEvents::shared().record("panel", visible ? "shown " + how : "hidden");
  });

  driver::DriverOptions options;
  options.outDirectory = out;
  options.scriptName = scriptFile;
  options.realtime = realtime;
  driver::Driver player(delegate, options, std::cout, std::cerr);
  // Ending from inside a nested run (a menu, an alert): the application's
  // objects are still on the stack, and tearing down statics under them
  // crashes, so leave without destructors once the output is out.
  player.setExitHandler([](int status) {
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    removeTemporaryHome();
    std::_Exit(status);
  });
  // The script is ready before launching, so it can answer the first launch's alert.
  player.begin(commands);
  delegate->applicationDidFinishLaunching();
  int status = player.finish();
  if (status == 0 && commands.empty() && realtime) platform::RunLoop::main().run();
  if (driver::PreferencesHost::shared().isRunning()) {
    const auto errors = events.ofKind("error").size();
    if (auto quit = driver::quitPreferences(); !quit) {
      std::cerr << "quorvant: " << quit.error().description << "\n";
      status = 1;
    }
    if (events.ofKind("error").size() != errors) status = 1;
  }
  delegate->applicationWillTerminate();
  delegate.reset();
  quorvant.reset();
  // The simulated desktop ends with the run: a renderer it started does not
  // go on (and print) after the run has returned.
  platform::sim::SimRenderer::shared().reset();
  platform::TestControls::discardMainRunLoop();
  // The notification center is never destroyed: take this process's socket
  // away while the runtime folder is still there.
  platform::DistributedNotificationCenter::defaultCenter().shutdown();
  std::cout.flush();
  return status;
}
