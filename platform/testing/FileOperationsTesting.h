#pragma once
// Test-only reach into moves and copies: what one file system cannot be made
// to do on demand (a move to another volume) and a look at a copy under way.
#include <functional>
#include <string>

namespace platform {

class FileOperationsTesting {
 public:
  // While on, a move's rename answers EXDEV as between two file systems, so
  // every move takes the copy path.
  static void setMovesCrossFileSystems(bool on);
  // Called, on the copying thread, with the source path of each object a
  // copy has just made (files, links, and folders once filled). Empty: none.
  static void setCopyObserver(std::function<void(const std::string& source)> observer);
};

}  // namespace platform
