/*
 * Renders requested pages into images through a process-wide engine, with at most
 * kMaximumLoadingPages loading and the rest queued. Each request becomes a snapshot held in a
 * shared instance list. Its watchdog starts at once, it opens an engine page, and the page's
 * events schedule a capture. The capture asks for the content size, computes a layout, captures
 * the top of the document and draws it, reduced, into the requested size. Each path ends in
 * deliverAndFinish or the watchdog, which call the completion block at most once and then finish:
 * freeing the loading place for the next waiting request and dropping the instance a second later.
 */
#include "renderer/WebPageSnapshot.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <vector>

#include "common/Timer.h"
#include "platform/Dispatch.h"
#include "platform/Format.h"
#include "platform/GraphicsContext.h"
#include "platform/Image.h"
#include "platform/Log.h"

namespace lumoscribe {

namespace {

// State every snapshot shares. `instances` keeps snapshots alive until their delayed release,
// `waiting` holds queued requests weakly with their URL and size in arrival order, and `loading`
// counts started snapshots not yet finished.
struct Shared {
  std::shared_ptr<PageEngine> engine;
  WebPageSnapshot::StatusSink status;
  std::vector<std::shared_ptr<WebPageSnapshot>> instances;
  std::deque<std::pair<std::weak_ptr<WebPageSnapshot>, std::pair<std::string, platform::Size>>>
      waiting;
  std::size_t loading = 0;
};

Shared& shared() {
  // Never destroyed, so it has no destructor to run at exit.
  static Shared* state = new Shared;
  return *state;
}

// Sizes an engine reports that no document has.
bool isUsableDocumentSize(platform::Size size) {
  auto usable = [](double side) { return std::isfinite(side) && side > 0 && side <= 1e6; };
  return usable(size.width) && usable(size.height);
}

}  // namespace

std::shared_ptr<platform::Image> reducedTowards(std::shared_ptr<platform::Image> image,
                                                platform::Size size) {
  // One smooth scale by a large factor costs ten times these halvings, which
  // average the same pixels.
  while (image->pixelsWide() / 2 >= size.width && image->pixelsHigh() / 2 >= size.height &&
         image->pixelsWide() >= 2 && image->pixelsHigh() >= 2) {
    image = image->scaledToSize(
        {std::floor(image->pixelsWide() / 2.0), std::floor(image->pixelsHigh() / 2.0)});
  }
  return image;
}

void WebPageSnapshot::setEngine(std::shared_ptr<PageEngine> engine) {
  shared().engine = std::move(engine);
}

void WebPageSnapshot::setStatusSink(StatusSink sink) {
  shared().status = std::move(sink);
}

bool WebPageSnapshot::canTakeSnapshot() {
  // True while either a loading place or a place in the waiting list is free.
  return shared().loading < kMaximumLoadingPages ||
         shared().waiting.size() < kMaximumWaitingRequests;
}

void WebPageSnapshot::takeSnapshotOfWebPageAtURL(const std::string& url, platform::Size size,
                                                 CompletionBlock completionBlock) {
  auto snapshot = std::make_shared<WebPageSnapshot>(std::move(completionBlock));
  shared().instances.push_back(snapshot);
  // The time promised runs from the request, also while it waits its turn.
  snapshot->armWatchDog();
  if (shared().loading < kMaximumLoadingPages) {
    snapshot->beginDownloadFromURL(url, size);
  } else {
    // The URL is set now, so the status lines and the deallocation line of a waiting snapshot name
    // it.
    snapshot->url_ = url;
    shared().waiting.push_back({snapshot, {url, size}});
  }
}

std::size_t WebPageSnapshot::numberOfInstances() {
  return shared().instances.size();
}

std::size_t WebPageSnapshot::numberOfLoadingPages() {
  return shared().loading;
}

void WebPageSnapshot::shutDownAll() {
  // Taken out of the shared list before the pages are closed. The status sink is cleared before
  // the last references go, so the destructors log nothing.
  auto instances = std::move(shared().instances);
  for (auto& snapshot : instances) snapshot->shutDownWebView();
  shared().waiting.clear();
  shared().loading = 0;
  shared().engine.reset();
  shared().status = nullptr;
  instances.clear();
}

std::optional<WebPageSnapshot::Layout> WebPageSnapshot::layoutFor(platform::Size document,
                                                                  platform::Size requested) {
  if (!isUsableDocumentSize(document)) return std::nullopt;
  Layout layout;
  // For example, a 1280 x 4000 document at 512 x 512 captures 1280 x 1280 into a 512 x 512 image
  // with an inset of trunc(25.6) = 25. A 1280 x 600 document gives a 512 x 240 image with an inset
  // of 12.
  layout.captureHeight = std::min(document.height, document.width);
  layout.imageSize = {std::round(requested.width),
                      std::round(requested.height * layout.captureHeight / document.width)};
  // Rounding can reach 0, for example with a very wide document at a small requested height.
  if (layout.imageSize.width < 1 || layout.imageSize.height < 1) return std::nullopt;
  layout.inset = std::trunc(layout.imageSize.height * 0.05);
  layout.contentRect = platform::Rect(0, 0, layout.imageSize.width, layout.imageSize.height)
                           .insetBy(layout.inset, layout.inset);
  return layout;
}

WebPageSnapshot::WebPageSnapshot(CompletionBlock completionBlock)
    : completionBlock_(std::move(completionBlock)) {}

WebPageSnapshot::~WebPageSnapshot() {
  status(platform::format("Dealloc'ing: %@", url_));
  // Ends any watchdog and closes the page if no finish has done so.
  if (watchDogTimer_) watchDogTimer_ = watchDogTimer_->done();
  if (page_) page_->close();
}

void WebPageSnapshot::status(const std::string& line) const {
  if (shared().status) shared().status(line);
}

void WebPageSnapshot::beginDownloadFromURL(const std::string& url, platform::Size size) {
  size_ = size;
  url_ = url;
  started_ = true;
  ++shared().loading;
  // A queued snapshot keeps the watchdog it armed at its request.
  if (!watchDogTimer_) armWatchDog();
  std::weak_ptr<WebPageSnapshot> weak = weak_from_this();
  PageEvents events;
  // Events hold the snapshot weakly, so an engine callback after its release does nothing.
  events.finished = [weak] {
    if (auto self = weak.lock()) self->mainFrameFinished();
  };
  events.failed = [weak](const std::string& error) {
    if (auto self = weak.lock()) self->mainFrameFailed(error);
  };
  events.crashed = [weak] {
    if (auto self = weak.lock()) self->engineCrashed();
  };
  if (shared().engine) page_ = shared().engine->openPage(url_, std::move(events));
  status(platform::format("Starting: %@", url_));
  // A missing engine, or no page from openPage, is answered as a crash.
  if (!page_) {
    // Answered later, never inside the request that started it.
    platform::dispatchMainAsync([weak] {
      if (auto self = weak.lock()) self->engineCrashed();
    });
  }
}

void WebPageSnapshot::armWatchDog() {
  std::weak_ptr<WebPageSnapshot> weak = weak_from_this();
  // After kWatchDogInterval seconds the snapshot answers kTimedOutMessage and finishes; the block
  // call does nothing when an answer has already gone out.
  watchDogTimer_ = Timer::timerWithName(
      "Web Page Snapshot Watch Dog Timer", kWatchDogInterval, [weak](const std::any&) {
        if (auto self = weak.lock()) {
          self->callCompletionBlockWithImage(nullptr, kTimedOutMessage);
          self->finish();
        }
      });
}

void WebPageSnapshot::mainFrameFinished() {
  // No page means the snapshot is already shut down, so late events are dropped.
  if (!page_) return;
  scheduleCapture(kCaptureDelayAfterFinish);
}

void WebPageSnapshot::mainFrameFailed(const std::string& error) {
  if (!page_) return;
  status(platform::format("FAILED: %@ (error: %@)", url_, error));
  scheduleCapture(kCaptureDelayAfterFailure);
}

void WebPageSnapshot::engineCrashed() {
  if (finished_) return;
  platform::systemLog(platform::LogLevel::Error, kCrashMessage);
  deliverAndFinish(nullptr, kCrashMessage);
}

void WebPageSnapshot::scheduleCapture(double delay) {
  std::weak_ptr<WebPageSnapshot> weak = weak_from_this();
  platform::dispatchMainAsync(
      [weak] {
        if (auto self = weak.lock()) self->captureImageAndFinish();
      },
      delay);
}

void WebPageSnapshot::captureImageAndFinish() {
  if (!page_) {
    // A capture after the answer: only its status line.
    deliverAndFinish(nullptr, kEmptyBoundsMessage);
    return;
  }
  std::weak_ptr<WebPageSnapshot> weak = weak_from_this();
  page_->contentSize([weak](std::optional<platform::Size> document) {
    if (auto self = weak.lock()) self->captureWithContentSize(document);
  });
}

void WebPageSnapshot::captureWithContentSize(std::optional<platform::Size> document) {
  // The size arrives later, and by then the snapshot may have been answered or shut down.
  if (finished_ || !page_) return;
  if (!document || !isUsableDocumentSize(*document)) {
    deliverAndFinish(nullptr, kEmptyBoundsMessage);
    return;
  }
  const auto layout = layoutFor(*document, size_);
  if (!layout) {
    // The numbers in this message are the capture height and width that gave an empty image.
    const double h = std::min(document->height, document->width);
    deliverAndFinish(nullptr,
                     platform::format("Image of size %fh, %fw was nil", h, document->width));
    return;
  }
  std::weak_ptr<WebPageSnapshot> weak = weak_from_this();
  const platform::Rect region(0, 0, document->width, layout->captureHeight);
  page_->capture(region, [weak, layout = *layout](std::shared_ptr<platform::Image> captured) {
    auto self = weak.lock();
    if (!self || self->finished_) return;
    // A failed capture is answered as a crash.
    if (!captured) {
      platform::systemLog(platform::LogLevel::Error, kCrashMessage);
      self->deliverAndFinish(nullptr, kCrashMessage);
      return;
    }
    auto image = platform::Image::make(layout.imageSize);
    const auto source = reducedTowards(captured, layout.contentRect.size);
    image->draw([&](platform::GraphicsContext& gc) { gc.drawImage(*source, layout.contentRect); });
    self->deliverAndFinish(image, kSuccessMessage);
  });
}

void WebPageSnapshot::deliverAndFinish(std::shared_ptr<platform::Image> image,
                                       const std::string& message) {
  // Keeps this snapshot alive through its own end.
  auto self = shared_from_this();
  status(platform::format("Finished - Calling Completion: %@", url_));
  callCompletionBlockWithImage(std::move(image), message);
  finish();
}

void WebPageSnapshot::callCompletionBlockWithImage(std::shared_ptr<platform::Image> image,
                                                   const std::string& message) {
  if (!completionBlock_) return;
  status(platform::format("Calling Completion Block with message: %@ (%@)", message, url_));
  // The block is taken out and cleared before the call, so any later answer, including one from
  // inside the block, finds none.
  auto block = std::move(completionBlock_);
  completionBlock_ = nullptr;
  block(std::move(image), url_, message);
}

void WebPageSnapshot::finish() {
  // The watchdog is ended even on a repeated finish.
  if (watchDogTimer_) watchDogTimer_ = watchDogTimer_->done();
  if (finished_) return;
  finished_ = true;
  shutDownWebView();
  status(platform::format("Finishing: %@", url_));
  // Only a started snapshot holds a loading place to give back.
  if (started_) {
    --shared().loading;
    // The next waiting request loads in the freed place.
    while (!shared().waiting.empty() && shared().loading < kMaximumLoadingPages) {
      auto [weak, request] = shared().waiting.front();
      shared().waiting.pop_front();
      if (auto next = weak.lock(); next && !next->finished_)
        next->beginDownloadFromURL(request.first, request.second);
    }
  } else {
    // Answered while waiting (its watchdog): it gives up its place in the queue.
    std::erase_if(shared().waiting, [this](const auto& entry) {
      auto waiting = entry.first.lock();
      return !waiting || waiting.get() == this;
    });
  }
  auto self = shared_from_this();
  // The instance stays listed, and alive, for kReleaseDelay seconds after it finishes, and
  // numberOfInstances still counts it during that time.
  platform::dispatchMainAsync(
      [self] {
        auto& instances = shared().instances;
        instances.erase(std::remove(instances.begin(), instances.end(), self), instances.end());
        self->status(platform::format("s_instances: %ld", static_cast<long>(instances.size())));
      },
      kReleaseDelay);
}

void WebPageSnapshot::shutDownWebView() {
  if (page_) {
    // page_ is emptied before close, so anything close triggers on this snapshot sees no page.
    auto page = std::move(page_);
    page_.reset();
    page->close();
  }
  if (watchDogTimer_) watchDogTimer_ = watchDogTimer_->done();
}

}  // namespace lumoscribe
