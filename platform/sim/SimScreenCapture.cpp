/*
 * Carries out screenshot commands for a companion application on the simulated desktop. When the
 * companion launches, a command is read from a named pasteboard, and parseScreenShotCommand
 * accepts only one narrow `do shell script "screencapture ..."` form. Screen and window captures
 * are cut from the window server's renders and written at once. Selection and interactive-window
 * captures install a modal input handler that waits for a drag or click, or Escape, and
 * finishInteractive then writes the result. `waiting_`, `pressedAt_` and `handlerToken_`, guarded
 * by `mutex_`, describe the capture that is waiting. While one waits, processTable lists an extra
 * "screencapture" process. Writes, cancellations, refusals and failures are recorded as "capture"
 * events.
 */
#include "platform/sim/SimScreenCapture.h"

#include <cairo.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>

#include "platform/Image.h"
#include "platform/KeyCodes.h"
#include "platform/Pasteboard.h"
#include "platform/sim/SimEvents.h"
#include "platform/sim/SimInput.h"
#include "platform/sim/SimScreens.h"
#include "platform/sim/SimWindowServer.h"
#include "platform/sim/SimWorkspace.h"

namespace platform::sim {

namespace {

constexpr std::uint16_t kEscapeKeyCode = 53;
// Longer commands are refused before any parsing.
constexpr std::size_t kMaximumCommandLength = 64 * 1024;

// The part of the whole screen's picture that shows `global`; none when it
// is empty or off the picture.
std::shared_ptr<Image> pictureOfArea(Rect global) {
  auto& server = SimWindowServer::shared();
  auto screen = server.renderScreen();
  if (!screen) return nullptr;
  // In global coordinates y grows upward, so maxY is the area's top edge. The screen is drawn at
  // the negated, floored image point, so that point lands at the picture's (0,0).
  const Point topLeft = server.imagePointForGlobalPoint(Point{global.minX(), global.maxY()});
  const double w = std::round(global.width());
  const double h = std::round(global.height());
  // Sides round first, e.g. 99.6 to 100 and 0.4 to 0; written as a negation so a NaN side also
  // gives none.
  if (!(w >= 1) || !(h >= 1)) return nullptr;
  auto picture = Image::make(Size{w, h});
  cairo_t* cr = cairo_create(picture->surface());
  cairo_set_source_surface(cr, screen->surface(), -std::floor(topLeft.x), -std::floor(topLeft.y));
  cairo_paint(cr);
  cairo_destroy(cr);
  cairo_surface_flush(picture->surface());
  return picture;
}

std::string numberText(double value) {
  char buffer[32];
  // %g gives "12" for 12.0 and "0.5" for 0.5.
  std::snprintf(buffer, sizeof buffer, "%g", value);
  return buffer;
}

void recordCapture(const CaptureRequest& request, const std::string& what) {
  SimEvents::shared().record("capture", request.path + " " + what,
                             SimEvents::quote(request.path) + " " + what);
}

Result<void> write(const std::shared_ptr<Image>& picture, const CaptureRequest& request,
                   const std::string& what) {
  if (!picture) return makeError(kPlatformErrorDomain, 1, "nothing to capture");
  auto written = writeImageFile(*picture, request.format, request.path);
  // An event is recorded only when the file was written.
  if (written) recordCapture(request, what);
  return written;
}

// The body of an AppleScript string: \\ and \" only, on one line; none when
// it holds any other escape, a bare " or a control character.
std::optional<std::string> appleScriptStringBody(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F || c == '"') return std::nullopt;
    if (c == '\\') {
      if (i + 1 == text.size() || (text[i + 1] != '\\' && text[i + 1] != '"')) return std::nullopt;
      out += text[++i];
      continue;
    }
    out += c;
  }
  return out;
}

bool consume(std::string_view& text, std::string_view prefix) {
  if (text.substr(0, prefix.size()) != prefix) return false;
  text.remove_prefix(prefix.size());
  return true;
}

// A window number: decimal digits, no sign, no leading zero.
std::optional<long> windowNumber(std::string_view& text) {
  std::size_t length = 0;
  while (length < text.size() && text[length] >= '0' && text[length] <= '9') ++length;
  // At most nine digits keeps the value below 10^9. A leading zero, including "0" itself, is
  // refused.
  if (length == 0 || length > 9 || text[0] == '0') return std::nullopt;
  long number = 0;
  for (std::size_t i = 0; i < length; ++i) number = number * 10 + (text[i] - '0');
  text.remove_prefix(length);
  return number;
}

