/*
 * Implements the shared system services on top of the platform layer: the open panel, bundle
 * lookups, workspace calls, user-domain folder paths and system version tests. Every version test
 * reads the operating system's version string through systemVersionFromString and stores its
 * answer in versionCache_, so imageNamed, which asks isYosemiteOrLater, makes the system read it
 * at most once per process. Folder listing and the emptiness test use std::filesystem with error
 * codes, so a missing or unreadable folder gives an empty answer and never an exception. The open
 * panel needs the caller's Prompts, whose begin and end calls bracket its modal run.
 */
#include "Services/SystemServices.h"

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "Services/Prompts.h"
#include "Services/SystemFolderKind.h"
#include "platform/AppleScriptRunner.h"
#include "platform/Bundle.h"
#include "platform/Dispatch.h"
#include "platform/Log.h"
#include "platform/OpenPanel.h"
#include "platform/Paths.h"
#include "platform/Workspace.h"

std::optional<std::vector<std::string>> SystemServices::runOpenPanelWithAllowFiles(
    bool allowFiles, bool allowDirectories,
    const std::optional<std::vector<std::string>>& allowedFileTypes,
    const std::optional<std::string>& directoryURL, Prompts& prompts) {
  auto panel = platform::OpenPanel::openPanel();
  panel->setAllowsMultipleSelection(true);
  panel->setCanChooseFiles(allowFiles);
  panel->setCanChooseDirectories(allowDirectories);
  if (allowedFileTypes) panel->setAllowedFileTypes(allowedFileTypes);
  if (directoryURL) panel->setDirectoryURL(directoryURL);
  prompts.beginUserInteraction();
  // runModal blocks until the panel is dismissed, and endUserInteraction follows it on OK and on
  // cancel alike, so every begin has its end.
  const long answer = panel->runModal();
  prompts.endUserInteraction();
  // Any answer other than the panel's OK code, cancel included, is reported as nullopt.
  if (answer != platform::kOpenPanelOKButton) return std::nullopt;
  return panel->URLs();
}

std::string SystemServices::versionString() const {
  auto value = platform::Bundle::main().objectForInfoDictionaryKey("CFBundleShortVersionString");
  // A missing key or a value that is not a string gives an empty string, not an error.
  return value && value->isString() ? *value->string() : std::string();
}

std::shared_ptr<platform::Image> SystemServices::imageNamed(const std::string& name) const {
  auto& bundle = platform::Bundle::main();
  if (isYosemiteOrLater()) {
    // On 10.10 or later the suffixed resource is tried first, so "Trash" looks for
    // "TrashYosemite"; when the bundle has none, the plain name below is used.
    if (auto image = bundle.imageNamed(name + "Yosemite")) return image;
  }
  return bundle.imageNamed(name);
}

void SystemServices::hideAllBackgroundApplications() {
  auto& workspace = platform::Workspace::shared();
  for (const auto& application : workspace.runningApplications()) {
    // Only the active application stays visible; each other running application is asked to hide.
    if (!application->isActive()) application->hide();
  }
}

bool SystemServices::isSystemTrashEmpty() {
  // Goes through isDirectoryAtPathEmpty, so a Trash that holds only dot-named entries counts as
  // empty.
  return isDirectoryAtPathEmpty(platform::trashDirectory());
}

// The Finder empties the Trash in the background; how it went is not reported.
void SystemServices::emptySystemTrash() {
  // Runs on a global queue so the caller is not held while the Finder works; the script's result
  // is dropped.
  platform::dispatchGlobalAsync([] {
    platform::AppleScriptRunner runner(
        "tell application \"Finder\" to empty trash without warns before emptying");
    (void)runner.execute();
  });
}

