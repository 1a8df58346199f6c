// The renderer on the real engine against a 127.0.0.1 server of the test.
// The engine answers in real time, so these waits are bounded in real time;
// the snapshots' own delays still run on the manual clock.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/DistributedNotificationCenter.h"
#include "platform/Image.h"
#include "platform/RunLoop.h"
#include "platform/sim/SimSiteServer.h"
#include "renderer/ChromiumEngine.h"
#include "renderer/WebPageSnapshot.h"
#include "support/TestEnvironment.h"

namespace chromium_engine_tests {

using namespace lumoscribe;
namespace fs = std::filesystem;

namespace {

// Forwards to the real engine and notes what the pages heard.
class ObservedEngine : public PageEngine {
 public:
  // Wraps another engine: the caller's finished and failed callbacks are replaced by ones that
  // count first and then forward, when the caller supplied one.
  explicit ObservedEngine(std::shared_ptr<PageEngine> engine) : engine_(std::move(engine)) {}
  std::shared_ptr<EnginePage> openPage(const std::string& url, PageEvents events) override {
    auto finished = events.finished;
    // The wrappers capture this, so this object must outlive every page it opened; TearDown
    // therefore shuts the snapshots down before releasing it.
    events.finished = [this, finished] {
      ++finishes;
      if (finished) finished();
    };
    auto failed = events.failed;
    events.failed = [this, failed](const std::string& error) {
      ++failures;
      if (failed) failed(error);
    };
    return engine_->openPage(url, std::move(events));
  }
  int finishes = 0;
  int failures = 0;

 private:
  std::shared_ptr<PageEngine> engine_;
};

// Filled by the snapshot callback; done tells apart "no callback yet" from a callback that came
// with an empty image.
struct Result {
  bool done = false;
  std::shared_ptr<platform::Image> image;
  std::string message;
};

class ChromiumEngineTest : public QuorvantTest {
 protected:
  void SetUp() override {
    QuorvantTest::SetUp();
    // Skipped rather than failed where the shell is missing, since every test here drives the real
    // browser.
    if (installedChromiumHeadlessShell().empty())
      GTEST_SKIP() << "chromium-headless-shell is not installed";
    writeFile("sites/green/index.html",
              "<html><body style='margin:0;background:#00ff00'>"
              "<div style='width:1024px;height:3000px'></div></body></html>");
    writeFile("sites/green/file.bin", "download me");
    writeFile("sites/other/t.png", "not an image");
    // Three virtual hosts on one local port: locked.test serves the same files as green.test but
    // with its flag set, and other.test is served but left out of the engine's host map below.
    server = std::make_unique<platform::sim::SimSiteServer>(
        std::map<std::string, platform::sim::SimSiteServer::Site>{
            {"green.test", {home + "/sites/green", false}},
            {"other.test", {home + "/sites/other", false}},
            {"locked.test", {home + "/sites/green", true}}});
    ASSERT_TRUE(server->start());
    const std::string address = "127.0.0.1:" + std::to_string(server->port());
    ChromiumOptions options;
    // Only green.test and locked.test resolve to the test server; with onlyMappedHosts, any other
    // host, including the server's own IP and localhost, is expected to stay unfetched.
    options.hostMap = {{"green.test", address}, {"locked.test", address}};
    options.onlyMappedHosts = true;
    chromium = std::make_shared<ChromiumEngine>(options);
    engine = std::make_shared<ObservedEngine>(chromium);
    // Snapshots go through the observing wrapper, so the tests can count page finishes and
    // failures.
    WebPageSnapshot::setEngine(engine);
  }
  void TearDown() override {
    // Snapshots are ended before the engines are released, so no page callback runs into a freed
    // ObservedEngine.
    WebPageSnapshot::shutDownAll();
    engine.reset();
    chromium.reset();
    if (server) server->stop();
    QuorvantTest::TearDown();
  }

  void writeFile(const std::string& relative, const std::string& content) {
    // Creates the parent directories first; binary mode writes the content byte for byte.
    fs::create_directories(fs::path(home + "/" + relative).parent_path());
    std::ofstream(home + "/" + relative, std::ios::binary) << content;
  }

  // Runs the main queue until `done`, at most `seconds` of real time.
  bool pumpUntil(const std::function<bool()>& done, double seconds = 20) {
    // Each round runs the main queue's due items, checks done, then sleeps 5 ms; the final check
    // after the deadline still counts a condition met during the last sleep.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
      platform::RunLoop::main().runDueItems();
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return done();
  }

