/*
 * Exercises the image manager on the simulated desktop: file icons and their cache, picture
 * previews made by a timer-driven queue, web page snapshots spaced in time, decorations drawn over
 * icons, sizing and drawing helpers, and window snapshots. Each test gets a fresh manager, a
 * cleared workspace and a folder of its own files from the fixture. Simulated time moves only
 * through advance(), so the 0.1 s queue tick, the 1800 s cache flush and the 3 s page spacing fire
 * exactly where a test steps the clock, and settle() is called before checking what background
 * work delivered. Results are judged by pixel colours read with y up, by pointer identity of
 * returned images, and by the contents of the icon cache and queue.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>

#include "ImageManager/ImageManager.h"
#include "ImageManagerFixture.h"
#include "Quorvant/Quorvant.h"
#include "common/Timer.h"
#include "platform/Bundle.h"
#include "platform/GraphicsContext.h"
#include "platform/Paths.h"
#include "platform/Window.h"
#include "platform/Workspace.h"
#include "platform/sim/SimWindowServer.h"
#include "platform/sim/SimWorkspace.h"
#include "support/SimDesktopTest.h"

namespace image_manager_tests {

using platform::Color;
using platform::Image;
using platform::Rect;
using platform::Size;

namespace {

// The colour at a point given with y up, as the drawing code places things.
Color colorAtUp(const Image& image, double x, double y) {
  // colorAt counts y downward, so the point is mirrored by the height: on a 64-high preview, y-up
  // 20.5 reads row 43.5.
  return image.colorAt({x, image.size().height - y});
}

// A pixel under 1% alpha counts as transparent, so faint traces left by antialiasing or shadows
// near an edge still pass.
bool isClear(Color c) {
  return c.alpha < 0.01;
}

// Adds a helper that writes real PNG data, so files reach the manager's image-file path rather
// than the plain-file one.
class ImageManagerTest : public ImageManagerFixture {
 protected:
  // pngData() answers an optional and is dereferenced as is; the returned path is the one later
  // requests use as a cache key.
  std::string writePNG(const std::string& name, Size size, Color color) {
    return write(name, *solid(size, color)->pngData());
  }
};

// Records every call of an icon update block, in call order, with the image and key it was given.
// The block captures this, so a Calls object must outlive any request that could still call it.
struct Calls {
  std::vector<std::pair<std::shared_ptr<Image>, std::string>> received;
  IconUpdateBlock block() {
    return [this](const std::shared_ptr<Image>& image, const std::string& key) {
      received.emplace_back(image, key);
    };
  }
};

// A missing path answers a 128 x 128 image and calls the block before returning, on every request,
// and nothing is cached. An empty path still answers an image.
TEST_F(ImageManagerTest, MissingPathsAnswerTheUnknownFileImageEveryTimeAndAtOnce) {
  Calls calls;
  const std::string path = folder + "/nothing-here.txt";
  for (int i = 0; i < 2; ++i) {
    auto image = manager->iconForFile(path, calls.block());
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size(), (Size{128, 128}));
  }
  EXPECT_EQ(calls.received.size(), 2u);
  EXPECT_TRUE(manager->iconCache().empty());
  EXPECT_FALSE(manager->iconForFile("").get() == nullptr);
}

// The first request for an ordinary file answers an icon without calling the block; the second is
// a cache hit that calls the block at once with the same image and the path as key.
TEST_F(ImageManagerTest, AnOrdinaryFileIsCachedAndTheSecondRequestIsAHit) {
  Calls calls;
  const std::string path = write("notes.zzz", "x");
  auto first = manager->iconForFile(path, calls.block());
  EXPECT_TRUE(calls.received.empty());
  auto second = manager->iconForFile(path, calls.block());
  EXPECT_EQ(first, second);
  ASSERT_EQ(calls.received.size(), 1u);
  EXPECT_EQ(calls.received[0].first, first);
  EXPECT_EQ(calls.received[0].second, path);
}

// Registering an installed application makes its path under /Applications resolve, and its icon is
// cached under that exact path.
TEST_F(ImageManagerTest, SimulatedApplicationsExistAndGetTheirIcon) {
  platform::sim::SimWorkspace::shared().addInstalledApplication([] {
    platform::InstalledApplication app;
    app.bundleIdentifier = "com.example.safari";
    app.name = "Safari";
    return app;
  }());
  auto icon = manager->iconForFile("/Applications/Safari.app");
  ASSERT_TRUE(icon);
  EXPECT_EQ(manager->iconCache().count("/Applications/Safari.app"), 1u);
}

// Decorating, making a menu image and scaling must each work on a new image: afterwards the cache
// still answers the same object with the same size and centre pixel.
TEST_F(ImageManagerTest, ACachedIconKeepsItsPixelsAfterOthersUseIt) {
  const std::string path = write("plain.zzz", "x");
  auto icon = manager->iconForFile(path);
  const Color before = icon->colorAt({64, 64});
  const Size size = icon->size();
  auto decorated = manager->decoratedImageOfImage(icon, {64, 64}, Color{1, 0, 0, 1}, nullptr,
                                                  "Label", 4, std::string("3"));
  auto menu = manager->menuImageForFileSystemItemAtPath(path);
  auto fitted = ImageManager::scaleImage(icon, {16, 16}, 0);
  EXPECT_NE(decorated, icon);
  EXPECT_NE(fitted, icon);
  EXPECT_EQ(manager->iconForFile(path), icon);
  EXPECT_EQ(icon->size(), size);
  EXPECT_EQ(icon->colorAt({64, 64}), before);
}

// A PNG requested with no block answers an icon on each call, but no preview is queued, no queue
// timer starts and nothing is cached.
TEST_F(ImageManagerTest, ImageFilesWithoutABlockAreNeitherQueuedNorCached) {
  const std::string path = writePNG("a.png", {20, 10}, Color{1, 0, 0, 1});
  for (int i = 0; i < 2; ++i) EXPECT_TRUE(manager->iconForFile(path));
  EXPECT_TRUE(manager->imageIconQueue().empty());
  EXPECT_FALSE(manager->queueProcessingTimer());
  EXPECT_TRUE(manager->iconCache().empty());
}

// The trash icon depends on whether the trash holds anything, so trash folders are never cached.
// Here the first image is taken while the trash is empty, and a file is added before the later
// requests.
TEST_F(ImageManagerTest, TrashFoldersFollowTheTrashAndAreNeverCached) {
  const std::string trash = platform::trashDirectory();
  std::filesystem::create_directories(trash);
  auto empty = manager->iconForFile(trash);
  std::ofstream(trash + "/old.txt") << "x";
  Calls calls;
  // The result is discarded; only the request with no block is exercised.
  auto full = manager->iconForFile(folder + "/../files/.Trash/..", nullptr);
  (void)full;
  std::filesystem::create_directories(folder + "/.Trash");
  // Any folder named .Trash answers what imageForTrashFolderAtPath gives for the real trash, which
  // now holds a file, so it differs from the image taken while the trash was empty; its block is
  // called once.
  auto elsewhere = manager->iconForFile(folder + "/.Trash", calls.block());
  EXPECT_NE(empty, elsewhere);
  EXPECT_EQ(elsewhere, manager->imageForTrashFolderAtPath(trash));
  EXPECT_EQ(calls.received.size(), 1u);
  EXPECT_TRUE(manager->iconCache().empty());
}

// Once the cache holds 512 entries it stores nothing more: a write to an existing key answers true
// yet keeps the old image, and a new file's icon is answered but not cached.
TEST_F(ImageManagerTest, TheCacheStopsStoringAt512EntriesEvenForAnExistingKey) {
  auto image = solid({4, 4}, Color::white());
  for (int i = 0; i < 512; ++i) manager->cacheImageAsIcon(image, "key" + std::to_string(i));
  ASSERT_EQ(manager->iconCache().size(), 512u);
  auto other = solid({4, 4}, Color::black());
  EXPECT_TRUE(manager->cacheImageAsIcon(other, "key0"));
  EXPECT_EQ(manager->iconCache().at("key0")->image, image);
  const std::string path = write("one-more.zzz", "x");
  EXPECT_TRUE(manager->iconForFile(path));
  EXPECT_EQ(manager->iconCache().size(), 512u);
  // A null image is refused with false, and freeing empty keys removes nothing from a full cache.
  EXPECT_FALSE(manager->cacheImageAsIcon(nullptr, "k"));
  manager->freeIconForFile("");
  manager->freeIconForWebPage("");
  EXPECT_EQ(manager->iconCache().size(), 512u);
}

TEST_F(ImageManagerTest, TheFlushDropsEntriesUnusedForADay) {
  // The flush timer ticks every 1800 s from the manager's creation; the tick
  // at 49 x 1800 s finds one entry just over and one just under a day old.
  auto image = solid({4, 4}, Color::white());
  // "older" is stored at 1799 s and "newer" at 1801 s, two seconds apart around one flush period.
  advance(1799);
  manager->cacheImageAsIcon(image, "older");
  advance(2);
  manager->cacheImageAsIcon(image, "newer");
  // Brings the clock to 88199.5 s, half a second before the tick at 49 x 1800 = 88200 s, so no
  // flush has yet found either entry over a day old.
  advance(49 * 1800 - 1801 - 0.5);
  EXPECT_EQ(manager->iconCache().size(), 2u);
  // At 88200 s "older" is 86401 s old and goes; "newer" is 86399 s old and stays, so the limit
  // lies between them.
  advance(0.5);
  EXPECT_EQ(manager->iconCache().count("older"), 0u);
  EXPECT_EQ(manager->iconCache().count("newer"), 1u);
}

TEST_F(ImageManagerTest, AnImagePreviewIsDrawnInsetOnA64PointCanvas) {
  const std::string path = writePNG("wide.png", {200, 100}, Color{0, 0, 1, 1});
  Calls calls;
  manager->iconForFile(path, calls.block());
  // A PNG with a block is queued rather than previewed at once.
  ASSERT_EQ(manager->imageIconQueue().size(), 1u);
  // One queue tick, 0.1 s after the request, takes the single entry.
  advance(0.1);
  settle();
  ASSERT_EQ(calls.received.size(), 1u);
  auto preview = calls.received[0].first;
  EXPECT_EQ(preview->size(), (Size{64, 64}));
  // Drawn into (4, 20, 56, 24), y up.
  EXPECT_EQ(colorAtUp(*preview, 4.5, 20.5), (Color{0, 0, 1, 1}));
  EXPECT_EQ(colorAtUp(*preview, 59.5, 43.5), (Color{0, 0, 1, 1}));
  EXPECT_TRUE(isClear(colorAtUp(*preview, 3.5, 30)));
  EXPECT_TRUE(isClear(colorAtUp(*preview, 30, 19.5)));
  EXPECT_TRUE(isClear(colorAtUp(*preview, 30, 44.5)));
  // The delivered preview has been cached, so a later request with no block answers the same
  // object.
  EXPECT_EQ(manager->iconForFile(path), preview);
}

// Each row gives a picture size and the rectangle its preview must fill on the 64-point canvas:
// the wide picture is letterboxed, the 10 x 10 picture is enlarged to the full 56 x 56, and the
// tall one is centred across at x 25.
TEST_F(ImageManagerTest, PreviewRectanglesOfSmallAndLargePictures) {
  struct Case {
    Size picture;
    Rect expected;  // y up
  } cases[] = {{{200, 100}, {{4, 20}, {56, 24}}},
               {{10, 10}, {{4, 4}, {56, 56}}},
               {{100, 300}, {{25, 4}, {14, 56}}}};
  for (const Case& c : cases) {
    auto preview = ImageManager::previewOfImage(*solid(c.picture, Color{0, 1, 0, 1}));
    ASSERT_TRUE(preview);
    const Rect& r = c.expected;
    // Half a pixel inside the lower-left and upper-right corners must be green; the streamed minX
    // tells which row failed.
    EXPECT_EQ(colorAtUp(*preview, r.minX() + 0.5, r.minY() + 0.5).green, 1) << r.minX();
    EXPECT_EQ(colorAtUp(*preview, r.maxX() - 0.5, r.maxY() - 0.5).green, 1) << r.minX();
    // Half a pixel left of the lower-left corner and half a pixel above the upper-right corner
    // must stay clear.
    EXPECT_TRUE(isClear(colorAtUp(*preview, r.minX() - 0.5, r.minY() + 0.5))) << r.minX();
    EXPECT_TRUE(isClear(colorAtUp(*preview, r.maxX() - 0.5, r.maxY() + 0.5))) << r.minX();
  }
  // A zero-size image gives no preview at all.
  EXPECT_FALSE(ImageManager::previewOfImage(*Image::make({0, 0})));
}

// Requests for one file are not merged: each block gets its own queue entry and its own delivery.
TEST_F(ImageManagerTest, TwoRequestsForOneFileCallBothBlocks) {
  const std::string path = writePNG("twice.png", {8, 8}, Color{1, 0, 0, 1});
  Calls first, second;
  manager->iconForFile(path, first.block());
  manager->iconForFile(path, second.block());
  EXPECT_EQ(manager->imageIconQueue().size(), 2u);
  advance(0.1);
  EXPECT_EQ(manager->imageIconQueue().size(), 1u);  // one job per tick
  advance(0.1);
  settle();
  ASSERT_EQ(first.received.size(), 1u);
  ASSERT_EQ(second.received.size(), 1u);
  // Jobs run side by side; the later delivery is the one cached.
  std::shared_ptr<Image> last;
  // This request is a cache hit, so the block runs before iconForFile returns and sets last at
  // once.
  manager->iconForFile(
      path, [&](const std::shared_ptr<Image>& image, const std::string&) { last = image; });
  EXPECT_TRUE(last == first.received[0].first || last == second.received[0].first);
}

TEST_F(ImageManagerTest, TheQueueTimerStopsAfterAnEmptyTickUnlessWorkArrives) {
  const std::string path = writePNG("p.png", {8, 8}, Color{1, 0, 0, 1});
  Calls calls;
  manager->iconForFile(path, calls.block());
  // The timer exists only while there is queue work; the first queued request creates it.
  auto timer = manager->queueProcessingTimer();
  ASSERT_TRUE(timer);
  EXPECT_EQ(timer->name(), "Image Manager Queue Processing Timer");
  advance(0.1);  // takes the entry
  advance(0.1);  // empty: the stop is due 0.1 s later
  // Requests in between keep the timer.
  manager->iconForFile(writePNG("p2.png", {8, 8}, Color::white()), calls.block());
  manager->iconForFile(writePNG("p3.png", {8, 8}, Color::white()), calls.block());
  advance(0.1);
  // Two entries arrived before the stop, so the tick at 0.3 s takes one of them and the same timer
  // object lives on.
  EXPECT_EQ(manager->queueProcessingTimer(), timer);
  advance(0.1);  // takes the last entry
  advance(0.2);  // empty tick, then the stop
  EXPECT_FALSE(manager->queueProcessingTimer());
  settle();
  // p.png, p2.png and p3.png each delivered exactly once.
  EXPECT_EQ(calls.received.size(), 3u);
  manager->iconForFile(writePNG("p4.png", {8, 8}, Color::white()), calls.block());
  EXPECT_TRUE(manager->queueProcessingTimer());
  // New work after the stop starts a fresh timer object rather than the stopped one.
  EXPECT_NE(manager->queueProcessingTimer(), timer);
}

// The first file holds SVG text under a .png name, so decoding fails; the second is a PDF that
// cannot be parsed.
TEST_F(ImageManagerTest, UndecodableImagesDeliverNothingAndPDFsAlwaysDeliver) {
  Calls calls;
  const std::string svg = write("drawing.png", "<svg xmlns='http://www.w3.org/2000/svg'/>");
  const std::string pdf = write("broken.pdf", "%PDF-1.4 nonsense");
  manager->iconForFile(svg, calls.block());
  manager->iconForFile(pdf, calls.block());
  // Two ticks take both queue entries.
  advance(0.2);
  settle();
  // Only the PDF delivers, under its own path, and the undecodable picture leaves no cache entry.
  ASSERT_EQ(calls.received.size(), 1u);
  EXPECT_EQ(calls.received[0].second, pdf);
  EXPECT_EQ(manager->iconCache().count(svg), 0u);
}

// videoFrameSize fits the natural size within 128 x 128 without enlarging, and answers 128 x 96
// when the size is absent or zero: 640 x 480 x 0.2 = 128 x 96, 200 x 400 x 0.32 = 64 x 128, and
// 100 x 50 stays.
TEST_F(ImageManagerTest, VideoFramesAreAskedForWithinACard) {
  struct Case {
    std::optional<Size> natural;
    Size expected;
  } cases[] = {{std::nullopt, {128, 96}},
               {Size{0, 0}, {128, 96}},
               {Size{640, 480}, {128, 96}},
               {Size{100, 50}, {100, 50}},
               {Size{200, 400}, {64, 128}}};
  for (const Case& c : cases) EXPECT_EQ(ImageManager::videoFrameSize(c.natural), c.expected);
  Calls calls;
  // A file with a video extension but no video inside delivers nothing after its tick.
  const std::string video = write("clip.mov", "not a movie");
  manager->iconForFile(video, calls.block());
  advance(0.1);
  settle();
  EXPECT_TRUE(calls.received.empty());
}

// iconizeImage answers null for null and returns a very thin picture unchanged; otherwise it makes
// a 128 x 128 card.
TEST_F(ImageManagerTest, TheCardPutsThePictureOnWhiteWithAShadowBelow) {
  EXPECT_FALSE(ImageManager::iconizeImage(nullptr));
  auto thin = solid({4, 300}, Color::black());
  EXPECT_EQ(ImageManager::iconizeImage(thin), thin);
  // A transparent picture is used so that the white of the card, not the picture, shows at the
  // centre.
  auto card = ImageManager::iconizeImage(Image::make({200, 100}));  // transparent picture
  ASSERT_TRUE(card);
  EXPECT_EQ(card->size(), (Size{128, 128}));
  // Card 115.2 x 57.6 centred: white inside, clear well outside, shadow below.
  EXPECT_EQ(colorAtUp(*card, 64, 64), Color::white());
  EXPECT_TRUE(isClear(colorAtUp(*card, 64, 125)));
  // The card's lower edge is at 64 - 28.8 = 35.2 with y up; two points below it, the shadow is
  // dark and partly opaque.
  const Color below = colorAtUp(*card, 64, 64 - 28.8 - 2);
  EXPECT_GT(below.alpha, 0.05);
  EXPECT_LT(below.red, 0.1);
}

// ------------------------------------------------------------ web pages

class RecordingSnapshot : public WebPageSnapshot {
 public:
  // Records each snapshot request's time, address and completion without answering; the test calls
  // a stored completion itself to finish a request. The clock is passed in so recorded times
  // follow simulated time.
  explicit RecordingSnapshot(std::function<double()> clock) : clock_(std::move(clock)) {}
  void takeSnapshotOfWebPageAtURL(const std::string& url, Size,
                                  CompletionBlock completion) override {
    times.push_back(clock_());
    urls.push_back(url);
    completions.push_back(std::move(completion));
  }
  std::vector<double> times;
  std::vector<std::string> urls;
  std::vector<CompletionBlock> completions;

 private:
  std::function<double()> clock_;
};

// Requests are spaced at least 3 s after the previous one, with a 0.1 s floor even for the first.
// The spacing date is process-wide, and the fixture clears it before each test.
TEST_F(ImageManagerTest, PageRequestsAreSpacedThreeSecondsApart) {
  ASSERT_FALSE(ImageManager::dateOfLastSnapshot());
  // Registers a browser application so the interim icon for a page is that application's icon.
  platform::sim::SimWorkspace::shared().addInstalledApplication([] {
    platform::InstalledApplication app;
    app.bundleIdentifier = "com.example.safari";
    app.name = "Safari";
    return app;
  }());
  auto snapshot = std::make_shared<RecordingSnapshot>([this] { return now(); });
  manager->setWebPageSnapshot(snapshot);
  const double start = now();
  Calls calls;
  for (int i = 0; i < 4; ++i) {
    auto interim =
        manager->iconForWebPage("https://example.com/" + std::to_string(i), calls.block());
    // Until a snapshot arrives, each page answers the browser's application icon straight away.
    EXPECT_EQ(interim, manager->iconForFile("/Applications/Safari.app"));
  }
  // An empty address answers null; the malformed and non-web addresses below never reach the
  // snapshot, as only four requests are recorded.
  EXPECT_FALSE(manager->iconForWebPage("", calls.block()));
  for (const char* none : {"file:///etc/passwd", "http://", "https:///path"})
    manager->iconForWebPage(none, calls.block());
  advance(10);
  ASSERT_EQ(snapshot->times.size(), 4u);
  // The first request goes after the 0.1 s floor, and each later one 3 s after the one before.
  const double expected[] = {0.1, 3, 6, 9};
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(snapshot->times[i] - start, expected[i], 1e-6);
  // No block is called before a snapshot completes.
  EXPECT_TRUE(calls.received.empty());
  auto page = solid({128, 128}, Color{0, 1, 0, 1});
  // Completing the first request delivers to its block once and caches the page image under its
  // address.
  snapshot->completions[0](page);
  settle();
  ASSERT_EQ(calls.received.size(), 1u);
  EXPECT_EQ(manager->iconForWebPage("https://example.com/0", nullptr), page);
  // The last request was recorded for start + 9: one at start + 10 waits the
  // 2 s left, and one long after waits only the 0.1 s floor.
  manager->iconForWebPage("https://example.com/4", nullptr);
  // The request made at start + 10 is due at start + 12, so just before that nothing more is
  // recorded.
  advance(2 - 1e-3);
  EXPECT_EQ(snapshot->times.size(), 4u);
  advance(2e-3);
  ASSERT_EQ(snapshot->times.size(), 5u);
  advance(60);
  const double later = now();
  manager->iconForWebPage("https://example.com/5", nullptr);
  // Sixty seconds after the last request the spacing has long passed, so only the 0.1 s floor
  // applies.
  advance(0.1 - 1e-3);
  EXPECT_EQ(snapshot->times.size(), 5u);
  advance(2e-3);
  ASSERT_EQ(snapshot->times.size(), 6u);
  EXPECT_NEAR(snapshot->times[5] - later, 0.1, 1e-6);
}

// Addresses on the site named in the table answer built-in bundle images at once, compared by
// their PNG bytes; an unlisted page on that site falls back to the general web icon. No snapshot
// object is set, and each answer is cached under its address.
TEST_F(ImageManagerTest, OwnSitePagesGetBuiltInImages) {
  auto named = [](const char* name) { return platform::Bundle::main().imageNamed(name); };
  struct Case {
    const char* address;
    const char* image;
  } cases[] = {{"https://www.velmora.com/Quorvant.html", "QuorvantWebIcon"},
               {"http://velmora.com/help/QuickStart.html", "QuickStartGuideWebIcon"},
               {"https://www.velmora.com/CustomItemsTabRow.html", "CustomItemsWebIcon"},
               {"https://www.velmora.com/other.html", "QuorvantWebIcon"}};
  for (const Case& c : cases) {
    Calls calls;
    auto image = manager->iconForWebPage(c.address, calls.block());
    ASSERT_TRUE(image) << c.address;
    EXPECT_EQ(image->pngData().value(), named(c.image)->pngData().value()) << c.address;
    EXPECT_EQ(calls.received.size(), 1u);
    EXPECT_EQ(manager->iconCache().count(c.address), 1u);
  }
}

// ----------------------------------------------------------- decorations

TEST_F(ImageManagerTest, NothingToDrawAnswersTheSameImage) {
  // With no tint, badge, label text or status, the same image is returned even though a larger
  // size is asked for, and the source is not resized.
  auto image = solid({32, 32}, Color::white());
  EXPECT_EQ(manager->decoratedImageOfImage(image, {128, 128}, std::nullopt, nullptr, std::string(),
                                           2, std::nullopt),
            image);
  EXPECT_EQ(image->size(), (Size{32, 32}));
  // Any label text, even with style 0, makes a new image at the requested 128 x 128 with the
  // source drawn under it.
  auto relabelled = manager->decoratedImageOfImage(image, {128, 128}, std::nullopt, nullptr,
                                                   std::string("x"), 0, std::nullopt);
  EXPECT_NE(relabelled, image);
  EXPECT_EQ(relabelled->size(), (Size{128, 128}));
  EXPECT_EQ(relabelled->colorAt({64, 64}), Color::white());
  // A null source answers null whatever decorations are asked for.
  EXPECT_FALSE(manager->decoratedImageOfImage(nullptr, {128, 128}, Color::black(), nullptr,
                                              std::nullopt, 0, std::nullopt));
}

// The label band depends on style alone at these sizes: styles 1 and 3 span 0.1 to 0.9 of the
// width (12.8 + 102.4 = 115.2), styles 2 and 4 span 0.15 to 0.85 (19.2 + 89.6 = 108.8); each row
// starts at 0.525 x 128 = 67.2 and is 0.2 x 128 = 25.6 high.
TEST_F(ImageManagerTest, DecorationGeometry) {
  const Size s{128, 128};
  struct LabelCase {
    int style;
    bool badge;
    Rect expected;
  } labels[] = {{1, false, {{12.8, 67.2}, {102.4, 25.6}}},
                {2, false, {{19.2, 67.2}, {89.6, 25.6}}},
                {3, true, {{12.8, 67.2}, {102.4, 25.6}}},
                {4, true, {{19.2, 67.2}, {89.6, 25.6}}}};
  for (const LabelCase& c : labels) {
    const Rect r = ImageManager::labelRect(s, "Label", c.style, c.badge);
    EXPECT_NEAR(r.minX(), c.expected.minX(), 1e-9) << c.style;
    EXPECT_NEAR(r.minY(), c.expected.minY(), 1e-9) << c.style;
    EXPECT_NEAR(r.width(), c.expected.width(), 1e-9) << c.style;
    EXPECT_NEAR(r.height(), c.expected.height(), 1e-9) << c.style;
  }
  // Style 3 with no badge centres its box at 0.45 x 128 = 57.6 and sizes it to the text.
  const Rect centred = ImageManager::labelRect(s, "Label", 3, false);
  EXPECT_NEAR(centred.midY(), 0.45 * 128, 1e-9);
  EXPECT_LT(centred.height(), 0.6 * 128);
  // Text of 400 characters with style 4 and no badge grows the box until it reaches the cap of 0.6
  // x 128 = 76.8.
  const Rect tall = ImageManager::labelRect(s, std::string(400, 'w') + " x", 4, false);
  EXPECT_NEAR(tall.height(), 0.6 * 128, 1e-9);

  struct BadgeCase {
    Size badge;
    Rect expected;
  } badges[] = {{{128, 128}, {{64, 0}, {64, 64}}},
                {{32, 32}, {{64, 0}, {32, 32}}},
                {{200, 100}, {{64, 0}, {64, 32}}},
                {{100, 200}, {{64, 0}, {32, 64}}}};
  // The badge is fitted without enlarging into the 64 x 64 lower-right quarter, anchored at (64,
  // 0): 200 x 100 becomes 64 x 32 and 100 x 200 becomes 32 x 64.
  for (const BadgeCase& c : badges) EXPECT_EQ(ImageManager::badgeRect(s, c.badge), c.expected);

  // The status box sits in the top-right corner and is never narrower than it is tall.
  const Rect box = ImageManager::statusLabelRect(s, "1");
  EXPECT_GE(box.width(), box.height());
  EXPECT_DOUBLE_EQ(box.maxX(), 128);
  EXPECT_DOUBLE_EQ(box.maxY(), 128);
}

// A name wider than the fixed band is drawn whole on one line, smaller,
// rather than cut after its first line ("Meta-" of "Meta-Folder").
TEST_F(ImageManagerTest, ANameTooWideForTheBandShrinksUntilItFitsWhole) {
  using platform::GraphicsContext;
  const Size s{128, 128};
  // 20 points is the size used when the text fits.
  EXPECT_EQ(ImageManager::labelFont(s, "Label", 1, false).pointSize(), 20);
  EXPECT_EQ(ImageManager::labelFont(s, "Meta-Folder", 3, false).pointSize(), 20)
      << "a centred label grows its box instead";
  for (int style : {1, 2}) {
    SCOPED_TRACE(style);
    // For the fixed-band styles a name too wide for 20 points gets a smaller font.
    const auto font = ImageManager::labelFont(s, "Meta-Folder", style, false);
    EXPECT_LT(font.pointSize(), 20);
    const Rect band = ImageManager::labelRect(s, "Meta-Folder", style, false);
    const Size laidOut = GraphicsContext::sizeOfWrappedText("Meta-Folder", font, band.width());
    EXPECT_LE(laidOut.height, band.height());
    EXPECT_LT(laidOut.height, 1.5 * font.sizeOfString("Meta-Folder").height) << "one line";
    // One point larger would not fit.
    const platform::Font larger(font.fontName(), font.pointSize() + 1);
    EXPECT_GT(GraphicsContext::sizeOfWrappedText("Meta-Folder", larger, band.width()).height,
              band.height());
  }
  // Drawn: the dark text spans the whole name, not its first part alone.
  auto image = solid({128, 128}, Color::white());
  auto labelled = manager->decoratedImageOfImage(image, s, std::nullopt, nullptr,
                                                 std::string("Meta-Folder"), 1, std::nullopt);
  // Scans rows 68 to 92, inside the band from 67.2 to 92.8, for dark text pixels; a span over 85
  // of the band's 102.4 points means the whole name was drawn.
  int left = 128, right = -1;
  for (int y = 68; y < 93; ++y)
    for (int x = 0; x < 128; ++x)
      if (colorAtUp(*labelled, x + 0.5, y + 0.5).red < 0.5) {
        left = std::min(left, x);
        right = std::max(right, x);
      }
  EXPECT_GT(right - left, 85);
}

// The tint covers the source, the badge covers the tint, and the status label is drawn over both.
TEST_F(ImageManagerTest, DecorationsArePaintedInOrder) {
  auto image = solid({128, 128}, Color::white());
  auto badge = solid({32, 32}, Color{0, 0, 1, 1});
  auto tinted = manager->decoratedImageOfImage(image, {128, 128}, Color{0, 1, 0, 1}, badge,
                                               std::nullopt, 0, std::string("7"));
  EXPECT_EQ(colorAtUp(*tinted, 30, 30), (Color{0, 1, 0, 1}));   // tint
  EXPECT_EQ(colorAtUp(*tinted, 80, 16), (Color{0, 0, 1, 1}));   // badge at (64, 0)
  // The 32-pixel badge ends at x 96, so x 100 shows the tint beside it.
  EXPECT_EQ(colorAtUp(*tinted, 100, 16), (Color{0, 1, 0, 1}));  // right of a narrow badge
  // The status label near the top-right corner is drawn in a strong red.
  const Color red = colorAtUp(*tinted, 124, 110);
  EXPECT_GT(red.red, 0.9);
  EXPECT_LT(red.green, 0.4);
  // The tint keeps transparency.
  auto clear = Image::make({128, 128});
  auto tintedClear = manager->decoratedImageOfImage(clear, {128, 128}, Color{0, 1, 0, 1}, nullptr,
                                                    std::nullopt, 0, std::nullopt);
  EXPECT_TRUE(isClear(tintedClear->colorAt({64, 64})));
}

// Style 1 draws the label with a glow while style 2 lays a light patch behind it; both leave the
// picture outside the band untouched.
TEST_F(ImageManagerTest, BackgroundLabelsBuildALightPatch) {
  auto dark = solid({128, 128}, Color{0.2, 0.2, 0.2, 1});
  auto glow = manager->decoratedImageOfImage(dark, {128, 128}, std::nullopt, nullptr,
                                             std::string("Mail"), 1, std::nullopt);
  auto patch = manager->decoratedImageOfImage(dark, {128, 128}, std::nullopt, nullptr,
                                              std::string("Mail"), 2, std::nullopt);
  // Beside the text inside the band, the patch is much lighter than the glow.
  EXPECT_GT(colorAtUp(*patch, 40, 80).red, colorAtUp(*glow, 40, 80).red + 0.3);
  EXPECT_EQ(colorAtUp(*glow, 64, 10), (Color{0.2, 0.2, 0.2, 1}));
}

// Decorated results are remembered: the same source object with equal parameters answers the same
// image, while a different label makes a new one.
TEST_F(ImageManagerTest, ReDecoratingAnIconAnswersTheRememberedImage) {
  auto image = solid({128, 128}, Color::white());
  auto a = manager->decoratedImageOfImage(image, {128, 128}, Color{1, 0, 0, 1}, nullptr,
                                          std::string("A"), 4, std::string("1"));
  auto b = manager->decoratedImageOfImage(image, {128, 128}, Color{1, 0, 0, 1}, nullptr,
                                          std::string("A"), 4, std::string("1"));
  auto c = manager->decoratedImageOfImage(image, {128, 128}, Color{1, 0, 0, 1}, nullptr,
                                          std::string("B"), 4, std::string("1"));
  EXPECT_EQ(a, b);
  EXPECT_NE(a, c);
  // The source's identity matters rather than its pixels: an equal-looking image gets its own
  // result.
  auto other = solid({128, 128}, Color::white());
  EXPECT_NE(manager->decoratedImageOfImage(other, {128, 128}, Color{1, 0, 0, 1}, nullptr,
                                           std::string("A"), 4, std::string("1")),
            a);
}

// Remembered decorations must not grow without bound or keep released images alive. The
// kDecoratedCapacity constant sets how many are held.
TEST_F(ImageManagerTest, RememberedDecorationsAreLetGoAndBounded) {
  auto image = solid({8, 8}, Color::white());
  auto badge = solid({4, 4}, Color::black());
  auto decorate = [&](const std::shared_ptr<Image>& source,
                      const std::shared_ptr<Image>& withBadge) {
    return manager->decoratedImageOfImage(source, {8, 8}, Color{1, 0, 0, 0.5}, withBadge,
                                          std::nullopt, 0, std::nullopt);
  };
  // Held weakly so that the test itself does not keep the badged result alive.
  std::weak_ptr<Image> badged = decorate(image, badge);
  // Held strongly; it is asked for on every round, so the least-recently-used limit must never
  // drop it.
  auto kept = decorate(image, nullptr);
  std::vector<std::shared_ptr<Image>> sources;
  auto decorateMany = [&](std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
      sources.push_back(solid({8, 8}, Color::white()));
      (void)decorate(sources.back(), nullptr);
      (void)decorate(image, nullptr);  // in use all along
    }
  };
  // A badge that is gone frees what was drawn with it, though the source lives.
  badge.reset();
  // A quarter of the capacity in further decorations is enough for the result drawn with the
  // released badge to be let go.
  decorateMany(ImageManager::kDecoratedCapacity / 4);
  EXPECT_TRUE(badged.expired());
  // Past the capacity the least recently used go, even with their sources alive.
  std::weak_ptr<Image> early = decorate(sources.front(), nullptr);
  // A full capacity's worth of newer entries pushes out the early one even though its source is
  // still in sources.
  decorateMany(ImageManager::kDecoratedCapacity);
  EXPECT_TRUE(early.expired());
  EXPECT_EQ(decorate(image, nullptr), kept);
}

// --------------------------------------------------------------- utilities

TEST_F(ImageManagerTest, FittingInSinglePrecision) {
  struct Case {
    Size size, maximum;
    int mode;
    Size expected;
  } cases[] = {{{10, 10}, {16, 16}, 0, {10, 10}},
               {{32, 64}, {16, 16}, 0, {8, 16}},
               {{10, 10}, {16, 16}, 1, {16, 16}},
               {{200, 100}, {128, 128}, 0, {128, 64}},
               {{3, 7}, {1, 1}, 0, {3.0 / 7.0, 1}}};
  for (const Case& c : cases) {
    const Size fitted = ImageManager::scaledSize(c.size, c.maximum, c.mode);
    EXPECT_NEAR(fitted.width, c.expected.width, 1e-6);
    EXPECT_NEAR(fitted.height, c.expected.height, 1e-6);
  }
  auto image = solid({32, 64}, Color::white());
  // Scaling down makes a new image and leaves the source at its own size.
  auto fitted = ImageManager::scaleImage(image, {16, 16}, 0);
  EXPECT_EQ(fitted->size(), (Size{8, 16}));
  EXPECT_EQ(image->size(), (Size{32, 64}));
  auto small = solid({10, 10}, Color::white());
  // When no change is needed the same image is returned, and a zero-size image stays zero-sized
  // even in mode 1.
  EXPECT_EQ(ImageManager::scaleImage(small, {16, 16}, 0), small);
  EXPECT_EQ(ImageManager::scaleImage(Image::make({0, 0}), {16, 16}, 1)->size(), (Size{0, 0}));
}

TEST_F(ImageManagerTest, FlipCompositeMenuAndSave) {
  auto image = Image::make({4, 2});
  image->draw([](platform::GraphicsContext& context) {
    context.setColor(Color{1, 0, 0, 1});
    context.fillRect({{0, 0}, {1, 1}});  // top left
  });
  // flippedImage makes a copy even when neither axis is flipped.
  auto same = ImageManager::flippedImage(image, false, false);
  EXPECT_NE(same, image);
  EXPECT_EQ(same->colorAt({0.5, 0.5}).red, 1);
  auto both = ImageManager::flippedImage(image, true, true);
  // Flipping both ways moves the red top-left pixel of the 4 x 2 image to the bottom-right one.
  EXPECT_EQ(both->colorAt({3.5, 1.5}).red, 1);
  EXPECT_TRUE(isClear(both->colorAt({0.5, 0.5})));

  auto lower = solid({10, 10}, Color::white());
  auto upper = solid({2, 2}, Color{0, 0, 1, 1});
  // The upper image is drawn at (8, 0) with y up, into a new image; the lower image keeps its
  // white.
  auto composite = ImageManager::compositedImageOfImage(lower, upper, {8, 0});
  EXPECT_EQ(colorAtUp(*composite, 9, 1), (Color{0, 0, 1, 1}));
  EXPECT_EQ(colorAtUp(*lower, 9, 1), Color::white());

  const std::string path = write("plain.zzz", "x");
  auto menu = manager->menuImageForFileSystemItemAtPath(path);
  EXPECT_EQ(menu->size(), (Size{16, 16}));
  // A path that does not exist still answers a 16 x 16 menu image.
  EXPECT_EQ(manager->menuImageForFileSystemItemAtPath(folder + "/.Trash")->size(), (Size{16, 16}));

  // Saving answers false when the folder does not exist or the image is null.
  EXPECT_TRUE(ImageManager::saveImage(upper, folder + "/saved.png"));
  EXPECT_TRUE(std::filesystem::exists(folder + "/saved.png"));
  EXPECT_FALSE(ImageManager::saveImage(upper, folder + "/no/such/folder/x.png"));
  EXPECT_FALSE(ImageManager::saveImage(nullptr, folder + "/none.png"));
}

// ---------------------------------------------------------- window images

class WindowImageTest : public ImageManagerTest {
 protected:
  // Registers a window of another process with the simulated window server and answers the number
  // it is looked up by.
  long addWindow(Rect frame) {
    platform::sim::ForeignWindow window;
    window.ownerPid = 4242;
    window.ownerName = "Preview";
    window.title = "Photo";
    window.frame = frame;
    return platform::sim::SimWindowServer::shared().addWindow(window);
  }
  // A 256 x 128 green image used when a window cannot be captured.
  std::shared_ptr<Image> fallback = solid({256, 128}, Color{0, 1, 0, 1});
};

// Windows too thin or too narrow, and a number with no window, all give the fallback fitted within
// 200 x 200: 256 x 128 x 0.78125 = 200 x 100, whether the maximum is passed as a plain Size or as
// a WindowImageMaximumSize.
TEST_F(WindowImageTest, SmallOrMissingWindowsGiveTheFittedDefault) {
  const long thin = addWindow({{10, 10}, {400, 20}});
  const long narrow = addWindow({{10, 10}, {20, 400}});
  for (long number : {thin, narrow, 99999L}) {
    auto sized = Quorvant::generateWindowImageWithID(number, nullptr, Size{200, 200}, 0, fallback);
    EXPECT_EQ(sized->size(), (Size{200, 100}));
    auto fitted = Quorvant::generateWindowImageWithID(
        number, nullptr, WindowImageMaximumSize{{200, 200}}, 0, fallback);
    EXPECT_EQ(fitted->size(), (Size{200, 100}));
  }
  EXPECT_EQ(fallback->size(), (Size{256, 128}));
  // With no fallback, a missing window answers null.
  EXPECT_FALSE(Quorvant::generateWindowImageWithID(99999, nullptr, Size{200, 200}, 0, nullptr));
}

TEST_F(WindowImageTest, ALargeWindowIsFittedCentredAndInset) {
  const long number = addWindow({{0, 0}, {2000, 1000}});
  // A plain Size asks for an image of exactly that size with the snapshot placed inside it; the
  // margin here is 4.
  auto sized = Quorvant::generateWindowImageWithID(number, nullptr, Size{200, 200}, 4, fallback);
  EXPECT_EQ(sized->size(), (Size{200, 200}));
  EXPECT_FALSE(isClear(colorAtUp(*sized, 100, 100)));
  EXPECT_TRUE(isClear(colorAtUp(*sized, 100, 160)));  // above the 200 x 100 snapshot
  EXPECT_GT(colorAtUp(*sized, 100, 52.5).alpha, 0);   // the shadow below
  auto fitted = Quorvant::generateWindowImageWithID(
      number, nullptr, WindowImageMaximumSize{{200, 200}}, 0, fallback);
  // A WindowImageMaximumSize answers an image only as big as the fitted snapshot, 200 x 100 for a
  // 2:1 window.
  EXPECT_EQ(fitted->size(), (Size{200, 100}));
  EXPECT_FALSE(isClear(fitted->colorAt({0.5, 0.5})));
  auto inset = Quorvant::generateWindowImageWithID(number, nullptr,
                                                   WindowImageMaximumSize{{200, 200}}, 4, fallback);
  // With a margin of 4 the snapshot begins past x 4, so x 2 stays clear and x 5 is drawn.
  EXPECT_TRUE(isClear(colorAtUp(*inset, 2, 50)));
  EXPECT_FALSE(isClear(colorAtUp(*inset, 5, 50)));
  // A small window is not enlarged; a margin wider than it draws nothing.
  const long small = addWindow({{0, 0}, {100, 50}});
  auto centred = Quorvant::generateWindowImageWithID(small, nullptr, Size{200, 200}, 0, fallback);
  EXPECT_FALSE(isClear(colorAtUp(*centred, 100, 100)));
  // The 100 x 50 window is drawn at its own size, centred from x 50 to 150, so x 40 is clear.
  EXPECT_TRUE(isClear(colorAtUp(*centred, 40, 100)));
  auto empty = Quorvant::generateWindowImageWithID(small, nullptr, Size{200, 200}, 60, fallback);
  EXPECT_TRUE(isClear(colorAtUp(*empty, 100, 100)));
}

// Three threads take snapshots while the main thread moves, resizes, hides and finally removes the
// window, so capture must cope with a window changing or vanishing mid-request.
TEST_F(WindowImageTest, SnapshotsFromSeveralThreadsWhileTheWindowChanges) {
  auto& server = platform::sim::SimWindowServer::shared();
  const long number = addWindow({{0, 0}, {300, 200}});
  std::atomic<bool> stop{false};
  std::atomic<int> made{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 3; ++t) {
    threads.emplace_back([&] {
      while (!stop) {
        auto image =
            Quorvant::generateWindowImageWithID(number, nullptr, Size{64, 64}, 2, fallback);
        // The counter is atomic because all three threads add to it.
        if (image) ++made;
      }
    });
  }
  // At least 200 changes are made and the loop keeps going until 60 images exist, so changes
  // overlap real captures.
  for (int i = 0; i < 200 || made < 60; ++i) {
    server.moveWindow(number, {{double(i), double(i)}, {300.0 + i, 200}});
    server.setWindowVisible(number, i % 3 != 0);
  }
  server.removeWindow(number);
  stop = true;
  for (auto& thread : threads) thread.join();
  auto gone = Quorvant::generateWindowImageWithID(number, nullptr, Size{64, 64}, 0, fallback);
  // With the window gone the fallback is fitted into 64 x 64, giving 64 x 32.
  EXPECT_EQ(gone->size(), (Size{64, 32}));
}

}  // namespace

}  // namespace image_manager_tests
