// The calendar row: defaults, counts, messages, collapsing, the menu, the
// saved state, store changes while shown and hidden, deletion and the
// day list made anew after midnight.
#include <gtest/gtest.h>

#include "CalendarFixture.h"
#include "Item/Calendar/CalendarEventItem.h"
#include "Item/Calendar/WeekdayItem.h"
#include "Providers/CalendarItemsProvider.h"
#include "TabRow/TabRow.h"
#include "TabRow/TabRowHost.h"
#include "platform/KeyCodes.h"
#include "platform/sim/SimAlerts.h"
#include "platform/sim/SimCalendar.h"
#include "platform/sim/SimInput.h"

namespace calendar_items_provider_tests {

namespace {

using Names = std::vector<std::string>;
using platform::PlistDictionary;
using platform::PlistValue;

class Host : public TabRowHost {
 public:
  // Each change notice from the row is answered only by asking the row for its item count.
  void tabRowItemsHaveChanged(const std::shared_ptr<TabRow>& row) override { row->numberOfItems(); }
};

class CalendarRowTest : public CalendarTest {
 protected:
  // The provider prepares for deallocation first, then the row is released before the provider.
  // The base teardown then resets the zone to UTC.
  void TearDown() override {
    if (provider) provider->prepareForDeallocation();
    row.reset();
    provider.reset();
    CalendarTest::TearDown();
  }
  // A Berlin Saturday evening with a week of events.
  void standardWeek() {
    startClock("Europe/Berlin", "2026-01-10T18:00:00");
    // From Saturday the 10th, the default five days run from the 10th to the 14th. Review is over
    // by 18:00, Party is still ahead, the all-day Fair falls on Sunday the 11th only, and the
    // daily Call starts on the 16th, outside the range.
    writeCalendar("Work", {event("a", "Standup", "20260112T093000", "20260112T100000"),
                           event("b", "Review", "20260110T100000", "20260110T110000"),
                           event("c", "Party", "20260110T200000", "20260110T230000")});
    writeCalendar("Home", {allDayEvent("d", "Fair", "20260111", "20260112"),
                           event("e", "Call", "20260116T150000", "20260116T160000",
                                 "RRULE:FREQ=DAILY;COUNT=3\r\n")},
                  "#00FF00");
  }
  // The provider is made once and reused. The row is built 1200 wide with 85-point items, its
  // count is asked for, and then the will-display and was-displayed notices run in that order.
  void show() {
    if (!provider) provider = CalendarItemsProvider::make();
    settle();
    row = TabRow::initWithHostView(host, platform::Rect(0, 0, 10, 10), provider);
    row->setFrame(platform::Rect(0, 0, 1200, 137), platform::Size{85, 85}, false);
    row->numberOfItems();
    row->hostViewWillBeDisplayed();
    row->hostViewWasDisplayed();
  }
  // Sends the dismissal notices in the same will-then-was order.
  void hide() {
    row->hostViewWillBeDismissed();
    row->hostViewWasDismissed();
  }
  Names headers() const {
    Names out;
    for (const auto& item : row->items())
      if (auto header = std::dynamic_pointer_cast<WeekdayItem>(item)) {
        // Any carriage return in the header text becomes a space, so the header reads, for
        // example, "Today 10".
        std::string text = header->headerText();
        std::replace(text.begin(), text.end(), '\r', ' ');
        out.push_back(text);
      }
    return out;
  }
  Names shown() const {
    Names out;
    for (const auto& item : row->items()) {
      if (auto header = std::dynamic_pointer_cast<WeekdayItem>(item)) {
        std::string text = header->headerText();
        std::replace(text.begin(), text.end(), '\r', ' ');
        out.push_back("[" + text + "]");
      } else if (auto card = std::dynamic_pointer_cast<CalendarEventItem>(item)) {
        // Cards are listed as title plus time text, headers in brackets and any other item by its
        // name.
        out.push_back(card->calendarEventItem().title + " " + card->timeText());
      } else {
        out.push_back(item->name().value_or(""));
      }
    }
    return out;
  }
  std::string message() const {
    auto label = row->instructionalMessageLabel();
    // The message counts only while its label is in a view and not fully transparent; otherwise it
    // is "".
    return label && label->superview() && label->alphaValue() > 0 ? label->text() : "";
  }
  std::shared_ptr<platform::MenuItem> entry(const std::string& title) {
    // Returns the first non-separator entry whose title matches exactly, or nullptr.
    for (const auto& e : provider->menuItemsForConfigure())
      if (!e->isSeparatorItem() && e->title() == title) return e;
    return nullptr;
  }
  void choose(const std::string& title) {
    auto e = entry(title);
    ASSERT_TRUE(e) << title;
    // Runs the entry's action the way a menu click would, then lets the rebuild it asks for
    // happen.
    e->action()(e);
    refreshed();
  }
  // Lets the row's asked-for rebuild run.
  void refreshed() {
    settle();
    advance(0.1);
  }

