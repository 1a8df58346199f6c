/*
 * Builds the simulated desktop from a JSON description. loadDesktop parses the text, and Reader
 * walks every known key into a Desktop value, checking types and ranges and keeping only the first
 * error with its key path. applyDesktop then resets every simulated service through resetDesktop
 * and applies the result in a fixed order: zone and clock, calendar permission, screens and Dock,
 * workspace settings, applications and their windows, Dock preferences, home folders, files and
 * links, favourites, calendars, pasteboard, recent documents, cloud service, sites, shortcuts,
 * speech, hot keys and settings. If reading fails, nothing is applied.
 */
#include "platform/sim/SimDesktop.h"
#include "platform/sim/SimRenderer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cmath>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <sstream>
#include <vector>

#include "platform/FileManager.h"
#include "platform/FileTags.h"
#include "platform/FileURL.h"
#include "platform/HotKeys.h"
#include "platform/KeyCodes.h"
#include "platform/NeverDestroyed.h"
#include "platform/Pasteboard.h"
#include "platform/RtfWriter.h"
#include "platform/Paths.h"
#include "platform/PropertyList.h"
#include "platform/TimeZone.h"
#include "platform/UserNotificationCenter.h"
#include "platform/sim/SimAppTexts.h"
#include "platform/sim/SimCalendar.h"
#include "platform/sim/SimCloudService.h"
#include "platform/sim/SimEventPipeline.h"
#include "platform/sim/SimEvents.h"
#include "platform/sim/SimPictures.h"
#include "platform/sim/SimRecentDocuments.h"
#include "platform/sim/SimScreenCapture.h"
#include "platform/sim/SimScreens.h"
#include "platform/sim/SimApplicationMenus.h"
#include "platform/sim/SimSidebar.h"
#include "platform/sim/SimSpeech.h"
#include "platform/sim/SimWindowServer.h"
#include "platform/sim/SimWorkspace.h"

namespace platform::sim {

namespace {

using json = nlohmann::json;
namespace fs = std::filesystem;

// A window to open for a running application; its frame is turned into global coordinates when
// applied.
struct WindowSpec {
  std::string title;
  Rect frame;  // script coordinates
  bool minimized = false;
  bool closable = true;
  std::vector<std::string> tabs;
};

// One entry of "applications": the app's installed description plus its state at start.
struct AppEntry {
  InstalledApplication installed;
  bool running = false;
  bool hidden = false;
  std::vector<WindowSpec> windows;
  std::vector<ApplicationMenuEntry> menus;
};

struct PictureSpec {
  Size size;
  Color color;
};

// Finder tags and label of a seeded file or folder.
struct Marks {
  std::vector<std::string> tags;
  int label = 0;
  // True when seeding has tags or a label to set.
  bool any() const { return !tags.empty() || label != 0; }
};

struct FileSpec {
  std::string path;  // relative to home
  std::string contents;
  std::optional<PictureSpec> picture;  // written in the format the extension names
  Marks marks;
  // Dates the file carries; the clock's time at seeding where none is given.
  std::optional<Date> created, modified, added;
  std::optional<std::uint64_t> size;  // cut or extended (sparse) to this many bytes
};

struct LinkSpec {
  std::string path;  // relative to home
  std::string target;
};

// Sparse files are cheap, but not without end.
constexpr std::uint64_t kMaximumSeededFileSize = std::uint64_t{1} << 40;

// "YYYY-MM-DD", optionally "THH:MM", ":SS", ".fraction", then "Z" or
// "+HH:MM"/"-HH:MM" (no zone: UTC).
std::optional<Date> dateFromISO8601(const std::string& text) {
  // Parses by hand with an index shared by the lambdas: each accepted piece moves i forward, and
  // the whole text must be consumed. "2024-05-01T09:30:00.5+02:00" is read as 09:30:00 UTC by
  // timegm, then the 7200-second offset is subtracted and 0.5 added, giving 07:30:00.5 UTC. A zone
  // is read only after a time, so a bare date is midnight UTC.
  std::size_t i = 0;
  // Reads exactly `digits` ASCII digits, or fails without moving i.
  auto number = [&](std::size_t digits) -> std::optional<int> {
    if (i + digits > text.size()) return std::nullopt;
    int value = 0;
    for (std::size_t k = 0; k < digits; ++k) {
      const char c = text[i + k];
      if (c < '0' || c > '9') return std::nullopt;
      value = value * 10 + (c - '0');
    }
    i += digits;
    return value;
  };
  // Consumes c only when it is the next character.
  auto literal = [&](char c) {
    if (i < text.size() && text[i] == c) {
      ++i;
      return true;
    }
    return false;
  };
  struct tm parts {};
  auto year = number(4);
  if (!year || !literal('-')) return std::nullopt;
  auto month = number(2);
  if (!month || !literal('-')) return std::nullopt;
  auto day = number(2);
  // Whether the day exists in its month is checked after timegm, below.
  if (!day || *month < 1 || *month > 12 || *day < 1 || *day > 31) return std::nullopt;
  int hour = 0, minute = 0, second = 0;
  double fraction = 0;
  long offset = 0;
  if (literal('T')) {
    auto h = number(2);
    if (!h || !literal(':')) return std::nullopt;
    auto m = number(2);
    if (!m) return std::nullopt;
    hour = *h;
    minute = *m;
    if (literal(':')) {
      auto sec = number(2);
      if (!sec) return std::nullopt;
      second = *sec;
      if (literal('.')) {
        // The fraction may have any number of digits; each digit weighs a tenth of the one before.
        double scale = 0.1;
        std::size_t start = i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
          fraction += (text[i++] - '0') * scale;
          scale /= 10;
        }
        if (i == start) return std::nullopt;
      }
    }
    // A second of 60 is allowed; timegm carries it into the next minute.
    if (hour > 23 || minute > 59 || second > 60) return std::nullopt;
    // After the time comes Z, the end of the text, or a sign. The colon in the offset is optional,
    // so "+0200" works as well as "+02:00".
    if (!literal('Z') && i < text.size()) {
      const bool west = text[i] == '-';
      if (!literal('+') && !literal('-')) return std::nullopt;
      auto oh = number(2);
      if (!oh) return std::nullopt;
      literal(':');
      auto om = number(2);
      if (!om || *oh > 23 || *om > 59) return std::nullopt;
      // West offsets are negative: "-05:30" gives -19800 seconds.
      offset = (west ? -1 : 1) * (*oh * 3600L + *om * 60L);
    }
  }
  if (i != text.size()) return std::nullopt;
  parts.tm_year = *year - 1900;
  parts.tm_mon = *month - 1;
  parts.tm_mday = *day;
  parts.tm_hour = hour;
  parts.tm_min = minute;
  parts.tm_sec = second;
  // timegm reads the fields as UTC, so the process's zone plays no part.
  const time_t seconds = timegm(&parts);
  // A day past the month's end comes back as another day: refused.
  struct tm check {};
  // 2024-02-30 normalizes to 1 March, whose tm_mday is 1, not 30, so the date is refused.
  if (!gmtime_r(&seconds, &check) || check.tm_mday != *day) return std::nullopt;
  // Subtracting the offset turns the written local time into UTC.
  return Date{static_cast<double>(seconds) - static_cast<double>(offset) + fraction};
}

// Every "${HOME}" in the text as the home folder's path.
std::string withHome(std::string text, const std::string& home) {
  // Each search restarts after the inserted home path, so a home path that itself contains ${HOME}
  // is not expanded again. "notes ${HOME}/a" with home /home/u gives "notes /home/u/a".
  static const std::string kHome = "${HOME}";
  for (std::size_t at = text.find(kHome); at != std::string::npos;
       at = text.find(kHome, at + home.size()))
    text.replace(at, kHome.size(), home);
  return text;
}

// The "dock" key. hasItems tells an empty items list apart from none, because any listed items,
// even an empty list, write the Dock's preferences.
struct DockSpec {
  DockSide side = DockSide::Bottom;
  double size = 70;
  int screen = 0;
  std::vector<DockItem> items;
  bool hasItems = false;
};

struct WallTime {
  int year, month, day, hour, minute, second;
};

// "YYYY-MM-DDTHH:MM[:SS]", a wall time without a zone.
std::optional<WallTime> wallTimeFromText(const std::string& text) {
  // Same shape as the calendar times, but years start at 1971. Five fields set the seconds to 0. A
  // trailing character read by %c makes seven fields and is refused, and a length other than 16 or
  // 19 is refused, so "2024-5-01T09:30" (15 characters) fails.
  WallTime w{};
  char tail = 0;
  const int n = std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%c", &w.year, &w.month, &w.day,
                            &w.hour, &w.minute, &w.second, &tail);
  if ((n != 5 && n != 6) || (text.size() != 16 && text.size() != 19)) return std::nullopt;
  if (n == 5) w.second = 0;
  if (w.year < 1971 || w.year > 9999 || w.month < 1 || w.month > 12 || w.day < 1 || w.day > 31 ||
      w.hour < 0 || w.hour > 23 || w.minute < 0 || w.minute > 59 || w.second < 0 || w.second > 59)
    return std::nullopt;
  return w;
}

// Extras of one screen, kept at the same index as Desktop::screens; the reader gives index + 1 as
// the default id.
struct ScreenExtra {
  std::uint32_t id = 0;
  std::vector<DisplayMode> modes;
  std::string desktopPicture;  // relative to home; empty for none
};
// The system's own panes, when the desktop file names none.
std::vector<PreferencePaneBundle> defaultPreferencePanes() {
  // Used when "preferencePanes" is absent; readPreferencePanes clears this list when the key is
  // given.
  const std::string folder = "/System/Library/PreferencePanes/";
  return {{folder + "Displays.prefPane", "com.apple.preference.displays"},
          {folder + "Network.prefPane", "com.apple.preference.network"},
          {folder + "Security.prefPane", "com.apple.preference.security"},
          {folder + "UniversalAccessPref.prefPane", "com.apple.preference.universalaccess"},
          {folder + "Keyboard.prefPane", "com.apple.preference.keyboard"}};
}

// Everything the reader takes from a desktop file, with defaults for the keys left out. When no
// screens are listed, read adds one 1440 by 900 screen and no extras.
struct Desktop {
  std::vector<Rect> screens;  // script coordinates
  std::vector<ScreenExtra> screenExtras;  // one per screen
  DockSpec dock;
  std::vector<AppEntry> apps;
  std::optional<std::string> front;
  std::string defaultBrowser;
  std::optional<std::vector<std::string>> recentApplications;
  std::optional<std::vector<std::string>> recentDocuments;  // relative to the home
  bool trusted = true;
  std::optional<std::string> osVersion;
  std::optional<std::string> applicationsFolder;
  std::optional<std::string> shortVersion;
  std::optional<std::string> bundleVersion;
  std::vector<std::string> folders;
  std::map<std::string, Marks> folderMarks;  // by path relative to home
  std::vector<FileSpec> files;
  std::vector<LinkSpec> links;
  PlistDictionary settings;
  std::vector<DesktopHotKey> hotKeys;
  std::vector<SymbolicHotKey> systemShortcuts;
  SimEventPipeline::KeyboardLayout layout = SimEventPipeline::KeyboardLayout::US;
  double speechStartupDelay = 0;
  float volume = kDefaultSystemOutputVolume;
  std::optional<std::vector<std::string>> favorites;  // bookmarks lines
  std::optional<std::vector<backend::MountedVolume>> volumes;
  // The clock's start as a local wall time in `timeZone`.
  std::string timeZone = "UTC";
  std::optional<WallTime> clockStart;
  // The status as SimCalendar counts it: 0 not determined, 1 restricted, 2 denied, 3 granted.
  int calendarAccess = 3;
  std::vector<SimCalendarDeclaration> calendars;
  // The general pasteboard at start: each item's flavours in order.
  std::optional<std::vector<std::vector<std::pair<std::string, std::string>>>> pasteboard;
  std::optional<CloudServiceDeclaration> cloudService;
  std::vector<PreferencePaneBundle> preferencePanes = defaultPreferencePanes();
  bool captureCompanion = true;
  bool desktopIcons = false;
  bool renderer = true;
  std::map<std::string, SimSiteServer::Site> sites;  // folders relative to home
};

