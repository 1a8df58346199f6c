// Open menus: the user picks entries by what they say, and the script looks
// at what the open menu and its submenus show.
#include <algorithm>
#include <array>
#include <cmath>

#include "TabRow/GridView.h"
#include "driver/CommandTable.h"
#include "driver/Driver.h"
#include "platform/Dispatch.h"
#include "platform/Menu.h"
#include "platform/RunLoop.h"
#include "platform/Window.h"
#include "platform/sim/SimEvents.h"
#include "platform/sim/SimInput.h"
#include "platform/sim/SimMenus.h"

namespace driver {

namespace {

using platform::Menu;
using platform::MenuItem;
using platform::sim::SimEvents;
using platform::sim::SimMenus;

// The words a menu path may end with to name the last entry's state.
constexpr std::array<const char*, 4> kStates = {"checked", "unchecked", "disabled", "absent"};

bool isStateWord(const std::string& word) {
  return std::find(kStates.begin(), kStates.end(), word) != kStates.end();
}

// The first entry showing that title (an attributed title reads as its
// text); separators have none.
std::shared_ptr<MenuItem> entryTitled(const Menu& menu, const std::string& title) {
  // With duplicate titles the first entry wins; later ones can be reached only by "#N".
  for (const auto& item : menu.items())
    if (!item->isSeparatorItem() && item->visibleTitle() == title) return item;
  return nullptr;
}

// "#N" written without quotes: N from 1, else 0.
std::size_t entryNumberOf(const std::string& word, bool quoted) {
  // Quoted words are never numbers, so `"#2"` is a title. At most seven digits keeps n from
  // overflowing. "#0" yields 0 and is then read as a title.
  if (quoted || word.size() < 2 || word[0] != '#' || word.size() > 8) return 0;
  std::size_t n = 0;
  for (std::size_t i = 1; i < word.size(); ++i) {
    if (word[i] < '0' || word[i] > '9') return 0;
    n = n * 10 + static_cast<std::size_t>(word[i] - '0');
  }
  return n;
}

// A word of a menu path: an unquoted "#N" is the N-th entry of its level,
// separator lines counted (as `entries` lists them); any other word a title.
class MenuWords {
 public:
  // words_ refers into the command, so a MenuWords must not outlive it. quoted_ is indexed by the
  // same word positions.
  explicit MenuWords(const ScriptCommand& c) : words_(c.words), quoted_(quotedScriptWords(c.text)) {}
  std::shared_ptr<MenuItem> entry(const Menu& menu, std::size_t i) const {
    // Positions past quoted_ count as unquoted. A number past the menu's end gives null; it does
    // not fall back to a title.
    if (const std::size_t n = entryNumberOf(words_[i], i < quoted_.size() && quoted_[i])) {
      const auto& items = menu.items();
      // Numbers count from 1, with separators included, so "#3" is items[2] even when items[1] is
      // a separator line.
      return n <= items.size() ? items[n - 1] : nullptr;
    }
    return entryTitled(menu, words_[i]);
  }

