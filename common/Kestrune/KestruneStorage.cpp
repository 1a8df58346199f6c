#include "common/Kestrune/KestruneStorage.h"

#include <cerrno>
#include <functional>

#include "platform/Log.h"
#include "platform/NeverDestroyed.h"
#include "platform/Paths.h"
#include "platform/StoredFile.h"

namespace {

const std::string kHotKeysStoreName = "hot keys";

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
  auto read = platform::readStoredDictionary(path, kHotKeysStoreName);
  if (read) {
    result.dictionary = std::move(*read);
    // Kept only when nobody wrote while it was read.
    if (const auto after = platform::fileVersionOf(path); before && after && *before == *after)
      cached = Parsed{path, *after, result.dictionary};
  } else if (platform::isStoredFileMarkedDamaged(path)) {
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
  // A damaged file is kept aside before the write; an unreadable one, whose
  // hot keys may still be there, is never written over.
  if (read.state == FileState::Unreadable) return;
  changeEntry(read.dictionary);
  (void)platform::writeStoredPlist(path, kHotKeysStoreName,
                                   platform::PlistValue(std::move(read.dictionary)));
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
  // A file that cannot be used reads as empty; the read logged it.
  ReadResult read = readFile(storageFilePath());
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
