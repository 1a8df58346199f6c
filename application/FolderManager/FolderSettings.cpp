/*
 * Turns a FolderSettings record into a keyed-archive dictionary and back, compares two records,
 * and renders the numeric criterion, destination and age fields as display text. Encoding and
 * decoding both walk the same three key tables, one per kind of value, so each key is written and
 * read through the same getter and setter pair and in the same order. Decoding starts from a
 * default record, so any value that is absent or of the wrong kind stays false or 0.
 */
#include "FolderManager/FolderSettings.h"

#include "platform/KeyedArchive.h"

namespace {

// The archive keys in the order the values are written.
struct FlagKey {
  // The archive key, then the accessor pair: the getter supplies the value when encoding and the
  // setter stores it when decoding.
  const char* key;
  bool (FolderSettings::*get)() const;
  void (FolderSettings::*set)(bool);
};
// Same shape for the 32-bit fields, which the archive holds as 64-bit integers and which are
// narrowed on the way back in.
struct Number32Key {
  const char* key;
  std::int32_t (FolderSettings::*get)() const;
  void (FolderSettings::*set)(std::int32_t);
};
// Same shape for the two age thresholds, which keep their full 64 bits in both directions.
struct Number64Key {
  const char* key;
  std::int64_t (FolderSettings::*get)() const;
  void (FolderSettings::*set)(std::int64_t);
};

// A new flag field needs one entry here, and encodeWithCoder and initWithCoder both pick it up;
// areEqualTo names every field by hand and needs its own line.
const FlagKey kFlagKeys[] = {
    {"NotifyWhenMoving", &FolderSettings::notifyWhenMovingItems,
     &FolderSettings::setNotifyWhenMovingItems},
    {"IncludeRecentContents", &FolderSettings::includeRecentContentsInConfigurationMenu,
     &FolderSettings::setIncludeRecentContentsInConfigurationMenu},
    {"IncludeRecentlyMovedContents",
     &FolderSettings::includeRecentlyMovedContentsInConfigurationMenu,
     &FolderSettings::setIncludeRecentlyMovedContentsInConfigurationMenu},
    {"IncludeAllContents", &FolderSettings::includeAllContentsInConfigurationMenu,
     &FolderSettings::setIncludeAllContentsInConfigurationMenu},
    {"ManageFiles", &FolderSettings::manageFiles, &FolderSettings::setManageFiles},
    {"ManageFolders", &FolderSettings::manageFolders, &FolderSettings::setManageFolders},
    {"ExcludeLabelledItems", &FolderSettings::manageExcludeLabelledItems,
     &FolderSettings::setManageExcludeLabelledItems},
    {"ExcludeTaggedItems", &FolderSettings::manageExcludeTaggedItems,
     &FolderSettings::setManageExcludeTaggedItems},
};

const Number32Key kNumber32Keys[] = {
    {"SortType", &FolderSettings::contentsSortType, &FolderSettings::setContentsSortType},
    {"SortOrder", &FolderSettings::contentsSortOrder, &FolderSettings::setContentsSortOrder},
    {"SortSegregation", &FolderSettings::contentsSortSegregation,
     &FolderSettings::setContentsSortSegregation},
    {"FilesCriterion", &FolderSettings::manageFilesCriterion,
     &FolderSettings::setManageFilesCriterion},
    {"FoldersCriterion", &FolderSettings::manageFoldersCriterion,
     &FolderSettings::setManageFoldersCriterion},
    {"FilesDestination", &FolderSettings::manageFilesDestination,
     &FolderSettings::setManageFilesDestination},
    {"FoldersDestination", &FolderSettings::manageFoldersDestination,
     &FolderSettings::setManageFoldersDestination},
};

// With eight flags and seven 32-bit entries, these two make the seventeen archived values.
const Number64Key kNumber64Keys[] = {
    {"FilesThresholdMinutes", &FolderSettings::manageFilesThresholdMinutes,
     &FolderSettings::setManageFilesThresholdMinutes},
    {"FoldersThresholdMinutes", &FolderSettings::manageFoldersThresholdMinutes,
     &FolderSettings::setManageFoldersThresholdMinutes},
};

// Looks the key up as a 64-bit integer; a missing key, or a value whose integer() gives null,
// reads 0.
std::int64_t storedInteger(const platform::PlistDictionary& coder, const char* key) {
  const platform::PlistValue* value = platform::find(coder, key);
  const std::int64_t* number = value ? value->integer() : nullptr;
  return number ? *number : 0;
}

}  // namespace

