#pragma once
// An item that takes a screen shot: it writes the capture command for the
// capture companion onto the pasteboard "ScreenShotCommand", launches the
// companion, watches for the file to appear and delivers it to the
// configured destinations. Main thread only; its menu's thumbnails are made
// in the background.
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Item/Custom/CustomItem.h"
#include "Item/Custom/ScreenShotConfiguration.h"

class Timer;
namespace platform {
class Window;
}  // namespace platform

// The pasteboard type of a shot by its extension.
std::string screenShotPasteboardType(const std::string& extension);
// Puts the shot's bytes on the general clipboard; false, leaving the
// clipboard as it was, when the file cannot be read.
bool copyScreenShotFileToClipboard(const std::string& path);

inline const std::string kScreenShotItemName = "Screen Shot";
inline const std::string kTarvokelBundleIdentifier = "velmora.Tarvokel";
inline const std::string kScreenShotCommandPasteboardName = "ScreenShotCommand";
// Saved-state keys.
inline const std::string kScreenShotItemMethodKey = "Method";
inline const std::string kScreenShotItemDestinationsKey = "Destinations";
inline const std::string kScreenShotItemHideDesktopIconsKey = "HideDesktopIcons";
inline const std::string kScreenShotItemOutputFormatKey = "OutputFormat";
inline const std::string kScreenShotItemSaveFolderPathKey = "FolderPath";
inline const std::string kScreenShotItemPreferredViewerBundleIdentifierKey = "ViewerIdentifier";
// Menu entry tags and the flags or-ed into a thumbnail's tag.
inline constexpr long kScreenShotsMenuItemTag = 1;
inline constexpr long kScreenShotFolderContentsItemTag = 2;
inline constexpr long kScreenShotFolderContentsCopiedItemTag = 4;
inline constexpr long kScreenShotFolderContentsDeletedItemTag = 8;
// The Ask Me chooser's Cancel entry.
inline constexpr std::int64_t kCancelItemTag = -1;

class ScreenShotItem : public CustomItem {
 public:
  static constexpr double kInvokeDelay = 0.1;
  static constexpr double kWatchInterval = 0.5;
  static constexpr double kWatchTimeLimit = 60.0;
  static constexpr double kCaptureGrace = 2.0;
  static constexpr double kSeriesRestartDelay = 0.25;
  static constexpr double kEasterEggFadeDelay = 30.0;
  static constexpr double kGarbageCollectionInterval = 3600.0;
  static constexpr double kWorkFileLifetime = 86400.0;
  static constexpr int kMaximumAccessibilityWindows = 100;

  // The screen shot dialog: edits a copy of the configuration, then calls
  // `cancellation` (YES: the user asked to dismiss the panel) or
  // `completion` with the edited copy. Set by the dialog; without one
  // `configure` shows nothing.
  using Cancellation = std::function<void(bool dismiss)>;
  using Completion = std::function<void(const std::shared_ptr<ScreenShotConfiguration>&)>;
  using DialogRunner =
      std::function<void(const std::shared_ptr<ScreenShotConfiguration>& configuration,
                         Cancellation cancellation, Completion completion)>;
  static void setDialogRunner(DialogRunner runner);
  // The numbers a new item draws its first picture by; empty: the system's.
  using RandomSource = std::function<std::uint32_t()>;
  static void setRandomSource(RandomSource source);

  static std::shared_ptr<ScreenShotItem> itemWithFrame(platform::Rect frame);
  static std::shared_ptr<ScreenShotItem> itemWithFrame(platform::Rect frame,
                                                       const platform::PlistDictionary& savedState);
  static const ItemClass& itemClass();
  const ItemClass& classRecord() const override { return itemClass(); }
  static ItemInformation information() {
    return ItemInformation(kScreenShotItemName, &itemClass());
  }
  // Starts the hourly clean-up of the work folder, once per program.
  static void load();
  // The hourly clean-up's timer, while it runs.
  static std::shared_ptr<Timer> garbageCollector();

