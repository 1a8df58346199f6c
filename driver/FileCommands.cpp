// Files and folders changed outside this program (the user in the file
// manager, another program), and what the user can see of them. Paths are
// relative to the run's home folder and never lead out of it.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <optional>
#include <vector>

#include "driver/CommandTable.h"
#include "driver/Driver.h"
#include "platform/Clock.h"
#include "platform/FileManager.h"
#include "platform/FileOperations.h"
#include "platform/Paths.h"

namespace fs = std::filesystem;

namespace driver {

namespace {

// Sparse files are cheap, but not without end.
constexpr double kMaximumFileSize = 1099511627776.0;  // 1 TiB

// A home-relative path: not absolute, no "~", no "." or ".." component.
std::string checkHomePath(const std::string& path) {
  // Refuses an empty path, a path beginning with / or ~, and any "." or ".." component; "a/../b"
  // fails on its ".." component.
  if (path.empty()) return "a path inside the home folder is needed";
  if (path.front() == '/' || path.front() == '~')
    return "\"" + path + "\": paths are relative to the home folder";
  for (const auto& part : fs::path(path))
    if (part == ".." || part == ".") return "\"" + path + "\": a path may not hold \".\" or \"..\"";
  return {};
}

// The full path, when no folder on the way (a link to elsewhere) leads out
// of the home folder; nullopt otherwise.
std::optional<std::string> insideHome(const std::string& relative) {
  // The folder that would hold the target is resolved through weakly_canonical, which follows
  // links among the parts that exist, so a folder that links outside the home folder is caught.
  // The target itself is not resolved, so the commands act on a link at that place, not on what it
  // points at.
  if (!checkHomePath(relative).empty()) return std::nullopt;
  const std::string home = platform::homeDirectory();
  std::string path = home + "/" + relative;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  std::error_code ec;
  const fs::path realHome = fs::weakly_canonical(home, ec);
  if (ec) return std::nullopt;
  const fs::path folder = fs::weakly_canonical(fs::path(path).parent_path(), ec);
  if (ec) return std::nullopt;
  // The home folder itself is allowed explicitly, for a path directly inside it.
  if (folder != realHome && !platform::isPathInside(realHome.string(), folder.string()))
    return std::nullopt;
  return path;
}

// lstat does not follow a final link, so a link pointing nowhere still counts as something at the
// path.
bool somethingAt(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

// What an outside change made carries the script clock's time as its dates.
void stampNow(const std::string& path) {
  // Splits the script clock's seconds into whole seconds and nanoseconds, so 100.25 gives 100 and
  // 250000000. Access and modification times are set without following a final link, then the
  // creation and added dates; failures are ignored.
  const platform::Date now = platform::Date::now();
  const double whole = std::floor(now.secondsSince1970);
  const struct timespec time {
    static_cast<time_t>(whole), static_cast<long>((now.secondsSince1970 - whole) * 1e9)
  };
  const struct timespec times[2] = {time, time};
  ::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
  (void)platform::setCreationDateOfItemAtPath(path, now);
  (void)platform::setAddedDateOfItemAtPath(path, now);
}

// Makes the folders of `path` that are missing, each dated now.
std::error_code makeParents(const std::string& path) {
  // Walks up from the parent until a path exists, collecting the missing folders, then makes them
  // outermost first so each mkdir finds its parent. For HOME/a/b/c.txt with only HOME present, it
  // makes HOME/a and then HOME/a/b. A folder that appeared meanwhile (EEXIST) is accepted.
  const fs::path parent = fs::path(path).parent_path();
  std::vector<fs::path> missing;
  for (fs::path p = parent; !p.empty() && !somethingAt(p.string()); p = p.parent_path())
    missing.push_back(p);
  for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
    if (::mkdir(it->c_str(), 0755) != 0 && errno != EEXIST)
      return std::error_code(errno, std::generic_category());
    stampNow(it->string());
  }
  return {};
}

// The words after `create file "PATH"`: ["TEXT"] [size BYTES].
struct FileContents {
  std::optional<std::string> text;
  std::optional<std::string> size;
};
// The words after the path decide the contents: none gives an empty file, one gives the text,
// "size N" gives the size, and "TEXT size N" gives both. A single word "size" is taken as text.
std::optional<FileContents> fileContents(const std::vector<std::string>& w) {
  const std::vector<std::string> rest(w.begin() + 3, w.end());
  switch (rest.size()) {
    case 0:
      return FileContents{};
    case 1:
      return FileContents{rest[0], std::nullopt};
    case 2:
      if (rest[0] != "size") return std::nullopt;
      return FileContents{std::nullopt, rest[1]};
    case 3:
      if (rest[1] != "size") return std::nullopt;
      return FileContents{rest[0], rest[2]};
    default:
      return std::nullopt;
  }
}

// create file "PATH" ["TEXT"] [size BYTES] | create folder "PATH"
std::string checkCreate(const ScriptCommand& c) {
  const auto& w = c.words;
  // The folder form takes exactly three words.
  if (w.size() < 3 || (w[1] != "file" && w[1] != "folder")) return usageOf(c);
  if (auto wrong = checkHomePath(w[2]); !wrong.empty()) return wrong;
  if (w[1] == "folder") return w.size() == 3 ? std::string() : usageOf(c);
  auto contents = fileContents(w);
  if (!contents) return usageOf(c);
  if (contents->size) {
    auto size = parseScriptNumber(*contents->size);
    // The size must be a whole number from 0 to kMaximumFileSize, so 1.5 and -1 are refused.
    if (!size || *size < 0 || *size != std::floor(*size) || *size > kMaximumFileSize)
      return usageOf(c) + " (a whole number of bytes, at most 1 TiB)";
  }
  return {};
}

// Refuses a path leading out of the home folder or one already taken, makes the missing folders,
// then creates the file or folder. O_EXCL with O_NOFOLLOW keeps the open from following or reusing
// something placed at the path after the check.
bool runCreate(Driver& driver, const ScriptCommand& c) {
  const auto& w = c.words;
  auto path = insideHome(w[2]);
  if (!path) return driver.fail(c, "\"" + w[2] + "\" leads out of the home folder");
  if (somethingAt(*path)) return driver.fail(c, "\"" + w[2] + "\" exists already");
  if (auto ec = makeParents(*path))
    return driver.fail(c, "cannot create the folders of \"" + w[2] + "\": " + ec.message());
  if (w[1] == "folder") {
    if (::mkdir(path->c_str(), 0755) != 0)
      return driver.fail(c, "cannot create \"" + w[2] + "\": " + std::strerror(errno));
    stampNow(*path);
    return true;
  }
  // The contents were parsed successfully at check time, so they are dereferenced here without a
  // test.
  const auto contents = fileContents(w);
  const std::string text = contents->text.value_or("");
  std::optional<off_t> size;
  // The size is applied after the text by truncation, so it sets the final length: "hello" with
  // size 2 leaves "he", and with size 10 it leaves "hello" followed by five bytes that read as
  // zero.
  if (contents->size) size = static_cast<off_t>(*parseScriptNumber(*contents->size));
  const int fd = ::open(path->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return driver.fail(c, "cannot create \"" + w[2] + "\": " + std::strerror(errno));
  bool written = true;
  // Writes until the whole text is out, resuming after partial writes; a write of zero bytes or an
  // error stops the loop.
  for (std::size_t done = 0; done < text.size();) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n <= 0) {
      written = false;
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  // The rest of the size is a hole: no blocks are written.
  if (written && size && ::ftruncate(fd, *size) != 0) written = false;
  ::close(fd);
  if (!written) return driver.fail(c, "cannot write \"" + w[2] + "\"");
  // The dates are stamped after writing, because the writes themselves set the modification time
  // to the real clock.
  stampNow(*path);
  return true;
}

// Takes exactly `count` words after the command name, words[1] to words[count], each a
// home-relative path.
std::string checkPaths(const ScriptCommand& c, std::size_t count) {
  if (auto wrong = checkWordCount(c, count, count); !wrong.empty()) return wrong;
  for (std::size_t i = 1; i <= count; ++i)
    if (auto wrong = checkHomePath(c.words[i]); !wrong.empty()) return wrong;
  return {};
}

// The check uses lstat, so a link pointing nowhere can still be removed; a folder goes with
// everything inside it.
bool runRemove(Driver& driver, const ScriptCommand& c) {
  auto path = insideHome(c.words[1]);
  if (!path) return driver.fail(c, "\"" + c.words[1] + "\" leads out of the home folder");
  if (!somethingAt(*path)) return driver.fail(c, "nothing at \"" + c.words[1] + "\"");
  std::error_code ec;
  // A link goes, never what it points at.
  fs::remove_all(*path, ec);
  if (ec) return driver.fail(c, "cannot remove \"" + c.words[1] + "\": " + ec.message());
  return true;
}

// Both paths must stay inside the home folder and the source must exist before any folder is made
// for the destination.
bool runRename(Driver& driver, const ScriptCommand& c) {
  auto from = insideHome(c.words[1]);
  auto to = insideHome(c.words[2]);
  if (!from || !to) return driver.fail(c, "a path leads out of the home folder");
  if (!somethingAt(*from)) return driver.fail(c, "nothing at \"" + c.words[1] + "\"");
  if (auto ec = makeParents(*to))
    return driver.fail(c, "cannot create the folders of \"" + c.words[2] + "\": " + ec.message());
  // Only an object that lands in another folder counts as added there.
  const bool sameFolder = fs::path(*from).parent_path() == fs::path(*to).parent_path();
  if (auto ec = platform::moveFileSystemObject(
          *from, *to, sameFolder ? platform::AddedDate::Keep : platform::AddedDate::Stamp))
    return driver.fail(c, "cannot rename \"" + c.words[1] + "\": " + ec.message());
  return true;
}

// `expect file|folder "PATH" [absent]`
ExpectOutcome expectObject(const ScriptCommand& c, bool folder) {
  // `any` is true for anything at the path, even a broken link, while `kind` follows links, so a
  // link to a folder passes the folder form. "absent" holds only for a path inside the home folder
  // with nothing at all there; a path leading out never satisfies it. The found text reports the
  // first that applies: outside, the right kind, something else, or nothing.
  const std::string& relative = c.words[2];
  const bool absent = c.words.size() == 4;
  const std::string what = std::string(folder ? "folder" : "file") + " \"" + relative + "\"";
  auto path = insideHome(relative);
  std::error_code ec;
  struct stat st {};
  const bool any = path && ::lstat(path->c_str(), &st) == 0;
  const bool kind = path && (folder ? fs::is_directory(*path, ec) : fs::is_regular_file(*path, ec));
  const std::string found = !path  ? std::string("a path leading out of the home folder")
                            : kind ? what
                            : any  ? "something else at \"" + relative + "\""
                                   : std::string("nothing at that path in the home folder");
  if (absent) return ExpectOutcome{path && !any, what + " absent", found};
  return ExpectOutcome{kind, what, found};
}

}  // namespace

// Takes the path and an optional "absent", and the path must follow the home-relative rules.
std::string checkExpectFileOrFolder(const ScriptCommand& c) {
  if (auto wrong = checkWordCount(c, 1, 2); !wrong.empty()) return wrong;
  if (c.words.size() == 4 && c.words[3] != "absent") return usageOf(c);
  return checkHomePath(c.words[2]);
}

// The file form holds only for a regular file, or for a link to one.
ExpectOutcome expectFileOrAbsent(Driver&, const ScriptCommand& c) {
  return expectObject(c, false);
}

void addFileCommands(CommandTable& table) {
  table.add(CommandEntry{"create", "file \"PATH\" [\"TEXT\"] [size BYTES] | folder \"PATH\"",
                         "a file (with that text, or that many bytes, sparse) or a folder appears "
                         "in the home folder, dated now",
                         checkCreate, runCreate});
  table.add(CommandEntry{"remove", "\"PATH\" | event \"CALENDAR\" \"TITLE\"",
                         "a file or folder (with its contents) of the home folder goes away; "
                         "another program removes every event of that title from a calendar",
                         [](const ScriptCommand& c) {
                           // The same isRemoveEventForm test picks the branch at check and at run,
                           // so a command always runs the form that was checked.
                           return isRemoveEventForm(c) ? checkRemoveEvent(c) : checkPaths(c, 1);
                         },
                         [](Driver& driver, const ScriptCommand& c) {
                           return isRemoveEventForm(c) ? removeEvent(driver, c)
                                                       : runRemove(driver, c);
                         }});
  table.add(CommandEntry{"rename", "\"PATH\" \"NEWPATH\"",
                         "a file or folder of the home folder is renamed or moved; nothing is "
                         "replaced",
                         [](const ScriptCommand& c) { return checkPaths(c, 2); }, runRename});
  table.add(ExpectEntry{"folder", "\"PATH\" [absent]",
                        "a folder is at that path inside the home folder (or nothing is)",
                        checkExpectFileOrFolder,
                        [](Driver&, const ScriptCommand& c) { return expectObject(c, true); }});
}

}  // namespace driver
