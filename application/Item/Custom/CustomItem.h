#pragma once
// The base of the items the user makes and a custom row keeps: its
// configure menu ends with the Decorate entry, apart after a separator.
#include "Item/Item.h"

class CustomItem : public Item {
 public:
  // The inherited entries, a separator, then the Decorate entry moved
  // after it when the item has one.
  std::vector<std::shared_ptr<platform::MenuItem>> configureMenuItems() override;
  // Redraws the icon; nothing here, classes that draw their icon do.
  virtual void updateIcon() {}
};
