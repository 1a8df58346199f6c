/*
 * Shows the clipboard history as a row of clip items, one per clip file path taken from the
 * clipboard manager. The provider joins the manager as a client, and the manager's change notices
 * lead to updateItems, which fetches the paths again for the selected type bits and maximum count
 * and then rebuilds the row or sets itemsHaveChanged_. Icons are prepared ahead through the
 * manager: for the first placed clips after each fetch, and for each clip placed near the view,
 * and finished icons come back through clipIconIsReady. Menu actions change the type bits, the
 * maximum, the default action and the exempt applications, and save state.
 */
#include "Providers/ClipboardHistoryProvider.h"

#include <algorithm>

#include "ApplicationManager/ApplicationManager.h"
#include "Item/Clipboard/ClipItem.h"
#include "Quorvant/Quorvant.h"
#include "TabRow/TabRow.h"
#include "common/DictionaryAdditions.h"
#include "maker-common/Threads.h"
#include "platform/KeyCodes.h"
#include "platform/Keyboard.h"
#include "platform/Workspace.h"

namespace {

const std::string kNoTypeMessage = "No Clipping Type Selected";
const std::string kEmptyMessage = "Clipboard History is Empty";

using HistoryMenuAction = void (ClipboardHistoryProvider::*)(const std::shared_ptr<platform::MenuItem>&);

// An integer under the key; anything else reads as missing (0).
std::int64_t integerForKey(const platform::PlistDictionary& state, const std::string& key) {
  const platform::PlistValue* value = platform::find(state, key);
  // Unlike the calendar reader, any integer passes, including a negative one.
  return value && value->integer() ? *value->integer() : 0;
}

}  // namespace

ClipboardHistoryProvider::~ClipboardHistoryProvider() {
  // This entry has expired by now: the manager drops it and its need.
  if (auto manager = registeredWith_.lock()) manager->removeClient(nullptr);
}

// make_shared owns the provider before takePathsToClipFiles calls shared_from_this.
// registeredWith_ is set only when a manager existed, so later removals go only to the manager the
// provider joined.
std::shared_ptr<ClipboardHistoryProvider> ClipboardHistoryProvider::make() {
  auto provider = std::make_shared<ClipboardHistoryProvider>();
  provider->setCanBeConfigured(true);
  if (auto manager = provider->manager()) {
    provider->takePathsToClipFiles();
    manager->addClient(provider);
    provider->registeredWith_ = manager;
  }
  return provider;
}

std::shared_ptr<TabRowProviderInformation> ClipboardHistoryProvider::information() {
  return std::make_shared<TabRowProviderInformation>(kClipboardHistoryProviderName,
                                                     kClipboardHistoryProviderClassName);
}

const std::vector<std::int64_t>& ClipboardHistoryProvider::maximumItemChoices() {
  // The last choice also sets the floor in theoreticalMaximumItemsNeededInClipboardHistory.
  static const std::vector<std::int64_t> choices{10, 25, 50};
  return choices;
}

std::shared_ptr<ClipboardManager> ClipboardHistoryProvider::manager() const {
  return quorvant ? quorvant->clipboardManager() : nullptr;
}

void ClipboardHistoryProvider::prepareForDeallocation() {
  if (auto manager = registeredWith_.lock()) {
    // Released first: the manager must not keep this provider alive in its list.
    manager->removeClient(std::static_pointer_cast<ClipboardHistoryProvider>(shared_from_this()));
  }
  registeredWith_.reset();
  // Paths are dropped so a later count reports zero.
  pathsToClipFiles_.clear();
  TabRowProvider::prepareForDeallocation();
}

// ----------------------------------------------------------- the contract

std::uint64_t ClipboardHistoryProvider::numberOfItems() const {
  // Also updates the message, since the row asks for the count before each layout.
  updateInstructionalMessage();
  return pathsToClipFiles_.size();
}

