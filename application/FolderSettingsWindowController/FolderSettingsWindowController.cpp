/*
 * Builds and runs a modal dialog for one folder's settings: a "Menu" tab for the folder's menu
 * sections and sorting, and a "Clean Up" tab for moving old items, which shows a single delete
 * option instead when the folder is the Trash. The controller edits a private copy of the
 * settings. loadWindow creates every control, windowDidLoad fills the pop-ups and then selects the
 * copy's values, and updateSettings reads the controls back into the copy. Pop-up items carry the
 * stored numbers as tags, so selecting and reading go by value, not by position. OK hands the copy
 * to the completion once, and Cancel drops the completion.
 */
#include "FolderSettingsWindowController/FolderSettingsWindowController.h"

#include <utility>

#include "FolderManager/FolderManager.h"
#include "Quorvant/Quorvant.h"
#include "platform/Application.h"
#include "platform/KeyCodes.h"
#include "platform/TextField.h"

using platform::Rect;

namespace {

// The content view's size; the button row is placed from the height.
constexpr double kWindowWidth = 560;
constexpr double kWindowHeight = 430;
constexpr double kPopUpHeight = 24;
constexpr double kCheckBoxHeight = 18;

// The ages offered for clean-up, in minutes; 0 stands for a separator line.
constexpr std::pair<const char*, long> kAges[] = {
    {"1 Minute", 1},    {"5 Minutes", 5},    {"15 Minutes", 15},   {"30 Minutes", 30},
    {nullptr, 0},       {"1 Hour", 60},      {"2 Hours", 120},     {"5 Hours", 300},
    {"8 Hours", 480},   {"12 Hours", 720},   {nullptr, 0},         {"1 Day", 1440},
    {"2 Days", 2880},   {"3 Days", 4320},    {"5 Days", 7200},     {nullptr, 0},
    {"1 Week", 10080},  {"2 Weeks", 20160},  {"3 Weeks", 30240},   {nullptr, 0},
    {"1 Month", 43200}, {"2 Months", 86400}, {"3 Months", 129600}, {"6 Months", 259200},
    {nullptr, 0},       {"1 Year", 518400},
};

// A container laid out from its top left.
class FlippedView : public platform::View {
 public:
  using View::View;
  // Child frames count y downward from the top, so a control at y 16 sits above one at y 40.
  bool isFlipped() const override { return true; }
};

// A borderless, non-editable, non-selectable text field in the 13-point system font, bold on
// request; it is returned so a caller can restyle it, as the Trash note does.
std::shared_ptr<platform::TextField> addLabel(platform::View& container, const std::string& text,
                                              Rect frame, int alignment, bool bold = false) {
  auto label = std::make_shared<platform::TextField>(frame);
  label->setBezeled(false);
  label->setDrawsBackground(false);
  label->setEditable(false);
  label->setSelectable(false);
  label->setAlignment(alignment);
  label->setFont(bold ? platform::Font::boldSystemFontOfSize(13)
                      : platform::Font::systemFontOfSize(13));
  label->setStringValue(text);
  container.addSubview(label);
  return label;
}

// A label left of a pop-up, its text on the pop-up's middle line.
std::shared_ptr<platform::PopUpButton> addPopUp(platform::View& container, const std::string& title,
                                                const std::string& accessibilityLabel, double x,
                                                double y, double labelWidth, double width) {
  // The pop-up starts labelWidth + 8 to the right of x; for example, x 44 with labelWidth 90 puts
  // it at 142.
  addLabel(container, title, Rect(x, y + 4, labelWidth, 17), platform::kTextAlignmentRight);
  auto popUp =
      std::make_shared<platform::PopUpButton>(Rect(x + labelWidth + 8, y, width, kPopUpHeight));
  popUp->setAccessibilityLabel(accessibilityLabel);
  container.addSubview(popUp);
  return popUp;
}

std::shared_ptr<platform::CheckBox> addCheckBox(platform::View& container, const std::string& title,
                                                const std::string& accessibilityLabel, double x,
                                                double y, double width) {
  // Every check box shares the height kCheckBoxHeight and gets its accessibility label here.
  auto box = platform::CheckBox::checkBoxWithTitle(title, Rect(x, y, width, kCheckBoxHeight));
  box->setAccessibilityLabel(accessibilityLabel);
  container.addSubview(box);
  return box;
}

// Maps a stored flag to the check box state that windowDidLoad sets.
int stateOf(bool on) {
  return on ? platform::kCellStateOn : platform::kCellStateOff;
}

// Trailing slashes are trimmed before the last component is taken: "/a/Docs/" gives "Docs", "/"
// and "///" give "/", a name without a slash is returned whole, and an empty path stays empty. The
// Trash is always called "Trash", whatever its path.
std::string folderName(const std::string& path, bool isTrash) {
  if (isTrash) return "Trash";
  std::string name = path;
  while (name.size() > 1 && name.back() == '/') name.pop_back();
  const auto slash = name.rfind('/');
  return slash == std::string::npos || name.size() == 1 ? name : name.substr(slash + 1);
}

}  // namespace