  // Each alert that runs is read, then answered with the next answer.
  struct Shown {
    std::string title, message;
    std::vector<std::string> buttons;
  };
  // Each answer becomes one scripted step. The step records the newest running alert's title, text
  // and buttons, if any alert is running, then queues the answer. The alerts list grows across
  // calls until it is cleared.
  void answerWith(std::vector<std::string> answers) {
    std::vector<std::function<void()>> acts;
    for (const auto& answer : answers)
      acts.push_back([this, answer] {
        auto running = platform::sim::SimAlerts::shared().runningAlerts();
        if (!running.empty())
          alerts.push_back({running.back()->messageText(), running.back()->informativeText(),
                           running.back()->buttonTitles()});
        platform::sim::SimInput::shared().queueAnswer(answer);
      });
    play(std::move(acts));
  }
  std::vector<Shown> alerts;
  std::shared_ptr<Host> host = std::make_shared<Host>();
  std::shared_ptr<CalendarItemsProvider> provider;
  std::shared_ptr<TabRow> row;
};

// The row makes its items while the panel is away, so the first show only
// lays them out; a card is drawn once it comes into view, at that moment.
TEST_F(CalendarRowTest, ItemsAreMadeBeforeTheFirstShowAndCardsDrawnAsTheyComeIntoView) {
  startClock("Europe/Berlin", "2026-01-10T08:00:00");
  std::vector<std::string> events;
  // Eight half-hour events start hourly from 10:00 to 17:00 on Saturday, which with the one header
  // makes nine items.
  for (int i = 0; i < 8; ++i) {
    const std::string hour = std::to_string(10 + i);
    events.push_back(event("e" + std::to_string(i), "E" + std::to_string(i),
                           "20260110T" + hour + "0000", "20260110T" + hour + "3000"));
  }
  writeCalendar("Work", events);
  provider = CalendarItemsProvider::make();
  row = TabRow::initWithHostView(host, platform::Rect(0, 0, 10, 10), provider);
  // Room for three items: the header and two cards.
  row->setFrame(platform::Rect(0, 0, 300, 137), platform::Size{85, 85}, false);
  row->numberOfItems();
  // Asking for the count does not create the items; they exist after the pending work runs, before
  // the row is ever shown.
  EXPECT_FALSE(row->itemsHaveBeenCreated());
  refreshed();
  ASSERT_TRUE(row->itemsHaveBeenCreated());
  const auto made = provider->items();
  ASSERT_EQ(made.size(), 9u);
  auto card = [&](std::size_t i) { return std::dynamic_pointer_cast<CalendarEventItem>(made[i]); };
  // Only the header and cards 1 and 2 fit in the 300-point frame, so cards 3 to 8 wait to be
  // drawn.
  EXPECT_FALSE(card(1)->cardPending());
  EXPECT_FALSE(card(2)->cardPending());
  for (std::size_t i = 3; i < 9; ++i) EXPECT_TRUE(card(i)->cardPending()) << i;
  const auto blank = card(8)->image();

  // The last event is over by the time the panel shows and it is scrolled to.
  advance(10 * 3600);
  row->numberOfItems();
  row->hostViewWillBeDisplayed();
  row->hostViewWasDisplayed();
  // Showing the row reuses the items made earlier instead of making new ones.
  EXPECT_EQ(provider->items(), made);
  EXPECT_TRUE(card(8)->cardPending());
  // Once scrolled into view, card 8 is drawn from the current time, so it reads "Done" and its
  // image matches the image made for that event.
  row->scrollItemsBy(-6);
  EXPECT_FALSE(card(8)->cardPending());
  EXPECT_EQ(card(8)->timeText(), "Done");
  EXPECT_NE(card(8)->image(), blank);
  EXPECT_TRUE(card(8)->image()->hasSamePixelsAs(
      *CalendarEventItem::imageForEvent(card(8)->calendarEventItem(), 0, 0)));
}

TEST_F(CalendarRowTest, ANewRowShowsFiveDaysUnderTheirHeaders) {
  standardWeek();
  show();
  // Saturday the 10th lists Review as "Done" and Party at 8:00 on the 12-hour clock. Tuesday and
  // Wednesday have no events, so they get no header.
  EXPECT_EQ(shown(), (Names{"[Today 10]", "Review Done", "Party 8:00", "[Sun 11]", "Fair All Day",
                            "[Mon 12]", "Standup 9:30"}));
  EXPECT_EQ(row->items().size(), provider->numberOfItems());
  EXPECT_EQ(message(), "");
  // The defaults.
  EXPECT_TRUE(provider->displayPastEvents());
  EXPECT_TRUE(provider->displayAllDayEvents());
  EXPECT_EQ(provider->todaysEventsDisplay(), 0);
  // Range 2 is Five Days, the third range entry in the menu.
  EXPECT_EQ(provider->calendarDateRange(), 2);
  EXPECT_EQ(provider->clockType(), 0);
  EXPECT_FALSE(provider->hasDynamicUpdator());
  EXPECT_EQ(provider->name(), "Calendar Items");
  EXPECT_TRUE(tabRowProviderClassNamed("CalendarItemsProvider"));
}

TEST_F(CalendarRowTest, EachRangeHasItsDaysAndItsEmptyMessage) {
  startClock("Europe/Berlin", "2026-01-10T18:00:00");  // a Saturday
  writeCalendar("Work", {event("a", "Mon", "20260112T090000", "20260112T100000"),
                         event("b", "Wed", "20260114T090000", "20260114T100000"),
                         event("c", "Fri", "20260116T090000", "20260116T100000")});
  show();
  struct Case {
    const char* entry;
    Names headers;
  };
  // Ranges are numbered 0 to 4 in menu order. From Saturday: Today has no event, Three Days
  // reaches Monday, Five Days reaches Wednesday, and Work Week covers Monday the 12th to Friday
  // the 16th.
  const Case cases[] = {{"Today", {}},
                        {"Three Days", {"Mon 12"}},
                        {"Five Days", {"Mon 12", "Wed 14"}},
                        {"Work Week", {"Mon 12", "Wed 14", "Fri 16"}},
                        {"Entire Week", {}}};
  const char* messages[] = {"No Events Today", "", "", "", "No Events this Week"};
  for (std::size_t i = 0; i < 5; ++i) {
    choose(cases[i].entry);
    EXPECT_EQ(provider->calendarDateRange(), static_cast<int>(i));
    EXPECT_EQ(headers(), cases[i].headers) << cases[i].entry;
    EXPECT_EQ(message(), messages[i]) << cases[i].entry;
  }
  // With the calendar files gone, ranges 1 to 3 are set straight through restoreState to read
  // their empty-list messages.
  std::filesystem::remove_all(home + "/Library/Calendars");
  const char* empty[] = {"No Events in the next 3 Days", "No Events in the next 5 Days",
                         "No Events this Work Week"};
  for (int i = 0; i < 3; ++i) {
    provider->restoreState(PlistDictionary{{"Date Range", PlistValue(unsigned(i + 1))}});
    row->itemsHaveChangedWithMaintainSelection(false, false);
    refreshed();
    EXPECT_EQ(message(), empty[i]);
  }
  // A range outside 0 to 4 shows today, with no message.
  provider->restoreState(PlistDictionary{{"Date Range", PlistValue(9u)}});
  // Tells the row its items changed, without keeping the selection, so the new range is applied.
  row->itemsHaveChangedWithMaintainSelection(false, false);
  refreshed();
  EXPECT_EQ(message(), "");
}

TEST_F(CalendarRowTest, CollapsingADayKeepsItsHeaderAndTheRowsSlots) {
  standardWeek();
  show();
  const auto count = provider->numberOfItems();
  auto sunday = std::dynamic_pointer_cast<WeekdayItem>(row->items()[3]);
  ASSERT_TRUE(sunday);
  // Index 5 is the Monday header, which is selected before Sunday collapses.
  row->selectItemAtIndexOrNearest(5);
  // Invoking Sunday's header hides its Fair card but keeps the header.
  sunday->invoke();
  refreshed();
  EXPECT_EQ(shown(), (Names{"[Today 10]", "Review Done", "Party 8:00", "[Sun 11]", "[Mon 12]",
                            "Standup 9:30"}));
  // The provider's count is unchanged even though the row now shows six items.
  EXPECT_EQ(provider->numberOfItems(), count);
  EXPECT_TRUE(provider->isMidnightDateCollapsed(sunday->date()));
  EXPECT_TRUE(row->selectedItem());
  // Invoking the header again expands the day, bringing back seven items and no collapsed dates.
  std::dynamic_pointer_cast<WeekdayItem>(row->items()[3])->invoke();
  refreshed();
  EXPECT_EQ(row->items().size(), 7u);
  EXPECT_TRUE(provider->collapsedDates().empty());
}

TEST_F(CalendarRowTest, OptionsFilterAndPersistAndTheMenuShowsThem) {
  standardWeek();
  show();
  auto menu = provider->menuItemsForConfigure();
  Names titles;
  for (const auto& e : menu) {
    titles.push_back(e->isSeparatorItem() ? "-" : e->title() + (e->state() ? " *" : ""));
    // Every non-separator entry with this tag, whatever its title, must be disabled.
    if (!e->isSeparatorItem() && e->tag() == 94688) {
      EXPECT_FALSE(e->isEnabled()) << e->title();
    }
  }
  // " *" marks entries whose state is on. The "24 Hour " title ends in a space, so choose() must
  // be given that exact string.
  EXPECT_EQ(titles, (Names{"-", "Date Range", "Today", "Three Days", "Five Days *", "Work Week",
                           "Entire Week", "-", "Today's Events", "Display Start Time *",
                           "Display Time Until", "-", "Options", "Show Events From",
                           "Show Completed Events *", "Show All Day Events *", "-", "Clock Style",
                           "12 Hour *", "24 Hour "}));
  auto from = entry("Show Events From");
  ASSERT_TRUE(from->submenu());
  EXPECT_EQ(from->submenu()->title(), "QuorvantSubMenu");
  ASSERT_EQ(from->submenu()->numberOfItems(), 2);
  // The Excluded Calendars key is absent until a calendar is unchecked.
  EXPECT_EQ(provider->state().count("Excluded Calendars"), 0u);

  // The test does not fix the submenu order, so the Home entry is found by title.
  auto home = from->submenu()->itemAtIndex(0)->title() == "Home" ? from->submenu()->itemAtIndex(0)
                                                                  : from->submenu()->itemAtIndex(1);
  home->action()(home);
  refreshed();
  choose("Show Completed Events");
  choose("24 Hour ");
  // Excluding Home removes the Fair, and hiding completed events removes Review. Sunday is then
  // left without events or header, and Party shows as 20:00 on the 24-hour clock.
  EXPECT_EQ(shown(), (Names{"[Today 10]", "Party 20:00", "[Mon 12]", "Standup 9:30"}));
  const PlistDictionary state = provider->state();
  EXPECT_EQ(state, (PlistDictionary{{"Date Range", PlistValue(2u)},
                                    {"Today Display", PlistValue(0u)},
                                    {"Display Past Events", PlistValue(false)},
                                    {"Display All Day Events", PlistValue(true)},
                                    {"Clock Type", PlistValue(1u)},
                                    {"Excluded Calendars", PlistValue(platform::PlistArray{
                                                               PlistValue("Home")})}}));
  // The check marks of the submenu follow.
  auto again = entry("Show Events From")->submenu();
  for (long i = 0; i < again->numberOfItems(); ++i)
    EXPECT_EQ(again->itemAtIndex(i)->state(), again->itemAtIndex(i)->title() == "Home" ? 0 : 1);

  // A new row restores it; missing keys read as 0 or NO.
  auto restored = CalendarItemsProvider::make();
  // The saved state round-trips unchanged. An empty dictionary gives false, range 0 and no
  // exclusion list.
  restored->restoreState(state);
  EXPECT_EQ(restored->state(), state);
  restored->restoreState(PlistDictionary{});
  EXPECT_FALSE(restored->displayPastEvents());
  EXPECT_EQ(restored->calendarDateRange(), 0);
  EXPECT_FALSE(restored->excludedCalendarIdentifiers());
  restored->prepareForDeallocation();

  choose("Show All Day Events");
  // Unchecking every calendar leaves the range's message.
  auto work = entry("Show Events From")->submenu()->itemAtIndex(0)->title() == "Work"
                  ? entry("Show Events From")->submenu()->itemAtIndex(0)
                  : entry("Show Events From")->submenu()->itemAtIndex(1);
  // With Work excluded as well, every calendar is excluded, so the row is empty and shows the
  // message for the current range.
  work->action()(work);
  refreshed();
  EXPECT_TRUE(row->items().empty());
  EXPECT_EQ(message(), "No Events in the next 5 Days");
}

TEST_F(CalendarRowTest, TimeUntilRefreshesEveryMinuteOnlyWhileChosen) {
  standardWeek();
  show();
  // Time-until display brings a per-minute updater, and choosing Display Start Time removes it
  // again.
  choose("Display Time Until");
  EXPECT_TRUE(provider->hasDynamicUpdator());
  // 1:59:59.9 before the party: cut, not rounded.
  EXPECT_EQ(shown()[2], "Party -1:59");
  // One minute later the countdown drops by one minute, to -1:58.
  advance(60);
  refreshed();
  EXPECT_EQ(shown()[2], "Party -1:58");
  // Hidden: marked for the next showing, not rebuilt.
  hide();
  advance(120);
  // The flag reads true once and false on the next read.
  EXPECT_TRUE(provider->haveItemsChanged());
  EXPECT_FALSE(provider->haveItemsChanged());
  choose("Display Start Time");
  EXPECT_FALSE(provider->hasDynamicUpdator());
}

TEST_F(CalendarRowTest, StoreChangesRebuildTheRowShownOrHidden) {
  standardWeek();
  show();
  // A new calendar is added and the manager is told. Swim at 19:00 sorts between Review and Party,
  // and the headers stay the same.
  writeCalendar("Gym", {event("g", "Swim", "20260110T190000", "20260110T200000")});
  manager()->calendarChanged();
  refreshed();
  EXPECT_EQ(headers(), (Names{"Today 10", "Sun 11", "Mon 12"}));
  EXPECT_EQ(shown()[2], "Swim 7:00");
  hide();
  // While hidden, removing the file still rebuilds the list and also flags it as changed for the
  // next showing.
  std::filesystem::remove(home + "/Library/Calendars/Gym.ics");
  manager()->calendarChanged();
  refreshed();
  EXPECT_EQ(shown()[2], "Party 8:00");
  EXPECT_TRUE(provider->haveItemsChanged());
}

TEST_F(CalendarRowTest, AListMadeBeforeTodayBeganIsMadeAgainAtTheNextShowing) {
  // One minute before midnight on Saturday, the list shows Saturday and Sunday.
  startClock("Europe/Berlin", "2026-01-10T23:59:00");
  writeCalendar("Work", {event("a", "Late", "20260110T100000", "20260110T110000"),
                         event("b", "Early", "20260111T080000", "20260111T090000")});
  show();
  EXPECT_EQ(headers(), (Names{"Today 10", "Sun 11"}));
  hide();
  advance(120);
  // Two minutes later a new day has begun, so the list is flagged as changed.
  EXPECT_TRUE(provider->haveItemsChanged());
  row->itemsHaveChangedWithMaintainSelection(false, false);
  refreshed();
  // Rebuilt, the list starts on the 11th and holds only Sunday; Saturday's Late event is now in
  // the past day.
  EXPECT_EQ(headers(), (Names{"Today 11"}));
}

TEST_F(CalendarRowTest, DeletingAsksByTheEventsShapeAndReportsAFailure) {
  standardWeek();
  show();
  // Finds the card with that title in the row, or an empty pointer.
  auto card = [&](const std::string& title) {
    for (const auto& item : row->items())
      if (auto c = std::dynamic_pointer_cast<CalendarEventItem>(item);
          c && c->calendarEventItem().title == title)
        return c;
    return std::shared_ptr<CalendarEventItem>();
  };
  // A single event: a confirmation; cancelled, nothing goes.
  answerWith({"Cancel"});
  EXPECT_FALSE(provider->removeItemFromTabRow(card("Party"), true));
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0].title, "Delete Event");
  EXPECT_EQ(alerts[0].message,
            "Are you sure you want to permanently delete the event \"Party\" from your \"Work\" "
            "Calendar?");
  EXPECT_EQ(alerts[0].buttons, (Names{"Cancel", "Delete"}));
  EXPECT_TRUE(card("Party"));
  answerWith({"Delete"});
  EXPECT_TRUE(provider->removeItemFromTabRow(card("Party"), true));
  refreshed();
  EXPECT_FALSE(card("Party"));
  // Option held: no question.
  alerts.clear();
  auto& input = platform::sim::SimInput::shared();
  // With Option down, the event is deleted without an alert.
  input.postKey(platform::kVK_Option, true);
  EXPECT_TRUE(provider->removeItemFromTabRow(card("Review"), true));
  input.postKey(platform::kVK_Option, false);
  EXPECT_TRUE(alerts.empty());
  // A header is not removable through the row.
  EXPECT_FALSE(provider->removeItemFromTabRow(row->items()[0], true));
  // Gone already: reported.
  refreshed();
  auto stale = card("Standup");
  ASSERT_TRUE(stale);
  // Removing the file first leaves the stale card's event gone, so the removal fails and an alert
  // reports it.
  std::filesystem::remove(home + "/Library/Calendars/Work.ics");
  answerWith({"OK"});
  EXPECT_FALSE(provider->removeItemFromTabRow(stale, false));
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0].title, "Cannot Remove Event");
  EXPECT_EQ(alerts[0].message, "Unable to remove this event from its Calendar");
}

