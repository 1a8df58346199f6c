/*
 * Keeps a named clipboard, a list of clipboard payloads (cubbies) held newest first, and persists
 * it through StoredCubbies under a key built from the item's unique ID. The list is loaded only
 * when needed and released again, while contentCount_ stays in memory and in the saved state.
 * Every edit goes through addCubbyToContents and then contentsHaveChanged, which saves the list,
 * redraws the icon, closes the pop-up and renames the item. The icon lays out thumbnails of up to
 * four of the newest payloads. The pop-up stacks previews of all of them within a height limit,
 * and drops and pasteboard writes either take in a payload or hand out the newest one.
 */
#include "Item/Clipboard/ClipboardItem.h"

#include <algorithm>
#include <cmath>

#include "Item/Clipboard/ClipItem.h"
#include "Item/ItemView.h"
#include "Item/Clipboard/StoredCubbies.h"
#include "Quorvant/Quorvant.h"
#include "DragAndDrop/DragItem.h"
#include "common/Clipboard/Cubby.h"
#include "common/DictionaryAdditions.h"
#include "common/Settings.h"
#include "common/Utilities/FileTypes.h"
#include "platform/Animation.h"
#include "platform/Bundle.h"
#include "platform/Dragging.h"
#include "platform/FileURL.h"
#include "platform/GraphicsContext.h"
#include "platform/ImageSharing.h"
#include "platform/ImageView.h"
#include "platform/Log.h"
#include "platform/RunLoop.h"
#include "platform/StoredFile.h"

namespace {

// Frame used by itemWithCubby when no quorvant object exists to supply the tab-row default.
const platform::Rect kFallbackItemFrame{0, 0, 32, 32};
constexpr double kIconSide = 128;
// Text in the icon's thumbnails and in the pop-up.
constexpr std::size_t kIconTextLength = 100;
// Text limit passed to each payload's pop-up preview; kPopUpPreviewSize below bounds each preview
// image.
constexpr std::size_t kPopUpTextLength = 4000;
const platform::Size kPopUpPreviewSize{768, 512};
// Cap on the summed preview heights before scaling; the gaps are added after scaling, so the final
// view can be taller.
constexpr double kPopUpMaximumHeight = 512;
constexpr double kPopUpGap = 10;

// A named image of the application at the size asked.
std::shared_ptr<platform::Image> imageOfSize(const std::string& name, platform::Size size) {
  // A missing bundle image yields a blank image of the requested size, so callers never get null.
  auto image = platform::Bundle::main().imageNamed(name);
  if (!image) return platform::Image::make(size);
  return image->size() == size ? image : image->scaledToSize(size);
}

// The same, to draw over: never the shared named image itself.
std::shared_ptr<platform::Image> canvasOfSize(const std::string& name, platform::Size size) {
  auto image = imageOfSize(name, size);
  // An immutable named image is copied, so drawing thumbnails onto it never alters the image that
  // imageOfSize hands to other callers.
  return platform::isImmutable(*image) ? image->copy() : image;
}

// One update at a time, across all named clipboards: a nested request (a
// redraw asked while the icon is being drawn) is dropped.
bool iconUpdateInProgress = false;

// What the item's view accepts dropped, besides its own kinds.
const std::vector<std::string> kDraggedTypes = {
    "public.tiff",
    platform::kPasteboardTypeFilenames,
    "public.utf8-plain-text",
    "public.url",
    "public.html",
    "com.adobe.pdf",
    "public.rtf",
    "public.utf8-tab-separated-values-text",
    "com.apple.flat-rtfd",
    DragTypeClipItem,
};

// Returns a pointer into the map only when the key exists and holds exactly T; std::any_cast on a
// pointer yields nullptr on a type mismatch.
template <class T>
const T* contentsOf(const std::map<std::string, std::any>& contents, const std::string& key) {
  auto found = contents.find(key);
  return found == contents.end() ? nullptr : std::any_cast<T>(&found->second);
}

// A count or action from a state: whole numbers only, anything else absent.
std::optional<std::int64_t> integerIn(const platform::PlistDictionary& state,
                                      const std::string& key) {
  // A missing key or a non-number gives nullopt, so callers fall back to their own default.
  const platform::PlistValue* value = platform::find(state, key);
  if (!value || !value->isNumber()) return std::nullopt;
  return value->asInteger();
}

}  // namespace

