#include "ClipboardManager/ClipboardManager.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>

#include "ClipboardManager/ClipboardManagerTesting.h"
#include "ImageManager/ImageManager.h"
#include "common/Timer.h"
#include "maker-common/Threads.h"
#include "platform/Bundle.h"
#include "platform/Dispatch.h"
#include "platform/FileManager.h"
#include "platform/GraphicsContext.h"
#include "platform/Image.h"
#include "platform/ImageReader.h"
#include "platform/Log.h"
#include "platform/Pasteboard.h"
#include "platform/Paths.h"
#include "platform/PrivateFile.h"
#include "platform/PropertyList.h"
#include "platform/StoredFile.h"
#include "platform/UUID.h"

using platform::Image;
using platform::PlistDictionary;
using platform::Size;

namespace {

// A clip file holds one payload of at most kMaximumClipPayloadBytes as base64
// in XML: about four thirds of it, and a little more for the lines.
constexpr std::size_t kMaximumClipFileBytes = kMaximumClipPayloadBytes / 3 * 4 + (4u << 20);

const std::string* extensionOfClipType(std::int32_t type) {
  switch (type) {
    case kClipTypeText:
      return &TextClipExtension;
    case kClipTypeImage:
      return &ImageClipExtension;
    case kClipTypeUnknown:
      return &UnknownClipExtension;
  }
  return nullptr;
}

std::string typeExtensionOf(const std::string& name) {
  const auto slash = name.rfind('/');
  const auto dot = name.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  return name.substr(dot + 1);
}

bool hasClipExtension(const std::string& name) {
  const std::string extension = typeExtensionOf(name);
  return extension == TextClipExtension || extension == ImageClipExtension ||
         extension == UnknownClipExtension;
}

// Only a regular file directly in the folder with a clip extension.
bool isClipFileIn(const std::string& folder, const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos || path.substr(0, slash) != folder) return false;
  const std::string name = path.substr(slash + 1);
  if (name.empty() || name == "." || name == ".." || !hasClipExtension(name)) return false;
  struct stat st {};
  return lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The saved state a clip file holds; none for anything that is not a whole,
// non-empty dictionary. Touches nothing but the file: safe off the main thread.
std::optional<platform::PlistDictionary> readClipFile(const std::string& folder,
                                                      const std::string& path) {
  if (!isClipFileIn(folder, path)) return std::nullopt;
  auto bytes = platform::readFileUpTo(path, kMaximumClipFileBytes);
  if (!bytes) return std::nullopt;
  auto parsed = platform::plistFromBytes(std::move(*bytes));
  if (!parsed || !parsed->dictionary() || parsed->dictionary()->empty()) return std::nullopt;
  return std::move(*parsed->dictionary());
}

// A clip that is there but cannot be used: cut short, not a property list,
// of the wrong kind, larger than any clip is written. One that cannot be
// read at all (no permission) is not known to be damaged and stays.
bool clipFileIsDamaged(const std::string& folder, const std::string& path) {
  if (!isClipFileIn(folder, path)) return false;
  auto bytes = platform::readFileContents(path, kMaximumClipFileBytes);
  if (!bytes)
    return bytes.error().domain == platform::kPlatformErrorDomain && bytes.error().code == EFBIG;
  auto parsed = platform::plistFromBytes(std::move(*bytes));
  return !parsed || !parsed->dictionary() || parsed->dictionary()->empty();
}

// A clip kept aside ("NAME.textclip.damaged", "-2", ...) is ours, not a
// clip and not foreign.
bool isKeptAsideClipName(const std::string& name) {
  auto at = name.rfind(".damaged");
  if (at == std::string::npos) return false;
  const std::string rest = name.substr(at + 8);
  if (!rest.empty() &&
      (rest.size() < 2 || rest[0] != '-' ||
       !std::all_of(rest.begin() + 1, rest.end(), [](char c) { return c >= '0' && c <= '9'; })))
    return false;
  return hasClipExtension(name.substr(0, at));
}

const std::string kClipStoreName = "clip";

// Private from its first byte, and whole or not there at all, its date
// included: a write cut short leaves only a temporary, which the next start
// removes. Never more than the reader takes. Touches only the file: run in
// the background.
bool writeClipFileAt(const std::string& path, const platform::PlistValue& state,
                     platform::Date stamp) {
  auto xml = platform::plistToXML(state);
  if (!xml) return false;
  return platform::writeStoredFile(path, kClipStoreName, xml->data(), xml->size(), true,
                                   kMaximumClipFileBytes, platform::TooLargeReport::Caller, stamp)
      .ok();
}

std::int64_t microsecondsOf(platform::Date date) {
  return std::llround(date.secondsSince1970 * 1e6);
}

platform::Date dateOfMicroseconds(std::int64_t microseconds) {
  return platform::Date{static_cast<double>(microseconds) / 1e6};
}

// Test observers; set only while nothing else runs.
std::function<void()>& historyListingObserver() {
  static std::function<void()> observer;
  return observer;
}
std::function<void()>& quitWaitObserver() {
  static std::function<void()> observer;
  return observer;
}
void noteHistoryListing() {
  if (historyListingObserver()) historyListingObserver()();
}

// The duplicate test: same type, byte-identical data. Marked items never
// get this far, so the saved state holds nothing else.
bool sameClip(const Cubby& a, const Cubby& b) {
  return a.type() == b.type() && a.data() == b.data();
}

}  // namespace

