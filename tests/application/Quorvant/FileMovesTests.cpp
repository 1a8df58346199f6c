// Moving and copying files into a folder: questions, notices, free names.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "application/AppFixture.h"
#include "platform/Application.h"
#include "platform/Paths.h"
#include "platform/sim/SimAlerts.h"

namespace file_moves_tests {

namespace fs = std::filesystem;
using platform::sim::SimEvents;

namespace {

// The tests put "An item named " and the name without its extension in front of this text.
const std::string kQuestionEnd =
    " already exists in this location. Do you want to replace it with the one you're moving?";

class FileMovesTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    launch();
    advance(3);
    // Each test works in Target and Source under home; clearing the events drops those recorded
    // during launch.
    folder = home + "/Target";
    fs::create_directories(folder);
    fs::create_directories(home + "/Source");
    SimEvents::shared().clear();
  }

  static void write(const std::string& path, const std::string& text) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
  }
  static std::string read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    // "<missing>" when the file could not be opened, so an absent file never compares equal to any
    // content, including empty text.
    return in ? s.str() : "<missing>";
  }
  std::string source(const std::string& name, const std::string& text = "new") const {
    const std::string path = home + "/Source/" + name;
    // Writes the text, "new" by default, to Source/name and returns that path.
    write(path, text);
    return path;
  }
  // Names in the target folder, sorted; set-aside leftovers would show.
  std::vector<std::string> folderNames() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  static void answer(const std::string& button) {
    platform::sim::SimInput::shared().queueAnswer(button);
  }
  static std::vector<std::string> alerts() { return SimEvents::shared().textsOfKind("alert"); }
  // What a folder holds, sorted: "name: text" for a file, "name/ a b" for a
  // folder with its names, "name -> target" for a link.
  static std::vector<std::string> described(const std::string& path) {
    std::vector<std::string> entries;
    for (const auto& entry : fs::directory_iterator(path)) {
      const std::string name = entry.path().filename().string();
      // Checked before is_directory, because is_directory follows links; a link to a folder is
      // listed as a link.
      if (entry.is_symlink()) {
        entries.push_back(name + " -> " + fs::read_symlink(entry.path()).string());
      } else if (entry.is_directory()) {
        std::vector<std::string> inner;
        // Only one level down is listed, which is enough to tell a folder's old contents from its
        // new ones.
        for (const auto& e : fs::directory_iterator(entry.path()))
          inner.push_back(e.path().filename().string());
        std::sort(inner.begin(), inner.end());
        std::string text = name + "/";
        for (const auto& n : inner) text += " " + n;
        entries.push_back(text);
      } else {
        entries.push_back(name + ": " + read(entry.path().string()));
      }
    }
    std::sort(entries.begin(), entries.end());
    return entries;
  }

  std::string folder;
};

