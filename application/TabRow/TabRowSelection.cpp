// The row's selection: the halo, name label and item buttons, selection by
// code, key and pointer, the actions, and removal through the provider.
#include <algorithm>

#include "Item/ButtonItem.h"
#include "Item/Files/FileSystemItem.h"
#include "Item/Item.h"
#include "QuorvantAction/QuorvantAction.h"
#include "TabRow/TabRow.h"
#include "TabRow/TabRowServices.h"
#include "TabRowProvider/TabRowProvider.h"
#include "maker-common/Threads.h"
#include "platform/Animation.h"
#include "platform/Bundle.h"
#include "platform/KeyCodes.h"
#include "platform/Keyboard.h"
#include "platform/RunLoop.h"
#include "platform/Window.h"

namespace {

constexpr double kLabelHeight = 19;
constexpr double kLabelBottomOffset = 22;
constexpr double kLabelPadding = 20;
constexpr double kLabelMargin = 15;

std::shared_ptr<platform::Button> makeItemButton(const char* imageName) {
  // The buttons start hidden and parked at (-100, -100), away from the row, until setSelectedItem
  // gives them frames next to the halo.
  return TabRow::prepareHiddenButton(
      std::make_shared<platform::Button>(platform::Rect(-100, -100, 20, 20)),
      platform::Bundle::main().imageNamed(imageName));
}

}  // namespace

// Called once to build the shared selection views; setSelectedItem later moves and shows them, so
// it must run before any selection. The two buttons call back through weak pointers, so they never
// keep the row alive, and they do nothing if the row has gone.
void TabRow::createSelectionViews() {
  selectedItemHalo_ = std::make_shared<RoundedRectangleView>(platform::Rect(0, 0, 50, 50));
  selectedItemHalo_->setCornerRadius(kSelectedItemHaloMaximumCornerRadius);
  selectedItemHalo_->setBackgroundColor(platform::Color{0, 0, 0, 0.5});
  selectedItemHalo_->setAlphaValue(1.0);
  selectedItemHalo_->setRenderBorder(true);
  selectedItemHalo_->setBorderWidth(kSelectedItemHaloMaximumBorderWidth);
  selectedItemHalo_->setBorderColor(platform::Color{1, 1, 1, 1});
  selectedItemHalo_->setHidden(true);

  selectedItemLabel_ = std::make_shared<LabelView>(platform::Rect(-10, -10, 10, 10));
  selectedItemLabel_->setCornerRadius(10);
  selectedItemLabel_->setBackgroundColor(platform::Color{0, 0, 0, 0.5});
  selectedItemLabel_->setRenderBorder(false);
  selectedItemLabel_->setFont(platform::Font::systemFontOfSize(14));
  selectedItemLabel_->setShadowed(true);
  selectedItemLabel_->setHidden(true);

  selectedItemEventCaptureView_ = std::make_shared<EventCaptureView>(platform::Rect(0, 0, 50, 50));
  selectedItemEventCaptureView_->setAlphaValue(0);
  selectedItemEventCaptureView_->setDelegate(self());
  selectedItemEventCaptureView_->setHidden(true);

  auto weak = weakSelf();
  selectedItemRemoveButton_ = makeItemButton("DeleteItemButton");
  selectedItemRemoveButton_->setTarget(weak);
  selectedItemRemoveButton_->setAction([weak](const std::shared_ptr<platform::Button>&) {
    if (auto row = weak.lock()) row->removeItemFromTabRow(row->selectedItem(), true);
  });
  selectedItemConfigureButton_ = makeItemButton("ConfigureItemButton");
  selectedItemConfigureButton_->setTarget(weak);
  selectedItemConfigureButton_->setAction([weak](const std::shared_ptr<platform::Button>&) {
    if (auto row = weak.lock()) row->configureItemButtonPressed();
  });

  addSubview(selectedItemLabel_);
  addSubview(selectedItemHalo_);
  addSubview(selectedItemRemoveButton_);
  addSubview(selectedItemConfigureButton_);
  addSubview(selectedItemEventCaptureView_);
}

