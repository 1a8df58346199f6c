// The calendar store: five calendars of 2,000 events (300 of them repeating,
// with excluded and moved occurrences). A week's query on files already
// read, and a query after one 1 MB calendar file changed (read and parsed
// again). Row cases of the calendar row go in their own functions below.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "ControllerBench.h"
#include "Item/Calendar/CalendarEventItem.h"
#include "Providers/CalendarItemsProvider.h"
#include "TabRow/TabRow.h"
#include "TabRow/TabRowHost.h"
#include "platform/CalendarFiles.h"
#include "platform/Dispatch.h"
#include "platform/Paths.h"
#include "platform/TimeZone.h"

namespace {

std::string two(int n) { return (n < 10 ? "0" : "") + std::to_string(n); }

// Local wall time on day `day` from 2026-01-01 (may be negative), at `hour`.
std::string wall(int day, int hour) {
  const platform::LocalTime t =
      platform::localTime(platform::dateFromLocalTime(2026, 1, 1 + day, hour));
  return std::to_string(t.year) + two(t.month) + two(t.day) + "T" + two(t.hour) + "0000";
}

// Calendar `c` of five: 400 events spread over two years around the
// queried week, 60 of them weekly series with an exclusion and a move;
// `padding` bytes of notes make the file as large as a busy one.
std::string calendarFile(int c, std::size_t padding) {
  std::string text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nX-WR-CALNAME:Calendar " +
                     std::to_string(c) + "\r\nX-APPLE-CALENDAR-COLOR:#3366CC\r\n";
  const std::string notes(padding / 400, 'n');
  for (int i = 0; i < 400; ++i) {
    const std::string uid = "c" + std::to_string(c) + "e" + std::to_string(i);
    const int day = (i * 37 + c * 11) % 730 - 365;
    const int hour = 8 + (i % 10);
    text += "BEGIN:VEVENT\r\nUID:" + uid + "\r\nSUMMARY:Event " + uid + "\r\n";
    text += "DTSTART;TZID=Europe/Berlin:" + wall(day, hour) + "\r\n";
    text += "DTEND;TZID=Europe/Berlin:" + wall(day, hour + 1) + "\r\n";
    if (!notes.empty()) text += "DESCRIPTION:" + notes + "\r\n";
    if (i < 60) {
      text += "RRULE:FREQ=WEEKLY\r\n";
      text += "EXDATE;TZID=Europe/Berlin:" + wall(day + 7, hour) + "\r\n";
    }
    text += "END:VEVENT\r\n";
    if (i < 60) {
      text += "BEGIN:VEVENT\r\nUID:" + uid + "\r\nSUMMARY:Moved " + uid + "\r\n";
      text += "RECURRENCE-ID;TZID=Europe/Berlin:" + wall(day + 14, hour) + "\r\n";
      text += "DTSTART;TZID=Europe/Berlin:" + wall(day + 15, hour + 2) + "\r\n";
      text += "DTEND;TZID=Europe/Berlin:" + wall(day + 15, hour + 3) + "\r\nEND:VEVENT\r\n";
    }
  }
  return text + "END:VCALENDAR\r\n";
}

struct Calendars {
  std::string folder;
  std::string large;  // the 1 MB file's text
  Calendars() {
    platform::setLocalTimeZone("Europe/Berlin");
    std::string tmpl = platform::temporaryDirectory() + "/quorvant-calendar-bench-XXXXXX";
    folder = mkdtemp(tmpl.data());
    for (int c = 0; c < 5; ++c) {
      const std::string text = calendarFile(c, c == 0 ? (1u << 20) - 100000 : 0);
      if (c == 0) large = text;
      (void)platform::writeFileAtomically(folder + "/Calendar" + std::to_string(c) + ".ics",
                                          text.data(), text.size());
    }
  }
  ~Calendars() {
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
  }
};

Calendars& calendars() {
  static Calendars made;
  return made;
}

const platform::Date kWeekStart = platform::Date{1773615600};  // 2026-03-16 00:00 in Berlin
const platform::Date kWeekEnd = platform::Date{1774220400};

void BM_CalendarWeekQuery(benchmark::State& state) {
  platform::CalendarFolder folder(calendars().folder);
  (void)folder.events(kWeekStart, kWeekEnd);  // the files read once
  std::size_t found = 0;
  for (auto _ : state) {
    auto events = folder.events(kWeekStart, kWeekEnd);
    found = events.size();
    benchmark::DoNotOptimize(events);
  }
  state.counters["events"] = static_cast<double>(found);
}
BENCHMARK(BM_CalendarWeekQuery)->Unit(benchmark::kMillisecond);

void BM_CalendarChangedLargeFile(benchmark::State& state) {
  platform::CalendarFolder folder(calendars().folder);
  (void)folder.events(kWeekStart, kWeekEnd);
  const std::string path = calendars().folder + "/Calendar0.ics";
  std::string text = calendars().large;
  int round = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // Another program saves it with one title changed.
    text[text.find("SUMMARY:Event ") + 8] = "EF"[round++ % 2];
    (void)platform::writeFileAtomically(path, text.data(), text.size(),
                                        platform::FileDurability::Unsynced);
    state.ResumeTiming();
    auto events = folder.events(kWeekStart, kWeekEnd);
    benchmark::DoNotOptimize(events);
  }
  state.counters["bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_CalendarChangedLargeFile)->Unit(benchmark::kMillisecond);

}  // namespace

// ---------------------------------------------------------------- the row
// The calendar row over the same five calendars, in a controller's home, on
// the Monday of the queried week: the Entire Week day list (seven days
// queried and filtered), and a row of 80 event cards built with their icons
// drawn.

namespace {

ControllerEnvironment& rowEnvironment() {
  static ControllerEnvironment* made = [] {
    auto* environment = new ControllerEnvironment("quorvant-calendar-row-bench");
    platform::setLocalTimeZone("Europe/Berlin");
    const std::string folder = (environment->home / "Library" / "Calendars").string();
    std::filesystem::create_directories(folder);
    for (int c = 0; c < 5; ++c) {
      const std::string text = calendarFile(c, 0);
      (void)platform::writeFileAtomically(folder + "/Calendar" + std::to_string(c) + ".ics",
                                          text.data(), text.size());
    }
    platform::manualClock()->setSecondsSince1970(kWeekStart.secondsSince1970 + 9 * 3600);
    return environment;
  }();
  return *made;
}

void BM_CalendarRowEntireWeekDayList(benchmark::State& state) {
  (void)rowEnvironment();
  auto provider = CalendarItemsProvider::make();
  provider->weekSelected();
  for (auto _ : state) {
    provider->updateCalendarItems();
    benchmark::DoNotOptimize(provider->numberOfCalendarItems());
  }
  state.counters["days"] = static_cast<double>(provider->days().size());
  state.counters["events"] = static_cast<double>(provider->numberOfCalendarItems());
  provider->prepareForDeallocation();
}
BENCHMARK(BM_CalendarRowEntireWeekDayList)->Unit(benchmark::kMillisecond);

void BM_CalendarRowEightyEventItems(benchmark::State& state) {
  (void)rowEnvironment();
  auto events = quorvant->calendarManager()->eventStore()->events(kWeekStart, kWeekEnd);
  if (events.size() > 80) events.resize(80);
  const platform::Rect frame(0, 0, 85, 85);
  for (auto _ : state) {
    std::vector<std::shared_ptr<CalendarEventItem>> items;
    items.reserve(events.size());
    for (const auto& event : events)
      items.push_back(CalendarEventItem::itemWithFrame(frame, event, 1, 0));
    benchmark::DoNotOptimize(items.data());
  }
  state.counters["items"] = static_cast<double>(events.size());
}
BENCHMARK(BM_CalendarRowEightyEventItems)->Unit(benchmark::kMillisecond);

class RowHost : public TabRowHost {
 public:
  void tabRowItemsHaveChanged(const std::shared_ptr<TabRow>& row) override { row->numberOfItems(); }
};

// A new row of the five days from today (its default), made as at start,
// its background work let finish, shown for the first time; and shown again
// after a dismissal.
void BM_CalendarRowFirstShow(benchmark::State& state) {
  (void)rowEnvironment();
  auto host = std::make_shared<RowHost>();
  std::size_t items = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto provider = CalendarItemsProvider::make();
    auto row = TabRow::initWithHostView(host, platform::Rect(0, 0, 10, 10), provider);
    row->setFrame(platform::Rect(0, 0, 1440, 137), platform::Size{85, 85}, false);
    row->numberOfItems();
    platform::RunLoop::main().advanceBy(0.1);
    platform::waitUntilIdle();
    state.ResumeTiming();
    row->hostViewWillBeDisplayed();
    row->hostViewWasDisplayed();
    state.PauseTiming();
    items = row->items().size();
    row->hostViewWillBeDismissed();
    row->hostViewWasDismissed();
    provider->prepareForDeallocation();
    platform::waitUntilIdle();
    state.ResumeTiming();
  }
  state.counters["items"] = static_cast<double>(items);
}
BENCHMARK(BM_CalendarRowFirstShow)->Unit(benchmark::kMillisecond);

void BM_CalendarRowSecondShow(benchmark::State& state) {
  (void)rowEnvironment();
  auto host = std::make_shared<RowHost>();
  auto provider = CalendarItemsProvider::make();
  auto row = TabRow::initWithHostView(host, platform::Rect(0, 0, 10, 10), provider);
  row->setFrame(platform::Rect(0, 0, 1440, 137), platform::Size{85, 85}, false);
  row->numberOfItems();
  platform::RunLoop::main().advanceBy(0.1);
  platform::waitUntilIdle();
  row->hostViewWillBeDisplayed();
  row->hostViewWasDisplayed();
  for (auto _ : state) {
    row->hostViewWillBeDismissed();
    row->hostViewWasDismissed();
    row->hostViewWillBeDisplayed();
    row->hostViewWasDisplayed();
  }
  state.counters["items"] = static_cast<double>(row->items().size());
  row->hostViewWillBeDismissed();
  row->hostViewWasDismissed();
  provider->prepareForDeallocation();
}
BENCHMARK(BM_CalendarRowSecondShow)->Unit(benchmark::kMillisecond);

}  // namespace
