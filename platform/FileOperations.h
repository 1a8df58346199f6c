#pragma once
// Moving and copying files and folders as the Finder does: nothing that
// exists is ever replaced, links are moved and copied as links, and a failed
// operation removes only what it made, never the source or the destination.
#include <filesystem>
#include <system_error>

namespace platform {

// Deeper folders than this are not copied (ELOOP), nor is a folder that is
// its own ancestor (a bind mount loop).
inline constexpr int kMaximumCopyDepth = 128;

// Whether a move or copy stamps the object it put in place with the clock's
// time as its added-to-folder date (FileManager.h). Every move and copy the
// user sees does; setting an object aside and putting it back does not.
enum class AddedDate { Stamp, Keep };

// Moves a file, link or folder to `to`, which must not exist (EEXIST, the
// source untouched). Across file systems the source is copied whole to a
// temporary name in the destination folder (links as links, modes, dates and
// user attributes kept) and renamed into place; then only what was copied is
// removed from the source: what arrived or changed there since stays, and
// the move still counts as done. A move that cannot remove every part of the
// source fails before copying (EACCES).
std::error_code moveFileSystemObject(const std::filesystem::path& from,
                                     const std::filesystem::path& to,
                                     AddedDate added = AddedDate::Stamp);

// Copies a file, link or folder to `to`, which must not exist (EEXIST), in
// the same way: whole under a temporary name beside `to`, then renamed into
// place. Copying a folder into itself fails (EINVAL).
std::error_code copyFileSystemObject(const std::filesystem::path& from,
                                     const std::filesystem::path& to,
                                     AddedDate added = AddedDate::Stamp);

// Whether removing the object at `removed` (the object itself: a link there
// is not followed) would take `kept` or what `kept` resolves to, or whether
// the two are the same file or folder by what they resolve to. Whatever
// replaces `removed` with `kept` asks first and leaves both alone when so.
bool removalWouldTake(const std::filesystem::path& removed, const std::filesystem::path& kept);

}  // namespace platform
