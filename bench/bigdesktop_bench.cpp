// The first Command-Tab on a big desktop: 25,000 files in four folders
// (Documents, Downloads, the cloud folder and the capture folder), 1,000
// clips (every tenth a picture) that the history row lists whole, 2,000
// events, 15 running applications with 200 windows, and all 13 row kinds on
// one panel. Each measurement is a whole run of the
// `quorvant` program on the manual clock, best of several:
//
//   BM_BareRun                  the run without a show (start, 4.5 s, quit)
//   BM_OneCommandTab            the same run with one Command-Tab;
//                               ratio_to_bare is its time over the bare run's
//   BM_FirstShow / BM_SecondShow the extra time of the first show over the
//                               bare run, and of a second show over one show:
//                               the main thread's work for that show
//   BM_FirstShowOfRow/KIND      the first show's extra time with the running
//                               applications row and one row of KIND, less
//                               that of the applications row alone
//   BM_IdleCPU                  on the real clock: the process's CPU time per
//                               second over a 30 s window once start-up has
//                               settled (35 s to 65 s after the start), in ms
//   BM_Quit                     from the script's last command to the end of
//                               the process: saving state and tearing down
//
// BM_BareRun and BM_OneCommandTab also report the run's peak resident memory
// (peak_rss_mb) and CPU time (cpu_s) beside their times.
//   BM_FirstShowLatency /       on the real clock: from Command-Tab to the
//   BM_SecondShowLatency        panel's content shown, less the designed
//                               0.3 s delay (the time the show keeps the main
//                               thread), for the first show and a second one
//
// The rest runs on the manual clock, so a run's time is the work done, not
// the designed delays.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/GraphicsContext.h"
#include "platform/Image.h"

#ifndef QUORVANT_EXE
#error "QUORVANT_EXE names the program the runs start"
#endif

extern char** environ;

namespace fs = std::filesystem;