// The notice appears 0.1 second after the call and stays 1 second on full success or 3 seconds
// when anything failed, then fades for a second; for example {Copy, 2, 1} shows "Could not Copy
// One File" and closes 4 seconds after it appears.
TEST_F(FileMovesTest, NoticesNameTheOutcomeAfterATenthOfASecondForOneOrThreeSeconds) {
  struct Case {
    std::int32_t operation;
    int present, missing;  // sources that exist, sources that do not
    std::string notice;
    double shownFor;
  };
  const Case cases[] = {
      {Quorvant::kFileOperationMove, 1, 0, "File Moved", 1.0},
      {Quorvant::kFileOperationCopy, 1, 0, "File Copied", 1.0},
      {Quorvant::kFileOperationMove, 3, 0, "3 Files Moved", 1.0},
      {Quorvant::kFileOperationCopy, 2, 1, "Could not Copy One File", 3.0},
      {Quorvant::kFileOperationMove, 0, 1, "Could not Move File", 3.0},
      {Quorvant::kFileOperationMove, 1, 2, "2 Files could not be Moved", 3.0},
      {Quorvant::kFileOperationCopy, 0, 3, "3 Files could not be Copied", 3.0},
      {Quorvant::kFileOperationMove, 0, 0, "0 Files Moved", 1.0},
  };
  int round = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.notice);
    std::vector<std::string> paths;
    for (int i = 0; i < c.present; ++i)
      paths.push_back(source("f" + std::to_string(round) + "-" + std::to_string(i) + ".txt"));
    // These paths are never written, so each counts as a source that could not be moved or copied.
    for (int i = 0; i < c.missing; ++i) paths.push_back(home + "/Source/gone" + std::to_string(i));
    ++round;
    SimEvents::shared().clear();
    const double start = now();
    quorvant->operateOnItems(paths, folder, c.operation);
    // The notice is deferred, so nothing may be recorded right after the call returns.
    EXPECT_TRUE(SimEvents::shared().ofKind("notice").empty()) << "shown at once";
    advance(0.1);
    auto shown = SimEvents::shared().ofKind("notice");
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, c.notice);
    EXPECT_NEAR(shown[0].time - start, 0.1, 1e-9);
    // Advancing shownFor + 2 leaves a second of slack past the close time of shownFor + 1.
    advance(c.shownFor + 2);
    // The notice fades for a second once its time is up.
    std::vector<platform::sim::SimEvent> closed;
    for (const auto& e : SimEvents::shared().ofKind("notice closed"))
      if (e.text == c.notice) closed.push_back(e);
    ASSERT_EQ(closed.size(), 1u);
    EXPECT_NEAR(closed[0].time - shown[0].time, c.shownFor + 1, 1e-9);
    // Missing sources never arrive and are skipped; for each one that did arrive, a move must have
    // removed the source and a copy kept it.
    for (const auto& path : paths) {
      const std::string there = folder + "/" + fs::path(path).filename().string();
      if (fs::exists(there))
        EXPECT_EQ(fs::exists(path), c.operation == Quorvant::kFileOperationCopy);
    }
  }
  EXPECT_TRUE(alerts().empty());
}

// Target already holds report.txt and report 2.txt. Keep Both puts the new file at report 3.txt,
// the next free number; Replace swaps the content of report.txt; Stop leaves the source and the
// folder alone and shows no notice.
TEST_F(FileMovesTest, AConflictAsksThroughAScriptAndEachAnswerDoesItsPart) {
  struct Case {
    std::string answer;
    std::vector<std::string> names;  // afterwards in the folder
    std::string reportText;          // of report.txt afterwards
    bool sourceLeft;
    std::string notice;  // empty: none
  };
  const Case cases[] = {
      {"Keep Both", {"report 2.txt", "report 3.txt", "report.txt"}, "old", false, "File Moved"},
      {"Replace", {"report 2.txt", "report.txt"}, "new", false, "File Moved"},
      {"Stop", {"report 2.txt", "report.txt"}, "old", true, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    fs::remove_all(folder);
    write(folder + "/report.txt", "old");
    write(folder + "/report 2.txt", "old 2");
    const std::string path = source("report.txt");
    SimEvents::shared().clear();
    // Queued before moveItems, which blocks while the question is up.
    answer(c.answer);
    quorvant->moveItems({path}, folder);
    // Five seconds cover the deferred notice, so the notice list is complete when it is checked.
    advance(5);
    EXPECT_EQ(alerts(), std::vector<std::string>{"An item named report" + kQuestionEnd});
    const auto scripts = SimEvents::shared().textsOfKind("script");
    ASSERT_EQ(scripts.size(), 1u);
    // The question is asked by a script that must address the app itself and list the buttons as
    // Keep Both, Stop, Replace.
    EXPECT_NE(scripts[0].find("tell me"), std::string::npos) << scripts[0];
    EXPECT_NE(scripts[0].find("buttons {\"Keep Both\", \"Stop\", \"Replace\"}"), std::string::npos)
        << scripts[0];
    EXPECT_EQ(folderNames(), c.names);
    EXPECT_EQ(read(folder + "/report.txt"), c.reportText);
    if (c.answer == "Keep Both") EXPECT_EQ(read(folder + "/report 3.txt"), "new");
    EXPECT_EQ(fs::exists(path), c.sourceLeft);
    EXPECT_EQ(SimEvents::shared().textsOfKind("notice"),
              c.notice.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.notice});
  }
}

