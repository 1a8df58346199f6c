/*
 * Runs the meta folder item: a custom item holding an ordered list of MetaFolderElement entries
 * that it restores from saved state, writes back through state, runs and lets the user edit. The
 * list is filled in initFromState, grows through add commands, open panels and drops, and is
 * reordered or trimmed by menu commands, which find their target in the menu entry's represented
 * object as a MenuInfo, an element, a path string or a running application. Most list changes end
 * in save, which asks quorvant to save its whole state. Drops are offered only for kinds whose
 * element class is registered.
 */
#include "Item/Custom/MetaFolderItem.h"

#include <algorithm>

#include "Item/ItemView.h"
#include "Providers/CustomProvider.h"
#include "Quorvant/DragRegistry.h"
#include "Quorvant/Quorvant.h"
#include "DragAndDrop/DragItem.h"
#include "TabRow/TabRow.h"
#include "TabRowProvider/SpeechRecognitionDetails.h"
#include "common/Settings.h"
#include "common/Utilities/Utilities.h"
#include "maker-common/Threads.h"
#include "platform/Dragging.h"
#include "platform/FileURL.h"
#include "platform/Format.h"
#include "platform/RunLoop.h"
#include "platform/Workspace.h"

namespace {

const platform::Rect kFallbackFrame{0, 0, 32, 32};
const std::string kMetaFolderImageName = "MetaFolder";

// What the item's view accepts dropped.
const std::vector<std::string> kDraggedTypes = {
    platform::kPasteboardTypeFilenames, "public.file-url", "public.url",
    DragTypeAutoTypeItem,               DragTypeScreenShotItem, DragTypeWebSiteItem,
};

// Null when the key is absent or holds another type, since any_cast on a pointer yields null on a
// type mismatch.
template <class T>
const T* contentsOf(const std::map<std::string, std::any>& contents, const std::string& key) {
  auto found = contents.find(key);
  return found == contents.end() ? nullptr : std::any_cast<T>(&found->second);
}

// Like pathOf and elementOf below: null when the entry's represented object is of another type, so
// each command quietly ignores entries built for other commands.
std::shared_ptr<MenuInfo> infoOf(const platform::MenuItem& entry) {
  const auto* info = std::any_cast<std::shared_ptr<MenuInfo>>(&entry.representedObject());
  return info ? *info : nullptr;
}

std::shared_ptr<MetaFolderElement> elementOf(const platform::MenuItem& entry) {
  const auto* element =
      std::any_cast<std::shared_ptr<MetaFolderElement>>(&entry.representedObject());
  return element ? *element : nullptr;
}

const std::string* pathOf(const platform::MenuItem& entry) {
  return std::any_cast<std::string>(&entry.representedObject());
}

// A folder's URL ends in "/": its element takes the path without it, so it
// is named after the folder and matches the same folder added before.
std::optional<std::string> elementPathOfURL(const std::string& url) {
  auto path = platform::pathOfFileURL(url);
  // The root path "/" keeps its slash because the loop stops at one character; "/a/b/" becomes
  // "/a/b".
  if (path)
    while (path->size() > 1 && path->back() == '/') path->pop_back();
  return path;
}

// The name of a dropped address: its host, else its last "/" piece, else "Unnamed".
std::string nameOfAddress(const std::string& address) {
  // Without a host, "docs/page" gives "page" and a text with no slash is used whole; one ending in
  // "/" has an empty last piece and so is named "Unnamed".
  std::string name = hostOfAddress(address);
  if (name.empty()) {
    const auto slash = address.rfind('/');
    name = slash == std::string::npos ? address : address.substr(slash + 1);
  }
  return name.empty() ? std::string("Unnamed") : name;
}

// An empty ending matches every text, which is why the voice handler skips empty names.
bool endsWith(const std::string& text, const std::string& ending) {
  return text.size() >= ending.size() &&
         text.compare(text.size() - ending.size(), ending.size(), ending) == 0;
}

}  // namespace

// ---------------------------------------------------------------- class

const ItemClass& MetaFolderItem::itemClass() {
  // Built once, on the first call; on top of what itemClassRecord fills in it sets the frame-only
  // maker and the drag type and contents key for meta folder items.
  static const ItemClass record = [] {
    auto record = itemClassRecord<MetaFolderItem>("MetaFolderItem", kMetaFolderItemName);
    record.initWithFrame = [](platform::Rect frame) {
      return std::shared_ptr<Item>(MetaFolderItem::itemWithFrame(frame));
    };
    record.pasteboardType = DragTypeMetaFolderItem;
    record.dragContentsKey = DragContentsMetaFolderItemKey;
    return record;
  }();
  return record;
}

