#pragma once
// The fuzz targets built into the replay program, by name.
#include <cstddef>
#include <cstdint>
#include <vector>

struct ReplayTarget {
  const char* name;
  int (*testOneInput)(const std::uint8_t* data, std::size_t size);
  // Null for the targets that need no set-up before their first input.
  int (*initialize)(int* argc, char*** argv);
};

const std::vector<ReplayTarget>& replayTargets();