// Ten rows, each run for move and copy with each of three answers, 60 runs in all; each starts
// from empty folders and checks Target's contents, whether the source is left, and the notice.
TEST_F(FileMovesTest, WhatTheSourceIsOrResolvesToIsNeverSetAsideAndLinksGoAsLinks) {
  using Names = std::vector<std::string>;
  struct Row {
    std::string kind;
    std::function<std::string()> setUp;  // the source; Target holds its namesake
    Names before;                        // Target's contents, also after "Stop"
    Names replaced;                      // after "Replace"
    // Replace is refused because the existing item is, holds, or resolves to what the source
    // points at, or is a link back to the source.
    bool replaceFails;
    Names keptBoth;  // after "Keep Both"
    bool asked = true;
  };
  const std::string src = home + "/Source";
  // Link targets are relative to the folder of the link, not to the working directory.
  auto link = [](const std::string& target, const std::string& at) {
    fs::create_directories(fs::path(at).parent_path());
    fs::create_symlink(target, at);
  };
  const Row rows[] = {
      {"file",
       [&] {
         write(folder + "/Notes.txt", "old");
         return source("Notes.txt");
       },
       {"Notes.txt: old"},
       {"Notes.txt: new"},
       false,
       {"Notes 2.txt: new", "Notes.txt: old"}},
      {"folder",
       [&] {
         write(folder + "/Projects/b.txt", "b");
         write(src + "/Projects/a.txt", "a");
         // Replace removes the old Projects with its b.txt and does not merge it with a.txt.
         return src + "/Projects";
       },
       {"Projects/ b.txt"},
       {"Projects/ a.txt"},
       false,
       {"Projects 2/ a.txt", "Projects/ b.txt"}},
      {"link to the file it would replace",
       [&] {
         write(folder + "/Notes.txt", "old");
         // Replacing Target/Notes.txt would destroy what this link resolves to, so Replace fails,
         // while Keep Both carries the link itself as Notes 2.txt.
         link("../Target/Notes.txt", src + "/Notes.txt");
         return src + "/Notes.txt";
       },
       {"Notes.txt: old"},
       {"Notes.txt: old"},
       true,
       {"Notes 2.txt -> ../Target/Notes.txt", "Notes.txt: old"}},
      {"link to the folder it would replace",
       [&] {
         write(folder + "/Projects/b.txt", "b");
         link("../Target/Projects", src + "/Projects");
         return src + "/Projects";
       },
       {"Projects/ b.txt"},
       {"Projects/ b.txt"},
       true,
       {"Projects 2 -> ../Target/Projects", "Projects/ b.txt"}},
      {"link into the folder it would replace",
       [&] {
         write(folder + "/Projects/b.txt", "b");
         link("../Target/Projects/b.txt", src + "/Projects");
         return src + "/Projects";
       },
       {"Projects/ b.txt"},
       {"Projects/ b.txt"},
       true,
       {"Projects 2 -> ../Target/Projects/b.txt", "Projects/ b.txt"}},
      {"link to the destination's parent",
       [&] {
         write(folder + "/Projects/b.txt", "b");
         // A link to Target itself does not resolve to Target/Projects, so Replace goes through
         // and leaves the link in its place.
         link("../Target", src + "/Projects");
         return src + "/Projects";
       },
       {"Projects/ b.txt"},
       {"Projects -> ../Target"},
       false,
       {"Projects 2 -> ../Target", "Projects/ b.txt"}},
      {"a link to the source in its place",
       [&] {
         // The item already in Target is a link back to the source, so replacing it is refused;
         // Keep Both makes a real file, Notes 2.txt.
         link("../Source/Notes.txt", folder + "/Notes.txt");
         return source("Notes.txt");
       },
       {"Notes.txt -> ../Source/Notes.txt"},
       {"Notes.txt -> ../Source/Notes.txt"},
       true,
       {"Notes 2.txt: new", "Notes.txt -> ../Source/Notes.txt"}},
      {"dangling link",
       [&] {
         write(folder + "/Notes.txt", "old");
         // A link that leads nowhere is still carried as a link, and Replace succeeds.
         link("../nowhere", src + "/Notes.txt");
         return src + "/Notes.txt";
       },
       {"Notes.txt: old"},
       {"Notes.txt -> ../nowhere"},
       false,
       {"Notes 2.txt -> ../nowhere", "Notes.txt: old"}},
      {"link loop",
       [&] {
         write(folder + "/Notes.txt", "old");
         // The relative target "Notes.txt" names the link itself; it is carried unchanged, so in
         // Target it again points at itself.
         link("Notes.txt", src + "/Notes.txt");
         return src + "/Notes.txt";
       },
       {"Notes.txt: old"},
       {"Notes.txt -> Notes.txt"},
       false,
       {"Notes 2.txt -> Notes.txt", "Notes.txt: old"}},
      {"the destination reached through a link to its folder",
       [&] {
         write(folder + "/Notes.txt", "old");
         link("Target", home + "/Alias");
         // Alias leads to Target, so this source is already in the destination: nothing is asked,
         // nothing changes, and the count is zero.
         return home + "/Alias/Notes.txt";
       },
       {"Notes.txt: old"},
       {"Notes.txt: old"},
       false,
       {"Notes.txt: old"},
       false},
  };
  for (const auto operation : {Quorvant::kFileOperationMove, Quorvant::kFileOperationCopy}) {
    const bool move = operation == Quorvant::kFileOperationMove;
    for (const auto& row : rows) {
      for (const std::string button : {"Replace", "Keep Both", "Stop"}) {
        SCOPED_TRACE(row.kind + ", " + button + (move ? ", move" : ", copy"));
        // remove_all on Alias removes only the link, and Target is recreated right after.
        for (const auto& place : {folder, src, home + "/Alias"}) fs::remove_all(place);
        fs::create_directories(folder);
        const std::string path = row.setUp();
        ASSERT_EQ(described(folder), row.before);
        SimEvents::shared().clear();
        if (row.asked) answer(button);
        quorvant->operateOnItems({path}, folder, operation);
        advance(5);
        EXPECT_EQ(alerts().size(), row.asked ? 1u : 0u);
        // failed covers only a Replace on a row whose Replace must be refused; carried means the
        // item reached the folder, which is any answer but Stop that did not fail.
        const bool failed = row.asked && button == "Replace" && row.replaceFails;
        const bool carried = row.asked && button != "Stop" && !failed;
        EXPECT_EQ(described(folder), !row.asked              ? row.before
                                     : button == "Replace"   ? row.replaced
                                     : button == "Keep Both" ? row.keptBoth
                                                             : row.before);
        // symlink_status keeps dangling and looping source links counted as present; only a move
        // that carried removes the source.
        EXPECT_EQ(fs::exists(fs::symlink_status(path)), !move || !carried);
        Names notice;
        // The assignments are exclusive, so Stop on an asked row leaves the notice list empty.
        if (!row.asked) notice = {move ? "0 Files Moved" : "0 Files Copied"};
        if (failed) notice = {move ? "Could not Move File" : "Could not Copy File"};
        if (carried) notice = {move ? "File Moved" : "File Copied"};
        EXPECT_EQ(SimEvents::shared().textsOfKind("notice"), notice);
      }
    }
  }
}