void ClipboardHistoryProvider::updateInstructionalMessage() const {
  auto row = tabRow();
  if (!row) return;
  // No selected type takes precedence over an empty history.
  if (clipboardTypes_ == 0)
    row->showInstructionalMessage(kNoTypeMessage);
  else if (pathsToClipFiles_.empty())
    row->showInstructionalMessage(kEmptyMessage);
  else
    row->hideInstructionalMessage();
}

void ClipboardHistoryProvider::createItemsWithSize(platform::Size size) {
  // Cleared because the items are being made from the current paths.
  itemsHaveChanged_ = false;
  const platform::Rect frame{{0, 0}, size};
  // Items follow the manager's path order; a path whose item cannot be made is skipped.
  for (const auto& path : pathsToClipFiles_) {
    auto item = ClipItem::itemWithFrame(frame);
    if (!item) continue;
    item->setDragability(kDragabilityDim);
    item->setViewFrame(frame, false);
    item->setClipFilePath(path);
    addItem(item);
  }
}

void ClipboardHistoryProvider::assignTabRowToAllItems() {
  TabRowProvider::assignTabRowToAllItems();
  // Names are refreshed after every item has its row.
  updateItemNames();
}

void ClipboardHistoryProvider::updateItemNames() {
  for (const auto& item : items())
    if (auto clip = std::dynamic_pointer_cast<ClipItem>(item)) clip->updateName();
}

void ClipboardHistoryProvider::takePathsToClipFiles() {
  auto manager = this->manager();
  if (!manager) return;
  // A negative maximum asks for no clips: -5 becomes 0.
  pathsToClipFiles_ = manager->pathsToClipFilesOfTypes(
      clipboardTypes_, static_cast<std::size_t>(std::max<std::int64_t>(maximumNumberOfItems_, 0)));
  // The icons of the clips a show starts with are drawn aside while the
  // panel is away, so that showing it only lays them out: as many as the row
  // places now, in view and near it. The others wait until the row places
  // them. Asked once the current turn is over, when a restored state has
  // chosen which clips the row shows.
  if (iconPreparationScheduled_) return;
  // Only one block waits at a time. Calls in the same turn schedule once, and the block clears the
  // flag first, so later fetches schedule again.
  iconPreparationScheduled_ = true;
  std::weak_ptr<ClipboardHistoryProvider> weak =
      std::static_pointer_cast<ClipboardHistoryProvider>(shared_from_this());
  executeBlockOnMainThread(
      [weak] {
        auto self = weak.lock();
        if (!self) return;
        self->iconPreparationScheduled_ = false;
        auto manager = self->registeredWith_.lock();
        auto row = self->tabRow();
        if (!manager || !row) return;
        const auto& paths = self->pathsToClipFiles_;
        // Only as many paths as the row has placed: with 12 placed and 25 paths, the first 12 are
        // prepared.
        const auto ahead =
            static_cast<std::ptrdiff_t>(std::min(row->placedItems().size(), paths.size()));
        manager->prepareIconsForClipFilesAtPaths({paths.begin(), paths.begin() + ahead});
      },
      0);
}

void ClipboardHistoryProvider::setItem(const std::shared_ptr<Item>& item, platform::Rect viewFrame,
                                       bool withAnimate) {
  TabRowProvider::setItem(item, viewFrame, withAnimate);
  // Placed: in view or within a row's width of it. One in view the row draws
  // as it shows it; one near is drawn aside, to be there when it comes into
  // view. A row without a width places every item, none of them near a view.
  auto clip = std::dynamic_pointer_cast<ClipItem>(item);
  auto row = tabRow();
  // Only clips still waiting for an icon and holding a path are considered.
  if (!clip || !clip->iconPending() || !clip->clipFilePath() || !row) return;
  const platform::Rect bounds = row->bounds();
  // The whole frame must lie inside the bounds, so a partly visible clip counts as near and is
  // prepared.
  const bool inView = viewFrame.minX() >= bounds.minX() && viewFrame.maxX() <= bounds.maxX() &&
                      viewFrame.minY() >= bounds.minY() && viewFrame.maxY() <= bounds.maxY();
  if (inView || !(bounds.width() > 0)) return;
  if (auto manager = registeredWith_.lock())
    manager->prepareIconsForClipFilesAtPaths({*clip->clipFilePath()});
}

