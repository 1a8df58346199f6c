/*
 * Tests for coalescing delayed blocks under a key, each key made specific to the receiving object.
 * Requests under the same key during one countdown collapse into a single run. The fixture's
 * recorder hands out blocks that log their request number and the simulated time, and advance
 * moves that time forward. Cases cover static and rolling intervals, an optional maximum,
 * cancelling, the block requesting again, same-address receivers and requests filed from
 * background threads.
 */
#include <gtest/gtest.h>

#include <new>
#include <vector>

#include "maker-common/Coalesce.h"
#include "maker-common/Threads.h"
#include "support/TestEnvironment.h"

namespace coalesce_test {

namespace {

// Coalescense used as a plain base: a receiver needs no members of its own to file requests.
struct Requester : Coalescense {};

// A receiver whose Coalescense part does not sit at the start of the object.
struct Padding {
  virtual ~Padding() = default;
  long pad[4] = {};
};
// Padding comes first and has a vtable and four longs, so the Coalescense part of an
// OffsetRequester starts at a different address than the object itself.
struct OffsetRequester : Padding, Coalescense {};

class CoalesceTest : public QuorvantTest {
 protected:
  // Records which request's block ran, and when.
  struct Run {
    int request;
    double at;
  };
  // The block captures the fixture, not the requester, so it can still record after the receiver
  // that filed it is destroyed.
  platform::Block recorder(int request) {
    return [this, request] { runs.push_back({request, now()}); };
  }
  std::vector<Run> runs;
  Requester requester;
};

// An empty key is not scheduled: the block runs synchronously, so the time is still 0 and one run
// is already recorded.
TEST_F(CoalesceTest, AnEmptyKeyRunsTheBlockInsideTheCall) {
  requester.coalesce(recorder(1), "", StaticInterval{1});
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].at, 0);
  requester.cancelCoalesceWithKey("");  // harmless
}

// The key is the given text, then "+0x" and a number. A copy or an offset subobject must not share
// the original's number, or their requests would merge.
TEST_F(CoalesceTest, ObjectSpecificKeysAreTheKeyPlusANumberNoOtherReceiverHad) {
  EXPECT_EQ(requester.objectSpecificKey("k").substr(0, 4), "k+0x");
  OffsetRequester offset;
  Requester copy = requester;
  EXPECT_NE(offset.objectSpecificKey("k"), requester.objectSpecificKey("k"));
  EXPECT_NE(copy.objectSpecificKey("k"), requester.objectSpecificKey("k"));
}

TEST_F(CoalesceTest, AReceiverMadeWhereAFreedOneLivedGetsItsOwnCall) {
  // Keep-first mode: were the new receiver's request absorbed into the freed
  // one's pending call, only request 0 would run.
  alignas(Requester) unsigned char storage[sizeof(Requester)];
  auto* first = ::new (storage) Requester();
  first->coalesce(recorder(0), "k", StaticInterval{1});
  advance(0);
  first->~Requester();
  auto* second = ::new (storage) Requester();
  ASSERT_EQ(static_cast<void*>(first), static_cast<void*>(second));
  second->coalesce(recorder(1), "k", StaticInterval{1});
  advance(0.5);
  // The second receiver's cancel must not reach the first one's pending call. Request 0 still runs
  // at 1 s, after its own receiver was destroyed, which shows the two keys differ even at one
  // address.
  second->cancelCoalesceWithKey("k");
  advance(2);
  second->~Requester();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].request, 0);
}

TEST_F(CoalesceTest, StaticIntervalRunsOnceAtTheEndOfTheFirstCountdown) {
  struct Case {
    std::int32_t mode;
    int expectedRequest;
  };
  for (Case c : {Case{0, 0}, Case{1, 2}}) {
    SCOPED_TRACE(c.mode);
    runs.clear();
    double start = now();
    requester.coalesce(recorder(0), "k", c.mode, 1.0, 0, kCoalesceIntervalTypeStatic);
    advance(0.5);
    requester.coalesce(recorder(1), "k", c.mode, 1.0, 0, kCoalesceIntervalTypeStatic);
    advance(0.4);
    requester.coalesce(recorder(2), "k", c.mode, 1.0, 0, kCoalesceIntervalTypeStatic);
    advance(3);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].request, c.expectedRequest);
    EXPECT_NEAR(runs[0].at - start, 1.0, 1e-9);
  }
}

