/*
 * Keeps each named pasteboard as a binary property list file in a private runtime folder shared by
 * the user's processes. Writers go through modify: read the file, apply a change, stage new bytes,
 * then under a cross-process file lock replace the file only if it is still the one read, else
 * retry, and afterwards raise a shared counter. Readers hold the object's mutex and call
 * readLocked, which returns cached contents while that counter is unchanged, otherwise compares
 * the file's stat with the stamp of the last read. The type and data accessors look only at the
 * first item.
 */
#include "platform/Pasteboard.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <map>
#include <memory>
#include <optional>

#include "platform/DistributedNotificationCenter.h"
#include "platform/NeverDestroyed.h"
#include "platform/Paths.h"
#include "platform/backend/Backend.h"
#include "platform/testing/PasteboardTesting.h"

namespace platform {

namespace {

const std::string kDomain = "Pasteboard";
// The file's root dictionary holds changeCount and items; each item record holds types (an ordered
// array) and data (type to bytes).
const std::string kChangeCountKey = "changeCount";
const std::string kTypesKey = "types";
const std::string kDataKey = "data";
const std::string kItemsKey = "items";
// 256 MiB: larger files are neither read nor written.
constexpr std::size_t kMaximumFileSize = 256u << 20;
// Atomic so a test can change the limit from any thread while readers and writers load it.
std::atomic<std::size_t> maximumFileSize{kMaximumFileSize};

// Creates the folder with mode 0700 when needed, then accepts it only when lstat shows a real
// directory, not a symlink, owned by this effective user.
Result<std::string> pasteboardFolder() {
  auto runtime = privateRuntimeDirectory();
  if (!runtime) return runtime.error();
  std::string folder = *runtime + "/pasteboards";
  // EEXIST is no error: an earlier call or another process made the folder.
  if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
    return makeError(kDomain, errno, "cannot create " + folder);
  struct stat st;
  if (lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid())
    return makeError(kDomain, EPERM, folder + " is not a private folder");
  return folder;
}

// Serialises read-modify-write cycles of every process on the pasteboards.
class FileLock {
 public:
  // Opens or creates the lock file and waits for an exclusive flock, retrying when a signal
  // interrupts the wait; any other failure closes the descriptor and leaves held() false.
  explicit FileLock(const std::string& path) {
    fd_ = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd_ >= 0) {
      while (flock(fd_, LOCK_EX) != 0) {
        if (errno == EINTR) continue;
        close(fd_);
        fd_ = -1;
        break;
      }
    }
  }
  // The lock is released when the object leaves scope, so in modify it covers only the
  // check-and-replace block.
  ~FileLock() {
    if (fd_ >= 0) {
      flock(fd_, LOCK_UN);
      close(fd_);
    }
  }
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  bool held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

// What a pasteboard file is: which inode, and its size and times so that
// an in-place write shows too.
struct FileIdentity {
  bool exists = false;
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  timespec modified{}, changed{};
  // Two absent files are equal whatever their other fields hold; present files must agree on every
  // field, so an in-place rewrite that keeps the inode still differs by size or times.
  bool operator==(const FileIdentity& other) const {
    if (exists != other.exists) return false;
    if (!exists) return true;
    return device == other.device && inode == other.inode && size == other.size &&
           modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec &&
           changed.tv_sec == other.changed.tv_sec && changed.tv_nsec == other.changed.tv_nsec;
  }
};

// ENOENT gives a known absent file; any other stat failure gives none, which comparisons treat as
// no match.
std::optional<FileIdentity> identityOf(int statResult, const struct stat& st) {
  FileIdentity identity;
  if (statResult != 0) {
    if (errno == ENOENT) return identity;
    return std::nullopt;
  }
  identity.exists = true;
  identity.device = st.st_dev;
  identity.inode = st.st_ino;
  identity.size = st.st_size;
  identity.modified = st.st_mtim;
  identity.changed = st.st_ctim;
  return identity;
}

// An O_PATH handle on the file as it was read: while it is open the inode
// cannot be freed, so a newer file can never take its number and pass for it.
class PinnedFile {
 public:
  explicit PinnedFile(const std::string& path) {
    fd_ = open(path.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    struct stat st {};
    // When open fails, identityOf reads the errno that open left: a missing file pins as absent,
    // other errors leave no identity.
    identity_ = fd_ >= 0 ? identityOf(fstat(fd_, &st), st) : identityOf(-1, st);
  }
  ~PinnedFile() {
    if (fd_ >= 0) close(fd_);
  }
  PinnedFile(const PinnedFile&) = delete;
  PinnedFile& operator=(const PinnedFile&) = delete;
  const std::optional<FileIdentity>& identity() const { return identity_; }
  // The file still counts as in place only when both the pinned and the current identity are known
  // and equal.
  bool isAt(const std::string& path) const {
    struct stat st {};
    int result = lstat(path.c_str(), &st);
    auto now = identityOf(result, st);
    return identity_ && now && *identity_ == *now;
  }

 private:
  int fd_ = -1;
  std::optional<FileIdentity> identity_;
};

// One item from its record {types, data}: each listed type with data, once.
// The payloads are moved out of the record.
PasteboardItem itemFromRecord(PlistDictionary& record) {
  PasteboardItem item;
  auto types = record.find(kTypesKey);
  auto data = record.find(kDataKey);
  // A record missing either key, or holding the wrong shapes, yields an empty item, which callers
  // discard.
  if (types == record.end() || !types->second.array() || data == record.end() ||
      !data->second.dictionary())
    return item;
  PlistDictionary& payloads = *data->second.dictionary();
  for (const PlistValue& type : *types->second.array()) {
    // Non-string types and types the item already offers are skipped, so of duplicate listings the
    // first one's data is used.
    if (!type.string() || item.availableTypeFromArray({*type.string()})) continue;
    auto bytesForType = payloads.find(*type.string());
    // A listed type with no data entry, or with a non-data value, is dropped without spoiling the
    // rest of the item.
    if (bytesForType == payloads.end() || !bytesForType->second.data()) continue;
    item.setData(std::move(*bytesForType->second.data()), *type.string());
  }
  return item;
}

PlistValue recordOfItem(const PasteboardItem& item) {
  PlistArray types;
  PlistDictionary data;
  for (const auto& type : item.types()) {
    types.emplace_back(type);
    data[type] = PlistValue(*item.dataForType(type));
  }
  return PlistValue(PlistDictionary{{kTypesKey, PlistValue(std::move(types))},
                                    {kDataKey, PlistValue(std::move(data))}});
}

}  // namespace

// A counter in the runtime folder that every process raises after it writes
// any pasteboard there. Mapped shared, it tells a reader that nothing was
// written without a single file system call. Mappings live as long as the
// process: readers keep pointers to them.
class PasteboardChangeSignal {
 public:
  // None when the counter cannot be mapped: readers then check the files.
  static PasteboardChangeSignal* forFolder(const std::string& runtime) {
    // One signal per runtime folder, kept for the process's life under a mutex; a failed mapping
    // is not remembered, so the next call tries again.
    static std::mutex mutex;
    static NeverDestroyed<std::map<std::string, std::unique_ptr<PasteboardChangeSignal>>> made;
    std::lock_guard lock(mutex);
    auto& signals = made.get();
    if (auto it = signals.find(runtime); it != signals.end() && it->second) return it->second.get();
    auto signal = open(runtime + "/pasteboards.changes");
    auto* kept = signal.get();
    if (kept) signals[runtime] = std::move(signal);
    return kept;
  }

