#pragma once
// The page engine on chromium-headless-shell, driven over the DevTools pipe
// (no port): one browser per renderer, started by `start` or the first page
// and again after it died; each page in a fresh in-memory browser context,
// disposed of when the page closes. One such context and its tab are made
// ahead of the next page, which only loads in it. The browser's profile is a new 0700 folder in the
// private runtime folder, locked while in use and removed when the browser ends.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "renderer/PageEngine.h"

namespace lumoscribe {

struct ChromiumOptions {
  std::string executable;  // empty: the installed chromium-headless-shell
  // Host -> "127.0.0.1:PORT": resolved only there. With `onlyMappedHosts`,
  // every other host fails to resolve.
  std::map<std::string, std::string> hostMap;
  bool onlyMappedHosts = false;
};

// The installed browser's path; empty when none is installed.
std::string installedChromiumHeadlessShell();

class ChromiumEngine : public PageEngine {
 public:
  explicit ChromiumEngine(ChromiumOptions options);
  ~ChromiumEngine() override;
  ChromiumEngine(const ChromiumEngine&) = delete;
  ChromiumEngine& operator=(const ChromiumEngine&) = delete;

  // Starts the browser (and the next page's context) unless it runs; false
  // when it cannot be started.
  bool start();
  std::shared_ptr<EnginePage> openPage(const std::string& url, PageEvents events) override;

  // The browser's process id while it runs, else 0.
  int browserProcess() const;

  struct Browser;

 private:
  ChromiumOptions options_;
  std::shared_ptr<Browser> browser_;
};

// The profile folders' names in the runtime folder start with this.
inline constexpr const char* kProfilePrefix = "lumoscribe-profile-";

// Removes the profile folders in `runtimeFolder` that no live renderer holds
// (a renderer that was killed leaves its own behind).
void removeAbandonedProfiles(const std::string& runtimeFolder);

// The browser's command line, for the options.
std::vector<std::string> chromiumArguments(const ChromiumOptions& options,
                                           const std::string& profileFolder, bool asRoot);

}  // namespace lumoscribe
