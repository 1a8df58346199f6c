#pragma once
// On-screen notices (a blurred rounded box with large white text that fades
// away by itself) and system notifications.
#include <memory>
#include <string>

class Settings;
namespace platform {
class Window;
}

class Notices {
 public:
  // The notice box takes its colour and blur from the settings.
  explicit Notices(std::shared_ptr<Settings> settings) : settings_(std::move(settings)) {}

  std::shared_ptr<platform::Window> createQuorvantNotification(const std::string& text);
  std::shared_ptr<platform::Window> displayQuorvantNotification(const std::string& text,
                                                                double duration, double after);
  void showQuorvantNotification(const std::shared_ptr<platform::Window>& notice);
  void dismissQuorvantNotification(const std::shared_ptr<platform::Window>& notice);
  void displaySystemNotificationWithTitle(const std::string& title, const std::string& details);

 private:
  std::shared_ptr<Settings> settings_;
};
