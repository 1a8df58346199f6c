/*
 * Hands out images for files, web pages and decorated icons, backed by a keyed icon cache that a
 * periodic timer thins by idle age. File lookups settle missing files, cache hits, special paths
 * and the trash at once. Image, PDF and video files get the workspace icon now and a preview built
 * on a background thread, paced by a queue timer and delivered on the main thread into the cache
 * and the caller's update block. Web pages get a bundled image for the site's own hosts, or a
 * snapshot spaced from earlier requests. Decorated images are memoized by their inputs and pruned
 * by freed sources and by recency.
 */
#include "ImageManager/ImageManager.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <tuple>

#include "Services/SystemServices.h"
#include "common/Timer.h"
#include "common/Utilities/FileTypes.h"
#include "maker-common/Threads.h"
#include "platform/Bundle.h"
#include "platform/FileManager.h"
#include "platform/Font.h"
#include "platform/GraphicsContext.h"
#include "platform/ImageReader.h"
#include "platform/Paths.h"
#include "platform/PdfPage.h"
#include "platform/VideoReader.h"
#include "platform/Workspace.h"

using platform::Color;
using platform::CompositingOperation;
using platform::GraphicsContext;
using platform::Image;
using platform::Point;
using platform::Rect;
using platform::Size;

namespace {

// A path ending with this name is shown with the main bundle's icon, both in lookups and in menus.
const std::string kPreferencePaneSuffix = "QuorvantPrefrences.prefPane";
// The last path component that marks a trash folder; such folders get the empty or full trash
// image.
const std::string kTrashFolderName = ".Trash";
// Side of the square canvas that image-file previews are drawn on.
constexpr double kPreviewSide = 64;
// Side of the square card that PDF pages, video frames and web snapshots are drawn or requested
// at.
constexpr double kCardSide = 128;
// Labels and status labels are cut to this many characters both in the memo key and in what is
// drawn, so the two always agree and keys stay bounded.
constexpr std::size_t kMaxLabelCharacters = 1000;
// Glyph ink may reach a little past the text's measured lines.
constexpr double kLabelInkSlack = 4;
// The smallest size a label in a fixed band shrinks to.
constexpr double kMinimumBandLabelPointSize = 9;

// A function-local static, so the time of the last scheduled snapshot is shared by every manager
// in the process.
std::optional<platform::Date>& lastSnapshotDate() {
  static std::optional<platform::Date> date;
  return date;
}

bool endsWith(const std::string& text, const std::string& suffix) {
  return text.size() >= suffix.size() &&
         text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Trailing slashes are dropped first, so "/Users/x/.Trash/" gives ".Trash"; a lone "/" ends as an
// empty string, and a name without slashes comes back whole.
std::string lastPathComponent(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The first `count` characters of UTF-8 text.
std::string prefixOfCharacters(const std::string& text, std::size_t count) {
  std::size_t characters = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Counts every byte that is not a continuation byte (10xxxxxx), i.e. code points, and cuts
    // before the start byte of the character past the count: "héllo" with count 2 gives "hé",
    // three bytes.
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
      if (characters == count) return text.substr(0, i);
      ++characters;
    }
  }
  // Text with no more than count characters comes back whole.
  return text;
}

std::string lowercase(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// Scheme and host of an address; empty parts when it is no URL.
std::pair<std::string, std::string> schemeAndHost(const std::string& address) {
  const auto colon = address.find("://");
  // Something like "mailto:x" has no "://" and yields two empty strings.
  if (colon == std::string::npos) return {};
  std::string scheme = lowercase(address.substr(0, colon));
  std::string rest = address.substr(colon + 3);
  rest = rest.substr(0, rest.find_first_of("/?#"));
  const auto at = rest.rfind('@');
  if (at != std::string::npos) rest = rest.substr(at + 1);
  rest = rest.substr(0, rest.find(':'));
  return {scheme, lowercase(rest)};
}

// The system service answers when one was supplied; otherwise the trash directory is read
// directly.
bool trashIsEmpty(const ManagerServices& services) {
  if (services.system) return services.system->isSystemTrashEmpty();
  std::error_code ec;
  std::filesystem::directory_iterator it(platform::trashDirectory(), ec);
  // A directory that cannot be opened counts as empty, and so does an error during the walk.
  if (ec) return true;
  for (; it != std::filesystem::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    // Only names not starting with a dot count, so a trash holding nothing but hidden files reads
    // as empty.
    if (it->path().filename().string().rfind('.', 0) != 0) return false;
  }
  return true;
}

}  // namespace

// ------------------------------------------------------------------ lifecycle

std::shared_ptr<ImageManager> ImageManager::imageManager(ManagerServices services) {
  // init runs only after make_shared, because weak_from_this needs an owning shared_ptr to exist.
  auto manager = std::make_shared<ImageManager>(Key{});
  manager->services_ = std::move(services);
  manager->init();
  return manager;
}

void ImageManager::init() {
  // The flush timer holds a weak reference, so it does not keep the manager alive and does nothing
  // once the manager is gone.
  std::weak_ptr<ImageManager> weak = weak_from_this();
  periodicCacheFlushTimer_ = Timer::timerWithName("Image Manager Icon Cache Flush Timer",
                                                  kIconCacheFlushInterval, [weak](const std::any&) {
                                                    if (auto self = weak.lock())
                                                      self->flushStaleIcons();
                                                  });
}

ImageManager::~ImageManager() {
  // Both timers are ended with the manager, so neither fires for it afterwards.
  if (periodicCacheFlushTimer_) periodicCacheFlushTimer_->done();
  if (queueProcessingTimer_) queueProcessingTimer_->done();
}

// ------------------------------------------------------------------ the cache

std::shared_ptr<Icon> ImageManager::cacheImageAsIcon(const std::shared_ptr<Image>& image,
                                                     const std::string& forKey) {
  // Wraps the image with the current time as its last access. It is stored only under a non-empty
  // key while the cache has room; at capacity the icon is still returned but not kept, and an
  // existing entry under that key is not replaced.
  if (!image) return nullptr;
  auto icon = std::make_shared<Icon>(Icon{image, platform::Date::now()});
  if (iconCache_.size() < kIconCacheCapacity && !forKey.empty()) iconCache_[forKey] = icon;
  return icon;
}

std::shared_ptr<Image> ImageManager::iconForFile(const std::string& path) {
  return iconForFile(path, nullptr);
}

std::shared_ptr<Image> ImageManager::iconForFile(const std::string& path,
                                                 const IconUpdateBlock& updateBlock) {
  // The lookup either supplies an image, or a path whose workspace icon to fetch plus whether that
  // icon is cached under the file's path.
  auto lookup = lookUpIconForFile(path, updateBlock);
  if (!lookup.workspaceIconPath) return lookup.icon;
  auto image = workspaceIconForPath(*lookup.workspaceIconPath);
  if (lookup.keep) keepIconForFile(path, image);
  return image;
}

ImageManager::IconLookup ImageManager::lookUpIconForFile(const std::string& path,
                                                         const IconUpdateBlock& updateBlock) {
  // A missing file gets the placeholder image, delivered to the update block at once and not
  // cached.
  if (!platform::fileExistsAtPath(path)) {
    auto image = iconForMissingFile();
    if (updateBlock) updateBlock(image, path);
    return {image};
  }
  if (auto found = iconCache_.find(path); found != iconCache_.end()) {
    // Touching the date keeps a used icon from being dropped by flushStaleIcons.
    found->second->lastAccessedDate = platform::Date::now();
    auto image = found->second->image;
    if (updateBlock) updateBlock(image, path);
    return {image};
  }
  // The pane is shown with the main bundle's icon, cached under the pane's own path.
  if (endsWith(path, kPreferencePaneSuffix))
    return {nullptr, platform::Bundle::main().bundlePath(), true};
  if (lastPathComponent(path) == kTrashFolderName) {
    // The trash image is chosen on each call and never cached, so it follows the trash's current
    // state.
    auto image = imageForTrashFolderAtPath(path);
    if (updateBlock) updateBlock(image, path);
    return {image};
  }
  int type = -1;
  if (FileManagerUtilities::fileAtPathIsImageFile(path)) {
    type = kIconQueueEntryImage;
  } else if (FileManagerUtilities::fileAtPathIsPDFFile(path)) {
    type = kIconQueueEntryPDF;
  } else if (FileManagerUtilities::fileAtPathIsVideoFile(path)) {
    type = kIconQueueEntryVideo;
  }
  if (type >= 0) {
    // A preview is queued only when an update block can receive it; either way the caller gets the
    // workspace icon now, uncached, so the preview can take the cache slot when it arrives.
    if (updateBlock) {
      // Started before the entry is pushed, so a queued entry always has a running timer to drain
      // it.
      setupProcessingTimer();
      imageIconQueue_.push_back(
          std::make_shared<IconQueueEntry>(IconQueueEntry{path, type, updateBlock}));
    }
    return {nullptr, path, false};
  }
  // Files of this screenshot type are turned into a card from their own contents, not cached.
  if (FileManagerUtilities::fileAtPathIsSnagItScreenShot(path))
    return {iconFromContentsOfFileAtPath(path)};
  // Every other existing file gets its workspace icon, cached.
  return {nullptr, path, true};
}

std::shared_ptr<Image> ImageManager::iconForMissingFile() {
  return platform::Bundle::main().imageNamed("UnknownFile");
}

std::shared_ptr<Image> ImageManager::workspaceIconForPath(const std::string& path) const {
  return platform::Workspace::shared().iconForFile(path);
}

// Removes entries idle longer than kIconStaleAge; erase hands back the next position, so no
// iterator is used after removal.
void ImageManager::flushStaleIcons() {
  const platform::Date now = platform::Date::now();
  for (auto it = iconCache_.begin(); it != iconCache_.end();) {
    if (now.timeIntervalSince(it->second->lastAccessedDate) > kIconStaleAge) {
      it = iconCache_.erase(it);
    } else {
      ++it;
    }
  }
}

void ImageManager::freeIconForFile(const std::string& path) {
  if (!path.empty()) iconCache_.erase(path);
}

void ImageManager::freeIconForWebPage(const std::string& address) {
  if (!address.empty()) iconCache_.erase(address);
}

void ImageManager::loadTrashImages() {
  // The pair is loaded once; a non-null empty image marks that both were read.
  if (trashEmptyImage_) return;
  // The images are never drawn into after this, so every caller may share them.
  trashEmptyImage_ = platform::Bundle::main().imageNamed("trashempty");
  trashFullImage_ = platform::Bundle::main().imageNamed("trashfull");
}

std::shared_ptr<Image> ImageManager::imageForTrashFolderAtPath(const std::string&) {
  loadTrashImages();
  // Reads the trash state on every call.
  return trashIsEmpty(services_) ? trashEmptyImage_ : trashFullImage_;
}

// ------------------------------------------------------------- web addresses

std::optional<platform::Date> ImageManager::dateOfLastSnapshot() {
  return lastSnapshotDate();
}

// Sets the shared date that requestWebPageImage paces from; an empty value makes the next request
// count as the first.
void ImageManager::setDateOfLastSnapshotForTesting(std::optional<platform::Date> date) {
  lastSnapshotDate() = date;
}

// The two host names, with and without the leading label, whose pages get bundled images.
const std::string& ImageManager::siteHostName() {
  static const std::string name = "www.velmora.com";
  return name;
}

const std::string& ImageManager::alternateSiteHostName() {
  static const std::string name = "velmora.com";
  return name;
}

// Only those hosts qualify; the page name is searched in the whole address, query included, and
// any other page, or a named image missing from the bundle, falls back to the general web icon.
std::shared_ptr<Image> ImageManager::builtInImageForAddress(const std::string& address) const {
  const auto [scheme, host] = schemeAndHost(address);
  if (host.empty() || (host != siteHostName() && host != alternateSiteHostName())) return nullptr;
  std::string name;
  if (address.find("Quorvant.html") != std::string::npos) {
    name = "QuorvantWebIcon";
  } else if (address.find("QuickStart.html") != std::string::npos) {
    name = "QuickStartGuideWebIcon";
  } else if (address.find("CustomItemsTabRow.html") != std::string::npos) {
    name = "CustomItemsWebIcon";
  }
  std::shared_ptr<Image> image;
  if (!name.empty()) image = platform::Bundle::main().imageNamed(name);
  if (!image) image = platform::Bundle::main().imageNamed("QuorvantWebIcon");
  return image;
}

std::shared_ptr<Image> ImageManager::iconForWebPage(const std::string& address,
                                                    const IconUpdateBlock& updateBlock) {
  // An empty address gets null and no update call.
  if (address.empty()) return nullptr;
  if (auto found = iconCache_.find(address); found != iconCache_.end()) {
    found->second->lastAccessedDate = platform::Date::now();
    auto image = found->second->image;
    if (updateBlock) updateBlock(image, address);
    return image;
  }
  // A bundled image is cached under the address and delivered at once.
  if (auto image = builtInImageForAddress(address)) {
    cacheImageAsIcon(image, address);
    if (updateBlock) updateBlock(image, address);
    return image;
  }
  // The snapshot is only requested here; meanwhile the icon of an application at a fixed path
  // serves as the interim image.
  requestWebPageImage(address, updateBlock);
  return iconForFile("/Applications/Safari.app");
}

void ImageManager::requestWebPageImage(const std::string& address,
                                       const IconUpdateBlock& updateBlock) {
  // Only web pages are rendered; other schemes, and a scheme without a host
  // (which the renderer never answers), keep the interim icon.
  const auto [scheme, host] = schemeAndHost(address);
  if ((scheme != "http" && scheme != "https") || host.empty()) return;
  const platform::Date now = platform::Date::now();
  // The first request ever waits kWebPageFirstRequestDelay and records now. Later ones wait until
  // at least kWebPageRequestSpacing after the last scheduled request, never less than the first
  // delay, and record their own start time, so requests made together queue up: when the spacing
  // exceeds the first delay, three made at one instant wait the first delay, one spacing and two
  // spacings.
  double wait = kWebPageFirstRequestDelay;
  auto& last = lastSnapshotDate();
  if (!last) {
    last = now;
  } else {
    wait =
        std::max(kWebPageFirstRequestDelay, kWebPageRequestSpacing - now.timeIntervalSince(*last));
    last = platform::Date{now.secondsSince1970 + wait};
  }
  std::weak_ptr<ImageManager> weak = weak_from_this();
  // Runs on the main thread after the wait; a freed manager, or one with no snapshot service,
  // drops the request.
  executeBlockOnMainThread(
      [weak, address, updateBlock] {
        auto self = weak.lock();
        if (!self || !self->webPageSnapshot_) return;
        self->webPageSnapshot_->takeSnapshotOfWebPageAtURL(
            address, Size{kCardSide, kCardSide},
            [weak, address, updateBlock](const std::shared_ptr<Image>& image) {
              // A failed snapshot calls nothing, so the caller keeps the interim icon.
              if (!image) return;
              // The update block runs even when the manager has gone; only the caching needs the
              // manager.
              executeBlockInForeground([weak, address, updateBlock, image] {
                if (auto manager = weak.lock()) manager->cacheImageAsIcon(image, address);
                if (updateBlock) updateBlock(image, address);
              });
            });
      },
      wait);
}

// ---------------------------------------------------------- the preview queue

void ImageManager::setupProcessingTimer() {
  // Created at most once; later calls while it runs do nothing.
  if (queueProcessingTimer_) return;
  std::weak_ptr<ImageManager> weak = weak_from_this();
  queueProcessingTimer_ = Timer::timerWithName("Image Manager Queue Processing Timer",
                                               kQueueProcessingInterval, [weak](const std::any&) {
                                                 if (auto self = weak.lock()) self->processQueue();
                                               });
}

// Each tick takes one queued entry and hands it to a background thread by type, so previews start
// one per interval.
void ImageManager::processQueue() {
  if (!imageIconQueue_.empty()) {
    auto entry = imageIconQueue_.front();
    imageIconQueue_.pop_front();
    std::weak_ptr<ImageManager> weak = weak_from_this();
    switch (entry->type) {
      case kIconQueueEntryImage:
        executeBlockInBackground(
            [weak, entry] { prepareIconForImageFileInBackground(weak, entry); });
        break;
      case kIconQueueEntryPDF:
        executeBlockInBackground([weak, entry] { prepareIconForPDFFileInBackground(weak, entry); });
        break;
      case kIconQueueEntryVideo:
        executeBlockInBackground(
            [weak, entry] { prepareIconForVideoFileInBackground(weak, entry); });
        break;
      // An entry of any other type is dropped.
      default:
        break;
    }
    return;
  }
  // With an empty queue a single stop check is scheduled one interval later; stopPending_ keeps
  // further empty ticks from scheduling more.
  if (stopPending_) return;
  stopPending_ = true;
  std::weak_ptr<ImageManager> weak = weak_from_this();
  executeBlockOnMainThread(
      [weak] {
        auto self = weak.lock();
        if (!self) return;
        self->stopPending_ = false;
        // A request that came meanwhile keeps the timer running.
        if (self->imageIconQueue_.empty() && self->queueProcessingTimer_) {
          self->queueProcessingTimer_ = self->queueProcessingTimer_->done();
        }
      },
      kQueueProcessingInterval);
}

// Hops to the main thread with no delay, caches the preview under the file's path and then calls
// the entry's update block.
void ImageManager::deliverInForeground(const std::weak_ptr<ImageManager>& manager,
                                       const std::shared_ptr<IconQueueEntry>& entry,
                                       const std::shared_ptr<Image>& preview) {
  executeBlockOnMainThread(
      [manager, entry, preview] {
        if (auto self = manager.lock()) self->cacheImageAsIcon(preview, entry->path);
        if (entry->updateBlock) entry->updateBlock(preview, entry->path);
      },
      0);
}

// Fits the image inside the preview square: 200×100 gives factor 0.32 and 64×32 at (0, 16), inset
// by 4 to (4, 20, 56, 24). A zero, negative or NaN side gives null.
std::shared_ptr<Image> ImageManager::previewOfImage(const Image& image) {
  const Size size = image.size();
  if (!(size.width > 0) || !(size.height > 0)) return nullptr;
  const double factor = std::min(kPreviewSide / size.width, kPreviewSide / size.height);
  const double width = size.width * factor;
  const double height = size.height * factor;
  // The cast truncates before an integer halving, so a gap of 31.5 becomes 31 and the offset 15.
  const double x = static_cast<long>(kPreviewSide - width) / 2;
  const double y = static_cast<long>(kPreviewSide - height) / 2;
  const Rect rect = integral(Rect{{x, y}, {width, height}}).insetBy(4, 4);
  auto canvas = Image::make(Size{kPreviewSide, kPreviewSide});
  canvas->draw(
      [&](GraphicsContext& context) {
        // Copy writes the image's pixels, alpha included, instead of blending them over the
        // canvas.
        context.setCompositingOperation(CompositingOperation::Copy);
        context.drawImage(image, rect);
      },
      false);
  return canvas;
}

void ImageManager::prepareIconForImageFileInBackground(
    const std::weak_ptr<ImageManager>& manager, const std::shared_ptr<IconQueueEntry>& entry) {
  // Large JPEGs decode straight to a size near the preview's.
  auto image = platform::readImageFile(entry->path, Size{kPreviewSide, kPreviewSide});
  // An unreadable file, or an image with no size, delivers nothing, so the requester keeps the
  // workspace icon.
  if (!image) return;
  auto preview = previewOfImage(*image);
  if (!preview) return;
  deliverInForeground(manager, entry, preview);
}

std::shared_ptr<Image> ImageManager::generatePreviewImageOfPDFFile(const std::string& path) {
  // The first page becomes a card; without one the workspace icon is delivered instead.
  if (auto card = iconizeImage(platform::firstPageOfPDFFile(path))) return card;
  return platform::Workspace::shared().iconForFile(path);
}

void ImageManager::prepareIconForPDFFileInBackground(const std::weak_ptr<ImageManager>& manager,
                                                     const std::shared_ptr<IconQueueEntry>& entry) {
  deliverInForeground(manager, entry, generatePreviewImageOfPDFFile(entry->path));
}

void ImageManager::prepareIconForVideoFileInBackground(
    const std::weak_ptr<ImageManager>& manager, const std::shared_ptr<IconQueueEntry>& entry) {
  // The frame three seconds in is read at the size from videoFrameSize.
  const Size size = videoFrameSize(platform::videoNaturalSize(entry->path));
  auto frame = platform::videoFrameAtTime(entry->path, 3.0, size);
  if (!frame) return;  // the requester keeps the workspace icon
  if (auto card = iconizeImage(frame)) deliverInForeground(manager, entry, card);
}

// Starts from 640×480 when the natural size is unknown or not positive, then fits height and then
// width into the card: 1920×1080 becomes about 227.6×128, then 128×72; the 640×480 default becomes
// 128×96.
Size ImageManager::videoFrameSize(std::optional<Size> naturalSize) {
  Size size{640, 480};
  if (naturalSize && naturalSize->width > 0 && naturalSize->height > 0) size = *naturalSize;
  if (size.height > kCardSide) {
    const double factor = kCardSide / size.height;
    size = Size{size.width * factor, size.height * factor};
  }
  if (size.width > kCardSide) {
    const double factor = kCardSide / size.width;
    size = Size{size.width * factor, size.height * factor};
  }
  return size;
}

std::shared_ptr<Image> ImageManager::iconFromContentsOfFileAtPath(const std::string& path) {
  if (path.empty()) return nullptr;
  if (auto card = iconizeImage(FileManagerUtilities::imageContentsOfFileAtPath(path))) return card;
  return platform::Workspace::shared().iconForFile(path);
}

// Images under 5 on either side come back unchanged. Otherwise the longer side is set to 90% of
// the card, 115.2: 200×100 becomes 115.2×57.6, centred at (6.4, 35.2) on the 128 card; a square
// gets 115.2×115.2.
std::shared_ptr<Image> ImageManager::iconizeImage(const std::shared_ptr<Image>& image) {
  if (!image) return nullptr;
  const Size size = image->size();
  if (size.width < 5 || size.height < 5) return image;
  const double side = 0.9 * kCardSide;
  Size card{side, size.height * side / size.width};
  if (size.height > size.width) card = Size{size.width * side / size.height, side};
  const Rect rect{{kCardSide / 2 - card.width / 2, kCardSide / 2 - card.height / 2}, card};
  auto result = Image::make(Size{kCardSide, kCardSide});
  result->draw(
      [&](GraphicsContext& context) {
        context.setImageInterpolation(platform::ImageInterpolation::High);
        context.save();
        // The white box is filled with the shadow on, so the shadow follows the card's outline,
        // not the image's.
        setIconShadow(context);
        context.setColor(Color::white());
        context.fillRect(rect);
        context.restore();
        context.save();
        // Copy replaces the box's pixels with the image's, so transparent parts of the image clear
        // the white there.
        context.setCompositingOperation(CompositingOperation::Copy);
        context.drawImage(*image, rect);
        context.restore();
        // DestinationOver paints white only behind what is already drawn, so those cleared parts
        // turn white again without covering the image.
        context.setCompositingOperation(CompositingOperation::DestinationOver);
        context.setColor(Color::white());
        context.fillRect(rect);
      },
      false);
  return result;
}

// ------------------------------------------------------------ image utilities

void ImageManager::setIconShadow(GraphicsContext& context) {
  // A 33% black shadow offset by (0, −4) with a blur of 3, shared by card icons.
  context.setShadow(Color{0, 0, 0, 0.33}, Size{0, -4}, 3);
}

// Draws the second image over a copy of the first, at atLocation and at its own size; the first
// image is left as it was, and a null second image yields a plain copy.
std::shared_ptr<Image> ImageManager::compositedImageOfImage(
    const std::shared_ptr<Image>& image, const std::shared_ptr<Image>& beneathImage,
    Point atLocation) {
  if (!image) return nullptr;
  auto result = image->copy();
  if (beneathImage) {
    result->draw(
        [&](GraphicsContext& context) {
          context.drawImage(*beneathImage, Rect{atLocation, beneathImage->size()});
        },
        false);
  }
  return result;
}

// Works in float. Width is fitted first and then height, each only when too large, or also when
// too small with upScalingMode 1: 100×50 into 64×64 gives 64×32; with mode 1, 32×32 gives 64×64. A
// zero or NaN side returns the size unchanged.
Size ImageManager::scaledSize(Size size, Size toMaximimumSize, int upScalingMode) {
  float w = static_cast<float>(size.width);
  float h = static_cast<float>(size.height);
  const float mw = static_cast<float>(toMaximimumSize.width);
  const float mh = static_cast<float>(toMaximimumSize.height);
  if (!(w > 0) || !(h > 0)) return size;
  if (w > mw || (upScalingMode == 1 && w < mw)) {
    const float factor = mw / w;
    w *= factor;
    h *= factor;
  }
  if (h > mh || (upScalingMode == 1 && h < mh)) {
    const float factor = mh / h;
    w *= factor;
    h *= factor;
  }
  return Size{w, h};
}

std::shared_ptr<Image> ImageManager::scaleImage(const std::shared_ptr<Image>& image,
                                                Size toMaximimumSize, int upScalingMode) {
  if (!image) return nullptr;
  const Size size = scaledSize(image->size(), toMaximimumSize, upScalingMode);
  // An unchanged size returns the same image object, not a copy.
  if (size == image->size()) return image;
  if (!(size.width > 0) || !(size.height > 0)) return nullptr;
  return image->scaledToSize(size);
}

// Draws the image into a new one of the same size with the chosen axes mirrored; the source is
// untouched.
std::shared_ptr<Image> ImageManager::flippedImage(const std::shared_ptr<Image>& image,
                                                  bool vertically, bool horizontally) {
  if (!image) return nullptr;
  const Size size = image->size();
  auto result = Image::make(size);
  result->draw(
      [&](GraphicsContext& context) {
        context.setImageInterpolation(platform::ImageInterpolation::High);
        // Below the context's own orientation, so the image really turns over.
        context.mirror(size, horizontally, vertically);
        context.drawImage(*image, Rect{{0, 0}, size});
      },
      false);
  return result;
}

// A 16 by 16 menu icon that is only ever shrunk; the pane and trash cases match those of
// lookUpIconForFile, but nothing here is cached.
std::shared_ptr<Image> ImageManager::menuImageForFileSystemItemAtPath(const std::string& path) {
  std::string target = path;
  if (endsWith(target, kPreferencePaneSuffix)) target = platform::Bundle::main().bundlePath();
  std::shared_ptr<Image> image;
  if (lastPathComponent(target) == kTrashFolderName) {
    image = imageForTrashFolderAtPath(target);
  } else {
    image = workspaceIconForPath(target);
  }
  return scaleImage(image, Size{16, 16}, 0);
}

bool ImageManager::saveImage(const std::shared_ptr<Image>& image,
                             const std::string& toDiskWithPath) {
  // A null image or one with no pixels is not written and gives false; otherwise the PNG write's
  // outcome is returned.
  if (!image || image->pixelsWide() == 0 || image->pixelsHigh() == 0) return false;
  return static_cast<bool>(image->writePNG(toDiskWithPath));
}

// -------------------------------------------------------- decorated images

bool ImageManager::DecorationKey::operator<(const DecorationKey& o) const {
  // Compares all fields in order through std::tie, so entries sort by source pointer first; tint
  // components take part even when hasTint is false, which is why keyOf leaves them zero then.
  return std::tie(source, width, height, hasTint, tint[0], tint[1], tint[2], tint[3], badge, label,
                  labelStyle, hasStatusLabel, statusLabel) <
         std::tie(o.source, o.width, o.height, o.hasTint, o.tint[0], o.tint[1], o.tint[2],
                  o.tint[3], o.badge, o.label, o.labelStyle, o.hasStatusLabel, o.statusLabel);
}

namespace {

// Drawing settings for a label style: widthFactor is the share of the image width the text box
// takes, and repeat how many times the finished label layer is laid down.
struct LabelAttributes {
  platform::Font font;
  Color color;
  Color shadowColor;
  Size shadowOffset;
  double shadowBlur;
  double widthFactor;
  int repeat;
};

// Plain labels: dark text with a faint white shadow offset by (0, −2), in a box 80% of the width,
// laid down once.
const LabelAttributes& labelAttributes() {
  static const LabelAttributes attributes{platform::Font::systemFontOfSize(20),
                                          Color{0.1, 0.1, 0.1, 1},
                                          Color{1, 1, 1, 0.66},
                                          Size{0, -2},
                                          2,
                                          0.8,
                                          1};
  return attributes;
}

// Labels with background: an unoffset opaque white shadow blurred by 10, in a box 70% wide, laid
// down 20 times so the blurred shadow builds up around the text.
const LabelAttributes& labelWithBackgroundAttributes() {
  static const LabelAttributes attributes{platform::Font::systemFontOfSize(20),
                                          Color{0.1, 0.1, 0.1, 1},
                                          Color{1, 1, 1, 1},
                                          Size{0, 0},
                                          10,
                                          0.7,
                                          20};
  return attributes;
}

const platform::Font& statusLabelFont() {
  static const platform::Font font = platform::Font::systemFontOfSize(28);
  return font;
}

// Fill of the status label's rounded box.
const Color kSystemRed{1.0, 0.231, 0.188, 1};

}  // namespace

Rect ImageManager::labelRect(Size size, const std::string& label, int labelStyle, bool hasBadge) {
  // Styles 1 and 3 use the plain attributes, all others the background ones.
  const LabelAttributes& attributes =
      (labelStyle == 1 || labelStyle == 3) ? labelAttributes() : labelWithBackgroundAttributes();
  int placement = labelStyle;
  // With a badge, styles 3 and 4 fall back to the band placement of 1 and 2.
  if (hasBadge && placement == 3) placement = 1;
  if (hasBadge && placement == 4) placement = 2;
  const double width = size.width * attributes.widthFactor;
  const double x = (size.width - width) / 2;
  // Band placements use a fixed band at 52.5% of the height, 20% tall: for 128×128 with style 1
  // that is 102.4 wide at x 12.8, y 67.2, 25.6 high.
  if (placement == 1 || placement == 2)
    return Rect{{x, 0.525 * size.height}, {width, 0.2 * size.height}};
  // Other styles get a box as tall as the wrapped text, capped at 60% of the height, centred on
  // 45% of it.
  const double height = std::min(
      GraphicsContext::sizeOfWrappedText(label, attributes.font, width).height, 0.6 * size.height);
  return Rect{{x, 0.45 * size.height - height / 2}, {width, height}};
}

platform::Font ImageManager::labelFont(Size size, const std::string& label, int labelStyle,
                                       bool hasBadge) {
  const LabelAttributes& attributes =
      (labelStyle == 1 || labelStyle == 3) ? labelAttributes() : labelWithBackgroundAttributes();
  int placement = labelStyle;
  if (hasBadge && placement == 3) placement = 1;
  if (hasBadge && placement == 4) placement = 2;
  // Only band placements shrink their font; other styles keep the style's font.
  if (placement != 1 && placement != 2) return attributes.font;
  // The band holds one line: a name cut at a hyphen or a space would show
  // only its first part.
  const Rect band = labelRect(size, label, labelStyle, hasBadge);
  platform::Font font = attributes.font;
  // Steps down one point at a time until the wrapped text fits the band's height or the size
  // reaches kMinimumBandLabelPointSize; at that floor the text is drawn even if still too tall.
  while (font.pointSize() > kMinimumBandLabelPointSize &&
         GraphicsContext::sizeOfWrappedText(label, font, band.width()).height > band.height())
    font = platform::Font(font.fontName(), font.pointSize() - 1);
  return font;
}

Rect ImageManager::badgeRect(Size size, Size badge) {
  // A badge larger than 64 either way is scaled to fit 64×64, keeping its shape: 100×50 becomes
  // 64×32. It is placed at x = width − 64, y = 0, so a narrower badge sits at the left of that
  // 64-wide column.
  if (badge.width > 64 || badge.height > 64) {
    const double factor = std::min(64 / badge.width, 64 / badge.height);
    badge = Size{badge.width * factor, badge.height * factor};
  }
  return Rect{{size.width - 64, 0}, badge};
}

Rect ImageManager::statusLabelRect(Size size, const std::string& statusLabel) {
  // Text wraps at 80% of the width; the box adds 20 across and 6 down, is made at least as wide as
  // tall so short text gives a round pill, and sits at the corner of largest x and y.
  const Size text =
      GraphicsContext::sizeOfWrappedText(statusLabel, statusLabelFont(), 0.8 * size.width);
  double width = text.width + 20;
  const double height = text.height + 6;
  if (height > width) width = height;
  return Rect{{size.width - width, size.height - height}, {width, height}};
}

bool ImageManager::Decoration::isEmpty() const {
  // An empty label counts as no label, but a status label counts whenever present, even empty.
  return !tint && !badge && !(label && !label->empty()) && !statusLabel;
}

// Source and badge are keyed by address, and keptDecoratedImage checks that those addresses still
// belong to the same objects; strings are cut as for drawing.
ImageManager::DecorationKey ImageManager::keyOf(const Decoration& d) {
  const bool hasLabel = d.label && !d.label->empty();
  DecorationKey key{d.image.get(),
                    d.size.width,
                    d.size.height,
                    d.tint.has_value(),
                    {},
                    d.badge.get(),
                    hasLabel ? prefixOfCharacters(*d.label, kMaxLabelCharacters) : "",
                    d.labelStyle,
                    d.statusLabel.has_value(),
                    d.statusLabel ? prefixOfCharacters(*d.statusLabel, kMaxLabelCharacters) : ""};
  if (d.tint) {
    key.tint[0] = d.tint->red;
    key.tint[1] = d.tint->green;
    key.tint[2] = d.tint->blue;
    key.tint[3] = d.tint->alpha;
  }
  return key;
}

std::shared_ptr<Image> ImageManager::decoratedImageOfImage(
    const std::shared_ptr<Image>& image, Size withSize, const std::optional<Color>& withTint,
    const std::shared_ptr<Image>& badge, const std::optional<std::string>& label, int labelStyle,
    const std::optional<std::string>& statusLabel) {
  const Decoration decoration{image, withSize, withTint, badge, label, labelStyle, statusLabel};
  // Nothing to add, or no source image, returns the input itself and memoizes nothing.
  if (decoration.isEmpty() || !image) return image;
  if (auto kept = keptDecoratedImage(decoration)) return kept;
  auto result = drawDecoratedImage(decoration);
  keepDecoratedImage(decoration, result);
  return result;
}

std::shared_ptr<Image> ImageManager::keptDecoratedImage(const Decoration& decoration) {
  if (decoration.isEmpty() || !decoration.image) return decoration.image;
  auto found = decoratedImages_.find(keyOf(decoration));
  if (found == decoratedImages_.end()) return nullptr;
  // The addresses match; the objects must still be the same ones.
  if (found->second.source.lock() == decoration.image &&
      found->second.badge.lock() == decoration.badge) {
    // Every hit takes a fresh counter value, which pruning uses as recency.
    found->second.lastUse = ++decorationUses_;
    return found->second.result;
  }
  decoratedImages_.erase(found);
  return nullptr;
}

void ImageManager::keepDecoratedImage(const Decoration& decoration,
                                      const std::shared_ptr<Image>& result) {
  if (decoration.isEmpty() || !decoration.image || !result) return;
  // Pruning runs only when the table reaches its current threshold, not on every insert.
  if (decoratedImages_.size() >= decoratedPruneAt_) pruneDecoratedImages();
  // Weak references avoid keeping images alive; hasBadge tells "no badge" apart from "badge since
  // freed".
  decoratedImages_[keyOf(decoration)] = Decorated{
      decoration.image, decoration.badge, decoration.badge != nullptr, ++decorationUses_, result};
}

std::shared_ptr<Image> ImageManager::drawDecoratedImage(const Decoration& decoration) {
  const auto& image = decoration.image;
  if (decoration.isEmpty() || !image) return image;
  const Size withSize = decoration.size;
  const auto& withTint = decoration.tint;
  const auto& badge = decoration.badge;
  const auto& statusLabel = decoration.statusLabel;
  const int labelStyle = decoration.labelStyle;
  const bool hasLabel = decoration.label && !decoration.label->empty();
  const std::string labelText =
      hasLabel ? prefixOfCharacters(*decoration.label, kMaxLabelCharacters) : "";
  const std::string statusText =
      statusLabel ? prefixOfCharacters(*statusLabel, kMaxLabelCharacters) : "";

  const double W = withSize.width;
  const double H = withSize.height;
  // Drawing happens on a scaled copy; the source image is not changed.
  auto result = image->scaledToSize(withSize);
  result->draw(
      [&](GraphicsContext& context) {
        if (withTint) {
          context.save();
          // SourceAtop paints the tint only where the image already has coverage, so transparent
          // areas stay transparent.
          context.setCompositingOperation(CompositingOperation::SourceAtop);
          context.setColor(*withTint);
          context.fillRect(Rect{{0, 0}, {W, H}});
          context.restore();
        }
        // Style 0 draws no label even when one is given.
        if (hasLabel && labelStyle != 0) {
          const LabelAttributes& attributes = (labelStyle == 1 || labelStyle == 3)
                                                  ? labelAttributes()
                                                  : labelWithBackgroundAttributes();
          const Rect rect = integral(labelRect(withSize, labelText, labelStyle, badge != nullptr));
          const platform::Font font =
              labelFont(withSize, labelText, labelStyle, badge != nullptr);
          // Drawn once with its shadow, then laid down as often as the style asks:
          // the same as drawing the text that often over itself. The layer covers
          // only the text's lines and the shadow's reach, in whole pixels; lines
          // beyond the box still cast their shadow.
          const double textHeight = std::max(
              rect.height(),
              GraphicsContext::sizeOfWrappedText(labelText, font, rect.width()).height);
          // How far shadow and ink can reach beyond the text: the blur's extent, the larger offset
          // component and the slack.
          const double reach = GraphicsContext::shadowReach(attributes.shadowBlur) +
                               std::max(std::abs(attributes.shadowOffset.width),
                                        std::abs(attributes.shadowOffset.height)) +
                               kLabelInkSlack;
          // The layer spans the text lines grown by that reach on every side, rounded out to whole
          // pixels and clipped to the image.
          const Rect area = integral(Rect{{rect.minX() - reach, rect.maxY() - textHeight - reach},
                                          {rect.width() + 2 * reach, textHeight + 2 * reach}})
                                .intersection(Rect{{0, 0}, withSize});
          if (!area.isEmpty()) {
            auto layer = Image::make(area.size);
            layer->draw(
                [&](GraphicsContext& labelContext) {
                  // The shift lets the label be drawn at its rect in image coordinates inside the
                  // smaller layer.
                  labelContext.translate(-area.minX(), -area.minY());
                  labelContext.setShadow(attributes.shadowColor, attributes.shadowOffset,
                                         attributes.shadowBlur);
                  labelContext.drawWrappedText(labelText, rect, font, attributes.color,
                                               platform::kTextAlignmentCenter);
                },
                false);
            for (int i = 0; i < attributes.repeat; ++i) context.drawImage(*layer, area);
          }
        }
        // The badge goes on after the label, so it covers any overlap.
        if (badge) context.drawImage(*badge, badgeRect(withSize, badge->size()));
        // The status label is drawn last, a red rounded box of radius 16 with white centred text,
        // on top of everything else.
        if (statusLabel) {
          const Rect box = statusLabelRect(withSize, statusText);
          context.save();
          context.setColor(kSystemRed);
          context.addRoundedRect(box, 16);
          context.fillPath();
          context.restore();
          context.drawWrappedText(statusText, integral(box), statusLabelFont(), Color::white(),
                                  platform::kTextAlignmentCenter);
        }
      },
      false);

  return result;
}

void ImageManager::pruneDecoratedImages() {
  // First drops entries whose source, or whose badge when one was used, has been freed.
  std::erase_if(decoratedImages_, [](const auto& entry) {
    return entry.second.source.expired() || (entry.second.hasBadge && entry.second.badge.expired());
  });
  if (decoratedImages_.size() >= kDecoratedCapacity) {
    // Down to three quarters, so the next eviction is some way off.
    std::vector<std::uint64_t> uses;
    uses.reserve(decoratedImages_.size());
    for (const auto& entry : decoratedImages_) uses.push_back(entry.second.lastUse);
    // Keeps three quarters of capacity: were the capacity 100 with 120 entries, 45 go. nth_element
    // finds the 45th smallest use count, and since every use count comes from a fresh increment,
    // exactly those 45 oldest entries are erased.
    const std::size_t drop = decoratedImages_.size() - kDecoratedCapacity * 3 / 4;
    std::nth_element(uses.begin(), uses.begin() + static_cast<std::ptrdiff_t>(drop - 1),
                     uses.end());
    const std::uint64_t newestDropped = uses[drop - 1];
    std::erase_if(decoratedImages_,
                  [&](const auto& entry) { return entry.second.lastUse <= newestDropped; });
  }
  // Scanning again only once the table has doubled keeps inserting cheap.
  decoratedPruneAt_ =
      std::clamp(2 * decoratedImages_.size(), kDecoratedPruneSize, kDecoratedCapacity);
}
