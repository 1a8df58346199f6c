// The page image client: requests start the renderer and are posted 2 s
// later; replies, posted here by the test, are matched newest first.
#include <gtest/gtest.h>

#include "ImageManager/WebPageSnapshotClient.h"
#include "ImageManagerFixture.h"
#include "platform/DistributedNotificationCenter.h"
#include "platform/PasteboardWriters.h"
#include "platform/testing/TestControls.h"
#include "common/LumoscribeDefinitions.h"

namespace web_page_snapshot_client_tests {

namespace {

using platform::PlistData;
using platform::PlistDictionary;
using platform::PlistValue;

const std::string kPage = "https://a.example/page";

PlistData tiffOf(platform::Size size) {
  const auto tiff = platform::tiffDataOfImage(*solid(size, platform::Color{0, 1, 0, 1}));
  EXPECT_TRUE(tiff);
  return PlistData(tiff->begin(), tiff->end());
}

PlistDictionary reply(const std::string& address, std::optional<PlistData> data,
                      const std::string& message = "success") {
  PlistDictionary info{{std::string(LumoscribeRequestURLStringKey), PlistValue(address)},
                       {std::string(LumoscribeRequestMessageKey), PlistValue(message)}};
  if (data) info[std::string(LumoscribeRequestImageDataKey)] = PlistValue(std::move(*data));
  return info;
}

class WebPageSnapshotClientTest : public ImageManagerFixture {
 protected:
  void SetUp() override {
    ImageManagerFixture::SetUp();
    client = WebPageSnapshotClient::client();
  }
  // Asks for `url` and notes, under `name`, each image handed back.
  void request(const std::string& url, const std::string& name,
               platform::Size size = {128, 128}) {
    client->takeSnapshotOfWebPageAtURL(url, size, [this, name](const auto& image) {
      served.push_back(name);
      images.push_back(image);
    });
  }
  std::shared_ptr<WebPageSnapshotClient> client;
  std::vector<std::string> served;
  std::vector<std::shared_ptr<platform::Image>> images;
};

TEST_F(WebPageSnapshotClientTest, ARequestStartsTheRendererAndIsPostedTwoSecondsLater) {
  platform::InstalledApplication renderer;
  renderer.bundleIdentifier = std::string(QuorvantLumoscribeBundleIdentifier);
  renderer.name = "Lumoscribe";
  platform::sim::SimWorkspace::shared().addInstalledApplication(renderer);
  std::vector<PlistDictionary> posted;
  platform::DistributedNotificationCenter::defaultCenter().addObserver(
      std::string(LumoscribeRequestNotification), "",
      [&](const std::string&, const std::string&, const PlistDictionary& info) {
        posted.push_back(info);
      });

  request(kPage, "a");
  auto running = platform::RunningApplication::runningApplicationsWithBundleIdentifier(
      std::string(QuorvantLumoscribeBundleIdentifier));
  ASSERT_EQ(running.size(), 1u);
  EXPECT_TRUE(running[0]->isHidden());
  EXPECT_FALSE(running[0]->isActive());

  advance(WebPageSnapshotClient::kRequestPostDelay - 1e-3);
  settle();
  ASSERT_TRUE(platform::TestControls::flushDistributedNotifications());
  settle();
  EXPECT_TRUE(posted.empty());
  advance(2e-3);
  settle();
  ASSERT_TRUE(platform::TestControls::flushDistributedNotifications());
  settle();
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0], (PlistDictionary{
                           {"LumoscribeRequestURLString", PlistValue(kPage)},
                           {"LumoscribeRequestWidth", PlistValue("128.000000")},
                           {"LumoscribeRequestHeight", PlistValue("128.000000")},
                       }));

  // A reply posted by another process reaches the request.
  ASSERT_TRUE(platform::DistributedNotificationCenter::defaultCenter()
                  .post(std::string(WebPageImageCompleteNotification), "",
                        reply(kPage, tiffOf({128, 128})))
                  .ok());
  ASSERT_TRUE(platform::TestControls::flushDistributedNotifications());
  settle();
  EXPECT_EQ(served, std::vector<std::string>{"a"});
  ASSERT_EQ(images.size(), 1u);
  EXPECT_EQ(images[0]->pixelsWide(), 128);
  EXPECT_TRUE(client->requests().empty());
}

TEST_F(WebPageSnapshotClientTest, RepliesServeTheNewestMatchingRequestOneEach) {
  request(kPage, "first");
  request("https://b.example/", "other");
  request(kPage, "second");
  client->processWebPageImageComplete(reply(kPage, tiffOf({128, 128})));
  EXPECT_EQ(served, std::vector<std::string>{"second"});
  client->processWebPageImageComplete(reply(kPage + "/", tiffOf({128, 128})));
  EXPECT_EQ(served.size(), 1u) << "addresses match exactly";
  client->processWebPageImageComplete(reply(kPage, tiffOf({128, 96})));
  EXPECT_EQ(served, (std::vector<std::string>{"second", "first"}));
  client->processWebPageImageComplete(reply(kPage, tiffOf({128, 128})));
  EXPECT_EQ(served.size(), 2u) << "served already";
  ASSERT_EQ(client->requests().size(), 1u);
  EXPECT_EQ(client->requests()[0]->url, "https://b.example/");
}

TEST_F(WebPageSnapshotClientTest, BadRepliesConsumeTheRequestWithoutAnImage) {
  PlistData huge = tiffOf({128, 128});
  huge.resize(WebPageSnapshotClient::kMaximumImageDataSize + 1);
  struct Case {
    const char* name;
    PlistDictionary info;
  } cases[] = {
      {"no image", reply(kPage, std::nullopt, "Webview crash...")},
      {"not an image", reply(kPage, PlistData{'n', 'o', 'p', 'e'})},
      {"larger than asked", reply(kPage, tiffOf({129, 128}))},
      {"over 8 MiB", reply(kPage, huge)},
      {"data of a wrong type",
       PlistDictionary{{std::string(LumoscribeRequestURLStringKey), PlistValue(kPage)},
                       {std::string(LumoscribeRequestImageDataKey), PlistValue("data")}}},
  };
  for (const auto& c : cases) {
    request(kPage, c.name);
    client->processWebPageImageComplete(c.info);
    EXPECT_TRUE(client->requests().empty()) << c.name;
  }
  EXPECT_TRUE(served.empty());

  // Replies that name no pending request are ignored.
  request(kPage, "kept");
  for (const auto& info :
       {reply("https://other.example/", tiffOf({128, 128})),
        PlistDictionary{{std::string(LumoscribeRequestURLStringKey), PlistValue(7)}},
        PlistDictionary{}})
    client->processWebPageImageComplete(info);
  EXPECT_EQ(client->requests().size(), 1u);
  EXPECT_TRUE(served.empty());
}

TEST_F(WebPageSnapshotClientTest, RequestsUnansweredForThreeMinutesAreForgotten) {
  request(kPage, "old");
  advance(WebPageSnapshotClient::kRequestLifetime - 1);
  request("https://b.example/", "kept");
  EXPECT_EQ(client->requests().size(), 2u);
  advance(2);
  request("https://c.example/", "new");
  ASSERT_EQ(client->requests().size(), 2u);
  EXPECT_EQ(client->requests()[0]->url, "https://b.example/");
  client->processWebPageImageComplete(reply(kPage, tiffOf({128, 128})));
  EXPECT_TRUE(served.empty());
}

}  // namespace

}  // namespace web_page_snapshot_client_tests
