#pragma once
// A row of the recorded clipboard history: one clip item per clip file,
// newest first, of the kinds and at most the count the row's options say. A
// client of the clipboard manager, which tells it when clips come and go;
// its configure menu chooses kinds, count and what a click does, removes
// clips in bulk and exempts the front application. Main thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ClipboardManager/ClipboardManager.h"
#include "TabRowProvider/TabRowProvider.h"

inline const std::string kClipboardHistoryProviderName = "Clipboard History";
inline const std::string kClipboardHistoryProviderClassName = "ClipboardHistoryProvider";
// State keys.
inline const std::string kClipboardTypesKey = "ClipboardTypes";
inline const std::string kMaximumItemsKey = "MaximumItems";
inline const std::string kDefaultClipActionKey = "DefaultClipAction";
inline const std::string kClipboardHistoryExemptApplicationsKey = "Exempt Applications";
// The entries of menus shown as headings.
inline constexpr long kClipboardHistoryHeadingTag = 94688;

class ClipboardHistoryProvider : public TabRowProvider,
                                 public ClipboardManagerClient,
                                 public platform::MenuItemTarget {
 public:
  ClipboardHistoryProvider() = default;
  ~ClipboardHistoryProvider() override;
  // Made and registered with the clipboard manager.
  static std::shared_ptr<ClipboardHistoryProvider> make();
  static std::shared_ptr<TabRowProviderInformation> information();
  // The choices of the maximum count, in menu order; the second is the default.
  static const std::vector<std::int64_t>& maximumItemChoices();

  // --- the provider contract
  std::string name() const override { return kClipboardHistoryProviderName; }
  std::uint64_t numberOfItems() const override;
  bool haveItemsChanged() override { return itemsHaveChanged_; }
  void createItemsWithSize(platform::Size size) override;
  // A clip placed near the view has its icon drawn aside.
  void setItem(const std::shared_ptr<Item>& item, platform::Rect viewFrame,
               bool withAnimate) override;
  void assignTabRowToAllItems() override;
  bool removeItemFromTabRow(const std::shared_ptr<Item>& item, bool withConfirmation) override;
  MenuItems menuItemsForConfigure() override;
  void restoreState(const platform::PlistDictionary& state) override;
  platform::PlistDictionary state() const override;
  void prepareForDeallocation() override;

  // --- ClipboardManagerClient
  std::int64_t theoreticalMaximumItemsNeededInClipboardHistory() override;
  bool clipboardCubbyShouldBeRecordedInClipboardHistory(
      const std::shared_ptr<Cubby>& cubby) override;
  void clipboardDidChangeWithTypesAdded(std::int32_t types) override;
  void clipboardHistoryChangedWithTypeRemoved(std::int32_t types) override;
  void clipIconIsReady(const std::string& path,
                       const std::shared_ptr<platform::Image>& icon) override;
  // A row that has not made its items makes them while the panel is away.
  void setTabRow(const std::shared_ptr<TabRow>& row) override;

  // --- own operations
  std::int32_t defaultClipAction() const { return defaultClipAction_; }
  void setDefaultClipAction(std::int32_t action) { defaultClipAction_ = action; }
  std::int32_t clipboardTypes() const { return clipboardTypes_; }
  void setClipboardTypes(std::int32_t types) { clipboardTypes_ = types; }
  std::int64_t maximumNumberOfItems() const { return maximumNumberOfItems_; }
  void setMaximumNumberOfItems(std::int64_t count) { maximumNumberOfItems_ = count; }
  const std::vector<std::string>& pathsToClipFiles() const { return pathsToClipFiles_; }
  void setPathsToClipFiles(std::vector<std::string> paths) { pathsToClipFiles_ = std::move(paths); }
  const std::vector<std::string>& exemptApplications() const { return exemptApplications_; }
  void setExemptApplications(std::vector<std::string> ids) { exemptApplications_ = std::move(ids); }
  bool itemsHaveChanged() const { return itemsHaveChanged_; }
  void setItemsHaveChanged(bool flag) { itemsHaveChanged_ = flag; }
  void updateItems();
  void updateItemNames();
  void updateInstructionalMessage() const;
  // The front application's bundle identifier, else its bundle path; empty
  // when none is known.
  std::string identifierForFrontApplication() const;
  bool areClippingsPermittedWithinCurrentFrontApplication() const;

  // --- menu actions
  void textSelected(const std::shared_ptr<platform::MenuItem>& sender);
  void imagesSelected(const std::shared_ptr<platform::MenuItem>& sender);
  void otherSelected(const std::shared_ptr<platform::MenuItem>& sender);
  void numberOfClippingsSelected(const std::shared_ptr<platform::MenuItem>& sender);
  void pasteClippingSelected(const std::shared_ptr<platform::MenuItem>& sender);
  void copyClippingSelected(const std::shared_ptr<platform::MenuItem>& sender);
  void removeTextSelected(const std::shared_ptr<platform::MenuItem>& sender);
  void removeImagesSelected(const std::shared_ptr<platform::MenuItem>& sender);
  void removeAllSelected(const std::shared_ptr<platform::MenuItem>& sender);
  void excludeClippingsWithinCurrentFrontApplication();
  void includeClippingsWithinCurrentFrontApplication();
  void dummy(const std::shared_ptr<platform::MenuItem>&) {}
  void ignoreClipsSelected() {}

 private:
  // The list from the manager, and the icons of the first clips drawn ahead.
  void takePathsToClipFiles();
  void toggleType(std::int32_t bit);
  std::shared_ptr<ClipboardManager> manager() const;
  bool itemsHaveChanged_ = false;
  std::int32_t clipboardTypes_ = kClipTypeText | kClipTypeImage;
  std::int64_t maximumNumberOfItems_ = 25;
  std::vector<std::string> pathsToClipFiles_;
  std::vector<std::string> exemptApplications_;
  std::int32_t defaultClipAction_ = 0;
  std::weak_ptr<ClipboardManager> registeredWith_;
  bool iconPreparationScheduled_ = false;
};

// Adds the class to the provider catalogue (once).
void registerClipboardHistoryProvider();
