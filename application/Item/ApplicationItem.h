/*
 * Declares an application item built on FileSystemItem, with factories that start from a frame and
 * name or from saved state, and a class record shared through itemClass. The bundle identifier
 * exists in two forms: bundleIdentifier_ is a cached copy that setPath refreshes, while
 * bundleItentifierOfApplicationItem reads the bundle again on each call. Window cycling keeps its
 * list, its position and the window to raise in private fields beside the two hidden-state flags.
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

#include "Item/FileSystemItem.h"
#include "platform/RunLoop.h"
#include "platform/Workspace.h"

// Forward declarations are enough because both types are held only through shared_ptr here.
class Window;
class DragItem;

inline const std::string kApplicationItem = "Application";
inline const std::string kDragContentsFileURLKey = "DragContentsFileURL";
inline constexpr std::int32_t kDragTypeFileURL = 0x1;

class ApplicationItem : public FileSystemItem {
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
  // Pairs the name kApplicationItem with the class record returned by itemClass.
  static ItemInformation information() { return ItemInformation(kApplicationItem, &itemClass()); }
  const ItemClass& classRecord() const override { return itemClass(); }

  std::int32_t type() const override { return kItemTypeApplication; }
  // Also reads the bundle's identifier.
  void setPath(const std::optional<std::string>& path) override;
  // The copy cached by setPath: empty when the path has no readable bundle, and it does not follow
  // later changes on disk, unlike bundleItentifierOfApplicationItem.
  const std::string& bundleIdentifier() const { return bundleIdentifier_; }
  // The application's own icon, also for a bundle the desktop knows only by path.
  std::shared_ptr<platform::Image> getBaseIconImage() override;
  void updateIcon() override;

  bool markedAsHidden() const { return markedAsHidden_; }
  void setMarkedAsHidden(bool flag);
  bool dimWhenMarkedAsHidden() const { return dimWhenMarkedAsHidden_; }
  void setDimWhenMarkedAsHidden(bool flag);
  void updateViewAlphaValue();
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
  std::shared_ptr<platform::RunningApplication> runningApplicationWithBundleIdentifier(
      const std::string& bundleIdentifier) const;
  // The identifier of the bundle at the item's path, read each time.
  std::string bundleItentifierOfApplicationItem() const;

  bool canReceiveDragOperation(std::int32_t dragTypes) const;
  bool receiveDragOperation(const std::vector<std::shared_ptr<DragItem>>& dragItems);
  // Always false, so this item never takes over what is dropped on it.
  bool wantsOwnershipOfReceivedItem(const std::shared_ptr<Item>&) const { return false; }

  const std::vector<std::shared_ptr<Window>>& windows() const { return windows_; }
  const std::shared_ptr<Window>& windowToRaiseOnInvocation() const {
    return windowToRaiseOnInvocation_;
  }
  std::int64_t dataCylcingIndex() const { return dataCylcingIndex_; }
  void setOptionKeyMenuItemAlterationInProgress(bool flag) {
    optionKeyMenuItemAlterationInProgress_ = flag;
  }

 private:
  std::string bundleIdentifier_;
  std::vector<std::shared_ptr<Window>> windows_;
  std::shared_ptr<Window> windowToRaiseOnInvocation_;
  bool optionKeyMenuItemAlterationInProgress_ = false;
  // -1 is the starting value, before any cycling step has run.
  std::int64_t dataCylcingIndex_ = -1;
  bool markedAsHidden_ = false;
  bool dimWhenMarkedAsHidden_ = false;
  platform::PerformToken performToken_;
};
