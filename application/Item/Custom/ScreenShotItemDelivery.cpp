// Watching for a shot's file, delivering it, covering the desktop icons
// meanwhile, and the hourly clean-up of the work folder.
#include <sys/stat.h>

#include <cmath>
#include <filesystem>

#include "Item/Custom/ScreenShotItem.h"
#include "Quorvant/Quorvant.h"
#include "Services/SystemFolderKind.h"
#include "common/Clipboard/Cubby.h"
#include "common/Timer.h"
#include "maker-common/Threads.h"
#include "platform/Alert.h"
#include "platform/FileManager.h"
#include "platform/FileOperations.h"
#include "platform/GraphicsContext.h"
#include "platform/ImageReader.h"
#include "platform/ImageView.h"
#include "platform/Keyboard.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/ProcessManager.h"
#include "platform/RunLoop.h"
#include "platform/Screen.h"
#include "platform/ScreenCapture.h"
#include "platform/DesktopWindowLevels.h"
#include "platform/Display.h"
#include "platform/Window.h"
#include "platform/Workspace.h"

namespace fs = std::filesystem;

namespace {

// Tested against the modifier flags each time the watch runs; when set as the file is found, the
// shot becomes part of a series that restarts capture instead of restoring the desktop.
constexpr std::uint64_t kCommandKeyFlag = 0x100000;
constexpr double kNoticeTimePerDestination = 0.5;
constexpr double kCoverDrawingTime = 0.1;
// Shots are the user's private pictures.
constexpr mode_t kWorkFolderMode = 0700;

// One timer for the whole program, created on first use; load() and garbageCollector() both go
// through this slot.
std::shared_ptr<Timer>& collector() {
  static std::shared_ptr<Timer> timer;
  return timer;
}

// "/a/b.png" gives "png"; "/a.b/c" and "/a/b" give an empty string, because a dot before the last
// slash belongs to a folder name.
std::string fileExtensionOf(const std::string& path) {
  const auto slash = path.rfind('/');
  const auto dot = path.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  return path.substr(dot + 1);
}

// Trailing slashes are dropped first, but a lone "/" is kept: "/x/Shots/" gives "Shots" and "/"
// gives "/".
std::string lastComponent(const std::string& path) {
  std::string trimmed = path;
  while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
  const auto slash = trimmed.rfind('/');
  return slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
}

// A path with no attributes, such as a missing file, counts as not a regular file.
bool isRegularFile(const std::string& path) {
  auto attributes = platform::itemAttributesAtPath(path, 0);
  return attributes && attributes->kind == platform::FileKind::Regular;
}

bool isRealFolder(const std::string& path) {
  auto attributes = platform::itemAttributesAtPath(path, 0);
  return attributes && attributes->kind == platform::FileKind::Directory;
}

}  // namespace

// Any extension not listed here, including "jpg" and "gif", is labelled JPEG.
std::string screenShotPasteboardType(const std::string& extension) {
  if (extension == "png") return "public.png";
  if (extension == "tiff") return "public.tiff";
  // These two have types of their own; calling them JPEG would mislabel them.
  if (extension == "pdf") return "com.adobe.pdf";
  if (extension == "bmp") return "com.microsoft.bmp";
  return "public.jpeg";
}

bool copyScreenShotFileToClipboard(const std::string& path) {
  // Read before the clipboard is cleared, so an unreadable shot leaves it be.
  auto bytes = platform::readFileContents(path, platform::kMaxImageFileBytes);
  if (!bytes) return false;
  auto cubby = Cubby::initWithType(screenShotPasteboardType(fileExtensionOf(path)),
                                   platform::PlistData(bytes->begin(), bytes->end()));
  return cubby->copyToClipboard();
}

std::string ScreenShotItem::screenShotsFolderPath() {
  return platform::applicationSupportDirectory() + "/Quorvant/ScreenShots";
}

// The mode is set on every call, so a folder that already exists is narrowed too; false when
// either step fails.
bool ScreenShotItem::ensureScreenShotsFolderExists() {
  const std::string folder = screenShotsFolderPath();
  if (!platform::ensureDirectory(folder)) return false;
  return ::chmod(folder.c_str(), kWorkFolderMode) == 0;
}

