/*
 * Builds, restores, saves and configures web page items, and keeps their icons current. An item
 * comes from itemWithFrame (fresh or restored from saved state) or from itemWithWebAddress.
 * Restoring from state also starts one process-wide timer, held in a function-local static, whose
 * tick re-renders every registered web page item. Icon requests go to the image manager with a
 * callback that holds the item weakly, so a reply for a freed item is dropped. configure hands the
 * current settings to the runner set through setEditorRunner and applies what comes back; invoking
 * opens the page, or configures when no address is set.
 */
#include "Item/Custom/WebPageItem.h"

#include "Quorvant/Quorvant.h"
#include "DragAndDrop/DragAndDrop.h"
#include "TabRow/TabRow.h"
#include "common/DictionaryAdditions.h"
#include "common/Settings.h"
#include "common/Timer.h"
#include "common/Utilities/Utilities.h"
#include "platform/Alert.h"
#include "platform/Bundle.h"
#include "platform/Format.h"
#include "platform/Window.h"
#include "platform/Workspace.h"

namespace {

const std::string kWebPageImageName = "WebPage";

// A function-local static, so the runner exists on first use; it stays empty until setEditorRunner
// is called, and configure then returns without showing anything.
WebPageItem::EditorRunner& editorRunner() {
  static WebPageItem::EditorRunner runner;
  return runner;
}

// Null until the first item is restored from saved state; initFromState creates it once and later
// restores reuse it.
std::shared_ptr<Timer>& sharedIconUpdateTimer() {
  static std::shared_ptr<Timer> timer;
  return timer;
}

std::shared_ptr<platform::Image> webPageImage() {
  return platform::Bundle::main().imageNamed(kWebPageImageName);
}

// Stored as an unsigned 32-bit number; read back as the signed value.
std::int32_t int32For(const platform::PlistDictionary& state, const std::string& key) {
  // Casting through uint32_t keeps the low 32 bits, so a stored 4294967295 reads back as -1; this
  // undoes state(), which writes these fields as unsigned.
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(longForKey(state, key)));
}

// The process-wide tick: every web page item, embedded ones included.
void renderEveryWebPageItem() {
  // Without the global application object there is no registry to walk, so a tick does nothing.
  if (!quorvant) return;
  for (const auto& item : quorvant->registeredItemsOfType(kItemTypeWebPage))
    if (auto page = std::dynamic_pointer_cast<WebPageItem>(item))
      page->updateIconWithForcedReRender(true);
}

}  // namespace

void WebPageItem::setEditorRunner(EditorRunner runner) {
  editorRunner() = std::move(runner);
}

std::shared_ptr<Timer> WebPageItem::iconUpdateTimer() {
  return sharedIconUpdateTimer();
}

std::shared_ptr<WebPageItem> WebPageItem::itemWithFrame(platform::Rect frame) {
  return make<WebPageItem>([&](WebPageItem& item) { return item.initNew(frame); });
}

std::shared_ptr<WebPageItem> WebPageItem::itemWithFrame(
    platform::Rect frame, const platform::PlistDictionary& savedState) {
  return make<WebPageItem>(
      [&](WebPageItem& item) { return item.initFromState(frame, savedState); });
}

std::shared_ptr<WebPageItem> WebPageItem::itemWithWebAddress(const std::string& address) {
  // Falls back to a 32 x 32 frame at the origin when there is no quorvant to ask for the row's
  // default frame.
  const platform::Rect frame =
      quorvant ? quorvant->defaultTabRowItemFrame() : platform::Rect(0, 0, 32, 32);
  auto item = itemWithFrame(frame);
  if (!item) return nullptr;
  // When hostOfAddress yields an empty host, the item keeps the default name that initNew gave it.
  const std::string host = hostOfAddress(address);
  if (!host.empty()) item->setName(host);
  item->setWebPageAddress(address);
  // Not forced: any icon the manager already holds for this address may be reused.
  item->updateIcon();
  return item;
}

const ItemClass& WebPageItem::itemClass() {
  // Built once, on first call; the lambdas let code that only has the class record create items by
  // frame or by address.
  static const ItemClass record = [] {
    auto record = itemClassRecord<WebPageItem>("WebPageItem", kWebPageItemName);
    record.initWithFrame = [](platform::Rect frame) {
      return std::shared_ptr<Item>(WebPageItem::itemWithFrame(frame));
    };
    record.itemWithWebAddress = [](const std::string& address) {
      return std::shared_ptr<Item>(WebPageItem::itemWithWebAddress(address));
    };
    record.pasteboardType = DragTypeWebSiteItem;
    record.dragContentsKey = DragContentsWebSiteItemKey;
    return record;
  }();
  return record;
}

