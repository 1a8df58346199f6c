#include "platform/sim/SimWindowServer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <numbers>

#include "platform/sim/SimEvents.h"
#include "platform/sim/SimScreens.h"

namespace platform::sim {

SimWindowServer& SimWindowServer::shared() {
  static NeverDestroyed<SimWindowServer> instance;
  return instance.get();
}

void SimWindowServer::reset() {
  std::lock_guard lock(mutex_);
  entries_.clear();
  keyWindowNumber_ = 0;
}

SimWindowServer::Entry* SimWindowServer::find(long windowNumber) {
  for (auto& entry : entries_) {
    if (entry.info.windowNumber == windowNumber) return &entry;
  }
  return nullptr;
}

const SimWindowServer::Entry* SimWindowServer::find(long windowNumber) const {
  for (auto& entry : entries_) {
    if (entry.info.windowNumber == windowNumber) return &entry;
  }
  return nullptr;
}

long SimWindowServer::allocateWindowNumber() {
  std::lock_guard lock(mutex_);
  return nextWindowNumber_++;
}

// ---- foreign windows ----

long SimWindowServer::addWindow(ForeignWindow window) {
  std::lock_guard lock(mutex_);
  Entry entry;
  entry.info.windowNumber = nextWindowNumber_++;
  entry.info.ownerPid = window.ownerPid;
  entry.info.ownerName = window.ownerName;
  entry.info.title = window.title;
  entry.info.frame = window.frame;
  entry.info.level = window.level;
  entry.visible = window.visible;
  entry.minimized = window.minimized;
  entry.closable = window.closable;
  entry.order = nextOrder_++;
  entry.tint = window.tint;
  entries_.push_back(entry);
  return entry.info.windowNumber;
}

bool SimWindowServer::removeWindow(long windowNumber) {
  std::lock_guard lock(mutex_);
  auto it = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) {
    return !e.own && e.info.windowNumber == windowNumber;
  });
  if (it == entries_.end()) return false;
  entries_.erase(it);
  return true;
}

void SimWindowServer::removeWindowsOfProcess(int pid) {
  std::lock_guard lock(mutex_);
  std::erase_if(entries_, [&](const Entry& e) { return !e.own && e.info.ownerPid == pid; });
}

bool SimWindowServer::raiseWindow(long windowNumber) {
  std::lock_guard lock(mutex_);
  Entry* entry = find(windowNumber);
  if (!entry || entry->own) return false;
  entry->order = nextOrder_++;
  return true;
}

bool SimWindowServer::moveWindow(long windowNumber, Rect frame) {
  std::lock_guard lock(mutex_);
  Entry* entry = find(windowNumber);
  if (!entry || entry->own) return false;
  entry->info.frame = frame;
  return true;
}

bool SimWindowServer::setWindowVisible(long windowNumber, bool visible) {
  std::lock_guard lock(mutex_);
  Entry* entry = find(windowNumber);
  if (!entry || entry->own) return false;
  if (visible && !entry->visible) entry->order = nextOrder_++;
  entry->visible = visible;
  return true;
}

bool SimWindowServer::setWindowTitle(long windowNumber, const std::string& title) {
  std::lock_guard lock(mutex_);
  Entry* entry = find(windowNumber);
  if (!entry || entry->own) return false;
  entry->info.title = title;
  return true;
}

static ForeignWindow toForeign(const WindowInfo& info, bool visible, std::optional<Color> tint,
                               bool minimized = false, bool closable = true) {
  ForeignWindow w;
  w.windowNumber = info.windowNumber;
  w.ownerPid = info.ownerPid;
  w.ownerName = info.ownerName;
  w.title = info.title;
  w.frame = info.frame;
  w.level = info.level;
  w.visible = visible;
  w.minimized = minimized;
  w.closable = closable;
  w.tint = tint;
  return w;
}