// For example `Shot "A"/B` becomes `Shot A-B`, and control characters and DEL also become '-'.
std::string ScreenShotItem::fileBaseName() const {
  std::string base;
  for (char c : configuration_->baseFileName()) {
    if (c == '"') continue;
    // A name is one file name on one line: no folder of its own.
    base += (c == '/' || static_cast<unsigned char>(c) < 0x20 || c == 0x7F) ? '-' : c;
  }
  return base;
}

std::string ScreenShotItem::availableScreenShotFileNameInFolder(const std::string& folder,
                                                                bool includePrecedingSlash) const {
  const std::string base = fileBaseName();
  const std::string extension = screenShotOutputFormat();
  std::string name;
  // Probes upward from 1 until no item exists: with Shot1.png and Shot2.png present the name is
  // Shot3.png.
  for (long number = 1;; ++number) {
    name = platform::format("%@%ld.%@", base, number, extension);
    if (!platform::itemAttributesAtPath(platform::format("%@/%@", folder, name), 0)) break;
  }
  // The leading slash lets callers append the name straight to a folder path that has no trailing
  // slash.
  return includePrecedingSlash ? "/" + name : name;
}

void ScreenShotItem::watchForScreenShot(const std::string& path) {
  platform::logFormat("Screen Shot: Watching for screen shot file");
  const bool series = platform::currentModifierFlags() & kCommandKeyFlag;
  // Without a monitor the watch has already ended, so a late call does nothing.
  if (!screenShotMonitor_) return;
  if (!isRegularFile(path)) {
    const double elapsed = screenShotMonitor_->secondsSinceInception();
    // After the limit the monitor is stopped and the desktop restored; nothing is delivered.
    if (elapsed > kWatchTimeLimit) {
      platform::logFormat("Screen Shot: Timed out watching for screen shot file after 60 seconds");
      screenShotMonitor_ = screenShotMonitor_->done();
      openDelayedScreenShotViewings();
      showDesktopIcons();
    }
    // Past the grace period, with no series and no capture process left, the covers and delayed
    // viewings are released while the monitor keeps running until the limit.
    if (!series && elapsed > kCaptureGrace && !screenCaptureIsInProgress()) {
      openDelayedScreenShotViewings();
      showDesktopIcons();
    }
    return;
  }
  platform::logFormat("Screen Shot: Screen Shot file found");
  screenShotMonitor_ = screenShotMonitor_->done();
  deliverScreenShot(path, series);
}

bool ScreenShotItem::copyToFolder(const std::string& path, const std::string& folder) {
  const std::string target = folder + availableScreenShotFileNameInFolder(folder, true);
  // The copy call reports an error object that is empty on success, hence the negation.
  return !platform::copyFileSystemObject(path, target);
}

void ScreenShotItem::deliverScreenShot(const std::string& path, bool series) {
  const std::int32_t destinations = configuration_->destinations();
  // The viewer and Mail open the work file itself, so either one keeps it from being deleted.
  bool keep = false;
  if (destinations & kScreenShotDestinationViewer) {
    keep = true;
    auto shown = viewer();
    openScreenShot(path, shown ? std::optional<std::string>(shown->name) : std::nullopt, series);
  }
  if (destinations & kScreenShotDestinationEmail) {
    keep = true;
    openScreenShot(path, std::string("Mail"), series);
  }
  std::vector<std::string> delivered;
  int attempted = 0;
  if (destinations & kScreenShotDestinationClipboard) {
    ++attempted;
    if (copyScreenShotFileToClipboard(path)) delivered.push_back("Clipboard");
  }
  if (destinations & kScreenShotDestinationDesktop) {
    ++attempted;
    // Without the global service there is no Desktop path and the Desktop copy simply fails.
    auto desktop = quorvant ? quorvant->filePathForSystemFolderWithID(kDesktopDirectory)
                            : std::optional<std::string>();
    if (desktop && copyToFolder(path, *desktop)) delivered.push_back("Desktop");
  }
  const auto& folder = configuration_->folderPath();
  // Without a folder, or with one that depends on the current directory,
  // there is nowhere to copy to.
  if ((destinations & kScreenShotDestinationFolder) && folder && !folder->empty() &&
      folder->front() == '/') {
    ++attempted;
    const std::string target = *folder + availableScreenShotFileNameInFolder(*folder, true);
    ensureDestinationFolderExists();
    if (auto error = platform::copyFileSystemObject(path, target); !error) {
      delivered.push_back(lastComponent(*folder));
    } else {
      auto alert = platform::Alert::make();
      alert->setMessageText("Screen Shot Error");
      alert->setInformativeText("Unable to save the screen shot to the folder \"" + *folder +
                                "\". (" + error.message() + ")");
      alert->addButtonWithTitle("OK");
      alert->runModal();
    }
  }
  // A shot that reached none of its copies stays for the clean-up.
  if (!keep && (attempted == 0 || !delivered.empty())) {
    std::error_code ignored;
    fs::remove(path, ignored);
  }

  // Two successes give "Saved to: Clipboard, Desktop" shown for 1.0 s; no success shows no notice.
  std::string text = "Saved to: ";
  std::string separator;
  double duration = 0;
  for (const auto& name : delivered) {
    text = platform::format("%@%@%@", text, separator, name);
    separator = ", ";
    duration += kNoticeTimePerDestination;
  }
  if (duration > 0 && quorvant) quorvant->displayQuorvantNotification(text, duration);

  // In a series the next capture starts after 0.25 s plus the notice time (1.25 s for two
  // destinations), and viewings stay queued until a shot ends the series.
  if (series) {
    // The captured shared pointer keeps the item alive until the restart runs.
    auto item = self();
    executeBlockOnMainThread([item] { item->invoke(); }, kSeriesRestartDelay + duration);
  } else {
    openDelayedScreenShotViewings();
    showDesktopIcons();
  }
}

