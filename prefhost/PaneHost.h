#pragma once
// System Preferences on the simulated desktop: loads one pane module from its
// bundle (never unloaded), shows its main view in the window "Quorvant" and
// drives the pane's life cycle; the script language plays a user at it.
#include <iosfwd>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Bundle.h"
#include "platform/Error.h"
#include "platform/PreferencePane.h"
#include "platform/Window.h"
#include "prefhost/HostScript.h"

namespace prefhost {

// Loads the bundle's module (Contents/Linux/EXECUTABLE.so, the executable
// named by its Info.plist) and makes the pane through the C entry named
// after its principal class. The error says what was missing.
platform::Result<std::shared_ptr<platform::PreferencePane>> loadPane(const std::string& bundlePath);

class PaneHost {
 public:
  PaneHost(std::shared_ptr<platform::PreferencePane> pane, std::string outDirectory,
           std::ostream& out);
  ~PaneHost();

  // Loads the main view into the window and selects the pane.
  void start();
  // Unselects the pane (it is about to quit).
  void stop();

  // Plays one line; false with a message when it failed (an expectation or
  // a control that is not there).
  bool play(const HostLine& line, std::string& error);

  const std::shared_ptr<platform::Window>& window() const { return window_; }

 private:
  void select();
  void unselect();
  // A System Preferences script that set or revealed another pane shows it
  // in place of ours.
  void noticeOtherPanes();

  bool selected_ = false;
  std::shared_ptr<platform::PreferencePane> pane_;
  std::shared_ptr<platform::Window> window_;
  std::shared_ptr<platform::View> placeholder_;
  std::string outDirectory_;
  std::ostream& out_;
  std::map<std::string, int> posted_;
  long observer_ = 0;
  std::size_t alertsSeen_ = 0;
  std::size_t eventsSeen_ = 0;
};

}  // namespace prefhost
