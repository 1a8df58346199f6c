#pragma once
// The desktop's speech recognition and sound output, installed beside the
// other services (before the first API call that needs them).
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace platform::backend {

class SpeechBackend {
 public:
  virtual ~SpeechBackend() = default;
  struct Recognizer {
    std::vector<std::string> commands;
    bool listensInForegroundOnly = true;
    bool blocksOtherRecognizers = false;
    // Called on a background thread with the command as registered.
    std::function<void(const std::string& command)> recognized;
  };
  // Starts a recognizer; `started` runs on a background thread once it
  // listens (unless it was stopped before). Returns its number. Any thread.
  virtual std::uint64_t startRecognizer(Recognizer recognizer, std::function<void()> started) = 0;
  // Stops it, started or still starting; an unknown number does nothing.
  virtual void stopRecognizer(std::uint64_t number) = 0;
};

class AudioBackend {
 public:
  virtual ~AudioBackend() = default;
  // The default output device's volume, 0 to 1.
  virtual float systemOutputVolume() const = 0;
  virtual void setSystemOutputVolume(float volume) = 0;
  // Plays one of the program's sounds by name.
  virtual void playSound(const std::string& name, double duration) = 0;
};

void installSpeech(SpeechBackend* speech, AudioBackend* audio);

// Each aborts with a message naming the service when none is installed.
SpeechBackend& speech();
AudioBackend& audio();

}  // namespace platform::backend
