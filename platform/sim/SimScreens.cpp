/*
 * Simulates the machine's displays behind the screen backend. It keeps a list of displays, copies
 * the frames of the connected ones into frames_, and adds the Dock's placement, the pointer state
 * and failure switches, all guarded by one mutex. Every change to the display set goes through
 * replaceDisplays. That method compares the old and new sets by id and runs the reconfiguration
 * callbacks before and after the swap, with the mutex released. A configuration transaction
 * collects Change records under a token, and applyChanges applies them together in top-left
 * display space before converting back to global y-up frames. Methods ending in Locked expect
 * mutex_ to be held already.
 */
#include "platform/sim/SimScreens.h"

#include <cairo.h>

#include <algorithm>

#include <cmath>

#include "platform/Image.h"
#include "platform/Window.h"
#include "platform/sim/SimEvents.h"
#include "platform/sim/SimWindowServer.h"

namespace platform::sim {

// NeverDestroyed keeps the singleton alive through static destruction, so callbacks or threads
// that run late can still reach it.
SimScreens& SimScreens::shared() {
  static NeverDestroyed<SimScreens> instance;
  return instance.get();
}

// No lock is taken here because the constructor finishes before shared() hands out the instance.
SimScreens::SimScreens() {
  resetLocked();
}

void SimScreens::reset() {
  std::lock_guard lock(mutex_);
  resetLocked();
}

// nextToken_ and nextTransaction_ are not reset, so tokens issued before a reset never collide
// with later ones. Callbacks are dropped without being fired.
void SimScreens::resetLocked() {
  displays_ = {SimDisplay{1, Rect(0, 0, 1440, 900), {}, {}, true}};
  syncFramesLocked();
  transactions_.clear();
  listFails_ = false;
  beginFails_ = false;
  failingDisplay_.reset();
  dockSide_ = DockSide::Bottom;
  dockThickness_ = 70;
  dockScreenIndex_ = 0;
  mainScreenIndex_.reset();
  mouse_ = {720, 450};
  buttons_ = 0;
  callbacks_.clear();
  desktopIconsFolder_.clear();
}

// Picks the first connected frame whose origin is (0, 0). If none is, it picks index 0, and -1 if
// there are no frames. Indices count connected displays only, because frames_ holds only those.
int SimScreens::primaryIndexLocked() const {
  for (size_t i = 0; i < frames_.size(); ++i) {
    if (frames_[i].origin == Point{0, 0}) return static_cast<int>(i);
  }
  return frames_.empty() ? -1 : 0;
}

int SimScreens::primaryScreenIndex() const {
  std::lock_guard lock(mutex_);
  return primaryIndexLocked();
}

// The primary screen's height is the pivot for flipping y between global (y up) and top-left (y
// down) coordinates. It is 0 without screens.
double SimScreens::primaryHeightLocked() const {
  const int primary = primaryIndexLocked();
  return primary < 0 ? 0 : frames_[primary].height();
}

// Ids are assigned 1, 2, 3… in list order, which matches the fallback in idOfActiveLocked.
void SimScreens::setScreens(const std::vector<Rect>& frames) {
  std::vector<SimDisplay> displays;
  for (std::size_t i = 0; i < frames.size(); ++i)
    displays.push_back(SimDisplay{static_cast<std::uint32_t>(i + 1), frames[i], {}, {}, true});
  replaceDisplays(std::move(displays));
}

void SimScreens::setDisplays(const std::vector<SimDisplay>& displays) {
  replaceDisplays(displays);
}

std::vector<SimDisplay> SimScreens::displays() const {
  std::lock_guard lock(mutex_);
  return displays_;
}

// Keeps frames_ in the same order as the connected entries of displays_, so a screen index and
// idOfActiveLocked(index) refer to the same display.
void SimScreens::syncFramesLocked() {
  frames_.clear();
  for (const auto& display : displays_)
    if (display.connected) frames_.push_back(display.frame);
}

// Connected displays are matched by id between the old and new sets. A new id sets the add flag, a
// changed origin sets moved, a changed size sets set-mode, and a vanished id sets remove.
// Identical lists return before any callback runs.
void SimScreens::replaceDisplays(std::vector<SimDisplay> next) {
  uint32_t flags = 0;
  {
    std::lock_guard lock(mutex_);
    if (next == displays_) return;
    auto find = [](const std::vector<SimDisplay>& list, std::uint32_t id) -> const SimDisplay* {
      for (const auto& d : list)
        if (d.id == id && d.connected) return &d;
      return nullptr;
    };
    for (const auto& d : next) {
      if (!d.connected) continue;
      const SimDisplay* old = find(displays_, d.id);
      if (!old) {
        flags |= kDisplayAddFlag;
        continue;
      }
      if (old->frame.origin != d.frame.origin) flags |= kDisplayMovedFlag;
      if (old->frame.size != d.frame.size) flags |= kDisplaySetModeFlag;
    }
    for (const auto& d : displays_)
      if (d.connected && !find(next, d.id)) flags |= kDisplayRemoveFlag;
  }
  // Callbacks run with the mutex released. fire takes the lock itself, and a callback that calls
  // back into this object would deadlock on the non-recursive mutex if it were held.
  fire(kDisplayBeginConfigurationFlag);
  {
    std::lock_guard lock(mutex_);
    const int oldPrimary = primaryIndexLocked();
    displays_ = std::move(next);
    syncFramesLocked();
    // The set-main flag is raised when the primary's index changes. For example, it is raised when
    // display 2 is moved to (0, 0) and display 1 elsewhere.
    if (primaryIndexLocked() != oldPrimary) flags |= kDisplaySetMainFlag;
  }
  fire(flags | kDisplayDesktopShapeChangedFlag);
}

std::vector<std::string> SimScreens::desktopPictures() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> out;
  for (const auto& display : displays_)
    if (display.connected) out.push_back(display.desktopPicture);
  return out;
}