void TabRow::setSelectedItem(const std::shared_ptr<Item>& requested, SelectionMethod method) {
  // While selection is disabled every request is ignored, including a request to clear the
  // selection.
  if (!itemSelectionEnabled_) return;
  std::shared_ptr<Item> item = requested;
  // During a drag, an item that cannot take the drag is treated as no item, so the current
  // selection is cleared rather than moved to it.
  if (item && tabrow::dragOperationIsInProgress() && !item->canReceiveCurrentDragOperation())
    item.reset();
  if (item == selectedItem_) return;
  // The old item and the provider hear of the deselection before selectedItem_ changes; the new
  // item is told only after all views are placed.
  if (auto old = selectedItem_) {
    old->wasDeselected();
    if (provider_) provider_->itemWasDeselected(old);
  }
  selectedItem_ = item;
  // Both buttons are hidden and set back to alpha 0 on every change, so a later reveal always
  // fades in from transparent.
  for (const auto& button : {selectedItemRemoveButton_, selectedItemConfigureButton_}) {
    button->setHidden(true);
    button->setAlphaValue(0);
  }
  if (item) {
    const platform::Rect f = frameOfItem(item);
    // The halo starts 4 points above and left of the item's frame and takes its size from
    // haloSize_, not from the item.
    const platform::Rect halo(f.minX() - 4, f.minY() - 4, haloSize_.width, haloSize_.height);
    selectedItemHalo_->setFrame(halo);
    selectedItemHalo_->setHidden(false);

    const std::string name = tabrow::displayableName(item->name().value_or(""));
    selectedItemLabel_->setText(name);
    // The label is centred on the item, pushed right to a 15-point margin, then pulled left if it
    // passes the right margin. Example: W = 300, item minX 270 and width 40, w = 80 gives x = 250;
    // 250 + 80 exceeds 285, so x becomes 205. A label wider than W - 30 ends up left of the
    // margin.
    const double w = selectedItemLabel_->textWidth() + kLabelPadding;
    const double W = selfBounds_.width();
    double x = f.minX() + f.width() / 2 - w / 2;
    x = std::max(x, kLabelMargin);
    if (x + w > W - kLabelMargin) x -= x + w - (W - kLabelMargin);
    selectedItemLabel_->setFrame(
        platform::Rect(x, selfBounds_.height() - kLabelBottomOffset, w, kLabelHeight));
    // An empty cleaned name hides the label, but its text and frame are still updated.
    selectedItemLabel_->setHidden(name.empty());

    selectedItemEventCaptureView_->setFrame(halo);
    // The capture view shares the halo's frame and stays hidden for button-type items.
    selectedItemEventCaptureView_->setHidden(item->type() == kItemTypeButton);
    selectedItemRemoveButton_->setFrame(platform::Rect(halo.minX() - 7, halo.minY() - 7, 20, 20));
    selectedItemConfigureButton_->setFrame(
        platform::Rect(halo.minX() + halo.width() - 12, halo.minY() - 7, 20, 20));
    // Only pointer selections reveal the buttons, and only after kButtonRevealDelay. Keyboard and
    // programmatic selections leave them hidden.
    if (method == kSelectionMethodMouse && (item->removable() || item->configurable())) {
      auto weak = weakSelf();
      std::weak_ptr<Item> weakItem = item;
      platform::RunLoop::main().performAfterDelay(
          performToken_, "showButtonsForItem:",
          [weak, weakItem] {
            // Both pointers are weak, so a row or item destroyed during the delay is skipped.
            // showButtonsForItem also drops the reveal if the selection has moved on.
            auto row = weak.lock();
            auto item = weakItem.lock();
            if (row && item) row->showButtonsForItem(item);
          },
          kButtonRevealDelay);
    }
  } else {
    selectedItemHalo_->setHidden(true);
    selectedItemLabel_->setHidden(true);
    selectedItemEventCaptureView_->setHidden(true);
  }
  if (item) {
    item->wasSelected();
    if (provider_) provider_->itemWasSelected(item);
  }
}

void TabRow::showButtonsForItem(const std::shared_ptr<Item>& item) {
  // Each button is shown only if the item allows that action. For example, a removable item that
  // is not configurable fades in the remove button alone.
  if (!item || item != selectedItem_) return;
  if (item->removable()) {
    selectedItemRemoveButton_->setHidden(false);
    platform::animator(selectedItemRemoveButton_).setAlphaValue(1.0);
  }
  if (item->configurable()) {
    selectedItemConfigureButton_->setHidden(false);
    platform::animator(selectedItemConfigureButton_).setAlphaValue(1.0);
  }
}

