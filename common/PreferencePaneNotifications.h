#pragma once
// The two notifications the preference pane posts and the application
// observes; both sides include this one definition.
#include <string>

inline const std::string kSettingsChangedNotification = "Settings Changed";
inline const std::string kPreviewQuorvantNotification = "Preview Quorvant";
