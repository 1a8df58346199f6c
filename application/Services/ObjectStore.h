#pragma once
// The keyed object store: one property-list file per key in the application's
// data folder, with dictionaries of older versions still read (and deleted)
// from the preferences folder.
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <tuple>

#include "platform/Error.h"
#include "platform/PropertyList.h"

// What one entry may hold, for its reader and its writer alike: a save that
// could not be read back fails instead, leaving the entry as it was.
inline constexpr std::size_t kMaximumStoredObjectSize = 256u << 20;

class ObjectStore {
 public:
  explicit ObjectStore(std::size_t maximumObjectSize = kMaximumStoredObjectSize)
      : maximumObjectSize_(maximumObjectSize) {}

  // Entries hold the user's own data (clipboard contents among them): each
  // is written readable by the owner alone (0600). A save never replaces an
  // entry that exists but does not read back as what is being saved: that
  // one is first kept aside as "KEY.damaged".
  bool saveArray(const platform::PlistArray& array, const std::string& forKey);
  std::optional<platform::PlistArray> loadArrayForKey(const std::string& key);
  void deleteArrayForKey(const std::string& key);
  bool saveDictionary(const platform::PlistDictionary& dictionary, const std::string& forKey);
  std::optional<platform::PlistDictionary> loadDictionaryForKey(const std::string& key);
  void deleteDictionaryForKey(const std::string& key);
  // Paths of a key; an error for a key that could leave the store's folder.
  platform::Result<std::string> savedObjectPathWithKey(const std::string& key);
  platform::Result<std::string> savedDictionaryLegacyPathWithKey(const std::string& key) const;

 private:
  bool save(const platform::PlistValue& value, const std::string& key);
  // Marks whatever lies at the key's data file damaged unless it reads back
  // as a value of that kind, so the write keeps it aside first.
  void markUnreadableEntry(const std::string& path, platform::PlistValue::Type kind,
                           const std::string& key);

  platform::Result<platform::PlistValue> readEntry(const std::string& path) const;

  std::size_t maximumObjectSize_;
  std::string basePath_;  // worked out on first use
  // Which file an entry was when this store last read or wrote it as a
  // dictionary or an array: still that file, it is known good and a save need
  // not read it first; replaced or changed since (by another program, a
  // restored backup), it is read again.
  struct FileStamp {
    std::uint64_t device = 0, inode = 0, size = 0;
    std::int64_t modified = 0;  // nanoseconds
    bool operator==(const FileStamp&) const = default;
  };
  static std::optional<FileStamp> stampOf(const std::string& path);
  void remember(const std::string& key, platform::PlistValue::Type kind, const std::string& path);
  std::map<std::pair<std::string, platform::PlistValue::Type>, FileStamp> verified_;
};
