#pragma once
// One requested page rendered into one image: loaded in a page of the engine,
// captured 5 s after the main frame finished (2 s after it failed), the top
// of the document (at most as tall as wide) drawn into the requested size
// with a transparent margin, answered exactly once. A watchdog answers for a
// page that takes too long. At most a few pages load at once; the rest wait.
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/Geometry.h"
#include "renderer/PageEngine.h"

class Timer;

namespace platform {
class Image;
}

namespace lumoscribe {

// The image halved while it stays at least `size` (pixels) both ways: drawn
// into `size` after, it looks as drawn directly, for a fraction of the work.
std::shared_ptr<platform::Image> reducedTowards(std::shared_ptr<platform::Image> image,
                                                platform::Size size);

class WebPageSnapshot : public std::enable_shared_from_this<WebPageSnapshot> {
 public:
  using CompletionBlock = std::function<void(std::shared_ptr<platform::Image> image,
                                             const std::string& url, const std::string& message)>;
  using StatusSink = std::function<void(const std::string& line)>;

  static constexpr double kWatchDogInterval = 90.0;
  static constexpr double kCaptureDelayAfterFinish = 5.0;
  static constexpr double kCaptureDelayAfterFailure = 2.0;
  static constexpr double kReleaseDelay = 1.0;
  static constexpr std::size_t kMaximumLoadingPages = 4;
  static constexpr std::size_t kMaximumWaitingRequests = 256;

  static inline const std::string kSuccessMessage = "success";
  static inline const std::string kTimedOutMessage = "Web Imaging Timed out";
  static inline const std::string kEmptyBoundsMessage = "WebView document bounds are empty";
  static inline const std::string kCrashMessage = "Webview crash...";

  // The engine and the status log every snapshot uses.
  static void setEngine(std::shared_ptr<PageEngine> engine);
  static void setStatusSink(StatusSink sink);
  // False when the waiting list is full: a request now would be dropped.
  static bool canTakeSnapshot();
  // Starts (or queues) a snapshot; the block runs once, on the main thread.
  static void takeSnapshotOfWebPageAtURL(const std::string& url, platform::Size size,
                                         CompletionBlock completionBlock);
  // Snapshots alive (loading, waiting or finished less than 1 s ago).
  static std::size_t numberOfInstances();
  static std::size_t numberOfLoadingPages();
  // Ends every snapshot without answering and forgets the engine.
  static void shutDownAll();

  // Where the document's top goes in the image.
  struct Layout {
    double captureHeight = 0;  // h: at most the document's width
    platform::Size imageSize;  // in pixels
    double inset = 0;
    platform::Rect contentRect;  // top-left origin
  };
  // None when the image would have no pixels.
  static std::optional<Layout> layoutFor(platform::Size document, platform::Size requested);

  explicit WebPageSnapshot(CompletionBlock completionBlock);
  ~WebPageSnapshot();
  WebPageSnapshot(const WebPageSnapshot&) = delete;
  WebPageSnapshot& operator=(const WebPageSnapshot&) = delete;

  const std::string& url() const { return url_; }

 private:
  void armWatchDog();
  void beginDownloadFromURL(const std::string& url, platform::Size size);
  void mainFrameFinished();
  void mainFrameFailed(const std::string& error);
  void engineCrashed();
  void scheduleCapture(double delay);
  void captureImageAndFinish();
  void captureWithContentSize(std::optional<platform::Size> document);
  void deliverAndFinish(std::shared_ptr<platform::Image> image, const std::string& message);
  void callCompletionBlockWithImage(std::shared_ptr<platform::Image> image,
                                    const std::string& message);
  void finish();
  void shutDownWebView();
  void status(const std::string& line) const;

  std::string url_;
  platform::Size size_;
  CompletionBlock completionBlock_;
  std::shared_ptr<EnginePage> page_;
  std::shared_ptr<Timer> watchDogTimer_;
  bool started_ = false;
  bool finished_ = false;
};

}  // namespace lumoscribe
