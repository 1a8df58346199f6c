#include "Item/Applications/WindowItem.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <utility>

#include "ImageManager/ImageManager.h"
#include "Item/ItemView.h"
#include "Quorvant/Quorvant.h"
#include "TabRow/TabRow.h"
#include "WindowManager/Window.h"
#include "common/Settings.h"
#include "platform/Alert.h"
#include "platform/Bundle.h"
#include "platform/Dispatch.h"
#include "platform/ImageView.h"
#include "platform/Window.h"
#include "platform/RunLoop.h"
#include "platform/Workspace.h"

namespace {
constexpr platform::Size kIconSize{128, 128};
constexpr platform::Size kBadgeCanvas{156, 156};
constexpr double kIconMargin = 2;
constexpr double kIconRefreshDelay = 1.0;
constexpr double kRaiseDelay = 0.1;
constexpr double kMaximumPopUpWidth = 1200;
const std::string kWhyNoIconText =
    "Sometimes Quorvant may display placeholder icons for some application Windows.\r\r"
    "When a Window is minimized -- or its owning application is hidden -- the Mac Operating "
    "System releases the memory that the window uses for displaying its contents.\r\r"
    "Since the Window's visual representation has been released, Quorvant can not create an "
    "icon (or a Preview Image) of the Window.\r\r"
    "Once the Window is displayed on screen, Quorvant will be able to create an icon and a "
    "preview of the Window.";
}  // namespace

const std::shared_ptr<platform::Image>& WindowItem::defaultWindowImage() {
  static const std::shared_ptr<platform::Image> image =
      platform::Bundle::main().imageNamed("MissingWindow");
  return image;
}

namespace {
constexpr std::size_t kKeptBadges = 64;

struct KeptBadge {
  std::shared_ptr<platform::Image> icon;
  std::shared_ptr<platform::Image> badge;
  std::uint64_t lastUse = 0;
};

// The windows of one application share its badge: a row of many windows
// scales each icon once, not once per window. The badge is kept for later
// rows while the application's icon stays the same, so the decorated icons
// made with it are found again rather than drawn anew. Main thread.
std::shared_ptr<platform::Image> badgeForBundlePath(const std::string& path) {
  static std::map<std::string, KeptBadge> kept;
  static std::uint64_t uses = 0;
  auto found = kept.find(path);
  // An item still showing the badge stands for it: no need to look again.
  if (found != kept.end() && found->second.badge.use_count() > 1) {
    found->second.lastUse = ++uses;
    return found->second.badge;
  }
  auto icon = platform::Workspace::shared().iconForFile(path);
  if (!icon) return nullptr;
  if (found != kept.end() && found->second.icon->hasSamePixelsAs(*icon)) {
    found->second.lastUse = ++uses;
    return found->second.badge;
  }
  auto badge = icon->scaledToSize(kBadgeCanvas);
  if (found == kept.end() && kept.size() >= kKeptBadges) {
    kept.erase(std::min_element(kept.begin(), kept.end(), [](const auto& a, const auto& b) {
      return a.second.lastUse < b.second.lastUse;
    }));
  }
  kept[path] = KeptBadge{icon, badge, ++uses};
  return badge;
}
}  // namespace

std::shared_ptr<WindowItem> WindowItem::itemWithFrame(platform::Rect frame,
                                                      const std::shared_ptr<Window>& window) {
  return make<WindowItem>([&](WindowItem& item) { return item.initWithFrame(frame, window); });
}

bool WindowItem::initWithFrame(platform::Rect frame, const std::shared_ptr<Window>& window) {
  if (!window) return false;
  // The shared placeholder: drawing a fresh one per item would be wasted, as
  // the first snapshot replaces it before anything is shown.
  if (!Item::initWithFrame(frame, defaultWindowImage(), window->title())) return false;
  window_ = window;
  // A row of many windows shows only some: a snapshot not in the cache is
  // taken, and every icon decorated, only once the item is seen.
  if (auto cached = window->cachedImageOfSize(kIconSize)) setImage(cached);
  // A current picture a moment later. Rows rebuild often, so the item may be
  // gone by then: it is checked before any background work, and only the
  // main thread ever holds it. An item out of view, or in a panel that is
  // not showing, only notes that its refresh is due: a row of many windows
  // shows few, and the snapshot is taken when the item comes into view.
  std::weak_ptr<Item> weak = weak_from_this();
  auto refresh = platform::RunLoopTimer::make(
      kIconRefreshDelay, false, [weak, window](platform::RunLoopTimer&) {
        auto item = std::static_pointer_cast<WindowItem>(weak.lock());
        if (!item) return;
        if (!item->isOnScreen()) {
          item->refreshDue_ = true;
          return;
        }
        item.reset();
        platform::dispatchGlobalAsync([weak, window] {
          if (weak.expired()) return;
          auto image = window->imageWithSize(kIconSize, kIconMargin, 2, defaultWindowImage());
          platform::dispatchMainAsync([weak, image] {
            if (auto item = std::static_pointer_cast<WindowItem>(weak.lock()))
              item->setImage(image);
          });
        });
      });
  platform::RunLoop::main().addTimer(refresh, platform::kRunLoopCommonModes);
  setRemovable(canBeClosed());
  return true;
}

