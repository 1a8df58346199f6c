#pragma once
// The record of one titled window of another running application, as the
// window manager's scan found it. Raises and closes the window and hands
// out snapshots, kept in one process-wide cache by window number and size.
// The scan refreshes records from its background queue while the main
// thread reads them: every field is read and written under the record's lock.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/Accessibility.h"
#include "platform/Geometry.h"
#include "platform/Image.h"
#include "platform/RunLoop.h"
#include "platform/Workspace.h"

class Window : public std::enable_shared_from_this<Window> {
 public:
  static std::shared_ptr<Window> window();
  ~Window();

  std::shared_ptr<platform::RunningApplication> owningApplication() const;
  void setOwningApplication(std::shared_ptr<platform::RunningApplication> application);
  std::string title() const;
  void setTitle(const std::string& title);
  platform::AXElement windowReference() const;
  // Forgets the window number: the next read asks again.
  void setWindowReference(const platform::AXElement& element);
  // 0 while the number is not known; asked of accessibility until it is.
  std::uint32_t windowID();
  bool hidden() const;
  void setHidden(bool hidden);
  bool minimized() const;
  void setMinimized(bool minimized);
  bool accountedFor() const;
  void setAccountedFor(bool accountedFor);
  bool isFrontWindowOfSystem() const;
  void setIsFrontWindowOfSystem(bool front);
  std::int64_t windowManagerID() const;
  void setWindowManagerID(std::int64_t identifier);
  std::vector<std::string> cacheKeys() const;

  void bringToFront();
  bool canBeClosed() const;
  void close();

  // Cache policies: 0 fresh only, 1 cache first, 2 fresh first then cache.
  std::shared_ptr<platform::Image> imageWithSize(
      platform::Size size, double margin, int cachePolicy,
      const std::shared_ptr<platform::Image>& defaultImage);
  std::shared_ptr<platform::Image> imageWithMaximumSize(
      platform::Size size, double margin, int cachePolicy,
      const std::shared_ptr<platform::Image>& defaultImage);
  std::string cacheKeyForSize(platform::Size size);
  std::shared_ptr<platform::Image> cachedImageOfSize(platform::Size size);
  void cacheImage(const std::shared_ptr<platform::Image>& image, platform::Size size);
  void removeCachedImages();

  static void notifyThatWindowWasSelected(const std::shared_ptr<Window>& window);
  static void notifyThatWindowIsClosing(const std::shared_ptr<Window>& window);

  // How many images the process-wide cache holds (diagnostics and tests).
  static std::size_t windowImageCacheCount();

  struct Key {
    explicit Key() = default;
  };
  explicit Window(Key);

 private:
  template <class Generate>
  std::shared_ptr<platform::Image> imageFor(platform::Size size, int cachePolicy,
                                            const std::shared_ptr<platform::Image>& defaultImage,
                                            Generate generate);

  mutable std::mutex mutex_;
  std::shared_ptr<platform::RunningApplication> owningApplication_;
  std::string title_;
  platform::AXElement windowReference_;
  std::uint32_t windowID_ = 0;
  bool hidden_ = false;
  bool minimized_ = false;
  bool accountedFor_ = false;
  bool isFrontWindowOfSystem_ = false;
  std::int64_t windowManagerID_ = 0;
  platform::PerformToken performToken_;
};

using WindowList = std::vector<std::shared_ptr<Window>>;
