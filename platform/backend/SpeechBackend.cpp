#include "platform/backend/SpeechBackend.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace platform::backend {

namespace {

std::atomic<SpeechBackend*> currentSpeech{nullptr};
std::atomic<AudioBackend*> currentAudio{nullptr};

template <typename T>
T& need(T* service, const char* name) {
  if (!service) {
    std::fprintf(stderr,
                 "quorvant: no desktop backend installed (asked for the %s); "
                 "call platform::sim::install() first\n",
                 name);
    std::abort();
  }
  return *service;
}

}  // namespace

void installSpeech(SpeechBackend* speech, AudioBackend* audio) {
  need(speech, "speech recognizer");
  need(audio, "sound output");
  currentSpeech = speech;
  currentAudio = audio;
}

SpeechBackend& speech() {
  return need(currentSpeech.load(), "speech recognizer");
}
AudioBackend& audio() {
  return need(currentAudio.load(), "sound output");
}

}  // namespace platform::backend