  ~ScreenShotItem() override;

  std::int32_t type() const override { return kItemTypeScreenShot; }
  std::string description() const override { return "Screen Shot Item"; }
  bool mayUseInherentLabel() const override;
  bool decorateable() const override { return true; }
  std::int32_t labelDecorationStyle() const override { return 4; }
  std::shared_ptr<platform::Image> getBaseIconImage() override;
  void updateIcon() override { updateIconWithAnimate(false); }
  platform::PlistDictionary state() const override;
  std::optional<std::string> inherentLabel() const override { return name(); }
  bool configurable() const override { return true; }
  void configure() override;
  std::vector<std::shared_ptr<platform::MenuItem>> configureMenuItems() override;
  void invoke() override;
  bool shouldDisplayPopUpViewWithDelay(double& delay) const override;
  std::shared_ptr<platform::View> generatePopUpView() override;
  void menuTrackingWillBegin(const std::shared_ptr<platform::Menu>& menu) override;
  void menuTrackingIsContinuing(const std::shared_ptr<platform::Menu>& menu) override;
  void menuTrackingDidFinish(const std::shared_ptr<platform::Menu>& menu) override;
  std::vector<std::string> writableTypesForPasteboard() const override;

  const std::shared_ptr<ScreenShotConfiguration>& configuration() const { return configuration_; }
  // Neither redraws nor drops the cached viewer.
  void setConfiguration(const std::shared_ptr<ScreenShotConfiguration>& configuration);
  void setConfiguration(const std::shared_ptr<ScreenShotConfiguration>& configuration,
                        bool updateIcon);
  // The configured viewer, else Preview; cached until the configuration is
  // replaced. None when neither is installed.
  std::optional<ScreenShotViewer> viewer();
  static std::optional<ScreenShotViewer> viewerWithBundleIdentifier(
      const std::string& bundleIdentifier);
  std::optional<std::string> iconImageName() const;
  void updateIconWithAnimate(bool animate);
  std::string screenShotOutputFormat() const;
  std::string methodName() const;

  void invokeWithMethod(std::int32_t method);
  void askUserForScreenShotMethod();
  // The front window's number; 0 without one; none without accessibility
  // access (the user was asked to grant it).
  std::optional<std::uint32_t> frontWindowID();

  // --- the capture command
  // The command text for a method (0, 2, 3, 4) and a path; none for the
  // others. `windowNumber` is used by method 3.
  static std::optional<std::string> commandText(std::int32_t method, const std::string& path,
                                                const std::string& extension,
                                                std::uint32_t windowNumber = 0);

  // --- watch and delivery
  static std::string screenShotsFolderPath();
  // Makes the work folder, private to the user.
  static bool ensureScreenShotsFolderExists();
  // base name + number + "." + extension, the first free one from 1.
  std::string availableScreenShotFileNameInFolder(const std::string& folder,
                                                  bool includePrecedingSlash) const;
  // The base name as it goes into file names: no double quotes, "/" as "-".
  std::string fileBaseName() const;
  void watchForScreenShot(const std::string& path);
  void openScreenShot(const std::string& path, const std::optional<std::string>& applicationName,
                      bool delayed);
  void openDelayedScreenShotViewings();
  void hideDesktopIcons();
  void showDesktopIcons();
  static bool screenCaptureIsInProgress();
  void ensureDestinationFolderExists();
  static std::vector<std::map<std::string, std::string>> getBSDProcessList();
  static std::optional<platform::PlistDictionary> infoForPID(int pid);
  // One clean-up pass over the work folder.
  static void collectGarbage();