// The controller is built through make_shared before loadWindow and windowDidLoad run, because
// those call weak_from_this and shared_from_this, which need an owning shared_ptr to already
// exist.
std::shared_ptr<FolderSettingsWindowController>
FolderSettingsWindowController::initWithFolderSettings(const FolderSettings& settings,
                                                       const std::string& forFolderAtPath,
                                                       int folderIdentifier,
                                                       Completion completion) {
  auto controller = std::make_shared<FolderSettingsWindowController>(
      settings, forFolderAtPath, folderIdentifier, std::move(completion));
  controller->loadWindow();
  controller->windowDidLoad();
  return controller;
}

// Works on a copy, so the caller's record stays untouched until the completion hands the edited
// one back. An identifier matching neither constant, such as 0, marks a plain folder.
FolderSettingsWindowController::FolderSettingsWindowController(const FolderSettings& settings,
                                                               std::string folderPath,
                                                               int folderIdentifier,
                                                               Completion completion)
    : folderSettings_(settings.copy()),
      folderPath_(std::move(folderPath)),
      completionBlock_(std::move(completion)),
      isDesktopFolder_(folderIdentifier == kDesktopFolderIdentifier),
      isTrashFolder_(folderIdentifier == kTrashFolderIdentifier) {}

FolderSettingsWindowController::~FolderSettingsWindowController() {
  // Takes the window off screen when the last owner lets the controller go.
  if (window_) window_->orderOut();
}

