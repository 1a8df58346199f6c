/*
 * Moves files into the Trash under names that do not collide with what is already there.
 * freeNameInFolder probes with symlink_status, so a dangling link still counts as a taken name.
 * recycleItemIntoTrash refuses any path that holds the Trash, creates the Trash folder, and tries
 * again when the name it chose turns out to be taken. recycleURLs repeats that move for each path
 * on a global queue and reports the outcome on the main queue.
 */
#include "platform/Recycle.h"

#include <filesystem>

#include "platform/Dispatch.h"
#include "platform/Paths.h"

namespace fs = std::filesystem;

namespace platform {

std::string freeNameInFolder(const std::string& folder, const std::string& fileName) {
  const fs::path name(fileName);
  const std::string stem = name.stem().string();
  const std::string extension = name.extension().string();
  std::error_code ec;
  fs::path candidate = fs::path(folder) / name;
  // The first probe is the plain name; numbering then starts at 2, so with "a.txt" and "a 2.txt"
  // both taken the answer is "a 3.txt".
  for (int n = 2; fs::exists(fs::symlink_status(candidate, ec)); ++n)
    candidate = fs::path(folder) / (stem + " " + std::to_string(n) + extension);
  return candidate.string();
}

namespace {

Result<std::string> recycleItemIntoTrash(const std::string& path, const std::string& trash) {
  const fs::path source(path);
  std::error_code status;
  if (path.empty() || !fs::exists(fs::symlink_status(source, status)))
    return Error{kPlatformErrorDomain, 4, "The file “" + path + "” doesn’t exist."};
  // Trashing the Trash itself, or a folder holding it, would lose it.
  const fs::path canonicalSource = fs::weakly_canonical(source, status);
  const fs::path canonicalTrash = fs::weakly_canonical(trash, status);
  // The Trash relative to the source: "." or a path not starting with ".." means the Trash is the
  // source itself or lies inside it; an empty result means the two paths are unrelated.
  auto rel = canonicalTrash.lexically_relative(canonicalSource);
  if (!rel.empty() && *rel.begin() != "..")
    return Error{kPlatformErrorDomain, 513, "“" + path + "” can’t be moved to the Trash."};
  std::error_code ec;
  fs::create_directories(trash, ec);
  std::string name = source.filename().string();
  // A path ending in a slash has an empty filename, so the folder's own name is used instead.
  if (name.empty()) name = source.parent_path().filename().string();
  // Another writer may take the free name first; the next one is tried then.
  std::error_code failure;
  // At most 100 tries; any error other than an existing destination stops the loop at once.
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string destination = freeNameInFolder(trash, name);
    failure = moveFileSystemObject(source, destination);
    if (!failure) return destination;
    if (failure != std::errc::file_exists) break;
  }
  return Error{kPlatformErrorDomain, failure.value(),
               "“" + name + "” couldn’t be moved to the Trash: " + failure.message()};
}

}  // namespace

Result<std::string> recycleItemAtPath(const std::string& path) {
  return recycleItemIntoTrash(path, trashDirectory());
}

void recycleURLs(const std::vector<std::string>& paths, RecycleCompletion completion) {
  const std::string trash = trashDirectory();
  // The Trash path is resolved on the calling thread before dispatch, and the paths are captured
  // by value.
  dispatchGlobalAsync([paths, trash, completion = std::move(completion)]() mutable {
    std::map<std::string, std::string> moved;
    std::optional<Error> error;
    for (const auto& path : paths) {
      auto destination = recycleItemIntoTrash(path, trash);
      if (!destination) {
        // Only the first failure is reported; later paths are still tried.
        if (!error) error = destination.error();
        continue;
      }
      moved[path] = *destination;
    }
    dispatchMainAsync(
        [completion = std::move(completion), moved = std::move(moved), error = std::move(error)] {
          if (completion) completion(moved, error);
        });
  });
}

}  // namespace platform
