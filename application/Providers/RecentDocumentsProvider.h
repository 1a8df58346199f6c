/*
 * Declares the documents provider, which hears the document manager's changes through
 * RecentDocumentsHaveChangedReceiver. It keeps one cached RecentDocumentList, replaced whole by
 * updateRecentDocuments.
 */
#pragma once
// The row of recently opened documents, as the document manager keeps them.
#include <memory>
#include <string>

#include "DocumentManager/DocumentManager.h"
#include "TabRowProvider/TabRowProvider.h"
#include "maker-common/Notifications.h"

inline const std::string kRecentDocumentsProviderName = "Recent Documents";

class RecentDocumentsProvider : public TabRowProvider,
                                public NotificationReceiver,
                                public RecentDocumentsHaveChangedReceiver<RecentDocumentList> {
 public:
  static std::shared_ptr<RecentDocumentsProvider> make();
  static std::shared_ptr<TabRowProviderInformation> information();

  // A successful move takes the manager's list again at once.
  bool moveItem(const std::shared_ptr<Item>& item, const std::string& toFolderAtPath) override;
  std::string name() const override { return kRecentDocumentsProviderName; }
  // Counts the cached records, including those whose file is gone and that get no item.
  std::uint64_t numberOfItems() const override { return recentDocuments_.size(); }
  void updateRecentDocuments();
  void createItemsWithSize(platform::Size size) override;
  void noteThatRecentDocumentsHaveChanged(const RecentDocumentList& documents) override;

  // Returns the cached copy, which changes only when updateRecentDocuments runs.
  const RecentDocumentList& recentDocuments() const { return recentDocuments_; }

 private:
  RecentDocumentList recentDocuments_;
};
