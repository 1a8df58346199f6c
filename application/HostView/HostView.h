#pragma once
// The panel's content: the stacked tab rows. The rows arrive with their own
// capability; until then the host view takes part in showing and hiding the
// panel through the same operations and keeps what it was handed.
#include <memory>
#include <vector>

#include "platform/Event.h"
#include "platform/PropertyList.h"
#include "platform/View.h"

namespace platform {
class Window;
}
class QuorvantAction;
class Timer;
class TabRow;

class HostView : public platform::View {
 public:
  static std::shared_ptr<HostView> initWithMaximumFrame(platform::Rect frame);
  explicit HostView(platform::Rect frame) : platform::View(frame) {}

  bool isFlipped() const override { return true; }

  void setMaximumFrame(platform::Rect frame);
  std::vector<std::shared_ptr<TabRow>> tabRows() const { return tabRows_; }

  void windowWillBeDisplayed(const std::shared_ptr<platform::Window>& window,
                             const platform::PlistDictionary& environment,
                             int applicationActivationMethod);
  void windowWasDisplayed(const std::shared_ptr<platform::Window>& window);
  void windowWillBeDismissed(const std::shared_ptr<platform::Window>& window);
  void windowWasDismissed(const std::shared_ptr<platform::Window>& window);
  void handleAction(const std::shared_ptr<QuorvantAction>& action);
  void idle();
  // The 0.05 s pointer poll while the panel is shown: a movement of the
  // threshold (1 point after a corner activation, else 20) on either axis
  // tells the controller once, and the threshold drops to 1 point.
  void monitorMouse();
  // Input the delegate hands on while the panel is up.
  void keyDown(const platform::Event& event);
  void scrollWheel(const platform::Event& event);
  void mouseUpEventMonitored(const platform::Event& event);
  // The click (display coordinates) lies within one of the tab rows.
  bool mouseDownEventIsWithinTabRow(const platform::Event& event) const;
  void settingsChanged();
  void saveState();
  void saveStateCoallesced();

  // What the panel was last told, for the delegate and for tests.
  int applicationActivationMethod() const { return applicationActivationMethod_; }
  const platform::PlistDictionary& environment() const { return environment_; }
  const std::vector<int>& handledActionCodes() const { return handledActionCodes_; }
  const std::vector<std::shared_ptr<QuorvantAction>>& handledActions() const {
    return handledActions_;
  }
  bool isDisplayed() const { return displayed_; }
  const std::vector<int>& receivedKeyCodes() const { return receivedKeyCodes_; }
  int scrollWheelEventCount() const { return scrollWheelEventCount_; }
  int mouseUpEventCount() const { return mouseUpEventCount_; }

 private:
  std::vector<std::shared_ptr<TabRow>> tabRows_;
  int applicationActivationMethod_ = 0;
  std::shared_ptr<Timer> mouseMonitor_;
  platform::Point mouseReference_;
  double mouseThreshold_ = 20;
  platform::PlistDictionary environment_;
  std::vector<int> handledActionCodes_;
  std::vector<std::shared_ptr<QuorvantAction>> handledActions_;
  bool displayed_ = false;
  std::vector<int> receivedKeyCodes_;
  int scrollWheelEventCount_ = 0;
  int mouseUpEventCount_ = 0;
};
