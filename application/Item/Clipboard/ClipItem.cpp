/*
 * Turns one clip file of the clipboard history into a row item. It can be built fresh or from
 * saved state, and every action rereads the file through cubbyOfContents. That method yields
 * nothing when the manager or path is missing, and actions then stop quietly or show a notice. The
 * icon is deferred: setClipFilePath marks it pending until it is filled in. visibilityWork hands
 * out a drawing closure that fills a shared VisibleIcon, and becameVisible or clipIconIsReady
 * swaps the finished image in. Pasting borrows the system clipboard: lendPayloadToClipboard saves
 * and replaces it, and the saved contents return afterwards.
 */
#include "Item/Clipboard/ClipItem.h"

#include <algorithm>

#include "ClipboardManager/ClipboardManager.h"
#include "ImageManager/ImageManager.h"
#include "Providers/ClipboardHistoryProvider.h"
#include "Providers/CustomProvider.h"
#include "Quorvant/Quorvant.h"
#include "DragAndDrop/DragAndDrop.h"
#include "TabRow/TabRow.h"
#include "common/AppleScript/AppleScript.h"
#include "common/Clipboard/Cubby.h"
#include "maker-common/Threads.h"
#include "platform/AppleScriptRunner.h"
#include "platform/Bundle.h"
#include "platform/Clock.h"
#include "platform/FlatRtfd.h"
#include "platform/Image.h"
#include "platform/ImageView.h"
#include "platform/Paths.h"
#include "platform/RunLoop.h"

namespace {

const std::string kClipName = "Clip";
const std::string kClickToPaste = "Click to Paste";
const std::string kClickToCopy = "Click to Copy";
constexpr double kClipPopUpDelay = 0.1;
constexpr double kPasteRestoreDelay = 0.5;
constexpr double kDismissalWait = 0.1;
// Text cap passed to the cubby when building a pop-up; images are bounded by the next size
// instead.
constexpr std::size_t kPopUpMaximumLength = 4000;
const platform::Size kPopUpMaximumSize{768, 512};
// A bound far beyond any real image, so shared and saved images come out at full size.
const platform::Size kWholeImageSize{99999, 99999};

std::shared_ptr<ClipboardManager> clipboardManager() {
  return quorvant ? quorvant->clipboardManager() : nullptr;
}

// Lets the dismissal of the panel happen before what follows.
void runMainLoopBriefly() {
  auto& loop = platform::RunLoop::main();
  // Runs the main loop for 0.1 s in its current mode.
  loop.runUntil(platform::clock().now() + kDismissalWait, loop.currentMode());
}

void showNotice(const std::string& text, double duration) {
  if (quorvant) quorvant->displayQuorvantNotification(text, duration);
}

using ClipMenuAction = void (ClipItem::*)(const std::shared_ptr<platform::MenuItem>&);

// Builds a menu entry that calls a ClipItem member through a weak reference. If the item is gone,
// or is not a ClipItem, choosing the entry does nothing.
std::shared_ptr<platform::MenuItem> entry(ClipItem& item, const std::string& title, ClipMenuAction action,
                                          bool enabled) {
  std::weak_ptr<Item> weak = item.weak_from_this();
  auto made = platform::MenuItem::make(
      title,
      [weak, action](const std::shared_ptr<platform::MenuItem>& sender) {
        if (auto self = std::dynamic_pointer_cast<ClipItem>(weak.lock())) ((*self).*action)(sender);
      },
      "");
  made->setTarget(weak);
  made->setEnabled(enabled);
  return made;
}

}  // namespace

// ------------------------------------------------------------------ makers

std::shared_ptr<ClipItem> ClipItem::itemWithFrame(platform::Rect frame) {
  return make<ClipItem>([&](ClipItem& item) {
    // With no quorvant object, the item starts with no image.
    if (!item.Item::initWithFrame(frame, quorvant ? quorvant->imageNamed(kUnknownClipboardItemImageName)
                                                  : nullptr,
                                  kClipName))
      return false;
    item.initialize();
    return true;
  });
}

