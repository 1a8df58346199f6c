// The clipboard history: what a copy becomes, when the poll looks, culls,
// listing, removal, icons, and the user's clipboard saved and restored.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <thread>

#include "ClipboardManager/ClipboardManager.h"
#include "ClipboardManager/ClipboardManagerTesting.h"
#include "application/Item/ItemFixture.h"
#include "common/Timer.h"
#include "platform/Bundle.h"
#include "platform/Dispatch.h"
#include "platform/FileManager.h"
#include "platform/FlatRtfd.h"
#include "platform/GraphicsContext.h"
#include "platform/Image.h"
#include "platform/Log.h"
#include "platform/Pasteboard.h"
#include "platform/PasteboardWriters.h"
#include "platform/Paths.h"
#include "platform/RunLoop.h"
#include "platform/testing/AtomicWriteTesting.h"

namespace clipboard_manager_tests {

namespace fs = std::filesystem;
using platform::PlistData;
using platform::PlistValue;

namespace {

class Flavours : public platform::PasteboardWriting {
 public:
  explicit Flavours(std::vector<std::pair<std::string, PlistData>> flavours)
      : flavours_(std::move(flavours)) {}
  std::vector<std::string> writableTypesForPasteboard() const override {
    std::vector<std::string> types;
    for (const auto& flavour : flavours_) types.push_back(flavour.first);
    return types;
  }
  std::optional<PlistValue> pasteboardPropertyListForType(const std::string& type) const override {
    for (const auto& flavour : flavours_)
      if (flavour.first == type) return PlistValue(flavour.second);
    return std::nullopt;
  }

