// The rows of a first start, when the panel state file holds none.

#include "DropboxManager/DropboxManager.h"
#include "HostView/HostView.h"
#include "Item/Item.h"
#include "Item/Custom/MetaFolderItem.h"
#include "Item/Custom/ScreenShotItem.h"
#include "Item/Custom/WebPageItem.h"
#include "Providers/CustomProvider.h"
#include "Quorvant/Quorvant.h"
#include "Services/SystemFolderKind.h"
#include "TabRow/TabRow.h"
#include "TabRowProvider/TabRowProvider.h"
#include "common/Clipboard/Cubby.h"
#include "platform/Bundle.h"
#include "platform/FileManager.h"

namespace {

const std::string kExampleCustomItemsName = "Example Custom Items";
const std::string kQuorvantSettingsPanePath =
    "/Library/PreferencePanes/QuorvantPrefrences.prefPane";
const platform::Rect kExampleItemFrame{0, 0, 32, 32};

struct ExampleWebPage {
  const char* address;
  const char* name;
};
const ExampleWebPage kExampleWebPages[] = {
    {"https://www.velmora.com/quorvant/Quorvant.html", "Intro to Quorvant"},
    {"https://www.velmora.com/quorvant/QuickStart.html", "Quorvant QuickStart Guide"},
    {"https://www.velmora.com/quorvant/releases/", "Latest Quorvant Features"},
    {"https://www.velmora.com/quorvant/CustomItemsTabRow.html",
     "About this \"Custom Items\" Tab Row"},
};
const ExampleWebPage kExampleMetaFolderPage = {"https://www.velmora.com/quorvant/metafolders/",
                                               "About Meta-Folders..."};

// The example folders: all applications, Documents, Desktop, Downloads.
const unsigned kExampleFolderKinds[] = {kAllApplicationsDirectory, kDocumentDirectory,
                                        kDesktopDirectory, kDownloadsDirectory};

// Adds the example items whose classes this build has; a separator only
// follows an item, so missing kinds leave no doubled separators.
class ExampleItems {
 public:
  explicit ExampleItems(CustomProvider& provider) : provider_(provider) {}

  void add(const std::shared_ptr<Item>& item, const std::optional<std::string>& name) {
    if (!item) return;
    if (name) item->setName(name);
    item->setRemovable(true);
    item->setArrangeable(true);
    if (provider_.addCustomItem(item)) addedSinceSeparator_ = true;
  }
  void separator() {
    if (!addedSinceSeparator_) return;
    const ItemClass* record = itemClassNamed("SeparatorItem");
    if (!record) return;
    auto item = record->initWithFrame ? record->initWithFrame(kExampleItemFrame)
                                      : record->initWithFrameSavedState(kExampleItemFrame, {});
    if (!item) return;
    item->setName("Visual Separator");
    if (provider_.addCustomItem(item)) addedSinceSeparator_ = false;
  }

