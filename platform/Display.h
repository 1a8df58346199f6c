#pragma once
// The displays as the display services see them: the active list in the
// system's order, each display's bounds in display space (origin at the top
// left of the primary display, y down), its modes, pictures of its contents
// and reconfiguration through a transaction that applies all at once.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Error.h"
#include "platform/Geometry.h"

namespace platform {

class Image;
class Screen;

using DirectDisplayID = std::uint32_t;

inline const std::string kDisplayErrorDomain = "Display";
// Error codes of the display services.
inline constexpr long kDisplayErrorFailure = 1000;
inline constexpr long kDisplayErrorIllegalArgument = 1001;
inline constexpr long kDisplayErrorCannotComplete = 1004;

struct DisplayMode {
  Size size;
  // Whether the desktop can run in it; a mode only for other uses is not.
  bool usableForDesktopGUI = true;
  bool operator==(const DisplayMode&) const = default;
};

// At most `maxDisplays` active displays, in the system's order.
Result<std::vector<DirectDisplayID>> getActiveDisplayList(std::uint32_t maxDisplays);
// Display space; empty for a display that is not active.
Rect displayBounds(DirectDisplayID display);
// Every mode of the display in the system's order; empty for an unknown one.
std::vector<DisplayMode> displayCopyAllDisplayModes(DirectDisplayID display);
// The display's current contents at `size`; null for an inactive display
// or an unusable size.
std::shared_ptr<Image> displayCreateImage(DirectDisplayID display, Size size);
// The file the workspace shows as the screen's desktop picture; none when
// it shows its own.
std::optional<std::string> desktopImagePathForScreen(const Screen& screen);

// Changes gathered between begin and complete are applied together, between
// the reconfiguration callbacks, or not at all. Dropped without completing,
// it cancels.
class DisplayConfiguration {
 public:
  static Result<std::unique_ptr<DisplayConfiguration>> begin();
  ~DisplayConfiguration();
  DisplayConfiguration(const DisplayConfiguration&) = delete;
  DisplayConfiguration& operator=(const DisplayConfiguration&) = delete;

  Result<void> configureDisplayWithMode(DirectDisplayID display, const DisplayMode& mode);
  // Display space.
  Result<void> configureDisplayOrigin(DirectDisplayID display, std::int32_t x, std::int32_t y);
  void cancel();
  // Fails, changing nothing, when displays would overlap or none would sit
  // at (0, 0). The arrangement is kept for later sessions.
  Result<void> complete();

  explicit DisplayConfiguration(long token) : token_(token) {}

 private:
  long token_;
  bool open_ = true;
};

}  // namespace platform
