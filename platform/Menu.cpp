/*
 * Implements menus and their entries as shared objects linked by weak back references. A Menu owns
 * its items strongly in items_, each MenuItem reaches its menu through menu_, and each submenu
 * reaches its parent through supermenu_. Every item setter calls changed(), which forwards to the
 * owning menu, where change messages can be held back and sent once later. A process-wide map from
 * custom views to items lets enclosingMenuItem find the item from any view inside it. Sizing,
 * tracking and cancelling pop-ups go to the backend.
 */
#include "platform/Menu.h"

#include <algorithm>
#include <map>

#include "platform/NeverDestroyed.h"
#include "platform/Window.h"
#include "platform/backend/Backend.h"

namespace platform {

namespace {
// Custom views and the entries that show them. Main thread only.
std::map<const View*, std::weak_ptr<MenuItem>>& viewOwners() {
  // Keys are raw view pointers, so lookups compare addresses; the weak value and the view_ check
  // in enclosingMenuItem skip stale entries.
  static NeverDestroyed<std::map<const View*, std::weak_ptr<MenuItem>>> owners;
  return owners.get();
}
}  // namespace

Color selectedMenuItemColor() {
  return {0.16, 0.44, 0.93, 1};
}

// ---------------------------------------------------------------- MenuItem

std::shared_ptr<MenuItem> MenuItem::make(const std::string& title, Action action,
                                         const std::string& keyEquivalent) {
  auto item = std::make_shared<MenuItem>(Key());
  item->title_ = title;
  item->action_ = std::move(action);
  item->keyEquivalent_ = keyEquivalent;
  return item;
}

std::shared_ptr<MenuItem> MenuItem::separatorItem() {
  auto item = std::make_shared<MenuItem>(Key());
  item->separator_ = true;
  // Separators are also disabled, though isItemActive rejects them either way.
  item->enabled_ = false;
  return item;
}

MenuItem::~MenuItem() {
  if (view_) {
    auto it = viewOwners().find(view_.get());
    // Erased only if the map still points at an expired item. During destruction that is this
    // item, not another item that has since taken the view.
    if (it != viewOwners().end() && it->second.expired()) viewOwners().erase(it);
  }
}

void MenuItem::changed() {
  if (auto owner = menu_.lock()) owner->changed();
}

void MenuItem::setTitle(const std::string& title) {
  title_ = title;
  changed();
}

void MenuItem::setAttributedTitle(std::optional<AttributedString> title) {
  attributedTitle_ = std::move(title);
  changed();
}

void MenuItem::setState(int state) {
  state_ = state;
  changed();
}

void MenuItem::setEnabled(bool enabled) {
  enabled_ = enabled;
  changed();
}

void MenuItem::setImage(const std::shared_ptr<Image>& image) {
  image_ = image;
  changed();
}

void MenuItem::setOnStateImage(const std::shared_ptr<Image>& image) {
  onStateImage_ = image;
  changed();
}

void MenuItem::setSubmenu(const std::shared_ptr<Menu>& submenu) {
  // The old submenu is unlinked first, so it no longer names this item's menu as its parent.
  if (submenu_) submenu_->supermenu_.reset();
  submenu_ = submenu;
  // When the item is not yet in a menu, menu_ is empty; adopt links the submenu once the item is
  // added.
  if (submenu_) submenu_->supermenu_ = menu_;
  changed();
}

void MenuItem::setView(const std::shared_ptr<View>& view) {
  if (view_ == view) return;
  auto& owners = viewOwners();
  if (view_) owners.erase(view_.get());
  view_ = view;
  // A view maps to its newest item, so another item that showed it loses the mapping.
  if (view_) owners[view_.get()] = weak_from_this();
  changed();
}

void MenuItem::setKeyEquivalent(const std::string& key) {
  keyEquivalent_ = key;
  changed();
}

void MenuItem::setKeyEquivalentModifierMask(std::uint64_t mask) {
  keyEquivalentModifierMask_ = mask;
  changed();
}

bool MenuItem::isHighlighted() const {
  auto owner = menu_.lock();
  return owner && owner->highlightedItem().get() == this;
}

std::shared_ptr<MenuItem> MenuItem::enclosingMenuItem(const View& view) {
  auto& owners = viewOwners();
  // Walks up through superviews, so any subview of a custom view finds its item.
  for (const View* v = &view; v; v = v->superview().get()) {
    auto it = owners.find(v);
    if (it == owners.end()) continue;
    auto item = it->second.lock();
    // The match counts only while the item still shows that very view.
    if (item && item->view_.get() == v) return item;
  }
  return nullptr;
}

// ---------------------------------------------------------------- Menu

std::shared_ptr<Menu> Menu::make(const std::string& title) {
  auto menu = std::make_shared<Menu>(Key());
  menu->title_ = title;
  return menu;
}

Menu::~Menu() = default;

void Menu::adopt(const std::shared_ptr<MenuItem>& item) {
  // An item moves out of its old menu, so it is never in two menus at once.
  if (auto old = item->menu_.lock(); old && old.get() != this) old->removeItem(item);
  item->menu_ = weak_from_this();
  if (item->submenu_) item->submenu_->supermenu_ = weak_from_this();
}

void Menu::release(const std::shared_ptr<MenuItem>& item) {
  if (item->menu_.lock().get() == this) item->menu_.reset();
  if (item->submenu_) item->submenu_->supermenu_.reset();
  // The highlight is cleared so it never names an item outside the menu.
  if (highlighted_.lock() == item) highlighted_.reset();
}

void Menu::addItem(const std::shared_ptr<MenuItem>& item) {
  insertItem(item, numberOfItems());
}

void Menu::addItems(const std::vector<std::shared_ptr<MenuItem>>& items) {
  std::size_t added = 0;
  items_.reserve(items_.size() + items.size());
  for (const auto& item : items) {
    // As in insertItem; an entry twice in the batch is added once.
    if (!item || item->menu_.lock().get() == this) continue;
    adopt(item);
    items_.push_back(item);
    ++added;
  }
  // One change message covers the whole batch.
  if (added > 0) changed();
}

void Menu::insertItem(const std::shared_ptr<MenuItem>& item, long atIndex) {
  // An entry of this menu already stays where it is (its menu says so
  // without a search, which would make filling a large menu quadratic).
  if (!item || item->menu_.lock().get() == this) return;
  adopt(item);
  // In a menu of 3 items, -5 becomes 0 and 99 becomes 3, which appends.
  atIndex = std::clamp(atIndex, 0L, numberOfItems());
  items_.insert(items_.begin() + atIndex, item);
  changed();
}

void Menu::removeItem(const std::shared_ptr<MenuItem>& item) {
  removeItemAtIndex(indexOfItem(item));
}

void Menu::removeItemAtIndex(long index) {
  if (index < 0 || index >= numberOfItems()) return;
  auto item = items_[index];
  items_.erase(items_.begin() + index);
  release(item);
  changed();
}

void Menu::removeAllItems() {
  // The items are moved out first, so each release runs on an already empty menu and one change
  // message follows.
  auto removed = std::move(items_);
  items_.clear();
  for (auto& item : removed) release(item);
  changed();
}

std::shared_ptr<MenuItem> Menu::itemAtIndex(long index) const {
  return index >= 0 && index < numberOfItems() ? items_[index] : nullptr;
}

std::shared_ptr<MenuItem> Menu::itemWithTag(long tag) const {
  return itemAtIndex(indexOfItemWithTag(tag));
}

std::shared_ptr<MenuItem> Menu::itemWithTitle(const std::string& title) const {
  for (auto& item : items_)
    if (!item->separator_ && item->title_ == title) return item;
  return nullptr;
}

long Menu::indexOfItem(const std::shared_ptr<MenuItem>& item) const {
  auto it = std::find(items_.begin(), items_.end(), item);
  // A null item gives -1 even though items_ is searched for it.
  return it == items_.end() || !item ? -1 : static_cast<long>(it - items_.begin());
}

long Menu::indexOfItemWithTag(long tag) const {
  for (std::size_t i = 0; i < items_.size(); ++i)
    if (items_[i]->tag_ == tag) return static_cast<long>(i);
  return -1;
}

void Menu::setAutoenablesItems(bool flag) {
  autoenablesItems_ = flag;
  changed();
}

bool Menu::isItemActive(const MenuItem& item) const {
  if (item.separator_) return false;
  if (!item.enabled_) return false;
  // With autoenabling on, an enabled item must also have an action or a submenu; with it off, the
  // enabled flag alone decides.
  if (autoenablesItems_) return item.action_ != nullptr || item.submenu_ != nullptr;
  return true;
}

void Menu::setMenuChangedMessagesEnabled(bool enabled) {
  changedMessagesEnabled_ = enabled;
  // Turning messages back on sends one message, however many changes were held back.
  if (!enabled || !changePending_) return;
  changePending_ = false;
  changed();
}

void Menu::changed() {
  if (!changedMessagesEnabled_) {
    changePending_ = true;
    return;
  }
  if (changeObserver_) {
    // A copy is called, so the observer may replace or clear itself while running.
    auto observer = changeObserver_;
    observer();
  }
}

Size Menu::size() const {
  return backend::menus().menuSize(*this);
}

bool Menu::popUpMenuPositioningItem(const std::shared_ptr<MenuItem>& item, Point location,
                                    const std::shared_ptr<View>& inView) {
  Point global = location;
  // A menu stays above the window it pops up from, however high that floats.
  int level = kPopUpMenuWindowLevel;
  // The menu's level is at least one above its window's.
  if (auto window = inView ? inView->window() : nullptr)
    level = std::max(level, window->level() + 1);
  if (inView) {
    Point inWindow = inView->convertPointToWindow(location);
    if (auto window = inView->window())
      global = window->convertPointToScreen(inWindow);
    else
      global = inWindow;
  }
  // An item that is not in this menu is ignored for positioning.
  auto positioning = item && indexOfItem(item) >= 0 ? item : nullptr;
  return backend::menus().track(shared_from_this(), positioning, global, level);
}

void Menu::cancelTracking() {
  backend::menus().cancelTracking(*this);
}

void Menu::performActionForItemAtIndex(long index) {
  auto item = itemAtIndex(index);
  if (!item || !item->action_) return;
  // A copy is called, so the action may change or clear the item's action while it runs.
  auto action = item->action_;
  action(item);
}

}  // namespace platform
