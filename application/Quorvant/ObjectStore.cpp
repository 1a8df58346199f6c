/*
 * Maps keys to property-list files and reads, writes and removes arrays and dictionaries there.
 * Every path goes through storePath, so a key that childPath rejects turns into an error, and the
 * operation then gives false or nothing, or does nothing. Dictionaries fall back to a file in the
 * preferences folder when the data folder has no usable one, and deleting a dictionary removes
 * both files.
 */
#include "Quorvant/ObjectStore.h"

#include <filesystem>

#include "platform/Paths.h"

namespace {
// Keys come from item identifiers, which outside data can carry: a key is one
// file name inside the folder, never a path.
platform::Result<std::string> storePath(const std::string& folder, const std::string& key) {
  return platform::childPath(folder, key);
}
}  // namespace

platform::Result<std::string> ObjectStore::savedObjectPathWithKey(const std::string& key) {
  // Built and created on the first call only; later calls reuse basePath_.
  if (basePath_.empty()) {
    basePath_ = platform::applicationSupportDirectory() + "/Quorvant/Data";
    (void)platform::ensureDirectory(basePath_);
  }
  return storePath(basePath_, key);
}

platform::Result<std::string> ObjectStore::savedDictionaryLegacyPathWithKey(
    const std::string& key) const {
  // The key is checked as a child of the preferences folder only to reject it; the path returned
  // is a different one, the key appended to a fixed file-name prefix.
  auto checked = storePath(platform::preferencesDirectory(), key);
  if (!checked) return checked.error();
  return platform::expandTilde("~/Library/Preferences/com.velmora.quorvant." + key);
}

bool ObjectStore::saveArray(const platform::PlistArray& array, const std::string& forKey) {
  auto path = savedObjectPathWithKey(forKey);
  return path && platform::writePlistFile(*path, platform::PlistValue(array)).ok();
}

std::optional<platform::PlistArray> ObjectStore::loadArrayForKey(const std::string& key) {
  auto path = savedObjectPathWithKey(key);
  if (!path) return std::nullopt;
  auto value = platform::readPlistFile(*path);
  // A missing, unreadable or non-array file gives nothing; arrays have no older location to fall
  // back to.
  if (!value || !value->isArray()) return std::nullopt;
  return *value->array();
}

void ObjectStore::deleteArrayForKey(const std::string& key) {
  auto path = savedObjectPathWithKey(key);
  std::error_code ec;
  // The error_code form of remove does not throw, so a missing file is simply ignored.
  if (path) std::filesystem::remove(*path, ec);
}

bool ObjectStore::saveDictionary(const platform::PlistDictionary& dictionary,
                                 const std::string& forKey) {
  auto path = savedObjectPathWithKey(forKey);
  return path && platform::writePlistFile(*path, platform::PlistValue(dictionary)).ok();
}

std::optional<platform::PlistDictionary> ObjectStore::loadDictionaryForKey(const std::string& key) {
  auto path = savedObjectPathWithKey(key);
  if (!path) return std::nullopt;
  auto value = platform::readPlistFile(*path);
  // The data folder wins: the older file is read only when the new one is missing or not a
  // dictionary. A key rejected for the data folder returns before the older location is tried.
  if (value && value->isDictionary()) return *value->dictionary();
  auto legacy = savedDictionaryLegacyPathWithKey(key);
  if (!legacy) return std::nullopt;
  value = platform::readPlistFile(*legacy);
  if (value && value->isDictionary()) return *value->dictionary();
  return std::nullopt;
}

void ObjectStore::deleteDictionaryForKey(const std::string& key) {
  std::error_code ec;
  // Both locations go, so an older file cannot come back through loadDictionaryForKey's fallback.
  if (auto legacy = savedDictionaryLegacyPathWithKey(key)) std::filesystem::remove(*legacy, ec);
  if (auto path = savedObjectPathWithKey(key)) std::filesystem::remove(*path, ec);
}
