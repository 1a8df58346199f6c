/*
 * Keeps one process-wide notification centre that records each delivered notification and decides
 * whether its banner is shown. When the running application is active, the weakly held delegate
 * must agree; otherwise the banner is shown. A shown banner goes to the backend recorder as one
 * line of text. Every notification, shown or not, is kept in delivery order until
 * removeAllDeliveredNotifications clears the list.
 */
#include "platform/UserNotificationCenter.h"

#include "platform/NeverDestroyed.h"
#include "platform/Workspace.h"
#include "platform/backend/Backend.h"

namespace platform {

UserNotificationCenter& UserNotificationCenter::defaultCenter() {
  // Built on the first call. NeverDestroyed is a friend so that it can reach the private
  // constructor.
  static NeverDestroyed<UserNotificationCenter> center;
  return center.get();
}

void UserNotificationCenter::setDelegate(
    const std::shared_ptr<UserNotificationCenterDelegate>& delegate) {
  delegate_ = delegate;
}

std::shared_ptr<UserNotificationCenterDelegate> UserNotificationCenter::delegate() const {
  return delegate_.lock();
}

void UserNotificationCenter::deliverNotification(UserNotification notification) {
  // As on the desktop: banners of the active application are shown only
  // when its delegate asks for them.
  bool present = true;
  auto own = RunningApplication::currentApplication();
  if (own && own->isActive()) {
    auto delegate = delegate_.lock();
    // A delegate that has gone, or one that keeps the base class default, answers no, so an active
    // application's banner is suppressed unless asked for.
    present = delegate && delegate->shouldPresentNotification(*this, notification);
  }
  notification.presented = present;
  if (present) {
    // Example: title "Done", subtitle "Export" and text "3 files" give "Done - Export: 3 files";
    // an empty part is left out together with its separator.
    std::string text = notification.title;
    if (!notification.subtitle.empty()) text += " - " + notification.subtitle;
    if (!notification.informativeText.empty()) text += ": " + notification.informativeText;
    backend::recorder().record("notify", text);
  }
  delivered_.push_back(std::move(notification));
}

std::vector<UserNotification> UserNotificationCenter::deliveredNotifications() const {
  return delivered_;
}

void UserNotificationCenter::removeAllDeliveredNotifications() {
  delivered_.clear();
}

}  // namespace platform
