/*
 * Holds one other-application window per record and keeps each field behind the record's lock. The
 * window number is asked of accessibility lazily, and a new reference resets it. Raising and
 * closing go through accessibility and then post selected or closing notices to receivers.
 * Snapshots live in one process-wide cache keyed by "number:WxH", shared by all records. Each
 * record lists the keys it stored, so its destructor removes only images it stored itself.
 * imageFor applies the cache policy around whichever generator the two public image methods pass
 * it.
 */
#include "WindowManager/Window.h"

#include <cstdio>
#include <map>

#include "ImageManager/ImageManager.h"
#include "Services/WindowImages.h"
#include "maker-common/Notifications.h"
#include "platform/NeverDestroyed.h"

namespace {

// One lock for the cache and every record's keys, so a record's removal and
// a newer record's store of the same key cannot interleave.
struct WindowImageCache {
  // storedBy is the record that last wrote this key; removal compares it so an older record of the
  // same window number leaves a newer record's image in place.
  struct Entry {
    std::shared_ptr<platform::Image> image;
    const Window* storedBy = nullptr;
  };
  std::mutex mutex;
  std::map<std::string, Entry> entries;
  // Per record, the keys it has stored, each at most once; the list is dropped with the record's
  // removeCachedImages.
  std::map<const Window*, std::vector<std::string>> keys;
};

// A function-local static, so it is built once on first use, with initialization made thread-safe
// by the language.
WindowImageCache& windowImageCache() {
  static platform::NeverDestroyed<WindowImageCache> cache;
  return cache.get();
}

constexpr double kWindowSelectedNoticeDelay = 0.1;

}  // namespace

std::shared_ptr<Window> Window::window() {
  return std::make_shared<Window>(Key());
}

Window::Window(Key) {
  (void)windowImageCache();
}

Window::~Window() {
  // Runs under the cache lock, so a concurrent cacheImage by another record cannot interleave with
  // the removal.
  removeCachedImages();
}

std::shared_ptr<platform::RunningApplication> Window::owningApplication() const {
  std::lock_guard lock(mutex_);
  return owningApplication_;
}
void Window::setOwningApplication(std::shared_ptr<platform::RunningApplication> application) {
  std::lock_guard lock(mutex_);
  owningApplication_ = std::move(application);
}
std::string Window::title() const {
  std::lock_guard lock(mutex_);
  return title_;
}
void Window::setTitle(const std::string& title) {
  std::lock_guard lock(mutex_);
  title_ = title;
}
platform::AXElement Window::windowReference() const {
  std::lock_guard lock(mutex_);
  return windowReference_;
}
void Window::setWindowReference(const platform::AXElement& element) {
  std::lock_guard lock(mutex_);
  windowReference_ = element;
  // A number read from the old reference no longer applies; resetting to 0 makes windowID ask
  // again.
  windowID_ = 0;
}
// Copies the reference under the lock, then queries accessibility without holding it, so setters
// on other threads are not blocked by that call. On failure it returns 0 and stores nothing, so
// every later call retries.
std::uint32_t Window::windowID() {
  platform::AXElement element;
  {
    std::lock_guard lock(mutex_);
    if (windowID_ != 0) return windowID_;
    element = windowReference_;
  }
  std::uint32_t number = 0;
  if (platform::axWindowNumber(element, number) != platform::AXError::Success) return 0;
  std::lock_guard lock(mutex_);
  // A reference set meanwhile wins: its number is asked for on the next read.
  if (windowReference_ == element) windowID_ = number;
  return number;
}
bool Window::hidden() const {
  std::lock_guard lock(mutex_);
  return hidden_;
}
void Window::setHidden(bool hidden) {
  std::lock_guard lock(mutex_);
  hidden_ = hidden;
}
bool Window::minimized() const {
  std::lock_guard lock(mutex_);
  return minimized_;
}
void Window::setMinimized(bool minimized) {
  std::lock_guard lock(mutex_);
  minimized_ = minimized;
}
bool Window::accountedFor() const {
  std::lock_guard lock(mutex_);
  return accountedFor_;
}
void Window::setAccountedFor(bool accountedFor) {
  std::lock_guard lock(mutex_);
  accountedFor_ = accountedFor;
}
bool Window::isFrontWindowOfSystem() const {
  std::lock_guard lock(mutex_);
  return isFrontWindowOfSystem_;
}
void Window::setIsFrontWindowOfSystem(bool front) {
  std::lock_guard lock(mutex_);
  isFrontWindowOfSystem_ = front;
}
std::int64_t Window::windowManagerID() const {
  std::lock_guard lock(mutex_);
  return windowManagerID_;
}
void Window::setWindowManagerID(std::int64_t identifier) {
  std::lock_guard lock(mutex_);
  windowManagerID_ = identifier;
}

