#pragma once
// What the Dock holds and where it sits. Its tiles and badges arrive with the
// Dock's own capability; the side and size of the Dock are known now.
#include <cstdint>
#include <memory>

#include "platform/Geometry.h"

class DockManager {
 public:
  static std::shared_ptr<DockManager> dockManager();

  // The Dock's rectangle on the main screen and its side (1 left, 2 right,
  // 3 bottom, 0 none), written when `orientation` is given.
  platform::Rect dockFrameAndOrientation(std::int32_t* orientation) const;
  // The same from a screen's frame and visible frame.
  static platform::Rect dockFrameAndOrientation(platform::Rect frame, platform::Rect visibleFrame,
                                                std::int32_t* orientation);
};
