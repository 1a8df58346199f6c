/*
 * Keeps one back-to-front list of every window on the simulated screen, ours and those of other
 * simulated applications, behind a single mutex. Entries are ordered by level and then by a stamp
 * from a counter that only grows, so bringing a window forward means giving it a new stamp and
 * moving it to its sorted place. Hit tests and the window list then just walk the vector from the
 * back. Calls on foreign windows refuse entries marked own, and the own-window calls publish a
 * window's state before ordering it. Events for titled windows appearing or closing are recorded
 * after the lock is released.
 */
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

// One instance for the whole process, created on the first call.
SimWindowServer& SimWindowServer::shared() {
  static NeverDestroyed<SimWindowServer> instance;
  return instance.get();
}

// Clears the windows and the key window but not the counters, so window numbers and stamps keep
// growing and a number handed out before the reset is never reused after it.
void SimWindowServer::reset() {
  std::lock_guard lock(mutex_);
  entries_.clear();
  keyWindowNumber_ = 0;
}

// Linear search over our entries and foreign ones alike; callers hold the lock and check own
// themselves. The pointer stays valid only until the next insert or erase in entries_.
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

// Back to front: by level, then by when it was last brought forward.
static bool behind(int levelA, unsigned long long orderA, int levelB, unsigned long long orderB) {
  // Example: level 0 with stamp 9 is behind level 3 with stamp 2, because level decides first;
  // within one level the older stamp is behind.
  return levelA != levelB ? levelA < levelB : orderA < orderB;
}

// Binary search for the index just after every entry that is not in front of the given one, which
// only holds while entries_ stays sorted by behind. Example: with (level 0, stamp 3), (0, 5), (3,
// 4) in the list, an entry (0, 6) gets index 2, in front of the level-0 windows but behind the
// level-3 one.
std::size_t SimWindowServer::placeFor(const Entry& entry) const {
  auto it =
      std::upper_bound(entries_.begin(), entries_.end(), entry, [](const Entry& a, const Entry& b) {
        return behind(a.info.level, a.order, b.info.level, b.order);
      });
  return static_cast<std::size_t>(it - entries_.begin());
}

SimWindowServer::Entry* SimWindowServer::insertInOrder(Entry entry) {
  // Returns a pointer to the inserted element, not to the argument; any Entry pointer taken
  // earlier may be invalid afterwards.
  const std::size_t place = placeFor(entry);
  return &*entries_.insert(entries_.begin() + static_cast<long>(place), std::move(entry));
}

SimWindowServer::Entry* SimWindowServer::reposition(Entry* entry) {
  // Used after an entry's level or stamp changed: it is taken out and put back at its new sorted
  // place. The pointer passed in is stale afterwards, and only the returned one may be used.
  Entry moved = std::move(*entry);
  entries_.erase(entries_.begin() + (entry - entries_.data()));
  return insertInOrder(std::move(moved));
}

long SimWindowServer::allocateWindowNumber() {
  std::lock_guard lock(mutex_);
  // Shares its counter with addWindow, so our windows and foreign ones never get the same number;
  // the counter starts at 1, which leaves 0 free to mean no window.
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
  // A fresh stamp is above all earlier ones, so the new window lands in front of the others of its
  // level.
  entry.order = nextOrder_++;
  entry.tint = window.tint;
  entry.tabs = std::move(window.tabs);
  // With tabs, the given title is replaced by the last tab, the current one.
  if (!entry.tabs.empty()) entry.info.title = entry.tabs.back();
  const long number = entry.info.windowNumber;
  insertInOrder(std::move(entry));
  return number;
}

bool SimWindowServer::removeWindow(long windowNumber) {
  std::lock_guard lock(mutex_);
  auto it = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) {
    // Only foreign entries match; our windows leave through forgetOwnWindow.
    return !e.own && e.info.windowNumber == windowNumber;
  });
  if (it == entries_.end()) return false;
  entries_.erase(it);
  return true;
}

void SimWindowServer::removeWindowsOfProcess(int pid) {
  std::lock_guard lock(mutex_);
  // Our own entries stay even when their pid matches, because own is checked first.
  std::erase_if(entries_, [&](const Entry& e) { return !e.own && e.info.ownerPid == pid; });
}