bool SystemServices::isDirectoryAtPathEmpty(const std::string& path) const {
  std::error_code ec;
  std::filesystem::directory_iterator it(path, ec);
  // A folder that is missing or cannot be opened is reported as empty, not as an error.
  if (ec) return true;
  for (; it != std::filesystem::directory_iterator(); it.increment(ec)) {
    // An iteration error ends the scan; if no visible name was seen by then, the answer is empty.
    if (ec) break;
    // rfind from position 0 tests only for a leading dot, so hidden entries such as .DS_Store do
    // not make the folder non-empty.
    if (it->path().filename().string().rfind('.', 0) != 0) return false;
  }
  return true;
}

std::optional<std::string> SystemServices::filePathForSystemFolderWithID(unsigned kind) {
  // Both bases are read on every call, even for kinds that use neither.
  const std::string home = platform::homeDirectory();
  const std::string library = platform::libraryDirectory();
  switch (kind) {
    // Every application folder kind resolves to the main Applications folder,
    // which the desktop names.
    case kApplicationDirectory:
    case kAllApplicationsDirectory:
      return platform::Workspace::shared().applicationsFolderPath();
    case kDemoApplicationDirectory:
      return home + "/Applications/Demos";
    case kDeveloperApplicationDirectory:
      return home + "/Developer/Applications";
    case kAdminApplicationDirectory:
      return home + "/Applications/Utilities";
    case kLibraryDirectory:
    case kAllLibrariesDirectory:
      return library;
    case kDeveloperDirectory:
      return home + "/Developer";
    case kDocumentationDirectory:
      return library + "/Documentation";
    case kDocumentDirectory:
      return platform::documentsDirectory();
    case kCoreServiceDirectory:
      return library + "/CoreServices";
    case kAutosavedInformationDirectory:
      return library + "/Autosave Information";
    case kDesktopDirectory:
      return platform::desktopDirectory();
    case kCachesDirectory:
      return platform::cachesDirectory();
    case kApplicationSupportDirectory:
      return platform::applicationSupportDirectory();
    case kDownloadsDirectory:
      return platform::downloadsDirectory();
    case kInputMethodsDirectory:
      return library + "/Input Methods";
    case kMoviesDirectory:
      return platform::moviesDirectory();
    case kMusicDirectory:
      return platform::musicDirectory();
    case kPicturesDirectory:
      return platform::picturesDirectory();
    case kPrinterDescriptionDirectory:
      return library + "/Printers/PPDs";
    case kSharedPublicDirectory:
      return home + "/Public";
    case kPreferencePanesDirectory:
      return library + "/PreferencePanes";
    case kApplicationScriptsDirectory: {
      // The application's own scripts folder; none without an identifier.
      const std::string identifier = platform::Bundle::main().bundleIdentifier();
      // An empty identifier or one with a slash would not name a single folder under Application
      // Scripts, so no path is given.
      if (identifier.empty() || identifier.find('/') != std::string::npos) return std::nullopt;
      return library + "/Application Scripts/" + identifier;
    }
    case kTrashDirectory:
      return platform::trashDirectory();
    // The user domain holds no users folder, and a replacement folder is made
    // only for a given file's volume.
    case kUserDirectory:
    case kItemReplacementDirectory:
    default:
      // Kinds not listed above also land here and yield nullopt.
      return std::nullopt;
  }
}

std::vector<std::string> SystemServices::contentsForSystemFolderWithID(unsigned kind) const {
  std::vector<std::string> names;
  auto path = filePathForSystemFolderWithID(kind);
  // A kind without a folder gives an empty list, the same as an empty folder.
  if (!path) return names;
  std::error_code ec;
  std::filesystem::directory_iterator it(*path, ec);
  if (ec) return names;
  for (; it != std::filesystem::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    std::string name = it->path().filename().string();
    // Hidden names are left out; the order is the one the directory iterator yields.
    if (!name.empty() && name[0] != '.') names.push_back(name);
  }
  return names;
}