// ---------------------------------------------------------------- class

const ItemClass& ClipboardItem::itemClass() {
  // Built once, on the first call; the lambdas let generic code make an item from a frame or from
  // a cubby.
  static const ItemClass record = [] {
    auto record = itemClassRecord<ClipboardItem>("ClipboardItem", kClipboardItemName);
    record.initWithFrame = [](platform::Rect frame) {
      return std::shared_ptr<Item>(ClipboardItem::itemWithFrame(frame));
    };
    record.pasteboardType = DragTypeClipboardItem;
    record.dragContentsKey = DragContentsClipboardItemKey;
    record.itemWithCubby = [](const std::shared_ptr<Cubby>& cubby) {
      return std::shared_ptr<Item>(ClipboardItem::itemWithCubby(cubby));
    };
    return record;
  }();
  return record;
}

std::shared_ptr<ClipboardItem> ClipboardItem::itemWithFrame(platform::Rect frame) {
  return make<ClipboardItem>([&](ClipboardItem& item) { return item.initEmpty(frame); });
}

std::shared_ptr<ClipboardItem> ClipboardItem::itemWithFrame(
    platform::Rect frame, const platform::PlistDictionary& savedState) {
  return make<ClipboardItem>(
      [&](ClipboardItem& item) { return item.initFromState(frame, savedState); });
}

// A null cubby gives no item; otherwise the new item takes the cubby with a save, which runs
// contentsHaveChanged.
std::shared_ptr<ClipboardItem> ClipboardItem::itemWithCubby(const std::shared_ptr<Cubby>& cubby) {
  if (!cubby) return nullptr;
  const platform::Rect frame = quorvant ? quorvant->defaultTabRowItemFrame() : kFallbackItemFrame;
  auto item = itemWithFrame(frame);
  if (item) item->addCubbyToContents(cubby, true);
  return item;
}

// The empty icon is already the right one for zero payloads, so iconBuilt_ starts true and
// becameVisible does no work.
bool ClipboardItem::initEmpty(platform::Rect frame) {
  if (!initWithFrame(frame, imageOfSize("ClipboardIconEmpty", {kIconSide, kIconSide}),
                     kClipboardItemName))
    return false;
  contentCount_ = 0;
  systemClipboard_ = platform::Pasteboard::general();
  configuration_ = ClipboardItemConfiguration::configuration();
  updateNameWithAction();
  registerDragTypes();
  iconBuilt_ = true;
  return true;
}

bool ClipboardItem::initFromState(platform::Rect frame,
                                  const platform::PlistDictionary& savedState) {
  if (!Item::initWithFrame(frame, savedState)) return false;
  // A negative or missing stored count becomes 0; for example, -3 is read as 0.
  contentCount_ = static_cast<std::uint64_t>(
      std::max<std::int64_t>(0, integerIn(savedState, kClipboardItemContentCountKey).value_or(0)));
  systemClipboard_ = platform::Pasteboard::general();
  configuration_ = std::make_shared<ClipboardItemConfiguration>();
  // An action beyond int reads as one that is neither copy nor paste.
  const std::int64_t action = integerIn(savedState, kClipboardItemDefaultClipActionKey).value_or(0);
  // A value outside int, such as 5000000000, is stored as -1. updateNameWithAction shows "Copy"
  // only for action 0, so such an item reads "Paste".
  configuration_->setDefaultActionWhenSelected(
      action >= INT32_MIN && action <= INT32_MAX ? static_cast<int>(action) : -1);
  // A state without a name is saved with the default one, so it is shown
  // with it too: what is shown is what the next start restores.
  const auto* name = platform::find(savedState, kClipboardItemNameKey);
  configuration_->setName(name && name->string() ? *name->string() : kClipboardItemName);
  updateNameWithAction();
  // The stored payloads are read for the icon once the item is seen; until
  // then it shows the empty board.
  setImage(imageOfSize("ClipboardIconEmpty", {kIconSide, kIconSide}));
  // With payloads stored, the icon is left unbuilt until becameVisible draws it, so no store read
  // happens at startup.
  iconBuilt_ = contentCount_ == 0;
  registerDragTypes();
  return true;
}

