// The cloud folder manager: its delegates, choosing the folder, moving files
// into it (the replace asked for, and never lost), the one explanation and
// the share link's timing.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "DropboxManager/DropboxManager.h"
#include "application/Item/ItemFixture.h"
#include "platform/FileURL.h"
#include "platform/UserDefaults.h"
#include "platform/sim/SimAlerts.h"
#include "platform/sim/SimCloudService.h"
#include "platform/sim/SimInput.h"
#include "platform/sim/SimOpenPanels.h"

namespace dropbox_manager_tests {

namespace fs = std::filesystem;
using platform::sim::SimEvents;
using platform::sim::SimInput;
using Texts = std::vector<std::string>;

namespace {

// A function-local static log that every Listener writes to, so the order across delegates is kept
// and outlives each Listener. SetUp empties it.
std::vector<std::string>& told() {
  static std::vector<std::string> log;
  return log;
}

struct Listener : DropboxManagerDelegate {
  explicit Listener(std::string n) : name(std::move(n)) {}
  void dropboxFolderHasBeenSpecified(const std::string& path) override {
    told().push_back(name + " " + path);
  }
  void dropboxFolderHasBecomeUnspecified() override { told().push_back(name + " none"); }
  std::string name;
};

// The whole file as a string; a file that cannot be opened gives an empty string.
std::string contents(const std::string& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Each test starts with the cloud folder set to a new ~/Dropbox.
class DropboxManagerTest : public ItemTest {
 protected:
  void SetUp() override {
    ItemTest::SetUp();
    told().clear();
    manager = quorvant->dropboxManager();
    cloud = makeFolder("Dropbox");
    manager->setDropboxFolderPath(cloud);
  }
  Texts alerts() const { return SimEvents::shared().textsOfKind("alert"); }
  // Each alert that runs is read (title and message), then answered with
  // the next answer.
  void answerWith(Texts answers) {
    // Each queued action reads only the topmost running alert. If no alert is running it records
    // nothing but still queues its answer.
    std::vector<std::function<void()>> acts;
    for (const auto& answer : answers) {
      acts.push_back([this, answer] {
        auto running = platform::sim::SimAlerts::shared().runningAlerts();
        if (!running.empty())
          shown.push_back(running.back()->messageText() + ": " + running.back()->informativeText());
        SimInput::shared().queueAnswer(answer);
      });
    }
    play(std::move(acts));
  }
  Texts shown;
  Texts notices() const { return SimEvents::shared().textsOfKind("notice"); }
  // Top-level dot names in folder, used to check that no item is left set aside after a move.
  Texts hidden(const std::string& folder) const {
    Texts names;
    for (const auto& entry : fs::directory_iterator(folder))
      if (entry.path().filename().string().front() == '.')
        names.push_back(entry.path().filename().string());
    return names;
  }
  std::shared_ptr<DropboxManager> manager;
  std::string cloud;
};

}  // namespace

// a is added twice, along with a null pointer and one that is released before any call. Each
// change reaches a, b, a, skipping the null and the released delegate.
TEST_F(DropboxManagerTest, DelegatesAreToldInOrderAndNotKeptAlive) {
  auto a = std::make_shared<Listener>("a");
  auto b = std::make_shared<Listener>("b");
  auto gone = std::make_shared<Listener>("gone");
  manager->addDelegate(a);
  manager->addDelegate(nullptr);
  manager->addDelegate(b);
  manager->addDelegate(gone);
  manager->addDelegate(a);
  gone.reset();
  manager->setDropboxFolderPath(home + "/Box");
  manager->setDropboxFolderPath(std::nullopt);
  EXPECT_EQ(told(), (Texts{"a " + home + "/Box", "b " + home + "/Box", "a " + home + "/Box",
                           "a none", "b none", "a none"}));
  EXPECT_FALSE(platform::UserDefaults::standard().stringForKey(kDropboxFolderPathKey));
  told().clear();
  // Removing by pointer drops both of a's registrations.
  manager->removeDelegate(a.get());
  manager->setDropboxFolderPath(cloud);
  EXPECT_EQ(told(), Texts{"b " + cloud});
  EXPECT_EQ(platform::UserDefaults::standard().stringForKey(kDropboxFolderPathKey), cloud);
}

TEST_F(DropboxManagerTest, AFolderNotNamedDropboxIsConfirmedFirst) {
  const std::string named = makeFolder("Elsewhere/Dropbox");
  const std::string other = makeFolder("My Dropbox Files");
  struct Case {
    std::string chosen;
    std::optional<std::string> answer;  // to the confirmation, when asked
    std::string folderAfter;
  };
  // The cases run in order: the second case's Cancel keeps the folder that the first case chose.
  const Case cases[] = {
      {named, std::nullopt, named},
      {other, "Cancel", named},
      {other, "Use Folder", other},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.chosen);
    SimEvents::shared().clear();
    std::vector<std::function<void()>> acts{[&] {
      EXPECT_EQ(platform::sim::SimOpenPanels::shared().chooseAndOpen({c.chosen}), "");
    }};
    shown.clear();
    if (c.answer)
      acts.push_back([&] {
        auto running = platform::sim::SimAlerts::shared().runningAlerts();
        if (!running.empty())
          shown.push_back(running.back()->messageText() + ": " + running.back()->informativeText());
        SimInput::shared().queueAnswer(*c.answer);
      });
    play(acts);
    manager->locateDropboxFolder();
    EXPECT_EQ(manager->dropboxFolderPath(), c.folderAfter);
    EXPECT_EQ(shown, c.answer ? Texts{"Dropbox Folder?: This doesn't appear to be a Dropbox "
                                      "folder.  Are you sure you want to use this folder?"}
                              : Texts{});
  }
  // Cancelling the panel changes nothing.
  play({[] { SimInput::shared().queueAnswer("Cancel"); }});
  manager->locateDropboxFolder();
  EXPECT_EQ(manager->dropboxFolderPath(), other);
}

// The literal "%20" in the source name is kept on disk. The notice shows it decoded and without
// its extension, as "My Report".
TEST_F(DropboxManagerTest, AMoveTellsTheUserAndGivesTheNewPath) {
  const std::string source = makeFile("Docs/My%20Report.txt", "new");
  std::string moved = "stale";
  EXPECT_TRUE(manager->moveFileToDropbox(source, &moved));
  EXPECT_EQ(moved, cloud + "/My%20Report.txt");
  EXPECT_EQ(contents(moved), "new");
  EXPECT_FALSE(fs::exists(source));
  advance(0.1);
  EXPECT_EQ(notices(), Texts{"The file \"My Report\" was\rsuccessfully moved to your Dropbox."});
  // A source that is gone: the message, and no new path.
  answerWith({"OK"});
  // A failed move resets the out path to empty instead of leaving the old value.
  EXPECT_FALSE(manager->moveFileToDropbox(home + "/Docs/gone.txt", &moved));
  EXPECT_EQ(moved, "");
  EXPECT_EQ(shown, Texts{"Unable to Move: The file could not be moved."});
}

// Both the declined and the failed replace must leave the existing file in place. Only a move that
// succeeds removes it.
TEST_F(DropboxManagerTest, ReplacingSetsTheExistingItemAsideUntilTheMoveSucceeded) {
  makeFile("Dropbox/report.txt", "old");
  const std::string source = makeFile("Docs/report.txt", "new");
  // Declined: both stay, no message.
  SimInput::shared().queueAnswer("Cancel");
  EXPECT_FALSE(manager->moveFileToDropbox(source));
  EXPECT_EQ(contents(cloud + "/report.txt"), "old");
  EXPECT_EQ(contents(source), "new");
  EXPECT_EQ(alerts(), Texts{"Move to Dropbox"});

  // The move fails (the source went away after it was chosen): the
  // existing item comes back.
  const std::string vanished = home + "/Gone/report.txt";
  SimInput::shared().queueAnswer("Replace");
  SimInput::shared().queueAnswer("OK");
  // Two answers are queued, one to confirm the replace and one to dismiss the failure. The old
  // file comes back from where it was set aside.
  EXPECT_FALSE(manager->moveFileToDropbox(vanished));
  EXPECT_EQ(contents(cloud + "/report.txt"), "old");
  EXPECT_TRUE(hidden(cloud).empty());
  EXPECT_EQ(alerts(), (Texts{"Move to Dropbox", "Move to Dropbox", "Unable to Move"}));

  // Confirmed and moved: the new item replaced the old, nothing left aside.
  SimInput::shared().queueAnswer("Replace");
  EXPECT_TRUE(manager->moveFileToDropbox(source));
  EXPECT_EQ(contents(cloud + "/report.txt"), "new");
  EXPECT_FALSE(fs::exists(source));
  EXPECT_TRUE(hidden(cloud).empty());
}

// Each link's name matches an item already in the cloud folder, and the link resolves to that item
// or to something inside it. Setting that item aside would remove the link's own target, so the
// move stops and the link stays.
TEST_F(DropboxManagerTest, WhatTheSourceResolvesToIsNeverSetAsideAndALinkMovesAsALink) {
  makeFile("Dropbox/Notes.txt", "kept");
  makeFile("Dropbox/Projects/plan.txt", "plan");
  fs::create_directories(home + "/Links");
  const std::string links = home + "/Links";
  fs::create_symlink("../Dropbox/Notes.txt", links + "/Notes.txt");
  fs::create_directory_symlink("../Dropbox/Projects", links + "/Projects");
  fs::create_directories(links + "/Into");
  fs::create_symlink("../../Dropbox/Projects/plan.txt", links + "/Into/Projects");
  for (const std::string source :
       {links + "/Notes.txt", links + "/Projects", links + "/Into/Projects"}) {
    SCOPED_TRACE(source);
    shown.clear();
    answerWith({"Replace", "OK"});
    EXPECT_FALSE(manager->moveFileToDropbox(source));
    EXPECT_EQ(shown.size(), 2u);
    if (shown.size() == 2u)
      EXPECT_EQ(shown[1],
                "Unable to Move: The file could not be moved becuase the pre-existing "
                "item could not be removed.");
    EXPECT_TRUE(fs::is_symlink(source));
  }
  EXPECT_EQ(contents(cloud + "/Notes.txt"), "kept");
  EXPECT_EQ(contents(cloud + "/Projects/plan.txt"), "plan");
  EXPECT_FALSE(fs::is_symlink(cloud + "/Notes.txt"));
  EXPECT_TRUE(hidden(cloud).empty());

  // A link to the cloud folder itself goes in as a link; the folder stays.
  fs::create_directory_symlink("../Dropbox", links + "/Shared");
  EXPECT_TRUE(manager->moveFileToDropbox(links + "/Shared"));
  EXPECT_EQ(fs::read_symlink(cloud + "/Shared"), "../Dropbox");
  EXPECT_EQ(contents(cloud + "/Notes.txt"), "kept");
}

TEST_F(DropboxManagerTest, AnExistingItemThatCannotBeSetAsideStopsTheMove) {
  // A cloud folder so deep that the existing file's path fits but the name
  // it would be set aside under does not (permissions stop no one here).
  std::string deep = home;
  // The loop adds components of up to 200 'd's, each with its slash, until the path reaches depth.
  // While more than one character is left, the last component fills it exactly; for example, with
  // 126 left it adds "/" and 125 'd's. That leaves about 40 characters for names inside the
  // folder.
  const std::size_t depth = 4096 - 40;
  while (deep.size() < depth) {
    const std::size_t left = depth - deep.size();
    deep += "/" + std::string(std::min<std::size_t>(200, left > 1 ? left - 1 : 1), 'd');
  }
  std::error_code ec;
  fs::create_directories(deep, ec);
  ASSERT_FALSE(ec) << ec.message();
  manager->setDropboxFolderPath(deep);
  std::ofstream(deep + "/a.txt") << "old";
  const std::string source = makeFile("Docs/a.txt", "new");
  answerWith({"Replace", "OK"});
  // The replace is confirmed, but the existing file cannot be set aside under its longer name, so
  // neither file moves.
  EXPECT_FALSE(manager->moveFileToDropbox(source));
  EXPECT_EQ(contents(deep + "/a.txt"), "old");
  EXPECT_EQ(contents(source), "new");
  EXPECT_EQ(shown, (Texts{"Move to Dropbox: An item named \"a\" already exists in your Dropbox.  "
                          "Do you wish to replace it with the item you are moving?",
                          "Unable to Move: The file could not be moved becuase the pre-existing "
                          "item could not be removed."}));
}

// A file already inside the cloud folder, the folder itself with or without a slash, the home that
// holds it, and a dotted path to the same inner file are all refused without any alert.
TEST_F(DropboxManagerTest, TheFolderItselfWhatHoldsItAndItsOwnEntriesAreNotMoved) {
  const std::string inside = makeFile("Dropbox/a.txt", "a");
  for (const std::string& source :
       {inside, cloud, cloud + "/", home, home + "/./Dropbox/../Dropbox/a.txt"}) {
    SCOPED_TRACE(source);
    SimEvents::shared().clear();
    std::string moved = "stale";
    EXPECT_FALSE(manager->moveFileToDropbox(source, &moved));
    EXPECT_EQ(moved, "");
    EXPECT_TRUE(alerts().empty());
  }
  EXPECT_EQ(contents(inside), "a");
  EXPECT_TRUE(fs::is_directory(home + "/Dropbox"));
}

// Only the top level is counted and dot names are skipped: a.txt and Inner make 2. A missing
// folder or no folder gives 0.
TEST_F(DropboxManagerTest, ItemsAtTheTopLevelAreCountedWithoutDotNames) {
  makeFile("Dropbox/a.txt");
  makeFile("Dropbox/.hidden");
  makeFolder("Dropbox/Inner");
  makeFile("Dropbox/Inner/deep.txt");
  EXPECT_EQ(manager->numberOfItemsInDropboxFolder(), 2);
  manager->setDropboxFolderPath(home + "/missing");
  EXPECT_EQ(manager->numberOfItemsInDropboxFolder(), 0);
  manager->setDropboxFolderPath(std::nullopt);
  EXPECT_EQ(manager->numberOfItemsInDropboxFolder(), 0);
}

// The explanation shows before the first request only. Each request is sent one second after it
// was asked for, and its completion comes 0.25 s after that.
TEST_F(DropboxManagerTest, TheExplanationComesOnceAndTheRequestASecondLater) {
  makeFile("Dropbox/a.txt");
  const std::string token(64, 't');
  ASSERT_TRUE(platform::sim::SimCloudService::shared().declare({"api.cloud.test", token, "link"}));
  int completions = 0;
  auto request = [&] {
    manager->createShareLinkToFileInDropboxAtPath(
        "a.txt", [&](const std::optional<std::string>& link, const std::optional<platform::Error>&) {
          EXPECT_TRUE(link);
          ++completions;
        });
  };
  // The flag is set before the message shows: closed or not, it counts.
  play({[this] {
    EXPECT_TRUE(platform::UserDefaults::standard().boolForKey(DropboxAccessHasBeenExplainedKey));
    auto running = platform::sim::SimAlerts::shared().runningAlerts();
    ASSERT_FALSE(running.empty());
    shown.push_back(running.back()->messageText() + ": " + running.back()->informativeText());
    SimInput::shared().queueAnswer("OK");
  }});
  request();
  EXPECT_EQ(shown, Texts{"Dropbox Access Explanation: Dropbox may request that you give Quorvant "
                         "permission to access your Dropbox folder.\r\rThis permission allows "
                         "Quorvant to create Dropbox Share Links to files in your Dropbox.\r\r"
                         "Quorvant will have no other access to your Dropbox and its contents."});
  // Round 0 times the first request, which was asked for above. Round 1 asks again and must go
  // through without another explanation.
  for (int round = 0; round < 2; ++round) {
    if (round == 1) request();
    advance(0.999);
    settle();
    EXPECT_TRUE(SimEvents::shared().textsOfKind("share link").size() == std::size_t(round));
    advance(0.001);
    settle();
    EXPECT_EQ(SimEvents::shared().textsOfKind("share link").size(), std::size_t(round + 1));
    advance(0.249);
    EXPECT_EQ(completions, round);
    advance(0.001);
    EXPECT_EQ(completions, round + 1);
  }
  // Over both requests the explanation was the only alert.
  EXPECT_EQ(alerts(), Texts{"Dropbox Access Explanation"});
}

}  // namespace dropbox_manager_tests
