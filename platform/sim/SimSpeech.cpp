/*
 * Keeps the recognizers in a map under one mutex, numbered in start order. startRecognizer stores
 * an entry that is not yet listening and dispatches its activation after the start-up delay;
 * stopRecognizer removes the entry, so an activation still pending then finds nothing and does
 * nothing. hear matches a normalized phrase against listening recognizers under the lock and
 * dispatches the matching callbacks afterwards, outside it.
 */
#include "platform/sim/SimSpeech.h"

#include <unicode/unistr.h>

#include <algorithm>
#include <cctype>

#include "platform/Dispatch.h"
#include "platform/NeverDestroyed.h"
#include "platform/sim/SimEvents.h"
#include "platform/sim/SimWorkspace.h"

namespace platform::sim {

namespace {

// Case and blanks around it do not matter to the listener.
std::string spoken(const std::string& text) {
  // Trims bytes that std::isspace accepts, then case-folds the rest with ICU; "  Open Mail\n"
  // becomes "open mail".
  auto blank = [](unsigned char c) { return std::isspace(c) != 0; };
  std::size_t begin = 0, end = text.size();
  while (begin < end && blank(static_cast<unsigned char>(text[begin]))) ++begin;
  while (end > begin && blank(static_cast<unsigned char>(text[end - 1]))) --end;
  // Full Unicode case folding: "ÉCOLE" is heard as "école".
  icu::UnicodeString folded = icu::UnicodeString::fromUTF8(
      icu::StringPiece(text.data() + begin, static_cast<int32_t>(end - begin)));
  folded.foldCase();
  std::string word;
  folded.toUTF8String(word);
  return word;
}

bool ownProgramIsInFront() {
  auto& workspace = SimWorkspace::shared();
  auto front = workspace.frontmostApplication();
  auto own = workspace.currentApplication();
  // False when either application is unknown; otherwise the two are compared by process
  // identifier.
  return front && own && front->processIdentifier() == own->processIdentifier();
}

}  // namespace

SimSpeech& SimSpeech::shared() {
  static NeverDestroyed<SimSpeech> instance;
  return instance.get();
}

void SimSpeech::reset() {
  std::lock_guard lock(mutex_);
  recognizers_.clear();
  // nextNumber_ is not reset, so numbers keep rising across resets and a start still pending from
  // before finds no entry.
  startupDelay_ = 0;
  volume_ = kDefaultSystemOutputVolume;
}

void SimSpeech::setStartupDelay(double seconds) {
  std::lock_guard lock(mutex_);
  // Negative delays become zero.
  startupDelay_ = std::max(0.0, seconds);
}

double SimSpeech::startupDelay() const {
  std::lock_guard lock(mutex_);
  return startupDelay_;
}

std::uint64_t SimSpeech::startRecognizer(Recognizer recognizer, std::function<void()> started) {
  std::uint64_t number = 0;
  double delay = 0;
  {
    std::lock_guard lock(mutex_);
    number = nextNumber_++;
    recognizers_[number] = Entry{std::move(recognizer), false};
    delay = startupDelay_;
  }
  dispatchGlobalAsync(
      [this, number, started = std::move(started)] {
        std::size_t count = 0;
        {
          std::lock_guard lock(mutex_);
          auto it = recognizers_.find(number);
          if (it == recognizers_.end()) return;  // stopped while starting
          it->second.listening = true;
          count = it->second.recognizer.commands.size();
        }
        // The event and the started callback run outside the lock, so the callback may call back
        // into this object.
        SimEvents::shared().record("speech", "listening " + std::to_string(count));
        if (started) started();
      },
      delay);
  return number;
}

void SimSpeech::stopRecognizer(std::uint64_t number) {
  bool wasListening = false;
  {
    std::lock_guard lock(mutex_);
    auto it = recognizers_.find(number);
    if (it == recognizers_.end()) return;
    wasListening = it->second.listening;
    recognizers_.erase(it);
  }
  // A recognizer stopped before it began listening leaves no event.
  if (wasListening) SimEvents::shared().record("speech", "stopped");
}

void SimSpeech::hear(const std::string& phrase) {
  const std::string said = spoken(phrase);
  // Asked before taking the lock, since it queries the workspace.
  const bool inFront = ownProgramIsInFront();
  std::vector<std::pair<std::function<void(const std::string&)>, std::string>> reports;
  {
    std::lock_guard lock(mutex_);
    std::vector<const Entry*> listeners;
    const Entry* blocking = nullptr;
    for (const auto& [number, entry] : recognizers_) {
      if (!entry.listening || (entry.recognizer.listensInForegroundOnly && !inFront)) continue;
      listeners.push_back(&entry);
      // When several recognizers block, the last in number order, the one started latest, is kept.
      if (entry.recognizer.blocksOtherRecognizers) blocking = &entry;
    }
    // A blocking recognizer alone hears the phrase; the others get nothing even when one of their
    // commands matches.
    if (blocking) listeners = {blocking};
    for (const Entry* entry : listeners) {
      // Each command is normalized like the phrase; the first match is reported in its registered
      // form and the recognizer's other commands are skipped.
      for (const auto& command : entry->recognizer.commands) {
        if (spoken(command) != said) continue;
        // The callback is copied out so it can run after the lock is released, even if the
        // recognizer is stopped meanwhile.
        reports.emplace_back(entry->recognizer.recognized, command);
        break;
      }
    }
  }
  if (reports.empty()) {
    // The phrase is recorded as the user said it, before trimming and folding.
    SimEvents::shared().recordQuoted("speech", "unrecognized", phrase);
    return;
  }
  for (auto& report : reports) {
    // A match with no callback still counts as recognized, so it records no "unrecognized" event.
    if (!report.first) continue;
    dispatchGlobalAsync(
        [recognized = report.first, command = report.second] { recognized(command); });
  }
}

bool SimSpeech::isListening() const {
  std::lock_guard lock(mutex_);
  for (const auto& [number, entry] : recognizers_)
    if (entry.listening) return true;
  return false;
}

std::vector<std::string> SimSpeech::listeningCommands() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> commands;
  for (const auto& [number, entry] : recognizers_)
    if (entry.listening)
      commands.insert(commands.end(), entry.recognizer.commands.begin(),
                      entry.recognizer.commands.end());
  return commands;
}

std::size_t SimSpeech::activeRecognizerCount() const {
  std::lock_guard lock(mutex_);
  return recognizers_.size();
}

float SimSpeech::systemOutputVolume() const {
  std::lock_guard lock(mutex_);
  return volume_;
}

void SimSpeech::setSystemOutputVolume(float volume) {
  std::lock_guard lock(mutex_);
  volume_ = volume;
}

// The duration is not used; only the sound's name is recorded.
void SimSpeech::playSound(const std::string& name, double) {
  SimEvents::shared().recordQuoted("sound", "", name);
}

}  // namespace platform::sim