// A desktop file's pasteboard item, written as it was read.
class FlavourWriter : public PasteboardWriting {
 public:
  explicit FlavourWriter(std::vector<std::pair<std::string, std::string>> flavours)
      : flavours_(std::move(flavours)) {}
  // Lists the flavour types in the order they were read.
  std::vector<std::string> writableTypesForPasteboard() const override {
    std::vector<std::string> types;
    for (const auto& flavour : flavours_) types.push_back(flavour.first);
    return types;
  }
  // The first flavour of the asked type wins, and its bytes become plist data unchanged.
  std::optional<PlistValue> pasteboardPropertyListForType(const std::string& type) const override {
    for (const auto& flavour : flavours_)
      if (flavour.first == type)
        return PlistValue(PlistData(flavour.second.begin(), flavour.second.end()));
    return std::nullopt;
  }

 private:
  std::vector<std::pair<std::string, std::string>> flavours_;
};

// Storage for setDesktopSettingsHandler; readSettings refuses settings while no check is set.
DesktopSettingsHandler& settingsHandler() {
  static NeverDestroyed<DesktopSettingsHandler> handler;
  return handler.get();
}

// Empty until setDesktopHotKeysWriter is called; readHotKeys refuses hot keys until then.
DesktopHotKeysWriter& hotKeysWriter() {
  static NeverDestroyed<DesktopHotKeysWriter> writer;
  return writer.get();
}

// Modifier names of a combination, as the desktop script's `hold hotkey`
// takes them.
std::optional<std::uint32_t> hotKeyModifierForName(const std::string& name) {
  // Names are case-sensitive: "Command" is unknown.
  if (name == "command") return cmdKey;
  if (name == "shift") return shiftKey;
  if (name == "option") return optionKey;
  if (name == "control") return controlKey;
  return std::nullopt;
}

// Reads a JSON document into a Desktop, remembering where it is so errors
// can name the key.
class Reader {
 public:
  explicit Reader(std::string source) : source_(std::move(source)) {}

  // Holds the first failure; later calls to fail keep it.
  std::optional<Error> error;

  // Always returns false, so callers can write return fail(...). The message is the source, then
  // the key path when there is one, then the problem: "desk.json: dock.size: expected 16 to 256
  // points".
  bool fail(const std::string& where, const std::string& what) {
    if (!error)
      error = makeError(kSimDesktopErrorDomain, kSimDesktopErrorInvalidValue,
                        source_ + ": " + (where.empty() ? std::string() : where + ": ") + what);
    return false;
  }

  // Refuses keys outside `allowed`, so a misspelt key fails instead of being ignored.
  bool object(const json& j, const std::string& where, const std::set<std::string>& allowed) {
    if (!j.is_object()) return fail(where, "expected an object");
    for (auto& [key, value] : j.items())
      if (!allowed.count(key)) return fail(where, "unknown key \"" + key + "\"");
    return true;
  }

  bool string(const json& j, const std::string& where, std::string& out) {
    if (!j.is_string()) return fail(where, "expected a string");
    out = j.get<std::string>();
    return true;
  }

  bool boolean(const json& j, const std::string& where, bool& out) {
    if (!j.is_boolean()) return fail(where, "expected true or false");
    out = j.get<bool>();
    return true;
  }

  // Integers and fractions both pass; non-finite values are refused.
  bool number(const json& j, const std::string& where, double& out) {
    if (!j.is_number()) return fail(where, "expected a number");
    out = j.get<double>();
    if (!std::isfinite(out)) return fail(where, "expected a finite number");
    return true;
  }

  // [x, y, width, height] in script coordinates. x and y may be negative, but width and height
  // must be above 0.
  bool rect(const json& j, const std::string& where, Rect& out) {
    if (!j.is_array() || j.size() != 4) return fail(where, "expected [x, y, width, height]");
    double v[4];
    for (int i = 0; i < 4; ++i)
      if (!number(j[i], where + "[" + std::to_string(i) + "]", v[i])) return false;
    if (v[2] <= 0 || v[3] <= 0) return fail(where, "width and height must be positive");
    out = Rect(v[0], v[1], v[2], v[3]);
    return true;
  }

  // Takes #RRGGBB or #RRGGBBAA, with alpha 1 when it is left out. Each pair of hex digits is
  // divided by 255: "#FF8000" gives red 1, green 128/255 (about 0.502) and blue 0.
  bool color(const json& j, const std::string& where, Color& out) {
    std::string text;
    if (!string(j, where, text)) return false;
    auto hex = [](char c) -> int {
      if (c >= '0' && c <= '9') return c - '0';
      if (c >= 'a' && c <= 'f') return c - 'a' + 10;
      if (c >= 'A' && c <= 'F') return c - 'A' + 10;
      return -1;
    };
    if (text.size() != 7 && text.size() != 9)
      return fail(where, "expected a colour \"#RRGGBB\" or \"#RRGGBBAA\"");
    if (text[0] != '#') return fail(where, "expected a colour \"#RRGGBB\" or \"#RRGGBBAA\"");
    double parts[4] = {0, 0, 0, 1};
    // i steps through 0, 2, 4 (and 6 for alpha), reading text[i+1] and text[i+2] into parts[i/2].
    for (std::size_t i = 0; i + 1 < text.size(); i += 2) {
      int hi = hex(text[i + 1]), lo = hex(text[i + 2]);
      if (hi < 0 || lo < 0) return fail(where, "expected a colour \"#RRGGBB\" or \"#RRGGBBAA\"");
      parts[i / 2] = (hi * 16 + lo) / 255.0;
    }
    out = Color{parts[0], parts[1], parts[2], parts[3]};
    return true;
  }

  // A path under the home folder, written relative to it.
  bool homePath(const json& j, const std::string& where, std::string& out) {
    // Refuses an empty path, a NUL, an absolute path, a leading "~" and any ".." component. The
    // path is not normalized, so "a/./b" passes as it is written.
    if (!string(j, where, out)) return false;
    if (out.empty()) return fail(where, "empty path");
    if (out.find('\0') != std::string::npos) return fail(where, "path holds a NUL character");
    fs::path p(out);
    if (p.is_absolute() || out[0] == '~')
      return fail(where, "\"" + out + "\" must be relative to the home folder");
    for (auto& part : p)
      if (part == "..") return fail(where, "\"" + out + "\" leaves the home folder");
    return true;
  }

  // host and token are required and reply is optional; all three are strings.
  bool readCloudService(const json& j, Desktop& d) {
    if (!object(j, "cloudService", {"host", "token", "reply"})) return false;
    CloudServiceDeclaration service;
    // Host and token are taken as written: a desktop may declare bad ones.
    if (!j.contains("host") || !string(j["host"], "cloudService.host", service.host)) return false;
    if (!j.contains("token") || !string(j["token"], "cloudService.token", service.token))
      return false;
    if (j.contains("reply")) {
      if (!string(j["reply"], "cloudService.reply", service.reply)) return false;
      if (std::find(kCloudServiceReplies.begin(), kCloudServiceReplies.end(), service.reply) ==
          kCloudServiceReplies.end())
        return fail("cloudService.reply", "unknown reply \"" + service.reply + "\"");
    }
    d.cloudService = service;
    return true;
  }

  // Pane bundles by absolute path ("~/" the home folder), each once.
  bool readPreferencePanes(const json& j, Desktop& d) {
    // Giving the key replaces the defaults, so an empty list leaves no panes at all.
    if (!j.is_array()) return fail("preferencePanes", "expected a list");
    d.preferencePanes.clear();
    std::set<std::string> seen;
    for (std::size_t i = 0; i < j.size(); ++i) {
      const std::string where = "preferencePanes[" + std::to_string(i) + "]";
      if (!object(j[i], where, {"path", "identifier"})) return false;
      PreferencePaneBundle pane;
      if (!j[i].contains("path")) return fail(where, "missing \"path\"");
      if (!string(j[i]["path"], where + ".path", pane.path)) return false;
      // A leading "~/" is expanded against the home folder while reading.
      if (pane.path.starts_with("~/"))
        pane.path = (fs::path(homeDirectory()) / pane.path.substr(2)).string();
      const fs::path path(pane.path);
      // The path must already be normal and must name an entry: "/a/../b.prefPane", "/a/b/" and
      // "/" are all refused.
      if (!path.is_absolute() || pane.path.find('\0') != std::string::npos ||
          path.lexically_normal() != path || !path.has_filename() || path.parent_path() == path)
        return fail(where + ".path", "expected an absolute path of a bundle, or one beginning with \"~/\"");
      // Duplicates are compared after the "~/" expansion, so "~/X.prefPane" and its absolute form
      // collide.
      if (!seen.insert(pane.path).second)
        return fail(where + ".path", "\"" + pane.path + "\" is listed twice");
      if (j[i].contains("identifier") &&
          !string(j[i]["identifier"], where + ".identifier", pane.bundleIdentifier))
        return false;
      d.preferencePanes.push_back(std::move(pane));
    }
    return true;
  }

