// Modal interaction, event monitors and pop-up menus: the counter that
// lowers the panel below dialogs, the monitors the event tap asks first, and
// the one way menus of items and rows pop up, with their section headers and
// "-- More --" entry.
#include "AppDelegate/AppDelegate.h"

#include <utility>

#include "Views/EventCaptureView.h"
#include "Views/MenuItemView.h"
#include "maker-common/Threads.h"
#include "platform/ProcessManager.h"
#include "platform/TextField.h"
#include "platform/Window.h"

namespace {
constexpr double kMoreItemRestDelay = 0.66;
constexpr double kTaggedViewHeight = 16;
constexpr double kTaggedViewInset = 10;
const platform::Color kHeaderTextColor{0.33, 0.33, 0.33, 1};
const std::string kMoreItemText = "-- More --";

std::shared_ptr<platform::TextField> menuLabel(const std::string& text, platform::Rect frame,
                                               platform::Color color) {
  auto label = std::make_shared<platform::TextField>(frame);
  label->setStringValue(text);
  label->setAlignment(platform::kTextAlignmentCenter);
  label->setTextColor(color);
  label->setBezeled(false);
  label->setEditable(false);
  label->setDrawsBackground(false);
  return label;
}
}  // namespace

// Stands in for the delegate as the shown menu's delegate and as the More
// entry's target, without keeping the delegate alive.
class AppDelegate::InteractionMenuDelegate : public platform::MenuDelegate,
                                             public platform::MenuItemTarget {
 public:
  explicit InteractionMenuDelegate(std::weak_ptr<AppDelegate> delegate)
      : delegate_(std::move(delegate)) {}
  void menuWillHighlightItem(platform::Menu& menu,
                             const std::shared_ptr<platform::MenuItem>& item) override {
    if (auto delegate = delegate_.lock()) delegate->menuWillHighlightItem(menu, item);
  }
  void menuDidClose(platform::Menu& menu) override {
    if (auto delegate = delegate_.lock()) delegate->menuDidClose(menu);
  }

 private:
  std::weak_ptr<AppDelegate> delegate_;
};

// ---------------------------------------------------------------- modal interaction

void AppDelegate::beginUserInteraction() {
  if (++userInteractionLevel_ != 1) return;
  if (window_) window_->setLevel(static_cast<platform::WindowLevel>(interactiveWindowLevel_));
  platform::setFrontProcess(platform::getCurrentProcess());
  // The panel's hot keys would take the dialog's keys while the activation
  // modifier is still held (Command-Escape, Command-Space...).
  secondHotKeysSuspended_ = secondHotKeysInstalled_;
  removeSecondaryHotKeys();
}

void AppDelegate::endUserInteraction() {
  // Unclamped, as callers pair their calls.
  if (--userInteractionLevel_ != 0) return;
  const long level =
      externalMouseDownsDismissApplication() ? defaultWindowLevel_ : interactiveWindowLevel_;
  if (window_) window_->setLevel(static_cast<platform::WindowLevel>(level));
  if (std::exchange(secondHotKeysSuspended_, false) && activationState_ == 1)
    installSecondaryHotKeysForActivationMethod(applicationActivationMethod_);
}

// ---------------------------------------------------------------- event monitors

namespace {
void addMonitor(std::optional<WeakArray<EventMonitorProtocol>>& list,
                const std::shared_ptr<EventMonitorProtocol>& monitor) {
  if (!monitor) return;
  if (list) list->removeObject(monitor);
  if (!list) list = WeakArray<EventMonitorProtocol>::arrayWithWeakReferences();
  list->addObject(monitor);
}

void removeMonitor(std::optional<WeakArray<EventMonitorProtocol>>& list,
                   const std::shared_ptr<EventMonitorProtocol>& monitor) {
  if (!monitor || !list) return;
  list->removeObject(monitor);
  if (list->allObjects().empty()) list.reset();
}

std::vector<std::shared_ptr<EventMonitorProtocol>> liveMonitors(
    const std::optional<WeakArray<EventMonitorProtocol>>& list) {
  return list ? list->allObjects() : std::vector<std::shared_ptr<EventMonitorProtocol>>{};
}
}  // namespace

void AppDelegate::addKeyEventMonitor(const std::shared_ptr<EventMonitorProtocol>& monitor) {
  addMonitor(keyEventMonitors_, monitor);
}

void AppDelegate::removeKeyEventMonitor(const std::shared_ptr<EventMonitorProtocol>& monitor) {
  removeMonitor(keyEventMonitors_, monitor);
}

void AppDelegate::addMouseEventMonitor(const std::shared_ptr<EventMonitorProtocol>& monitor) {
  addMonitor(mouseEventMonitors_, monitor);
}

void AppDelegate::removeMouseEventMonitor(const std::shared_ptr<EventMonitorProtocol>& monitor) {
  removeMonitor(mouseEventMonitors_, monitor);
}

