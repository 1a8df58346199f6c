#pragma once
// The clipboard history. Watches the general pasteboard with a 1-second poll,
// writes each new text or image payload as a clip file (one payload's saved
// state, an XML property list named by a UUID and the clip type's extension)
// into "<Application Support>/Quorvant/Clipboard History", keeps at most a
// fixed number of clips of each type, and serves the history to its clients,
// the history rows. It also saves and restores the user's clipboard around
// the program's own pastes and keeps its own writes out of the history
// (suppression counter, resynchronisation). Main thread only, but for the
// clip files, which are written in the background in the order captured.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "common/Clipboard/Cubby.h"
#include "platform/Clock.h"

class Timer;
namespace platform {
class Image;
class Pasteboard;
class PasteboardItem;
class SerialQueue;
}  // namespace platform

// Clip types, also bit masks of several.
inline constexpr std::int32_t kClipTypeText = 1;
inline constexpr std::int32_t kClipTypeImage = 2;
inline constexpr std::int32_t kClipTypeUnknown = 4;
inline constexpr std::int32_t kClipTypeAll = -1;

inline const std::string TextClipExtension = "textclip";
inline const std::string ImageClipExtension = "imageclip";
inline const std::string UnknownClipExtension = "unknownclip";

inline constexpr double kClipboardPollInterval = 1.0;
// After start, the history is culled once the rows have registered.
inline constexpr double kStartUpCullDelay = 1.0;
inline constexpr std::size_t kMaximumMetaDataCacheCount = 100;
inline constexpr std::int64_t kMinimumHistoryCountPerClipType = 30;
// Larger payloads are not kept: a clip must read back whole.
inline constexpr std::size_t kMaximumClipPayloadBytes = 64u << 20;
inline const std::string kClipboardPollTimerName = "Clipboard Manager Pasteboard Poll";
inline const std::string kTextClippingIconImageName = "TextClippingIcon";

// Whether the item is marked as a password or as passing content: never
// kept in any history.
bool pasteboardItemCarriesMark(const platform::PasteboardItem& item);

class ClipboardManagerClient {
 public:
  virtual ~ClipboardManagerClient() = default;
  // The most clips of one type the client may ever show.
  virtual std::int64_t theoreticalMaximumItemsNeededInClipboardHistory() = 0;
  // Asked only in capture mode 0.
  virtual bool clipboardCubbyShouldBeRecordedInClipboardHistory(
      const std::shared_ptr<Cubby>& cubby) = 0;
  virtual void clipboardDidChangeWithTypesAdded(std::int32_t types) = 0;
  virtual void clipboardHistoryChangedWithTypeRemoved(std::int32_t types) = 0;
  // An icon asked for ahead has been drawn (main thread).
  virtual void clipIconIsReady(const std::string& /*path*/,
                               const std::shared_ptr<platform::Image>& /*icon*/) {}
};

class ClipboardManager : public std::enable_shared_from_this<ClipboardManager> {
 public:
  // Makes the folder and clears it of empty, unreadable and unfinished
  // clips; culls it a moment later, when the rows have said what they need.
  // The poll starts with the first capture mode or client.
  static std::shared_ptr<ClipboardManager> clipboardManager();
  ClipboardManager();
  ~ClipboardManager();

  // --- capture control
  void setHistoryCaptureMode(std::int32_t mode);
  std::int32_t historyCaptureMode() const { return historyCaptureMode_; }
  void maintainClipboardCapture();
  // Held weakly; added twice, listed twice.
  void addClient(const std::shared_ptr<ClipboardManagerClient>& client);
  // Every entry of the client.
  void removeClient(const std::shared_ptr<ClipboardManagerClient>& client);
  void maintainMaximumHistoryCountPerClipType();
  std::int64_t maximumHistoryCountPerClipType() const { return maximumHistoryCountPerClipType_; }
  void suppressClipboardHistoryCapture() { ++clipboardHistorySuppressionIsInEffect_; }
  void permitClipboardHistoryCapture() { --clipboardHistorySuppressionIsInEffect_; }
  std::int64_t clipboardHistorySuppressionIsInEffect() const {
    return clipboardHistorySuppressionIsInEffect_;
  }
  void setClipboardHistorySuppressionIsInEffect(std::int64_t value) {
    clipboardHistorySuppressionIsInEffect_ = value;
  }
  void synchronizeWithClipboard();
  long previousPasteboardChangeCount() const { return previousPasteboardChangeCount_; }
  void setPreviousPasteboardChangeCount(long count) { previousPasteboardChangeCount_ = count; }
  // One tick of the poll.
  void pollClipboard();
  // Takes the clipboard's clips now and writes them in the background; the
  // clients are told once they are on disk. Of a clipboard holding more clips
  // of a type than the history keeps, only the newest are written: the others
  // would be culled at once.
  void captureCurrentClipboardContents();
  // Removes the oldest clips past the limit of each type (the files in the
  // background, after the clips on their way).
  void cullClipboardHistory();
  const std::shared_ptr<Timer>& clipboardPollTimer() const { return clipboardPollTimer_; }