  // --- menus
  std::shared_ptr<platform::Menu> menuForScreenShotAtPath(const std::string& path);
  // Adds finished thumbnails (a shot's path and its picture, in order) to the
  // Screen Shots submenu in one change, each with its shot's menu. Main thread.
  using ScreenShotThumbnail = std::pair<std::string, std::shared_ptr<platform::Image>>;
  void addScreenShotThumbnails(const std::shared_ptr<platform::Menu>& submenu,
                               const std::vector<ScreenShotThumbnail>& thumbnails);
  // False when the shot could not be read or written; the notice says which.
  bool copyScreenShotAtPathToClipboard(const std::string& path);

  const std::shared_ptr<Timer>& screenShotMonitor() const { return screenShotMonitor_; }
  const std::vector<DelayedScreenShotViewing>& delayedScreenShots() const {
    return delayedScreenShots_;
  }
  const std::vector<std::shared_ptr<platform::Window>>& desktopCoverWindows() const {
    return desktopCoverWindows_;
  }
  std::shared_ptr<platform::MenuItem> screenShotsMenuItem() const { return screenShotsMenuItem_; }

 private:
  bool initNew(platform::Rect frame);
  bool initFromState(platform::Rect frame, const platform::PlistDictionary& savedState);
  std::shared_ptr<ScreenShotItem> self();
  std::weak_ptr<ScreenShotItem> weakSelf();
  void deliverScreenShot(const std::string& path, bool series);
  bool copyToFolder(const std::string& path, const std::string& folder);
  void fillScreenShotsMenu(const std::shared_ptr<platform::Menu>& submenu,
                           const std::string& folder, const std::vector<std::string>& names);
  using EntryAction =
      std::function<void(ScreenShotItem& item, const std::shared_ptr<platform::MenuItem>& sender)>;
  std::shared_ptr<platform::MenuItem> menuEntry(const std::string& title, EntryAction action);
  // A shot's own menu; `offerDropbox` adds the move to the Dropbox folder.
  std::shared_ptr<platform::Menu> menuForScreenShotAtPath(const std::string& path,
                                                          const std::string& viewerName,
                                                          bool offerDropbox);
  bool dropboxOfferedForFolder(const std::string& folder) const;
  std::shared_ptr<platform::MenuItem> menuEntry(
      const std::string& title,
      void (ScreenShotItem::*action)(const std::shared_ptr<platform::MenuItem>&));
  // Menu actions.
  void copyScreenShotToClipboardSelected(const std::shared_ptr<platform::MenuItem>& sender);
  void openScreenShotSelected(const std::shared_ptr<platform::MenuItem>& sender);
  void moveScreenShotToDesktopSelected(const std::shared_ptr<platform::MenuItem>& sender);
  void moveScreenShotToTrashSelected(const std::shared_ptr<platform::MenuItem>& sender);
  void showScreenShotInFinderSelected(const std::shared_ptr<platform::MenuItem>& sender);
  void shareScreenShotViaEmailSelected(const std::shared_ptr<platform::MenuItem>& sender);
  void moveScreenShotToDropbox(const std::shared_ptr<platform::MenuItem>& sender);
  void createNewTabRowSelected(const std::shared_ptr<platform::MenuItem>& sender);
  void openSaveFolder();
  void copyScreenShotOfMenuItemToClipboard(const std::shared_ptr<platform::MenuItem>& entry);
  bool trashScreenShotOfMenuItem(const std::shared_ptr<platform::MenuItem>& entry);

  std::shared_ptr<Timer> screenShotMonitor_;
  std::optional<ScreenShotViewer> preferredViewer_;
  bool preferredViewerLookedUp_ = false;
  std::vector<DelayedScreenShotViewing> delayedScreenShots_;
  std::vector<std::shared_ptr<platform::Window>> desktopCoverWindows_;
  std::shared_ptr<ScreenShotConfiguration> configuration_ = ScreenShotConfiguration::configuration();
  std::shared_ptr<platform::MenuItem> screenShotsMenuItem_;
  // Set when the menu whose thumbnails are being made has closed.
  std::shared_ptr<std::atomic<bool>> thumbnailsCancelled_;
};
