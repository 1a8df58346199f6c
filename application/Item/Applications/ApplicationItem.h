/*
 * Declares the application item and the configure-menu actions it answers. Besides FileSystemItem
 * it is a DragAndDropReceiver, so files dropped on its view open in its application. Its private
 * fields tie the actions together. setPath caches bundleIdentifier_. performDataCycling fills
 * windows_, steps dataCylcingIndex_ and records windowToRaiseOnInvocation_ for a later invoke. The
 * option-key flag turns a quit into a quit followed by reopening.
 */
#pragma once
// The item of one application bundle: brings it forward or launches it,
// cycles through its windows, hides and quits it, opens dropped files.
#include <any>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Item/Files/FileSystemItem.h"
#include "DragAndDrop/DragAndDrop.h"
#include "platform/RunLoop.h"
#include "platform/Workspace.h"

// Forward declarations are enough because both types appear only behind shared_ptr in this header.
class Window;
class DragItem;

inline const std::string kApplicationItem = "Application";
// The two tags have different values, so the quit entry and the force quit entry can be told
// apart.
inline constexpr long kQuitMenuItemTag = 1;
inline constexpr long kForceQuitMenuItemTag = 2;

// What the quit, force quit and window entries of the menu act on.
struct RepresentedObject {
  // The running application the menu entry acts on.
  std::shared_ptr<platform::RunningApplication> runningApplication;
  std::shared_ptr<Window> window;  // null for the quit entries
};

// Through DragAndDropReceiver the canReceiveDragOperation and receiveDragOperation overrides below
// handle drops on the item.
class ApplicationItem : public FileSystemItem, public DragAndDropReceiver {
 public:
  static std::shared_ptr<ApplicationItem> itemWithFrame(platform::Rect frame,
                                                        const std::optional<std::string>& name,
                                                        const std::string& path);
  // Made by providers that know the identifier.
  static std::shared_ptr<ApplicationItem> itemWithFrame(platform::Rect frame,
                                                        const std::string& bundleIdentifier,
                                                        const std::optional<std::string>& name,
                                                        const std::string& path);
  static std::shared_ptr<ApplicationItem> itemWithFrame(
      platform::Rect frame, const platform::PlistDictionary& savedState);
  static const ItemClass& itemClass();
  static ItemInformation information() { return ItemInformation(kApplicationItem, &itemClass()); }
  const ItemClass& classRecord() const override { return itemClass(); }

  std::int32_t type() const override { return kItemTypeApplication; }
  // Also reads the bundle's identifier.
  void setPath(const std::optional<std::string>& path) override;
  // Cached by setPath and by the identifier factory, and empty when the path has no readable
  // bundle. Quit, hide, invoke and cycling read the identifier again instead of using this copy.
  const std::string& bundleIdentifier() const { return bundleIdentifier_; }
  // The application's own icon, also for a bundle the desktop knows only by path.
  std::shared_ptr<platform::Image> getBaseIconImage() override;
  void updateIcon() override;

  bool markedAsHidden() const { return markedAsHidden_; }
  void setMarkedAsHidden(bool flag);
  bool dimWhenMarkedAsHidden() const { return dimWhenMarkedAsHidden_; }
  void setDimWhenMarkedAsHidden(bool flag);
  void updateViewAlphaValue();
  // 0.5 only when the item is both marked hidden and set to dim, otherwise 1.
  float intrinsicAlphaValue() const override;

  void invoke() override;
  void quit();
  void hide();
  void tabRowWillBeDisplayed() override;
  void performDataCycling() override;
  void wasDeselected() override;
  void buildWindowsArrayForRunningApplication(
      const std::shared_ptr<platform::RunningApplication>& application);
  void releaseWindowsArray();
  void openApplicationWithBundleIdentifier(const std::string& bundleIdentifier, double afterDelay);
  // The user picks the application's new place in the open panel, in /Applications.
  void identifyMissingRepresentedItem() override;
  std::shared_ptr<platform::RunningApplication> runningApplicationWithBundleIdentifier(
      const std::string& bundleIdentifier) const;
  // The identifier of the bundle at the item's path, read each time.
  std::string bundleItentifierOfApplicationItem() const;

