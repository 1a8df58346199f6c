/*
 * Builds the calendar row's event cards and the time tests behind them. itemWithFrame starts each
 * item on the shared blank card with its time text, and marks the card pending. visibilityWork
 * then hands out a job that draws the real card into a VisibleCard off the main thread.
 * becameVisible installs that result, or draws on the spot when the job produced nothing. drawCard
 * and timeTextForEvent take the current time as an argument, so the job and the main thread
 * compute the same card from copied values.
 */
#include "Item/Calendar/CalendarEventItem.h"

#include <cmath>
#include <cstdio>

#include "CalendarManager/CalendarManager.h"
#include "platform/Bundle.h"
#include "platform/Font.h"
#include "platform/Format.h"
#include "platform/GraphicsContext.h"
#include "platform/TimeZone.h"

namespace {

// These are the bounds of today for the static tests below, read from the clock on every call: the
// start is included and the end, the next midnight, is excluded.
platform::Date todayStart() {
  return CalendarManager::midnightOfDayAfter(platform::Date::now(), 0);
}

platform::Date todayEnd() {
  return CalendarManager::midnightOfDayAfter(platform::Date::now(), 1);
}

// The card's shared text styles, made once.
struct CardStyles {
  platform::Font timeFont = platform::Font::boldSystemFontOfSize(34);
  platform::Color timeColor = platform::Color::withCalibratedRGBA(0, 0, 0, 1);
  platform::Font titleFont = platform::Font::systemFontOfSize(28);
  platform::Color titleColor = platform::Color::withCalibratedRGBA(0.2, 0.2, 0.2, 1);
};

// Built on the first call and never destroyed, so the returned reference stays valid for the rest
// of the process.
const CardStyles& cardStyles() {
  static const CardStyles* styles = new CardStyles();
  return *styles;
}

// Rounded outwards to whole points.
}  // namespace

std::shared_ptr<CalendarEventItem> CalendarEventItem::itemWithFrame(
    platform::Rect frame, const platform::CalendarEvent& event, int todayTimeDisplay,
    int clockType) {
  const std::string name = nameForEvent(event);
  // The card is drawn once the item is seen: a row of many events draws only
  // the few in view, off the main thread. The blank card stands in.
  auto blank = platform::Bundle::main().imageNamed("CalendarEventItem");
  // When the base initialiser fails this returns false and no item is made; the time text is
  // computed now so it is right even before the card is drawn.
  return make<CalendarEventItem>([&](CalendarEventItem& item) {
    if (!item.CalendarItem::initWithFrame(frame, blank, name)) return false;
    item.setCalendarItem(event);
    item.todayTimeDisplay_ = todayTimeDisplay;
    item.clockType_ = clockType;
    item.timeText_ = timeTextForEvent(event, todayTimeDisplay, clockType, platform::Date::now());
    item.cardPending_ = true;
    return true;
  });
}

std::function<void()> CalendarEventItem::visibilityWork() {
  // No job is handed out when the card is already drawn, or when a job was handed out and not yet
  // taken by becameVisible.
  if (!cardPending_ || visibleCard_) return {};
  auto work = std::make_shared<VisibleCard>();
  visibleCard_ = work;
  // Read here, on the main thread; the job only draws.
  return [work, event = calendarItem(), display = todayTimeDisplay_, clock = clockType_,
          now = platform::Date::now(),
          card = platform::Bundle::main().imageNamed("CalendarEventItem")] {
    work->image = drawCard(event, display, clock, now, card, &work->timeText);
  };
}

void CalendarEventItem::becameVisible() {
  // Clears the handed-out job in every case, so a drawn result is used at most once.
  auto work = std::exchange(visibleCard_, nullptr);
  if (!cardPending_) return;
  cardPending_ = false;
  if (work && work->image) {
    timeText_ = work->timeText;
    setImage(work->image);
    return;
  }
  // Reached when the job never ran or drew nothing: the card is then drawn here on the main thread
  // with the current time.
  setImage(imageForEvent(calendarItem(), todayTimeDisplay_, clockType_, &timeText_));
}

bool CalendarEventItem::eventStartsToday(const platform::CalendarEvent& event) {
  return todayStart() <= event.start && event.start < todayEnd();
}

bool CalendarEventItem::eventEndsToday(const platform::CalendarEvent& event) {
  return todayStart() <= event.end && event.end < todayEnd();
}

bool CalendarEventItem::eventOccursEntirelyToday(const platform::CalendarEvent& event) {
  return event.start >= todayStart() && event.end < todayEnd();
}

// True when the event crosses exactly one of today's bounds: it starts before today and ends
// within it, or it starts today and ends after the next midnight.
bool CalendarEventItem::eventOccursOnlyPartiallyToday(const platform::CalendarEvent& event) {
  const platform::Date m0 = todayStart(), m1 = todayEnd();
  return (event.start < m0 && m0 <= event.end && event.end < m1) ||
         (m0 <= event.start && event.start < m1 && event.end > m1);
}

bool CalendarEventItem::eventIsInThePast(const platform::CalendarEvent& event) {
  return event.end < platform::Date::now();
}

bool CalendarEventItem::eventIsHappeningNow(const platform::CalendarEvent& event) {
  const platform::Date now = platform::Date::now();
  return event.start <= now && event.end > now;
}

