/*
 * Runs a folder contents row tied to the capture tool's folder. make points it at the default
 * autosave folder when that folder exists. Otherwise the base class's helpers get a message, and
 * an entry whose action runs an open panel; the first folder chosen there becomes the row's
 * folder. The static queries forward to SnagItCapturesTabRowProviderInformation, so the provider
 * and the descriptor share one default path.
 */
#include "Providers/SnagItCapturesProvider.h"


#include "DecorationManager/DecorationManager.h"
#include "Providers/DropboxContentsProvider.h"
#include "Providers/SnagItCapturesTabRowProviderInformation.h"
#include "Quorvant/Quorvant.h"
#include "platform/FileURL.h"

std::shared_ptr<SnagItCapturesProvider> SnagItCapturesProvider::make() {
  auto provider = std::make_shared<SnagItCapturesProvider>();
  if (snagItCapturesFolderExistsAtDefaultLocation())
    provider->setFolderPath(snagItCapturesDefaultFolderPath(), false);
  return provider;
}

std::shared_ptr<TabRowProviderInformation> SnagItCapturesProvider::information() {
  return std::make_shared<SnagItCapturesTabRowProviderInformation>(
      kSnagItCapturesProviderName, kSnagItCapturesProviderClassName);
}

bool SnagItCapturesProvider::snagItCapturesFolderExistsAtDefaultLocation() {
  return SnagItCapturesTabRowProviderInformation::snagItCapturesFolderExistsAtDefaultLocation();
}

std::string SnagItCapturesProvider::snagItCapturesDefaultFolderPath() {
  return SnagItCapturesTabRowProviderInformation::snagItCapturesDefaultFolderPath();
}

std::uint64_t SnagItCapturesProvider::numberOfItems() const {
  return numberOfItemsOrAskForFolder(
      "Quorvant cannot locate your Snagit Captures folder.\rPress the + button at left to "
      "specify the folder.");
}

void SnagItCapturesProvider::createItemsWithSize(platform::Size size) {
  createItemsLedByFolder(
      size, "Specify Snagit Captures Folder...",
      [](FolderContentsProvider& provider) {
        // The static_cast assumes the provider handed back is this SnagItCapturesProvider.
        static_cast<SnagItCapturesProvider&>(provider).specifyCapturesFolderPressed(nullptr);
      },
      "Snagit Captures", [](Item& item) {
        // Labelled at every build, whatever the folder is called.
        if (auto decorations = quorvant ? quorvant->decorationManager() : nullptr)
          decorations->setLabelForItem(std::string("Snagit Captures"), item);
      });
}

void SnagItCapturesProvider::removeItemConfigureEntries(const std::shared_ptr<Item>& item,
                                                        MenuItems& existingItems) {
  // Only the folder item loses an entry; every other item keeps all of its entries.
  if (isFolderItem(item)) removeShowContainedItemsEntry(existingItems);
}

void SnagItCapturesProvider::specifyCapturesFolderPressed(const std::shared_ptr<void>&) {
  if (!quorvant) return;
  // A cancelled panel or an empty choice leaves the folder unchanged. Only the first chosen URL is
  // used, and a URL without a path is ignored.
  const auto chosen = quorvant->runOpenPanelWithAllowFiles(false, true, std::nullopt, std::nullopt);
  if (!chosen || chosen->empty()) return;
  // Passes true here, unlike make, so the row reloads for the new folder.
  if (auto path = platform::pathOfFileURL(chosen->front())) setFolderPath(*path, true);
}

void registerSnagItCapturesProvider() {
  // Returns early when any class of this name is already registered, whatever its factory.
  if (tabRowProviderClassNamed(kSnagItCapturesProviderClassName)) return;
  registerTabRowProviderClass({kSnagItCapturesProviderClassName,
                               [] { return SnagItCapturesProvider::make(); },
                               &SnagItCapturesProvider::information});
}