void SimScreens::setDesktopIconsFolder(const std::string& folder) {
  std::lock_guard lock(mutex_);
  desktopIconsFolder_ = folder;
}

std::string SimScreens::desktopIconsFolder() const {
  std::lock_guard lock(mutex_);
  return desktopIconsFolder_;
}

std::vector<Rect> SimScreens::screenFrames() const {
  std::lock_guard lock(mutex_);
  return frames_;
}

// The thickness is clamped to at least 0. screenIndex is not checked here; dockFrame and
// screensLocked simply find no screen for an out-of-range index.
void SimScreens::setDock(DockSide side, double thickness, int screenIndex) {
  std::lock_guard lock(mutex_);
  dockSide_ = side;
  dockThickness_ = std::max(0.0, thickness);
  dockScreenIndex_ = screenIndex;
}

DockSide SimScreens::dockSide() const {
  std::lock_guard lock(mutex_);
  return dockSide_;
}

double SimScreens::dockThickness() const {
  std::lock_guard lock(mutex_);
  return dockThickness_;
}

int SimScreens::dockScreenIndex() const {
  std::lock_guard lock(mutex_);
  return dockScreenIndex_;
}

// Frames are y-up, so the bottom Dock starts at minY. The thickness is capped at the screen's
// height for Bottom and at its width otherwise. With the default 1440 x 900 screen and a thickness
// of 70, the result is (0, 0, 1440, 70).
Rect SimScreens::dockFrame() const {
  std::lock_guard lock(mutex_);
  if (dockSide_ == DockSide::None || dockThickness_ <= 0 || dockScreenIndex_ < 0 ||
      dockScreenIndex_ >= static_cast<int>(frames_.size())) {
    return {};
  }
  const Rect s = frames_[dockScreenIndex_];
  const double t = std::min(dockThickness_, dockSide_ == DockSide::Bottom ? s.height() : s.width());
  switch (dockSide_) {
    case DockSide::Left:
      return Rect(s.minX(), s.minY(), t, s.height());
    case DockSide::Right:
      return Rect(s.maxX() - t, s.minY(), t, s.height());
    case DockSide::Bottom:
      return Rect(s.minX(), s.minY(), s.width(), t);
    case DockSide::None:
      break;
  }
  return {};
}

void SimScreens::setMainScreenIndex(std::optional<int> index) {
  std::lock_guard lock(mutex_);
  mainScreenIndex_ = index;
}

void SimScreens::setMouseLocation(Point global) {
  std::lock_guard lock(mutex_);
  mouse_ = global;
}

void SimScreens::setPressedMouseButtons(unsigned mask) {
  std::lock_guard lock(mutex_);
  buttons_ = mask;
}

