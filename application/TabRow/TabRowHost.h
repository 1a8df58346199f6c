#pragma once
// What a tab row asks of the view that made it and owns it (the panel's host
// view). Every operation has a harmless default, so a row works in a host
// that offers only part of it.
#include <memory>
#include <vector>

#include "platform/Event.h"
#include "platform/Menu.h"

namespace platform {
class Window;
}
class TabRow;
class TabRowProvider;
class TabRowProviderInformation;

class TabRowHost {
 public:
  virtual ~TabRowHost() = default;
  // Re-reads every row's count, arranges the rows and saves the panel state.
  virtual void tabRowItemsHaveChanged(const std::shared_ptr<TabRow>&) {}
  // The panel is on screen (between its display and its dismissal).
  virtual bool isDisplayed() const { return true; }
  // The panel window, ordered out when an invoke dismisses the panel.
  virtual std::shared_ptr<platform::Window> hostWindow() const { return nullptr; }
  // Exclusively: every other row loses its hilite first; a null row with
  // exclusively clears them all.
  virtual void hiliteTabRow(const std::shared_ptr<TabRow>&, bool /*exclusively*/) {}
  virtual void deleteTabRow(const std::shared_ptr<TabRow>&) {}
  virtual std::shared_ptr<TabRow> addTabRowRelativeToTabRow(const std::shared_ptr<TabRow>&,
                                                            int /*relativePlacement*/) {
    return nullptr;
  }
  virtual void beginMovingTabRow(const std::shared_ptr<TabRow>&, const platform::Event&) {}
  virtual void endMovingTabRow(const std::shared_ptr<TabRow>&, const platform::Event&) {}
  virtual std::vector<std::shared_ptr<TabRowProviderInformation>> tabRowProviderInformations()
      const {
    return {};
  }
  virtual std::shared_ptr<TabRowProvider> createTabRowProviderWithInformation(
      const std::shared_ptr<TabRowProviderInformation>& information);
  virtual void augmentProviderSelectorMenu(const std::shared_ptr<platform::Menu>&,
                                           const std::shared_ptr<TabRow>&, const platform::Event&) {
  }
};
