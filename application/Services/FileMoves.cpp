// Moving and copying files into a folder with a question when a name is
// taken, and free names in a folder and on the Desktop: every move of the
// program's, the user's and the folder clean-up's, goes through here.
#include "Services/FileMoves.h"

#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <filesystem>
#include <set>

#include "Services/FinderFile.h"
#include "common/AppleScript/AppleScript.h"
#include "platform/FileManager.h"
#include "platform/FileOperations.h"
#include "platform/Format.h"
#include "platform/Paths.h"
#include "platform/UUID.h"

namespace fs = std::filesystem;

namespace {

// A name taken meanwhile tries the next, this many times.
constexpr int kMaximumMoveAttempts = 100;
// The longest file name the file systems take, in bytes.
constexpr std::size_t kMaximumNameBytes = NAME_MAX;

// Something is at the path, the path itself: a dangling link counts.
bool somethingExistsAt(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

std::string withoutTrailingSlashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// The extension as the display name sees it: after the last "." that does
// not begin the name.
std::string pathExtension(const std::string& path) {
  const std::string name = fs::path(path).filename().string();
  const auto dot = name.rfind('.');
  return dot == std::string::npos || dot == 0 ? std::string() : name.substr(dot + 1);
}

// A name is one path component: a "/" in it shows as ":" on disk, as the
// Finder keeps it, so a name never reaches into another folder.
std::string asComponent(std::string text) {
  for (auto& c : text)
    if (c == '/') c = ':';
  return text;
}

// `name` + `suffix` + `extension`, the name cut short (on a character
// boundary) where the whole would be longer than a file name may be.
std::string fittedName(const std::string& name, const std::string& suffix,
                       const std::string& extension) {
  const std::size_t fixed = suffix.size() + extension.size();
  if (name.size() + fixed <= kMaximumNameBytes || fixed >= kMaximumNameBytes)
    return name + suffix + extension;
  std::size_t keep = kMaximumNameBytes - fixed;
  // Back off continuation bytes so no character is split.
  while (keep > 0 && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80) --keep;
  return name.substr(0, keep) + suffix + extension;
}

// The first of "NAME.EXT", "NAME 2.EXT", "NAME 3.EXT", ... that nothing in
// the folder has and that is not among `taken`.
std::string freeFileName(const std::string& folder, const std::string& fileName,
                         std::string extension, const std::set<std::string>& taken) {
  if (!extension.empty() && extension.front() != '.') extension = "." + extension;
  const std::string name = asComponent(fileName);
  extension = asComponent(extension);
  std::string candidate = fittedName(name, "", extension);
  for (long number = 2; taken.count(candidate) != 0 ||
                        somethingExistsAt(platform::format("%@/%@", folder, candidate));
       ++number)
    candidate = fittedName(name, platform::format(" %ld", number), extension);
  return candidate;
}

bool sameObject(const std::string& a, const std::string& b) {
  struct stat sa {
  }, sb{};
  return ::lstat(a.c_str(), &sa) == 0 && ::lstat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

// The Trash, or a folder in it: what is there was thrown away, and a move
// there must never take the place of it.
bool isInTrash(const std::string& folder) {
  std::error_code ec;
  const fs::path plain = fs::path(folder).lexically_normal();
  const fs::path resolved = fs::weakly_canonical(plain, ec);
  for (const auto& spelling : {plain, ec ? plain : resolved})
    for (const auto& component : spelling)
      if (component == ".Trash") return true;
  const fs::path trash = fs::weakly_canonical(platform::trashDirectory(), ec);
  if (ec || resolved.empty()) return false;
  const fs::path relative = resolved.lexically_relative(trash);
  return !relative.empty() && *relative.begin() != "..";
}

enum class ConflictAnswer { KeepBoth, Stop, Replace, Failed };

// Asks through a script addressed to this application, as the Finder's
// own question looks; the name is data inside a string literal.
ConflictAnswer askAboutConflict(const std::string& displayName) {
  AppleScript script;
  script.addLine("tell me");
  script.addLine("set theName to \"%@\"", AppleScript::escapedString(displayName));
  script.addLine(
      "display alert \"An item named \" & theName & \" already exists in this location. Do you "
      "want to replace it with the one you're moving?\" buttons {\"Keep Both\", \"Stop\", "
      "\"Replace\"}");
  script.addLine("end tell");
  bool failed = false;
  const auto result = script.executeWithError(&failed);
  if (failed) return ConflictAnswer::Failed;
  const auto button = result.find("0");
  if (button == result.end() || !button->second.string()) return ConflictAnswer::Failed;
  const std::string& title = *button->second.string();
  if (title == "Keep Both") return ConflictAnswer::KeepBoth;
  if (title == "Stop") return ConflictAnswer::Stop;
  if (title == "Replace") return ConflictAnswer::Replace;
  return ConflictAnswer::Failed;
}

struct QueuedFile {
  FinderFile file;
  // The user chose to replace what is at the destination.
  bool replace = false;
  // The source has no name of its own ("/"): it cannot go anywhere.
  bool unnamed = false;
};

// Moves or copies one queued file; false when it failed. What it replaces
// is set aside first and removed only once the new object is in place.
bool carryOut(const QueuedFile& queued, std::int32_t operation,
              const std::vector<QueuedFile>& queue, std::size_t index) {
  if (queued.unnamed) return false;
  const std::string& source = queued.file.sourcePath;
  const std::string& destination = queued.file.destinationPath;
  std::string setAside;
  if (queued.replace && somethingExistsAt(destination)) {
    // Never what this file or one still to go is, holds or resolves to:
    // replacing a file with a link to it would lose the file.
    for (std::size_t i = index; i < queue.size(); ++i)
      if (platform::removalWouldTake(destination, queue[i].file.sourcePath)) return false;
    setAside =
        platform::format("%@/.quorvant-replaced-%@", fs::path(destination).parent_path().string(),
                         platform::generateUUIDString());
    if (platform::moveFileSystemObject(destination, setAside, platform::AddedDate::Keep))
      return false;
  }
  const std::error_code failed = operation == FileMoves::kMove
                                     ? platform::moveFileSystemObject(source, destination)
                                     : platform::copyFileSystemObject(source, destination);
  if (failed) {
    if (!setAside.empty())
      platform::moveFileSystemObject(setAside, destination, platform::AddedDate::Keep);
    return false;
  }
  if (!setAside.empty()) {
    std::error_code ec;
    fs::remove_all(setAside, ec);
  }
  return true;
}

std::string noticeText(std::int32_t operation, long queued, long failures) {
  const bool move = operation == FileMoves::kMove;
  const std::string verb = move ? "Move" : "Copy";
  const std::string participle = move ? "Moved" : "Copied";
  if (failures > 0) {
    if (queued == 1) return platform::format("Could not %@ File", verb);
    if (failures == 1) return platform::format("Could not %@ One File", verb);
    return platform::format("%ld Files could not be %@", failures, participle);
  }
  if (queued == 1) return platform::format("File %@", participle);
  return platform::format("%ld Files %@", queued, participle);
}

}  // namespace

std::optional<FileMoves::Outcome> FileMoves::operateOnItems(const std::vector<std::string>& paths,
                                                           const std::string& toFolder,
                                                           std::int32_t operation) {
  const std::string folder = withoutTrailingSlashes(toFolder);
  // Into the Trash a name taken gets the next free one, as trashing does.
  const bool intoTrash = isInTrash(folder);
  std::vector<QueuedFile> queue;
  // Names in the folder that files of this operation are to take.
  std::set<std::string> claimed;

  for (const auto& path : paths) {
    const std::string source = withoutTrailingSlashes(fs::path(path).lexically_normal().string());
    QueuedFile queued{FinderFile::fileForSourcePath(source, folder)};
    const std::string component = fs::path(source).filename().string();
    if (component.empty()) {
      queued.unnamed = true;
      queue.push_back(std::move(queued));
      continue;
    }
    FinderFile& file = queued.file;
    // Already where it is to go: nothing to do, nothing to ask.
    if (sameObject(file.sourcePath, file.destinationPath)) continue;
    const auto keepBoth = [&] {
      file.destinationPath = platform::format(
          "%@/%@", folder, freeFileName(folder, file.name, pathExtension(source), claimed));
    };
    if (intoTrash && (claimed.count(component) != 0 || somethingExistsAt(file.destinationPath))) {
      const fs::path name(component);
      file.destinationPath = platform::format(
          "%@/%@", folder,
          freeFileName(folder, name.stem().string(), name.extension().string(), claimed));
    } else if (claimed.count(component) != 0) {
      // An earlier file of this operation takes the name: never ask to replace it.
      keepBoth();
    } else if (somethingExistsAt(file.destinationPath)) {
      switch (askAboutConflict(file.name)) {
        case ConflictAnswer::Replace:
          queued.replace = true;
          break;
        case ConflictAnswer::Stop:
          return std::nullopt;
        case ConflictAnswer::KeepBoth:
          keepBoth();
          break;
        case ConflictAnswer::Failed:
          continue;
      }
    }
    claimed.insert(fs::path(file.destinationPath).filename().string());
    queue.push_back(std::move(queued));
  }

  long failures = 0;
  for (std::size_t i = 0; i < queue.size(); ++i)
    if (!carryOut(queue[i], operation, queue, i)) ++failures;

  const long queued = static_cast<long>(queue.size());
  return Outcome{noticeText(operation, queued, failures), failures > 0};
}

std::string FileMoves::availableFileNameInFolder(const std::string& folder,
                                                 const std::string& fileName,
                                                 const std::string& extension,
                                                 bool includePrecedingSlash) {
  const std::string name = freeFileName(withoutTrailingSlashes(folder), fileName, extension, {});
  return includePrecedingSlash ? "/" + name : name;
}

std::string FileMoves::freePathInFolder(const std::string& folder, const std::string& name,
                                        const std::string& extension) {
  const std::string component = asComponent(name);
  const std::string dotted = "." + asComponent(extension);
  std::string path = platform::format("%@/%@", folder, fittedName(component, "", dotted));
  for (long number = 2; somethingExistsAt(path); ++number)
    path = platform::format("%@/%@", folder,
                            fittedName(component, platform::format(" %ld", number), dotted));
  return path;
}

std::optional<std::string> FileMoves::moveItemToFreeNameInFolder(const std::string& path,
                                                                 const std::string& folder) {
  const std::string name = fs::path(withoutTrailingSlashes(path)).filename().string();
  const auto dot = name.rfind('.');
  const bool hasExtension = dot != std::string::npos && dot != 0;
  const std::string base = hasExtension ? name.substr(0, dot) : name;
  const std::string extension = hasExtension ? name.substr(dot + 1) : std::string();
  for (int attempt = 0; attempt < kMaximumMoveAttempts; ++attempt) {
    const std::string free = availableFileNameInFolder(folder, base, extension, false);
    const std::string destination = platform::format("%@/%@", withoutTrailingSlashes(folder), free);
    const std::error_code failure = platform::moveFileSystemObject(path, destination);
    if (!failure) return destination;
    // Never replaces: a name taken meanwhile tries the next.
    if (failure != std::errc::file_exists) return std::nullopt;
  }
  return std::nullopt;
}