void SystemServices::systemVersionFromString(const std::string& text, std::int16_t* major,
                                             std::int16_t* minor, std::int16_t* revision) {
  std::istringstream words(text);
  std::string word;
  while (words >> word) {
    // The first whitespace-separated word with a dot is taken as the version: in "Version 10.12.6
    // (Build ...)" that is "10.12.6".
    if (word.find('.') == std::string::npos) continue;
    std::int16_t* out[3] = {major, minor, revision};
    std::istringstream parts(word);
    std::string part;
    // Null outputs are skipped, and parts that are absent leave their outputs untouched: "10.9"
    // writes major 10 and minor 9 and not revision. atoi turns a non-numeric part into 0.
    for (int i = 0; i < 3 && std::getline(parts, part, '.'); ++i) {
      if (out[i]) *out[i] = static_cast<std::int16_t>(std::atoi(part.c_str()));
    }
    return;
  }
  // Reached only when no word has a dot: each non-null output gets 10.8.0.
  if (major) *major = 10;
  if (minor) *minor = 8;
  if (revision) *revision = 0;
}

void SystemServices::systemVersion(std::int16_t* major, std::int16_t* minor,
                                   std::int16_t* revision) const {
  systemVersionFromString(platform::operatingSystemVersionString(), major, minor, revision);
}

namespace {
// (major, minor) compared as an ordered pair.
bool atLeast(std::int16_t major, std::int16_t minor, int wantMajor, int wantMinor) {
  // Example: 10.9 against 10.10 has equal majors, so the minors decide and 9 >= 10 fails; 11.0
  // against 10.10 passes on the major alone.
  return major != wantMajor ? major > wantMajor : minor >= wantMinor;
}
}  // namespace

bool SystemServices::isMountainLionOrEarlier() const {
  // Each slot is -1 until the test is first asked, then 0 or 1.
  if (versionCache_[0] < 0) {
    std::int16_t major = 0, minor = 0;
    systemVersion(&major, &minor, nullptr);
    // Stored as the negation of "10.9 or later": 10.8 gives 1, 10.9 gives 0.
    versionCache_[0] = !atLeast(major, minor, 10, 9);
  }
  return versionCache_[0] == 1;
}

bool SystemServices::isMavericksOrLater() const {
  // Shares the first slot, being its exact opposite.
  return !isMountainLionOrEarlier();
}

bool SystemServices::isYosemiteOrLater() const {
  if (versionCache_[1] < 0) {
    std::int16_t major = 0, minor = 0;
    systemVersion(&major, &minor, nullptr);
    versionCache_[1] = atLeast(major, minor, 10, 10);
  }
  return versionCache_[1] == 1;
}

bool SystemServices::isElCapitanOrLater() const {
  if (versionCache_[2] < 0) {
    std::int16_t major = 0, minor = 0;
    systemVersion(&major, &minor, nullptr);
    versionCache_[2] = atLeast(major, minor, 10, 11);
  }
  return versionCache_[2] == 1;
}

std::string SystemServices::fileNameFromFullPath(const std::string& path, bool withPathExtension) {
  std::string name = std::filesystem::path(path).filename().string();
  if (!withPathExtension) {
    auto dot = name.rfind('.');
    // dot > 0 keeps a leading-dot name such as ".profile" whole; only the last extension goes, so
    // "a.tar.gz" becomes "a.tar".
    if (dot != std::string::npos && dot > 0) name.erase(dot);
  }
  std::string out;
  // Only the "%20" escape becomes a space; other percent sequences stay, so "My%20File%2B.txt"
  // without extension gives "My File%2B".
  for (std::size_t i = 0; i < name.size();) {
    if (name.compare(i, 3, "%20") == 0) {
      out += ' ';
      i += 3;
    } else {
      out += name[i++];
    }
  }
  return out;
}

std::string SystemServices::stringFromCGRect(const platform::Rect& r) {
  return platform::format("x: %f, y: %f, w: %f, h: %f", r.minX(), r.minY(), r.width(), r.height());
}

void SystemServices::logRect(const platform::Rect& rect) const {
  // The rectangle text goes in as the argument of %@, so it is logged as it is.
  platform::logFormat("RECT: %@", stringFromCGRect(rect));
}

void SystemServices::logPoint(const platform::Point& p) const {
  platform::logFormat("POINT: %@", platform::format("x: %f, y: %f", p.x, p.y));
}