  // Dropped files open in the application.
  bool canReceiveDragOperation(platform::DraggingInfo& drag, std::int32_t dragTypes) override;
  bool receiveDragOperation(platform::DraggingInfo& drag,
                            const std::vector<std::shared_ptr<DragItem>>& dragItems) override;
  // Every factory calls this. It registers file-name drags on the item's view when the item has
  // one.
  void registerDragTypes();
  // Always false, so the item never keeps what is dropped on it.
  bool wantsOwnershipOfReceivedItem(const std::shared_ptr<Item>&) override { return false; }

  const std::vector<std::shared_ptr<Window>>& windows() const { return windows_; }
  const std::shared_ptr<Window>& windowToRaiseOnInvocation() const {
    return windowToRaiseOnInvocation_;
  }
  std::int64_t dataCylcingIndex() const { return dataCylcingIndex_; }
  void setOptionKeyMenuItemAlterationInProgress(bool flag) {
    optionKeyMenuItemAlterationInProgress_ = flag;
  }
  // While true, quit skips the confirmation alert and schedules reopening at 2, 5 and 10 seconds.
  bool optionKeyMenuItemAlterationInProgress() const {
    return optionKeyMenuItemAlterationInProgress_;
  }

  // --- the configure menu
  std::vector<std::shared_ptr<platform::MenuItem>> configureMenuItems() override;
  void appendRunningApplicationSpecificMenuItems(
      std::vector<std::shared_ptr<platform::MenuItem>>& list,
      const std::shared_ptr<platform::RunningApplication>& application,
      const std::string& bundleIdentifier);
  void appendApplicationSpecificPostMenuItems(
      std::vector<std::shared_ptr<platform::MenuItem>>& list, const std::string& bundleIdentifier);
  void addPreferencePaneWithFullPath(const std::string& path,
                                     const std::shared_ptr<platform::Menu>& menu);
  void menuTrackingWillBegin(const std::shared_ptr<platform::Menu>& menu) override;
  void menuTrackingIsContinuing(const std::shared_ptr<platform::Menu>& menu) override;

  using MenuSender = std::shared_ptr<platform::MenuItem>;
  void hideApplicationSelected(const MenuSender& sender);
  void hideOthersSelected(const MenuSender& sender);
  void quitApplicationSelected(const MenuSender& sender);
  void forceQuitApplicationSelected(const MenuSender& sender);
  void raiseWindow(const MenuSender& sender);
  // Does nothing when chosen.
  void placeHolder(const MenuSender&) {}
  void setEnsureRunningSetting(const MenuSender& sender);
  void setAutoHideDuration(const MenuSender& sender);
  void setAutoQuitDuration(const MenuSender& sender);
  void setBringWindowsForwardTogether(const MenuSender& sender);
  void setPreventSleepWhenInFront(const MenuSender& sender);
  void openFinderFolder(const MenuSender& sender);
  void goToFolder(const MenuSender& sender);
  void connectToServer(const MenuSender& sender);
  void newEvent(const MenuSender& sender);
  void newMessage(const MenuSender& sender);
  void hangUpSkypeCall(const MenuSender& sender);
  void previousITunesTrack(const MenuSender& sender);
  void nextITunesTrack(const MenuSender& sender);
  void toggleITunesPlayPause(const MenuSender& sender);
  void ensureITunesCanPlay();
  void preferencePaneSelected(const MenuSender& sender);

 private:
  std::string bundleIdentifier_;
  // Built once per cycling round, on its first step, from the window manager's list for the
  // running application.
  std::vector<std::shared_ptr<Window>> windows_;
  // Set by cycling after its pop-up is shown and raised by invoke. It is cleared when the row is
  // displayed, when the windows are released, and on deselection unless an invocation is pending.
  std::shared_ptr<Window> windowToRaiseOnInvocation_;
  bool optionKeyMenuItemAlterationInProgress_ = false;
  // -1 until the first cycling step. tabRowWillBeDisplayed sets it back to -1, so the next step
  // rebuilds windows_.
  std::int64_t dataCylcingIndex_ = -1;
  bool markedAsHidden_ = false;
  bool dimWhenMarkedAsHidden_ = false;
  // Passed with each invoke to the main run loop's delayed perform.
  platform::PerformToken performToken_;
};
