#pragma once
// A check box: a small box with a tick and a title at its right. A click on
// the box or the title (pressed and released over the control) turns it on
// or off and then sends the action.
#include <string>

#include "platform/Button.h"
#include "platform/ButtonCell.h"

namespace platform {

class CheckBox : public Button {
 public:
  explicit CheckBox(Rect frame = {});
  static std::shared_ptr<CheckBox> checkBoxWithTitle(const std::string& title, Rect frame,
                                                     Action action = nullptr);

  const std::string& title() const { return title_; }
  void setTitle(const std::string& title);
  // kCellStateOn or kCellStateOff.
  int state() const { return state_; }
  void setState(int state);
  bool isOn() const { return state_ == kCellStateOn; }
  bool isEnabled() const { return enabled_; }
  void setEnabled(bool enabled);
  // What scripts and assistive tools call the control; the title when unset.
  const std::string& accessibilityLabel() const { return label_.empty() ? title_ : label_; }
  void setAccessibilityLabel(const std::string& label) { label_ = label; }

  // A click as the user makes it: when enabled, the state flips and the
  // action is sent.
  bool performClick();

  bool isFlipped() const override { return true; }
  void mouseDown(const Event& event) override;
  void mouseUp(const Event& event) override;
  void drawRect(GraphicsContext& context, Rect dirtyRect) override;

 private:
  std::string title_;
  std::string label_;
  int state_ = kCellStateOff;
  bool enabled_ = true;
  bool pressed_ = false;
};

}  // namespace platform
