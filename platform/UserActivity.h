#pragma once
// Reports of user activity, which keep the machine from idle sleep. The
// desktop only counts them.
#include <cstdint>

namespace platform {

void updateSystemActivity();
// Reports made since the process started.
std::uint64_t userActivityReportCount();

}  // namespace platform
