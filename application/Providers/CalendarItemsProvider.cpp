/*
 * Shows the coming days' calendar events as a row of items drawn from the calendar manager.
 * updateCalendarItems asks the manager for one day list per day in the chosen range and keeps only
 * the days that have events, with their event and header counts. numberOfItems and
 * createItemsWithSize turn that list into a weekday header per day and an item per event, or a
 * single grant button without access. Menu actions, store notices and the minute timer all go
 * through the same rule: rebuild the row at once when it is shown, or set itemsHaveChanged_ for
 * haveItemsChanged to report at the next showing.
 */
#include "Providers/CalendarItemsProvider.h"

#include <algorithm>

#include "Item/ButtonItem.h"
#include "Item/Calendar/CalendarEventItem.h"
#include "Item/Calendar/WeekdayItem.h"
#include "Quorvant/Quorvant.h"
#include "TabRow/TabRow.h"
#include "common/CalendarSettings.h"
#include "common/Timer.h"
#include "maker-common/Threads.h"
#include "platform/Bundle.h"
#include "platform/Format.h"
#include "platform/KeyCodes.h"
#include "platform/Keyboard.h"
#include "platform/Workspace.h"

namespace {

// Null when the global quorvant is absent, and every caller here checks for that, so without a
// manager the provider keeps an empty day list.
std::shared_ptr<CalendarManager> calendarManager() {
  return quorvant ? quorvant->calendarManager() : nullptr;
}

// A missing key, or one of another kind, reads as 0.
std::int32_t integerIn(const platform::PlistDictionary& state, const std::string& key) {
  const platform::PlistValue* v = platform::find(state, key);
  // Integers outside 0 to 0x7fffffff also read as 0, so a stored -1 comes back as 0, which for the
  // date range is kRangeToday.
  if (!v || !v->isInteger() || *v->integer() < 0 || *v->integer() > 0x7fffffff) return 0;
  return static_cast<std::int32_t>(*v->integer());
}

// A boolean reads as itself and an integer reads as true when nonzero, so both true and 1 turn an
// option on; a missing key or any other kind reads as false.
bool booleanIn(const platform::PlistDictionary& state, const std::string& key) {
  const platform::PlistValue* v = platform::find(state, key);
  if (!v) return false;
  return v->isBoolean() ? *v->boolean() : (v->isInteger() && *v->integer() != 0);
}


}  // namespace

// Construction has two steps because init calls self(), and shared_from_this only works once a
// shared_ptr owns the object, so init cannot run inside the private constructor.
std::shared_ptr<CalendarItemsProvider> CalendarItemsProvider::make() {
  std::shared_ptr<CalendarItemsProvider> provider(new CalendarItemsProvider());
  provider->init();
  return provider;
}

std::shared_ptr<TabRowProviderInformation> CalendarItemsProvider::information() {
  return std::make_shared<TabRowProviderInformation>(kCalendarItemsProviderName,
                                                     kCalendarItemsProviderClassName);
}

std::shared_ptr<CalendarItemsProvider> CalendarItemsProvider::self() {
  return std::static_pointer_cast<CalendarItemsProvider>(shared_from_this());
}

// The day list and timer are set up before the manager is asked, so the row has content while the
// access answer is pending. The completion holds only a weak pointer, so a pending request does
// not keep the provider alive, and an answer that arrives after release is dropped.
void CalendarItemsProvider::init() {
  setCanBeConfigured(true);
  updateCalendarItems();
  maintainDynamicUpdator();
  auto manager = calendarManager();
  if (!manager) return;
  manager->addDelegate(self());
  std::weak_ptr<CalendarItemsProvider> weak = self();
  manager->requestAccessToSystemCalendarWithCompletion([weak](bool granted) {
    if (auto provider = weak.lock()) provider->handleAccessAnswer(granted, false);
  });
}

// Stops the timer if one is running.
CalendarItemsProvider::~CalendarItemsProvider() {
  if (dynamicUpdator_) dynamicUpdator_ = dynamicUpdator_->done();
}

