#pragma once
// A plain container for a menu entry's custom view: it paints the menu's
// highlight while its entry is highlighted and turns a click (left or right)
// into the entry's action: the menu closes, and 0.1 s later the menu
// performs the entry's action.
#include "platform/Menu.h"
#include "platform/View.h"

class MenuItemView : public platform::View, public platform::MenuTrackingView {
 public:
  explicit MenuItemView(platform::Rect frame);

  void drawRect(platform::GraphicsContext& context, platform::Rect dirtyRect) override;
  void mouseUp();
  void rightMouseUp() { mouseUp(); }
  bool acceptsFirstMouse() const { return true; }

  // While the menu tracks.
  void menuMouseUp(platform::Point location, bool rightButton) override;
};