  std::uint64_t value() const {
    // Acquire pairs with the increment in raise, so a reader that sees a new value also sees what
    // preceded it.
    return std::atomic_ref<std::uint64_t>(*counter_).load(std::memory_order_acquire);
  }
  void raise() { std::atomic_ref<std::uint64_t>(*counter_).fetch_add(1, std::memory_order_acq_rel); }

 private:
  static_assert(std::atomic_ref<std::uint64_t>::is_always_lock_free,
                "shared between processes only when lock-free");

  static std::unique_ptr<PasteboardChangeSignal> open(const std::string& path) {
    // O_NOFOLLOW refuses a symlink standing in place of the counter file.
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return nullptr;
    struct stat st;
    void* mapped = MAP_FAILED;
    // Extending a file another process already extended keeps its count.
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid() &&
        (st.st_size >= static_cast<off_t>(sizeof(std::uint64_t)) ||
         ftruncate(fd, sizeof(std::uint64_t)) == 0))
      mapped = mmap(nullptr, sizeof(std::uint64_t), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    // The mapping stays valid after its descriptor is closed.
    close(fd);
    // A file that is not regular, not owned by this user, too short and not extensible, or not
    // mappable gives none.
    if (mapped == MAP_FAILED) return nullptr;
    auto signal = std::unique_ptr<PasteboardChangeSignal>(new PasteboardChangeSignal);
    signal->counter_ = static_cast<std::uint64_t*>(mapped);
    return signal;
  }

