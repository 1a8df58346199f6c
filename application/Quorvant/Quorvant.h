#pragma once
// The central controller: one instance for the life of the application,
// reached through the global `quorvant`. It owns the managers, the shared
// settings, the registry of live items and the event listeners, forwards what
// other modules need of the panel to the application delegate and the host
// view, and offers the shared services, each of which is a small class of its
// own (ObjectStore, Notices, Prompts, SystemServices, LogCapture,
// AccessibilityTrust) that the operations here forward to.
#include <any>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "DockManager/DockManager.h"
#include "Quorvant/UserInteraction.h"
#include "Services/AccessibilityTrust.h"
#include "Services/ErrorDomain.h"
#include "Services/FileMoves.h"
#include "Services/ItemRegistry.h"
#include "Services/LogCapture.h"
#include "Services/Prompts.h"
#include "Services/SystemFolderKind.h"
#include "Services/WindowImages.h"
#include "TabRow/GridView.h"
#include "TabRowProvider/VoiceControlResponder.h"
#include "maker-common/WeakArray.h"
#include "platform/AttributedString.h"
#include "platform/Error.h"
#include "platform/Geometry.h"
#include "platform/Image.h"
#include "platform/Menu.h"
#include "platform/PropertyList.h"
#include "platform/UserNotificationCenter.h"

namespace platform {
class RunningApplication;
class View;
class Window;
}  // namespace platform
class AppDelegate;
class ClipboardManager;
class Cubby;
class CalendarManager;
class DecorationManager;
class DocumentManager;
class DockManager;
class DropboxManager;
class ApplicationManager;
class WindowManager;
class EventMonitorProtocol;
class FileLogger;
class HostView;
class ImageManager;
class Item;
class ItemChooserWindowController;
class Settings;
class SpeechRecognitionDetails;
class TabRow;
class VoiceControlManager;
class DragItem;
class DragRegistry;
class DragAndDropSource;
class DragAndDropReceiver;
namespace platform {
class DraggingInfo;
class PasteboardItem;
}  // namespace platform


// Receivers of the display configuration event.
class EventListener {
 public:
  virtual ~EventListener() = default;
  virtual void displayConfigurationChanged() {}
};

