/*
 * Stores one property list per key as a file in the data folder, reading at most
 * maximumObjectSize_ bytes of it back. Loads that find a file of the wrong kind, or one that does
 * not parse, mark it damaged. A save first runs markUnreadableEntry on the existing file and then
 * writes with writeStoredFile. verified_ holds the device, inode, size and modification time of
 * each file as last read or written as one kind. While those are unchanged, later saves skip
 * rereading the file. Dictionaries fall back to the legacy preferences path.
 */
#include "Services/ObjectStore.h"

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>

#include "platform/FileManager.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/StoredFile.h"

namespace {
// Keys come from item identifiers, which outside data can carry: a key is one
// file name inside the folder, never a path.
const std::string kObjectStoreName = "object store entry";

platform::Result<std::string> storePath(const std::string& folder, const std::string& key) {
  return platform::childPath(folder, key);
}

// An entry that is there but cannot be used says so once in the log; the
// next save keeps it aside.
void noteUnusable(const std::string& path, const platform::Result<platform::PlistValue>& value,
                  const char* wanted) {
  // The file parsed but holds the wrong kind of value, so it is marked with the kind that was
  // wanted.
  if (value) {
    platform::markStoredFileDamaged(path, kObjectStoreName, std::string("it holds no ") + wanted);
    return;
  }
  const long code = value.error().code;
  // A missing file or a refused permission is left unmarked; any other read or parse error is
  // marked with its description.
  if (code == ENOENT || code == EACCES || code == EPERM) return;
  platform::markStoredFileDamaged(path, kObjectStoreName, value.error().description);
}

}  // namespace

platform::Result<platform::PlistValue> ObjectStore::readEntry(const std::string& path) const {
  auto contents = platform::readFileContents(path, maximumObjectSize_);
  if (!contents) return contents.error();
  return platform::plistFromBytes(contents->data(), contents->size());
}

platform::Result<std::string> ObjectStore::savedObjectPathWithKey(const std::string& key) {
  // The folder is worked out once and cached. The result of ensureDirectory is ignored, so a
  // folder that could not be made shows up only when the write fails.
  if (basePath_.empty()) {
    basePath_ = platform::applicationSupportDirectory() + "/Quorvant/Data";
    (void)platform::ensureDirectory(basePath_);
  }
  return storePath(basePath_, key);
}

platform::Result<std::string> ObjectStore::savedDictionaryLegacyPathWithKey(
    const std::string& key) const {
  // The childPath result serves only to reject a key; the path returned is built separately from
  // the tilde form.
  auto checked = storePath(platform::preferencesDirectory(), key);
  if (!checked) return checked.error();
  return platform::expandTilde("~/Library/Preferences/com.velmora.quorvant." + key);
}

std::optional<ObjectStore::FileStamp> ObjectStore::stampOf(const std::string& path) {
  struct stat st {};
  // lstat stamps a link itself rather than its target. Anything that cannot be stat'ed gives no
  // stamp.
  if (::lstat(path.c_str(), &st) != 0) return std::nullopt;
  // The time becomes a single count of nanoseconds: 2 s and 5 ns give 2,000,000,005.
  return FileStamp{
      static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
      static_cast<std::uint64_t>(st.st_size),
      static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec};
}

void ObjectStore::remember(const std::string& key, platform::PlistValue::Type kind,
                           const std::string& path) {
  // With no stamp, the cached one is dropped, so the next save reads the file again.
  if (auto stamp = stampOf(path))
    verified_[{key, kind}] = *stamp;
  else
    verified_.erase({key, kind});
}

