#pragma once
// The one source of icons for paths and web addresses, and the image
// operations the application shares (decorations, shadows, fitting,
// mirroring, menu icons, PNG saving).
//
// Images handed out are never changed afterwards: every operation that
// resizes or draws answers a new image, so the cache can share one image
// with every holder and background work can read it at the same time.
#include "Services/ManagerServices.h"
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <unordered_map>

#include "platform/Clock.h"
#include "platform/Color.h"
#include "platform/Font.h"
#include "platform/Geometry.h"
#include "platform/Image.h"

namespace platform {
class GraphicsContext;
}
class Timer;

// Told of a better image for a key (a path or an address); main thread only.
using IconUpdateBlock =
    std::function<void(const std::shared_ptr<platform::Image>& image, const std::string& key)>;

// One cache entry.
struct Icon {
  std::shared_ptr<platform::Image> image;
  platform::Date lastAccessedDate;
};

// Preview kinds of a queued request.
enum IconQueueEntryType : int {
  kIconQueueEntryImage = 0,
  kIconQueueEntryPDF = 1,
  kIconQueueEntryVideo = 2,
};

// One queued preview request.
struct IconQueueEntry {
  std::string path;
  int type = kIconQueueEntryImage;
  IconUpdateBlock updateBlock;
};

// The renderer of web page images. Until one is set, page image requests
// are scheduled and spaced but nobody answers them.
class WebPageSnapshot {
 public:
  using CompletionBlock = std::function<void(const std::shared_ptr<platform::Image>& image)>;
  virtual ~WebPageSnapshot() = default;
  virtual void takeSnapshotOfWebPageAtURL(const std::string& url, platform::Size size,
                                          CompletionBlock completionBlock) = 0;
};

class ImageManager : public std::enable_shared_from_this<ImageManager> {
  struct Key {};

 public:
  inline static constexpr std::size_t kIconCacheCapacity = 512;
  // Decorated images remembered at most: two per window of a large row.
  inline static constexpr std::size_t kDecoratedCapacity = 1024;
  inline static constexpr double kIconCacheFlushInterval = 1800;
  inline static constexpr double kIconStaleAge = 86400;
  inline static constexpr double kQueueProcessingInterval = 0.1;
  inline static constexpr double kWebPageRequestSpacing = 3;
  inline static constexpr double kWebPageFirstRequestDelay = 0.1;

  // Creates the flush timer; the queue timer starts with the first request.
  static std::shared_ptr<ImageManager> imageManager(ManagerServices services = {});
  explicit ImageManager(Key) {}
  ~ImageManager();
  ImageManager(const ImageManager&) = delete;
  ImageManager& operator=(const ImageManager&) = delete;

  // --- the icon cache
  // Stores the image under the key (not when the key is empty or the cache
  // is full) and answers the entry, stored or not; null without an image.
  std::shared_ptr<Icon> cacheImageAsIcon(const std::shared_ptr<platform::Image>& image,
                                         const std::string& forKey);
  std::shared_ptr<platform::Image> iconForFile(const std::string& path);
  std::shared_ptr<platform::Image> iconForFile(const std::string& path,
                                               const IconUpdateBlock& updateBlock);
  // `iconForFile` in two steps, so the drawing can leave the main thread:
  // the lookup (main thread) answers the icon when no drawing is needed, else
  // the path whose workspace icon is to be drawn (`Workspace::iconForFile`,
  // any thread) and whether `keepIconForFile` then caches it for the file.
  struct IconLookup {
    std::shared_ptr<platform::Image> icon;
    std::optional<std::string> workspaceIconPath;
    bool keep = false;
  };
  IconLookup lookUpIconForFile(const std::string& path, const IconUpdateBlock& updateBlock);
  void keepIconForFile(const std::string& path, const std::shared_ptr<platform::Image>& icon) {
    cacheImageAsIcon(icon, path);
  }
  std::shared_ptr<platform::Image> iconForMissingFile();
  std::shared_ptr<platform::Image> iconForWebPage(const std::string& address,
                                                  const IconUpdateBlock& updateBlock);
  void flushStaleIcons();
  void freeIconForFile(const std::string& path);
  void freeIconForWebPage(const std::string& address);
  void loadTrashImages();
  std::shared_ptr<platform::Image> imageForTrashFolderAtPath(const std::string& path);

