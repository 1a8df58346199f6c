#pragma once
// The application's side of page images: a request starts the renderer and
// is posted to it; its reply, matched by address, hands the image to the
// request's block. Requests and replies are handled on the main thread.
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "ImageManager/ImageManager.h"
#include "platform/Clock.h"
#include "platform/PropertyList.h"

// One pending request.
struct WebPageRequest {
  std::string url;
  platform::Size size;
  WebPageSnapshot::CompletionBlock completionBlock;
  double madeAt = 0;
};

class WebPageSnapshotClient : public WebPageSnapshot,
                              public std::enable_shared_from_this<WebPageSnapshotClient> {
 public:
  // The renderer is started this long before the request is posted.
  static constexpr double kRequestPostDelay = 2.0;
  // Older requests are forgotten when the next one is made.
  static constexpr double kRequestLifetime = 180.0;
  // Replies carrying more image data than this make no image.
  static constexpr std::size_t kMaximumImageDataSize = 8u * 1024 * 1024;

  static std::shared_ptr<WebPageSnapshotClient> client();

  void takeSnapshotOfWebPageAtURL(const std::string& url, platform::Size size,
                                  CompletionBlock completionBlock) override;
  // A reply notification's user info.
  void processWebPageImageComplete(const platform::PlistDictionary& userInfo);

  // Oldest first.
  const std::vector<std::shared_ptr<WebPageRequest>>& requests() const { return requests_; }

 private:
  void observeReplies();

  std::vector<std::shared_ptr<WebPageRequest>> requests_;
  long observation_ = 0;
};
