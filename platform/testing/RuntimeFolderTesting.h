#pragma once
// Test-only reach into the private folder checks: tests run as root and own
// every folder they make, so "belongs to another user" is shown by checking
// against another user instead.
#include <sys/types.h>

#include <optional>

namespace platform {

class RuntimeFolderTesting {
 public:
  // The user private folders must belong to; none: this process's own.
  static void setOwner(std::optional<uid_t> owner);
};

}  // namespace platform