void FolderSettingsWindowController::loadWindow() {
  // The content view gets a weak reference to the controller, so the view does not keep it alive.
  contentView_ =
      std::make_shared<ContentView>(Rect(0, 0, kWindowWidth, kWindowHeight), weak_from_this());
  window_ = makeDialogWindow("Manage Contents of " + folderName(folderPath_, isTrashFolder_),
                             contentView_);

  // The tab view is inset 20 from the sides and 14 from the top; both tab pages use its content
  // rectangle.
  tabView_ = std::make_shared<platform::TabView>(Rect(20, 14, kWindowWidth - 40, 350));
  contentView_->addSubview(tabView_);
  const Rect inside = tabView_->contentRect();

  // Tab "Menu": the sections of the folder's menu and the sorting of its contents.
  auto menuTab = platform::TabViewItem::make("1");
  // The "Menu" page carries the identifier "1"; only the "Clean Up" identifier is ever checked.
  menuTab->setLabel("Menu");
  auto menuView = std::make_shared<FlippedView>(inside);
  menuTab->setView(menuView);
  addLabel(*menuView, "Show in the folder's menu:", Rect(24, 18, 400, 17),
           platform::kTextAlignmentLeft, true);
  includeRecentsSection_ =
      addCheckBox(*menuView, "Recent Items", "Include Recents Section", 44, 44, 300);
  includeRecentlyMovedSection_ =
      addCheckBox(*menuView, "Recently Moved Items", "Include Recently Moved Section", 44, 70, 300);
  includeAllContentsSection_ =
      addCheckBox(*menuView, "All Contents", "Include All Contents Section", 44, 96, 300);
  addLabel(*menuView, "Sort the contents:", Rect(24, 138, 400, 17), platform::kTextAlignmentLeft,
           true);
  sortContentsByPopUp_ = addPopUp(*menuView, "Sort by:", "Sort Contents By", 24, 164, 120, 210);
  orderContentsByPopUp_ = addPopUp(*menuView, "Order:", "Order Contents By", 24, 198, 120, 210);
  groupContentsByPopUp_ = addPopUp(*menuView, "Group:", "Group Contents By", 24, 232, 120, 210);
  tabView_->addTabViewItem(menuTab);

  // Tab "Clean Up": moving old items out, or for the Trash deleting them.
  auto cleanUpTab = platform::TabViewItem::make(kCleanUpTabIdentifier);
  cleanUpTab->setLabel("Clean Up");
  auto cleanUpView = std::make_shared<FlippedView>(inside);
  cleanUpTab->setView(cleanUpView);
  // Both containers use this same frame and overlap on the page; windowDidLoad hides one of them
  // depending on whether the folder is the Trash.
  const Rect whole(0, 0, inside.width(), inside.height());
  folderContainerView_ = std::make_shared<FlippedView>(whole);
  cleanUpView->addSubview(folderContainerView_);
  auto& folder = *folderContainerView_;
  // The files group occupies y 16 to 94 and the folders group y 112 to 190, laid out identically;
  // the exclusion and notify boxes sit below both.
  manageFiles_ =
      addCheckBox(folder, "Move old files out of this folder", "Manage Files", 24, 16, 400);
  filesThresholdPopUp_ = addPopUp(folder, "Older than:", "Files Threshold", 44, 40, 90, 130);
  filesCriterionPopUp_ = addPopUp(folder, "by:", "Files Criterion", 272, 40, 30, 180);
  filesDestinationPopUp_ = addPopUp(folder, "Move to:", "Files Destination", 44, 70, 90, 270);
  manageFodlers_ =
      addCheckBox(folder, "Move old subfolders out of this folder", "Manage Folders", 24, 112, 400);
  foldersThresholdPopUp_ = addPopUp(folder, "Older than:", "Folders Threshold", 44, 136, 90, 130);
  foldersCriterionPopUp_ = addPopUp(folder, "by:", "Folders Criterion", 272, 136, 30, 180);
  foldersDestinationPopUp_ = addPopUp(folder, "Move to:", "Folders Destination", 44, 166, 90, 270);
  excludeLabelledItems_ =
      addCheckBox(folder, "Never move items with a label", "Exclude Labelled Items", 24, 212, 400);
  excludeTaggedItems_ =
      addCheckBox(folder, "Never move items tagged \"Keep\"", "Exclude Tagged Items", 24, 238, 400);
  notifyWhenMovingButton_ =
      addCheckBox(folder, "Notify when moving items", "Notify When Moving", 24, 264, 400);

  // Shown only for the Trash in place of the folder controls; updateSettings turns its two
  // controls into the full set of clean-up values.
  trashContainerView_ = std::make_shared<FlippedView>(whole);
  cleanUpView->addSubview(trashContainerView_);
  auto& trash = *trashContainerView_;
  deleteItems_ = addCheckBox(trash, "Delete items that have been in the Trash for:", "Delete Items",
                             24, 22, 300);
  // Added without addPopUp, so it has no label of its own; the check box title beside it serves as
  // one.
  trashThresholdPopUp_ = std::make_shared<platform::PopUpButton>(Rect(330, 19, 140, kPopUpHeight));
  trashThresholdPopUp_->setAccessibilityLabel("Trash Threshold");
  trash.addSubview(trashThresholdPopUp_);
  auto note = addLabel(trash, "Deleted items are gone for good: they cannot be put back.",
                       Rect(44, 52, 420, 17), platform::kTextAlignmentLeft);
  note->setFont(platform::Font::systemFontOfSize(11));
  note->setTextColor({0.45, 0.45, 0.45, 1});
  tabView_->addTabViewItem(cleanUpTab);

  std::weak_ptr<FolderSettingsWindowController> weak = weak_from_this();
  // Wraps a member function as a button action that holds only a weak reference, so the buttons
  // never keep the controller alive; once it is gone, a press does nothing.
  auto act = [weak](void (FolderSettingsWindowController::*action)()) {
    return [weak, action](const std::shared_ptr<platform::Button>&) {
      if (auto self = weak.lock()) ((*self).*action)();
    };
  };
  // Only the sort pop-up acts as soon as it changes, because it decides the titles in the order
  // pop-up; every other control is read only when updateSettings runs.
  sortContentsByPopUp_->setAction(act(&FolderSettingsWindowController::contentsSortMethodChanged));
  // 430 - 20 - 28 = 382 leaves a 20-point margin below 28-point buttons.
  const double buttonsY = kWindowHeight - 20 - 28;
  moveItemsNowButton_ = platform::PushButton::buttonWithTitle(
      "Move Items Now", Rect(20, buttonsY, 140, 28),
      act(&FolderSettingsWindowController::moveItemsNowButtonPressed));
  // Cancel spans x 360 to 444 and OK x 456 to 540, leaving 20 at the right edge.
  cancelButton_ = platform::PushButton::buttonWithTitle(
      "Cancel", Rect(kWindowWidth - 200, buttonsY, 84, 28),
      act(&FolderSettingsWindowController::cancelButtonPressed));
  okButton_ =
      platform::PushButton::buttonWithTitle("OK", Rect(kWindowWidth - 104, buttonsY, 84, 28),
                                            act(&FolderSettingsWindowController::okButtonPressed));
  // Return presses OK through the button; keyDown handles Return and Escape as well.
  okButton_->setKeyEquivalent("\r");
  contentView_->addSubview(moveItemsNowButton_);
  contentView_->addSubview(cancelButton_);
  contentView_->addSubview(okButton_);
}

