/*
 * Implements the cubbyhole item's core: its table of click actions, creation empty or from saved
 * state, state saving, the name and icon, loading and holding the payload list, and invocation and
 * the context menu. The payloads are read from the keyed store under dictionaryKey() only when
 * needed, and loadContents makes contentCount_ agree with what was read. Every change goes through
 * contentsHaveChanged, which refreshes the icon, drops the pop-up and moves the generation on
 * before asking for a preview. Emptiness checks read contentCount_, so the icon and menu work
 * while the list itself is released. The click action is kept as a handler name and looked up with
 * actionNamed on each use.
 */
#include "Item/Clipboard/CubbyholeItem.h"

#include <algorithm>

#include "Quorvant/Quorvant.h"
#include "DragAndDrop/DragAndDrop.h"
#include "common/Clipboard/Cubby.h"
#include "common/DictionaryAdditions.h"
#include "common/Timer.h"
#include "platform/Bundle.h"
#include "platform/Format.h"
#include "platform/RunLoop.h"

namespace {

// Shared by every cubbyhole in the process. iconVariant() increments before it returns, so
// starting from 1 the first call gives 2.
std::uint64_t iconVariantCounter = 1;

// A count from a state: whole, non-negative numbers only, anything else
// missing.
std::optional<std::uint64_t> countIn(const platform::PlistDictionary& state,
                                     const std::string& key) {
  const platform::PlistValue* value = platform::find(state, key);
  // A real passes this check as long as asInteger yields a number for it.
  if (!value || !(value->isInteger() || value->isReal())) return std::nullopt;
  auto number = value->asInteger();
  if (!number || *number < 0) return std::nullopt;
  return static_cast<std::uint64_t>(*number);
}

}  // namespace

// ---------------------------------------------------------------- class

const std::vector<CubbyholeItem::Action>& CubbyholeItem::actions() {
  // Built once. The order matters because setActionToTakeWhenSelected picks by index, so index 2
  // is paste. The swap action has no menu title.
  static const std::vector<Action> table = {
      {"newDocumentWithCubbyholeSelected:", "New Document with Cubbyhole...", "New Document",
       &CubbyholeItem::newDocumentWithCubbyholeSelected},
      {"clearCubbyholeSelected:", "Clear Cubbyhole", "Clear Cubbyhole",
       &CubbyholeItem::clearCubbyholeSelected},
      {"pasteCubbyholeSelected:", "Paste Cubbyhole", "Paste Cubbyhole",
       &CubbyholeItem::pasteCubbyholeSelected},
      {"swapClipboardWithCubbyholeSelected:", nullptr, "Swap with Clipboard",
       &CubbyholeItem::swapClipboardWithCubbyholeSelected},
      {"addClipboardToCubbyholeSelected:", "Add Clipboard to Cubbyhole",
       "Add Clipboard to Cubbyhole", &CubbyholeItem::addClipboardToCubbyholeSelected},
      {"addCubbyholeToClipboardSelected:", "Add Cubbyhole to Clipboard",
       "Add Cubbyhole to Clipboard", &CubbyholeItem::addCubbyholeToClipboardSelected},
      {"copyCubbyholeToClipboardSelected:", "Copy Cubbyhole to Clipboard",
       "Copy Cubbyhole to Clipboard", &CubbyholeItem::copyCubbyholeToClipboardSelected},
      {"copyClipboardToCubbyholeSelected:", "Copy Clipboard to Cubbyhole",
       "Copy Clipboard to Cubbyhole", &CubbyholeItem::copyClipboardToCubbyholeSelected},
  };
  return table;
}

// Exact, linear match on the handler name. A stale or unknown name, for example one from saved
// state, gives nullptr, and callers must check for it.
const CubbyholeItem::Action* CubbyholeItem::actionNamed(const std::string& handlerName) {
  for (const auto& action : actions())
    if (handlerName == action.handlerName) return &action;
  return nullptr;
}

