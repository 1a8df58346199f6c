/*
 * Runs the modal dialog that edits one auto-type item: its name, abbreviation, application limit
 * and ordered list of elements. window() builds the controls on first use (loadWindow) and fills
 * them from the item (windowDidLoad); the rows get copies of the item's elements, so nothing
 * reaches the item until OK. Each row is an AutoTypeElementView whose delegate is this controller.
 * One row at a time is selected, and its element is shown in one of four editor groups stacked in
 * the same place. Switching rows writes the editors back into the old element before filling them
 * from the new one. OK validates the fields, writes them and the rows' elements into the item, and
 * ends the dialog with 1.
 */
#include "AutoTypeWindowController/AutoTypeWindowController.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <utility>

#include "Item/Custom/AutoTypeItem.h"
#include "Quorvant/Quorvant.h"
#include "platform/Application.h"
#include "platform/Bundle.h"
#include "platform/FileURL.h"
#include "platform/Font.h"
#include "platform/KeyCodes.h"
#include "platform/Workspace.h"

using platform::Rect;

namespace {

// Dialog size, plus the list's top edge and the editors' column, shared by the layout below.
constexpr double kAutoTypeWidth = 640;
constexpr double kAutoTypeHeight = 440;
constexpr double kListTop = 150;
constexpr double kEditorsX = 396;
constexpr double kEditorsWidth = 224;

// Modifier bits kept in a text element's modifiers: writeEditorsIntoElement sums them and
// fillEditorsFromElement tests them.
constexpr std::uint64_t kShiftKeyMask = 0x20000;
constexpr std::uint64_t kControlKeyMask = 0x40000;
constexpr std::uint64_t kOptionKeyMask = 0x80000;
constexpr std::uint64_t kCommandKeyMask = 0x100000;

// The editors' groups lay their controls out from the top.
class FlippedView : public platform::View {
 public:
  using View::View;
  bool isFlipped() const override { return true; }
};

// Static text: not editable or selectable, with no bezel or background.
std::shared_ptr<platform::TextField> label(Rect frame, const std::string& text) {
  auto field = std::make_shared<platform::TextField>(frame);
  field->setBezeled(false);
  field->setDrawsBackground(false);
  field->setEditable(false);
  field->setSelectable(false);
  field->setStringValue(text);
  return field;
}

std::shared_ptr<platform::TextField> inputField(Rect frame, const std::string& name) {
  auto field = std::make_shared<platform::TextField>(frame);
  field->setAccessibilityLabel(name);
  return field;
}

std::shared_ptr<platform::CheckBox> checkBox(const std::string& title, const std::string& name,
                                             Rect frame) {
  auto box = platform::CheckBox::checkBoxWithTitle(title, frame);
  box->setAccessibilityLabel(name);
  return box;
}

// The leading number of the text, as a text field's float value reads it:
// blanks, a sign, digits with one decimal point and an exponent; 0 when the
// text does not begin with one. Words such as "inf" are not numbers here.
float leadingFloat(const std::string& text) {
  std::size_t i = text.find_first_not_of(" \t\n");
  if (i == std::string::npos) return 0;
  const std::size_t start = i;
  if (text[i] == '+' || text[i] == '-') ++i;
  const std::size_t digitsStart = i;
  while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
  }
  // Returns 0 when there are no digits before a possible exponent: "", "-", "." and "+.e5" all
  // give 0, while ".5" is accepted as 0.5.
  if (i == digitsStart || (i == digitsStart + 1 && text[digitsStart] == '.')) return 0;
  // An exponent is taken only when at least one digit follows it; "1e" keeps only the 1.
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    std::size_t e = i + 1;
    if (e < text.size() && (text[e] == '+' || text[e] == '-')) ++e;
    if (e < text.size() && std::isdigit(static_cast<unsigned char>(text[e]))) {
      while (e < text.size() && std::isdigit(static_cast<unsigned char>(text[e]))) ++e;
      i = e;
    }
  }
  // Worked example: "  -2.5e3x" starts at '-', takes the digits 2.5 and the exponent e3, and stops
  // at x, giving -2500.
  std::string number = text.substr(start, i - start);
  const bool negative = number[0] == '-';
  // std::from_chars does not accept a leading '+', so the sign is removed here and applied
  // afterwards.
  if (number[0] == '+' || number[0] == '-') number.erase(0, 1);
  float value = 0;
  const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
  (void)end;
  // An out-of-range value such as "1e99" gives 0 rather than infinity.
  if (error != std::errc() || !std::isfinite(value)) return 0;
  return negative ? -value : value;
}

