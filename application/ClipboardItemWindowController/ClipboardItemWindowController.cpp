/*
 * Lays out the dialog's controls in code on the first call to window(), then fills them from the
 * copy of the record that the constructor took. Each click on a choice writes its action into that
 * copy at once. OK reads the name field into the copy, refuses an empty name, ends the modal run
 * and hands the copy to the completion once. Cancel drops the completion before closing, so the
 * caller hears nothing. Button and matrix actions hold the controller weakly and do nothing once
 * it is gone.
 */
#include "ClipboardItemWindowController/ClipboardItemWindowController.h"

#include <utility>

#include "Quorvant/Quorvant.h"
#include "platform/Application.h"
#include "platform/KeyCodes.h"

using platform::Rect;

namespace {
constexpr double kClipboardItemWidth = 420;
constexpr double kClipboardItemHeight = 200;
}  // namespace

std::shared_ptr<ClipboardItemWindowController>
ClipboardItemWindowController::initWithClipboardItemConfiguration(
    const ClipboardItemConfiguration& configuration, Completion completion) {
  return std::make_shared<ClipboardItemWindowController>(configuration, std::move(completion));
}

ClipboardItemWindowController::ClipboardItemWindowController(
    const ClipboardItemConfiguration& configuration, Completion completion)
    : configuration_(configuration.copy()), completion_(std::move(completion)) {}

ClipboardItemWindowController::~ClipboardItemWindowController() {
  // window_ is still null when window() was never called, and then there is nothing to hide.
  if (window_) window_->orderOut();
}

std::shared_ptr<platform::Window> ClipboardItemWindowController::window() {
  if (!window_) {
    loadWindow();
    // This must follow loadWindow, which makes the field and matrix that windowDidLoad fills.
    windowDidLoad();
  }
  return window_;
}

// The layout an interface file would hold: a name field, the two choices
// (copy selected), Cancel and OK.
void ClipboardItemWindowController::loadWindow() {
  contentView_ =
      std::make_shared<ContentView>(Rect(0, 0, kClipboardItemWidth, kClipboardItemHeight), weak_from_this());
  window_ = makeDialogWindow("Clipboard Settings", contentView_);

  auto label = std::make_shared<platform::TextField>(Rect(20, 22, 60, 17));
  label->setBezeled(false);
  label->setDrawsBackground(false);
  label->setEditable(false);
  label->setSelectable(false);
  label->setStringValue("Name:");
  contentView_->addSubview(label);
  clipboardItemNameTextField_ = std::make_shared<platform::TextField>(Rect(84, 20, 316, 22));
  contentView_->addSubview(clipboardItemNameTextField_);

  auto when = std::make_shared<platform::TextField>(Rect(20, 58, 380, 17));
  when->setBezeled(false);
  when->setDrawsBackground(false);
  when->setEditable(false);
  when->setSelectable(false);
  when->setStringValue("When clicked:");
  contentView_->addSubview(when);
  defaultActionMatrix_ = std::make_shared<platform::Matrix>(Rect(36, 80, 364, 44), 22);
  defaultActionMatrix_->setAccessibilityLabel("When clicked");
  defaultActionMatrix_->addCell(kCopyChoiceTitle, ClipboardItemConfiguration::kCopyAction);
  defaultActionMatrix_->addCell(kPasteChoiceTitle, ClipboardItemConfiguration::kPasteAction);
  defaultActionMatrix_->selectCellAtIndex(0);
  contentView_->addSubview(defaultActionMatrix_);

  std::weak_ptr<ClipboardItemWindowController> weak = weak_from_this();
  // Wraps a member action in a button handler that holds the controller weakly, so the buttons
  // never keep it alive.
  auto act = [weak](void (ClipboardItemWindowController::*action)()) {
    return [weak, action](const std::shared_ptr<platform::Button>&) {
      if (auto self = weak.lock()) ((*self).*action)();
    };
  };
  // With a height of 200 this is 152, so the 28-point buttons end 20 points above the bottom; OK
  // ends at 400, 20 from the right, with 12 points between it and Cancel.
  const double buttonsY = kClipboardItemHeight - 20 - 28;
  cancelButton_ = platform::PushButton::buttonWithTitle(
      "Cancel", Rect(kClipboardItemWidth - 200, buttonsY, 84, 28),
      act(&ClipboardItemWindowController::cancelButtonPressed));
  okButton_ =
      platform::PushButton::buttonWithTitle("OK", Rect(kClipboardItemWidth - 104, buttonsY, 84, 28),
                                            act(&ClipboardItemWindowController::okButtonPressed));
  okButton_->setKeyEquivalent("\r");
  contentView_->addSubview(cancelButton_);
  contentView_->addSubview(okButton_);
}

void ClipboardItemWindowController::windowDidLoad() {
  if (configuration_->name() && !configuration_->name()->empty()) {
    clipboardItemNameTextField_->setStringValue(*configuration_->name());
    // Selecting the name lets typing replace it; an absent or empty name leaves the field blank.
    clipboardItemNameTextField_->selectText();
  }
  // No cell for the action: the selection stays as laid out.
  defaultActionMatrix_->selectCellWithTag(configuration_->defaultActionWhenSelected());
  std::weak_ptr<ClipboardItemWindowController> weak = weak_from_this();
  defaultActionMatrix_->setTarget(weak);
  defaultActionMatrix_->setAction([weak](const std::shared_ptr<platform::Matrix>&) {
    if (auto self = weak.lock()) self->defaultActionChanged();
  });
  window_->makeKeyAndOrderFront();
}

void ClipboardItemWindowController::runModal() {
  auto self = shared_from_this();  // an action may drop the caller's last reference
  auto shown = window();  // makes the controls on first use
  // Typing goes to the name field; the keys it does not take reach the dialog.
  runDialog(shown, clipboardItemNameTextField_);
}

void ClipboardItemWindowController::dismiss() {
  endDialog(window_, platform::kModalResponseStop);
}

void ClipboardItemWindowController::defaultActionChanged() {
  // Cells carry their actions as tags, so the tag is the action; with no selected cell the record
  // keeps its action.
  if (const auto* cell = defaultActionMatrix_->selectedCell())
    configuration_->setDefaultActionWhenSelected(static_cast<int>(cell->tag));
}

void ClipboardItemWindowController::okButtonPressed() {
  // Makes the name field exist even when OK arrives before the dialog was shown.
  window();
  const std::string name = clipboardItemNameTextField_->stringValue();
  // The typed name goes into the copy even when the press is refused below.
  configuration_->setName(name);
  if (name.empty()) {
    // Without quorvant the empty name is refused silently and the dialog stays open.
    if (quorvant)
      quorvant->displayMessage("Please provide a name for this Clipboard.", "Name Required");
    return;
  }
  // The modal run ends before the completion runs.
  dismiss();
  // Once: a second press finds the dialog already closed.
  if (auto completion = std::exchange(completion_, nullptr)) completion(configuration_);
}

void ClipboardItemWindowController::cancelButtonPressed() {
  // Cleared before closing, so neither Cancel nor a later OK ever calls the completion.
  completion_ = nullptr;
  dismiss();
}

void ClipboardItemWindowController::keyDown(const platform::Event& event) {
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
