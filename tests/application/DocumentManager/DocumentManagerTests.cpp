// The document manager's list of recent documents and its rebuilds.
#include <gtest/gtest.h>

#include <filesystem>

#include "../Item/ItemFixture.h"
#include "DocumentManager/DocumentManager.h"
#include "maker-common/Notifications.h"
#include "platform/FolderMonitor.h"
#include "platform/sim/SimRecentDocuments.h"

namespace document_manager_tests {

namespace fs = std::filesystem;

namespace {

// Records the clock time and a copy of each list broadcast, so timing and contents can be checked
// after the clock has moved on.
struct Listener : NotificationReceiver, RecentDocumentsHaveChangedReceiver<RecentDocumentList> {
  std::vector<double> times;
  std::vector<RecentDocumentList> lists;
  void noteThatRecentDocumentsHaveChanged(const RecentDocumentList& documents) override {
    times.push_back(platform::clock().now());
    lists.push_back(documents);
  }
};

class DocumentManagerTest : public ItemTest {
 protected:
  void SetUp() override {
    ItemTest::SetUp();
    // The controller's own manager has broadcast its first list by now.
    settle();
    listener = std::make_shared<Listener>();
    wantsNotifications(listener, true);
  }
  // Records a document as opened and lets 0.01 s pass.
  void open(const std::string& path) {
    ASSERT_TRUE(platform::sim::noteRecentDocumentOpened(path, "TextEdit").ok());
    advance(0.01);
  }
  std::vector<std::string> pathsOf(const RecentDocumentList& documents) {
    std::vector<std::string> paths;
    for (auto& d : documents) paths.push_back(d.filePath);
    return paths;
  }
  std::shared_ptr<Listener> listener;
};

// Three changes 0.03 s apart must each get a rebuild of their own, not one merged rebuild, each
// half a second after its change.
TEST_F(DocumentManagerTest, EveryChangeGivesItsOwnRebuildHalfASecondLater) {
  auto manager = quorvant->documentManager();
  ASSERT_TRUE(manager);
  settle();
  listener->times.clear();
  listener->lists.clear();
  const std::string a = makeFile("a.txt"), b = makeFile("b.txt"), c = makeFile("c.txt");
  const double start = now();
  for (const auto& path : {a, b, c}) {
    ASSERT_TRUE(platform::sim::noteRecentDocumentOpened(path, "TextEdit").ok());
    // Draining the folder monitors delivers each change at the moment it was made, so the delays
    // are measured from that moment.
    platform::FolderMonitor::drainAll();
    advance(0.03);
  }
  advance(0.4);
  EXPECT_TRUE(listener->times.empty());
  advance(0.2);
  ASSERT_EQ(listener->times.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i)
    EXPECT_NEAR(listener->times[i] - start, 0.5 + 0.03 * static_cast<double>(i), 0.011);
  // The list is newest first, and name is the file name with its extension.
  EXPECT_EQ(pathsOf(manager->recentDocuments()), (std::vector<std::string>{c, b, a}));
  EXPECT_EQ(manager->recentDocuments().front().name, "c.txt");
}

// A manager made on its own broadcasts its empty starting list exactly once.
TEST_F(DocumentManagerTest, AnEmptyListIsBroadcastOnceAtCreation) {
  listener->lists.clear();
  auto manager = DocumentManager::documentManager();
  settle();
  ASSERT_EQ(listener->lists.size(), 1u);
  EXPECT_TRUE(listener->lists[0].empty());
}

// The opens are one second apart, so the order is unambiguous. The removed file is left out while
// the folder stays, newest first.
TEST_F(DocumentManagerTest, DocumentsGoneFromDiskAreLeftOutFoldersKept) {
  const std::string a = makeFile("a.txt"), gone = makeFile("gone.txt"),
                    folder = makeFolder("Projects");
  for (const auto& path : {a, gone, folder}) {
    ASSERT_TRUE(platform::sim::noteRecentDocumentOpened(path, "TextEdit").ok());
    advance(1);
  }
  fs::remove(gone);
  auto manager = quorvant->documentManager();
  manager->updateRecentDocuments();
  EXPECT_EQ(pathsOf(manager->recentDocuments()), (std::vector<std::string>{folder, a}));
}

// A truncated recent-documents file gives an empty list, but listeners are still told once.
TEST_F(DocumentManagerTest, AListTooLargeOrBrokenGivesNoDocumentsButStillABroadcast) {
  fs::create_directories(home + "/.local/share");
  std::ofstream(home + "/.local/share/recently-used.xbel") << "<xbel><bookmark";
  auto manager = quorvant->documentManager();
  listener->lists.clear();
  manager->updateRecentDocuments();
  settle();
  EXPECT_TRUE(manager->recentDocuments().empty());
  EXPECT_EQ(listener->lists.size(), 1u);
}

}  // namespace

}  // namespace document_manager_tests