// Zero prints as "0"; other values get three decimals, so 1.5 shows as "1.500" and 0.0004 as
// "0.000".
std::string pauseText(double seconds) {
  if (seconds == 0) return "0";
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.3f", seconds);
  return buffer;
}

}  // namespace

std::shared_ptr<AutoTypeWindowController> AutoTypeWindowController::initWithAutoTypeItem(
    std::shared_ptr<AutoTypeItem> item) {
  return std::make_shared<AutoTypeWindowController>(std::move(item));
}

AutoTypeWindowController::AutoTypeWindowController(std::shared_ptr<AutoTypeItem> item)
    : autoTypeItem_(std::move(item)) {}

// Rows are told to drop their delegate before the controller goes, and an open window is ordered
// out.
AutoTypeWindowController::~AutoTypeWindowController() {
  for (const auto& row : elementViews()) row->setDelegate({});
  if (window_) window_->orderOut();
}

// Builds and fills the dialog once; later calls return the same window.
std::shared_ptr<platform::Window> AutoTypeWindowController::window() {
  if (!window_) {
    loadWindow();
    windowDidLoad();
  }
  return window_;
}

// The layout an interface file would hold.
void AutoTypeWindowController::loadWindow() {
  // The content view receives a weak reference to the controller, so it does not keep the
  // controller alive.
  contentView_ =
      std::make_shared<ContentView>(Rect(0, 0, kAutoTypeWidth, kAutoTypeHeight), weak_from_this());
  window_ = makeDialogWindow("Auto Type", contentView_);
  std::weak_ptr<AutoTypeWindowController> weak = weak_from_this();
  // Control actions hold the controller weakly and do nothing once it is gone.
  auto act = [weak](void (AutoTypeWindowController::*action)()) {
    return [weak, action](const std::shared_ptr<platform::Button>&) {
      if (auto self = weak.lock()) ((*self).*action)();
    };
  };
  auto& content = *contentView_;

  content.addSubview(label(Rect(20, 22, 96, 17), "Name:"));
  itemNameTextField_ = inputField(Rect(120, 20, 260, 22), "Item Name");
  content.addSubview(itemNameTextField_);
  content.addSubview(label(Rect(20, 54, 96, 17), "Abbreviation:"));
  abbreviationTextField_ = inputField(Rect(120, 52, 120, 22), "Abbreviation");
  content.addSubview(abbreviationTextField_);
  invokeWhenTypedButton_ =
      checkBox("Invoke when typed", "Invoke When Typed", Rect(256, 53, 180, 20));
  content.addSubview(invokeWhenTypedButton_);

  // Toggling this box shows or hides the application name and the Choose Application button.
  invokeInApplicactionButton_ =
      checkBox("Only in application:", "Invoke In Application", Rect(20, 86, 170, 20));
  invokeInApplicactionButton_->setAction(
      act(&AutoTypeWindowController::inSpecificApplicationButtonPressed));
  content.addSubview(invokeInApplicactionButton_);
  applicationNameTextField_ = label(Rect(196, 88, 220, 17), "");
  applicationNameTextField_->setAccessibilityLabel("Application Name");
  content.addSubview(applicationNameTextField_);
  chooseApplicationButton_ = platform::PushButton::buttonWithTitle(
      "Choose Application", Rect(430, 82, 150, 28),
      act(&AutoTypeWindowController::chooseApplicationButtonPressed));
  content.addSubview(chooseApplicationButton_);

  content.addSubview(label(Rect(20, 124, 200, 17), "Elements:"));
  addElementButton_ = platform::PushButton::buttonWithTitle(
      "Add Element", Rect(360, 122, 20, 20), act(&AutoTypeWindowController::addButtonPressed));
  addElementButton_->setImage(platform::Bundle::main().imageNamed("AddElementButton"));
  addElementButton_->setImagePosition(platform::CellImagePosition::ImageOnly);
  addElementButton_->setBordered(false);
  content.addSubview(addElementButton_);
  actionsScrollView_ = std::make_shared<platform::ScrollView>(Rect(20, kListTop, 360, 216));
  content.addSubview(actionsScrollView_);

  detailsTextField_ = label(Rect(kEditorsX, kListTop, kEditorsWidth, 17), "");
  detailsTextField_->setAccessibilityLabel("Details");
  content.addSubview(detailsTextField_);
  // All four editor groups share this frame; fillEditorsFromElement shows at most one of them.
  const Rect editor(kEditorsX, kListTop + 22, kEditorsWidth, 194);

  textRootView_ = std::make_shared<FlippedView>(editor);
  textView_ = std::make_shared<platform::TextView>(Rect(0, 0, kEditorsWidth, 140));
  textView_->setEditable(true);
  textView_->setAccessibilityLabel("Text");
  textRootView_->addSubview(textView_);
  commandModifierButton_ = checkBox("Command", "Command Modifier", Rect(0, 148, 110, 20));
  optionModifierButton_ = checkBox("Option", "Option Modifier", Rect(112, 148, 110, 20));
  shiftModifierButton_ = checkBox("Shift", "Shift Modifier", Rect(0, 172, 110, 20));
  controlModifierButton_ = checkBox("Control", "Control Modifier", Rect(112, 172, 110, 20));
  for (const auto& box : {commandModifierButton_, optionModifierButton_, shiftModifierButton_,
                          controlModifierButton_})
    textRootView_->addSubview(box);
  content.addSubview(textRootView_);

  pauseSecondsRootView_ = std::make_shared<FlippedView>(editor);
  pauseSecondsRootView_->addSubview(label(Rect(0, 2, 70, 17), "Seconds:"));
  pauseSecondsTextField_ = inputField(Rect(74, 0, 100, 22), "Pause Seconds");
  pauseSecondsRootView_->addSubview(pauseSecondsTextField_);
  content.addSubview(pauseSecondsRootView_);

  menuPathRootView_ = std::make_shared<FlippedView>(editor);
  menuPathTextField_ = inputField(Rect(0, 0, kEditorsWidth, 22), "Menu Path");
  menuPathRootView_->addSubview(menuPathTextField_);
  menuPathRootView_->addSubview(label(Rect(0, 28, kEditorsWidth, 34), "Application:Menu:Entry"));
  content.addSubview(menuPathRootView_);

  invokeQuorvantItemView_ = std::make_shared<FlippedView>(editor);
  quorvantItemTextView_ = inputField(Rect(0, 0, kEditorsWidth, 22), "Quorvant Item");
  invokeQuorvantItemView_->addSubview(quorvantItemTextView_);
  quorvantItemInstructionsTextView_ = label(Rect(0, 28, kEditorsWidth, 48), "");
  quorvantItemInstructionsTextView_->setAccessibilityLabel("Quorvant Item Instructions");
  invokeQuorvantItemView_->addSubview(quorvantItemInstructionsTextView_);
  content.addSubview(invokeQuorvantItemView_);

  // 440 - 20 - 28 = 392, the y of the bottom row of buttons.
  const double buttonsY = kAutoTypeHeight - 20 - 28;
  aboutButton_ = platform::PushButton::buttonWithTitle(
      "About", Rect(20, buttonsY, 84, 28), act(&AutoTypeWindowController::aboutButtonPressed));
  cancelButton_ =
      platform::PushButton::buttonWithTitle("Cancel", Rect(kAutoTypeWidth - 200, buttonsY, 84, 28),
                                            act(&AutoTypeWindowController::cancelButtonPressed));
  okButton_ =
      platform::PushButton::buttonWithTitle("OK", Rect(kAutoTypeWidth - 104, buttonsY, 84, 28),
                                            act(&AutoTypeWindowController::okButtonPressed));
  // Return triggers OK through this key equivalent as well as through keyDown.
  okButton_->setKeyEquivalent("\r");
  content.addSubview(aboutButton_);
  content.addSubview(cancelButton_);
  content.addSubview(okButton_);
}