std::shared_ptr<ClipItem> ClipItem::itemWithFrame(platform::Rect frame,
                                                  const platform::PlistDictionary& savedState) {
  return make<ClipItem>([&](ClipItem& item) {
    if (!item.Item::initWithFrame(frame, savedState)) return false;
    item.initialize();
    // A missing key, or a value that is not a string, leaves the item without a clip path.
    if (const auto* value = platform::find(savedState, ClipItemFilePathKey);
        value && value->string())
      item.setClipFilePath(*value->string());
    return true;
  });
}

const ItemClass& ClipItem::itemClass() {
  static const ItemClass record = [] {
    // The pasteboard type and drag key let a dragged item be recognised and rebuilt from its
    // state.
    auto record = itemClassRecord<ClipItem>(kClipItemClassName);
    record.pasteboardType = DragTypeClipItem;
    record.dragContentsKey = DragContentsClipItemKey;
    return record;
  }();
  return record;
}

void ClipItem::initialize() {
  setRemovable(true);
  updateName();
}

platform::PlistDictionary ClipItem::state() const {
  auto state = Item::state();
  // The path is written only when set, so an item with no clip round-trips without the key.
  if (clipFilePath_) state[ClipItemFilePathKey] = platform::PlistValue(*clipFilePath_);
  return state;
}

// ---------------------------------------------------------------- the clip

void ClipItem::setClipFilePath(const std::optional<std::string>& path) {
  if (!path) return;
  clipFilePath_ = path;
  // The kind is judged from the path alone, before the file is read.
  clipType_ = ClipboardManager::clipTypeFromFilePath(*path);
  // Drops any draw already handed out, so becameVisible cannot install an icon made for the
  // previous path.
  visibleIcon_.reset();
  auto manager = clipboardManager();
  std::shared_ptr<platform::Image> icon;
  iconPending_ = false;
  if (clipType_ == kClipTypeText || clipType_ == kClipTypeImage) {
    // A cached icon is used at once and leaves the item not pending.
    icon = manager ? manager->cachedIconForClipFileAtPath(*path) : nullptr;
    if (!icon) {
      // The clip is read only once the item is seen (or its row asked for it
      // ahead); until then its kind's blank stands in.
      iconPending_ = manager != nullptr;
      icon = clipType_ == kClipTypeText ? ClipboardManager::textClippingPage() : blankImageIcon();
    }
  } else {
    // Other kinds get the generic image and are never pending, so visibilityWork never draws them.
    icon = platform::Bundle::main().imageNamed(kUnknownClipboardItemImageName);
  }
  setImage(icon);
  updateName();
}

const std::shared_ptr<platform::Image>& ClipItem::blankImageIcon() {
  static const std::shared_ptr<platform::Image> blank = platform::Image::make({128, 128});
  return blank;
}

void ClipItem::clipIconIsReady(const std::string& path,
                               const std::shared_ptr<platform::Image>& icon) {
  // Ignores icons that arrive late for a path this item no longer holds, or after its icon is
  // already set.
  if (!iconPending_ || !icon || clipFilePath_ != path) return;
  iconPending_ = false;
  visibleIcon_.reset();
  setImage(icon);
}

std::function<void()> ClipItem::visibilityWork() {
  auto manager = clipboardManager();
  // Drawn already, or on its way from the row's request.
  if (!iconPending_ || !clipFilePath_ || !manager || visibleIcon_ ||
      manager->isDrawingIconForClipFileAtPath(*clipFilePath_))
    return {};
  auto work = std::make_shared<VisibleIcon>();
  // Recording the work here makes repeated calls return nothing until becameVisible consumes it.
  visibleIcon_ = work;
  // The closure captures copies of the folder, path and page plus the shared VisibleIcon, never
  // the item itself.
  return [work, folder = manager->clipboardHistoryFolderPath(), path = *clipFilePath_,
          page = ClipboardManager::textClippingPage()] {
    work->icon = ClipboardManager::drawIconForClipFile(folder, path, page);
  };
}

void ClipItem::becameVisible() {
  // The slot is cleared even when drawing has not finished; the item then stays pending, so a
  // later visibilityWork can hand out a fresh draw.
  auto work = std::exchange(visibleIcon_, nullptr);
  if (!work || !work->icon || !iconPending_ || !clipFilePath_) return;
  iconPending_ = false;
  if (auto manager = clipboardManager())
    manager->keepIconForClipFileAtPath(*clipFilePath_, work->icon);
  setImage(work->icon);
}

