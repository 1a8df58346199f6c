#pragma once
// The system alert sound, the program's own sounds and the system output
// volume.
#include <memory>
#include <string>

namespace platform {

void beep();

// The default output device's volume, 0 to 1; values outside are clamped.
float systemOutputVolume();
void setSystemOutputVolume(float volume);

// One of the program's sound resources ("Listening", "Recognized").
class Sound {
 public:
  // Null when the program has no sound of that name.
  static std::shared_ptr<Sound> soundNamed(const std::string& name);
  const std::string& name() const { return name_; }
  double duration() const { return duration_; }
  void play();

  Sound(std::string name, double duration) : name_(std::move(name)), duration_(duration) {}

 private:
  std::string name_;
  double duration_;
};

}  // namespace platform
