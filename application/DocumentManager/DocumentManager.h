#pragma once
// Mirrors the desktop's list of recently opened documents as RecentDocument
// records, keeping only documents (and folders) that still exist, and
// broadcasts noteThatRecentDocumentsHaveChanged after every rebuild. The
// list is rebuilt at creation and 0.5 s after each change the list's watcher
// reports; changes are not merged, so each gives its own rebuild.
#include <memory>
#include <string>
#include <vector>

// One recently opened document.
struct RecentDocument {
  std::string name;
  std::string filePath;
  bool operator==(const RecentDocument&) const = default;
};

using RecentDocumentList = std::vector<RecentDocument>;

class DocumentManager : public std::enable_shared_from_this<DocumentManager> {
 public:
  static constexpr double kRecentDocumentsUpdateDelay = 0.5;

  // Rebuilds once (which broadcasts), then watches the list.
  static std::shared_ptr<DocumentManager> documentManager();
  DocumentManager() = default;
  ~DocumentManager();
  DocumentManager(const DocumentManager&) = delete;
  DocumentManager& operator=(const DocumentManager&) = delete;

  const RecentDocumentList& recentDocuments() const { return recentDocuments_; }
  // Rebuilds the list and broadcasts, also when nothing changed.
  void updateRecentDocuments();
  void notifyThatRecentDocumentsHaveChanged();
  // The list's change callback: a rebuild 0.5 s later.
  void recentDocumentsSystemListChanged();

 private:
  RecentDocumentList recentDocuments_;
  long observer_ = 0;
};