void AutoTypeWindowController::windowDidLoad() {
  // Missing item values fall back: the name to "Name", the other fields to empty or off.
  const auto& item = *autoTypeItem_;
  applicationBundleIdentifier_ = item.applicationBundleIdentifier().value_or("");
  itemNameTextField_->setStringValue(item.name().value_or("Name"));
  abbreviationTextField_->setStringValue(item.invocationAbbreviation().value_or(""));
  invokeWhenTypedButton_->setState(item.invocationAbbreviationEnabled() ? platform::kCellStateOn
                                                                        : platform::kCellStateOff);
  invokeInApplicactionButton_->setState(item.inSpecificApplication() ? platform::kCellStateOn
                                                                     : platform::kCellStateOff);

  // The editors and the details label stay hidden until a row is selected.
  for (const auto& editor :
       {pauseSecondsRootView_, menuPathRootView_, invokeQuorvantItemView_, textRootView_})
    editor->setHidden(true);
  detailsTextField_->setHidden(true);

  // The document view is made here rather than in loadWindow; it starts with one row's frame until
  // setActionsDocumentSize resizes it.
  actionsDocumentView_ = std::make_shared<RoundedRectangleView>(elementViewFrame());
  actionsDocumentView_->setRenderBackground(false);
  actionsScrollView_->setDocumentView(actionsDocumentView_);

  // Copies: Cancel must leave the item's elements as they were.
  std::shared_ptr<AutoTypeElementView> firstWithInput;
  for (const auto& element : item.elements()) {
    auto row = createElementViewWithElement(element ? std::make_shared<AutoTypeElement>(*element)
                                                    : nullptr);
    // Each append selects the new row, which writes the editors into the row selected before.
    // After the loop the last row is selected, unless a row holding input was found.
    appendElementView(row);
    if (!firstWithInput && row->element() && !row->element()->isEasilyRecreateable())
      firstWithInput = row;
  }
  setActionsDocumentSize();
  adjustApplicationSpecificItems();
  // Selecting the first row that holds user input shows its editors when the dialog opens.
  if (firstWithInput) firstWithInput->select();
}

