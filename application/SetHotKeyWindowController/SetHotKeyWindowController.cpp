/*
 * Builds and runs the hot key dialog. The constructor lays out the prompt, the recorder and the
 * two buttons on a ContentView that passes the keys it receives back to this controller. runModal
 * then runs an application-modal session on the window, with the hotkey package's hot keys
 * disabled and a ScopedUserInteraction held for exactly that run. The buttons and the Return,
 * Enter and Escape keys all end the session through dismissWithResult, and its stop code becomes
 * runModal's answer. The destructor cuts every path from the window back to the controller,
 * because the window may live on after it.
 */
#include "SetHotKeyWindowController/SetHotKeyWindowController.h"

#include "Quorvant/UserInteraction.h"
#include "Views/DialogContentView.h"
#include "common/Kestrune/Kestrune.h"
#include "platform/Application.h"
#include "platform/KeyCodes.h"

namespace {
constexpr double kSetHotKeyWidth = 380;
constexpr double kSetHotKeyHeight = 140;
// The stop codes passed to stopModalWithCode; runModal treats only kOKCode as OK.
constexpr long kOKCode = 1;
constexpr long kCancelCode = 0;
const std::string kWindowTitle = "Set Hot Key";
}  // namespace

// The dialog's content: it takes the keys the recorder leaves alone and
// hands them to the controller.
class SetHotKeyWindowController::ContentView : public platform::View {
 public:
  ContentView(platform::Rect frame, SetHotKeyWindowController* controller)
      : View(frame), controller_(controller) {}
  bool acceptsFirstResponder() const override { return true; }
  void keyDown(const platform::Event& event) override {
    if (controller_) controller_->keyDown(event);
  }
  void forgetController() { controller_ = nullptr; }

 private:
  SetHotKeyWindowController* controller_;
};

SetHotKeyWindowController::SetHotKeyWindowController(const std::string& prompt,
                                                     const std::string& hotKeyIdentifier)
    : prompt_(prompt), identifier_(hotKeyIdentifier) {
  using platform::Rect;
  // The content view keeps a raw pointer back to this controller, which the destructor clears.
  contentView_ = std::make_shared<ContentView>(Rect(0, 0, kSetHotKeyWidth, kSetHotKeyHeight), this);
  window_ = makeDialogWindow(kWindowTitle, contentView_);

  promptTextField_ = std::make_shared<platform::TextField>(Rect(20, 98, kSetHotKeyWidth - 40, 22));
  promptTextField_->setBezeled(false);
  promptTextField_->setDrawsBackground(false);
  promptTextField_->setEditable(false);
  promptTextField_->setSelectable(false);
  contentView_->addSubview(promptTextField_);

  // Centred horizontally: (380 - 180) / 2 = 100, so the recorder spans 100 to 280.
  shortCutView_ = KestruneView::initWithFrame(Rect((kSetHotKeyWidth - 180) / 2, 62, 180, 22));
  contentView_->addSubview(shortCutView_);

  cancelButton_ = platform::PushButton::buttonWithTitle(
      "Cancel", Rect(kSetHotKeyWidth - 200, 16, 84, 28),
      [this](const std::shared_ptr<platform::Button>&) { cancelButtonPressed(); });
  okButton_ = platform::PushButton::buttonWithTitle(
      "OK", Rect(kSetHotKeyWidth - 104, 16, 84, 28),
      [this](const std::shared_ptr<platform::Button>&) { okButtonPressed(); });
  okButton_->setKeyEquivalent("\r");
  contentView_->addSubview(cancelButton_);
  contentView_->addSubview(okButton_);

  // Runs last because it configures the recorder and text field made above.
  windowDidLoad();
}

SetHotKeyWindowController::~SetHotKeyWindowController() {
  shortCutView_->setRecording(false);
  // Recording stops and the binding is dropped before anything else, so no later key is stored
  // under the identifier.
  shortCutView_->setAssociatedUserDefaultsKey(std::string());
  // The window may outlive us in a caller's hands: nothing may reach back.
  contentView_->forgetController();
  // The button actions capture this, so they are emptied too.
  okButton_->setAction({});
  cancelButton_->setAction({});
  window_->orderOut();
}

void SetHotKeyWindowController::windowDidLoad() {
  shortCutView_->setAssociatedUserDefaultsKey(identifier_);
  if (!prompt_.empty()) promptTextField_->setStringValue(prompt_);
}

bool SetHotKeyWindowController::runModal() {
  // The package is off for exactly the modal run, and back on however it ends.
  struct Interaction {
    ScopedUserInteraction panel;
    // panel is entered before this body disables the hot keys, and the destructor body re-enables
    // them before panel ends, so the two nest.
    Interaction() { DisableKestruneHotKeys(); }
    ~Interaction() { EnableKestruneHotKeys(); }
  };
  long code = kCancelCode;
  {
    Interaction interaction;
    window_->center();
    window_->makeKeyAndOrderFront();
    // The content view becomes first responder so keys the recorder leaves alone reach keyDown.
    window_->makeFirstResponder(contentView_);
    code = platform::Application::shared().runModalForWindow(window_);
    // Ordered out inside the scope, so the hot keys come back on only after the dialog is hidden.
    window_->orderOut();
  }
  return code == kOKCode;
}

void SetHotKeyWindowController::dismissWithResult(bool result) {
  auto& application = platform::Application::shared();
  // Only our own session: an alert run above the dialog is not ours to end.
  if (application.modalWindow() != window_) return;
  window_->close();
  application.stopModalWithCode(result ? kOKCode : kCancelCode);
}

void SetHotKeyWindowController::okButtonPressed() {
  dismissWithResult(true);
}

void SetHotKeyWindowController::cancelButtonPressed() {
  dismissWithResult(false);
}

void SetHotKeyWindowController::keyDown(const platform::Event& event) {
  switch (event.keyCode) {
    case platform::kVK_Return:
    case platform::kVK_ANSI_KeypadEnter:
      okButtonPressed();
      break;
    case platform::kVK_Escape:
      cancelButtonPressed();
      break;
    default:
      // Other keys are not passed up the responder chain.
      break;  // swallowed
  }
}
