/*
 * Makes a window that is borderless whatever style mask it is given.
 */
#include "Views/BorderlessWindow.h"

BorderlessWindow::BorderlessWindow(platform::Rect contentRect, unsigned styleMask)
    : Window(contentRect, styleMask) {
  setStyleMask(platform::kBorderlessWindowMask);
}