bool WebPageItem::initNew(platform::Rect frame) {
  if (!initWithFrame(frame, webPageImage(), kWebPageItemName)) return false;
  // Method 1 is the prompt the user confirms and presentation 0 is a tab, the values that
  // performAutoTypeInvocation and invoke branch on.
  autoTypeInvocationMethod_ = 1;
  presentationType_ = 0;
  return true;
}

bool WebPageItem::initFromState(platform::Rect frame, const platform::PlistDictionary& savedState) {
  // The base class restores the shared fields; the page-specific ones are read after it succeeds.
  if (!Item::initWithFrame(frame, savedState)) return false;
  webPageAddress_ = stringForKey(savedState, kWebPageItemAddressKey);
  preferredBrowserBundleIdentifier_ = stringForKey(savedState, kWebPageItemBundleIdentifierKey);
  autoTypeID_ = stringForKey(savedState, kWebPageItemAutoTypeID);
  invokeAutoType_ = boolForKey(savedState, kWebPageItemInvokeAutoType);
  autoTypeInvocationMethod_ = int32For(savedState, kWebPageItemAutoTypeInvocationMethod);
  presentationType_ = int32For(savedState, kWebPageItemWebPagePresentationType);
  setImage(webPageImage());
  updateIconWithForcedReRender(true);
  // Only the first restored item creates the timer; every tick re-renders all web page items, not
  // just this one.
  if (!sharedIconUpdateTimer())
    sharedIconUpdateTimer() = Timer::timerWithName(
        kIconUpdateTimerName, kIconUpdateInterval, [](const std::any&) { renderEveryWebPageItem(); });
  return true;
}

WebPageItem::~WebPageItem() {
  // Releases the manager's cached icon for this address and takes down any auto-type prompt still
  // on screen.
  if (webPageAddress_ && quorvant)
    if (auto manager = quorvant->imageManager()) manager->freeIconForWebPage(*webPageAddress_);
  if (notification_) notification_->orderOut();
}

std::shared_ptr<WebPageItem> WebPageItem::self() {
  // Needs the item to be owned by a shared_ptr already; shared_from_this throws std::bad_weak_ptr
  // otherwise.
  return std::static_pointer_cast<WebPageItem>(shared_from_this());
}

// ------------------------------------------------------------------- icon

void WebPageItem::updateIconWithForcedReRender(bool forced) {
  auto manager = quorvant ? quorvant->imageManager() : nullptr;
  if (!manager || !webPageAddress_) return;
  // Forcing frees the cached icon first, so the manager has to render the page again instead of
  // handing back the old image.
  if (forced) manager->freeIconForWebPage(*webPageAddress_);
  std::weak_ptr<WebPageItem> weak = self();
  manager->iconForWebPage(*webPageAddress_,
                          [weak](const std::shared_ptr<platform::Image>& image, const std::string&) {
                            auto item = weak.lock();
                            if (!item) return;
                            item->setImage(image ? image : webPageImage());
                          });
}

bool WebPageItem::setImage(const std::shared_ptr<platform::Image>& image) {
  // The undecorated image is kept before the base class stores it, so pageImage() returns exactly
  // what was passed here.
  pageImage_ = image;
  return Item::setImage(image);
}

std::shared_ptr<platform::Image> WebPageItem::getBaseIconImage() {
  updateIconWithForcedReRender(true);
  return webPageImage();
}

bool WebPageItem::mayUseInherentLabel() const {
  // The name is drawn over the icon only when the settings exist and ask for web site names.
  return quorvant && quorvant->settings() && quorvant->settings()->overlayWebSiteNames();
}

platform::PlistDictionary WebPageItem::state() const {
  auto state = Item::state();
  if (webPageAddress_) state[kWebPageItemAddressKey] = *webPageAddress_;
  if (preferredBrowserBundleIdentifier_)
    state[kWebPageItemBundleIdentifierKey] = *preferredBrowserBundleIdentifier_;
  if (autoTypeID_) state[kWebPageItemAutoTypeID] = *autoTypeID_;
  // The two int32 fields below are saved as unsigned 32-bit values; int32For reverses the cast on
  // restore.
  setBool(state, invokeAutoType_, kWebPageItemInvokeAutoType);
  state[kWebPageItemAutoTypeInvocationMethod] =
      platform::PlistValue(static_cast<std::uint32_t>(autoTypeInvocationMethod_));
  state[kWebPageItemWebPagePresentationType] =
      platform::PlistValue(static_cast<std::uint32_t>(presentationType_));
  return state;
}

std::vector<std::string> WebPageItem::writableTypesForPasteboard() const {
  return {DragTypeWebSiteItem};
}

// ------------------------------------------------------------- invocation