const std::shared_ptr<platform::Image>& WindowItem::owningApplicationBadge() {
  if (!badgeKnown_ && window_) {
    badgeKnown_ = true;
    if (auto owner = window_->owningApplication())
      owningApplicationBadge_ = badgeForBundlePath(owner->bundlePath());
  }
  return owningApplicationBadge_;
}

bool WindowItem::setImage(const std::shared_ptr<platform::Image>& image) {
  // The base initializer's placeholder is replaced by the first snapshot:
  // decorating it would be wasted.
  if (!window_) return false;
  keepIcon(image);
  if (!itemView()) return false;
  if (isShownInRow()) decorateIcon();
  return true;
}

void WindowItem::keepIcon(const std::shared_ptr<platform::Image>& image) {
  refreshDue_ = false;
  hasDefaultIcon_ = image && image == defaultWindowImage();
  icon_ = image;
  iconKnown_ = true;
  iconDecorated_ = false;
}

int WindowItem::iconToTake() const {
  if (refreshDue_) return 2;
  return iconKnown_ ? 0 : 1;
}

void WindowItem::takeFirstIcon() {
  const int policy = iconToTake();
  if (!policy || !window_) return;
  // The window may have closed or lost its contents since the row was made:
  // then the placeholder, as for any window without a snapshot.
  keepIcon(window_->imageWithSize(kIconSize, kIconMargin, policy, defaultWindowImage()));
}

struct WindowItem::VisibleIcon {
  // The snapshot's cache policy, 0 when the item's icon is used.
  int takeIcon = 0;
  ImageManager::Decoration canvas;
  std::optional<ImageManager::Decoration> label;
  // Results, left empty when the image manager had them.
  std::shared_ptr<platform::Image> canvasImage, shown;
};

std::function<void()> WindowItem::visibilityWork() {
  visibleIcon_.reset();
  auto images = quorvant ? quorvant->imageManager() : nullptr;
  const int take = iconToTake();
  if (!window_ || !images || (!take && iconDecorated_) || !itemView()) return {};
  // Looked up here, on the main thread; the job only draws.
  auto work = std::make_shared<VisibleIcon>();
  work->takeIcon = take;
  work->canvas = {icon_, kBadgeCanvas, std::nullopt, owningApplicationBadge(), std::nullopt,
                  0,     std::nullopt};
  work->label = decorationOfImage();
  visibleIcon_ = work;
  if (!work->takeIcon) {
    if (auto kept = images->keptDecoratedImage(work->canvas)) {
      work->canvasImage = kept;
      if (!work->label) return {};
      work->label->image = kept;
      if ((work->shown = images->keptDecoratedImage(*work->label))) return {};
    }
  }
  return [work, window = window_] {
    if (work->takeIcon)
      work->canvas.image =
          window->imageWithSize(kIconSize, kIconMargin, work->takeIcon, defaultWindowImage());
    if (!work->canvasImage) work->canvasImage = ImageManager::drawDecoratedImage(work->canvas);
    if (!work->label || !work->canvasImage) return;
    work->label->image = work->canvasImage;
    work->shown = ImageManager::drawDecoratedImage(*work->label);
  };
}

void WindowItem::becameVisible() {
  if (!window_) return;
  auto work = std::exchange(visibleIcon_, nullptr);
  auto images = quorvant ? quorvant->imageManager() : nullptr;
  if (work && images && (work->canvasImage || !work->canvas.image)) {
    if (work->takeIcon) keepIcon(work->canvas.image);
    iconDecorated_ = true;
    images->keepDecoratedImage(work->canvas, work->canvasImage);
    if (work->label && work->shown) images->keepDecoratedImage(*work->label, work->shown);
    showImage(work->label && work->shown ? work->shown : work->canvasImage);
    return;
  }
  takeFirstIcon();
  if (!iconDecorated_) decorateIcon();
}

