/*
 * Resolves the user's standard folders from HOME and the environment. Also writes files so that a
 * reader sees either the old or the new contents whole. A write goes to a uniquely named temporary
 * sibling created exclusively, is flushed, and is then renamed over the target. StagedFile splits
 * that into staging, replaceTarget and syncFolder, and writeFileAtomically runs these three in
 * order. After each replacement a test observer is told the path, and temporaries that killed
 * writers left a minute or more ago are swept from the folder. The file also reads bounded file
 * contents, moves damaged files aside under unused names, and checks path containment lexically.
 */
#include "platform/Paths.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <random>
#include <utility>
#include <vector>

#include "platform/FileManager.h"
#include "platform/PrivateFile.h"
#include "platform/testing/AtomicWriteTesting.h"

namespace platform {

namespace {

// The observer lives in a shared_ptr guarded by this mutex. noteReplaced copies it and calls it
// without the lock, so replacing the observer meanwhile does not destroy a function that is
// running.
std::mutex replaceObserverMutex;
std::shared_ptr<const std::function<void(const std::string&)>> replaceObserver;

void noteReplaced(const std::string& path) {
  std::shared_ptr<const std::function<void(const std::string&)>> observer;
  {
    std::lock_guard hold(replaceObserverMutex);
    observer = replaceObserver;
  }
  if (observer) (*observer)(path);
}

std::string envValue(const char* name) {
  const char* v = std::getenv(name);
  // A variable set to the empty string counts as unset.
  return (v && *v) ? std::string(v) : std::string();
}

std::string stripTrailingSlashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

Error errnoError(int err, const std::string& what, const std::string& path) {
  return makeError(kPlatformErrorDomain, err, what + " " + path + ": " + std::strerror(err));
}

std::string underHome(const char* relative) {
  return homeDirectory() + "/" + relative;
}

std::string parentFolder(const std::string& path) {
  // Examples: "a/b" gives "a", "/a" gives "/", and a bare "a" gives ".".
  auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// Temporary files of a target are named ".NAME.tmp-PID-COUNT-RANDOM".
std::string temporaryPrefix(const std::string& path) {
  auto slash = path.find_last_of('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  // Keep the temporary name within NAME_MAX even for long file names.
  if (name.size() > 180) name.resize(180);
  return "." + name + ".tmp-";
}

// A name no other writer (thread or process) picks at the same moment.
std::string temporarySibling(const std::string& path) {
  // The pid separates processes and the counter separates calls within this process. The 32 random
  // bits make a repeat unlikely even so, e.g. ".notes.tmp-4242-7-0a1b2c3d".
  static std::atomic<unsigned long> counter{0};
  thread_local std::mt19937_64 rng{std::random_device{}()};
  auto slash = path.find_last_of('/');
  // The folder keeps its trailing slash, so a bare name gets a bare temporary name in the current
  // folder.
  std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  char suffix[64];
  std::snprintf(suffix, sizeof suffix, "%ld-%lu-%08llx", static_cast<long>(getpid()),
                counter.fetch_add(1), static_cast<unsigned long long>(rng() & 0xffffffffULL));
  return folder + temporaryPrefix(path) + suffix;
}

// True for "PID-COUNT-RANDOM" exactly, so the temporaries of a target named
// "a" are told apart from files of a target named "a.tmp-x".
bool isTemporarySuffix(const char* s) {
  // The lambda advances s over the run it counts, so successive calls consume successive fields.
  // "12-0-0000abcd" passes, while "12-0-abc" fails because it has three hex digits.
  auto digits = [&s](int minimum, int maximum, bool hex) {
    int n = 0;
    while (*s && (hex ? std::isxdigit(static_cast<unsigned char>(*s))
                      : std::isdigit(static_cast<unsigned char>(*s)))) {
      ++s;
      ++n;
    }
    return n >= minimum && n <= maximum;
  };
  // The dash is consumed only when the field before it was valid.
  if (!digits(1, 20, false) || *s++ != '-') return false;
  if (!digits(1, 20, false) || *s++ != '-') return false;
  return digits(8, 8, true) && *s == '\0';
}

// Writers killed between creating and renaming their temporary file leave it
// behind; one that is a minute old belongs to no live write.
void removeStaleTemporaries(const std::string& path) {
  constexpr time_t kStaleSeconds = 60;
  std::string prefix = temporaryPrefix(path);
  DIR* dir = ::opendir(parentFolder(path).c_str());
  if (!dir) return;
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  while (dirent* entry = ::readdir(dir)) {
    // Only names with this target's prefix and a well-formed suffix are candidates, so the
    // target's other neighbours are never touched.
    if (std::strncmp(entry->d_name, prefix.c_str(), prefix.size()) != 0) continue;
    if (!isTemporarySuffix(entry->d_name + prefix.size())) continue;
    struct stat st {};
    // The entry itself is examined without following a link, so S_ISREG rejects symlinks and they
    // are never unlinked.
    if (::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    // With now at 1000 seconds, a file modified at 941 is kept because it is newer than 940. One
    // modified at 940 is removed.
    if (!S_ISREG(st.st_mode) || st.st_mtim.tv_sec > now.tv_sec - kStaleSeconds) continue;
    ::unlinkat(::dirfd(dir), entry->d_name, 0);
  }
  ::closedir(dir);
}

// Loops over partial writes and retries on EINTR. err is set only when false is returned.
bool writeAll(int fd, const std::uint8_t* bytes, std::size_t length, int& err) {
  while (length > 0) {
    ssize_t n = ::write(fd, bytes, length);
    if (n < 0) {
      if (errno == EINTR) continue;
      err = errno;
      return false;
    }
    bytes += n;
    length -= static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

// Recognizes a temporary's bare name and answers the target it was written for. This holds only
// when the name is a regular file that is at least a minute old or whose writer process is gone.
// Example: ".a.tmp-99-0-0000abcd" gives "a".
std::optional<std::string> abandonedTemporaryTarget(const std::string& folder,
                                                    const std::string& name) {
  constexpr time_t kStaleSeconds = 60;
  // ".NAME.tmp-PID-COUNT-RANDOM"
  const auto marker = name.rfind(".tmp-");
  // rfind takes the last ".tmp-", so a target named "x.tmp-y" still parses. marker < 2 demands at
  // least one character of target name after the leading dot.
  if (name.size() < 2 || name[0] != '.' || marker == std::string::npos || marker < 2) return {};
  if (!isTemporarySuffix(name.c_str() + marker + 5)) return {};
  const std::string target = name.substr(1, marker - 1);
  // The PID field was already checked to be digits, so strtol reads it whole.
  const long pid = std::strtol(name.c_str() + marker + 5, nullptr, 10);
  struct stat st {};
  if (::lstat((folder + "/" + name).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  const bool old = st.st_mtim.tv_sec <= now.tv_sec - kStaleSeconds;
  // Signal 0 only probes, and ESRCH means no such process exists. Any other failure, such as
  // lacking permission, leaves the writer counted as alive. Temporaries of this very process are
  // never counted as orphaned.
  const bool writerGone = pid != static_cast<long>(::getpid()) &&
                          (pid <= 0 || (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH));
  // Either condition alone is enough.
  if (!old && !writerGone) return {};
  return target;
}

// HOME comes first, then the password database entry, then "/" as a last resort.
std::string homeDirectory() {
  std::string home = envValue("HOME");
  if (home.empty()) {
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) home = pw->pw_dir;
  }
  if (home.empty()) return std::string(1, '/');
  return stripTrailingSlashes(std::move(home));
}

std::string expandTilde(const std::string& path) {
  if (path == "~") return homeDirectory();
  if (path.rfind("~/", 0) == 0) {
    std::string home = homeDirectory();
    // With home "/", "~/x" becomes "/x" rather than "//x". Forms such as "~name" are returned
    // unchanged.
    return (home == "/" ? std::string() : home) + path.substr(1);
  }
  return path;
}

// With home "/home/u": "/home/u/doc" gives "~/doc", and "/home/u" or "/home/u/" gives "~".
// "/home/uu" is unchanged because the rest starts with 'u', not '/'.
std::string abbreviateWithTilde(const std::string& path) {
  std::string home = homeDirectory();
  if (home == "/") return path;
  if (path.compare(0, home.size(), home) != 0) return path;
  std::string rest = path.substr(home.size());
  if (rest.empty() || rest == "/") return std::string(1, '~');
  if (rest[0] != '/') return path;
  rest.insert(rest.begin(), '~');
  return rest;
}

std::string libraryDirectory() {
  return underHome("Library");
}
std::string preferencesDirectory() {
  return underHome("Library/Preferences");
}
std::string applicationSupportDirectory() {
  return underHome("Library/Application Support");
}
std::string cachesDirectory() {
  return underHome("Library/Caches");
}
std::string desktopDirectory() {
  return underHome("Desktop");
}
std::string documentsDirectory() {
  return underHome("Documents");
}
std::string downloadsDirectory() {
  return underHome("Downloads");
}
std::string picturesDirectory() {
  return underHome("Pictures");
}
std::string moviesDirectory() {
  return underHome("Movies");
}
std::string musicDirectory() {
  return underHome("Music");
}
std::string applicationsDirectory() {
  return underHome("Applications");
}
std::string trashDirectory() {
  return underHome(".Trash");
}
std::string savedSearchesDirectory() {
  return underHome("Library/Saved Searches");
}

std::string temporaryDirectory() {
  std::string tmp = envValue("TMPDIR");
  return tmp.empty() ? std::string("/tmp") : stripTrailingSlashes(tmp);
}

// The program's own variable is used as is. XDG_RUNTIME_DIR gets a subfolder. Otherwise a folder
// under Caches is used.
std::string runtimeDirectory() {
  if (std::string dir = envValue("QUORVANT_RUNTIME_DIR"); !dir.empty())
    return stripTrailingSlashes(dir);
  if (std::string xdg = envValue("XDG_RUNTIME_DIR"); !xdg.empty())
    return stripTrailingSlashes(xdg) + "/quorvant";
  return cachesDirectory() + "/quorvant-runtime";
}

Result<void> ensureDirectory(const std::string& path) {
  if (path.empty()) return makeError(kPlatformErrorDomain, EINVAL, "empty folder path");
  std::error_code ec;
  std::filesystem::create_directories(path, ec);
  if (ec)
    return makeError(kPlatformErrorDomain, ec.value(),
                     "cannot create " + path + ": " + ec.message());
  // create_directories succeeds on an existing folder, and this check rejects a path that exists
  // as something other than a folder.
  if (!std::filesystem::is_directory(path, ec))
    return makeError(kPlatformErrorDomain, ENOTDIR, "not a folder: " + path);
  return {};
}

// Rejects any name that could address something other than a direct child. An empty folder yields
// the name alone, and a trailing slash on the folder is not doubled.
Result<std::string> childPath(const std::string& folder, const std::string& name) {
  if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos ||
      name.find('\0') != std::string::npos)
    return makeError(kPlatformErrorDomain, EINVAL, "invalid file name");
  if (folder.empty()) return name;
  return folder.back() == '/' ? folder + name : folder + "/" + name;
}

// The check is purely lexical: no symlink is resolved and the disk is not consulted.
bool isPathInside(const std::string& folder, const std::string& path) {
  if (folder.empty() || path.empty()) return false;
  if (folder.find('\0') != std::string::npos || path.find('\0') != std::string::npos) return false;
  namespace fs = std::filesystem;
  fs::path f = fs::path(folder).lexically_normal();
  fs::path p = fs::path(path).lexically_normal();
  // An absolute path and a relative path are never compared.
  if (f.is_absolute() != p.is_absolute()) return false;
  std::vector<fs::path> fParts, pParts;
  for (const auto& part : f)
    if (!part.empty() && part != ".") fParts.push_back(part);
  for (const auto& part : p)
    if (!part.empty() && part != ".") pParts.push_back(part);
  // A relative path that climbs out ("../x") is never inside anything.
  for (const auto& part : pParts)
    if (part == "..") return false;
  // The path must be strictly deeper. "/a/b" is inside "/a", but "/a" is not inside itself. "/ab"
  // fails the component comparison below.
  if (pParts.size() <= fParts.size()) return false;
  for (std::size_t i = 0; i < fParts.size(); ++i)
    if (fParts[i] != pParts[i]) return false;
  return true;
}

Result<StagedFile> stageFileAtomically(const std::string& path, const void* bytes,
                                       std::size_t length, FileDurability durability) {
  const bool synced = durability == FileDurability::Synced;
  if (path.empty() || path.back() == '/' || path.find('\0') != std::string::npos)
    return makeError(kPlatformErrorDomain, EINVAL, "invalid file path");
  if (length > 0 && bytes == nullptr)
    return makeError(kPlatformErrorDomain, EINVAL, "no bytes to write");

  // Keep the mode of the file being replaced; a new file gets 0666 less umask.
  struct stat old {};
  // stat follows a symlink, so the mode is taken from the file it points to. The rename replaces
  // the link name itself.
  bool hadOld = ::stat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode);

  std::string temp;
  int fd = -1;
  // O_EXCL makes creation fail rather than share an existing name. Only EEXIST earns another fresh
  // name, up to 16 tries, and any other error fails at once.
  for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
    temp = temporarySibling(path);
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) return errnoError(errno, "cannot create a file beside", path);
  }
  if (fd < 0) return errnoError(EEXIST, "cannot create a file beside", path);

  int err = 0;
  bool ok = writeAll(fd, static_cast<const std::uint8_t*>(bytes), length, err);
  // Masking with 07777 keeps permission, setuid, setgid and sticky bits and drops the file type
  // bits.
  if (ok && hadOld && ::fchmod(fd, old.st_mode & 07777) != 0) {
    ok = false;
    err = errno;
  }
  if (ok && synced && ::fsync(fd) != 0) {
    ok = false;
    err = errno;
  }
  // A close error is reported only when nothing failed before, so the first error is the one
  // returned.
  if (::close(fd) != 0 && ok) {
    ok = false;
    err = errno;
  }
  // On any failure the temporary is unlinked, and the target was never touched.
  if (!ok) {
    ::unlink(temp.c_str());
    return errnoError(err, "cannot write", path);
  }
  // The StagedFile owns the temporary until replaceTarget renames it or discard removes it.
  StagedFile staged;
  staged.target_ = path;
  staged.temporary_ = std::move(temp);
  staged.synced_ = synced;
  return staged;
}

// The source is left with an empty temporary_, so its destructor unlinks nothing.
StagedFile::StagedFile(StagedFile&& other) noexcept
    : target_(std::move(other.target_)),
      temporary_(std::exchange(other.temporary_, std::string())),
      synced_(other.synced_) {}

StagedFile& StagedFile::operator=(StagedFile&& other) noexcept {
  if (this != &other) {
    // Any temporary this object still holds is removed before the other one is taken over.
    discard();
    target_ = std::move(other.target_);
    temporary_ = std::exchange(other.temporary_, std::string());
    synced_ = other.synced_;
  }
  return *this;
}

StagedFile::~StagedFile() {
  discard();
}

void StagedFile::discard() {
  if (!temporary_.empty()) ::unlink(temporary_.c_str());
  temporary_.clear();
}

Result<void> StagedFile::replaceTarget() {
  if (temporary_.empty())
    return makeError(kPlatformErrorDomain, EINVAL, "nothing staged for " + target_);
  // rename swaps the target in one step, so readers see either the whole old file or the whole new
  // one. After a failure the temporary is gone, and a further call reports that nothing is staged.
  if (::rename(temporary_.c_str(), target_.c_str()) != 0) {
    int err = errno;
    discard();
    return errnoError(err, "cannot write", target_);
  }
  temporary_.clear();
  noteReplaced(target_);
  // The sweep runs only after a successful replacement.
  removeStaleTemporaries(target_);
  return {};
}

void StagedFile::syncFolder() const {
  // This applies only to Synced staging, where fsync on the folder makes the rename itself
  // durable.
  if (!synced_ || target_.empty()) return;
  // Some file systems refuse fsync on a folder; the new contents are in
  // place either way.
  int dirFd = ::open(parentFolder(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd >= 0) {
    ::fsync(dirFd);
    ::close(dirFd);
  }
}

Result<void> writeFileAtomically(const std::string& path, const void* bytes, std::size_t length,
                                 FileDurability durability) {
  // The order is staging, then replacement, then syncing the folder. A staging failure leaves the
  // target untouched.
  auto staged = stageFileAtomically(path, bytes, length, durability);
  if (!staged) return staged.error();
  if (auto replaced = staged->replaceTarget(); !replaced) return replaced.error();
  staged->syncFolder();
  return {};
}

Result<std::string> readFileContents(const std::string& path, std::size_t maximumSize) {
  if (path.empty() || path.find('\0') != std::string::npos)
    return makeError(kPlatformErrorDomain, EINVAL, "invalid file path");
  // Non-blocking, so opening a FIFO with no writer returns at once.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return errnoError(errno, "cannot open", path);
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    int err = errno;
    ::close(fd);
    return errnoError(err, "cannot read", path);
  }
  // FIFOs, devices and sockets are refused once opened. A folder gets EISDIR specifically.
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    if (S_ISDIR(st.st_mode)) return errnoError(EISDIR, "cannot read", path);
    return makeError(kPlatformErrorDomain, EINVAL, "cannot read " + path + ": not a regular file");
  }
  // tooLarge closes the descriptor itself, so every caller can simply return its result.
  auto tooLarge = [&] {
    ::close(fd);
    return makeError(
        kPlatformErrorDomain, EFBIG,
        "cannot read " + path + ": larger than " + std::to_string(maximumSize) + " bytes");
  };
  // The limit is checked against the stat size first, and again on the bytes actually read.
  if (static_cast<std::uint64_t>(st.st_size) > maximumSize) return tooLarge();
  std::string contents;
  contents.reserve(static_cast<std::size_t>(st.st_size));
  char buffer[65536];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      int err = errno;
      ::close(fd);
      return errnoError(err, "cannot read", path);
    }
    if (n == 0) break;
    // The file may grow while it is read.
    if (contents.size() + static_cast<std::size_t>(n) > maximumSize) return tooLarge();
    contents.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return contents;
}

Result<std::string> keepFileAside(const std::string& path) {
  if (path.empty() || path.back() == '/' || path.find('\0') != std::string::npos)
    return makeError(kPlatformErrorDomain, EINVAL, "invalid file path");
  // Candidates are tried in the order "f.damaged", "f.damaged-2", up to "f.damaged-1000". After
  // that, EEXIST is returned.
  for (int n = 1; n <= 1000; ++n) {
    std::string aside = path + ".damaged" + (n == 1 ? std::string() : "-" + std::to_string(n));
    // Never replaces a file kept aside before.
    if (::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE) == 0)
      return aside;
    if (errno == EEXIST) continue;
    // EINVAL or ENOSYS here means the file system or kernel lacks RENAME_NOREPLACE.
    if (errno != EINVAL && errno != ENOSYS) return errnoError(errno, "cannot keep aside", path);
    // A file system without no-replace renames: a hard link is just as exclusive.
    if (::link(path.c_str(), aside.c_str()) != 0) {
      if (errno == EEXIST) continue;
      return errnoError(errno, "cannot keep aside", path);
    }
    // If the original cannot be unlinked, the new link is removed again so the file keeps a single
    // name.
    if (::unlink(path.c_str()) != 0) {
      int err = errno;
      ::unlink(aside.c_str());
      return errnoError(err, "cannot keep aside", path);
    }
    return aside;
  }
  return errnoError(EEXIST, "cannot keep aside", path);
}

// stat follows symlinks. The change time is included so that an edit preserving size and
// modification time still yields a different version.
std::optional<FileVersion> fileVersionOf(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return FileVersion{static_cast<std::uint64_t>(st.st_dev),
                     static_cast<std::uint64_t>(st.st_ino),
                     static_cast<std::int64_t>(st.st_size),
                     st.st_mtim.tv_sec,
                     st.st_mtim.tv_nsec,
                     st.st_ctim.tv_sec,
                     st.st_ctim.tv_nsec};
}

// Unlike stageFileAtomically, the file is always created 0600 whatever mode the old one had. It is
// always fsynced, may get a creation date, and has its folder synced in this same call.
Result<void> writePrivateFileAtomically(const std::string& path, const void* bytes,
                                        std::size_t length, std::optional<Date> creationDate) {
  if (path.empty() || path.back() == '/' || path.find('\0') != std::string::npos)
    return makeError(kPlatformErrorDomain, EINVAL, "invalid file path");
  if (length > 0 && bytes == nullptr)
    return makeError(kPlatformErrorDomain, EINVAL, "no bytes to write");
  std::string temp;
  int fd = -1;
  for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
    temp = temporarySibling(path);
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0 && errno != EEXIST) return errnoError(errno, "cannot create a file beside", path);
  }
  if (fd < 0) return errnoError(EEXIST, "cannot create a file beside", path);
  int err = 0;
  bool ok = writeAll(fd, static_cast<const std::uint8_t*>(bytes), length, err);
  // The umask may have taken bits away, never added any: set exactly 0600.
  if (ok && ::fchmod(fd, 0600) != 0) ok = false, err = errno;
  // A file system that keeps no user attributes has no dates to give: the
  // file is still written, and dated by its birth.
  if (ok && creationDate) (void)setCreationDateOfOpenFile(fd, *creationDate);
  if (ok && ::fsync(fd) != 0) ok = false, err = errno;
  if (::close(fd) != 0 && ok) ok = false, err = errno;
  // The rename happens only after writing, mode, fsync and close have all succeeded.
  if (ok && ::rename(temp.c_str(), path.c_str()) != 0) ok = false, err = errno;
  if (!ok) {
    ::unlink(temp.c_str());
    return errnoError(err, "cannot write", path);
  }
  noteReplaced(path);
  removeStaleTemporaries(path);
  int dirFd = ::open(parentFolder(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd >= 0) {
    ::fsync(dirFd);
    ::close(dirFd);
  }
  return {};
}

void AtomicWriteTesting::setReplaceObserver(std::function<void(const std::string&)> observer) {
  std::lock_guard hold(replaceObserverMutex);
  // An empty function clears the observer. Calls already running keep the copy they took.
  replaceObserver =
      observer
          ? std::make_shared<const std::function<void(const std::string&)>>(std::move(observer))
          : nullptr;
}

}  // namespace platform