Point SimScreens::mouseLocation() const {
  std::lock_guard lock(mutex_);
  return mouse_;
}

unsigned SimScreens::pressedMouseButtons() const {
  std::lock_guard lock(mutex_);
  return buttons_;
}

// Flipping y about the primary height is its own inverse, which is why the reverse conversions
// below just call this one. For example, with a primary height of 900, the point (10, 100) maps to
// (10, 800).
Point SimScreens::globalPointFromTopLeft(Point p) const {
  std::lock_guard lock(mutex_);
  return {p.x, primaryHeightLocked() - p.y};
}

Point SimScreens::topLeftPointFromGlobal(Point p) const {
  return globalPointFromTopLeft(p);
}

// Uses maxY so that the rectangle's top edge in one space becomes its top edge in the other.
Rect SimScreens::globalRectFromTopLeft(Rect r) const {
  std::lock_guard lock(mutex_);
  return Rect(r.minX(), primaryHeightLocked() - r.maxY(), r.width(), r.height());
}

Rect SimScreens::topLeftRectFromGlobal(Rect r) const {
  return globalRectFromTopLeft(r);
}

// The visible frame loses the menu bar from the primary's top by shrinking its height, and it
// loses the Dock's thickness from the Dock screen's side. With the defaults, (0, 0, 1440, 900)
// becomes (0, 70, 1440, 808): 900 − 22 − 70 = 808.
std::vector<std::shared_ptr<Screen>> SimScreens::screensLocked() const {
  std::vector<std::shared_ptr<Screen>> out;
  const int primary = primaryIndexLocked();
  for (size_t i = 0; i < frames_.size(); ++i) {
    const Rect frame = frames_[i];
    Rect visible = frame;
    if (static_cast<int>(i) == primary) {
      visible.size.height = std::max(0.0, visible.height() - kMenuBarHeight);
    }
    if (static_cast<int>(i) == dockScreenIndex_ && dockThickness_ > 0) {
      switch (dockSide_) {
        case DockSide::Left:
          visible.origin.x += dockThickness_;
          visible.size.width -= dockThickness_;
          break;
        case DockSide::Right:
          visible.size.width -= dockThickness_;
          break;
        case DockSide::Bottom:
          visible.origin.y += dockThickness_;
          visible.size.height -= dockThickness_;
          break;
        case DockSide::None:
          break;
      }
      visible.size.width = std::max(0.0, visible.width());
      visible.size.height = std::max(0.0, visible.height());
    }
    out.push_back(std::make_shared<Screen>(idOfActiveLocked(i), frame, visible));
  }
  return out;
}

std::vector<std::shared_ptr<Screen>> SimScreens::screens() const {
  std::lock_guard lock(mutex_);
  return screensLocked();
}

// The screen with the largest overlap with the visible key window wins, and on equal areas the
// earlier screen is kept. If no screen overlaps, the choice falls to mainScreenIndex_ when it is
// in range, and otherwise to the primary.
std::shared_ptr<Screen> SimScreens::mainScreen() const {
  // The key window's screen first; asked before taking our lock.
  std::optional<Rect> keyFrame;
  auto& server = SimWindowServer::shared();
  if (auto key = server.ownWindow(server.keyWindowNumber()); key && key->isVisible()) {
    keyFrame = key->frame();
  }
  std::lock_guard lock(mutex_);
  auto all = screensLocked();
  if (all.empty()) return nullptr;
  if (keyFrame) {
    std::shared_ptr<Screen> best;
    double bestArea = 0;
    for (auto& screen : all) {
      const Rect overlap = screen->frame().intersection(*keyFrame);
      if (overlap.width() * overlap.height() > bestArea) {
        bestArea = overlap.width() * overlap.height();
        best = screen;
      }
    }
    if (best) return best;
  }
  if (mainScreenIndex_ && *mainScreenIndex_ >= 0 &&
      *mainScreenIndex_ < static_cast<int>(all.size())) {
    return all[*mainScreenIndex_];
  }
  // all is non-empty here, so primaryIndexLocked returns an index of at least 0.
  return all[primaryIndexLocked()];
}

// Tokens start at 1 and only increase, so a removed token is never handed out again.
long SimScreens::addCallback(DisplayReconfigurationCallback callback) {
  std::lock_guard lock(mutex_);
  const long token = nextToken_++;
  callbacks_[token] = std::move(callback);
  return token;
}

