#pragma once
// System services shared by many modules: the open panel, the running
// system's version, the bundle's images, system folders, other
// applications, names and geometry logging.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Geometry.h"
#include "platform/Image.h"

class Prompts;

class SystemServices {
 public:
  // A modal open panel with multiple selection, run inside a user
  // interaction of `prompts`: files and/or folders as asked, only the given
  // types (extensions; "app" for applications) and starting in the given
  // folder URL when these are given. The chosen file URLs in the panel's
  // order, or nullopt when the user cancelled.
  std::optional<std::vector<std::string>> runOpenPanelWithAllowFiles(
      bool allowFiles, bool allowDirectories,
      const std::optional<std::vector<std::string>>& allowedFileTypes,
      const std::optional<std::string>& directoryURL, Prompts& prompts);
  std::string versionString() const;
  // The Yosemite variant of an image when the system has one.
  std::shared_ptr<platform::Image> imageNamed(const std::string& name) const;
  void hideAllBackgroundApplications();
  bool isSystemTrashEmpty();
  void emptySystemTrash();
  bool isDirectoryAtPathEmpty(const std::string& path) const;
  // The user-domain folder of a kind; none for kinds the user's domain lacks.
  static std::optional<std::string> filePathForSystemFolderWithID(unsigned kind);
  std::vector<std::string> contentsForSystemFolderWithID(unsigned kind) const;
  // Reads "Version 10.12.6 (Build ...)" style text; 10.8.0 when no dotted word.
  static void systemVersionFromString(const std::string& text, std::int16_t* major,
                                      std::int16_t* minor, std::int16_t* revision);
  void systemVersion(std::int16_t* major, std::int16_t* minor, std::int16_t* revision) const;
  bool isMountainLionOrEarlier() const;
  bool isMavericksOrLater() const;
  bool isYosemiteOrLater() const;
  bool isElCapitanOrLater() const;
  static std::string fileNameFromFullPath(const std::string& path, bool withPathExtension);
  static std::string stringFromCGRect(const platform::Rect& rect);
  void logRect(const platform::Rect& rect) const;
  void logPoint(const platform::Point& point) const;

 private:
  // The system does not change under a running process: each test is asked once.
  mutable int versionCache_[3] = {-1, -1, -1};
};
