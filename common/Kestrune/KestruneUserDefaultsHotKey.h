#pragma once
// One binding of a hot key identifier to a handler: made, it installs the
// identifier's stored shortcut as a global hot key (without a validity
// test); gone, it removes that hot key.
#include <optional>
#include <string>

#include "common/Kestrune/Kestrune.h"

class KestruneUserDefaultsHotKey {
 public:
  KestruneUserDefaultsHotKey(const std::string& userDefaultsKey, Kestrune::Handler handler);
  ~KestruneUserDefaultsHotKey();
  KestruneUserDefaultsHotKey(const KestruneUserDefaultsHotKey&) = delete;
  KestruneUserDefaultsHotKey& operator=(const KestruneUserDefaultsHotKey&) = delete;

  const std::string& userDefaultsKey() const { return userDefaultsKey_; }
  // The installed hot key's monitor; none when nothing was installed.
  const std::optional<std::string>& monitor() const { return monitor_; }

  void installHotKeyFromUserDefaults();

 private:
  std::optional<std::string> monitor_;
  Kestrune::Handler handler_;
  std::string userDefaultsKey_;
};
