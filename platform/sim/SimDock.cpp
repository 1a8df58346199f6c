// The simulated Dock's tiles as its preferences file keeps them, and the
// user's edits of them.
#include <filesystem>

#include "platform/FileURL.h"
#include "platform/Paths.h"
#include "platform/PropertyList.h"
#include "platform/sim/SimWorkspace.h"

namespace platform::sim {

namespace {

// The two tile arrays of the Dock preferences: applications go under persistent-apps, files and
// folders under persistent-others, as addDockTile chooses.
const std::string kApps = "persistent-apps";
const std::string kOthers = "persistent-others";

// Built again on each call from preferencesDirectory(), so it follows whatever that returns at the
// time.
std::string dockFilePath() {
  return preferencesDirectory() + "/com.apple.dock.plist";
}

// Reads the path from tile-data, then file-data, then _CFURLString, and gives nullopt when any
// level is missing or not a dictionary, the URL is not a string, or the path comes out empty. A
// string starting with "/" is used as a plain path and anything else goes through pathOfFileURL.
// Trailing slashes are stripped but a lone "/" is kept, so "/Users/me/Docs/" and "/Users/me/Docs"
// compare equal.
std::optional<std::string> pathOfTile(const PlistValue& tile, std::string* label = nullptr) {
  const PlistDictionary* d = tile.dictionary();
  const PlistValue* data = d ? find(*d, "tile-data") : nullptr;
  if (!data || !data->dictionary()) return std::nullopt;
  const PlistValue* name = find(*data->dictionary(), "file-label");
  const PlistValue* file = find(*data->dictionary(), "file-data");
  const PlistValue* url =
      file && file->dictionary() ? find(*file->dictionary(), "_CFURLString") : nullptr;
  if (!url || !url->string()) return std::nullopt;
  std::optional<std::string> path = url->string()->starts_with("/")
                                        ? std::optional<std::string>(*url->string())
                                        : pathOfFileURL(*url->string());
  if (!path || path->empty()) return std::nullopt;
  while (path->size() > 1 && path->back() == '/') path->pop_back();
  // The label falls back to the path's last component when file-label is missing or not a string.
  if (label)
    *label =
        name && name->string() ? *name->string() : std::filesystem::path(*path).filename().string();
  return path;
}

// Builds only the fields that pathOfTile reads back. `folder` tells fileURLWithPath whether the
// URL names a folder.
PlistValue tileFor(const std::string& label, const std::string& path, bool folder) {
  return PlistValue(PlistDictionary{
      {"tile-data",
       PlistValue(PlistDictionary{
           {"file-label", PlistValue(label)},
           {"file-data",
            PlistValue(PlistDictionary{{"_CFURLString", PlistValue(fileURLWithPath(path, folder))},
                                       {"_CFURLStringType", PlistValue(15)}})}})}});
}

}  // namespace

// Gives nullopt when the file cannot be read, so callers keep the current items. Otherwise the
// first current Finder item leads, because the file has no tile for it. The apps tiles follow and
// then the others tiles, each in file order. Tiles without a readable path are dropped, and
// bundleIdentifier is set only when an installed application sits at the path.
std::optional<std::vector<DockItem>> SimWorkspace::dockItemsOfPreferences() const {
  auto prefs = readPlistDictionaryFile(dockFilePath());
  if (!prefs) return std::nullopt;
  std::vector<DockItem> items;
  for (auto& item : dockItems())
    if (item.bundleIdentifier == "com.apple.finder") {
      items.push_back(item);
      break;
    }
  for (const std::string& key : {kApps, kOthers}) {
    const PlistValue* tiles = find(*prefs, key);
    if (!tiles || !tiles->array()) continue;
    for (const auto& tile : *tiles->array()) {
      DockItem item;
      auto path = pathOfTile(tile, &item.label);
      if (!path) continue;
      item.path = *path;
      if (auto app = installedApplicationAtPath(*path))
        item.bundleIdentifier = app->bundleIdentifier;
      items.push_back(std::move(item));
    }
  }
  // Applications keep their badges as their tiles come and go.
  for (auto& item : items)
    for (auto& old : dockItems())
      if (old.path == item.path && !old.badge.empty()) item.badge = old.badge;
  return items;
}

Result<void> SimWorkspace::addDockTile(const std::string& bundleIdentifier,
                                       const std::string& path) {
  std::string tilePath = path, label;
  // Stays true for applications, so a bundle is always written as a folder URL.
  bool folder = true;
  if (!bundleIdentifier.empty()) {
    auto app = installedApplication(bundleIdentifier);
    if (!app)
      return makeError(kWorkspaceErrorDomain, kWorkspaceErrorApplicationNotFound,
                       "no application with identifier \"" + bundleIdentifier + "\" is installed");
    tilePath = app->bundlePath;
    label = app->name;
  } else {
    std::error_code ec;
    if (!std::filesystem::exists(path, ec))
      return makeError(kWorkspaceErrorDomain, kWorkspaceErrorFileNotFound,
                       "nothing at \"" + path + "\"");
    // A failing check leaves ec set and gives false, so the tile gets a plain file URL.
    folder = std::filesystem::is_directory(path, ec);
    label = std::filesystem::path(path).filename().string();
  }
  PlistDictionary prefs;
  // A missing file (ENOENT) starts from an empty dictionary; any other read error returns before
  // anything is written.
  if (auto read = readPlistDictionaryFile(dockFilePath()))
    prefs = std::move(*read);
  else if (read.error().code != ENOENT)
    return read.error();
  const std::string& key = bundleIdentifier.empty() ? kOthers : kApps;
  PlistArray tiles;
  // A value under the key that is not an array is replaced by a one-tile array. The new tile is
  // appended even if a tile for that path already exists.
  if (const PlistValue* existing = find(prefs, key); existing && existing->array())
    tiles = *existing->array();
  tiles.push_back(tileFor(label, tilePath, folder));
  prefs.insert_or_assign(key, PlistValue(std::move(tiles)));
  if (auto made = ensureDirectory(preferencesDirectory()); !made) return made;
  if (auto written = writePlistFile(dockFilePath(), PlistValue(std::move(prefs))); !written)
    return written;
  // The workspace's items are refreshed only when the written file reads back. If it does not, the
  // call still succeeds.
  if (auto items = dockItemsOfPreferences()) setDockItems(std::move(*items));
  return {};
}

// Unlike addDockTile, a missing preferences file is an error here.
Result<void> SimWorkspace::removeDockTile(const std::string& bundleIdentifier,
                                          const std::string& path) {
  std::string tilePath = path;
  if (!bundleIdentifier.empty()) {
    auto app = installedApplication(bundleIdentifier);
    if (!app)
      return makeError(kWorkspaceErrorDomain, kWorkspaceErrorApplicationNotFound,
                       "no application with identifier \"" + bundleIdentifier + "\" is installed");
    tilePath = app->bundlePath;
  }
  while (tilePath.size() > 1 && tilePath.back() == '/') tilePath.pop_back();
  auto prefs = readPlistDictionaryFile(dockFilePath());
  if (!prefs) return prefs.error();
  bool removed = false;
  for (const std::string& key : {kApps, kOthers}) {
    const PlistValue* existing = find(*prefs, key);
    if (!existing || !existing->array()) continue;
    PlistArray kept;
    for (const auto& tile : *existing->array()) {
      // A tile whose path cannot be read yields nullopt, never equals the target, and is kept.
      if (pathOfTile(tile) == tilePath) {
        removed = true;
        continue;
      }
      kept.push_back(tile);
    }
    // Each array present is rewritten, even when nothing left it.
    prefs->insert_or_assign(key, PlistValue(std::move(kept)));
  }
  // The file is left untouched when no tile matched in either array.
  if (!removed)
    return makeError(kWorkspaceErrorDomain, kWorkspaceErrorFileNotFound,
                     "the Dock has no tile for \"" + tilePath + "\"");
  if (auto written = writePlistFile(dockFilePath(), PlistValue(std::move(*prefs))); !written)
    return written;
  if (auto items = dockItemsOfPreferences()) setDockItems(std::move(*items));
  return {};
}

}  // namespace platform::sim
