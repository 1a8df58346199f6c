/*
 * Sends page-image requests to a separate renderer application and hands its replies back to the
 * waiting blocks. A request is stored in requests_, the renderer is launched hidden, and the
 * request notification is posted from a background thread after kRequestPostDelay. Replies come
 * through the one observer that observeReplies adds. processWebPageImageComplete takes the newest
 * pending request for the reply's address out of the list. It calls that request's block only when
 * the data decodes into an image no larger than the requested size.
 */
#include "ImageManager/WebPageSnapshotClient.h"

#include <cmath>
#include <cstdio>
#include <algorithm>

#include "maker-common/Threads.h"
#include "platform/DistributedNotificationCenter.h"
#include "platform/ImageReader.h"
#include "platform/Workspace.h"
#include "common/LumoscribeDefinitions.h"

namespace {

// %f always writes six decimals, so a height of 320.5 goes out as "320.500000"; the user info
// carries sizes as text.
std::string sizeText(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%f", value);
  return text;
}

// Null when the key is absent; otherwise whatever string() gives for the value, which callers
// still check for null.
const std::string* snapshotStringFor(const platform::PlistDictionary& info, std::string_view key) {
  const platform::PlistValue* value = platform::find(info, std::string(key));
  return value ? value->string() : nullptr;
}

double now() {
  return platform::Date::now().secondsSince1970;
}

}  // namespace

std::shared_ptr<WebPageSnapshotClient> WebPageSnapshotClient::client() {
  return std::make_shared<WebPageSnapshotClient>();
}

void WebPageSnapshotClient::observeReplies() {
  if (observation_) return;
  // weak_from_this is empty unless the client is owned by a shared_ptr, as client() makes it. The
  // weak capture keeps the notification center from holding the client alive, so replies that
  // arrive after the client is freed are ignored.
  std::weak_ptr<WebPageSnapshotClient> weak = weak_from_this();
  observation_ = platform::DistributedNotificationCenter::defaultCenter().addObserver(
      std::string(WebPageImageCompleteNotification), "",
      [weak](const std::string&, const std::string&, const platform::PlistDictionary& userInfo) {
        if (auto self = weak.lock()) self->processWebPageImageComplete(userInfo);
      });
}

void WebPageSnapshotClient::takeSnapshotOfWebPageAtURL(const std::string& url, platform::Size size,
                                                       CompletionBlock completionBlock) {
  if (!completionBlock) return;
  observeReplies();
  // Replies that never came (no renderer, a dropped request) would otherwise
  // be kept for the life of the process.
  const double madeAt = now();
  // Age is measured from the new request's time. With kRequestLifetime at 180, a request made 200
  // seconds earlier is dropped and one made 100 seconds earlier stays.
  std::erase_if(requests_, [&](const auto& request) {
    return madeAt - request->madeAt > kRequestLifetime;
  });
  auto request = std::make_shared<WebPageRequest>();
  request->url = url;
  request->size = size;
  request->completionBlock = std::move(completionBlock);
  request->madeAt = madeAt;
  requests_.push_back(request);

  (void)platform::Workspace::shared().launchAppWithBundleIdentifier(
      std::string(QuorvantLumoscribeBundleIdentifier),
      platform::kWorkspaceLaunchAndHide | platform::kWorkspaceLaunchWithoutActivation);

  platform::PlistDictionary userInfo;
  userInfo[std::string(LumoscribeRequestURLStringKey)] = url.empty() ? "Unknown URL" : url;
  userInfo[std::string(LumoscribeRequestHeightKey)] = sizeText(size.height);
  userInfo[std::string(LumoscribeRequestWidthKey)] = sizeText(size.width);
  // userInfo is captured by value because this function returns before the delayed post runs.
  executeBlockInBackground(
      [userInfo] {
        (void)platform::DistributedNotificationCenter::defaultCenter().post(
            std::string(LumoscribeRequestNotification), "", userInfo);
      },
      kRequestPostDelay);
}

void WebPageSnapshotClient::processWebPageImageComplete(const platform::PlistDictionary& userInfo) {
  // A reply with no address string is ignored and leaves every request pending.
  const std::string* address = snapshotStringFor(userInfo, LumoscribeRequestURLStringKey);
  if (!address) return;
  const platform::PlistValue* dataValue =
      platform::find(userInfo, std::string(LumoscribeRequestImageDataKey));
  const platform::PlistData* data = dataValue ? dataValue->data() : nullptr;

  // Searching from the end picks the newest request for an address, so of two requests for one URL
  // the later one is answered first.
  auto found = std::find_if(requests_.rbegin(), requests_.rend(),
                            [&](const auto& request) { return request->url == *address; });
  if (found == requests_.rend()) return;
  auto request = *found;
  // std::next(found).base() is the forward iterator to the same element. The request leaves the
  // list before the data is checked, so a reply with bad data still uses it up and its block is
  // never called.
  requests_.erase(std::next(found).base());

  if (!data || data->empty() || data->size() > kMaximumImageDataSize) return;
  auto image = platform::readImageData(
      std::string_view(reinterpret_cast<const char*>(data->data()), data->size()));
  // The pixel check below compares against the requested size rounded by lround, so a requested
  // width of 319.6 allows at most 320 pixels.
  if (!image) return;
  // The renderer never answers with more pixels than were asked for.
  if (image->pixelsWide() > std::lround(request->size.width) ||
      image->pixelsHigh() > std::lround(request->size.height))
    return;
  request->completionBlock(image);
}
