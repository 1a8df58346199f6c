#pragma once
// Where the API reports what the application did to the desktop (launched or
// activated an application, opened a file, showed a notice, wrote a
// pasteboard, ...), one kind and one line of text per effect.
#include <string>

namespace platform {

class DesktopRecorder {
 public:
  virtual ~DesktopRecorder() = default;
  // Safe from any thread.
  virtual void record(const std::string& kind, const std::string& text) = 0;
};

}  // namespace platform