  // "sites": {"HOST": "FOLDER"} or {"HOST": {"folder": "FOLDER", "auth": true}}.
  bool readSites(const json& j, Desktop& d) {
    // Host names may contain only letters, digits, dots and hyphens. A plain string is the folder;
    // an object gives the folder and an optional auth flag. Each folder is also added to folders,
    // so seedHome creates it.
    if (!j.is_object()) return fail("sites", "expected an object of host names");
    for (auto& [host, value] : j.items()) {
      const std::string where = "sites." + host;
      const bool plainHost = !host.empty() && std::all_of(host.begin(), host.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-';
      });
      if (!plainHost) return fail(where, "expected a host name");
      SimSiteServer::Site site;
      json folder = value;
      if (value.is_object()) {
        if (!object(value, where, {"folder", "auth"})) return false;
        if (!value.contains("folder")) return fail(where, "expected \"folder\"");
        folder = value["folder"];
        if (value.contains("auth") && !boolean(value["auth"], where + ".auth", site.auth)) return false;
      }
      if (!homePath(folder, where, site.folder)) return false;
      d.folders.push_back(site.folder);
      d.sites[host] = site;
    }
    return true;
  }

  // Order matters. Screens are read before the dock, which checks dock.screen against them.
  // Applications are read before dock items, front, defaultBrowser and recentApplications, all of
  // which must name them.
  bool read(const json& root, Desktop& d) {
    if (!object(root, "",
                {"screens", "dock", "applications", "front", "accessibilityTrusted", "osVersion",
                 "bundleShortVersion", "bundleVersion", "home", "settings", "recentApplications",
                 "hotKeys", "systemShortcuts", "keyboardLayout", "applicationsFolder", "speech",
                 "volume", "favorites", "volumes", "clock", "date", "calendarAccess", "calendars",
                 "pasteboard", "recentDocuments", "cloudService", "preferencePanes",
                 "captureCompanion", "desktopIcons", "renderer", "sites", "defaultBrowser"}))
      return false;
    if (root.contains("preferencePanes") && !readPreferencePanes(root["preferencePanes"], d))
      return false;
    if (root.contains("favorites") && !readFavorites(root["favorites"], d)) return false;
    if (root.contains("volumes") && !readVolumes(root["volumes"], d)) return false;
    if (root.contains("pasteboard") && !readPasteboard(root["pasteboard"], d)) return false;
    if (root.contains("screens") && !readScreens(root["screens"], d)) return false;
    // A file without screens gets one 1440 by 900 primary screen and no screen extras.
    if (d.screens.empty()) d.screens.push_back(Rect(0, 0, 1440, 900));
    if (root.contains("applications") && !readApplications(root["applications"], d)) return false;
    if (root.contains("dock") && !readDock(root["dock"], d)) return false;
    // The front application must be listed, running, not background-only and not hidden.
    if (root.contains("front")) {
      std::string front;
      if (!string(root["front"], "front", front)) return false;
      const AppEntry* app = nullptr;
      for (auto& a : d.apps)
        if (a.installed.bundleIdentifier == front) app = &a;
      if (!app) return fail("front", "\"" + front + "\" is not one of the applications");
      if (!app->running) return fail("front", "\"" + front + "\" is not running");
      if (app->installed.backgroundOnly)
        return fail("front", "\"" + front + "\" is a background application");
      if (app->hidden) return fail("front", "\"" + front + "\" is hidden");
      d.front = front;
    }
    if (root.contains("defaultBrowser")) {
      std::string browser;
      if (!string(root["defaultBrowser"], "defaultBrowser", browser)) return false;
      bool known = false;
      // The browser must name a listed application, which need not be running.
      for (auto& a : d.apps) known = known || a.installed.bundleIdentifier == browser;
      if (!known) return fail("defaultBrowser", "\"" + browser + "\" is not one of the applications");
      d.defaultBrowser = browser;
    }
    // Paths stay relative to home here; applyDesktop joins them to homeDirectory().
    if (root.contains("recentDocuments")) {
      const json& recent = root["recentDocuments"];
      if (!recent.is_array()) return fail("recentDocuments", "expected a list of paths");
      std::vector<std::string> paths;
      for (std::size_t i = 0; i < recent.size(); ++i) {
        std::string path;
        if (!homePath(recent[i], "recentDocuments[" + std::to_string(i) + "]", path)) return false;
        paths.push_back(std::move(path));
      }
      d.recentDocuments = std::move(paths);
    }
    if (root.contains("recentApplications")) {
      const json& recent = root["recentApplications"];
      if (!recent.is_array()) return fail("recentApplications", "expected a list");
      std::vector<std::string> ids;
      for (std::size_t i = 0; i < recent.size(); ++i) {
        std::string id;
        const std::string where = "recentApplications[" + std::to_string(i) + "]";
        if (!string(recent[i], where, id)) return false;
        bool known = false;
        for (auto& a : d.apps) known = known || a.installed.bundleIdentifier == id;
        if (!known) return fail(where, "\"" + id + "\" is not one of the applications");
        ids.push_back(id);
      }
      d.recentApplications = ids;
    }
    if (root.contains("accessibilityTrusted") &&
        !boolean(root["accessibilityTrusted"], "accessibilityTrusted", d.trusted))
      return false;
    // text is reused by each of the string keys below.
    std::string text;
    if (root.contains("osVersion")) {
      if (!string(root["osVersion"], "osVersion", text)) return false;
      d.osVersion = text;
    }
    if (root.contains("applicationsFolder")) {
      if (!string(root["applicationsFolder"], "applicationsFolder", text)) return false;
      // The relative part must pass homePath, so "~/../x" fails. The stored value is the absolute,
      // normalized path.
      if (text.starts_with("~/")) {
        // In the home folder it lies on disk: the folder is made there.
        std::string relative = text.substr(2);
        if (!homePath(json(relative), "applicationsFolder", relative)) return false;
        d.folders.push_back(relative);
        text = (fs::path(homeDirectory()) / relative).lexically_normal().string();
      } else if (!text.starts_with("/") || text.find('\0') != std::string::npos) {
        return fail("applicationsFolder", "expected an absolute path or one beginning with \"~/\"");
      }
      d.applicationsFolder = text;
    }
    if (root.contains("bundleShortVersion")) {
      if (!string(root["bundleShortVersion"], "bundleShortVersion", text)) return false;
      d.shortVersion = text;
    }
    if (root.contains("bundleVersion")) {
      if (!string(root["bundleVersion"], "bundleVersion", text)) return false;
      d.bundleVersion = text;
    }
    if (root.contains("home") && !readHome(root["home"], d)) return false;
    if (root.contains("cloudService") && !readCloudService(root["cloudService"], d)) return false;
    if (root.contains("captureCompanion") &&
        !boolean(root["captureCompanion"], "captureCompanion", d.captureCompanion))
      return false;
    if (root.contains("desktopIcons") &&
        !boolean(root["desktopIcons"], "desktopIcons", d.desktopIcons))
      return false;
    if (root.contains("renderer") && !boolean(root["renderer"], "renderer", d.renderer)) return false;
    if (root.contains("sites") && !readSites(root["sites"], d)) return false;
    // settings need the installed handler, and hotKeys need a writer; both must be set before
    // loadDesktop runs.
    if (root.contains("settings") && !readSettings(root["settings"], d)) return false;
    if (root.contains("hotKeys") && !readHotKeys(root["hotKeys"], d)) return false;
    if (root.contains("systemShortcuts") && !readSystemShortcuts(root["systemShortcuts"], d))
      return false;
    if (root.contains("speech") && !readSpeech(root["speech"], d)) return false;
    if (root.contains("volume")) {
      double volume = 0;
      if (!number(root["volume"], "volume", volume)) return false;
      if (volume < 0 || volume > 1) return fail("volume", "expected a number from 0 to 1");
      d.volume = static_cast<float>(volume);
    }
    // Both run whether or not their keys exist; each one looks up its own keys.
    if (!readTime(root, d) || !readCalendars(root, d)) return false;
    if (root.contains("keyboardLayout")) {
      if (!string(root["keyboardLayout"], "keyboardLayout", text)) return false;
      if (text == "us")
        d.layout = SimEventPipeline::KeyboardLayout::US;
      else if (text == "none")
        d.layout = SimEventPipeline::KeyboardLayout::None;
      else
        return fail("keyboardLayout", "expected \"us\" or \"none\", not \"" + text + "\"");
    }
    return true;
  }

  // "[MODIFIER...] KEY", the words of `hold hotkey`.
  bool combination(const json& j, const std::string& where, std::uint32_t& keyCode,
                   std::uint32_t& modifiers) {
    // Splits on whitespace. The last word is the key, and each earlier word is a modifier ORed
    // into the mask, so "command shift K" gives cmdKey | shiftKey with the code for K. A lone word
    // is a key with no modifiers.
    std::string text;
    if (!string(j, where, text)) return false;
    std::vector<std::string> words;
    std::istringstream in(text);
    for (std::string word; in >> word;) words.push_back(word);
    if (words.empty()) return fail(where, "expected \"[MODIFIER...] KEY\"");
    modifiers = 0;
    for (std::size_t i = 0; i + 1 < words.size(); ++i) {
      auto modifier = hotKeyModifierForName(words[i]);
      if (!modifier) return fail(where, "unknown modifier '" + words[i] + "'");
      modifiers |= *modifier;
    }
    auto code = keyCodeForName(words.back());
    if (!code) return fail(where, "unknown key '" + words.back() + "'");
    keyCode = *code;
    return true;
  }

  // Each object key is a hot key identifier, and its value is the combination.
  bool readHotKeys(const json& j, Desktop& d) {
    if (!j.is_object()) return fail("hotKeys", "expected an object of hot keys");
    if (!hotKeysWriter()) return fail("hotKeys", "hot keys cannot be set here");
    for (auto& [identifier, value] : j.items()) {
      DesktopHotKey hotKey;
      hotKey.identifier = identifier;
      if (identifier.empty()) return fail("hotKeys", "empty identifier");
      if (!combination(value, "hotKeys." + identifier, hotKey.keyCode, hotKey.modifiers))
        return false;
      d.hotKeys.push_back(std::move(hotKey));
    }
    return true;
  }

  // An entry is either a combination string or {keys, enabled}; without "enabled", the flag keeps
  // SymbolicHotKey's default.
  bool readSystemShortcuts(const json& j, Desktop& d) {
    if (!j.is_array()) return fail("systemShortcuts", "expected a list");
    for (std::size_t i = 0; i < j.size(); ++i) {
      const std::string where = "systemShortcuts[" + std::to_string(i) + "]";
      SymbolicHotKey shortcut;
      if (j[i].is_object()) {
        if (!object(j[i], where, {"keys", "enabled"})) return false;
        if (!j[i].contains("keys")) return fail(where, "missing \"keys\"");
        if (!combination(j[i]["keys"], where + ".keys", shortcut.keyCode, shortcut.modifiers))
          return false;
        if (j[i].contains("enabled") &&
            !boolean(j[i]["enabled"], where + ".enabled", shortcut.enabled))
          return false;
      } else if (!combination(j[i], where, shortcut.keyCode, shortcut.modifiers)) {
        return false;
      }
      d.systemShortcuts.push_back(shortcut);
    }
    return true;
  }

  bool readSpeech(const json& j, Desktop& d) {
    if (!object(j, "speech", {"startupDelay"})) return false;
    if (j.contains("startupDelay")) {
      if (!number(j["startupDelay"], "speech.startupDelay", d.speechStartupDelay)) return false;
      if (d.speechStartupDelay < 0)
        return fail("speech.startupDelay", "expected a number not below 0");
    }
    return true;
  }

  // Booleans, integers, other numbers and strings become plist values, checked in that order, so
  // integers stay integers. handler.check may convert the value, and its result is what gets
  // stored; its error description becomes the failure message.
  bool readSettings(const json& j, Desktop& d) {
    if (!j.is_object()) return fail("settings", "expected an object of settings");
    const auto& handler = settingsHandler();
    if (!handler.check) return fail("settings", "settings cannot be set here");
    for (auto& [key, value] : j.items()) {
      std::string where = "settings." + key;
      PlistValue given;
      if (value.is_boolean())
        given = PlistValue(value.get<bool>());
      else if (value.is_number_integer())
        given = PlistValue(value.get<long long>());
      else if (value.is_number()) {
        double number = 0;
        if (!this->number(value, where, number)) return false;
        given = PlistValue(number);
      } else if (value.is_string())
        given = PlistValue(value.get<std::string>());
      else
        return fail(where, "expected true, false, a number or a string");
      auto checked = handler.check(key, given);
      if (!checked) return fail(where, checked.error().description);
      d.settings[key] = *checked;
    }
    return true;
  }

  // Needs at least one screen. No screen may exceed kMaximumScreenSide on a side or overlap
  // another, and one must have its origin at 0,0 as the primary. Ids default to index + 1 and must
  // be unique, so [{"id": 2, ...}, {...}] fails on the second screen with "id 2 is taken".
  bool readScreens(const json& j, Desktop& d) {
    if (!j.is_array() || j.empty())
      return fail("screens", "expected a list of at least one screen");
    bool primary = false;
    for (std::size_t i = 0; i < j.size(); ++i) {
      std::string where = "screens[" + std::to_string(i) + "]";
      if (!object(j[i], where, {"frame", "id", "modes", "desktopPicture"})) return false;
      if (!j[i].contains("frame")) return fail(where, "missing \"frame\"");
      Rect frame;
      if (!rect(j[i]["frame"], where + ".frame", frame)) return false;
      if (frame.width() > kMaximumScreenSide || frame.height() > kMaximumScreenSide)
        return fail(where + ".frame", "a screen is at most " +
                                          std::to_string(static_cast<int>(kMaximumScreenSide)) +
                                          " points a side");
      for (auto& other : d.screens)
        if (other.intersects(frame)) return fail(where + ".frame", "overlaps another screen");
      if (frame.minX() == 0 && frame.minY() == 0) primary = true;
      ScreenExtra extra;
      extra.id = static_cast<std::uint32_t>(i + 1);
      if (j[i].contains("id")) {
        const json& id = j[i]["id"];
        // Ids are whole numbers from 1 to 4294967295, the uint32 range without 0.
        if (!id.is_number_integer() || id.get<long long>() < 1 || id.get<long long>() > 0xFFFFFFFFLL)
          return fail(where + ".id", "expected a whole number from 1 to 4294967295");
        extra.id = static_cast<std::uint32_t>(id.get<long long>());
      }
      for (auto& other : d.screenExtras)
        if (other.id == extra.id)
          return fail(where + ".id", "id " + std::to_string(extra.id) + " is taken");
      if (j[i].contains("modes") && !readModes(j[i]["modes"], where + ".modes", frame, extra))
        return false;
      if (j[i].contains("desktopPicture") &&
          !homePath(j[i]["desktopPicture"], where + ".desktopPicture", extra.desktopPicture))
        return false;
      d.screens.push_back(frame);
      d.screenExtras.push_back(std::move(extra));
    }
    if (!primary) return fail("screens", "no screen at [0, 0] (the primary screen)");
    return true;
  }

  // [W, H] or {"size": [W, H], "usable": false}; the screen's own size among them.
  bool readModes(const json& j, const std::string& where, const Rect& frame, ScreenExtra& extra) {
    // Each mode is [W, H] or {size, usable}, with whole-number sides up to kMaximumScreenSide. One
    // mode must equal the frame's size, so a 1440 by 900 screen needs [1440, 900] among its modes.
    if (!j.is_array() || j.empty()) return fail(where, "expected a list of at least one mode");
    auto size = [&](const json& v, const std::string& at, Size& out) {
      if (!v.is_array() || v.size() != 2) return fail(at, "expected [width, height]");
      double w = 0, h = 0;
      if (!number(v[0], at + "[0]", w) || !number(v[1], at + "[1]", h)) return false;
      if (w <= 0 || h <= 0 || w > kMaximumScreenSide || h > kMaximumScreenSide ||
          w != std::floor(w) || h != std::floor(h))
        return fail(at, "width and height must be whole numbers from 1 to " +
                            std::to_string(static_cast<int>(kMaximumScreenSide)));
      out = Size{w, h};
      return true;
    };
    bool current = false;
    for (std::size_t k = 0; k < j.size(); ++k) {
      const std::string at = where + "[" + std::to_string(k) + "]";
      DisplayMode mode;
      if (j[k].is_object()) {
        if (!object(j[k], at, {"size", "usable"})) return false;
        if (!j[k].contains("size")) return fail(at, "missing \"size\"");
        if (!size(j[k]["size"], at + ".size", mode.size)) return false;
        if (j[k].contains("usable") &&
            !boolean(j[k]["usable"], at + ".usable", mode.usableForDesktopGUI))
          return false;
      } else if (!size(j[k], at, mode.size)) {
        return false;
      }
      if (mode.size == frame.size) current = true;
      extra.modes.push_back(mode);
    }
    if (!current) return fail(where, "no mode of the screen's own size");
    return true;
  }

  // The dock's screen index is checked against d.screens, which read filled earlier.
  bool readDock(const json& j, Desktop& d) {
    if (!object(j, "dock", {"side", "size", "screen", "items"})) return false;
    if (j.contains("side")) {
      std::string side;
      if (!string(j["side"], "dock.side", side)) return false;
      if (side == "bottom")
        d.dock.side = DockSide::Bottom;
      else if (side == "left")
        d.dock.side = DockSide::Left;
      else if (side == "right")
        d.dock.side = DockSide::Right;
      else if (side == "none")
        d.dock.side = DockSide::None;
      else
        return fail("dock.side",
                    "expected \"bottom\", \"left\", \"right\" or \"none\", not \"" + side + "\"");
    }
    if (j.contains("size")) {
      if (!number(j["size"], "dock.size", d.dock.size)) return false;
      // Bounds on the tile size in points; a number outside 16 to 256 is refused.
      if (d.dock.size < 16 || d.dock.size > 256)
        return fail("dock.size", "expected 16 to 256 points");
    }
    if (j.contains("screen")) {
      if (!j["screen"].is_number_integer()) return fail("dock.screen", "expected a screen index");
      long long index = j["screen"].get<long long>();
      if (index < 0 || index >= static_cast<long long>(d.screens.size()))
        return fail("dock.screen", "no screen " + std::to_string(index));
      d.dock.screen = static_cast<int>(index);
    }
    if (j.contains("items")) {
      const json& items = j["items"];
      if (!items.is_array()) return fail("dock.items", "expected a list");
      // Set even for an empty list, so an empty Dock still writes its preferences.
      d.dock.hasItems = true;
      for (std::size_t i = 0; i < items.size(); ++i) {
        std::string where = "dock.items[" + std::to_string(i) + "]";
        DockItem item;
        // A bare string is a bundle identifier.
        if (items[i].is_string()) {
          item.bundleIdentifier = items[i].get<std::string>();
        } else {
          if (!object(items[i], where, {"app", "path", "label", "badge"})) return false;
          // Exactly one of "app" and "path" must be given: both or neither fail.
          if (items[i].contains("app") == items[i].contains("path"))
            return fail(where, "expected either \"app\" or \"path\"");
          if (items[i].contains("app") &&
              !string(items[i]["app"], where + ".app", item.bundleIdentifier))
            return false;
          if (items[i].contains("path")) {
            if (!string(items[i]["path"], where + ".path", item.path)) return false;
            if (!(item.path.starts_with("/") || item.path.starts_with("~/")))
              return fail(where + ".path", "expected an absolute path or one starting with \"~/\"");
          }
          if (items[i].contains("label") &&
              !string(items[i]["label"], where + ".label", item.label))
            return false;
          if (items[i].contains("badge") &&
              !string(items[i]["badge"], where + ".badge", item.badge))
            return false;
        }
        // App tiles take the application's bundle path and, when no label is given, its name. Path
        // tiles default their label to the last path component, so "~/Documents" gives
        // "Documents".
        if (!item.bundleIdentifier.empty()) {
          const AppEntry* app = nullptr;
          for (auto& a : d.apps)
            if (a.installed.bundleIdentifier == item.bundleIdentifier) app = &a;
          if (!app)
            return fail(where, "\"" + item.bundleIdentifier + "\" is not one of the applications");
          item.path = app->installed.bundlePath;
          if (item.label.empty()) item.label = app->installed.name;
        } else if (item.label.empty()) {
          item.label = fs::path(item.path).filename().string();
        }
        d.dock.items.push_back(std::move(item));
      }
    }
    return true;
  }

  // Identifiers must be non-empty, unique and not this program's own.
  bool readApplications(const json& j, Desktop& d) {
    if (!j.is_array()) return fail("applications", "expected a list");
    std::set<std::string> seen;
    for (std::size_t i = 0; i < j.size(); ++i) {
      std::string where = "applications[" + std::to_string(i) + "]";
      const json& a = j[i];
      if (!object(a, where,
                  {"bundleIdentifier", "name", "path", "color", "initials", "backgroundOnly",
                   "uiElement", "running", "hidden", "windows", "menus", "opens"}))
        return false;
      AppEntry entry;
      InstalledApplication& app = entry.installed;
      if (!a.contains("bundleIdentifier")) return fail(where, "missing \"bundleIdentifier\"");
      if (!string(a["bundleIdentifier"], where + ".bundleIdentifier", app.bundleIdentifier))
        return false;
      if (app.bundleIdentifier.empty()) return fail(where + ".bundleIdentifier", "empty");
      if (app.bundleIdentifier == kOwnBundleIdentifier)
        return fail(where + ".bundleIdentifier",
                    "\"" + app.bundleIdentifier + "\" is this program");
      if (!seen.insert(app.bundleIdentifier).second)
        return fail(where + ".bundleIdentifier",
                    "\"" + app.bundleIdentifier + "\" is listed twice");
      if (!a.contains("name")) return fail(where, "missing \"name\"");
      if (!string(a["name"], where + ".name", app.name)) return false;
      // Names may not contain "/" because the default bundle path is built from the name.
      if (app.name.empty() || app.name.find('/') != std::string::npos)
        return fail(where + ".name", "expected a name without \"/\"");
      if (a.contains("path")) {
        if (!string(a["path"], where + ".path", app.bundlePath)) return false;
        if (app.bundlePath.starts_with("~/")) {
          // A bundle in the home folder lies on disk: its folder is made there.
          std::string relative = app.bundlePath.substr(2);
          if (!homePath(json(relative), where + ".path", relative)) return false;
          if (!relative.ends_with(".app"))
            return fail(where + ".path", "expected a path ending in \".app\"");
          d.folders.push_back(relative);
          app.bundlePath = (fs::path(homeDirectory()) / relative).lexically_normal().string();
        } else if (!app.bundlePath.starts_with("/") || !app.bundlePath.ends_with(".app")) {
          return fail(where + ".path",
                      "expected an absolute path or one beginning with \"~/\", ending in \".app\"");
        }
      } else {
        // Without a path, the bundle sits at /Applications/NAME.app and is not created on disk.
        app.bundlePath = "/Applications/" + app.name + ".app";
      }
      if (a.contains("color") && !color(a["color"], where + ".color", app.iconColor)) return false;
      if (a.contains("initials") && !string(a["initials"], where + ".initials", app.iconInitials))
        return false;
      if (a.contains("backgroundOnly") &&
          !boolean(a["backgroundOnly"], where + ".backgroundOnly", app.backgroundOnly))
        return false;
      if (a.contains("uiElement") && !boolean(a["uiElement"], where + ".uiElement", app.uiElement))
        return false;
      if (a.contains("running") && !boolean(a["running"], where + ".running", entry.running))
        return false;
      if (a.contains("hidden") && !boolean(a["hidden"], where + ".hidden", entry.hidden))
        return false;
      // These checks run after both keys are read, so the key order inside the JSON object does
      // not matter.
      if (entry.hidden && !entry.running)
        return fail(where + ".hidden", "only a running application can be hidden");
      if (entry.hidden && app.backgroundOnly)
        return fail(where + ".hidden", "a background application cannot be hidden");
      if (a.contains("windows")) {
        const json& windows = a["windows"];
        if (!windows.is_array()) return fail(where + ".windows", "expected a list");
        // Only a running application may list windows; an empty list is accepted either way.
        if (!windows.empty() && !entry.running)
          return fail(where + ".windows", "only a running application has windows");
        for (std::size_t w = 0; w < windows.size(); ++w) {
          std::string ww = where + ".windows[" + std::to_string(w) + "]";
          if (!object(windows[w], ww, {"title", "frame", "minimized", "closable", "tabs"}))
            return false;
          WindowSpec window;
          if (windows[w].contains("minimized") &&
              !boolean(windows[w]["minimized"], ww + ".minimized", window.minimized))
            return false;
          if (windows[w].contains("closable") &&
              !boolean(windows[w]["closable"], ww + ".closable", window.closable))
            return false;
          if (windows[w].contains("title") &&
              !string(windows[w]["title"], ww + ".title", window.title))
            return false;
          if (windows[w].contains("tabs")) {
            const json& tabs = windows[w]["tabs"];
            if (!tabs.is_array()) return fail(ww + ".tabs", "expected a list of addresses");
            for (std::size_t t = 0; t < tabs.size(); ++t) {
              std::string tab;
              if (!string(tabs[t], ww + ".tabs[" + std::to_string(t) + "]", tab)) return false;
              window.tabs.push_back(std::move(tab));
            }
          }
          // The frame is required and is read after the other window keys.
          if (!windows[w].contains("frame")) return fail(ww, "missing \"frame\"");
          if (!rect(windows[w]["frame"], ww + ".frame", window.frame)) return false;
          entry.windows.push_back(std::move(window));
        }
      }
      if (a.contains("menus") && !menuEntries(a["menus"], where + ".menus", 0, entry.menus))
        return false;
      if (a.contains("opens")) {
        const json& opens = a["opens"];
        if (!opens.is_array()) return fail(where + ".opens", "expected a list");
        for (std::size_t o = 0; o < opens.size(); ++o) {
          std::string kind;
          if (!string(opens[o], where + ".opens[" + std::to_string(o) + "]", kind)) return false;
          if (kind.empty())
            return fail(where + ".opens[" + std::to_string(o) + "]",
                        "expected a content type or an address scheme");
          app.opens.push_back(std::move(kind));
        }
      }
      d.apps.push_back(std::move(entry));
    }
    return true;
  }

  // "menus": [{"title", "items": ["Entry", "-", {"title", "items": [...]}]}];
  // the top level holds menus only, each with its entries.
  bool menuEntries(const json& j, const std::string& where, int depth,
                   std::vector<ApplicationMenuEntry>& out) {
    // At depth 0 every entry must be an object with items, that is, a menu. Deeper down, a string
    // is a plain entry. Nesting beyond 16 levels fails, which bounds the recursion.
    constexpr int kMaximumMenuDepth = 16;
    if (!j.is_array()) return fail(where, "expected a list");
    if (depth > kMaximumMenuDepth) return fail(where, "menus nest too deep");
    for (std::size_t i = 0; i < j.size(); ++i) {
      std::string w = where + "[" + std::to_string(i) + "]";
      ApplicationMenuEntry entry;
      // Strings are accepted only inside a menu.
      if (j[i].is_string() && depth > 0) {
        if (!string(j[i], w, entry.title)) return false;
        if (entry.title.empty()) return fail(w, "expected a title");
        out.push_back(std::move(entry));
        continue;
      }
      if (!object(j[i], w, {"title", "items"})) return false;
      if (!j[i].contains("title")) return fail(w, "missing \"title\"");
      if (!string(j[i]["title"], w + ".title", entry.title)) return false;
      if (entry.title.empty()) return fail(w + ".title", "expected a title");
      if (!j[i].contains("items")) return fail(w, "missing \"items\"");
      // An object entry always opens a submenu, even when its items list is empty.
      entry.hasSubmenu = true;
      if (!menuEntries(j[i]["items"], w + ".items", depth + 1, entry.items)) return false;
      out.push_back(std::move(entry));
    }
    return true;
  }

  // "pasteboard": [{"text": T} | {"rtf": T} | {"image": {size, color, format}} |
  // {"files": [PATH...]}, each optionally with "concealed": true].
  bool readPasteboard(const json& j, Desktop& d) {
    // Each entry makes one pasteboard item, except "files", which makes one item per path. "rtf"
    // puts an RTF flavour before a plain string flavour. "image" encodes a picture through
    // readPicture, which picks the encoder from the file name "picture.FORMAT". "concealed" adds
    // an empty marker flavour.
    if (!j.is_array()) return fail("pasteboard", "expected a list of items");
    std::vector<std::vector<std::pair<std::string, std::string>>> items;
    for (std::size_t i = 0; i < j.size(); ++i) {
      const std::string where = "pasteboard[" + std::to_string(i) + "]";
      const json& entry = j[i];
      if (!object(entry, where, {"text", "rtf", "image", "files", "concealed"})) return false;
      // Exactly one kind key per entry.
      const int kinds = static_cast<int>(entry.contains("text")) + entry.contains("rtf") +
                        entry.contains("image") + entry.contains("files");
      if (kinds != 1) return fail(where, "expected one of \"text\", \"rtf\", \"image\", \"files\"");
      std::vector<std::pair<std::string, std::string>> flavours;
      std::string text;
      if (entry.contains("text")) {
        if (!string(entry["text"], where + ".text", text)) return false;
        flavours.emplace_back(kPasteboardTypeString, text);
      } else if (entry.contains("rtf")) {
        if (!string(entry["rtf"], where + ".rtf", text)) return false;
        AttributedString rich;
        rich.appendPlain(text);
        flavours.emplace_back(kPasteboardTypeRTF, writeRTF(rich));
        flavours.emplace_back(kPasteboardTypeString, text);
      } else if (entry.contains("image")) {
        const json& image = entry["image"];
        if (!object(image, where + ".image", {"size", "color", "format"})) return false;
        std::string format = "png";
        if (image.contains("format") && !string(image["format"], where + ".image.format", format))
          return false;
        if (format != "png" && format != "tiff" && format != "jpeg")
          return fail(where + ".image.format", "expected \"png\", \"tiff\" or \"jpeg\"");
        // "format" is removed because readPicture allows only size and color.
        json picture = image;
        picture.erase("format");
        FileSpec file;
        file.path = "picture." + format;
        if (!readPicture(picture, where + ".image", file)) return false;
        flavours.emplace_back("public." + format, file.contents);
      } else {
        const json& files = entry["files"];
        if (!files.is_array() || files.empty()) return fail(where + ".files", "expected a list of paths");
        for (std::size_t k = 0; k < files.size(); ++k) {
          std::string path;
          if (!homePath(files[k], where + ".files[" + std::to_string(k) + "]", path)) return false;
          // Each file is an item of its own, as the file manager copies them.
          if (k > 0) {
            items.push_back(flavours);
            flavours.clear();
          }
          // File items carry the file URL of the absolute home path; the file does not need to
          // exist.
          flavours.emplace_back(kPasteboardTypeFileURL,
                                fileURLWithPath((fs::path(homeDirectory()) / path).string()));
        }
      }
      bool concealed = false;
      if (entry.contains("concealed") && !boolean(entry["concealed"], where + ".concealed", concealed))
        return false;
      // The marker is appended to the flavours being built when the entry ends.
      if (concealed) flavours.emplace_back(kPasteboardTypeConcealed, std::string());
      items.push_back(std::move(flavours));
    }
    d.pasteboard = std::move(items);
    return true;
  }

  // Defaults to 64 by 64, white. Sides need not be whole numbers. The colour takes only #RRGGBB,
  // with alpha 1. The encoder is chosen from the extension of file.path, and an encoding failure's
  // description becomes the error.
  bool readPicture(const json& j, const std::string& where, FileSpec& file) {
    if (!object(j, where, {"size", "color"})) return false;
    PictureSpec picture{Size{64, 64}, Color::white()};
    if (j.contains("size")) {
      const json& size = j["size"];
      if (!size.is_array() || size.size() != 2 || !size[0].is_number() || !size[1].is_number())
        return fail(where + ".size", "expected [width, height]");
      picture.size = Size{size[0].get<double>(), size[1].get<double>()};
      // Both sides must lie between 1 and kMaxPictureSide.
      if (!(picture.size.width >= 1 && picture.size.height >= 1 &&
            picture.size.width <= kMaxPictureSide && picture.size.height <= kMaxPictureSide))
        return fail(where + ".size", "sides run from 1 to 4096");
    }
    if (j.contains("color")) {
      std::string text;
      if (!string(j["color"], where + ".color", text)) return false;
      auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
      };
      if (text.size() != 7 || text[0] != '#') return fail(where + ".color", "expected \"#RRGGBB\"");
      double parts[3];
      for (int k = 0; k < 3; ++k) {
        const int hi = hex(text[1 + 2 * k]);
        const int lo = hex(text[2 + 2 * k]);
        if (hi < 0 || lo < 0) return fail(where + ".color", "expected \"#RRGGBB\"");
        parts[k] = (hi * 16 + lo) / 255.0;
      }
      picture.color = Color{parts[0], parts[1], parts[2], 1};
    }
    auto dot = file.path.rfind('.');
    const std::string extension = dot == std::string::npos ? "" : file.path.substr(dot + 1);
    auto encoded = encodePicture(extension, picture.size, picture.color);
    if (!encoded) return fail(where, encoded.error().description);
    file.contents = std::move(*encoded);
    file.picture = picture;
    return true;
  }

  // An entry's `tags` and `label`, as the file manager would have set them.
  bool readMarks(const json& j, const std::string& where, Marks& marks) {
    // Reads tags and label from the entry itself; both are optional, so an entry without them
    // gives empty marks. Labels run from 1 to kMaximumFileLabel.
    if (j.contains("tags")) {
      if (!j["tags"].is_array()) return fail(where + ".tags", "expected a list");
      for (std::size_t i = 0; i < j["tags"].size(); ++i) {
        const std::string at = where + ".tags[" + std::to_string(i) + "]";
        std::string tag;
        if (!string(j["tags"][i], at, tag)) return false;
        if (tag.empty() || tag.find('\0') != std::string::npos)
          return fail(at, "a tag name must not be empty or hold a NUL");
        marks.tags.push_back(tag);
      }
    }
    if (j.contains("label")) {
      const json& label = j["label"];
      if (!label.is_number_integer() || label.get<long long>() < 1 ||
          label.get<long long>() > kMaximumFileLabel)
        return fail(where + ".label", "expected a label number from 1 to 7");
      marks.label = label.get<int>();
    }
    return true;
  }

  // The sidebar's favourites: a path (relative to the home folder, absolute,
  // or from "~/"), a URI as given ("sftp://host/folder"), or {path, label}.
  bool readFavorites(const json& j, Desktop& d) {
    // Each favourite becomes one line, with the label after a newline, which applyDesktop splits
    // again. A "://" marks a URI kept as given. Absolute and "~/" paths are kept as written.
    // Anything else must pass homePath and gets "~/" in front, so "Projects" becomes "~/Projects".
    if (!j.is_array()) return fail("favorites", "expected a list");
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < j.size(); ++i) {
      const std::string where = "favorites[" + std::to_string(i) + "]";
      const json& entry = j[i];
      std::string target, label;
      if (entry.is_object()) {
        if (!object(entry, where, {"path", "label"})) return false;
        if (!entry.contains("path")) return fail(where, "missing \"path\"");
        if (!string(entry["path"], where + ".path", target)) return false;
        if (entry.contains("label") && !string(entry["label"], where + ".label", label))
          return false;
        // A label may not contain CR, LF or NUL, because a newline separates it from the path in
        // the stored line.
        if (label.find_first_of(std::string("\r\n\0", 3)) != std::string::npos)
          return fail(where + ".label", "a label is one line");
      } else if (!string(entry, where, target)) {
        return false;
      }
      if (target.find('\0') != std::string::npos) return fail(where, "path holds a NUL character");
      const bool uri = target.find("://") != std::string::npos;
      if (uri && !isAbsoluteURLString(target)) return fail(where, "expected a URI without blanks");
      if (!uri && !target.starts_with("/") && !target.starts_with("~/")) {
        std::string relative;
        if (!homePath(entry.is_object() ? entry["path"] : entry, where, relative)) return false;
        target = "~/" + relative;
      }
      lines.push_back(target + (label.empty() ? "" : "\n" + label));
    }
    d.favorites = std::move(lines);
    return true;
  }

  // The mounted local volumes: [{path, name}] (absolute paths).
  bool readVolumes(const json& j, Desktop& d) {
    // The list is kept even when empty; applyDesktop hands it to SimVolumes as it is.
    if (!j.is_array()) return fail("volumes", "expected a list");
    std::vector<backend::MountedVolume> volumes;
    for (std::size_t i = 0; i < j.size(); ++i) {
      const std::string where = "volumes[" + std::to_string(i) + "]";
      if (!object(j[i], where, {"path", "name"})) return false;
      if (!j[i].contains("path") || !j[i].contains("name"))
        return fail(where, "expected {\"path\": ..., \"name\": ...}");
      backend::MountedVolume volume;
      if (!string(j[i]["path"], where + ".path", volume.path) ||
          !string(j[i]["name"], where + ".name", volume.name))
        return false;
      if (volume.path.empty() || volume.path[0] != '/' ||
          volume.path.find('\0') != std::string::npos)
        return fail(where + ".path", "expected an absolute path");
      if (volume.name.empty()) return fail(where + ".name", "expected a name");
      volumes.push_back(std::move(volume));
    }
    d.volumes = std::move(volumes);
    return true;
  }

  // Folders are plain paths or {path, tags, label}, and their marks are kept by path for seedHome.
  // Files take contents or a picture, marks, ISO 8601 dates and an optional final size. Links take
  // a home path and a target kept as written.
  bool readHome(const json& j, Desktop& d) {
    if (!object(j, "home", {"folders", "files", "links"})) return false;
    if (j.contains("folders")) {
      if (!j["folders"].is_array()) return fail("home.folders", "expected a list");
      for (std::size_t i = 0; i < j["folders"].size(); ++i) {
        const std::string where = "home.folders[" + std::to_string(i) + "]";
        const json& f = j["folders"][i];
        std::string path;
        if (f.is_object()) {
          // A folder with tags or a label: {"path": ..., "tags": [...], "label": n}.
          if (!object(f, where, {"path", "tags", "label"})) return false;
          if (!f.contains("path")) return fail(where, "missing \"path\"");
          Marks marks;
          if (!homePath(f["path"], where + ".path", path) || !readMarks(f, where, marks))
            return false;
          // Listing the same folder twice keeps the last marks.
          d.folderMarks[path] = std::move(marks);
        } else if (!homePath(f, where, path)) {
          return false;
        }
        d.folders.push_back(path);
      }
    }
    if (j.contains("files")) {
      if (!j["files"].is_array()) return fail("home.files", "expected a list");
      for (std::size_t i = 0; i < j["files"].size(); ++i) {
        std::string where = "home.files[" + std::to_string(i) + "]";
        const json& f = j["files"][i];
        if (!object(f, where,
                    {"path", "contents", "picture", "tags", "label", "created", "modified", "added",
                     "size"}))
          return false;
        FileSpec file;
        if (!f.contains("path")) return fail(where, "missing \"path\"");
        if (!homePath(f["path"], where + ".path", file.path)) return false;
        if (f.contains("contents") && !string(f["contents"], where + ".contents", file.contents))
          return false;
        if (f.contains("picture")) {
          if (f.contains("contents"))
            return fail(where, "\"contents\" and \"picture\" exclude each other");
          if (!readPicture(f["picture"], where + ".picture", file)) return false;
        }
        if (!readMarks(f, where, file.marks)) return false;
        if (!readDate(f, "created", where, file.created) ||
            !readDate(f, "modified", where, file.modified) ||
            !readDate(f, "added", where, file.added))
          return false;
        if (f.contains("size")) {
          const json& size = f["size"];
          // is_number_unsigned refuses negative and fractional sizes; the largest accepted size is
          // 2^40 bytes.
          if (!size.is_number_unsigned() || size.get<std::uint64_t>() > kMaximumSeededFileSize)
            return fail(where + ".size", "expected a number of bytes from 0 to 2^40");
          file.size = size.get<std::uint64_t>();
        }
        d.files.push_back(std::move(file));
      }
    }
    if (j.contains("links")) {
      if (!j["links"].is_array()) return fail("home.links", "expected a list");
      for (std::size_t i = 0; i < j["links"].size(); ++i) {
        const std::string where = "home.links[" + std::to_string(i) + "]";
        const json& l = j["links"][i];
        if (!object(l, where, {"path", "target"})) return false;
        LinkSpec link;
        if (!l.contains("path")) return fail(where, "missing \"path\"");
        if (!l.contains("target")) return fail(where, "missing \"target\"");
        if (!homePath(l["path"], where + ".path", link.path)) return false;
        if (!string(l["target"], where + ".target", link.target)) return false;
        if (link.target.empty() || link.target.find('\0') != std::string::npos)
          return fail(where + ".target", "expected a path");
        d.links.push_back(std::move(link));
      }
    }
    return true;
  }

  // "date" and "clock.start" both set clockStart, so only one of them may be given. A zone is
  // tested by actually setting it; after a successful test, the previous zone is set back.
  bool readTime(const json& root, Desktop& d) {
    if (root.contains("clock") && root.contains("date"))
      return fail("date", "\"date\" is a short form of \"clock\": give one of them");
    std::string text;
    if (root.contains("date")) {
      if (!string(root["date"], "date", text)) return false;
      d.clockStart = wallTimeFromText(text);
      if (!d.clockStart) return fail("date", "expected a local time YYYY-MM-DDTHH:MM:SS");
    }
    if (root.contains("clock")) {
      const json& c = root["clock"];
      if (!object(c, "clock", {"start", "timeZone"})) return false;
      if (c.contains("timeZone")) {
        if (!string(c["timeZone"], "clock.timeZone", d.timeZone)) return false;
        const std::string before = localTimeZoneName();
        if (!setLocalTimeZone(d.timeZone))
          return fail("clock.timeZone", "unknown time zone \"" + d.timeZone + "\"");
        setLocalTimeZone(before);
      }
      if (c.contains("start")) {
        if (!string(c["start"], "clock.start", text)) return false;
        d.clockStart = wallTimeFromText(text);
        if (!d.clockStart) return fail("clock.start", "expected a local time YYYY-MM-DDTHH:MM:SS");
      }
    }
    // Maps the four names to SimCalendar's numeric statuses 0 to 3.
    if (root.contains("calendarAccess")) {
      if (!string(root["calendarAccess"], "calendarAccess", text)) return false;
      static const std::pair<const char*, int> statuses[] = {
          {"notDetermined", 0}, {"restricted", 1}, {"denied", 2}, {"granted", 3}};
      bool known = false;
      for (const auto& [name, status] : statuses)
        if (text == name) {
          d.calendarAccess = status;
          known = true;
        }
      if (!known)
        return fail("calendarAccess",
                    "expected \"granted\", \"denied\", \"restricted\" or \"notDetermined\"");
    }
    return true;
  }

  // Titles must be non-empty, unique, and accepted by childPath as TITLE.ics.
  bool readCalendars(const json& root, Desktop& d) {
    if (!root.contains("calendars")) return true;
    const json& list = root["calendars"];
    if (!list.is_array()) return fail("calendars", "expected a list");
    std::set<std::string> titles;
    for (std::size_t i = 0; i < list.size(); ++i) {
      const std::string where = "calendars[" + std::to_string(i) + "]";
      const json& c = list[i];
      if (!object(c, where, {"title", "color", "events"})) return false;
      SimCalendarDeclaration calendar;
      if (!c.contains("title")) return fail(where, "missing \"title\"");
      if (!string(c["title"], where + ".title", calendar.title)) return false;
      // childPath against "/" is used only to test the title as a file name; the result is thrown
      // away.
      if (!childPath("/", calendar.title + ".ics") || calendar.title.empty())
        return fail(where + ".title", "expected a name that can be a file name");
      if (!titles.insert(calendar.title).second)
        return fail(where + ".title", "\"" + calendar.title + "\" is listed twice");
      if (c.contains("color")) {
        Color color;
        if (!this->color(c["color"], where + ".color", color)) return false;
        // The colour is checked like an application's colour, then stored as its original text.
        calendar.color = c["color"].get<std::string>();
      }
      if (c.contains("events")) {
        const json& events = c["events"];
        if (!events.is_array()) return fail(where + ".events", "expected a list");
        for (std::size_t k = 0; k < events.size(); ++k) {
          SimCalendarEvent event;
          if (!readCalendarEvent(events[k], where + ".events[" + std::to_string(k) + "]", event))
            return false;
          calendar.events.push_back(std::move(event));
        }
      }
      d.calendars.push_back(std::move(calendar));
    }
    return true;
  }

  // A timed event uses "start" and "end"; an all-day event uses "date" and "endDate"; mixing the
  // two forms fails. status must be one of three words. People need an email and may have a name.
  // checkCalendarEvent then vets the times, zone and rule, so every stored event can be written
  // later.
  bool readCalendarEvent(const json& e, const std::string& where, SimCalendarEvent& event) {
    if (!object(e, where,
                {"title", "start", "end", "date", "endDate", "timeZone", "location", "notes", "url",
                 "organizer", "attendees", "status", "rrule", "exdates"}))
      return false;
    auto optionalString = [&](const char* key, std::string& out) {
      return !e.contains(key) || string(e[key], where + "." + key, out);
    };
    if (!optionalString("title", event.title) || !optionalString("timeZone", event.timeZone) ||
        !optionalString("location", event.location) || !optionalString("notes", event.notes) ||
        !optionalString("url", event.url) || !optionalString("status", event.status) ||
        !optionalString("rrule", event.rrule))
      return false;
    event.allDay = e.contains("date");
    // Exactly one of "date" and "start" must be present.
    if (event.allDay == e.contains("start"))
      return fail(where, "expected \"start\" (a timed event) or \"date\" (an all-day one)");
    if (event.allDay ? e.contains("end") : e.contains("endDate"))
      return fail(where, event.allDay ? "an all-day event ends with \"endDate\""
                                      : "a timed event ends with \"end\"");
    if (!optionalString(event.allDay ? "date" : "start", event.start) ||
        !optionalString(event.allDay ? "endDate" : "end", event.end))
      return false;
    if (!event.status.empty() && event.status != "confirmed" && event.status != "tentative" &&
        event.status != "cancelled")
      return fail(where + ".status", "expected \"confirmed\", \"tentative\" or \"cancelled\"");
    auto person = [&](const json& p, const std::string& at,
                      std::pair<std::string, std::string>& out) {
      if (!object(p, at, {"name", "email"})) return false;
      if (p.contains("name") && !string(p["name"], at + ".name", out.first)) return false;
      if (!p.contains("email")) return fail(at, "missing \"email\"");
      return string(p["email"], at + ".email", out.second);
    };
    if (e.contains("organizer")) {
      std::pair<std::string, std::string> who;
      if (!person(e["organizer"], where + ".organizer", who)) return false;
      event.organizer = who;
    }
    if (e.contains("attendees")) {
      if (!e["attendees"].is_array()) return fail(where + ".attendees", "expected a list");
      for (std::size_t i = 0; i < e["attendees"].size(); ++i) {
        std::pair<std::string, std::string> who;
        if (!person(e["attendees"][i], where + ".attendees[" + std::to_string(i) + "]", who))
          return false;
        event.attendees.push_back(who);
      }
    }
    if (e.contains("exdates")) {
      if (!e["exdates"].is_array()) return fail(where + ".exdates", "expected a list");
      for (std::size_t i = 0; i < e["exdates"].size(); ++i) {
        std::string text;
        if (!string(e["exdates"][i], where + ".exdates[" + std::to_string(i) + "]", text))
          return false;
        event.exdates.push_back(text);
      }
    }
    if (auto problem = checkCalendarEvent(event); !problem.empty()) return fail(where, problem);
    return true;
  }

  bool readDate(const json& j, const std::string& key, const std::string& where,
                std::optional<Date>& out) {
    // An absent key leaves the date unset, so seedHome falls back to the clock's start.
    if (!j.contains(key)) return true;
    std::string text;
    if (!string(j[key], where + "." + key, text)) return false;
    out = dateFromISO8601(text);
    if (!out) return fail(where + "." + key, "expected an ISO 8601 date (2024-05-01T09:30:00Z)");
    return true;
  }

 private:
  std::string source_;
};

