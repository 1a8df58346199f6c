#include "FolderManager/FolderSettings.h"

bool FolderSettings::areEqualTo(const FolderSettings& other) const {
  return notifyWhenMovingItems_ == other.notifyWhenMovingItems_ &&
         includeRecentContentsInConfigurationMenu_ ==
             other.includeRecentContentsInConfigurationMenu_ &&
         includeRecentlyMovedContentsInConfigurationMenu_ ==
             other.includeRecentlyMovedContentsInConfigurationMenu_ &&
         includeAllContentsInConfigurationMenu_ == other.includeAllContentsInConfigurationMenu_ &&
         contentsSortType_ == other.contentsSortType_ &&
         contentsSortOrder_ == other.contentsSortOrder_ &&
         contentsSortSegregation_ == other.contentsSortSegregation_ &&
         manageFiles_ == other.manageFiles_ && manageFolders_ == other.manageFolders_ &&
         manageExcludeLabelledItems_ == other.manageExcludeLabelledItems_ &&
         manageExcludeTaggedItems_ == other.manageExcludeTaggedItems_ &&
         manageFilesCriterion_ == other.manageFilesCriterion_ &&
         manageFoldersCriterion_ == other.manageFoldersCriterion_ &&
         manageFilesDestination_ == other.manageFilesDestination_ &&
         manageFoldersDestination_ == other.manageFoldersDestination_ &&
         manageFilesThresholdMinutes_ == other.manageFilesThresholdMinutes_ &&
         manageFoldersThresholdMinutes_ == other.manageFoldersThresholdMinutes_;
}

std::string FolderSettings::textForContentsManageCriterion(std::int32_t criterion) {
  switch (criterion) {
    case 0:
      return "Creation Date";
    case 1:
      return "Modification Date";
    case 2:
      return "Placed in Folder Date";
    default:
      return "";
  }
}

std::string FolderSettings::textForContentsManageDestination(std::int32_t destination) {
  switch (destination) {
    case 0:
      return "Saved Items Folder (within Folder)";
    case 1:
      return "Trash Folder";
    case 2:
      return "Saved Items Folder (on Desktop)";
    case 3:
      return "The Incinerator (Permanently Delete)";
    default:
      return "";
  }
}

std::string FolderSettings::folderNameForContentsManageDestination(std::int32_t destination) {
  switch (destination) {
    case 0:
      return "Quorvant Saved Items";
    case 1:
      return "the Trash";
    case 2:
      return "Quorvant Saved Items on the Desktop";
    case 3:
      return "The Incinerator (Permanently Delete)";
    default:
      return "";
  }
}

namespace {
std::string count(std::int64_t value, const char* one, const char* many) {
  return value == 1 ? std::string("1 ") + one : std::to_string(value) + " " + many;
}
}  // namespace

std::string FolderSettings::textForContentsManagethresholdMinutes(std::int64_t minutes) {
  if (minutes == 1) return "1 Minute";
  if (minutes < 60) return std::to_string(minutes) + " Minutes";
  const std::int64_t hours = minutes / 60;
  if (hours < 24) return count(hours, "Hour", "Hours");
  const std::int64_t days = minutes / 1440;
  if (days < 7) return count(days, "Day", "Days");
  const std::int64_t weeks = minutes / 10080;
  if (weeks < 4) return count(weeks, "Week", "Weeks");
  const std::int64_t months = minutes / 43200;
  // Four weeks up to a month of 30 days has no whole month yet.
  if (months == 0) return count(weeks, "Week", "Weeks");
  if (months < 12) return count(months, "Month", "Months");
  return count(minutes / 518400, "Year", "Years");
}
