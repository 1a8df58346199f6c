/*
 * Builds the text input dialog's window in code on first use, fills in the given title and prompt,
 * runs it modally and reports whether it was confirmed. window() calls loadWindow and then
 * windowDidLoad, so the controls exist before the title and prompt replace their laid-out
 * defaults. The OK and Cancel buttons, and keypad Enter and Escape passed on by the content view,
 * all end in dismissWithResult, which ends the modal run with code 1 or 0. runModal then copies
 * the text view's content into text_.
 */
#include "TextInputWindowController/TextInputWindowController.h"

#include <utility>

#include "platform/Application.h"
#include "platform/Font.h"
#include "platform/KeyCodes.h"

using platform::Rect;

namespace {
// The content view's size, and so the window's. Each field is 40 points narrower, leaving 20 on
// each side.
constexpr double kTextInputWidth = 440;
constexpr double kTextInputHeight = 300;

std::shared_ptr<platform::TextField> label(Rect frame, const std::string& text,
                                           const platform::Font& font) {
  auto field = std::make_shared<platform::TextField>(frame);
  field->setBezeled(false);
  field->setDrawsBackground(false);
  field->setEditable(false);
  field->setSelectable(false);
  field->setFont(font);
  field->setStringValue(text);
  return field;
}
}  // namespace

std::shared_ptr<TextInputWindowController> TextInputWindowController::initWithTitle(
    std::optional<std::string> title, std::optional<std::string> prompt) {
  return std::make_shared<TextInputWindowController>(std::move(title), std::move(prompt));
}

TextInputWindowController::TextInputWindowController(std::optional<std::string> title,
                                                     std::optional<std::string> prompt)
    : title_(std::move(title)), prompt_(std::move(prompt)) {}

TextInputWindowController::~TextInputWindowController() {
  // Hides a window that is still on screen when the controller goes away.
  if (window_) window_->orderOut();
}

std::shared_ptr<platform::Window> TextInputWindowController::window() {
  // Only the first call builds the window. Later calls return the same window, so its controls,
  // including the typed text, carry over between runs.
  if (!window_) {
    loadWindow();
    windowDidLoad();
  }
  return window_;
}

// The layout a window description would hold: title, prompt, the text view
// Cancel and OK.
void TextInputWindowController::loadWindow() {
  contentView_ =
      std::make_shared<ContentView>(Rect(0, 0, kTextInputWidth, kTextInputHeight), weak_from_this());
  window_ = makeDialogWindow("Text Input", contentView_);

  // The content view is flipped, so y counts from the top: the title sits at 16, the prompt at 42,
  // and the text view runs from 68 to 232.
  titleTextField_ = label(Rect(20, 16, kTextInputWidth - 40, 20), kDefaultTitle,
                          platform::Font::boldSystemFontOfSize(14));
  contentView_->addSubview(titleTextField_);
  promptTextField_ = label(Rect(20, 42, kTextInputWidth - 40, 17), kDefaultPrompt,
                           platform::Font::systemFontOfSize(12));
  contentView_->addSubview(promptTextField_);

  textView_ = std::make_shared<platform::TextView>(Rect(20, 68, kTextInputWidth - 40, 164));
  textView_->setEditable(true);
  contentView_->addSubview(textView_);

  std::weak_ptr<TextInputWindowController> weak = weak_from_this();
  // act wraps a member action in a button handler that holds the controller weakly, so the buttons
  // do not keep it alive. A press after the controller is gone does nothing.
  auto act = [weak](void (TextInputWindowController::*action)()) {
    return [weak, action](const std::shared_ptr<platform::Button>&) {
      if (auto self = weak.lock()) ((*self).*action)();
    };
  };
  // The buttons sit 20 points above the bottom edge: 300 - 20 - 28 = 252. Cancel spans x 240 to
  // 324 and OK spans 336 to 420, leaving 20 at the right.
  const double buttonsY = kTextInputHeight - 20 - 28;
  cancelButton_ =
      platform::PushButton::buttonWithTitle("Cancel", Rect(kTextInputWidth - 200, buttonsY, 84, 28),
                                            act(&TextInputWindowController::cancelButtonPressed));
  okButton_ =
      platform::PushButton::buttonWithTitle("OK", Rect(kTextInputWidth - 104, buttonsY, 84, 28),
                                            act(&TextInputWindowController::okButtonPressed));
  contentView_->addSubview(cancelButton_);
  contentView_->addSubview(okButton_);
}

void TextInputWindowController::windowDidLoad() {
  if (title_) titleTextField_->setStringValue(*title_);
  if (prompt_) promptTextField_->setStringValue(*prompt_);
}

bool TextInputWindowController::runModal() {
  auto self = shared_from_this();  // an action may drop the caller's last reference
  auto shown = window();  // makes the controls on first use
  // The text view gets the keyboard first. The result is the code later passed to endDialog.
  const long code = runDialog(shown, textView_);
  // Copied whichever way the run ended, so a cancelled run still leaves the typed text readable.
  text_ = textView_->textStorage();
  // Only code 1, from dismissWithResult(true), counts as confirmed; any other code reads as
  // cancelled.
  return code == 1;
}

void TextInputWindowController::dismissWithResult(bool result) {
  endDialog(window_, result ? 1 : 0);
}

void TextInputWindowController::keyDown(const platform::Event& event) {
  switch (event.keyCode) {
    // Only the keypad's Enter is handled here; Return is not.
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
