#pragma once
// The application delegate: brings every subsystem up in a fixed order,
// keeps the application healthy (the 0.5 s utility timer), applies changed
// settings, owns the panel window and the activation engine.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "common/SettingsDelegate.h"
#include "maker-common/Coalesce.h"
#include "platform/Color.h"
#include "platform/Geometry.h"
#include "platform/PropertyList.h"
#include "platform/Workspace.h"

namespace platform {
class Window;
class View;
class RunLoopTimer;
}  // namespace platform
class HostView;

// Activation methods.
inline constexpr int kActivationMethodCommandDoubleTap = 0;
inline constexpr int kActivationMethodCommandTab = 1;
inline constexpr int kActivationMethodOptionTab = 2;
inline constexpr int kActivationMethodMouseCorner = 3;
inline constexpr int kActivationMethodVoiceControl = 4;
inline constexpr int kActivationMethodScriptInvocation = 5;
inline constexpr int kActivationMethodPresent = 6;

// Dismissal mask bits.
inline constexpr int kDismissalMethodEscapeKey = 1;
inline constexpr int kDismissalMethodCommandTap = 2;
inline constexpr int kDismissalMethodMouseCorner = 4;
inline constexpr int kDismissalMethodOptionKeyLifted = 16;
inline constexpr int kDismissalMethodCommandKeyLifted = 32;

inline const std::string kEnvironmentKeyFrontProcessSerialNumberHighLong =
    "kEnvironmentKeyFrontProcessSerialNumberHighLong";
inline const std::string kEnvironmentKeyFrontProcessSerialNumberLowLong =
    "kEnvironmentKeyFrontProcessSerialNumberLowLong";
inline const std::string kInitialApplicationLaunchKey = "kInitialApplicationLaunchVersionTwoKey";
inline const std::string QuorvantRelauncherBundleIdentifier = "velmora.Quorvant-Relauncher";
inline const std::string kPreferencePaneObject = "com.velmora.quorvantPreferences";
inline const std::string kSettingsChangedNotification = "Settings Changed";
inline const std::string kPreviewQuorvantNotification = "Preview Quorvant";

class AppDelegate : public SettingsDelegate,
                    public Coalescense,
                    public std::enable_shared_from_this<AppDelegate> {
 public:
  // The delegate with its panel window (the interface file's outlet).
  static std::shared_ptr<AppDelegate> create();
  ~AppDelegate() override;

  // --- program life
  void applicationDidFinishLaunching();
  void applicationWillTerminate();
  void displayConfigurationChanged();
  void installUtilityTimer();
  void utilityTimer();
  void settingsChanged() override;
  void settingsChangedInPreferencePane();
  void previewQuorvantSettings();
  void relaunchQuorvant();
  void reactivatePreviousApp();

  std::shared_ptr<platform::Window> window() const { return window_; }
  void setWindow(const std::shared_ptr<platform::Window>& window) { window_ = window; }
  std::shared_ptr<HostView> hostView() const { return hostView_; }
  std::shared_ptr<platform::View> contentView() const { return contentView_; }

  // --- activation and dismissal
  void activateApplicationWithActivationMethod(int method);
  void dismissApplicationWithInvocation(bool invoke, bool reactivatePreviousApp);
  void dismissQuorvant();
  void dismissDueToMouseDownInOtherApplication();
  void setAllowableDismissalMethodsForApplicationActivationMethod(int method);
  void setAllowableDismissalMethodsForPersistingUserInterface();
  int state() const { return activationState_; }
  int activationMethod() const { return applicationActivationMethod_; }
  int allowableDismissalMethods() const { return allowableDismissalMethods_; }
  bool externalMouseDownsDismissApplication() const { return applicationActivationMethod_ != 0; }
  bool activationAllowed() const { return activationAllowed_; }
  bool commandKeyMustBeLiftedBeforeItCanDismissQuorvant() const {
    return commandKeyMustBeLiftedBeforeItCanDismissQuorvant_;
  }

  // --- panel window, screens and corners
  void setupWindow();
  platform::Rect hostViewMaximumFrame() const;
  void determineScreenFrames();
  void adjustWindowSizeForScreenAtIndex(long index);
  void adjustWindowSizeToFrame(platform::Rect frame);
  platform::Rect activationScreen() const;
  platform::PlistDictionary environment();
  void presentWindowWithApplicationActivationMethod(int method);
  void setContentViewAlphaValueToOne();
  void setWindowBackgroundColor(const platform::Color& color);
  bool contentViewIsVisible() const;
  void dismissWindowWithInvocation(bool invoke, bool reactivatePreviousApp);

  static bool locationIsInCornerOfRectangle(platform::Point location, int corner,
                                            platform::Rect rectangle);
  static bool locationIsAwayFromCornerOfRectangle(platform::Point location, int corner,
                                                  platform::Rect rectangle);
  bool locationIsInCornerOfScreenWithIndex(platform::Point location, int corner, long index) const;
  bool locationIsAwayFromCornerOfScreenWithIndex(platform::Point location, int corner,
                                                 long index) const;
  bool locationIsInAnyCorner(platform::Point location, int corner, long& screenIndex) const;

  const platform::Rect& screenFrame(long index) const { return screenFrames_[index]; }
  platform::Rect primaryScreenFrame() const { return primaryScreenFrame_; }
  long primaryScreenFrameIndex() const { return primaryScreenFrameIndex_; }
  long activationScreenIndex() const { return activationScreenIndex_; }
  void setActivationScreenIndex(long index) { activationScreenIndex_ = index; }
  bool windowIsBeingPresented() const { return windowIsBeingPresented_; }
  platform::ProcessSerialNumber previousFrontProcess() const { return previousFrontProcess_; }
  long interactiveWindowLevel() const { return interactiveWindowLevel_; }
  long defaultWindowLevel() const { return defaultWindowLevel_; }

  // --- event tap, hot keys, key mapping and input polling (AppDelegateInput*.cpp)
  // [input: public]

  // --- modal interaction, event monitors and pop-up menus (AppDelegateInteraction.cpp)
  // [interaction: public]

  // --- first launch, upgrades and accessibility notices (AppDelegateWelcome.cpp)
  // [welcome: public]

 private:
  // [input: private]
  // [interaction: private]
  // [welcome: private]

  AppDelegate() = default;

  std::shared_ptr<platform::Window> window_;
  std::shared_ptr<platform::View> contentView_;
  std::shared_ptr<HostView> hostView_;
  std::shared_ptr<platform::RunLoopTimer> utilityTimer_;
  bool diagnosticsEnabled_ = false;
  int utilityAccessibilityState_ = -1;
  std::optional<platform::Date> lastPreviewDate_;
  long distributedObserverTokens_[2] = {0, 0};
  long displayCallbackToken_ = 0;

  int activationState_ = 0;
  int applicationActivationMethod_ = 0;
  int allowableDismissalMethods_ = 0;
  bool activationAllowed_ = false;
  bool commandKeyMustBeLiftedBeforeItCanDismissQuorvant_ = false;
  bool deactivationCornerHasBeenExited_ = true;
  int activationKeyState_ = 0;

  long interactiveWindowLevel_ = 0;
  long defaultWindowLevel_ = 0;
  bool windowIsBeingPresented_ = false;
  platform::Rect screenFrames_[5];
  platform::Rect primaryScreenFrame_;
  long primaryScreenFrameIndex_ = 0;
  long activationScreenIndex_ = 0;
  platform::ProcessSerialNumber previousFrontProcess_{};
};

// The weak process-wide reference used by the event tap callback and the hot
// key handler; set at the start of launching.
extern std::weak_ptr<AppDelegate> appDelegate;