 private:
  std::vector<std::pair<std::string, PlistData>> flavours_;
};

using Item = std::vector<std::pair<std::string, PlistData>>;

PlistData bytes(const std::string& text) {
  return PlistData(text.begin(), text.end());
}

PlistData tiff(platform::Size size) {
  auto image = platform::Image::make(size);
  image->draw([&](platform::GraphicsContext& gc) {
    gc.setColor(platform::Color{0, 0.5, 0, 1});
    gc.fillRect({{0, 0}, size});
  });
  return bytes(*platform::tiffDataOfImage(*image));
}

// Another program copies: the pasteboard is cleared, then holds the items.
void copy(const std::vector<Item>& items) {
  auto board = platform::Pasteboard::general();
  board->clearContents();
  std::vector<std::shared_ptr<platform::PasteboardWriting>> writers;
  for (const auto& item : items) writers.push_back(std::make_shared<Flavours>(item));
  if (!writers.empty()) board->writeObjects(writers);
}

void copyText(const std::string& text) {
  copy({{{"public.utf8-plain-text", bytes(text)}}});
}

// Texts "0", "1", ... as the items of one copy.
std::vector<Item> numberedTexts(int count) {
  std::vector<Item> items;
  for (int i = 0; i < count; ++i)
    items.push_back({{"public.utf8-plain-text", bytes(std::to_string(i))}});
  return items;
}

// One tick of the poll, and the clips it took written.
void poll(ClipboardManager& manager) {
  manager.pollClipboard();
  platform::waitUntilIdle();
}

class RecordingClient : public ClipboardManagerClient {
 public:
  std::int64_t need = 50;
  std::int32_t wants = kClipTypeText | kClipTypeImage;
  std::vector<std::int32_t> added, removed;
  std::int64_t theoreticalMaximumItemsNeededInClipboardHistory() override { return need; }
  bool clipboardCubbyShouldBeRecordedInClipboardHistory(const std::shared_ptr<Cubby>& c) override {
    return (c->isText() && (wants & kClipTypeText)) || (c->isImage() && (wants & kClipTypeImage));
  }
  void clipboardDidChangeWithTypesAdded(std::int32_t types) override { added.push_back(types); }
  void clipboardHistoryChangedWithTypeRemoved(std::int32_t types) override {
    removed.push_back(types);
  }
};

class ClipboardManagerTest : public ItemTest {
 protected:
  void SetUp() override {
    ItemTest::SetUp();
    manager = quorvant->clipboardManager();
    ASSERT_TRUE(manager);
    folder = manager->clipboardHistoryFolderPath();
  }
  void TearDown() override {
    manager.reset();
    ItemTest::TearDown();
  }
  // Clip files as "extension:type", newest first.
  std::vector<std::string> clips(std::int32_t types = kClipTypeAll) {
    std::vector<std::string> out;
    for (const auto& path : manager->pathsToClipFilesOfTypes(types, 1000)) {
      auto cubby = manager->createCubbyFromClipFileAtPath(path);
      out.push_back(fs::path(path).extension().string().substr(1) + ":" +
                    (cubby ? cubby->type().value_or("?") : "unreadable"));
    }
    return out;
  }
  // A clip file written as the history writes them, dated `created`.
  std::string seed(const std::string& name, const std::string& text, double created) {
    const std::string path = folder + "/" + name;
    auto state = Cubby::initWithType("public.utf8-plain-text", bytes(text))->state();
    EXPECT_TRUE(platform::writePlistFile(path, PlistValue(state)));
    platform::setCreationDateOfItemAtPath(path, platform::Date{created});
    return path;
  }
  std::shared_ptr<ClipboardManager> manager;
  std::string folder;
};

TEST_F(ClipboardManagerTest, EachPasteboardGivesItsClipsAndMask) {
  const PlistData rtf = bytes("{\\rtf1 Rich}");
  const struct {
    const char* what;
    std::vector<Item> items;
    std::vector<std::string> clips;  // newest first
    std::vector<std::int32_t> told;
  } cases[] = {
      {"rtf and plain",
       {{{"public.utf8-plain-text", bytes("Rich")}, {"public.rtf", rtf}}},
       {"textclip:public.rtf"},
       {1}},
      {"rtfd",
       {{{"public.rtf", rtf}, {"com.apple.flat-rtfd", bytes(platform::writeFlatRTFD({}))}}},
       {"textclip:com.apple.flat-rtfd"},
       {1}},
      {"text and tiff",
       {{{"public.tiff", tiff({8, 8})}, {"public.utf8-plain-text", bytes("T")}}},
       {"textclip:public.utf8-plain-text"},
       {1}},
      {"files only", {{{"public.file-url", bytes("file:///tmp/a")}}}, {}, {}},
      {"two items",
       {{{"public.utf8-plain-text", bytes("first")}}, {{"public.png", bytes("not a png")}}},
       {"imageclip:public.png", "textclip:public.utf8-plain-text"},
       {3}},
      {"concealed",
       {{{"public.utf8-plain-text", bytes("secret")}, {"org.nspasteboard.ConcealedType", {}}}},
       {},
       {}},
      {"transient",
       {{{"org.nspasteboard.TransientType", {}}, {"public.utf8-plain-text", bytes("gone")}}},
       {},
       {}},
      {"empty data", {{{"public.utf8-plain-text", {}}}}, {"textclip:public.utf8-plain-text"}, {1}},
  };
  auto client = std::make_shared<RecordingClient>();
  manager->addClient(client);
  for (const auto& c : cases) {
    manager->removeFromClipboardHistoryAllClippingsWithTypes(kClipTypeAll);
    client->added.clear();
    copy(c.items);
    poll(*manager);
    EXPECT_EQ(clips(), c.clips) << c.what;
    EXPECT_EQ(client->added, c.told) << c.what;
  }
  manager->removeClient(client);
}

TEST_F(ClipboardManagerTest, OnlyTheClipWrittenLastIsComparedAndRemovalForgetsIt) {
  copyText("A");
  poll(*manager);
  copyText("A");
  poll(*manager);
  EXPECT_EQ(clips(kClipTypeText).size(), 1u);
  copyText("B");
  poll(*manager);
  copyText("A");
  poll(*manager);
  EXPECT_EQ(clips(kClipTypeText).size(), 3u);
  // An image in between does not make the text a new one: the last written
  // clip is the image, of another type, so the text is written again.
  copy({{{"public.png", bytes("p")}}});
  poll(*manager);
  copyText("A");
  poll(*manager);
  EXPECT_EQ(clips(kClipTypeText).size(), 4u);
  // Removing the last clip lets the same content be written again.
  ASSERT_TRUE(manager->pathToLastCapturedClipboard());
  manager->removeClipFileAtPathFromClipboardHistory(*manager->pathToLastCapturedClipboard());
  EXPECT_FALSE(manager->pathToLastCapturedClipboard());
  copyText("A");
  poll(*manager);
  EXPECT_EQ(clips(kClipTypeText).size(), 4u);
  EXPECT_EQ(clips(kClipTypeImage).size(), 1u);
}

TEST_F(ClipboardManagerTest, TheOneTimerPollsEverySecondAndASuppressedTickDoesNotLook) {
  for (int i = 0; i < 5; ++i) manager->setHistoryCaptureMode(1);
  auto timer = manager->clipboardPollTimer();
  ASSERT_TRUE(timer);
  EXPECT_EQ(timer->name(), "Clipboard Manager Pasteboard Poll");
  EXPECT_DOUBLE_EQ(timer->timeInterval(), 1.0);
  manager->setHistoryCaptureMode(1);
  EXPECT_FALSE(timer->isRunning());  // replaced, never two
  EXPECT_TRUE(manager->clipboardPollTimer()->isRunning());

  advance(1.0);  // the poll is in phase with its start
  copyText("polled");
  advance(0.99);
  EXPECT_TRUE(clips().empty());
  advance(0.02);
  EXPECT_EQ(clips().size(), 1u);

  // A change made while suppressed is taken by the first tick after.
  manager->suppressClipboardHistoryCapture();
  copyText("while suppressed");
  advance(3);
  EXPECT_EQ(clips().size(), 1u);
  manager->permitClipboardHistoryCapture();
  advance(1);
  EXPECT_EQ(clips().size(), 2u);
  // ... unless the clipboard was resynchronised first.
  manager->suppressClipboardHistoryCapture();
  copyText("own write");
  manager->synchronizeWithClipboard();
  manager->permitClipboardHistoryCapture();
  advance(2);
  EXPECT_EQ(clips().size(), 2u);

  // Mode 0 without clients polls nothing.
  manager->setHistoryCaptureMode(0);
  EXPECT_FALSE(manager->clipboardPollTimer());
}

TEST_F(ClipboardManagerTest, ModeZeroRecordsOnlyWhatAClientWants) {
  manager->setHistoryCaptureMode(0);
  auto images = std::make_shared<RecordingClient>();
  images->wants = kClipTypeImage;
  manager->addClient(images);
  ASSERT_TRUE(manager->clipboardPollTimer());
  copy({{{"public.utf8-plain-text", bytes("t")}}, {{"public.png", bytes("i")}}});
  advance(1.0);
  EXPECT_EQ(clips(), std::vector<std::string>{"imageclip:public.png"});
  EXPECT_EQ(images->added, std::vector<std::int32_t>{kClipTypeImage});
  manager->removeClient(images);
  EXPECT_FALSE(manager->clipboardPollTimer());
}

// The texts of the history's clips of a type, newest first.
std::vector<std::string> clipTexts(ClipboardManager& manager, std::int32_t types) {
  std::vector<std::string> out;
  for (const auto& path : manager.pathsToClipFilesOfTypes(types, 100000)) {
    auto cubby = manager.createCubbyFromClipFileAtPath(path);
    out.push_back(cubby && cubby->data() ? std::string(cubby->data()->begin(), cubby->data()->end())
                                         : "unreadable");
  }
  return out;
}

TEST_F(ClipboardManagerTest, AClipboardOfMoreItemsThanTheHistoryKeepsLeavesItsNewest) {
  // An older history of each type, all of it older than the copy.
  for (int i = 0; i < 30; ++i) seed("old" + std::to_string(i) + ".textclip", "old", 100 + i);
  seed("oldpicture.imageclip", "old", 50);
  auto client = std::make_shared<RecordingClient>();
  client->need = 30;
  manager->addClient(client);
  // 200 texts with a picture every 50th and a repeat next to the newest.
  std::vector<Item> items;
  std::vector<std::string> texts;
  for (int i = 0; i < 200; ++i) {
    const std::string text = "t" + std::to_string(i);
    items.push_back({{"public.utf8-plain-text", bytes(text)}});
    texts.push_back(text);
    if (i % 50 == 0) items.push_back({{"public.png", bytes("p" + std::to_string(i))}});
  }
  items.push_back({{"public.utf8-plain-text", bytes("t199")}});
  copy(items);
  manager->pollClipboard();
  platform::waitUntilIdle();
  // The newest 30 texts, in the clipboard's order; every older one is gone.
  const std::vector<std::string> newest(texts.rbegin(), texts.rbegin() + 30);
  EXPECT_EQ(clipTexts(*manager, kClipTypeText), newest);
  EXPECT_EQ(clipTexts(*manager, kClipTypeImage),
            (std::vector<std::string>{"p150", "p100", "p50", "p0", "old"}));
  EXPECT_EQ(client->added, std::vector<std::int32_t>{kClipTypeText | kClipTypeImage});
  // The clip written last is the newest, and a copy of it again is known.
  copyText("t199");
  poll(*manager);
  EXPECT_EQ(clipTexts(*manager, kClipTypeText).size(), 30u);
  EXPECT_EQ(client->added.size(), 1u);
  manager->removeClient(client);
}

// Keeps the background workers busy until it goes: what is queued
// meanwhile has not started.
class HeldWorkers {
 public:
  HeldWorkers() {
    for (int i = 0; i < 8; ++i) platform::dispatchGlobalAsync([go = go_] { go.wait(); });
  }
  ~HeldWorkers() { release(); }
  void release() {
    if (!released_) release_.set_value();
    released_ = true;
  }