  const std::unordered_map<std::string, std::shared_ptr<Icon>>& iconCache() const {
    return iconCache_;
  }
  // The time the latest page image request was scheduled for; process-wide.
  static std::optional<platform::Date> dateOfLastSnapshot();
  // Tests put it back as they found it: the spacing of one test's requests
  // must not depend on which tests ran before.
  static void setDateOfLastSnapshotForTesting(std::optional<platform::Date> date);

  // Host names of the product's own web site, whose pages get built-in images.
  static const std::string& siteHostName();
  static const std::string& alternateSiteHostName();

  std::shared_ptr<WebPageSnapshot> webPageSnapshot() const { return webPageSnapshot_; }
  void setWebPageSnapshot(const std::shared_ptr<WebPageSnapshot>& client) {
    webPageSnapshot_ = client;
  }

  // --- the preview queue
  void setupProcessingTimer();
  const std::deque<std::shared_ptr<IconQueueEntry>>& imageIconQueue() const {
    return imageIconQueue_;
  }
  const std::shared_ptr<Timer>& queueProcessingTimer() const { return queueProcessingTimer_; }

  // The preview jobs; any thread. Each delivers through the main queue.
  static void prepareIconForImageFileInBackground(const std::weak_ptr<ImageManager>& manager,
                                                  const std::shared_ptr<IconQueueEntry>& entry);
  static void prepareIconForPDFFileInBackground(const std::weak_ptr<ImageManager>& manager,
                                                const std::shared_ptr<IconQueueEntry>& entry);
  static void prepareIconForVideoFileInBackground(const std::weak_ptr<ImageManager>& manager,
                                                  const std::shared_ptr<IconQueueEntry>& entry);
  // The 64 x 64 preview of a picture; null for an empty picture or a failure.
  static std::shared_ptr<platform::Image> previewOfImage(const platform::Image& image);
  // The size a video frame is asked for: the natural size (640 x 480 when
  // unknown or empty) fitted within 128 x 128.
  static platform::Size videoFrameSize(std::optional<platform::Size> naturalSize);
  static std::shared_ptr<platform::Image> generatePreviewImageOfPDFFile(const std::string& path);
  static std::shared_ptr<platform::Image> iconFromContentsOfFileAtPath(const std::string& path);
  // The picture on a white 128 x 128 card with a soft shadow.
  static std::shared_ptr<platform::Image> iconizeImage(
      const std::shared_ptr<platform::Image>& image);