  std::uint64_t* counter_ = nullptr;
};

Pasteboard::Pasteboard(std::string name) : name_(std::move(name)) {}

// Created once as a function-local static, thread-safely, and never destroyed, so clients released
// at exit can still use it.
std::shared_ptr<Pasteboard> Pasteboard::general() {
  static NeverDestroyed<std::shared_ptr<Pasteboard>> board(
      std::make_shared<Pasteboard>(kGeneralPasteboardName));
  return board.get();
}

Result<std::shared_ptr<Pasteboard>> Pasteboard::withName(const std::string& name) {
  // The name must pass the same childPath rule that filePath later applies in the real folder, so
  // an unusable name is refused before any object exists.
  if (auto checked = childPath("pasteboards", name); !checked) return checked.error();
  return std::make_shared<Pasteboard>(name);
}

Result<std::string> Pasteboard::filePath() const {
  auto folder = pasteboardFolder();
  if (!folder) return folder.error();
  return childPath(*folder, name_);
}

// The stamp keeps only the path until the opened file passes the regular-file and size checks;
// only then are device, inode, size and modification time filled, so a file that could not be
// opened or passed neither check leaves inode 0.
Pasteboard::Contents Pasteboard::readFile(const std::string& path, Stamp* stamp) {
  Contents contents;
  *stamp = Stamp{};
  stamp->path = path;
  // O_NOFOLLOW: a symlink at the pasteboard's path makes the open fail, and the pasteboard reads
  // as empty.
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return contents;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
      static_cast<std::size_t>(st.st_size) > maximumFileSize.load()) {
    close(fd);
    return contents;
  }
  stamp->device = st.st_dev;
  stamp->inode = st.st_ino;
  stamp->size = static_cast<std::uint64_t>(st.st_size);
  stamp->modifiedSeconds = st.st_mtim.tv_sec;
  stamp->modifiedNanoseconds = st.st_mtim.tv_nsec;
  // Left unfilled until read: a large payload is not written twice.
  const auto size = static_cast<std::size_t>(st.st_size);
  std::unique_ptr<char[]> bytes(new char[size ? size : 1]);
  std::size_t done = 0;
  // read may return fewer bytes than asked, so the loop repeats; an error or early end of file
  // leaves done short and the contents empty.
  while (done < size) {
    ssize_t n = read(fd, bytes.get() + done, size - done);
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  close(fd);
  if (done != size) return contents;

  // A damaged file reads as an empty pasteboard; what parts of it are sound
  // (the change count first) are kept.
  auto parsed = plistFromBytes(bytes.get(), size);
  // The raw buffer is freed right after parsing, before payloads are moved into items.
  bytes.reset();
  if (!parsed || !parsed->dictionary()) return contents;
  PlistDictionary& root = *parsed->dictionary();
  if (const PlistValue* count = find(root, kChangeCountKey); count && count->integer())
    contents.changeCount = static_cast<long>(*count->integer());
  // Each record becomes one item, and records yielding no types are dropped: three records of
  // which one lacks data give two items.
  if (auto items = root.find(kItemsKey); items != root.end() && items->second.array()) {
    for (PlistValue& entry : *items->second.array())
      if (entry.dictionary())
        if (auto item = itemFromRecord(*entry.dictionary()); !item.types().empty())
          contents.items.push_back(std::move(item));
    // With an items array present, the root's own types and data are not consulted.
    return contents;
  }
  // A file of before items: its types were one item.
  if (auto item = itemFromRecord(root); !item.types().empty())
    contents.items.push_back(std::move(item));
  return contents;
}

// Called with mutex_ held. While a stamp is cached and the counter for the same runtime folder
// equals the generation seen last, the cache is returned; otherwise lstat is compared with the
// stamp, and only a mismatch leads to a full read and parse.
const Pasteboard::Contents& Pasteboard::readLocked() {
  // Returned when no path can be formed, so callers see an empty pasteboard.
  static const Contents kNone;
  std::string runtime = runtimeDirectory();
  if (cachedStamp_ && signal_ && runtime == signalFolder_ &&
      signal_->value() == cachedGeneration_)
    return cached_;
  auto path = filePath();
  if (!path) return kNone;
  // The signal is looked up again when the runtime folder changes or none was found before, so a
  // failed mapping is retried on the next slow read.
  if (runtime != signalFolder_ || !signal_) {
    signal_ = PasteboardChangeSignal::forFolder(runtime);
    signalFolder_ = std::move(runtime);
  }
  // Taken before the file is looked at: a write after this shows next time.
  const std::uint64_t generation = signal_ ? signal_->value() : 0;
  struct stat st;
  // A failed lstat, say because the file is gone, or any differing field falls through to a full
  // read; the change time is not compared here.
  if (cachedStamp_ && cachedStamp_->path == *path && lstat(path->c_str(), &st) == 0 &&
      cachedStamp_->device == st.st_dev && cachedStamp_->inode == st.st_ino &&
      cachedStamp_->size == static_cast<std::uint64_t>(st.st_size) &&
      cachedStamp_->modifiedSeconds == st.st_mtim.tv_sec &&
      cachedStamp_->modifiedNanoseconds == st.st_mtim.tv_nsec) {
    // Nothing changed, but the newer generation is stored so the fast path serves the next call.
    cachedGeneration_ = generation;
    return cached_;
  }
  Stamp stamp;
  // A read that failed before fstat leaves a zeroed stamp that never matches, so the next slow
  // call reads again; a file that opened but would not parse stays cached as empty until it
  // changes.
  cached_ = readFile(*path, &stamp);
  cachedStamp_ = stamp;
  cachedGeneration_ = generation;
  return cached_;
}

// change can run once per attempt, each time on newly read contents, so it must rely only on what
// it is given. Returns false on any hard failure, which leaves the file as it was; true after a
// replace, after which this object's cache is dropped and the write recorded.
template <class Change>
bool Pasteboard::modify(Change change, const std::string& what) {
  auto path = filePath();
  if (!path) return false;
  // One lock beside the folder, so no pasteboard name can clash with it.
  auto runtime = privateRuntimeDirectory();
  if (!runtime) return false;
  const std::string lockPath = *runtime + "/pasteboards.lock";

  // The new contents go to disk with no lock held; under the lock the file
  // must still be the one they were made from, else they are made again from
  // the newer file. Every retry means another write went in.
  constexpr int kMaximumAttempts = 1000;
  bool written = false;
  for (int attempt = 0; attempt < kMaximumAttempts && !written; ++attempt) {
    PinnedFile pinned(*path);
    // No identity means the path could not be examined; giving up here writes nothing.
    if (!pinned.identity()) return false;
    Stamp stamp;
    Contents contents = readFile(*path, &stamp);
    // Inode 0 means readFile found nothing usable, and the attempt goes on; otherwise the file
    // read must be the pinned one, else a writer replaced it in between and the attempt starts
    // over.
    if (stamp.inode != 0 && (!pinned.identity()->exists ||
                             stamp.inode != static_cast<std::uint64_t>(pinned.identity()->inode) ||
                             stamp.device != static_cast<std::uint64_t>(pinned.identity()->device)))
      continue;  // replaced between pinning and reading
    change(contents);

    PlistArray items;
    for (const auto& item : contents.items) items.push_back(recordOfItem(item));
    PlistDictionary root{
        {kChangeCountKey, PlistValue(static_cast<long long>(contents.changeCount))},
        {kItemsKey, PlistValue(std::move(items))}};
    auto bytes = plistToBinary(PlistValue(std::move(root)));
    // What the reader would refuse is not written: the clipboard keeps what it had.
    if (!bytes || bytes->size() > maximumFileSize.load()) return false;
    // Staging happens before the lock is taken, so only the identity check and the replace run
    // under it.
    auto staged = stageFileAtomically(*path, bytes->data(), bytes->size());
    if (!staged) return false;
    {
      FileLock fileLock(lockPath);
      if (!fileLock.held()) return false;
      // Another writer replaced the file since it was pinned: this attempt's staged bytes are not
      // used, and the loop reads the newer file.
      if (!pinned.isAt(*path)) continue;
      // A failed replace ends modify with false; the lock is released as the block ends.
      if (!staged->replaceTarget()) return false;
    }
    // Raised only once the new file is in place, so a reader that sees the new count and reads
    // finds the new file.
    if (auto* signal = PasteboardChangeSignal::forFolder(*runtime)) signal->raise();
    staged->syncFolder();
    written = true;
  }
  // After a thousand lost races modify gives up without writing.
  if (!written) return false;
  {
    std::lock_guard lock(mutex_);
    // Dropping the stamp turns off the fast path, so this object's next read checks the file
    // instead of trusting the counter alone.
    cachedStamp_.reset();
  }
  backend::recorder().record("pasteboard", name_ + " " + what);
  return true;
}

long Pasteboard::clearContents() {
  long count = 0;
  bool ok = modify(
      [&](Contents& contents) {
        // The new count is one more than the file's count as read in the last attempt: a file at 7
        // becomes an empty pasteboard at 8, and 8 is returned; on failure the current count is
        // read back instead.
        count = contents.changeCount + 1;
        contents = Contents{};
        contents.changeCount = count;
      },
      "clear");
  return ok ? count : changeCount();
}

bool Pasteboard::setData(const PlistData& data, const std::string& type) {
  // An empty type is refused before any file is touched.
  if (type.empty()) return false;
  return modify(
      [&](Contents& contents) {
        // The data goes into the first item, made here for an empty pasteboard; other items stay,
        // and the change count is not raised.
        if (contents.items.empty()) contents.items.emplace_back();
        contents.items.front().setData(data, type);
      },
      "set " + type + " (" + std::to_string(data.size()) + " bytes)");
}

// Null writers and writers offering no types are skipped; with none left nothing is written and
// false returned. Items are appended after the current ones without raising the count, and the log
// sums their bytes: items of 10 and 5 bytes log "(15 bytes)".
bool Pasteboard::writeObjects(const std::vector<std::shared_ptr<PasteboardWriting>>& objects) {
  std::vector<PasteboardItem> added;
  std::size_t bytes = 0;
  std::string types;
  for (const auto& object : objects) {
    if (!object) continue;
    auto item = pasteboardItemFromWriter(*object);
    if (item->types().empty()) continue;
    for (const auto& type : item->types()) {
      bytes += item->dataForType(type)->size();
      types += (types.empty() ? "" : ",") + type;
    }
    added.push_back(*item);
  }
  if (added.empty()) return false;
  return modify(
      [&](Contents& contents) {
        contents.items.insert(contents.items.end(), added.begin(), added.end());
      },
      "write " + std::to_string(added.size()) + (added.size() == 1 ? " item " : " items ") + types +
          " (" + std::to_string(bytes) + " bytes)");
}

std::vector<std::shared_ptr<PasteboardItem>> Pasteboard::pasteboardItems() {
  std::lock_guard lock(mutex_);
  std::vector<std::shared_ptr<PasteboardItem>> items;
  // Each item is copied, so callers cannot alter the cache.
  for (const auto& item : readLocked().items) items.push_back(std::make_shared<PasteboardItem>(item));
  return items;
}

bool Pasteboard::setString(const std::string& string, const std::string& type) {
  return setData(PlistData(string.begin(), string.end()), type);
}

bool Pasteboard::setPropertyList(const PlistValue& propertyList, const std::string& type) {
  // A list that cannot be serialised writes nothing; otherwise its binary form is stored under
  // type.
  auto bytes = plistToBinary(propertyList);
  if (!bytes) return false;
  return setData(*bytes, type);
}

// Only the first item's types are reported; later items are reached through pasteboardItems.
std::vector<std::string> Pasteboard::types() {
  std::lock_guard lock(mutex_);
  const Contents& contents = readLocked();
  if (contents.items.empty()) return {};
  return contents.items.front().types();
}

std::optional<PlistData> Pasteboard::dataForType(const std::string& type) {
  std::lock_guard lock(mutex_);
  const Contents& contents = readLocked();
  if (contents.items.empty()) return std::nullopt;
  return contents.items.front().dataForType(type);
}

std::optional<std::string> Pasteboard::stringForType(const std::string& type) {
  auto data = dataForType(type);
  if (!data) return std::nullopt;
  // The bytes are taken as they are, with no encoding check.
  return std::string(data->begin(), data->end());
}

std::optional<PlistValue> Pasteboard::propertyListForType(const std::string& type) {
  auto data = dataForType(type);
  if (!data) return std::nullopt;
  // Data that does not parse gives none, as a missing type does.
  auto parsed = plistFromBytes(data->data(), data->size());
  if (!parsed) return std::nullopt;
  return *parsed;
}

long Pasteboard::changeCount() {
  std::lock_guard lock(mutex_);
  // While the shared counter is unchanged this is the cached count.
  return readLocked().changeCount;
}

void PasteboardTesting::setMaximumFileSize(std::optional<std::size_t> bytes) {
  // None restores the 256 MiB default.
  maximumFileSize.store(bytes.value_or(kMaximumFileSize));
}

}  // namespace platform
