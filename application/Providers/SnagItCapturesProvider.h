#pragma once
// The screen capture tool's folder row: by default its autosave folder, the
// folder itself first (labelled "Snagit Captures"), then its top level.
#include <memory>
#include <string>

#include "Providers/FolderContentsProvider.h"

inline const std::string kSnagItCapturesProviderName = "Snagit Captures";
inline const std::string kSnagItCapturesProviderClassName = "SnagItCapturesProvider";

class SnagItCapturesProvider : public FolderContentsProvider {
 public:
  SnagItCapturesProvider() = default;
  // Shows the default capture folder when it exists, without a row refresh.
  static std::shared_ptr<SnagItCapturesProvider> make();
  static std::shared_ptr<TabRowProviderInformation> information();
  static bool snagItCapturesFolderExistsAtDefaultLocation();
  static std::string snagItCapturesDefaultFolderPath();

  std::string name() const override { return kSnagItCapturesProviderName; }
  std::uint64_t numberOfItems() const override;
  void createItemsWithSize(platform::Size size) override;
  bool shouldAddOpenFolderInFinderButton() const override { return false; }
  // The folder item (the row's first) loses its entry for showing its
  // contents in a new row: the row already shows them.
  void removeItemConfigureEntries(const std::shared_ptr<Item>& item,
                                  MenuItems& existingItems) override;

  void specifyCapturesFolderPressed(const std::shared_ptr<void>& sender);
};

// Registers "SnagItCapturesProvider" (once; a stand-in registered first stays).
void registerSnagItCapturesProvider();
