/*
 * Drives FolderMonitor against a real folder tree under the fixture's home, with time moved only
 * by the test through advance, settleFor and run loop calls, so delivery times can be compared
 * exactly. Each test lays out files and folders, starts a monitor through the fixture, changes the
 * tree, then calls settleFor, which reads what the kernel queued for every monitor before time
 * moves on. The Recorder delegate then shows what arrived and when. The checks cover the default
 * quarter-second latency, coalescing, recursive watching under a folder cap, links, unreadable
 * folders, overflow and unmount flags, run loop modes, stop and restart, and delegates or monitors
 * freed during delivery.
 */
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/FolderMonitor.h"
#include "platform/RunLoop.h"
#include "platform/testing/FolderMonitorTesting.h"
#include "support/TestEnvironment.h"

namespace folder_monitor_tests {

using namespace platform;
namespace fs = std::filesystem;

namespace {

// Delegate that keeps every batch together with the clock time it arrived, so tests can count
// batches and compare times exactly; onDelivery lets a test act from inside the callback.
struct Recorder : FolderMonitorDelegate {
  // One entry per callback in arrival order; times is kept parallel to it, index for index.
  std::vector<std::vector<FolderEvent>> deliveries;
  std::vector<double> times;
  std::function<void()> onDelivery;
  void folderMonitorDidReceiveEvents(const std::vector<FolderEvent>& events) override {
    deliveries.push_back(events);
    // Uses the platform clock, so the recorded times share the timeline that advance and now
    // control.
    times.push_back(platform::clock().now());
    // Runs after recording, so a hook that frees the monitor still leaves this batch counted.
    if (onDelivery) onDelivery();
  }
  // Checks every event of every batch for an exact match on the full path string.
  bool sawPath(const std::string& path) const {
    for (auto& d : deliveries)
      for (auto& e : d)
        if (e.path == path) return true;
    return false;
  }
};

// The temporary stream is flushed and closed at the end of the statement, so the file change is
// complete before the next line runs.
void write(const std::string& path, const std::string& text = "x") {
  std::ofstream(path) << text;
}

class FolderMonitorTest : public QuorvantTest {
 protected:
  // Watched and Outside are siblings under home, so a folder renamed into Outside leaves the
  // watched tree.
  void SetUp() override {
    QuorvantTest::SetUp();
    root = home + "/Watched";
    outside = home + "/Outside";
    fs::create_directories(root);
    fs::create_directories(outside);
    // Each test starts with a fresh recorder; tests that need another one mid-test replace it
    // before starting a new monitor.
    recorder = std::make_shared<Recorder>();
  }
  void TearDown() override {
    // The monitor is freed before the base teardown runs, so it stops watching first.
    monitor.reset();
    QuorvantTest::TearDown();
  }
  // Replacing monitor frees any earlier one; the new monitor watches root with the default latency
  // and the given folder cap, and the returned reference lasts until monitor is reset or replaced.
  FolderMonitor& startMonitor(std::size_t maximumFolders = FolderMonitor::kDefaultMaximumFolders) {
    monitor = std::make_unique<FolderMonitor>(root, FolderMonitor::kDefaultLatency, maximumFolders);
    monitor->setDelegate(recorder);
    EXPECT_TRUE(monitor->start());
    return *monitor;
  }
  // What the kernel queued is read, then time passes.
  void settleFor(double seconds) {
    // Events are read at the current time, so their latency window starts here; advance then makes
    // any delivery that falls due within the given seconds.
    FolderMonitor::drainAll();
    advance(seconds);
  }
  // Returned as an ordered vector, so the checks below also pin down the order in which the
  // monitor keeps its folders.
  std::vector<std::string> watched() { return FolderMonitorTesting::watchedFolders(*monitor); }

