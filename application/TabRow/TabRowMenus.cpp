// The selected item's configure menu: built from the item's own entries and
// its provider's, or, for a file that has gone, the entries to find or
// remove it; shown through the controller while a key watch follows it.
// The clicks on the selection and on the bare row, and the provider's two
// menus: the selector's choice of contents and the provider's settings.
#include "Item/Files/FileSystemItem.h"
#include "Item/Item.h"
#include "Item/ItemView.h"
#include "QuorvantAction/QuorvantAction.h"
#include "TabRow/ProviderSelector.h"
#include "TabRow/TabRow.h"
#include "TabRow/TabRowServices.h"
#include "TabRowProvider/TabRowProvider.h"
#include "TabRowProvider/TabRowProviderInformation.h"
#include "platform/KeyCodes.h"
#include "platform/RunLoop.h"

namespace {

constexpr double kKeyWatchInterval = 0.1;
constexpr double kConfigureMenuGap = 6;

// Gives back the Item that a menu entry carries as its represented object. It returns null when
// there is no sender, or when the represented object holds some other type: the pointer form of
// any_cast yields null in that case instead of throwing.
std::shared_ptr<Item> representedItem(const std::shared_ptr<platform::MenuItem>& sender) {
  if (!sender) return nullptr;
  const auto* item = std::any_cast<std::shared_ptr<Item>>(&sender->representedObject());
  return item ? *item : nullptr;
}

}  // namespace

// Method 0 anchors the configure menu under the selected item's configure button.
void TabRow::configureItemButtonPressed() {
  configureSelectedItemWithMethod(0);
}

// Builds the menu, starts a repeating key watch, pops the menu up, and then ends the watch and
// tells the item that tracking has finished. Method 0 centres the menu under the configure button;
// any other value centres it over the item's view. Without a selection nothing happens.
void TabRow::configureSelectedItemWithMethod(int method) {
  auto selection = selectedItem_;
  if (!selection) return;
  auto menu = platform::Menu::make("QuorvantConfigurator");
  std::vector<std::shared_ptr<platform::MenuItem>> entries;
  auto weak = weakSelf();
  // A normal item, or a file item whose file still exists, gets its own entries and then its
  // provider's. A missing file that is removable gets only identify and remove. A missing file
  // that is not removable gets an empty menu, which is still popped up.
  if (!selection->representsFileSystemItem() || selection->represenedFileSystemItemExists()) {
    // Empty groups are skipped, and a separator goes only between two non-empty groups. So the
    // menu never starts or ends with a separator and never shows two in a row.
    auto append = [&entries](const std::vector<std::shared_ptr<platform::MenuItem>>& group) {
      if (group.empty()) return;
      if (!entries.empty()) entries.push_back(platform::MenuItem::separatorItem());
      entries.insert(entries.end(), group.begin(), group.end());
    };
    append(selection->configureMenuItems());
    if (provider_) {
      // The provider is handed the item's collected entries before its own group is built and
      // appended.
      provider_->removeItemConfigureEntries(selection, entries);
      append(provider_->menuItemsForItemConfigure(selection, entries));
    }
  } else if (selection->removable()) {
    auto identify =
        platform::MenuItem::make("Identify missing '" + selection->name().value_or("") + "'...",
                                 [weak](const std::shared_ptr<platform::MenuItem>& sender) {
                                   if (auto row = weak.lock())
                                     row->identifyMissingFileSelected(sender);
                                 });
    auto remove = platform::MenuItem::make(
        "Remove from Tab Row....", [weak](const std::shared_ptr<platform::MenuItem>& sender) {
          if (auto row = weak.lock()) row->removeItemSelected(sender);
        });
    // Both entries are enabled by hand because autoenabling is turned off below. They carry the
    // selection so that their handlers find the item through representedItem, even if the
    // selection changes later.
    for (const auto& entry : {identify, remove}) {
      entry->setEnabled(true);
      entry->setRepresentedObject(selection);
    }
    entries = {identify, platform::MenuItem::separatorItem(), remove};
  }
  // With autoenabling off, the enabled flags set by this code and by the item are left as they
  // are.
  menu->setAutoenablesItems(false);
  for (const auto& entry : entries) menu->addItem(entry);

  // A watch still running belongs to this row's menu that is open now: the
  // desktop refuses this one, and that menu keeps its watch.
  auto openMenuWatch = keyWatchTimer_ && keyWatchTimer_->isValid() ? keyWatchTimer_ : nullptr;
  // The timer holds the menu weakly, so it never keeps the menu alive and stops acting once the
  // menu is gone.
  std::weak_ptr<platform::Menu> weakMenu = menu;
  auto watch = platform::RunLoopTimer::make(kKeyWatchInterval, true,
                                            [weak, weakMenu](platform::RunLoopTimer&) {
                                              auto row = weak.lock();
                                              auto menu = weakMenu.lock();
                                              if (row && menu) row->trackMenu(menu);
                                            });
  // Stored so that menuDidClose can stop this watch.
  keyWatchTimer_ = watch;
  auto& loop = platform::RunLoop::main();
  // Adding the timer to the event-tracking mode as well lets it keep firing while the menu runs
  // its own tracking loop.
  loop.addTimer(watch, platform::kRunLoopCommonModes);
  loop.addTimer(watch, platform::kEventTrackingRunLoopMode);
  // The pop-up goes before the item hears of the menu.
  selection->dismissPopUpView();
  selection->menuTrackingWillBegin(menu);

  // The menu's size is needed to centre it horizontally on its anchor.
  const platform::Size menuSize = menu->size();
  std::shared_ptr<platform::View> inView;
  platform::Point location;
  if (method == 0) {
    inView = selectedItemConfigureButton_;
    const auto bounds = inView->bounds();
    // 6 points below the button's bottom edge; the button draws y up.
    const double below =
        inView->isFlipped() ? bounds.maxY() + kConfigureMenuGap : bounds.minY() - kConfigureMenuGap;
    // Example: for a button 24 wide and a menu 200 wide, x = 12 - 100 = -88, so the centres of the
    // menu and the button line up.
    location = {bounds.size.width / 2 - menuSize.width / 2, below};
  } else {
    inView = selection->itemView();
    // If the item has no view, the width is 0 and the menu is centred on the anchor's origin, at x
    // = -menuWidth/2.
    const double width = inView ? inView->bounds().size.width : 0;
    location = {width / 2 - menuSize.width / 2, -10};
  }
  tabrow::popUpMenu(menu, nullptr, location, inView, self());
  // The menu has closed, or was never shown (the delegate shows one pop-up
  // menu at a time) and so never tells of its close: its watch ends here.
  watch->invalidate();
  // The field is restored to the watch of the menu that was already open (or to null) only while
  // it still holds this call's watch. If menuDidClose has already cleared it, it stays cleared.
  if (keyWatchTimer_ == watch) keyWatchTimer_ = openMenuWatch;
  // This pairs with the menuTrackingWillBegin call above and comes after the watch has stopped, so
  // the item hears no further tracking ticks.
  selection->menuTrackingDidFinish(menu);
}