bool SimWindowServer::raiseWindow(long windowNumber) {
  std::lock_guard lock(mutex_);
  Entry* entry = find(windowNumber);
  if (!entry || entry->own) return false;
  // A new stamp is above every stamp handed out so far, so the window goes to the front of its
  // level but stays behind any window of a higher level.
  entry->order = nextOrder_++;
  reposition(entry);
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
  // Only a change from hidden to shown brings the window forward; showing an already visible
  // window, or hiding one, leaves its place in the stack.
  const bool raised = visible && !entry->visible;
  entry->visible = visible;
  if (raised) {
    entry->order = nextOrder_++;
    reposition(entry);
  }
  return true;
}

bool SimWindowServer::setWindowTitle(long windowNumber, const std::string& title) {
  std::lock_guard lock(mutex_);
  Entry* entry = find(windowNumber);
  if (!entry || entry->own) return false;
  entry->info.title = title;
  return true;
}

bool SimWindowServer::setWindowTabs(long windowNumber, std::vector<std::string> tabs) {
  std::lock_guard lock(mutex_);
  Entry* entry = find(windowNumber);
  if (!entry || entry->own) return false;
  // An empty tab list clears the tabs but keeps the current title.
  if (!tabs.empty()) entry->info.title = tabs.back();
  entry->tabs = std::move(tabs);
  return true;
}

static ForeignWindow toForeign(const WindowInfo& info, bool visible, std::optional<Color> tint,
                               bool minimized = false, bool closable = true) {
  // Copies the fields of an entry's WindowInfo plus the flags passed in; tabs are not part of it,
  // so callers that want them copy them afterwards.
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
  // Our own entries read as absent, just as unknown numbers do.
  if (!entry || entry->own) return std::nullopt;
  auto window =
      toForeign(entry->info, entry->visible, entry->tint, entry->minimized, entry->closable);
  window.tabs = entry->tabs;
  return window;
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
  // Sorting by level and then stamp, both descending, gives the reverse of the order of entries_,
  // so the result runs front to back; hidden and minimized windows are included.
  std::sort(mine.begin(), mine.end(), [](const Entry* a, const Entry* b) {
    if (a->info.level != b->info.level) return a->info.level > b->info.level;
    return a->order > b->order;
  });
  std::vector<ForeignWindow> out;
  for (const Entry* e : mine) {
    out.push_back(toForeign(e->info, e->visible, e->tint, e->minimized, e->closable));
    out.back().tabs = e->tabs;
  }
  return out;
}

bool SimWindowServer::setWindowMinimized(long windowNumber, bool minimized) {
  std::lock_guard lock(mutex_);
  Entry* entry = find(windowNumber);
  if (!entry || entry->own) return false;
  // Only a change from minimized to restored counts; minimizing keeps the window's stamp.
  const bool restored = !minimized && entry->minimized;
  entry->minimized = minimized;
  // A window coming back from the Dock comes back in front.
  if (restored) {
    entry->order = nextOrder_++;
    reposition(entry);
  }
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
  // Cleared first, so the window is restored even when nothing of its process is above it and the
  // call returns early.
  target->minimized = false;
  // The process keeps its stacking slots; the target takes the highest and
  // the windows that were above it move down one slot each.
  std::vector<Entry*> above;
  // Only windows of the same process and level that are in front of the target take part; other
  // processes' windows keep their stamps.
  for (auto& entry : entries_)
    if (!entry.own && entry.info.ownerPid == target->info.ownerPid &&
        entry.info.level == target->info.level && entry.order > target->order)
      above.push_back(&entry);
  if (above.empty()) return true;
  std::sort(above.begin(), above.end(), [](Entry* a, Entry* b) { return a->order < b->order; });
  unsigned long long slot = target->order;
  // Example: the target has stamp 2 and its process's windows above it have 5 and 7, with another
  // process's window at 6. The swaps give the 5 window stamp 2 and the 7 window stamp 5, and the
  // target ends with 7; the other process's window at 6 now sits between the target and the rest
  // of its process.
  for (Entry* e : above) std::swap(slot, e->order);
  target->order = slot;
  // Several slots changed: put the list back in order once.
  std::stable_sort(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) {
    return behind(a.info.level, a.order, b.info.level, b.order);
  });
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
  // On first publish the entry is created hidden and marked own, with the window's level already
  // set so it lands in the right place; later publishes only copy the window's current state. No
  // owner name is stored, because windowList fills it in.
  Entry* entry = find(window.windowNumber());
  if (!entry) {
    Entry fresh;
    fresh.own = true;
    fresh.info.windowNumber = window.windowNumber();
    fresh.info.level = window.level();
    entry = insertInOrder(std::move(fresh));
  }
  entry->info.ownerPid = window.ownerPid();
  entry->info.title = window.title();
  entry->info.frame = window.frame();
  entry->info.alpha = window.alphaValue();
  entry->info.ignoresMouseEvents = window.ignoresMouseEvents();
  // A level change moves the entry to its place for the new level; entry is not used after this,
  // since reposition leaves it stale.
  if (entry->info.level != window.level()) {
    entry->info.level = window.level();
    reposition(entry);
  }
}

