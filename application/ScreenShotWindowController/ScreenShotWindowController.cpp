/*
 * Runs a modal dialog that edits a copy of a ScreenShotConfiguration and returns it through a
 * completion or reports a cancellation. runForConfiguration makes the controller and calls
 * runModal; the first window() call builds the controls in loadWindow, then windowDidLoad fills
 * them from the copy and shows the window. Control actions hold the controller weakly;
 * okButtonPressed reads every control back, validates, stores the chosen viewer and ends the
 * dialog. The ended_ flag and the exchanged callbacks make sure that only one of completion or
 * cancellation fires, at most once.
 */
#include "ScreenShotWindowController/ScreenShotWindowController.h"

#include <algorithm>
#include <utility>

#include "Item/Custom/ScreenShotItem.h"
#include "Quorvant/Quorvant.h"
#include "platform/Application.h"
#include "platform/FileURL.h"
#include "platform/KeyCodes.h"
#include "platform/UserDefaults.h"
#include "platform/Workspace.h"

using platform::Rect;

namespace {

// Content size of the dialog; the row of buttons is placed from the height.
constexpr double kWindowWidth = 440;
constexpr double kWindowHeight = 390;
const std::string kSaveToFolderTitle = "Save to Folder";

// The content types whose handlers are offered as viewers, then the type of
// the program's own logo (a PNG) for the applications that open it.
const char* const kViewerContentTypes[] = {"public.jpeg", "public.jpg",  "public.png",
                                           "public.tif",  "public.tiff", "public.image"};
const std::string kLogoContentType = "public.png";

// Makes static text: no bezel, no background, neither editable nor selectable.
std::shared_ptr<platform::TextField> label(const std::string& text, Rect frame) {
  auto field = std::make_shared<platform::TextField>(frame);
  field->setBezeled(false);
  field->setDrawsBackground(false);
  field->setEditable(false);
  field->setSelectable(false);
  field->setStringValue(text);
  return field;
}

// "/Users/a/Shots" gives "Shots", a path without a slash is returned whole, and "/a/" gives "".
std::string lastComponent(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

// Position is the pop-up index: windowDidLoad adds titles in this order and okButtonPressed maps
// the selected index back, so titles and values must stay paired.
const std::vector<std::pair<std::string, std::int32_t>>& ScreenShotWindowController::methodEntries() {
  static const std::vector<std::pair<std::string, std::int32_t>> entries = {
      {"Screen", kScreenShotMethodScreen},
      {"Screen After Delay", kScreenShotMethodScreenDelayed},
      {"Selection", kScreenShotMethodSelection},
      {"Selection After Delay", kScreenShotMethodSelectionDelayed},
      {"Front Window", kScreenShotMethodFrontWindow},
      {"Selected Window", kScreenShotMethodSelectedWindow},
      {"Selected Window After Delay", kScreenShotMethodSelectedWindowDelayed},
      {"Ask Me", kScreenShotMethodAskMe},
  };
  return entries;
}

// Position is the output format: windowDidLoad selects index outputFormat() and okButtonPressed
// stores the selected index, so "JPEG" is 0 and "BMP" is 4.
const std::vector<std::string>& ScreenShotWindowController::formatTitles() {
  static const std::vector<std::string> titles = {"JPEG", "PNG", "TIFF", "PDF", "BMP"};
  return titles;
}

std::shared_ptr<ScreenShotWindowController>
ScreenShotWindowController::initWithScreenShotConfiguration(
    const ScreenShotConfiguration& configuration, Cancellation cancellation,
    Completion completion) {
  return std::make_shared<ScreenShotWindowController>(configuration, std::move(cancellation),
                                                      std::move(completion));
}

void ScreenShotWindowController::runForConfiguration(
    const std::shared_ptr<ScreenShotConfiguration>& configuration, Cancellation cancellation,
    Completion completion) {
  // A null configuration runs nothing, and neither callback is called.
  if (!configuration) return;
  initWithScreenShotConfiguration(*configuration, std::move(cancellation), std::move(completion))
      ->runModal();
}

ScreenShotWindowController::ScreenShotWindowController(const ScreenShotConfiguration& configuration,
                                                       Cancellation cancellation,
                                                       Completion completion)
    : configuration_(configuration.copy()),
      cancellation_(std::move(cancellation)),
      completion_(std::move(completion)) {
  buildViewerList();
  const auto& viewer = configuration_->preferredViewerBundleIdentifier();
  // A missing or empty preferred viewer becomes the Preview identifier.
  if (!viewer || viewer->empty())
    configuration_->setPreferredViewerBundleIdentifier(kPreviewBundleIdentifier);
}

ScreenShotWindowController::~ScreenShotWindowController() {
  // Hides the window if it was ever built.
  if (window_) window_->orderOut();
}

// Collects the applications opening each image type, then those opening PNG (skipping empty
// identifiers); an identifier already in viewers_ or one that ScreenShotItem cannot resolve is
// dropped, so each bundle appears once.
void ScreenShotWindowController::buildViewerList() {
  auto& workspace = platform::Workspace::shared();
  std::vector<std::string> candidates;
  for (const char* type : kViewerContentTypes)
    for (const auto& identifier : workspace.applicationIdentifiersOpening(type))
      candidates.push_back(identifier);
  for (const auto& identifier : workspace.applicationIdentifiersOpening(kLogoContentType))
    if (!identifier.empty()) candidates.push_back(identifier);
  for (const auto& identifier : candidates) {
    if (viewerWithBundleIdentifier(identifier)) continue;
    if (auto viewer = ScreenShotItem::viewerWithBundleIdentifier(identifier))
      viewers_.push_back(*viewer);
  }
  // Sorted by name; the stable sort keeps discovery order among equal names.
  std::stable_sort(viewers_.begin(), viewers_.end(),
                   [](const auto& a, const auto& b) { return a.name < b.name; });
}

// Linear search that returns a copy of the first match.
std::optional<ScreenShotViewer> ScreenShotWindowController::viewerWithBundleIdentifier(
    const std::string& identifier) const {
  for (const auto& viewer : viewers_)
    if (viewer.bundleIdentifier == identifier) return viewer;
  return std::nullopt;
}

std::shared_ptr<platform::Window> ScreenShotWindowController::window() {
  // The first call builds and fills the controls and shows the window; every action calls window()
  // first so the control pointers exist.
  if (!window_) {
    loadWindow();
    windowDidLoad();
  }
  return window_;
}

// The layout an interface file would hold.
void ScreenShotWindowController::loadWindow() {
  // Built here rather than in the constructor because weak_from_this is empty until make_shared
  // has finished.
  contentView_ =
      std::make_shared<ContentView>(Rect(0, 0, kWindowWidth, kWindowHeight), weak_from_this());
  window_ = makeDialogWindow("Screen Shot", contentView_);
  std::weak_ptr<ScreenShotWindowController> weak = weak_from_this();
  // Turns a member function into a button handler holding the controller weakly, so controls never
  // keep it alive and presses after its destruction do nothing.
  auto act = [weak](void (ScreenShotWindowController::*action)()) {
    return [weak, action](const std::shared_ptr<platform::Button>&) {
      if (auto self = weak.lock()) ((*self).*action)();
    };
  };
  auto add = [this](const std::shared_ptr<platform::View>& view) { contentView_->addSubview(view); };

  add(label("Screen Shot Name:", Rect(20, 22, 130, 17)));
  nameField_ = std::make_shared<platform::TextField>(Rect(154, 20, 266, 22));
  nameField_->setAccessibilityLabel("Screen Shot Name");
  add(nameField_);
  add(label("Method:", Rect(20, 56, 130, 17)));
  methodPopUp_ = std::make_shared<platform::PopUpButton>(Rect(154, 52, 266, 26));
  methodPopUp_->setAccessibilityLabel("Method");
  add(methodPopUp_);
  add(label("Format:", Rect(20, 90, 130, 17)));
  formatPopUp_ = std::make_shared<platform::PopUpButton>(Rect(154, 86, 266, 26));
  formatPopUp_->setAccessibilityLabel("Format");
  add(formatPopUp_);

  add(label("Destinations:", Rect(20, 126, 400, 17)));
  clipboardBox_ = platform::CheckBox::checkBoxWithTitle("Copy to Clipboard", Rect(36, 148, 384, 20));
  desktopBox_ = platform::CheckBox::checkBoxWithTitle("Save to Desktop", Rect(36, 172, 384, 20));
  // Only the folder box reacts at once; the other boxes are read when OK is pressed.
  folderBox_ = platform::CheckBox::checkBoxWithTitle(
      kSaveToFolderTitle, Rect(36, 196, 280, 20),
      act(&ScreenShotWindowController::saveToFolderButtonPressed));
  chooseFolderButton_ = platform::PushButton::buttonWithTitle(
      "Choose...", Rect(320, 192, 100, 28),
      act(&ScreenShotWindowController::chooseFolderButtonPressed));
  emailBox_ = platform::CheckBox::checkBoxWithTitle("Place in New Email", Rect(36, 220, 384, 20));
  viewerBox_ = platform::CheckBox::checkBoxWithTitle("Show in", Rect(36, 244, 110, 20));
  viewerPopUp_ = std::make_shared<platform::PopUpButton>(Rect(154, 240, 266, 26));
  viewerPopUp_->setAccessibilityLabel("Viewer");
  // Choosing a viewer ticks the "Show in" box.
  viewerPopUp_->setAction(act(&ScreenShotWindowController::preferredViewerButtonPressed));
  hideIconsBox_ = platform::CheckBox::checkBoxWithTitle("Hide Desktop Icons During Capture",
                                                        Rect(20, 284, 400, 20));
  for (const auto& view : std::vector<std::shared_ptr<platform::View>>{
           clipboardBox_, desktopBox_, folderBox_, chooseFolderButton_, emailBox_, viewerBox_,
           viewerPopUp_, hideIconsBox_})
    add(view);

  // 390 − 20 − 28 = 342: a 28-high row of buttons 20 from the edge.
  const double buttonsY = kWindowHeight - 20 - 28;
  helpButton_ = platform::PushButton::buttonWithTitle(
      "Help", Rect(20, buttonsY, 84, 28), act(&ScreenShotWindowController::helpButtonPressed));
  cancelButton_ = platform::PushButton::buttonWithTitle(
      "Cancel", Rect(kWindowWidth - 200, buttonsY, 84, 28),
      act(&ScreenShotWindowController::cancelButtonPressed));
  okButton_ = platform::PushButton::buttonWithTitle(
      "OK", Rect(kWindowWidth - 104, buttonsY, 84, 28),
      act(&ScreenShotWindowController::okButtonPressed));
  // Return triggers OK.
  okButton_->setKeyEquivalent("\r");
  add(helpButton_);
  add(cancelButton_);
  add(okButton_);
}

void ScreenShotWindowController::windowDidLoad() {
  // An empty base name leaves the field blank.
  if (!configuration_->baseFileName().empty()) {
    nameField_->setStringValue(configuration_->baseFileName());
    nameField_->selectText();
  }
  methodPopUp_->removeAllItems();
  const auto& methods = methodEntries();
  for (std::size_t i = 0; i < methods.size(); ++i) {
    methodPopUp_->addItemWithTitle(methods[i].first);
    // If no entry matches the method, the pop-up keeps its own default selection.
    if (methods[i].second == configuration_->method())
      methodPopUp_->selectItemAtIndex(static_cast<long>(i));
  }
  formatPopUp_->removeAllItems();
  for (const auto& title : formatTitles()) formatPopUp_->addItemWithTitle(title);
  // outputFormat is used directly as the index into formatTitles.
  formatPopUp_->selectItemAtIndex(configuration_->outputFormat());

  viewerPopUp_->removeAllItems();
  auto& workspace = platform::Workspace::shared();
  for (const auto& viewer : viewers_) {
    auto entry = viewerPopUp_->addItemWithTitle(viewer.name);
    if (auto icon = workspace.iconForFile(viewer.filePath))
      entry->setImage(icon->scaledToSize(platform::Size{16, 16}));
  }
  // Falls back to the stored default viewer, then to Preview; if that is not in the list either,
  // no viewer is selected explicitly.
  std::string identifier = configuration_->preferredViewerBundleIdentifier().value_or("");
  if (!viewerWithBundleIdentifier(identifier))
    identifier = platform::UserDefaults::standard()
                     .stringForKey(ScreenShotPreferredViewerBundleIdentifierKey)
                     .value_or(kPreviewBundleIdentifier);
  if (auto viewer = viewerWithBundleIdentifier(identifier))
    viewerPopUp_->selectItemWithTitle(viewer->name);

  const std::int32_t destinations = configuration_->destinations();
  // Each destination bit sets its own box.
  clipboardBox_->setState(destinations & kScreenShotDestinationClipboard ? 1 : 0);
  desktopBox_->setState(destinations & kScreenShotDestinationDesktop ? 1 : 0);
  emailBox_->setState(destinations & kScreenShotDestinationEmail ? 1 : 0);
  viewerBox_->setState(destinations & kScreenShotDestinationViewer ? 1 : 0);
  hideIconsBox_->setState(configuration_->hideDesktopIcons() ? 1 : 0);
  // With a folder destination the box title names the folder and Choose is shown; otherwise the
  // plain title is restored and Choose is hidden.
  if (destinations & kScreenShotDestinationFolder) {
    maintainSaveToFolderButtonName();
    folderBox_->setState(1);
    chooseFolderButton_->setHidden(false);
  } else {
    folderBox_->setState(0);
    folderBox_->setTitle(kSaveToFolderTitle);
    chooseFolderButton_->setHidden(true);
  }
  window_->makeKeyAndOrderFront();
}

void ScreenShotWindowController::runModal() {
  auto self = shared_from_this();  // an action may drop the caller's last reference
  auto shown = window();  // makes the controls on first use
  runDialog(shown, nameField_);
}

void ScreenShotWindowController::dismiss() {
  // The stop response ends the modal run.
  endDialog(window_, platform::kModalResponseStop);
}

void ScreenShotWindowController::cancelWithQuorvantDismissal(bool dismissal) {
  // Ignored once the dialog has ended, whether by OK or an earlier cancel.
  if (ended_) return;
  ended_ = true;
  dismiss();
  // The flag is passed on to the cancellation; the help button passes true.
  if (auto cancellation = std::exchange(cancellation_, nullptr)) cancellation(dismissal);
}

// Reports whether a non-empty folder is set afterwards, so a cancelled panel still returns true
// when a folder was already chosen; without quorvant only the existing folder counts.
bool ScreenShotWindowController::chooseSaveFolder() {
  if (quorvant)
    if (auto chosen = quorvant->runOpenPanelWithAllowFiles(false, true, std::nullopt, std::nullopt);
        chosen && !chosen->empty())
      if (auto path = platform::pathOfFileURL(chosen->front()))
        configuration_->setFolderPath(*path);
  const auto& folder = configuration_->folderPath();
  return folder && !folder->empty();
}

void ScreenShotWindowController::maintainSaveToFolderButtonName() {
  // Ensures folderBox_ exists; inside windowDidLoad window_ is already set, so this does not
  // rebuild.
  window();
  // "/Users/a/Shots" gives "Save to Folder: Shots".
  folderBox_->setTitle(platform::format(
      "Save to Folder: %@", lastComponent(configuration_->folderPath().value_or(""))));
}

void ScreenShotWindowController::saveToFolderButtonPressed() {
  window();
  // Turning the box on uses the existing folder or asks for one; when none results, the box is
  // switched back off and the folder bit stays clear.
  if (folderBox_->isOn()) {
    const auto& folder = configuration_->folderPath();
    if ((folder && !folder->empty()) || chooseSaveFolder()) {
      configuration_->setDestinations(configuration_->destinations() |
                                      kScreenShotDestinationFolder);
      maintainSaveToFolderButtonName();
      chooseFolderButton_->setHidden(false);
    } else {
      folderBox_->setState(0);
    }
    return;
  }
  // Turning it off clears only the folder bit and restores the plain title.
  configuration_->setDestinations(configuration_->destinations() & ~kScreenShotDestinationFolder);
  folderBox_->setTitle(kSaveToFolderTitle);
  chooseFolderButton_->setHidden(true);
}

void ScreenShotWindowController::chooseFolderButtonPressed() {
  chooseSaveFolder();
  // The title is refreshed even when the panel was cancelled.
  maintainSaveToFolderButtonName();
}

void ScreenShotWindowController::preferredViewerButtonPressed() {
  window();
  viewerBox_->setState(1);
}

void ScreenShotWindowController::okButtonPressed() {
  window();
  if (ended_) return;
  // Destinations are rebuilt from the five boxes, replacing the previous bits.
  std::int32_t destinations = 0;
  if (clipboardBox_->isOn()) destinations |= kScreenShotDestinationClipboard;
  if (desktopBox_->isOn()) destinations |= kScreenShotDestinationDesktop;
  if (emailBox_->isOn()) destinations |= kScreenShotDestinationEmail;
  if (viewerBox_->isOn()) destinations |= kScreenShotDestinationViewer;
  if (folderBox_->isOn()) destinations |= kScreenShotDestinationFolder;
  // The configuration is written before validation, so a refused OK leaves it changed and the
  // dialog open; the next OK reads the controls again.
  configuration_->setDestinations(destinations);
  configuration_->setHideDesktopIcons(hideIconsBox_->isOn());
  configuration_->setBaseFileName(nameField_->stringValue());
  const long methodIndex = methodPopUp_->indexOfSelectedItem();
  // An out-of-range index, such as -1 with no selection, keeps the current method.
  if (methodIndex >= 0 && methodIndex < static_cast<long>(methodEntries().size()))
    configuration_->setMethod(methodEntries()[methodIndex].second);
  if (const long format = formatPopUp_->indexOfSelectedItem(); format >= 0)
    configuration_->setOutputFormat(static_cast<std::int32_t>(format));

  // Each refusal shows a message and returns without ending the dialog.
  auto refuse = [](const std::string& message, const std::string& title) {
    if (quorvant) quorvant->displayMessage(message, title);
  };
  const auto& folder = configuration_->folderPath();
  if (configuration_->baseFileName().empty())
    return refuse("Please provide a Screen Shot name.", "Name Required");
  if ((destinations & kScreenShotDestinationFolder) && (!folder || folder->empty()))
    return refuse("Please choose a folder for the saved Screen Shot.", "Folder Selection Required");
  if (destinations == 0)
    return refuse("Please specify at least on destination for the Screen Shot.",
                  "Destination Required");
  // Front-window capture needs accessibility access; the user may open the settings, and the
  // dialog stays open either way.
  if (configuration_->method() == kScreenShotMethodFrontWindow && quorvant &&
      !quorvant->hasAccessibilityAccess()) {
    const bool old = quorvant->isMountainLionOrEarlier();
    const std::string message =
        old ? "Capturing the Current Window requires that you enable access to assistive devices "
              "in the Accessibility System Preferences."
            : "Capturing the Current Window requires that you grant Quorvant accessibility "
              "access in the System Preferences.";
    if (quorvant->getConfirmationWithTitle("Access Required", message,
                                           old ? "Open Accessibility" : "Open System Preferences"))
      quorvant->openAccessibilitySettingsWithOption(1);
    return;
  }
  const std::string shown = viewerPopUp_->titleOfSelectedItem();
  std::optional<ScreenShotViewer> chosen;
  // Matches by title and does not stop early, so the last viewer with that name wins.
  for (const auto& viewer : viewers_)
    if (viewer.name == shown) chosen = viewer;
  if (chosen) {
    // Stored in user defaults so that windowDidLoad falls back to it next time.
    platform::UserDefaults::standard().setString(chosen->bundleIdentifier,
                                                 ScreenShotPreferredViewerBundleIdentifierKey);
    configuration_->setPreferredViewerBundleIdentifier(chosen->bundleIdentifier);
  }
  // Set before dismissal and completion so that repeated presses are ignored.
  ended_ = true;
  dismiss();
  if (auto completion = std::exchange(completion_, nullptr)) completion(configuration_);
}

void ScreenShotWindowController::helpButtonPressed() {
  if (!quorvant) return;
  // Declining leaves the dialog open; accepting cancels with dismissal and then opens the help
  // address.
  if (!quorvant->getConfirmationWithTitle(
          "Open Screen Shot Help?",
          "Would you like to abort editing this Screen Shot and open the Screen Shot Help Page?",
          "Open Help"))
    return;
  cancelWithQuorvantDismissal(true);
  (void)platform::Workspace::shared().openURL(kHelpAddress);
}

void ScreenShotWindowController::keyDown(const platform::Event& event) {
  // Return and keypad Enter act as OK; Escape goes to cancelButtonPressed; other keys are ignored.
  switch (event.keyCode) {
    case platform::kVK_Return:
    case platform::kVK_ANSI_KeypadEnter:
      okButtonPressed();
      break;
    case platform::kVK_Escape:
      cancelButtonPressed();
      break;
    default:
      break;
  }
}
