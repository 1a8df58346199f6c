/*
 * Passes the alert sound, the output volume and named sounds to the backend. soundNamed looks
 * names up in a fixed table of durations, so only those two names yield a Sound.
 */
#include "platform/Sound.h"

#include <algorithm>
#include <cmath>

#include "platform/backend/Backend.h"
#include "platform/backend/SpeechBackend.h"

namespace platform {

namespace {

// The program's sound resources: short tones, by name and length in seconds.
struct SoundResource {
  const char* name;
  double duration;
};
constexpr SoundResource kSoundResources[] = {{"Listening", 0.25}, {"Recognized", 0.2}};

}  // namespace

void beep() {
  backend::recorder().record("beep", "");
}

float systemOutputVolume() {
  return backend::audio().systemOutputVolume();
}

void setSystemOutputVolume(float volume) {
  // NaN is ignored because std::clamp would pass it through unchanged; infinities clamp to 0 or 1.
  if (std::isnan(volume)) return;
  backend::audio().setSystemOutputVolume(std::clamp(volume, 0.0f, 1.0f));
}

std::shared_ptr<Sound> Sound::soundNamed(const std::string& name) {
  for (const auto& resource : kSoundResources)
    if (name == resource.name) return std::make_shared<Sound>(name, resource.duration);
  return nullptr;
}

void Sound::play() {
  backend::audio().playSound(name_, duration_);
}

}  // namespace platform