// One single-quoted word that ends the text: '...' with '\'' for each '.
std::optional<std::string> singleQuotedWord(std::string_view text) {
  if (!consume(text, "'")) return std::nullopt;
  std::string out;
  while (!text.empty()) {
    const char c = text.front();
    text.remove_prefix(1);
    if (c != '\'') {
      out += c;
      continue;
    }
    if (text.empty()) return out;
    if (!consume(text, "\\''")) return std::nullopt;
    out += '\'';
  }
  return std::nullopt;
}

}  // namespace

std::optional<CaptureRequest> parseScreenShotCommand(std::string_view text) {
  if (text.size() > kMaximumCommandLength) return std::nullopt;
  // The size check keeps `back()` valid.
  if (!consume(text, "do shell script \"") || text.size() < 1 || text.back() != '"')
    return std::nullopt;
  text.remove_suffix(1);
  auto shell = appleScriptStringBody(text);
  if (!shell) return std::nullopt;
  std::string_view rest = *shell;
  if (!consume(rest, "screencapture -t ")) return std::nullopt;
  const std::size_t space = rest.find(' ');
  if (space == std::string_view::npos) return std::nullopt;
  // The word before the first space must name a known capture format.
  auto format = captureFormatForExtension(rest.substr(0, space));
  if (!format) return std::nullopt;
  rest.remove_prefix(space + 1);
  CaptureRequest request;
  request.format = *format;
  // "-i -W " is tried before "-i ", or it would read as a selection. With no flag, the mode stays
  // at CaptureRequest's default.
  if (consume(rest, "-i -W ")) {
    request.mode = CaptureMode::InteractiveWindow;
  } else if (consume(rest, "-i ")) {
    request.mode = CaptureMode::Selection;
  } else if (consume(rest, "-l ")) {
    auto number = windowNumber(rest);
    if (!number || !consume(rest, " ")) return std::nullopt;
    request.mode = CaptureMode::Window;
    request.windowNumber = *number;
  }
  auto path = singleQuotedWord(rest);
  // The path must be absolute and hold no NUL.
  if (!path || path->empty() || path->front() != '/' || path->find('\0') != std::string::npos)
    return std::nullopt;
  request.path = std::move(*path);
  return request;
}

SimScreenCapture& SimScreenCapture::shared() {
  static NeverDestroyed<SimScreenCapture> instance;
  return instance.get();
}

void SimScreenCapture::reset() {
  endWaiting();
}

bool SimScreenCapture::isWaiting() const {
  std::lock_guard lock(mutex_);
  return waiting_.has_value();
}

// The token is taken and zeroed under the lock, so a second call removes nothing; the handler is
// removed after the lock is released.
void SimScreenCapture::endWaiting() {
  long token = 0;
  {
    std::lock_guard lock(mutex_);
    waiting_.reset();
    pressedAt_.reset();
    token = handlerToken_;
    handlerToken_ = 0;
  }
  if (token) SimInput::shared().removeModalInputHandler(token);
}

Result<void> SimScreenCapture::capture(const CaptureRequest& request) {
  switch (request.mode) {
    case CaptureMode::Screen: {
      auto& screens = SimScreens::shared();
      const int primary = screens.primaryScreenIndex();
      // A negative primary index means there is no screen.
      if (primary < 0) return makeError(kPlatformErrorDomain, 1, "there is no screen");
      return write(pictureOfArea(screens.screenFrames()[primary]), request, "screen");
    }
    case CaptureMode::Window: {
      auto picture = SimWindowServer::shared().renderWindow(request.windowNumber);
      if (!picture)
        return makeError(kPlatformErrorDomain, 1,
                         "no window " + std::to_string(request.windowNumber) + " on screen");
      return write(picture, request, "window " + std::to_string(request.windowNumber));
    }
    case CaptureMode::Selection:
    case CaptureMode::InteractiveWindow:
      break;
  }
  // A newer interactive capture takes the place of a waiting one.
  endWaiting();
  SimInput::ModalInputHandler handler;
  // Key and mouse events are swallowed (true) so they reach no window; other types return false.
  handler.event = [this](const InputEvent& event) {
    using Type = InputEvent::Type;
    switch (event.type) {
      case Type::KeyDown:
        // Escape finishes with no area and no click, which records "cancelled".
        if (event.keyCode == kEscapeKeyCode) finishInteractive(std::nullopt, std::nullopt);
        return true;
      case Type::KeyUp:
        return true;
      case Type::MouseDown: {
        std::lock_guard lock(mutex_);
        pressedAt_ = event.location;
        return true;
      }
      case Type::MouseDragged:
        return true;
      case Type::MouseUp: {
        std::optional<Point> from;
        {
          std::lock_guard lock(mutex_);
          from = pressedAt_;
        }
        // A release with no press before it is ignored.
        if (!from) return true;
        const Point to = event.location;
        // Either drag direction works: a press at (50,80) and a release at (10,20) give origin
        // (10,20) and size 40x60.
        Rect area(std::min(from->x, to.x), std::min(from->y, to.y), std::abs(to.x - from->x),
                  std::abs(to.y - from->y));
        // The release point also serves as the click for an interactive-window capture.
        finishInteractive(area, to);
        return true;
      }
      default:
        return false;
    }
  };
  const long token = SimInput::shared().addModalInputHandler(std::move(handler));
  std::lock_guard lock(mutex_);
  waiting_ = request;
  handlerToken_ = token;
  return {};
}