// Returns rows in subview order, which is the list order; other subviews are skipped.
std::vector<std::shared_ptr<AutoTypeElementView>> AutoTypeWindowController::elementViews() const {
  std::vector<std::shared_ptr<AutoTypeElementView>> rows;
  if (!actionsDocumentView_) return rows;
  for (const auto& view : actionsDocumentView_->subviews())
    if (auto row = std::dynamic_pointer_cast<AutoTypeElementView>(view)) rows.push_back(row);
  return rows;
}

std::shared_ptr<AutoTypeElementView> AutoTypeWindowController::createElementViewWithElement(
    std::shared_ptr<AutoTypeElement> element) {
  auto row = AutoTypeElementView::initWithFrame(elementViewFrame(), std::move(element));
  row->setDelegate(weak_from_this());
  return row;
}

Rect AutoTypeWindowController::elementViewFrame() const {
  // With the 360-point scroll view laid out above, rows are 344 points wide and 36 high.
  return Rect(0, 0, actionsScrollView_->frame().width() - 16, kAutoTypeElementViewHeight);
}

void AutoTypeWindowController::appendElementView(const std::shared_ptr<AutoTypeElementView>& view) {
  actionsDocumentView_->addSubview(view);
  autoTypeElementViewSelected(view);
  arrangeElementViews();
}

void AutoTypeWindowController::prependElementView(
    const std::shared_ptr<AutoTypeElementView>& view) {
  // Placed below the first subview, which makes it first in subview order and so the top row.
  const auto subviews = actionsDocumentView_->subviews();
  if (subviews.empty())
    actionsDocumentView_->addSubview(view);
  else
    actionsDocumentView_->addSubview(view, platform::View::Ordering::Below, subviews.front());
  autoTypeElementViewSelected(view);
  arrangeElementViews();
}

