/*
 * Tests for three lifetime helpers. weakBind wraps a member function so that calls reach the owner
 * only while it lives and do nothing once it is gone. An OwnedTimer runs its action until it is
 * stopped, restarted or destroyed with its owner. Delayed perform requests belong to their
 * PerformToken, not to the token's address.
 */
#include <gtest/gtest.h>

#include <memory>
#include <new>
#include <string>
#include <vector>

#include "maker-common/OwnedTimer.h"
#include "maker-common/WeakBind.h"
#include "platform/RunLoop.h"
#include "support/TestEnvironment.h"

namespace lifetime_test {

namespace {

// The test must set calls before any method runs, since each method writes through it.
struct Owner : std::enable_shared_from_this<Owner> {
  std::vector<std::string>* calls = nullptr;
  void plain() { calls->push_back("plain"); }
  void withArgs(int a, const std::string& b) { calls->push_back(std::to_string(a) + b); }
  bool withResult() {
    calls->push_back("result");
    return true;
  }
  // A callback of the timer kind: the method wants only what it was bound with.
  std::function<void(platform::RunLoopTimer&)> fromInside() {
    // Binding from this relies on the Owner being held by a shared_ptr; the wrapper accepts the
    // timer argument and passes it to nothing.
    return weakBind(this, &Owner::plain);
  }
};

// enable_shared_from_this on a base, as the views have it.
struct Derived : Owner {
  // Binding this through a Derived pointer still finds the shared_ptr whose
  // enable_shared_from_this base is Owner.
  void own() { calls->push_back("derived"); }
};

class LifetimeTest : public QuorvantTest {
 protected:
  std::vector<std::string> calls;
};

TEST_F(LifetimeTest, WeakBindCallsWhileTheOwnerLivesAndNothingOnceItHasGone) {
  auto owner = std::make_shared<Owner>();
  owner->calls = &calls;
  auto plain = weakBind(owner, &Owner::plain);
  // Only 7 is bound here; the string is given at each call, so one call records "7x".
  auto bound = weakBind(std::weak_ptr<Owner>(owner), &Owner::withArgs, 7);
  auto result = weakBind(owner, &Owner::withResult);
  std::function<void(platform::RunLoopTimer&)> timerShaped = owner->fromInside();
  // This timer exists only to give the timer-shaped wrapper an argument, and its own action does
  // nothing.
  auto timer = platform::RunLoopTimer::make(1, false, [](platform::RunLoopTimer&) {});

  plain();
  bound(std::string("x"));
  result();
  timerShaped(*timer);
  EXPECT_EQ(calls, (std::vector<std::string>{"plain", "7x", "result", "plain"}));

  // Once the owner is gone, none of the four wrappers reaches a method, so calls stays empty.
  owner.reset();
  calls.clear();
  plain();
  bound(std::string("x"));
  result();
  timerShaped(*timer);
  EXPECT_TRUE(calls.empty());
}

TEST_F(LifetimeTest, WeakBindFromInsideAnObjectWhoseSharedBaseIsAnother) {
  auto derived = std::make_shared<Derived>();
  derived->calls = &calls;
  auto call = weakBind(derived.get(), &Derived::own);
  call();
  derived.reset();
  call();
  EXPECT_EQ(calls, (std::vector<std::string>{"derived"}));
}

// The action uses its owner directly: the timer must not outlive it.
struct Polling {
  // The action captures this, so it is safe only because the OwnedTimer member is destroyed with
  // its Polling.
  explicit Polling(std::vector<int>* log) : log(log) {
    timer.start(0.5, true, [this] { this->log->push_back(++count); });
  }
  std::vector<int>* log;
  int count = 0;
  OwnedTimer timer;
};

TEST_F(LifetimeTest, AnOwnedTimerRunsWhileItsOwnerLivesAndStopsWithIt) {
  std::vector<int> fires;
  auto owner = std::make_unique<Polling>(&fires);
  EXPECT_TRUE(owner->timer.isRunning());
  EXPECT_DOUBLE_EQ(owner->timer.interval(), 0.5);
  // A 0.5 s repeating timer fires at 0.5 and 1.0 s within 1.2 s, and count goes to 1 and then 2.
  advance(1.2);
  EXPECT_EQ(fires, (std::vector<int>{1, 2}));
  owner.reset();
  advance(5);
  EXPECT_EQ(fires.size(), 2u) << "the timer outlived its owner";
}

// The second start replaces the first before its 1 s action can fire. The 0.25 s action stops its
// own timer at its first firing, so fires ends at 10, not 11.
TEST_F(LifetimeTest, AnOwnedTimerRestartsAndStopsFromInsideItsAction) {
  OwnedTimer timer;
  int fires = 0;
  timer.start(1, true, [&] { ++fires; });
  timer.start(0.25, true, [&] {
    fires += 10;
    timer.stop();
  });
  advance(3);
  EXPECT_EQ(fires, 10);
  EXPECT_FALSE(timer.isRunning());
  timer.stop();  // harmless again
}

// The first token's "p" request never runs once the token is destroyed. A new token built at the
// same address gets a new id, so its own "p" is neither merged with the old request nor dropped
// with it.
TEST_F(LifetimeTest, PerformRequestsGoWithTheirTokenEvenWhenItsAddressIsReused) {
  auto& loop = platform::RunLoop::main();
  std::vector<std::string> ran;
  alignas(platform::PerformToken) unsigned char storage[sizeof(platform::PerformToken)];
  auto* first = ::new (storage) platform::PerformToken();
  const auto firstID = first->id();
  loop.performAfterDelay(
      *first, "p", [&] { ran.push_back("first p"); }, 1);
  loop.performAfterDelay(
      *first, "q", [&] { ran.push_back("first q"); }, 1);
  loop.cancelPerformRequests(*first, "q");
  first->~PerformToken();

  auto* second = ::new (storage) platform::PerformToken();
  EXPECT_NE(second->id(), firstID);
  platform::PerformToken third;
  loop.performAfterDelay(
      *second, "p", [&] { ran.push_back("second p"); }, 1);
  loop.performAfterDelay(
      third, "p", [&] { ran.push_back("third p"); }, 1);
  // Cancelling with no name drops every pending request of the third token.
  loop.cancelPerformRequests(third);
  advance(2);
  second->~PerformToken();
  EXPECT_EQ(ran, (std::vector<std::string>{"second p"}));
}

}  // namespace

}  // namespace lifetime_test