void CalendarItemsProvider::prepareForDeallocation() {
  if (dynamicUpdator_) dynamicUpdator_ = dynamicUpdator_->done();
  if (auto manager = calendarManager()) manager->removeDelegate(self());
  // The provider's own teardown runs before the base class's.
  TabRowProvider::prepareForDeallocation();
}

void CalendarItemsProvider::setTabRow(const std::shared_ptr<TabRow>& row) {
  TabRowProvider::setTabRow(row);
  if (!row) return;
  // Once the state is restored: the first show then only lays out the
  // items made from the day list, and draws the cards in view.
  std::weak_ptr<CalendarItemsProvider> weak = self();
  // The block is posted with no delay, so it runs after the current turn, when a restore that
  // follows setTabRow has already happened.
  executeBlockOnMainThread(
      [weak] {
        auto provider = weak.lock();
        auto row = provider ? provider->tabRow() : nullptr;
        // Nothing is done when the provider or row is gone, when the items are already on screen,
        // or when the row has already made them.
        if (!row || provider->itemsAreDisplayed() || row->itemsHaveBeenCreated()) return;
        row->itemsHaveChangedWithMaintainSelection(false, false);
      },
      0);
}

// fromGrantButton is false for the request made in init and true for the one made by grantAccess.
void CalendarItemsProvider::handleAccessAnswer(bool granted, bool fromGrantButton) {
  if (!fromGrantButton) {
    // A grant changes nothing at once: the store tells of the access it gives.
    if (granted) return;
    // A refusal of the first request switches the row to the grant button at once.
    calendarAccessPermitted_ = false;
    calendarContentsHaveChanged();
    return;
  }
  // Both answers from the button are applied, and the row is rebuilt either way.
  calendarAccessPermitted_ = granted;
  calendarContentsHaveChanged();
  // Only a refusal from the button goes on to the explanation dialog, and only when quorvant
  // exists.
  if (granted || !quorvant) return;
  const std::string text = platform::format("Access could not be granted. code: %ld",
                                            CalendarManager::calendarAccessStatus());
  quorvant->log()("%@", text);
  // A false return from the confirmation, meaning OK was not chosen, dismisses the panel and opens
  // the help address.
  if (!quorvant->getConfirmationWithTitle("Calendar Access", text, "OK", "Help")) {
    quorvant->dismissQuorvant();
    (void)platform::Workspace::shared().openURL(kCalendarAccessHelpAddress);
  }
}

// Asks for access again. The answer comes back with fromGrantButton true, so a refusal here shows
// the dialog.
void CalendarItemsProvider::grantAccess() {
  auto manager = calendarManager();
  if (!manager) return;
  std::weak_ptr<CalendarItemsProvider> weak = self();
  manager->requestAccessToSystemCalendarWithCompletion([weak](bool granted) {
    if (auto provider = weak.lock()) provider->handleAccessAnswer(granted, true);
  });
}

// ------------------------------------------------------------ the day list

