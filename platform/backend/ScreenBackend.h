#pragma once
// The desktop's displays and pointer.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Display.h"
#include "platform/Geometry.h"
#include "platform/Screen.h"

namespace platform {

class ScreenBackend {
 public:
  virtual ~ScreenBackend() = default;
  virtual std::vector<std::shared_ptr<Screen>> screens() const = 0;
  virtual std::shared_ptr<Screen> mainScreen() const = 0;
  virtual long addCallback(DisplayReconfigurationCallback callback) = 0;
  virtual void removeCallback(long token) = 0;
  // Display coordinates put the origin at the top left of the primary screen.
  virtual Point globalPointFromTopLeft(Point p) const = 0;
  virtual Point topLeftPointFromGlobal(Point p) const = 0;
  virtual Point mouseLocation() const = 0;
  virtual unsigned pressedMouseButtons() const = 0;

  // Display services: none when the active list cannot be read.
  virtual std::optional<std::vector<DirectDisplayID>> activeDisplays() const = 0;
  // Display space (top left of the primary, y down); empty when inactive.
  virtual Rect displayBounds(DirectDisplayID display) const = 0;
  virtual std::vector<DisplayMode> displayModes(DirectDisplayID display) const = 0;
  virtual std::shared_ptr<Image> displayImage(DirectDisplayID display, Size size) const = 0;
  virtual std::optional<std::string> desktopPicturePath(DirectDisplayID display) const = 0;
  virtual Result<long> beginConfiguration() = 0;
  virtual Result<void> configureMode(long token, DirectDisplayID display,
                                     const DisplayMode& mode) = 0;
  virtual Result<void> configureOrigin(long token, DirectDisplayID display, Point origin) = 0;
  virtual void cancelConfiguration(long token) = 0;
  virtual Result<void> completeConfiguration(long token) = 0;
};

}  // namespace platform
