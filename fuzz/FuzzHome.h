#pragma once
// Fuzz programs run against a temporary home and runtime folder, made once
// per process and removed when it ends, so no input reaches the user's files.
#include <cstdlib>
#include <filesystem>
#include <string>

namespace fuzzing {

inline void check(bool condition) {
  if (!condition) std::abort();
}

class TemporaryHome {
 public:
  TemporaryHome() {
    std::string pattern = (std::filesystem::temp_directory_path() / "quorvant-fuzz-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    path_ = pattern;
    setenv("HOME", path_.c_str(), 1);
    setenv("QUORVANT_RUNTIME_DIR", (path_ + "/.runtime").c_str(), 1);
  }
  ~TemporaryHome() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

inline const TemporaryHome& temporaryHome() {
  static TemporaryHome home;
  return home;
}

}  // namespace fuzzing