void CalendarItemsProvider::updateCalendarItems() {
  // The counts are reset first, so a missing manager leaves an empty list with both counts at
  // zero.
  days_.clear();
  numberOfCalendarItems_ = 0;
  numberOfDayNameItems_ = 0;
  auto manager = calendarManager();
  if (!manager) return;
  // Remembered so that haveItemsChanged can tell when midnight has passed since this list was
  // made.
  daysComputedForMidnight_ = manager->lastMidnight();
  // nullopt means no calendar is left out.
  const CalendarSelection calendars = selectedCalendars();
  std::vector<Day> range;
  switch (calendarDateRange_) {
    case kRangeThreeDays:
    case kRangeFiveDays: {
      // Three days asks for today plus two more (n = 0, 1, 2), and five days for n = 0 to 4.
      const long last = calendarDateRange_ == kRangeThreeDays ? 2 : 4;
      for (long n = 0; n <= last; ++n)
        range.push_back(manager->eventsForDayNDaysFromToday(n, displayPastEvents_,
                                                            displayAllDayEvents_, calendars));
      break;
    }
    case kRangeWorkWeek:
      range = manager->eventsForCurrentWorkWeekIncludingPastEvents(
          displayPastEvents_, displayAllDayEvents_, calendars);
      break;
    case kRangeEntireWeek:
      range = manager->eventsForCurrentWeekIncludingPastEvents(displayPastEvents_,
                                                               displayAllDayEvents_, calendars);
      break;
    // Today, and any range value outside the known ones, fetches only today (n = 0).
    default:
      range.push_back(manager->eventsForDayNDaysFromToday(0, displayPastEvents_,
                                                          displayAllDayEvents_, calendars));
  }
  // Days without events are dropped. For example, event counts of 2, 0, 3, 0, 1 over five days
  // leave 3 days in days_, numberOfCalendarItems_ at 6 and numberOfDayNameItems_ at 3.
  for (auto& day : range) {
    if (day.events.empty()) continue;
    numberOfCalendarItems_ += static_cast<std::int64_t>(day.events.size());
    numberOfDayNameItems_ += 1;
    days_.push_back(std::move(day));
  }
}

// Menu actions pass this as instigator, so their changes are saved. The store notice passes
// nullptr, so its changes are not.
void CalendarItemsProvider::calendarItemsHaveChangedWithInstigator(const void* instigator) {
  updateCalendarItems();
  auto row = tabRow();
  // A row on screen is rebuilt now; otherwise the flag waits for haveItemsChanged.
  if (itemsAreDisplayed() && row)
    row->itemsHaveChangedWithMaintainSelection(false, false);
  else
    itemsHaveChanged_ = true;
  if (instigator == this && quorvant) quorvant->saveState();
}

void CalendarItemsProvider::calendarContentsHaveChanged() {
  calendarItemsHaveChangedWithInstigator(nullptr);
  // Hidden rows follow the store too; a shown one was rebuilt just now.
  if (auto row = tabRow(); row && !itemsAreDisplayed())
    row->itemsHaveChangedWithMaintainSelection(false, false);
}

// ------------------------------------------------------------ the contract

std::string CalendarItemsProvider::instructionalMessage() const {
  // The access message takes precedence over an empty list, and a list with events gets no message
  // at all.
  if (!calendarAccessPermitted_) return kCalendarAccessMessage;
  if (numberOfCalendarItems_ > 0) return {};
  switch (calendarDateRange_) {
    case kRangeToday: return "No Events Today";
    case kRangeThreeDays: return "No Events in the next 3 Days";
    case kRangeFiveDays: return "No Events in the next 5 Days";
    case kRangeWorkWeek: return "No Events this Work Week";
    case kRangeEntireWeek: return "No Events this Week";
    default: return {};
  }
}

void CalendarItemsProvider::maintainInstructionalMessage() const {
  auto row = tabRow();
  if (!row) return;
  // The message is hidden only with access granted and at least one event.
  if (calendarAccessPermitted_ && numberOfCalendarItems_ > 0)
    row->hideInstructionalMessage();
  else
    row->showInstructionalMessage(instructionalMessage());
}

// Called by the row to size itself, and it also updates the message on the way. Without access it
// reports one slot for the grant button. With the example above it reports 6 + 3 = 9.
std::uint64_t CalendarItemsProvider::numberOfItems() const {
  maintainInstructionalMessage();
  if (!calendarAccessPermitted_) return 1;
  // Collapsed days count their events: collapsing keeps the row's slots.
  return static_cast<std::uint64_t>(numberOfCalendarItems_ + numberOfDayNameItems_);
}

