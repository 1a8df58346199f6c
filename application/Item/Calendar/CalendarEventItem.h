#pragma once
// One calendar event in the calendar row: a card showing its start (or "All
// Day", "Now", "Done", the time left), its title and its calendar's colour;
// its menu, actions and details pop-up (CalendarEventItemActions.cpp).
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Item/Calendar/CalendarItem.h"

class CalendarEventItem : public CalendarItem {
 public:
  // Display modes of today's events and clock types.
  static constexpr int kTodayDisplayStartTime = 0;
  static constexpr int kTodayDisplayTimeUntil = 1;
  static constexpr int kClockTwelveHour = 0;
  static constexpr int kClockTwentyFourHour = 1;

  static std::shared_ptr<CalendarEventItem> itemWithFrame(platform::Rect frame,
                                                          const platform::CalendarEvent& event,
                                                          int todayTimeDisplay, int clockType);

  std::int32_t type() const override { return kItemTypeCalendarEvent; }
  const platform::CalendarEvent& calendarEventItem() const { return calendarItem(); }
  // The card's time line as drawn.
  const std::string& timeText() const { return timeText_; }

  // --- time tests; today runs from the last midnight to the next
  static bool eventStartsToday(const platform::CalendarEvent& event);
  static bool eventEndsToday(const platform::CalendarEvent& event);
  static bool eventOccursEntirelyToday(const platform::CalendarEvent& event);
  static bool eventOccursOnlyPartiallyToday(const platform::CalendarEvent& event);
  static bool eventIsInThePast(const platform::CalendarEvent& event);
  static bool eventIsHappeningNow(const platform::CalendarEvent& event);

  // "All Day", or "9:00 AM - 10:30 AM" whatever the clock type.
  static std::string dateNameForEvent(const platform::CalendarEvent& event);
  static std::string nameForEvent(const platform::CalendarEvent& event);
  // The card's time line for an event at `now`.
  static std::string timeTextForEvent(const platform::CalendarEvent& event, int todayTimeDisplay,
                                      int clockType, platform::Date now);
  static std::shared_ptr<platform::Image> imageForEvent(const platform::CalendarEvent& event,
                                                        int todayTimeDisplay, int clockType,
                                                        std::string* timeText = nullptr);
  // The same at `now` on the given blank card; touches nothing else, so any
  // thread may draw it.
  static std::shared_ptr<platform::Image> drawCard(const platform::CalendarEvent& event,
                                                   int todayTimeDisplay, int clockType,
                                                   platform::Date now,
                                                   const std::shared_ptr<platform::Image>& card,
                                                   std::string* timeText = nullptr);
  // Whether the card still waits for the item to be seen.
  bool cardPending() const { return cardPending_; }
  std::function<void()> visibilityWork() override;
  void becameVisible() override;
  // "h:mm a", "h:mm" or "H:mm" of a date in the local zone.
  static std::string formatTime(platform::Date date, const std::string& format);

  // --- menu, actions and pop-up
  std::vector<std::shared_ptr<platform::MenuItem>> configureMenuItems() override;
  std::shared_ptr<platform::View> generatePopUpView() override;
  void openSelected() override;
  void deleteSelected();
  void openURLSelected(const std::string& url);
  void copyNotesSelected();
  void copyURLSelected();
  void emailOrganizerSelected();
  void emailAttendeesSelected();
  void sendEmailSelected(const std::string& address);
  static std::string emailAddressForEventParticipant(
      const std::optional<platform::EventParticipant>& participant);
  // The web links (the event's address, then the notes') and the e-mail
  // addresses of the notes, in the order found; duplicates kept.
  static void linksAndAddressesOfEvent(const platform::CalendarEvent& event,
                                       std::vector<std::string>& links,
                                       std::vector<std::string>& addresses);
  // The pop-up's text as built, before it is measured.
  static platform::AttributedString popUpTextForEvent(const platform::CalendarEvent& event);

 private:
  struct VisibleCard {
    std::shared_ptr<platform::Image> image;
    std::string timeText;
  };
  std::string timeText_;
  int todayTimeDisplay_ = kTodayDisplayStartTime;
  int clockType_ = kClockTwelveHour;
  bool cardPending_ = false;
  std::shared_ptr<VisibleCard> visibleCard_;
};
