#pragma once
// Accessibility trust: the answer, its publication for the preference pane on
// the information pasteboard, and the System Preferences panes where the user
// grants it.
#include <memory>
#include <optional>
#include <string>

#include "common/QuorvantInformation.h"

class Prompts;
class SystemServices;


class AccessibilityTrust : public std::enable_shared_from_this<AccessibilityTrust> {
 public:
  AccessibilityTrust(std::shared_ptr<SystemServices> system, std::shared_ptr<Prompts> prompts)
      : system_(std::move(system)), prompts_(std::move(prompts)) {}

  // Also publishes the answer whenever it differs from the last one published.
  bool hasAccessibilityAccess();
  // 0 opens the settings; 1 also explains granting access, 2 re-granting it.
  void openAccessibilitySettingsWithOption(int option);
  void showEnableAssistiveDevicesHelpWithOption(int option);
  void openQuorvantSettingsAfterDelay(double seconds);
  void openPreferencePaneAtPath(const std::string& path);
  // What the information pasteboard says; nullopt when it holds nothing of ours.
  static std::optional<bool> accessibilityAccessFromInformationPasteboard();

 private:
  void openAccessibilitySettingsNow(int option);
  std::shared_ptr<SystemServices> system_;
  std::shared_ptr<Prompts> prompts_;
  int publishedState_ = -1;  // last written to the information pasteboard
};
