#include "Item/SeparatorItem.h"

#include "platform/Bundle.h"
#include "platform/Dispatch.h"
#include "platform/GraphicsContext.h"

void SeparatorItem::registerImages() {
  static platform::OnceFlag once;
  platform::dispatchOnce(once, [] {
    if (platform::Bundle::hasImageNamed("Separator0")) return;
    platform::Bundle::registerImageNamed(
        "Separator0", platform::Size{16, 128}, [](platform::GraphicsContext& gc, platform::Size s) {
          gc.setColor(platform::Color{1, 1, 1, 0.35});
          gc.fillRect(platform::Rect(s.width / 2 - 1, s.height * 0.15, 2, s.height * 0.7));
        });
  });
}

std::shared_ptr<SeparatorItem> SeparatorItem::itemWithFrame(platform::Rect frame) {
  registerImages();
  return make<SeparatorItem>([&](SeparatorItem& item) {
    if (!item.initWithFrame(frame, platform::Bundle::main().imageNamed("Separator0"),
                            kVisualSeparatorName))
      return false;
    item.setInvokable(false);
    return true;
  });
}

std::shared_ptr<SeparatorItem> SeparatorItem::itemWithFrame(
    platform::Rect frame, const platform::PlistDictionary& savedState) {
  registerImages();
  return make<SeparatorItem>([&](SeparatorItem& item) {
    if (!item.initWithFrame(frame, savedState)) return false;
    item.setImage(platform::Bundle::main().imageNamed("Separator0"));
    item.setInvokable(false);
    return true;
  });
}

const ItemClass& SeparatorItem::itemClass() {
  static const ItemClass record = itemClassRecord<SeparatorItem>("SeparatorItem", "Separator");
  return record;
}
