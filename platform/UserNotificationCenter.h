#pragma once
// System notifications (the banners of the desktop's notification centre).
// Main thread only.
#include <memory>
#include <string>
#include <vector>

#include "platform/NeverDestroyed.h"

namespace platform {

inline const std::string kUserNotificationDefaultSoundName = "DefaultSoundName";

struct UserNotification {
  std::string title;
  std::string subtitle;
  std::string informativeText;
  std::string soundName;   // empty: silent
  bool presented = false;  // set on delivery
};

class UserNotificationCenter;

class UserNotificationCenterDelegate {
 public:
  virtual ~UserNotificationCenterDelegate() = default;
  // Whether to show the banner although this application is the active one
  // (it always shows otherwise).
  virtual bool shouldPresentNotification(UserNotificationCenter& center,
                                         const UserNotification& notification) {
    (void)center;
    (void)notification;
    return false;
  }
};

class UserNotificationCenter {
 public:
  static UserNotificationCenter& defaultCenter();

  // Held weakly.
  void setDelegate(const std::shared_ptr<UserNotificationCenterDelegate>& delegate);
  std::shared_ptr<UserNotificationCenterDelegate> delegate() const;

  void deliverNotification(UserNotification notification);
  std::vector<UserNotification> deliveredNotifications() const;
  void removeAllDeliveredNotifications();

 private:
  friend class NeverDestroyed<UserNotificationCenter>;
  UserNotificationCenter() = default;
  std::weak_ptr<UserNotificationCenterDelegate> delegate_;
  std::vector<UserNotification> delivered_;
};

}  // namespace platform