// Errors raised while applying, as opposed to reading, carry kSimDesktopErrorCannotApply.
Error applyError(const std::string& source, const std::string& what) {
  return makeError(kSimDesktopErrorDomain, kSimDesktopErrorCannotApply, source + ": " + what);
}

// Global frame (origin bottom left of the primary screen, y up) of a frame in
// script coordinates (origin top left of the primary screen, y down).
Rect globalFrame(Rect r, double primaryHeight) {
  // With a primary screen 900 high, the script rect (100, 50, 400, 300) has its top at y 50 and
  // its bottom at y 350, so its global y is 900 - 350 = 550.
  return Rect(r.minX(), primaryHeight - r.maxY(), r.width(), r.height());
}

// The folders of `relative` under `home`, made one by one; an existing
// symbolic link on the way is refused so seeding never writes elsewhere.
Result<std::string> makeFoldersUnderHome(const std::string& home, const fs::path& relative,
                                         const std::string& source,
                                         std::vector<std::string>* made = nullptr) {
  // Walks `relative` one component at a time from home, creating each missing folder with mode
  // 0755 and recording it in made. An existing component must be a real folder; a link or a file
  // fails. Empty and "." components are skipped. Returns the last folder reached, or home itself
  // when `relative` is empty.
  std::string current = home;
  for (auto& part : relative) {
    if (part.empty() || part == ".") continue;
    current += "/" + part.string();
    struct stat st;
    if (lstat(current.c_str(), &st) == 0) {
      if (S_ISLNK(st.st_mode)) return applyError(source, "\"" + current + "\" is a symbolic link");
      if (!S_ISDIR(st.st_mode)) return applyError(source, "\"" + current + "\" is not a folder");
      continue;
    }
    // EEXIST also covers a folder that appears between the lstat and the mkdir.
    if (mkdir(current.c_str(), 0755) != 0 && errno != EEXIST)
      return applyError(source, "cannot create \"" + current + "\": " + std::strerror(errno));
    if (made) made->push_back(current);
  }
  return current;
}