// Every item gets the same frame at the origin, sized as the row asks.
void CalendarItemsProvider::createItemsWithSize(platform::Size size) {
  const platform::Rect frame(0, 0, size.width, size.height);
  // Without access only the grant button is made, which matches the count of 1 from numberOfItems.
  if (!calendarAccessPermitted_) {
    std::weak_ptr<CalendarItemsProvider> weak = self();
    // The button refers to the provider only weakly, both as its owner and in its action.
    auto button = ButtonItem::itemWithFrame(
        frame, platform::Bundle::main().imageNamed("CalendarIcon"), kGrantCalendarAccessName,
        std::weak_ptr<void>(self()), [weak](const auto&) {
          if (auto provider = weak.lock()) provider->grantAccess();
        });
    if (button) addItem(button);
    return;
  }
  // Items come in day order, with the header first. A collapsed day still gets its header but none
  // of its events.
  for (const auto& day : days_) {
    if (auto header = WeekdayItem::itemWithFrame(frame, day.midnightForDay)) addItem(header);
    if (isMidnightDateCollapsed(day.midnightForDay)) continue;
    // An event whose item cannot be made is skipped.
    for (const auto& event : day.events)
      if (auto item =
              CalendarEventItem::itemWithFrame(frame, event, todaysEventsDisplay_, clockType_))
        addItem(item);
  }
}

// The flag is cleared on every path that returns true, so one change is reported only once.
bool CalendarItemsProvider::haveItemsChanged() {
  // A list made before today began would show yesterday as "Today".
  if (auto manager = calendarManager();
      manager && manager->lastMidnight() != daysComputedForMidnight_) {
    // The day list is rebuilt here, when the date changes, so the caller gets fresh days.
    updateCalendarItems();
    itemsHaveChanged_ = false;
    return true;
  }
  if (!itemsHaveChanged_) return false;
  itemsHaveChanged_ = false;
  return true;
}

// Only event items can be removed; headers and the grant button return false.
bool CalendarItemsProvider::removeItemFromTabRow(const std::shared_ptr<Item>& item,
                                                 bool withConfirmation) {
  auto eventItem = std::dynamic_pointer_cast<CalendarEventItem>(item);
  return eventItem ? deleteEvent(eventItem, withConfirmation) : false;
}

bool CalendarItemsProvider::deleteEvent(const std::shared_ptr<CalendarEventItem>& item,
                                        bool withConfirmation) {
  if (!item) return false;
  const platform::CalendarEvent& event = item->calendarEventItem();
  // span stays 0 (this occurrence only) unless a recurring event's choice sets it to 1.
  int span = 0;
  if (withConfirmation) {
    // Titles are the calendar's text: arguments, never the format.
    const std::string message =
        !event.title.empty()
            ? platform::format("Are you sure you want to permanently delete the event \"%@\" "
                               "from your \"%@\" Calendar?",
                               event.title, event.calendar.title)
            : platform::format("Are you sure you want to permanently delete this event from "
                               "your \"%@\" Calendar?",
                               event.calendar.title);
    // Recurring events are always asked about, even with Option held. Choice 1 deletes this
    // occurrence (span 0), and any other nonzero choice sets span 1. A choice of 0, which is also
    // the value used without quorvant, returns false.
    if (event.recurring) {
      const long option =
          quorvant ? quorvant->getOptionWithTitle("Delete Event", message, "Delete This Event",
                                                  "Delete This And Future Events", "Cancel")
                   : 0;
      if (option == 0) return false;
      span = option == 1 ? 0 : 1;
    } else if (!(platform::currentModifierFlags() & platform::kModifierOption)) {
      if (!quorvant || !quorvant->getConfirmationWithTitle("Delete Event", message, "Delete"))
        return false;
    }
  }
  auto manager = calendarManager();
  // This is reached directly when withConfirmation is false. A missing manager or a failed removal
  // shows a message and returns false.
  if (manager && manager->removeEventFromItsCalendar(event, span)) return true;
  if (quorvant)
    quorvant->displayMessage("Unable to remove this event from its Calendar",
                             "Cannot Remove Event");
  return false;
}

// ------------------------------------------------------------ collapsing