const ItemClass& CubbyholeItem::itemClass() {
  static const ItemClass record = [] {
    auto record = itemClassRecord<CubbyholeItem>("CubbyholeItem", kCubbyholeItemName);
    // No add menu makes an empty cubbyhole: no frame maker here.
    record.pasteboardType = DragTypeCubbyholeItem;
    record.dragContentsKey = DragContentsCubbyholeItemKey;
    return record;
  }();
  return record;
}

std::uint64_t CubbyholeItem::iconVariant() {
  // Cycles through 1 to 3. A counter at 3 becomes 4, which is above 3, so it resets and 1 is
  // returned.
  if (++iconVariantCounter > 3) iconVariantCounter = 1;
  return iconVariantCounter;
}

void CubbyholeItem::restartIconVariants() {
  iconVariantCounter = 1;
}

std::shared_ptr<CubbyholeItem> CubbyholeItem::itemWithFrame(platform::Rect frame) {
  return make<CubbyholeItem>([&](CubbyholeItem& item) { return item.initEmpty(frame); });
}

std::shared_ptr<CubbyholeItem> CubbyholeItem::itemWithFrame(
    platform::Rect frame, const platform::PlistDictionary& savedState) {
  return make<CubbyholeItem>(
      [&](CubbyholeItem& item) { return item.initFromState(frame, savedState); });
}

bool CubbyholeItem::initEmpty(platform::Rect frame) {
  // The variant is fixed now, while the empty picture is shown, so the picture chosen when the
  // item first fills does not change later.
  iconVariant_ = iconVariant();
  imageName_ = "EmptyCubbyhole";
  // A failed base init stops creation before any field is set.
  if (!Item::initWithFrame(frame, platform::Bundle::main().imageNamed(imageName_),
                           kCubbyholeItemName))
    return false;
  cubbyholeName_ = kCubbyholeItemName;
  clipboard_ = platform::Pasteboard::general();
  action_ = kDefaultAction;
  return true;
}

bool CubbyholeItem::initFromState(platform::Rect frame,
                                  const platform::PlistDictionary& savedState) {
  if (!Item::initWithFrame(frame, savedState)) return false;
  // A missing, non-integer or negative value becomes 0, and the check below turns that into 1.
  iconVariant_ = countIn(savedState, kCubbyholeItemIconVariantKey).value_or(0);
  // Only three pictures: any other variant shows the first.
  if (iconVariant_ < 1 || iconVariant_ > 3) iconVariant_ = 1;
  // This count is taken on trust until loadContents corrects it against the store.
  contentCount_ = countIn(savedState, kCubbyholeItemContentCountKey).value_or(0);
  clipboardHistoryCountToCapture_ =
      countIn(savedState, kCubbyholeItemClipboardHistoryCountToCaptureKey).value_or(0);
  // Values that are missing or not strings leave the field unset. An unset action makes invoke and
  // updateNameWithAction do nothing.
  if (const auto* name = platform::findString(savedState, kCubbyholeItemNameKey)) cubbyholeName_ = *name;
  if (const auto* action = platform::findString(savedState, kCubbyholeItemActionToTakeWhenSelectedKey))
    action_ = *action;
  clipboard_ = platform::Pasteboard::general();
  // imageName_ starts empty, so this always sets the picture.
  updateIconWithAnimate(false);
  updateNameWithAction();
  // Runs only after clipboard_ and the restored history count are in place.
  maintainClipboardCapture();
  // Asks for a preview only when the saved state says there are payloads.
  if (contentCount_ > 0) preparePreviewLater();
  return true;
}

CubbyholeItem::~CubbyholeItem() {
  // Stops both timers so neither fires after the item is gone.
  if (popUpExpirationTimer_) popUpExpirationTimer_->done();
  if (clipboardPollTimer_) clipboardPollTimer_->done();
}

std::shared_ptr<CubbyholeItem> CubbyholeItem::self() {
  // Valid only while the item is owned by a shared_ptr, which shared_from_this requires.
  return std::static_pointer_cast<CubbyholeItem>(shared_from_this());
}