// actionCode picks the search direction: previous scans down, and anything else scans up, wrapping
// at both ends. Codes other than next first clamp i into [0, n-1].
void TabRow::selectItemAtIndexOrNearest(std::int64_t i, int actionCode, SelectionMethod method) {
  const std::int64_t n = std::max<std::int64_t>(numberOfItems_, 0);
  if (n == 0 || !provider_) return;
  // A nil answer counts as not invokable.
  auto lookUp = [&](std::int64_t index) -> std::shared_ptr<Item> {
    if (index < 0 || index >= n) return nullptr;
    return provider_->itemForIndex(static_cast<std::uint64_t>(index));
  };
  std::shared_ptr<Item> found;
  // t counts lookups. After n + 1 of them find no invokable item, the next pass returns with the
  // selection and scroll unchanged.
  std::int64_t t = 0;
  if (actionCode == kActionSelectPreviousItem) {
    while (true) {
      // Wraps below zero to the last index. For example, with n = 3 a request for -1 tries 2, then
      // 1, then 0.
      if (i < 0) i = n - 1;
      auto item = lookUp(i);
      --i;
      if (t > n) return;
      ++t;
      if (item && item->invokable()) {
        found = item;
        break;
      }
    }
  } else {
    if (actionCode != kActionSelectNextItem) {
      if (i >= n) i = n - 1;
      if (i < 0) i = 0;
    }
    while (true) {
      // Wraps past the end to the first index. For example, with n = 3 a request for 3 tries 0,
      // then 1.
      if (i >= n || i < 0) i = 0;
      auto item = lookUp(i);
      ++i;
      if (t > n) return;
      ++t;
      if (item && item->invokable()) {
        found = item;
        break;
      }
    }
  }
  const std::int64_t index = found->index();
  // The scroll amount is the distance between the found index and the visible edge. Example:
  // leftmost 5 and index 2 gives scrollItemsBy(3); rightmost 8 and index 10 gives
  // scrollItemsBy(-2).
  if (indexOfLeftMostVisibleItem_ < 0) {
    // Nothing wholly visible: bring the item to the first visible place.
    if (index + indexScrollOffset_ != 0) scrollItemsBy(-(index + indexScrollOffset_));
  } else if (index < indexOfLeftMostVisibleItem_) {
    scrollItemsBy(indexOfLeftMostVisibleItem_ - index);
  }
  if (indexOfRightMostVisibleItem_ >= 0 && index > indexOfRightMostVisibleItem_)
    scrollItemsBy(indexOfRightMostVisibleItem_ - index);
  setSelectedItem(found, method);
}

void TabRow::selectItemAtIndexOrNearest(std::int64_t index) {
  // Action code 0 matches neither next nor previous, so the index is clamped and then scanned
  // upward.
  selectItemAtIndexOrNearest(index, 0, kSelectionMethodNone);
}

void TabRow::selectInitialItem() {
  if (provider_) setSelectedItem(provider_->initiallySelectedItem(), kSelectionMethodNone);
}

std::int64_t TabRow::indexOfSelectedItem() const {
  // With no selection this returns 0, which is the same answer as for the first item.
  return selectedItem_ ? selectedItem_->index() : 0;
}

// The bool argument is ignored. Repeated calls reach the provider only once until
// relinquishActiveStatus is called.
void TabRow::gainActiveStatusAsDefault(bool) {
  if (hasActiveStatus_) return;
  hasActiveStatus_ = true;
  if (provider_) provider_->gainActiveStatus();
}

void TabRow::relinquishActiveStatus() {
  if (!hasActiveStatus_) return;
  hasActiveStatus_ = false;
  if (provider_) provider_->relinquishActiveStatus();
  // The provider is told first, then the selection is cleared, which also sends it
  // itemWasDeselected.
  setSelectedItem(nullptr, kSelectionMethodNone);
}

bool TabRow::handleAction(const std::shared_ptr<QuorvantAction>& action) {
  if (!action || !provider_) return false;
  // An action that activated the application is refused unless the provider asks for that event.
  if (action->activatedApplication() && !provider_->wantsInvocationTabEvent()) return false;
  const int code = action->code();
  auto selection = selectedItem_;
  switch (code) {
    case kActionSelectNextItem:
      // With no selection, next and previous both start at index 0. Previous from 0 then wraps
      // straight to the last item.
      selectItemAtIndexOrNearest(selection ? selection->index() + 1 : 0, kActionSelectNextItem,
                                 kSelectionMethodKeyboard);
      return false;
    case kActionSelectPreviousItem:
      selectItemAtIndexOrNearest(selection ? selection->index() - 1 : 0, kActionSelectPreviousItem,
                                 kSelectionMethodKeyboard);
      return false;
    case kActionInvokeItem:
    case kActionInvokeItemWithoutDismissal:
      invokeSelection(code);
      // Only the invoke actions report the action as handled. Every other path returns false, even
      // when it acted.
      return true;
    default:
      break;
  }
  // The remaining actions need a selected item; each one also checks the item's own flags before
  // acting.
  if (!selection) return false;
  switch (code) {
    case kActionPreviewItem:
      if (selection->previewable()) {
        selection->preview();
        tabrow::dismissQuorvant();
      }
      break;
    case kActionCycleItemData:
      selection->performDataCycling();
      break;
    case kActionRemoveItem:
      // A quick removal goes through without confirmation, so finishRemoval is asked to keep a
      // selection.
      if (selection->removable() && selection->supportsQuickRemoval())
        removeItemFromTabRow(selection, false);
      break;
    case kActionCloseItem:
      selection->close();
      break;
    case kActionCopyItem:
      selection->performPasteboardCopy();
      break;
    case kActionPasteToItem:
      selection->performPasteboardPaste();
      break;
    case kActionCutItem:
      selection->performPasteboardCut();
      break;
    default:
      break;
  }
  return false;
}