// In the Trash nothing is asked and nothing is replaced: a taken name, of a file or a folder, gets
// the next free number.
TEST_F(FileMovesTest, IntoTheTrashANameTakenGetsTheNextFreeOneAndNothingThereIsReplaced) {
  const std::string trash = platform::trashDirectory();
  write(trash + "/report.txt", "thrown away");
  write(trash + "/Old/notes.txt", "older");
  const std::vector<std::string> paths{source("report.txt", "one"), home + "/Source/Old"};
  write(home + "/Source/Old/notes.txt", "newer");
  quorvant->moveItems(paths, trash);
  advance(5);
  EXPECT_TRUE(alerts().empty()) << "no question, no Replace";
  EXPECT_EQ(read(trash + "/report.txt"), "thrown away");
  EXPECT_EQ(read(trash + "/report 2.txt"), "one");
  EXPECT_EQ(read(trash + "/Old/notes.txt"), "older");
  EXPECT_EQ(read(trash + "/Old 2/notes.txt"), "newer");
  EXPECT_EQ(SimEvents::shared().textsOfKind("notice"), std::vector<std::string>{"2 Files Moved"});

  // A folder in the Trash too, and copies.
  SimEvents::shared().clear();
  const std::string again = source("notes.txt", "copied");
  // The same source given twice into Trash/Old becomes notes 2.txt and notes 3.txt, and the count
  // is 2.
  quorvant->copyItems({again, again}, trash + "/Old");
  advance(5);
  EXPECT_TRUE(alerts().empty());
  EXPECT_EQ(read(trash + "/Old/notes.txt"), "older");
  EXPECT_EQ(read(trash + "/Old/notes 2.txt"), "copied");
  EXPECT_EQ(read(trash + "/Old/notes 3.txt"), "copied");
  EXPECT_EQ(SimEvents::shared().textsOfKind("notice"), std::vector<std::string>{"2 Files Copied"});
}

