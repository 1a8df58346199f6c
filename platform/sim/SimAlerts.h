#pragma once
// Alerts on the simulated desktop: the user answers a running alert with the
// script's `answer "BUTTON"` (the next queued answer, matched to a button
// title), with Return (the first button) or Escape (a button titled
// "Cancel"), or by clicking a button; typed text goes into the alert's text
// field. An answer that names no button of the alert is recorded as an
// "error" event (listing the alert's buttons) and the alert stays open.
// Every close is an "alert closed" event with the title and the button.
// A dialog of this program (a window run modally with push buttons) takes
// `answer "BUTTON"` too: the push button of that title is pressed.
#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

#include "platform/Alert.h"
#include "platform/Geometry.h"
#include "platform/NeverDestroyed.h"
#include "platform/backend/AlertBackend.h"

namespace platform::sim {

struct InputEvent;

class SimAlerts : public AlertBackend {
 public:
  static SimAlerts& shared();
  // Forgets the alerts left running.
  void reset() {
    running_.clear();
    dialogs_.clear();
  }

  // The running alerts, outermost first.
  std::vector<std::shared_ptr<Alert>> runningAlerts() const;
  // Where a button of a shown alert lies on screen (global coordinates).
  std::optional<Rect> globalFrameOfButton(const Alert& alert, std::size_t index) const;

  // Used by Alert: takes queued answers until one names a button of the
  // alert and answers its code.
  std::optional<long> takeQueuedAnswer(Alert& alert) override;
  void alertWillRun(const std::shared_ptr<Alert>& alert) override;
  void alertDidEnd(const Alert& alert) override;
  // A dialog (a window run modally that is not an alert and has push
  // buttons) is answered by pressing the push button of the answer's title.
  void modalWindowWillRun(const std::shared_ptr<Window>& window) override;
  void modalWindowDidEnd(const Window& window) override;

 private:
  friend class NeverDestroyed<SimAlerts>;
  struct Running {
    std::weak_ptr<Alert> alert;
    long handlerToken = 0;
    bool closeRecorded = false;
  };
  SimAlerts() = default;
  bool handleEvent(const std::weak_ptr<Alert>& alert, const InputEvent& event);
  bool handleText(const std::weak_ptr<Alert>& alert, const std::string& text);
  void press(Alert& alert, std::size_t index);
  void recordClosed(const Alert& alert, std::optional<std::size_t> button);

  struct RunningDialog {
    std::weak_ptr<Window> window;
    long handlerToken = 0;
  };
  void takeQueuedAnswers(const std::weak_ptr<Window>& dialog);

  std::vector<Running> running_;
  std::vector<RunningDialog> dialogs_;
};

}  // namespace platform::sim
