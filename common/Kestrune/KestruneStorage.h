#pragma once
// The hot keys file: a property list whose top-level dictionary maps each
// hot key identifier to the keyed archive of its shortcut. Read whole on
// every access (nothing is cached, so any writer's change is seen at once)
// and written whole, atomically, as XML after every change.
//
// A file that holds no usable property list (or is no regular file, or too
// large) reads as empty and is kept aside (NAME.damaged, NAME.damaged-2, ...)
// before the first write, so the hot keys it may still hold are not lost;
// one that cannot be read at all (no permission) is never written over.
#include <optional>
#include <string>
#include <vector>

#include "platform/NeverDestroyed.h"
#include "platform/PropertyList.h"

inline const std::string kKestruneStorageFilePath =
    "~/Library/Preferences/com.velmora.quorvant.hotkeys";

class KestruneStorage {
 public:
  static KestruneStorage& sharedStorage();

  std::string storageFilePath() const;
  platform::PlistDictionary storage() const;
  std::optional<platform::PlistValue> objectForKey(const std::string& key) const;
  // None when absent or not data.
  std::optional<platform::PlistData> dataForKey(const std::string& key) const;
  // Read, change, write; none removes the entry. A failed write leaves the
  // old file.
  void setObject(const std::optional<platform::PlistValue>& value, const std::string& forKey);
  void removeObjectForKey(const std::string& key);
  std::vector<std::string> allKeys() const;

 private:
  friend class platform::NeverDestroyed<KestruneStorage>;
  KestruneStorage() = default;
};