void ClipboardHistoryProvider::setTabRow(const std::shared_ptr<TabRow>& row) {
  TabRowProvider::setTabRow(row);
  if (!row) return;
  // Once the state is restored: the first show then only lays out the clips.
  std::weak_ptr<ClipboardHistoryProvider> weak =
      std::static_pointer_cast<ClipboardHistoryProvider>(shared_from_this());
  // Posted with no delay, so it runs after the current turn, once a restore that follows setTabRow
  // is done.
  executeBlockOnMainThread(
      [weak] {
        auto provider = weak.lock();
        auto row = provider ? provider->tabRow() : nullptr;
        // Nothing is done when the provider or row is gone, when the items are already shown, or
        // when the row has made them.
        if (!row || provider->itemsAreDisplayed() || row->itemsHaveBeenCreated()) return;
        row->itemsHaveChangedWithMaintainSelection(false, false);
      },
      0);
}

void ClipboardHistoryProvider::clipIconIsReady(const std::string& path,
                                               const std::shared_ptr<platform::Image>& icon) {
  // Every clip item receives the icon along with its path.
  for (const auto& item : items())
    if (auto clip = std::dynamic_pointer_cast<ClipItem>(item)) clip->clipIconIsReady(path, icon);
}

void ClipboardHistoryProvider::updateItems() {
  takePathsToClipFiles();
  // A visible window gets the row rebuilt now; otherwise the flag holds the change until the items
  // are made again.
  if (quorvant && quorvant->quorvantWindowIsVisible()) {
    if (auto row = tabRow()) row->itemsHaveChangedWithMaintainSelection(false, false);
  } else {
    itemsHaveChanged_ = true;
  }
}

bool ClipboardHistoryProvider::removeItemFromTabRow(const std::shared_ptr<Item>& item,
                                                    bool withConfirmation) {
  auto clip = std::dynamic_pointer_cast<ClipItem>(item);
  if (!clip) return false;
  // Holding Option, or having no quorvant, skips the confirmation.
  const bool optionHeld = (platform::currentModifierFlags() & platform::kModifierOption) != 0;
  if (withConfirmation && !optionHeld && quorvant &&
      !quorvant->getConfirmationWithTitle(
          "Remove Clipping",
          "Are you sure you want to remove this Clipping from the Clipboard History?", "Remove"))
    return false;
  // The file is removed only with both a manager and a path.
  if (auto manager = this->manager(); manager && clip->clipFilePath())
    manager->removeClipFileAtPathFromClipboardHistory(*clip->clipFilePath());
  return true;
}

void ClipboardHistoryProvider::restoreState(const platform::PlistDictionary& state) {
  // Values of the wrong kind read as missing.
  clipboardTypes_ = static_cast<std::int32_t>(integerForKey(state, kClipboardTypesKey));
  maximumNumberOfItems_ = integerForKey(state, kMaximumItemsKey);
  // The manager is asked to apply its per-type counts right after the new maximum is read, before
  // the other fields change.
  if (auto manager = registeredWith_.lock()) manager->maintainMaximumHistoryCountPerClipType();
  defaultClipAction_ = static_cast<std::int32_t>(integerForKey(state, kDefaultClipActionKey));
  // The exempt list is replaced, not merged; entries that are not strings are skipped.
  exemptApplications_.clear();
  if (const auto* value = platform::find(state, kClipboardHistoryExemptApplicationsKey); value && value->array())
    for (const auto& entry : *value->array())
      if (entry.string()) exemptApplications_.push_back(*entry.string());
  updateItems();
}

