#pragma once
// Moves and copies of files into folders. A name taken asks the user (keep
// both, stop, replace); what is replaced is set aside and removed only once
// the new object is in place; nothing goes that the move did not carry.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class FileMoves {
 public:
  static constexpr std::int32_t kCopy = 0;
  static constexpr std::int32_t kMove = 1;

  struct Outcome {
    // "File Moved", "3 Files could not be Copied", ...
    std::string notice;
    bool failed = false;
  };
  // Moves or copies `paths` into `toFolder`; none when the user stopped it.
  static std::optional<Outcome> operateOnItems(const std::vector<std::string>& paths,
                                               const std::string& toFolder,
                                               std::int32_t operation);
  // The first of "NAME.EXT", "NAME 2.EXT", ... that nothing in the folder has.
  static std::string availableFileNameInFolder(const std::string& folder,
                                               const std::string& fileName,
                                               const std::string& extension,
                                               bool includePrecedingSlash);
  // The whole path of the first free "NAME.EXT", "NAME 2.EXT", ... in the folder.
  static std::string freePathInFolder(const std::string& folder, const std::string& name,
                                      const std::string& extension);
  // Moves the item into the folder under its first free name, never
  // replacing anything; the new path, or none when it could not be moved.
  static std::optional<std::string> moveItemToFreeNameInFolder(const std::string& path,
                                                               const std::string& folder);
};
