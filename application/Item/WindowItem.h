#pragma once
// The item of one window of another application: a small snapshot with the
// owner's icon as badge, a large one in its pop-up, raised when invoked.
#include <memory>

#include "Item/Item.h"
#include "platform/RunLoop.h"

class Window;

class WindowItem : public Item {
 public:
  static std::shared_ptr<WindowItem> itemWithFrame(platform::Rect frame,
                                                   const std::shared_ptr<Window>& window);
  // The placeholder shared by every window item: an icon that is this very
  // image means no snapshot was available.
  static const std::shared_ptr<platform::Image>& defaultWindowImage();

  bool initWithFrame(platform::Rect frame, const std::shared_ptr<Window>& window);
  using Item::initWithFrame;

  std::int32_t type() const override { return kItemTypeWindow; }
  bool setImage(const std::shared_ptr<platform::Image>& image) override;
  std::int32_t labelDecorationStyle() const override { return 2; }
  std::optional<std::string> inherentLabel() const override { return name(); }
  void invoke() override;
  // Shown as soon as the item is selected.
  bool shouldDisplayPopUpViewWithDelay(double& delay) const override {
    delay = 0;
    return true;
  }
  std::shared_ptr<platform::Image> getPopUpImage();
  std::shared_ptr<platform::View> generatePopUpView() override;
  bool configurable() const override { return true; }
  std::vector<std::shared_ptr<platform::MenuItem>> configureMenuItems() override;
  bool canBeClosed() const;
  void close() override;
  bool mayUseInherentLabel() const override;
  void closeSelected();
  void quitOwningApplicationSelected();
  void whyNoIconSelected();

  const std::shared_ptr<Window>& window() const { return window_; }
  const std::shared_ptr<platform::Image>& owningApplicationBadge() const {
    return owningApplicationBadge_;
  }
  bool hasDefaultIcon() const { return hasDefaultIcon_; }

 private:
  bool hasDefaultIcon_ = false;
  std::shared_ptr<Window> window_;
  std::shared_ptr<platform::Image> owningApplicationBadge_;
  platform::PerformToken performToken_;
};
