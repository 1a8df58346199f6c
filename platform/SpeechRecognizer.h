#pragma once
// The system speech recognizer: it listens for a fixed list of command
// phrases and tells its delegate, on a background thread, which one it heard.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace platform {

class SpeechRecognizer;

class SpeechRecognizerDelegate {
 public:
  virtual ~SpeechRecognizerDelegate() = default;
  // Off the main thread; `command` is one of the recognizer's commands.
  virtual void speechRecognizerDidRecognizeCommand(SpeechRecognizer&, const std::string&) {}
};

class SpeechRecognizer : public std::enable_shared_from_this<SpeechRecognizer> {
 public:
  // Any thread.
  static std::shared_ptr<SpeechRecognizer> make();
  ~SpeechRecognizer();

  void setCommands(std::vector<std::string> commands);
  std::vector<std::string> commands() const;
  // Held weakly; a delegate gone by the time of a recognition is skipped.
  void setDelegate(const std::weak_ptr<SpeechRecognizerDelegate>& delegate);
  // Listens only while this program is in front (the default).
  void setListensInForegroundOnly(bool only);
  bool listensInForegroundOnly() const;
  // Other recognizers are held off while it listens (off by default).
  void setBlocksOtherRecognizers(bool blocks);
  bool blocksOtherRecognizers() const;

  // Starting can take a while: `started` runs on a background thread once it
  // listens. The commands and options in effect are those set before.
  void startListening(std::function<void()> started = {});
  void stopListening();
  bool isListening() const;

  class Key {
    friend class SpeechRecognizer;
    explicit Key() = default;
  };
  explicit SpeechRecognizer(Key) {}

 private:
  void recognized(const std::string& command);

  mutable std::mutex mutex_;
  std::vector<std::string> commands_;
  std::weak_ptr<SpeechRecognizerDelegate> delegate_;
  bool foregroundOnly_ = true;
  bool blocksOthers_ = false;
  std::uint64_t number_ = 0;  // the backend's, while started
};

}  // namespace platform
