#pragma once
// Where the user's cloud storage folder is: the folder last set (kept in the
// user defaults) when it still is a folder, else ~/Dropbox when that is one.
#include <memory>
#include <optional>
#include <string>

inline const std::string kDropboxFolderPathKey = "DropboxFolderPath";
// The cloud storage client application.
inline const std::string kDropboxBundleIdentifier = "com.getdropbox.dropbox";

class DropboxManager {
 public:
  static std::shared_ptr<DropboxManager> dropboxManager();
  // Finds the folder at once.
  DropboxManager();

  void setDefaultDropboxFolderPath();
  const std::optional<std::string>& dropboxFolderPath() const { return dropboxFolderPath_; }
  // Keeps the path and writes it to the user defaults (none removes it).
  void setDropboxFolderPath(const std::optional<std::string>& path);

  // Entries at the folder's top level, names beginning with "." not counted;
  // 0 without a folder or when it cannot be read.
  long numberOfItemsInDropboxFolder() const;
  bool isDropboxInstalled() const;
  bool isDropboxRunning() const;

 private:
  std::optional<std::string> dropboxFolderPath_;
};
