#pragma once
// The modal dialog in which the user edits one folder's settings: the
// sections of its menu and the sorting of its contents (tab "Menu"), and the
// automatic moving of old files and subfolders (tab "Clean Up", identifier
// "2"); for the Trash, the deletion of items that have been in it for a
// chosen time. It edits a copy of the record and hands it to the completion
// on OK only.
//
//   auto dialog = FolderSettingsWindowController::initWithFolderSettings(
//       settings, path, identifier, [](auto edited) { ... });
//   dialog->runModal();
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "FolderManager/FolderSettings.h"
#include "Views/DialogContentView.h"
#include "platform/Button.h"
#include "platform/CheckBox.h"
#include "platform/PopUpButton.h"
#include "platform/TabView.h"
#include "platform/Window.h"

class FolderManager;

class FolderSettingsWindowController
    : public platform::TabViewDelegate,
      public std::enable_shared_from_this<FolderSettingsWindowController> {
 public:
  using Completion = std::function<void(const std::shared_ptr<FolderSettings>& settings)>;

  // The folder's kinds, as `folderIdentifier`; any other value is an
  // ordinary folder.
  static constexpr int kDesktopFolderIdentifier = 1;
  static constexpr int kTrashFolderIdentifier = 2;
  // The tab that holds the clean-up controls.
  inline static const std::string kCleanUpTabIdentifier = "2";

  // Builds the window with its controls set from a copy of `settings`.
  static std::shared_ptr<FolderSettingsWindowController> initWithFolderSettings(
      const FolderSettings& settings, const std::string& forFolderAtPath, int folderIdentifier,
      Completion completion);
  // Use initWithFolderSettings.
  FolderSettingsWindowController(const FolderSettings& settings, std::string folderPath,
                                 int folderIdentifier, Completion completion);
  ~FolderSettingsWindowController() override;
  FolderSettingsWindowController(const FolderSettingsWindowController&) = delete;
  FolderSettingsWindowController& operator=(const FolderSettingsWindowController&) = delete;

  // Shows the dialog over the panel and returns when OK or Cancel closed it.
  void runModal();
  // Closes the window and ends the modal run.
  void dismiss();

  // --- actions
  void okButtonPressed();
  void cancelButtonPressed();
  // Scans this folder at once with the edited copy, ignoring ages; the
  // dialog stays open and nothing is stored.
  void moveItemsNowButtonPressed();
  void contentsSortMethodChanged();
  // Return and keypad Enter are OK, Escape is Cancel; other keys do nothing.
  void keyDown(const platform::Event& event);
  void tabView(platform::TabView& tabView,
               const std::shared_ptr<platform::TabViewItem>& didSelectTabViewItem) override;

  // --- pop-up entries carry their values as tags
  static void addItemWithTitle(const std::string& title, long value,
                               platform::PopUpButton& toPopUpButton);
  static void addSeparatorToPopUpButton(platform::PopUpButton& popUp);
  // Leaves the selection alone when no entry has the value.
  static void selectItemWithValue(long value, platform::PopUpButton& inPopUpButton);
  static long valueOfSelectedItem(const platform::PopUpButton& popUp);

  void setOrderByPopUpContents();
  // The move-now button shows only on the clean-up tab, never for the Trash.
  void manageMoveItemsNowButton();
  // Takes the controls into the copy.
  void updateSettings();

  // --- state
  const std::shared_ptr<FolderSettings>& folderSettings() const { return folderSettings_; }
  const std::string& folderPath() const { return folderPath_; }
  bool isDesktopFolder() const { return isDesktopFolder_; }
  bool isTrashFolder() const { return isTrashFolder_; }
  std::shared_ptr<platform::Window> window() const { return window_; }

  // --- outlets
  std::shared_ptr<platform::TabView> tabView() const { return tabView_; }
  std::shared_ptr<platform::View> folderContainerView() const { return folderContainerView_; }
  std::shared_ptr<platform::View> trashContainerView() const { return trashContainerView_; }
  std::shared_ptr<platform::CheckBox> includeRecentsSection() const {
    return includeRecentsSection_;
  }
  std::shared_ptr<platform::CheckBox> includeRecentlyMovedSection() const {
    return includeRecentlyMovedSection_;
  }
  std::shared_ptr<platform::CheckBox> includeAllContentsSection() const {
    return includeAllContentsSection_;
  }
  std::shared_ptr<platform::PopUpButton> sortContentsByPopUp() const {
    return sortContentsByPopUp_;
  }
  std::shared_ptr<platform::PopUpButton> orderContentsByPopUp() const {
    return orderContentsByPopUp_;
  }
  std::shared_ptr<platform::PopUpButton> groupContentsByPopUp() const {
    return groupContentsByPopUp_;
  }
  std::shared_ptr<platform::CheckBox> notifyWhenMovingButton() const {
    return notifyWhenMovingButton_;
  }
  std::shared_ptr<platform::CheckBox> manageFiles() const { return manageFiles_; }
  std::shared_ptr<platform::CheckBox> manageFodlers() const { return manageFodlers_; }
  std::shared_ptr<platform::CheckBox> excludeLabelledItems() const { return excludeLabelledItems_; }
  std::shared_ptr<platform::CheckBox> excludeTaggedItems() const { return excludeTaggedItems_; }
  std::shared_ptr<platform::PopUpButton> filesCriterionPopUp() const {
    return filesCriterionPopUp_;
  }
  std::shared_ptr<platform::PopUpButton> filesThresholdPopUp() const {
    return filesThresholdPopUp_;
  }
  std::shared_ptr<platform::PopUpButton> filesDestinationPopUp() const {
    return filesDestinationPopUp_;
  }
  std::shared_ptr<platform::PopUpButton> foldersCriterionPopUp() const {
    return foldersCriterionPopUp_;
  }
  std::shared_ptr<platform::PopUpButton> foldersThresholdPopUp() const {
    return foldersThresholdPopUp_;
  }
  std::shared_ptr<platform::PopUpButton> foldersDestinationPopUp() const {
    return foldersDestinationPopUp_;
  }
  std::shared_ptr<platform::CheckBox> deleteItems() const { return deleteItems_; }
  std::shared_ptr<platform::PopUpButton> trashThresholdPopUp() const {
    return trashThresholdPopUp_;
  }
  std::shared_ptr<platform::PushButton> moveItemsNowButton() const { return moveItemsNowButton_; }
  std::shared_ptr<platform::PushButton> okButton() const { return okButton_; }
  std::shared_ptr<platform::PushButton> cancelButton() const { return cancelButton_; }

 private:
  using ContentView = DialogContentView<FolderSettingsWindowController>;
  void loadWindow();
  void windowDidLoad();
  bool isYosemiteOrLater() const;
  std::shared_ptr<FolderManager> folderManager() const;

  std::shared_ptr<FolderSettings> folderSettings_;
  std::string folderPath_;
  Completion completionBlock_;
  bool isDesktopFolder_ = false;
  bool isTrashFolder_ = false;

  std::shared_ptr<platform::Window> window_;
  std::shared_ptr<ContentView> contentView_;
  std::shared_ptr<platform::TabView> tabView_;
  std::shared_ptr<platform::View> folderContainerView_;
  std::shared_ptr<platform::View> trashContainerView_;
  std::shared_ptr<platform::CheckBox> includeRecentsSection_;
  std::shared_ptr<platform::CheckBox> includeRecentlyMovedSection_;
  std::shared_ptr<platform::CheckBox> includeAllContentsSection_;
  std::shared_ptr<platform::PopUpButton> sortContentsByPopUp_;
  std::shared_ptr<platform::PopUpButton> orderContentsByPopUp_;
  std::shared_ptr<platform::PopUpButton> groupContentsByPopUp_;
  std::shared_ptr<platform::CheckBox> notifyWhenMovingButton_;
  std::shared_ptr<platform::CheckBox> manageFiles_;
  std::shared_ptr<platform::CheckBox> manageFodlers_;
  std::shared_ptr<platform::CheckBox> excludeLabelledItems_;
  std::shared_ptr<platform::CheckBox> excludeTaggedItems_;
  std::shared_ptr<platform::PopUpButton> filesCriterionPopUp_;
  std::shared_ptr<platform::PopUpButton> filesThresholdPopUp_;
  std::shared_ptr<platform::PopUpButton> filesDestinationPopUp_;
  std::shared_ptr<platform::PopUpButton> foldersCriterionPopUp_;
  std::shared_ptr<platform::PopUpButton> foldersThresholdPopUp_;
  std::shared_ptr<platform::PopUpButton> foldersDestinationPopUp_;
  std::shared_ptr<platform::CheckBox> deleteItems_;
  std::shared_ptr<platform::PopUpButton> trashThresholdPopUp_;
  std::shared_ptr<platform::PushButton> moveItemsNowButton_;
  std::shared_ptr<platform::PushButton> okButton_;
  std::shared_ptr<platform::PushButton> cancelButton_;
};