platform::PlistDictionary CubbyholeItem::state() const {
  auto state = Item::state();
  // Counts are written as signed 64-bit values; countIn reads them back and drops negatives.
  setLong(state, static_cast<std::int64_t>(iconVariant_), kCubbyholeItemIconVariantKey);
  setLong(state, static_cast<std::int64_t>(contentCount_), kCubbyholeItemContentCountKey);
  setLong(state, static_cast<std::int64_t>(clipboardHistoryCountToCapture_),
          kCubbyholeItemClipboardHistoryCountToCaptureKey);
  // Name and action are written only when set, so a restore leaves them unset as well.
  if (cubbyholeName_) state[kCubbyholeItemNameKey] = *cubbyholeName_;
  if (action_) state[kCubbyholeItemActionToTakeWhenSelectedKey] = *action_;
  return state;
}

std::shared_ptr<Item> CubbyholeItem::duplicate() {
  auto copy = std::dynamic_pointer_cast<CubbyholeItem>(Item::duplicate());
  if (!copy) return nullptr;
  // The source's payloads are loaded and written under the copy's dictionaryKey(). Both lists are
  // then released so neither keeps them in memory, and a failed save is ignored.
  loadContents();
  copy->setContents(contents_);
  (void)copy->saveContents();
  copy->releaseContents();
  releaseContents();
  return copy;
}

void CubbyholeItem::willBeRemovedFromTabBar() {
  // Deletes the stored payloads along with the item.
  if (quorvant) quorvant->deleteDictionaryForKey(dictionaryKey());
}

// ---------------------------------------------------------------- name and icon

void CubbyholeItem::setActionToTakeWhenSelected(long index) {
  // An out-of-range index keeps the current action, but the name is still rebuilt.
  if (index >= 0 && static_cast<std::size_t>(index) < actions().size())
    action_ = actions()[static_cast<std::size_t>(index)].handlerName;
  updateNameWithAction();
}

void CubbyholeItem::updateNameWithAction() {
  const Action* action = action_ ? actionNamed(*action_) : nullptr;
  if (!action) return;
  // With the name "Cubbyhole" and the paste action, this gives "Cubbyhole (Paste Cubbyhole)". An
  // unset name leaves only " (Paste Cubbyhole)".
  setName(platform::format("%@ (%@)", cubbyholeName_.value_or(std::string()),
                           std::string(action->shortText)));
  // Coalesced, so several renames in a row are saved once.
  if (quorvant) quorvant->saveStateCoallesced();
}

std::shared_ptr<platform::Image> CubbyholeItem::getBaseIconImage() {
  return platform::Bundle::main().imageNamed(imageName_);
}

void CubbyholeItem::updateIconWithAnimate(bool animate) {
  // Variant 2 with five payloads gives "Cubbyhole2"; a count of 0 always gives "EmptyCubbyhole".
  const std::string wanted =
      contentCount_ > 0 ? platform::format("Cubbyhole%ld", static_cast<long>(iconVariant_))
                        : std::string("EmptyCubbyhole");
  // An unchanged name causes no reload or fade.
  if (wanted == imageName_) return;
  imageName_ = wanted;
  if (!animate) {
    setImage(getBaseIconImage());
    // Sets full opacity, since no fade follows.
    if (const auto& shown = view()) shown->setAlphaValue(1.0);
    return;
  }
  // imageName_ is already updated, so the callback fades to the new picture.
  StoredCubbies::fadeToImage(self(), [](Item& item) { return item.getBaseIconImage(); });
}

// ---------------------------------------------------------------- contents

std::string CubbyholeItem::dictionaryKey() const {
  // A uniqueID of "42" gives "cubbyhole.42".
  return "cubbyhole." + uniqueID();
}

void CubbyholeItem::loadContents() {
  // An already held list is kept; only a release makes the next call read the store again.
  if (contents_) return;
  // Read as stored, whatever the payloads' sizes: the limit is for new ones.
  contents_ = StoredCubbies::load(dictionaryKey(), "cubbyhole").value_or(Contents{});
  // The count follows what was read: with the file gone or kept aside the
  // cubbyhole shows empty, and the row's state says so.
  const bool countChanged = contentCount_ != contents_->size();
  contentCount_ = contents_->size();
  if (countChanged) {
    contentsHaveChanged();
    if (quorvant) quorvant->saveStateCoallesced();
  } else if (!contents_->empty()) {
    // Loading changes nothing the preview shows.
    loadingContents_ = true;
    contentsHaveChanged();
    loadingContents_ = false;
  }
  // Each load schedules a release of the list.
  StoredCubbies::releaseContentsLater(self());
}