std::shared_ptr<MetaFolderItem> MetaFolderItem::itemWithFrame(platform::Rect frame) {
  return make<MetaFolderItem>([&](MetaFolderItem& item) { return item.initEmpty(frame); });
}

std::shared_ptr<MetaFolderItem> MetaFolderItem::itemWithFrame(
    platform::Rect frame, const platform::PlistDictionary& savedState) {
  return make<MetaFolderItem>(
      [&](MetaFolderItem& item) { return item.initFromState(frame, savedState); });
}

bool MetaFolderItem::initEmpty(platform::Rect frame) {
  // Without quorvant the item starts with no image.
  if (!initWithFrame(frame, quorvant ? quorvant->imageNamed(kMetaFolderImageName) : nullptr,
                     kMetaFolderItemName))
    return false;
  initialize();
  return true;
}

bool MetaFolderItem::initFromState(platform::Rect frame,
                                   const platform::PlistDictionary& savedState) {
  if (!Item::initWithFrame(frame, savedState)) return false;
  // initialize empties the list before it is read; updateIcon sets the base image.
  initialize();
  updateIcon();
  // The older list of paths wins over the elements; a value of another type counts as missing.
  const platform::PlistValue* paths = platform::find(savedState, kMetaFolderItemPathsKey);
  // When the paths key holds an array it is the only source, even if empty: the elements list is
  // then not read at all. Entries that are not strings are skipped.
  if (paths && paths->array()) {
    for (const auto& path : *paths->array()) {
      if (!path.string()) continue;
      auto element = MetaFolderElement::elementWithType(kMetaFolderElementTypePath, newElementFrame());
      element->setFilePath(*path.string());
      elements_.push_back(std::move(element));
    }
    return true;
  }
  // Entries that are not dictionaries are skipped; every dictionary becomes an element, including
  // those of kinds this build does not know, which are written back as read.
  if (const platform::PlistValue* list = platform::find(savedState, kMetaFolderElementsKey);
      list && list->array())
    for (const auto& state : *list->array())
      if (state.dictionary()) elements_.push_back(MetaFolderElement::elementWithState(*state.dictionary()));
  return true;
}

void MetaFolderItem::initialize() {
  elements_.clear();
  if (auto view = itemView()) view->registerForDraggedTypes(kDraggedTypes);
}

std::shared_ptr<MetaFolderItem> MetaFolderItem::self() {
  return std::static_pointer_cast<MetaFolderItem>(shared_from_this());
}

// New elements take the item view's bounds, or 32 by 32 when there is no view.
platform::Rect MetaFolderItem::newElementFrame() const {
  auto view = itemView();
  return view ? view->bounds() : kFallbackFrame;
}

void MetaFolderItem::save() {
  if (quorvant) quorvant->saveState();
}

bool MetaFolderItem::mayUseInherentLabel() const {
  auto settings = quorvant ? quorvant->settings() : nullptr;
  // The name is overlaid only when settings exist and ask for meta folder names.
  return settings && settings->overlayMetaFolderNames();
}

std::shared_ptr<platform::Image> MetaFolderItem::getBaseIconImage() {
  return quorvant ? quorvant->imageNamed(kMetaFolderImageName) : nullptr;
}

void MetaFolderItem::updateIcon() {
  setImage(getBaseIconImage());
}

platform::PlistDictionary MetaFolderItem::state() const {
  auto state = Item::state();
  platform::PlistArray list;
  list.reserve(elements_.size());
  // Written in list order; initFromState reads them back from this key when no paths array is
  // present.
  for (const auto& element : elements_) list.emplace_back(element->state());
  state[kMetaFolderElementsKey] = std::move(list);
  return state;
}

std::vector<std::string> MetaFolderItem::writableTypesForPasteboard() const {
  return {DragTypeMetaFolderItem};
}

// ---------------------------------------------------------------- the element list

void MetaFolderItem::addFileSystemItem(const std::string& path) {
  // An element already holding this path is removed first, so the path moves to the end instead of
  // appearing twice.
  removeElementWithFilePath(path);
  auto element = MetaFolderElement::elementWithType(kMetaFolderElementTypePath, newElementFrame());
  element->setFilePath(path);
  elements_.push_back(std::move(element));
  save();
}