 private:
  bool released_ = false;
  std::promise<void> release_;
  std::shared_future<void> go_ = release_.get_future().share();
};

// Waits for the background work without running the main queue's blocks,
// as a wait from another thread does.
void waitForTheBackground() {
  std::thread([] { platform::waitUntilIdle(); }).join();
}

// Holds each atomic write into `folder` just after its file took its name
// (where a kill would leave it) until released; `reached` is told the
// first time.
class HeldAtItsName {
 public:
  explicit HeldAtItsName(std::string folder) : folder_(std::move(folder)) {
    platform::AtomicWriteTesting::setReplaceObserver([this](const std::string& path) {
      if (path.rfind(folder_ + "/", 0) != 0) return;
      {
        std::lock_guard hold(mutex_);
        if (!reachedOnce_) reached_.set_value();
        reachedOnce_ = true;
      }
      go_.wait();
    });
  }
  ~HeldAtItsName() {
    release();
    waitForTheBackground();
    platform::AtomicWriteTesting::setReplaceObserver(nullptr);
  }
  void waitUntilReached() { reachedFuture_.wait(); }
  void release() {
    std::lock_guard hold(mutex_);
    if (!released_) release_.set_value();
    released_ = true;
  }

 private:
  std::string folder_;
  std::mutex mutex_;
  bool reachedOnce_ = false, released_ = false;
  std::promise<void> reached_, release_;
  std::future<void> reachedFuture_ = reached_.get_future();
  std::shared_future<void> go_ = release_.get_future().share();
};

TEST_F(ClipboardManagerTest, RepeatsOnOneClipboardAndAgainstTheLastClipAreWrittenOnce) {
  const struct {
    const char* what;
    std::vector<std::string> copies;  // one clipboard each, items by text
    std::vector<std::string> clips;   // newest first
  } cases[] = {
      {"a run of one", {"A A A"}, {"A"}},
      {"back again", {"A A B A"}, {"A", "B", "A"}},
      {"the oldest repeats the last clip", {"A", "A C"}, {"C", "A"}},
      {"the newest of two is the last clip", {"A B", "B B"}, {"B", "A"}},
  };
  for (const auto& c : cases) {
    manager->removeFromClipboardHistoryAllClippingsWithTypes(kClipTypeAll);
    for (const auto& copied : c.copies) {
      std::vector<Item> items;
      for (std::size_t at = 0; at < copied.size(); at += 2)
        items.push_back({{"public.utf8-plain-text", bytes(copied.substr(at, 1))}});
      copy(items);
      poll(*manager);
    }
    EXPECT_EQ(clipTexts(*manager, kClipTypeText), c.clips) << c.what;
  }
  // A repeat of a clip still on its way is known as well.
  manager->removeFromClipboardHistoryAllClippingsWithTypes(kClipTypeAll);
  {
    HeldWorkers held;
    copyText("P");
    manager->pollClipboard();
    copyText("P");
    manager->pollClipboard();
  }
  platform::waitUntilIdle();
  EXPECT_EQ(clipTexts(*manager, kClipTypeText), std::vector<std::string>{"P"});
}

TEST_F(ClipboardManagerTest, ClipsOnTheirWayAreRemovedWithTheHistoryAndFinishedOnAQuit) {
  const std::vector<Item> items = numberedTexts(20);
  copy(items);
  // Cleared before they are written: none is left behind.
  {
    HeldWorkers held;
    manager->pollClipboard();
    manager->removeFromClipboardHistoryAllClippingsWithTypes(kClipTypeText);
    EXPECT_FALSE(manager->pathToLastCapturedClipboard());
  }
  platform::waitUntilIdle();
  EXPECT_TRUE(clips().empty());
  // The last clip taken back alone: the others stay.
  copy({{{"public.utf8-plain-text", bytes("kept")}}, {{"public.utf8-plain-text", bytes("gone")}}});
  {
    HeldWorkers held;
    manager->pollClipboard();
    ASSERT_TRUE(manager->pathToLastCapturedClipboard());
    manager->removeClipFileAtPathFromDisk(*manager->pathToLastCapturedClipboard());
  }
  platform::waitUntilIdle();
  EXPECT_EQ(clipTexts(*manager, kClipTypeText), std::vector<std::string>{"kept"});

  // A manager let go (the program quits) first finishes what it took: its
  // writer is held at the first clip until the quit waits for it.
  manager->removeFromClipboardHistoryAllClippingsWithTypes(kClipTypeAll);
  auto fresh = ClipboardManager::clipboardManager();
  copy(items);
  const std::string folder = fresh->clipboardHistoryFolderPath();
  {
    HeldAtItsName writer(folder);
    ClipboardManagerTesting::setQuitWaitObserver([&] { writer.release(); });
    fresh->pollClipboard();
    fresh.reset();
    ClipboardManagerTesting::setQuitWaitObserver(nullptr);
    std::size_t clipFiles = 0;
    for (const auto& entry : fs::directory_iterator(folder))
      clipFiles += entry.path().extension() == ".textclip";
    EXPECT_EQ(clipFiles, 20u);
  }
  platform::waitUntilIdle();
}

TEST_F(ClipboardManagerTest, RemovalsAndCullsSeeClipsWhoseWriteEndsWhileTheyLook) {
  auto client = std::make_shared<RecordingClient>();
  manager->addClient(client);
  const std::vector<Item> items = numberedTexts(20);
  // "Remove All Clippings" while the writes end between what it asks of the
  // writer and what it lists.
  copy(items);
  {
    HeldWorkers held;
    manager->pollClipboard();
    ClipboardManagerTesting::setHistoryListingObserver([&] {
      held.release();
      waitForTheBackground();
    });
    manager->removeFromClipboardHistoryAllClippingsWithTypes(kClipTypeText);
    ClipboardManagerTesting::setHistoryListingObserver(nullptr);
  }
  platform::waitUntilIdle();
  EXPECT_TRUE(clips().empty());
  EXPECT_TRUE(client->added.empty()) << "told of clips that were removed";

  // A full history and a clip in place whose write has not ended: a cull
  // neither counts it nor chooses it, so an old clip does not go for a new
  // one the user then removes.
  for (int i = 0; i < 30; ++i) seed("S" + std::to_string(100 + i) + ".textclip", "s", 100 + i);
  client->need = 30;
  manager->maintainMaximumHistoryCountPerClipType();
  copyText("new");
  {
    HeldAtItsName writer(folder);
    manager->pollClipboard();
    writer.waitUntilReached();
    manager->cullClipboardHistory();
    ASSERT_TRUE(manager->pathToLastCapturedClipboard());
    manager->removeClipFileAtPathFromDisk(*manager->pathToLastCapturedClipboard());
  }
  platform::waitUntilIdle();
  EXPECT_EQ(clipTexts(*manager, kClipTypeText), std::vector<std::string>(30, "s"));
  EXPECT_TRUE(fs::exists(folder + "/S100.textclip"));
  EXPECT_TRUE(client->added.empty());
  manager->removeClient(client);
}

TEST_F(ClipboardManagerTest, ClipsAreDatedApartAsStoredInTheOrderCopiedWhateverTheClock) {
  // Clock times of today at which a microsecond added to a date rounds onto
  // its neighbour's stored microsecond; in rising order, as a clock goes.
  const double times[] = {1767603600.0000036, 1781234567.8900045, 1797500000.0000045,
                          1800000000.2500036};
  for (const double time : times) {
    SCOPED_TRACE(std::to_string(time));
    manager->removeFromClipboardHistoryAllClippingsWithTypes(kClipTypeAll);
    platform::manualClock()->setSecondsSince1970(time);
    // Two copies of three at one clock time.
    for (const char* prefix : {"a", "b"}) {
      std::vector<Item> items;
      for (int i = 1; i <= 3; ++i)
        items.push_back({{"public.utf8-plain-text", bytes(prefix + std::to_string(i))}});
      copy(items);
      poll(*manager);
    }
    EXPECT_EQ(clipTexts(*manager, kClipTypeText),
              (std::vector<std::string>{"b3", "b2", "b1", "a3", "a2", "a1"}));
    // As stored: a microsecond apart, newest first.
    const auto paths = manager->pathsToClipFilesOfTypes(kClipTypeText, 10);
    const auto dates = platform::recordedCreationDatesOfItemsAtPaths(paths);
    ASSERT_EQ(dates.size(), 6u);
    ASSERT_TRUE(dates.front());
    const auto newest = std::llround(dates.front()->secondsSince1970 * 1e6);
    EXPECT_GE(newest, std::llround(time * 1e6));
    for (std::size_t i = 0; i < dates.size(); ++i) {
      ASSERT_TRUE(dates[i]);
      EXPECT_EQ(std::llround(dates[i]->secondsSince1970 * 1e6), newest - static_cast<long long>(i))
          << i;
    }
  }
}

TEST_F(ClipboardManagerTest, AClipHasItsDateWhenItTakesItsNameAndAnUndatedOneIsTheOldest) {
  // Where a kill would leave a clip, it has its date already.
  std::vector<std::string> undated;
  std::mutex undatedMutex;
  platform::AtomicWriteTesting::setReplaceObserver([&](const std::string& path) {
    if (path.rfind(folder + "/", 0) != 0) return;
    if (!platform::recordedCreationDatesOfItemsAtPaths({path}).front()) {
      std::lock_guard hold(undatedMutex);
      undated.push_back(path);
    }
  });
  copy({{{"public.utf8-plain-text", bytes("one")}}, {{"public.utf8-plain-text", bytes("two")}}});
  poll(*manager);
  platform::AtomicWriteTesting::setReplaceObserver(nullptr);
  EXPECT_TRUE(undated.empty()) << undated.front();

  // A clip left without a date (by an older version), born after every clip
  // of the history: at the next start it lists last and stays so.
  auto state = Cubby::initWithType("public.utf8-plain-text", bytes("undated"))->state();
  ASSERT_TRUE(platform::writePlistFile(folder + "/U.textclip", PlistValue(state)));
  auto fresh = ClipboardManager::clipboardManager();
  EXPECT_EQ(clipTexts(*fresh, kClipTypeText), (std::vector<std::string>{"two", "one", "undated"}));
  copyText("three");
  poll(*fresh);
  EXPECT_EQ(clipTexts(*fresh, kClipTypeText),
            (std::vector<std::string>{"three", "two", "one", "undated"}));
}

TEST_F(ClipboardManagerTest, WhatIsThereAtStartIsNotRecorded) {
  copyText("from before");
  auto fresh = ClipboardManager::clipboardManager();
  poll(*fresh);
  EXPECT_TRUE(fresh->pathsToClipFilesOfTypes(kClipTypeAll, 10).empty());
}

TEST_F(ClipboardManagerTest, CullsKeepThirtyOfEachTypeOldestFirstOrWhatClientsNeed) {
  // 31 text clips (ages 1..31) and 2 images.
  for (int i = 1; i <= 31; ++i)
    seed("T" + std::to_string(100 + i) + ".textclip", "t" + std::to_string(i), 1000 + i);
  seed("I1.imageclip", "i", 1);
  seed("I2.imageclip", "i", 2);
  copyText("newest");
  poll(*manager);
  EXPECT_EQ(clips(kClipTypeText).size(), 30u);
  EXPECT_FALSE(fs::exists(folder + "/T101.textclip"));
  EXPECT_FALSE(fs::exists(folder + "/T102.textclip"));
  EXPECT_TRUE(fs::exists(folder + "/T103.textclip"));
  EXPECT_EQ(clips(kClipTypeImage).size(), 2u);

  auto client = std::make_shared<RecordingClient>();
  client->need = 50;
  manager->addClient(client);
  EXPECT_EQ(manager->maximumHistoryCountPerClipType(), 50);
  for (int i = 0; i < 25; ++i) {
    copyText("more " + std::to_string(i));
    poll(*manager);
  }
  EXPECT_EQ(clips(kClipTypeText).size(), 50u);
  manager->removeClient(client);
  EXPECT_EQ(manager->maximumHistoryCountPerClipType(), 30);
  EXPECT_EQ(clips(kClipTypeText).size(), 50u);  // the limit takes effect at the next capture
  copyText("after");
  poll(*manager);
  EXPECT_EQ(clips(kClipTypeText).size(), 30u);
  EXPECT_EQ(manager->pathsToClipFilesOfTypes(kClipTypeText, 1).size(), 1u);
  // The newest stays first.
  EXPECT_EQ(manager
                ->createCubbyFromClipFileAtPath(
                    manager->pathsToClipFilesOfTypes(kClipTypeText, 1).front())
                ->data(),
            bytes("after"));
}

TEST_F(ClipboardManagerTest, OneCullLeavesNoTypeOverItsLimit) {
  // A history left far over its limit (an older version, a run killed while
  // it wrote) is brought down at once, the newest kept.
  for (int i = 0; i < 250; ++i) seed("X" + std::to_string(1000 + i) + ".textclip", "x", 100 + i);
  manager->cullClipboardHistory();
  platform::waitUntilIdle();
  const auto left = manager->pathsToClipFilesOfTypes(kClipTypeText, 1000);
  ASSERT_EQ(left.size(), 30u);
  EXPECT_EQ(fs::path(left.back()).filename(), "X1220.textclip");
}

TEST_F(ClipboardManagerTest, TiesGoToTheLaterListedAndUndatedFilesStay) {
  for (int i = 1; i <= 29; ++i) seed("M" + std::to_string(100 + i) + ".textclip", "m", 5000 + i);
  seed("A.textclip", "a", 10);
  seed("B.textclip", "b", 10);
  // A link to nothing: counted, but it has no date to choose it by.
  ASSERT_EQ(::symlink("/nonexistent/clip", (folder + "/0.textclip").c_str()), 0);
  // Another extension is not the history's.
  std::ofstream(folder + "/notes.txt") << "kept";
  manager->cullClipboardHistory();
  platform::waitUntilIdle();
  // 32 counted, limit 30: B (later listed of the tie) goes, then A.
  EXPECT_FALSE(fs::exists(folder + "/B.textclip"));
  EXPECT_FALSE(fs::exists(folder + "/A.textclip"));
  EXPECT_TRUE(fs::is_symlink(folder + "/0.textclip"));
  EXPECT_TRUE(fs::exists(folder + "/notes.txt"));

  // 30 left; one more over the limit with a tie: the later listed goes.
  fs::remove(folder + "/M129.textclip");
  seed("C.textclip", "c", 20);
  seed("D.textclip", "d", 20);
  manager->cullClipboardHistory();
  platform::waitUntilIdle();
  EXPECT_TRUE(fs::exists(folder + "/C.textclip"));
  EXPECT_FALSE(fs::exists(folder + "/D.textclip"));
  EXPECT_TRUE(fs::exists(folder + "/M101.textclip"));
}

TEST_F(ClipboardManagerTest, ListingIsNewestFirstAcrossTypesAndBounded) {
  seed("old.textclip", "o", 100);
  seed("mid.imageclip", "m", 200);
  seed("new.textclip", "n", 300);
  seed("other.unknownclip", "u", 400);
  seed("skip.clip", "s", 500);
  auto names = [&](std::int32_t types, std::size_t maximum) {
    std::vector<std::string> out;
    for (const auto& path : manager->pathsToClipFilesOfTypes(types, maximum))
      out.push_back(fs::path(path).filename().string());
    return out;
  };
  EXPECT_EQ(names(3, 25),
            (std::vector<std::string>{"new.textclip", "mid.imageclip", "old.textclip"}));
  EXPECT_EQ(names(3, 2), (std::vector<std::string>{"new.textclip", "mid.imageclip"}));
  EXPECT_EQ(names(kClipTypeAll, 25).front(), "other.unknownclip");
  EXPECT_EQ(names(kClipTypeImage, 25), std::vector<std::string>{"mid.imageclip"});
  EXPECT_EQ(ClipboardManager::clipTypeFromFilePath("/x/a.textclip"), 1);
  EXPECT_EQ(ClipboardManager::clipTypeFromFilePath("/x/a.imageclip"), 2);
  EXPECT_EQ(ClipboardManager::clipTypeFromFilePath("/x/a.clip"), 4);
}

TEST_F(ClipboardManagerTest, RemovalsTellEveryClientEvenWhenNothingWent) {
  auto client = std::make_shared<RecordingClient>();
  manager->addClient(client);
  const std::string text = seed("a.textclip", "a", 1);
  seed("b.imageclip", "b", 2);
  manager->removeFromClipboardHistoryAllClippingsWithTypes(kClipTypeImage);
  EXPECT_TRUE(fs::exists(text));
  EXPECT_FALSE(fs::exists(folder + "/b.imageclip"));
  manager->removeFromClipboardHistoryAllClippingsWithTypes(kClipTypeImage);
  manager->removeClipFileAtPathFromClipboardHistory(text);
  EXPECT_FALSE(fs::exists(text));
  EXPECT_EQ(client->removed, (std::vector<std::int32_t>{2, 2, 1}));
  manager->removeClient(client);
}

TEST_F(ClipboardManagerTest, ClipsArePrivateAndLargeOnesReadBack) {
  struct stat st {};
  ASSERT_EQ(::stat(folder.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // 10 MB: more than a settings file may be, still read back whole.
  const std::string large(10u << 20, 'x');
  copyText(large);
  poll(*manager);
  auto paths = manager->pathsToClipFilesOfTypes(kClipTypeText, 10);
  ASSERT_EQ(paths.size(), 1u);
  ASSERT_EQ(::stat(paths[0].c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  auto cubby = manager->createCubbyFromClipFileAtPath(paths[0]);
  ASSERT_TRUE(cubby && cubby->data());
  EXPECT_EQ(cubby->data()->size(), large.size());
  // The same large text again is known as the same.
  copyText(large);
  poll(*manager);
  EXPECT_EQ(manager->pathsToClipFilesOfTypes(kClipTypeText, 10).size(), 1u);
}

TEST_F(ClipboardManagerTest, PayloadsOverTheLimitAreLoggedNotRecorded) {
  std::vector<std::string> lines;
  const int token = platform::addLogObserver(
      [&](platform::LogLevel, const std::string& line) { lines.push_back(line); });
  auto client = std::make_shared<RecordingClient>();
  manager->addClient(client);
  copy({{{"public.png", PlistData(kMaximumClipPayloadBytes + 1, 0)}}});
  poll(*manager);
  platform::removeLogObserver(token);
  EXPECT_TRUE(clips().empty());
  EXPECT_TRUE(client->added.empty());
  bool logged = false;
  for (const auto& line : lines) logged = logged || line.find("too large") != std::string::npos;
  EXPECT_TRUE(logged);
  manager->removeClient(client);
}

TEST_F(ClipboardManagerTest, OnlyRegularClipFilesDirectlyInTheFolderAreReadOrDeleted) {
  const std::string inside = seed("ok.textclip", "fine", 1);
  EXPECT_TRUE(manager->createCubbyFromClipFileAtPath(inside));
  const std::string outside = makeFile("elsewhere.textclip", "x");
  ASSERT_TRUE(platform::writePlistFile(
      outside, PlistValue(Cubby::initWithType("public.utf8-plain-text", bytes("x"))->state())));
  fs::create_directories(folder + "/sub");
  const std::string nested = folder + "/sub/n.textclip";
  fs::copy_file(inside, nested);
  const std::string wrongExtension = folder + "/ok.plist";
  fs::copy_file(inside, wrongExtension);
  const std::string link = folder + "/link.textclip";
  ASSERT_EQ(::symlink(outside.c_str(), link.c_str()), 0);
  const std::string dotted = folder + "/../Clipboard History/ok.textclip";
  for (const auto& path : {outside, nested, wrongExtension, link, dotted, folder + "/"}) {
    EXPECT_FALSE(manager->createCubbyFromClipFileAtPath(path)) << path;
    manager->removeClipFileAtPathFromDisk(path);
  }
  for (const auto& path : {outside, nested, wrongExtension, inside})
    EXPECT_TRUE(fs::exists(path)) << path;
  EXPECT_TRUE(fs::is_symlink(link));
  // The history lists neither the link nor a folder named like a clip.
  fs::create_directories(folder + "/folder.textclip");
  EXPECT_EQ(manager->pathsToClipFilesOfTypes(kClipTypeAll, 100), std::vector<std::string>{inside});
  // Damaged or empty files give no payload.
  std::ofstream(folder + "/bad.textclip") << "not a plist";
  ASSERT_TRUE(platform::writePlistFile(folder + "/empty.textclip",
                                       PlistValue(platform::PlistDictionary{})));
  EXPECT_FALSE(manager->createCubbyFromClipFileAtPath(folder + "/bad.textclip"));
  EXPECT_FALSE(manager->createCubbyFromClipFileAtPath(folder + "/empty.textclip"));
}

TEST_F(ClipboardManagerTest, IconsAreDrawnOnceAndTheCacheIsBounded) {
  const std::string text = seed("t.textclip", "Some text", 1);
  copy({{{"public.tiff", tiff({300, 100})}}});
  poll(*manager);
  const std::string image = manager->pathsToClipFilesOfTypes(kClipTypeImage, 1).front();
  auto textIcon = manager->iconImageForClipFileAtPath(text);
  auto imageIcon = manager->iconImageForClipFileAtPath(image);
  ASSERT_TRUE(textIcon && imageIcon);
  EXPECT_EQ(textIcon->size(), (platform::Size{128, 128}));
  EXPECT_EQ(imageIcon->size(), (platform::Size{128, 128}));
  EXPECT_EQ(manager->iconImageForClipFileAtPath(text), textIcon);  // from the cache
  // The picture, 112 wide, centred: green in the middle, clear at the sides.
  const platform::Color middle = imageIcon->colorAt({64, 64});
  EXPECT_NEAR(middle.green, 0.5, 0.01);
  EXPECT_NEAR(middle.red, 0, 0.01);
  EXPECT_NEAR(middle.alpha, 1, 0.01);
  EXPECT_LT(imageIcon->colorAt({3, 64}).alpha, 0.05);  // at most the shadow
  // The text is drawn over the clipping page: not the page alone.
  auto page = platform::Bundle::main().imageNamed("TextClippingIcon");
  EXPECT_FALSE(textIcon->hasSamePixelsAs(*page));
  // An unreadable text clip is the page alone; an unreadable image an empty icon.
  std::ofstream(folder + "/bad.textclip") << "x";
  std::ofstream(folder + "/bad.imageclip") << "x";
  EXPECT_TRUE(
      manager->iconImageForClipFileAtPath(folder + "/bad.textclip")->hasSamePixelsAs(*page));
  auto empty = manager->iconImageForClipFileAtPath(folder + "/bad.imageclip");
  EXPECT_EQ(empty->size(), (platform::Size{128, 128}));
  EXPECT_EQ(empty->colorAt({64, 64}).alpha, 0);
  EXPECT_FALSE(manager->iconImageForClipFileAtPath(folder + "/x.unknownclip"));

  for (int i = 0; i < 120; ++i)
    manager->iconImageForClipFileAtPath(folder + "/bad.textclip" + std::to_string(i));
  EXPECT_EQ(manager->metaDataCacheCount(), 4u);  // other extensions draw nothing
  for (int i = 0; i < 120; ++i)
    manager->iconImageForClipFileAtPath(folder + "/n" + std::to_string(i) + ".textclip");
  EXPECT_EQ(manager->metaDataCacheCount(), kMaximumMetaDataCacheCount + 1);
  // Full, the icon used longest ago makes room: the ones rows use now stay.
  EXPECT_FALSE(manager->cachedIconForClipFileAtPath(text));
  EXPECT_TRUE(manager->cachedIconForClipFileAtPath(folder + "/n19.textclip"));
  const std::string newest = folder + "/n119.textclip";
  ASSERT_TRUE(manager->cachedIconForClipFileAtPath(newest));
  manager->removeClipFileAtPathFromDisk(newest);
  EXPECT_FALSE(manager->cachedIconForClipFileAtPath(newest));
  EXPECT_EQ(manager->metaDataCacheCount(), kMaximumMetaDataCacheCount);
}

TEST_F(ClipboardManagerTest, TheUsersClipboardComesBackAsItWasWithItsMarks) {
  auto board = platform::Pasteboard::general();
  // An empty clipboard stays empty, and the restore is not recorded.
  board->clearContents();
  manager->saveClipboardContents();
  copyText("pasted clip");
  manager->restoreClipboardContents();
  EXPECT_TRUE(board->pasteboardItems().empty());
  poll(*manager);
  EXPECT_TRUE(clips().empty());

  copy({{{"public.utf8-plain-text", bytes("pw")}, {"org.nspasteboard.ConcealedType", {}}},
        {{"public.png", bytes("p")}, {"public.file-url", bytes("file:///x")}},
        {{"public.file-url", bytes("file:///only")}}});
  manager->synchronizeWithClipboard();
  manager->saveClipboardContents();
  EXPECT_EQ(manager->savedClipboardContents().size(), 2u);
  copyText("other");
  manager->restoreClipboardContents();
  auto items = board->pasteboardItems();
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0]->types(),
            (std::vector<std::string>{"public.utf8-plain-text", "org.nspasteboard.ConcealedType"}));
  EXPECT_EQ(items[1]->types(), std::vector<std::string>{"public.png"});
  manager->restoreClipboardContents();  // twice gives the same
  EXPECT_EQ(board->pasteboardItems().size(), 2u);
  poll(*manager);
  EXPECT_TRUE(clips().empty());
}

}  // namespace

namespace {

class ClipboardStartTest : public ClipboardManagerTest {
 protected:
  void SetUp() override {
    ClipboardManagerTest::SetUp();
    advance(kStartUpCullDelay);  // the controller's own start is behind us
  }
  std::string put(const std::string& name, const std::string& contents) {
    const std::string path = folder + "/" + name;
    std::ofstream(path, std::ios::binary) << contents;
    return path;
  }
  static std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  static void makeOld(const std::string& path) {
    const timespec times[2] = {{::time(nullptr) - 120, 0}, {::time(nullptr) - 120, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
  }
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const auto& entry : fs::directory_iterator(folder))
      out.push_back(entry.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  }
};

// Empty clips and unfinished writes go; clips that do not read (cut short,
// garbage, of the wrong kind, larger than any clip is written) are kept aside
// as NAME.damaged, as every store's are, and are neither clips nor foreign after.
TEST_F(ClipboardStartTest, EmptyAndUnfinishedClipsGoDamagedOnesAreKeptAsideAndNothingElse) {
  const std::string good = seed("G.textclip", "kept", 10);
  std::string whole;
  {
    std::ifstream in(good, std::ios::binary);
    whole.assign(std::istreambuf_iterator<char>(in), {});
  }
  // A clip save killed half way, as older versions could leave one.
  put("T.imageclip", whole.substr(0, whole.size() / 2));
  put("E.textclip", "");
  put("X.unknownclip", "not a property list");
  put("W.textclip",
      "<?xml version=\"1.0\"?><plist version=\"1.0\"><array><string>x</string></array></plist>");
  // Sparse: 200 MB that take no disk and are never read.
  put("H.imageclip", "x");
  fs::resize_file(folder + "/H.imageclip", 200u << 20);
  const std::string mine = std::to_string(::getpid());
  // Temporaries of clip writes: a dead writer's, an old one, a live one.
  put(".A.textclip.tmp-99999999-1-0123abcd", whole);
  const std::string old = put(".B.imageclip.tmp-" + mine + "-7-0123abcd", whole);
  makeOld(old);
  put(".C.textclip.tmp-" + mine + "-8-0123abcd", whole);
  // Not ours: other names, a temporary of another file, links and folders.
  put("notes.txt", "");
  put(".notes.txt.tmp-99999999-1-0123abcd", "");
  put(".D.textclip.tmp-x", "");
  ASSERT_EQ(::symlink("/nonexistent", (folder + "/L.textclip").c_str()), 0);
  fs::create_directory(folder + "/F.imageclip");

  auto client = std::make_shared<RecordingClient>();
  std::vector<std::string> lines;
  const int token = platform::addLogObserver(
      [&](platform::LogLevel, const std::string& line) { lines.push_back(line); });
  auto fresh = ClipboardManager::clipboardManager();
  // What is left out is named once; temporaries are not.
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& line) {
                            return line.find(
                                       "Clipboard history: left out 3 entries that are not "
                                       "clips: F.imageclip, L.textclip, notes.txt") !=
                                   std::string::npos;
                          }),
            1);
  fresh->addClient(client);
  // The empty clip and the abandoned temporaries go at once...
  EXPECT_FALSE(fs::exists(folder + "/E.textclip"));
  EXPECT_TRUE(fs::exists(folder + "/T.imageclip"));
  // ... those that do not read once they have been read aside.
  platform::waitUntilIdle();
  advance(0.1);
  platform::removeLogObserver(token);
  const std::vector<std::string> expected{".C.textclip.tmp-" + mine + "-8-0123abcd",
                                          ".D.textclip.tmp-x",
                                          ".notes.txt.tmp-99999999-1-0123abcd",
                                          "F.imageclip",
                                          "G.textclip",
                                          "H.imageclip.damaged",
                                          "L.textclip",
                                          "T.imageclip.damaged",
                                          "W.textclip.damaged",
                                          "X.unknownclip.damaged",
                                          "notes.txt"};
  EXPECT_EQ(names(), expected);
  EXPECT_EQ(fs::file_size(folder + "/H.imageclip.damaged"), 200u << 20);
  EXPECT_EQ(readFile(folder + "/X.unknownclip.damaged"), "not a property list");
  EXPECT_EQ(readFile(folder + "/T.imageclip.damaged"), whole.substr(0, whole.size() / 2));
  for (const char* name : {"H.imageclip", "T.imageclip", "W.textclip", "X.unknownclip"})
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [&](const std::string& line) {
                              const std::string path = folder + "/" + name;
                              return line.find("The damaged clip file " + path + " was kept as " +
                                               path + ".damaged") != std::string::npos;
                            }),
              1)
        << name;
  EXPECT_EQ(client->removed,
            std::vector<std::int32_t>{kClipTypeText | kClipTypeImage | kClipTypeUnknown});
  ASSERT_TRUE(fresh->createCubbyFromClipFileAtPath(good));
  fresh->removeClient(client);

