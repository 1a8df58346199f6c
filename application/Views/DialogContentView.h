#pragma once
// A dialog's content view: flipped, so controls are laid out from the top,
// and it takes the keys no control takes and hands them to the dialog's
// controller (held weakly: the window may outlive it).
#include <memory>
#include <utility>

#include "platform/Event.h"
#include "platform/View.h"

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
