#pragma once
// A push button that shows an image. It sends its action to its target when
// clicked or when told to (`sendAction`).
#include <functional>
#include <memory>
#include <string>

#include "platform/Image.h"
#include "platform/View.h"

namespace platform {

enum class ButtonType {
  MomentaryLight = 0,
  PushOnPushOff = 1,
  Toggle = 2,
  Switch = 3,
  Radio = 4,
  MomentaryChange = 5,
  OnOff = 6,
  MomentaryPushIn = 7
};
enum class CellImagePosition {
  NoImage = 0,
  ImageOnly = 1,
  ImageLeft = 2,
  ImageRight = 3,
  ImageBelow = 4,
  ImageAbove = 5,
  ImageOverlaps = 6
};
enum class ImageScaling {
  ProportionallyDown = 0,
  AxesIndependently = 1,
  None = 2,
  ProportionallyUpOrDown = 3
};

// Where an image of `imageSize` is drawn inside `bounds` with a scaling:
// centred, proportional modes keep the aspect ratio.
Rect scaledImageRect(Size imageSize, Rect bounds, ImageScaling scaling);

class Button : public View {
 public:
  // The sender is the button itself.
  using Action = std::function<void(const std::shared_ptr<Button>& sender)>;

  explicit Button(Rect frame = {}) : View(frame) {}

  std::shared_ptr<Image> image() const { return image_; }
  void setImage(std::shared_ptr<Image> image);
  ButtonType buttonType() const { return buttonType_; }
  void setButtonType(ButtonType type) { buttonType_ = type; }
  CellImagePosition imagePosition() const { return imagePosition_; }
  void setImagePosition(CellImagePosition position);
  bool isBordered() const { return bordered_; }
  void setBordered(bool bordered);
  ImageScaling imageScaling() const { return imageScaling_; }
  void setImageScaling(ImageScaling scaling);

  // The target is held weakly; an action whose target has gone is not sent.
  std::weak_ptr<void> target() const { return target_; }
  void setTarget(std::weak_ptr<void> target) {
    target_ = std::move(target);
    hasTarget_ = true;
  }
  const Action& action() const { return action_; }
  void setAction(Action action) { action_ = std::move(action); }

  // Sends the action as a click would. False when there is no action or the
  // target has gone.
  bool sendAction();

  // A click as the user makes it: pressed here and released over the
  // button sends the action; a release elsewhere sends nothing.
  void mouseDown(const Event& event) override;
  void mouseUp(const Event& event) override;

  void drawRect(GraphicsContext& context, Rect dirtyRect) override;

 private:
  bool pressed_ = false;
  std::shared_ptr<Image> image_;
  ButtonType buttonType_ = ButtonType::MomentaryPushIn;
  CellImagePosition imagePosition_ = CellImagePosition::NoImage;
  ImageScaling imageScaling_ = ImageScaling::ProportionallyDown;
  bool bordered_ = true;
  std::weak_ptr<void> target_;
  bool hasTarget_ = false;
  Action action_;
};

// A dialog's titled push button: pressed by a click (press and release over
// it), it sends its action. The one whose key equivalent is Return ("\r") is
// the dialog's default button and looks it. Given an image shown alone, it
// draws as its image and keeps the title as its name.
class PushButton : public Button {
 public:
  explicit PushButton(Rect frame = {}) : Button(frame) {}
  static std::shared_ptr<PushButton> buttonWithTitle(const std::string& title, Rect frame,
                                                     Action action);

  const std::string& title() const { return title_; }
  void setTitle(const std::string& title);
  const std::string& keyEquivalent() const { return keyEquivalent_; }
  void setKeyEquivalent(const std::string& key);
  bool isEnabled() const { return enabled_; }
  void setEnabled(bool enabled);
  // A click, as the user makes it: the action is sent when enabled.
  bool performClick();

  void mouseDown(const Event& event) override;
  void mouseUp(const Event& event) override;
  void drawRect(GraphicsContext& context, Rect dirtyRect) override;

 private:
  std::string title_;
  std::string keyEquivalent_;
  bool enabled_ = true;
  bool pressed_ = false;
};

}  // namespace platform