void TabRow::invokeSelection(int code) {
  auto selection = selectedItem_;
  if (!selection || !selection->invokable()) return;
  // A button-type item fires its view's action at once, with no dismissal, no pending flag and no
  // delay.
  if (selection->type() == kItemTypeButton) {
    if (auto button = std::dynamic_pointer_cast<platform::Button>(selection->view()))
      button->sendAction();
    return;
  }
  const bool shift = (platform::currentModifierFlags() & platform::kModifierShift) != 0;
  // Holding Shift, or using the without-dismissal action, keeps the window open even for items
  // that would dismiss it.
  const bool dismiss = code != kActionInvokeItemWithoutDismissal && !shift &&
                       selection->shouldDismissQuorvantWhenInvoked();
  if (dismiss) {
    tabrow::dismissQuorvant();
    if (auto host = hostView())
      if (auto window = host->hostWindow()) window->orderOut();
  }
  // The pending flag stays set from now until the delayed invoke finishes. The lambda holds a
  // strong reference, so the item lives until then.
  selection->setInvocationIsPending(true);
  executeBlockOnMainThread(
      [selection] {
        selection->invoke();
        selection->setInvocationIsPending(false);
      },
      kInvokeDelay);
}

void TabRow::keyDown(const platform::Event& event) {
  if (provider_) provider_->keyDown(event);
}

void TabRow::invokeAllItems() {
  if (provider_) provider_->invokeAllItems();
}

// Shared last step of every removal path once the provider has agreed; it always returns true.
// freeIcon releases the cached icon only for file-system items that have a path.
bool TabRow::finishRemoval(const std::shared_ptr<Item>& item, bool freeIcon, bool keepSelection) {
  if (freeIcon && item->representsFileSystemItem()) {
    if (auto fileItem = std::dynamic_pointer_cast<FileSystemItem>(item);
        fileItem && fileItem->path())
      tabrow::freeIconForFile(*fileItem->path());
  }
  // Clearing the selection before the removal notifications means no deselection callback can
  // reach an item that is already being removed.
  if (item == selectedItem_) setSelectedItem(nullptr, kSelectionMethodNone);
  // A removed item pressed on last would otherwise live on until the next press.
  if (item == itemUnderMouseDownEvent_) itemUnderMouseDownEvent_.reset();
  tabrow::clearItemHotKey(item);
  item->willBeRemovedFromTabBar();
  itemsHaveChangedWithMaintainSelection(keepSelection, true);
  return true;
}

// An item that is not in this row is refused before the provider is asked:
// its hot key and removal steps belong to the row that shows it.
bool TabRow::removeItemFromTabRow(const std::shared_ptr<Item>& item, bool withConfirmation) {
  if (!item || !provider_ || std::find(items_.begin(), items_.end(), item) == items_.end())
    return false;
  if (!provider_->removeItemFromTabRow(item, withConfirmation)) return false;
  // A confirmed removal, such as from the remove button, lets the selection go; an unconfirmed one
  // asks to keep it.
  return finishRemoval(item, false, !withConfirmation);
}

bool TabRow::trashItem(const std::shared_ptr<Item>& item) {
  if (!item || !provider_ || std::find(items_.begin(), items_.end(), item) == items_.end())
    return false;
  if (!provider_->moveItemToTrash(item)) return false;
  // Trashing and moving release the file's icon and never keep the selection.
  return finishRemoval(item, true, false);
}

bool TabRow::moveItem(const std::shared_ptr<Item>& item, const std::string& toFolderAtPath) {
  if (!item || !provider_ || std::find(items_.begin(), items_.end(), item) == items_.end())
    return false;
  if (!provider_->moveItem(item, toFolderAtPath)) return false;
  return finishRemoval(item, true, false);
}
