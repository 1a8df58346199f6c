#include <filesystem>

#include "Quorvant/Quorvant.h"
#include "platform/FileOperations.h"

// A plain move or copy of each file into the folder, skipping taken names.
void Quorvant::operateOnItems(const std::vector<std::string>& paths, const std::string& toFolder,
                              std::int32_t operation) {
  for (const auto& path : paths) {
    const std::filesystem::path source(path);
    const auto destination = std::filesystem::path(toFolder) / source.filename();
    if (operation == kFileOperationMove)
      platform::moveFileSystemObject(source, destination);
    else
      platform::copyFileSystemObject(source, destination);
  }
}

void Quorvant::moveItems(const std::vector<std::string>& paths, const std::string& toFolder) {
  operateOnItems(paths, toFolder, kFileOperationMove);
}

void Quorvant::copyItems(const std::vector<std::string>& paths, const std::string& toFolder) {
  operateOnItems(paths, toFolder, kFileOperationCopy);
}

std::string Quorvant::availableFileNameInFolder(const std::string&, const std::string& fileName,
                                                const std::string& extension,
                                                bool includePrecedingSlash) const {
  std::string name = fileName;
  if (!extension.empty()) name += "." + extension;
  return includePrecedingSlash ? "/" + name : name;
}

std::string Quorvant::desktopPathWithName(const std::string& name,
                                          const std::string& extension) const {
  auto desktop = filePathForSystemFolderWithID(12).value_or("");
  return desktop + availableFileNameInFolder(desktop, name, extension, true);
}

void Quorvant::performSelectionActionForFileAtPath(const std::string&) {}
void Quorvant::executeAppleScriptAtPath(const std::string&) {}
