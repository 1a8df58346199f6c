#pragma once
// The desktop's window server as this process's windows see it.
#include <memory>
#include <string>
#include <vector>

#include "platform/Geometry.h"
#include "platform/Image.h"
#include "platform/Window.h"

namespace platform {

class WindowServerBackend {
 public:
  virtual ~WindowServerBackend() = default;
  virtual long allocateWindowNumber() = 0;
  // Tells the server a window's frame, level or title changed.
  virtual void publishOwnWindow(const Window& window) = 0;
  virtual void orderOwnWindowFront(const std::shared_ptr<Window>& window) = 0;
  virtual void orderOwnWindowOut(long windowNumber) = 0;
  virtual void forgetOwnWindow(long windowNumber) = 0;
  virtual bool isOnScreen(long windowNumber) const = 0;
  virtual void setKeyWindowNumber(long windowNumber) = 0;
  virtual long keyWindowNumber() const = 0;
  virtual std::vector<std::shared_ptr<Window>> ownWindowsFrontToBack() const = 0;
  virtual std::shared_ptr<Window> ownWindow(long windowNumber) const = 0;
  // Every process's on-screen windows, front to back.
  virtual std::vector<WindowInfo> windowList() const = 0;
  virtual long windowNumberAtPoint(Point p, long belowWindowNumber) const = 0;
  // One other process's window alone at its size, or reduced (the same
  // factor both ways) to fit within `fittingWithin`, its full size then in
  // `fullSize`; none when it is off screen or gone. Any thread.
  virtual std::shared_ptr<Image> renderWindow(long windowNumber,
                                              std::optional<Size> fittingWithin = {},
                                              Size* fullSize = nullptr) const = 0;
  // The owner name this process's windows are listed with.
  virtual std::string ownProcessName() const = 0;
};

}  // namespace platform
