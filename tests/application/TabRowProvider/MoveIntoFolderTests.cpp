// The texts a folder move asks and tells the user with.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "../TabRow/TabRowFixture.h"
#include "Item/Files/FileSystemItem.h"
#include "platform/Alert.h"
#include "platform/sim/SimAlerts.h"
#include "platform/sim/SimInput.h"

namespace move_into_folder_tests {

namespace fs = std::filesystem;

namespace {

// A provider with no overrides, so moveItem runs TabRowProvider's own folder-move logic.
class PlainProvider : public TabRowProvider {};

// Reports the given path as the Dropbox folder to FileSystemItem, which changes how the replace
// question names the destination.
struct CloudAt : FileSystemItemNeighbours {
  explicit CloudAt(std::string p) : path(std::move(p)) {}
  std::optional<std::string> dropboxFolderPath() override { return path; }
  std::string path;
};

// One alert as read while it was running: its message text and its informative text.
struct Shown {
  std::string title, message;
};

class MoveIntoFolderTest : public TabRowTest {
 protected:
  void TearDown() override {
    // The neighbours are shared by every FileSystemItem, so they are cleared before the fixture's
    // teardown and later tests do not inherit this Dropbox path.
    FileSystemItem::setNeighbours(nullptr);
    TabRowTest::TearDown();
  }
  std::string makeFile(const std::string& path, const std::string& text) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path) << text;
    return path;
  }
  std::shared_ptr<Item> fileItem(const std::string& path, const std::string& name) {
    return quorvant->createFileSystemItemWithFrame(platform::Rect(0, 0, 77, 77), name, path);
  }
  // Each alert that runs is read, then answered with the next answer.
  void answerWith(std::vector<std::string> answers) {
    std::vector<std::function<void()>> acts;
    for (const auto& answer : answers) {
      // Each act captures its answer by value and reads the newest running alert before answering.
      // If no alert is up when it runs, only the answer is queued and shown gains nothing, which
      // the size checks then catch.
      acts.push_back([this, answer] {
        auto running = platform::sim::SimAlerts::shared().runningAlerts();
        if (!running.empty())
          shown.push_back({running.back()->messageText(), running.back()->informativeText()});
        platform::sim::SimInput::shared().queueAnswer(answer);
      });
    }
    play(std::move(acts));
  }
  std::vector<Shown> shown;
};

}  // namespace

TEST_F(MoveIntoFolderTest, TheReplaceQuestionNamesTheItemAndTheKindOfFolder) {
  auto provider = std::make_shared<PlainProvider>();
  const std::string cloud = home + "/Cloud";
  FileSystemItem::setNeighbours(std::make_shared<CloudAt>(cloud));
  makeFile(cloud + "/report.txt", "old");
  makeFile(home + "/Other/report.txt", "old");
  auto item = fileItem(makeFile(home + "/Docs/report.txt", "new"), "My Report");
  ASSERT_TRUE(item);
  answerWith({"Cancel", "Cancel"});
  // Both destinations already hold a report.txt. Cancelling each question leaves moveItem
  // returning false.
  EXPECT_FALSE(provider->moveItem(item, cloud));
  EXPECT_FALSE(provider->moveItem(item, home + "/Other"));
  ASSERT_EQ(shown.size(), 2u);
  // The question quotes the item's display name My Report rather than report.txt, and names the
  // destination by kind.
  EXPECT_EQ(shown[0].title, "Move to Dropbox");
  EXPECT_EQ(
      shown[0].message,
      "An item named \"My Report\" already exists in your Dropbox.  Do you wish to replace it "
      "with the item you are moving?");
  EXPECT_EQ(shown[1].title, "Move to Folder");
  EXPECT_EQ(shown[1].message,
            "An item named \"My Report\" already exists in that Folder.  Do you wish to replace it "
            "with the item you are moving?");
}

TEST_F(MoveIntoFolderTest, AnExistingItemThatCannotBeSetAsideStopsTheMove) {
  // A folder so deep that the existing file's path fits but the name it
  // would be set aside under does not: the set-aside fails, as for root
  // too.
  std::string deep = home;
  // Target length is 4096 - 40 = 4056 bytes, reached by adding components of at most 200 'd's.
  const std::size_t depth = 4096 - 40;
  while (deep.size() < depth) {
    const std::size_t left = depth - deep.size();
    // left - 1 leaves room for the slash so the total lands on depth. When left is 1, a
    // one-character part is still added.
    deep += "/" + std::string(std::min<std::size_t>(200, left > 1 ? left - 1 : 1), 'd');
  }
  std::error_code ec;
  fs::create_directories(deep, ec);
  ASSERT_FALSE(ec) << ec.message();
  const std::string existing = makeFile(deep + "/a.txt", "old");
  auto provider = std::make_shared<PlainProvider>();
  const std::string source = makeFile(home + "/Docs/a.txt", "new");
  auto item = fileItem(source, "a");
  // Replace answers the question and OK the failure alert; neither file on disk changes.
  answerWith({"Replace", "OK"});
  EXPECT_FALSE(provider->moveItem(item, deep));
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[1].title, "Unable to Move");
  EXPECT_EQ(shown[1].message,
            "The item could not be moved becuase the pre-existing item could not be removed.");
  EXPECT_TRUE(fs::exists(existing));
  EXPECT_TRUE(fs::exists(source));
}

TEST_F(MoveIntoFolderTest, ALinkToTheItemItWouldReplaceNeverRemovesIt) {
  auto provider = std::make_shared<PlainProvider>();
  const std::string target = home + "/Other";
  const std::string existing = makeFile(target + "/report.txt", "kept");
  makeFile(target + "/Projects/plan.txt", "plan");
  fs::create_directories(home + "/Docs");
  fs::create_symlink("../Other/report.txt", home + "/Docs/report.txt");
  fs::create_directory_symlink("../Other/Projects", home + "/Docs/Projects");
  // One link to a file and one to a folder, each pointing at the very entry in Other it would
  // replace. Each move must fail with Unable to Move and leave its link in Docs.
  for (const std::string name : {"report.txt", "Projects"}) {
    SCOPED_TRACE(name);
    shown.clear();
    auto item = fileItem(home + "/Docs/" + name, name);
    ASSERT_TRUE(item);
    answerWith({"Replace", "OK"});
    EXPECT_FALSE(provider->moveItem(item, target));
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1].title, "Unable to Move");
    EXPECT_TRUE(fs::is_symlink(home + "/Docs/" + name));
  }
  // The target file is still a plain file holding kept, and the linked folder's content is
  // untouched.
  EXPECT_FALSE(fs::is_symlink(existing));
  std::ifstream in(existing);
  std::string text;
  in >> text;
  EXPECT_EQ(text, "kept");
  EXPECT_TRUE(fs::exists(target + "/Projects/plan.txt"));
}

}  // namespace move_into_folder_tests