// a.txt comes before the conflicting b.txt, yet it is not in the folder after Stop, so no file is
// expected to move until every question has been answered.
TEST_F(FileMovesTest, StopAtTheSecondOfThreeMovesNothingAndShowsNoNotice) {
  write(folder + "/b.txt", "old");
  const std::vector<std::string> paths{source("a.txt"), source("b.txt"), source("c.txt")};
  answer("Stop");
  quorvant->moveItems(paths, folder);
  advance(5);
  EXPECT_EQ(alerts().size(), 1u);
  EXPECT_EQ(folderNames(), std::vector<std::string>{"b.txt"});
  for (const auto& path : paths) EXPECT_TRUE(fs::exists(path)) << path;
  EXPECT_TRUE(SimEvents::shared().textsOfKind("notice").empty());
}

TEST_F(FileMovesTest, AFailedQuestionLeavesTheFileOutAndTheOthersGoOn) {
  write(folder + "/b.txt", "old");
  const std::vector<std::string> paths{source("a.txt"), source("b.txt")};
  // The alert goes away without an answer: the script ends in an error.
  platform::RunLoop::main().enqueue([] { platform::Application::shared().abortModal(); }, 0.1);
  quorvant->moveItems(paths, folder);
  advance(5);
  EXPECT_EQ(alerts().size(), 1u);
  EXPECT_EQ(folderNames(), (std::vector<std::string>{"a.txt", "b.txt"}));
  EXPECT_EQ(read(folder + "/b.txt"), "old");
  EXPECT_TRUE(fs::exists(paths[1]));
  EXPECT_EQ(SimEvents::shared().textsOfKind("notice"), std::vector<std::string>{"File Moved"});
}

TEST_F(FileMovesTest, ReplaceThatFailsPutsTheExistingObjectBack) {
  // The source path below is never written, so the move after Replace must fail and leave
  // report.txt with its old content.
  write(folder + "/report.txt", "old");
  answer("Replace");
  // The source is gone by the time it is moved.
  quorvant->moveItems({home + "/Source/report.txt"}, folder);
  advance(5);
  EXPECT_EQ(folderNames(), std::vector<std::string>{"report.txt"});
  EXPECT_EQ(read(folder + "/report.txt"), "old");
  EXPECT_EQ(SimEvents::shared().textsOfKind("notice"),
            std::vector<std::string>{"Could not Move File"});
}

// Replace on a folder removes its old contents rather than merging them with the new ones.
TEST_F(FileMovesTest, ReplacingAFolderLeavesNothingOfItBehind) {
  write(folder + "/Notes/inner.txt", "old");
  write(home + "/Source/Notes/fresh.txt", "new");
  answer("Replace");
  quorvant->copyItems({home + "/Source/Notes"}, folder);
  advance(5);
  EXPECT_EQ(folderNames(), std::vector<std::string>{"Notes"});
  EXPECT_FALSE(fs::exists(folder + "/Notes/inner.txt"));
  EXPECT_EQ(read(folder + "/Notes/fresh.txt"), "new");
}

TEST_F(FileMovesTest, AFileAlreadyInTheFolderIsLeftOutWithoutAQuestion) {
  write(folder + "/here.txt", "mine");
  for (auto operation : {Quorvant::kFileOperationMove, Quorvant::kFileOperationCopy}) {
    SimEvents::shared().clear();
    // A trailing slash or another spelling of the folder is the same place.
    quorvant->operateOnItems({folder + "/here.txt"}, home + "/Source/../Target/", operation);
    advance(5);
    EXPECT_TRUE(alerts().empty());
    EXPECT_EQ(read(folder + "/here.txt"), "mine");
    EXPECT_EQ(folderNames(), std::vector<std::string>{"here.txt"});
    EXPECT_EQ(SimEvents::shared().textsOfKind("notice"),
              std::vector<std::string>{
                  operation == Quorvant::kFileOperationMove ? "0 Files Moved" : "0 Files Copied"});
  }
}

