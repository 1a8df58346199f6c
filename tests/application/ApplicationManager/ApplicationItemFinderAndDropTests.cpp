// The Finder's item is activated, never launched, and raises no chosen
// window; files dropped on an application item that fail to open are told
// in words that depend on how many were dropped and how many failed.
#include <gtest/gtest.h>

#include "Item/Applications/ApplicationItem.h"
#include "DragAndDrop/DragItem.h"
#include "WindowManager/Window.h"
#include "WindowManager/WindowManager.h"
#include "application/Item/ItemFixture.h"
#include "platform/FileURL.h"
#include "platform/sim/SimEvents.h"
#include "support/FakeDrag.h"

namespace application_item_finder_and_drop_tests {

using platform::sim::SimEvents;
using platform::sim::SimWorkspace;

namespace {

// Both the Finder and Alpha are installed and launched, so that activating either one needs no
// launch.
class ApplicationItemFinderAndDropTest : public ItemTest {
 protected:
  void SetUp() override {
    ItemTest::SetUp();
    for (auto [id, name] : {std::pair{"com.apple.finder", "Finder"}, {"com.example.a", "Alpha"}}) {
      installApplication(id, name);
      (void)SimWorkspace::shared().launch(id);
    }
    settle();
  }
  std::shared_ptr<ApplicationItem> itemFor(const std::string& id, const std::string& name) {
    return ApplicationItem::itemWithFrame(kFrame, id, name, "/Applications/" + name + ".app");
  }
};

TEST_F(ApplicationItemFinderAndDropTest, TheFinderIsActivatedAndItsChosenWindowNotRaised) {
  auto& ws = SimWorkspace::shared();
  ASSERT_TRUE(ws.addWindow("com.apple.finder", "Back", platform::Rect(100, 100, 300, 200)));
  ASSERT_TRUE(ws.addWindow("com.apple.finder", "Front", platform::Rect(150, 150, 300, 200)));
  quorvant->windowManager()->updateWindows();
  settle();
  ASSERT_TRUE(ws.activate("com.example.a"));
  settle();
  auto finder = itemFor("com.apple.finder", "Finder");
  // Two cycling passes leave a chosen window to raise, which the next line checks before the
  // invocation.
  finder->performDataCycling();
  finder->performDataCycling();
  ASSERT_TRUE(finder->windowToRaiseOnInvocation());
  // Clears the log so that only events from the invocation are counted.
  SimEvents::shared().clear();
  finder->invoke();
  // Leaves time for any delayed raise to show up before the checks.
  advance(0.2);
  settle();
  EXPECT_EQ(platform::Workspace::shared().frontmostApplication()->bundleIdentifier(),
            "com.apple.finder");
  EXPECT_TRUE(SimEvents::shared().ofKind("raise").empty());
  EXPECT_TRUE(SimEvents::shared().ofKind("launch").empty());
}

TEST_F(ApplicationItemFinderAndDropTest, FailedOpensOfDroppedFilesAreToldByTheirNumbers) {
  struct Case {
    std::vector<bool> opens;  // one per dropped file: can it be opened
    const char* notice;       // null: none
  };
  // The wording depends on the counts. One dropped file that fails gives "Could not Open File".
  // Exactly one failure among two or three files gives "One File". Two failures of two give "2
  // Files".
  const Case cases[] = {
      {{false}, "Could not Open File"},
      {{true, false}, "Could not Open One File"},
      {{false, true, true}, "Could not Open One File"},
      {{false, false}, "2 Files could not be Opened"},
      {{true}, nullptr},
  };
  // Counts across all cases, so no file name is used twice and an earlier case's file is never
  // picked up again.
  int made = 0;
  FakeDrag fakeDrag;
  for (const Case& c : cases) {
    auto alpha = itemFor("com.example.a", "Alpha");
    std::vector<std::shared_ptr<DragItem>> drops;
    for (bool opens : c.opens) {
      const std::string name = "file" + std::to_string(++made) + ".txt";
      // Openable files are created under home; the others are only paths under home and are never
      // created.
      const std::string path = opens ? makeFile(name) : home + "/" + name;
      auto drag = std::make_shared<DragItem>();
      drag->setCommonContents(
          {{DragContentsFileURLKey, std::any(platform::fileURLWithPath(path))}});
      drops.push_back(drag);
    }
    SimEvents::shared().clear();
    // The drop is accepted even when some opens fail; failures show up only as notices.
    EXPECT_TRUE(alpha->receiveDragOperation(fakeDrag, drops));
    advance(0.1);
    const auto notices = SimEvents::shared().textsOfKind("notice");
    if (c.notice)
      EXPECT_EQ(notices, std::vector<std::string>{c.notice}) << c.opens.size() << " dropped";
    else
      EXPECT_TRUE(notices.empty());
    // Waits for this case's notice to go, so that the next case sees only its own.
    advance(3.0);  // the notice goes
  }
}

}  // namespace

}  // namespace application_item_finder_and_drop_tests
