#pragma once
// Run-loop, window and view calls belong to the main thread. Debug builds stop
// at the first such call from another thread, naming it; release builds check
// nothing.
namespace platform {

#ifdef NDEBUG
inline void assertMainThread(const char*) {}
#else
void assertMainThread(const char* where);
#endif

}  // namespace platform
