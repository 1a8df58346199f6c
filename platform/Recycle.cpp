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
  for (int n = 2; fs::exists(fs::symlink_status(candidate, ec)); ++n)
    candidate = fs::path(folder) / (stem + " " + std::to_string(n) + extension);
  return candidate.string();
}

namespace {

// Rename, or copy and remove across file systems.
std::error_code moveObject(const fs::path& from, const fs::path& to) {
  std::error_code ec;
  fs::rename(from, to, ec);
  if (ec != std::errc::cross_device_link) return ec;
  ec.clear();
  fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::copy_symlinks, ec);
  if (ec) {
    std::error_code ignored;
    fs::remove_all(to, ignored);
    return ec;
  }
  fs::remove_all(from, ec);
  return ec;
}

}  // namespace

void recycleURLs(const std::vector<std::string>& paths, RecycleCompletion completion) {
  const std::string trash = trashDirectory();
  dispatchGlobalAsync([paths, trash, completion = std::move(completion)]() mutable {
    std::map<std::string, std::string> moved;
    std::optional<Error> error;
    std::error_code ec;
    fs::create_directories(trash, ec);
    for (const auto& path : paths) {
      const fs::path source(path);
      std::error_code status;
      if (path.empty() || !fs::exists(fs::symlink_status(source, status))) {
        if (!error)
          error = Error{kPlatformErrorDomain, 4, "The file “" + path + "” doesn’t exist."};
        continue;
      }
      // Trashing the Trash itself, or a folder holding it, would lose it.
      const fs::path canonicalSource = fs::weakly_canonical(source, status);
      const fs::path canonicalTrash = fs::weakly_canonical(trash, status);
      auto rel = canonicalTrash.lexically_relative(canonicalSource);
      if (!rel.empty() && *rel.begin() != "..") {
        if (!error)
          error = Error{kPlatformErrorDomain, 513, "“" + path + "” can’t be moved to the Trash."};
        continue;
      }
      std::string name = source.filename().string();
      if (name.empty()) name = source.parent_path().filename().string();
      const std::string destination = freeNameInFolder(trash, name);
      if (auto failure = moveObject(source, destination)) {
        if (!error)
          error = Error{kPlatformErrorDomain, failure.value(),
                        "“" + name + "” couldn’t be moved to the Trash: " + failure.message()};
        continue;
      }
      moved[path] = destination;
    }
    dispatchMainAsync(
        [completion = std::move(completion), moved = std::move(moved), error = std::move(error)] {
          if (completion) completion(moved, error);
        });
  });
}

}  // namespace platform
