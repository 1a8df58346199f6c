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
#include "platform/Log.h"
#include "platform/LogOutput.h"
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
    "                            [--out DIR] [--identity ID] [--serve]\n";

// Exit status 2 marks bad arguments or unreadable input.
int usage(const std::string& message) {
  std::cerr << "quorvant-preferences: " << message << "\n" << kUsage;
  return 2;
}

// Help goes to standard output and succeeds, unlike usage errors.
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
         "                       com.apple.systempreferences)\n"
         "  --serve              play the lines that arrive on standard input, one at a time,\n"
         "                       answering each (how `quorvant` runs this program; its script's\n"
         "                       `open preferences` and `pane LINE`)\n";
  return 0;
}

// What the desktop saw since `seen`, and what the host printed, as lines
// "KIND TEXT" (control characters escaped), for the run command to show.
void forwardEvents(std::size_t& seen, std::ostringstream& printed) {
  auto& events = platform::sim::SimEvents::shared();
  // An event's printed form wins; otherwise its text is escaped so that one event stays one line.
  for (const auto& event : events.since(seen)) {
    std::cout << event.kind << " "
              << (event.printed.empty() ? platform::sim::SimEvents::escape(event.text)
                                        : event.printed)
              << "\n";
  }
  // The cursor moves to the end, so each event is forwarded once.
  seen = events.count();
  std::istringstream lines(printed.str());
  for (std::string line; std::getline(lines, line);)
    std::cout << "host " << platform::sim::SimEvents::escape(line) << "\n";
  // Emptied so the host's lines are not forwarded again with the next answer.
  printed.str({});
}

// Plays lines from standard input until it closes; each answer ends with
// kServeOk or kServeFailed. A failed line ends nothing: the run command
// decides.
int serve(prefhost::PaneHost& host, std::ostringstream& printed, std::size_t seen) {
  // Whatever start produced is sent before the ready line, so the run command reads it first.
  forwardEvents(seen, printed);
  std::cout << prefhost::kServeReady << std::endl;
  for (std::string text; std::getline(std::cin, text);) {
    std::string error;
    auto words = prefhost::splitLine(text);
    if (!words) {
      error = words.error().description;
    } else if (words->empty()) {
      error = "an empty line";
    } else {
      prefhost::HostLine line{0, text, *words};
      error = prefhost::validateHostLine(line);
      // play's result is not needed: an empty error means the line passed.
      if (error.empty()) host.play(line, error);
    }
    // Events go out before the closing line, so everything up to kServeOk or kServeFailed belongs
    // to this answer. endl flushes so the run command gets the answer at once.
    forwardEvents(seen, printed);
    if (error.empty())
      std::cout << prefhost::kServeOk << std::endl;
    else
      std::cout << prefhost::kServeFailed << platform::sim::SimEvents::escape(error) << std::endl;
  }
  // Once input closes, the pane is unselected and its last events are sent with no closing line
  // after them.
  host.stop();
  forwardEvents(seen, printed);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // The simulated desktop goes in before anything else touches the platform.
  platform::sim::install();
  // Its log lines (the pane's among them) name this program, not the application.
  platform::setLogProcessName("quorvant-preferences");
  std::string panePath, desktopFile, scriptFile, home, out = "out",
                                                       identity = "com.apple.systempreferences";
  bool serving = false;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    // Takes the next argument as this option's value; a later repeat of an option overrides the
    // earlier one.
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
    } else if (arg == "--serve") {
      serving = true;
    } else if (arg == "--help" || arg == "-h") {
      return help();
    } else {
      return usage("unknown option " + arg);
    }
  }
  if (panePath.empty()) return usage("--pane is required");
  if (serving && !scriptFile.empty()) return usage("--serve and --script exclude each other");

  // A manual clock makes the desktop's time origin and the stamps on log lines come from the same
  // source.
  platform::setClock(std::make_shared<platform::ManualClock>());
  auto& events = platform::sim::SimEvents::shared();
  events.setTimeOrigin(platform::clock().now());
  // Served, the run command stamps these lines with its own time, as its own.
  if (!serving)
    platform::setStderrLinePrefix(
        [] { return platform::sim::SimEvents::shared().stamp(platform::clock().now()); });

  std::vector<prefhost::HostLine> lines;
  if (!scriptFile.empty()) {
    // Read in binary, so the bytes reach the parser unchanged.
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
    // HOME is exported as an absolute path.
    setenv("HOME", fs::absolute(home).c_str(), 1);
  }
  fs::create_directories(out, ec);
  // The run loop takes this thread as its main thread before any host code schedules work on it.
  platform::RunLoop::main().adoptCurrentThreadAsMain();
  if (serving) {
    // The run command that serves us has applied the desktop's settings and
    // hot keys to the home already: they are taken as they are.
    platform::sim::setDesktopSettingsHandler(
        {[](const std::string&, const platform::PlistValue& value)
             -> platform::Result<platform::PlistValue> { return value; },
         [](const platform::PlistDictionary&) -> platform::Result<void> { return {}; }});
    platform::sim::setDesktopHotKeysWriter(
        [](const std::vector<platform::sim::DesktopHotKey>&) -> platform::Result<void> {
          return {};
        });
  }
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
    // Status 1 separates a bundle that will not load from argument errors, which give 2.
    return 1;
  }
  int status = 0;
  if (serving) {
    std::ostringstream printed;
    // Counted before the host exists, so the events of start are forwarded with the ready line.
    const std::size_t seen = events.count();
    prefhost::PaneHost host(*pane, out, printed);
    host.start();
    status = serve(host, printed, seen);
  } else {
    // Only when not served are events printed straight out; served, forwardEvents sends them
    // instead.
    events.setPrinting(true);
    prefhost::PaneHost host(*pane, out, std::cout);
    host.start();
    for (const auto& line : lines) {
      std::string error;
      // The first failing line ends the script with status 1, but stop still runs.
      if (!host.play(line, error)) {
        std::cerr << scriptFile << ":" << line.line << ": " << line.text << "\n  " << error << "\n";
        status = 1;
        break;
      }
    }
    host.stop();
  }
  // std::_Exit does not flush stdio streams, so standard output is flushed by hand first.
  std::cout.flush();
  platform::DistributedNotificationCenter::defaultCenter().shutdown();
  // The pane's module stays loaded to the end; its statics go with the process.
  std::_Exit(status);
}