TEST_F(FileMovesTest, AFolderHoldingTheSourceIsNeverReplaced) {
  // Target/Foo/Foo moved into Target: the destination Target/Foo holds it.
  write(folder + "/Foo/Foo", "inside");
  answer("Replace");
  // The question is still asked, but Replace is refused because Target/Foo holds the source
  // itself.
  quorvant->moveItems({folder + "/Foo/Foo"}, folder);
  advance(5);
  EXPECT_EQ(alerts().size(), 1u);
  EXPECT_EQ(read(folder + "/Foo/Foo"), "inside");
  EXPECT_EQ(folderNames(), std::vector<std::string>{"Foo"});
  EXPECT_EQ(SimEvents::shared().textsOfKind("notice"),
            std::vector<std::string>{"Could not Move File"});
}

TEST_F(FileMovesTest, AFolderHoldingAFileStillToGoIsNeverReplaced) {
  write(folder + "/Foo/bar.txt", "kept");
  write(home + "/Source/Foo/new.txt", "new");
  answer("Replace");
  quorvant->moveItems({home + "/Source/Foo", folder + "/Foo/bar.txt"}, folder);
  advance(5);
  EXPECT_EQ(read(folder + "/bar.txt"), "kept");
  EXPECT_EQ(folderNames(), (std::vector<std::string>{"Foo", "bar.txt"}));
  EXPECT_EQ(SimEvents::shared().textsOfKind("notice"),
            std::vector<std::string>{"Could not Move One File"});
}

TEST_F(FileMovesTest, TwoFilesOfOneOperationNeverShareADestination) {
  // Same names from two folders: the second takes the next free name unasked.
  const std::string first = home + "/One/a.txt", second = home + "/Two/a.txt";
  write(first, "one");
  write(second, "two");
  quorvant->moveItems({first, second}, folder);
  advance(5);
  EXPECT_TRUE(alerts().empty());
  EXPECT_EQ(read(folder + "/a.txt"), "one");
  EXPECT_EQ(read(folder + "/a 2.txt"), "two");
  EXPECT_EQ(SimEvents::shared().textsOfKind("notice"), std::vector<std::string>{"2 Files Moved"});

  // Two "Keep Both" answers before anything is written get different names;
  // a "Replace" for one name never replaces what an earlier file put there.
  SimEvents::shared().clear();
  write(first, "one again");
  write(second, "two again");
  const std::string third = home + "/Three/a.txt";
  write(third, "three");
  answer("Keep Both");
  answer("Replace");
  // Order first, third, second: first gets Keep Both and "a 3.txt", the next free name; third gets
  // Replace for a.txt; second finds both a.txt and "a 3.txt" claimed by earlier files, so it goes
  // to "a 4.txt" unasked.
  quorvant->copyItems({first, third, second}, folder);
  advance(5);
  EXPECT_EQ(alerts().size(), 2u) << "the third file is not asked about";
  EXPECT_EQ(read(folder + "/a 3.txt"), "one again");
  EXPECT_EQ(read(folder + "/a.txt"), "three");
  EXPECT_EQ(read(folder + "/a 2.txt"), "two");
  EXPECT_EQ(read(folder + "/a 4.txt"), "two again");
  EXPECT_EQ(SimEvents::shared().textsOfKind("notice"), std::vector<std::string>{"3 Files Copied"});
}

TEST_F(FileMovesTest, NamesAreDataInTheQuestion) {
  // Quotes, a backslash, % sequences, a leading dash, a newline, and text that would close a
  // script string must each appear verbatim in the question.
  const std::string names[] = {"say \"hi\" \\ %@ %ld", "-rf", "two\nlines", "tell me\" & quit"};
  for (const auto& name : names) {
    SCOPED_TRACE(name);
    fs::remove_all(folder);
    write(folder + "/" + name + ".txt", "old");
    SimEvents::shared().clear();
    answer("Keep Both");
    quorvant->moveItems({source(name + ".txt")}, folder);
    advance(5);
    EXPECT_EQ(alerts(), std::vector<std::string>{"An item named " + name + kQuestionEnd});
    EXPECT_EQ(read(folder + "/" + name + " 2.txt"), "new");
  }
}