struct ClipboardManager::ClipWrite {
  std::string path;
  // Shared with the duplicate test while the write is on its way.
  std::shared_ptr<const platform::PlistValue> state;
  platform::Date stamp;
};

// The clips of captures on their way to disk, shared with the writer: a clip
// removed before its write ends is never left behind.
class ClipboardManager::ClipWrites {
 public:
  void add(const std::string& path) {
    std::lock_guard hold(mutex_);
    pending_.insert(path);
  }
  std::vector<std::string> pending() const {
    std::lock_guard hold(mutex_);
    return {pending_.begin(), pending_.end()};
  }
  // The clip is not to stay; false when it is not on its way.
  bool cancel(const std::string& path) {
    std::lock_guard hold(mutex_);
    if (!pending_.count(path)) return false;
    cancelled_.insert(path);
    return true;
  }
  bool isCancelled(const std::string& path) const {
    std::lock_guard hold(mutex_);
    return cancelled_.count(path) != 0;
  }
  // The writer is done with the clip; false when it was taken back meanwhile
  // and whatever was written must go.
  bool finish(const std::string& path) {
    std::lock_guard hold(mutex_);
    pending_.erase(path);
    const bool stays = cancelled_.erase(path) == 0;
    if (pending_.empty()) done_.notify_all();
    return stays;
  }
  void waitUntilWritten() {
    if (quitWaitObserver()) quitWaitObserver()();
    std::unique_lock hold(mutex_);
    done_.wait(hold, [this] { return pending_.empty(); });
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable done_;
  std::set<std::string> pending_, cancelled_;
};

void ClipboardManagerTesting::setHistoryListingObserver(std::function<void()> observer) {
  historyListingObserver() = std::move(observer);
}

void ClipboardManagerTesting::setQuitWaitObserver(std::function<void()> observer) {
  quitWaitObserver() = std::move(observer);
}

std::shared_ptr<ClipboardManager> ClipboardManager::clipboardManager() {
  auto manager = std::make_shared<ClipboardManager>();
  manager->tidyClipboardHistoryFolder();
  // The rows register their needs once the panel state is read: the first
  // cull waits for them.
  std::weak_ptr<ClipboardManager> weak = manager;
  executeBlockOnMainThread(
      [weak] {
        if (auto self = weak.lock()) {
          self->maintainMaximumHistoryCountPerClipType();
          self->cullClipboardHistory();
        }
      },
      kStartUpCullDelay);
  return manager;
}

ClipboardManager::ClipboardManager() {
  std::error_code ec;
  const std::string support = platform::applicationSupportDirectory();
  std::filesystem::create_directories(support, ec);
  clipboard_ = platform::Pasteboard::general();
  clipWrites_ = std::make_shared<ClipWrites>();
  clipWriteQueue_ = std::make_shared<platform::SerialQueue>("Clipboard History Writes");
  clipboardHistoryFolderPath_ = support + "/Quorvant/Clipboard History";
  // What is on the clipboard at start-up is not the user's new copy.
  previousPasteboardChangeCount_ = clipboard_->changeCount();
  std::filesystem::create_directories(clipboardHistoryFolderPath_, ec);
  // Clips are private: only the user reads the folder.
  struct stat st {};
  if (lstat(clipboardHistoryFolderPath_.c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
      (st.st_mode & 0777) != 0700)
    (void)chmod(clipboardHistoryFolderPath_.c_str(), 0700);
}

void ClipboardManager::tidyClipboardHistoryFolder() {
  // What a killed write or an older version left: empty clips and the
  // temporaries of clip writes that will never be renamed. Anything else in
  // the folder is not ours and stays.
  std::vector<std::string> toCheck, foreign;
  for (const auto& name : clipFileNames()) {
    const std::string path = clipboardHistoryFolderPath_ + "/" + name;
    if (auto target = platform::abandonedTemporaryTarget(clipboardHistoryFolderPath_, name)) {
      if (hasClipExtension(*target)) {
        platform::systemLog(platform::LogLevel::Notice,
                            "Clipboard history: removed the unfinished clip " + name);
        (void)::unlink(path.c_str());
      }
      continue;
    }
    if (!isClipFilePath(path)) {
      // Hidden names are temporaries, ours or others'.
      if (name.front() != '.' && !isKeptAsideClipName(name)) foreign.push_back(name);
      continue;
    }
    struct stat st {};
    if (lstat(path.c_str(), &st) == 0 && st.st_size == 0) {
      platform::systemLog(platform::LogLevel::Notice,
                          "Clipboard history: removed the empty clip " + name);
      (void)::unlink(path.c_str());
    } else {
      toCheck.push_back(path);
    }
  }
  if (!foreign.empty()) {
    std::string listed;
    for (std::size_t i = 0; i < foreign.size() && i < 3; ++i)
      listed += (i ? ", " : "") + foreign[i];
    if (foreign.size() > 3) listed += ", ...";
    platform::systemLog(platform::LogLevel::Notice,
                        "Clipboard history: left out " + std::to_string(foreign.size()) +
                            (foreign.size() == 1 ? " entry that is not a clip: "
                                                 : " entries that are not clips: ") +
                            listed);
  }
  if (toCheck.empty()) return;
  dateUndatedClips(toCheck);
  // Reading every clip can take a while: done aside, the few that do not
  // read are kept aside once the answer is back.
  std::weak_ptr<ClipboardManager> weak = weak_from_this();
  const std::string folder = clipboardHistoryFolderPath_;
  executeBlockInBackground([weak, folder, toCheck] {
    std::vector<std::string> damaged;
    for (const auto& path : toCheck)
      if (clipFileIsDamaged(folder, path)) damaged.push_back(path);
    if (damaged.empty()) return;
    executeBlockOnMainThread(
        [weak, damaged] {
          if (auto self = weak.lock()) self->keepDamagedClipFilesAside(damaged);
        },
        0);
  });
}

void ClipboardManager::dateUndatedClips(const std::vector<std::string>& paths) {
  const auto recorded = platform::recordedCreationDatesOfItemsAtPaths(paths);
  std::vector<std::string> undated;
  // Before the oldest dated clip, or before now when none is dated: never
  // above what was copied since.
  std::int64_t oldest = microsecondsOf(platform::Date::now());
  for (std::size_t i = 0; i < paths.size(); ++i) {
    if (recorded[i]) {
      const std::int64_t dated = microsecondsOf(*recorded[i]);
      oldest = std::min(oldest, dated);
      // A run on a clock behind the last one still dates its clips after
      // those of the history.
      lastClipMicroseconds_ = std::max(lastClipMicroseconds_, dated);
    } else {
      undated.push_back(paths[i]);
    }
  }
  if (undated.empty()) return;
  // Among themselves they keep the order of their births.
  const auto births = platform::creationDatesOfItemsAtPaths(undated);
  std::vector<std::size_t> order(undated.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return births[a].value_or(platform::Date{}) > births[b].value_or(platform::Date{});
  });
  std::int64_t next = oldest;
  for (std::size_t index : order)
    (void)platform::setCreationDateOfItemAtPath(undated[index], dateOfMicroseconds(--next));
  platform::systemLog(platform::LogLevel::Notice, "Clipboard history: dated " +
                                                      std::to_string(undated.size()) +
                                                      (undated.size() == 1 ? " clip" : " clips") +
                                                      " found without a date as the oldest");
}

void ClipboardManager::keepDamagedClipFilesAside(const std::vector<std::string>& paths) {
  std::int32_t types = 0;
  for (const auto& path : paths) {
    // Still damaged now: a file of that name is never written twice.
    if (!isDamagedClipFileAtPath(path)) continue;
    // Logged with where it went; one that cannot be moved stays as it is.
    if (!platform::keepStoredFileAside(path, kClipStoreName)) continue;
    removeMetaDataForClipFileAtPath(path);
    if (pathToLastCapturedClipboard_ && *pathToLastCapturedClipboard_ == path)
      pathToLastCapturedClipboard_.reset();
    types |= clipTypeFromFilePath(path);
  }
  if (types == 0) return;
  for (const auto& client : liveClients()) client->clipboardHistoryChangedWithTypeRemoved(types);
}

ClipboardManager::~ClipboardManager() {
  if (clipboardPollTimer_) clipboardPollTimer_ = clipboardPollTimer_->done();
  // What was captured is the user's: a quit does not cut it short.
  clipWrites_->waitUntilWritten();
}

// ------------------------------------------------------------ capture control

void ClipboardManager::setHistoryCaptureMode(std::int32_t mode) {
  historyCaptureMode_ = mode;
  maintainClipboardCapture();
}

void ClipboardManager::maintainClipboardCapture() {
  if (clipboardPollTimer_) clipboardPollTimer_ = clipboardPollTimer_->done();
  if (liveClients().empty() && historyCaptureMode_ == 0) return;
  std::weak_ptr<ClipboardManager> weak = weak_from_this();
  clipboardPollTimer_ = Timer::timerWithName(kClipboardPollTimerName, kClipboardPollInterval,
                                             [weak](const std::any&) {
                                               if (auto self = weak.lock()) self->pollClipboard();
                                             });
  clipboardPollTimer_->addToAdditionalRunLoops();
  // A change may be picked up this much later, with other work.
  clipboardPollTimer_->setTolerance(kClipboardPollInterval / 10);
}

void ClipboardManager::addClient(const std::shared_ptr<ClipboardManagerClient>& client) {
  if (!client) return;
  clients_.push_back(client);
  maintainClipboardCapture();
  maintainMaximumHistoryCountPerClipType();
}

void ClipboardManager::removeClient(const std::shared_ptr<ClipboardManagerClient>& client) {
  std::erase_if(clients_, [&](const std::weak_ptr<ClipboardManagerClient>& entry) {
    auto live = entry.lock();
    return !live || live == client;
  });
  maintainClipboardCapture();
  maintainMaximumHistoryCountPerClipType();
}

std::vector<std::shared_ptr<ClipboardManagerClient>> ClipboardManager::liveClients() {
  std::vector<std::shared_ptr<ClipboardManagerClient>> live;
  for (const auto& entry : clients_)
    if (auto client = entry.lock()) live.push_back(std::move(client));
  return live;
}

void ClipboardManager::maintainMaximumHistoryCountPerClipType() {
  std::int64_t maximum = kMinimumHistoryCountPerClipType;
  for (const auto& client : liveClients())
    maximum = std::max(maximum, client->theoreticalMaximumItemsNeededInClipboardHistory());
  maximumHistoryCountPerClipType_ = maximum;
}

void ClipboardManager::synchronizeWithClipboard() {
  previousPasteboardChangeCount_ = clipboard_->changeCount();
}

void ClipboardManager::pollClipboard() {
  // A suppressed tick does not even look: the change waits for the first
  // tick after the suppression ends.
  if (clipboardHistorySuppressionIsInEffect_ > 0) return;
  const long count = clipboard_->changeCount();
  if (count == previousPasteboardChangeCount_) return;
  previousPasteboardChangeCount_ = count;
  captureCurrentClipboardContents();
}

bool ClipboardManager::repeatsLastCapturedClip(std::int32_t clipType,
                                               const platform::PlistDictionary& state) const {
  if (!pathToLastCapturedClipboard_ || clipTypeOfLastCapturedClipboard_ != clipType) return false;
  if (lastCapturedStateOnItsWay_) return *lastCapturedStateOnItsWay_->dictionary() == state;
  auto last = createCubbyFromClipFileAtPath(*pathToLastCapturedClipboard_);
  return last && last->state() == state;
}

void ClipboardManager::captureCurrentClipboardContents() {
  const auto items = clipboard_->pasteboardItems();
  const auto keep =
      static_cast<std::size_t>(std::max<std::int64_t>(0, maximumHistoryCountPerClipType_));
  struct Taken {
    std::int32_t type = 0;
    std::shared_ptr<Cubby> cubby;
  };
  // Walked newest first. A clip that repeats the one taken just before it is
  // not written (A A gives one clip, A B A three); which one that is shows
  // only at the next step. Past the limit of its type a clip would be culled
  // at once: it is not written, and once both types are full nothing older
  // matters.
  std::vector<Taken> toWrite;
  std::size_t texts = 0, images = 0;
  Taken newer;
  auto decideNewer = [&](bool repeats) {
    if (!newer.cubby || repeats) return;
    std::size_t& taken = newer.type == kClipTypeText ? texts : images;
    if (taken++ < keep) toWrite.push_back(newer);
  };
  bool walkedAll = true;
  for (auto it = items.rbegin(); it != items.rend(); ++it) {
    if (texts >= keep && images >= keep) {
      walkedAll = false;
      break;
    }
    const auto& item = *it;
    // Passwords and passing content are not for the history.
    if (pasteboardItemCarriesMark(*item)) continue;
    auto cubby = Cubby::cubbyWithPasteboardItem(*item);
    // A payload without a type has an empty saved state: nothing to keep.
    if (!cubby || !cubby->type()) continue;
    if (historyCaptureMode_ == 0) {
      bool wanted = false;
      for (const auto& client : liveClients())
        if (client->clipboardCubbyShouldBeRecordedInClipboardHistory(cubby)) {
          wanted = true;
          break;
        }
      if (!wanted) continue;
    }
    std::int32_t clipType = 0;
    if (cubby->isText())
      clipType = kClipTypeText;
    else if (cubby->isImage())
      clipType = kClipTypeImage;
    else
      continue;
    const std::size_t size = cubby->data() ? cubby->data()->size() : 0;
    if (size > kMaximumClipPayloadBytes) {
      platform::systemLog(platform::LogLevel::Notice, "Clipboard history: a payload of " +
                                                          std::to_string(size) +
                                                          " bytes is too large to record");
      continue;
    }
    decideNewer(newer.type == clipType && sameClip(*newer.cubby, *cubby));
    newer = Taken{clipType, std::move(cubby)};
  }
  // The oldest is compared with the clip written last.
  if (walkedAll && newer.cubby)
    decideNewer(repeatsLastCapturedClip(newer.type, newer.cubby->state()));
  if (toWrite.empty()) return;

  // Each clip is dated a microsecond after the one before it, and every
  // capture after the last, in whole microseconds as the dates are stored:
  // no two clips tie, whatever the clock shows.
  const std::int64_t oldest =
      std::max(microsecondsOf(platform::Date::now()), lastClipMicroseconds_ + 1);
  const std::int64_t newest = oldest + static_cast<std::int64_t>(toWrite.size() - 1);
  lastClipMicroseconds_ = newest;
  // Newest first, so that a write cut short has kept what was copied last.
  auto writes = std::make_shared<std::vector<ClipWrite>>();
  writes->reserve(toWrite.size());
  for (std::size_t i = 0; i < toWrite.size(); ++i) {
    const platform::Date dated = dateOfMicroseconds(newest - static_cast<std::int64_t>(i));
    std::string path = clipboardHistoryFolderPath_ + "/" + platform::generateUUIDString() + "." +
                       *extensionOfClipType(toWrite[i].type);
    // The cubby has served: its payload moves into the state.
    writes->push_back({std::move(path),
                       std::make_shared<const platform::PlistValue>(toWrite[i].cubby->takeState()),
                       dated});
    toWrite[i].cubby.reset();
  }
  const std::uint64_t capture = ++captures_;
  // Counted whatever comes of the write: the next copy of it is tried again.
  pathToLastCapturedClipboard_ = writes->front().path;
  clipTypeOfLastCapturedClipboard_ = toWrite.front().type;
  lastCapturedStateOnItsWay_ = writes->front().state;
  lastCapturedStateCapture_ = capture;
  for (const auto& clip : *writes) clipWrites_->add(clip.path);

  std::weak_ptr<ClipboardManager> weak = weak_from_this();
  clipWriteQueue_->async([weak, writes, pending = clipWrites_, capture] {
    std::vector<std::string> paths;
    for (auto& clip : *writes) {
      if (!pending->isCancelled(clip.path) && !writeClipFileAt(clip.path, *clip.state, clip.stamp))
        platform::systemLog(platform::LogLevel::Error,
                            "Clipboard history: cannot write " + clip.path);
      // Removed while it was written: it does not stay.
      if (!pending->finish(clip.path)) (void)::unlink(clip.path.c_str());
      clip.state.reset();
      paths.push_back(std::move(clip.path));
    }
    executeBlockOnMainThread(
        [weak, capture, paths = std::move(paths)] {
          if (auto self = weak.lock()) self->clipsWereWritten(capture, paths);
        },
        0);
  });
}

void ClipboardManager::clipsWereWritten(std::uint64_t capture,
                                        const std::vector<std::string>& paths) {
  // The duplicate test reads the file from now on.
  if (lastCapturedStateCapture_ == capture) lastCapturedStateOnItsWay_.reset();
  // Only what is still there was added: clips removed since their write
  // (or never written) are not news.
  std::int32_t added = 0;
  for (const auto& path : paths)
    if (isClipFilePath(path)) added |= clipTypeFromFilePath(path);
  cullClipboardHistory();
  if (added == 0) return;
  for (const auto& client : liveClients()) client->clipboardDidChangeWithTypesAdded(added);
}

std::vector<std::string> ClipboardManager::clipFileNames(bool regularFilesOnly) const {
  std::vector<std::string> names;
  std::error_code ec;
  std::filesystem::directory_iterator it(clipboardHistoryFolderPath_, ec);
  if (ec) return names;
  for (; it != std::filesystem::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    std::error_code kindError;
    if (regularFilesOnly && (it->is_symlink(kindError) || !it->is_regular_file(kindError)))
      continue;
    names.push_back(it->path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

void ClipboardManager::cullClipboardHistory() {
  // Clips on their way are neither counted nor chosen; taken before the
  // folder is listed, so one that lands meanwhile is left to the next cull.
  const auto pendingPaths = clipWrites_->pending();
  const std::set<std::string> onTheirWay(pendingPaths.begin(), pendingPaths.end());
  noteHistoryListing();
  const auto names = clipFileNames();
  std::vector<std::string> culled;
  for (const std::string* extension :
       {&TextClipExtension, &ImageClipExtension, &UnknownClipExtension}) {
    std::vector<std::string> paths;
    for (const auto& name : names)
      if (typeExtensionOf(name) == *extension) {
        std::string path = clipboardHistoryFolderPath_ + "/" + name;
        if (!onTheirWay.count(path)) paths.push_back(std::move(path));
      }
    auto count = static_cast<std::int64_t>(paths.size());
    if (count <= maximumHistoryCountPerClipType_) continue;
    const auto dates = platform::creationDatesOfItemsAtPaths(paths);
    // Oldest first; of equal dates the one listed later goes first. A file
    // without a date is counted but never chosen.
    std::vector<std::size_t> order;
    for (std::size_t i = 0; i < paths.size(); ++i)
      if (dates[i]) order.push_back(i);
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
      if (*dates[a] != *dates[b]) return *dates[a] < *dates[b];
      return a > b;
    });
    // Every clip past the limit goes: a history never stays over it.
    for (std::size_t index : order) {
      if (count <= maximumHistoryCountPerClipType_) break;
      forgetClipFileAtPath(paths[index]);
      culled.push_back(std::move(paths[index]));
      --count;
    }
  }
  if (culled.empty()) return;
  // Thousands left by an older version take a while to delete: not here.
  clipWriteQueue_->async([folder = clipboardHistoryFolderPath_, culled = std::move(culled)] {
    for (const auto& path : culled)
      if (isClipFileIn(folder, path)) (void)::unlink(path.c_str());
  });
}

// -------------------------------------------------------------------- history

std::vector<std::string> ClipboardManager::pathsToClipFilesOfTypes(std::int32_t types,
                                                                   std::size_t maximum) {
  std::vector<std::string> paths;
  // A folder or a link named like a clip is no clip to show or count.
  for (const auto& name : clipFileNames(true)) {
    const std::string extension = typeExtensionOf(name);
    if (((types & kClipTypeText) && extension == TextClipExtension) ||
        ((types & kClipTypeImage) && extension == ImageClipExtension) ||
        ((types & kClipTypeUnknown) && extension == UnknownClipExtension))
      paths.push_back(clipboardHistoryFolderPath_ + "/" + name);
  }
  const auto dates = platform::creationDatesOfItemsAtPaths(paths);
  std::vector<std::size_t> order(paths.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  // Newest first; files without a date go last.
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    if (dates[a] && dates[b]) return *dates[a] > *dates[b];
    return dates[a].has_value() && !dates[b].has_value();
  });
  std::vector<std::string> sorted;
  for (std::size_t i = 0; i < order.size() && sorted.size() < maximum; ++i)
    sorted.push_back(paths[order[i]]);
  return sorted;
}

std::int32_t ClipboardManager::clipTypeFromFilePath(const std::string& path) {
  const std::string extension = typeExtensionOf(path);
  if (extension == TextClipExtension) return kClipTypeText;
  if (extension == ImageClipExtension) return kClipTypeImage;
  return kClipTypeUnknown;
}

bool ClipboardManager::isClipFilePath(const std::string& path) const {
  return isClipFileIn(clipboardHistoryFolderPath_, path);
}

bool ClipboardManager::isDamagedClipFileAtPath(const std::string& path) const {
  return clipFileIsDamaged(clipboardHistoryFolderPath_, path);
}

std::shared_ptr<Cubby> ClipboardManager::createCubbyFromClipFileAtPath(
    const std::string& path) const {
  auto state = readClipFile(clipboardHistoryFolderPath_, path);
  if (!state) return nullptr;
  return Cubby::initWithSavedState(std::move(*state));
}

std::shared_ptr<Image> ClipboardManager::drawIconForClipFile(
    const std::string& folder, const std::string& path, const std::shared_ptr<Image>& textPage) {
  std::shared_ptr<Cubby> cubby;
  if (auto state = readClipFile(folder, path)) cubby = Cubby::initWithSavedState(std::move(*state));
  const std::int32_t clipType = clipTypeFromFilePath(path);
  std::shared_ptr<Image> icon;
  constexpr double kSide = 128;
  if (clipType == kClipTypeImage) {
    icon = Image::make(Size{kSide, kSide});
    if (cubby) {
      auto preview =
          cubby->popUpViewImageWithMaximumSize(Size{112, 112}, 0, platform::Color::white());
      if (preview) {
        const Size size = preview->size();
        icon->draw(
            [&](platform::GraphicsContext& context) {
              context.save();
              ImageManager::setIconShadow(context);
              context.drawImage(*preview,
                                platform::Rect{(kSide - size.width) / 2, (kSide - size.height) / 2,
                                               size.width, size.height});
              context.restore();
            },
            false);
      }
    }
  } else if (clipType == kClipTypeText) {
    constexpr double kInset = 12;
    auto base = textPage ? textPage : Image::make(Size{kSide, kSide});
    icon = base;
    if (cubby) {
      auto preview = cubby->popUpViewImageWithMaximumSize(
          Size{kSide - 2 * kInset, kSide - 2 * kInset}, 100, platform::Color::clear());
      if (preview)
        icon = ImageManager::compositedImageOfImage(
            base, preview, platform::Point{kInset, kSide - preview->size().height - kInset});
    }
  }
  return icon;
}

std::shared_ptr<Image> ClipboardManager::textClippingPage() {
  return platform::Bundle::main().imageNamed(kTextClippingIconImageName);
}

std::shared_ptr<Image> ClipboardManager::iconImageForClipFileAtPath(const std::string& path) {
  if (auto cached = cachedIconForClipFileAtPath(path)) return cached;
  auto icon = drawIconForClipFile(clipboardHistoryFolderPath_, path, textClippingPage());
  keepIconForClipFileAtPath(path, icon);
  return icon;
}

std::shared_ptr<Image> ClipboardManager::cachedIconForClipFileAtPath(const std::string& path) {
  auto cached = metaDataCache_.find(path);
  if (cached == metaDataCache_.end()) return nullptr;
  cached->second.lastUse = ++metaDataUses_;
  return cached->second.icon;
}

void ClipboardManager::keepIconForClipFileAtPath(const std::string& path,
                                                 const std::shared_ptr<Image>& icon) {
  if (!icon) return;
  if (!metaDataCache_.count(path) && metaDataCache_.size() > kMaximumMetaDataCacheCount) {
    // Full: the icon used longest ago makes room, so the clips rows show
    // are never drawn again.
    auto oldest = std::min_element(
        metaDataCache_.begin(), metaDataCache_.end(),
        [](const auto& a, const auto& b) { return a.second.lastUse < b.second.lastUse; });
    metaDataCache_.erase(oldest);
  }
  metaDataCache_[path] = {icon, ++metaDataUses_};
}

bool ClipboardManager::isDrawingIconForClipFileAtPath(const std::string& path) const {
  return iconsBeingDrawn_.count(path) != 0;
}

void ClipboardManager::prepareIconsForClipFilesAtPaths(const std::vector<std::string>& paths) {
  std::vector<std::string> toDraw;
  for (const auto& path : paths) {
    const std::int32_t type = clipTypeFromFilePath(path);
    if (type != kClipTypeText && type != kClipTypeImage) continue;
    if (metaDataCache_.count(path) || iconsBeingDrawn_.count(path)) continue;
    iconsBeingDrawn_.insert(path);
    toDraw.push_back(path);
  }
  if (toDraw.empty()) return;
  // One job per clip: a large picture does not hold up the others.
  std::weak_ptr<ClipboardManager> weak = weak_from_this();
  const std::string folder = clipboardHistoryFolderPath_;
  const auto page = textClippingPage();
  for (const auto& path : toDraw) {
    executeBlockInBackground([weak, folder, path, page] {
      if (weak.expired()) return;
      auto icon = drawIconForClipFile(folder, path, page);
      executeBlockOnMainThread(
          [weak, path, icon] {
            if (auto self = weak.lock()) self->iconWasDrawn(path, icon);
          },
          0);
    });
  }
}

void ClipboardManager::iconWasDrawn(const std::string& path, const std::shared_ptr<Image>& icon) {
  // A clip removed while it was drawn is not kept.
  if (!iconsBeingDrawn_.erase(path)) return;
  keepIconForClipFileAtPath(path, icon);
  for (const auto& client : liveClients()) client->clipIconIsReady(path, icon);
}

std::optional<platform::AttributedString> ClipboardManager::textPreviewForClipFileAtPath(
    const std::string& path) const {
  auto cubby = createCubbyFromClipFileAtPath(path);
  if (!cubby) return std::nullopt;
  return cubby->textContentsWithMaximumLength(50);
}

// -------------------------------------------------------------------- removal

void ClipboardManager::removeClipFileAtPathFromClipboardHistory(const std::string& clipPath) {
  // A copy: the path may be this manager's own field, which the removal clears.
  const std::string path = clipPath;
  removeClipFileAtPathFromDisk(path);
  const std::int32_t type = clipTypeFromFilePath(path);
  for (const auto& client : liveClients()) client->clipboardHistoryChangedWithTypeRemoved(type);
}

void ClipboardManager::removeFromClipboardHistoryAllClippingsWithTypes(std::int32_t types) {
  // Clips still on their way go as well. Taken before the folder is listed:
  // one whose write ends in between is in the listing.
  std::vector<std::string> paths = clipWrites_->pending();
  noteHistoryListing();
  for (const auto& name : clipFileNames())
    paths.push_back(clipboardHistoryFolderPath_ + "/" + name);
  for (const auto& path : paths) {
    const std::string extension = typeExtensionOf(path);
    for (std::int32_t type : {kClipTypeText, kClipTypeImage, kClipTypeUnknown})
      if ((types & type) && extension == *extensionOfClipType(type))
        removeClipFileAtPathFromDisk(path);
  }
  for (const auto& client : liveClients()) client->clipboardHistoryChangedWithTypeRemoved(types);
}

void ClipboardManager::removeClipFileAtPathFromDisk(const std::string& clipPath) {
  const std::string path = clipPath;
  forgetClipFileAtPath(path);
  // Only our own clips: a path from elsewhere (a dragged state) deletes nothing.
  if (isClipFilePath(path)) (void)::unlink(path.c_str());
}

void ClipboardManager::forgetClipFileAtPath(const std::string& path) {
  removeMetaDataForClipFileAtPath(path);
  // A clip on its way is removed by its writer once written.
  (void)clipWrites_->cancel(path);
  if (pathToLastCapturedClipboard_ && *pathToLastCapturedClipboard_ == path) {
    pathToLastCapturedClipboard_.reset();
    lastCapturedStateOnItsWay_.reset();
  }
}

void ClipboardManager::removeMetaDataForClipFileAtPath(const std::string& path) {
  metaDataCache_.erase(path);
  iconsBeingDrawn_.erase(path);
}

// ------------------------------------------------------- the user's clipboard

std::vector<std::shared_ptr<Cubby>> ClipboardManager::createCubbiesFromClipboard() const {
  std::vector<std::shared_ptr<Cubby>> cubbies;
  for (const auto& item : clipboard_->pasteboardItems())
    if (auto cubby = Cubby::cubbyWithPasteboardItem(*item)) cubbies.push_back(std::move(cubby));
  return cubbies;
}

void ClipboardManager::saveClipboardContents() {
  // While an earlier paste has yet to restore, the clipboard holds its
  // payload, not the user's: the first saved copy stays.
  if (outstandingRestores_++ > 0) return;
  // A password stays marked as one when it comes back (the payload keeps
  // its marks).
  savedClipboardContents_ = createCubbiesFromClipboard();
}

void ClipboardManager::restoreClipboardContents() {
  // Only the last of overlapping pastes puts the user's clipboard back.
  if (outstandingRestores_ > 1) {
    --outstandingRestores_;
    return;
  }
  outstandingRestores_ = 0;
  clipboard_->clearContents();
  (void)Cubby::addCubbiesToPasteboard(savedClipboardContents_, *clipboard_);
  synchronizeWithClipboard();
}

bool pasteboardItemCarriesMark(const platform::PasteboardItem& item) {
  for (const auto& type : item.types())
    if (type == platform::kPasteboardTypeConcealed || type == platform::kPasteboardTypeTransient)
      return true;
  return false;
}