void FolderSettingsWindowController::windowDidLoad() {
  // With the controller as delegate, every tab switch reaches tabView(), which updates the "Move
  // Items Now" button.
  tabView_->setDelegate(shared_from_this());

  sortContentsByPopUp_->removeAllItems();
  groupContentsByPopUp_->removeAllItems();
  // Titles are listed in display order while the tags are the stored sort types, so "Creation
  // Date" is 1 even though it comes last.
  addItemWithTitle("Name", 0, *sortContentsByPopUp_);
  addItemWithTitle("Modification Date", 2, *sortContentsByPopUp_);
  addItemWithTitle("Creation Date", 1, *sortContentsByPopUp_);
  // Has to run before selecting the order, because the order titles depend on the sort type
  // already in the copy.
  setOrderByPopUpContents();
  addItemWithTitle("Files & Folders Combined", 1, *groupContentsByPopUp_);
  addItemWithTitle("Files First", 2, *groupContentsByPopUp_);
  addItemWithTitle("Folders First", 0, *groupContentsByPopUp_);

  // Cleared before filling so each pop-up holds only the items added below.
  for (auto* popUp : {&filesCriterionPopUp_, &filesThresholdPopUp_, &filesDestinationPopUp_,
                      &foldersCriterionPopUp_, &foldersThresholdPopUp_, &foldersDestinationPopUp_,
                      &trashThresholdPopUp_})
    (*popUp)->removeAllItems();
  for (auto* popUp : {&filesCriterionPopUp_, &foldersCriterionPopUp_}) {
    // The placed-in-folder criterion (2) is offered only when isYosemiteOrLater is true.
    if (isYosemiteOrLater())
      addItemWithTitle(FolderSettings::textForContentsManageCriterion(2), 2, **popUp);
    addItemWithTitle(FolderSettings::textForContentsManageCriterion(1), 1, **popUp);
    addItemWithTitle(FolderSettings::textForContentsManageCriterion(0), 0, **popUp);
  }
  // Destination 3 is never offered here; only updateSettings sets it, for the Trash.
  for (auto* popUp : {&filesDestinationPopUp_, &foldersDestinationPopUp_}) {
    // The Desktop's saved items already live on the Desktop.
    if (!isDesktopFolder_)
      addItemWithTitle(FolderSettings::textForContentsManageDestination(0), 0, **popUp);
    addItemWithTitle(FolderSettings::textForContentsManageDestination(2), 2, **popUp);
    addItemWithTitle(FolderSettings::textForContentsManageDestination(1), 1, **popUp);
  }
  // All three threshold pop-ups get the same list of ages, with a separator wherever an entry has
  // no title.
  for (auto* popUp : {&filesThresholdPopUp_, &foldersThresholdPopUp_, &trashThresholdPopUp_})
    for (const auto& [title, minutes] : kAges) {
      if (title)
        addItemWithTitle(title, minutes, **popUp);
      else
        addSeparatorToPopUpButton(**popUp);
    }

  // Controls are set only after every pop-up is filled, since selecting goes by tag and needs the
  // items to exist.
  const FolderSettings& s = *folderSettings_;
  notifyWhenMovingButton_->setState(stateOf(s.notifyWhenMovingItems()));
  includeRecentsSection_->setState(stateOf(s.includeRecentContentsInConfigurationMenu()));
  includeRecentlyMovedSection_->setState(
      stateOf(s.includeRecentlyMovedContentsInConfigurationMenu()));
  includeAllContentsSection_->setState(stateOf(s.includeAllContentsInConfigurationMenu()));
  manageFiles_->setState(stateOf(s.manageFiles()));
  manageFodlers_->setState(stateOf(s.manageFolders()));
  excludeLabelledItems_->setState(stateOf(s.manageExcludeLabelledItems()));
  excludeTaggedItems_->setState(stateOf(s.manageExcludeTaggedItems()));
  selectItemWithValue(s.contentsSortType(), *sortContentsByPopUp_);
  selectItemWithValue(s.contentsSortSegregation(), *groupContentsByPopUp_);
  selectItemWithValue(s.contentsSortOrder(), *orderContentsByPopUp_);
  selectItemWithValue(s.manageFilesCriterion(), *filesCriterionPopUp_);
  selectItemWithValue(s.manageFoldersCriterion(), *foldersCriterionPopUp_);
  selectItemWithValue(s.manageFilesDestination(), *filesDestinationPopUp_);
  selectItemWithValue(s.manageFoldersDestination(), *foldersDestinationPopUp_);
  selectItemWithValue(static_cast<long>(s.manageFilesThresholdMinutes()), *filesThresholdPopUp_);
  selectItemWithValue(static_cast<long>(s.manageFoldersThresholdMinutes()),
                      *foldersThresholdPopUp_);
  // The Trash controls show the files fields, matching updateSettings, which writes the Trash
  // choices into both the files and the folders fields.
  selectItemWithValue(static_cast<long>(s.manageFilesThresholdMinutes()), *trashThresholdPopUp_);
  deleteItems_->setState(stateOf(s.manageFiles()));

  // Exactly one of the two containers stays visible.
  trashContainerView_->setHidden(!isTrashFolder_);
  folderContainerView_->setHidden(isTrashFolder_);
  // Sets the button's visibility for the initially selected tab before the window appears.
  manageMoveItemsNowButton();
  window_->makeKeyAndOrderFront();
}

