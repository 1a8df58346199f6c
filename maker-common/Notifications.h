#pragma once
// In-process change broadcast. A receiver registers once (held weakly; one
// that goes away simply drops out). A sender names the operation by its
// interface; the broadcast runs later on the main queue and calls every
// registered receiver that implements that interface.
//
//   class Provider : public NotificationReceiver,
//                    public WindowsHaveChangedReceiver<WindowList> { ... };
//   wantsNotifications(provider, true);
//   forReceiversThatRespondTo<WindowsHaveChangedReceiver<WindowList>>(
//       [windows](auto& receiver) { receiver.noteThatWindowsHaveChanged(windows); });
//
// The broadcast operations' arguments belong to the modules that send them,
// so each interface takes its argument type as a template parameter.
#include <functional>
#include <memory>

class NotificationReceiver {
 public:
  virtual ~NotificationReceiver() = default;
};

// YES appends the receiver (again, if it is already there); NO removes one
// entry of it. Any thread.
void wantsNotifications(const std::shared_ptr<NotificationReceiver>& receiver, bool wants);

// Schedules `visit` for every live registered receiver, on the main queue.
void broadcastToReceivers(std::function<void(NotificationReceiver&)> visit);

// Returns at once; later, on the main thread, calls `perform` with every
// registered receiver that implements `Interface`, in registration order.
template <class Interface>
void forReceiversThatRespondTo(std::function<void(Interface&)> perform) {
  if (!perform) return;
  broadcastToReceivers([perform = std::move(perform)](NotificationReceiver& receiver) {
    if (auto* implementer = dynamic_cast<Interface*>(&receiver)) perform(*implementer);
  });
}

// Entries in the receiver list, those of receivers gone since the last
// compaction included (diagnostics).
std::size_t notificationReceiverEntryCount();

// The operations of the system's broadcasts. Implementing the interface is
// what "responds to the operation" means.
template <class Windows>
class WindowsHaveChangedReceiver {
 public:
  virtual ~WindowsHaveChangedReceiver() = default;
  virtual void noteThatWindowsHaveChanged(const Windows& windows) = 0;
};

template <class Window>
class WindowIsClosingReceiver {
 public:
  virtual ~WindowIsClosingReceiver() = default;
  virtual void noteThatWindowIsClosing(const Window& window) = 0;
};

template <class Window>
class WindowWasSelectedReceiver {
 public:
  virtual ~WindowWasSelectedReceiver() = default;
  virtual void noteThatWindowWasSelected(const Window& window) = 0;
};

template <class Documents>
class RecentDocumentsHaveChangedReceiver {
 public:
  virtual ~RecentDocumentsHaveChangedReceiver() = default;
  virtual void noteThatRecentDocumentsHaveChanged(const Documents& recentDocuments) = 0;
};

template <class Applications>
class RecentApplicationsHaveChangedReceiver {
 public:
  virtual ~RecentApplicationsHaveChangedReceiver() = default;
  virtual void noteThatRecentApplicationsHaveChanged(const Applications& recentApplications) = 0;
};

template <class Application>
class FrontApplicationChangedReceiver {
 public:
  virtual ~FrontApplicationChangedReceiver() = default;
  virtual void noteThatFrontApplicationChanged(const Application& frontApplication) = 0;
};

template <class Applications>
class RunningApplicationsChangedReceiver {
 public:
  virtual ~RunningApplicationsChangedReceiver() = default;
  virtual void noteThatRunningApplicationsChanged(const Applications& runningApplications) = 0;
};