void ClipboardItem::registerDragTypes() {
  if (auto view = itemView()) view->registerForDraggedTypes(kDraggedTypes);
}

std::weak_ptr<ClipboardItem> ClipboardItem::weakSelf() {
  return self();
}

std::shared_ptr<ClipboardItem> ClipboardItem::self() {
  return std::static_pointer_cast<ClipboardItem>(shared_from_this());
}

// The saved state carries only the count, the action and the name; the payloads themselves stay in
// the store.
platform::PlistDictionary ClipboardItem::state() const {
  auto state = Item::state();
  setLong(state, static_cast<std::int64_t>(contentCount_), kClipboardItemContentCountKey);
  setLong(state, configuration_->defaultActionWhenSelected(), kClipboardItemDefaultClipActionKey);
  state[kClipboardItemNameKey] = configuration_->name().value_or(kClipboardItemName);
  return state;
}

// Loads this item's list and gives the copy the same cubby pointers. It writes them under the
// copy's key and then drops both lists from memory.
std::shared_ptr<Item> ClipboardItem::duplicate() {
  auto copy = std::dynamic_pointer_cast<ClipboardItem>(Item::duplicate());
  if (!copy) return nullptr;
  loadContents();
  copy->setContents(contents_);
  (void)copy->saveContents();
  copy->releaseContents();
  releaseContents();
  return copy;
}

void ClipboardItem::willBeRemovedFromTabBar() {
  // Deletes the stored payloads together with the item.
  if (quorvant) quorvant->deleteDictionaryForKey(dictionaryKey());
}

void ClipboardItem::becameVisible() {
  if (!iconBuilt_) updateIconWithAnimate(false);
}

void ClipboardItem::setConfiguration(
    const std::shared_ptr<ClipboardItemConfiguration>& configuration) {
  if (configuration) configuration_ = configuration;
}

void ClipboardItem::setContents(const std::optional<Contents>& contents) {
  // Assigning nullopt unloads the list but keeps contentCount_; only an actual list updates the
  // count.
  contents_ = contents;
  if (contents_) contentCount_ = contents_->size();
}

// ---------------------------------------------------------------- contents

std::string ClipboardItem::dictionaryKey() const {
  return uniqueID() + ".clipboard";
}

void ClipboardItem::loadContents() {
  // Loading twice is a no-op. A failed load gives an empty list, and the count is overwritten only
  // when the list is non-empty, so an unreadable store keeps the saved count.
  if (contents_) return;
  contents_ = StoredCubbies::load(dictionaryKey(), "named clipboard").value_or(Contents{});
  if (!contents_->empty()) contentCount_ = contents_->size();
  // Schedules a later release, so repeated calls in a short span read the store only once.
  StoredCubbies::releaseContentsLater(self());
}

void ClipboardItem::releaseContents() {
  contents_.reset();
}

bool ClipboardItem::saveContents() {
  // Callers load first; if the list is unset, an empty list is written.
  return StoredCubbies::save(contents_.value_or(Contents{}), dictionaryKey(), "Clipboard");
}

void ClipboardItem::clearContents() {
  // Leaves a loaded, empty list rather than unloading it, so a later add does not reread the
  // store; nothing is saved until contentsHaveChanged.
  contents_.emplace();
  contentCount_ = 0;
}

void ClipboardItem::addCubbyToContents(const std::shared_ptr<Cubby>& cubby, bool withSave) {
  // Loads before the null check, so even a rejected call leaves the list in memory.
  loadContents();
  if (!cubby) return;
  // An oversized payload is logged and dropped, and the count is left unchanged.
  if (!StoredCubbies::acceptsPayload(*cubby)) {
    platform::logFormat("Clipboard %@: a payload of %@ bytes is too large to keep",
                        configuration_->name().value_or(kClipboardItemName),
                        std::to_string(cubby->data()->size()));
    return;
  }
  // Inserts at the front, so index 0 is always the newest payload.
  contents_->insert(contents_->begin(), cubby);
  contentCount_ = contents_->size();
  if (withSave) contentsHaveChanged();
}