void MetaFolderItem::addWebPage(const std::string& address, const std::string& title) {
  const ItemClass* record = MetaFolderElement::itemClassOfType(kMetaFolderElementTypeWebSite);
  // Does nothing when the web page class is missing, lacks an address maker, or that maker yields
  // no item.
  if (!record || !record->itemWithWebAddress) return;
  auto item = record->itemWithWebAddress(address);
  if (!item) return;
  // The title names the item, then the element again after elementWithItem.
  item->setName(title);
  auto element = MetaFolderElement::elementWithItem(kMetaFolderElementTypeWebSite, item);
  element->setName(title);
  elements_.push_back(std::move(element));
  save();
}

void MetaFolderItem::addElement(const std::shared_ptr<MetaFolderElement>& element) {
  // Does not save: receiveDragOperation adds several elements and saves once at the end.
  if (element) elements_.push_back(element);
}

void MetaFolderItem::removeElement(const std::shared_ptr<MetaFolderElement>& element) {
  // Matched by pointer, so only that same element object is removed; when it is absent nothing is
  // saved.
  auto found = std::find(elements_.begin(), elements_.end(), element);
  if (found == elements_.end()) return;
  elements_.erase(found);
  save();
}

void MetaFolderItem::removeElementWithFilePath(const std::string& path) {
  // Searches from the end and removes at most one element, the last with this exact path;
  // std::next(it).base() is the forward iterator to that same element.
  for (auto it = elements_.rbegin(); it != elements_.rend(); ++it) {
    const auto& filePath = (*it)->filePath();
    if (!filePath || *filePath != path) continue;
    elements_.erase(std::next(it).base());
    save();
    return;
  }
}

bool MetaFolderItem::elementIsInMetaFolder(const MetaFolderElement& element) const {
  const auto& path = element.filePath();
  // Matched by path only, so an element without a path, such as an embedded one, is never found.
  if (!path) return false;
  return std::any_of(elements_.begin(), elements_.end(), [&](const auto& held) {
    return held->filePath() && *held->filePath() == *path;
  });
}

void MetaFolderItem::invokeContainedItems() {
  // An element may change the list while it runs (a script of ours).
  for (const auto& element : std::vector(elements_)) element->invoke();
}

// ---------------------------------------------------------------- menu commands

void MetaFolderItem::primaryItemSelected(const MenuItemPtr& sender) {
  // The panel is dismissed before the element runs.
  auto info = sender ? infoOf(*sender) : nullptr;
  if (!info || !info->element) return;
  if (quorvant) quorvant->dismissQuorvant();
  info->element->invoke();
}

void MetaFolderItem::itemSelected(const MenuItemPtr& sender) {
  const std::string* path = sender ? pathOf(*sender) : nullptr;
  if (!path || !quorvant) return;
  quorvant->dismissQuorvant();
  quorvant->performSelectionActionForFileAtPath(*path);
}

void MetaFolderItem::openAllItemsSelected(const MenuItemPtr&) {
  if (!quorvant) return;
  // With three elements this reads "Are you sure you wish to open all 3 items?".
  const std::string message = "Are you sure you wish to open all " +
                              std::to_string(elements_.size()) + " items?";
  if (!quorvant->getConfirmationWithTitle("Open All Items", message, "Open")) return;
  quorvant->dismissQuorvant();
  invokeContainedItems();
}

void MetaFolderItem::changeFolderNameSelected(const MenuItemPtr&) {
  if (!quorvant) return;
  // The name returned by the rename dialog is set as it comes, then the icon and state follow it.
  setName(quorvant->changeNameOfObject(kMetaFolderItemName, name().value_or(std::string())));
  updateIcon();
  save();
}

void MetaFolderItem::addFileSystemItemSelected(const MenuItemPtr&) {
  if (!quorvant) return;
  const auto urls = quorvant->runOpenPanelWithAllowFiles(true, true, std::nullopt, std::nullopt);
  if (!urls) return;
  // Each chosen URL that gives a file path is added on its own, saving once per path; others are
  // skipped.
  for (const auto& url : *urls)
    if (auto path = elementPathOfURL(url)) addFileSystemItem(*path);
}

void MetaFolderItem::addEmbeddedElementOfType(std::int32_t type) {
  // Nothing is added when the kind's class is missing or no item could be made from it.
  if (!MetaFolderElement::itemClassOfType(type)) return;
  auto element = MetaFolderElement::elementWithType(type, newElementFrame());
  if (!element->quorvantItem()) return;
  // Added before configure so the state configure saves already holds the new element.
  elements_.push_back(element);
  element->configure();
  save();
}