// Returns a copy made under the cache lock; a record that never cached anything gets an empty
// list.
std::vector<std::string> Window::cacheKeys() const {
  auto& cache = windowImageCache();
  std::lock_guard lock(cache.mutex);
  auto it = cache.keys.find(this);
  return it == cache.keys.end() ? std::vector<std::string>{} : it->second;
}

// ---------------------------------------------------------------- raise and close

void Window::bringToFront() {
  // Activates the owning application first so the raise lands in front of other applications. The
  // selected notice is scheduled 0.1 s later on the main run loop through a weak pointer, so a
  // record released in between sends nothing.
  if (auto owner = owningApplication())
    (void)owner->activateWithOptions(platform::kApplicationActivateIgnoringOtherApps);
  (void)platform::axPerformAction(windowReference(), platform::kAXRaiseAction);
  std::weak_ptr<Window> weak = weak_from_this();
  platform::RunLoop::main().performAfterDelay(
      performToken_, "notifyThatWindowWasSelected",
      [weak] {
        if (auto self = weak.lock()) notifyThatWindowWasSelected(self);
      },
      kWindowSelectedNoticeDelay);
}

// No reference, a failed read or a close-button value that is not an element all mean the window
// cannot be closed.
bool Window::canBeClosed() const {
  auto element = windowReference();
  if (!element) return false;
  platform::AXValue button;
  return platform::axCopyAttributeValue(element, platform::kAXCloseButtonAttribute, button) ==
             platform::AXError::Success &&
         std::holds_alternative<platform::AXElement>(button);
}

void Window::close() {
  auto element = windowReference();
  if (!element) return;
  platform::AXValue button;
  if (platform::axCopyAttributeValue(element, platform::kAXCloseButtonAttribute, button) ==
          platform::AXError::Success &&
      std::holds_alternative<platform::AXElement>(button))
    (void)platform::axPerformAction(std::get<platform::AXElement>(button),
                                    platform::kAXPressAction);
  // Sent whenever the record has a reference, whether or not a close button was found and pressed.
  notifyThatWindowIsClosing(shared_from_this());
}

void Window::notifyThatWindowWasSelected(const std::shared_ptr<Window>& window) {
  forReceiversThatRespondTo<WindowWasSelectedReceiver<std::shared_ptr<Window>>>(
      [window](auto& receiver) { receiver.noteThatWindowWasSelected(window); });
}

void Window::notifyThatWindowIsClosing(const std::shared_ptr<Window>& window) {
  forReceiversThatRespondTo<WindowIsClosingReceiver<std::shared_ptr<Window>>>(
      [window](auto& receiver) { receiver.noteThatWindowIsClosing(window); });
}

// ---------------------------------------------------------------- snapshots

std::string Window::cacheKeyForSize(platform::Size size) {
  // Sizes are truncated to whole units: window 4711 at 64.6 x 48 gives "4711:64x48". Three 32-bit
  // numbers plus separators need at most 32 characters.
  char key[64];
  std::snprintf(key, sizeof key, "%u:%ux%u", windowID(), static_cast<unsigned>(size.width),
                static_cast<unsigned>(size.height));
  return key;
}

