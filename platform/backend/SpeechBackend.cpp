/*
 * Keeps the speech and sound backends in atomics so any thread can read them; install checks both
 * before storing either, and each getter aborts through need when nothing was installed.
 */
#include "platform/backend/SpeechBackend.h"
#include "platform/backend/Need.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace platform::backend {

namespace {

std::atomic<SpeechBackend*> currentSpeech{nullptr};
std::atomic<AudioBackend*> currentAudio{nullptr};

}  // namespace

void installSpeech(SpeechBackend* speech, AudioBackend* audio) {
  // A null argument aborts here, before either pointer is stored, so a failed install never leaves
  // one service set and the other unset.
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
