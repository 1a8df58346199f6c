#pragma once
// The central controller: one instance for the life of the process, reached
// through the global `quorvant`. It owns the managers, the shared settings,
// the registry of live items and the event listeners, forwards what other
// modules need of the panel to the application delegate and the host view,
// and offers the shared services (keyed object store, notices, system
// services).
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "maker-common/WeakArray.h"
#include "platform/Error.h"
#include "platform/Format.h"
#include "platform/Geometry.h"
#include "platform/Image.h"
#include "platform/PropertyList.h"
#include "platform/UserNotificationCenter.h"

namespace platform {
class RunningApplication;
class Window;
}
class AppDelegate;
class DecorationManager;
class DockManager;
class EventMonitorProtocol;
class FileLogger;
class HostView;
class ImageManager;
class Item;
class Settings;
class TabRow;

inline const std::string QuorvantErrorDomain = "Quorvant";

// The information pasteboard the preference pane reads.
inline const std::string QuorvantInformationPasteboardName = "QuorvantInformation";
inline const std::string QuorvantInformationType = "QuorvantInformationType";
inline const std::string QuorvantInformationHasAccessibilityAccessKey =
    "QuorvantInformationHasAccessibilityAccessKey";

// The code of an alert's first button (the name prompt's OK).
inline constexpr long kOKButtonID = 1000;

// The block `log` answers: while capture is on it formats a line and writes
// it; otherwise it does nothing at all.
class QuorvantLogBlock {
 public:
  QuorvantLogBlock() = default;
  explicit QuorvantLogBlock(std::function<void(const std::string&)> write)
      : write_(std::move(write)) {}
  template <class... Args>
  void operator()(std::string_view format, Args&&... args) const {
    if (write_) write_(platform::format(format, std::forward<Args>(args)...));
  }

 private:
  std::function<void(const std::string&)> write_;
};

// The maximum-size form of the window snapshot.
struct WindowImageMaximumSize {
  platform::Size size;
};

// Receivers of the display configuration event.
class EventListener {
 public:
  virtual ~EventListener() = default;
  virtual void displayConfigurationChanged() {}
};