namespace {

constexpr int kFilesPerFolder = 6250;
constexpr int kTaggedEvery = 25;
constexpr int kClips = 1000;
// Every tenth clip is a picture.
constexpr int kPictureClipEvery = 10;
constexpr int kEvents = 2000;
constexpr int kApplications = 15;
constexpr int kWindows = 200;
constexpr int kRunsPerFigure = 3;
// The designed wait before a Command-Tab panel's content fades in.
constexpr double kContentDelay = 0.3;
// The idle window, in seconds after the start, of a real-clock run.
constexpr double kIdleFrom = 35, kIdleTo = 65;

// What one whole run of the program cost.
struct Run {
  double seconds = -1;  // wall time; negative when the run failed
  double cpuSeconds = 0;
  double peakRSSMegabytes = 0;
  double quitSeconds = -1;  // from the last printed line to the end, when asked
  double idleCPUPerSecond = -1;  // when asked
  bool failed() const { return seconds < 0; }
};

// CPU time of every thread of a process, in seconds, from the scheduler's
// own nanosecond counts; negative when it cannot be read.
double processCPUSeconds(pid_t pid) {
  const fs::path tasks = fs::path("/proc") / std::to_string(pid) / "task";
  std::error_code error;
  double total = 0;
  for (const auto& task : fs::directory_iterator(tasks, error)) {
    std::ifstream in(task.path() / "schedstat");
    unsigned long long runNanoseconds = 0;
    if (in >> runNanoseconds) total += static_cast<double>(runNanoseconds) / 1e9;
  }
  return error ? -1 : total;
}

const char* const kFolders[] = {"Documents", "Downloads", "Dropbox",
                                "Documents/Snagit/Autosaved Captures.localized"};

// The row kinds, as the panel state file names them.
const std::vector<std::string> kRowKinds = {
    "ActiveApplicationsProvider", "ApplicationWindowsProvider", "RecentApplicationsProvider",
    "RecentDocumentsProvider",    "RecentFoldersProvider",      "DockItemsProvider",
    "CalendarItemsProvider",      "DropboxContentsProvider",    "FolderContentsProvider",
    "SnagItCapturesProvider",     "ClipboardHistoryProvider",   "TaggedItemsProvider",
    "FavoriteItemsProvider"};

std::string base64(const std::string& bytes) {
  static const char* table = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  std::size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    const unsigned n = (static_cast<unsigned char>(bytes[i]) << 16) |
                       (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                       static_cast<unsigned char>(bytes[i + 2]);
    for (int s = 18; s >= 0; s -= 6) out += table[(n >> s) & 63];
  }
  if (i < bytes.size()) {
    unsigned n = static_cast<unsigned char>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) n |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    out += table[(n >> 18) & 63];
    out += table[(n >> 12) & 63];
    out += i + 1 < bytes.size() ? table[(n >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

// A 1024 x 768 picture as PNG, its colours and shapes different for each i.
std::string pictureOf(int i) {
  auto image = platform::Image::make({1024, 768});
  image->draw([i](platform::GraphicsContext& context) {
    context.setColor(platform::Color{(i % 7) / 7.0, (i % 11) / 11.0, 0.6, 1});
    context.fillRect(platform::Rect(0, 0, 1024, 768));
    context.setColor(platform::Color{0.9, 0.8, (i % 5) / 5.0, 1});
    context.fillRect(platform::Rect(i % 500, i % 300, 400, 300));
  });
  auto png = image->pngData();
  return png ? *png : std::string();
}

std::string rowEntry(const std::string& kind, const std::string& home, bool commandTabDefault) {
  std::string state;
  if (kind == "FolderContentsProvider")
    state = "<key>FolderPathKey</key><string>" + home + "/Downloads</string>";
  // The history row lists the whole history: a row stored with more than
  // its menu offers keeps that many.
  if (kind == "ClipboardHistoryProvider")
    state = "<key>ClipboardTypes</key><integer>3</integer><key>MaximumItems</key><integer>" +
            std::to_string(kClips) + "</integer>";
  if (kind == "TaggedItemsProvider")
    state =
        "<key>TagStates</key><array><dict><key>TagName</key><string>Work</string>"
        "<key>TagType</key><integer>1</integer><key>TagLabelIndex</key><integer>0</integer>"
        "</dict></array>";
  std::string entry = "<dict><key>TabRowProviderClassNameKey</key><string>" + kind + "</string>";
  if (commandTabDefault)
    entry +=
        "<key>kTabRowProviderIsCommandTabDefaultKey</key><true/>"
        "<key>kTabRowProviderIsOptionTabDefaultKey</key><true/>";
  if (!state.empty()) entry += "<key>TabRowProviderStateKey</key><dict>" + state + "</dict>";
  return entry + "</dict>";
}

// The big desktop: a home made once on disk, and the desktop file naming
// its applications and windows.
struct BigDesktop {
  BigDesktop() {
    root = fs::temp_directory_path() / ("bigdesktop-bench-" + std::to_string(::getpid()));
    home = root / "home";
    fs::create_directories(home / "Library/Preferences");
    for (const char* folder : kFolders) {
      const fs::path dir = home / folder;
      fs::create_directories(dir);
      for (int i = 0; i < kFilesPerFolder; ++i) {
        const fs::path file = dir / ("File " + std::to_string(i) + ".txt");
        std::ofstream(file) << i;
        if (i % kTaggedEvery == 0) (void)::setxattr(file.c_str(), "user.xdg.tags", "Work", 4, 0);
      }
    }
    const fs::path clips = home / "Library/Application Support/Quorvant/Clipboard History";
    fs::create_directories(clips);
    for (int i = 0; i < kClips; ++i) {
      const bool picture = i % kPictureClipEvery == 0;
      char name[64];
      std::snprintf(name, sizeof name, "6F1C2A90-%04X-4A52-9C61-0A1B2C3D4E01.%s", i,
                    picture ? "imageclip" : "textclip");
      std::ofstream(clips / name)
          << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
             "<key>Data</key><data>"
          << base64(picture ? pictureOf(i) : "Clip number " + std::to_string(i) + " of the history")
          << "</data><key>Type</key><string>" << (picture ? "public.png" : "public.utf8-plain-text")
          << "</string></dict></plist>\n";
    }
    std::ofstream(home / "Library/Preferences/com.velmora.quorvant.plist")
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
           "<key>1.0</key><string>Welcomed</string></dict></plist>\n";
    fs::create_directories(home / "Library/Calendars");
    {
      std::ofstream ics(home / "Library/Calendars/Work.ics");
      ics << "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//bench//EN\r\nX-WR-CALNAME:Work\r\n";
      for (int i = 0; i < kEvents; ++i) {
        // Spread over 100 days around the clock's start, 20 a day.
        const int day = 1 + (i / 20) % 28, month = 1 + (i / 20) / 28, hour = 7 + i % 12;
        char when[64];
        std::snprintf(when, sizeof when, "2026%02d%02dT%02d%02d00", month, day, hour, (i % 3) * 15);
        ics << "BEGIN:VEVENT\r\nUID:event-" << i << "@bench\r\nDTSTAMP:20260101T000000Z\r\n"
            << "DTSTART:" << when << "\r\nDURATION:PT30M\r\nSUMMARY:Meeting " << i
            << "\r\nEND:VEVENT\r\n";
      }
      ics << "END:VCALENDAR\r\n";
    }
    std::ostringstream json;
    json << "{\"date\": \"2026-01-05T09:00:00\", \"settings\": {\"HasPerformedOneTimeStartUp\": "
            "true}, \"applications\": [";
    for (int a = 0; a < kApplications; ++a) {
      if (a) json << ",";
      json << "{\"bundleIdentifier\": \"com.example.app" << a << "\", \"name\": \"App " << a
           << "\", \"running\": true, \"windows\": [";
      const int windows = kWindows / kApplications + (a < kWindows % kApplications ? 1 : 0);
      for (int w = 0; w < windows; ++w)
        json << (w ? "," : "") << "{\"title\": \"Window " << w << "\", \"frame\": ["
             << 20 * (w % 20) << ", " << 40 + 20 * (w % 20) << ", 600, 400]}";
      json << "]}";
    }
    json << "], \"front\": \"com.example.app0\"}";
    desktop = (root / "desktop.json").string();
    std::ofstream(desktop) << json.str();
    // Each run spans 4.5 s of the clock, so timers cost the same in all.
    const std::string show =
        "key down command\ntap tab\nwait 0.5\nexpect panel visible\nkey up command\n";
    writeScript("bare", "wait 4.5\n");
    writeScript("quit", "wait 4.5\nsnapshot end.png\n");
    writeScript("idle", "wait " + std::to_string(kIdleTo + 5) + "\n");
    writeScript("one", "wait 2.5\n" + show + "wait 1.5\n");
    writeScript("two", "wait 2.5\n" + show + "wait 0.5\n" + show + "wait 0.5\n");
    // Each show follows a printed line (the picture taken just before).
    writeScript("latency", "wait 2.5\nsnapshot before-first.png\n" + show +
                               "wait 1\nsnapshot before-second.png\n" + show + "wait 0.5\n");
  }
  ~BigDesktop() { fs::remove_all(root); }

  void writeScript(const std::string& name, const std::string& text) {
    std::ofstream(root / (name + ".script")) << text;
  }

  // The panel state file with these rows, the first the Command-Tab default.
  void setRows(const std::vector<std::string>& kinds) {
    std::string rows;
    for (std::size_t i = 0; i < kinds.size(); ++i)
      rows += rowEntry(kinds[i], home.string(), i == 0);
    std::ofstream(home / "Library/Preferences/com.velmora.quorvant.state")
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
           "<key>kTabRowProviderStatesKey</key><array>"
        << rows << "</array></dict></plist>\n";
  }

  // One whole run of the program; its wall time is negative when it failed.
  // `watchQuit`: the time from the log's last line, a snapshot, to the end.
  // `watchIdle`: the CPU time per second over the idle window.
  Run run(const std::string& script, bool realtime = false, bool watchQuit = false,
          bool watchIdle = false) const {
    Run result;
    const std::string exe = QUORVANT_EXE;
    const std::string scriptPath = (root / (script + ".script")).string();
    const std::string out = (root / "out").string();
    std::vector<std::string> args = {exe,        "--desktop", desktop, "--home", home.string(),
                                     "--script", scriptPath,  "--out", out};
    if (realtime) args.push_back("--realtime");
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string log = (root / "run.log").string();
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    const auto since = [&start](Clock::time_point t) {
      return std::chrono::duration<double>(t - start).count();
    };
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
      std::fprintf(stderr, "the program did not start: %s\n", std::strerror(spawned));
      return result;
    }
    std::optional<Clock::time_point> lastLine;
    if (watchQuit) {
      // The snapshot's line is flushed when it is printed.
      const auto running = [pid] {
        siginfo_t info{};
        return ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
               info.si_pid == 0;
      };
      while (!lastLine && running()) {
        std::ifstream in(log);
        const std::string text(std::istreambuf_iterator<char>(in), {});
        if (text.find("] snapshot ") != std::string::npos) lastLine = Clock::now();
        else std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    }
    if (watchIdle) {
      const auto at = [&](double seconds) {
        std::this_thread::sleep_until(start + std::chrono::duration_cast<Clock::duration>(
                                                  std::chrono::duration<double>(seconds)));
        return processCPUSeconds(pid);
      };
      const double from = at(kIdleFrom), to = at(kIdleTo);
      if (from >= 0 && to >= from) result.idleCPUPerSecond = (to - from) / (kIdleTo - kIdleFrom);
    }
    int status = 0;
    struct rusage usage {};
    pid_t waited = 0;
    do waited = ::wait4(pid, &status, 0, &usage);
    while (waited < 0 && errno == EINTR);
    const auto end = Clock::now();
    if (waited != pid) {
      std::fprintf(stderr, "no end of the run: %s\n", std::strerror(errno));
      return result;
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
      result.seconds = since(end);
      const auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
      result.cpuSeconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
      result.peakRSSMegabytes = static_cast<double>(usage.ru_maxrss) / 1024;
      if (lastLine) result.quitSeconds = since(end) - since(*lastLine);
      return result;
    }
    // What the failed run printed, for whoever looks.
    std::ifstream in(log);
    std::fprintf(stderr, "a run of %s failed:\n%s\n", script.c_str(),
                 std::string(std::istreambuf_iterator<char>(in), {}).c_str());
    return result;
  }

  // From each printed picture to the next shown panel, less the designed
  // delay, in seconds, best of kRunsPerFigure real-clock runs; none when a
  // run failed.
  std::vector<double> showLatencies() const {
    std::vector<double> best;
    for (int i = 0; i < kRunsPerFigure; ++i) {
      if (run("latency", true).failed()) return {};
      std::ifstream log(root / "run.log");
      std::vector<double> found;
      double picture = -1;
      for (std::string line; std::getline(log, line);) {
        double at = 0;
        if (std::sscanf(line.c_str(), "[ %lf]", &at) != 1) continue;
        if (line.find("] snapshot ") != std::string::npos) picture = at;
        if (line.find("] panel shown ") != std::string::npos && picture >= 0) {
          found.push_back(at - picture - kContentDelay);
          picture = -1;
        }
      }
      if (found.size() != 2) return {};
      if (best.empty()) best = found;
      for (std::size_t k = 0; k < best.size(); ++k) best[k] = std::min(best[k], found[k]);
    }
    return best;
  }

  // The best of kRunsPerFigure runs, figure by figure.
  Run best(const std::string& script, bool realtime = false, bool watchQuit = false,
           bool watchIdle = false) const {
    Run figure;
    for (int i = 0; i < kRunsPerFigure; ++i) {
      const Run r = run(script, realtime, watchQuit, watchIdle);
      if (r.failed()) return r;
      const auto least = [i](double& kept, double seen) { kept = i == 0 ? seen : std::min(kept, seen); };
      least(figure.seconds, r.seconds);
      least(figure.cpuSeconds, r.cpuSeconds);
      least(figure.peakRSSMegabytes, r.peakRSSMegabytes);
      least(figure.quitSeconds, r.quitSeconds);
      least(figure.idleCPUPerSecond, r.idleCPUPerSecond);
    }
    return figure;
  }

  fs::path root, home;
  std::string desktop;
};

BigDesktop& desktop() {
  static BigDesktop made;
  return made;
}

// Best-of runs by rows and script, measured once and shared by the figures.
Run runOf(const std::vector<std::string>& rows, const std::string& script) {
  static std::map<std::pair<std::vector<std::string>, std::string>, Run> known;
  const auto key = std::make_pair(rows, script);
  if (auto found = known.find(key); found != known.end()) return found->second;
  desktop().setRows(rows);
  (void)desktop().run("bare");  // the first run of these rows settles the home
  desktop().setRows(rows);
  // The quit script ends with a printed line, from which quitting is timed.
  return known[key] = desktop().best(script, false, script == "quit");
}

double timeOf(const std::vector<std::string>& rows, const std::string& script) {
  return runOf(rows, script).seconds;
}

// Peak memory and CPU time beside a run's time.
void reportUse(benchmark::State& state, const Run& run) {
  state.counters["peak_rss_mb"] = run.peakRSSMegabytes;
  state.counters["cpu_s"] = run.cpuSeconds;
}

// A figure from best-of times; none when a run failed. A difference lost in
// the noise reads 0 and is counted as such.
struct Figure {
  double seconds = 0;
  bool failed = false;
};

// Run times a less b, less a figure c; failed when either run failed.
Figure difference(double a, double b, double c = 0) {
  if (a < 0 || b < 0) return {0, true};
  return {a - b - c, false};
}

void report(benchmark::State& state, Figure figure) {
  for (auto _ : state) state.SetIterationTime(std::max(figure.seconds, 0.0));
  if (figure.failed) state.SkipWithError("a run failed");
  if (figure.seconds < 0) state.counters["in_noise"] = 1;
}

void BM_BareRun(benchmark::State& state) {
  report(state, difference(timeOf(kRowKinds, "bare"), 0));
  reportUse(state, runOf(kRowKinds, "bare"));
}
BENCHMARK(BM_BareRun)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_OneCommandTab(benchmark::State& state) {
  const double bare = timeOf(kRowKinds, "bare");
  const double one = timeOf(kRowKinds, "one");
  report(state, bare < 0 ? Figure{0, true} : difference(one, 0));
  state.counters["ratio_to_bare"] = bare > 0 && one > 0 ? one / bare : 0;
  reportUse(state, runOf(kRowKinds, "one"));
}
BENCHMARK(BM_OneCommandTab)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_FirstShow(benchmark::State& state) {
  report(state, difference(timeOf(kRowKinds, "one"), timeOf(kRowKinds, "bare")));
}
BENCHMARK(BM_FirstShow)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_SecondShow(benchmark::State& state) {
  report(state, difference(timeOf(kRowKinds, "two"), timeOf(kRowKinds, "one")));
}
BENCHMARK(BM_SecondShow)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// The two latencies of one set of real-clock runs with every row kind.
const std::vector<double>& showLatencies() {
  static const std::vector<double> latencies = [] {
    desktop().setRows(kRowKinds);
    (void)desktop().run("bare");
    desktop().setRows(kRowKinds);
    return desktop().showLatencies();
  }();
  return latencies;
}

void BM_FirstShowLatency(benchmark::State& state) {
  const auto& latencies = showLatencies();
  report(state, latencies.empty() ? Figure{0, true} : Figure{latencies[0], false});
}
BENCHMARK(BM_FirstShowLatency)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_SecondShowLatency(benchmark::State& state) {
  const auto& latencies = showLatencies();
  report(state, latencies.empty() ? Figure{0, true} : Figure{latencies[1], false});
}
BENCHMARK(BM_SecondShowLatency)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_IdleCPU(benchmark::State& state) {
  desktop().setRows(kRowKinds);
  (void)desktop().run("bare");
  desktop().setRows(kRowKinds);
  const Run idle = desktop().best("idle", true, false, true);
  const bool failed = idle.failed() || idle.idleCPUPerSecond < 0;
  for (auto _ : state) state.SetIterationTime(failed ? 0 : idle.idleCPUPerSecond);
  if (failed) state.SkipWithError("a run failed");
  state.counters["cpu_ms_per_idle_s"] = failed ? 0 : idle.idleCPUPerSecond * 1000;
}
// Each run lasts 70 s of the real clock.
BENCHMARK(BM_IdleCPU)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_Quit(benchmark::State& state) {
  const Run quit = runOf(kRowKinds, "quit");
  const bool failed = quit.failed() || quit.quitSeconds < 0;
  report(state, failed ? Figure{0, true} : Figure{quit.quitSeconds, false});
}
BENCHMARK(BM_Quit)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_FirstShowOfRow(benchmark::State& state) {
  const std::string& kind = kRowKinds[static_cast<std::size_t>(state.range(0))];
  state.SetLabel(kind);
  const std::vector<std::string> alone = {kRowKinds.front()};
  const Figure base = difference(timeOf(alone, "one"), timeOf(alone, "bare"));
  if (kind == kRowKinds.front()) {
    report(state, base);
    return;
  }
  const std::vector<std::string> rows = {kRowKinds.front(), kind};
  report(state,
         base.failed ? base : difference(timeOf(rows, "one"), timeOf(rows, "bare"), base.seconds));
}
BENCHMARK(BM_FirstShowOfRow)
    ->DenseRange(0, static_cast<int>(kRowKinds.size()) - 1)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