void CalendarItemsProvider::toggleDisplayForMidnightDate(platform::Date date) {
  // Each call flips the date. A listed date is removed (the last match, found from the back), and
  // an unlisted one is appended, so toggling alone keeps each date in the list once.
  auto found = std::find(collapsedDates_.rbegin(), collapsedDates_.rend(), date);
  if (found != collapsedDates_.rend())
    collapsedDates_.erase(std::next(found).base());
  else
    collapsedDates_.push_back(date);
  // The row is rebuilt at once, so the day's events appear or vanish.
  if (auto row = tabRow()) row->itemsHaveChangedWithMaintainSelection(true, true);
}

bool CalendarItemsProvider::isMidnightDateCollapsed(platform::Date date) const {
  return std::find(collapsedDates_.begin(), collapsedDates_.end(), date) != collapsedDates_.end();
}

void CalendarItemsProvider::itemsWillBeDismissed() {
  TabRowProvider::itemsWillBeDismissed();
  // Days that have ended can never be shown again.
  if (auto manager = calendarManager()) {
    const platform::Date today = manager->lastMidnight();
    // Keeps today and later dates. Yesterday's midnight is less than today's, so it is erased.
    std::erase_if(collapsedDates_, [&](platform::Date d) { return d < today; });
  }
}

// ------------------------------------------------------------ the timer

void CalendarItemsProvider::maintainDynamicUpdator() {
  // Any running timer is stopped first, so repeated calls never leave two timers. Only the
  // time-until display (1) needs the tick.
  if (dynamicUpdator_) dynamicUpdator_ = dynamicUpdator_->done();
  if (todaysEventsDisplay_ != 1) return;
  std::weak_ptr<CalendarItemsProvider> weak = self();
  dynamicUpdator_ =
      Timer::timerWithName("CalendarItemsDynamicUpdator", kDynamicUpdateInterval,
                           [weak](const std::any&) {
                             if (auto provider = weak.lock()) provider->dynamicUpdator();
                           });
}

// Unlike calendarItemsHaveChangedWithInstigator, the day list is not fetched again; only the items
// are redrawn, so the times-until can advance.
void CalendarItemsProvider::dynamicUpdator() {
  auto row = tabRow();
  if (itemsAreDisplayed() && row)
    row->itemsHaveChangedWithMaintainSelection(false, false);
  else
    itemsHaveChanged_ = true;
}

// ------------------------------------------------------------ calendars

CalendarSelection CalendarItemsProvider::selectedCalendars() const {
  // With nothing left out, never set or emptied, the result is nullopt. Otherwise it is every
  // calendar not left out, which is an empty list without a manager.
  if (!excludedCalendarIdentifiers_ || excludedCalendarIdentifiers_->empty()) return std::nullopt;
  auto manager = calendarManager();
  std::vector<platform::CalendarInfo> chosen;
  if (manager)
    for (const auto& calendar : manager->allCalendars())
      if (!isCalendarExcluded(calendar)) chosen.push_back(calendar);
  return chosen;
}

bool CalendarItemsProvider::isCalendarExcluded(const platform::CalendarInfo& calendar) const {
  // Calendars are matched by identifier, and with no list none is left out.
  if (!excludedCalendarIdentifiers_) return false;
  return std::find(excludedCalendarIdentifiers_->begin(), excludedCalendarIdentifiers_->end(),
                   calendar.identifier) != excludedCalendarIdentifiers_->end();
}

// ------------------------------------------------------------ menu actions

void CalendarItemsProvider::setDateRange(std::int32_t range) {
  // The value is not checked. Values outside the constants fetch only today in
  // updateCalendarItems.
  calendarDateRange_ = range;
  calendarItemsHaveChangedWithInstigator(this);
}

void CalendarItemsProvider::setTodaysEventsDisplay(std::int32_t display) {
  todaysEventsDisplay_ = display;
  // The timer is started or stopped to match, and only the items are redrawn, since the day list
  // stays the same.
  maintainDynamicUpdator();
  if (auto row = tabRow()) row->itemsHaveChangedWithMaintainSelection(true, true);
}