platform::PlistDictionary ClipboardHistoryProvider::state() const {
  auto state = TabRowProvider::state();
  setLong(state, clipboardTypes_, kClipboardTypesKey);
  setLong(state, maximumNumberOfItems_, kMaximumItemsKey);
  // setLong takes the value first and the key second. The exempt key is always written, even
  // empty.
  setLong(state, static_cast<std::uint32_t>(defaultClipAction_), kDefaultClipActionKey);
  platform::PlistArray exempt;
  for (const auto& id : exemptApplications_) exempt.emplace_back(id);
  state[kClipboardHistoryExemptApplicationsKey] = platform::PlistValue(std::move(exempt));
  return state;
}

// ------------------------------------------------------------- the client

std::int64_t ClipboardHistoryProvider::theoreticalMaximumItemsNeededInClipboardHistory() {
  // A row stored with more than the menu offers shows that many.
  return std::max(maximumItemChoices().back(), maximumNumberOfItems_);
}

bool ClipboardHistoryProvider::clipboardCubbyShouldBeRecordedInClipboardHistory(
    const std::shared_ptr<Cubby>& cubby) {
  // A null cubby, and any kind other than text or image, is never recorded.
  if (!cubby) return false;
  return (cubby->isText() && (clipboardTypes_ & kClipTypeText)) ||
         (cubby->isImage() && (clipboardTypes_ & kClipTypeImage));
}

void ClipboardHistoryProvider::clipboardDidChangeWithTypesAdded(std::int32_t types) {
  // A change counts only when its types overlap the selected bits and the front application is not
  // exempt. A text change is ignored when only images are selected.
  if ((types & clipboardTypes_) && areClippingsPermittedWithinCurrentFrontApplication())
    updateItems();
}

void ClipboardHistoryProvider::clipboardHistoryChangedWithTypeRemoved(std::int32_t types) {
  // Removals take the same path, including the exemption check.
  clipboardDidChangeWithTypesAdded(types);
}

// ------------------------------------------------------------- exemption

std::string ClipboardHistoryProvider::identifierForFrontApplication() const {
  auto applications = quorvant ? quorvant->applicationManager() : nullptr;
  auto front = applications ? applications->frontApplication() : nullptr;
  if (!front) return {};
  const std::string identifier = front->bundleIdentifier();
  // The bundle identifier is used, or the bundle path when the application has none.
  return identifier.empty() ? front->bundlePath() : identifier;
}

bool ClipboardHistoryProvider::areClippingsPermittedWithinCurrentFrontApplication() const {
  const std::string identifier = identifierForFrontApplication();
  // Permitted unless the front application's identifier is in the list.
  return std::find(exemptApplications_.begin(), exemptApplications_.end(), identifier) ==
         exemptApplications_.end();
}

// ---------------------------------------------------------------- the menu

