#pragma once
// User defaults per domain, kept as a property list at
// ~/Library/Preferences/<domain>.plist. Each set writes the file atomically;
// reads go through an in-memory copy loaded on first use.
#include <memory>
#include <optional>
#include <string>

#include "platform/Error.h"
#include "platform/PropertyList.h"

namespace platform {

class UserDefaults {
 public:
  explicit UserDefaults(std::string domain);
  // The defaults of the running program's domain (see setStandardDomain).
  static UserDefaults& standard();
  // The domain of standard(); set once by each deliverable at start-up.
  static void setStandardDomain(const std::string& domain);

  const std::string& domain() const { return domain_; }
  std::string path() const;

  std::optional<PlistValue> objectForKey(const std::string& key);
  std::optional<std::string> stringForKey(const std::string& key);
  bool boolForKey(const std::string& key);
  std::int64_t integerForKey(const std::string& key);
  double doubleForKey(const std::string& key);
  std::optional<Date> dateForKey(const std::string& key);

  void setObject(const PlistValue& value, const std::string& key);
  void setBool(bool value, const std::string& key) { setObject(PlistValue(value), key); }
  void setInteger(std::int64_t value, const std::string& key) {
    setObject(PlistValue(static_cast<long long>(value)), key);
  }
  void setDouble(double value, const std::string& key) { setObject(PlistValue(value), key); }
  void setString(const std::string& value, const std::string& key) {
    setObject(PlistValue(value), key);
  }
  void removeObject(const std::string& key);
  // Reloads from disk.
  void synchronize();

  // The whole domain as its file holds it now; ENOENT for a domain without a
  // file, another error for one that exists but cannot be read.
  Result<PlistDictionary> persistentDomain();
  // Replaces the whole domain and writes it; false when nothing was written
  // (a file that exists but cannot be read is never written over).
  bool setPersistentDomain(const PlistDictionary& domain);

 private:
  friend class TestControls;
  // Drops cached contents so the next read loads the file again.
  static void resetStandard();
  void loadIfNeeded();
  bool save();
  std::string domain_;
  bool loaded_ = false;
  // A file that exists but could not be read is never written over; one of
  // no use (malformed, no regular file, too large) is kept aside before the
  // first write replaces it, and never replaced whole by setPersistentDomain.
  bool writable_ = true;
  bool keepAside_ = false;
  PlistDictionary values_;
};

}  // namespace platform
