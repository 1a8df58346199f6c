/*
 * Tests for process-wide notification broadcasts and for a weak array. Receivers join with
 * wantsNotifications. forReceiversThatRespondTo queues a call that later runs on the main thread
 * for each registration whose receiver implements the given interface, and settle drains that
 * queue. The broadcasts run in request order, count duplicate registrations, skip and drop
 * receivers that have gone, and apply registrations made during a callback from the next
 * broadcast.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "maker-common/Notifications.h"
#include "maker-common/Threads.h"
#include "maker-common/WeakArray.h"
#include "support/TestEnvironment.h"

namespace notifications_test {

namespace {

using WindowList = std::vector<int>;
using WindowsChanged = WindowsHaveChangedReceiver<WindowList>;
using FrontChanged = FrontApplicationChangedReceiver<std::string>;

// Implements both receiver interfaces and records each call. onMain stays true only if every
// window call came on the main thread, and onCall lets a test act from inside a callback.
class WindowWatcher : public NotificationReceiver, public WindowsChanged, public FrontChanged {
 public:
  void noteThatWindowsHaveChanged(const WindowList& windows) override {
    received.push_back(windows);
    onMain = onMain && platform::isMainThread();
    if (onCall) onCall();
  }
  void noteThatFrontApplicationChanged(const std::string& front) override {
    fronts.push_back(front);
  }

  std::vector<WindowList> received;
  std::vector<std::string> fronts;
  bool onMain = true;
  std::function<void()> onCall;
};

// Registered but implementing neither interface, so a broadcast must skip it.
class Bystander : public NotificationReceiver {};

// The list is captured by value because the call runs later, after the caller's argument may be
// gone.
void broadcastWindows(const WindowList& windows) {
  forReceiversThatRespondTo<WindowsChanged>(
      [windows](WindowsChanged& receiver) { receiver.noteThatWindowsHaveChanged(windows); });
}

class NotificationsTest : public QuorvantTest {};

TEST_F(NotificationsTest, BroadcastRunsLaterOnTheMainQueueForImplementersOnly) {
  auto watcher = std::make_shared<WindowWatcher>();
  auto bystander = std::make_shared<Bystander>();
  wantsNotifications(watcher, true);
  wantsNotifications(bystander, true);

  broadcastWindows({1, 2});
  // Nothing runs inside the broadcast call; the watcher is reached only when settle runs the
  // queued call.
  EXPECT_TRUE(watcher->received.empty());
  settle();
  ASSERT_EQ(watcher->received.size(), 1u);
  EXPECT_EQ(watcher->received[0], (WindowList{1, 2}));
  EXPECT_TRUE(watcher->fronts.empty());

  forReceiversThatRespondTo<FrontChanged>([](FrontChanged& receiver) {
    receiver.noteThatFrontApplicationChanged("com.example.editor");
  });
  settle();
  EXPECT_EQ(watcher->fronts, std::vector<std::string>{"com.example.editor"});
}

// The background broadcast is queued between the two main-thread ones and still runs on the main
// thread, in between them.
TEST_F(NotificationsTest, BroadcastsRunInRequestOrderAndOnTheMainThreadFromAnyThread) {
  auto watcher = std::make_shared<WindowWatcher>();
  wantsNotifications(watcher, true);
  broadcastWindows({1});
  executeBlockInBackground([] { broadcastWindows({2}); });
  settle();
  broadcastWindows({3});
  settle();
  EXPECT_EQ(watcher->received, (std::vector<WindowList>{{1}, {2}, {3}}));
  EXPECT_TRUE(watcher->onMain);
}

// Two registrations mean two calls per broadcast, and each unregistering removes one. That gives 2
// calls for {7}, 1 for {8} and 0 for {9}, so 3 in all.
TEST_F(NotificationsTest, EachRegistrationIsCalledAndUnregisteringRemovesOne) {
  auto watcher = std::make_shared<WindowWatcher>();
  auto stranger = std::make_shared<WindowWatcher>();
  wantsNotifications(stranger, false);  // never registered: nothing changes
  wantsNotifications(watcher, true);
  wantsNotifications(watcher, true);
  broadcastWindows({7});
  settle();
  EXPECT_EQ(watcher->received.size(), 2u);
  EXPECT_TRUE(stranger->received.empty());

  wantsNotifications(watcher, false);
  broadcastWindows({8});
  settle();
  EXPECT_EQ(watcher->received.size(), 3u);

  wantsNotifications(watcher, false);
  broadcastWindows({9});
  settle();
  EXPECT_EQ(watcher->received.size(), 3u);
}

// The leaving receiver is destroyed after the broadcast is queued but before it runs, so it is
// skipped and its entry removed.
TEST_F(NotificationsTest, AReceiverThatWentAwayIsNotCalledAndItsEntryIsDropped) {
  auto staying = std::make_shared<WindowWatcher>();
  auto leaving = std::make_shared<WindowWatcher>();
  std::weak_ptr<WindowWatcher> leftBehind = leaving;
  wantsNotifications(staying, true);
  wantsNotifications(leaving, true);
  broadcastWindows({1});
  leaving.reset();  // goes away before the broadcast runs
  EXPECT_TRUE(leftBehind.expired());
  settle();
  EXPECT_EQ(staying->received.size(), 1u);
  // Only the staying receiver is left in the process-wide list.
  EXPECT_EQ(notificationReceiverEntryCount(), 1u);
}

TEST_F(NotificationsTest, ABroadcastWithNoReceiversDoesNothing) {
  broadcastWindows({1});
  settle();
  SUCCEED();
}

// late is registered during the first broadcast but is not reached by it, only by the second.
TEST_F(NotificationsTest, RegistrationsMadeInsideACallbackApplyFromTheNextBroadcast) {
  auto first = std::make_shared<WindowWatcher>();
  auto late = std::make_shared<WindowWatcher>();
  first->onCall = [&] {
    if (first->received.size() == 1) wantsNotifications(late, true);
  };
  wantsNotifications(first, true);
  broadcastWindows({1});
  settle();
  EXPECT_TRUE(late->received.empty());
  broadcastWindows({2});
  settle();
  EXPECT_EQ(late->received, (std::vector<WindowList>{{2}}));
  // Clears the hook, which refers to this test's locals by reference.
  first->onCall = nullptr;
}

class WeakArrayTest : public QuorvantTest {};

// The array holds weak entries, so adding does not raise use counts. An expired entry stays
// counted and reads as null, and allObjects leaves it out. After removing one, the count drops
// from 2 to 1 because the empty entry remains.
TEST_F(WeakArrayTest, HoldsMembersWithoutOwningThem) {
  auto array = WeakArray<int>::arrayWithWeakReferencesWithCapacity(4);
  auto one = std::make_shared<int>(1);
  auto two = std::make_shared<int>(2);
  auto lookalike = std::make_shared<int>(1);
  array.addObject(one);
  array.addObject(two);
  EXPECT_EQ(one.use_count(), 1);
  EXPECT_TRUE(array.containsObject(one));
  EXPECT_FALSE(array.containsObject(lookalike));  // identity, not value
  EXPECT_EQ(array.indexOfObject(two), 1u);

  std::weak_ptr<int> watch = two;
  two.reset();
  EXPECT_TRUE(watch.expired());
  EXPECT_EQ(array.count(), 2u);  // the entry stays, reading as empty
  EXPECT_EQ(array.objectAtIndex(1), nullptr);
  EXPECT_EQ(array.allObjects(), std::vector<std::shared_ptr<int>>{one});

  array.removeObject(one);
  EXPECT_FALSE(array.containsObject(one));
  EXPECT_EQ(array.count(), 1u);
}

}  // namespace

}  // namespace notifications_test
