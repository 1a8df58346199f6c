#pragma once
// The modal dialog in which the user names a named clipboard and chooses
// what a click on it does. It edits a copy of the item's record and hands
// it to the completion on OK only; the choice of action is taken into the
// copy at each click, the name on OK.
//
//   auto dialog = ClipboardItemWindowController::initWithClipboardItemConfiguration(
//       *configuration, [](auto edited) { ... });
//   dialog->runModal();
#include <functional>
#include <memory>

#include "ClipboardItemWindowController/ClipboardItemConfiguration.h"
#include "Views/DialogContentView.h"
#include "platform/Button.h"
#include "platform/Event.h"
#include "platform/Matrix.h"
#include "platform/TextField.h"
#include "platform/Window.h"

class ClipboardItemWindowController
    : public std::enable_shared_from_this<ClipboardItemWindowController> {
 public:
  using Completion = std::function<void(const std::shared_ptr<ClipboardItemConfiguration>&)>;

  // Titles of the two choices, whose tags are the actions they stand for.
  inline static const std::string kCopyChoiceTitle = "Copy contents to the System Clipboard";
  inline static const std::string kPasteChoiceTitle = "Paste contents into the front Application";

  static std::shared_ptr<ClipboardItemWindowController> initWithClipboardItemConfiguration(
      const ClipboardItemConfiguration& configuration, Completion completion);
  // Use initWithClipboardItemConfiguration.
  ClipboardItemWindowController(const ClipboardItemConfiguration& configuration,
                                Completion completion);
  ~ClipboardItemWindowController();
  ClipboardItemWindowController(const ClipboardItemWindowController&) = delete;
  ClipboardItemWindowController& operator=(const ClipboardItemWindowController&) = delete;

  // Shows the dialog over the panel; returns once OK or Cancel closed it.
  void runModal();
  // Closes the window and ends the modal run.
  void dismiss();

  // --- actions
  void defaultActionChanged();
  // An empty name is refused with "Name Required" and the dialog stays.
  void okButtonPressed();
  void cancelButtonPressed();
  // Return and keypad Enter are OK, Escape is Cancel; other keys do nothing.
  void keyDown(const platform::Event& event);

  // --- state and outlets
  const std::shared_ptr<ClipboardItemConfiguration>& configuration() const {
    return configuration_;
  }
  std::shared_ptr<platform::Window> window();
  std::shared_ptr<platform::Matrix> defaultActionMatrix() const { return defaultActionMatrix_; }
  std::shared_ptr<platform::TextField> clipboardItemNameTextField() const {
    return clipboardItemNameTextField_;
  }

 private:
  using ContentView = DialogContentView<ClipboardItemWindowController>;
  void loadWindow();
  void windowDidLoad();

  std::shared_ptr<ClipboardItemConfiguration> configuration_;
  Completion completion_;
  std::shared_ptr<platform::Window> window_;
  std::shared_ptr<ContentView> contentView_;
  std::shared_ptr<platform::Matrix> defaultActionMatrix_;
  std::shared_ptr<platform::TextField> clipboardItemNameTextField_;
  std::shared_ptr<platform::PushButton> okButton_;
  std::shared_ptr<platform::PushButton> cancelButton_;
};
