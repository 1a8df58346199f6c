#pragma once
// A key pressed with modifiers held, as a user's fingers do it: the
// modifiers go down, the key goes down and up, the modifiers come up.
#include <cstdint>
#include <vector>

#include "platform/sim/SimInput.h"

inline void pressChord(const std::vector<std::uint16_t>& modifiers, std::uint16_t key) {
  auto& input = platform::sim::SimInput::shared();
  for (auto m : modifiers) input.postKey(m, true);
  input.postKey(key, true);
  input.postKey(key, false);
  for (auto m : modifiers) input.postKey(m, false);
}
