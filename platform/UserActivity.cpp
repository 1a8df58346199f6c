/*
 * Counts activity reports in one relaxed atomic, so any thread may report or read the running
 * total.
 */
#include "platform/UserActivity.h"

#include <atomic>

namespace platform {

namespace {
std::atomic<std::uint64_t> reports{0};
}

void updateSystemActivity() {
  reports.fetch_add(1, std::memory_order_relaxed);
}

std::uint64_t userActivityReportCount() {
  return reports.load(std::memory_order_relaxed);
}

}  // namespace platform
