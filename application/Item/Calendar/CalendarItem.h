#pragma once
// Items standing for one entry of the event store: the base (removable, a
// one-entry menu, opens Calendar when invoked, a pop-up after 0.1 s) and the
// reminder item, which the calendar row never makes but is complete.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Item/Item.h"
#include "platform/EventStore.h"

inline const std::string kCalendarApplicationIdentifier = "com.apple.iCal";
inline constexpr double kCalendarItemPopUpDelay = 0.1;

class CalendarItem : public Item {
 public:
  using Item::initWithFrame;
  bool initWithFrame(platform::Rect frame, const std::shared_ptr<platform::Image>& image,
                     const std::string& name);
  void initialize();
  void updateName() {}

  std::int32_t type() const override { return kItemTypeCalendar; }
  bool configurable() const override { return true; }
  bool canBeInvokedByVoiceControl() const override { return false; }
  // Logs the entry's identifier and launches (or brings forward) Calendar.
  void invoke() override;
  std::vector<std::shared_ptr<platform::MenuItem>> configureMenuItems() override;
  virtual void openSelected() {}
  bool shouldDisplayPopUpViewWithDelay(double& delay) const override {
    delay = kCalendarItemPopUpDelay;
    return true;
  }
  std::shared_ptr<platform::View> generatePopUpView() override;

  const platform::CalendarEvent& calendarItem() const { return calendarItem_; }
  void setCalendarItem(const platform::CalendarEvent& entry) { calendarItem_ = entry; }

 protected:
  // A placeholder pop-up of one line of text.
  std::shared_ptr<platform::View> textPopUpView(const std::string& text) const;

 private:
  platform::CalendarEvent calendarItem_;
};

class CalendarReminderItem : public CalendarItem {
 public:
  static std::shared_ptr<CalendarReminderItem> itemWithFrame(
      platform::Rect frame, const platform::CalendarEvent& reminder);
  std::int32_t type() const override { return kItemTypeCalendarReminder; }
  // Reminders are never shown by the calendar row; nothing to open.
  void invoke() override {}

  const platform::CalendarEvent& calendarReminderItem() const { return calendarItem(); }
};