// Called by the key watch on every tick. It reaches whichever item is selected at that moment.
void TabRow::trackMenu(const std::shared_ptr<platform::Menu>& menu) {
  if (selectedItem_) selectedItem_->menuTrackingIsContinuing(menu);
}

void TabRow::menuWillHighlightItem(platform::Menu& menu,
                                   const std::shared_ptr<platform::MenuItem>& item) {
  if (!selectedItem_) return;
  // Only items that follow the highlight take it; the menu is always ours.
  if (auto* follower = dynamic_cast<platform::MenuDelegate*>(selectedItem_.get()))
    follower->menuWillHighlightItem(menu, item);
}

// Stops whatever watch the field holds, whichever menu started it.
void TabRow::menuDidClose(platform::Menu&) {
  if (keyWatchTimer_) keyWatchTimer_->invalidate();
  keyWatchTimer_.reset();
}

// Only file-system items can be identified. An entry that carries any other item does nothing.
void TabRow::identifyMissingFileSelected(const std::shared_ptr<platform::MenuItem>& sender) {
  if (auto item = std::dynamic_pointer_cast<FileSystemItem>(representedItem(sender)))
    item->identifyMissingRepresentedItem();
}

void TabRow::removeItemSelected(const std::shared_ptr<platform::MenuItem>& sender) {
  if (auto item = representedItem(sender)) removeItemFromTabRow(item, true);
}

// The provider gets the first claim on the press. If it takes the press, nothing is recorded and
// no item drag can grow out of it. Otherwise the selected item and the event are kept so that
// later moves can measure the drag distance from this press.
void TabRow::mouseDown(const platform::Event& event, EventCaptureView&) {
  if (provider_ && provider_->mouseDown(event)) return;
  handlingMouseDownEvent_ = true;
  itemUnderMouseDownEvent_ = selectedItem_;
  mouseDownEvent_ = event;
}

// The press state is cleared before the provider is asked, so a mouse-up that the provider
// consumes still ends drag tracking. A control-click acts as a right click; any other click
// invokes the item.
void TabRow::mouseUp(const platform::Event& event, EventCaptureView& view) {
  handlingMouseDownEvent_ = false;
  draggingSession_.reset();
  mouseDownEvent_.reset();
  if (provider_ && provider_->mouseUp(event)) return;
  if (event.flags & platform::kModifierControl) {
    rightMouseUp(event, view);
    return;
  }
  handleAction(QuorvantAction::actionWithCode(kActionInvokeItem));
}

// Opens the configure menu over the item's view (method 1), and only for a selected item that is
// configurable.
void TabRow::rightMouseUp(const platform::Event&, EventCaptureView&) {
  if (selectedItem_ && selectedItem_->configurable()) configureSelectedItemWithMethod(1);
}

// Plain clicks on the bare row do nothing; only a control-click goes on, treated as a right click.
void TabRow::mouseUp(const platform::Event& event) {
  if (event.flags & platform::kModifierControl) rightMouseUp(event);
}

