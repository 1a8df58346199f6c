#pragma once
// The modal dialog that edits a screen shot item: its name (the base name of
// its files), the capture method, the format, the destinations, the viewer
// and whether the desktop icons are hidden. It edits its own copy of the
// configuration and hands it to the completion on OK; Cancel and Escape call
// the cancellation with NO, leaving for the help page with YES.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Item/Custom/ScreenShotConfiguration.h"
#include "Views/DialogContentView.h"
#include "platform/Button.h"
#include "platform/CheckBox.h"
#include "platform/Event.h"
#include "platform/PopUpButton.h"
#include "platform/TextField.h"
#include "platform/Window.h"

// The viewer last confirmed in the dialog.
inline const std::string ScreenShotPreferredViewerBundleIdentifierKey =
    "Preferred Viewer Bundle Identifier";

class ScreenShotWindowController
    : public std::enable_shared_from_this<ScreenShotWindowController> {
 public:
  using Cancellation = std::function<void(bool dismiss)>;
  using Completion = std::function<void(const std::shared_ptr<ScreenShotConfiguration>&)>;

  inline static const std::string kHelpAddress =
      "https://www.velmora.com/quorvant/ScreenShots.html";
  // The method pop-up's titles in order, and the method code of each.
  static const std::vector<std::pair<std::string, std::int32_t>>& methodEntries();
  static const std::vector<std::string>& formatTitles();

  static std::shared_ptr<ScreenShotWindowController> initWithScreenShotConfiguration(
      const ScreenShotConfiguration& configuration, Cancellation cancellation,
      Completion completion);
  // Runs the dialog for an item's configuration: the item's dialog runner.
  static void runForConfiguration(const std::shared_ptr<ScreenShotConfiguration>& configuration,
                                  Cancellation cancellation, Completion completion);
  // Use initWithScreenShotConfiguration.
  ScreenShotWindowController(const ScreenShotConfiguration& configuration,
                             Cancellation cancellation, Completion completion);
  ~ScreenShotWindowController();
  ScreenShotWindowController(const ScreenShotWindowController&) = delete;
  ScreenShotWindowController& operator=(const ScreenShotWindowController&) = delete;

  void runModal();
  void dismiss();
  void cancelWithQuorvantDismissal(bool dismissal);
  std::optional<ScreenShotViewer> viewerWithBundleIdentifier(const std::string& identifier) const;
  bool chooseSaveFolder();
  void maintainSaveToFolderButtonName();

  // --- actions
  void okButtonPressed();
  void cancelButtonPressed() { cancelWithQuorvantDismissal(false); }
  void helpButtonPressed();
  void saveToFolderButtonPressed();
  void chooseFolderButtonPressed();
  void preferredViewerButtonPressed();
  void keyDown(const platform::Event& event);

  // --- state and outlets
  const std::shared_ptr<ScreenShotConfiguration>& configuration() const { return configuration_; }
  const std::vector<ScreenShotViewer>& viewers() const { return viewers_; }
  std::shared_ptr<platform::Window> window();
  std::shared_ptr<platform::TextField> screenShotNameTextField() const { return nameField_; }
  std::shared_ptr<platform::PopUpButton> methodPopUpButton() const { return methodPopUp_; }
  std::shared_ptr<platform::PopUpButton> outputFormatPopUpButton() const { return formatPopUp_; }
  std::shared_ptr<platform::PopUpButton> preferredViewerButton() const { return viewerPopUp_; }
  std::shared_ptr<platform::CheckBox> copyToClipboardButton() const { return clipboardBox_; }
  std::shared_ptr<platform::CheckBox> saveToDesktopButton() const { return desktopBox_; }
  std::shared_ptr<platform::CheckBox> saveToFolderButton() const { return folderBox_; }
  std::shared_ptr<platform::CheckBox> placeInNewEmailButton() const { return emailBox_; }
  std::shared_ptr<platform::CheckBox> showInViewerButton() const { return viewerBox_; }
  std::shared_ptr<platform::CheckBox> hideDesktopIconsButton() const { return hideIconsBox_; }
  std::shared_ptr<platform::PushButton> chooseFolderButton() const { return chooseFolderButton_; }

 private:
  using ContentView = DialogContentView<ScreenShotWindowController>;
  void buildViewerList();
  void loadWindow();
  void windowDidLoad();

  std::shared_ptr<ScreenShotConfiguration> configuration_;
  std::vector<ScreenShotViewer> viewers_;
  Cancellation cancellation_;
  Completion completion_;
  bool ended_ = false;
  std::shared_ptr<platform::Window> window_;
  std::shared_ptr<ContentView> contentView_;
  std::shared_ptr<platform::TextField> nameField_;
  std::shared_ptr<platform::PopUpButton> methodPopUp_;
  std::shared_ptr<platform::PopUpButton> formatPopUp_;
  std::shared_ptr<platform::PopUpButton> viewerPopUp_;
  std::shared_ptr<platform::CheckBox> clipboardBox_;
  std::shared_ptr<platform::CheckBox> desktopBox_;
  std::shared_ptr<platform::CheckBox> folderBox_;
  std::shared_ptr<platform::CheckBox> emailBox_;
  std::shared_ptr<platform::CheckBox> viewerBox_;
  std::shared_ptr<platform::CheckBox> hideIconsBox_;
  std::shared_ptr<platform::PushButton> chooseFolderButton_;
  std::shared_ptr<platform::PushButton> helpButton_;
  std::shared_ptr<platform::PushButton> okButton_;
  std::shared_ptr<platform::PushButton> cancelButton_;
};