std::shared_ptr<platform::Image> Window::cachedImageOfSize(platform::Size size) {
  // An unknown number would give keys like "0:64x48" shared by all such windows, so lookups are
  // refused before the key is built.
  if (windowID() == 0) return nullptr;
  const std::string key = cacheKeyForSize(size);
  auto& cache = windowImageCache();
  std::lock_guard lock(cache.mutex);
  auto it = cache.entries.find(key);
  return it == cache.entries.end() ? nullptr : it->second.image;
}

void Window::cacheImage(const std::shared_ptr<platform::Image>& image, platform::Size size) {
  if (!image || windowID() == 0) return;
  const std::string key = cacheKeyForSize(size);
  auto& cache = windowImageCache();
  std::lock_guard lock(cache.mutex);
  // Overwrites any image already under this key and claims the entry for this record.
  cache.entries[key] = {image, this};
  auto& mine = cache.keys[this];
  if (std::find(mine.begin(), mine.end(), key) == mine.end()) mine.push_back(key);
}

void Window::removeCachedImages() {
  auto& cache = windowImageCache();
  std::lock_guard lock(cache.mutex);
  auto it = cache.keys.find(this);
  if (it == cache.keys.end()) return;
  for (const auto& key : it->second) {
    auto entry = cache.entries.find(key);
    // A newer record of the same window may have stored its own image here.
    if (entry != cache.entries.end() && entry->second.storedBy == this) cache.entries.erase(entry);
  }
  // The key list goes even when some entries stayed because a newer record owns them.
  cache.keys.erase(it);
}

std::size_t Window::windowImageCacheCount() {
  auto& cache = windowImageCache();
  std::lock_guard lock(cache.mutex);
  return cache.entries.size();
}

template <class Generate>
std::shared_ptr<platform::Image> Window::imageFor(
    platform::Size size, int cachePolicy, const std::shared_ptr<platform::Image>& defaultImage,
    Generate generate) {
  // Unknown window number: every policy returns defaultImage. Policy 0 generates only. Policy 1
  // returns a cache hit, else generates and caches, and a null result is not cached because
  // cacheImage rejects it. Policy 2 generates first and falls back to the cached image only when
  // generation yields nothing. Any other policy yields defaultImage.
  std::shared_ptr<platform::Image> image;
  const bool known = windowID() != 0;
  switch (cachePolicy) {
    case 0:
      if (known) image = generate();
      break;
    case 1:
      if (!known) break;
      image = cachedImageOfSize(size);
      if (!image) {
        image = generate();
        cacheImage(image, size);
      }
      break;
    case 2:
      if (!known) break;
      image = generate();
      if (image)
        cacheImage(image, size);
      else
        image = cachedImageOfSize(size);
      break;
    default:
      break;
  }
  return image ? image : defaultImage;
}

std::shared_ptr<platform::Image> Window::imageWithSize(
    platform::Size size, double margin, int cachePolicy,
    const std::shared_ptr<platform::Image>& defaultImage) {
  // The lambda captures size and margin by reference; this is sound because imageFor calls it
  // before returning.
  return imageFor(size, cachePolicy, defaultImage, [&] {
    return WindowImages::centredImageOfWindow(windowID(), size, margin,
                                              &ImageManager::setIconShadow);
  });
}

std::shared_ptr<platform::Image> Window::imageWithMaximumSize(
    platform::Size size, double margin, int cachePolicy,
    const std::shared_ptr<platform::Image>& defaultImage) {
  return imageFor(size, cachePolicy, defaultImage, [&] {
    // Same policy handling as imageWithSize, with a different generator sharing the same cache
    // keys.
    return WindowImages::fittedImageOfWindow(windowID(), size, margin);
  });
}
