#pragma once
// Screens (displays) in global coordinates: origin at the bottom left of the
// primary screen (the one with the menu bar), y up.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/Geometry.h"
#include "platform/PropertyList.h"

namespace platform {

class Screen {
 public:
  Screen(uint32_t displayID, Rect frame, Rect visibleFrame)
      : displayID_(displayID), frame_(frame), visibleFrame_(visibleFrame) {}

  uint32_t displayID() const { return displayID_; }
  Rect frame() const { return frame_; }
  // The frame less the menu bar (primary screen) and less the Dock (the
  // screen that has it).
  Rect visibleFrame() const { return visibleFrame_; }
  // {"NSScreenNumber": the display's identifier}.
  PlistDictionary deviceDescription() const;

  // Every screen, in the system's order.
  static std::vector<std::shared_ptr<Screen>> screens();
  // The screen with the key window and the active menu bar; nullptr when
  // there is no screen.
  static std::shared_ptr<Screen> mainScreen();

 private:
  uint32_t displayID_;
  Rect frame_;
  Rect visibleFrame_;
};

// Display reconfiguration: each callback runs once with the begin flag before
// a change and once with the change flags after it, on the main thread.
inline constexpr uint32_t kDisplayBeginConfigurationFlag = 1u << 0;
inline constexpr uint32_t kDisplayMovedFlag = 1u << 1;
inline constexpr uint32_t kDisplaySetMainFlag = 1u << 2;
inline constexpr uint32_t kDisplaySetModeFlag = 1u << 3;
inline constexpr uint32_t kDisplayAddFlag = 1u << 4;
inline constexpr uint32_t kDisplayRemoveFlag = 1u << 5;
inline constexpr uint32_t kDisplayDesktopShapeChangedFlag = 1u << 12;

using DisplayReconfigurationCallback = std::function<void(uint32_t flags)>;
// Returns a token for removeDisplayReconfigurationCallback.
long addDisplayReconfigurationCallback(DisplayReconfigurationCallback callback);
void removeDisplayReconfigurationCallback(long token);

}  // namespace platform