TEST_F(FileMovesTest, FreeNamesPutADotBeforeTheExtensionAndNumberFromTwo) {
  write(folder + "/report.txt", "");
  write(folder + "/report 2.txt", "");
  write(folder + "/plain", "");
  struct Case {
    std::string name, extension;
    bool slash;
    std::string expected;
  };
  // 251 characters plus ".txt" fill a 255-character file name exactly.
  const std::string longName(255 - 4, 'x');
  const Case cases[] = {
      {"report", "txt", false, "report 3.txt"},
      {"report", ".txt", false, "report 3.txt"},
      {"report", "txt", true, "/report 3.txt"},
      {"fresh", "txt", false, "fresh.txt"},
      {"plain", "", false, "plain 2"},
      {"a/b", "txt", false, "a:b.txt"},
      {longName, "txt", false, longName + ".txt"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(quorvant->availableFileNameInFolder(folder, c.name, c.extension, c.slash), c.expected)
        << c.name << " " << c.extension;

  // A name that fills a file name still finds a free numbered one.
  write(folder + "/" + longName + ".txt", "");
  const std::string next = quorvant->availableFileNameInFolder(folder, longName, "txt", false);
  // " 2" adds two characters, so the stem is cut by two to stay at 255: 249 x's, then " 2.txt".
  EXPECT_EQ(next, longName.substr(0, longName.size() - 2) + " 2.txt");
}

TEST_F(FileMovesTest, DesktopPathsAreFreeAndNumberedFromTwo) {
  const std::string desktop = *quorvant->filePathForSystemFolderWithID(12);
  fs::create_directories(desktop);
  EXPECT_EQ(quorvant->desktopPathWithName("Log", "txt"), desktop + "/Log.txt");
  write(desktop + "/Log.txt", "");
  fs::create_directories(desktop + "/Log 2.txt");
  // Log.txt is a file and "Log 2.txt" a folder; both count as taken, so the result is "Log 3.txt".
  EXPECT_EQ(quorvant->desktopPathWithName("Log", "txt"), desktop + "/Log 3.txt");
}

TEST_F(FileMovesTest, PickedPathsRunScriptsOpenFilesAndReportMissingOnes) {
  write(home + "/Documents/Notes.txt", "notes");
  write(home + "/Documents/Hello.scpt", "tell application \"System Events\" to key code 9\r");
  // A plain file is opened at once, and an "open" event records its path.
  quorvant->performSelectionActionForFileAtPath(home + "/Documents/Notes.txt");
  EXPECT_EQ(SimEvents::shared().textsOfKind("open"),
            std::vector<std::string>{home + "/Documents/Notes.txt"});

  const double start = now();
  quorvant->performSelectionActionForFileAtPath(home + "/Documents/Hello.scpt");
  // The script must not have run by 0.32 second and must have run by 0.34, since it starts 0.33
  // second after the call.
  advance(0.32);
  EXPECT_TRUE(SimEvents::shared().ofKind("script").empty()) << "runs a third of a second later";
  advance(0.02);
  auto scripts = SimEvents::shared().ofKind("script");
  ASSERT_EQ(scripts.size(), 1u);
  EXPECT_NEAR(scripts[0].time - start, 0.33, 1e-9);
  EXPECT_NE(scripts[0].text.find("key code 9"), std::string::npos);

  std::string informative;
  // Queued before the blocking call so the callback can read the Item Missing alert's text and
  // then answer OK.
  platform::RunLoop::main().enqueue(
      [&] {
        auto running = platform::sim::SimAlerts::shared().runningAlerts();
        if (!running.empty()) informative = running.back()->informativeText();
        answer("OK");
      },
      0.1);
  quorvant->performSelectionActionForFileAtPath(home + "/Documents/My%20Gone.txt");
  EXPECT_EQ(alerts(), std::vector<std::string>{"Item Missing"});
  // The missing path's %20 is decoded and its extension dropped in the quoted name.
  EXPECT_EQ(informative, "\"My Gone\" cannot be found.");
}

}  // namespace

}  // namespace file_moves_tests
