/*
 * Wraps a backend recognizer, identified by a nonzero number_ that is stored once startRecognizer
 * returns and cleared by stopListening. Settings are guarded by mutex_ and copied into the
 * backend's Recognizer at start, so later changes do not reach a running recognizer. Recognitions
 * return through a callback that holds only a weak reference, and they reach the delegate outside
 * the lock.
 */
#include "platform/SpeechRecognizer.h"

#include "platform/backend/SpeechBackend.h"

namespace platform {

std::shared_ptr<SpeechRecognizer> SpeechRecognizer::make() {
  return std::make_shared<SpeechRecognizer>(Key());
}

SpeechRecognizer::~SpeechRecognizer() {
  if (number_) backend::speech().stopRecognizer(number_);
}

void SpeechRecognizer::setCommands(std::vector<std::string> commands) {
  std::lock_guard lock(mutex_);
  commands_ = std::move(commands);
}

std::vector<std::string> SpeechRecognizer::commands() const {
  std::lock_guard lock(mutex_);
  return commands_;
}

void SpeechRecognizer::setDelegate(const std::weak_ptr<SpeechRecognizerDelegate>& delegate) {
  std::lock_guard lock(mutex_);
  delegate_ = delegate;
}

void SpeechRecognizer::setListensInForegroundOnly(bool only) {
  std::lock_guard lock(mutex_);
  foregroundOnly_ = only;
}

bool SpeechRecognizer::listensInForegroundOnly() const {
  std::lock_guard lock(mutex_);
  return foregroundOnly_;
}

void SpeechRecognizer::setBlocksOtherRecognizers(bool blocks) {
  std::lock_guard lock(mutex_);
  blocksOthers_ = blocks;
}

bool SpeechRecognizer::blocksOtherRecognizers() const {
  std::lock_guard lock(mutex_);
  return blocksOthers_;
}

void SpeechRecognizer::startListening(std::function<void()> started) {
  backend::SpeechBackend::Recognizer recognizer;
  {
    std::lock_guard lock(mutex_);
    // A start while already listening is ignored.
    if (number_) return;
    recognizer.commands = commands_;
    recognizer.listensInForegroundOnly = foregroundOnly_;
    recognizer.blocksOtherRecognizers = blocksOthers_;
  }
  // The reference is weak so the backend's callback does not keep the recognizer alive; a
  // recognition after destruction is dropped.
  std::weak_ptr<SpeechRecognizer> weak = weak_from_this();
  recognizer.recognized = [weak](const std::string& command) {
    if (auto self = weak.lock()) self->recognized(command);
  };
  // This call runs without the lock. A recognition that arrives before number_ is stored finds it
  // zero in recognized() and is dropped.
  const std::uint64_t number =
      backend::speech().startRecognizer(std::move(recognizer), std::move(started));
  std::lock_guard lock(mutex_);
  number_ = number;
}

void SpeechRecognizer::stopListening() {
  std::uint64_t number = 0;
  {
    std::lock_guard lock(mutex_);
    number = number_;
    number_ = 0;
  }
  // Recognitions arriving after number_ is zeroed are ignored by recognized(), even before the
  // backend stops.
  if (number) backend::speech().stopRecognizer(number);
}

bool SpeechRecognizer::isListening() const {
  std::lock_guard lock(mutex_);
  return number_ != 0;
}

void SpeechRecognizer::recognized(const std::string& command) {
  std::shared_ptr<SpeechRecognizerDelegate> delegate;
  {
    std::lock_guard lock(mutex_);
    if (!number_) return;
    delegate = delegate_.lock();
  }
  // The delegate is called outside the lock so it can call the recognizer's own locking methods
  // without deadlock.
  if (delegate) delegate->speechRecognizerDidRecognizeCommand(*this, command);
}

}  // namespace platform
