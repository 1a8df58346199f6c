#pragma once
// Views: a tree of rectangles that draw themselves. A view's frame is in its
// superview's coordinates, its bounds in its own; a flipped view puts the
// origin at its top left with y down. The root of a window's tree is its
// content view, whose frame is in the window's coordinates (y up).
#include <memory>
#include <vector>

#include "platform/Geometry.h"
#include "platform/GraphicsContext.h"

namespace platform {

class Window;

class View : public std::enable_shared_from_this<View> {
 public:
  explicit View(Rect frame = {});
  virtual ~View();
  View(const View&) = delete;
  View& operator=(const View&) = delete;

  Rect frame() const { return frame_; }
  virtual void setFrame(Rect frame);
  void setFrameOrigin(Point origin);
  void setFrameSize(Size size);
  // The bounds' size always equals the frame's; its origin scrolls the content.
  Rect bounds() const { return Rect(boundsOrigin_, frame_.size); }
  void setBoundsOrigin(Point origin);

  virtual bool isFlipped() const { return false; }

  const std::vector<std::shared_ptr<View>>& subviews() const { return subviews_; }
  std::shared_ptr<View> superview() const { return superview_.lock(); }
  // Adds `view` in front of the other subviews, taking it from its old
  // superview first. Adding a view to itself or to one of its descendants
  // is refused.
  void addSubview(const std::shared_ptr<View>& view);
  void removeFromSuperview();
  bool isDescendantOf(const View& view) const;

  std::shared_ptr<Window> window() const;

  bool isHidden() const { return hidden_; }
  void setHidden(bool hidden);
  // True when this view or an ancestor is hidden.
  bool isHiddenOrHasHiddenAncestor() const;
  double alphaValue() const { return alphaValue_; }
  void setAlphaValue(double alpha);

  bool needsDisplay() const { return needsDisplay_; }
  void setNeedsDisplay(bool flag = true);

  // Draws the view's own content in its bounds' coordinate system.
  virtual void drawRect(GraphicsContext& context, Rect dirtyRect);

  // Conversions between this view's bounds and the window's base coordinates
  // (y up, origin at the window's bottom left). A view outside a window
  // converts to the coordinates of its tree's root's superview space.
  Point convertPointToWindow(Point p) const;
  Point convertPointFromWindow(Point p) const;
  Rect convertRectToWindow(Rect r) const;
  Rect convertRectFromWindow(Rect r) const;
  // Between two views of the same window (nullptr: the window).
  Point convertPoint(Point p, const View* fromView) const;
  Point convertPointToView(Point p, const View* toView) const;

  // The deepest visible view under `p`, given in the superview's coordinates
  // (for a content view: the window's); nullptr when `p` is outside.
  virtual std::shared_ptr<View> hitTest(Point p);

  // Draws the view and its subviews into `context`, whose user space is the
  // superview's bounds coordinates (for a content view: the window's).
  // Honours hidden views, alpha values, flipped bounds and clipping to frames.
  void renderTree(GraphicsContext& context);

 protected:
  // Called after the view joined or left a window (directly or with an ancestor).
  virtual void viewDidMoveToWindow() {}

 private:
  friend class Window;
  void setHostWindow(const std::weak_ptr<Window>& window);
  void notifyMovedToWindow();
  bool parentSpaceIsFlipped() const;
  Point toSuperview(Point p) const;
  Point fromSuperview(Point p) const;

  Rect frame_;
  Point boundsOrigin_;
  std::vector<std::shared_ptr<View>> subviews_;
  std::weak_ptr<View> superview_;
  std::weak_ptr<Window> hostWindow_;  // set on a window's content view only
  bool hidden_ = false;
  double alphaValue_ = 1;
  bool needsDisplay_ = true;
};

}  // namespace platform
