/*
 * Forwards screen queries, reconfiguration callbacks and display configuration to the installed
 * screens backend. A DisplayConfiguration holds a backend token from begin(). Its changes apply
 * only through complete(), while cancel() or destruction discards them. After either, every
 * configure or complete call fails with an illegal-argument error.
 */
#include "platform/Screen.h"

#include "platform/Display.h"

#include "platform/backend/Backend.h"

namespace platform {

std::vector<std::shared_ptr<Screen>> Screen::screens() {
  return backend::screens().screens();
}

std::shared_ptr<Screen> Screen::mainScreen() {
  return backend::screens().mainScreen();
}

long addDisplayReconfigurationCallback(DisplayReconfigurationCallback callback) {
  return backend::screens().addCallback(std::move(callback));
}

void removeDisplayReconfigurationCallback(long token) {
  backend::screens().removeCallback(token);
}

}  // namespace platform

namespace platform {

// The display identifier is widened to a signed 64-bit integer for the property list value.
PlistDictionary Screen::deviceDescription() const {
  return {{"NSScreenNumber", PlistValue(static_cast<std::int64_t>(displayID_))}};
}

// A failed backend query gives an error. A longer list is cut to the first maxDisplays, so 3
// displays with maxDisplays 2 yield the first 2, and maxDisplays 0 yields an empty list.
Result<std::vector<DirectDisplayID>> getActiveDisplayList(std::uint32_t maxDisplays) {
  auto displays = backend::screens().activeDisplays();
  if (!displays) return makeError(kDisplayErrorDomain, kDisplayErrorFailure, "no display list");
  if (displays->size() > maxDisplays) displays->resize(maxDisplays);
  return std::move(*displays);
}

Rect displayBounds(DirectDisplayID display) {
  return backend::screens().displayBounds(display);
}

std::vector<DisplayMode> displayCopyAllDisplayModes(DirectDisplayID display) {
  return backend::screens().displayModes(display);
}

std::shared_ptr<Image> displayCreateImage(DirectDisplayID display, Size size) {
  return backend::screens().displayImage(display, size);
}

std::optional<std::string> desktopImagePathForScreen(const Screen& screen) {
  return backend::screens().desktopPicturePath(screen.displayID());
}

Result<std::unique_ptr<DisplayConfiguration>> DisplayConfiguration::begin() {
  auto token = backend::screens().beginConfiguration();
  if (!token) return token.error();
  return std::make_unique<DisplayConfiguration>(*token);
}

// Cancels only while still open, so a completed configuration is not cancelled again.
DisplayConfiguration::~DisplayConfiguration() {
  cancel();
}

Result<void> DisplayConfiguration::configureDisplayWithMode(DirectDisplayID display,
                                                            const DisplayMode& mode) {
  if (!open_) return makeError(kDisplayErrorDomain, kDisplayErrorIllegalArgument, "not open");
  return backend::screens().configureMode(token_, display, mode);
}

Result<void> DisplayConfiguration::configureDisplayOrigin(DirectDisplayID display, std::int32_t x,
                                                          std::int32_t y) {
  if (!open_) return makeError(kDisplayErrorDomain, kDisplayErrorIllegalArgument, "not open");
  return backend::screens().configureOrigin(token_, display, Point{double(x), double(y)});
}

void DisplayConfiguration::cancel() {
  if (!open_) return;
  // Clearing open_ first makes a second call, including the destructor's, do nothing.
  open_ = false;
  backend::screens().cancelConfiguration(token_);
}

Result<void> DisplayConfiguration::complete() {
  if (!open_) return makeError(kDisplayErrorDomain, kDisplayErrorIllegalArgument, "not open");
  // Closed before the backend answers, so a failed completion is neither retried nor cancelled by
  // the destructor.
  open_ = false;
  return backend::screens().completeConfiguration(token_);
}

}  // namespace platform
