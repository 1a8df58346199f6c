// The pop-up previews of file items: pictures, PDF pages, texts and videos.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <mutex>
#include <set>

#include "ImageManager/ImageManager.h"
#include "Item/Files/FileItem.h"
#include "Quorvant/Quorvant.h"
#include "Views/RoundedRectangleView.h"
#include "common/Settings.h"
#include "common/Utilities/FileTypes.h"
#include "common/Utilities/Utilities.h"
#include "platform/Clock.h"
#include "platform/ClockWait.h"
#include "platform/GraphicsContext.h"
#include "platform/ImageReader.h"
#include "platform/ImageView.h"
#include "platform/PdfPage.h"
#include "platform/RtfReader.h"
#include "platform/TextView.h"

namespace {

// Each file preview waits half a second before showing.
constexpr double kPreviewPopUpDelay = 0.5;
constexpr double kPDFCornerRadius = 5;

// A text view that fills its bounds white before the text.
class PreviewTextView : public platform::TextView {
 public:
  using TextView::TextView;
  // White goes under the text so it stays readable on any background.
  void drawRect(platform::GraphicsContext& context, platform::Rect dirtyRect) override {
    context.setColor(platform::Color::white());
    context.fillRect(bounds());
    TextView::drawRect(context, dirtyRect);
  }
};

// Only a readable plain file is previewed (a text package is a folder):
// never a pipe or a device, whose reading could hold everything up.
bool isReadableFile(const std::string& path, bool folderAllowed) {
  // O_NONBLOCK keeps the open of a pipe from waiting for a writer; fstat on the descriptor then
  // checks the kind of file that was actually opened.
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat st {};
  // Folders pass only when the caller allows them; generatePopUpView allows them for text files.
  const bool ok =
      fstat(fd, &st) == 0 && (S_ISREG(st.st_mode) || (folderAllowed && S_ISDIR(st.st_mode)));
  close(fd);
  return ok;
}

// The byte length of the first `count` characters of valid UTF-8 text.
std::size_t bytesOfCharacters(const std::string& text, std::size_t count) {
  // Counts lead bytes and skips continuation bytes (10xxxxxx). For "héllo" and count 2, i stops at
  // 3, the start of the third character, so the cut keeps "hé". Shorter texts give their full
  // size, and count 0 gives 0.
  std::size_t i = 0;
  for (std::size_t seen = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
    if (seen++ == count) break;
  }
  return i;
}

// The text up to `bytes` (a character boundary), its attributes kept.
platform::AttributedString prefixOf(const platform::AttributedString& text, std::size_t bytes) {
  // Cut points are 0, the end and every run edge before the end. With runs [0,5) and [5,20) and
  // bytes 12, the pieces are 0–5 and 5–12.
  std::set<std::size_t> edges{0, bytes};
  for (const auto& run : text.runs()) {
    if (run.start < bytes) edges.insert(run.start);
    if (run.start + run.length < bytes) edges.insert(run.start + run.length);
  }
  platform::AttributedString prefix;
  for (auto it = edges.begin(); std::next(it) != edges.end(); ++it) {
    const std::size_t start = *it, end = *std::next(it);
    const std::string piece = text.string().substr(start, end - start);
    // Each piece takes the font and color found at its start; a piece with no font is appended
    // plain and colored afterwards when it has a color.
    if (auto font = text.fontAt(start)) {
      prefix.append(piece, *font, text.foregroundColorAt(start));
    } else {
      prefix.appendPlain(piece);
      if (auto color = text.foregroundColorAt(start))
        prefix.setForegroundColor(*color, start, end - start);
    }
  }
  return prefix;
}

// The file's text for a preview; plain text that is not valid UTF-8 shows
// with its bad bytes replaced.
std::optional<platform::AttributedString> previewTextOfFile(const std::string& path) {
  // The normal reader comes first; the lossy read is only for files whose type is UTF-8 plain
  // text.
  if (auto text = FileManagerUtilities::textContentsOfFileAtPath(path)) return text;
  if (FileManagerUtilities::fileTypeDescriptorForFileAtPath(path) != "public.utf8-plain-text")
    return std::nullopt;
  // Reads at most kMaxTextFileBytes, so a huge text cannot fill memory.
  auto bytes = platform::readFileUpTo(path, kMaxTextFileBytes);
  if (!bytes) return std::nullopt;
  platform::AttributedString text;
  text.appendPlain(platform::replacingInvalidUTF8(*bytes));
  return text;
}

std::shared_ptr<platform::View> pictureView(const std::shared_ptr<platform::Image>& picture) {
  auto fitted = ImageManager::scaleImage(picture, kFileItemPreviewMaximumSize, 0);
  if (!fitted) return nullptr;
  return std::make_shared<platform::ImageView>(fitted);
}

// What the size load writes: it may finish after the preview stopped
// waiting, so it lives as long as either side holds it.
struct VideoSizeArrival {
  // The mutex guards all three results, which the load's callback writes and the waiting preview
  // reads.
  std::mutex mutex;
  bool arrived = false;
  double arrivedAt = 0;
  std::optional<platform::Size> size;
};

}  // namespace

