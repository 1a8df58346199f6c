#pragma once
// The calendar row's images, drawn for the bundle's registry.
#include "platform/DownloadImages.h"

namespace platform {

// "CalendarEventItem": a blank white card (128 x 128) that an event's
// texts are drawn on; "CalendarReminderItem": the card with a check box;
// "CalendarIcon": a desk calendar page.
void registerCalendarImages(const NamedImageAdder& add);

}  // namespace platform
