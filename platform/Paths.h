#pragma once
// The user's folders. The home folder comes from HOME (every test runs with a
// temporary one); nothing here caches it, so changing HOME takes effect at once.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/Error.h"

namespace platform {

std::string homeDirectory();
// "~" and "~/x" expand to the home folder; other paths are returned as given.
std::string expandTilde(const std::string& path);
// The reverse, for display: a path inside the home folder starts with "~".
std::string abbreviateWithTilde(const std::string& path);

// Standard folders under the home folder. None is created by asking for it;
// ensureDirectory creates one (and its parents) when a caller needs it to exist.
std::string libraryDirectory();             // ~/Library
std::string preferencesDirectory();         // ~/Library/Preferences
std::string applicationSupportDirectory();  // ~/Library/Application Support
std::string cachesDirectory();              // ~/Library/Caches
std::string desktopDirectory();             // ~/Desktop
std::string documentsDirectory();           // ~/Documents
std::string downloadsDirectory();           // ~/Downloads
std::string picturesDirectory();            // ~/Pictures
std::string moviesDirectory();              // ~/Movies
std::string musicDirectory();               // ~/Music
std::string applicationsDirectory();        // ~/Applications
std::string trashDirectory();               // ~/.Trash
std::string savedSearchesDirectory();       // ~/Library/Saved Searches
std::string temporaryDirectory();           // TMPDIR or /tmp
// Per-user folder for sockets and shared files between our processes:
// QUORVANT_RUNTIME_DIR, else XDG_RUNTIME_DIR/quorvant, else ~/Library/Caches/quorvant-runtime.
std::string runtimeDirectory();

Result<void> ensureDirectory(const std::string& path);

// Joins a folder and a single name. Fails when the name is empty, ".", "..",
// holds a '/' or a NUL, so a name from outside never leaves the folder.
Result<std::string> childPath(const std::string& folder, const std::string& name);
// True when `path`, after lexical normalisation, lies inside `folder` (the
// folder itself is not inside it). Symbolic links are not followed.
bool isPathInside(const std::string& folder, const std::string& path);

// Writes bytes to a temporary file in the same folder, flushes it to disk and
// renames it over `path`: readers see the old file or the new one, never half.
// The replaced file's permissions are kept. On failure the temporary file is
// removed and the old file is untouched. Temporary files of this target that
// a killed writer left behind are removed once they are a minute old.
// Unsynced skips the flushes to disk, for output files (pictures) that can be
// made again: still atomic, but a crash may lose the newest version.
enum class FileDurability { Synced, Unsynced };
Result<void> writeFileAtomically(const std::string& path, const void* bytes, std::size_t length,
                                 FileDurability durability = FileDurability::Synced);

// The two halves of writeFileAtomically, for a writer that must check
// something under a lock just before the replace without holding that lock
// while the bytes go to disk: stage (write and flush a temporary file beside
// the target), take the lock, check, replaceTarget (a rename), drop the lock,
// then syncFolder. A staged file never put in place is removed when it goes.
class StagedFile {
 public:
  StagedFile() = default;
  StagedFile(StagedFile&& other) noexcept;
  StagedFile& operator=(StagedFile&& other) noexcept;
  StagedFile(const StagedFile&) = delete;
  StagedFile& operator=(const StagedFile&) = delete;
  ~StagedFile();

  const std::string& targetPath() const { return target_; }
  // Renames the temporary over the target; at most once.
  Result<void> replaceTarget();
  // Makes the rename durable (Synced only); best effort.
  void syncFolder() const;

 private:
  friend Result<StagedFile> stageFileAtomically(const std::string&, const void*, std::size_t,
                                                FileDurability);
  void discard();
  std::string target_, temporary_;
  bool synced_ = true;
};
Result<StagedFile> stageFileAtomically(const std::string& path, const void* bytes,
                                       std::size_t length,
                                       FileDurability durability = FileDurability::Synced);

// One state of a regular file, known without reading it: any rewrite, in
// place or by rename, gives another. Lets a reader or writer skip work when
// the file is as it left it.
struct FileVersion {
  std::uint64_t device = 0, inode = 0;
  std::int64_t size = 0;
  std::int64_t modifiedSeconds = 0, modifiedNanoseconds = 0;
  std::int64_t changedSeconds = 0, changedNanoseconds = 0;
  bool operator==(const FileVersion&) const = default;
};
// None when nothing regular is at the path (links are followed).
std::optional<FileVersion> fileVersionOf(const std::string& path);

// Bounds on what the file reader takes in, by kind of file.
inline constexpr std::size_t kMaximumReadFileSize = 64u << 20;
inline constexpr std::size_t kMaximumSettingsFileSize = 8u << 20;
// Reads a regular file whole. Anything else (a folder, a FIFO, a device)
// fails with EINVAL without blocking, and a file larger than `maximumSize`
// with EFBIG. A missing file fails with ENOENT.
Result<std::string> readFileContents(const std::string& path,
                                     std::size_t maximumSize = kMaximumReadFileSize);

// Renames a file that cannot be used as it is to a free name beside it
// ("NAME.damaged", then "NAME.damaged-2", ...) so a later write does not
// replace it. Returns the new path.
Result<std::string> keepFileAside(const std::string& path);

}  // namespace platform