std::string CalendarEventItem::formatTime(platform::Date date, const std::string& format) {
  const platform::LocalTime local = platform::localTime(date);
  // Maps 24-hour values to 12-hour ones: 0 becomes 12, 13 becomes 1, and 12 stays 12.
  const int hour12 = local.hour % 12 == 0 ? 12 : local.hour % 12;
  char buffer[32];
  // Any format other than these two, such as "h:mm a", falls through to the form with an AM or PM
  // suffix.
  if (format == "H:mm")
    std::snprintf(buffer, sizeof buffer, "%d:%02d", local.hour, local.minute);
  else if (format == "h:mm")
    std::snprintf(buffer, sizeof buffer, "%d:%02d", hour12, local.minute);
  else
    std::snprintf(buffer, sizeof buffer, "%d:%02d %s", hour12, local.minute,
                  local.hour < 12 ? "AM" : "PM");
  return buffer;
}

std::string CalendarEventItem::dateNameForEvent(const platform::CalendarEvent& event) {
  if (event.allDay) return "All Day";
  return formatTime(event.start, "h:mm a") + " - " + formatTime(event.end, "h:mm a");
}

std::string CalendarEventItem::nameForEvent(const platform::CalendarEvent& event) {
  return platform::format("%@:  %@", dateNameForEvent(event), event.title);
}

std::string CalendarEventItem::timeTextForEvent(const platform::CalendarEvent& event,
                                                int todayTimeDisplay, int clockType,
                                                platform::Date now) {
  // The checks run in this order, so an all-day event is never "Now" or "Done", and a running
  // event shows "Now" whatever the display mode.
  if (event.allDay) return "All Day";
  if (event.start <= now && event.end > now) return "Now";
  if (event.end < now) return "Done";
  const bool startsToday = CalendarManager::midnightOfDayAfter(now, 0) <= event.start &&
                           event.start < CalendarManager::midnightOfDayAfter(now, 1);
  if (startsToday && todayTimeDisplay == kTodayDisplayTimeUntil) {
    // Cut toward zero at each step.
    const long seconds = static_cast<long>(event.start.timeIntervalSince(now));
    const long hours = seconds / 3600;
    const long minutes = (seconds - hours * 3600) / 60;
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "-%ld:%02ld", hours, minutes);
    return buffer;
  }
  // Events on later days, and today's events in start-time mode, show their start in the chosen
  // clock.
  return formatTime(event.start, clockType == kClockTwelveHour ? "h:mm" : "H:mm");
}

std::shared_ptr<platform::Image> CalendarEventItem::imageForEvent(
    const platform::CalendarEvent& event, int todayTimeDisplay, int clockType,
    std::string* timeTextOut) {
  return drawCard(event, todayTimeDisplay, clockType, platform::Date::now(),
                  platform::Bundle::main().imageNamed("CalendarEventItem"), timeTextOut);
}

std::shared_ptr<platform::Image> CalendarEventItem::drawCard(
    const platform::CalendarEvent& event, int todayTimeDisplay, int clockType, platform::Date now,
    const std::shared_ptr<platform::Image>& card, std::string* timeTextOut) {
  // Both flags use the passed now, so they agree with the time text computed from it.
  const bool happeningNow = event.start <= now && event.end > now;
  const bool past = event.end < now;
  const std::string timeText = timeTextForEvent(event, todayTimeDisplay, clockType, now);
  if (timeTextOut) *timeTextOut = timeText;

  // All drawing goes into a copy: the named image is shared.
  auto image = card ? card->copy() : platform::Image::make(platform::Size{128, 128});
  const double w = image->size().width, h = image->size().height;
  const CardStyles& styles = cardStyles();
  const platform::Color calendarColor = event.calendar.color;
  image->draw(
      [&](platform::GraphicsContext& context) {
        // The text box is 90% of the width and centred: with w = 128 it starts at x = 6.4 and is
        // 115.2 wide.
        const platform::Rect text((w - 0.9 * w) / 2, -16, 0.9 * w, h);
        context.drawWrappedText(timeText, integral(text), styles.timeFont, styles.timeColor,
                                platform::kTextAlignmentCenter);
        // Inset 6 points on three sides and 18 at the top (the context is not flipped), which
        // leaves room for the calendar bar drawn there last.
        const platform::Rect wash(6, 6, w - 12, h - 24);
        // The green wash comes after the time text and before the title, so it tints the time but
        // leaves the title untinted.
        if (happeningNow) {
          context.setColor(platform::Color::withCalibratedRGBA(0, 1, 0, 0.25));
          context.fillRect(wash);
        }
        const platform::Rect title(text.minX(), text.minY() - 36, text.width(), text.height());
        if (!event.title.empty())
          context.drawWrappedText(event.title, integral(title), styles.titleFont,
                                  styles.titleColor, platform::kTextAlignmentCenter);
        // The grey wash for past events is drawn after both texts, so it dims them.
        if (past) {
          context.setColor(platform::Color::withCalibratedRGBA(0, 0, 0, 0.33));
          context.fillRect(wash);
        }
        // The calendar bar goes over everything.
        context.setColor(calendarColor);
        context.fillRect(platform::Rect(6, h - 18, w - 12, 12));
      },
      /*flipped=*/false);
  return image;
}