MenuItems ClipboardHistoryProvider::menuItemsForConfigure() {
  MenuItems entries = TabRowProvider::menuItemsForConfigure();
  // Actions hold the provider weakly, so an open menu does not keep it alive. The target is null
  // when the provider is not a MenuItemTarget.
  std::weak_ptr<TabRowProvider> weak = weak_from_this();
  auto target = std::dynamic_pointer_cast<platform::MenuItemTarget>(shared_from_this());
  auto make = [&](const std::string& title, HistoryMenuAction action) {
    auto made = platform::MenuItem::make(
        title,
        [weak, action](const std::shared_ptr<platform::MenuItem>& sender) {
          if (auto self = std::dynamic_pointer_cast<ClipboardHistoryProvider>(weak.lock()))
            ((*self).*action)(sender);
        },
        "");
    made->setTarget(target);
    return made;
  };
  // Headings run dummy, stay enabled and carry kClipboardHistoryHeadingTag.
  auto heading = [&](const std::string& title) {
    auto made = make(title, &ClipboardHistoryProvider::dummy);
    made->setTag(kClipboardHistoryHeadingTag);
    made->setEnabled(true);
    return made;
  };
  auto checked = [](std::shared_ptr<platform::MenuItem> item, bool on) {
    item->setState(on ? 1 : 0);
    return item;
  };
  auto manager = this->manager();
  // Asks for at most one path of the given types, only to decide whether a remove entry is
  // enabled.
  auto holds = [&](std::int32_t types) {
    return manager && !manager->pathsToClipFilesOfTypes(types, 1).empty();
  };

  entries.push_back(heading("Clipping Types"));
  entries.push_back(checked(make("Text", &ClipboardHistoryProvider::textSelected),
                            clipboardTypes_ & kClipTypeText));
  entries.push_back(checked(make("Images", &ClipboardHistoryProvider::imagesSelected),
                            clipboardTypes_ & kClipTypeImage));
  entries.push_back(platform::MenuItem::separatorItem());
  entries.push_back(heading("Maximum Items"));
  for (std::int64_t choice : maximumItemChoices()) {
    auto item = make(std::to_string(choice), &ClipboardHistoryProvider::numberOfClippingsSelected);
    // The tag carries the count, and numberOfClippingsSelected reads it back.
    item->setTag(static_cast<long>(choice));
    entries.push_back(checked(item, maximumNumberOfItems_ == choice));
  }
  entries.push_back(platform::MenuItem::separatorItem());
  entries.push_back(heading("Default Action when Clipping Selected"));
  // 1 is paste and 0 is copy.
  entries.push_back(checked(make("Paste Clipping", &ClipboardHistoryProvider::pasteClippingSelected),
                            defaultClipAction_ == 1));
  entries.push_back(checked(make("Copy Clipping", &ClipboardHistoryProvider::copyClippingSelected),
                            defaultClipAction_ == 0));
  entries.push_back(platform::MenuItem::separatorItem());
  auto removeText = make("Remove All Text Clippings...", &ClipboardHistoryProvider::removeTextSelected);
  removeText->setEnabled(holds(kClipTypeText));
  entries.push_back(removeText);
  auto removeImages =
      make("Remove All Image Clippings...", &ClipboardHistoryProvider::removeImagesSelected);
  removeImages->setEnabled(holds(kClipTypeImage));
  entries.push_back(removeImages);
  auto removeAll = make("Remove All Clippings...", &ClipboardHistoryProvider::removeAllSelected);
  removeAll->setEnabled(holds(kClipTypeAll));
  entries.push_back(removeAll);
  entries.push_back(platform::MenuItem::separatorItem());

  // The exemption entry names the front application; without one it is left out.
  auto applications = quorvant ? quorvant->applicationManager() : nullptr;
  auto front = applications ? applications->frontApplication() : nullptr;
  if (front && quorvant) {
    // Read when the menu is built, so the entry does the opposite of the state at that moment.
    const bool permitted = areClippingsPermittedWithinCurrentFrontApplication();
    auto exemption = platform::MenuItem::make(
        "Ignore clips",
        [weak, permitted](const std::shared_ptr<platform::MenuItem>&) {
          auto self = std::dynamic_pointer_cast<ClipboardHistoryProvider>(weak.lock());
          if (!self) return;
          if (permitted)
            self->excludeClippingsWithinCurrentFrontApplication();
          else
            self->includeClippingsWithinCurrentFrontApplication();
        },
        "");
    exemption->setTarget(target);
    exemption->setAttributedTitle(quorvant->menuTitleWithBeginning(
        permitted ? "Do Not Track Clippings within " : "Resume Tracking Clippings within ",
        front->localizedName(), ""));
    entries.push_back(exemption);
  }
  return entries;
}