std::vector<std::shared_ptr<EventMonitorProtocol>> AppDelegate::keyEventMonitors() const {
  return liveMonitors(keyEventMonitors_);
}

std::vector<std::shared_ptr<EventMonitorProtocol>> AppDelegate::mouseEventMonitors() const {
  return liveMonitors(mouseEventMonitors_);
}

// ---------------------------------------------------------------- pop-up menus

void AppDelegate::popUpMenu(const std::shared_ptr<platform::Menu>& menu,
                            const std::shared_ptr<platform::MenuItem>& positioningItem,
                            platform::Point atLocation,
                            const std::shared_ptr<platform::View>& inView,
                            const std::shared_ptr<platform::MenuDelegate>& delegate) {
  // One pop-up menu at a time: a second would take over the first one's state.
  if (!menu || popUpMenuIsBeingDisplayed_) return;
  if (!interactionMenuDelegate_)
    interactionMenuDelegate_ = std::make_shared<InteractionMenuDelegate>(weak_from_this());

  const double width = menu->size().width - kTaggedViewInset;
  const platform::Rect frame(0, 0, width, kTaggedViewHeight);
  for (const auto& item : std::vector(menu->items())) {
    if (item->tag() == kSectionHeaderMenuItemTag) {
      item->setView(menuLabel(item->title(), frame, kHeaderTextColor));
    } else if (item->tag() == kMoreMenuItemTag) {
      auto view = std::make_shared<MenuItemView>(frame);
      auto label = menuLabel(kMoreItemText, frame, platform::Color::black());
      view->addSubview(label);
      moreMenuItem_ = item;
      moreItemTextView_ = label;
      moreItemTextViewHilited_ = false;
      moreItemDelegate_ = std::dynamic_pointer_cast<MoreMenuItemDelegate>(item->target().lock());
      item->setView(view);
      item->setTarget(interactionMenuDelegate_);
      item->setAction(weakBind(this, &AppDelegate::moreMenuItemSelected));
    }
  }

  popUpMenuIsBeingDisplayed_ = true;
  popUpMenuDelegate_ = delegate;
  popUpMenuBeingDisplayed_ = menu;
  menu->setDelegate(interactionMenuDelegate_);
  menu->popUpMenuPositioningItem(positioningItem, atLocation, inView);
  // A menu the desktop would not show never closed: end its state here.
  if (popUpMenuIsBeingDisplayed_ && popUpMenuBeingDisplayed_ == menu) menuDidClose(*menu);
}

void AppDelegate::menuWillHighlightItem(platform::Menu& menu,
                                        const std::shared_ptr<platform::MenuItem>& item) {
  if (item && item == moreMenuItem_) {
    if (!moreItemTextViewHilited_) {
      // Resting on the entry opens the rest of the menu in place; moving off
      // earlier clears the mark, which the delayed step checks.
      executeBlockOnMainThread(weakBind(this, &AppDelegate::moreMenuItemWasHighlited),
                               kMoreItemRestDelay);
      if (moreItemTextView_) moreItemTextView_->setTextColor(platform::Color::white());
      moreItemTextViewHilited_ = true;
    }
  } else if (moreItemTextViewHilited_) {
    if (moreItemTextView_) moreItemTextView_->setTextColor(platform::Color::black());
    moreItemTextViewHilited_ = false;
  }
  if (auto delegate = popUpMenuDelegate_) delegate->menuWillHighlightItem(menu, item);
}

void AppDelegate::menuDidClose(platform::Menu& menu) {
  if (auto delegate = popUpMenuDelegate_) delegate->menuDidClose(menu);
  popUpMenuIsBeingDisplayed_ = false;
  popUpMenuDelegate_.reset();
  popUpMenuBeingDisplayed_.reset();
  moreMenuItem_.reset();
  moreItemTextView_.reset();
  moreItemTextViewHilited_ = false;
  if (menu.delegate() == interactionMenuDelegate_) menu.setDelegate(nullptr);
  // The mouse-up that closed the menu must not act on the panel.
  EventCaptureView::notePopUpMenuDidClose();
}

void AppDelegate::moreMenuItemSelected(const std::shared_ptr<platform::MenuItem>& item) {
  if (auto delegate = moreItemDelegate_.lock()) delegate->moreMenuItemSelected(item);
}

void AppDelegate::moreMenuItemWasHighlited() {
  if (moreItemTextViewHilited_) invokeMoreMenuItem();
}

void AppDelegate::invokeMoreMenuItem() {
  if (!moreMenuItem_) return;
  auto item = moreMenuItem_;
  if (auto delegate = moreItemDelegate_.lock()) delegate->moreMenuItemInvoked(item);
  if (auto menu = item->menu()) menu->removeItem(item);
  moreMenuItem_.reset();
}