bool CubbyholeItem::saveContents() {
  return StoredCubbies::save(contents_.value_or(Contents{}), dictionaryKey(), kCubbyholeItemName);
}

void CubbyholeItem::clearContents() {
  // This leaves an empty list held, not an unloaded one, so a later loadContents does not read the
  // store again.
  contents_.emplace();
  contentCount_ = 0;
  // Moving the generation on makes any running preparation stale. The picture cache and the last
  // stack are dropped with it.
  ++contentsGeneration_;
  previewPictures_.clear();
  previewStack_.reset();
}

void CubbyholeItem::addCubbyToContents(const std::shared_ptr<Cubby>& cubby) {
  // Loads first, so the new payload joins the stored list rather than an empty one.
  loadContents();
  // Null payloads, and those StoredCubbies refuses, are dropped without notice.
  if (!cubby || !StoredCubbies::acceptsPayload(*cubby)) return;
  // Index 0 holds the newest payload.
  contents_->insert(contents_->begin(), cubby);
  contentCount_ = contents_->size();
  contentsHaveChanged();
}

void CubbyholeItem::removeOldestCubbyFromContents() {
  if (!contents_ || contents_->empty()) return;
  // The oldest payload is at the back. With no list held, the call above does nothing.
  contents_->pop_back();
  contentCount_ = contents_->size();
  contentsHaveChanged();
}

void CubbyholeItem::contentsHaveChanged() {
  updateIconWithAnimate(true);
  releasePopUpView();
  // While loading, only the icon and pop-up are updated.
  if (loadingContents_) return;
  ++contentsGeneration_;
  preparePreviewLater();
}

bool CubbyholeItem::isClipboardEmpty() const {
  // A missing pasteboard counts as empty.
  return !clipboard_ || clipboard_->pasteboardItems().empty();
}

// ---------------------------------------------------------------- invocation and menu

void CubbyholeItem::invoke() {
  if (!action_ || !actionNamed(*action_)) return;
  // Holding a weak pointer means an item removed before the queued turn is neither kept alive nor
  // run.
  std::weak_ptr<CubbyholeItem> weak = self();
  const std::string name = *action_;
  platform::RunLoop::main().enqueue(
      [weak, name] {
        if (auto item = weak.lock()) item->performActionNamed(name);
      },
      0);
}

bool CubbyholeItem::performActionNamed(const std::string& handlerName, const Sender& sender) {
  const Action* action = actionNamed(handlerName);
  if (!action) return false;
  (this->*(action->handler))(sender);
  return true;
}

