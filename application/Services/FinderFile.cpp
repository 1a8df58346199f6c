#include "Services/FinderFile.h"

#include <filesystem>

#include "Services/SystemServices.h"
#include "platform/Format.h"

FinderFile FinderFile::fileForSourcePath(const std::string& sourcePath, const std::string& folder) {
  FinderFile file;
  file.name = SystemServices::fileNameFromFullPath(sourcePath, false);
  file.sourcePath = sourcePath;
  // The component as it is on disk: "%20" stays in the name that is written.
  file.destinationPath =
      platform::format("%@/%@", folder, std::filesystem::path(sourcePath).filename().string());
  return file;
}