bool FolderSettingsWindowController::isYosemiteOrLater() const {
  // Without the global application object, this reports true, so the placed-in-folder criterion is
  // still offered.
  return quorvant ? quorvant->isYosemiteOrLater() : true;
}

std::shared_ptr<FolderManager> FolderSettingsWindowController::folderManager() const {
  // Gives null when there is no global application object; moveItemsNowButtonPressed then does
  // nothing.
  return quorvant ? quorvant->manager<FolderManager>() : nullptr;
}

void FolderSettingsWindowController::runModal() {
  auto self = shared_from_this();  // an action may drop the caller's last reference
  // Passes the window and the content view together to the dialog runner.
  runDialog(window_, contentView_);
}

void FolderSettingsWindowController::dismiss() {
  // Ends the dialog with the stop response, whichever button asked.
  endDialog(window_, platform::kModalResponseStop);
}

void FolderSettingsWindowController::okButtonPressed() {
  // Reads the controls first, so the record passed to the completion holds what is on screen.
  updateSettings();
  dismiss();
  // Once: a second press finds the dialog already closed.
  if (auto completion = std::exchange(completionBlock_, nullptr)) completion(folderSettings_);
}

void FolderSettingsWindowController::cancelButtonPressed() {
  // With the completion cleared, nothing from this dialog reaches the caller, even if OK is
  // pressed afterwards.
  completionBlock_ = nullptr;
  dismiss();
}