std::shared_ptr<Cubby> ClipItem::cubbyOfContents() const {
  auto manager = clipboardManager();
  if (!manager || !clipFilePath_) return nullptr;
  return manager->createCubbyFromClipFileAtPath(*clipFilePath_);
}

std::int32_t ClipItem::defaultClipAction() const {
  auto row = tabRow();
  auto provider = row ? std::dynamic_pointer_cast<ClipboardHistoryProvider>(row->provider())
                      : nullptr;
  // Any row other than the clipboard history gives 0, so the item copies.
  return provider ? provider->defaultClipAction() : 0;
}

void ClipItem::updateName() {
  // 1 names the item for pasting; every other value names it for copying.
  setName(defaultClipAction() == 1 ? kClickToPaste : kClickToCopy);
}

// ------------------------------------------------------ invoking and menus

void ClipItem::invoke() {
  if (defaultClipAction() == 1)
    pasteSelected(nullptr);
  else
    copySelected(nullptr);
}

bool ClipItem::performPasteboardCopy() {
  // Reports success even when the clip could not be read and nothing was copied.
  copySelected(nullptr);
  return true;
}

void ClipItem::copySelected(const std::shared_ptr<platform::MenuItem>&) {
  auto cubby = cubbyOfContents();
  auto manager = clipboardManager();
  // A clip that can no longer be read leaves the clipboard as it was.
  if (!cubby || !manager) return;
  cubby->copyToClipboard();
  // The clipboard is written first and the manager synchronised after, so it sees the new
  // contents.
  manager->synchronizeWithClipboard();
  showNotice("Copied to System Clipboard", 0.66);
}

std::shared_ptr<ClipboardManager> ClipItem::lendPayloadToClipboard() {
  // The panel is dismissed and the loop run briefly before the clipboard changes, so the paste
  // lands in the front application. Saving comes before suppression and copying, so the user's
  // contents are kept and the borrowed clip is not captured into history.
  if (quorvant) quorvant->dismissQuorvant();
  runMainLoopBriefly();
  auto cubby = cubbyOfContents();
  auto manager = clipboardManager();
  if (!cubby || !manager) return nullptr;
  manager->saveClipboardContents();
  manager->suppressClipboardHistoryCapture();
  cubby->copyToClipboard();
  return manager;
}

void ClipItem::pasteSelected(const std::shared_ptr<platform::MenuItem>&) {
  // Held until the paste is done, whatever the row does meanwhile.
  auto self = shared_from_this();
  auto manager = lendPayloadToClipboard();
  if (!manager) return;
  // The paste is issued while the clip sits on the clipboard; the user's contents come back 0.5 s
  // later.
  if (quorvant) quorvant->invokePasteCommand();
  // The user's clipboard comes back once the application has taken the paste.
  std::weak_ptr<ClipboardManager> weakManager = manager;
  executeBlockOnMainThread(
      [weakManager] {
        if (auto held = weakManager.lock()) {
          held->restoreClipboardContents();
          held->permitClipboardHistoryCapture();
        }
      },
      kPasteRestoreDelay);
}

void ClipItem::shareSelected(const std::shared_ptr<platform::MenuItem>&) {
  auto cubby = cubbyOfContents();
  if (!cubby || !quorvant) return;
  if (clipType_ == kClipTypeText) {
    // Text is mailed with a 999999-character cap; kinds other than text and image are not shared.
    if (auto text = cubby->textContentsWithMaximumLength(999999))
      quorvant->shareTextViaEmail(text->string());
  } else if (clipType_ == kClipTypeImage) {
    quorvant->shareImageViaEmail(
        cubby->popUpViewImageWithMaximumSize(kWholeImageSize, 0, platform::Color::white()));
  }
}

void ClipItem::documentSelected(const std::shared_ptr<platform::MenuItem>&) {
  // The panel is dismissed and the script makes a new document. The paste follows 0.5 s later and
  // is skipped if the item has gone by then.
  if (quorvant) quorvant->dismissQuorvant();
  platform::AppleScriptRunner script(
      "tell application \"TextEdit\"\r  activate\r  make new document at the beginning of "
      "documents\rend tell\r");
  (void)script.execute();
  std::weak_ptr<Item> weak = weak_from_this();
  executeBlockOnMainThread(
      [weak] {
        if (auto self = std::dynamic_pointer_cast<ClipItem>(weak.lock())) self->pasteSelected(nullptr);
      },
      kPasteRestoreDelay);
}

