/*
 * Implements the base item. The makers construct through make and then run an initializer. The
 * designated initWithView fills the fields, ties an ItemView to the item and registers the item
 * with the controller, and the destructor undoes that registration. State is a dictionary of name
 * and identifier, used by duplicate and by the pasteboard. Images pass through decorationOfImage
 * and the image manager before showImage puts them in the item view, and selection schedules a
 * delayed pop-up.
 */
#include "Item/Item.h"

#include <utility>

#include "AppDelegate/AppDelegate.h"
#include "DecorationManager/DecorationManager.h"
#include "DockManager/DockManager.h"
#include "ImageManager/ImageManager.h"
#include "Item/ItemView.h"
#include "Quorvant/Quorvant.h"
#include "TabRow/TabRow.h"
#include "TabRowProvider/SpeechRecognitionDetails.h"
#include "Views/RoundedRectangleView.h"
#include "maker-common/Threads.h"
#include "platform/Animation.h"
#include "platform/Dispatch.h"
#include "platform/Log.h"
#include "platform/UUID.h"

namespace {

std::string newUUID() {
  // Uses the controller's generator when a controller exists and falls back to the platform's
  // otherwise.
  return quorvant ? quorvant->generateUUID() : platform::generateUUIDString();
}

std::optional<std::string> stringValue(const platform::PlistDictionary& state,
                                       const std::string& key) {
  const platform::PlistValue* value = platform::find(state, key);
  // A missing key and a non-string value both read as absent.
  if (!value || !value->string()) return std::nullopt;
  return *value->string();
}

}  // namespace

// For example, "abc" passes, while "", "..", "a/b" or a 256-byte string fails.
bool isUsableUniqueID(const std::string& uniqueID) {
  return !uniqueID.empty() && uniqueID.size() <= 255 && uniqueID != "." && uniqueID != ".." &&
         uniqueID.find('/') == std::string::npos && uniqueID.find('\0') == std::string::npos;
}

const ItemClass& Item::itemClass() {
  static const ItemClass record = itemClassRecord<Item>("Item");
  return record;
}

std::shared_ptr<Item> Item::itemWithView(const std::shared_ptr<platform::View>& view,
                                         const std::optional<std::string>& name) {
  // make returns null when the initializer returns false, so every maker answers either an
  // initialized item or null.
  return make<Item>([&](Item& item) { return item.initWithView(view, name); });
}

std::shared_ptr<Item> Item::itemWithFrame(platform::Rect frame,
                                          const std::shared_ptr<platform::Image>& image,
                                          const std::optional<std::string>& name) {
  return make<Item>([&](Item& item) { return item.initWithFrame(frame, image, name); });
}

std::shared_ptr<Item> Item::itemWithFrame(platform::Rect frame,
                                          const platform::PlistDictionary& savedState) {
  return make<Item>([&](Item& item) { return item.initWithFrame(frame, savedState); });
}

Item::~Item() {
  if (auto view = itemView_.lock()) view->unregisterDraggedTypes();
  // Only an item that actually registered is unregistered, and nothing happens when there is no
  // controller.
  if (!registered_ || !quorvant) return;
  // The registry belongs to the main thread; an item let go elsewhere leaves it there.
  std::weak_ptr<Item> self = weak_from_this();
  if (platform::isMainThread()) {
    quorvant->unregisterItem(self);
  } else {
    // The posted block checks the controller again, because it may be gone by the time the main
    // queue runs the block.
    platform::dispatchMainAsync([self] {
      if (quorvant) quorvant->unregisterItem(self);
    });
  }
}