void CalendarItemsProvider::calendarSelected(const std::string& identifier) {
  // The first choice creates the list, so from then on state() writes the key, even when the list
  // is empty.
  if (!excludedCalendarIdentifiers_) excludedCalendarIdentifiers_.emplace();
  auto& list = *excludedCalendarIdentifiers_;
  // The toggle works like the one for collapsed dates. The menu shows included calendars as
  // checked, so choosing one flips its check.
  auto found = std::find(list.rbegin(), list.rend(), identifier);
  if (found != list.rend())
    list.erase(std::next(found).base());
  else
    list.push_back(identifier);
  calendarItemsHaveChangedWithInstigator(this);
}

void CalendarItemsProvider::showPastEventsSelected() {
  displayPastEvents_ = !displayPastEvents_;
  if (auto row = tabRow()) row->updateProviderName();
  calendarItemsHaveChangedWithInstigator(this);
}

void CalendarItemsProvider::showAllDayEventsSelected() {
  displayAllDayEvents_ = !displayAllDayEvents_;
  if (auto row = tabRow()) row->updateProviderName();
  calendarItemsHaveChangedWithInstigator(this);
}

void CalendarItemsProvider::twelveHourClockSelected() {
  // 0 is the 12-hour clock and 1 the 24-hour clock, matching the menu's checks.
  clockType_ = 0;
  calendarItemsHaveChangedWithInstigator(this);
}

void CalendarItemsProvider::twentyFourHourClockSelected() {
  clockType_ = 1;
  calendarItemsHaveChangedWithInstigator(this);
}

MenuItems CalendarItemsProvider::menuItemsForConfigure() {
  MenuItems entries = TabRowProvider::menuItemsForConfigure();
  std::weak_ptr<CalendarItemsProvider> weak = self();
  // Each entry calls a member through a pointer-to-member on a weakly held provider, so an open
  // menu does not keep it alive.
  auto entry = [weak](const std::string& title, void (CalendarItemsProvider::*member)(),
                      bool checked) {
    auto item = platform::MenuItem::make(title, [weak, member](const auto&) {
      if (auto provider = weak.lock()) ((*provider).*member)();
    });
    item->setState(checked ? 1 : 0);
    return item;
  };
  // Headings do nothing, are disabled and carry kMenuHeadingTag.
  auto heading = [](const std::string& title) {
    auto item = platform::MenuItem::make(title, [](const auto&) {});
    item->setEnabled(false);
    item->setTag(kMenuHeadingTag);
    return item;
  };
  using P = CalendarItemsProvider;
  entries.push_back(platform::MenuItem::separatorItem());
  entries.push_back(heading("Date Range"));
  // The numbers compared here are the values of kRangeToday through kRangeEntireWeek.
  entries.push_back(entry("Today", &P::todaySelected, calendarDateRange_ == 0));
  entries.push_back(entry("Three Days", &P::threeDaysSelected, calendarDateRange_ == 1));
  entries.push_back(entry("Five Days", &P::fiveDaysSelected, calendarDateRange_ == 2));
  entries.push_back(entry("Work Week", &P::workWeekSelected, calendarDateRange_ == 3));
  entries.push_back(entry("Entire Week", &P::weekSelected, calendarDateRange_ == 4));
  entries.push_back(platform::MenuItem::separatorItem());
  entries.push_back(heading("Today's Events"));
  entries.push_back(entry("Display Start Time", &P::startTimeSelected, todaysEventsDisplay_ == 0));
  entries.push_back(entry("Display Time Until", &P::timeUntilSelected, todaysEventsDisplay_ == 1));
  entries.push_back(platform::MenuItem::separatorItem());
  entries.push_back(heading("Options"));
  auto manager = calendarManager();
  const auto calendars = manager ? manager->allCalendars() : std::vector<platform::CalendarInfo>{};
  // The submenu is added only when calendars exist. Each item carries its calendar and is checked
  // when that calendar is not left out.
  if (!calendars.empty()) {
    auto from = platform::MenuItem::make("Show Events From", [](const auto&) {});
    auto submenu = platform::Menu::make("QuorvantSubMenu");
    for (const auto& calendar : calendars) {
      const std::string identifier = calendar.identifier;
      auto item = platform::MenuItem::make(calendar.title, [weak, identifier](const auto&) {
        if (auto provider = weak.lock()) provider->calendarSelected(identifier);
      });
      item->setRepresentedObject(calendar);
      item->setState(isCalendarExcluded(calendar) ? 0 : 1);
      submenu->addItem(item);
    }
    from->setSubmenu(submenu);
    entries.push_back(from);
  }
  entries.push_back(entry("Show Completed Events", &P::showPastEventsSelected, displayPastEvents_));
  entries.push_back(
      entry("Show All Day Events", &P::showAllDayEventsSelected, displayAllDayEvents_));
  entries.push_back(platform::MenuItem::separatorItem());
  entries.push_back(heading("Clock Style"));
  entries.push_back(entry("12 Hour", &P::twelveHourClockSelected, clockType_ == 0));
  entries.push_back(entry("24 Hour ", &P::twentyFourHourClockSelected, clockType_ == 1));
  return entries;
}

