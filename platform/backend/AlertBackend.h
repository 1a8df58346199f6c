#pragma once
// How the desktop's user answers running alerts.
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Alert.h"

namespace platform {

class AlertBackend {
 public:
  virtual ~AlertBackend() = default;
  // An answer already given for the alert about to run, as its code.
  virtual std::optional<long> takeQueuedAnswer(Alert& alert) = 0;
  virtual void alertWillRun(const std::shared_ptr<Alert>& alert) = 0;
  virtual void alertDidEnd(const Alert& alert) = 0;
  // A window of this program runs modally (an alert's own window included):
  // a dialog's user may press its push buttons by their titles.
  virtual void modalWindowWillRun(const std::shared_ptr<Window>& window) = 0;
  virtual void modalWindowDidEnd(const Window& window) = 0;

 protected:
  // What of a shown alert the user can see and press.
  static const std::shared_ptr<Window>& windowOf(const Alert& alert) { return alert.window_; }
  static const std::vector<Rect>& buttonFramesOf(const Alert& alert) { return alert.buttonFrames_; }
  static const std::shared_ptr<View>& accessoryViewOf(const Alert& alert) {
    return alert.accessoryView_;
  }
  static long codeForButtonAtIndex(const Alert& alert, std::size_t index) {
    return alert.codeForButtonAtIndex(index);
  }
};

}  // namespace platform
