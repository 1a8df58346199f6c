#pragma once
// The simulated desktop's speech recognizer and sound output. A recognizer
// listens once its start-up delay (run-clock seconds, the desktop's
// `speech.startupDelay`) has passed: "speech listening N" (its number of
// commands); stopping one that listened records "speech stopped". The user
// speaks with `hear`: a phrase equal to one of a listening recognizer's
// commands, ignoring case and outer blanks, is reported to it as the command
// registered; anything else records `speech unrecognized "PHRASE"`. Sounds
// played record `sound "NAME"`. The output volume starts at 0.5.
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/backend/SpeechBackend.h"

namespace platform::sim {

inline constexpr float kDefaultSystemOutputVolume = 0.5f;

class SimSpeech : public backend::SpeechBackend, public backend::AudioBackend {
 public:
  static SimSpeech& shared();

  // No recognizers, no delay, the default volume.
  void reset();
  void setStartupDelay(double seconds);
  double startupDelay() const;

  // The user says a phrase (main thread).
  void hear(const std::string& phrase);
  // A recognizer listens now.
  bool isListening() const;
  // The commands of the recognizers that listen now, in their order.
  std::vector<std::string> listeningCommands() const;
  // Recognizers started and not yet stopped, listening or still starting.
  std::size_t activeRecognizerCount() const;

  // ---- backend
  std::uint64_t startRecognizer(Recognizer recognizer, std::function<void()> started) override;
  void stopRecognizer(std::uint64_t number) override;
  float systemOutputVolume() const override;
  void setSystemOutputVolume(float volume) override;
  void playSound(const std::string& name, double duration) override;

 private:
  struct Entry {
    Recognizer recognizer;
    bool listening = false;
  };
  mutable std::mutex mutex_;
  std::map<std::uint64_t, Entry> recognizers_;  // by number, i.e. start order
  std::uint64_t nextNumber_ = 1;
  double startupDelay_ = 0;
  float volume_ = kDefaultSystemOutputVolume;
};

}  // namespace platform::sim
