// A row's title as the user meets it: `choose row N "NAME"` clicks the title
// of the shown panel's row and picks the contents from the menu it opens;
// `expect row N tip` looks for the tip pointing at the title's gear.
#include "AppDelegate/AppDelegate.h"
#include "HostView/HostView.h"
#include "Quorvant/Quorvant.h"
#include "TabRow/ProviderSelector.h"
#include "TabRow/TabRow.h"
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

using platform::sim::SimEvents;
using platform::sim::SimMenus;

// How many main-queue turns the choice waits for the title's menu to open.
constexpr int kMenuWaitTurns = 8;

std::shared_ptr<HostView> shownPanel() {
  auto delegate = quorvant ? quorvant->appDelegate() : nullptr;
  auto view = delegate ? delegate->hostView() : nullptr;
  return view && view->isDisplayed() ? view : nullptr;
}

bool refuse(const std::string& message) {
  SimEvents::shared().record("error", "choose row: " + message);
  return true;
}

// Picks the contents entry titled `name` in the open menu, or closes the
// menu and names the entries offered.
void pickFromOpenMenu(const std::string& name, int turnsLeft) {
  auto open = SimMenus::shared().openMenus();
  if (open.empty()) {
    if (turnsLeft > 0)
      platform::RunLoop::main().enqueue(
          [name, turnsLeft] { pickFromOpenMenu(name, turnsLeft - 1); });
    else
      refuse("the title's menu did not open");
    return;
  }
  const auto menu = open.front();
  std::shared_ptr<platform::MenuItem> entry;
  std::string offered;
  for (const auto& item : menu->items()) {
    if (item->isSeparatorItem() || item->tag() != TabRow::kProviderSelectorMenuItemTag) continue;
    offered += (offered.empty() ? "" : ", ") + SimEvents::quote(item->title());
    if (!entry && item->title() == name) entry = item;
  }
  auto frame = entry ? SimMenus::shared().globalFrameOfItem(*entry) : std::nullopt;
  if (!frame) {
    menu->cancelTracking();
    refuse(SimEvents::quote(name) + " is not offered (offered: " +
           (offered.empty() ? std::string("nothing") : offered) + ")");
    return;
  }
  const platform::Point middle{frame->midX(), frame->midY()};
  platform::sim::SimInput::shared().postMouseMove(middle);
  platform::waitUntilIdle();
  platform::RunLoop::main().runDueItems();
  platform::sim::SimInput::shared().postClick(middle, false);
}

}  // namespace

bool chooseRow(Driver& driver, const ScriptCommand& c) {
  auto view = shownPanel();
  if (!view) return driver.fail(c, "the panel is not shown");
  const auto rows = view->tabRows();
  const auto index = static_cast<std::size_t>(*parseScriptNumber(c.words[2])) - 1;
  if (index >= rows.size()) return driver.fail(c, "there is no row " + c.words[2]);
  auto selector = rows[index]->providerSelector();
  auto window = selector ? selector->window() : nullptr;
  if (!window || selector->isHiddenOrHasHiddenAncestor())
    return driver.fail(c, "row " + c.words[2] + " shows no title");
  const platform::Rect r = selector->convertRectToWindow(selector->bounds());
  const platform::Rect s = window->convertRectToScreen(r);
  const platform::Point middle{s.midX(), s.midY()};
  // What the click would land on: a pop-up over the title takes it.
  auto hit = window->contentView()->hitTest(window->convertPointFromScreen(middle));
  if (!hit || (hit != selector && !hit->isDescendantOf(*selector)))
    return driver.fail(c, "the title of row " + c.words[2] + " is covered");
  // Queued first: it runs inside the menu the click opens.
  const std::string name = c.words[3];
  platform::RunLoop::main().enqueue([name] { pickFromOpenMenu(name, kMenuWaitTurns); });
  platform::sim::SimInput::shared().postMouseMove(middle);
  platform::sim::SimInput::shared().postClick(middle, false);
  return true;
}

// `words` is the whole line: {"expect", "row", N, "tip"[, "none"]}.
ExpectOutcome expectRowTip(Driver&, const ScriptCommand& c) {
  const bool none = c.words.size() == 5;
  ExpectOutcome o;
  o.expected = "row " + c.words[2] + " tip" + (none ? " none" : "");
  auto view = shownPanel();
  const auto rows = view ? view->tabRows() : std::vector<std::shared_ptr<TabRow>>{};
  const auto n = static_cast<std::size_t>(parseScriptNumber(c.words[2]).value_or(0));
  if (n < 1 || n > rows.size()) {
    o.found = view ? "only " + std::to_string(rows.size()) + " rows" : "the panel is not shown";
    return o;
  }
  auto selector = rows[n - 1]->providerSelector();
  // A tip fading away after its close counts as gone.
  auto tip = selector ? selector->tipView() : nullptr;
  const bool shown = tip && tip->superview() && tip->alphaValue() > 0;
  o.found = "row " + c.words[2] + " tip" + (shown ? "" : " none");
  o.held = shown != none;
  return o;
}

}  // namespace driver
