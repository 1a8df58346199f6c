#include "TabRow/ProviderSelector.h"

#include "TabRow/TabRowServices.h"
#include "TabRowProvider/TabRowProvider.h"

std::shared_ptr<ProviderSelector> ProviderSelector::initWithTabRow(
    const std::shared_ptr<TabRow>& row, platform::Rect frame,
    const std::shared_ptr<TabRowProvider>& provider) {
  auto selector = std::make_shared<ProviderSelector>(frame);
  selector->tabRow_ = row;
  selector->setRenderBackground(false);
  selector->setShadowed(true);
  selector->setFont(platform::Font::systemFontOfSize(12));
  selector->setProvider(provider);
  return selector;
}

void ProviderSelector::setProvider(const std::shared_ptr<TabRowProvider>& provider) {
  setProviderName(provider ? provider->name() : "Select Contents:");
}

void ProviderSelector::setProviderName(const std::string& name) {
  setText(tabrow::displayableName(name));
  setNeedsDisplay();
}