void WebPageItem::invoke() {
  // Each invocation re-renders the icon, even when there is no address.
  updateIconWithForcedReRender(true);
  // With no address there is nothing to open, so the editor is shown instead.
  if (!webPageAddress_) {
    configure();
    return;
  }
  // performAutoTypeInvocation only schedules delayed blocks, so the opening below starts before
  // any of them run.
  performAutoTypeInvocation();
  // Presentation 0 opens a tab and 1 a window; any other value opens nothing.
  if (presentationType_ == 0)
    openWebPageInTab();
  else if (presentationType_ == 1)
    openWebPageInWindow();
}

// ------------------------------------------------------------ configuring

std::shared_ptr<Item> WebPageItem::autoTypeItem() const {
  // A missing, empty or unregistered identifier, or one naming an item of another type, yields
  // null.
  if (!autoTypeID_ || autoTypeID_->empty() || !quorvant) return nullptr;
  auto item = quorvant->registeredItemWithUniqueID(*autoTypeID_);
  return item && item->type() == kItemTypeAutoType ? item : nullptr;
}

std::vector<std::shared_ptr<platform::MenuItem>> WebPageItem::configureMenuItems() {
  std::vector<std::shared_ptr<platform::MenuItem>> entries;
  std::weak_ptr<WebPageItem> weak = self();
  // Both entries reach the item only weakly, so an open menu does not keep a removed item alive.
  auto target = std::weak_ptr<platform::MenuItemTarget>(self());
  auto configureEntry = platform::MenuItem::make(
      platform::format("Configure %@...", name().value_or(std::string())), [weak](const auto&) {
        if (auto item = weak.lock()) item->configure();
      });
  configureEntry->setTarget(target);
  configureEntry->setKeyEquivalent("");
  configureEntry->setEnabled(true);
  entries.push_back(configureEntry);
  // The auto-type entry appears only when auto type is on and its identifier names a live
  // auto-type item.
  if (invokeAutoType_)
    if (auto autoType = autoTypeItem()) {
      auto entry = platform::MenuItem::make(
          platform::format("Configure Auto Type \"%@...\"", autoType->name().value_or("")),
          [weak](const auto&) {
            if (auto item = weak.lock()) item->configureAutoType();
          });
      entry->setTarget(target);
      entry->setKeyEquivalent("");
      entry->setEnabled(true);
      entries.push_back(entry);
    }
  // A separator and then the base class's entries follow this item's own entries.
  entries.push_back(platform::MenuItem::separatorItem());
  auto base = CustomItem::configureMenuItems();
  entries.insert(entries.end(), base.begin(), base.end());
  return entries;
}

void WebPageItem::configureAutoType() {
  if (auto autoType = autoTypeItem()) autoType->configure();
}

void WebPageItem::reportPreviewError() {
  ScopedUserInteraction interaction;
  auto alert = platform::Alert::make();
  alert->setMessageText("Preview Unavailable");
  alert->setInformativeText("Unable to generate preview");
  alert->addButtonWithTitle("OK");
  alert->runModal();
}

void WebPageItem::configure() {
  dismissPopUpView();
  // Copied, so the runner in use stays alive even if setEditorRunner replaces it while the editor
  // is open.
  const EditorRunner runner = editorRunner();
  if (!runner) return;
  WebPageItemSettings current;
  current.address = webPageAddress_;
  current.name = name();
  current.browserIdentifier = preferredBrowserBundleIdentifier_;
  current.invokeAutoType = invokeAutoType_;
  current.autoTypeID = autoTypeID_;
  current.invocationMethod = autoTypeInvocationMethod_;
  current.presentationType = presentationType_;
  std::weak_ptr<WebPageItem> weak = self();
  // The completion holds the item weakly and applies the edits only if the item still exists; per
  // the runner's contract it is called only on confirmation.
  runner(current, [weak](const WebPageItemSettings& edited) {
    if (auto item = weak.lock()) item->applyEditedSettings(edited);
  });
}

void WebPageItem::applyEditedSettings(const WebPageItemSettings& edited) {
  // The icon is redone only when there was no address before, or the address or the name changed;
  // changing only the browser, for example, keeps the current icon.
  const bool changed =
      !webPageAddress_ || webPageAddress_ != edited.address || name() != edited.name;
  webPageAddress_ = edited.address;
  setName(edited.name);
  preferredBrowserBundleIdentifier_ = edited.browserIdentifier;
  invokeAutoType_ = edited.invokeAutoType;
  autoTypeID_ = edited.autoTypeID;
  autoTypeInvocationMethod_ = edited.invocationMethod;
  presentationType_ = edited.presentationType;
  if (changed) {
    setImage(webPageImage());
    updateIconWithForcedReRender(true);
  }
  // Tells the row holding the item, if any, that its items changed.
  if (auto row = tabRow()) row->itemsHaveChangedWithMaintainSelection(false, false);
}
