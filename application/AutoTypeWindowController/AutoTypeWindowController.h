/*
 * Declares the controller behind that dialog, which also answers its rows: as each row's
 * AutoTypeElementViewDelegate, a row reports being selected, asking to be deleted, asking for a
 * new row after it, and judging its element back here. Rows are made by
 * createElementViewWithElement and placed by the append, prepend and insert methods. The editors
 * move to and from an element through fillEditorsFromElement and writeEditorsIntoElement. Because
 * it derives from enable_shared_from_this, the controller must be owned by a shared_ptr, which
 * initWithAutoTypeItem and runForItem provide.
 */
#pragma once
// The modal dialog that edits an auto-type item: its name, abbreviation,
// the application it may be limited to, and its list of elements, one row
// each, with one editor at a time for the selected element's fields.
//
// The dialog works on copies of the item's elements: OK writes the fields
// and the copies into the item, Cancel leaves the item as it was.
//
//   auto dialog = AutoTypeWindowController::initWithAutoTypeItem(item);
//   if (dialog->runModal()) ...;
#include <memory>
#include <string>
#include <vector>

#include "AutoTypeWindowController/AutoTypeElementView.h"
#include "Views/DialogContentView.h"
#include "Views/RoundedRectangleView.h"
#include "platform/Button.h"
#include "platform/CheckBox.h"
#include "platform/Event.h"
#include "platform/ScrollView.h"
#include "platform/TextField.h"
#include "platform/TextView.h"
#include "platform/Window.h"

class AutoTypeItem;

