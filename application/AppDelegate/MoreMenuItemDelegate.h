#pragma once
// The target of a pop-up menu's "-- More --" entry: told when the user
// clicks the entry and when the pointer rested on it long enough to open
// the rest of the menu in place.
#include <memory>

#include "platform/Menu.h"

// Menu entry tags that the application delegate's pop-up menus give their
// own look: a section header, and the More entry shown as "-- More --".
inline constexpr long kSectionHeaderMenuItemTag = 94688;
inline constexpr long kMoreMenuItemTag = 29485;

class MoreMenuItemDelegate : public platform::MenuItemTarget {
 public:
  virtual void moreMenuItemSelected(const std::shared_ptr<platform::MenuItem>& /*item*/) {}
  virtual void moreMenuItemInvoked(const std::shared_ptr<platform::MenuItem>& /*item*/) {}
};
