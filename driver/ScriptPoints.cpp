/*
 * Turns the point words of script commands into global pointer positions. scriptPointLength
 * decides which form starts at a word and how many words it takes. resolveScriptPoint must be
 * given only forms that scriptPointLength accepted, and it then finds what they name: the front
 * notice, a chooser item or a part of a panel row. Named things are measured at their middle,
 * floored to a whole script point in top-left screen coordinates and passed to globalFromScript,
 * so X Y numbers and named parts end up as the same kind of position.
 */
#include "driver/ScriptPoints.h"

#include <charconv>
#include <cmath>

#include "AppDelegate/AppDelegate.h"
#include "HostView/HostView.h"
#include "Item/Item.h"
#include "ItemChooserWindowController/ItemChooserWindowController.h"
#include "Quorvant/Quorvant.h"
#include "TabRow/ProviderSelector.h"
#include "TabRow/TabRow.h"
#include "driver/CommandTable.h"
#include "driver/Driver.h"
#include "driver/RowExpectations.h"
#include "platform/Window.h"
#include "platform/sim/SimScreens.h"
#include "platform/sim/SimWindowServer.h"

namespace driver {

namespace {

bool isPartName(const std::string& word) {
  return word == "title" || word == "gear" || word == "delete" || word == "add" || word == "handle";
}

// The pointer sits in the middle of a whole script point.
platform::Point globalFromScript(double x, double y) {
  // Script (10, 20) becomes top-left (10.5, 20.5) before it is converted to global coordinates.
  return platform::sim::SimScreens::shared().globalPointFromTopLeft({x + 0.5, y + 0.5});
}

std::shared_ptr<platform::View> partView(const std::shared_ptr<TabRow>& row,
                                         const std::vector<std::string>& w, std::size_t first,
                                         std::string* lacking) {
  // Callers have already checked the words with scriptPointLength, so w[first + 2] exists and, for
  // item, w[first + 3] is an ordinal above 0.
  const std::string& part = w[first + 2];
  if (part == "item") {
    const std::size_t m = ordinal(w[first + 3]);
    if (m > row->items().size()) {
      *lacking = "the row has " + std::to_string(row->items().size()) + " items";
      return nullptr;
    }
    // Ordinals count from 1, so M 1 is the first item.
    return row->items()[m - 1]->view();
  }
  if (part == "title" || part == "gear") {
    auto selector = row->providerSelector();
    // title yields the provider selector itself. gear yields its configure button, or nothing when
    // the row has no selector. The caller turns a null result into a message.
    if (part == "title" || !selector) return selector;
    return selector->configureButton();
  }
  if (part == "delete") return row->deleteButton();
  if (part == "add") return row->addButton();
  // Only handle reaches here, because isPartName limits the parts.
  return row->dragButton();
}

}  // namespace

// The notice of this program in front: a borderless, titled window of ours
// shown at the notice level or floating above other windows (a prompt).
std::shared_ptr<platform::Window> frontNotice() {
  // Windows are searched front to back, so the first match is the front one.
  for (const auto& window : platform::sim::SimWindowServer::shared().ownWindowsFrontToBack())
    if (window && window->isVisible() && window->styleMask() == platform::kBorderlessWindowMask &&
        !window->title().empty() &&
        (window->level() == platform::kScreenSaverWindowLevel ||
         window->level() == platform::kFloatingWindowLevel))
      return window;
  return nullptr;
}

// The middle of a view in script coordinates, as a whole script point.
platform::Point middleOfView(const platform::View& view, const platform::Window& window) {
  const platform::Rect b = view.bounds();
  const platform::Point middle = window.convertPointToScreen(
      view.convertPointToWindow({b.minX() + b.width() / 2, b.minY() + b.height() / 2}));
  const platform::Point top = platform::sim::SimScreens::shared().topLeftPointFromGlobal(middle);
  // Flooring and then adding half a point lands on the middle of the script point that holds the
  // view's middle: 100.7 becomes 100, then 100.5.
  return globalFromScript(std::floor(top.x), std::floor(top.y));
}

std::optional<platform::Point> chooserItemPoint(std::size_t m, std::string* lacking) {
  auto chooser = quorvant ? quorvant->itemChooser() : nullptr;
  if (!chooser || chooser->hasEnded()) {
    *lacking = "no chooser is shown";
    return std::nullopt;
  }
  const auto& items = chooser->items();
  if (m > items.size()) {
    *lacking = "the chooser has " + std::to_string(items.size()) + " items";
    return std::nullopt;
  }
  auto window = chooser->window();
  auto view = items[m - 1] ? items[m - 1]->view() : nullptr;
  // An item in the list need not be on screen. Its view must exist, sit in the chooser's visible
  // window and not be hidden.
  if (!window || !window->isVisible() || !view || view->window() != window ||
      view->isHiddenOrHasHiddenAncestor()) {
    *lacking = "the chooser does not show it";
    return std::nullopt;
  }
  return middleOfView(*view, *window);
}

std::size_t scriptPointLength(const std::vector<std::string>& w, std::size_t first) {
  // Forms are tried in this order. A pair of numbers is taken only when the first word is not row:
  // click 10 20 with first 1 gives 2.
  if (first < w.size() && w[first] == "notice") return 1;
  if (first + 2 < w.size() && w[first] == "chooser" && w[first + 1] == "item" &&
      ordinal(w[first + 2]) > 0)
    return 3;
  if (first + 1 < w.size() && w[first] != "row" && parseScriptNumber(w[first]) &&
      parseScriptNumber(w[first + 1]))
    return 2;
  if (first + 2 >= w.size() || w[first] != "row" || ordinal(w[first + 1]) == 0) return 0;
  if (isPartName(w[first + 2])) return 3;
  // row 2 item 3 takes four words. row 2 item with no ordinal after it, or an unknown part, gives
  // 0.
  if (w[first + 2] == "item" && first + 3 < w.size() && ordinal(w[first + 3]) > 0) return 4;
  return 0;
}

std::string scriptPointHint(const std::vector<std::string>& w, std::size_t first) {
  if (first < w.size() && w[first] == "row")
    return " (row N title|gear|delete|add|handle or row N item M, counted from 1)";
  if (first < w.size() && w[first] == "chooser") return " (chooser item M, counted from 1)";
  return " (numbers)";
}

std::optional<platform::Point> resolveScriptPoint(Driver& driver, const std::vector<std::string>& w,
                                                  std::size_t first, std::string* missing) {
  const std::size_t length = scriptPointLength(w, first);
  if (length == 2)
    return globalFromScript(*parseScriptNumber(w[first]), *parseScriptNumber(w[first + 1]));
  std::string named;
  // The accepted words, joined by spaces, lead each failure message, as in "row 2 gear: the row
  // shows no gear".
  for (std::size_t i = first; i < first + length; ++i) named += (named.empty() ? "" : " ") + w[i];
  auto fail = [&](const std::string& why) -> std::optional<platform::Point> {
    if (missing) *missing = named + ": " + why;
    return std::nullopt;
  };
  if (length == 0) return fail("not a point");
  if (length == 1) {
    auto notice = frontNotice();
    if (!notice) return fail("no notice is shown");
    const platform::Rect frame = notice->frame();
    // The notice is aimed at the middle of its frame, rounded the same way as in middleOfView.
    const platform::Point top = platform::sim::SimScreens::shared().topLeftPointFromGlobal(
        {frame.minX() + frame.width() / 2, frame.minY() + frame.height() / 2});
    return globalFromScript(std::floor(top.x), std::floor(top.y));
  }
  if (w[first] == "chooser") {
    std::string lacking;
    auto point = chooserItemPoint(ordinal(w[first + 2]), &lacking);
    if (!point) return fail(lacking);
    return point;
  }
  auto host = driver.hasDelegate() ? driver.delegate().hostView() : nullptr;
  auto window = host ? host->window() : nullptr;
  // Row parts need the delegate's host view in a visible window with visible content. Otherwise no
  // row counts as shown.
  if (!window || !window->isVisible() || !driver.delegate().contentViewIsVisible())
    return fail("the panel is not shown");
  const auto rows = host->tabRows();
  const std::size_t n = ordinal(w[first + 1]);
  if (n > rows.size()) return fail("the panel has " + std::to_string(rows.size()) + " rows");
  std::string lacking;
  auto view = partView(rows[n - 1], w, first, &lacking);
  // Only the item form sets lacking, when M exceeds the number of items in the row.
  if (!lacking.empty()) return fail(lacking);
  // Only what the panel shows can be pointed at: a part that is not made,
  // not placed in the panel or hidden is not there.
  if (!view || view->window() != window || view->isHiddenOrHasHiddenAncestor())
    return fail("the row shows no " + w[first + 2]);
  return middleOfView(*view, *window);
}

}  // namespace driver
