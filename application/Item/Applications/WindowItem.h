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
  // Keeps the snapshot; it is decorated once the item shows in its row.
  bool setImage(const std::shared_ptr<platform::Image>& image) override;
  // Takes the first snapshot when there was none in the cache, or the
  // current one when its refresh fell due out of view, and decorates the icon.
  void becameVisible() override;
  std::function<void()> visibilityWork() override;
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
  // Looked up on first use: a row of many windows decorates only some.
  const std::shared_ptr<platform::Image>& owningApplicationBadge();
  // As of the last image set; false before the first one.
  bool hasDefaultIcon() const { return hasDefaultIcon_; }
  // Whether the item holds a snapshot (or the placeholder), and whether its
  // view shows it decorated.
  bool hasIcon() const { return iconKnown_; }
  bool iconIsDecorated() const { return iconDecorated_; }

 private:
  void keepIcon(const std::shared_ptr<platform::Image>& image);
  // The cache policy of the snapshot the item still needs: 1 for its first,
  // 2 for a refresh that fell due out of view, 0 for none.
  int iconToTake() const;
  void takeFirstIcon();
  void decorateIcon();
  bool isShownInRow() const;
  bool isOnScreen() const;

  bool hasDefaultIcon_ = false;
  bool iconKnown_ = false;
  bool iconDecorated_ = false;
  bool badgeKnown_ = false;
  bool refreshDue_ = false;
  // The snapshot (or placeholder) last set, before decoration.
  std::shared_ptr<platform::Image> icon_;
  std::shared_ptr<Window> window_;
  std::shared_ptr<platform::Image> owningApplicationBadge_;
  platform::PerformToken performToken_;
  // Drawn by the visibility job, taken by `becameVisible`.
  struct VisibleIcon;
  std::shared_ptr<VisibleIcon> visibleIcon_;
};
