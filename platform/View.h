#pragma once
// Views: a tree of rectangles that draw themselves. A view's frame is in its
// superview's coordinates, its bounds in its own; a flipped view puts the
// origin at its top left with y down. The root of a window's tree is its
// content view, whose frame is in the window's coordinates (y up).
#include <any>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Dragging.h"
#include "platform/Event.h"
#include "platform/Geometry.h"
#include "platform/GraphicsContext.h"

namespace platform {

class Window;
class View;

// Options of a tracking area: which events it asks for and when it is active.
inline constexpr unsigned kTrackingMouseEnteredAndExited = 1u << 0;
inline constexpr unsigned kTrackingMouseMoved = 1u << 1;
inline constexpr unsigned kTrackingActiveAlways = 1u << 7;
inline constexpr unsigned kTrackingAssumeInside = 1u << 8;
inline constexpr unsigned kTrackingInVisibleRect = 1u << 9;

// A rectangle of a view (in its bounds' coordinates) whose owner hears when
// the pointer enters and leaves it. The owner is held weakly.
class TrackingArea {
 public:
  TrackingArea(Rect rect, unsigned options, const std::shared_ptr<View>& owner,
               std::any userInfo = {});
  Rect rect() const { return rect_; }
  unsigned options() const { return options_; }
  std::shared_ptr<View> owner() const { return owner_.lock(); }
  const std::any& userInfo() const { return userInfo_; }

 private:
  friend class View;
  friend class Window;
  Rect rect_;
  unsigned options_;
  std::weak_ptr<View> owner_;
  std::any userInfo_;
  std::weak_ptr<View> view_;  // the view it was added to
  bool inside_ = false;
};

// Who is asked for the text of a tool tip when the pointer rests on its
// rectangle; `userData` is what the rectangle was added with.
class ToolTipOwner {
 public:
  virtual ~ToolTipOwner() = default;
  virtual std::string viewStringForToolTip(View& view, long tag, Point point,
                                           std::intptr_t userData) = 0;
};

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
  // Adds `view` just above or below `relativeTo` among the subviews (in
  // front of or behind all of them when `relativeTo` is not one).
  enum class Ordering { Above, Below };
  void addSubview(const std::shared_ptr<View>& view, Ordering positioned,
                  const std::shared_ptr<View>& relativeTo);
  void removeFromSuperview();
  // Takes those of `views` that are subviews out in one pass, as each would
  // leave by removeFromSuperview (a row letting go of many items at once).
  void removeSubviews(const std::vector<std::shared_ptr<View>>& views);
  bool isDescendantOf(const View& view) const;

  std::shared_ptr<Window> window() const;

  bool isHidden() const { return hidden_; }
  void setHidden(bool hidden);
  // True when this view or an ancestor is hidden.
  bool isHiddenOrHasHiddenAncestor() const;
  double alphaValue() const { return alphaValue_; }
  void setAlphaValue(double alpha);
  // What is drawn while an implicit animation runs: the model values above
  // change at once, these follow. Setting a model value directly ends the
  // drawn override of that property.
  Rect presentationFrame() const { return presentationFrame_.value_or(frame_); }
  double presentationAlphaValue() const { return presentationAlpha_.value_or(alphaValue_); }
  void setPresentationFrame(std::optional<Rect> frame);
  void setPresentationAlphaValue(std::optional<double> alpha);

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

  // ------------------------------------------------------------ events
  // A pointer event goes to the deepest visible view under it (drags and the
  // release to the view that took the press); keys go to the key window's
  // first responder. Unless overridden, each hands the event to the
  // superview, so a container sees what its subviews leave alone.
  virtual void mouseDown(const Event& event);
  virtual void mouseDragged(const Event& event);
  virtual void mouseUp(const Event& event);
  virtual void rightMouseDown(const Event& event);
  virtual void rightMouseDragged(const Event& event);
  virtual void rightMouseUp(const Event& event);
  virtual void mouseMoved(const Event& event);
  virtual void scrollWheel(const Event& event);
  virtual void keyDown(const Event& event);
  virtual void keyUp(const Event& event);
  virtual void flagsChanged(const Event& event);
  // Sent to a tracking area's owner only; event.trackingArea tells which.
  virtual void mouseEntered(const Event&) {}
  virtual void mouseExited(const Event&) {}