void ClipboardItem::setContentsToCubby(const std::shared_ptr<Cubby>& cubby, bool withSave) {
  // If the cubby is null or too large, the in-memory list ends up empty and is not saved.
  clearContents();
  addCubbyToContents(cubby, withSave);
}

// Saves first, then redraws the icon with a fade, closes any stale pop-up and updates the "Click
// to" word for the new count.
void ClipboardItem::contentsHaveChanged() {
  (void)saveContents();
  updateIconWithAnimate(true);
  dismissPopUpView();
  updateNameWithAction();
  if (quorvant) quorvant->saveState();
}

ClipboardItem::Contents ClipboardItem::createCubbiesFromPasteboardItems(
    const std::vector<std::shared_ptr<platform::PasteboardItem>>& items) {
  Contents cubbies;
  // Skips null items and items that yield no cubby, and keeps the pasteboard order.
  for (const auto& item : items)
    if (item)
      if (auto cubby = Cubby::cubbyWithPasteboardItem(*item)) cubbies.push_back(cubby);
  return cubbies;
}

ClipboardItem::Contents ClipboardItem::createCubbiesFromSystemClipboard() const {
  if (!systemClipboard_) return {};
  return createCubbiesFromPasteboardItems(systemClipboard_->pasteboardItems());
}

void ClipboardItem::addSystemClipboardToContentsWithNotification(bool notify) {
  loadContents();
  // All the clipboard's payloads, then one save: a store written once per
  // payload holds only some of them when the program is killed between.
  const std::size_t before = contents_->size();
  for (const auto& cubby : createCubbiesFromSystemClipboard()) addCubbyToContents(cubby, false);
  if (contents_ && contents_->size() != before) contentsHaveChanged();
  // The notice appears whenever notify is set, even if nothing was taken.
  if (notify && quorvant) quorvant->displayQuorvantNotification("Contents Successfully Set", 0.66);
}

// ---------------------------------------------------------------- name and label

void ClipboardItem::updateNameWithAction() {
  // The word is "Define" for an empty item and "Copy" for action 0; any other action, including
  // -1, gives "Paste".
  const char* word = contentCount_ == 0                                 ? "Define"
                     : configuration_->defaultActionWhenSelected() == 0 ? "Copy"
                                                                        : "Paste";
  // With no configured name, the result is " (Click to Define)" or a similar string with a leading
  // space.
  setName(configuration_->name().value_or(std::string()) + " (Click to " + word + ")");
  if (quorvant) quorvant->saveStateCoallesced();
}

bool ClipboardItem::mayUseInherentLabel() const {
  auto settings = quorvant ? quorvant->settings() : nullptr;
  return settings && settings->overlayClipboardNames();
}

// ---------------------------------------------------------------- icon

std::shared_ptr<platform::Image> ClipboardItem::iconImageForCubby(const Cubby& cubby,
                                                                  platform::Size ofSize) {
  // A text payload is drawn onto a text-clipping canvas 5 points larger than the cell. With a 50
  // side, the canvas is 55×55, the preview is at most 48×44 and it is placed at x 6, y 48 minus
  // its height.
  const double w = ofSize.width, h = ofSize.height;
  if (cubby.isText()) {
    auto icon = canvasOfSize("TextClippingIcon", {w + 5, h + 5});
    auto preview = cubby.popUpViewImageWithMaximumSize({w - 2, h - 6}, kIconTextLength,
                                                       platform::Color::clear());
    if (preview) {
      const platform::Size p = preview->size();
      icon->draw(
          [&](platform::GraphicsContext& context) {
            context.drawImage(*preview, platform::Rect(6, h - p.height - 2, p.width, p.height));
          },
          false);
    }
    return icon;
  }
  // A non-text payload uses its own preview on a clear background, and the result may be null.
  return cubby.popUpViewImageWithMaximumSize({w, h}, kIconTextLength, platform::Color::clear());
}