void SimWindowServer::orderOwnWindowFront(const std::shared_ptr<Window>& window) {
  // Published first, so the find below always meets an entry, even for a window ordered front
  // before it was ever published.
  publishOwnWindow(*window);
  bool appeared = false;
  {
    std::lock_guard lock(mutex_);
    Entry* entry = find(window->windowNumber());
    // Taken before visible is set, so only a hidden-to-shown change records an event, not a
    // visible window brought forward again.
    appeared = !entry->visible;
    // Held weakly: the server does not keep our window alive, and ownWindow and
    // ownWindowsFrontToBack skip it once it is gone.
    entry->window = window;
    entry->visible = true;
    entry->order = nextOrder_++;
    reposition(entry);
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
    // Kind and title are taken under the lock and recorded after it is released; an untitled or
    // already hidden window records nothing.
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
  // Called before this method takes the lock, because orderOwnWindowOut takes it itself; a visible
  // titled window is thus still seen to close before its entry goes.
  orderOwnWindowOut(windowNumber);
  std::lock_guard lock(mutex_);
  std::erase_if(entries_,
                [&](const Entry& e) { return e.own && e.info.windowNumber == windowNumber; });
  // The key window falls back to 0, meaning none.
  if (keyWindowNumber_ == windowNumber) keyWindowNumber_ = 0;
}

bool SimWindowServer::isOnScreen(long windowNumber) const {
  std::lock_guard lock(mutex_);
  const Entry* entry = find(windowNumber);
  return entry && entry->visible;
}

void SimWindowServer::setKeyWindowNumber(long windowNumber) {
  long resigned = 0;
  {
    std::lock_guard lock(mutex_);
    // Setting the same number again resigns nothing, and a previous key of 0 is never told; the
    // resigning window is told after the lock is released.
    if (keyWindowNumber_ != windowNumber) resigned = keyWindowNumber_;
    keyWindowNumber_ = windowNumber;
  }
  if (resigned) Window::windowDidResignKey(resigned);
}

long SimWindowServer::keyWindowNumber() const {
  std::lock_guard lock(mutex_);
  return keyWindowNumber_;
}

std::vector<SimWindowServer::Entry> SimWindowServer::visibleBackToFront() const {
  std::vector<Entry> out;
  std::lock_guard lock(mutex_);
  // Returns copies of the entries, so the caller may use them after the lock is gone; minimized
  // windows are left out as well as hidden ones.
  for (auto& entry : entries_) {
    if (entry.visible && !entry.minimized) out.push_back(entry);
  }
  return out;
}

std::vector<std::shared_ptr<Window>> SimWindowServer::ownWindowsFrontToBack() const {
  std::vector<std::shared_ptr<Window>> out;
  std::lock_guard lock(mutex_);
  // The back of entries_ is the front of the screen, so walking it in reverse gives front to back.
  for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) {
    if (!it->own || !it->visible) continue;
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
  std::lock_guard lock(mutex_);
  std::vector<WindowInfo> out;
  out.reserve(entries_.size());
  for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) {
    if (!it->visible || it->minimized) continue;
    out.push_back(it->info);
    // Our entries carry no owner name of their own, so the current process name is filled in on
    // each call.
    if (it->own) out.back().ownerName = ownProcessName_;
  }
  return out;
}

long SimWindowServer::windowNumberAtPoint(Point p, long belowWindowNumber) const {
  std::lock_guard lock(mutex_);
  // With a window number given, the entries in front of it and the window itself are skipped, and
  // the hit test starts at the next visible window behind it. Example: front to back A, B, C all
  // contain p; below B the result is C. A given window that is hidden, minimized or unknown is
  // never met, so the result is then 0.
  bool searching = belowWindowNumber == 0;
  for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) {
    if (!it->visible || it->minimized) continue;
    if (!searching) {
      searching = it->info.windowNumber == belowWindowNumber;
      continue;
    }
    // Windows that ignore mouse events let the point through to the ones behind them.
    if (!it->info.ignoresMouseEvents && it->info.frame.contains(p)) return it->info.windowNumber;
  }
  return 0;
}

// ---- the picture ----

}  // namespace platform::sim