  // Kept aside, they are no clips: not listed, not counted, not read again.
  for (const auto& listed :
       fresh->pathsToClipFilesOfTypes(kClipTypeText | kClipTypeImage | kClipTypeUnknown, 100))
    EXPECT_EQ(listed.find(".damaged"), std::string::npos) << listed;
  lines.clear();
  const int again = platform::addLogObserver(
      [&](platform::LogLevel, const std::string& line) { lines.push_back(line); });
  fresh.reset();
  auto next = ClipboardManager::clipboardManager();
  platform::waitUntilIdle();
  advance(0.1);
  platform::removeLogObserver(again);
  EXPECT_EQ(names(), expected);
  for (const auto& line : lines) EXPECT_EQ(line.find("damaged"), std::string::npos) << line;
}

TEST_F(ClipboardStartTest, ClipsAreWrittenWholeWithNothingLeftBeside) {
  manager->setHistoryCaptureMode(1);
  copyText("first");
  poll(*manager);
  copy({{{"public.png", bytes("p")}}});
  poll(*manager);
  const auto files = names();
  ASSERT_EQ(files.size(), 2u);
  for (const auto& name : files) {
    EXPECT_NE(name.front(), '.') << name;
    EXPECT_TRUE(manager->createCubbyFromClipFileAtPath(folder + "/" + name)) << name;
  }
}