// Only a right click on empty row space with a provider opens the provider's settings menu.
// Example: a click at window (300, 200) puts the menu at (240, 185), which is then converted into
// row coordinates.
void TabRow::rightMouseUp(const platform::Event& event) {
  if (selectedItem_ || !provider_) return;
  const platform::Point p = event.locationInWindow();
  // Window coordinates grow upward: 15 points lower on the screen.
  popUpProviderConfigureMenuAtLocation({p.x - 60, p.y - 15});
}

// ------------------------------------------------------------ provider menus

std::vector<std::shared_ptr<TabRowProviderInformation>> TabRow::tabRowProviderInformations() const {
  // Without a host there are no providers to offer.
  auto host = hostView();
  return host ? host->tabRowProviderInformations()
              : std::vector<std::shared_ptr<TabRowProviderInformation>>{};
}

// One entry is made for each provider description allowed in the selector, tagged and carrying its
// description. The current provider's extra entries follow after a single separator, but only if
// there are any. Last of all, the host may add entries of its own.
std::shared_ptr<platform::Menu> TabRow::createProviderSelectorMenuWithEvent(
    const platform::Event& event) {
  auto menu = platform::Menu::make("Selector");
  auto weak = weakSelf();
  for (const auto& information : tabRowProviderInformations()) {
    if (!information || !information->shouldAppearInProviderSelector()) continue;
    // Names are shown as text on one line, whoever wrote them.
    auto entry =
        platform::MenuItem::make(tabrow::displayableName(information->name()),
                                 [weak](const std::shared_ptr<platform::MenuItem>& sender) {
                                   if (auto row = weak.lock()) row->providerSelected(sender);
                                 });
    // The tag sets the provider-choice entries apart from the provider's extras and the host's
    // additions.
    entry->setTag(kProviderSelectorMenuItemTag);
    entry->setEnabled(true);
    entry->setRepresentedObject(information);
    menu->addItem(entry);
  }
  if (provider_) {
    const auto extras = provider_->menuItemsForProviderMenu();
    if (!extras.empty()) {
      menu->addItem(platform::MenuItem::separatorItem());
      for (const auto& entry : extras)
        if (entry) menu->addItem(entry);
    }
  }
  if (auto host = hostView()) host->augmentProviderSelectorMenu(menu, self(), event);
  return menu;
}

// The menu is built before the selector is checked, so without a selector it is made but never
// shown. It is centred on the selector and placed 6 points past the selector's height.
void TabRow::popUpProviderSelectorMenuWithEvent(const platform::Event& event) {
  auto keep = self();
  auto menu = createProviderSelectorMenuWithEvent(event);
  auto selector = std::static_pointer_cast<platform::View>(providerSelector_);
  if (!selector) return;
  const platform::Size menuSize = menu->size();
  const platform::Rect bounds = selector->bounds();
  tabrow::popUpMenu(menu, nullptr, {bounds.width() / 2 - menuSize.width / 2, bounds.height() + 6},
                    selector, nullptr);
}

// Entries that carry no provider description are ignored. The current provider may veto the
// change, and the new provider comes from the host.
void TabRow::providerSelected(const std::shared_ptr<platform::MenuItem>& sender) {
  if (!sender) return;
  const auto* information =
      std::any_cast<std::shared_ptr<TabRowProviderInformation>>(&sender->representedObject());
  if (!information || !*information) return;
  if (provider_ && !provider_->confirmProviderChange()) return;
  auto host = hostView();
  auto provider = host ? host->createTabRowProviderWithInformation(*information) : nullptr;
  // A class that could not be made leaves the row as it was.
  if (!provider) return;
  setProvider(provider);
}

// Holds only the current provider's settings entries. With autoenabling off, their own enabled
// flags apply.
std::shared_ptr<platform::Menu> TabRow::createProviderConfigureMenu() {
  auto menu = platform::Menu::make("Selector");
  menu->setAutoenablesItems(false);
  if (provider_)
    for (const auto& entry : provider_->menuItemsForConfigure())
      if (entry) menu->addItem(entry);
  return menu;
}

void TabRow::popUpProviderConfigureMenu() {
  auto keep = self();
  auto menu = createProviderConfigureMenu();
  // Without a selector the anchor is a zero rect, so the menu's left edge sits at x = -menuWidth/2
  // and its top 6 points up, in row coordinates.
  const platform::Rect f =
      providerSelector_ ? providerSelector_->frame() : platform::Rect(0, 0, 0, 0);
  const platform::Size menuSize = menu->size();
  tabrow::popUpMenu(menu, nullptr,
                    {f.minX() + f.width() / 2 - menuSize.width / 2, f.minY() + f.height() + 6},
                    keep, nullptr);
}

// The given window point is converted into row coordinates and the menu pops up at that spot.
void TabRow::popUpProviderConfigureMenuAtLocation(platform::Point windowLocation) {
  auto keep = self();
  auto menu = createProviderConfigureMenu();
  tabrow::popUpMenu(menu, nullptr, convertPointFromWindow(windowLocation), keep, nullptr);
}