// Failures are ignored, as the file manager's own marks would be on a file
// system without extended attributes.
void markSeeded(const std::string& path, const Marks& marks) {
  if (!marks.tags.empty()) (void)setFileTagNames(path, marks.tags);
  if (marks.label != 0) (void)setFileLabelNumber(path, marks.label);
}

// The object's own modification time, and the creation and added dates the
// desktop keeps beside it.
void dateSeeded(const std::string& path, Date created, Date modified, Date added) {
  // Splits the seconds into whole and nanoseconds: 1700000000.25 gives tv_sec 1700000000 and
  // tv_nsec 250000000.
  const double whole = std::floor(modified.secondsSince1970);
  const struct timespec time {
    static_cast<time_t>(whole), static_cast<long>((modified.secondsSince1970 - whole) * 1e9)
  };
  const struct timespec times[2] = {time, time};
  // Access and modification times both take the modified date. AT_SYMLINK_NOFOLLOW dates a link
  // itself rather than its target.
  utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
  (void)setCreationDateOfItemAtPath(path, created);
  (void)setAddedDateOfItemAtPath(path, added);
}

// Makes folders, then files, then links, all under the home folder, and finally dates every folder
// it created. Existing files and links are left alone, and folder marks apply only to folders that
// were not already there.
Result<void> seedHome(const Desktop& d, const std::string& source) {
  std::string home = homeDirectory();
  if (home.empty()) return applyError(source, "no home folder");
  // What seeding makes without dates of its own is dated at the clock's start.
  const Date start = Date::now();
  std::vector<std::string> madeFolders;
  for (auto& folder : d.folders) {
    const std::string path = (fs::path(home) / folder).lexically_normal().string();
    struct stat st;
    // existed is taken before makeFoldersUnderHome has a chance to create the folder.
    const bool existed = lstat(path.c_str(), &st) == 0;
    auto made = makeFoldersUnderHome(home, fs::path(folder), source, &madeFolders);
    if (!made) return made.error();
    // Only what seeding makes is marked: the user's own folders keep theirs.
    if (auto marks = d.folderMarks.find(folder); marks != d.folderMarks.end() && !existed)
      markSeeded(*made, marks->second);
  }
  for (auto& file : d.files) {
    fs::path relative(file.path);
    auto parent = makeFoldersUnderHome(home, relative.parent_path(), source, &madeFolders);
    if (!parent) return parent.error();
    std::string path = *parent + "/" + relative.filename().string();
    // Existing files are the user's: never replaced.
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    // EEXIST means something is already at the path, whether a file, a folder or a link; it is
    // skipped without an error.
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return applyError(source, "cannot create \"" + path + "\": " + std::strerror(errno));
    }
    // ${HOME} in text contents becomes the home path; picture bytes are written exactly as
    // encoded.
    const std::string contents = file.picture ? file.contents : withHome(file.contents, home);
    std::size_t done = 0;
    while (done < contents.size()) {
      ssize_t n = write(fd, contents.data() + done, contents.size() - done);
      // A failed or zero-length write stops the loop; the size check below then reports it.
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    // ftruncate runs after the contents are written, cutting them or extending the file sparsely
    // to the declared size.
    const bool sized = !file.size || ftruncate(fd, static_cast<off_t>(*file.size)) == 0;
    close(fd);
    if (done != contents.size() || !sized)
      return applyError(source, "cannot write \"" + path + "\"");
    markSeeded(path, file.marks);
    dateSeeded(path, file.created.value_or(start), file.modified.value_or(start),
               file.added.value_or(start));
  }
  for (auto& link : d.links) {
    fs::path relative(link.path);
    auto parent = makeFoldersUnderHome(home, relative.parent_path(), source, &madeFolders);
    if (!parent) return parent.error();
    const std::string path = *parent + "/" + relative.filename().string();
    // symlink fails with EEXIST when anything is already at the path, and that entry is kept.
    if (symlink(link.target.c_str(), path.c_str()) != 0) {
      if (errno == EEXIST) continue;
      return applyError(source, "cannot create \"" + path + "\": " + std::strerror(errno));
    }
    // A link keeps no dates of the desktop's own: only its time is set.
    dateSeeded(path, start, start, start);
  }
  // Last, as filling a folder changes its modification time.
  for (auto& folder : madeFolders) dateSeeded(folder, start, start, start);
  return {};
}