std::optional<ForeignWindow> SimWindowServer::foreignWindow(long windowNumber) const {
  std::lock_guard lock(mutex_);
  const Entry* entry = find(windowNumber);
  if (!entry || entry->own) return std::nullopt;
  return toForeign(entry->info, entry->visible, entry->tint, entry->minimized, entry->closable);
}

std::vector<ForeignWindow> SimWindowServer::foreignWindowsOfProcess(int pid) const {
  std::lock_guard lock(mutex_);
  std::vector<ForeignWindow> out;
  for (auto& entry : entries_) {
    if (!entry.own && entry.info.ownerPid == pid) {
      out.push_back(toForeign(entry.info, entry.visible, entry.tint));
    }
  }
  return out;
}

std::vector<ForeignWindow> SimWindowServer::foreignWindowsOfProcessFrontToBack(int pid) const {
  std::vector<const Entry*> mine;
  std::lock_guard lock(mutex_);
  for (auto& entry : entries_)
    if (!entry.own && entry.info.ownerPid == pid) mine.push_back(&entry);
  std::sort(mine.begin(), mine.end(), [](const Entry* a, const Entry* b) {
    if (a->info.level != b->info.level) return a->info.level > b->info.level;
    return a->order > b->order;
  });
  std::vector<ForeignWindow> out;
  for (const Entry* e : mine)
    out.push_back(toForeign(e->info, e->visible, e->tint, e->minimized, e->closable));
  return out;
}

bool SimWindowServer::setWindowMinimized(long windowNumber, bool minimized) {
  std::lock_guard lock(mutex_);
  Entry* entry = find(windowNumber);
  if (!entry || entry->own) return false;
  if (!minimized && entry->minimized) entry->order = nextOrder_++;
  entry->minimized = minimized;
  return true;
}

bool SimWindowServer::setWindowClosable(long windowNumber, bool closable) {
  std::lock_guard lock(mutex_);
  Entry* entry = find(windowNumber);
  if (!entry || entry->own) return false;
  entry->closable = closable;
  return true;
}

bool SimWindowServer::raiseWindowAmongProcessWindows(long windowNumber) {
  std::lock_guard lock(mutex_);
  Entry* target = find(windowNumber);
  if (!target || target->own) return false;
  target->minimized = false;
  // The process keeps its stacking slots; the target takes the highest and
  // the windows that were above it move down one slot each.
  std::vector<Entry*> above;
  for (auto& entry : entries_)
    if (!entry.own && entry.info.ownerPid == target->info.ownerPid &&
        entry.info.level == target->info.level && entry.order > target->order)
      above.push_back(&entry);
  if (above.empty()) return true;
  std::sort(above.begin(), above.end(), [](Entry* a, Entry* b) { return a->order < b->order; });
  unsigned long long slot = target->order;
  for (Entry* e : above) std::swap(slot, e->order);
  target->order = slot;
  return true;
}

void SimWindowServer::setOwnProcessName(const std::string& name) {
  std::lock_guard lock(mutex_);
  ownProcessName_ = name;
}

std::string SimWindowServer::ownProcessName() const {
  std::lock_guard lock(mutex_);
  return ownProcessName_;
}

// ---- our windows ----

void SimWindowServer::publishOwnWindow(const Window& window) {
  std::lock_guard lock(mutex_);
  Entry* entry = find(window.windowNumber());
  if (!entry) {
    entries_.push_back(Entry{});
    entry = &entries_.back();
    entry->own = true;
    entry->info.windowNumber = window.windowNumber();
  }
  entry->info.ownerPid = window.ownerPid();
  entry->info.title = window.title();
  entry->info.frame = window.frame();
  entry->info.level = window.level();
  entry->info.alpha = window.alphaValue();
  entry->info.ignoresMouseEvents = window.ignoresMouseEvents();
}

