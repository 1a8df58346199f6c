#pragma once
// A small modal dialog that asks for a piece of multi-line text under a
// title and a prompt. Return types a line break, keypad Enter confirms and
// Escape cancels; `text` holds what was typed after either outcome.
//
//   auto dialog = TextInputWindowController::initWithTitle("Add Text", "Enter the text...");
//   if (dialog->runModal()) use(dialog->text()->string());
#include <memory>
#include <optional>
#include <string>

#include "Views/DialogContentView.h"
#include "platform/AttributedString.h"
#include "platform/Button.h"
#include "platform/Event.h"
#include "platform/TextField.h"
#include "platform/TextView.h"
#include "platform/Window.h"

class TextInputWindowController
    : public std::enable_shared_from_this<TextInputWindowController> {
 public:
  // A missing title or prompt leaves its field as laid out.
  static std::shared_ptr<TextInputWindowController> initWithTitle(
      std::optional<std::string> title, std::optional<std::string> prompt);
  // Use initWithTitle.
  TextInputWindowController(std::optional<std::string> title, std::optional<std::string> prompt);
  ~TextInputWindowController();
  TextInputWindowController(const TextInputWindowController&) = delete;
  TextInputWindowController& operator=(const TextInputWindowController&) = delete;

  // Shows the dialog and returns once it closed: true when confirmed.
  bool runModal();
  // The text view's content as the run ended; none before the first run.
  const std::optional<platform::AttributedString>& text() const { return text_; }

  // --- actions
  void okButtonPressed() { dismissWithResult(true); }
  void cancelButtonPressed() { dismissWithResult(false); }
  void dismissWithResult(bool result);
  // Keypad Enter confirms, Escape cancels; other keys that reach the dialog
  // are dropped.
  void keyDown(const platform::Event& event);

  // --- outlets
  std::shared_ptr<platform::Window> window();
  std::shared_ptr<platform::TextView> textView() const { return textView_; }
  std::shared_ptr<platform::TextField> titleTextField() const { return titleTextField_; }
  std::shared_ptr<platform::TextField> promptTextField() const { return promptTextField_; }
  std::shared_ptr<platform::PushButton> okButton() const { return okButton_; }
  std::shared_ptr<platform::PushButton> cancelButton() const { return cancelButton_; }

  // The laid-out texts a missing title or prompt leaves.
  inline static const std::string kDefaultTitle = "Enter Text";
  inline static const std::string kDefaultPrompt = "Enter the text below.";

 private:
  using ContentView = DialogContentView<TextInputWindowController>;
  void loadWindow();
  void windowDidLoad();

  std::optional<std::string> title_;
  std::optional<std::string> prompt_;
  std::optional<platform::AttributedString> text_;
  std::shared_ptr<platform::Window> window_;
  std::shared_ptr<ContentView> contentView_;
  std::shared_ptr<platform::TextView> textView_;
  std::shared_ptr<platform::TextField> titleTextField_;
  std::shared_ptr<platform::TextField> promptTextField_;
  std::shared_ptr<platform::PushButton> okButton_;
  std::shared_ptr<platform::PushButton> cancelButton_;
};