class Quorvant : public platform::UserNotificationCenterDelegate,
                 public GridViewDelegate,
                 public VoiceControlResponder,
                 public DockManagerDelegate,
                 public std::enable_shared_from_this<Quorvant> {
 public:
  // Only the class's own makers can name the key: every instance is owned by a shared_ptr.
  class Key {
    friend class Quorvant;
    explicit Key() = default;
  };
  explicit Quorvant(Key);

  // Creation: sets the global `quorvant` before any manager is made. It stays
  // set until the application quits, so callers need not test it.
  static std::shared_ptr<Quorvant> quorvantWithAppDelegate(
      const std::shared_ptr<AppDelegate>& appDelegate);
  ~Quorvant();

  // --- accessors
  std::shared_ptr<AppDelegate> appDelegate() const { return appDelegate_; }
  std::shared_ptr<DockManager> dockManager() const { return manager<DockManager>(); }
  // A manager by its type; made with the controller. Each manager's type is
  // instantiated in Quorvant.cpp, the one place that knows them all.
  template <class Manager>
  std::shared_ptr<Manager> manager() const;
  std::shared_ptr<ImageManager> imageManager() const { return manager<ImageManager>(); }
  std::shared_ptr<DropboxManager> dropboxManager() const { return manager<DropboxManager>(); }
  std::shared_ptr<DecorationManager> decorationManager() const {
    return manager<DecorationManager>();
  }
  std::shared_ptr<ApplicationManager> applicationManager() const {
    return manager<ApplicationManager>();
  }
  std::shared_ptr<WindowManager> windowManager() const { return manager<WindowManager>(); }
  std::shared_ptr<ClipboardManager> clipboardManager() const {
    return manager<ClipboardManager>();
  }
  std::shared_ptr<DocumentManager> documentManager() const { return manager<DocumentManager>(); }
  std::shared_ptr<VoiceControlManager> voiceControlManager() const {
    return manager<VoiceControlManager>();
  }
  // Made on first use: only calendar rows need the event store.
  std::shared_ptr<CalendarManager> calendarManager() const { return manager<CalendarManager>(); }
  std::shared_ptr<Settings> settings() const { return settings_; }
  std::shared_ptr<FileLogger> fileLogger() const;
  const ItemRegistry& registeredItems() const { return registeredItems_; }
  bool debugFlag() const { return debugFlag_; }
  void setDebugFlag(bool flag) { debugFlag_ = flag; }

  // --- forwarders to the application delegate
  void dismissQuorvant();
  int quorvantActivationState() const;
  void presentQuorvant();
  // How many items (and rows) were invoked.
  std::size_t invokeItemsWithName(const std::string& name);
  std::size_t invokeContainedItemsOfItemsNamed(const std::string& name);
  void relaunchQuorvant();
  bool locationIsInAnyCorner(platform::Point location, int corner, long& screenIndex) const;
  bool locationIsInCornerOfScreenWithIndex(platform::Point location, int corner, long index) const;
  bool locationIsAwayFromCornerOfScreenWithIndex(platform::Point location, int corner,
                                                 long index) const;
  void addKeyEventMonitor(const std::shared_ptr<EventMonitorProtocol>& monitor);
  // A single key, with the activating modifier, sent to the weakly held target.
  void installKeyCodeHandler(long keyCode, std::weak_ptr<void> target,
                             std::function<void(const platform::PlistDictionary&)> action);
  void removeKeyCodeHandler(long keyCode, const std::shared_ptr<void>& target);
  void removeKeyEventMonitor(const std::shared_ptr<EventMonitorProtocol>& monitor);
  void addMouseEventMonitor(const std::shared_ptr<EventMonitorProtocol>& monitor);
  void removeMouseEventMonitor(const std::shared_ptr<EventMonitorProtocol>& monitor);

  // --- forwarders to the host view
  std::vector<std::shared_ptr<TabRow>> tabRows() const;
  bool quorvantWindowIsVisible() const;
  void saveState();
  void saveStateCoallesced();
  // Placement 1 below the row, any other above it; none when no row fits.
  std::shared_ptr<TabRow> addTabRowRelativeToTabRow(const std::shared_ptr<TabRow>& row,
                                                    int relativePlacement);
  // The item size of the first row; zero while there is none.
  platform::Size tabRowItemSize() const;
  // At the origin with tabRowItemSize: for items made outside a row.
  platform::Rect defaultTabRowItemFrame() const;

  // --- the drag registry (DragRegistry)
  void startDragWithItem(const std::shared_ptr<Item>& item,
                         const std::shared_ptr<DragAndDropSource>& source);
  // Every operation, always.
  std::uint64_t registerDragOperation(platform::DraggingInfo& drag);
  static std::int32_t determineDragTypes(const std::vector<std::string>& types);
  std::int32_t getCurrentDragTypes() const;
  bool dragOperationIsInProgress() const;
  std::shared_ptr<platform::DraggingInfo> currentDragOperation() const;
  std::vector<std::shared_ptr<DragItem>> getDragItemsOfDragOperation(
      const platform::DraggingInfo& drag) const;
  std::map<std::string, std::any> dragContentsOfPasteboardItem(
      const platform::PasteboardItem& pasteboardItem) const;
  void setDragAndDropReceiver(const std::shared_ptr<DragAndDropReceiver>& receiver);
  void deregisterDragOperation();
  DragRegistry& dragRegistry() const;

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

  // --- keyed object store (ObjectStore)
  bool saveArray(const platform::PlistArray& array, const std::string& forKey);
  std::optional<platform::PlistArray> loadArrayForKey(const std::string& key);
  void deleteArrayForKey(const std::string& key);
  bool saveDictionary(const platform::PlistDictionary& dictionary, const std::string& forKey);
  std::optional<platform::PlistDictionary> loadDictionaryForKey(const std::string& key);
  void deleteDictionaryForKey(const std::string& key);
  // Paths of a key; an error for a key that could leave the store's folder.
  platform::Result<std::string> savedObjectPathWithKey(const std::string& key);
  platform::Result<std::string> savedDictionaryLegacyPathWithKey(const std::string& key) const;

  // --- system services (SystemServices)
  // A modal open panel (multiple selection) inside a user interaction; the
  // chosen file URLs in order, nullopt when cancelled.
  std::optional<std::vector<std::string>> runOpenPanelWithAllowFiles(
      bool allowFiles, bool allowDirectories,
      const std::optional<std::vector<std::string>>& allowedFileTypes,
      const std::optional<std::string>& directoryURL);
  std::string versionString() const;
  std::shared_ptr<platform::Image> imageNamed(const std::string& name) const;
  void hideAllBackgroundApplications();
  bool isSystemTrashEmpty();
  // The Finder empties the Trash in the background, without its warning.
  void emptySystemTrash();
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

  // --- file moves, copies and free names (QuorvantFileMoves.cpp)
  static constexpr std::int32_t kFileOperationCopy = FileMoves::kCopy;
  static constexpr std::int32_t kFileOperationMove = FileMoves::kMove;
  void moveItems(const std::vector<std::string>& paths, const std::string& toFolder);
  void copyItems(const std::vector<std::string>& paths, const std::string& toFolder);
  void operateOnItems(const std::vector<std::string>& paths, const std::string& toFolder,
                      std::int32_t operation);
  // A file name (not a path) free in the folder.
  std::string availableFileNameInFolder(const std::string& folder, const std::string& fileName,
                                        const std::string& extension,
                                        bool includePrecedingSlash) const;
  // A full path on the Desktop at which nothing exists yet.
  std::string desktopPathWithName(const std::string& name, const std::string& extension) const;
  // Opens a path the user picked: scripts run, files open, a missing one is reported.
  void performSelectionActionForFileAtPath(const std::string& path);
  void executeAppleScriptAtPath(const std::string& path);

  // --- voice phrases (QuorvantVoice.cpp)
  // The controller's own group, made afresh on each call: a screen shot,
  // hiding the background applications, and opening each application of the
  // Applications and Utilities folders by name.
  std::vector<std::shared_ptr<SpeechRecognitionDetails>> getSpeechRecognitionDetails();
  void invokeByVoiceCommand(const std::string& command) override;
  // Everything from the first "(" to the last ")" of a line goes.
  static std::string stringByRemovingParentheticals(const std::string& text);
  // For a folder path that does not exist: the user's standard folder of
  // the path's name ("Documents", "Utilities", ...); other names come back
  // unchanged.
  std::string reconcileBogusFolderPath(const std::string& path) const;

  // --- e-mail sharing (QuorvantSharing.cpp)
  // A new mail with the file attached and its display name as the subject;
  // then the panel goes away.
  void shareFileViaEmail(const std::string& path);
  // Nothing happens without a text or an image.
  void shareTextViaEmail(const std::optional<std::string>& text);
  void shareImageViaEmail(const std::shared_ptr<platform::Image>& image);
  // An empty subject reads "Regarding this Event"; recipients only when given.
  void sendEmailWithSubject(const std::string& subject, const std::optional<std::string>& body,
                            const std::vector<std::string>& recipients);
  // The payloads after a greeting: images within 99999 x 99999 on white,
  // texts of at most 99999 characters.
  void shareCubbiesViaEmail(const std::vector<std::shared_ptr<Cubby>>& cubbies);

  // --- the clipboard (QuorvantClipboard.cpp)
  // Command-V to the front application, by script; result and errors ignored.
  void invokePasteCommand();

  // --- notices and system notifications (Notices)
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
  // (AccessibilityTrust)
  bool hasAccessibilityAccess();
  // 0 opens the settings; 1 also explains granting access, 2 re-granting it.
  void openAccessibilitySettingsWithOption(int option);
  void showEnableAssistiveDevicesHelpWithOption(int option);
  void openQuorvantSettingsAfterDelay(double seconds);
  void openPreferencePaneAtPath(const std::string& path);
  // What the information pasteboard says; nullopt when it holds nothing of ours.
  static std::optional<bool> accessibilityAccessFromInformationPasteboard();

  // --- log capture (LogCapture); `log` may be called on any thread
  void beginCapturingLogging();
  void endCapturingLogging();
  bool isCapturingLogging() const;
  QuorvantLogBlock log();

  // --- pop-up views and menus (QuorvantPopUps.cpp)
  // The host view's width by the larger of the room below the item less 120
  // points and the room above it less 160; never negative.
  platform::Size maximumPopUpViewSizeForItem(const std::shared_ptr<Item>& item) const;
  // Shows the view in a rounded box above or below the item's row (scaled
  // down to fit) and records it as the item's pop-up, replacing the one
  // before. An empty view, or a box with no room for its margins, changes
  // nothing.
  void presentPopUpView(const std::shared_ptr<platform::View>& view,
                        const std::shared_ptr<Item>& item);
  void dismissPopUpViewForItem(const std::shared_ptr<Item>& item);
  void dismissPopUpViewsForAllItems();
  // Moves a menu that would come too close to the top of the view's window
  // below the view, then pops it up through the application delegate.
  void popUpMenu(const std::shared_ptr<platform::Menu>& menu,
                 const std::shared_ptr<platform::MenuItem>& positioningItem,
                 platform::Point atLocation, const std::shared_ptr<platform::View>& inView,
                 const std::shared_ptr<platform::MenuDelegate>& delegate);
  bool popUpMenuIsBeingDisplayed() const;
  // The three parts at 14 points, the application's name in bold.
  platform::AttributedString menuTitleWithBeginning(const std::string& beginning,
                                                    const std::string& applicationName,
                                                    const std::string& ending) const;
  // A menu entry showing one clickable image; choosing it closes the menu and
  // sends the action half a second later.
  std::shared_ptr<platform::MenuItem> customMenuItemWithImage(
      const std::shared_ptr<platform::Image>& image, const std::optional<std::string>& label,
      const std::weak_ptr<platform::MenuItemTarget>& target, platform::MenuItem::Action action);
  void itemWillBeHighlighted(const std::shared_ptr<GridViewItem>&, GridView&) override {}
  void itemWasSelected(const std::shared_ptr<GridViewItem>& item, GridView& gridView) override;
  std::shared_ptr<HostView> hostView() const;

  // --- item hot keys (QuorvantHotKeys.cpp)
  // Binds every stored hot key identifier anew.
  void maintainItemHotKeys();
  // The first registered item with that identifier is invoked; failing that,
  // an existing file or folder at that absolute path is opened.
  void handleItemHotKeyInvoked(const std::string& identifier);
  // Removes the item's stored shortcut, then its binding.
  void clearItemHotKey(const std::shared_ptr<Item>& item);

  // --- modal questions (Prompts)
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

  // --- the item chooser (QuorvantItemChooser.cpp)
  // No item or one item answers the completion at once, without a window;
  // more are offered in the item chooser, run modally, after which the
  // application that owned the menu bar is activated again. The completion
  // (when given) runs once, before this returns.
  void presentItemChooserWithTitle(const std::string& title,
                                   const std::vector<std::shared_ptr<Item>>& items,
                                   platform::Size itemSize,
                                   std::function<void(const std::shared_ptr<Item>&)> completion);
  // The chooser last presented, kept until the next presentation.
  std::shared_ptr<ItemChooserWindowController> itemChooser() const { return itemChooser_; }

  // --- item registry and file system item factory (QuorvantItems.cpp)
  void registerItem(const std::shared_ptr<Item>& item);
  // By owner, so an item in teardown (which can no longer lock itself) leaves too.
  void unregisterItem(const std::weak_ptr<Item>& item);
  // The first registered of the live items with that identifier.
  std::shared_ptr<Item> registeredItemWithUniqueID(const std::string& uniqueID) const;
  // A registered item took a new identifier.
  void registeredItemIdentifierChanged(const std::shared_ptr<Item>& item);
  void invokeItemWithUniqueID(const std::string& uniqueID);
  std::vector<std::shared_ptr<Item>> registeredItemsOfType(int type) const;
  int itemTypeForFileSystemObjectAtPath(const std::optional<std::string>& path) const;
  std::shared_ptr<Item> createFileSystemItemWithFrame(platform::Rect frame,
                                                      const std::optional<std::string>& name,
                                                      const std::optional<std::string>& atPath);
  std::string generateUUID() const;
  void itemDecorationChanged(const std::shared_ptr<Item>& item);
  // The Dock's badges changed: application items rebuild their icons.
  void dockStatusLabelsHaveChanged() override;

  // --- window snapshots (QuorvantWindowImages.cpp); any thread
  // An image of exactly `size`: the window fitted and centred with the icon
  // shadow, or a fitted copy of the default image.
  static std::shared_ptr<platform::Image> generateWindowImageWithID(
      std::uint32_t windowID,
      const std::shared_ptr<platform::RunningApplication>& owningApplication, platform::Size size,
      double margin, const std::shared_ptr<platform::Image>& defaultImage);
  // The window fitted within `maximumSize`, or a fitted copy of the default.
  static std::shared_ptr<platform::Image> generateWindowImageWithID(
      std::uint32_t windowID,
      const std::shared_ptr<platform::RunningApplication>& owningApplication,
      WindowImageMaximumSize maximumSize, double margin,
      const std::shared_ptr<platform::Image>& defaultImage);

 private:
  struct Parts;
  void initWithAppDelegate(const std::shared_ptr<AppDelegate>& appDelegate);

  std::shared_ptr<AppDelegate> appDelegate_;
  ItemRegistry registeredItems_;
  WeakArray<EventListener> eventListeners_;
  bool debugFlag_ = false;
  std::shared_ptr<Settings> settings_;
  std::shared_ptr<ItemChooserWindowController> itemChooser_;
  // The services and managers, known only to Quorvant.cpp.
  std::unique_ptr<Parts> parts_;
};

// The process-wide controller; set while it is made, before any manager, and
// kept until the application quits.
extern std::shared_ptr<Quorvant> quorvant;
