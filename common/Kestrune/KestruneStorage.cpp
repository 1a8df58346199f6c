#include "common/Kestrune/KestruneStorage.h"

#include <cerrno>
#include <filesystem>
#include <functional>

#include "platform/Log.h"
#include "platform/NeverDestroyed.h"
#include "platform/Paths.h"

namespace {

enum class FileState { Read, Missing, Malformed, Unreadable };

struct ReadResult {
  platform::PlistDictionary dictionary;
  FileState state = FileState::Read;
  std::string problem;
};

// What tells one version of the file from another: any write, in place or
// by replacing the file, changes the change time or the file itself.
// The file is read on every access, but parsed again only when it changed:
// binding many identifiers reads it once per identifier.
struct Parsed {
  std::string path;
  platform::FileVersion version;
  platform::PlistDictionary dictionary;
};

Parsed& lastParsed() {
  static platform::NeverDestroyed<Parsed> parsed;
  return parsed.get();
}

ReadResult readFile(const std::string& path) {
  ReadResult result;
  const auto before = platform::fileVersionOf(path);
  Parsed& cached = lastParsed();
  if (before && cached.path == path && cached.version == *before) {
    result.dictionary = cached.dictionary;
    return result;
  }
  auto read = platform::readPlistDictionaryFile(path);
  if (read) {
    result.dictionary = std::move(*read);
    // Kept only when nobody wrote while it was read.
    if (const auto after = platform::fileVersionOf(path); before && after && *before == *after)
      cached = Parsed{path, *after, result.dictionary};
  } else if (platform::isMalformedFileError(read.error())) {
    result.state = FileState::Malformed;
    result.problem = read.error().description;
  } else if (read.error().code == ENOENT) {
    result.state = FileState::Missing;
  } else {
    result.state = FileState::Unreadable;
    result.problem = read.error().description;
  }
  return result;
}

// The whole dictionary with one change, back to the file.
void change(const std::string& path,
            const std::function<void(platform::PlistDictionary&)>& changeEntry) {
  ReadResult read = readFile(path);
  if (read.state == FileState::Unreadable) {
    // Its hot keys may still be there: never written over.
    platform::systemLog(platform::LogLevel::Error,
                        "Not saving hot keys over the unreadable file: " + read.problem);
    return;
  }
  if (read.state == FileState::Malformed) {
    auto aside = platform::keepFileAside(path);
    if (!aside && aside.error().code != ENOENT) {
      platform::systemLog(platform::LogLevel::Error,
                          "Cannot save hot keys: " + aside.error().description);
      return;
    }
    if (aside)
      platform::systemLog(platform::LogLevel::Notice, "Malformed hot keys kept as " + *aside);
  }
  changeEntry(read.dictionary);
  auto saved = platform::ensureDirectory(std::filesystem::path(path).parent_path().string());
  if (saved)
    saved = platform::writePlistFile(path, platform::PlistValue(std::move(read.dictionary)));
  if (!saved)
    platform::systemLog(platform::LogLevel::Error,
                        "Cannot save hot keys: " + saved.error().description);
}

}  // namespace

KestruneStorage& KestruneStorage::sharedStorage() {
  static platform::NeverDestroyed<KestruneStorage> storage;
  return storage.get();
}

std::string KestruneStorage::storageFilePath() const {
  return platform::expandTilde(kKestruneStorageFilePath);
}

platform::PlistDictionary KestruneStorage::storage() const {
  ReadResult read = readFile(storageFilePath());
  if (read.state == FileState::Malformed || read.state == FileState::Unreadable)
    platform::systemLog(platform::LogLevel::Notice, "Ignoring the hot keys file: " + read.problem);
  return std::move(read.dictionary);
}

std::optional<platform::PlistValue> KestruneStorage::objectForKey(const std::string& key) const {
  platform::PlistDictionary all = storage();
  auto it = all.find(key);
  if (it == all.end()) return std::nullopt;
  return std::move(it->second);
}

std::optional<platform::PlistData> KestruneStorage::dataForKey(const std::string& key) const {
  auto value = objectForKey(key);
  if (!value || !value->data()) return std::nullopt;
  return *value->data();
}

void KestruneStorage::setObject(const std::optional<platform::PlistValue>& value,
                                const std::string& forKey) {
  change(storageFilePath(), [&](platform::PlistDictionary& all) {
    if (value)
      all[forKey] = *value;
    else
      all.erase(forKey);
  });
}

void KestruneStorage::removeObjectForKey(const std::string& key) {
  change(storageFilePath(), [&](platform::PlistDictionary& all) { all.erase(key); });
}

std::vector<std::string> KestruneStorage::allKeys() const {
  std::vector<std::string> keys;
  for (const auto& [key, value] : storage()) keys.push_back(key);
  return keys;
}