  virtual bool acceptsFirstResponder() const { return false; }
  virtual bool becomeFirstResponder() { return true; }
  virtual bool resignFirstResponder() { return true; }
  // Asked before a click makes `responder` (this view or a descendant) the
  // first responder; by default the superview decides, and the root agrees.
  virtual bool validateProposedFirstResponder(const std::shared_ptr<View>& responder,
                                              const Event& event);

  void addTrackingArea(const std::shared_ptr<TrackingArea>& area);
  void removeTrackingArea(const std::shared_ptr<TrackingArea>& area);
  const std::vector<std::shared_ptr<TrackingArea>>& trackingAreas() const { return trackingAreas_; }
  // Called when the view's geometry or window changed, to renew its areas.
  virtual void updateTrackingAreas() {}

  // ------------------------------------------------------------ tool tips
  // A rectangle (in the bounds' coordinates) that shows a tool tip while the
  // pointer rests on it; its text is asked of the owner (held weakly) each
  // time. Answers the tag (never 0) that removes it.
  long addToolTipRect(Rect rect, const std::weak_ptr<ToolTipOwner>& owner, std::intptr_t userData);
  void removeToolTip(long tag);
  void removeAllToolTips();
  std::size_t toolTipCount() const { return toolTips_.size(); }
  // The tool tip shown with the pointer at `p` (bounds' coordinates): the
  // text of the last added rectangle holding it; none when there is none,
  // its owner has gone or answers no text.
  std::optional<std::string> toolTipAtPoint(Point p);

  // ------------------------------------------------------------ dragging
  // A drag is offered to a view only when its pasteboard holds one of these.
  void registerForDraggedTypes(const std::vector<std::string>& types);
  void unregisterDraggedTypes();
  const std::vector<std::string>& registeredDraggedTypes() const { return draggedTypes_; }

  // The destination's side of a drag; `info` tells about the drag.
  virtual DragOperation draggingEntered(DraggingInfo&) { return kDragOperationNone; }
  // Without an override, the answer of draggingEntered stands.
  virtual DragOperation draggingUpdated(DraggingInfo& info);
  virtual void draggingExited(DraggingInfo&) {}
  virtual bool prepareForDragOperation(DraggingInfo&) { return true; }
  virtual bool performDragOperation(DraggingInfo&) { return false; }
  virtual void concludeDragOperation(DraggingInfo&) {}
  // The drag ended, wherever it was released.
  virtual void draggingEnded(DraggingInfo&) {}
  // False: draggingUpdated only when the pointer moves, not also while it rests.
  virtual bool wantsPeriodicDraggingUpdates() const { return true; }
  virtual void updateDraggingItemsForDrag(DraggingInfo&) {}

  // The deepest view at `p` (in the superview's coordinates) registered for
  // one of the `offered` types. A view that takes no drags does not hide the
  // views behind it: a transparent overlay that catches clicks lets drops
  // through to the view it lies over.
  std::shared_ptr<View> draggingDestinationHitTest(Point p,
                                                   const std::vector<std::string>& offered);

  // Starts dragging `items` from this view; `event` is the press (or a drag
  // of it) the drag grew out of. Null when a drag is already running or
  // there is nothing to drag.
  std::shared_ptr<DraggingSession> beginDraggingSession(
      const std::vector<std::shared_ptr<DraggingItem>>& items, const Event& event,
      const std::shared_ptr<DraggingSource>& source);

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
  std::optional<Rect> presentationFrame_;
  std::optional<double> presentationAlpha_;
  bool needsDisplay_ = true;
  std::vector<std::shared_ptr<TrackingArea>> trackingAreas_;
  std::vector<std::string> draggedTypes_;
  struct ToolTip {
    long tag = 0;
    Rect rect;
    std::weak_ptr<ToolTipOwner> owner;
    std::intptr_t userData = 0;
  };
  std::vector<ToolTip> toolTips_;
  DragOperation lastEnteredOperation_ = kDragOperationNone;
  friend class DraggingSession;
};

}  // namespace platform