 private:
  CustomProvider& provider_;
  bool addedSinceSeparator_ = false;
};

// The example named clipboard, holding the bundle's example rich text.
void addExampleClipboard(CustomProvider& provider) {
  const ItemClass* clipboard = itemClassNamed("ClipboardItem");
  if (!clipboard || !clipboard->itemWithCubby) return;
  const std::string rtfd =
      platform::Bundle::main().resourceData("ExampleClipboardText", "rtfd").value_or(std::string());
  auto cubby = Cubby::initWithType(kCubbyTypeFlatRTFD, platform::PlistData(rtfd.begin(), rtfd.end()));
  auto item = clipboard->itemWithCubby(cubby);
  if (!item) return;
  item->setName("Example Clipboard (Click to Copy)");
  provider.addCustomItem(item);
}

// Four screen shot items saving to the clipboard and a folder on the
// Desktop, which is recorded here but not made.
void addExampleScreenShots(ExampleItems& examples) {
  const ItemClass* record = itemClassNamed("ScreenShotItem");
  if (!record || !record->initWithFrame) return;
  auto desktop = quorvant ? quorvant->filePathForSystemFolderWithID(kDesktopDirectory)
                          : std::nullopt;
  const std::pair<std::int32_t, const char*> shots[] = {
      {kScreenShotMethodSelection, "Selection Screen Shot"},
      {kScreenShotMethodSelectedWindow, "Window Screen Shot"},
      {kScreenShotMethodScreenDelayed, "Delayed Full-Screen Screen Shot"},
      {kScreenShotMethodAskMe, "\"Ask Me\" Screen Shot"},
  };
  for (const auto& [method, name] : shots) {
    auto item = std::dynamic_pointer_cast<ScreenShotItem>(record->initWithFrame(kExampleItemFrame));
    if (!item) continue;
    auto configuration = ScreenShotConfiguration::configuration();
    configuration->setMethod(method);
    configuration->setDestinations(kScreenShotDestinationClipboard | kScreenShotDestinationFolder);
    configuration->setBaseFileName(name);
    if (desktop) configuration->setFolderPath(platform::format("%@/Quorvant Screen Shots", *desktop));
    item->setConfiguration(configuration);
    examples.add(item, configuration->baseFileName());
  }
}

void addExampleCustomItems(CustomProvider& provider) {
  ExampleItems examples(provider);
  if (const ItemClass* webPage = itemClassNamed("WebPageItem");
      webPage && webPage->itemWithWebAddress)
    for (const auto& page : kExampleWebPages) {
      // No auto-type identifier: an empty one would name no item anyway.
      auto item = std::dynamic_pointer_cast<WebPageItem>(webPage->itemWithWebAddress(page.address));
      if (item) item->setAutoTypeInvocationMethod(1);
      examples.add(item, std::string(page.name));
    }
  // The desktop may keep the bundle without the disk having it.
  if (const ItemClass* pane = itemClassNamed("PreferencePaneItem");
      pane && pane->itemWithPanePath && platform::fileExistsAtPath(kQuorvantSettingsPanePath))
    examples.add(pane->itemWithPanePath(kQuorvantSettingsPanePath),
                 std::string("Quorvant Settings"));
  examples.separator();
  for (unsigned kind : kExampleFolderKinds) {
    // A folder whose path cannot be determined gives no item.
    auto path = quorvant ? quorvant->filePathForSystemFolderWithID(kind) : std::nullopt;
    if (!path) continue;
    auto item = quorvant->createFileSystemItemWithFrame(
        kExampleItemFrame, Quorvant::fileNameFromFullPath(*path, false), *path);
    if (item) item->setTrashable(true);
    examples.add(item, std::nullopt);
  }
  examples.separator();
  if (const ItemClass* metaFolder = itemClassNamed("MetaFolderItem");
      metaFolder && metaFolder->initWithFrame)
    if (auto item = std::dynamic_pointer_cast<MetaFolderItem>(
            metaFolder->initWithFrame(kExampleItemFrame))) {
      // Its web page element comes once web page items exist.
      item->addWebPage(kExampleMetaFolderPage.address, kExampleMetaFolderPage.name);
      examples.add(item, std::string("Example Meta-Folder"));
    }
  examples.separator();
  addExampleScreenShots(examples);
  examples.separator();
  addExampleClipboard(provider);
}

// More rows than this fit: the Dock's items get a row of their own.
constexpr std::int64_t kRowsFittingWithoutDockRow = 6;
// Fewer top-level entries make the cloud storage folder not worth a row.
constexpr long kMinimumEntriesForCloudStorageRow = 5;
constexpr std::size_t kDesktopEntriesAlwaysShown = 10;

bool cloudStorageFolderWantsARow() {
  auto manager = quorvant ? quorvant->manager<DropboxManager>() : nullptr;
  return manager && manager->isDropboxRunning() && manager->dropboxFolderPath() &&
         manager->numberOfItemsInDropboxFolder() >= kMinimumEntriesForCloudStorageRow;
}

std::size_t entriesOfSystemFolder(unsigned kind) {
  return quorvant ? quorvant->contentsForSystemFolderWithID(kind).size() : 0;
}

}  // namespace

unsigned defaultFolderKindForDesktopCount(std::size_t desktopCount, std::size_t documentsCount) {
  return desktopCount >= kDesktopEntriesAlwaysShown || desktopCount > documentsCount
             ? kDesktopDirectory
             : kDocumentDirectory;
}

void HostView::createDefaultTabRows() {
  // 1. Asked while no row exists yet.
  const std::int64_t maximumRows = calculateMaximumTabRowsSupportedByMainScreen();
  // Each row goes on top of those made before it; a class this build lacks
  // gives no row.
  auto make = [this](const std::string& className) -> std::shared_ptr<TabRowProvider> {
    auto provider = createTabRowProviderOfClassName(className);
    if (provider) createTabRowAtIndex(0, provider, false);
    return provider;
  };

  // 2. The custom row of example items.
  if (auto custom = std::dynamic_pointer_cast<CustomProvider>(make("CustomProvider"))) {
    custom->setName(kExampleCustomItemsName);
    addExampleCustomItems(*custom);
  }

  // 3. The folder row: the cloud storage folder when its client runs and it
  // holds enough, else the Desktop or the Documents folder.
  if (!(cloudStorageFolderWantsARow() && make("DropboxContentsProvider"))) {
    if (auto folder = make("FolderContentsProvider"))
      folder->useSystemFolder(defaultFolderKindForDesktopCount(
          entriesOfSystemFolder(kDesktopDirectory), entriesOfSystemFolder(kDocumentDirectory)));
  }

  make("RecentDocumentsProvider");
  make("RecentApplicationsProvider");
  if (maximumRows > kRowsFittingWithoutDockRow) make("DockItemsProvider");
  if (make("ActiveApplicationsProvider")) {
    auto top = tabRows_.front();
    top->setIsDefaultCommandTabRow(true);
    top->setIsDefaultOptionTabRow(true);
  }

  // Without any provider class the panel still has its one row.
  if (tabRows_.empty()) {
    auto row = createTabRowAtIndex(0, nullptr, false);
    row->setIsDefaultCommandTabRow(true);
    row->setIsDefaultOptionTabRow(true);
  }
}
