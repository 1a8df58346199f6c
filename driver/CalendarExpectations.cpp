// The calendar row's expectations:
//   expect row N headers "TEXT"...      the row's day headers, in order ("Today 10")
//   expect row N item M shows "TEXT"    a card's time line, a header's text or
//                                       the time a clock's hands show ("2:45")
//   expect popup text "TEXT"            the shown pop-up's text holds TEXT
#include "AppDelegate/AppDelegate.h"
#include "HostView/HostView.h"
#include "Item/Calendar/CalendarEventItem.h"
#include "Item/Custom/SeparatorItem.h"
#include "Item/Calendar/WeekdayItem.h"
#include "TabRow/TabRow.h"
#include "Views/RoundedRectangleView.h"
#include "driver/CommandTable.h"
#include "driver/Driver.h"
#include "driver/RowExpectations.h"
#include "platform/TextView.h"

namespace driver {

namespace {

std::string quoted(const std::string& text) {
  return "\"" + text + "\"";
}

// A header's two lines as one: "Today 10".
std::string oneLine(std::string text) {
  for (auto& c : text)
    if (c == '\r' || c == '\n') c = ' ';
  return text;
}

// The hands of a clock read as a watch's face: "12:05" for an hour hand at 0.
std::string clockText(const ClockFace& face) {
  const std::string minutes = std::to_string(face.minute);
  return std::to_string(face.hour == 0 ? 12 : face.hour) + ":" +
         (face.minute < 10 ? "0" + minutes : minutes);
}

// What a calendar row's item or a clock shows as text; empty for other items.
std::string shownText(const std::shared_ptr<Item>& item) {
  if (auto header = std::dynamic_pointer_cast<WeekdayItem>(item)) return oneLine(header->headerText());
  if (auto event = std::dynamic_pointer_cast<CalendarEventItem>(item)) return event->timeText();
  if (auto separator = std::dynamic_pointer_cast<SeparatorItem>(item);
      separator && separator->clockFace())
    return clockText(*separator->clockFace());
  return {};
}

void collectText(const std::shared_ptr<platform::View>& view, std::string& text) {
  if (!view) return;
  if (auto textView = std::dynamic_pointer_cast<platform::TextView>(view))
    text += textView->textStorage().string();
  for (const auto& subview : view->subviews()) collectText(subview, text);
}

}  // namespace

bool isRowHeadersForm(const ScriptCommand& c) {
  const auto& w = c.words;
  return w.size() >= 4 && w[3] == "headers" && ordinal(w[2]) > 0;
}

bool isRowShowsForm(const ScriptCommand& c) {
  const auto& w = c.words;
  return w.size() == 7 && w[3] == "item" && w[5] == "shows" && ordinal(w[2]) > 0 &&
         ordinal(w[4]) > 0;
}

ExpectOutcome expectRowHeaders(Driver& driver, const ScriptCommand& c) {
  ExpectOutcome o;
  const std::string prefix = "row " + c.words[2] + " headers";
  o.expected = prefix;
  for (std::size_t i = 4; i < c.words.size(); ++i) o.expected += " " + quoted(c.words[i]);
  const auto rows = rowsOf(driver);
  const std::size_t n = ordinal(c.words[2]);
  if (n > rows.size()) {
    o.found = "only " + std::to_string(rows.size()) + " rows";
    return o;
  }
  o.found = prefix;
  for (const auto& item : rows[n - 1]->items())
    if (auto header = std::dynamic_pointer_cast<WeekdayItem>(item))
      o.found += " " + quoted(oneLine(header->headerText()));
  o.held = o.found == o.expected;
  return o;
}

ExpectOutcome expectRowItemShows(Driver& driver, const ScriptCommand& c) {
  ExpectOutcome o;
  const std::string prefix = "row " + c.words[2] + " item " + c.words[4] + " shows ";
  o.expected = prefix + quoted(c.words[6]);
  const auto rows = rowsOf(driver);
  const std::size_t n = ordinal(c.words[2]), m = ordinal(c.words[4]);
  if (n > rows.size()) {
    o.found = "only " + std::to_string(rows.size()) + " rows";
    return o;
  }
  const auto& items = rows[n - 1]->items();
  if (m > items.size()) {
    o.found = "row " + c.words[2] + " has " + std::to_string(items.size()) + " items";
    return o;
  }
  o.found = prefix + quoted(shownText(items[m - 1]));
  o.held = o.found == o.expected;
  return o;
}

bool isPopupTextForm(const ScriptCommand& c) {
  return c.words.size() == 4 && c.words[2] == "text";
}

ExpectOutcome expectPopupText(Driver& driver, const ScriptCommand& c) {
  ExpectOutcome o;
  o.expected = "popup text " + quoted(c.words[3]);
  std::string text;
  bool shown = false;
  for (const auto& row : rowsOf(driver))
    for (const auto& item : row->items())
      if (auto popUp = item->popUpView(); !shown && popUp && popUp->superview()) {
        shown = true;
        collectText(popUp, text);
      }
  if (!shown) {
    o.found = "popup none";
    return o;
  }
  o.held = text.find(c.words[3]) != std::string::npos;
  o.found = "popup text " + quoted(oneLine(text));
  return o;
}

}  // namespace driver