  std::string root, outside;
  std::shared_ptr<Recorder> recorder;
  std::unique_ptr<FolderMonitor> monitor;
};

// The recorder must stay empty until 0.25 s after the change and then hold exactly one batch.
// Example: a change at start is read at once, nothing has arrived at start + 0.24, one batch
// arrives during the next 0.02 step, stamped start + 0.25.
TEST_F(FolderMonitorTest, EachKindOfChangeIsDeliveredOnceAfterTheLatency) {
  struct Case {
    const char* name;
    // Runs while no monitor exists, so making the file being changed is never reported.
    std::function<void(const std::string&)> prepare;  // before the monitor starts
    std::function<void(const std::string&)> change;
    const char* expectedPath;
  };
  // The rename case expects the new name, and the tag case only sets an extended attribute, which
  // must still count as a change.
  const std::vector<Case> cases = {
      {"create", [](auto&) {}, [](auto& r) { write(r + "/new.txt"); }, "/new.txt"},
      {"delete", [](auto& r) { write(r + "/old.txt"); },
       [](auto& r) { fs::remove(r + "/old.txt"); }, "/old.txt"},
      {"rename", [](auto& r) { write(r + "/a.txt"); },
       [](auto& r) { fs::rename(r + "/a.txt", r + "/b.txt"); }, "/b.txt"},
      {"modify", [](auto& r) { write(r + "/m.txt"); },
       [](auto& r) { std::ofstream(r + "/m.txt", std::ios::app) << "more"; }, "/m.txt"},
      {"new folder", [](auto&) {}, [](auto& r) { fs::create_directory(r + "/Sub"); }, "/Sub"},
      {"tag", [](auto& r) { write(r + "/t.txt"); },
       [](auto& r) { setxattr((r + "/t.txt").c_str(), "user.xdg.tags", "Red", 3, 0); }, "/t.txt"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The previous case's monitor was already reset, so rebuilding root is never seen.
    fs::remove_all(root);
    fs::create_directories(root);
    c.prepare(root);
    recorder = std::make_shared<Recorder>();
    startMonitor();
    const double start = now();
    c.change(root);
    settleFor(0.24);
    // 0.24 s is just short of the latency, so no batch may have arrived yet.
    EXPECT_TRUE(recorder->deliveries.empty());
    advance(0.02);
    ASSERT_EQ(recorder->deliveries.size(), 1u);
    // Exact equality holds because the clock moves only in the steps taken here.
    EXPECT_DOUBLE_EQ(recorder->times[0], start + 0.25);
    for (auto& e : recorder->deliveries[0]) EXPECT_EQ(e.flags, kFolderEventChange) << e.path;
    EXPECT_TRUE(recorder->sawPath(root + c.expectedPath));
    // Five more quiet seconds must not repeat the batch.
    advance(5);
    EXPECT_EQ(recorder->deliveries.size(), 1u);
    // Freeing the monitor here stops its watching before the next case removes root.
    monitor.reset();
  }
}

// Opening and reading a file and listing the whole tree must bring no batch within a full second.
TEST_F(FolderMonitorTest, ReadingAndListingTheFolderIsNoChange) {
  write(root + "/a.txt", "contents");
  fs::create_directory(root + "/Sub");
  startMonitor();
  std::string text;
  std::ifstream(root + "/a.txt") >> text;
  for (auto& entry : fs::recursive_directory_iterator(root)) (void)entry;
  settleFor(1);
  EXPECT_TRUE(recorder->deliveries.empty());
}

// Trace: writes 1 and 2 are read at 0, write 3 at 0.2, still inside the window that closes at
// 0.25, so one batch holds all three. Write 4 is read at 0.3 and opens a new window that closes at
// 0.55.
TEST_F(FolderMonitorTest, EventsWithinTheLatencyAreCoalescedIntoOneDelivery) {
  startMonitor();
  write(root + "/1");
  write(root + "/2");
  settleFor(0.2);
  write(root + "/3");  // still inside the first event's window
  settleFor(0.1);
  ASSERT_EQ(recorder->deliveries.size(), 1u);
  EXPECT_DOUBLE_EQ(recorder->times[0], 0.25);
  for (auto name : {"/1", "/2", "/3"}) EXPECT_TRUE(recorder->sawPath(root + name)) << name;

  // A later change opens a window of its own.
  write(root + "/4");
  settleFor(0.3);
  ASSERT_EQ(recorder->deliveries.size(), 2u);
  EXPECT_DOUBLE_EQ(recorder->times[1], 0.55);
  // The second batch holds only the fourth file; nothing from the first window spills into it.
  for (auto& e : recorder->deliveries[1]) EXPECT_EQ(e.path, root + "/4");
}

TEST_F(FolderMonitorTest, SubfoldersAreWatchedWhereverTheyAppear) {
  fs::create_directories(root + "/Old/Deep/Deeper");
  startMonitor();
  // Starting walks every existing level, so the deepest folder is watched from the outset.
  EXPECT_EQ(watched(), (std::vector<std::string>{root, root + "/Old", root + "/Old/Deep",
                                                 root + "/Old/Deep/Deeper"}));

  write(root + "/Old/Deep/Deeper/f");
  settleFor(0.3);
  EXPECT_TRUE(recorder->sawPath(root + "/Old/Deep/Deeper/f"));

  // A new folder, then a file in it; a whole new branch at once.
  fs::create_directory(root + "/New");
  // Settling lets the monitor see New and add its watch before a file is written inside it.
  settleFor(0.3);
  write(root + "/New/g");
  // The whole branch appears at once, so A and B already exist when the monitor first sees Branch
  // and must be found by walking it.
  fs::create_directories(root + "/Branch/A/B");
  settleFor(0.3);
  write(root + "/Branch/A/B/h");
  settleFor(0.3);
  EXPECT_TRUE(recorder->sawPath(root + "/New/g"));
  EXPECT_TRUE(recorder->sawPath(root + "/Branch/A/B/h"));

  // Renamed within the tree: events carry the new path.
  fs::rename(root + "/Old", root + "/Renamed");
  settleFor(0.3);
  write(root + "/Renamed/Deep/i");
  settleFor(0.3);
  EXPECT_TRUE(recorder->sawPath(root + "/Renamed/Deep/i"));

  // Moved out of the tree: no longer watched; deleted: gone as well.
  fs::rename(root + "/Renamed", outside + "/Moved");
  fs::remove_all(root + "/Branch");
  settleFor(0.3);
  // The batch count is taken once the move and the removal have been reported, so any later batch
  // could only come from the write outside.
  const auto count = recorder->deliveries.size();
  write(outside + "/Moved/Deep/j");
  settleFor(0.3);
  EXPECT_EQ(recorder->deliveries.size(), count);
  // Only root and New remain: Old's subtree left with the move, and Branch was removed with its
  // subfolders.
  EXPECT_EQ(watched(), (std::vector<std::string>{root, root + "/New"}));
}

// Three links point back to root, up to its parent and out to Outside; none is walked, so the walk
// finds no cycle and watches nothing outside root.
TEST_F(FolderMonitorTest, SymbolicLinksAreNeverEntered) {
  fs::create_directory(root + "/A");
  fs::create_directory_symlink(root, root + "/A/Loop");
  fs::create_directory_symlink("..", root + "/A/Up");
  fs::create_directory_symlink(outside, root + "/Elsewhere");
  startMonitor();
  EXPECT_EQ(watched(), (std::vector<std::string>{root, root + "/A"}));

  // A change in Outside, reachable only through a link, brings no batch.
  write(outside + "/f");
  settleFor(1);
  EXPECT_TRUE(recorder->deliveries.empty());

  // A link made later is a change, and still not entered.
  fs::create_directory_symlink(outside, root + "/Later");
  // Making the link is one change in root, but writing through it afterwards brings nothing, and
  // it adds no watched folder.
  settleFor(0.3);
  EXPECT_EQ(recorder->deliveries.size(), 1u);
  write(outside + "/g");
  settleFor(1);
  EXPECT_EQ(recorder->deliveries.size(), 1u);
  EXPECT_EQ(watched(), (std::vector<std::string>{root, root + "/A"}));
}

TEST_F(FolderMonitorTest, AnUnreadableSubfolderIsLeftUnwatchedWithoutAFlag) {
  // A process running as root reads the folder despite its permissions, so this case cannot be
  // built.
  if (geteuid() == 0) GTEST_SKIP() << "root reads every folder";
  fs::create_directories(root + "/Closed/Inner");
  // With no permissions the folder cannot be listed, so neither it nor Inner can be watched.
  fs::permissions(root + "/Closed", fs::perms::none);
  // The destructor gives the owner full access back on every exit, including a failed assertion,
  // so the tree is usable again after the test.
  struct Reopen {
    std::string path;
    ~Reopen() { fs::permissions(path, fs::perms::owner_all); }
  } reopen{root + "/Closed"};
  startMonitor();
  EXPECT_EQ(watched(), std::vector<std::string>{root});
  // Unlike a folder left out by the cap, the unreadable folder brings no MustScanSubfolders batch.
  advance(1);
  EXPECT_TRUE(recorder->deliveries.empty());
}

TEST_F(FolderMonitorTest, TheRootMayBeALinkToAFolder) {
  fs::create_directory_symlink(root, home + "/Link");
  // The constructor's defaults supply the latency and the folder cap.
  monitor = std::make_unique<FolderMonitor>(home + "/Link");
  monitor->setDelegate(recorder);
  ASSERT_TRUE(monitor->start());
  write(root + "/f");
  settleFor(0.3);
  // Events name paths under the link as given, not under the folder it resolves to.
  EXPECT_TRUE(recorder->sawPath(home + "/Link/f"));
}

TEST_F(FolderMonitorTest, NothingToWatchFailsToStart) {
  write(home + "/file");
  // A missing path, a plain file and the empty path each fail to start and leave the monitor not
  // running.
  for (std::string path : {home + "/missing", home + "/file", std::string()}) {
    FolderMonitor m(path);
    EXPECT_FALSE(m.start()) << path;
    EXPECT_FALSE(m.isRunning());
  }
}

TEST_F(FolderMonitorTest, FoldersBeyondTheLimitAreLeftOutBreadthFirstAndFlaggedOnce) {
  for (auto sub : {"/A/X", "/B/Y"}) fs::create_directories(root + sub);
  // With a cap of three, the walk takes root, A and B, one level at a time, and leaves out X and
  // Y.
  startMonitor(3);
  EXPECT_EQ(watched(), (std::vector<std::string>{root, root + "/A", root + "/B"}));
  advance(0.3);
  // At the latency a single batch arrives, holding only root with the flag that tells the client
  // to scan subfolders itself.
  ASSERT_EQ(recorder->deliveries.size(), 1u);
  EXPECT_EQ(recorder->deliveries[0],
            (std::vector<FolderEvent>{{root, kFolderEventMustScanSubfolders}}));

  write(root + "/A/X/unseen");
  settleFor(1);
  EXPECT_EQ(recorder->deliveries.size(), 1u);

  // New folders are not watched either, and the flag is not repeated.
  fs::create_directory(root + "/C");
  settleFor(0.3);
  write(root + "/C/unseen");
  write(root + "/A/seen");
  settleFor(0.3);
  // Two more batches: one for C's creation and one for the write in A; neither carries the flag.
  ASSERT_EQ(recorder->deliveries.size(), 3u);
  for (std::size_t i = 1; i < 3; ++i)
    for (auto& e : recorder->deliveries[i]) EXPECT_EQ(e.flags, kFolderEventChange) << e.path;
  EXPECT_TRUE(recorder->sawPath(root + "/A/seen"));
  EXPECT_FALSE(recorder->sawPath(root + "/C/unseen"));

  // A freed watch makes room.
  fs::remove_all(root + "/B");
  settleFor(0.3);
  fs::create_directory(root + "/D");
  settleFor(0.3);
  EXPECT_EQ(watched(), (std::vector<std::string>{root, root + "/A", root + "/D"}));
}

TEST_F(FolderMonitorTest, OverflowAndUnmountAreFlaggedAndAnOverflowWatchesWhatWasMissed) {
  startMonitor();
  fs::create_directory(root + "/Missed");
  // Dropping what the kernel queued loses the creation of Missed, which the injected overflow then
  // has to make up for.
  FolderMonitorTesting::discardQueuedEvents(*monitor);  // as if the queue had overflowed
  ASSERT_TRUE(FolderMonitorTesting::injectEvent(*monitor, IN_Q_OVERFLOW));
  advance(0.3);
  ASSERT_EQ(recorder->deliveries.size(), 1u);
  // An overflow is reported as a single root event carrying the scan flag.
  EXPECT_EQ(recorder->deliveries[0],
            (std::vector<FolderEvent>{{root, kFolderEventMustScanSubfolders}}));
  write(root + "/Missed/f");
  // The write inside Missed is seen, so handling the overflow walked the tree again and added the
  // folder it missed.
  settleFor(0.3);
  EXPECT_TRUE(recorder->sawPath(root + "/Missed/f"));

  ASSERT_TRUE(FolderMonitorTesting::injectEvent(*monitor, IN_UNMOUNT, root + "/Missed"));
  advance(0.3);
  // An unmount on a watched folder arrives as that folder's path with the unmounted flag.
  EXPECT_EQ(recorder->deliveries.back(),
            (std::vector<FolderEvent>{{root + "/Missed", kFolderEventUnmounted}}));
}

TEST_F(FolderMonitorTest, DeliveryWaitsForTheDefaultMode) {
  auto& loop = RunLoop::main();
  startMonitor();
  write(root + "/f");
  // Read at time 0, so the batch falls due at 0.25.
  FolderMonitor::drainAll();
  PerformToken token;
  std::vector<std::size_t> during;
  // With a delay of 0, the block runs at the next advance and spins the loop for one second in
  // each of two non-default modes.
  loop.performAfterDelay(
      token, "nested",
      [&] {
        for (auto& mode : {kModalPanelRunLoopMode, kEventTrackingRunLoopMode}) {
          loop.runUntil(now() + 1, mode);
          during.push_back(recorder->deliveries.size());
        }
      },
      0);
  advance(0);
  // The batch that fell due at 0.25 was held back during both nested runs.
  EXPECT_EQ(during, (std::vector<std::size_t>{0, 0}));
  // Two nested runs of one second each leave the clock at 2.
  EXPECT_DOUBLE_EQ(now(), 2);
  ASSERT_EQ(recorder->deliveries.size(), 1u);
  // The batch arrives only when the default mode runs again, stamped 2 rather than 0.25.
  EXPECT_DOUBLE_EQ(recorder->times[0], 2);
}

TEST_F(FolderMonitorTest, NothingIsDeliveredAfterStopAndARestartStartsAfresh) {
  startMonitor();
  write(root + "/before");
  // The event is read before stop, so it is pending when the monitor stops, and no batch comes of
  // it.
  FolderMonitor::drainAll();
  monitor->stop();
  EXPECT_FALSE(monitor->isRunning());
  write(root + "/stopped");
  settleFor(1);
  EXPECT_TRUE(recorder->deliveries.empty());

  ASSERT_TRUE(monitor->start());
  write(root + "/after");
  settleFor(0.3);
  ASSERT_EQ(recorder->deliveries.size(), 1u);
  // After restarting, the only event is the new file with flags 0; nothing pending from before the
  // stop is carried over.
  for (auto& e : recorder->deliveries[0]) EXPECT_EQ(e, (FolderEvent{root + "/after", 0}));

  // Freed with events pending.
  write(root + "/pending");
  FolderMonitor::drainAll();
  // Freeing the monitor with an event read and waiting means no batch ever arrives.
  monitor.reset();
  advance(1);
  EXPECT_EQ(recorder->deliveries.size(), 1u);
}

TEST_F(FolderMonitorTest, AClientThatIsGoneOrThatFreesTheMonitorIsSafe) {
  startMonitor();
  write(root + "/f");
  FolderMonitor::drainAll();
  // The monitor does not keep its delegate alive: once the test drops its only reference, the
  // recorder is freed and the batch due at 0.25 reaches no one.
  std::weak_ptr<Recorder> weak = recorder;
  recorder.reset();
  advance(1);
  EXPECT_TRUE(weak.expired());

  recorder = std::make_shared<Recorder>();
  monitor->setDelegate(recorder);
  // The delegate frees the monitor from inside its callback; g and h arrive in one batch, so
  // exactly one callback runs and monitor ends up null.
  recorder->onDelivery = [this] { monitor.reset(); };
  write(root + "/g");
  write(root + "/h");
  settleFor(1);
  EXPECT_EQ(recorder->deliveries.size(), 1u);
  EXPECT_EQ(monitor, nullptr);
}

}  // namespace

}  // namespace folder_monitor_tests