TEST_F(CoalesceTest, RollingIntervalRestartsWithEachRequest) {
  requester.coalesce(recorder(0), "Settings Update", RollingInterval{0.333});
  advance(0.2);
  requester.coalesce(recorder(1), "Settings Update", RollingInterval{0.333});
  advance(0.2);
  requester.coalesce(recorder(2), "Settings Update", RollingInterval{0.333});
  advance(2);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].request, 0);
  EXPECT_NEAR(runs[0].at, 0.733, 1e-6);
}

TEST_F(CoalesceTest, RollingIntervalWithAMaximumRunsAtTheMaximumThenStartsAFreshBurst) {
  // A request every 0.4 s from 0 to 6.0 s.
  for (int i = 0; i <= 15; ++i) {
    requester.coalesce(recorder(i), "k", RollingInterval{1.0}, 2.5);
    advance(0.4);
  }
  // Requests 0.4 s apart never let a 1 s rolling countdown expire, so only the 2.5 s maximum,
  // counted from each burst's first request, ends a burst. That gives runs at 0 + 2.5, then 2.8 +
  // 2.5 = 5.3, then 6.0 + 1.
  advance(5);
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_NEAR(runs[0].at, 2.5, 1e-6);  // first burst: 0 .. 2.4
  EXPECT_EQ(runs[0].request, 0);
  EXPECT_NEAR(runs[1].at, 5.3, 1e-6);  // second burst started by the request at 2.8
  EXPECT_EQ(runs[1].request, 7);
  EXPECT_NEAR(runs[2].at, 7.0, 1e-6);  // third burst from 5.6: rolling ends 1 s after 6.0
  EXPECT_EQ(runs[2].request, 14);
}

// The maximum wins when it is shorter: the run comes 0.3 s after the request instead of 1 s.
TEST_F(CoalesceTest, AMaximumBelowTheIntervalEndsTheCountdownAtTheMaximum) {
  requester.coalesce(recorder(0), "k", RollingInterval{1.0}, 0.3);
  advance(2);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_NEAR(runs[0].at, 0.3, 1e-6);
}

// The same key string on two receivers gives two separate pending calls, and both run.
TEST_F(CoalesceTest, KeysAreSpecificToTheReceivingObject) {
  Requester other;
  requester.coalesce(recorder(0), "shared", StaticInterval{1});
  other.coalesce(recorder(1), "shared", StaticInterval{1});
  advance(2);
  ASSERT_EQ(runs.size(), 2u);
}

// After a cancel, the next request's countdown is measured from its own time, not from the
// cancelled burst's start.
TEST_F(CoalesceTest, CancellingDropsThePendingBlockAndTheNextRequestStartsAFreshBurst) {
  requester.coalesce(recorder(0), "k", StaticInterval{1});
  advance(0.5);
  requester.cancelCoalesceWithKey("k");
  advance(2);
  EXPECT_TRUE(runs.empty());

  double start = now();
  requester.coalesce(recorder(1), "k", StaticInterval{1});
  advance(2);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].request, 1);
  EXPECT_NEAR(runs[0].at - start, 1.0, 1e-9);
}

// The block requests again while it runs, and that starts a new burst instead of being dropped, so
// it runs three times in all.
TEST_F(CoalesceTest, ARequestMadeByTheBlockStartsANewBurst) {
  int count = 0;
  std::function<void()> again = [&] {
    if (++count < 3) requester.coalesce(again, "k", StaticInterval{1});
  };
  requester.coalesce(again, "k", StaticInterval{1});
  advance(10);
  EXPECT_EQ(count, 3);
}

// The captured this and requester are used on the background thread. settle lets the three
// requests reach the main thread first, where they merge into one run.
TEST_F(CoalesceTest, RequestsFromABackgroundThreadAreFiledOnTheMainThread) {
  for (int i = 0; i < 3; ++i) {
    executeBlockInBackground(
        [this, i] { requester.coalesce(recorder(i), "bg", StaticInterval{1}); });
  }
  settle();
  advance(2);
  ASSERT_EQ(runs.size(), 1u);
}

}  // namespace

}  // namespace coalesce_test