void ClipboardHistoryProvider::toggleType(std::int32_t bit) {
  // XOR flips one bit, so choosing Text twice restores the set.
  clipboardTypes_ ^= bit;
  updateItems();
  if (quorvant) quorvant->saveState();
}

void ClipboardHistoryProvider::textSelected(const std::shared_ptr<platform::MenuItem>&) {
  toggleType(kClipTypeText);
}

void ClipboardHistoryProvider::imagesSelected(const std::shared_ptr<platform::MenuItem>&) {
  toggleType(kClipTypeImage);
}

void ClipboardHistoryProvider::otherSelected(const std::shared_ptr<platform::MenuItem>&) {
  toggleType(kClipTypeUnknown);
}

void ClipboardHistoryProvider::numberOfClippingsSelected(
    const std::shared_ptr<platform::MenuItem>& sender) {
  if (!sender) return;
  // The maximum is taken from the sender's tag, one of the menu's choices.
  maximumNumberOfItems_ = sender->tag();
  if (auto manager = registeredWith_.lock()) manager->maintainMaximumHistoryCountPerClipType();
  updateItems();
  if (quorvant) quorvant->saveState();
}

void ClipboardHistoryProvider::pasteClippingSelected(const std::shared_ptr<platform::MenuItem>&) {
  defaultClipAction_ = 1;
  // Item names are refreshed to match the new action.
  updateItemNames();
  if (quorvant) quorvant->saveState();
}

void ClipboardHistoryProvider::copyClippingSelected(const std::shared_ptr<platform::MenuItem>&) {
  defaultClipAction_ = 0;
  updateItemNames();
  if (quorvant) quorvant->saveState();
}

void ClipboardHistoryProvider::removeTextSelected(const std::shared_ptr<platform::MenuItem>&) {
  // Without quorvant or confirmation nothing is removed.
  if (!quorvant ||
      !quorvant->getConfirmationWithTitle(
          "Remove All Text Clippings",
          "Are you sure you want to remove all text Clippings from the Clipboard History?",
          "Remove"))
    return;
  if (auto manager = this->manager()) manager->removeFromClipboardHistoryAllClippingsWithTypes(kClipTypeText);
}

void ClipboardHistoryProvider::removeImagesSelected(const std::shared_ptr<platform::MenuItem>&) {
  if (!quorvant ||
      !quorvant->getConfirmationWithTitle(
          "Remove All Images", "Are you sure you want to remove all images from the Clipboard History?",
          "Remove"))
    return;
  if (auto manager = this->manager())
    manager->removeFromClipboardHistoryAllClippingsWithTypes(kClipTypeImage);
}

void ClipboardHistoryProvider::removeAllSelected(const std::shared_ptr<platform::MenuItem>&) {
  if (!quorvant ||
      !quorvant->getConfirmationWithTitle(
          "Remove All Clippings",
          "Are you sure you want to remove all Clippings from the Clipboard History?", "Remove"))
    return;
  if (auto manager = this->manager()) manager->removeFromClipboardHistoryAllClippingsWithTypes(kClipTypeAll);
}

void ClipboardHistoryProvider::excludeClippingsWithinCurrentFrontApplication() {
  // The identifier is appended even when it is already listed.
  exemptApplications_.push_back(identifierForFrontApplication());
  if (quorvant) quorvant->saveState();
}

void ClipboardHistoryProvider::includeClippingsWithinCurrentFrontApplication() {
  const std::string identifier = identifierForFrontApplication();
  // std::erase removes every copy, including the duplicates the append above can leave.
  std::erase(exemptApplications_, identifier);
  if (quorvant) quorvant->saveState();
}

void registerClipboardHistoryProvider() {
  // A second call finds the class name already registered and returns.
  if (tabRowProviderClassNamed(kClipboardHistoryProviderClassName)) return;
  registerTabRowProviderClass({kClipboardHistoryProviderClassName,
                               [] { return ClipboardHistoryProvider::make(); },
                               &ClipboardHistoryProvider::information});
}