  // --- image utilities (any thread, except where noted)
  // Main thread. Answers `image` itself when there is nothing to draw;
  // decorating the same image the same way again answers the same result.
  std::shared_ptr<platform::Image> decoratedImageOfImage(
      const std::shared_ptr<platform::Image>& image, platform::Size withSize,
      const std::optional<platform::Color>& withTint, const std::shared_ptr<platform::Image>& badge,
      const std::optional<std::string>& label, int labelStyle,
      const std::optional<std::string>& statusLabel);
  // One decorated image's inputs, for drawing it away from the main thread:
  // look it up, draw it on any thread, then keep it.
  struct Decoration {
    std::shared_ptr<platform::Image> image;
    platform::Size size;
    std::optional<platform::Color> tint;
    std::shared_ptr<platform::Image> badge;
    std::optional<std::string> label;
    int labelStyle = 0;
    std::optional<std::string> statusLabel;
    // Nothing to draw: the image stands as it is.
    bool isEmpty() const;
  };
  // Main thread: the result kept for these inputs (the image itself when
  // there is nothing to draw), or none.
  std::shared_ptr<platform::Image> keptDecoratedImage(const Decoration& decoration);
  // Any thread.
  static std::shared_ptr<platform::Image> drawDecoratedImage(const Decoration& decoration);
  // Main thread: remembers a result drawn elsewhere.
  void keepDecoratedImage(const Decoration& decoration,
                          const std::shared_ptr<platform::Image>& result);
  // Where the decorations go on an image of `size` (y up), before rounding.
  static platform::Rect labelRect(platform::Size size, const std::string& label, int labelStyle,
                                  bool hasBadge);
  // The label's font: the style's, made smaller in a fixed band until the
  // label fits it whole (no smaller than a floor, where it wraps as it must).
  static platform::Font labelFont(platform::Size size, const std::string& label, int labelStyle,
                                  bool hasBadge);
  static platform::Rect badgeRect(platform::Size size, platform::Size badge);
  static platform::Rect statusLabelRect(platform::Size size, const std::string& statusLabel);
  // Whatever is drawn next casts the icon shadow, until the state is restored.
  static void setIconShadow(platform::GraphicsContext& context);
  static std::shared_ptr<platform::Image> compositedImageOfImage(
      const std::shared_ptr<platform::Image>& image,
      const std::shared_ptr<platform::Image>& beneathImage, platform::Point atLocation);
  // Mode 0 only reduces, mode 1 also enlarges; answers a new image (the
  // given one when nothing changes).
  static std::shared_ptr<platform::Image> scaleImage(const std::shared_ptr<platform::Image>& image,
                                                     platform::Size toMaximimumSize,
                                                     int upScalingMode);
  // The fitted size scaleImage gives.
  static platform::Size scaledSize(platform::Size size, platform::Size toMaximimumSize,
                                   int upScalingMode);
  static std::shared_ptr<platform::Image> flippedImage(
      const std::shared_ptr<platform::Image>& image, bool vertically, bool horizontally);
  // Main thread; at most 16 x 16.
  std::shared_ptr<platform::Image> menuImageForFileSystemItemAtPath(const std::string& path);
  // PNG, written atomically; false when nothing was written.
  static bool saveImage(const std::shared_ptr<platform::Image>& image,
                        const std::string& toDiskWithPath);

 private:
  void init();
  ManagerServices services_;
  void processQueue();
  void deliver(const std::shared_ptr<IconQueueEntry>& entry,
               const std::shared_ptr<platform::Image>& preview);
  static void deliverInForeground(const std::weak_ptr<ImageManager>& manager,
                                  const std::shared_ptr<IconQueueEntry>& entry,
                                  const std::shared_ptr<platform::Image>& preview);
  std::shared_ptr<platform::Image> workspaceIconForPath(const std::string& path) const;
  std::shared_ptr<platform::Image> builtInImageForAddress(const std::string& address) const;
  void requestWebPageImage(const std::string& address, const IconUpdateBlock& updateBlock);

  // Decorated images, remembered per source image and decorations.
  struct DecorationKey {
    const platform::Image* source;
    double width, height;
    bool hasTint;
    double tint[4];
    const platform::Image* badge;
    std::string label;
    int labelStyle;
    bool hasStatusLabel;
    std::string statusLabel;
    bool operator<(const DecorationKey& other) const;
  };
  static DecorationKey keyOf(const Decoration& decoration);
  struct Decorated {
    std::weak_ptr<platform::Image> source;
    std::weak_ptr<platform::Image> badge;
    bool hasBadge = false;
    std::uint64_t lastUse = 0;
    std::shared_ptr<platform::Image> result;
  };
  // Drops the entries whose source or badge is gone, then the least recently
  // used ones beyond the capacity.
  void pruneDecoratedImages();
  std::map<DecorationKey, Decorated> decoratedImages_;
  inline static constexpr std::size_t kDecoratedPruneSize = 64;
  std::size_t decoratedPruneAt_ = kDecoratedPruneSize;
  std::uint64_t decorationUses_ = 0;

  std::shared_ptr<platform::Image> trashEmptyImage_;
  std::shared_ptr<platform::Image> trashFullImage_;
  std::unordered_map<std::string, std::shared_ptr<Icon>> iconCache_;
  std::deque<std::shared_ptr<IconQueueEntry>> imageIconQueue_;
  std::shared_ptr<Timer> queueProcessingTimer_;
  std::shared_ptr<Timer> periodicCacheFlushTimer_;
  std::shared_ptr<WebPageSnapshot> webPageSnapshot_;
  bool stopPending_ = false;
};
