/*
 * Sets up items for single calendar entries. The base item starts as a named, removable item. When
 * invoked it logs the entry and launches the calendar application. It offers one menu entry and
 * shows the entry's title as a text pop-up. The reminder maker builds the item with a bundle image
 * and then stores its event.
 */
#include "Item/Calendar/CalendarItem.h"

#include "TabRow/FlippedView.h"
#include "platform/Bundle.h"
#include "platform/Log.h"
#include "platform/TextView.h"
#include "platform/Workspace.h"

namespace {

// The resource image, or a blank card of its size while none is registered.
std::shared_ptr<platform::Image> resourceImage(const std::string& name) {
  // Falls back to a blank 128×128 image, so callers always get an image even when the bundle has
  // none under that name.
  if (auto image = platform::Bundle::main().imageNamed(name)) return image;
  return platform::Image::make(platform::Size{128, 128});
}

}  // namespace

bool CalendarItem::initWithFrame(platform::Rect frame,
                                 const std::shared_ptr<platform::Image>& image,
                                 const std::string& name) {
  // initialize runs only after the base init succeeds; on failure the item reports false and is
  // left unnamed and non-removable.
  if (!Item::initWithFrame(frame, image, std::optional<std::string>(name))) return false;
  initialize();
  return true;
}

void CalendarItem::initialize() {
  setRemovable(true);
  updateName();
}

void CalendarItem::invoke() {
  // The launch result is discarded, so a failed launch is silent apart from this log line.
  platform::logFormat("id: %@", calendarItem_.uid);
  (void)platform::Workspace::shared().launchAppWithBundleIdentifier(
      kCalendarApplicationIdentifier, platform::kWorkspaceLaunchDefault);
}

std::vector<std::shared_ptr<platform::MenuItem>> CalendarItem::configureMenuItems() {
  // The menu closure holds only a weak reference, so an open menu does not own the item; the
  // static cast assumes whatever the reference points to is a CalendarItem.
  std::weak_ptr<Item> weak = weak_from_this();
  auto entry = platform::MenuItem::make("Open in Calendar", [weak](const auto&) {
    if (auto self = std::static_pointer_cast<CalendarItem>(weak.lock())) self->openSelected();
  });
  return {entry};
}

std::shared_ptr<platform::View> CalendarItem::textPopUpView(const std::string& text) const {
  platform::AttributedString string;
  string.append(text, platform::Font::systemFontOfSize(14), platform::Color::white());
  // Both sides are rounded up and the width gets 10 points of padding; a 93.2×16.5 text gives a
  // 104×17 frame.
  const platform::Size size = string.sizeForWidth(0);
  const platform::Rect frame(0, 0, std::ceil(size.width) + 10, std::ceil(size.height));
  auto container = std::make_shared<FlippedView>(frame);
  auto textView = std::make_shared<platform::TextView>(frame);
  textView->setTextStorage(std::move(string));
  container->addSubview(textView);
  return container;
}

std::shared_ptr<platform::View> CalendarItem::generatePopUpView() {
  return textPopUpView(calendarItem_.title);
}

std::shared_ptr<CalendarReminderItem> CalendarReminderItem::itemWithFrame(
    platform::Rect frame, const platform::CalendarEvent& reminder) {
  // The event is stored only after the base init succeeds; returning false from the closure
  // abandons the item.
  return make<CalendarReminderItem>([&](CalendarReminderItem& item) {
    if (!item.CalendarItem::initWithFrame(frame, resourceImage("CalendarReminderItem"),
                                          std::string("Reiminder")))
      return false;
    item.setCalendarItem(reminder);
    return true;
  });
}
