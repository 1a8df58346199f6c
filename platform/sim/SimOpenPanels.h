#pragma once
// Open panels on the simulated desktop: a modal window titled "Open" that
// shows its start folder, what it takes, and an "Open" and a "Cancel"
// button. The user picks items and presses Open in one act (the script's
// `choose file`), cancels with `answer "Cancel"`, Escape or a click on
// Cancel. A choice the panel does not take, and an answer other than
// Cancel, are recorded as "error" events and the panel stays open. Shown as
// an "open panel" event (with the start folder), closed as "open panel
// closed" (with the chosen paths after Open).
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Geometry.h"
#include "platform/NeverDestroyed.h"
#include "platform/OpenPanel.h"
#include "platform/backend/OpenPanelBackend.h"

namespace platform {
class Window;
}

namespace platform::sim {

struct InputEvent;

class SimOpenPanels : public OpenPanelBackend {
 public:
  static SimOpenPanels& shared();
  // Forgets the panels left running.
  void reset() { running_.clear(); }

  // The panel the user is looking at (the innermost running one), or null.
  std::shared_ptr<OpenPanel> runningPanel() const;
  std::shared_ptr<Window> windowOfRunningPanel() const;
  // The user selects these items in the running panel and presses Open.
  // Empty when done; otherwise why the panel refused them (it stays open).
  std::string chooseAndOpen(const std::vector<std::string>& paths);
  // Where the panel's buttons lie on screen: 0 Open, 1 Cancel.
  std::optional<Rect> globalFrameOfButton(std::size_t index) const;

  long runModal(const std::shared_ptr<OpenPanel>& panel) override;

 private:
  friend class NeverDestroyed<SimOpenPanels>;
  struct Running {
    std::weak_ptr<OpenPanel> panel;
    std::shared_ptr<Window> window;
    std::vector<Rect> buttonFrames;  // in the window's content, y down
    long handlerToken = 0;
    std::optional<long> answer;  // set when the user closed it
  };
  SimOpenPanels() = default;
  // Closes the panel with that answer: recorded, and its modal run ended.
  void close(Running& run, long code, const std::vector<std::string>& paths);
  void takeQueuedAnswers(Running& run);
  bool handleEvent(const std::weak_ptr<Running>& run, const InputEvent& event);

  std::vector<std::shared_ptr<Running>> running_;
};

}  // namespace platform::sim