void ObjectStore::markUnreadableEntry(const std::string& path, platform::PlistValue::Type kind,
                                      const std::string& key) {
  // Its reader could not use all it held (a named clipboard's payloads).
  if (platform::isStoredFileMarkedDamaged(path)) return;
  auto known = verified_.find({key, kind});
  // The stamp matches what this store last read or wrote as this kind, so the file is taken as
  // good without reading it.
  if (known != verified_.end() && stampOf(path) == known->second) return;
  // Nothing there (a dangling link counts as something): nothing to mark.
  if (!platform::itemAttributesAtPath(path, 0)) return;
  auto value = readEntry(path);
  // It reads back as the kind being saved and is left alone. Anything else is marked, so the write
  // keeps it aside.
  if (value && value->type() == kind) return;
  platform::markStoredFileDamaged(path, kObjectStoreName,
                                  value ? "it holds another kind of value"
                                        : value.error().description);
}

bool ObjectStore::save(const platform::PlistValue& value, const std::string& key) {
  auto path = savedObjectPathWithKey(key);
  if (!path) return false;
  auto xml = platform::plistToXML(value);
  if (!xml) return false;
  // The write keeps a marked entry aside first, unless the reader would
  // refuse what is to replace it: then nothing moves.
  markUnreadableEntry(*path, value.type(), key);
  if (!platform::writeStoredFile(*path, kObjectStoreName, xml->data(), xml->size(), true,
                                 maximumObjectSize_, platform::TooLargeReport::Caller))
    return false;
  // The file now holds only this kind, so any stamp for the other kind is dropped. For example,
  // saving a dictionary under a key erases that key's Array stamp.
  verified_.erase({key, value.type() == platform::PlistValue::Type::Array
                            ? platform::PlistValue::Type::Dictionary
                            : platform::PlistValue::Type::Array});
  remember(key, value.type(), *path);
  return true;
}

bool ObjectStore::saveArray(const platform::PlistArray& array, const std::string& forKey) {
  return save(platform::PlistValue(array), forKey);
}

std::optional<platform::PlistArray> ObjectStore::loadArrayForKey(const std::string& key) {
  auto path = savedObjectPathWithKey(key);
  if (!path) return std::nullopt;
  auto value = readEntry(*path);
  if (!value || !value->isArray()) {
    noteUnusable(*path, value, "list");
    return std::nullopt;
  }
  remember(key, platform::PlistValue::Type::Array, *path);
  return std::move(*value->array());
}

void ObjectStore::deleteArrayForKey(const std::string& key) {
  auto path = savedObjectPathWithKey(key);
  std::error_code ec;
  // Remove errors are swallowed by ec. The stamp is dropped whether or not a file went away.
  if (path) std::filesystem::remove(*path, ec);
  verified_.erase({key, platform::PlistValue::Type::Array});
}

bool ObjectStore::saveDictionary(const platform::PlistDictionary& dictionary,
                                 const std::string& forKey) {
  return save(platform::PlistValue(dictionary), forKey);
}

std::optional<platform::PlistDictionary> ObjectStore::loadDictionaryForKey(const std::string& key) {
  auto path = savedObjectPathWithKey(key);
  if (!path) return std::nullopt;
  auto value = readEntry(*path);
  if (value && value->isDictionary()) {
    remember(key, platform::PlistValue::Type::Dictionary, *path);
    return std::move(*value->dictionary());
  }
  noteUnusable(*path, value, "dictionary");
  // The legacy file is tried only after the current one failed. What is read there is neither
  // remembered nor marked.
  auto legacy = savedDictionaryLegacyPathWithKey(key);
  if (!legacy) return std::nullopt;
  value = readEntry(*legacy);
  if (value && value->isDictionary()) return std::move(*value->dictionary());
  return std::nullopt;
}

void ObjectStore::deleteDictionaryForKey(const std::string& key) {
  std::error_code ec;
  // Both the legacy file and the current file are removed, and either may be missing.
  if (auto legacy = savedDictionaryLegacyPathWithKey(key)) std::filesystem::remove(*legacy, ec);
  if (auto path = savedObjectPathWithKey(key)) std::filesystem::remove(*path, ec);
  verified_.erase({key, platform::PlistValue::Type::Dictionary});
}
