#include "Providers/CustomProvider.h"

#include <algorithm>

#include "Item/ButtonItem.h"
#include "Quorvant/Quorvant.h"
#include "TabRow/TabRow.h"

namespace {
const platform::Rect kNewItemFrame{0, 0, 32, 32};
}  // namespace

CustomProvider::CustomProvider() {
  setCanBeConfigured(true);
}

std::shared_ptr<CustomProvider> CustomProvider::make() {
  return std::make_shared<CustomProvider>();
}

std::shared_ptr<TabRowProviderInformation> CustomProvider::information() {
  return std::make_shared<TabRowProviderInformation>(kCustomProviderName, kCustomProviderClassName);
}

const std::vector<std::string>& CustomProvider::customItemClassNames() {
  static const std::vector<std::string> names = {
      "FileItem",
      "FolderItem",
      "ApplicationItem",
      "WebPageItem",
      "CubbyholeItem",
      "ClipboardItem",
      "DisplayConfigurationItem",
      "ScreenShotItem",
      "PreferencePaneItem",
      "AutoTypeItem",
      "SeparatorItem",
      "MetaFolderItem",
  };
  return names;
}

void CustomProvider::setItemAttributes(const std::shared_ptr<Item>& item) {
  if (!item) return;
  item->setTrashable(true);
  item->setRemovable(true);
  item->setArrangeable(true);
  item->setDragability(kDragabilityTakeOut);
}

bool CustomProvider::addCustomItem(const std::shared_ptr<Item>& item) {
  if (!item) return false;
  appendCustomItems({item});
  return true;
}

bool CustomProvider::addFileSystemItemAtPath(const std::string& path) {
  return addCustomItem(createFileSystemItemAtPath(path));
}

std::shared_ptr<Item> CustomProvider::createFileSystemItemAtPath(const std::string& path) {
  if (!quorvant || path.empty()) return nullptr;
  auto item = quorvant->createFileSystemItemWithFrame(
      kNewItemFrame, Quorvant::fileNameFromFullPath(path, false), path);
  setItemAttributes(item);
  return item;
}

std::shared_ptr<Item> CustomProvider::createClipboardItemWithCubby(const std::shared_ptr<Cubby>&) {
  return nullptr;
}

void CustomProvider::appendCustomItems(const std::vector<std::shared_ptr<Item>>& items) {
  bool appended = false;
  for (const auto& item : items) {
    if (!item) continue;
    setItemAttributes(item);
    customItems_.push_back(item);
    appended = true;
  }
  if (!appended) return;
  if (auto row = tabRow()) row->itemsHaveChangedWithMaintainSelection(false, true);
}

void CustomProvider::setName(const std::string& name) {
  name_ = name;
  if (auto row = tabRow()) row->updateProviderName();
}

void registerCustomProvider() {
  if (tabRowProviderClassNamed(kCustomProviderClassName)) return;
  registerTabRowProviderClass({kCustomProviderClassName, [] { return CustomProvider::make(); },
                               &CustomProvider::information});
}

// --- not yet specialised: the base behaviour

void CustomProvider::settingsChanged() {}
void CustomProvider::itemsWillBeDisplayed() {
  TabRowProvider::itemsWillBeDisplayed();
}
bool CustomProvider::confirmProviderChange() {
  return true;
}
bool CustomProvider::confirmDeletion() {
  return true;
}
std::uint64_t CustomProvider::numberOfItems() const {
  return customItems_.size() + 1;
}
void CustomProvider::createItemsWithSize(platform::Size size) {
  for (const auto& item : customItems_) {
    setItem(item, {0, 0, size.width, size.height}, false);
    addItem(item);
  }
}
MenuItems CustomProvider::menuItemsForProviderMenu() {
  return {};
}
MenuItems CustomProvider::menuItemsForConfigure() {
  return {};
}
bool CustomProvider::removeItemFromTabRow(const std::shared_ptr<Item>& item, bool) {
  std::erase(customItems_, item);
  return true;
}
bool CustomProvider::moveItemToTrash(const std::shared_ptr<Item>&) {
  return false;
}
void CustomProvider::insertItem(const std::shared_ptr<Item>& item, std::int64_t atIndex) {
  if (!item) return;
  const auto count = static_cast<std::int64_t>(customItems_.size());
  customItems_.insert(customItems_.begin() + std::clamp<std::int64_t>(atIndex, 0, count), item);
}
void CustomProvider::restoreState(const platform::PlistDictionary&) {}
platform::PlistDictionary CustomProvider::state() const {
  return {};
}
bool CustomProvider::canReceiveDragOperation(platform::DraggingInfo&, std::int32_t) {
  return false;
}
bool CustomProvider::receiveDragOperation(platform::DraggingInfo&,
                                          const std::vector<std::shared_ptr<DragItem>>&,
                                          std::int64_t) {
  return false;
}
void CustomProvider::showAddButton(const std::shared_ptr<platform::MenuItem>&) {}
void CustomProvider::changeTabRowName(const std::shared_ptr<platform::MenuItem>&) {}