class Quorvant : public platform::UserNotificationCenterDelegate,
                 public std::enable_shared_from_this<Quorvant> {
 public:
  // Only the class's own makers can name the key: every instance is owned by a shared_ptr.
  class Key {
    friend class Quorvant;
    explicit Key() = default;
  };
  explicit Quorvant(Key) {}

  // Creation: sets the global `quorvant` before any manager is made.
  static std::shared_ptr<Quorvant> quorvantWithAppDelegate(const std::shared_ptr<AppDelegate>& appDelegate);
  ~Quorvant();

  // --- accessors
  std::shared_ptr<AppDelegate> appDelegate() const { return appDelegate_; }
  std::shared_ptr<DockManager> dockManager() const { return dockManager_; }
  std::shared_ptr<ImageManager> imageManager() const { return imageManager_; }
  std::shared_ptr<DecorationManager> decorationManager() const { return decorationManager_; }
  std::shared_ptr<Settings> settings() const { return settings_; }
  std::shared_ptr<FileLogger> fileLogger() const;
  WeakArray<Item>& registeredItems() { return registeredItems_; }
  bool debugFlag() const { return debugFlag_; }
  void setDebugFlag(bool flag) { debugFlag_ = flag; }

  // --- forwarders to the application delegate
  void dismissQuorvant();
  int quorvantActivationState() const;
  void presentQuorvant();
  void relaunchQuorvant();
  bool locationIsInAnyCorner(platform::Point location, int corner, long& screenIndex) const;
  bool locationIsInCornerOfScreenWithIndex(platform::Point location, int corner, long index) const;
  bool locationIsAwayFromCornerOfScreenWithIndex(platform::Point location, int corner,
                                                 long index) const;
  void addKeyEventMonitor(const std::shared_ptr<EventMonitorProtocol>& monitor);
  void removeKeyEventMonitor(const std::shared_ptr<EventMonitorProtocol>& monitor);
  void addMouseEventMonitor(const std::shared_ptr<EventMonitorProtocol>& monitor);
  void removeMouseEventMonitor(const std::shared_ptr<EventMonitorProtocol>& monitor);

  // --- forwarders to the host view
  std::vector<std::shared_ptr<TabRow>> tabRows() const;
  bool quorvantWindowIsVisible() const;
  void saveState();
  void saveStateCoallesced();

  // --- event listeners
  void addEventListener(const std::shared_ptr<EventListener>& listener);
  void removeEventListener(const std::shared_ptr<EventListener>& listener);
  void sendDisplayConfigurationEvent();

  // The pointer moved far while the panel is shown.
  void noteMouseHasMovedSignificatly();

  // --- diagnostics
  void breakOnDebugFlagSet();

  // --- errors
  platform::Error errorWithCode(long code, const std::string& description) const;

  // --- keyed object store
  bool saveArray(const platform::PlistArray& array, const std::string& forKey);
  std::optional<platform::PlistArray> loadArrayForKey(const std::string& key);
  void deleteArrayForKey(const std::string& key);
  bool saveDictionary(const platform::PlistDictionary& dictionary, const std::string& forKey);
  std::optional<platform::PlistDictionary> loadDictionaryForKey(const std::string& key);
  void deleteDictionaryForKey(const std::string& key);
  // Paths of a key; an error for a key that could leave the store's folder.
  platform::Result<std::string> savedObjectPathWithKey(const std::string& key);
  platform::Result<std::string> savedDictionaryLegacyPathWithKey(const std::string& key) const;

  // --- system services
  std::string versionString() const;
  std::shared_ptr<platform::Image> imageNamed(const std::string& name) const;
  void hideAllBackgroundApplications();
  bool isSystemTrashEmpty();
  bool isDirectoryAtPathEmpty(const std::string& path) const;
  std::optional<std::string> filePathForSystemFolderWithID(unsigned kind) const;
  std::vector<std::string> contentsForSystemFolderWithID(unsigned kind) const;
  // Reads "Version 10.12.6 (Build ...)" style text; 10.8.0 when no dotted word.
  static void systemVersionFromString(const std::string& text, std::int16_t* major,
                                      std::int16_t* minor, std::int16_t* revision);
  void systemVersion(std::int16_t* major, std::int16_t* minor, std::int16_t* revision) const;
  bool isMountainLionOrEarlier() const;
  bool isMavericksOrLater() const;
  bool isYosemiteOrLater() const;
  bool isElCapitanOrLater() const;
  static std::string fileNameFromFullPath(const std::string& path, bool withPathExtension);
  static std::string stringFromCGRect(const platform::Rect& rect);
  void logRect(const platform::Rect& rect) const;
  void logPoint(const platform::Point& point) const;

  // --- notices and system notifications
  std::shared_ptr<platform::Window> createQuorvantNotification(const std::string& text);
  std::shared_ptr<platform::Window> displayQuorvantNotification(const std::string& text,
                                                                double duration);
  std::shared_ptr<platform::Window> displayQuorvantNotification(const std::string& text,
                                                                double duration, double after);
  void showQuorvantNotification(const std::shared_ptr<platform::Window>& notice);
  void dismissQuorvantNotification(const std::shared_ptr<platform::Window>& notice);
  void displaySystemNotificationWithTitle(const std::string& title, const std::string& details);
  // Every notification is presented, even while this application is in front.
  bool shouldPresentNotification(platform::UserNotificationCenter&,
                                 const platform::UserNotification&) override {
    return true;
  }

  // --- accessibility trust, the information pasteboard and settings panes
  bool hasAccessibilityAccess();
  // 0 opens the settings; 1 also explains granting access, 2 re-granting it.
  void openAccessibilitySettingsWithOption(int option);
  void showEnableAssistiveDevicesHelpWithOption(int option);
  void openQuorvantSettingsAfterDelay(double seconds);
  void openPreferencePaneAtPath(const std::string& path);
  // What the information pasteboard says; nullopt when it holds nothing of ours.
  static std::optional<bool> accessibilityAccessFromInformationPasteboard();

  // --- log capture (QuorvantLogCapture.cpp); `log` may be called on any thread
  void beginCapturingLogging();
  void endCapturingLogging();
  bool isCapturingLogging() const;
  QuorvantLogBlock log();

  // --- modal questions (QuorvantAlerts.cpp)
  void beginUserInteraction();
  void endUserInteraction();
  void displayMessage(const std::string& message, const std::string& withTitle);
  // Cancel is the default button; true only for the action button.
  bool getConfirmationWithTitle(const std::string& title, const std::string& message,
                                const std::string& actionButtonText);
  // The action is the default button.
  bool getConfirmationWithTitle(const std::string& title, const std::string& message,
                                const std::string& actionButtonText,
                                const std::string& cancelButtonText);
  // 1 the first option, 2 the second, 0 cancel.
  long getOptionWithTitle(const std::string& title, const std::string& message,
                          const std::string& firstOptionText, const std::string& secondOptionText,
                          const std::string& cancelButtonText);
  // The new name, never empty; the current one when the user cancels.
  std::string changeNameOfObject(const std::string& object, const std::string& from);

  // --- item registry and file system item factory (QuorvantItems.cpp)
  void registerItem(const std::shared_ptr<Item>& item);
  // By owner, so an item in teardown (which can no longer lock itself) leaves
  // too; entries of items already gone are dropped on the way.
  void unregisterItem(const std::weak_ptr<Item>& item);
  std::shared_ptr<Item> registeredItemWithUniqueID(const std::string& uniqueID) const;
  void invokeItemWithUniqueID(const std::string& uniqueID);
  std::vector<std::shared_ptr<Item>> registeredItemsOfType(int type) const;
  int itemTypeForFileSystemObjectAtPath(const std::optional<std::string>& path) const;
  std::shared_ptr<Item> createFileSystemItemWithFrame(platform::Rect frame,
                                                      const std::optional<std::string>& name,
                                                      const std::optional<std::string>& atPath);
  std::string generateUUID() const;
  void itemDecorationChanged(const std::shared_ptr<Item>& item);
  // The Dock's badges changed: application items rebuild their icons.
  void dockStatusLabelsHaveChanged();

  // --- window snapshots (QuorvantWindowImages.cpp); any thread
  // An image of exactly `size`: the window fitted and centred with the icon
  // shadow, or a fitted copy of the default image.
  static std::shared_ptr<platform::Image> generateWindowImageWithID(
      std::uint32_t windowID, const std::shared_ptr<platform::RunningApplication>& owningApplication,
      platform::Size size, double margin, const std::shared_ptr<platform::Image>& defaultImage);
  // The window fitted within `maximumSize`, or a fitted copy of the default.
  static std::shared_ptr<platform::Image> generateWindowImageWithID(
      std::uint32_t windowID, const std::shared_ptr<platform::RunningApplication>& owningApplication,
      WindowImageMaximumSize maximumSize, double margin,
      const std::shared_ptr<platform::Image>& defaultImage);

 private:
  void initWithAppDelegate(const std::shared_ptr<AppDelegate>& appDelegate);
  std::shared_ptr<HostView> hostView() const;

  std::shared_ptr<AppDelegate> appDelegate_;
  WeakArray<Item> registeredItems_;
  WeakArray<EventListener> eventListeners_;
  bool debugFlag_ = false;
  std::shared_ptr<DockManager> dockManager_;
  std::shared_ptr<DecorationManager> decorationManager_;
  std::shared_ptr<ImageManager> imageManager_;
  std::shared_ptr<Settings> settings_;
  std::shared_ptr<FileLogger> fileLogger_;

  std::string storeBasePath_;  // worked out on first use
  int informationAccessibilityState_ = -1;  // last written to the information pasteboard
  mutable std::mutex fileLoggerMutex_;      // the log block writes from any thread
  mutable int versionCache_[3] = {-1, -1, -1};
};

// The process-wide controller; set in creation step 2, before any manager.
extern std::shared_ptr<Quorvant> quorvant;

// The system folder kinds of filePathForSystemFolderWithID.
enum SystemFolderKind : unsigned {
  kDocumentDirectory = 9,
  kDesktopDirectory = 12,
  kDownloadsDirectory = 15,
  kMoviesDirectory = 17,
  kMusicDirectory = 18,
  kPicturesDirectory = 19,
  kSharedPublicDirectory = 21,
  kAllApplicationsDirectory = 100,
  kApplicationDirectory = 1,
  kApplicationSupportDirectory = 14,
  kLibraryDirectory = 5,
};