  // Loads, waits for the finish, lets the 5 s pass and waits for the answer.
  Result snapshotOf(const std::string& url) {
    auto result = std::make_shared<Result>();
    WebPageSnapshot::takeSnapshotOfWebPageAtURL(
        url, {128, 128},
        [result](std::shared_ptr<platform::Image> image, const std::string&,
                 const std::string& message) {
          result->done = true;
          result->image = std::move(image);
          result->message = message;
        });
    // Records the finishes and failures already seen, so the wait ends on this page's own outcome
    // and not on an earlier one.
    const int before = engine->finishes + engine->failures;
    EXPECT_TRUE(pumpUntil([&] { return engine->finishes + engine->failures > before; }));
    // The snapshot's delay runs on the manual clock, so it is advanced by hand once the page has
    // finished.
    advance(5);
    EXPECT_TRUE(pumpUntil([&] { return result->done; }));
    // Returns a copy, so the result stays valid after the shared one is released.
    return *result;
  }

  std::unique_ptr<platform::sim::SimSiteServer> server;
  std::shared_ptr<ChromiumEngine> chromium;
  std::shared_ptr<ObservedEngine> engine;
};

TEST_F(ChromiumEngineTest, AGreenPageBecomesAGreenIconWithATransparentMargin) {
  const auto result = snapshotOf("http://green.test/");
  EXPECT_EQ(result.message, "success");
  // A page that loaded finished; it did not fail.
  EXPECT_EQ(engine->finishes, 1);
  EXPECT_EQ(engine->failures, 0);
  ASSERT_TRUE(result.image);
  EXPECT_EQ(result.image->pixelsWide(), 128);
  EXPECT_EQ(result.image->pixelsHigh(), 128);
  // Pixels at 5.5 and 122.5 are fully transparent, while those at 6.5 and 121.5 are opaque green,
  // so the page fills the middle with a margin of about six pixels on each side.
  for (double edge : {5.5, 122.5}) {
    EXPECT_EQ(result.image->colorAt({edge, 64}).alpha, 0);
    EXPECT_EQ(result.image->colorAt({64, edge}).alpha, 0);
  }
  for (double inside : {6.5, 64.0, 121.5}) {
    const auto color = result.image->colorAt({inside, inside});
    EXPECT_EQ(color.alpha, 1);
    EXPECT_NEAR(color.green, 1, 0.02);
    EXPECT_NEAR(color.red, 0, 0.02);
  }
}

TEST_F(ChromiumEngineTest, AProtectedPageIsCapturedAsServedWithoutAPrompt) {
  const auto result = snapshotOf("http://locked.test/");
  EXPECT_EQ(result.message, "success");
  EXPECT_TRUE(result.image);
  // The server logs each request as "host path", and every one is expected to name locked.test.
  for (const auto& request : server->requests()) EXPECT_EQ(request.rfind("locked.test ", 0), 0u);
}

TEST_F(ChromiumEngineTest, FileAndUnmappedSubresourcesAreNeverFetched) {
  writeFile("secret.png", "");
  const std::string ip = "127.0.0.1:" + std::to_string(server->port());
  // The page holds five subresources that must not load: a local file, an unmapped host, the
  // server by IP, the server by localhost, and an iframe by IP.
  writeFile("sites/green/mixed.html",
            "<html><body style='margin:0;background:#00ff00'>"
            "<img src='file://" +
                home +
                "/secret.png' onload=\"document.body.style.background='red'\">"
                "<img src='http://other.test/t.png'><img src='http://" +
                ip +
                "/t.png'>"
                "<img src='http://localhost:" +
                std::to_string(server->port()) +
                "/l.png'>"
                "<iframe src='http://" +
                ip +
                "/frame.html'></iframe>"
                "</body></html>");
  const auto result = snapshotOf("http://green.test/mixed.html");
  ASSERT_TRUE(result.image);
  EXPECT_NEAR(result.image->colorAt({100, 100}).green, 1, 0.02);
  // Exactly one request, for the page itself, shows that none of the subresources reached the
  // server.
  EXPECT_EQ(server->requests(), std::vector<std::string>{"green.test /mixed.html"});
}

TEST_F(ChromiumEngineTest, ADownloadWritesNothingAndTimesOut) {
  // Served as an attachment, the file is handled by the browser as a download rather than as a
  // page.
  server->setExtraHeaders("green.test", "/file.bin",
                          {{"Content-Disposition", "attachment; filename=\"file.bin\""}});
  auto result = std::make_shared<Result>();
  WebPageSnapshot::takeSnapshotOfWebPageAtURL(
      "http://green.test/file.bin", {128, 128},
      [result](std::shared_ptr<platform::Image> image, const std::string&,
               const std::string& message) {
        result->done = true;
        result->image = std::move(image);
        result->message = message;
      });
  // Waits for the request to reach the server, then lets a second of real time pass.
  ASSERT_TRUE(pumpUntil([&] { return !server->requests().empty(); }));
  // Time for a download to land, were it allowed.
  pumpUntil([] { return false; }, 1.0);
  // 90 seconds on the manual clock are expected to pass the snapshot's time limit, since the
  // download never finishes the page.
  advance(90);
  EXPECT_TRUE(result->done);
  EXPECT_EQ(result->message, "Web Imaging Timed out");
  EXPECT_EQ(engine->finishes, 0);
  // Walks the whole test home looking for a saved file.bin or a partial .crdownload; the sites
  // tree is skipped because the served file lives there.
  for (const auto& entry : fs::recursive_directory_iterator(home)) {
    if (entry.path().string().rfind(home + "/sites/", 0) == 0) continue;
    EXPECT_NE(entry.path().filename(), "file.bin") << entry.path();
    EXPECT_EQ(entry.path().string().find(".crdownload"), std::string::npos) << entry.path();
  }
}

// Pages are made ahead of their requests; still none sees another's storage.
TEST_F(ChromiumEngineTest, EveryPageHasAFreshContext) {
  // The page turns red if it finds the key in localStorage or in a cookie from an earlier load, so
  // three green captures in a row show that each load started with empty storage.
  writeFile("sites/green/store.html",
            "<html><body style='margin:0'><script>"
            "var seen = localStorage.getItem('k') !== null || document.cookie.indexOf('k=') >= 0;"
            "localStorage.setItem('k', '1'); document.cookie = 'k=1; max-age=3600';"
            "document.body.style.background = seen ? '#ff0000' : '#00ff00';"
            "</script><div style='width:1024px;height:3000px'></div></body></html>");
  for (int i = 0; i < 3; ++i) {
    const auto result = snapshotOf("http://green.test/store.html");
    ASSERT_TRUE(result.image) << i;
    const auto color = result.image->colorAt({64, 64});
    EXPECT_NEAR(color.green, 1, 0.02) << i;
    EXPECT_NEAR(color.red, 0, 0.02) << i;
  }
}

TEST_F(ChromiumEngineTest, StartRunsTheBrowserItselfAndItsEndRemovesTheProfile) {
  // Zero before start shows that the browser is launched by start and not by construction.
  EXPECT_EQ(chromium->browserProcess(), 0);
  ASSERT_TRUE(chromium->start());
  const int pid = chromium->browserProcess();
  ASSERT_GT(pid, 0);
  // The process stopped at the end is the browser, not a shell before it.
  std::error_code error;
  // The /proc exe link names the binary that the pid runs, so a wrapping shell would show up here.
  EXPECT_EQ(fs::read_symlink("/proc/" + std::to_string(pid) + "/exe", error).filename(),
            "chromium-headless-shell");
  const auto runtime = platform::privateRuntimeDirectory();
  ASSERT_TRUE(runtime);
  auto profiles = [&] {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(*runtime)) {
      if (entry.path().filename().string().rfind("lumoscribe-profile-", 0) == 0)
        found.push_back(entry.path());
    }
    return found;
  };
  const auto before = profiles();
  ASSERT_EQ(before.size(), 1u);
  // The profile directory is expected to be private to its owner, with permission bits 0700.
  struct stat info {};
  ASSERT_EQ(stat(before[0].c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);

  EXPECT_EQ(snapshotOf("http://green.test/").message, "success");
  // The same pid after a snapshot shows that the started browser is reused rather than relaunched.
  EXPECT_EQ(chromium->browserProcess(), pid);

  WebPageSnapshot::shutDownAll();
  engine.reset();
  chromium.reset();
  EXPECT_TRUE(profiles().empty());
  // kill with signal 0 sends nothing and only looks up the pid; it is expected to fail here
  // because the browser process no longer exists.
  EXPECT_EQ(kill(pid, 0), -1);
}

// The part of the document right of the view is in the image too.
TEST_F(ChromiumEngineTest, AWideDocumentIsCapturedBeyondTheView) {
  // The last 256 of the 1280 points are blue; x = 118 of 128 falls in that strip only if the full
  // document width, and not just 1024 points, is scaled into the icon.
  writeFile("sites/green/wide.html",
            "<html><body style='margin:0;background:#00ff00'>"
            "<div style='width:1280px;height:3000px;background:linear-gradient(to right, "
            "#00ff00 0, #00ff00 1024px, #0000ff 1024px)'></div></body></html>");
  const auto result = snapshotOf("http://green.test/wide.html");
  ASSERT_TRUE(result.image);
  EXPECT_EQ(result.image->pixelsWide(), 128);
  EXPECT_EQ(result.image->pixelsHigh(), 128);
  EXPECT_NEAR(result.image->colorAt({50, 64}).green, 1, 0.02);
  const auto right = result.image->colorAt({118, 64});
  EXPECT_NEAR(right.blue, 1, 0.02);
  EXPECT_NEAR(right.green, 0, 0.02);
}

}  // namespace

}  // namespace chromium_engine_tests