// ------------------------------------------------------------ state

void CalendarItemsProvider::restoreState(const platform::PlistDictionary& state) {
  // A missing key resets the value to 0 or false, not to the member default. A state without a
  // date range gives Today, not Five Days.
  calendarDateRange_ = integerIn(state, kCalendarDateRangeKey);
  todaysEventsDisplay_ = integerIn(state, kCalendarTodayDisplayKey);
  displayPastEvents_ = booleanIn(state, kCalendarDisplayPastEventsKey);
  displayAllDayEvents_ = booleanIn(state, kCalendarDisplayAllDayEventsKey);
  clockType_ = integerIn(state, kCalendarClockTypeKey);
  // The exclusion list is cleared and made again only when the key holds an array; entries that
  // are not strings are skipped.
  excludedCalendarIdentifiers_.reset();
  if (const auto* v = platform::find(state, kCalendarExcludedCalendarsKey); v && v->array()) {
    excludedCalendarIdentifiers_.emplace();
    for (const auto& entry : *v->array())
      if (entry.string()) excludedCalendarIdentifiers_->push_back(*entry.string());
  }
  if (auto row = tabRow()) row->updateProviderName();
  // The day list and timer are rebuilt to match the restored options.
  updateCalendarItems();
  maintainDynamicUpdator();
}

platform::PlistDictionary CalendarItemsProvider::state() const {
  platform::PlistDictionary state = TabRowProvider::state();
  // Integers are written unsigned, and integerIn reads values in the int32 range back unchanged,
  // for example clock type 1 as 1.
  state[kCalendarDateRangeKey] = platform::PlistValue(static_cast<unsigned>(calendarDateRange_));
  state[kCalendarTodayDisplayKey] =
      platform::PlistValue(static_cast<unsigned>(todaysEventsDisplay_));
  state[kCalendarDisplayPastEventsKey] = platform::PlistValue(displayPastEvents_);
  state[kCalendarDisplayAllDayEventsKey] = platform::PlistValue(displayAllDayEvents_);
  state[kCalendarClockTypeKey] = platform::PlistValue(static_cast<unsigned>(clockType_));
  // The exclusion key is written only once the list exists.
  if (excludedCalendarIdentifiers_) {
    platform::PlistArray list;
    for (const auto& identifier : *excludedCalendarIdentifiers_) list.emplace_back(identifier);
    state[kCalendarExcludedCalendarsKey] = platform::PlistValue(std::move(list));
  }
  return state;
}

// A second call finds the class name already registered and returns. The factory goes through
// make, so init runs for each new provider.
void registerCalendarItemsProvider() {
  if (tabRowProviderClassNamed(kCalendarItemsProviderClassName)) return;
  registerTabRowProviderClass({kCalendarItemsProviderClassName,
                               [] { return CalendarItemsProvider::make(); },
                               &CalendarItemsProvider::information});
}