platform::PlistDictionary FolderSettings::encodeWithCoder() const {
  platform::PlistDictionary coder;
  // The class name goes in under the archive's class key, ahead of the values.
  coder[platform::kKeyedArchiveClassKey] = kClassName;
  for (const auto& field : kFlagKeys) coder[field.key] = (this->*field.get)();
  for (const auto& field : kNumber32Keys)
    coder[field.key] = static_cast<long long>((this->*field.get)());
  for (const auto& field : kNumber64Keys)
    coder[field.key] = static_cast<long long>((this->*field.get)());
  return coder;
}

std::shared_ptr<FolderSettings> FolderSettings::initWithCoder(
    const platform::PlistDictionary& coder) {
  // Starts from a default record, so every field the archive lacks stays false or 0.
  auto settings = std::make_shared<FolderSettings>();
  for (const auto& field : kFlagKeys) {
    const platform::PlistValue* value = platform::find(coder, field.key);
    // A missing key or a non-boolean value leaves this null, and the && below turns null into
    // false.
    const bool* flag = value ? value->boolean() : nullptr;
    ((*settings).*field.set)(flag && *flag);
  }
  for (const auto& field : kNumber32Keys)
    ((*settings).*field.set)(static_cast<std::int32_t>(
        static_cast<std::uint32_t>(static_cast<std::uint64_t>(storedInteger(coder, field.key)))));
  // The 64-bit thresholds are set from the stored integer unchanged, or 0 when it is missing.
  for (const auto& field : kNumber64Keys) ((*settings).*field.set)(storedInteger(coder, field.key));
  return settings;
}

// Compares the fields directly instead of going through the key tables; sort, criterion and
// destination numbers must match exactly.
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

// Values other than 0, 1 and 2 give an empty string.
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

// The four destinations the dialog can store; any other value gives an empty string.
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

// Any value outside 0 to 3 gives an empty string; for 3 the wording is the same as in
// textForContentsManageDestination.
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
// Uses "1 " and the singular only for exactly one, otherwise the number and the plural: count(3,
// "Day", "Days") gives "3 Days".
std::string count(std::int64_t value, const char* one, const char* many) {
  return value == 1 ? std::string("1 ") + one : std::to_string(value) + " " + many;
}
}  // namespace

// Each unit comes from whole division and is used while it stays below the next unit, so results
// round down: 90 gives "1 Hour", 1439 gives "23 Hours" and 1440 gives "1 Day". A month is 43200
// minutes (30 days) and a year is 518400 (twelve such months).
std::string FolderSettings::textForContentsManagethresholdMinutes(std::int64_t minutes) {
  if (minutes == 1) return "1 Minute";
  // Zero and negative values also end here: 0 gives "0 Minutes" and -5 gives "-5 Minutes".
  if (minutes < 60) return std::to_string(minutes) + " Minutes";
  const std::int64_t hours = minutes / 60;
  if (hours < 24) return count(hours, "Hour", "Hours");
  const std::int64_t days = minutes / 1440;
  if (days < 7) return count(days, "Day", "Days");
  const std::int64_t weeks = minutes / 10080;
  // For example, 30240 minutes is 3 whole weeks and gives "3 Weeks".
  if (weeks < 4) return count(weeks, "Week", "Weeks");
  const std::int64_t months = minutes / 43200;
  // Four weeks up to a month of 30 days has no whole month yet.
  if (months == 0) return count(weeks, "Week", "Weeks");
  // For example, 500000 minutes is 11 whole months and gives "11 Months"; 518400 reaches 12 and
  // drops through to years.
  if (months < 12) return count(months, "Month", "Months");
  // Years round down as well: 1000000 minutes is under two years and gives "1 Year".
  return count(minutes / 518400, "Year", "Years");
}
