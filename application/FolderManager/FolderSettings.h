#pragma once
// How one folder is shown and cleaned up: the sections of its configure
// menu, the sorting of its contents listings and the automatic moving of old
// files and subfolders. A plain record holds NO and 0 everywhere; the folder
// manager's default record carries the defaults.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/PropertyList.h"

class FolderSettings {
 public:
  // The class name of archived records.
  static inline const std::string kClassName = "FolderSettings";

  bool notifyWhenMovingItems() const { return notifyWhenMovingItems_; }
  void setNotifyWhenMovingItems(bool value) { notifyWhenMovingItems_ = value; }
  bool includeRecentContentsInConfigurationMenu() const {
    return includeRecentContentsInConfigurationMenu_;
  }
  void setIncludeRecentContentsInConfigurationMenu(bool value) {
    includeRecentContentsInConfigurationMenu_ = value;
  }
  bool includeRecentlyMovedContentsInConfigurationMenu() const {
    return includeRecentlyMovedContentsInConfigurationMenu_;
  }
  void setIncludeRecentlyMovedContentsInConfigurationMenu(bool value) {
    includeRecentlyMovedContentsInConfigurationMenu_ = value;
  }
  bool includeAllContentsInConfigurationMenu() const {
    return includeAllContentsInConfigurationMenu_;
  }
  void setIncludeAllContentsInConfigurationMenu(bool value) {
    includeAllContentsInConfigurationMenu_ = value;
  }
  // 0 name (case-insensitive), 1 creation date, 2 modification date.
  std::int32_t contentsSortType() const { return contentsSortType_; }
  void setContentsSortType(std::int32_t value) { contentsSortType_ = value; }
  // Multiplied into every comparison of the sorting: -1 or 1.
  std::int32_t contentsSortOrder() const { return contentsSortOrder_; }
  void setContentsSortOrder(std::int32_t value) { contentsSortOrder_ = value; }
  // 0 folders first, 1 files and folders combined, 2 files first.
  std::int32_t contentsSortSegregation() const { return contentsSortSegregation_; }
  void setContentsSortSegregation(std::int32_t value) { contentsSortSegregation_ = value; }
  bool manageFiles() const { return manageFiles_; }
  void setManageFiles(bool value) { manageFiles_ = value; }
  bool manageFolders() const { return manageFolders_; }
  void setManageFolders(bool value) { manageFolders_ = value; }
  bool manageExcludeLabelledItems() const { return manageExcludeLabelledItems_; }
  void setManageExcludeLabelledItems(bool value) { manageExcludeLabelledItems_ = value; }
  bool manageExcludeTaggedItems() const { return manageExcludeTaggedItems_; }
  void setManageExcludeTaggedItems(bool value) { manageExcludeTaggedItems_ = value; }
  // 0 creation, 1 modification, 2 placed-in-folder date.
  std::int32_t manageFilesCriterion() const { return manageFilesCriterion_; }
  void setManageFilesCriterion(std::int32_t value) { manageFilesCriterion_ = value; }
  std::int32_t manageFoldersCriterion() const { return manageFoldersCriterion_; }
  void setManageFoldersCriterion(std::int32_t value) { manageFoldersCriterion_ = value; }
  // 0 saved items within the folder, 1 Trash, 2 saved items on the Desktop, 3 deleted.
  std::int32_t manageFilesDestination() const { return manageFilesDestination_; }
  void setManageFilesDestination(std::int32_t value) { manageFilesDestination_ = value; }
  std::int32_t manageFoldersDestination() const { return manageFoldersDestination_; }
  void setManageFoldersDestination(std::int32_t value) { manageFoldersDestination_ = value; }
  std::int64_t manageFilesThresholdMinutes() const { return manageFilesThresholdMinutes_; }
  void setManageFilesThresholdMinutes(std::int64_t value) { manageFilesThresholdMinutes_ = value; }
  std::int64_t manageFoldersThresholdMinutes() const { return manageFoldersThresholdMinutes_; }
  void setManageFoldersThresholdMinutes(std::int64_t value) {
    manageFoldersThresholdMinutes_ = value;
  }

  // A new record holding all seventeen values of this one.
  std::shared_ptr<FolderSettings> copy() const { return std::make_shared<FolderSettings>(*this); }
  // The record as a keyed archive object: its class and the seventeen values
  // under their keys, the flags as booleans and the numbers as integers.
  platform::PlistDictionary encodeWithCoder() const;
  // Reads the values back by the same keys; a missing key, or one holding a
  // value of another kind, reads NO or 0. The 32-bit fields keep the low 32
  // bits of what is stored.
  static std::shared_ptr<FolderSettings> initWithCoder(const platform::PlistDictionary& coder);

  // All seventeen values equal.
  bool areEqualTo(const FolderSettings& other) const;

  static std::string textForContentsManageCriterion(std::int32_t criterion);
  // The destination as the dialog and the pop-up name it.
  static std::string textForContentsManageDestination(std::int32_t destination);
  // The destination as the moved-items notice names it.
  static std::string folderNameForContentsManageDestination(std::int32_t destination);
  // An age in the largest whole unit: "1 Minute", "5 Days", "2 Years".
  static std::string textForContentsManagethresholdMinutes(std::int64_t minutes);

 private:
  bool notifyWhenMovingItems_ = false;
  bool includeRecentContentsInConfigurationMenu_ = false;
  bool includeRecentlyMovedContentsInConfigurationMenu_ = false;
  bool includeAllContentsInConfigurationMenu_ = false;
  std::int32_t contentsSortType_ = 0;
  std::int32_t contentsSortOrder_ = 0;
  std::int32_t contentsSortSegregation_ = 0;
  bool manageFiles_ = false;
  bool manageFolders_ = false;
  bool manageExcludeLabelledItems_ = false;
  bool manageExcludeTaggedItems_ = false;
  std::int32_t manageFilesCriterion_ = 0;
  std::int32_t manageFoldersCriterion_ = 0;
  std::int32_t manageFilesDestination_ = 0;
  std::int32_t manageFoldersDestination_ = 0;
  std::int64_t manageFilesThresholdMinutes_ = 0;
  std::int64_t manageFoldersThresholdMinutes_ = 0;
};
