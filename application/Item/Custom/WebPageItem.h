#pragma once
// An item that opens one web address in the browser the user chose, in a new
// tab or window, and can then run an auto-type item once that browser is in
// front, at once or after the user confirms a prompt. Its icon is the page,
// rendered again on each invocation and every half hour. Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "AppDelegate/EventMonitorProtocol.h"
#include "Item/Custom/CustomItem.h"

namespace platform {
class Window;
class RunningApplication;
}  // namespace platform
class Timer;

inline const std::string kWebPageItemName = "Web Page";
// Saved-state keys.
inline const std::string kWebPageItemAddressKey = "Address";
inline const std::string kWebPageItemBundleIdentifierKey = "BundleIdentifier";
inline const std::string kWebPageItemAutoTypeID = "AutoTypeID";
inline const std::string kWebPageItemInvokeAutoType = "InvokeAutoType";
inline const std::string kWebPageItemAutoTypeInvocationMethod = "AutoTypeInvocationMethod";
inline const std::string kWebPageItemWebPagePresentationType =
    "WebPageItemWebPagePresentationType";

// What the editor shows and hands back.
struct WebPageItemSettings {
  std::optional<std::string> address;
  std::optional<std::string> name;
  std::optional<std::string> browserIdentifier;
  bool invokeAutoType = false;
  std::optional<std::string> autoTypeID;
  std::int32_t invocationMethod = 0;
  std::int32_t presentationType = 0;
};

class WebPageItem : public CustomItem, public EventMonitorProtocol {
 public:
  static constexpr double kIconUpdateInterval = 1800;
  inline static const std::string kIconUpdateTimerName = "Web Page Item Update Timer";
  inline static const std::string kPromptText =
      "Press Enter to invoke Auto Type\r            Or ESC to Cancel";
  inline static const std::string kAutoTypingNotice = "AutoTyping";
  static constexpr double kAutomaticDelay = 1.0;
  static constexpr double kManualDelay = 0.5;
  static constexpr double kBrowserWaitLimit = 15.0;
  // Launch the browser, bring it forward, wait while a modifier is held.
  static constexpr std::int32_t kBrowserWaitFlags = 7;
  static constexpr double kPromptLifetime = 30.0;
  static constexpr double kPromptClickRemovalDelay = 0.1;
  static constexpr double kNoticeDuration = 1.0;

  inline static const std::string kSafari = "com.apple.Safari";
  inline static const std::string kChrome = "com.google.Chrome";
  inline static const std::string kFirefox = "org.mozilla.firefox";

  // The editor: runs modally and calls the completion, before it returns,
  // only when the user confirmed. Without one `configure` shows nothing.
  using EditorRunner = std::function<void(const WebPageItemSettings& current,
                                          const std::function<void(const WebPageItemSettings&)>&
                                              completion)>;
  static void setEditorRunner(EditorRunner runner);

  // A new item: "Web Page", manual auto type, tab; no icon is asked for.
  static std::shared_ptr<WebPageItem> itemWithFrame(platform::Rect frame);
  static std::shared_ptr<WebPageItem> itemWithFrame(platform::Rect frame,
                                                    const platform::PlistDictionary& savedState);
  // A new item for a dropped or example address: named by the address's
  // host, the address as given, its icon asked for.
  static std::shared_ptr<WebPageItem> itemWithWebAddress(const std::string& address);
  static const ItemClass& itemClass();
  const ItemClass& classRecord() const override { return itemClass(); }
  static ItemInformation information() { return ItemInformation(kWebPageItemName, &itemClass()); }
  // The shared timer that renders every web page item again; none until an
  // item was restored from a saved state.
  static std::shared_ptr<Timer> iconUpdateTimer();

  ~WebPageItem() override;

  std::int32_t type() const override { return kItemTypeWebPage; }
  std::string description() const override { return "Web Page Item"; }
  bool decorateable() const override { return true; }
  bool configurable() const override { return true; }
  std::shared_ptr<platform::Image> getBaseIconImage() override;
  void updateIcon() override { updateIconWithForcedReRender(false); }
  void updateIconWithForcedReRender(bool forced);
  // Keeps the image as the page image before the name is drawn over it.
  bool setImage(const std::shared_ptr<platform::Image>& image) override;
  // The page image (or stand-in icon) last given, without decorations.
  std::shared_ptr<platform::Image> pageImage() const { return pageImage_; }
  bool mayUseInherentLabel() const override;
  std::int32_t labelDecorationStyle() const override { return 4; }
  std::optional<std::string> inherentLabel() const override { return name(); }
  platform::PlistDictionary state() const override;
  std::vector<std::string> writableTypesForPasteboard() const override;

