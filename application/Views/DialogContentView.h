#pragma once
// A dialog's content view: flipped, so controls are laid out from the top,
// and it takes the keys no control takes and hands them to the dialog's
// controller (held weakly: the window may outlive it).
#include <memory>
#include <string>
#include <utility>

#include "platform/Event.h"
#include "platform/View.h"
#include "platform/Window.h"

template <class Controller>
class DialogContentView : public platform::View {
 public:
  DialogContentView(platform::Rect frame, std::weak_ptr<Controller> controller)
      : View(frame), controller_(std::move(controller)) {}
  bool isFlipped() const override { return true; }
  bool acceptsFirstResponder() const override { return true; }
  void keyDown(const platform::Event& event) override {
    if (auto controller = controller_.lock()) controller->keyDown(event);
  }

 private:
  std::weak_ptr<Controller> controller_;
};

// A titled dialog window the size of its content view, over the panel, which
// stays up while the dialog runs.
inline std::shared_ptr<platform::Window> makeDialogWindow(
    const std::string& title, const std::shared_ptr<platform::View>& contentView) {
  auto window =
      platform::Window::make(platform::Rect(platform::Point{0, 0}, contentView->frame().size),
                             platform::kTitledWindowMask);
  window->setTitle(title);
  window->setLevel(platform::kModalPanelWindowLevel);
  window->setContentView(contentView);
  return window;
}

// Shows the dialog centred over the panel with the keyboard at
// `firstResponder` and runs it until it ends; returns the code it ended with.
// The panel stays up meanwhile.
long runDialog(const std::shared_ptr<platform::Window>& window,
               const std::shared_ptr<platform::View>& firstResponder);
// Closes the dialog and ends its own modal run with `code`.
void endDialog(const std::shared_ptr<platform::Window>& window, long code);