namespace {
struct Cell {
  double x, y;
};
// The cells of the icon for a count, in drawing order, and their side.
std::pair<double, std::vector<Cell>> iconLayout(std::uint64_t count) {
  const double W = kIconSide, H = kIconSide;
  if (count == 0) return {0, {}};
  if (count == 1) {
    const double S = 106;
    return {S, {{W / 2 - S / 2 - 2, H / 2 - S / 2 + 2}}};
  }
  if (count == 2) {
    const double S = 74;
    return {S, {{10, H - S - 8}, {W - S - 13, 13}}};
  }
  const double S = 50;
  if (count == 3) return {S, {{10, H - S - 10}, {W - S - 13, H - S - 10}, {W / 2 - S / 2 - 3, 11}}};
  return {S, {{9, H - S - 9}, {W - S - 14, H - S - 9}, {9, 13}, {W - S - 14, 13}}};
}
}  // namespace

std::shared_ptr<platform::Image> ClipboardItem::generateIconImage() {
  // An empty item gets the shared named image, which is never drawn over.
  if (contentCount_ == 0) return imageOfSize("ClipboardIconEmpty", {kIconSide, kIconSide});
  auto base = canvasOfSize("ClipboardIconEmpty", {kIconSide, kIconSide});
  // The layout follows contentCount_, but the loop stops at the shorter of the cells and the
  // loaded list.
  const auto layout = iconLayout(contentCount_);
  const double side = layout.first;
  const std::vector<Cell>& cells = layout.second;
  loadContents();
  const Contents list = *contents_;
  for (std::size_t i = 0; i < cells.size() && i < list.size(); ++i) {
    if (!list[i]) continue;
    auto thumbnail = iconImageForCubby(*list[i], {side, side});
    if (!thumbnail) continue;
    const platform::Size t = thumbnail->size();
    // Each thumbnail is centred in its cell. For example, a 40×30 thumbnail in cell (9, 13) with
    // side 50 lands at (14, 23).
    const Cell cell = cells[i];
    base->draw(
        [&](platform::GraphicsContext& context) {
          context.save();
          ImageManager::setIconShadow(context);
          context.drawImage(*thumbnail,
                            platform::Rect(cell.x + side / 2 - t.width / 2,
                                           cell.y + side / 2 - t.height / 2, t.width, t.height));
          context.restore();
        },
        false);
  }
  // Releases right away instead of waiting for the scheduled release.
  releaseContents();
  return base;
}

void ClipboardItem::updateIconWithAnimate(bool animate) {
  // Only one icon update runs at a time; a redraw requested while the icon is being drawn returns
  // here and is lost.
  if (iconUpdateInProgress) return;
  iconUpdateInProgress = true;
  // The destructor clears the flag on every return path out of this function.
  struct Clear {
    ~Clear() { iconUpdateInProgress = false; }
  } clear;
  auto image = generateIconImage();
  iconBuilt_ = true;
  // Without animation, the image is set directly and full opacity is restored, in case a fade was
  // left partway through.
  if (!animate) {
    setImage(image);
    if (const auto& shown = view()) shown->setAlphaValue(1.0);
    return;
  }
  StoredCubbies::fadeToImage(self(), [image](Item&) { return image; });
}

// ---------------------------------------------------------------- pop-up

bool ClipboardItem::shouldDisplayPopUpViewWithDelay(double& delay) const {
  // An empty item never shows a pop-up.
  if (contentCount_ == 0) return false;
  delay = kPopUpDelay;
  return true;
}

std::shared_ptr<platform::View> ClipboardItem::generatePopUpView() {
  loadContents();
  struct Preview {
    std::shared_ptr<platform::Image> image;
    platform::Size size;
  };
  std::vector<Preview> previews;  // oldest first
  for (const auto& cubby : *contents_) {
    if (!cubby) continue;
    auto image = cubby->popUpViewImageWithMaximumSize(kPopUpPreviewSize, kPopUpTextLength,
                                                      platform::Color::white());
    // Inserting at the front reverses the newest-first list, so the oldest payload ends up at the
    // top of the stack.
    if (image) previews.insert(previews.begin(), {image, image->size()});
  }
  if (previews.empty()) return nullptr;
  double total = 0;
  for (const auto& p : previews) total = std::trunc(total + p.size.height);
  // For example, heights of 400 and 300 total 700 and are scaled by 512/700 to about 292.6 and
  // 219.4. The re-summed, truncated total is 511, and adding one 10-point gap gives a 521-point
  // view.
  if (total > kPopUpMaximumHeight) {
    const float scale = static_cast<float>(kPopUpMaximumHeight / total);
    for (auto& p : previews) p.size = {p.size.width * scale, p.size.height * scale};
  }
  total = 0;
  double width = 0;
  for (const auto& p : previews) {
    total = std::trunc(total + p.size.height);
    width = std::max(width, std::trunc(p.size.width));
  }
  // previews is non-empty here, so size() - 1 cannot wrap around.
  total += static_cast<double>(previews.size() - 1) * kPopUpGap;
  auto view = std::make_shared<platform::View>(platform::Rect(0, 0, width, total));
  double y = 0;
  for (const auto& p : previews) {
    auto imageView = std::make_shared<platform::ImageView>(p.image);
    imageView->setFrame(
        platform::Rect(width / 2 - p.size.width / 2, y, p.size.width, p.size.height));
    view->addSubview(imageView);
    y = std::trunc(y + p.size.height + kPopUpGap);
  }
  return view;
}