void WindowItem::decorateIcon() {
  iconDecorated_ = true;
  auto images = quorvant ? quorvant->imageManager() : nullptr;
  if (!icon_ || !images) {
    Item::setImage(icon_);
    return;
  }
  Item::setImage(images->decoratedImageOfImage(
      icon_, kBadgeCanvas, std::nullopt, owningApplicationBadge(), std::nullopt, 0, std::nullopt));
}

bool WindowItem::isShownInRow() const {
  auto view = itemView();
  return view && !view->isHidden() && view->superview();
}

bool WindowItem::isOnScreen() const {
  if (!isShownInRow()) return false;
  // Rows are laid out in the panel while it is hidden too.
  auto window = itemView()->window();
  return window && window->isVisible();
}

void WindowItem::invoke() {
  if (quorvant) quorvant->dismissQuorvant();
  std::weak_ptr<Item> weak = weak_from_this();
  platform::RunLoop::main().performAfterDelay(
      performToken_, "bringToFront",
      [weak] {
        if (auto item = std::static_pointer_cast<WindowItem>(weak.lock()))
          item->window_->bringToFront();
      },
      kRaiseDelay);
}

std::shared_ptr<platform::Image> WindowItem::getPopUpImage() {
  if (!quorvant) return nullptr;
  platform::Size size = quorvant->maximumPopUpViewSizeForItem(shared_from_this());
  size = {size.width * 0.9, size.height * 0.9};
  if (size.width > kMaximumPopUpWidth) {
    const double scale = kMaximumPopUpWidth / size.width;
    size = {kMaximumPopUpWidth, size.height * scale};
  }
  size = {static_cast<double>(static_cast<long>(size.width)),
          static_cast<double>(static_cast<long>(size.height))};
  return window_->imageWithMaximumSize(size, 0, 2, nullptr);
}

std::shared_ptr<platform::View> WindowItem::generatePopUpView() {
  auto image = getPopUpImage();
  if (!image) return nullptr;
  return std::make_shared<platform::ImageView>(image);
}

bool WindowItem::canBeClosed() const {
  return window_ && window_->canBeClosed();
}

void WindowItem::close() {
  if (window_) window_->close();
}

bool WindowItem::mayUseInherentLabel() const {
  return !quorvant || !quorvant->settings() || quorvant->settings()->overlayWindowNames();
}

std::vector<std::shared_ptr<platform::MenuItem>> WindowItem::configureMenuItems() {
  std::vector<std::shared_ptr<platform::MenuItem>> entries;
  std::weak_ptr<Item> weak = weak_from_this();
  auto action = [weak](void (WindowItem::*member)()) {
    return [weak, member](const std::shared_ptr<platform::MenuItem>&) {
      if (auto item = std::static_pointer_cast<WindowItem>(weak.lock())) ((*item).*member)();
    };
  };
  if (canBeClosed())
    entries.push_back(platform::MenuItem::make("Close", action(&WindowItem::closeSelected)));
  auto owner = window_->owningApplication();
  if (owner && owner->bundleIdentifier() != "com.apple.finder") {
    if (!entries.empty()) entries.push_back(platform::MenuItem::separatorItem());
    // The name is another program's text: placed, never used as a format.
    entries.push_back(platform::MenuItem::make("Quit " + owner->localizedName(),
                                               action(&WindowItem::quitOwningApplicationSelected)));
  }
  // The menu tells whether the icon is the placeholder: the first snapshot
  // must be known.
  takeFirstIcon();
  if (hasDefaultIcon_) {
    if (!entries.empty()) entries.push_back(platform::MenuItem::separatorItem());
    entries.push_back(
        platform::MenuItem::make("Why no Icon?", action(&WindowItem::whyNoIconSelected)));
  }
  return entries;
}

void WindowItem::closeSelected() {
  close();
}

void WindowItem::quitOwningApplicationSelected() {
  if (auto owner = window_->owningApplication(); owner && !owner->isTerminated())
    (void)owner->terminate();
  if (auto row = tabRow()) row->itemsHaveChangedWithMaintainSelection(false, false);
}

void WindowItem::whyNoIconSelected() {
  if (quorvant) quorvant->beginUserInteraction();
  auto alert =
      platform::Alert::alertWithMessageText("Windows without Icons", "OK", "", "", kWhyNoIconText);
  alert->setAccessoryView(std::make_shared<platform::View>(platform::Rect(0, 0, 500, 20)));
  (void)alert->runModal();
  if (quorvant) quorvant->endUserInteraction();
}
