#include <gtest/gtest.h>

#include <mutex>
#include <vector>

#include "common/AllocationManager.h"
#include "common/TimingTools.h"
#include "platform/Log.h"
#include "support/TestEnvironment.h"

namespace debug_counters_test {

namespace {

class DebugCountersTest : public QuorvantTest {
 protected:
  void SetUp() override {
    QuorvantTest::SetUp();
    token_ = platform::addLogObserver([this](platform::LogLevel, const std::string& line) {
      std::lock_guard lock(mutex_);
      lines.push_back(line);
    });
  }
  void TearDown() override {
    platform::removeLogObserver(token_);
    QuorvantTest::TearDown();
  }
  std::vector<std::string> lines;

 private:
  int token_ = 0;
  std::mutex mutex_;
};

TEST_F(DebugCountersTest, CountsNeverGoBelowZero) {
  AllocationManager::registerAllocationOfClass("CounterA");
  AllocationManager::registerDeallocationOfClass("CounterA");
  AllocationManager::registerDeallocationOfClass("CounterA");
  AllocationManager::registerDeallocationOfClass("NeverSeen");
  EXPECT_EQ(AllocationManager::allocationCount("CounterA"), 0);
  AllocationManager::registerAllocationOfClass("CounterA");
  EXPECT_EQ(AllocationManager::allocationCount("CounterA"), 1);
  AllocationManager::registerAllocationOfClass("");  // ignored
  EXPECT_EQ(AllocationManager::allocationCount(""), 0);
  AllocationManager::registerDeallocationOfClass("CounterA");
}

TEST_F(DebugCountersTest, TheReportListsLiveClassesAndFlagsSurprises) {
  auto& manager = AllocationManager::shared();
  if (!manager.runningAsDeveloper()) {
    EXPECT_FALSE(manager.hasDisplayTimer());
  }

  AllocationManager::registerAllocationOfClass("ReportB");
  AllocationManager::registerAllocationOfClass("ReportB");
  AllocationManager::registerAllocationOfClass("ReportA");
  AllocationManager::registerIntendedSingletonClass("ReportB");
  AllocationManager::allocationCountForClass("ReportA", 3);
  lines.clear();
  AllocationManager::displayAllocations();

  ASSERT_EQ(lines.size(), 3u);
  const std::string& report = lines[0];
  EXPECT_EQ(
      report.rfind(
          "\r\n\r\n-------------------------- Displaying Allocations -----------------------\r\n",
          0),
      0u);
  auto a = report.find("ReportA: 1\r");
  auto b = report.find("ReportB: 2\r");
  EXPECT_NE(a, std::string::npos);
  EXPECT_NE(b, std::string::npos);
  EXPECT_LT(a, b);
  EXPECT_TRUE(report.ends_with(
      "-------------------------------------------------------------------------\r\n"));
  EXPECT_EQ(lines[1],
            "Allocation Manager: \r\nSingleton Class 'ReportB' has 2 instances allocated.");
  EXPECT_EQ(lines[2],
            "There are 1 instances of ReportA while there should only be 3.  If you just made a "
            "change that caused this, undo it");

  AllocationManager::registerDeallocationOfClass("ReportA");
  AllocationManager::registerDeallocationOfClass("ReportB");
  AllocationManager::registerDeallocationOfClass("ReportB");
  AllocationManager::allocationCountForClass("ReportA", 0);
}

TEST_F(DebugCountersTest, TimingToolsMeasureNamedSpans) {
  EXPECT_EQ(TimingTools::endTimer("never started"), 0);
  EXPECT_TRUE(lines.empty());

  TimingTools::startTimer("load");
  advance(1.0);
  TimingTools::startTimer("load");  // replaces the first start
  advance(1.5);
  EXPECT_DOUBLE_EQ(TimingTools::endTimer("load"), 1.5);
  EXPECT_EQ(lines, std::vector<std::string>{"Timer --------------- load took 1.500000 seconds"});
  EXPECT_EQ(TimingTools::endTimer("load"), 0);
}

}  // namespace

}  // namespace debug_counters_test