void MetaFolderItem::addWebSiteSelected(const MenuItemPtr&) {
  addEmbeddedElementOfType(kMetaFolderElementTypeWebSite);
}

void MetaFolderItem::addScreenShotSelected(const MenuItemPtr&) {
  addEmbeddedElementOfType(kMetaFolderElementTypeScreenShot);
}

void MetaFolderItem::addAutoTypeSelected(const MenuItemPtr&) {
  addEmbeddedElementOfType(kMetaFolderElementTypeAutoType);
}

void MetaFolderItem::configureElementSelected(const MenuItemPtr& sender) {
  if (auto element = sender ? elementOf(*sender) : nullptr) element->configure();
}

void MetaFolderItem::showInFinderSelected(const MenuItemPtr& sender) {
  const std::string* path = sender ? pathOf(*sender) : nullptr;
  if (!path) return;
  if (quorvant) quorvant->dismissQuorvant();
  // Reveals the file with an empty root path.
  platform::Workspace::shared().selectFile(*path, "");
}

void MetaFolderItem::shareViaEmailSelected(const MenuItemPtr& sender) {
  const std::string* path = sender ? pathOf(*sender) : nullptr;
  if (path && quorvant) quorvant->shareFileViaEmail(*path);
}

void MetaFolderItem::openInAppleScriptEditorSelected(const MenuItemPtr& sender) {
  const std::string* path = sender ? pathOf(*sender) : nullptr;
  if (!path) return;
  if (quorvant) quorvant->dismissQuorvant();
  // Opens the file in the application named "AppleScript Editor".
  platform::Workspace::shared().openFile(*path, "AppleScript Editor");
}

void MetaFolderItem::locateMissingItemSelected(const MenuItemPtr& sender) {
  auto element = sender ? elementOf(*sender) : nullptr;
  if (!element || !quorvant) return;
  const auto urls = quorvant->runOpenPanelWithAllowFiles(true, true, std::nullopt, std::nullopt);
  // Only the first chosen URL is used; the new path also renames the element through setFilePath.
  if (!urls || urls->empty()) return;
  auto path = elementPathOfURL(urls->front());
  if (!path) return;
  element->setFilePath(*path);
  save();
}

void MetaFolderItem::removeItemSelected(const MenuItemPtr& sender) {
  auto element = sender ? elementOf(*sender) : nullptr;
  if (!element || !quorvant) return;
  // The confirmation names the element, so an unnamed one shows empty quotes.
  const std::string message = "Are you sure you wish to remove \"" + element->name() +
                              "\" from this Meta-Folder?";
  if (!quorvant->getConfirmationWithTitle("Remove Item", message, "Remove")) return;
  removeElement(element);
}

void MetaFolderItem::moveToTabRowSelected(const MenuItemPtr& sender) {
  auto element = sender ? elementOf(*sender) : nullptr;
  auto row = tabRow();
  // Works only when the row's provider is a CustomProvider.
  auto provider = row ? std::dynamic_pointer_cast<CustomProvider>(row->provider()) : nullptr;
  if (!element || !provider) return;
  bool taken = false;
  // An embedded item is handed to the row as it is; an element with only kept state has neither
  // item nor path and is never taken.
  if (auto item = element->quorvantItem())
    taken = provider->addCustomItem(item);
  else if (element->filePath())
    taken = provider->addFileSystemItemAtPath(*element->filePath());
  // An element the row did not take stays where it was.
  if (taken) removeElement(element);
}

void MetaFolderItem::quitItemSelected(const MenuItemPtr& sender) {
  // Quits at once without confirming, unlike forceQuitItemSelected below.
  const auto* application =
      sender ? std::any_cast<std::shared_ptr<platform::RunningApplication>>(
                   &sender->representedObject())
             : nullptr;
  if (application && *application) (*application)->terminate();
}

void MetaFolderItem::forceQuitItemSelected(const MenuItemPtr& sender) {
  const auto* application =
      sender ? std::any_cast<std::shared_ptr<platform::RunningApplication>>(
                   &sender->representedObject())
             : nullptr;
  if (!application || !*application || !quorvant) return;
  const std::string message =
      "Are you sure you wish to Force Quit " + (*application)->localizedName() + "?";
  if (quorvant->getConfirmationWithTitle("Force Quit?", message, "Force Quit"))
    (*application)->forceTerminate();
}

