#pragma once
// Menus: entries with titles, tags, states, images, submenus and custom
// views. A menu pops up at a point in a view; tracking runs a nested loop of
// the main run loop in the event tracking mode until an entry is chosen or
// the menu closes. Timers and blocks of the common and event tracking modes
// keep running while a menu tracks; default-mode timers wait.
#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/AttributedString.h"
#include "platform/Color.h"
#include "platform/Geometry.h"
#include "platform/Image.h"
#include "platform/View.h"

namespace platform {

class MenuBackend;
class Menu;
class MenuItem;

// Entry states.
inline constexpr int kOffState = 0;
inline constexpr int kOnState = 1;
inline constexpr int kMixedState = -1;

// The background of a highlighted entry.
Color selectedMenuItemColor();

// Whom an entry's action is meant for. The action callback does the work;
// the target only records whose it is, for code that rewires an entry.
class MenuItemTarget {
 public:
  virtual ~MenuItemTarget() = default;
};

// Optional operations of a menu's delegate.
class MenuDelegate {
 public:
  virtual ~MenuDelegate() = default;
  // The highlight is about to move to `item` (null: to no entry).
  virtual void menuWillHighlightItem(Menu&, const std::shared_ptr<MenuItem>&) {}
  // The menu closed (after being popped up, or as an open submenu).
  virtual void menuDidClose(Menu&) {}
};

// A custom view of an entry sees the pointer and the clicks that land on it
// while its menu tracks, when it implements this; a click on a custom view
// does not choose the entry by itself. Points are in the view's coordinates.
class MenuTrackingView {
 public:
  virtual ~MenuTrackingView() = default;
  virtual void menuMouseMoved(Point) {}
  virtual void menuMouseExited() {}
  virtual void menuMouseDown(Point, bool /*rightButton*/) {}
  virtual void menuMouseUp(Point, bool /*rightButton*/) {}
};

class MenuItem : public std::enable_shared_from_this<MenuItem> {
 public:
  // Only the class's own makers can name the key: every instance is owned by a shared_ptr.
  class Key {
    friend class MenuItem;
    explicit Key() = default;
  };
  explicit MenuItem(Key) {}

  using Action = std::function<void(const std::shared_ptr<MenuItem>& sender)>;

  static std::shared_ptr<MenuItem> make(const std::string& title, Action action = nullptr,
                                        const std::string& keyEquivalent = "");
  static std::shared_ptr<MenuItem> separatorItem();
  ~MenuItem();
  MenuItem(const MenuItem&) = delete;
  MenuItem& operator=(const MenuItem&) = delete;

  const std::string& title() const { return title_; }
  void setTitle(const std::string& title);
  // Shown in place of the plain title when set; the plain title stays for
  // code that looks entries up by it.
  const std::optional<AttributedString>& attributedTitle() const { return attributedTitle_; }
  void setAttributedTitle(std::optional<AttributedString> title);
  // The text the user reads: the attributed title's, else the plain title.
  const std::string& visibleTitle() const {
    return attributedTitle_ ? attributedTitle_->string() : title_;
  }
  long tag() const { return tag_; }
  void setTag(long tag) { tag_ = tag; }
  const std::any& representedObject() const { return representedObject_; }
  void setRepresentedObject(std::any object) { representedObject_ = std::move(object); }
  int state() const { return state_; }
  void setState(int state);
  bool isEnabled() const { return enabled_; }
  void setEnabled(bool enabled);
  std::shared_ptr<Image> image() const { return image_; }
  void setImage(const std::shared_ptr<Image>& image);
  // Shown in place of the check mark while the state is on; none: the mark.
  std::shared_ptr<Image> onStateImage() const { return onStateImage_; }
  void setOnStateImage(const std::shared_ptr<Image>& image);
  std::shared_ptr<Menu> submenu() const { return submenu_; }
  bool hasSubmenu() const { return submenu_ != nullptr; }
  // The submenu's supermenu becomes this entry's menu.
  void setSubmenu(const std::shared_ptr<Menu>& submenu);
  // A custom view drawn in place of the title; the entry's row takes the
  // view's height and the view keeps its frame size.
  std::shared_ptr<View> view() const { return view_; }
  void setView(const std::shared_ptr<View>& view);
  bool isSeparatorItem() const { return separator_; }

  std::weak_ptr<MenuItemTarget> target() const { return target_; }
  void setTarget(const std::weak_ptr<MenuItemTarget>& target) { target_ = target; }
  const Action& action() const { return action_; }
  void setAction(Action action) { action_ = std::move(action); }
  const std::string& keyEquivalent() const { return keyEquivalent_; }
  void setKeyEquivalent(const std::string& key);
  std::uint64_t keyEquivalentModifierMask() const { return keyEquivalentModifierMask_; }
  void setKeyEquivalentModifierMask(std::uint64_t mask);

  // The menu that holds the entry, if any.
  std::shared_ptr<Menu> menu() const { return menu_.lock(); }
  // The entry is the highlighted one of its menu while the menu tracks.
  bool isHighlighted() const;

