#include "Providers/CustomProvider.h"

MenuItems CustomProvider::addMenuItemsForSource(long) {
  return {};
}
void CustomProvider::addButtonPressed(const std::shared_ptr<platform::MenuItem>&) {}
void CustomProvider::popUpMenu(const std::shared_ptr<platform::Menu>&, long) {}
