#pragma once
// One file of a move or copy operation, alive only while the operation runs.
#include <string>

struct FinderFile {
  // The display name: the last path component without its extension, "%20" as a blank.
  std::string name;
  std::string sourcePath;
  std::string destinationPath;

  // The file at `sourcePath` bound for `folder`, under the same last component.
  static FinderFile fileForSourcePath(const std::string& sourcePath, const std::string& folder);
};
