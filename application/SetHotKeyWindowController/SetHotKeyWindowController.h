#pragma once
// The small modal dialog in which the user gives an item a hot key: a prompt,
// a recorder bound to the item's hot key identifier (so what is recorded is
// stored at once), OK and Cancel. While it runs, the hotkey package's hot
// keys are off: pressing another item's hot key says it is taken instead of
// invoking that item.
//
//   bool ok = SetHotKeyWindowController(prompt, identifier).runModal();
#include <memory>
#include <string>

#include "common/Kestrune/KestruneView.h"
#include "platform/Button.h"
#include "platform/TextField.h"
#include "platform/Window.h"

class SetHotKeyWindowController {
 public:
  // Builds the window and binds its recorder to the identifier.
  SetHotKeyWindowController(const std::string& prompt, const std::string& hotKeyIdentifier);
  // Unbinds the recorder, which gets back the shortcut it had before.
  ~SetHotKeyWindowController();
  SetHotKeyWindowController(const SetHotKeyWindowController&) = delete;
  SetHotKeyWindowController& operator=(const SetHotKeyWindowController&) = delete;

  // True when OK closed the dialog, false for Cancel. Both keep what was
  // recorded: the binding stored it already.
  bool runModal();
  void dismissWithResult(bool result);
  void okButtonPressed();
  void cancelButtonPressed();
  // Return and keypad Enter are OK, Escape is Cancel; other keys do nothing.
  void keyDown(const platform::Event& event);

  const std::string& prompt() const { return prompt_; }
  const std::string& identifier() const { return identifier_; }
  std::shared_ptr<platform::Window> window() const { return window_; }
  std::shared_ptr<platform::TextField> promptTextField() const { return promptTextField_; }
  std::shared_ptr<KestruneView> shortCutView() const { return shortCutView_; }
  std::shared_ptr<platform::PushButton> okButton() const { return okButton_; }
  std::shared_ptr<platform::PushButton> cancelButton() const { return cancelButton_; }

 private:
  class ContentView;
  void windowDidLoad();

  std::shared_ptr<platform::TextField> promptTextField_;
  std::shared_ptr<KestruneView> shortCutView_;
  std::string prompt_;
  std::string identifier_;
  std::shared_ptr<platform::Window> window_;
  std::shared_ptr<ContentView> contentView_;
  std::shared_ptr<platform::PushButton> okButton_;
  std::shared_ptr<platform::PushButton> cancelButton_;
};