void ClipItem::previewSelected(const std::shared_ptr<platform::MenuItem>&) {
  // Holding the item keeps it alive while the script runs.
  auto self = shared_from_this();
  auto manager = lendPayloadToClipboard();
  if (!manager) return;
  AppleScript script;
  for (const char* line :
       {"tell application \"Preview\"", "   activate", "end tell",
        "tell application \"System Events\"", "   tell process \"Preview\"",
        "      tell menu bar 1", "         tell menu bar item \"File\"",
        "            tell menu \"File\"", "               click menu item \"New from Clipboard\"",
        "            end tell", "         end tell", "      end tell", "   end tell", "end tell",
        "tell application \"Preview\"", "   activate", "end tell"})
    script.addLine("%@", std::string(line));
  (void)script.execute();
  // Capture and the user's clipboard come back as soon as the script returns, with no delay as in
  // pasteSelected.
  manager->permitClipboardHistoryCapture();
  manager->restoreClipboardContents();
}

void ClipItem::saveToClipboardSelected(const std::shared_ptr<platform::MenuItem>&) {
  auto cubby = cubbyOfContents();
  const ItemClass* clipboardClass = itemClassNamed("ClipboardItem");
  if (!quorvant || !cubby || !clipboardClass || !clipboardClass->itemWithCubby) return;
  // The custom row with strictly the most named clipboards; the first on ties.
  std::shared_ptr<CustomProvider> best;
  // Starting at -1 lets a custom row with no clipboards still win. Counts of 2, 3 and 3 pick the
  // second row, since only a strictly larger count replaces the best.
  long bestCount = -1;
  for (const auto& row : quorvant->tabRows()) {
    auto provider = row ? std::dynamic_pointer_cast<CustomProvider>(row->provider()) : nullptr;
    if (!provider || !provider->isCustomProvider()) continue;
    const auto& items = provider->customItems();
    const long count = std::count_if(items.begin(), items.end(), [](const auto& item) {
      return item && item->type() == kItemTypeClipboard;
    });
    if (count > bestCount) {
      best = provider;
      bestCount = count;
    }
  }
  if (!best) {
    // With no custom row at all, a new row is added one place after this item's row and given a
    // fresh custom provider.
    auto row = quorvant->addTabRowRelativeToTabRow(tabRow(), 1);
    if (!row) {
      showNotice("Unable to create New Custom Items Tab Row for new Clipboard", 2.0);
      return;
    }
    best = CustomProvider::make();
    row->setProvider(best);
  }
  // Nothing is added when the clipboard class cannot build an item from this clip.
  if (auto clipboard = clipboardClass->itemWithCubby(cubby)) best->addCustomItem(clipboard);
}

void ClipItem::saveToDesktopSelected(const std::shared_ptr<platform::MenuItem>&) {
  if (!quorvant) return;
  auto cubby = cubbyOfContents();
  const std::string unable = "Unable to save Clipping to Desktop";
  // Only text and image clips can be saved; anything else, or an unreadable clip, shows the
  // notice.
  if (!cubby || (clipType_ != kClipTypeText && clipType_ != kClipTypeImage)) {
    showNotice(unable, 2.0);
    return;
  }
  if (clipType_ == kClipTypeImage) {
    auto image =
        cubby->popUpViewImageWithMaximumSize(kWholeImageSize, 0, platform::Color::white());
    if (!image) {
      showNotice(unable, 2.0);
      return;
    }
    const std::string path = quorvant->desktopPathWithName("Image Clipping", "png");
    // The save is bracketed as user interaction.
    quorvant->beginUserInteraction();
    ImageManager::saveImage(image, path);
    quorvant->endUserInteraction();
    return;
  }
  // Rich text goes to an RTF file as RTF; plain text to a text file.
  const auto& data = cubby->data();
  if (!data) {
    showNotice(unable, 2.0);
    return;
  }
  std::string contents(data->begin(), data->end());
  std::string extension = "rtf";
  // An RTFD clip keeps only its flattened text entry, so attachments are not written; without that
  // entry the save stops with the notice.
  if (cubby->isRTFD()) {
    std::optional<std::string> rtf;
    if (auto entries = platform::flatRTFDEntries(contents))
      for (const auto& [name, bytes] : *entries)
        if (name == platform::kFlatRTFDTextEntryName) rtf = bytes;
    if (!rtf) {
      showNotice(unable, 2.0);
      return;
    }
    contents = *rtf;
  } else if (!cubby->isRTF()) {
    extension = "txt";
    // If decoding fails, the raw bytes are written as they are.
    if (auto text = decodedPlainText(*cubby->type(), *data)) contents = *text;
  }
  const std::string path = quorvant->desktopPathWithName("Text Clipping", extension);
  (void)platform::writeFileAtomically(path, contents.data(), contents.size());
}