void FolderSettingsWindowController::moveItemsNowButtonPressed() {
  // Saves the controls into the copy and runs a clean-up with those values now; the completion is
  // not called, so closing with Cancel still leaves the stored settings unchanged.
  updateSettings();
  if (auto manager = folderManager())
    manager->manageContentsForFolderAtPath(folderPath_, *folderSettings_, true, nullptr);
}

void FolderSettingsWindowController::contentsSortMethodChanged() {
  // The sort type is written at once because setOrderByPopUpContents reads it from the copy, not
  // from the pop-up.
  folderSettings_->setContentsSortType(
      static_cast<std::int32_t>(valueOfSelectedItem(*sortContentsByPopUp_)));
  setOrderByPopUpContents();
  // Selects the order held in the copy, which is the value loaded or last saved by updateSettings,
  // not the pop-up's previous choice.
  selectItemWithValue(folderSettings_->contentsSortOrder(), *orderContentsByPopUp_);
}

void FolderSettingsWindowController::keyDown(const platform::Event& event) {
  // Return and keypad Enter act like OK and Escape like Cancel; every other key is ignored.
  switch (event.keyCode) {
    case platform::kVK_Return:
    case platform::kVK_ANSI_KeypadEnter:
      okButtonPressed();
      break;
    case platform::kVK_Escape:
      cancelButtonPressed();
      break;
    default:
      break;  // swallowed
  }
}

void FolderSettingsWindowController::tabView(platform::TabView&,
                                             const std::shared_ptr<platform::TabViewItem>&) {
  // Called after each tab change, because the button's visibility depends on the tab.
  manageMoveItemsNowButton();
}

void FolderSettingsWindowController::addItemWithTitle(const std::string& title, long value,
                                                      platform::PopUpButton& toPopUpButton) {
  // The tag carries the stored number, so reordering items or adding separators never changes what
  // gets saved.
  toPopUpButton.addItemWithTitle(title)->setTag(value);
}

void FolderSettingsWindowController::addSeparatorToPopUpButton(platform::PopUpButton& popUp) {
  popUp.addSeparator();
}

void FolderSettingsWindowController::selectItemWithValue(long value,
                                                         platform::PopUpButton& inPopUpButton) {
  // Selects by tag, so the item's position in the menu does not matter.
  inPopUpButton.selectItemWithTag(value);
}

long FolderSettingsWindowController::valueOfSelectedItem(const platform::PopUpButton& popUp) {
  // Returns the tag of the chosen item, which is the value updateSettings stores.
  return popUp.selectedTag();
}

