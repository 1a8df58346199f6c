#pragma once
// The title at the top of a row: the provider's name, or "Select Contents:"
// for a row without a provider. Its menu and gear come with the selector's
// own work; the row already places it by its natural width.
#include <memory>
#include <string>

#include "Views/LabelView.h"
#include "platform/Button.h"

class TabRow;
class TabRowProvider;

class ProviderSelector : public LabelView {
 public:
  ProviderSelector(platform::Rect frame) : LabelView(frame) {}
  static std::shared_ptr<ProviderSelector> initWithTabRow(
      const std::shared_ptr<TabRow>& row, platform::Rect frame,
      const std::shared_ptr<TabRowProvider>& provider);
  void setProvider(const std::shared_ptr<TabRowProvider>& provider);
  void setProviderName(const std::string& name);
  // The text's width plus room for the gear and the margins.
  double naturalWidth() const { return textWidth() + 44; }

  // The gear; none until the selector shows one.
  std::shared_ptr<platform::Button> configureButton() const { return nullptr; }
  void owningTabRowWillBeDisplayed() {}
  void owningTabRowWasDisplayed() {}
  void owningTabRowWillBeDismissed() {}
  void mouseEntered() {}
  void mouseExited() {}
  void prepareForDeallocation() {}

 private:
  std::weak_ptr<TabRow> tabRow_;
};
