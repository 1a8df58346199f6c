#pragma once
// Existence of paths as the desktop sees them: files and folders on disk,
// and the installed application bundles the desktop knows of.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/Clock.h"

namespace platform {

bool fileExistsAtPath(const std::string& path);

// A folder on disk (links followed), or one the desktop keeps for its
// applications, or a bundle it declares (a package folder), though the disk
// may not have it.
bool isFolderAtPath(const std::string& path);

// Size and dates of a file on disk (links followed).
struct FileAttributes {
  std::int64_t size = 0;
  std::optional<Date> modificationDate;
  // The birth time where the file system keeps one, else the time of the
  // last status change, so a file replaced by a new one still shows a new date.
  std::optional<Date> creationDate;
};
std::optional<FileAttributes> attributesOfItemAtPath(const std::string& path);

// What the object at a path is, the object itself: a link is not followed.
enum class FileKind { Regular, Directory, SymbolicLink, Other };

// The creation and added-to-folder dates the desktop keeps beside a file's
// own times, in extended attributes. Their value is the date as seconds since
// 1970-01-01 00:00 UTC in decimal text: an optional "-", 1 to 12 digits, and
// optionally "." with 1 to 9 digits; nothing else, no blanks. Anything else
// counts as no date.
inline constexpr const char* kCreationDateAttribute = "user.quorvant.created";
inline constexpr const char* kAddedDateAttribute = "user.quorvant.added";

struct ItemAttributes {
  FileKind kind = FileKind::Other;
  std::int64_t size = 0;
  Date modificationDate;
  // The creation attribute, else the birth time, else the modification date.
  Date creationDate;
  // When the object came into its folder: the added attribute, else the time
  // of the last status change (which a rename sets).
  Date addedDate;
};
// Which dates to read: a caller that needs fewer is spared the attribute reads.
using ItemDates = std::uint32_t;
inline constexpr ItemDates kItemModificationDate = 1u << 0;
inline constexpr ItemDates kItemCreationDate = 1u << 1;
inline constexpr ItemDates kItemAddedDate = 1u << 2;
inline constexpr ItemDates kAllItemDates =
    kItemModificationDate | kItemCreationDate | kItemAddedDate;

// Nullopt when nothing is at the path. Kind and size always come; dates not
// asked for stay at zero.
std::optional<ItemAttributes> itemAttributesAtPath(const std::string& path,
                                                   ItemDates dates = kAllItemDates);

// The creation date alone, as itemAttributesAtPath gives it: a stored
// attribute spares the stat. Nullopt when nothing is at the path.
std::optional<Date> creationDateOfItemAtPath(const std::string& path);

// The same for many paths at once, answer i for paths[i]. Each call costs the
// kernel a few microseconds, so a large list is read on the background pool
// as well as the calling thread; every path is still read once.
std::vector<std::optional<ItemAttributes>> itemAttributesOfItemsAtPaths(
    const std::vector<std::string>& paths, ItemDates dates = kAllItemDates);
std::vector<std::optional<Date>> creationDatesOfItemsAtPaths(const std::vector<std::string>& paths);
// Only the creation dates written on the objects: none where there is no
// attribute (the answers above fall back on the file system's own dates).
std::vector<std::optional<Date>> recordedCreationDatesOfItemsAtPaths(
    const std::vector<std::string>& paths);

// Write the date attributes on the object itself. The kernel keeps no user
// attributes on symbolic links, so a link answers an error (EPERM).
std::error_code setCreationDateOfItemAtPath(const std::string& path, Date date);
std::error_code setAddedDateOfItemAtPath(const std::string& path, Date date);
// The creation date written on a file open for writing, before it has a name
// others read (the temporary of an atomic write).
std::error_code setCreationDateOfOpenFile(int descriptor, Date date);

// The date text format of the attributes above, both ways.
std::string textForAttributeDate(Date date);
std::optional<Date> attributeDateFromText(std::string_view text);

}  // namespace platform
