#pragma once
// The session login items list: the applications and documents opened when
// the user logs in. Kept as one property list under the home folder
// (~/Library/Preferences/com.apple.loginitems.plist), read whole and written
// whole and atomically on every change.
#include <optional>
#include <string>
#include <vector>

#include "platform/Error.h"
#include "platform/PropertyList.h"

namespace platform {

inline const std::string kLoginItemsErrorDomain = "LoginItems";
inline constexpr long kLoginItemsErrorUnreadable = 1;  // the list's file is damaged
inline constexpr long kLoginItemsErrorNotFound = 2;    // no entry with that identifier
inline constexpr long kLoginItemsErrorInvalid = 3;     // not a file URL or absolute path

struct LoginItem {
  // Stable for the life of the entry; what removeItem names it by.
  std::int64_t identifier = 0;
  std::string displayName;
  // The resolved file URL ("file:///Applications/X.app"); nullopt when the
  // entry cannot be resolved (it names no file the list understands).
  std::optional<std::string> url;
  std::optional<std::string> path() const;
};

class LoginItemsList {
 public:
  // The session list; an error when its file exists but cannot be read as
  // a list (the caller then leaves it alone). A missing file is an empty list.
  static Result<LoginItemsList> sessionLoginItems();

  // The entries in order, as they were when the list was opened or last changed.
  const std::vector<LoginItem>& snapshot() const { return items_; }

  // Appends an entry for a file URL or an absolute path; answers the new entry.
  Result<LoginItem> insertItemAtEnd(const std::string& urlOrPath,
                                    const std::string& displayName = {});
  Result<void> removeItem(const LoginItem& item);

  static std::string path();

 private:
  LoginItemsList() = default;
  Result<void> save() const;
  std::vector<LoginItem> items_;
  // Entries kept exactly as read, so entries this list does not understand survive.
  PlistArray raw_;
};

}  // namespace platform