  // --- history
  const std::string& clipboardHistoryFolderPath() const { return clipboardHistoryFolderPath_; }
  // Newest first by the files' creation dates.
  std::vector<std::string> pathsToClipFilesOfTypes(std::int32_t types, std::size_t maximum);
  static std::int32_t clipTypeFromFilePath(const std::string& path);
  // Only a regular file directly in the history folder with a clip extension.
  bool isClipFilePath(const std::string& path) const;
  // A clip of the folder that is there but gives no payload (cut short,
  // garbage, the wrong kind, too large): kept aside at start. One that cannot
  // be read at all is not known to be damaged.
  bool isDamagedClipFileAtPath(const std::string& path) const;
  std::shared_ptr<Cubby> createCubbyFromClipFileAtPath(const std::string& path) const;
  // 128 x 128; none for other clips. Drawn here unless cached.
  std::shared_ptr<platform::Image> iconImageForClipFileAtPath(const std::string& path);
  // The icon as drawn already, or none.
  std::shared_ptr<platform::Image> cachedIconForClipFileAtPath(const std::string& path);
  void keepIconForClipFileAtPath(const std::string& path,
                                 const std::shared_ptr<platform::Image>& icon);
  // Draws in the background the icons of these clips that are neither cached
  // nor on their way; each comes back to the cache on the main thread and is
  // handed to the clients.
  void prepareIconsForClipFilesAtPaths(const std::vector<std::string>& paths);
  bool isDrawingIconForClipFileAtPath(const std::string& path) const;
  // Reads only the file and what it is handed: safe on any thread.
  static std::shared_ptr<platform::Image> drawIconForClipFile(
      const std::string& folder, const std::string& path,
      const std::shared_ptr<platform::Image>& textPage);
  static std::shared_ptr<platform::Image> textClippingPage();
  std::optional<platform::AttributedString> textPreviewForClipFileAtPath(
      const std::string& path) const;
  const std::optional<std::string>& pathToLastCapturedClipboard() const {
    return pathToLastCapturedClipboard_;
  }
  std::int32_t clipTypeOfLastCapturedClipboard() const { return clipTypeOfLastCapturedClipboard_; }
  std::size_t metaDataCacheCount() const { return metaDataCache_.size(); }

  // --- removal
  void removeClipFileAtPathFromClipboardHistory(const std::string& path);
  void removeFromClipboardHistoryAllClippingsWithTypes(std::int32_t types);
  void removeClipFileAtPathFromDisk(const std::string& path);
  void removeMetaDataForClipFileAtPath(const std::string& path);

  // --- the user's clipboard
  // One payload per item with a text or image flavour, in order.
  std::vector<std::shared_ptr<Cubby>> createCubbiesFromClipboard() const;
  // Saves and restores pair up: while pastes overlap, the first save holds
  // and only the last restore puts it back.
  void saveClipboardContents();
  void restoreClipboardContents();
  const std::vector<std::shared_ptr<Cubby>>& savedClipboardContents() const {
    return savedClipboardContents_;
  }
  std::shared_ptr<platform::Pasteboard> clipboard() const { return clipboard_; }
  void setClipboard(std::shared_ptr<platform::Pasteboard> clipboard) {
    clipboard_ = std::move(clipboard);
  }

 private:
  std::vector<std::shared_ptr<ClipboardManagerClient>> liveClients();
  void tidyClipboardHistoryFolder();
  // Clips without a date of their own (an older version's, cut short between
  // their write and their date) are dated as the oldest of the history; the
  // next capture is dated after the newest.
  void dateUndatedClips(const std::vector<std::string>& paths);
  // Damaged clips go aside as NAME.damaged, as every other store's do.
  void keepDamagedClipFilesAside(const std::vector<std::string>& paths);
  struct ClipWrite;
  class ClipWrites;
  // What this manager knows of a clip that goes (its icon, the last
  // captured clip, a write on its way), not the file.
  void forgetClipFileAtPath(const std::string& path);
  // Whether the clip a capture is about to write repeats the clip written
  // last (same type, same saved state).
  bool repeatsLastCapturedClip(std::int32_t clipType, const platform::PlistDictionary& state) const;
  void clipsWereWritten(std::uint64_t capture, const std::vector<std::string>& paths);
  // Every name in the history folder, sorted; with `regularFilesOnly`, only
  // the regular files (no folders or links), known from the listing itself.
  std::vector<std::string> clipFileNames(bool regularFilesOnly = false) const;
  void iconWasDrawn(const std::string& path, const std::shared_ptr<platform::Image>& icon);

  std::shared_ptr<Timer> clipboardPollTimer_;
  std::vector<std::weak_ptr<ClipboardManagerClient>> clients_;
  std::vector<std::shared_ptr<Cubby>> savedClipboardContents_;
  // Saves not yet matched by a restore.
  int outstandingRestores_ = 0;
  struct CachedIcon {
    std::shared_ptr<platform::Image> icon;
    std::uint64_t lastUse = 0;
  };
  std::map<std::string, CachedIcon> metaDataCache_;
  std::uint64_t metaDataUses_ = 0;
  std::set<std::string> iconsBeingDrawn_;
  std::string clipboardHistoryFolderPath_;
  std::optional<std::string> pathToLastCapturedClipboard_;
  std::int32_t clipTypeOfLastCapturedClipboard_ = 0;
  std::int64_t maximumHistoryCountPerClipType_ = kMinimumHistoryCountPerClipType;
  std::int32_t historyCaptureMode_ = 1;
  long previousPasteboardChangeCount_ = 0;
  std::int64_t clipboardHistorySuppressionIsInEffect_ = 0;
  std::shared_ptr<platform::Pasteboard> clipboard_;
  // The creation date given to the last clip, in whole microseconds as dates
  // are stored: clips written in one tick, and one tick after another, come
  // out in the order they were taken.
  std::int64_t lastClipMicroseconds_ = 0;
  // Captured clips on their way to disk, one capture after another.
  std::shared_ptr<ClipWrites> clipWrites_;
  std::shared_ptr<platform::SerialQueue> clipWriteQueue_;
  std::uint64_t captures_ = 0;
  // The state of the last captured clip while its write is on its way, for
  // the duplicate test; the capture it came from.
  std::shared_ptr<const platform::PlistValue> lastCapturedStateOnItsWay_;
  std::uint64_t lastCapturedStateCapture_ = 0;
};