TEST_F(CalendarRowTest, DeletingAnEventWithoutUIDTakesThatOneOnly) {
  startClock("Europe/Berlin", "2026-01-10T18:00:00");
  // Neither event has a UID, and deleting Pizza night with Option held still leaves Board meeting.
  writeCalendar("Work", {"SUMMARY:Board meeting\r\nDTSTART:20260112T090000\r\n"
                         "DTEND:20260112T100000\r\n",
                         "SUMMARY:Pizza night\r\nDTSTART:20260112T190000\r\n"
                         "DTEND:20260112T220000\r\n"});
  show();
  auto titles = [&] {
    Names out;
    for (const auto& item : row->items())
      if (auto c = std::dynamic_pointer_cast<CalendarEventItem>(item))
        out.push_back(c->calendarEventItem().title);
    return out;
  };
  ASSERT_EQ(titles(), (Names{"Board meeting", "Pizza night"}));
  auto& input = platform::sim::SimInput::shared();
  input.postKey(platform::kVK_Option, true);
  std::shared_ptr<CalendarEventItem> pizza;
  for (const auto& item : row->items())
    if (auto c = std::dynamic_pointer_cast<CalendarEventItem>(item);
        c && c->calendarEventItem().title == "Pizza night")
      pizza = c;
  EXPECT_TRUE(provider->removeItemFromTabRow(pizza, true));
  input.postKey(platform::kVK_Option, false);
  refreshed();
  EXPECT_EQ(titles(), Names{"Board meeting"});
}

