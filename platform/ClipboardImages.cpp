/*
 * Draws the clipboard history's images and builds its example text. Each picture is laid out on a
 * 128-unit grid scaled by u, one 128th of the requested width. registerClipboardImages hands each
 * drawing to the adder under a fixed name at 128 by 128, wrapped in a lambda when it needs extra
 * arguments. The cubbyhole comes as an empty variant plus three filled ones named Cubbyhole1 to
 * Cubbyhole3. exampleClipboardTextFlatRTFD writes a bold heading and a body paragraph into one
 * attributed string and serialises it with writeFlatRTFD.
 */
#include "platform/ClipboardImages.h"

#include <cmath>

#include "platform/Drawing.h"
#include "platform/FlatRtfd.h"
#include "platform/Font.h"
#include "platform/GraphicsContext.h"

namespace platform {

namespace {

// A brown board with a metal clip at the top and a sheet on it.
void drawClipboard(GraphicsContext& gc, Size s, bool withSheet, const char* mark) {
  const double u = s.width / 128;
  gc.setColor(Color{0.62, 0.44, 0.26, 1});
  gc.addRoundedRect(Rect(18 * u, 14 * u, 92 * u, 108 * u), 9 * u);
  gc.fillPath();
  // Without the sheet only the board and the clip are drawn; the empty-clipboard image takes this
  // path.
  if (withSheet) {
    gc.setColor(Color{0.98, 0.98, 0.97, 1});
    gc.fillRect(Rect(28 * u, 30 * u, 72 * u, 84 * u));
    gc.setColor(Color{0.75, 0.78, 0.84, 1});
    // Five grey rules 12 units apart, at y 46 to 94, suggest lines of text on the sheet.
    for (int line = 0; line < 5; ++line)
      gc.fillRect(Rect(36 * u, (46 + line * 12) * u, 56 * u, 2 * u));
  }
  // The clip, drawn after the board, overlaps the board's top edge. It is filled first, then the
  // same rounded rectangle is outlined in a darker grey.
  gc.setColor(Color{0.72, 0.74, 0.78, 1});
  gc.addRoundedRect(Rect(42 * u, 6 * u, 44 * u, 20 * u), 5 * u);
  gc.fillPath();
  gc.setColor(Color{0.45, 0.47, 0.52, 1});
  gc.setLineWidth(2 * u);
  gc.addRoundedRect(Rect(42 * u, 6 * u, 44 * u, 20 * u), 5 * u);
  gc.strokePath();
  // A null mark draws no text; the unknown item passes "?", which is centred over the sheet.
  if (mark)
    drawCentredText(gc, mark, Rect(28 * u, 36 * u, 72 * u, 72 * u),
                    Font::boldSystemFontOfSize(52 * u), Color{0.45, 0.47, 0.52, 1});
}

// A clipping: a page with a torn-looking lower edge, left blank for the text.
void drawTextClipping(GraphicsContext& gc, Size s) {
  const double u = s.width / 128;
  gc.setColor(Color{0.99, 0.99, 0.98, 1});
  gc.beginPath();
  gc.moveTo({6 * u, 6 * u});
  gc.lineTo({122 * u, 6 * u});
  gc.lineTo({122 * u, 114 * u});
  // Ten points alternate between y 122 and 114, stepping 11.6 units leftward from x 116.2 (tooth 0
  // at 122, tooth 9 at x 11.8 and y 114). They form the zigzag lower edge, and the path then
  // closes through (6,118) back to the top left.
  for (int tooth = 0; tooth < 10; ++tooth) {
    const double x = 122 * u - (tooth + 0.5) * 11.6 * u;
    gc.lineTo({x, (tooth % 2 ? 114 : 122) * u});
  }
  gc.lineTo({6 * u, 118 * u});
  gc.closePath();
  gc.fillPath();
  gc.setColor(Color{0.70, 0.70, 0.73, 1});
  gc.setLineWidth(1.5 * u);
  // The outline is a plain rectangle ending at y 114, so the teeth below it stay unframed.
  gc.strokeRect(Rect(6 * u, 6 * u, 116 * u, 108 * u));
}

// A wooden cubbyhole with two shelves; a full one holds papers whose tint
// tells the three variants apart.
void drawCubbyhole(GraphicsContext& gc, Size s, int variant) {
  const double u = s.width / 128;
  gc.setColor(Color{0.55, 0.36, 0.2, 1});
  gc.addRoundedRect(Rect(12 * u, 16 * u, 104 * u, 100 * u), 6 * u);
  gc.fillPath();
  gc.setColor(Color{0.28, 0.17, 0.09, 1});
  // The two dark openings are 38 units tall and start at y 24 and y 70.
  for (int shelf = 0; shelf < 2; ++shelf)
    gc.fillRect(Rect(20 * u, (24 + shelf * 46) * u, 88 * u, 38 * u));
  // Variant 0 is the empty cubbyhole: only the frame and the openings.
  if (variant == 0) return;
  const Color tints[] = {Color{0.98, 0.98, 0.96, 1}, Color{0.99, 0.93, 0.62, 1},
                         Color{0.74, 0.86, 0.99, 1}};
  // Variants 1, 2 and 3 pick the white, yellow and blue tints; the modulo keeps any larger variant
  // inside the three-entry table.
  gc.setColor(tints[(variant - 1) % 3]);
  for (int shelf = 0; shelf < 2; ++shelf)
    for (int sheet = 0; sheet < 3; ++sheet)
      gc.fillRect(Rect((26 + sheet * 3) * u, (34 + shelf * 46 + sheet * 4) * u, 76 * u, 4 * u));
  gc.setColor(Color{0.6, 0.6, 0.64, 1});
  // A single grey line at y 92, just under the last sheet on the lower shelf, which spans y 88 to
  // 92.
  gc.fillRect(Rect(26 * u, (34 + 46 + 12) * u, 76 * u, 1 * u));
}

}  // namespace

void registerClipboardImages(const NamedImageAdder& add) {
  add("UnknownClipboardItem", Size{128, 128},
      [](GraphicsContext& gc, Size s) { drawClipboard(gc, s, true, "?"); });
  add("TextClippingIcon", Size{128, 128}, drawTextClipping);
  add("ClipboardIconEmpty", Size{128, 128},
      [](GraphicsContext& gc, Size s) { drawClipboard(gc, s, false, nullptr); });
  add("EmptyCubbyhole", Size{128, 128},
      [](GraphicsContext& gc, Size s) { drawCubbyhole(gc, s, 0); });
  for (int variant = 1; variant <= 3; ++variant)
    add("Cubbyhole" + std::to_string(variant), Size{128, 128},
        [variant](GraphicsContext& gc, Size s) { drawCubbyhole(gc, s, variant); });
}

std::string exampleClipboardTextFlatRTFD() {
  AttributedString text;
  text.append("Example Clipboard\n", Font::boldSystemFontOfSize(14));
  text.append(
      "A clipboard keeps what you put into it. Click it to copy this text, drop text or "
      "pictures on it to keep them, and use its menu to paste, rename or clear it.",
      Font::systemFontOfSize(12));
  return writeFlatRTFD(text);
}

}  // namespace platform