void SimScreens::removeCallback(long token) {
  std::lock_guard lock(mutex_);
  callbacks_.erase(token);
}

// The callbacks are copied under the lock and called outside it. A callback that adds or removes
// callbacks therefore neither deadlocks nor invalidates the loop; it does not affect the current
// round.
void SimScreens::fire(uint32_t flags) {
  std::vector<DisplayReconfigurationCallback> copies;
  {
    std::lock_guard lock(mutex_);
    for (auto& [token, callback] : callbacks_) copies.push_back(callback);
  }
  for (auto& callback : copies) {
    if (callback) callback(flags);
  }
}

}  // namespace platform::sim

namespace platform::sim {

// --------------------------------------------------------------- displays

const SimDisplay* SimScreens::activeDisplayLocked(DirectDisplayID display) const {
  // The returned pointer points into displays_ and is valid only while mutex_ stays held and
  // displays_ is not replaced.
  for (const auto& d : displays_)
    if (d.id == display && d.connected) return &d;
  return nullptr;
}

std::vector<DisplayMode> SimScreens::modesLocked(const SimDisplay& display) const {
  if (display.modes.empty()) return {DisplayMode{display.frame.size, true}};
  return display.modes;
}

std::optional<std::vector<DirectDisplayID>> SimScreens::activeDisplays() const {
  std::lock_guard lock(mutex_);
  if (listFails_) return std::nullopt;
  std::vector<DirectDisplayID> ids;
  for (const auto& d : displays_)
    if (d.connected) ids.push_back(d.id);
  return ids;
}

// Returns the frame in top-left coordinates. For example, with a 900-high primary, a display at
// global (1440, 100, 1280, 800) reports (1440, 0, 1280, 800). An unknown or disconnected id yields
// an empty rect.
Rect SimScreens::displayBounds(DirectDisplayID display) const {
  std::lock_guard lock(mutex_);
  const SimDisplay* d = activeDisplayLocked(display);
  if (!d) return {};
  const Rect f = d->frame;
  return Rect(f.minX(), primaryHeightLocked() - f.maxY(), f.width(), f.height());
}

std::vector<DisplayMode> SimScreens::displayModes(DirectDisplayID display) const {
  std::lock_guard lock(mutex_);
  const SimDisplay* d = activeDisplayLocked(display);
  return d ? modesLocked(*d) : std::vector<DisplayMode>{};
}

std::optional<std::string> SimScreens::desktopPicturePath(DirectDisplayID display) const {
  std::lock_guard lock(mutex_);
  const SimDisplay* d = activeDisplayLocked(display);
  if (!d || d->desktopPicture.empty()) return std::nullopt;
  return d->desktopPicture;
}

// Sizes outside 1 to 16384 on either axis give null before any lock is taken. The frame is copied
// under the lock, and the window server renders with the lock released.
std::shared_ptr<Image> SimScreens::displayImage(DirectDisplayID display, Size size) const {
  if (!(size.width >= 1 && size.height >= 1 && size.width <= 16384 && size.height <= 16384))
    return nullptr;
  Rect frame;
  {
    std::lock_guard lock(mutex_);
    const SimDisplay* d = activeDisplayLocked(display);
    if (!d) return nullptr;
    frame = d->frame;
  }
  auto& server = SimWindowServer::shared();
  auto picture = server.renderScreen();
  const Rect area = server.renderedArea();
  if (!picture || frame.isEmpty()) return nullptr;
  auto image = Image::make(size);
  cairo_t* cr = cairo_create(image->surface());
  // Scales display points to the requested pixels. For example, a 1280 x 800 frame drawn into a
  // 640 x 400 image gives 0.5 on both axes.
  cairo_scale(cr, size.width / frame.width(), size.height / frame.height());
  // Offsets the rendered desktop so the display's top-left lands at the image origin. The y term
  // flips from y-up to image rows: with area (0, 0, 2720, 900) and frame (1440, 100, 1280, 800),
  // the offset is (−1440, 0).
  cairo_set_source_surface(cr, picture->surface(), area.minX() - frame.minX(),
                           frame.maxY() - area.maxY());
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
  cairo_paint(cr);
  cairo_destroy(cr);
  cairo_surface_flush(image->surface());
  return image;
}

Result<long> SimScreens::beginConfiguration() {
  std::lock_guard lock(mutex_);
  if (beginFails_) return makeError(kDisplayErrorDomain, kDisplayErrorFailure, "cannot begin");
  const long token = nextTransaction_++;
  // Indexing the map creates an empty change list, which marks the token as open.
  transactions_[token];
  return token;
}

// Changes are only recorded here and applied when the transaction completes. The mode must compare
// equal to one of the display's modes, not just match its size.
Result<void> SimScreens::configureMode(long token, DirectDisplayID display,
                                       const DisplayMode& mode) {
  std::lock_guard lock(mutex_);
  auto it = transactions_.find(token);
  if (it == transactions_.end() || failingDisplay_ == display)
    return makeError(kDisplayErrorDomain, kDisplayErrorFailure, "cannot configure");
  const SimDisplay* d = activeDisplayLocked(display);
  if (!d) return makeError(kDisplayErrorDomain, kDisplayErrorIllegalArgument, "no such display");
  const auto modes = modesLocked(*d);
  if (std::find(modes.begin(), modes.end(), mode) == modes.end())
    return makeError(kDisplayErrorDomain, kDisplayErrorIllegalArgument, "no such mode");
  it->second.push_back(Change{display, mode.size, std::nullopt});
  return {};
}

Result<void> SimScreens::configureOrigin(long token, DirectDisplayID display, Point origin) {
  std::lock_guard lock(mutex_);
  auto it = transactions_.find(token);
  if (it == transactions_.end() || failingDisplay_ == display)
    return makeError(kDisplayErrorDomain, kDisplayErrorFailure, "cannot configure");
  if (!activeDisplayLocked(display))
    return makeError(kDisplayErrorDomain, kDisplayErrorIllegalArgument, "no such display");
  // The origin is in top-left display space, like every Change.
  it->second.push_back(Change{display, std::nullopt, origin});
  return {};
}

void SimScreens::cancelConfiguration(long token) {
  std::lock_guard lock(mutex_);
  transactions_.erase(token);
}

// The transaction is erased before it is applied, so its token is closed even when applying fails.
Result<void> SimScreens::completeConfiguration(long token) {
  std::vector<Change> changes;
  {
    std::lock_guard lock(mutex_);
    auto it = transactions_.find(token);
    if (it == transactions_.end())
      return makeError(kDisplayErrorDomain, kDisplayErrorIllegalArgument, "no transaction");
    changes = std::move(it->second);
    transactions_.erase(it);
  }
  if (auto failure = applyChanges(changes))
    return makeError(kDisplayErrorDomain, kDisplayErrorCannotComplete, *failure);
  return {};
}

// Works in top-left space using the current primary's height. Changes apply in order, so a later
// change to the same display overrides an earlier one. A display that was disconnected after
// configure was called is reported here.
std::optional<std::string> SimScreens::applyChanges(const std::vector<Change>& changes) {
  std::vector<SimDisplay> next;
  std::vector<std::string> lines;
  {
    std::lock_guard lock(mutex_);
    const double primaryHeight = primaryHeightLocked();
    next = displays_;
    std::vector<std::size_t> which;
    std::vector<Rect> before;
    for (std::size_t i = 0; i < next.size(); ++i) {
      if (!next[i].connected) continue;
      const Rect f = next[i].frame;
      which.push_back(i);
      before.push_back(Rect(f.minX(), primaryHeight - f.maxY(), f.width(), f.height()));
    }
    std::vector<Rect> after = before;
    for (const Change& change : changes) {
      std::size_t k = 0;
      while (k < which.size() && next[which[k]].id != change.id) ++k;
      if (k == which.size()) return "display " + std::to_string(change.id) + " is not connected";
      if (change.size) after[k].size = *change.size;
      if (change.origin) after[k].origin = *change.origin;
    }
    std::optional<std::size_t> primary;
    // The new primary is the first display at the top-left origin. Converting back with its height
    // places it at global (0, 0), because height − maxY = 0.
    for (std::size_t k = 0; k < after.size() && !primary; ++k)
      if (after[k].origin == Point{0, 0}) primary = k;
    if (!primary) return "no display would be at (0, 0)";
    for (std::size_t a = 0; a < after.size(); ++a)
      for (std::size_t b = a + 1; b < after.size(); ++b)
        if (after[a].intersects(after[b]))
          return "displays " + std::to_string(next[which[a]].id) + " and " +
                 std::to_string(next[which[b]].id) + " would overlap";
    // For example, if the primary changes from 1440 x 900 to 1280 x 800, a second display at
    // top-left (1440, 0, 1280, 800) converts with height 800 to global y 0.
    const double height = after[*primary].height();
    for (std::size_t k = 0; k < after.size(); ++k) {
      const Rect r = after[k];
      next[which[k]].frame = Rect(r.minX(), height - r.maxY(), r.width(), r.height());
      // Only displays whose top-left rect changed produce a record, with sizes and positions
      // rounded to whole numbers.
      if (r != before[k])
        lines.push_back(std::to_string(next[which[k]].id) + " " +
                        std::to_string(std::lround(r.width())) + "x" +
                        std::to_string(std::lround(r.height())) + " at " +
                        std::to_string(std::lround(r.minX())) + " " +
                        std::to_string(std::lround(r.minY())));
    }
  }
  // Events are recorded after the swap and its callbacks, and only when no error was returned.
  replaceDisplays(std::move(next));
  for (const auto& line : lines) SimEvents::shared().record("display", line);
  return std::nullopt;
}

// Only the mode's size is matched here. The lock is dropped before applyChanges, which re-checks
// the display's connection under its own lock.
std::optional<std::string> SimScreens::userSetDisplayMode(std::uint32_t id, Size size) {
  {
    std::lock_guard lock(mutex_);
    const SimDisplay* d = activeDisplayLocked(id);
    if (!d) return "no connected display " + std::to_string(id);
    const auto modes = modesLocked(*d);
    if (std::none_of(modes.begin(), modes.end(), [&](const auto& m) { return m.size == size; }))
      return "display " + std::to_string(id) + " has no mode " +
             std::to_string(std::lround(size.width)) + " x " +
             std::to_string(std::lround(size.height));
  }
  return applyChanges({Change{id, size, std::nullopt}});
}

std::optional<std::string> SimScreens::userSetDisplayOrigin(std::uint32_t id, Point topLeft) {
  {
    std::lock_guard lock(mutex_);
    if (!activeDisplayLocked(id)) return "no connected display " + std::to_string(id);
  }
  return applyChanges({Change{id, std::nullopt, topLeft}});
}

// Edits a copy of the full list, disconnected entries included. The copy is swapped in through
// replaceDisplays only when every check passes.
std::optional<std::string> SimScreens::userSetDisplayConnected(std::uint32_t id, bool connected) {
  std::vector<SimDisplay> next;
  {
    std::lock_guard lock(mutex_);
    next = displays_;
    auto it = std::find_if(next.begin(), next.end(), [&](const auto& d) { return d.id == id; });
    if (it == next.end()) return "no display " + std::to_string(id);
    if (it->connected == connected) return std::nullopt;
    if (!connected) {
      // frames_ counts the connected displays, so this refuses to remove the only one.
      if (frames_.size() == 1) return "the last connected display stays";
      if (it->frame.origin == Point{0, 0}) return "the primary display stays connected";
    } else {
      // The display being connected is still marked disconnected in the copy, so it is never
      // compared with itself.
      for (const auto& other : next)
        if (other.connected && other.frame.intersects(it->frame))
          return "display " + std::to_string(id) + " would overlap display " +
                 std::to_string(other.id);
    }
    it->connected = connected;
  }
  replaceDisplays(std::move(next));
  return std::nullopt;
}

void SimScreens::setActiveDisplayListFails(bool fails) {
  std::lock_guard lock(mutex_);
  listFails_ = fails;
}

void SimScreens::setBeginConfigurationFails(bool fails) {
  std::lock_guard lock(mutex_);
  beginFails_ = fails;
}

void SimScreens::setFailingDisplay(std::optional<std::uint32_t> id) {
  std::lock_guard lock(mutex_);
  failingDisplay_ = id;
}

// Counts connected displays in list order, the same order as frames_. If index is past their end,
// it falls back to index + 1.
std::uint32_t SimScreens::idOfActiveLocked(std::size_t index) const {
  std::size_t seen = 0;
  for (const auto& d : displays_) {
    if (!d.connected) continue;
    if (seen++ == index) return d.id;
  }
  return static_cast<std::uint32_t>(index + 1);
}

}  // namespace platform::sim
