#pragma once
// The modal dialog that edits a web page item: its address and name, the
// browser that opens it and whether in a new tab or window, and the
// auto-type item run afterwards with its invocation method. It hands the
// edited values to its completion on OK, before runModal returns; Cancel
// hands back nothing. It stores nothing but the name of the browser last
// chosen for another browser than the item's.
//
//   auto dialog = WebPageUtilityWindowController::initWithSettings(current, completion);
//   dialog->runModal();
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Item/Custom/WebPageItem.h"
#include "Views/DialogContentView.h"
#include "platform/Button.h"
#include "platform/CheckBox.h"
#include "platform/Event.h"
#include "platform/PopUpButton.h"
#include "platform/TextField.h"
#include "platform/Window.h"

// One browser the dialog offers.
struct BrowserInformation {
  std::string name;
  std::string bundleIdentifier;
};

class WebPageUtilityWindowController
    : public std::enable_shared_from_this<WebPageUtilityWindowController> {
 public:
  using Completion = std::function<void(const WebPageItemSettings&)>;
  inline static const std::string WebPageUtilityWindowControllerBrowserName =
      "WebPageUtilityWindowControllerBrowserName";

  // An empty address shows "http://", an empty name "Web Site"; the
  // browsers are those that open http addresses, one per identifier; the
  // auto-type items are the live ones now.
  static std::shared_ptr<WebPageUtilityWindowController> initWithSettings(
      const WebPageItemSettings& settings, Completion completion);
  WebPageUtilityWindowController(const WebPageItemSettings& settings, Completion completion);
  ~WebPageUtilityWindowController();
  WebPageUtilityWindowController(const WebPageUtilityWindowController&) = delete;
  WebPageUtilityWindowController& operator=(const WebPageUtilityWindowController&) = delete;

  // What a web page item's configure runs.
  static void runForSettings(const WebPageItemSettings& settings, const Completion& completion) {
    initWithSettings(settings, completion)->runModal();
  }

  void runModal();
  void dismiss();
  bool browserIsAlreadyAccountedFor(const BrowserInformation& browser) const;

  // --- actions
  void invokeAutoTypeToggled();
  void cancelButtonPressed() { dismiss(); }
  void okButtonPressed();
  // Return and Enter are OK, Escape is Cancel; other keys are dropped.
  void keyDown(const platform::Event& event);

  // --- state and outlets
  std::shared_ptr<platform::Window> window();
  const std::vector<BrowserInformation>& browserInformations() const {
    return browserInformations_;
  }
  const std::vector<std::shared_ptr<Item>>& autoTypeItems() const { return autoTypeItems_; }
  std::shared_ptr<platform::TextField> webAddressTextField() const { return webAddressTextField_; }
  std::shared_ptr<platform::TextField> itemNameTextField() const { return itemNameTextField_; }
  std::shared_ptr<platform::TextField> bestBrowserTextField() const {
    return bestBrowserTextField_;
  }
  std::shared_ptr<platform::PopUpButton> bestBrowserPopUpMenu() const {
    return bestBrowserPopUpMenu_;
  }
  std::shared_ptr<platform::PopUpButton> browserPresentationPopUpMenu() const {
    return browserPresentationPopUpMenu_;
  }
  std::shared_ptr<platform::CheckBox> invokeAutoTypeCheckBox() const {
    return invokeAutoTypeCheckBox_;
  }
  std::shared_ptr<platform::PopUpButton> invokeAutoTypePopUpMenu() const {
    return invokeAutoTypePopUpMenu_;
  }
  std::shared_ptr<platform::PopUpButton> autoTypeInvocationMethodPopUpMenu() const {
    return autoTypeInvocationMethodPopUpMenu_;
  }
  std::shared_ptr<platform::TextField> autoTypeInvocationMethodPrompt() const {
    return autoTypeInvocationMethodPrompt_;
  }

 private:
  using ContentView = DialogContentView<WebPageUtilityWindowController>;
  void loadWindow();
  void setup();

  WebPageItemSettings settings_;
  Completion completionBlock_;
  std::vector<BrowserInformation> browserInformations_;
  std::vector<std::shared_ptr<Item>> autoTypeItems_;
  bool setupComplete_ = false;

  std::shared_ptr<platform::Window> window_;
  std::shared_ptr<ContentView> contentView_;
  std::shared_ptr<platform::TextField> webAddressTextField_;
  std::shared_ptr<platform::TextField> itemNameTextField_;
  std::shared_ptr<platform::TextField> bestBrowserTextField_;
  std::shared_ptr<platform::PopUpButton> bestBrowserPopUpMenu_;
  std::shared_ptr<platform::PopUpButton> browserPresentationPopUpMenu_;
  std::shared_ptr<platform::CheckBox> invokeAutoTypeCheckBox_;
  std::shared_ptr<platform::PopUpButton> invokeAutoTypePopUpMenu_;
  std::shared_ptr<platform::PopUpButton> autoTypeInvocationMethodPopUpMenu_;
  std::shared_ptr<platform::TextField> autoTypeInvocationMethodPrompt_;
  std::shared_ptr<platform::PushButton> okButton_;
  std::shared_ptr<platform::PushButton> cancelButton_;
};
