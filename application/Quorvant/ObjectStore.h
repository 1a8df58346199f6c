#pragma once
// The keyed object store: one property-list file per key in the application's
// data folder, with dictionaries of older versions still read (and deleted)
// from the preferences folder.
#include <optional>
#include <string>

#include "platform/Error.h"
#include "platform/PropertyList.h"

class ObjectStore {
 public:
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
  std::string basePath_;  // worked out on first use
};
