/*
 * Builds image-button items. Each factory hands its arguments to makeButton, which runs
 * initWithFrame on a new item, and initWithFrame configures a borderless, image-only button and
 * passes it to initWithView as the item's view. The add and reveal subclasses reuse that path with
 * one image each. That image is loaded on first request, from the quorvant object when it exists
 * and from the main bundle otherwise, then kept in a file-level pointer for the rest of the
 * process.
 */
#include "Item/ButtonItem.h"

#include "Quorvant/Quorvant.h"
#include "platform/Bundle.h"

namespace {

// The source depends on whether the global quorvant pointer is set at the moment of the first
// request, and the cached result is kept either way.
std::shared_ptr<platform::Image> loadImage(const std::string& name) {
  return quorvant ? quorvant->imageNamed(name) : platform::Bundle::main().imageNamed(name);
}

std::shared_ptr<platform::Image> s_addItemButtonImage;
std::shared_ptr<platform::Image> s_revealItemButtonImage;

}  // namespace

std::shared_ptr<ButtonItem> ButtonItem::itemWithFrame(platform::Rect frame,
                                                      const std::shared_ptr<platform::Image>& image,
                                                      const std::optional<std::string>& name,
                                                      std::weak_ptr<void> target,
                                                      platform::Button::Action action) {
  return makeButton<ButtonItem>(frame, image, name, std::move(target), std::move(action));
}

bool ButtonItem::initWithFrame(platform::Rect frame, const std::shared_ptr<platform::Image>& image,
                               const std::optional<std::string>& name, std::weak_ptr<void> target,
                               platform::Button::Action action) {
  auto button = std::make_shared<platform::Button>(frame);
  button->setImage(image);
  button->setButtonType(platform::ButtonType::MomentaryChange);
  button->setImagePosition(platform::CellImagePosition::ImageOnly);
  button->setBordered(false);
  button->setTarget(std::move(target));
  button->setAction(std::move(action));
  // Hiding it and setting alpha to 0 both keep the button invisible, so making it appear needs
  // both undone: unhiding alone leaves it fully transparent.
  button->setHidden(true);
  button->setAlphaValue(0.0);
  button->setImageScaling(platform::ImageScaling::ProportionallyUpOrDown);
  return initWithView(button, name);
}

std::shared_ptr<platform::Image> AddButtonItem::sharedImage() {
  // A null result is not cached, so a failed load is tried again on the next call.
  if (!s_addItemButtonImage) s_addItemButtonImage = loadImage("AddItemButton");
  return s_addItemButtonImage;
}

std::shared_ptr<AddButtonItem> AddButtonItem::itemWithFrame(platform::Rect frame,
                                                            const std::optional<std::string>& name,
                                                            std::weak_ptr<void> target,
                                                            platform::Button::Action action) {
  return makeButton<AddButtonItem>(frame, sharedImage(), name, std::move(target),
                                   std::move(action));
}

std::shared_ptr<platform::Image> RevealButtonItem::sharedImage() {
  if (!s_revealItemButtonImage) s_revealItemButtonImage = loadImage("openinfinder");
  return s_revealItemButtonImage;
}

std::shared_ptr<RevealButtonItem> RevealButtonItem::itemWithFrame(
    platform::Rect frame, const std::optional<std::string>& name, std::weak_ptr<void> target,
    platform::Button::Action action) {
  return makeButton<RevealButtonItem>(frame, sharedImage(), name, std::move(target),
                                      std::move(action));
}
