// The rows of a first start, when the panel state file holds none.
#include "DropboxManager/DropboxManager.h"
#include "HostView/HostView.h"
#include "Quorvant/Quorvant.h"
#include "Quorvant/SystemFolderKind.h"
#include "TabRow/TabRow.h"
#include "TabRowProvider/TabRowProvider.h"

namespace {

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

  // 2. The custom row of example items; naming it "Example Custom Items" and
  // adding the items takes the custom provider's own operations, which come
  // with that class.
  make("CustomProvider");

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