void ClipItem::removeSelected(const std::shared_ptr<platform::MenuItem>&) {
  if (auto row = tabRow()) row->removeItemFromTabRow(shared_from_this(), true);
}

std::vector<std::shared_ptr<platform::MenuItem>> ClipItem::configureMenuItems() {
  const bool textOrImage = clipType_ == kClipTypeText || clipType_ == kClipTypeImage;
  std::vector<std::shared_ptr<platform::MenuItem>> entries;
  // The menu offers the opposite of the default action, since invoking already does the default.
  // With 1, invoke pastes and the first entry copies.
  if (defaultClipAction() == 1)
    entries.push_back(entry(*this, "Copy to System Clipboard", &ClipItem::copySelected, true));
  else
    entries.push_back(entry(*this, "Paste into Current App", &ClipItem::pasteSelected, true));
  entries.push_back(platform::MenuItem::separatorItem());
  // These entries stay listed but disabled for kinds other than text and image.
  entries.push_back(entry(*this, "Share via Email...", &ClipItem::shareSelected, textOrImage));
  entries.push_back(entry(*this, "Add to New Document...", &ClipItem::documentSelected, textOrImage));
  if (clipType_ == kClipTypeImage)
    entries.push_back(entry(*this, "Show in Preview...", &ClipItem::previewSelected, true));
  entries.push_back(platform::MenuItem::separatorItem());
  entries.push_back(
      entry(*this, "Save to New Clipboard...", &ClipItem::saveToClipboardSelected, textOrImage));
  entries.push_back(
      entry(*this, "Save to Desktop...", &ClipItem::saveToDesktopSelected, textOrImage));
  entries.push_back(platform::MenuItem::separatorItem());
  entries.push_back(entry(*this, "Remove from History...", &ClipItem::removeSelected, true));
  return entries;
}

// ------------------------------------------------------- preview and drags

bool ClipItem::shouldDisplayPopUpViewWithDelay(double& delay) const {
  delay = kClipPopUpDelay;
  return true;
}

std::shared_ptr<platform::View> ClipItem::generatePopUpView() {
  // Pop-ups exist only for text and image clips, capped at 768×512 and 4000 characters.
  if (clipType_ != kClipTypeText && clipType_ != kClipTypeImage) return nullptr;
  auto cubby = cubbyOfContents();
  if (!cubby) return nullptr;
  auto image = cubby->popUpViewImageWithMaximumSize(kPopUpMaximumSize, kPopUpMaximumLength,
                                                    platform::Color::white());
  if (!image) return nullptr;
  return std::make_shared<platform::ImageView>(image);
}

std::vector<std::string> ClipItem::writableTypesForPasteboard() const {
  // The item's own drag type always comes first; the clip's own type follows only when the cubby
  // reports one.
  std::vector<std::string> types{DragTypeClipItem};
  if (auto cubby = cubbyOfContents(); cubby && cubby->type()) types.push_back(*cubby->type());
  return types;
}

std::optional<platform::PlistValue> ClipItem::pasteboardPropertyListForType(
    const std::string& type) const {
  // The item's own type carries its state, so a drop can rebuild it through the state-taking
  // itemWithFrame.
  if (type == DragTypeClipItem) return platform::PlistValue(state());
  auto cubby = cubbyOfContents();
  if (!cubby) return std::nullopt;
  return cubby->pasteboardPropertyListForType(type);
}
