/*
 * Stores each application's declared menus by bundle identifier under a mutex and builds its full
 * menu bar on request, with the application menu first.
 */
#include "platform/sim/SimApplicationMenus.h"

#include <algorithm>

namespace platform::sim {

SimApplicationMenus& SimApplicationMenus::shared() {
  static NeverDestroyed<SimApplicationMenus> menus;
  return menus.get();
}

void SimApplicationMenus::setMenus(const std::string& bundleIdentifier,
                                   std::vector<ApplicationMenuEntry> menus) {
  std::lock_guard lock(mutex_);
  menus_[bundleIdentifier] = std::move(menus);
}

std::vector<ApplicationMenuEntry> SimApplicationMenus::menuBar(const std::string& bundleIdentifier,
                                                               const std::string& name) const {
  // Copied under the lock, so the bar is built unlocked.
  std::vector<ApplicationMenuEntry> declared;
  {
    std::lock_guard lock(mutex_);
    if (auto it = menus_.find(bundleIdentifier); it != menus_.end()) declared = it->second;
  }
  std::vector<ApplicationMenuEntry> bar;
  // Only the first declared menu titled exactly with the name moves to the front; later ones keep
  // declared order.
  auto own = std::find_if(declared.begin(), declared.end(),
                          [&](const ApplicationMenuEntry& menu) { return menu.title == name; });
  if (own != declared.end()) {
    bar.push_back(*own);
    declared.erase(own);
  } else {
    // For name "Notes": About Notes, separator, Hide Notes, Hide Others, Show All, separator, Quit
    // Notes.
    ApplicationMenuEntry menu{name, true, {}};
    for (std::string title :
         {"About " + name, std::string("-"), "Hide " + name, std::string("Hide Others"),
          std::string("Show All"), std::string("-"), "Quit " + name})
      menu.items.push_back(ApplicationMenuEntry{std::move(title), false, {}});
    bar.push_back(std::move(menu));
  }
  for (auto& menu : declared) bar.push_back(std::move(menu));
  return bar;
}

void SimApplicationMenus::reset() {
  std::lock_guard lock(mutex_);
  menus_.clear();
}

}  // namespace platform::sim
