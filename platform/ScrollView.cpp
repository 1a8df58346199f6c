/*
 * The scroll offset lives in the bounds' y origin; every scroll goes through scrollToY, which
 * clamps it between 0 and maxOffset, and setDocumentView resets it to the top.
 */
#include "platform/ScrollView.h"

#include <algorithm>

namespace platform {

void ScrollView::setDocumentView(const std::shared_ptr<View>& view) {
  if (documentView_ == view) return;
  if (documentView_) documentView_->removeFromSuperview();
  documentView_ = view;
  if (view) {
    view->setFrameOrigin({0, 0});
    addSubview(view);
  }
  setBoundsOrigin({0, 0});
}

double ScrollView::maxOffset() const {
  if (!documentView_) return 0;
  // Example: a 500-point document in a 200-point view gives 300; a document shorter than the view
  // gives 0, so it cannot scroll.
  return std::max(0.0, documentView_->frame().height() - frame().height());
}

Rect ScrollView::documentVisibleRect() const {
  if (!documentView_) return {};
  const Rect doc = documentView_->frame();
  const Rect visible = bounds();
  return Rect(visible.minX() - doc.minX(), visible.minY() - doc.minY(), visible.width(),
              visible.height());
}

void ScrollView::scrollToY(double y) {
  setBoundsOrigin({0, std::clamp(y, 0.0, maxOffset())});
  setNeedsDisplay();
}

void ScrollView::scrollRectToVisible(Rect rect) {
  const Rect visible = documentVisibleRect();
  // A rectangle above the visible part gets its top at the top; one below gets its bottom at the
  // bottom, e.g. maxY 450 with 200 visible scrolls to 250.
  if (rect.minY() < visible.minY())
    scrollToY(rect.minY());
  else if (rect.maxY() > visible.maxY())
    scrollToY(rect.maxY() - visible.height());
}

void ScrollView::scrollWheel(const Event& event) {
  // With nothing to scroll, the event goes to View's own handling.
  if (!documentView_ || maxOffset() <= 0) return View::scrollWheel(event);
  // Example: a delta of 2 lowers the offset by 20 points, showing what lies above.
  scrollToY(bounds().minY() - event.scrollDeltaY * kLineScroll);
}

void ScrollView::drawRect(GraphicsContext&, Rect) {}

}  // namespace platform