// One Dock tile dictionary holding the label and the file URL of the path.
PlistValue dockTile(const std::string& label, const std::string& path) {
  PlistDictionary fileData{{"_CFURLString", PlistValue(fileURLWithPath(path, true))},
                           {"_CFURLStringType", PlistValue(15)}};
  PlistDictionary tileData{{"file-label", PlistValue(label)},
                           {"file-data", PlistValue(std::move(fileData))}};
  return PlistValue(PlistDictionary{{"tile-data", PlistValue(std::move(tileData))}});
}

// The Dock's preferences file, as the Dock keeps it; an existing one stays.
Result<void> writeDockPreferences(const Desktop& d, const std::string& source) {
  // lstat makes any existing entry at the path, a link included, count as present, and it is kept.
  std::string path = preferencesDirectory() + "/com.apple.dock.plist";
  struct stat st;
  if (lstat(path.c_str(), &st) == 0) return {};
  if (auto made = ensureDirectory(preferencesDirectory()); !made)
    return applyError(source, made.error().description);
  PlistArray apps, others;
  // Application tiles go to persistent-apps. Path tiles go to persistent-others with "~" expanded.
  for (auto& item : d.dock.items) {
    if (!item.bundleIdentifier.empty()) {
      if (item.bundleIdentifier == "com.apple.finder") continue;  // the Dock's fixed first tile
      apps.push_back(dockTile(item.label, item.path));
    } else {
      others.push_back(dockTile(item.label, expandTilde(item.path)));
    }
  }
  // None has no orientation of its own; it is written as bottom, with autohide on.
  const char* orientation = d.dock.side == DockSide::Left    ? "left"
                            : d.dock.side == DockSide::Right ? "right"
                                                             : "bottom";
  PlistDictionary prefs{{"persistent-apps", PlistValue(std::move(apps))},
                        {"persistent-others", PlistValue(std::move(others))},
                        {"orientation", PlistValue(orientation)},
                        {"tilesize", PlistValue(d.dock.size)},
                        {"autohide", PlistValue(d.dock.side == DockSide::None)}};
  if (auto written = writePlistFile(path, PlistValue(std::move(prefs))); !written)
    return applyError(source, written.error().description);
  return {};
}