void FolderSettingsWindowController::setOrderByPopUpContents() {
  // Rebuilt each time the sort type changes, so only the titles change.
  orderContentsByPopUp_->removeAllItems();
  // -1 sorts from A to Z and from the oldest; the values and their order stay.
  if (folderSettings_->contentsSortType() == 0) {
    // Sort type 0 (name) gets alphabetical titles; both date types get age titles.
    addItemWithTitle("Ascending", -1, *orderContentsByPopUp_);
    addItemWithTitle("Descending", 1, *orderContentsByPopUp_);
  } else {
    addItemWithTitle("Oldest First", -1, *orderContentsByPopUp_);
    addItemWithTitle("Youngest First", 1, *orderContentsByPopUp_);
  }
}

void FolderSettingsWindowController::manageMoveItemsNowButton() {
  auto selected = tabView_->selectedTabViewItem();
  const bool cleanUpShown = selected && selected->identifier() == kCleanUpTabIdentifier;
  // Shown only while the "Clean Up" tab is selected, and never for the Trash: the "Menu" tab hides
  // it, and so does the Trash on either tab.
  moveItemsNowButton_->setHidden(!cleanUpShown || isTrashFolder_);
}

void FolderSettingsWindowController::updateSettings() {
  // Every control is copied into the record; for the Trash, the clean-up fields are then
  // overwritten while the menu and sort values stay as read.
  FolderSettings& s = *folderSettings_;
  auto on = [](const platform::CheckBox& box) { return box.state() == platform::kCellStateOn; };
  auto value32 = [](const platform::PopUpButton& popUp) {
    return static_cast<std::int32_t>(valueOfSelectedItem(popUp));
  };
  s.setContentsSortType(value32(*sortContentsByPopUp_));
  s.setContentsSortOrder(value32(*orderContentsByPopUp_));
  s.setContentsSortSegregation(value32(*groupContentsByPopUp_));
  s.setNotifyWhenMovingItems(on(*notifyWhenMovingButton_));
  s.setIncludeRecentContentsInConfigurationMenu(on(*includeRecentsSection_));
  s.setIncludeRecentlyMovedContentsInConfigurationMenu(on(*includeRecentlyMovedSection_));
  s.setIncludeAllContentsInConfigurationMenu(on(*includeAllContentsSection_));
  s.setManageFilesCriterion(value32(*filesCriterionPopUp_));
  s.setManageFilesDestination(value32(*filesDestinationPopUp_));
  // The threshold tags are minutes and are widened from long into the 64-bit field.
  s.setManageFilesThresholdMinutes(valueOfSelectedItem(*filesThresholdPopUp_));
  s.setManageFoldersCriterion(value32(*foldersCriterionPopUp_));
  s.setManageFoldersDestination(value32(*foldersDestinationPopUp_));
  s.setManageFoldersThresholdMinutes(valueOfSelectedItem(*foldersThresholdPopUp_));
  s.setManageFiles(on(*manageFiles_));
  s.setManageFolders(on(*manageFodlers_));
  s.setManageExcludeLabelledItems(on(*excludeLabelledItems_));
  s.setManageExcludeTaggedItems(on(*excludeTaggedItems_));
  if (!isTrashFolder_) return;
  // The Trash deletes what has been in it for the chosen time, silently.
  const bool deleting = on(*deleteItems_);
  // One check box decides whether both files and folders are handled.
  s.setManageFiles(deleting);
  s.setManageFolders(deleting);
  s.setManageExcludeLabelledItems(false);
  s.setManageExcludeTaggedItems(false);
  s.setNotifyWhenMovingItems(false);
  // Uses the placed-in-folder date when isYosemiteOrLater is true, otherwise the creation date, in
  // both criterion fields.
  const std::int32_t criterion = isYosemiteOrLater() ? 2 : 0;
  s.setManageFilesCriterion(criterion);
  s.setManageFoldersCriterion(criterion);
  // Destination 3 is "The Incinerator (Permanently Delete)".
  s.setManageFilesDestination(3);
  s.setManageFoldersDestination(3);
  // One age from the Trash pop-up sets both thresholds.
  const long minutes = valueOfSelectedItem(*trashThresholdPopUp_);
  s.setManageFilesThresholdMinutes(minutes);
  s.setManageFoldersThresholdMinutes(minutes);
}