void AutoTypeWindowController::insertElementView(
    const std::shared_ptr<AutoTypeElementView>& view,
    const std::shared_ptr<AutoTypeElementView>& afterView) {
  // Ordering::Above afterView puts the new row right after afterView in subview order, which is
  // one row lower on screen.
  actionsDocumentView_->addSubview(view, platform::View::Ordering::Above, afterView);
  autoTypeElementViewSelected(view);
  arrangeElementViews();
}

// Stacks rows by list order, so the third row gets y = 72. Called after each insertion and
// removal.
void AutoTypeWindowController::arrangeElementViews() {
  const Rect rowFrame = elementViewFrame();
  double y = 0;
  for (const auto& row : elementViews()) {
    row->setFrame(Rect(rowFrame.minX(), y, rowFrame.width(), rowFrame.height()));
    y += kAutoTypeElementViewHeight;
  }
  setActionsDocumentSize();
}

void AutoTypeWindowController::setActionsDocumentSize() {
  const double rows = static_cast<double>(elementViews().size());
  actionsDocumentView_->setFrame(
      Rect(0, 0, actionsScrollView_->frame().width() - 1, rows * kAutoTypeElementViewHeight));
  actionsScrollView_->reflectScrolledDocument();
}

void AutoTypeWindowController::addButtonPressed() {
  // The new row goes to the top of the list and becomes selected.
  prependElementView(createElementViewWithElement(AutoTypeElement::element()));
  actionsScrollView_->scrollToY(0);
}

void AutoTypeWindowController::autoTypeElementViewShouldBeCreatedAfter(
    const std::shared_ptr<AutoTypeElementView>& view) {
  auto row = createElementViewWithElement(AutoTypeElement::element());
  insertElementView(row, view);
  actionsScrollView_->scrollRectToVisible(row->frame());
}

void AutoTypeWindowController::autoTypeElementViewShouldBeDeleted(
    const std::shared_ptr<AutoTypeElementView>& view) {
  view->removeFromSuperview();
  // Deselecting after the removal writes the editors only into the removed row's element, then
  // hides the editors.
  if (view == currentlySelectedElementView_) autoTypeElementViewSelected(nullptr);
  arrangeElementViews();
}

void AutoTypeWindowController::autoTypeElementViewWillJudgeElement(
    const std::shared_ptr<AutoTypeElementView>&) {
  // Lets a row's check see edits not yet written back. The view argument is unused, because only
  // the selected element has live editors.
  if (currentlySelectedElementView_ && currentlySelectedElementView_->element())
    writeEditorsIntoElement(*currentlySelectedElementView_->element());
}

// Only the fields of the element's own type are written; the other fields are left as they are.
void AutoTypeWindowController::writeEditorsIntoElement(AutoTypeElement& element) const {
  switch (element.type()) {
    case AutoTypeElementTypeText: {
      element.setText(textView_->string());
      std::uint64_t modifiers = 0;
      if (commandModifierButton_->state() > 0) modifiers += kCommandKeyMask;
      if (optionModifierButton_->state() > 0) modifiers += kOptionKeyMask;
      if (shiftModifierButton_->state() > 0) modifiers += kShiftKeyMask;
      if (controlModifierButton_->state() > 0) modifiers += kControlKeyMask;
      element.setModifiers(modifiers);
      break;
    }
    case AutoTypeElementTypePause:
      // Text that does not start with a number stores a pause of 0.
      element.setPauseDuration(leadingFloat(pauseSecondsTextField_->stringValue()));
      break;
    case AutoTypeElementTypeMenuSelect:
      element.setMenuItemPath(menuPathTextField_->stringValue());
      break;
    case AutoTypeElementTypeSelectItems:
    case AutoTypeElementTypeSelectChildrenItems:
      element.setQuorvantItemName(quorvantItemTextView_->stringValue());
      break;
    default:
      break;
  }
}