// Calendars of the desktop file, unless their files are there (a raw one
// seeded through home.files, or the user's own).
Result<void> writeCalendars(const Desktop& d, const std::string& source) {
  // applyDesktop calls this after seedHome, which is what lets a file seeded through home.files
  // take the calendar's place.
  for (const auto& calendar : d.calendars) {
    auto path = childPath(homeDirectory() + "/Library/Calendars", calendar.title + ".ics");
    if (!path) return applyError(source, path.error().description);
    struct stat st;
    if (lstat(path->c_str(), &st) == 0) continue;
    if (auto written = writeCalendarFile(*path, calendar); !written)
      return applyError(source, "calendar \"" + calendar.title + "\": " +
                                    written.error().description);
  }
  return {};
}

// Applies a read Desktop in a fixed order. The first failure returns at once and leaves the
// earlier steps in place.
Result<void> applyDesktop(const Desktop& d, const std::string& source) {
  resetDesktop();
  // Local times (file dates, calendars) go by the desktop's zone and clock.
  setLocalTimeZone(d.timeZone);
  // The real clock starts there too, and runs on.
  if (d.clockStart) {
    const WallTime& w = *d.clockStart;
    // dateFromLocalTime reads the wall time in the zone that was just set.
    const double wall =
        dateFromLocalTime(w.year, w.month, w.day, w.hour, w.minute, w.second).secondsSince1970;
    // A manual clock is set when one is installed; otherwise a RealClock is moved. Any other clock
    // keeps its time.
    if (ManualClock* manual = manualClock())
      manual->setSecondsSince1970(wall);
    else if (auto* real = dynamic_cast<RealClock*>(&clock()))
      real->setSecondsSince1970(wall);
  }
  // resetDesktop has just left the status at 3, so setStatus notifies only when the desktop asks
  // for another status.
  SimCalendar::shared().setStatus(d.calendarAccess);
  SimWorkspace& ws = SimWorkspace::shared();
  SimScreens& screens = SimScreens::shared();

  // The height of the screen at 0,0. read guarantees one when screens are listed, and the default
  // screen is at 0,0 too.
  const double primaryHeight = [&] {
    for (auto& s : d.screens)
      if (s.minX() == 0 && s.minY() == 0) return s.height();
    return d.screens.front().height();
  }();
  std::vector<SimDisplay> displays;
  const std::string home = homeDirectory();
  for (std::size_t i = 0; i < d.screens.size(); ++i) {
    SimDisplay display;
    display.frame = globalFrame(d.screens[i], primaryHeight);
    // Default screens have no extras, so they take index + 1 as their id.
    if (i < d.screenExtras.size()) {
      const ScreenExtra& extra = d.screenExtras[i];
      display.id = extra.id;
      display.modes = extra.modes;
      if (!extra.desktopPicture.empty())
        display.desktopPicture = (fs::path(home) / extra.desktopPicture).lexically_normal().string();
    } else {
      display.id = static_cast<std::uint32_t>(i + 1);
    }
    displays.push_back(std::move(display));
  }
  screens.setDisplays(displays);
  // A Dock set to none reserves size 0.
  screens.setDock(d.dock.side, d.dock.side == DockSide::None ? 0 : d.dock.size, d.dock.screen);
  screens.setDesktopIconsFolder(d.desktopIcons ? (fs::path(home) / "Desktop").string()
                                               : std::string());

  if (d.osVersion) ws.setOperatingSystemVersionString(*d.osVersion);
  if (d.applicationsFolder) ws.setApplicationsFolderPath(*d.applicationsFolder);
  ws.setPreferencePanes(d.preferencePanes);
  ws.setDefaultBrowser(d.defaultBrowser);
  if (d.shortVersion)
    ws.setInfoDictionaryValue("CFBundleShortVersionString", PlistValue(*d.shortVersion));
  if (d.bundleVersion) ws.setInfoDictionaryValue("CFBundleVersion", PlistValue(*d.bundleVersion));
  ws.setAccessibilityTrusted(d.trusted);

  // The desktop exists before the program starts: nothing here is news.
  ws.setNotificationsSuppressed(true);
  // The screen shot items' capture companion, unless the desktop leaves it out
  // or declares its own.
  const bool declaresCompanion = std::any_of(d.apps.begin(), d.apps.end(), [](const AppEntry& a) {
    return a.installed.bundleIdentifier == kCaptureCompanionBundleIdentifier;
  });
  // The companion is installed only when the desktop wants it and does not list it among its own
  // applications.
  if (d.captureCompanion && !declaresCompanion) installCaptureCompanion();
  // Every application is installed before any is launched.
  for (auto& app : d.apps) {
    ws.addInstalledApplication(app.installed);
    if (!app.menus.empty())
      SimApplicationMenus::shared().setMenus(app.installed.bundleIdentifier, app.menus);
  }
  for (auto& app : d.apps) {
    if (!app.running) continue;
    // A launch failure turns notifications back on before returning.
    auto launched = ws.launch(app.installed.bundleIdentifier, false, app.hidden);
    if (!launched) {
      ws.setNotificationsSuppressed(false);
      return applyError(source, launched.error().description);
    }
    for (auto& window : app.windows) {
      auto number = ws.addWindow(app.installed.bundleIdentifier, window.title,
                                 globalFrame(window.frame, primaryHeight), window.tabs);
      // A window that addWindow refuses is skipped without an error.
      if (!number) continue;
      SimWindowServer::shared().setWindowMinimized(*number, window.minimized);
      SimWindowServer::shared().setWindowClosable(*number, window.closable);
    }
  }
  // The result is ignored; read has already checked that the front app is running and shown.
  if (d.front) (void)ws.activate(*d.front);
  if (d.recentApplications) ws.setRecentApplications(*d.recentApplications);
  ws.setNotificationsSuppressed(false);

  // The workspace gets tiles with "~" expanded; writeDockPreferences expands path tiles by itself.
  std::vector<DockItem> tiles = d.dock.items;
  for (auto& tile : tiles) tile.path = expandTilde(tile.path);
  ws.setDockItems(std::move(tiles));
  // Only a desktop that listed dock items writes the Dock's preferences file.
  if (d.dock.hasItems)
    if (auto written = writeDockPreferences(d, source); !written) return written;
  ws.startDock();
  // Seeding runs after the Dock and before the favourites, calendars, pasteboard and recent
  // documents that follow.
  if (auto seeded = seedHome(d, source); !seeded) return seeded;
  if (d.volumes) SimVolumes::shared().setVolumes(*d.volumes);
  if (d.favorites) {
    std::vector<std::string> lines;
    for (const auto& favorite : *d.favorites) {
      // Splits the line built by readFavorites: the path before the first newline, the label after
      // it.
      const auto split = favorite.find('\n');
      lines.push_back(
          sidebarBookmarkLine(expandTilde(favorite.substr(0, split)),
                              split == std::string::npos ? "" : favorite.substr(split + 1)));
    }
    if (auto written = seedSidebarBookmarks(lines); !written)
      return applyError(source,
                        "cannot write the sidebar's favourites: " + written.error().description);
  }
  // Runs after seedHome, so a calendar file seeded there is kept.
  if (auto written = writeCalendars(d, source); !written) return written;
  if (d.pasteboard) {
    // Cleared even for an empty list, which leaves the pasteboard empty.
    auto board = Pasteboard::general();
    board->clearContents();
    std::vector<std::shared_ptr<PasteboardWriting>> writers;
    for (const auto& item : *d.pasteboard) writers.push_back(std::make_shared<FlavourWriter>(item));
    if (!writers.empty() && !board->writeObjects(writers))
      return applyError(source, "cannot write the pasteboard");
  }
  if (d.recentDocuments) {
    std::vector<std::string> paths;
    // The relative paths from read are joined to the home folder here.
    for (auto& path : *d.recentDocuments) paths.push_back(homeDirectory() + "/" + path);
    if (auto written = seedRecentDocuments(paths); !written)
      return applyError(source,
                        "cannot write the recent documents: " + written.error().description);
  }
  if (d.cloudService)
    if (auto declared = SimCloudService::shared().declare(*d.cloudService); !declared)
      return applyError(source, "cannot declare the cloud service: " + declared.error().description);
  {
    std::map<std::string, SimSiteServer::Site> sites;
    // site is taken by value, so its folder becomes absolute without changing d.
    for (auto [host, site] : d.sites) {
      site.folder = homeDirectory() + "/" + site.folder;
      sites[host] = site;
    }
    SimRenderer::shared().declare(d.renderer, std::move(sites));
  }
  SimEventPipeline& input = SimEventPipeline::shared();
  input.setSymbolicHotKeys(d.systemShortcuts);
  // The combination of each enabled system shortcut is marked as held elsewhere.
  for (auto& shortcut : d.systemShortcuts)
    if (shortcut.enabled) input.setHotKeyHeldElsewhere(shortcut.keyCode, shortcut.modifiers, true);
  input.setKeyboardLayout(d.layout);
  SimSpeech::shared().setStartupDelay(d.speechStartupDelay);
  SimSpeech::shared().setSystemOutputVolume(d.volume);
  // Written only when a writer exists; read has already refused hot keys without one.
  if (!d.hotKeys.empty() && hotKeysWriter())
    if (auto written = hotKeysWriter()(d.hotKeys); !written)
      return applyError(source, "cannot write the hot keys: " + written.error().description);
  // Written only when the handler has a write function; an empty settings object writes nothing.
  if (!d.settings.empty() && settingsHandler().write)
    if (auto written = settingsHandler().write(d.settings); !written)
      return applyError(source, "cannot write the settings: " + written.error().description);
  return {};
}

}  // namespace

