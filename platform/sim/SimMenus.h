#pragma once
// Menus on the simulated desktop: how a menu is laid out and drawn, and the
// tracking of a popped-up menu. While a menu tracks, the user's pointer,
// clicks and keys (SimInput) highlight and choose its entries: the pointer
// over a row highlights it (a row with a submenu opens the submenu beside
// it), a click on a row chooses it, a click outside every open menu closes
// them all; Up, Down, Left, Right, Return and Escape work as on the desktop.
#include <memory>
#include <optional>
#include <vector>

#include "platform/Geometry.h"
#include "platform/Menu.h"
#include "platform/NeverDestroyed.h"
#include "platform/Window.h"
#include "platform/backend/MenuBackend.h"

namespace platform::sim {

struct InputEvent;

struct SimMenuRow {
  std::shared_ptr<MenuItem> item;
  Rect frame;  // in the menu's content, y down from its top
};

struct SimMenuLayout {
  Size size;
  std::vector<SimMenuRow> rows;
};

SimMenuLayout layoutMenu(const Menu& menu);

class SimMenus : public MenuBackend {
 public:
  static SimMenus& shared();

  // Shows `menu` with the positioning entry's row (or the menu's top left)
  // at `globalLocation`, tracks it and performs the chosen entry's action
  // after it closed; see Menu::popUpMenuPositioningItem.
  bool track(const std::shared_ptr<Menu>& menu, const std::shared_ptr<MenuItem>& positioningItem,
             Point globalLocation, int level) override;
  void cancelTracking(const Menu& menu) override;
  Size menuSize(const Menu& menu) const override;
  bool isTracking() const { return session_ != nullptr; }
  // Forgets a tracking session left behind.
  void reset() { session_.reset(); }

  // The open menus: the popped-up one first, then its open submenus.
  std::vector<std::shared_ptr<Menu>> openMenus() const;
  std::shared_ptr<Window> windowOfMenu(const Menu& menu) const;
  // Where an entry of an open menu lies on screen (global coordinates), so
  // tests and scripts can point at it.
  std::optional<Rect> globalFrameOfItem(const MenuItem& item) const;

 private:
  friend class NeverDestroyed<SimMenus>;
  struct Level;
  struct Session;
  SimMenus() = default;

  std::shared_ptr<Level> openLevel(Session& session, const std::shared_ptr<Menu>& menu,
                                   const std::shared_ptr<MenuItem>& parentItem, Rect frame);
  void closeLevelsFrom(Session& session, std::size_t index, bool tellDelegates);
  void relayout(Level& level);
  void setHighlight(Session& session, std::size_t index, const std::shared_ptr<MenuItem>& item);
  bool handleEvent(const InputEvent& event);
  void pointerAt(Session& session, Point global);
  bool handleKey(Session& session, unsigned keyCode);
  void activateRow(Session& session, std::size_t index, const std::shared_ptr<MenuItem>& item);
  Rect submenuFrame(const Level& parent, const SimMenuRow& row, Size size) const;

  std::shared_ptr<Session> session_;
  int windowLevel_ = kPopUpMenuWindowLevel;
};

}  // namespace platform::sim