bool Item::initWithView(const std::shared_ptr<platform::View>& view,
                        const std::optional<std::string>& name,
                        const std::optional<std::string>& uniqueID) {
  name_ = name;
  // An empty identifier counts as absent, so after this line the identifier is never empty.
  uniqueID_ = uniqueID && !uniqueID->empty() ? *uniqueID : newUUID();
  view_ = view;
  invokable_ = true;
  dragability_ = 0;
  wantsIdlesDuringActivation_ = false;
  if (auto itemView = std::dynamic_pointer_cast<ItemView>(view)) {
    itemView_ = itemView;
    // shared_from_this needs an existing shared owner. make creates the item with make_shared
    // before calling the initializer, and initializing an Item that is not yet owned this way
    // would throw std::bad_weak_ptr.
    itemView->setItem(shared_from_this());
  }
  if (quorvant) {
    quorvant->registerItem(shared_from_this());
    // Registration happens only when a controller exists, and the destructor and setUniqueID rely
    // on this flag to know whether the registry holds the item.
    registered_ = true;
  }
  return true;
}

bool Item::initWithView(const std::shared_ptr<platform::View>& view,
                        const std::optional<std::string>& name) {
  // The identifier passed is always a fresh UUID, so items made from a view, or from a frame and
  // image, never reuse an identifier.
  return initWithView(view, name, newUUID());
}

bool Item::initWithFrame(platform::Rect frame, const std::shared_ptr<platform::Image>& image,
                         const std::optional<std::string>& name) {
  if (!initWithView(std::make_shared<ItemView>(frame), name)) return false;
  setImage(image);
  return true;
}

bool Item::initWithFrame(platform::Rect frame, const platform::PlistDictionary& savedState) {
  auto uniqueID = stringValue(savedState, ItemUniqueIDKey);
  // Only a present, non-empty identifier that fails isUsableUniqueID is dropped. For example,
  // "a/b" is logged (at most its first 64 characters) and reset, and initWithView then generates a
  // new UUID. An empty identifier passes this check and is replaced in initWithView.
  if (uniqueID && !uniqueID->empty() && !isUsableUniqueID(*uniqueID)) {
    platform::logFormat("Item identifier %@ cannot key item data; a new one replaces it",
                        uniqueID->substr(0, 64));
    uniqueID.reset();
  }
  return initWithView(std::make_shared<ItemView>(frame), stringValue(savedState, ItemNameKey),
                      uniqueID);
}

void Item::setUniqueID(const std::string& uniqueID) {
  // Setting the same identifier again sends no registry notice.
  if (uniqueID == uniqueID_) return;
  uniqueID_ = uniqueID;
  // The registry finds items by identifier.
  if (registered_ && quorvant) quorvant->registeredItemIdentifierChanged(shared_from_this());
}

std::shared_ptr<Item> Item::duplicate() {
  platform::Rect frame = view_ ? view_->frame() : platform::Rect();
  // The item's own class record rebuilds the copy from state(), so subclass fields carry over as
  // far as state() writes them. Without a view the copy gets an empty Rect.
  auto copy = classRecord().initWithFrameSavedState(frame, state());
  // The copy first registers under the original's identifier, and setUniqueID then gives it a
  // fresh one and tells the registry.
  if (copy) copy->setUniqueID(newUUID());
  return copy;
}

platform::PlistDictionary Item::state() const {
  platform::PlistDictionary state;
  // An absent name and an empty identifier are left out, which matches what stringValue and
  // initWithFrame treat as missing.
  if (name_) state[ItemNameKey] = *name_;
  if (!uniqueID_.empty()) state[ItemUniqueIDKey] = uniqueID_;
  return state;
}

void Item::setViewFrame(platform::Rect frame, bool animated) {
  if (quorvant) quorvant->breakOnDebugFlagSet();
  if (view_) {
    // With animation the frame change goes through the animator proxy. In both cases
    // noteViewFrameChanged still runs, even when there is no view.
    if (animated)
      platform::animator(view_).setFrame(frame);
    else
      view_->setFrame(frame);
  }
  noteViewFrameChanged();
}

void Item::noteViewFrameChanged() {
  // Images are shared and never resized in place: the view scales the one it
  // shows to its frame when it draws.
  if (auto view = itemView_.lock()) view->setNeedsDisplay();
}