// applyDesktop calls this first, so every load starts from the same reset state, with the zone
// back at UTC and delivered notifications and the delegate cleared.
void resetDesktop() {
  SimScreens::shared().reset();
  SimWindowServer::shared().reset();
  SimWorkspace::shared().reset();
  SimEvents::shared().clear();
  SimApplicationMenus::shared().reset();
  SimAppTexts::shared().reset();
  SimSpeech::shared().reset();
  SimVolumes::shared().reset();
  SimCalendar::shared().reset();
  setLocalTimeZone("UTC");
  SimCloudService::shared().reset();
  SimScreenCapture::shared().reset();
  SimRenderer::shared().reset();
  UserNotificationCenter::defaultCenter().removeAllDeliveredNotifications();
  UserNotificationCenter::defaultCenter().setDelegate(nullptr);
}

// Must be set before loadDesktop for "settings" to be accepted.
void setDesktopSettingsHandler(DesktopSettingsHandler handler) {
  settingsHandler() = std::move(handler);
}

// Must be set before loadDesktop for "hotKeys" to be accepted.
void setDesktopHotKeysWriter(DesktopHotKeysWriter writer) {
  hotKeysWriter() = std::move(writer);
}

// Syntax errors report the byte offset. Other JSON exceptions, while parsing or while reading
// (such as a wrong type met by get), become errors with the library's prefix removed.
Result<void> loadDesktop(const std::string& jsonText, const std::string& sourceName) {
  // Every failure of the JSON reader is one error: a number out of range
  // ("1e400") is as bad as a syntax error.
  auto readerText = [](const json::exception& e) {
    // nlohmann messages begin with "[json.exception.KIND.ID] ", and that prefix is cut:
    // "[json.exception.type_error.302] type must be string" keeps "type must be string".
    std::string what = e.what();
    if (what.starts_with("[json.exception"))
      if (auto close = what.find("] "); close != std::string::npos) what = what.substr(close + 2);
    return what;
  };
  json root;
  try {
    root = json::parse(jsonText);
  } catch (const json::parse_error& e) {
    return makeError(
        kSimDesktopErrorDomain, kSimDesktopErrorInvalidJSON,
        sourceName + ": invalid JSON at byte " + std::to_string(e.byte) + ": " + readerText(e));
  } catch (const json::exception& e) {
    return makeError(kSimDesktopErrorDomain, kSimDesktopErrorInvalidJSON,
                     sourceName + ": invalid JSON: " + readerText(e));
  }
  Desktop desktop;
  Reader reader(sourceName);
  try {
    // read returns false only after fail has set error, so the dereference holds a value.
    if (!reader.read(root, desktop)) return *reader.error;
  } catch (const json::exception& e) {
    return makeError(kSimDesktopErrorDomain, kSimDesktopErrorInvalidValue,
                     sourceName + ": " + readerText(e));
  }
  // Reading is complete before anything is applied.
  return applyDesktop(desktop, sourceName);
}

Result<void> loadDesktopFile(const std::string& path) {
  // Read failures use the unreadable code and name the path as the source.
  auto text = readFileContents(path);
  if (!text)
    return makeError(kSimDesktopErrorDomain, kSimDesktopErrorUnreadable,
                     path + ": cannot read: " + text.error().description);
  return loadDesktop(*text, path);
}

}  // namespace platform::sim
