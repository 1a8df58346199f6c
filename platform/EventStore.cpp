/*
 * Wraps a calendar folder in a store that watches it and tells its observers of changes, gating
 * every read and removal on calendar access. Each store's shared Impl is the folder monitor's
 * delegate and a member of a process-wide set, so a change of access reaches every live store.
 * Posts queued to the main thread hold the Impl only weakly.
 */
#include "platform/EventStore.h"

#include <map>
#include <mutex>
#include <set>

#include "platform/CalendarFiles.h"
#include "platform/Dispatch.h"
#include "platform/FolderMonitor.h"
#include "platform/NeverDestroyed.h"
#include "platform/Paths.h"
#include "platform/backend/CalendarBackend.h"

namespace platform {

std::string calendarsDirectory() { return libraryDirectory() + "/Calendars"; }

struct EventStore::Impl : FolderMonitorDelegate, std::enable_shared_from_this<EventStore::Impl> {
  explicit Impl(std::string path) : folder(std::move(path)) {}

  CalendarFolder folder;
  std::unique_ptr<FolderMonitor> monitor;
  // What the observers were last told about; a monitor event that changes
  // nothing (our own write, already posted) is not news.
  CalendarFolder::Signature seen;
  std::map<long, std::function<void()>> observers;
  long nextToken = 1;

  void post() {
    // Copied: an observer may add or remove observers.
    auto current = observers;
    for (auto& [token, observer] : current)
      if (observers.count(token)) observer();
  }

  void postSoon() {
    std::weak_ptr<Impl> weak = weak_from_this();
    // Only a weak reference rides along, so a store destroyed before the main queue runs the block
    // posts nothing.
    dispatchMainAsync([weak] {
      if (auto self = weak.lock()) self->post();
    });
  }

  void folderMonitorDidReceiveEvents(const std::vector<FolderEvent>&) override {
    auto now = folder.signature();
    if (now == seen) return;
    seen = std::move(now);
    post();
  }
};

namespace {

// The live stores, told when the access changes.
std::mutex& storesMutex() {
  static NeverDestroyed<std::mutex> mutex;
  return mutex.get();
}
std::set<std::shared_ptr<EventStore::Impl>>& stores() {
  static NeverDestroyed<std::set<std::shared_ptr<EventStore::Impl>>> all;
  return all.get();
}

bool permitted() {
  return EventStore::authorizationStatus() == CalendarAccessStatus::Authorized;
}

}  // namespace

EventStore::EventStore() : EventStore(calendarsDirectory()) {}

EventStore::EventStore(std::string folderPath) : impl_(std::make_shared<Impl>(folderPath)) {
  // Made when missing, so calendars that appear later are seen.
  (void)ensureDirectory(folderPath);
  // Taken before the monitor starts, so the files as they are now never count as a change.
  impl_->seen = impl_->folder.signature();
  impl_->monitor = std::make_unique<FolderMonitor>(folderPath);
  impl_->monitor->setDelegate(impl_);
  impl_->monitor->start();
  std::lock_guard lock(storesMutex());
  // The set holds a strong reference, keeping the Impl alive until the destructor erases it.
  stores().insert(impl_);
}

EventStore::~EventStore() {
  impl_->monitor->stop();
  std::lock_guard lock(storesMutex());
  stores().erase(impl_);
}

CalendarAccessStatus EventStore::authorizationStatus() {
  const int status = backend::calendar().calendarAuthorizationStatus();
  // Any value outside 0...3, such as -1 or 7, is treated as Restricted.
  if (status < 0 || status > 3) return CalendarAccessStatus::Restricted;
  return static_cast<CalendarAccessStatus>(status);
}

void EventStore::requestAccess(std::function<void(bool granted)> completion) {
  backend::calendar().requestCalendarAccess(std::move(completion));
}

std::vector<CalendarInfo> EventStore::calendars() const {
  if (!permitted()) return {};
  return impl_->folder.calendars();
}

std::vector<CalendarEvent> EventStore::events(Date start, Date end) const {
  if (!permitted()) return {};
  return impl_->folder.events(start, end);
}

bool EventStore::removeEvent(const CalendarEvent& event, int span) {
  if (!permitted()) return false;
  if (!impl_->folder.removeEvent(event, span)) return false;
  // Recording the new signature first makes the monitor's event for this write compare equal and
  // post nothing, so observers hear of the removal once, from the queued post.
  impl_->seen = impl_->folder.signature();
  impl_->postSoon();
  return true;
}

long EventStore::addObserver(std::function<void()> observer) {
  // Tokens start at 1 and only grow, so 0 is never handed out.
  const long token = impl_->nextToken++;
  impl_->observers.emplace(token, std::move(observer));
  return token;
}

void EventStore::removeObserver(long token) { impl_->observers.erase(token); }

const std::string& EventStore::folderPath() const { return impl_->folder.path(); }

namespace backend {

void calendarAccessDidChange() {
  // Weak copies are taken under the lock and posted after it is released, so no post is queued
  // while the mutex is held; every live store posts, whatever its signature.
  std::vector<std::weak_ptr<EventStore::Impl>> all;
  {
    std::lock_guard lock(storesMutex());
    for (auto& store : stores()) all.push_back(store);
  }
  for (auto& weak : all)
    if (auto store = weak.lock()) store->postSoon();
}

}  // namespace backend

}  // namespace platform