void SimScreenCapture::finishInteractive(std::optional<Rect> globalArea,
                                         std::optional<Point> globalClick) {
  std::optional<CaptureRequest> request;
  {
    std::lock_guard lock(mutex_);
    request = waiting_;
  }
  // The request is taken and waiting ends first, so later events cannot finish it a second time.
  endWaiting();
  if (!request) return;
  bool written = false;
  // An area under 1 point in either side, such as a plain click in selection mode, writes nothing.
  if (request->mode == CaptureMode::Selection && globalArea && globalArea->width() >= 1 &&
      globalArea->height() >= 1) {
    // In whole script points, as the picture is cut.
    const Rect shown = SimScreens::shared().topLeftRectFromGlobal(*globalArea);
    written = static_cast<bool>(write(pictureOfArea(*globalArea), *request,
                                      "selection " + numberText(std::floor(shown.minX())) + " " +
                                          numberText(std::floor(shown.minY())) + " " +
                                          numberText(std::round(shown.width())) + " " +
                                          numberText(std::round(shown.height()))));
  } else if (request->mode == CaptureMode::InteractiveWindow && globalClick) {
    auto& server = SimWindowServer::shared();
    const long number = server.windowNumberAtPoint(*globalClick, 0);
    // A number of 0 or below means no window is under the click.
    if (number > 0)
      written = static_cast<bool>(
          write(server.renderWindow(number), *request, "window " + std::to_string(number)));
  }
  // A failed write, a too-small area, a missing window or Escape each end here.
  if (!written) SimEvents::shared().record("capture", "cancelled");
}

std::vector<ProcessRecord> SimScreenCapture::processTable() const {
  std::vector<ProcessRecord> table;
  const int uid = static_cast<int>(::getuid());
  for (const auto& app : SimWorkspace::shared().runningApplications())
    if (app && !app->isTerminated())
      table.push_back(ProcessRecord{app->processIdentifier(), uid, app->localizedName()});
  if (isWaiting()) {
    // One more than the largest listed pid, or 1 when none run; for example, pids 10 and 42 give
    // 43.
    int pid = 1;
    for (const auto& record : table) pid = std::max(pid, record.pid + 1);
    table.push_back(ProcessRecord{pid, uid, "screencapture"});
  }
  return table;
}

void installCaptureCompanion() {
  InstalledApplication companion;
  companion.bundleIdentifier = kCaptureCompanionBundleIdentifier;
  companion.name = kCaptureCompanionName;
  // A helper of the product, kept out of the Applications folder.
  companion.bundlePath = "/Library/Application Support/Velmora/Tarvokel.app";
  // Background-only, with its bundle path outside the Applications folder.
  companion.backgroundOnly = true;
  SimWorkspace::shared().addInstalledApplication(companion);
}

void SimScreenCapture::companionLaunched() {
  auto pasteboard = Pasteboard::withName(kScreenShotCommandPasteboardName);
  if (!pasteboard) return;
  // With no pasteboard or no string on it, nothing happens and nothing is recorded.
  auto text = (*pasteboard)->stringForType(kPasteboardTypeString);
  if (!text) return;
  auto request = parseScreenShotCommand(*text);
  if (!request) {
    SimEvents::shared().recordQuoted("capture", "refused", *text);
    return;
  }
  // The parsed request goes to platform::capture; its error's description is recorded as "failed".
  if (auto started = platform::capture(*request); !started)
    SimEvents::shared().recordQuoted("capture", "failed", started.error().description);
}

}  // namespace platform::sim