void AutoTypeWindowController::fillEditorsFromElement(const AutoTypeElement* element) {
  // Every editor is reset first, so no value from the previous element carries over; the pause
  // field defaults to 1.
  pauseSecondsTextField_->setStringValue("1");
  textView_->setString("");
  menuPathTextField_->setStringValue("");
  quorvantItemTextView_->setStringValue("");
  for (const auto& box : {commandModifierButton_, optionModifierButton_, shiftModifierButton_,
                          controlModifierButton_})
    box->setState(platform::kCellStateOff);

  // No element, or no selected row, maps to the None type, which hides all editors and the details
  // label.
  const std::int32_t type = element ? element->type() : AutoTypeElementTypeNone;
  auto on = [](bool flag) { return flag ? platform::kCellStateOn : platform::kCellStateOff; };
  switch (type) {
    case AutoTypeElementTypeText:
      textView_->setString(element->text().value_or(""));
      commandModifierButton_->setState(on(element->modifiers() & kCommandKeyMask));
      optionModifierButton_->setState(on(element->modifiers() & kOptionKeyMask));
      shiftModifierButton_->setState(on(element->modifiers() & kShiftKeyMask));
      controlModifierButton_->setState(on(element->modifiers() & kControlKeyMask));
      break;
    case AutoTypeElementTypePause:
      pauseSecondsTextField_->setStringValue(pauseText(element->pauseDuration()));
      break;
    case AutoTypeElementTypeMenuSelect:
      menuPathTextField_->setStringValue(element->menuItemPath().value_or(""));
      break;
    case AutoTypeElementTypeSelectItems:
    case AutoTypeElementTypeSelectChildrenItems:
      quorvantItemTextView_->setStringValue(element->quorvantItemName().value_or(""));
      break;
    default:
      break;
  }

  const bool text = type == AutoTypeElementTypeText;
  const bool pause = type == AutoTypeElementTypePause;
  const bool menu = type == AutoTypeElementTypeMenuSelect;
  const bool items =
      type == AutoTypeElementTypeSelectItems || type == AutoTypeElementTypeSelectChildrenItems;
  textRootView_->setHidden(!text);
  pauseSecondsRootView_->setHidden(!pause);
  menuPathRootView_->setHidden(!menu);
  invokeQuorvantItemView_->setHidden(!items);
  detailsTextField_->setHidden(!text && !pause && !menu && !items);
  if (text) detailsTextField_->setStringValue("Text:");
  if (pause) detailsTextField_->setStringValue("");
  if (menu) detailsTextField_->setStringValue("Menu Path:");
  // Only the two item-selection types set the instructions text; the other types leave its last
  // value in a hidden group.
  if (type == AutoTypeElementTypeSelectItems) {
    detailsTextField_->setStringValue("Select Items:");
    quorvantItemInstructionsTextView_->setStringValue(
        "Enter the name of the Quorvant Item(s) to select.");
  }
  if (type == AutoTypeElementTypeSelectChildrenItems) {
    detailsTextField_->setStringValue("Select Children Items:");
    quorvantItemInstructionsTextView_->setStringValue(
        "Enter the name of the Quorvant Item(s) whose children will be selected.");
  }
}

void AutoTypeWindowController::autoTypeElementViewSelected(
    const std::shared_ptr<AutoTypeElementView>& view) {
  // The old element gets the editors before they are refilled, or its edits would be lost. This is
  // skipped when the same row is selected again: after a type change, that row holds a new element
  // while the editors still show the old one's fields.
  if (currentlySelectedElementView_ && currentlySelectedElementView_ != view &&
      currentlySelectedElementView_->element())
    writeEditorsIntoElement(*currentlySelectedElementView_->element());
  for (const auto& row : elementViews()) row->setSelected(false);
  currentlySelectedElementView_ = view;
  if (view) view->setSelected(true);
  actionsDocumentView_->setNeedsDisplay();
  fillEditorsFromElement(view ? view->element().get() : nullptr);
}

void AutoTypeWindowController::adjustApplicationSpecificItems() {
  std::string name;
  // The name comes from the bundle's CFBundleName; no identifier, or any failed lookup, leaves the
  // name empty.
  if (!applicationBundleIdentifier_.empty()) {
    const auto path = platform::Workspace::shared().absolutePathForAppBundleWithIdentifier(
        applicationBundleIdentifier_);
    const auto bundle = path ? platform::Bundle::bundleWithPath(*path) : std::nullopt;
    if (bundle) {
      const auto value = bundle->objectForInfoDictionaryKey("CFBundleName");
      if (const auto* text = value ? value->string() : nullptr) name = *text;
    }
  }
  applicationNameTextField_->setStringValue(name);
  // The name and the Choose Application button show only while the application box is on.
  const bool limited = invokeInApplicactionButton_->isOn();
  applicationNameTextField_->setHidden(!limited);
  chooseApplicationButton_->setHidden(!limited);
}