  void invoke() override;
  std::vector<std::shared_ptr<platform::MenuItem>> configureMenuItems() override;
  void configure() override;
  void configureAutoType();
  void reportPreviewError();

  // --- opening and the auto-type prompt
  void openWebPageInWindow();
  void openWebPageInTab();
  void performAutoTypeInvocation();
  void createAutoTypeNotification();
  void removeAutoTypeNotification();
  bool monitorMouseEvent(const platform::Event& event) override;
  bool monitorKeyEvent(const platform::Event& event, platform::EventType type,
                       std::uint16_t keyCode, std::uint64_t flags) override;

  // The script opening the address in a new window or tab of a scripted
  // browser; none for the others, which the workspace serves.
  std::optional<std::string> windowScriptSource() const;
  std::optional<std::string> tabScriptSource() const;
  // The address with every "https" made "http", else every "http" made
  // "https"; none without either.
  static std::optional<std::string> alternativeAddress(const std::string& address);

  // --- fields
  const std::optional<std::string>& webPageAddress() const { return webPageAddress_; }
  void setWebPageAddress(const std::optional<std::string>& address) { webPageAddress_ = address; }
  const std::optional<std::string>& preferredBrowserBundleIdentifier() const {
    return preferredBrowserBundleIdentifier_;
  }
  void setPreferredBrowserBundleIdentifier(const std::optional<std::string>& identifier) {
    preferredBrowserBundleIdentifier_ = identifier;
  }
  const std::optional<std::string>& autoTypeID() const { return autoTypeID_; }
  void setAutoTypeID(const std::optional<std::string>& identifier) { autoTypeID_ = identifier; }
  bool invokeAutoType() const { return invokeAutoType_; }
  void setInvokeAutoType(bool flag) { invokeAutoType_ = flag; }
  std::int32_t autoTypeInvocationMethod() const { return autoTypeInvocationMethod_; }
  void setAutoTypeInvocationMethod(std::int32_t method) { autoTypeInvocationMethod_ = method; }
  std::int32_t presentationType() const { return presentationType_; }
  void setPresentationType(std::int32_t type) { presentationType_ = type; }
  bool autoTypeInvoked() const { return autoTypeInvoked_; }
  void setAutoTypeInvoked(bool flag) { autoTypeInvoked_ = flag; }
  bool autoTypeInvocationAborted() const { return autoTypeInvocationAborted_; }
  void setAutoTypeInvocationAborted(bool flag) { autoTypeInvocationAborted_ = flag; }
  const std::shared_ptr<platform::Window>& notification() const { return notification_; }
  void setNotification(const std::shared_ptr<platform::Window>& window) { notification_ = window; }
  const std::shared_ptr<platform::RunningApplication>& menuBarOwningApplication() const {
    return menuBarOwningApplication_;
  }
  void setMenuBarOwningApplication(const std::shared_ptr<platform::RunningApplication>& app) {
    menuBarOwningApplication_ = app;
  }

 private:
  bool initNew(platform::Rect frame);
  bool initFromState(platform::Rect frame, const platform::PlistDictionary& savedState);
  std::shared_ptr<WebPageItem> self();
  // The live auto-type item the identifier names; null for any other.
  std::shared_ptr<Item> autoTypeItem() const;
  // The browser that opens the page: the chosen one, else the default.
  std::optional<std::string> effectiveBrowserIdentifier() const;
  void openThroughWorkspace() const;
  void runAutoType();
  void applyEditedSettings(const WebPageItemSettings& edited);

  std::optional<std::string> webPageAddress_;
  std::optional<std::string> preferredBrowserBundleIdentifier_;
  std::optional<std::string> autoTypeID_;
  bool invokeAutoType_ = false;
  std::int32_t autoTypeInvocationMethod_ = 0;
  std::int32_t presentationType_ = 0;
  bool autoTypeInvoked_ = false;
  bool autoTypeInvocationAborted_ = false;
  std::shared_ptr<platform::Window> notification_;
  std::shared_ptr<platform::Image> pageImage_;
  std::shared_ptr<platform::RunningApplication> menuBarOwningApplication_;
};