void SimWindowServer::orderOwnWindowFront(const std::shared_ptr<Window>& window) {
  publishOwnWindow(*window);
  bool appeared = false;
  {
    std::lock_guard lock(mutex_);
    Entry* entry = find(window->windowNumber());
    appeared = !entry->visible;
    entry->window = window;
    entry->visible = true;
    entry->order = nextOrder_++;
  }
  // What the user saw come up: notices and alerts are told apart by their level.
  if (appeared && !window->title().empty()) {
    std::string kind = window->level() == kScreenSaverWindowLevel ? "notice" : "window";
    SimEvents::shared().record(kind, window->title());
  }
}

void SimWindowServer::orderOwnWindowOut(long windowNumber) {
  std::string kind, title;
  {
    std::lock_guard lock(mutex_);
    Entry* entry = find(windowNumber);
    if (!entry) return;
    if (entry->visible && !entry->info.title.empty()) {
      kind = entry->info.level == kScreenSaverWindowLevel ? "notice" : "window";
      title = entry->info.title;
    }
    entry->visible = false;
  }
  // What appeared as a titled window is seen to go away as well.
  if (!kind.empty()) SimEvents::shared().record(kind + " closed", title, SimEvents::quote(title));
}

void SimWindowServer::forgetOwnWindow(long windowNumber) {
  orderOwnWindowOut(windowNumber);
  std::lock_guard lock(mutex_);
  std::erase_if(entries_,
                [&](const Entry& e) { return e.own && e.info.windowNumber == windowNumber; });
  if (keyWindowNumber_ == windowNumber) keyWindowNumber_ = 0;
}

bool SimWindowServer::isOnScreen(long windowNumber) const {
  std::lock_guard lock(mutex_);
  const Entry* entry = find(windowNumber);
  return entry && entry->visible;
}

void SimWindowServer::setKeyWindowNumber(long windowNumber) {
  std::lock_guard lock(mutex_);
  keyWindowNumber_ = windowNumber;
}

long SimWindowServer::keyWindowNumber() const {
  std::lock_guard lock(mutex_);
  return keyWindowNumber_;
}

std::vector<SimWindowServer::Entry> SimWindowServer::visibleBackToFront() const {
  std::vector<Entry> out;
  {
    std::lock_guard lock(mutex_);
    for (auto& entry : entries_) {
      if (entry.visible && !entry.minimized) out.push_back(entry);
    }
  }
  std::sort(out.begin(), out.end(), [](const Entry& a, const Entry& b) {
    if (a.info.level != b.info.level) return a.info.level < b.info.level;
    return a.order < b.order;
  });
  return out;
}

std::vector<std::shared_ptr<Window>> SimWindowServer::ownWindowsFrontToBack() const {
  std::vector<std::shared_ptr<Window>> out;
  auto entries = visibleBackToFront();
  for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
    if (!it->own) continue;
    if (auto window = it->window.lock()) out.push_back(window);
  }
  return out;
}

std::shared_ptr<Window> SimWindowServer::ownWindow(long windowNumber) const {
  if (windowNumber == 0) return nullptr;
  std::lock_guard lock(mutex_);
  const Entry* entry = find(windowNumber);
  return entry && entry->own ? entry->window.lock() : nullptr;
}

std::vector<WindowInfo> SimWindowServer::windowList() const {
  auto entries = visibleBackToFront();
  const std::string ownName = ownProcessName();
  std::vector<WindowInfo> out;
  for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
    WindowInfo info = it->info;
    if (it->own) info.ownerName = ownName;
    out.push_back(info);
  }
  return out;
}

long SimWindowServer::windowNumberAtPoint(Point p, long belowWindowNumber) const {
  bool searching = belowWindowNumber == 0;
  for (const auto& info : windowList()) {
    if (!searching) {
      searching = info.windowNumber == belowWindowNumber;
      continue;
    }
    if (!info.ignoresMouseEvents && info.frame.contains(p)) return info.windowNumber;
  }
  return 0;
}

// ---- the picture ----

}  // namespace platform::sim
