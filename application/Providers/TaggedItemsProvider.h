#pragma once
// A row of the files that carry any of the chosen Finder tags (labels before
// 10.9), kept live: the chosen tags are searched for over the home folder
// and the row follows tagging done elsewhere while the program runs. The
// first item is the button that opens the tag menu. The chosen tags are the
// provider's saved state.
#include <memory>
#include <string>
#include <vector>

#include "Item/ButtonItem.h"
#include "TabRowProvider/TabRowProvider.h"
#include "TagManager/Tag.h"
#include "platform/Menu.h"
#include "platform/TagQuery.h"

inline const std::string TaggedItemsProviderName = "Tagged Items";
inline const std::string LabeledItemsProviderName = "Labeled Items";
inline const std::string kTaggedItemsProviderClassName = "TaggedItemsProvider";
inline const std::string TagStatesKey = "TagStates";
inline const std::string kTagSelectorButtonImageName = "TagSelectorButton";
// The Tag Selector's name for the entry that takes every chosen tag away.
inline const std::string kNoneTagName = "None";

// One search result.
class TaggedItem {
 public:
  std::string name;
  std::string filePath;
};

class TaggedItemsProvider : public TabRowProvider, public platform::MenuItemTarget {
 public:
  TaggedItemsProvider();
  ~TaggedItemsProvider() override;
  static std::shared_ptr<TaggedItemsProvider> make();
  static std::shared_ptr<TabRowProviderInformation> information();
  // "Tagged Items" on 10.9 and later, else "Labeled Items".
  static std::string className();

  // --- the provider contract
  std::string name() const override;
  bool wantsInvocationTabEvent() const override { return true; }
  void restoreState(const platform::PlistDictionary& state) override;
  platform::PlistDictionary state() const override;
  std::uint64_t numberOfItems() const override;
  void createItemsWithSize(platform::Size size) override;

  // The chosen tags' names in their order, joined by " CONJUNCTION ".
  std::string nameWithConjunction(const std::string& conjunction) const;
  void updateInstructionalMessage() const;

  // --- the tag selector
  void tagButtonPressed(const std::shared_ptr<void>& sender);
  void receiveTags(const TagList& tags);
  // The Tag Selector menu for these tags, as receiveTags shows it.
  std::shared_ptr<platform::Menu> tagSelectorMenu(const TagList& tags);
  void tagSelected(const std::shared_ptr<platform::MenuItem>& menuItem);
  void aboutSelected(const std::shared_ptr<platform::MenuItem>& menuItem);

  // --- the search
  void initiateSearchForTaggedItems();
  void cancelSearchForTaggedItems();
  void initalSearchForTaggedItemsComplete();
  void searchForTaggedItemsUpdateAvailable();
  void searchForTaggedItemsHasChanged();

  const std::vector<TaggedItem>& taggedItems() const { return taggedItems_; }
  const TagList& tagsToFilterBy() const { return tagsToFilterBy_; }
  platform::LiveTagQuery* searchForTaggedItems() const { return searchForTaggedItems_.get(); }
  const std::string& subjectName() const { return subjectName_; }
  const std::string& pastParticiple() const { return pastParticiple_; }
  std::shared_ptr<ButtonItem> tagSelectorButton() const { return tagSelectorButton_; }

 private:
  std::shared_ptr<TaggedItemsProvider> self();

  std::vector<TaggedItem> taggedItems_;
  TagList tagsToFilterBy_;
  std::unique_ptr<platform::LiveTagQuery> searchForTaggedItems_;
  std::string subjectName_;
  std::string pastParticiple_;
  std::shared_ptr<ButtonItem> tagSelectorButton_;
};

void registerTaggedItemsProvider();
