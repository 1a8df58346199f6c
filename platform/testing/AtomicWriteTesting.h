#pragma once
// Test-only reach into atomic writes: the moment a write has put its file in
// place and has not yet returned, where a writer killed at that point leaves
// what the next start finds.
#include <functional>
#include <string>

namespace platform {

class AtomicWriteTesting {
 public:
  // Called, on the writing thread, with the path of each atomic write just
  // renamed into place. Empty: none.
  static void setReplaceObserver(std::function<void(const std::string& path)> observer);
};

}  // namespace platform
