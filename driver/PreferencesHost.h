#pragma once
// The preferences host (`quorvant-preferences --serve`) as the run command
// drives it: started on the run's home, desktop and out folder (HOME and
// QUORVANT_RUNTIME_DIR as the run set them, so both programs share the
// settings file, pasteboards and notifications), fed one host line at a
// time. What the host's desktop saw is recorded in the run's events as
// "preferences KIND TEXT" (its errors as the run's own errors). Its log lines
// (standard error) are written to the run's standard error with the run's
// time stamp, in order with what the run prints itself.
#include <sys/types.h>

#include <string>
#include <vector>

#include "platform/Error.h"

namespace driver {

struct PreferencesHostSetup {
  std::string hostProgram;  // the host's executable
  std::string paneBundle;   // the pane bundle it shows
  std::string desktopFile;  // empty: the run's built-in desktop (the host then has none)
  std::string outDirectory;
};

class PreferencesHost {
 public:
  static PreferencesHost& shared();

  void setSetup(PreferencesHostSetup setup) { setup_ = std::move(setup); }
  const PreferencesHostSetup& setup() const { return setup_; }

  bool isRunning() const { return pid_ > 0; }
  // Starts the host showing `bundle` (empty: the setup's) and tells it the
  // desktop's accessibility trust as it is now.
  platform::Result<void> open(const std::string& bundle = {});
  // Plays one host line; the error is the host's message when it failed.
  platform::Result<void> play(const std::vector<std::string>& words);
  // Moves the host's clock to the run's clock time `until` (the host keeps
  // time from when it was opened); nothing when it does not run.
  platform::Result<void> waitUntil(double until);
  // Ends the host (it unselects the pane first); an error when it ended badly.
  platform::Result<void> quit();
  // The bundle the running host shows.
  const std::string& bundle() const { return bundle_; }

  ~PreferencesHost();

 private:
  PreferencesHost() = default;
  platform::Result<void> send(const std::string& line);
  // Reads the answer up to its last line and records the events on the way.
  platform::Result<void> readAnswer();
  // Reads one line; false at the end of the host's output.
  bool readLine(std::string& line);
  platform::Result<void> reap(const std::string& why);
  // Writes the host's whole log lines read so far (with a partial last one
  // when `all`) to standard error.
  void forwardLog(bool all);
  // Reads what the host has written to standard error without waiting.
  void drainLog();

  PreferencesHostSetup setup_;
  pid_t pid_ = -1;
  int toHost_ = -1;
  int fromHost_ = -1;
  int logFromHost_ = -1;  // its standard error
  std::string buffered_;
  std::string logBuffered_;
  std::string bundle_;
  // The run's clock time when the host started, and how far the host's has moved since.
  double openedAt_ = 0;
  double hostElapsed_ = 0;
};

// The pane bundle linked into the home's Library/PreferencePanes, so that
// what the application opens there is the built pane. A path that holds
// something already is left as it is.
platform::Result<void> linkPaneBundleIntoHome(const std::string& bundle);

// Found beside the running program: the host's executable and the pane
// bundle; empty when missing.
std::string preferencesHostBesideProgram();
std::string paneBundleBesideProgram();

}  // namespace driver
