#pragma once
// The process's resident memory, now and at its peak (Linux /proc).
#include <malloc.h>
#include <unistd.h>

#include <fstream>
#include <string>

// Resident memory now, in bytes.
inline double residentBytes() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE));
}

// Starts the peak over at the current resident size. Freed memory the
// allocator still holds goes back first, so a build that reuses it shows as
// growth too.
inline void resetPeakResident() {
  ::malloc_trim(0);
  std::ofstream("/proc/self/clear_refs") << "5";
}

// The most resident memory since the last reset, in bytes: what a build
// decodes is let go again before it returns, so only the peak shows it.
inline double peakResidentBytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) * 1024;
  return 0;
}
