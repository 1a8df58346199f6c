// Open menus: the user picks entries by what they say, and the script looks
// at what the open menu and its submenus show.
#include <algorithm>
#include <array>

#include "driver/CommandTable.h"
#include "driver/Driver.h"
#include "platform/Dispatch.h"
#include "platform/Menu.h"
#include "platform/RunLoop.h"
#include "platform/sim/SimEvents.h"
#include "platform/sim/SimInput.h"
#include "platform/sim/SimMenus.h"

namespace driver {

namespace {

using platform::Menu;
using platform::MenuItem;
using platform::sim::SimEvents;
using platform::sim::SimMenus;

constexpr std::array<const char*, 4> kStates = {"checked", "unchecked", "disabled", "absent"};

bool isStateWord(const std::string& word) {
  return std::find(kStates.begin(), kStates.end(), word) != kStates.end();
}

// The first entry with that title; separators have none.
std::shared_ptr<MenuItem> entryTitled(const Menu& menu, const std::string& title) {
  for (const auto& item : menu.items())
    if (!item->isSeparatorItem() && item->title() == title) return item;
  return nullptr;
}

std::string titlesOf(const Menu& menu) {
  std::string list;
  for (const auto& item : menu.items())
    if (!item->isSeparatorItem()) list += (list.empty() ? "" : ", ") + SimEvents::quote(item->title());
  return list.empty() ? std::string("no entries") : list;
}

std::string pathText(const std::vector<std::string>& titles, std::size_t count) {
  std::string text = "menu";
  for (std::size_t i = 0; i < count && i < titles.size(); ++i) text += " " + SimEvents::quote(titles[i]);
  return text;
}

// What the check (quotes or not) left: the titles and the state word, if any.
struct MenuPath {
  std::vector<std::string> titles;
  std::string state;
};

MenuPath menuPathOf(const ScriptCommand& c, std::size_t first) {
  MenuPath path;
  path.titles.assign(c.words.begin() + static_cast<std::ptrdiff_t>(first), c.words.end());
  // Quoting is not kept, so a last word that is a state word is the state.
  if (path.titles.size() > 1 && isStateWord(path.titles.back())) {
    path.state = path.titles.back();
    path.titles.pop_back();
  }
  return path;
}

// Refuses the failed choice as an `error` event; the run ends with 1 after the command.
bool refuse(const std::string& message) {
  SimEvents::shared().record("error", "choose menu: " + message);
  return true;
}

ExpectOutcome expectMenu(const ScriptCommand& c) {
  const MenuPath path = menuPathOf(c, 2);
  ExpectOutcome o;
  o.expected = pathText(path.titles, path.titles.size()) + (path.state.empty() ? "" : " " + path.state);
  const auto open = SimMenus::shared().openMenus();
  if (open.empty()) {
    o.found = "no menu is open";
    return o;
  }
  std::shared_ptr<Menu> menu = open.front();
  for (std::size_t i = 0; i < path.titles.size(); ++i) {
    const bool last = i + 1 == path.titles.size();
    auto item = entryTitled(*menu, path.titles[i]);
    if (!item) {
      o.held = last && path.state == "absent";
      o.found = pathText(path.titles, i) + " holds " + titlesOf(*menu);
      return o;
    }
    if (last) {
      const int state = item->state();
      const bool active = menu->isItemActive(*item);
      o.found = pathText(path.titles, i + 1) + " " +
                (state == platform::kOnState    ? "checked"
                 : state == platform::kOffState ? "unchecked"
                                                : "mixed") +
                (active ? "" : " disabled");
      if (path.state.empty()) o.held = true;
      else if (path.state == "checked") o.held = state == platform::kOnState;
      else if (path.state == "unchecked") o.held = state == platform::kOffState;
      else if (path.state == "disabled") o.held = !active;
      return o;  // "absent" fails: the entry is there
    }
    menu = item->submenu();
    if (!menu) {
      o.found = pathText(path.titles, i + 1) + " has no submenu";
      return o;
    }
  }
  return o;
}

}  // namespace

std::string checkChooseMenu(const ScriptCommand& c) {
  if (c.words.size() < 3 || c.words[1] != "menu") return "usage: choose menu \"TITLE\" [\"TITLE\"...]";
  return {};
}

bool chooseMenu(Driver&, const ScriptCommand& c) {
  auto& menus = SimMenus::shared();
  if (menus.openMenus().empty()) return refuse("no menu is open");
  for (std::size_t i = 2; i < c.words.size(); ++i) {
    const std::size_t level = i - 2;
    const bool last = i + 1 == c.words.size();
    const auto open = menus.openMenus();
    if (level >= open.size()) return refuse("the menu closed before \"" + c.words[i] + "\"");
    const auto& menu = *open[level];
    const std::string where =
        level == 0 ? std::string("the menu") : SimEvents::quote(c.words[i - 1]);
    auto item = entryTitled(menu, c.words[i]);
    if (!item)
      return refuse(where + " has no entry " + SimEvents::quote(c.words[i]) + " (entries: " +
                    titlesOf(menu) + ")");
    if (!menu.isItemActive(*item)) return refuse(SimEvents::quote(c.words[i]) + " is disabled");
    if (!last && !item->hasSubmenu())
      return refuse(SimEvents::quote(c.words[i]) + " has no submenu");
    auto frame = menus.globalFrameOfItem(*item);
    if (!frame) return refuse(SimEvents::quote(c.words[i]) + " is not on screen");
    const platform::Point middle{frame->midX(), frame->midY()};
    // The menu's own tracking highlights the entry and opens its submenu.
    platform::sim::SimInput::shared().postMouseMove(middle);
    platform::waitUntilIdle();
    platform::RunLoop::main().runDueItems();
    if (last) {
      platform::sim::SimInput::shared().postClick(middle, false);
      return true;
    }
    const auto now = menus.openMenus();
    if (now.size() <= level + 1 || now[level + 1] != item->submenu())
      return refuse("the submenu of " + SimEvents::quote(c.words[i]) + " did not open");
  }
  return true;
}

void addMenuExpectations(CommandTable& table) {
  table.add(ExpectEntry{
      "menu", "\"TITLE\"... [checked|unchecked|disabled|absent]",
      "the open menu (through the entries' submenus) shows that entry, in that state",
      [](const ScriptCommand& c) {
        // A lone state word would be a state without an entry.
        if (c.words.size() < 3 || (c.words.size() == 3 && isStateWord(c.words[2])))
          return usageOf(c);
        return std::string();
      },
      [](Driver&, const ScriptCommand& c) { return expectMenu(c); }});
}

}  // namespace driver