void AutoTypeWindowController::chooseApplicationButtonPressed() {
  if (!quorvant) return;
  // Opens a panel for app bundles starting in /Applications; a cancelled or empty choice changes
  // nothing.
  const auto urls = quorvant->runOpenPanelWithAllowFiles(
      true, true, std::vector<std::string>{"app"}, std::string("/Applications"));
  if (!urls || urls->empty()) return;
  const std::string& first = urls->front();
  // A file URL is turned into a path; any other string is used as given.
  const auto path = platform::pathOfFileURL(first).value_or(first);
  const auto bundle = platform::Bundle::bundleWithPath(path);
  if (!bundle) return;
  applicationBundleIdentifier_ = bundle->bundleIdentifier();
  adjustApplicationSpecificItems();
}

void AutoTypeWindowController::okButtonPressed() {
  // Makes sure the controls exist before they are read.
  window();
  const std::string name = itemNameTextField_->stringValue();
  const std::string abbreviation = abbreviationTextField_->stringValue();
  const bool invokeWhenTyped = invokeWhenTypedButton_->isOn();
  const bool inApplication = invokeInApplicactionButton_->isOn();
  auto refuse = [](const std::string& message, const std::string& title) {
    if (quorvant) quorvant->displayMessage(message, title);
  };
  // The checks run in this order, and the first failure shows a message and keeps the dialog open.
  // An abbreviation is required only when invoking on typing is on.
  if (name.empty()) return refuse("Please enter a name for this Auto Type Item.", "Named Required");
  if (abbreviation.empty() && invokeWhenTyped)
    return refuse("Please enter an Abbreviation for this Auto Type Item.", "Abbreviation Required");
  if (inApplication && applicationBundleIdentifier_.empty())
    return refuse("Please choose the application for this Auto Type Item.", "Application Required");

  auto& item = *autoTypeItem_;
  item.setName(name);
  item.setInvocationAbbreviation(abbreviation);
  item.setInvocationAbbreviationEnabled(invokeWhenTyped);
  item.setInSpecificApplication(inApplication);
  item.setApplicationBundleIdentifier(applicationBundleIdentifier_);
  std::vector<std::shared_ptr<AutoTypeElement>> elements;
  for (const auto& row : elementViews())
    if (row->element()) elements.push_back(row->element());
  item.setElements(std::move(elements));
  dismissWithResult(true);
}

void AutoTypeWindowController::dismissWithResult(bool result) {
  // Without a window there is nothing to end; otherwise, deselecting writes the editors into the
  // selected element before the dialog ends.
  if (!window_) return;
  // The editors reach the selected element; on Cancel that is a copy.
  autoTypeElementViewSelected(nullptr);
  // OK ends the dialog with 1, which runModal turns into true.
  endDialog(window_, result ? 1 : 0);
}

void AutoTypeWindowController::aboutButtonPressed() {
  if (quorvant) quorvant->dismissQuorvant();
  platform::Workspace::shared().openURL(kHelpAddress);
}

void AutoTypeWindowController::keyDown(const platform::Event& event) {
  // Return and keypad Enter act as OK and Escape as Cancel; other keys do nothing.
  switch (event.keyCode) {
    case platform::kVK_Return:
    case platform::kVK_ANSI_KeypadEnter:
      okButtonPressed();
      break;
    case platform::kVK_Escape:
      cancelButtonPressed();
      break;
    default:
      break;  // ignored
  }
}

bool AutoTypeWindowController::runModal() {
  auto self = shared_from_this();  // an action may drop the caller's last reference
  auto shown = window();  // makes the controls on first use
  // Returns true only when the dialog ended with 1, as OK does.
  return runDialog(shown, itemNameTextField_) == 1;
}