class AutoTypeWindowController : public AutoTypeElementViewDelegate,
                                 public std::enable_shared_from_this<AutoTypeWindowController> {
 public:
  inline static const std::string kHelpAddress = "https://www.velmora.com/quorvant/autotype/";

  // Builds the controller already owned by a shared_ptr; shared_from_this only works once such an
  // owner exists, which a bare constructor call or a stack object would not give.
  static std::shared_ptr<AutoTypeWindowController> initWithAutoTypeItem(
      std::shared_ptr<AutoTypeItem> item);
  // Use initWithAutoTypeItem.
  explicit AutoTypeWindowController(std::shared_ptr<AutoTypeItem> item);
  ~AutoTypeWindowController() override;
  // Copying is deleted: a copy would share the same window, views, row pointers and item with the
  // original.
  AutoTypeWindowController(const AutoTypeWindowController&) = delete;
  AutoTypeWindowController& operator=(const AutoTypeWindowController&) = delete;

  // Shows the dialog and returns once it closed: true when ended with OK.
  bool runModal();
  // One dialog for the item, run once: what the item's configure calls.
  static bool runForItem(const std::shared_ptr<AutoTypeItem>& item) {
    // The shared_ptr from the factory is a temporary that lives until runModal returns, so the
    // controller is released right after the dialog closes unless something else still holds it.
    return initWithAutoTypeItem(item)->runModal();
  }
  void dismissWithResult(bool result);

  // --- actions
  void addButtonPressed();
  void chooseApplicationButtonPressed();
  // Toggling the check box does nothing but re-run adjustApplicationSpecificItems, so anything
  // that should follow the check box's state belongs there.
  void inSpecificApplicationButtonPressed() { adjustApplicationSpecificItems(); }
  void okButtonPressed();
  // Cancel ends here directly with false and runs no other step first.
  void cancelButtonPressed() { dismissWithResult(false); }
  void aboutButtonPressed();
  // Return and keypad Enter are OK, Escape is Cancel; other keys do nothing.
  void keyDown(const platform::Event& event);

  // --- rows
  void autoTypeElementViewSelected(const std::shared_ptr<AutoTypeElementView>& view) override;
  void autoTypeElementViewShouldBeDeleted(const std::shared_ptr<AutoTypeElementView>& view) override;
  void autoTypeElementViewShouldBeCreatedAfter(
      const std::shared_ptr<AutoTypeElementView>& view) override;
  void autoTypeElementViewWillJudgeElement(const std::shared_ptr<AutoTypeElementView>&) override;

  // Creating a row and placing it are separate calls: placement goes through appendElementView,
  // prependElementView or insertElementView.
  std::shared_ptr<AutoTypeElementView> createElementViewWithElement(
      std::shared_ptr<AutoTypeElement> element);
  platform::Rect elementViewFrame() const;
  void appendElementView(const std::shared_ptr<AutoTypeElementView>& view);
  void prependElementView(const std::shared_ptr<AutoTypeElementView>& view);
  // afterView is the existing row the new one follows, in the same form
  // autoTypeElementViewShouldBeCreatedAfter receives it.
  void insertElementView(const std::shared_ptr<AutoTypeElementView>& view,
                         const std::shared_ptr<AutoTypeElementView>& afterView);
  void arrangeElementViews();
  void setActionsDocumentSize();
  void adjustApplicationSpecificItems();

  // --- state and outlets
  const std::shared_ptr<AutoTypeItem>& autoTypeItem() const { return autoTypeItem_; }
  std::shared_ptr<platform::Window> window();
  // The rows, top to bottom.
  std::vector<std::shared_ptr<AutoTypeElementView>> elementViews() const;
  std::shared_ptr<AutoTypeElementView> currentlySelectedElementView() const {
    return currentlySelectedElementView_;
  }
  // A field of the controller, separate from the item, so a value set in the dialog is not in the
  // item by itself.
  const std::string& applicationBundleIdentifier() const { return applicationBundleIdentifier_; }
  std::shared_ptr<RoundedRectangleView> actionsDocumentView() const { return actionsDocumentView_; }
  std::shared_ptr<platform::ScrollView> actionsScrollView() const { return actionsScrollView_; }
  std::shared_ptr<platform::TextField> itemNameTextField() const { return itemNameTextField_; }
  std::shared_ptr<platform::TextField> abbreviationTextField() const {
    return abbreviationTextField_;
  }
  std::shared_ptr<platform::TextField> detailsTextField() const { return detailsTextField_; }
  std::shared_ptr<platform::CheckBox> invokeWhenTypedButton() const {
    return invokeWhenTypedButton_;
  }
  std::shared_ptr<platform::PushButton> addElementButton() const { return addElementButton_; }
  std::shared_ptr<platform::TextView> textView() const { return textView_; }
  std::shared_ptr<platform::View> textRootView() const { return textRootView_; }
  std::shared_ptr<platform::CheckBox> commandModifierButton() const {
    return commandModifierButton_;
  }
  std::shared_ptr<platform::CheckBox> optionModifierButton() const { return optionModifierButton_; }
  std::shared_ptr<platform::CheckBox> shiftModifierButton() const { return shiftModifierButton_; }
  std::shared_ptr<platform::CheckBox> controlModifierButton() const {
    return controlModifierButton_;
  }
  std::shared_ptr<platform::View> menuPathRootView() const { return menuPathRootView_; }
  std::shared_ptr<platform::TextField> menuPathTextField() const { return menuPathTextField_; }
  std::shared_ptr<platform::View> pauseSecondsRootView() const { return pauseSecondsRootView_; }
  std::shared_ptr<platform::TextField> pauseSecondsTextField() const {
    return pauseSecondsTextField_;
  }
  std::shared_ptr<platform::TextField> applicationNameTextField() const {
    return applicationNameTextField_;
  }
  std::shared_ptr<platform::CheckBox> invokeInApplicactionButton() const {
    return invokeInApplicactionButton_;
  }
  std::shared_ptr<platform::PushButton> chooseApplicationButton() const {
    return chooseApplicationButton_;
  }
  std::shared_ptr<platform::PushButton> aboutButton() const { return aboutButton_; }
  std::shared_ptr<platform::View> invokeQuorvantItemView() const { return invokeQuorvantItemView_; }
  std::shared_ptr<platform::TextField> quorvantItemTextView() const {
    return quorvantItemTextView_;
  }
  std::shared_ptr<platform::TextField> quorvantItemInstructionsTextView() const {
    return quorvantItemInstructionsTextView_;
  }

 private:
  using ContentView = DialogContentView<AutoTypeWindowController>;
  void loadWindow();
  void windowDidLoad();
  // writeEditorsIntoElement is const and takes a reference, so it changes only the given element
  // and never the controller; fillEditorsFromElement takes a pointer to the element it reads.
  void writeEditorsIntoElement(AutoTypeElement& element) const;
  void fillEditorsFromElement(const AutoTypeElement* element);

  // Shared with whoever passed it in, so changes written into it are seen by the caller after
  // runModal returns.
  std::shared_ptr<AutoTypeItem> autoTypeItem_;
  std::string applicationBundleIdentifier_;
  // A shared_ptr, so the selected row stays alive while held here even after it leaves the row
  // list.
  std::shared_ptr<AutoTypeElementView> currentlySelectedElementView_;

  // Every outlet below is a shared_ptr member, so the controller keeps the window and its views
  // alive for its own lifetime.
  std::shared_ptr<platform::Window> window_;
  std::shared_ptr<ContentView> contentView_;
  std::shared_ptr<RoundedRectangleView> actionsDocumentView_;
  std::shared_ptr<platform::ScrollView> actionsScrollView_;
  std::shared_ptr<platform::TextField> itemNameTextField_;
  std::shared_ptr<platform::TextField> abbreviationTextField_;
  std::shared_ptr<platform::TextField> detailsTextField_;
  std::shared_ptr<platform::CheckBox> invokeWhenTypedButton_;
  std::shared_ptr<platform::PushButton> addElementButton_;
  std::shared_ptr<platform::TextView> textView_;
  std::shared_ptr<platform::View> textRootView_;
  std::shared_ptr<platform::CheckBox> commandModifierButton_;
  std::shared_ptr<platform::CheckBox> optionModifierButton_;
  std::shared_ptr<platform::CheckBox> shiftModifierButton_;
  std::shared_ptr<platform::CheckBox> controlModifierButton_;
  std::shared_ptr<platform::View> menuPathRootView_;
  std::shared_ptr<platform::TextField> menuPathTextField_;
  std::shared_ptr<platform::View> pauseSecondsRootView_;
  std::shared_ptr<platform::TextField> pauseSecondsTextField_;
  std::shared_ptr<platform::TextField> applicationNameTextField_;
  std::shared_ptr<platform::CheckBox> invokeInApplicactionButton_;
  std::shared_ptr<platform::PushButton> chooseApplicationButton_;
  std::shared_ptr<platform::PushButton> aboutButton_;
  std::shared_ptr<platform::View> invokeQuorvantItemView_;
  std::shared_ptr<platform::TextField> quorvantItemTextView_;
  std::shared_ptr<platform::TextField> quorvantItemInstructionsTextView_;
  // The OK and Cancel buttons have no accessors, unlike the other outlets; only the controller
  // reaches them.
  std::shared_ptr<platform::PushButton> okButton_;
  std::shared_ptr<platform::PushButton> cancelButton_;
};