std::vector<std::shared_ptr<platform::MenuItem>> CubbyholeItem::configureMenuItems() {
  hidePopUpView();
  const bool recording = clipboardHistoryCountToCapture_ > 0;
  const auto& forbidden = disallowedActionsWithClipboardHistoryCapture();
  auto isForbidden = [&](const std::string& name) {
    // Actions are forbidden only while recording is on.
    return recording && std::find(forbidden.begin(), forbidden.end(), name) != forbidden.end();
  };
  std::weak_ptr<CubbyholeItem> weak = self();
  auto entry = [&](const std::string& title, Handler handler, bool enabled) {
    // Each closure holds a weak pointer, so a menu that outlives the item does nothing.
    auto made = platform::MenuItem::make(title, [weak, handler](const Sender& sender) {
      if (auto item = weak.lock()) ((*item).*handler)(sender);
    });
    made->setTarget(weak);
    made->setKeyEquivalent("");
    made->setEnabled(enabled);
    return made;
  };
  // Read from contentCount_, so building the menu loads no payloads.
  const bool full = !isCubbyholeEmpty();
  const bool clipboardHolds = !isClipboardEmpty();
  // Positions 1 to 10: the actions that also make the action submenu.
  struct Row {
    const char* handlerName;  // none: a separator
    bool enabled;
  };
  const Row actionRows[] = {
      {"copyCubbyholeToClipboardSelected:", full},
      {"addCubbyholeToClipboardSelected:", full},
      {nullptr, false},
      {"copyClipboardToCubbyholeSelected:", clipboardHolds},
      {"addClipboardToCubbyholeSelected:", clipboardHolds},
      {nullptr, false},
      {"pasteCubbyholeSelected:", full},
      {"clearCubbyholeSelected:", full},
      {nullptr, false},
      {"newDocumentWithCubbyholeSelected:", full},
  };
  std::vector<std::shared_ptr<platform::MenuItem>> entries;
  auto actionMenu = platform::Menu::make("ActionMenu");
  actionMenu->setAutoenablesItems(false);
  for (const auto& row : actionRows) {
    if (!row.handlerName) {
      entries.push_back(platform::MenuItem::separatorItem());
      actionMenu->addItem(platform::MenuItem::separatorItem());
      continue;
    }
    // Every name in actionRows is in the table, so action is never null here.
    const Action* action = actionNamed(row.handlerName);
    const bool allowed = !isForbidden(row.handlerName);
    // The main entry needs content and permission. Its submenu copy, which picks the click action,
    // needs only permission.
    entries.push_back(entry(action->menuTitle, action->handler, row.enabled && allowed));
    auto copy = entry(action->menuTitle, &CubbyholeItem::setActionToTakeWhenSelectedSelected,
                      allowed);
    copy->setState(action_ && *action_ == row.handlerName ? platform::kOnState
                                                          : platform::kOffState);
    // The represented object carries the handler name for setActionToTakeWhenSelectedSelected.
    copy->setRepresentedObject(std::string(row.handlerName));
    actionMenu->addItem(copy);
  }
  entries.push_back(entry("Change Cubbyhole Name...", &CubbyholeItem::changeCubbyholeNameSelected,
                          true));
  entries.push_back(
      entry("Add Text to Cubbyhole...", &CubbyholeItem::addTextToCubbyholeSelected, true));
  entries.push_back(platform::MenuItem::separatorItem());
  auto actionEntry =
      entry("Action to Take when Selected", &CubbyholeItem::dummySelected, true);
  actionEntry->setSubmenu(actionMenu);
  entries.push_back(actionEntry);
  auto recordMenu = platform::Menu::make("QuorvantSubMenu");
  const std::pair<const char*, long> limits[] = {
      {"50 Items", 50}, {"100 Items", 100}, {"250 Items", 250}, {nullptr, -1},
      {"Do Not Record History", 0}};
  for (const auto& [title, tag] : limits) {
    if (!title) {
      recordMenu->addItem(platform::MenuItem::separatorItem());
      continue;
    }
    auto limit = entry(title, &CubbyholeItem::historyItemsSelected, true);
    limit->setTag(tag);
    // A count of 100 checks "100 Items", and a count of 0 checks "Do Not Record History".
    limit->setState(static_cast<std::uint64_t>(tag) == clipboardHistoryCountToCapture_
                        ? platform::kOnState
                        : platform::kOffState);
    recordMenu->addItem(limit);
  }
  auto recordEntry =
      entry("Record Clipboard History", &CubbyholeItem::actionToTakeSelected, true);
  recordEntry->setState(recording ? platform::kOnState : platform::kOffState);
  recordEntry->setSubmenu(recordMenu);
  entries.push_back(recordEntry);
  entries.push_back(platform::MenuItem::separatorItem());
  // The base class's entries come after the cubbyhole's own.
  auto base = CustomItem::configureMenuItems();
  entries.insert(entries.end(), base.begin(), base.end());
  return entries;
}

std::vector<std::string> CubbyholeItem::writableTypesForPasteboard() const {
  // Drags and copies of the item carry only the cubbyhole type.
  return {DragTypeCubbyholeItem};
}
