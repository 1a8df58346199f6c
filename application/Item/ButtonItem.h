#pragma once
// An item whose view is an image button; the row sends the button's action
// instead of invoking the item.
#include <memory>
#include <optional>
#include <string>

#include "Item/Item.h"
#include "platform/Button.h"

class ButtonItem : public Item {
 public:
  static std::shared_ptr<ButtonItem> itemWithFrame(platform::Rect frame,
                                                   const std::shared_ptr<platform::Image>& image,
                                                   const std::optional<std::string>& name,
                                                   std::weak_ptr<void> target,
                                                   platform::Button::Action action);
  // The button starts hidden and transparent; the row fades it in.
  bool initWithFrame(platform::Rect frame, const std::shared_ptr<platform::Image>& image,
                     const std::optional<std::string>& name, std::weak_ptr<void> target,
                     platform::Button::Action action);

  std::shared_ptr<platform::Button> button() const {
    return std::dynamic_pointer_cast<platform::Button>(view());
  }
  std::int32_t type() const override { return kItemTypeButton; }
  bool canBeInvokedByVoiceControl() const override { return false; }

 protected:
  template <class T>
  static std::shared_ptr<T> makeButton(platform::Rect frame,
                                       const std::shared_ptr<platform::Image>& image,
                                       const std::optional<std::string>& name,
                                       std::weak_ptr<void> target,
                                       platform::Button::Action action) {
    return make<T>([&](T& item) {
      return item.initWithFrame(frame, image, name, std::move(target), std::move(action));
    });
  }
};

// The add button at the end of a custom row.
class AddButtonItem : public ButtonItem {
 public:
  static std::shared_ptr<AddButtonItem> itemWithFrame(platform::Rect frame,
                                                      const std::optional<std::string>& name,
                                                      std::weak_ptr<void> target,
                                                      platform::Button::Action action);
  // One image for the whole process.
  static std::shared_ptr<platform::Image> sharedImage();
};

// The reveal button of a folder row.
class RevealButtonItem : public ButtonItem {
 public:
  static std::shared_ptr<RevealButtonItem> itemWithFrame(platform::Rect frame,
                                                         const std::optional<std::string>& name,
                                                         std::weak_ptr<void> target,
                                                         platform::Button::Action action);
  static std::shared_ptr<platform::Image> sharedImage();
};