TEST_F(CalendarRowTest, ASeriesAlwaysOffersThisOrFutureEvents) {
  startClock("UTC", "2026-01-10T08:00:00");
  // Five daily occurrences in UTC fill every day from the 10th to the 14th.
  writeCalendar("Work", {event("s", "Daily", "20260110T090000", "20260110T100000",
                               "RRULE:FREQ=DAILY;COUNT=5\r\n")});
  show();
  EXPECT_EQ(headers(), (Names{"Today 10", "Sun 11", "Mon 12", "Tue 13", "Wed 14"}));
  auto& input = platform::sim::SimInput::shared();
  input.postKey(platform::kVK_Option, true);
  answerWith({"Cancel"});
  // Index 3 is Sunday's occurrence. Even with Option held, a series always asks, and offers three
  // buttons.
  EXPECT_FALSE(provider->removeItemFromTabRow(row->items()[3], true));
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0].title, "Delete Event");
  EXPECT_EQ(alerts[0].buttons,
            (Names{"Delete This Event", "Cancel", "Delete This And Future Events"}));
  answerWith({"Delete This Event"});
  // This Event removes only Sunday's occurrence, so the Sunday header goes too.
  EXPECT_TRUE(provider->removeItemFromTabRow(row->items()[3], true));
  refreshed();
  EXPECT_EQ(headers(), (Names{"Today 10", "Mon 12", "Tue 13", "Wed 14"}));
  answerWith({"Delete This And Future Events"});
  // In the shorter list, index 5 is Tuesday's occurrence. This And Future removes Tuesday and
  // Wednesday, leaving Today and Monday.
  EXPECT_TRUE(provider->removeItemFromTabRow(row->items()[5], true));
  input.postKey(platform::kVK_Option, false);
  refreshed();
  EXPECT_EQ(headers(), (Names{"Today 10", "Mon 12"}));
}

}  // namespace