  // The entry whose custom view is `view` or one of its ancestors, if any.
  static std::shared_ptr<MenuItem> enclosingMenuItem(const View& view);

 private:
  friend class Menu;
  void changed();

  std::string title_;
  std::optional<AttributedString> attributedTitle_;
  long tag_ = 0;
  std::any representedObject_;
  int state_ = kOffState;
  bool enabled_ = true;
  std::shared_ptr<Image> image_;
  std::shared_ptr<Image> onStateImage_;
  std::shared_ptr<Menu> submenu_;
  std::shared_ptr<View> view_;
  bool separator_ = false;
  std::weak_ptr<MenuItemTarget> target_;
  Action action_;
  std::string keyEquivalent_;
  std::uint64_t keyEquivalentModifierMask_ = 1ull << 20;  // Command
  std::weak_ptr<Menu> menu_;
};

class Menu : public std::enable_shared_from_this<Menu> {
 public:
  // Only the class's own makers can name the key: every instance is owned by a shared_ptr.
  class Key {
    friend class Menu;
    explicit Key() = default;
  };
  explicit Menu(Key) {}

  static std::shared_ptr<Menu> make(const std::string& title = "");
  ~Menu();
  Menu(const Menu&) = delete;
  Menu& operator=(const Menu&) = delete;

  const std::string& title() const { return title_; }
  void setTitle(const std::string& title) { title_ = title; }

  const std::vector<std::shared_ptr<MenuItem>>& items() const { return items_; }
  long numberOfItems() const { return static_cast<long>(items_.size()); }
  // An entry belongs to one menu: adding it here takes it from its old one.
  void addItem(const std::shared_ptr<MenuItem>& item);
  // Appends the entries in order as addItem would, but a menu on screen lays
  // itself out once for the whole batch instead of once per entry.
  void addItems(const std::vector<std::shared_ptr<MenuItem>>& items);
  void insertItem(const std::shared_ptr<MenuItem>& item, long atIndex);
  void removeItem(const std::shared_ptr<MenuItem>& item);
  void removeItemAtIndex(long index);
  void removeAllItems();
  // Null when out of range or absent.
  std::shared_ptr<MenuItem> itemAtIndex(long index) const;
  std::shared_ptr<MenuItem> itemWithTag(long tag) const;
  std::shared_ptr<MenuItem> itemWithTitle(const std::string& title) const;
  // -1 when absent.
  long indexOfItem(const std::shared_ptr<MenuItem>& item) const;
  long indexOfItemWithTag(long tag) const;

  // Held weakly.
  std::shared_ptr<MenuDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<MenuDelegate>& delegate) { delegate_ = delegate; }
  // With autoenabling an entry can be chosen only when it has an action or
  // a submenu (and is not disabled); without, its enabled flag decides.
  bool autoenablesItems() const { return autoenablesItems_; }
  void setAutoenablesItems(bool flag);
  // Whether the user can highlight and choose the entry now.
  bool isItemActive(const MenuItem& item) const;
  // While off, changes of the entries are not passed on (a menu on screen
  // is not laid out again); turning it on passes them on once.
  bool menuChangedMessagesEnabled() const { return changedMessagesEnabled_; }
  void setMenuChangedMessagesEnabled(bool enabled);

  // The size the menu takes on screen.
  Size size() const;
  std::shared_ptr<Menu> supermenu() const { return supermenu_.lock(); }
  std::shared_ptr<MenuItem> highlightedItem() const { return highlighted_.lock(); }

  // Shows the menu with `item`'s row (or, without one, the menu's top left)
  // at `location`, given in `inView`'s coordinates (null view: global
  // coordinates), and tracks it. Returns when the menu has closed: true when
  // an entry was chosen. The chosen entry's action runs after the close and
  // before the return. A menu cannot pop up while another tracks.
  bool popUpMenuPositioningItem(const std::shared_ptr<MenuItem>& item, Point location,
                                const std::shared_ptr<View>& inView);
  // Closes the menu if it tracks (as an open submenu: only it and its own
  // submenus), choosing nothing.
  void cancelTracking();
  // Runs the action of the entry at `index`, if any.
  void performActionForItemAtIndex(long index);

 private:
  friend class MenuItem;
  friend class MenuBackend;  // the desktop's menu tracking
  void adopt(const std::shared_ptr<MenuItem>& item);
  void release(const std::shared_ptr<MenuItem>& item);
  void changed();

  std::string title_;
  std::vector<std::shared_ptr<MenuItem>> items_;
  std::weak_ptr<MenuDelegate> delegate_;
  bool autoenablesItems_ = true;
  std::weak_ptr<Menu> supermenu_;
  std::weak_ptr<MenuItem> highlighted_;
  // Told about every change of the entries while the menu is on screen.
  std::function<void()> changeObserver_;
  bool changedMessagesEnabled_ = true;
  bool changePending_ = false;
};

}  // namespace platform
