/*
 * Draws the three calendar-row images and registers each under its name at 128 by 128. Every
 * drawing works in a unit u, one 128th of the requested width, so the same coordinates scale to
 * any size. The reminder and the calendar icon both begin by drawing the shared card and then
 * paint over it, so the card is always the bottom layer.
 */
#include "platform/CalendarImages.h"

#include "platform/Font.h"
#include "platform/GraphicsContext.h"

namespace platform {

namespace {

// The card is filled twice. A translucent black rounded square two units lower acts as its shadow;
// the white card drawn over it at y 3 leaves only the shadow's bottom two units showing.
void drawCard(GraphicsContext& gc, Size s) {
  const double u = s.width / 128;
  gc.setColor(Color{0, 0, 0, 0.18});
  gc.beginPath();
  gc.addRoundedRect(Rect(4 * u, 5 * u, 120 * u, 120 * u), 10 * u);
  gc.fillPath();
  gc.setColor(Color::white());
  gc.beginPath();
  gc.addRoundedRect(Rect(4 * u, 3 * u, 120 * u, 120 * u), 10 * u);
  gc.fillPath();
}

// The grey rounded square is stroked, not filled, so the white card shows inside the box. The
// orange polyline through (52,63), (61,73) and (78,50) is the tick.
void drawReminder(GraphicsContext& gc, Size s) {
  drawCard(gc, s);
  const double u = s.width / 128;
  gc.setColor(Color{0.55, 0.55, 0.58, 1});
  gc.setLineWidth(4 * u);
  gc.beginPath();
  gc.addRoundedRect(Rect(44 * u, 43 * u, 40 * u, 40 * u), 6 * u);
  gc.strokePath();
  gc.setColor(Color{0.95, 0.55, 0.1, 1});
  gc.setLineWidth(6 * u);
  gc.beginPath();
  gc.moveTo({52 * u, 63 * u});
  gc.lineTo({61 * u, 73 * u});
  gc.lineTo({78 * u, 50 * u});
  gc.strokePath();
}

// A page of a desk calendar: a red band over a white page with a day number.
void drawCalendarIcon(GraphicsContext& gc, Size s) {
  const double u = s.width / 128;
  drawCard(gc, s);
  gc.setColor(Color{0.89, 0.22, 0.2, 1});
  gc.beginPath();
  gc.addRoundedRect(Rect(4 * u, 3 * u, 120 * u, 34 * u), 10 * u);
  gc.fillPath();
  // The band's rounded rectangle is rounded at every corner; this plain rectangle over its lower
  // 12 units, from y 25 to 37, squares off the corners where the band meets the page.
  gc.fillRect(Rect(4 * u, 25 * u, 120 * u, 12 * u));
  // The day number is centred in the box from y 44 to 116, below the band.
  gc.drawText("17", {{4 * u, 44 * u}, {120 * u, 72 * u}}, Font::boldSystemFontOfSize(56 * u),
              Color{0.15, 0.15, 0.17, 1}, kTextAlignmentCenter);
}

}  // namespace

void registerCalendarImages(const NamedImageAdder& add) {
  add("CalendarEventItem", Size{128, 128}, drawCard);
  add("CalendarReminderItem", Size{128, 128}, drawReminder);
  add("CalendarIcon", Size{128, 128}, drawCalendarIcon);
}

}  // namespace platform