namespace {

TEST_F(CalendarRowTest, AccessAtEachStatusThroughTheManager) {
  startClock("UTC", "2026-01-10T08:00:00");
  auto& sim = platform::sim::SimCalendar::shared();
  auto& events = platform::sim::SimEvents::shared();
  struct Case {
    int status;
    const char* answer;
    bool granted;
    int statusAfter;
  };
  // Status 3 grants at once without an alert, and 2 or 1 deny later without a prompt and keep
  // their status. Status 0 prompts: OK grants and moves the status to 3, while Don't Allow denies
  // and moves it to 2.
  const Case cases[] = {{3, nullptr, true, 3},
                        {2, nullptr, false, 2},
                        {1, nullptr, false, 1},
                        {0, "OK", true, 3},
                        {0, "Don't Allow", false, 2}};
  for (const auto& c : cases) {
    sim.setStatus(c.status);
    events.clear();
    std::optional<bool> answer;
    manager()->requestAccessToSystemCalendarWithCompletion([&](bool granted) { answer = granted; });
    if (c.status == 3) {
      // Answered before the request returns, without a prompt.
      EXPECT_EQ(answer, std::optional<bool>(true));
      EXPECT_TRUE(events.ofKind("alert").empty());
      continue;
    }
    EXPECT_FALSE(answer) << c.status;
    EXPECT_EQ(events.ofKind("alert").size(), c.status == 0 ? 1u : 0u) << c.status;
    // The answer is queued after the request, and the settle, advance and settle sequence lets the
    // prompt read it and the completion run.
    if (c.answer) platform::sim::SimInput::shared().queueAnswer(c.answer);
    settle();
    advance(0.01);
    settle();
    EXPECT_EQ(answer, std::optional<bool>(c.granted)) << c.status;
    EXPECT_EQ(CalendarManager::calendarAccessStatus(), c.statusAfter);
  }
}

TEST_F(CalendarRowTest, WithoutAccessTheRowOffersTheGrantButton) {
  standardWeek();
  // With status 2 the row holds one item, the grant button, and shows the access message.
  platform::sim::SimCalendar::shared().setStatus(2);
  show();
  settle();
  advance(0.01);
  refreshed();
  EXPECT_FALSE(provider->calendarAccessPermitted());
  EXPECT_EQ(shown(), (Names{"Grant Calendar Access..."}));
  EXPECT_EQ(provider->numberOfItems(), 1u);
  EXPECT_EQ(message(), "Calendar Items requires that you grant Quorvant access to your Calendar");

  // Pressed while still denied: the question with the status, "Help" to the page.
  auto& events = platform::sim::SimEvents::shared();
  events.clear();
  answerWith({"Help"});
  // Pressing grant while still denied shows an alert with the status code in its text, and the
  // Help answer records one page being opened.
  provider->grantAccess();
  settle();
  advance(0.01);
  settle();
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0].title, "Calendar Access");
  EXPECT_EQ(alerts[0].message, "Access could not be granted. code: 2");
  EXPECT_EQ(alerts[0].buttons, (Names{"OK", "Help"}));
  auto opened = events.ofKind("open");
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].text, "https://www.velmora.com/quorvant/calendaraccess/");

  // Granted in the settings, then pressed: the row fills at once.
  platform::sim::SimCalendar::shared().setStatus(3);
  // Once the status is 3, pressing grant fills the row with the usual days.
  provider->grantAccess();
  refreshed();
  EXPECT_TRUE(provider->calendarAccessPermitted());
  EXPECT_EQ(headers(), (Names{"Today 10", "Sun 11", "Mon 12"}));
  EXPECT_EQ(message(), "");
}

TEST_F(CalendarRowTest, GrantingAtThePromptFillsTheRow) {
  standardWeek();
  // Status 0 prompts when the row shows. The row stays empty until OK is answered.
  platform::sim::SimCalendar::shared().setStatus(0);
  show();
  EXPECT_TRUE(row->items().empty());
  platform::sim::SimInput::shared().queueAnswer("OK");
  settle();
  advance(0.01);
  refreshed();
  EXPECT_TRUE(provider->calendarAccessPermitted());
  EXPECT_EQ(headers(), (Names{"Today 10", "Sun 11", "Mon 12"}));
}

}  // namespace

}  // namespace calendar_items_provider_tests
