#pragma once
// The application delegate: brings every subsystem up in a fixed order,
// keeps the application healthy (the 0.5 s utility timer), applies changed
// settings, owns the panel window and the activation engine.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "AppDelegate/EventMonitorProtocol.h"
#include "AppDelegate/HotKeyActivation.h"
#include "AppDelegate/KeyHandler.h"
#include "AppDelegate/MoreMenuItemDelegate.h"
#include "Services/PanelControl.h"
#include "common/PreferencePaneNotifications.h"
#include "common/SettingsDelegate.h"
#include "maker-common/Coalesce.h"
#include "maker-common/WeakArray.h"
#include "maker-common/WeakBind.h"
#include "platform/Color.h"
#include "platform/Event.h"
#include "platform/EventMonitor.h"
#include "platform/EventTap.h"
#include "platform/Geometry.h"
#include "platform/HotKeys.h"
#include "platform/Keyboard.h"
#include "platform/Menu.h"
#include "platform/PropertyList.h"
#include "platform/RunLoop.h"
#include "platform/TextField.h"
#include "platform/Workspace.h"

namespace platform {
class Window;
class View;
class RunLoopTimer;
class Alert;
}  // namespace platform
class HostView;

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

class AppDelegate : public SettingsDelegate,
                    public PanelControl,
                    public Coalescense,
                    public std::enable_shared_from_this<AppDelegate> {
 public:
  // Only the class's own makers can name the key: every instance is owned by a shared_ptr.
  class Key {
    friend class AppDelegate;
    explicit Key() = default;
  };
  explicit AppDelegate(Key) {}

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
  // The coalesced "Settings Update": the file read again and applied.
  void applyPendingSettingsUpdate();
  void relaunchQuorvant();
  void reactivatePreviousApp();

  std::shared_ptr<platform::Window> window() const { return window_; }
  void setWindow(const std::shared_ptr<platform::Window>& window) { window_ = window; }
  std::shared_ptr<HostView> hostView() const { return hostView_; }
  std::shared_ptr<platform::View> contentView() const { return contentView_; }

  // --- activation and dismissal
  void activateApplicationWithActivationMethod(int method);
  void dismissApplicationWithInvocation(bool invoke, bool reactivatePreviousApp);
  void dismissQuorvant() override;
  // Script commands: invoke the items (or their contents) with that name;
  // how many items (and rows) were invoked.
  std::size_t invokeItemsWithName(const std::string& name);
  std::size_t invokeContainedItemsOfItemWithName(const std::string& name);
  void dismissDueToMouseDownInOtherApplication();
  void setAllowableDismissalMethodsForApplicationActivationMethod(int method);
  void setAllowableDismissalMethodsForPersistingUserInterface();
  int state() const { return activationState_; }
  int activationState() const override { return activationState_; }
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
                                                 long index) const override;
  bool locationIsInAnyCorner(platform::Point location, int corner,
                             long& screenIndex) const override;

  // --- the panel as services and managers see it
  void saveState() override;
  void panelWillBeDisplayed(const std::shared_ptr<platform::Window>& window,
                            const platform::PlistDictionary& environment,
                            int applicationActivationMethod) override;
  void panelWasDisplayed(const std::shared_ptr<platform::Window>& window) override;
  void panelWillBeDismissed(const std::shared_ptr<platform::Window>& window) override;
  void panelWasDismissed(const std::shared_ptr<platform::Window>& window) override;
  std::vector<std::shared_ptr<SpeechRecognitionDetails>> speechRecognitionDetails(
      const platform::PlistDictionary& environment) override;

  const platform::Rect& screenFrame(long index) const { return screenFrames_[index]; }
  platform::Rect primaryScreenFrame() const { return primaryScreenFrame_; }
  long primaryScreenFrameIndex() const { return primaryScreenFrameIndex_; }
  long activationScreenIndex() const { return activationScreenIndex_; }
  void setActivationScreenIndex(long index) { activationScreenIndex_ = index; }
  bool windowIsBeingPresented() const { return windowIsBeingPresented_; }
  platform::ProcessSerialNumber previousFrontProcess() const { return previousFrontProcess_; }
  long interactiveWindowLevel() const { return interactiveWindowLevel_; }
  long defaultWindowLevel() const { return defaultWindowLevel_; }

  // Told when the panel's content becomes visible (with the activation
  // method) and when a shown panel goes away; the run command prints it.
  using PanelObserver = std::function<void(bool visible, int method)>;
  void setPanelObserver(PanelObserver observer) { panelObserver_ = std::move(observer); }

  // --- event tap, hot keys, key mapping and input polling (AppDelegateInput*.cpp)
  // [input: public]
  // event tap; the flag masks the Tab tests exclude
  static constexpr std::uint64_t kCGEventFlagsMaskNonCommand = 0xE0000;
  static constexpr std::uint64_t kCGEventFlagsMaskNonAlternateShift = 0x140000;
  static constexpr std::uint64_t kCGEventFlagsMaskNonCommandShift = 0xC0000;
  void installEventTaps();
  void removeEventTaps();
  std::optional<platform::Event> processTappedKeyEvent(const platform::Event& event,
                                                       platform::EventType type);
  std::optional<platform::Event> processTappedMouseDownEvent(const platform::Event& event);
  std::optional<platform::Event> processTappedScrollWheelEvent(const platform::Event& event);
  void monitorMouseDown(const platform::Event& event);
  void monitorMouseUp(const platform::Event& event);
  bool scrollWheel(const platform::Event& event);
  std::shared_ptr<platform::EventTap> eventTap() const { return eventTap_; }
  std::shared_ptr<platform::RunLoopSource> eventTapSource() const { return eventTapSource_; }
  const std::vector<platform::RunLoopMode>& runLoopModesToTap() const { return runLoopModesToTap_; }
  // hot keys and key-code handlers
  void installPrimaryHotKeys();
  void removePrimaryHotKeys();
  void installPrimaryHotKeysForOptionTabActivationMethod();
  void removePrimaryHotKeysForOptionTabActivationMethod();
  void installSecondaryHotKeysForActivationMethod(int method);
  void removeSecondaryHotKeys();
  void processCommandTabWithHotKeyID(int hotKeyID);
  void processOptionTabWithHotKeyID(int hotKeyID);
  void processHotKeyActivation(const std::shared_ptr<HotKeyActivation>& activation);
  const std::vector<std::shared_ptr<KeyHandler>>& keyHandlers() const { return keyHandlers_; }
  void installKeyCodeHandler(long keyCode, std::weak_ptr<void> target, KeyHandler::Action action);
  // The action is a member function of the target, called while it lives.
  template <class T>
  void installKeyCodeHandler(long keyCode, const std::shared_ptr<T>& target,
                             void (T::*action)(const platform::PlistDictionary&)) {
    installKeyCodeHandler(keyCode, std::weak_ptr<void>(target), weakBind(target, action));
  }
  void removeKeyCodeHandler(long keyCode, const std::shared_ptr<void>& target);
  bool primaryHotKeysInstalled() const { return primaryHotKeysInstalled_; }
  bool primaryHotKeysForOptionTabActivationMethodInstalled() const {
    return primaryHotKeysForOptionTabActivationMethodInstalled_;
  }
  bool secondHotKeysInstalled() const { return secondHotKeysInstalled_; }
  // key-to-action mapping
  bool keyDown(const platform::Event& event);
  void installGlobalKeyEventMonitor();
  // input polling
  void installInputMonitor();
  void cancelInputMonitor();
  void monitorInput();
  bool monitorKeysForCommandKeyDoubleTapActivation(const platform::KeyMap& keys);
  void resetCommandKeyDoubleTapActivation();
  bool monitorMouseForCornerActivation();
  bool monitorMouseForCornerDismissal();
  bool monitorKeysForOptionKeyDismissal(const platform::KeyMap& keys) const;
  bool monitorKeysForCommandKeyLiftedDismissal(const platform::KeyMap& keys) const;
  bool monitorKeysForCommandTapKeyDismissal(const platform::KeyMap& keys);
  bool inputMonitorIsRunning() const;
  double inputMonitorFrequency() const { return inputMonitorFrequency_; }
  long activationKeyTapCount() const { return activationKeyTapCount_; }
  int activationCorner() const { return activationCorner_; }
  bool activationCornerHasBeenExited() const { return activationCornerHasBeenExited_; }
  bool deactivationCornerHasBeenExited() const { return deactivationCornerHasBeenExited_; }

  // --- modal interaction, event monitors and pop-up menus (AppDelegateInteraction.cpp)
  // [interaction: public]
  // Modal interaction: every alert and dialog runs between these two.
  void beginUserInteraction() override;
  void endUserInteraction() override;
  long long userInteractionLevel() const { return userInteractionLevel_; }
  // Event monitors, held weakly, each listed once; asked by the event tap.
  void addKeyEventMonitor(const std::shared_ptr<EventMonitorProtocol>& monitor);
  void removeKeyEventMonitor(const std::shared_ptr<EventMonitorProtocol>& monitor);
  void addMouseEventMonitor(const std::shared_ptr<EventMonitorProtocol>& monitor);
  void removeMouseEventMonitor(const std::shared_ptr<EventMonitorProtocol>& monitor);
  // The live monitors in registration order (empty when there is no list).
  std::vector<std::shared_ptr<EventMonitorProtocol>> keyEventMonitors() const;
  std::vector<std::shared_ptr<EventMonitorProtocol>> mouseEventMonitors() const;
  bool hasKeyEventMonitorList() const { return keyEventMonitors_.has_value(); }
  bool hasMouseEventMonitorList() const { return mouseEventMonitors_.has_value(); }
  // Pop-up menus with section headers and a "-- More --" entry; returns
  // when the menu has closed.
  void popUpMenu(const std::shared_ptr<platform::Menu>& menu,
                 const std::shared_ptr<platform::MenuItem>& positioningItem,
                 platform::Point atLocation, const std::shared_ptr<platform::View>& inView,
                 const std::shared_ptr<platform::MenuDelegate>& delegate);
  bool popUpMenuIsBeingDisplayed() const { return popUpMenuIsBeingDisplayed_; }
  std::shared_ptr<platform::Menu> popUpMenuBeingDisplayed() const {
    return popUpMenuBeingDisplayed_;
  }
  std::shared_ptr<platform::MenuItem> moreMenuItem() const { return moreMenuItem_; }
  // The delegate's own handlers of the menu it shows.
  void menuDidClose(platform::Menu& menu);
  void menuWillHighlightItem(platform::Menu& menu, const std::shared_ptr<platform::MenuItem>& item);
  void moreMenuItemSelected(const std::shared_ptr<platform::MenuItem>& item);
  void moreMenuItemWasHighlited();
  void invokeMoreMenuItem();

  // --- first launch, upgrades and accessibility notices (AppDelegateWelcome.cpp)
  // [welcome: public]
  void performOneTimeStartUp();
  void addQuorvantAsLoginItem();
  void removeQuorvantFromLoginItems();
  // The introduction alert, when it is due (showUserTipsPending).
  void showUserTips();
  bool showUserTipsPending() const { return showUserTips_; }
  void setShowUserTips(bool flag) { showUserTips_ = flag; }
  void welcomeUserIfNewVersion();
  bool isCurrentVersionMarkedAsHavingBeenWelcomed() const;
  void markCurrentVersionAsHavingBeenWelcomed();
  void showAccessibilityPermissionRegrantDialog();
  void displayFullyFunctionalAlert();
  void displayLossInFunctionalityAlert();
  // The alert of that kind while it is open.
  std::shared_ptr<platform::Alert> fullyFunctionalAlert() const { return fullyFunctionalAlert_; }
  std::shared_ptr<platform::Alert> lossInFunctionalityAlert() const {
    return lossInFunctionalityAlert_;
  }

 private:
  std::size_t invokeItemsWithName(const std::string& name, bool contained);
  // [input: private]
  void scheduleHotKeyActivation(int hotKeyID, int activationMethod);
  friend platform::OSStatus HotKeyEventHandler(const platform::HotKeyEvent& event);
  void hideFrontmostApplication();
  void registerHotKey(platform::EventHotKeyRef& ref, std::uint32_t keyCode, std::uint32_t modifiers,
                      const char (&signature)[5], std::uint32_t id);
  static void unregisterHotKey(platform::EventHotKeyRef& ref);
  std::shared_ptr<platform::EventTap> eventTap_;
  std::shared_ptr<platform::RunLoopSource> eventTapSource_;
  std::vector<platform::RunLoopMode> runLoopModesToTap_;
  platform::EventHandlerRef hotKeyEventHandler_;
  platform::EventHotKeyRef hHotKeyRef_, forwardHotKeyRef_, backwardHotKeyRef_, upHotKeyRef_,
      downHotKeyRef_, leftHotKeyRef_, rightHotKeyRef_, aHotKeyRef_, zHotKeyRef_, escHotKeyRef_,
      spaceHotKeyRef_, alternateBackwardHotKeyRef_, wHotKeyRef_;
  bool primaryHotKeysInstalled_ = false;
  bool primaryHotKeysForOptionTabActivationMethodInstalled_ = false;
  bool secondHotKeysInstalled_ = false;
  bool secondHotKeysSuspended_ = false;  // taken away while a dialog runs
  std::vector<std::shared_ptr<KeyHandler>> keyHandlers_;
  platform::EventMonitorToken keyEventMonitor_;
  std::shared_ptr<platform::RunLoopTimer> inputMonitor_;
  double inputMonitorFrequency_ = 0;
  long activationKeyTapCount_ = 0;
  std::optional<platform::Date> lastTapCompletionTime_;
  std::optional<platform::Date> activationKeyStateDownStartTime_;
  int activationCorner_ = 0;
  bool activationCornerHasBeenExited_ = false;
  // [interaction: private]
  class InteractionMenuDelegate;
  long long userInteractionLevel_ = 0;
  std::optional<WeakArray<EventMonitorProtocol>> keyEventMonitors_;
  std::optional<WeakArray<EventMonitorProtocol>> mouseEventMonitors_;
  bool popUpMenuIsBeingDisplayed_ = false;
  std::shared_ptr<platform::MenuDelegate> popUpMenuDelegate_;
  std::shared_ptr<platform::Menu> popUpMenuBeingDisplayed_;
  std::shared_ptr<platform::MenuItem> moreMenuItem_;
  std::shared_ptr<platform::TextField> moreItemTextView_;
  std::weak_ptr<MoreMenuItemDelegate> moreItemDelegate_;
  bool moreItemTextViewHilited_ = false;
  std::shared_ptr<InteractionMenuDelegate> interactionMenuDelegate_;
  // [welcome: private]
  // Runs the alert with a zero delay, after the tick that asked for it.
  void scheduleAccessibilityAlert(void (AppDelegate::*alert)(), const std::string& name);
  bool showUserTips_ = false;
  std::shared_ptr<platform::Alert> fullyFunctionalAlert_;
  std::shared_ptr<platform::Alert> lossInFunctionalityAlert_;

  std::shared_ptr<platform::Window> window_;
  std::shared_ptr<platform::View> contentView_;
  std::shared_ptr<HostView> hostView_;
  std::shared_ptr<platform::RunLoopTimer> utilityTimer_;
  // Names this delegate's perform requests; they go with it.
  platform::PerformToken performToken_;
  PanelObserver panelObserver_;
  bool panelShown_ = false;
  bool diagnosticsEnabled_ = false;
  int utilityAccessibilityState_ = -1;
  std::optional<platform::Date> lastPreviewDate_;
  bool settingsUpdatePending_ = false;  // a "Settings Update" waits to run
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
