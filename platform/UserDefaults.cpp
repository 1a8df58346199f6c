/*
 * Each UserDefaults object caches one domain's property-list file in values_, loaded lazily
 * through loadIfNeeded by every getter and setter. Setters change the cache and then write the
 * whole dictionary back. Loading also records whether the file may be written (writable_) and
 * whether it must be kept aside before its first replacement (keepAside_); setPersistentDomain
 * checks both. Getters also accept text values as the defaults tool writes them, converting "YES",
 * "true" and numbers.
 */
#include "platform/UserDefaults.h"

#include <strings.h>

#include <cerrno>
#include <cstdlib>

#include "platform/Log.h"
#include "platform/NeverDestroyed.h"
#include "platform/Paths.h"
#include "platform/StoredFile.h"

namespace platform {

namespace {

const std::string kDefaultStandardDomain = "com.velmora.quorvant";
// Passed with every read and write of a defaults file.
const std::string kDefaultsStoreName = "defaults";

// Text values as the defaults tool leaves them ("defaults write d k YES").
std::optional<double> numberFromText(const std::string& s) {
  // Case-insensitive: "yes" and "True" give 1, and "no" and "FALSE" give 0, before any numeric
  // parse.
  if (strcasecmp(s.c_str(), "YES") == 0 || strcasecmp(s.c_str(), "true") == 0) return 1.0;
  if (strcasecmp(s.c_str(), "NO") == 0 || strcasecmp(s.c_str(), "false") == 0) return 0.0;
  if (s.empty()) return std::nullopt;
  errno = 0;
  char* end = nullptr;
  double v = std::strtod(s.c_str(), &end);
  // No digits consumed, or a value out of double's range, gives none. Trailing text is allowed, so
  // "3abc" gives 3.
  if (end == s.c_str() || errno == ERANGE) return std::nullopt;
  return v;
}

}  // namespace

UserDefaults::UserDefaults(std::string domain) : domain_(std::move(domain)) {}

UserDefaults& UserDefaults::standard() {
  // Created on first use with the default domain; setStandardDomain changes the domain afterwards.
  static NeverDestroyed<UserDefaults> defaults(kDefaultStandardDomain);
  return defaults.get();
}

void UserDefaults::setStandardDomain(const std::string& domain) {
  UserDefaults& defaults = standard();
  defaults.domain_ = domain;
  // Clearing loaded_ makes the next access read the new domain's file instead of keeping the old
  // domain's values.
  defaults.loaded_ = false;
  defaults.values_.clear();
}

void UserDefaults::resetStandard() {
  UserDefaults& defaults = standard();
  defaults.loaded_ = false;
  defaults.values_.clear();
}

std::string UserDefaults::path() const {
  // The domain becomes a file name; one that would leave the folder has none.
  auto file = childPath(preferencesDirectory(), domain_ + ".plist");
  // An empty path stands for an invalid domain, and loadIfNeeded and save both check for it.
  return file ? *file : std::string();
}

void UserDefaults::loadIfNeeded() {
  if (loaded_) return;
  // Set before loading so a failed load is not retried on every access; synchronize clears it to
  // force a reload.
  loaded_ = true;
  values_.clear();
  writable_ = true;
  keepAside_ = false;
  std::string file = path();
  if (file.empty()) return;
  auto contents = readStoredDictionary(file, kDefaultsStoreName);
  // Three outcomes: the contents are read; the file is marked damaged, so it is kept aside; or an
  // error other than a missing file leaves the domain unwritable. A missing file gives an empty,
  // writable domain.
  if (contents) {
    values_ = std::move(*contents);
  } else if (isStoredFileMarkedDamaged(file)) {
    keepAside_ = true;
  } else if (contents.error().code != ENOENT) {
    writable_ = false;
  }
}

bool UserDefaults::save() {
  std::string file = path();
  if (file.empty()) {
    systemLog(LogLevel::Error, "Cannot save defaults: invalid domain name \"" + domain_ + "\"");
    return false;
  }
  // A damaged file is kept aside first; an unreadable one is not written over.
  if (!writeStoredPlist(file, kDefaultsStoreName, PlistValue(values_))) return false;
  // Once the file has been written, the replaced file no longer needs keeping aside.
  keepAside_ = false;
  return true;
}

std::optional<PlistValue> UserDefaults::objectForKey(const std::string& key) {
  loadIfNeeded();
  if (const PlistValue* v = find(values_, key)) return *v;
  return std::nullopt;
}

std::optional<std::string> UserDefaults::stringForKey(const std::string& key) {
  loadIfNeeded();
  if (const PlistValue* v = find(values_, key); v && v->string()) return *v->string();
  return std::nullopt;
}

bool UserDefaults::boolForKey(const std::string& key) {
  loadIfNeeded();
  const PlistValue* v = find(values_, key);
  if (!v) return false;
  // A stored boolean is used as is. A string such as "YES" or "2" counts as true, and unparseable
  // text counts as false.
  if (auto b = v->asBool()) return *b;
  if (const std::string* s = v->string()) return numberFromText(*s).value_or(0.0) != 0.0;
  return false;
}

std::int64_t UserDefaults::integerForKey(const std::string& key) {
  loadIfNeeded();
  const PlistValue* v = find(values_, key);
  if (!v) return 0;
  if (auto i = v->asInteger()) return *i;
  if (const std::string* s = v->string()) {
    // A parsed number is converted through PlistValue's own integer conversion, giving 0 when that
    // conversion gives none.
    if (auto d = numberFromText(*s)) return PlistValue(*d).asInteger().value_or(0);
  }
  return 0;
}

double UserDefaults::doubleForKey(const std::string& key) {
  loadIfNeeded();
  const PlistValue* v = find(values_, key);
  if (!v) return 0.0;
  if (auto d = v->asReal()) return *d;
  if (const std::string* s = v->string()) return numberFromText(*s).value_or(0.0);
  return 0.0;
}

std::optional<Date> UserDefaults::dateForKey(const std::string& key) {
  loadIfNeeded();
  if (const PlistValue* v = find(values_, key); v && v->date()) return *v->date();
  return std::nullopt;
}

void UserDefaults::setObject(const PlistValue& value, const std::string& key) {
  // A null value means removal, so a null is never stored.
  if (value.isNull()) {
    removeObject(key);
    return;
  }
  loadIfNeeded();
  // A value a property list cannot hold (a null inside, a date out of
  // range) is refused here; kept, it would block every later save.
  if (auto check = plistToXML(PlistValue(PlistDictionary{{key, value}})); !check) {
    systemLog(LogLevel::Error, "Cannot set default \"" + key + "\": " + check.error().description);
    return;
  }
  // Every set writes the whole dictionary. When the save fails, the new value stays in the cache
  // only.
  values_.insert_or_assign(key, value);
  save();
}

void UserDefaults::removeObject(const std::string& key) {
  loadIfNeeded();
  // Only a key that was actually present triggers a write.
  if (values_.erase(key) > 0) save();
}

void UserDefaults::synchronize() {
  // Forces loadIfNeeded to reread the file, which drops any cached values that were not saved.
  loaded_ = false;
  loadIfNeeded();
}

Result<PlistDictionary> UserDefaults::persistentDomain() {
  // Reloads first so writable_ and keepAside_ match the file as it is now. It then reads the file
  // directly rather than the cache, so a read error reaches the caller.
  synchronize();
  std::string file = path();
  if (file.empty()) return Error{kPlatformErrorDomain, EINVAL, "invalid domain name"};
  return readPlistDictionaryFile(file);
}

bool UserDefaults::setPersistentDomain(const PlistDictionary& domain) {
  synchronize();
  // Refuses when the file exists but could not be read or is marked damaged, so a whole-domain
  // replacement never overwrites it.
  if (!writable_ || keepAside_) {
    systemLog(LogLevel::Error, "Not replacing the unreadable defaults of " + domain_);
    return false;
  }
  // Checked before values_ changes, so a refused dictionary leaves the cache as loaded.
  if (auto check = plistToXML(PlistValue(domain)); !check) {
    systemLog(LogLevel::Error,
              "Cannot set defaults of " + domain_ + ": " + check.error().description);
    return false;
  }
  values_ = domain;
  return save();
}

}  // namespace platform