TEST_F(ClipboardStartTest, TheFirstCullWaitsForTheRowsAndKeepsWhatTheNeediestWants) {
  const struct {
    const char* what;
    std::int64_t need;  // 0: no client
    std::size_t kept;
  } cases[] = {
      {"a row that shows a thousand", 1000, 60},
      {"a row of the largest menu choice", 50, 50},
      {"no row", 0, 30},
  };
  for (const auto& c : cases) {
    for (int i = 1; i <= 60; ++i) seed("T" + std::to_string(100 + i) + ".textclip", "t", 1000 + i);
    for (int i = 1; i <= 31; ++i) seed("I" + std::to_string(100 + i) + ".imageclip", "i", 1000 + i);
    auto fresh = ClipboardManager::clipboardManager();
    // The panel's rows are made a moment after start.
    advance(0.01);
    auto client = std::make_shared<RecordingClient>();
    client->need = c.need;
    if (c.need) fresh->addClient(client);
    EXPECT_EQ(clips(kClipTypeText).size(), 60u) << c.what << ": not before the rows are made";
    advance(kStartUpCullDelay);
    EXPECT_EQ(clips(kClipTypeText).size(), c.kept) << c.what;
    EXPECT_EQ(clips(kClipTypeImage).size(), c.kept < 31 ? c.kept : 31u) << c.what;
    // The oldest went first.
    EXPECT_EQ(fs::exists(folder + "/T101.textclip"), c.kept == 60) << c.what;
    EXPECT_TRUE(fs::exists(folder + "/T160.textclip")) << c.what;
    if (c.need) fresh->removeClient(client);
  }
  EXPECT_DOUBLE_EQ(kStartUpCullDelay, 1.0);
}

TEST_F(ClipboardStartTest, OverlappingPastesRestoreTheFirstSavedClipboardOnceAfterTheLast) {
  auto board = platform::Pasteboard::general();
  copyText("the user's");
  manager->saveClipboardContents();
  copyText("first paste");
  manager->saveClipboardContents();  // before the first paste's restore
  copyText("second paste");
  manager->restoreClipboardContents();
  EXPECT_EQ(board->stringForType("public.utf8-plain-text"), "second paste")
      << "the second paste is still going on";
  manager->restoreClipboardContents();
  EXPECT_EQ(board->stringForType("public.utf8-plain-text"), "the user's");
  // Over: the next paste saves anew.
  copyText("copied later");
  manager->saveClipboardContents();
  copyText("third paste");
  manager->restoreClipboardContents();
  EXPECT_EQ(board->stringForType("public.utf8-plain-text"), "copied later");
}

}  // namespace

}  // namespace clipboard_manager_tests