std::shared_ptr<SpeechRecognitionDetails> Item::speechRecognitionDetails() {
  auto details = std::make_shared<SpeechRecognitionDetails>();
  details->setResponder(shared_from_this());
  details->setScope(name_.value_or(std::string()));
  // Without a name, or when voice control may not invoke the item, the details carry only the
  // responder and the scope, which is empty when there is no name. For example, the name "Mail"
  // gives the phrases "Open Mail" and "Select Mail".
  if (canBeInvokedByVoiceControl() && name_ && !name_->empty()) {
    details->phrases().push_back("Open " + *name_);
    details->phrases().push_back("Select " + *name_);
  }
  return details;
}

std::optional<platform::PlistValue> Item::pasteboardPropertyListForType(const std::string&) const {
  // The state dictionary is returned whatever type is asked for; writableTypesForPasteboard
  // decides which types are asked for at all.
  return platform::PlistValue(state());
}

std::shared_ptr<platform::DraggingItem> Item::draggingItem() {
  auto dragging = std::make_shared<platform::DraggingItem>(shared_from_this());
  dragging->setDraggingFrame(view_ ? view_->frame() : platform::Rect(), image());
  return dragging;
}

void Item::setupForDragOperation(platform::DraggingInfo& drag, std::int32_t dragTypes) {
  // The answer is stored for canReceiveCurrentDragOperation. An item that refuses the drag is
  // dimmed at once to 0.25, and tearDownAfterDragOperation animates every item back to 1.0,
  // whether it was dimmed or not.
  canReceiveCurrentDragOperation_ = canReceiveDragOperation(drag, dragTypes);
  if (!canReceiveCurrentDragOperation_ && view_)
    view_->setAlphaValue(kItemAlphaWhileNotReceivingDrag);
}

void Item::tearDownAfterDragOperation(platform::DraggingInfo&) {
  if (view_) platform::animator(view_).setAlphaValue(1.0);
}

bool Item::receiveDragOperation(platform::DraggingInfo& drag,
                                const std::vector<std::shared_ptr<DragItem>>& dragItems) {
  auto row = tabRow();
  // Returns false when the weakly held row is gone.
  return row && row->receiveDragOperation(drag, dragItems);
}

std::shared_ptr<platform::Image> Item::image() const {
  auto view = itemView_.lock();
  return view ? view->image() : nullptr;
}

bool Item::setImage(const std::shared_ptr<platform::Image>& image) {
  // The item view is held weakly; once it is gone, nothing is shown and the result is false.
  if (!itemView_.lock()) return false;
  std::shared_ptr<platform::Image> shown = image;
  auto images = quorvant ? quorvant->imageManager() : nullptr;
  // Decorations are looked up only for a non-null image when an image manager exists; otherwise
  // the image is shown as given. The decoration's image field is filled here because
  // decorationOfImage leaves it empty.
  if (auto decoration = image && images ? decorationOfImage() : std::nullopt) {
    decoration->image = image;
    shown = images->decoratedImageOfImage(image, decoration->size, decoration->tint,
                                          decoration->badge, decoration->label,
                                          decoration->labelStyle, decoration->statusLabel);
  }
  return showImage(shown);
}

std::optional<ImageManager::Decoration> Item::decorationOfImage() const {
  auto decorations = quorvant ? quorvant->decorationManager() : nullptr;
  if (!decorations) return std::nullopt;
  ImageManager::Decoration decoration;
  // The size is always 128 x 128, whatever the view's frame; showImage's proportional down-scaling
  // then fits the image to the view.
  decoration.size = platform::Size{128, 128};
  decoration.badge = decorations->badgeImageForItem(*this);
  decoration.tint = decorations->tintColorForItem(*this);
  decoration.label = decorations->labelForItem(*this);
  decoration.labelStyle = labelDecorationStyle();
  // A status label is added only when a dock manager exists.
  if (auto dock = quorvant->dockManager()) decoration.statusLabel = dock->statusLabelForItem(*this);
  // When the decoration reports itself empty, setImage shows the undecorated image.
  if (decoration.isEmpty()) return std::nullopt;
  return decoration;
}