void MetaFolderItem::showPackageContentsSelected(const MenuItemPtr& sender) {
  const std::string* path = sender ? pathOf(*sender) : nullptr;
  if (!path) return;
  if (quorvant) quorvant->dismissQuorvant();
  // A bundle at "/x/Y.app" is revealed as "/x/Y.app/Contents".
  platform::Workspace::shared().selectFile(*path + "/Contents", "");
}

void MetaFolderItem::moveUpSelected(const MenuItemPtr& sender) {
  auto info = sender ? infoOf(*sender) : nullptr;
  const auto count = static_cast<std::int64_t>(elements_.size());
  // A menu built before the list changed names an element no longer there.
  if (!info || !info->element || info->index <= 0 || info->index >= count ||
      elements_[info->index] != info->element)
    return;
  // Index 2 is erased and reinserted at 1, swapping it with the element above; index 0 cannot move
  // up.
  elements_.erase(elements_.begin() + info->index);
  elements_.insert(elements_.begin() + info->index - 1, info->element);
  save();
}

void MetaFolderItem::moveDownSelected(const MenuItemPtr& sender) {
  auto info = sender ? infoOf(*sender) : nullptr;
  const auto count = static_cast<std::int64_t>(elements_.size());
  // The index must be at most count minus 2: with three elements, index 1 is erased and reinserted
  // at 2, the end of the shortened list.
  if (!info || !info->element || info->index < 0 || info->index >= count - 1 ||
      elements_[info->index] != info->element)
    return;
  elements_.erase(elements_.begin() + info->index);
  elements_.insert(elements_.begin() + info->index + 1, info->element);
  save();
}

void MetaFolderItem::moveHereSelected(const MenuItemPtr& sender) {
  auto menu = sender ? sender->menu() : nullptr;
  if (!menu) return;
  const auto count = static_cast<std::int64_t>(elements_.size());
  // The source index is set elsewhere while the menu is highlighted; the target is the sender's
  // position in its own menu, taken as a list index.
  const std::int64_t from = indexOfCurrentlyHighlighedMetaFolderItem_;
  const std::int64_t to = menu->indexOfItem(sender);
  // The list changed since the menu was built: nothing sensible to move.
  if (from < 0 || from >= count || to < 0 || to >= count) return;
  auto element = elements_[from];
  elements_.erase(elements_.begin() + from);
  // With [A, B, C], from 0 and to 2, erasing gives [B, C] and inserting at 2 gives [B, C, A].
  elements_.insert(elements_.begin() + to, element);
  save();
}

// ---------------------------------------------------------------- voice

std::shared_ptr<SpeechRecognitionDetails> MetaFolderItem::speechRecognitionDetails() {
  // One "Open " phrase per element, names included as they are, empty ones as well.
  auto details = CustomItem::speechRecognitionDetails();
  for (const auto& element : elements_) details->phrases().push_back("Open " + element->name());
  return details;
}

void MetaFolderItem::invokeByVoiceCommand(const std::string& phrase) {
  // An empty name ends every phrase: it names nothing.
  const std::string own = name().value_or(std::string());
  // The folder's own name is checked first, so a phrase ending in both the folder's and an
  // element's name opens the folder.
  if (!own.empty() && endsWith(phrase, own)) {
    invoke();
    return;
  }
  // A copy is walked, as in invokeContainedItems; the first element in list order whose name ends
  // the phrase runs and the search stops.
  for (const auto& element : std::vector(elements_))
    if (!element->name().empty() && endsWith(phrase, element->name())) {
      element->invoke();
      return;
    }
}

// ---------------------------------------------------------------- drops

std::int32_t MetaFolderItem::receivedDragTypes() {
  // File URLs are always taken; a web site class brings both web site items and web URLs. The mask
  // is then limited to kReceivedDragTypes.
  std::int32_t mask = kDragFlagFileURL;
  if (MetaFolderElement::itemClassOfType(kMetaFolderElementTypeWebSite))
    mask |= kDragFlagWebSite | kDragFlagWebURL;
  if (MetaFolderElement::itemClassOfType(kMetaFolderElementTypeAutoType))
    mask |= kDragFlagAutoType;
  if (MetaFolderElement::itemClassOfType(kMetaFolderElementTypeScreenShot))
    mask |= kDragFlagScreenShot;
  return mask & kReceivedDragTypes;
}

bool MetaFolderItem::canReceiveDragOperation(platform::DraggingInfo&, std::int32_t dragTypes) {
  // Any overlap between the offered kinds and the accepted ones is enough.
  return (dragTypes & receivedDragTypes()) != 0;
}

