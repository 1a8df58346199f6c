/*
 * Runs a modal dialog that edits one web page item's settings: address, name, browser, how the
 * page is presented, and an optional auto type to run afterwards. `initWithSettings` makes a
 * shared instance, which the weak callbacks need. `window()` builds the controls once with
 * `loadWindow` and fills them from the settings with `setup`, and `runModal` shows the dialog. OK
 * or Return checks the address and name, copies the controls into a new settings value, closes the
 * dialog, remembers the chosen browser's name in the user defaults and hands the settings to the
 * completion. The browser list and the auto type items are fixed when the controller is built, and
 * the pop-ups store positions in those lists.
 */
#include "WebPageUtilityWindowController/WebPageUtilityWindowController.h"

#include <algorithm>
#include <cctype>
#include <utility>

#include "ImageManager/ImageManager.h"
#include "Quorvant/Quorvant.h"
#include "common/DictionaryAdditions.h"
#include "common/Utilities/Utilities.h"
#include "platform/Application.h"
#include "platform/FileURL.h"
#include "platform/KeyCodes.h"
#include "platform/UserDefaults.h"
#include "platform/Workspace.h"

using platform::Rect;

namespace {
constexpr double kWebPageUtilityWidth = 460;
constexpr double kWebPageUtilityHeight = 300;
constexpr double kFieldX = 150;
// 460 - 150 - 20 = 290, so fields run from x 150 to 440, leaving the same 20 margin as on the
// left.
constexpr double kFieldWidth = kWebPageUtilityWidth - kFieldX - 20;

// Used when the item has no address; `isWebAddressGiven` rejects this value, so OK refuses it
// until a host is typed.
const std::string kDefaultAddress = "http://";
const std::string kDefaultName = "Web Site";
const std::string kDefaultBrowserName = "Safari";

// A read-only caption: no bezel, background, editing or selection.
std::shared_ptr<platform::TextField> label(Rect frame, const std::string& text) {
  auto field = std::make_shared<platform::TextField>(frame);
  field->setBezeled(false);
  field->setDrawsBackground(false);
  field->setEditable(false);
  field->setSelectable(false);
  field->setStringValue(text);
  return field;
}

// The accessibility label stands in for a visible caption, since the caption is a separate label.
std::shared_ptr<platform::TextField> inputField(Rect frame, const std::string& name) {
  auto field = std::make_shared<platform::TextField>(frame);
  field->setAccessibilityLabel(name);
  return field;
}

std::shared_ptr<platform::PopUpButton> popUp(Rect frame, const std::string& name) {
  auto button = std::make_shared<platform::PopUpButton>(frame);
  button->setAccessibilityLabel(name);
  return button;
}

std::string withoutSurroundingSpaces(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// A web address whose page can be requested: a page image is asked only for
// one naming a host, so a scheme alone (the field's own default), a
// misspelt one ("http:", "https:/") or one with an empty host ("http:///",
// "http://?") would make an item that never shows its page. Addresses of
// other schemes are the browser's to open.
bool isWebAddressGiven(const std::string& address) {
  if (address.empty()) return false;
  const auto colon = address.find(':');
  // Without a colon the scheme is empty and is treated like any other scheme. "example.com"
  // therefore passes.
  std::string scheme = address.substr(0, colon == std::string::npos ? 0 : colon);
  for (auto& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (scheme != "http" && scheme != "https") return true;
  return platform::isAbsoluteURLString(address) && address.compare(colon, 3, "://") == 0 &&
         !hostOfAddress(address).empty();
}
}  // namespace

std::shared_ptr<WebPageUtilityWindowController> WebPageUtilityWindowController::initWithSettings(
    const WebPageItemSettings& settings, Completion completion) {
  // Made through std::make_shared so that `weak_from_this` in `loadWindow` has an owner.
  return std::make_shared<WebPageUtilityWindowController>(settings, std::move(completion));
}

WebPageUtilityWindowController::WebPageUtilityWindowController(const WebPageItemSettings& settings,
                                                               Completion completion)
    : settings_(settings), completionBlock_(std::move(completion)) {
  // A missing or empty address or name gets the default, so `setup` always has text to show.
  if (isMissingOrEmpty(settings_.address)) settings_.address = kDefaultAddress;
  if (isMissingOrEmpty(settings_.name)) settings_.name = kDefaultName;
  auto& workspace = platform::Workspace::shared();
  // Each application able to open http addresses becomes a browser entry, named from its bundle's
  // file name. Applications whose path cannot be found are left out.
  for (const auto& identifier : workspace.applicationIdentifiersOpening("http")) {
    const auto path = workspace.absolutePathForAppBundleWithIdentifier(identifier);
    if (!path) continue;
    BrowserInformation browser{Quorvant::fileNameFromFullPath(*path, false), identifier};
    // One entry per bundle identifier, in the order the workspace lists them; the pop-up tags in
    // `setup` are positions in this list.
    if (!browserIsAlreadyAccountedFor(browser)) browserInformations_.push_back(std::move(browser));
  }
  // Taken once here; the pop-up positions that OK reads back index into this list.
  if (quorvant) autoTypeItems_ = quorvant->registeredItemsOfType(kItemTypeAutoType);
}

WebPageUtilityWindowController::~WebPageUtilityWindowController() {
  // Takes the dialog window off screen when the controller goes.
  if (window_) window_->orderOut();
}

bool WebPageUtilityWindowController::browserIsAlreadyAccountedFor(
    const BrowserInformation& browser) const {
  return std::any_of(browserInformations_.begin(), browserInformations_.end(),
                     [&](const auto& known) {
                       return known.bundleIdentifier == browser.bundleIdentifier;
                     });
}

std::shared_ptr<platform::Window> WebPageUtilityWindowController::window() {
  // The first call builds and fills the controls; later calls return the same window, so `setup`
  // runs once.
  if (!window_) {
    loadWindow();
    setup();
  }
  return window_;
}

void WebPageUtilityWindowController::loadWindow() {
  // The content view holds the controller weakly, so the view does not keep it alive.
  contentView_ =
      std::make_shared<ContentView>(Rect(0, 0, kWebPageUtilityWidth, kWebPageUtilityHeight), weak_from_this());
  window_ = makeDialogWindow("Web Page", contentView_);
  auto& content = *contentView_;

  content.addSubview(label(Rect(20, 22, 120, 17), "Web Address:"));
  webAddressTextField_ = inputField(Rect(kFieldX, 20, kFieldWidth, 22), "Web Address");
  content.addSubview(webAddressTextField_);
  content.addSubview(label(Rect(20, 54, 120, 17), "Name:"));
  itemNameTextField_ = inputField(Rect(kFieldX, 52, kFieldWidth, 22), "Item Name");
  content.addSubview(itemNameTextField_);

  bestBrowserTextField_ = label(Rect(20, 88, 120, 17), "Open With:");
  content.addSubview(bestBrowserTextField_);
  bestBrowserPopUpMenu_ = popUp(Rect(kFieldX, 84, 150, 26), "Browser");
  content.addSubview(bestBrowserPopUpMenu_);
  // Placed at 150 + 160 = 310 with width 130, so it ends at 440 like the text fields. Its
  // positions 0 and 1 are the presentation types stored in the settings.
  browserPresentationPopUpMenu_ = popUp(Rect(kFieldX + 160, 84, 130, 26), "Presentation");
  browserPresentationPopUpMenu_->addItemWithTitle("in a New Tab");
  browserPresentationPopUpMenu_->addItemWithTitle("in a New Window");
  content.addSubview(browserPresentationPopUpMenu_);

  std::weak_ptr<WebPageUtilityWindowController> weak = weak_from_this();
  // Turns a member function into a button action that holds the controller weakly. Pressing a
  // button after the controller is gone does nothing.
  auto act = [weak](void (WebPageUtilityWindowController::*action)()) {
    return [weak, action](const std::shared_ptr<platform::Button>&) {
      if (auto self = weak.lock()) ((*self).*action)();
    };
  };
  invokeAutoTypeCheckBox_ = platform::CheckBox::checkBoxWithTitle(
      "Then Auto Type:", Rect(20, 128, 128, 18),
      act(&WebPageUtilityWindowController::invokeAutoTypeToggled));
  content.addSubview(invokeAutoTypeCheckBox_);
  invokeAutoTypePopUpMenu_ = popUp(Rect(kFieldX, 124, kFieldWidth, 26), "Auto Type");
  content.addSubview(invokeAutoTypePopUpMenu_);
  autoTypeInvocationMethodPrompt_ = label(Rect(20, 164, 120, 17), "Invoke Auto Type:");
  content.addSubview(autoTypeInvocationMethodPrompt_);
  autoTypeInvocationMethodPopUpMenu_ = popUp(Rect(kFieldX, 160, 150, 26), "Invocation");
  content.addSubview(autoTypeInvocationMethodPopUpMenu_);

  // 300 - 20 - 28 = 252: the buttons sit 20 from the bottom edge.
  const double buttonsY = kWebPageUtilityHeight - 20 - 28;
  // Cancel spans x 260 to 344, then a 12 gap, then OK from 356 to 440, so OK ends at the right
  // margin.
  cancelButton_ = platform::PushButton::buttonWithTitle(
      "Cancel", Rect(kWebPageUtilityWidth - 200, buttonsY, 84, 28),
      act(&WebPageUtilityWindowController::cancelButtonPressed));
  okButton_ =
      platform::PushButton::buttonWithTitle("OK", Rect(kWebPageUtilityWidth - 104, buttonsY, 84, 28),
                                            act(&WebPageUtilityWindowController::okButtonPressed));
  content.addSubview(cancelButton_);
  content.addSubview(okButton_);
}

void WebPageUtilityWindowController::setup() {
  // Filling twice would reset the controls' current values from `settings_`.
  if (setupComplete_) return;
  setupComplete_ = true;
  webAddressTextField_->setStringValue(settings_.address.value_or(std::string()));
  itemNameTextField_->setStringValue(settings_.name.value_or(std::string()));

  const bool hasBrowsers = !browserInformations_.empty();
  // With no browser found, the browser controls are hidden and OK keeps the item's browser
  // identifier.
  bestBrowserPopUpMenu_->setHidden(!hasBrowsers);
  bestBrowserTextField_->setHidden(!hasBrowsers);
  browserPresentationPopUpMenu_->setHidden(!hasBrowsers);
  if (hasBrowsers) {
    bestBrowserPopUpMenu_->removeAllItems();
    std::optional<std::string> itemsBrowserName;
    auto& workspace = platform::Workspace::shared();
    for (std::size_t i = 0; i < browserInformations_.size(); ++i) {
      const auto& browser = browserInformations_[i];
      auto entry = bestBrowserPopUpMenu_->addItemWithTitle(browser.name);
      // The tag is the entry's position in `browserInformations_`; OK reads it back with
      // `selectedTag`.
      entry->setTag(static_cast<long>(i));
      if (auto path = workspace.absolutePathForAppBundleWithIdentifier(browser.bundleIdentifier))
        entry->setImage(ImageManager::scaleImage(workspace.iconForFile(*path), {16, 16}, 1));
      // Matching is by bundle identifier, not by name, so two browsers sharing a name still
      // resolve to the item's own.
      if (settings_.browserIdentifier == browser.bundleIdentifier) itemsBrowserName = browser.name;
    }
    std::string wanted = itemsBrowserName.value_or(std::string());
    // The browser is chosen in this order: the item's own browser, then the name last remembered
    // by OK, then the default name. If no entry has that title, the first entry is selected.
    if (wanted.empty())
      wanted = platform::UserDefaults::standard()
                   .stringForKey(WebPageUtilityWindowControllerBrowserName)
                   .value_or(kDefaultBrowserName);
    if (!bestBrowserPopUpMenu_->selectItemWithTitle(wanted)) bestBrowserPopUpMenu_->selectItemAtIndex(0);
    // The stored presentation type is used directly as the position in the pop-up.
    browserPresentationPopUpMenu_->selectItemAtIndex(settings_.presentationType);
  }

  autoTypeInvocationMethodPopUpMenu_->removeAllItems();
  autoTypeInvocationMethodPopUpMenu_->addItemWithTitle("Automatically");
  autoTypeInvocationMethodPopUpMenu_->addItemWithTitle("Manually");
  // Any nonzero method shows as "Manually", and OK writes it back as 1.
  autoTypeInvocationMethodPopUpMenu_->selectItemAtIndex(settings_.invocationMethod != 0 ? 1 : 0);

  // With no auto type items, all four auto type controls are hidden, and the check box is forced
  // off so OK saves it off.
  const bool hasAutoTypes = !autoTypeItems_.empty();
  invokeAutoTypeCheckBox_->setHidden(!hasAutoTypes);
  invokeAutoTypePopUpMenu_->setHidden(!hasAutoTypes);
  autoTypeInvocationMethodPopUpMenu_->setHidden(!hasAutoTypes);
  autoTypeInvocationMethodPrompt_->setHidden(!hasAutoTypes);
  if (hasAutoTypes) {
    invokeAutoTypeCheckBox_->setState(settings_.invokeAutoType ? platform::kCellStateOn
                                                               : platform::kCellStateOff);
    invokeAutoTypePopUpMenu_->removeAllItems();
    for (const auto& item : autoTypeItems_)
      invokeAutoTypePopUpMenu_->addItemWithTitle(item->name().value_or(std::string()));
    // By position: new auto types share their name until renamed, and OK
    // reads the position back.
    for (std::size_t i = 0; i < autoTypeItems_.size(); ++i)
      if (settings_.autoTypeID == autoTypeItems_[i]->uniqueID()) {
        invokeAutoTypePopUpMenu_->selectItemAtIndex(static_cast<long>(i));
        break;
      }
    // Both pop-ups follow the check box, as `invokeAutoTypeToggled` keeps them doing when it is
    // clicked.
    invokeAutoTypePopUpMenu_->setEnabled(settings_.invokeAutoType);
    autoTypeInvocationMethodPopUpMenu_->setEnabled(settings_.invokeAutoType);
  } else {
    // Turned off because `okButtonPressed` saves the check box state as `invokeAutoType`.
    invokeAutoTypeCheckBox_->setState(platform::kCellStateOff);
  }
}

void WebPageUtilityWindowController::runModal() {
  auto self = shared_from_this();  // the completion may drop the caller's last reference
  auto shown = window();  // makes the controls on first use
  // The address field is passed along with the window.
  runDialog(shown, webAddressTextField_);
}

void WebPageUtilityWindowController::dismiss() {
  // Ends the modal run started by `runModal`.
  endDialog(window_, 0);
}

void WebPageUtilityWindowController::invokeAutoTypeToggled() {
  const bool on = invokeAutoTypeCheckBox_->isOn();
  autoTypeInvocationMethodPopUpMenu_->setEnabled(on);
  invokeAutoTypePopUpMenu_->setEnabled(on);
}

void WebPageUtilityWindowController::keyDown(const platform::Event& event) {
  // Return and keypad Enter act as OK, and Escape acts as Cancel.
  switch (event.keyCode) {
    case platform::kVK_Return:
    case platform::kVK_ANSI_KeypadEnter:
      okButtonPressed();
      break;
    case platform::kVK_Escape:
      cancelButtonPressed();
      break;
    default:
      break;  // dropped
  }
}

void WebPageUtilityWindowController::okButtonPressed() {
  // Makes sure the controls exist, since OK can be reached from `keyDown`.
  window();
  // Blanks around an address are no part of it.
  const std::string address = withoutSurroundingSpaces(webAddressTextField_->stringValue());
  // The name is taken as typed; only the address is trimmed.
  const std::string name = itemNameTextField_->stringValue();
  std::shared_ptr<Item> autoType;
  // Checks that the selected position lies inside `autoTypeItems_`. With no selection, or no
  // items, the auto type is left null.
  if (!autoTypeItems_.empty()) {
    const long index = invokeAutoTypePopUpMenu_->indexOfSelectedItem();
    if (index >= 0 && static_cast<std::size_t>(index) < autoTypeItems_.size())
      autoType = autoTypeItems_[static_cast<std::size_t>(index)];
  }
  // On failure the message is shown and the dialog stays open with its values; the completion is
  // not called.
  if (!isWebAddressGiven(address) || name.empty()) {
    if (quorvant) quorvant->displayMessage("Please enter both a name and a web address", "Hmm....");
    return;
  }
  // Starts from the original settings, so fields this dialog does not edit pass through unchanged.
  WebPageItemSettings edited = settings_;
  edited.address = address;
  edited.name = name;
  edited.invokeAutoType = invokeAutoTypeCheckBox_->isOn();
  // What the pop-up shows, whether or not the user touched it.
  edited.autoTypeID = autoType ? std::optional(autoType->uniqueID()) : std::nullopt;
  // Anything other than "Automatically" (position 0) is stored as 1.
  edited.invocationMethod = autoTypeInvocationMethodPopUpMenu_->indexOfSelectedItem() != 0 ? 1 : 0;
  edited.presentationType =
      static_cast<std::int32_t>(browserPresentationPopUpMenu_->indexOfSelectedItem());
  // The dialog is closed before the completion runs; `runModal` keeps the controller alive through
  // it.
  dismiss();
  // Only a visible browser pop-up is read. Without browsers, `edited` keeps the item's old browser
  // identifier.
  if (!bestBrowserPopUpMenu_->isHidden()) {
    const long tag = bestBrowserPopUpMenu_->selectedTag();
    if (tag >= 0 && static_cast<std::size_t>(tag) < browserInformations_.size()) {
      const auto& browser = browserInformations_[static_cast<std::size_t>(tag)];
      // The name is remembered only when the browser changes, so it becomes the starting choice
      // for items without their own.
      if (browser.bundleIdentifier != settings_.browserIdentifier)
        platform::UserDefaults::standard().setString(browser.name,
                                                     WebPageUtilityWindowControllerBrowserName);
      edited.browserIdentifier = browser.bundleIdentifier;
    }
  }
  // Receives the edited copy; `settings_` itself is not changed.
  if (completionBlock_) completionBlock_(edited);
}
