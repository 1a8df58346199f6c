#pragma once
// A view that shows part of a taller document view and scrolls it up and
// down. The scroll view is flipped: the document's top lies at its top, and
// the scrolled offset is the bounds' origin, kept between 0 and the
// document's height beyond the visible height. It does not scroll sideways.
#include <memory>

#include "platform/View.h"

namespace platform {

class ScrollView : public View {
 public:
  explicit ScrollView(Rect frame) : View(frame) {}
  bool isFlipped() const override { return true; }

  std::shared_ptr<View> documentView() const { return documentView_; }
  // Takes the place of the former document view, at the top.
  void setDocumentView(const std::shared_ptr<View>& view);
  // The part of the document that shows, in the document's coordinates.
  Rect documentVisibleRect() const;
  // Scrolls so that document point y lies at the top, as far as it can.
  void scrollToY(double y);
  // Scrolls as little as needed to show the rectangle (document coordinates).
  void scrollRectToVisible(Rect rect);
  // Called when the document changed size: the offset stays within it.
  void reflectScrolledDocument() { scrollToY(bounds().minY()); }

  // Points moved per unit of wheel delta.
  static constexpr double kLineScroll = 10;

  // A positive delta shows what lies above.
  void scrollWheel(const Event& event) override;
  void drawRect(GraphicsContext& context, Rect dirtyRect) override;

 private:
  double maxOffset() const;
  std::shared_ptr<View> documentView_;
};

}  // namespace platform