void ScreenShotItem::openScreenShot(const std::string& path,
                                    const std::optional<std::string>& applicationName,
                                    bool delayed) {
  // Queued viewings are opened later by openDelayedScreenShotViewings, after the covers are gone
  // or the series ends.
  if (delayed) {
    delayedScreenShots_.push_back(DelayedScreenShotViewing{applicationName, path});
    return;
  }
  auto& workspace = platform::Workspace::shared();
  if (applicationName && !applicationName->empty())
    (void)workspace.openFile(path, *applicationName);
  else
    (void)workspace.openFile(path);
}

void ScreenShotItem::openDelayedScreenShotViewings() {
  // Taking the list and then clearing the member leaves it in a known empty state before any
  // viewing is opened.
  auto viewings = std::move(delayedScreenShots_);
  delayedScreenShots_.clear();
  for (const auto& viewing : viewings)
    openScreenShot(viewing.screenShotFilePath, viewing.applicationName, false);
}

// Puts one borderless window showing the desktop picture over each screen that has a readable,
// non-empty picture; other screens are left uncovered.
void ScreenShotItem::hideDesktopIcons() {
  desktopCoverWindows_.clear();
  for (const auto& screen : platform::Screen::screens()) {
    if (!screen) continue;
    // A screen showing the desktop's own background has no picture to cover with.
    auto picturePath = platform::desktopImagePathForScreen(*screen);
    if (!picturePath) continue;
    auto picture = platform::readImageFile(*picturePath);
    if (!picture) continue;
    const platform::Rect frame = screen->frame();
    const platform::Size pictureSize = picture->size();
    // The negated tests also reject NaN sizes, which would spoil the scale factor.
    if (!(pictureSize.width > 0) || !(pictureSize.height > 0)) continue;
    // Fills the screen: the larger factor, centred, the overflow cut off.
    const double factor = std::max(frame.height() / pictureSize.height,
                                   frame.width() / pictureSize.width);
    const platform::Size scaled{pictureSize.width * factor, pictureSize.height * factor};
    auto shown = platform::Image::make(frame.size);
    shown->draw([&](platform::GraphicsContext& gc) {
      gc.drawImage(*picture, platform::Rect((frame.width() - scaled.width) / 2,
                                            (frame.height() - scaled.height) / 2, scaled.width,
                                            scaled.height));
    });
    auto window = platform::Window::make(frame);
    window->setHasShadow(false);
    window->setCollectionBehavior(platform::kWindowCollectionBehaviorStationary);
    window->setLevel(platform::kBackstopMenuWindowLevel);
    // Fully transparent, so only the drawn picture shows.
    window->setBackgroundColor(platform::Color{0, 0, 0, 0});
    auto view = std::make_shared<platform::ImageView>(shown);
    view->setFrame(platform::Rect(0, 0, frame.width(), frame.height()));
    window->contentView()->addSubview(view);
    window->orderFront();
    desktopCoverWindows_.push_back(window);
  }
  // The covers are drawn before the capture starts.
  auto& loop = platform::RunLoop::main();
  // Spins the main loop for 0.1 s in its current mode so the windows are drawn before returning.
  loop.runUntil(platform::clock().now() + kCoverDrawingTime, loop.currentMode());
}

