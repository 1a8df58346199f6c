#pragma once
// A window without a border that can still become the key and main window,
// as the panel must. Make one with platform::Window::create<BorderlessWindow>.
#include "platform/Window.h"

class BorderlessWindow : public platform::Window {
 public:
  // The style mask is borderless whatever is asked.
  BorderlessWindow(platform::Rect contentRect, unsigned styleMask);

  static std::shared_ptr<BorderlessWindow> make(
      platform::Rect contentRect, unsigned styleMask = platform::kBorderlessWindowMask) {
    return create<BorderlessWindow>(contentRect, styleMask);
  }

  bool canBecomeKeyWindow() const override { return true; }
  bool canBecomeMainWindow() const override { return true; }
};
