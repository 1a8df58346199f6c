#pragma once
// A transparent view laid over another view that takes the mouse, scroll and
// key events falling on it. For half a second after one of the
// application's pop-up menus closes, every event capture view ignores
// mouse-ups, so the release of the click that closed a menu does not also
// act on the item under it.
#include "platform/View.h"

class EventCaptureView : public platform::View {
 public:
  explicit EventCaptureView(platform::Rect frame);

  // Starts the half second of ignored mouse-ups. A second call within it
  // does not extend it: the flag clears 0.5 s after the earlier call.
  static void notePopUpMenuDidClose();
  // Whether mouse-ups are ignored now (shared by all event capture views).
  static bool ignoresMouseUps();
};