// Calling this twice is harmless: the second call finds the list empty.
void ScreenShotItem::showDesktopIcons() {
  for (const auto& window : desktopCoverWindows_)
    if (window) window->orderOut();
  desktopCoverWindows_.clear();
}

// Each record holds "pname", "pid" and "uid" as strings; the name is the bundle's CFBundleName
// when the process has non-empty bundle info, else its command.
std::vector<std::map<std::string, std::string>> ScreenShotItem::getBSDProcessList() {
  std::vector<std::map<std::string, std::string>> list;
  for (const auto& process : platform::processTable()) {
    std::string name = process.command;
    if (auto info = infoForPID(process.pid)) {
      const auto* bundleName = platform::find(*info, "CFBundleName");
      if (bundleName && bundleName->string() && !bundleName->string()->empty())
        name = *bundleName->string();
    }
    list.push_back({{"pname", name},
                    {"pid", platform::format("%ld", static_cast<long>(process.pid))},
                    {"uid", platform::format("%ld", static_cast<long>(process.uid))}});
  }
  return list;
}

std::optional<platform::PlistDictionary> ScreenShotItem::infoForPID(int pid) {
  auto process = platform::getProcessForPID(pid);
  if (!process) return std::nullopt;
  return platform::processInformationCopyDictionary(*process);
}

// Walks the whole process table on each call, matching the name exactly.
bool ScreenShotItem::screenCaptureIsInProgress() {
  for (const auto& record : getBSDProcessList()) {
    auto name = record.find("pname");
    if (name != record.end() && name->second == "screencapture") return true;
  }
  return false;
}

void ScreenShotItem::ensureDestinationFolderExists() {
  const auto& folder = configuration_->folderPath();
  // A failure to make the folder is ignored here; the copy that follows reports it instead.
  if (folder && !folder->empty()) (void)platform::ensureDirectory(*folder);
}

void ScreenShotItem::load() {
  // Repeated calls are harmless while the timer runs; a stopped timer is replaced by a new one.
  if (collector() && collector()->isRunning()) return;
  collector() = Timer::timerWithName("Screen Shot Garbage Collector", kGarbageCollectionInterval,
                                     [](const std::any&) { collectGarbage(); });
}

std::shared_ptr<Timer> ScreenShotItem::garbageCollector() {
  return collector();
}

// Removes every entry in the work folder, files or folders, whose creation date is at least a day
// old, for example a file made 25 hours ago.
void ScreenShotItem::collectGarbage() {
  platform::logFormat("Screen Shot: Garbage Collection Start");
  const std::string folder = screenShotsFolderPath();
  std::vector<std::string> entries;
  // A work folder that is a link is not ours to clean.
  if (isRealFolder(folder)) {
    std::error_code error;
    // The walk stops at the first error, so entries after an unreadable one are left for a later
    // pass.
    for (fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied,
                                             error),
         end;
         !error && it != end; it.increment(error))
      entries.push_back(it->path().lexically_relative(folder).string());
  }
  const double now = platform::Date::now().secondsSince1970;
  std::vector<std::string> paths;
  // Only the first character of each relative path is tested: top-level dot entries and everything
  // under them are kept, deeper dot entries are not.
  for (const auto& relative : entries)
    if (!relative.empty() && relative.front() != '.')
      paths.push_back(platform::format("%@/%@", folder, relative));
  // Read together: a large folder's dates come in parallel.
  const auto attributes = platform::itemAttributesOfItemsAtPaths(paths, platform::kItemCreationDate);
  for (std::size_t i = 0; i < paths.size(); ++i) {
    if (!attributes[i]) continue;
    if (now - attributes[i]->creationDate.secondsSince1970 >= kWorkFileLifetime) {
      std::error_code ignored;
      // Removing an old folder also removes its contents; later entries under it then fail
      // quietly, the error being ignored.
      fs::remove_all(paths[i], ignored);
    }
  }
  platform::logFormat("Screen Shot: Garbage Collection End");
}