 private:
  const std::vector<std::string>& words_;
  std::vector<bool> quoted_;
};

std::string titlesOf(const Menu& menu) {
  // The list is for messages and skips separators; a menu with no titled entries reads "no
  // entries".
  std::string list;
  for (const auto& item : menu.items())
    if (!item->isSeparatorItem())
      list += (list.empty() ? "" : ", ") + SimEvents::quote(item->visibleTitle());
  return list.empty() ? std::string("no entries") : list;
}

std::string pathText(const std::vector<std::string>& titles, std::size_t count) {
  // Only the first count titles are written, clamped to the list's length; count 0 gives just
  // "menu".
  std::string text = "menu";
  for (std::size_t i = 0; i < count && i < titles.size(); ++i)
    text += " " + SimEvents::quote(titles[i]);
  return text;
}

// What the check (quotes or not) left: the titles and the state word, if any.
struct MenuPath {
  std::vector<std::string> titles;
  std::string state;
};

MenuPath menuPathOf(const ScriptCommand& c, std::size_t first) {
  MenuPath path;
  // The titles are every word from first on, which is 2 after "expect menu".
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
  // Each caller returns this result at once, so returning true ends the command at its first
  // failure, with the error recorded.
  SimEvents::shared().record("error", "choose menu: " + message);
  return true;
}

// `... grid N cell M` (or `cells COUNT`) at the end of a menu path: the N-th
// entry showing a grid and a cell number or count, both from 1 (a count
// from 0). Quoting is not kept, as for the state words.
struct GridSuffix {
  // Both fields count from 1 once the suffix is parsed.
  std::size_t entry = 0;
  std::size_t number = 0;
};

std::optional<std::size_t> wholeNumber(const std::string& word, std::size_t least) {
  // The word must be a whole number no smaller than least: "2.5" and, with least 1, "0" both give
  // none.
  auto n = parseScriptNumber(word);
  if (!n || *n < static_cast<double>(least) || *n != static_cast<double>(static_cast<long>(*n)))
    return std::nullopt;
  return static_cast<std::size_t>(*n);
}

bool hasGridSuffix(const ScriptCommand& c, std::size_t first, const std::string& keyword) {
  const auto n = c.words.size();
  // The suffix is the last four words, `grid N KEYWORD M`. Requiring only first+4 words allows an
  // empty path, so the grid can sit in the top menu.
  return n >= first + 4 && c.words[n - 4] == "grid" && c.words[n - 2] == keyword;
}

std::optional<GridSuffix> gridSuffixOf(const ScriptCommand& c, std::size_t first,
                                       const std::string& keyword, std::size_t least) {
  if (!hasGridSuffix(c, first, keyword)) return std::nullopt;
  const auto n = c.words.size();
  // The entry number counts from 1, while the cell number's floor is the caller's: 1 for `cell`, 0
  // for `cells`.
  auto entry = wholeNumber(c.words[n - 3], 1);
  auto number = wholeNumber(c.words[n - 1], least);
  if (!entry || !number) return std::nullopt;
  return GridSuffix{*entry, *number};
}

// The N-th entry of the menu whose view is a grid, counting from 1.
std::shared_ptr<GridView> gridOf(const Menu& menu, std::size_t n) {
  // Only entries whose view is a grid are counted. The caller's n is at least 1, since n of 0
  // would wrap and never match.
  for (const auto& item : menu.items())
    if (auto grid = std::dynamic_pointer_cast<GridView>(item->view()); grid && --n == 0)
      return grid;
  return nullptr;
}

std::size_t gridsIn(const Menu& menu) {
  // The count of grid entries, used only in failure messages.
  std::size_t count = 0;
  for (const auto& item : menu.items())
    if (std::dynamic_pointer_cast<GridView>(item->view())) ++count;
  return count;
}

// The cells the grid shows, rows first: as many as it has rows times columns.
std::vector<std::shared_ptr<platform::View>> cellsOf(const GridView& grid) {
  std::vector<std::shared_ptr<platform::View>> cells;
  const auto& g = grid.geometry();
  // The rows times columns of the geometry cap the cells. Null items and items with no view are
  // skipped, so a 2 x 3 grid with 8 items gives at most 6 cells.
  const auto shown = g.rowCount > 0 && g.columnCount > 0
                         ? static_cast<std::size_t>(g.rowCount * g.columnCount)
                         : std::size_t{0};
  for (std::size_t i = 0; i < grid.items().size() && i < shown; ++i)
    if (auto view = grid.items()[i] ? grid.items()[i]->view() : nullptr) cells.push_back(view);
  return cells;
}

// The open menu reached through the entries titled `titles`; null, with what
// was found instead in `o.found`, when the path leads nowhere.
std::shared_ptr<Menu> menuAtPath(const ScriptCommand& c, const std::vector<std::string>& titles,
                                 ExpectOutcome& o) {
  // The walk always starts from the front open menu. Title i is word i + 2, after "expect menu".
  const auto open = SimMenus::shared().openMenus();
  if (open.empty()) {
    o.found = "no menu is open";
    return nullptr;
  }
  const MenuWords words(c);
  std::shared_ptr<Menu> menu = open.front();
  for (std::size_t i = 0; i < titles.size(); ++i) {
    auto item = words.entry(*menu, i + 2);
    if (!item) {
      // The failure names the path up to the level where the lookup failed, and that level's
      // entries.
      o.found = pathText(titles, i) + " holds " + titlesOf(*menu);
      return nullptr;
    }
    // Every title in the path must have a submenu, since the result is the menu reached through
    // all of them.
    menu = item->submenu();
    if (!menu) {
      o.found = pathText(titles, i + 1) + " has no submenu";
      return nullptr;
    }
  }
  return menu;
}

ExpectOutcome expectMenuGrid(const ScriptCommand& c, const GridSuffix& grid) {
  // The titles are the words between "menu" and the four-word grid suffix.
  const std::vector<std::string> titles(c.words.begin() + 2, c.words.end() - 4);
  ExpectOutcome o;
  o.expected = pathText(titles, titles.size()) + " grid " + std::to_string(grid.entry) + " cells " +
               std::to_string(grid.number);
  auto menu = menuAtPath(c, titles, o);
  if (!menu) return o;
  auto view = gridOf(*menu, grid.entry);
  if (!view) {
    o.found =
        pathText(titles, titles.size()) + " shows " + std::to_string(gridsIn(*menu)) + " grids";
    return o;
  }
  const auto cells = cellsOf(*view).size();
  o.found = pathText(titles, titles.size()) + " grid " + std::to_string(grid.entry) + " cells " +
            std::to_string(cells);
  // Only the cell count is compared, and the count may be 0.
  o.held = cells == grid.number;
  return o;
}

// Where `entries` stands in `expect menu ["TITLE"...] entries "E"...`; 0 when absent.
std::size_t entriesKeywordOf(const ScriptCommand& c) {
  // The search starts after "menu" and needs a word after the keyword, so an `entries` in last
  // place is a title. The first `entries` found wins.
  for (std::size_t i = 2; i + 1 < c.words.size(); ++i)
    if (c.words[i] == "entries") return i;
  return 0;
}

// Every entry of the menu in order, separators as "-".
std::vector<std::string> allTitlesOf(const Menu& menu) {
  std::vector<std::string> titles;
  for (const auto& item : menu.items())
    titles.push_back(item->isSeparatorItem() ? std::string("-") : item->visibleTitle());
  return titles;
}

std::string quotedList(const std::vector<std::string>& titles) {
  std::string list;
  for (const auto& title : titles) list += (list.empty() ? "" : " ") + SimEvents::quote(title);
  return list;
}

ExpectOutcome expectMenuEntries(const ScriptCommand& c, std::size_t keyword) {
  const std::vector<std::string> titles(c.words.begin() + 2,
                                        c.words.begin() + static_cast<std::ptrdiff_t>(keyword));
  // The wanted list is every word after the keyword. The match needs the same entries, in the same
  // order and number, separators included.
  const std::vector<std::string> wanted(c.words.begin() + static_cast<std::ptrdiff_t>(keyword) + 1,
                                        c.words.end());
  ExpectOutcome o;
  o.expected = pathText(titles, titles.size()) + " entries " + quotedList(wanted);
  auto menu = menuAtPath(c, titles, o);
  if (!menu) return o;
  const auto shown = allTitlesOf(*menu);
  o.found = pathText(titles, titles.size()) + " entries " + quotedList(shown);
  o.held = shown == wanted;
  return o;
}

// `... image W H` at the end of a menu path: the entry's picture in whole
// points. Quoting is not kept, as for the state words.
struct ImageSuffix {
  long width = 0;
  long height = 0;
};

bool hasImageSuffix(const ScriptCommand& c) {
  const auto n = c.words.size();
  // Six words are the least this suffix needs: expect, menu, one title, image, W and H.
  return n >= 6 && c.words[n - 3] == "image";
}

std::optional<ImageSuffix> imageSuffixOf(const ScriptCommand& c) {
  if (!hasImageSuffix(c)) return std::nullopt;
  const auto n = c.words.size();
  // A floor of 0 means any whole number of points, 0 included.
  auto width = wholeNumber(c.words[n - 2], 0);
  auto height = wholeNumber(c.words[n - 1], 0);
  if (!width || !height) return std::nullopt;
  return ImageSuffix{static_cast<long>(*width), static_cast<long>(*height)};
}

ExpectOutcome expectMenuImage(const ScriptCommand& c, const ImageSuffix& wanted) {
  const std::vector<std::string> titles(c.words.begin() + 2, c.words.end() - 3);
  ExpectOutcome o;
  o.expected = pathText(titles, titles.size()) + " image " + std::to_string(wanted.width) + " " +
               std::to_string(wanted.height);
  // The last title is the entry carrying the image, so only the titles before it are walked as
  // submenus.
  const std::vector<std::string> leading(titles.begin(), titles.end() - 1);
  auto menu = menuAtPath(c, leading, o);
  if (!menu) return o;
  // The entry is word 2 + leading.size(), which is the last title word.
  auto item = MenuWords(c).entry(*menu, 2 + leading.size());
  if (!item) {
    o.found = pathText(leading, leading.size()) + " holds " + titlesOf(*menu);
    return o;
  }
  const auto size = item->imageSize();
  if (!size) {
    o.found = pathText(titles, titles.size()) + " shows no image";
    return o;
  }
  // The image size is rounded to whole points, so a width of 15.6 reads as 16.
  const long width = std::lround(size->width), height = std::lround(size->height);
  o.found = pathText(titles, titles.size()) + " image " + std::to_string(width) + " " +
            std::to_string(height);
  o.held = width == wanted.width && height == wanted.height;
  return o;
}

ExpectOutcome expectMenu(const ScriptCommand& c) {
  // The suffix forms are tried first, from entries to image to grid cells; anything else is a
  // plain path with an optional state.
  if (auto keyword = entriesKeywordOf(c)) return expectMenuEntries(c, keyword);
  if (auto image = imageSuffixOf(c)) return expectMenuImage(c, *image);
  if (auto grid = gridSuffixOf(c, 2, "cells", 0)) return expectMenuGrid(c, *grid);
  const MenuPath path = menuPathOf(c, 2);
  ExpectOutcome o;
  o.expected =
      pathText(path.titles, path.titles.size()) + (path.state.empty() ? "" : " " + path.state);
  const auto open = SimMenus::shared().openMenus();
  if (open.empty()) {
    o.found = "no menu is open";
    return o;
  }
  const MenuWords words(c);
  std::shared_ptr<Menu> menu = open.front();
  for (std::size_t i = 0; i < path.titles.size(); ++i) {
    const bool last = i + 1 == path.titles.size();
    auto item = words.entry(*menu, i + 2);
    if (!item) {
      // A missing entry holds only when it is the last one and "absent" was asked. A missing entry
      // earlier in the path always fails.
      o.held = last && path.state == "absent";
      o.found = pathText(path.titles, i) + " holds " + titlesOf(*menu);
      return o;
    }
    if (last) {
      const int state = item->state();
      // Any state other than on or off shows as "mixed", which no state word can ask for.
      const bool active = menu->isItemActive(*item);
      o.found = pathText(path.titles, i + 1) + " " +
                (state == platform::kOnState    ? "checked"
                 : state == platform::kOffState ? "unchecked"
                                                : "mixed") +
                (active ? "" : " disabled");
      // Without a state word, finding the entry is enough.
      if (path.state.empty())
        o.held = true;
      else if (path.state == "checked")
        o.held = state == platform::kOnState;
      else if (path.state == "unchecked")
        o.held = state == platform::kOffState;
      else if (path.state == "disabled")
        o.held = !active;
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
  const std::string usage =
      "usage: choose menu \"TITLE\" [\"TITLE\"...] or choose menu [\"TITLE\"...] grid N cell M";
  // At least one word must follow "menu". A grid suffix must parse, with both numbers from 1.
  if (c.words.size() < 3 || c.words[1] != "menu") return usage;
  if (hasGridSuffix(c, 2, "cell") && !gridSuffixOf(c, 2, "cell", 1))
    return usage + " (N and M are numbers from 1)";
  return {};
}

namespace {

platform::Point screenMiddleOf(const platform::View& view) {
  auto window = view.window();
  // The view's bounds are converted to window and then to screen coordinates. A view with no
  // window keeps its window coordinates.
  const platform::Rect r = view.convertRectToWindow(view.bounds());
  const platform::Rect s = window ? window->convertRectToScreen(r) : r;
  return {s.midX(), s.midY()};
}

// The pointer goes over the grid's cell and clicks it.
bool chooseGridCell(std::size_t level, const std::string& where, const GridSuffix& choice) {
  const auto open = SimMenus::shared().openMenus();
  // The level is the grid menu's index in openMenus, which may have closed since the last step.
  if (level >= open.size()) return refuse("the menu closed before the grid");
  auto grid = gridOf(*open[level], choice.entry);
  if (!grid)
    return refuse(where + " has no grid " + std::to_string(choice.entry) +
                  " (grids: " + std::to_string(gridsIn(*open[level])) + ")");
  const auto cells = cellsOf(*grid);
  if (choice.number > cells.size())
    return refuse("grid " + std::to_string(choice.entry) + " has no cell " +
                  std::to_string(choice.number) + " (cells: " + std::to_string(cells.size()) + ")");
  // Cell numbers count from 1; the check above keeps the index in range.
  const auto& cell = cells[choice.number - 1];
  if (!cell->window()) return refuse("grid " + std::to_string(choice.entry) + " is not on screen");
  const platform::Point middle = screenMiddleOf(*cell);
  platform::sim::SimInput::shared().postMouseMove(middle);
  // Waiting and running due items after the move lets the menu react to the pointer before the
  // click lands.
  platform::waitUntilIdle();
  platform::RunLoop::main().runDueItems();
  platform::sim::SimInput::shared().postClick(middle, false);
  return true;
}

}  // namespace

// Each path word is chosen in turn by moving the pointer over it, so the menu opens submenus
// itself. The last word is clicked; with a grid suffix, the cell is clicked instead.
bool chooseMenu(Driver&, const ScriptCommand& c) {
  auto& menus = SimMenus::shared();
  if (menus.openMenus().empty()) return refuse("no menu is open");
  const auto grid = gridSuffixOf(c, 2, "cell", 1);
  // With a grid suffix, its four words are left out of the path walk.
  const std::size_t end = grid ? c.words.size() - 4 : c.words.size();
  const MenuWords words(c);
  for (std::size_t i = 2; i < end; ++i) {
    const std::size_t level = i - 2;
    const bool last = i + 1 == end && !grid;
    // openMenus is read again at each level, because the move before may have opened a submenu.
    const auto open = menus.openMenus();
    if (level >= open.size()) return refuse("the menu closed before \"" + c.words[i] + "\"");
    const auto& menu = *open[level];
    const std::string where =
        level == 0 ? std::string("the menu") : SimEvents::quote(c.words[i - 1]);
    auto item = words.entry(menu, i);
    if (!item)
      return refuse(where + " has no entry " + SimEvents::quote(c.words[i]) +
                    " (entries: " + titlesOf(menu) + ")");
    // Only "#N" can reach a separator, since titled lookup skips them.
    if (item->isSeparatorItem())
      return refuse(SimEvents::quote(c.words[i]) + " is a separator line");
    if (!menu.isItemActive(*item)) return refuse(SimEvents::quote(c.words[i]) + " is disabled");
    // Every entry before the last must have a submenu. With a grid suffix, no path word counts as
    // last.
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
    // After the move, the next open menu must be exactly this entry's submenu.
    if (now.size() <= level + 1 || now[level + 1] != item->submenu())
      return refuse("the submenu of " + SimEvents::quote(c.words[i]) + " did not open");
  }
  // The menu after the last path word sits at level end - 2. For `choose menu "View" grid 1 cell
  // 3`, end is 3, so the grid is looked for in the submenu of "View" at level 1; with no path it
  // is the top menu.
  if (grid)
    return chooseGridCell(
        end - 2, end == 2 ? std::string("the menu") : SimEvents::quote(c.words[end - 1]), *grid);
  return true;
}

namespace {

// The pointer comes to rest over the last entry, through the open submenus
// of the entries before it; nothing is clicked.
bool hoverMenu(Driver&, const ScriptCommand& c) {
  // Unlike chooseMenu, hovering never moves the pointer over the earlier entries. Their submenus
  // must already be open.
  auto& menus = SimMenus::shared();
  auto refuseHover = [](const std::string& message) {
    SimEvents::shared().record("error", "hover menu: " + message);
    return true;
  };
  if (menus.openMenus().empty()) return refuseHover("no menu is open");
  const MenuWords words(c);
  for (std::size_t i = 2; i < c.words.size(); ++i) {
    const std::size_t level = i - 2;
    const auto open = menus.openMenus();
    if (level >= open.size())
      return refuseHover("the submenu of " + SimEvents::quote(c.words[i - 1]) + " is not open");
    const auto& menu = *open[level];
    const std::string where =
        level == 0 ? std::string("the menu") : SimEvents::quote(c.words[i - 1]);
    auto item = words.entry(menu, i);
    if (!item)
      return refuseHover(where + " has no entry " + SimEvents::quote(c.words[i]) +
                         " (entries: " + titlesOf(menu) + ")");
    // Each entry before the last only has to have its submenu open at the next level; the pointer
    // moves over the last entry alone.
    if (i + 1 < c.words.size()) {
      if (level + 1 >= open.size() || open[level + 1] != item->submenu())
        return refuseHover("the submenu of " + SimEvents::quote(c.words[i]) + " is not open");
      continue;
    }
    auto frame = menus.globalFrameOfItem(*item);
    if (!frame) return refuseHover(SimEvents::quote(c.words[i]) + " is not on screen");
    platform::sim::SimInput::shared().postMouseMove({frame->midX(), frame->midY()});
  }
  return true;
}

}  // namespace

void addMenuExpectations(CommandTable& table) {
  // The menus' own command besides `choose menu`.
  table.add(CommandEntry{
      "hover", "menu \"TITLE\"...",
      "the user rests the pointer on an entry of the open menu (the TITLEs before the last name "
      "entries whose submenus are open) without choosing it",
      [](const ScriptCommand& c) {
        // At least one title must follow "menu".
        if (c.words.size() < 3 || c.words[1] != "menu")
          return std::string("usage: hover menu \"TITLE\" [\"TITLE\"...]");
        return std::string();
      },
      hoverMenu});

  table.add(ExpectEntry{
      "menu",
      "\"TITLE\"... [checked|unchecked|disabled|absent] | [\"TITLE\"...] grid N cells COUNT | "
      "[\"TITLE\"...] entries \"ENTRY\"... | \"TITLE\"... image W H",
      "the open menu (through the entries' submenus) shows that entry, in that state; or its "
      "N-th entry showing a grid shows COUNT cells; or it holds exactly these entries in order "
      "(\"-\" a separator); or that entry's picture is W x H points",
      [](const ScriptCommand& c) {
        // A lone state word would be a state without an entry.
        if (c.words.size() < 3 || (c.words.size() == 3 && isStateWord(c.words[2])))
          return usageOf(c);
        // A grid suffix that is present must parse, and the same holds for an image suffix.
        if (hasGridSuffix(c, 2, "cells") && !gridSuffixOf(c, 2, "cells", 0))
          return usageOf(c) + " (N a number from 1, COUNT from 0)";
        if (hasImageSuffix(c) && !imageSuffixOf(c))
          return usageOf(c) + " (W and H whole numbers of points)";
        return std::string();
      },
      [](Driver&, const ScriptCommand& c) { return expectMenu(c); }});
}

}  // namespace driver