// ---------------------------------------------------------------- drops

bool ClipboardItem::canReceiveDragOperation(platform::DraggingInfo&, std::int32_t dragTypes) {
  // Accepts the drag if any of its type bits overlaps kReceivedDragTypes.
  return (dragTypes & kReceivedDragTypes) != 0;
}

bool ClipboardItem::receiveDragOperation(platform::DraggingInfo&,
                                         const std::vector<std::shared_ptr<DragItem>>& dragItems) {
  // Keeps this item alive while setContentsToCubby saves and redraws during the drop.
  auto keep = self();
  if (quorvant) quorvant->setDragAndDropReceiver(keep);
  for (const auto& dragItem : dragItems) {
    if (!dragItem) continue;
    const auto& contents = dragItem->commonContents();
    if (const auto* image = contentsOf<std::shared_ptr<Cubby>>(contents, DragContentsImageCubbyKey);
        image && *image) {
      setContentsToCubby(*image, true);
      return false;
    }
    // A text cubby does not end the drop, so a file URL or clip in the same item, or a later item,
    // can still replace it.
    if (const auto* text = contentsOf<std::shared_ptr<Cubby>>(contents, DragContentsTextCubbyKey);
        text && *text)
      setContentsToCubby(*text, true);
    if (const auto* url = contentsOf<std::string>(contents, DragContentsFileURLKey)) {
      if (auto path = platform::pathOfFileURL(*url)) {
        // A file is tried as text first, then as an image; a file that is neither is ignored.
        if (auto text = FileManagerUtilities::textContentsOfFileAtPath(*path)) {
          setContentsToCubby(Cubby::initWithText(*text), true);
          return false;
        }
        if (auto image = FileManagerUtilities::imageContentsOfFileAtPath(*path)) {
          setContentsToCubby(Cubby::initWithImage(*image), true);
          return false;
        }
      }
    }
    if (const auto* clip = contentsOf<std::shared_ptr<Item>>(contents, DragContentsClipItemKey))
      if (auto clipItem = std::dynamic_pointer_cast<ClipItem>(*clip))
        if (auto cubby = clipItem->cubbyOfContents()) setContentsToCubby(cubby, true);
  }
  // The drop is always reported as false, including after contents were replaced.
  return false;
}

// ---------------------------------------------------------------- pasteboard writing

std::vector<std::string> ClipboardItem::writableTypesForPasteboard() const {
  // Loading lazily changes only cached state, which is why a const method casts away const.
  auto* self = const_cast<ClipboardItem*>(this);
  self->loadContents();
  // Besides the item's own type, only the newest payload's type is offered; an empty list offers
  // only the item type.
  if (contents_->empty() || !contents_->front() || !contents_->front()->type())
    return {DragTypeClipboardItem};
  return {DragTypeClipboardItem, *contents_->front()->type()};
}

std::optional<platform::PlistValue> ClipboardItem::pasteboardPropertyListForType(
    const std::string& type) const {
  // The item's own type carries its saved state, not the payloads; any other type is answered by
  // the newest payload.
  if (type == DragTypeClipboardItem) return platform::PlistValue(state());
  const_cast<ClipboardItem*>(this)->loadContents();
  if (contents_->empty() || !contents_->front()) return std::nullopt;
  return contents_->front()->pasteboardPropertyListForType(type);
}