bool FileItem::shouldDisplayPopUpViewWithDelay(double& delay) const {
  delay = kPreviewPopUpDelay;
  return true;
}

std::shared_ptr<platform::View> FileItem::generatePopUpView() {
  // A file must exist and be a readable plain file, or a folder for a text file, before any kind
  // is tried.
  if (!path() || !exists() || !isReadableFile(*path(), isTextFile())) return nullptr;
  const std::string& file = *path();
  // Screenshots are tested first, because they are read through their own image loader.
  if (isSnagItScreenShot())
    return pictureView(FileManagerUtilities::imageContentsOfFileAtPath(file));
  if (isImageFile() || isPDFFile()) {
    // A PDF shows its first page; an image is read already bounded to the preview size.
    auto picture = isPDFFile() ? platform::firstPageOfPDFFile(file)
                               : platform::readImageFile(file, kFileItemPreviewMaximumSize);
    auto view = pictureView(picture);
    // Only a PDF page is put on a rounded white card; a picture or a failed read returns as it is.
    if (!view || !isPDFFile()) return view;
    auto page = std::make_shared<RoundedRectangleView>(view->bounds());
    page->setRenderBackground(true);
    page->setBackgroundColor(platform::Color::white());
    page->setCornerRadius(kPDFCornerRadius);
    page->addSubview(view);
    return page;
  }
  if (isTextFile()) {
    auto text = previewTextOfFile(file);
    // An empty or unreadable text shows no preview.
    if (!text || text->length() == 0) return nullptr;
    const std::size_t cut = bytesOfCharacters(text->string(), kFileItemPreviewMaximumCharacters);
    // The prefix is taken only when the cut falls before the end; otherwise the whole text stays.
    if (cut < text->length()) text = prefixOf(*text, cut);
    auto view = std::make_shared<PreviewTextView>(platform::Rect(
        0, 0, kFileItemPreviewMaximumSize.width, kFileItemPreviewMaximumSize.height));
    view->setTextStorage(std::move(*text));
    // The view starts at the maximum size for layout, then shrinks to the text's own height at the
    // same width.
    view->setFrame(platform::Rect(0, 0, kFileItemPreviewMaximumSize.width, naturalHeight(*view)));
    return view;
  }
  if (isVideoFile()) return generateVideoPopUpView();
  return nullptr;
}

std::shared_ptr<platform::View> FileItem::generateVideoPopUpView() {
  const std::string file = *path();
  // Shared with the callback, so a load that finishes after the wait still writes into live
  // memory.
  auto arrival = std::make_shared<VideoSizeArrival>();
  const double deadline = platform::clock().now() + kVideoSizeWait;
  platform::VideoPlayer::loadNaturalSize(file, [arrival](std::optional<platform::Size> size) {
    {
      std::lock_guard lock(arrival->mutex);
      arrival->arrived = true;
      arrival->arrivedAt = platform::clock().now();
      arrival->size = size;
    }
    // Wakes the wait below at once instead of letting it run to the deadline.
    platform::notifyClockWaiters();
  });
  // Blocks for at most kVideoSizeWait, returning early once the size has arrived.
  platform::waitUntilClockTime(deadline, [&arrival] {
    std::lock_guard lock(arrival->mutex);
    return arrival->arrived;
  });
  platform::Size size = kDefaultVideoPreviewSize;
  {
    std::lock_guard lock(arrival->mutex);
    // A size of no area is no size.
    if (arrival->arrived && arrival->arrivedAt <= deadline && arrival->size &&
        arrival->size->width > 0 && arrival->size->height > 0)
      size = *arrival->size;
  }
  // Only the height is bounded, keeping the aspect ratio: 1920x1080 becomes about 1066.7x600,
  // while 640x480 stays as it is.
  if (size.height > kMaximumVideoPreviewHeight) {
    const double factor = kMaximumVideoPreviewHeight / size.height;
    size = platform::Size{size.width * factor, size.height * factor};
  }
  auto player = std::make_shared<platform::VideoPlayer>(file);
  // Kept on the item so dismissPopUpView can stop it.
  setVideoPlayer(player);
  const platform::Rect frame(0, 0, size.width, size.height);
  auto playerView = std::make_shared<platform::VideoPlayerView>(frame, player);
  auto view = std::make_shared<RoundedRectangleView>(frame);
  view->setRenderBackground(false);
  view->addSubview(playerView);
  auto current = quorvant ? quorvant->settings() : nullptr;
  // Without settings the audio plays; otherwise the muting follows the video-audio setting.
  player->setMuted(!(current ? current->playAudioForVideoPreviews() : true));
  player->play();
  return view;
}

void FileItem::dismissPopUpView() {
  if (videoPlayer_) {
    // Paused before it is released, so the sound stops even if the player object lives on
    // elsewhere.
    videoPlayer_->pause();
    videoPlayer_.reset();
  }
  FileSystemItem::dismissPopUpView();
}