bool MetaFolderItem::receiveDragOperation(platform::DraggingInfo&,
                                          const std::vector<std::shared_ptr<DragItem>>& dragItems) {
  // Held so the item outlives the drop and is registered as its receiver.
  auto keep = self();
  if (quorvant) quorvant->setDragAndDropReceiver(keep);
  incorporatedDraggedItem_ = false;

  const ItemClass* webPage = MetaFolderElement::itemClassOfType(kMetaFolderElementTypeWebSite);
  std::vector<std::string> fileURLs;
  std::vector<std::shared_ptr<Item>> screenShots, webPages, autoTypes;
  bool notify = true;
  std::shared_ptr<Item> webPageToConfigure;
  for (const auto& dragItem : dragItems) {
    if (!dragItem) continue;
    const auto& contents = dragItem->commonContents();
    // The first kind present is taken; kinds whose class is missing are not there.
    if (const auto* url = contentsOf<std::string>(contents, DragContentsWebURLKey);
        url && webPage && webPage->itemWithWebAddress) {
      auto item = webPage->itemWithWebAddress(*url);
      if (!item) continue;
      item->setName(nameOfAddress(*url));
      webPages.push_back(item);
      // The size counts every drag item, even skipped ones: only a single drop of one web URL
      // skips the notice and has its page opened for editing later.
      if (dragItems.size() == 1) {
        notify = false;
        webPageToConfigure = item;
      }
      continue;
    }
    if (const auto* url = contentsOf<std::string>(contents, DragContentsFileURLKey)) {
      fileURLs.push_back(*url);
      continue;
    }
    // Tried in this order and only the first present is taken; a ready-made web site item joins
    // the pages made from URLs.
    const std::pair<const std::string*, std::vector<std::shared_ptr<Item>>*> readyMade[] = {
        {&DragContentsScreenShotItemKey, &screenShots},
        {&DragContentsWebSiteItemKey, &webPages},
        {&DragContentsAutoTypeItemKey, &autoTypes},
    };
    for (const auto& [key, list] : readyMade)
      if (const auto* item = contentsOf<std::shared_ptr<Item>>(contents, *key); item && *item) {
        list->push_back(*item);
        break;
      }
  }
  const std::size_t total = fileURLs.size() + screenShots.size() + webPages.size() + autoTypes.size();
  // With nothing gathered the drop is refused and incorporatedDraggedItem_ stays false.
  if (total == 0) return false;
  // Before the first save below: what is written from here on has the item
  // here, not also in the row it came from.
  incorporatedDraggedItem_ = true;

  std::string notice = "Items Added";
  // A single item reads "Item Moved" when the drag source can give it up, else "Item Added"; more
  // than one reads "Items Added".
  if (total == 1) {
    auto source = quorvant ? quorvant->dragRegistry().dragAndDropSource() : nullptr;
    notice = source && source->canRelinquishOwnershipOfDraggedItem() ? "Item Moved" : "Item Added";
  }

  // Files are added first, then auto types, web pages and screen shots. Each embedded element is
  // rebuilt from the dropped item's saved state through restoreItem, so it holds a new item or the
  // kept state, not the dropped object.
  for (const auto& url : fileURLs)
    if (auto path = elementPathOfURL(url)) addFileSystemItem(*path);
  std::shared_ptr<MetaFolderElement> toConfigure;
  for (const auto& item : autoTypes)
    addElement(MetaFolderElement::autoTypeElementWithItemState(item->state()));
  for (const auto& item : webPages) {
    auto element = MetaFolderElement::webPageElementWithItemState(item->state());
    // Matched by pointer to find the element made from the single dropped URL.
    if (item == webPageToConfigure) toConfigure = element;
    addElement(element);
  }
  for (const auto& item : screenShots)
    addElement(MetaFolderElement::screenShotElementWithItemState(item->state()));

  if (toConfigure) {
    // Weak, so an element removed and freed before the delay ends is not edited.
    std::weak_ptr<MetaFolderElement> weakElement = toConfigure;
    executeBlockOnMainThread(
        [weakElement] {
          if (auto element = weakElement.lock()) element->configure();
        },
        kDroppedWebPageConfigureDelay);
  }
  if (notify && quorvant) quorvant->displayQuorvantNotification(notice, kDropNoticeDuration);
  save();
  // The panel stays up: the item view dismisses it on YES.
  return false;
}
