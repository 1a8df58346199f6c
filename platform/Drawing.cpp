#include "platform/Drawing.h"

namespace platform {

void drawCentredText(GraphicsContext& gc, const std::string& text, Rect box, const Font& font,
                     Color color) {
  const Size size = measureText(text, font);
  gc.drawText(text, Rect(box.minX(), box.midY() - size.height / 2, box.width(), size.height), font,
              color, kTextAlignmentCenter);
}

void addPageOutline(GraphicsContext& gc, Rect page, double fold) {
  gc.beginPath();
  gc.moveTo({page.minX(), page.minY()});
  gc.lineTo({page.maxX() - fold, page.minY()});
  gc.lineTo({page.maxX(), page.minY() + fold});
  gc.lineTo({page.maxX(), page.maxY()});
  gc.lineTo({page.minX(), page.maxY()});
  gc.closePath();
}

void addPageFold(GraphicsContext& gc, Rect page, double fold) {
  gc.beginPath();
  gc.moveTo({page.maxX() - fold, page.minY()});
  gc.lineTo({page.maxX() - fold, page.minY() + fold});
  gc.lineTo({page.maxX(), page.minY() + fold});
}

}  // namespace platform