bool Item::showImage(const std::shared_ptr<platform::Image>& shown) {
  auto view = itemView_.lock();
  if (!view) return false;
  view->setImage(shown);
  // Proportional down-scaling shrinks a larger image to the frame but never enlarges a smaller
  // one.
  view->setImageScaling(platform::ImageScaling::ProportionallyDown);
  return true;
}

std::optional<std::string> Item::decorationKey() const {
  // After initWithView every identifier is non-empty, so the null result arises only if
  // setUniqueID was given an empty string.
  if (uniqueID_.empty()) return std::nullopt;
  return uniqueID_;
}

std::int32_t Item::labelDecorationStyle() const {
  // The base inherentLabel is empty, so a plain Item always gets 0. A subclass that supplies a
  // label gets 4 once mayUseInherentLabel allows it.
  return mayUseInherentLabel() && inherentLabel() ? 4 : 0;
}

std::vector<std::shared_ptr<platform::MenuItem>> Item::configureMenuItems() {
  std::vector<std::shared_ptr<platform::MenuItem>> entries;
  // Menu entries hold the item weakly, so an open menu does not keep a removed item alive.
  auto self = weak_from_this();
  if (decorateable()) {
    auto decorate = platform::MenuItem::make("Decorate");
    decorate->setTag(kDecorateMenuItemTag);
    decorate->setSubmenu(getDecorationMenu());
    decorate->setTarget(self);
    decorate->setEnabled(true);
    entries.push_back(decorate);
  }
  appendHotKeyMenuItems(entries);
  if (removable()) {
    // Removal is the row's work; the entry does nothing without a row.
    auto remove = platform::MenuItem::make(
        "Remove from Tab Row....", [self](const std::shared_ptr<platform::MenuItem>& sender) {
          if (auto item = self.lock()) item->removeItemFromTabRowSelected(sender);
        });
    remove->setTarget(self);
    remove->setEnabled(true);
    entries.push_back(remove);
  }
  return entries;
}

void Item::wasSelected() {
  selected_ = true;
  double delay = 0.5;
  // Nothing is scheduled when there is no pop-up view and the hook wants none. An existing
  // popUpView_ schedules the presentation regardless of the hook. The delay starts at 0.5 seconds
  // and the hook may change it.
  if (!popUpView_ && !shouldDisplayPopUpViewWithDelay(delay)) return;
  // Held weakly: an item that leaves its row meanwhile (dragged out, its row
  // rebuilt) is let go at once, and has no pop-up to show.
  std::weak_ptr<Item> weak = weak_from_this();
  executeBlockOnMainThread(
      [weak] {
        auto self = weak.lock();
        // These checks run after the delay. The item must still exist and still be selected, so a
        // deselection in the meantime cancels the preview. The preview also waits if a pop-up menu
        // is on screen.
        if (!self || !self->selected_ || !quorvant) return;
        if (auto delegate = quorvant->appDelegate();
            delegate && delegate->popUpMenuIsBeingDisplayed())
          return;
        quorvant->presentPopUpView(self->generatePopUpView(), self);
      },
      delay);
}

void Item::wasDeselected() {
  selected_ = false;
  dismissPopUpView();
}

void Item::dismissPopUpView() {
  // When the item is still owned and a controller exists, the controller dismisses the pop-up.
  // Otherwise the item removes its own pop-up view, if it has one, and drops it.
  if (auto self = weak_from_this().lock(); self && quorvant) {
    quorvant->dismissPopUpViewForItem(self);
  } else if (popUpView_) {
    popUpView_->removeFromSuperview();
    popUpView_.reset();
  }
}
