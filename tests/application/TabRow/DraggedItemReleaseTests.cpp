// An item dragged out of a custom row and taken by a meta folder or by
// another custom row lives on only where it went: the original is let go at
// the drop, with every monitor and timer it ran, and its identifier names
// one live item.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>

#include "HostView/HostView.h"
#include "Item/Custom/AutoTypeItem.h"
#include "Item/Clipboard/CubbyholeItem.h"
#include "Item/Files/FileItem.h"
#include "Item/Custom/MetaFolderItem.h"
#include "Item/Custom/ScreenShotItem.h"
#include "Item/Custom/SeparatorItem.h"
#include "Item/Custom/WebPageItem.h"
#include "Providers/CustomProvider.h"
#include "TabRow/TabRow.h"
#include "application/AppFixture.h"
#include "application/PanelStateFile.h"
#include "common/Timer.h"
#include "platform/KeyCodes.h"
#include "platform/Window.h"
#include "platform/sim/SimDragging.h"

namespace dragged_item_release_tests {

namespace {

using platform::Point;
using platform::PlistArray;
using platform::PlistDictionary;
using platform::PlistValue;

const platform::Rect kFrame{0, 0, 64, 64};

std::shared_ptr<Item> autoTypeItem() {
  PlistDictionary text{{"AutoTypeElementType", PlistValue(1)}, {"Text", PlistValue("KR")}};
  return AutoTypeItem::itemWithFrame(
      kFrame, PlistDictionary{{"Item Name", PlistValue("Sig")},
                              {"Item Unique ID", PlistValue("moved-1")},
                              {"AutoTypeAbbreviation", PlistValue("sig1")},
                              {"AutoTypeAbbreviationActive", PlistValue(true)},
                              {"AutoTypeElements", PlistValue(PlistArray{PlistValue(text)})}});
}

std::shared_ptr<Item> clockSeparator() {
  auto item = SeparatorItem::itemWithFrame(kFrame);
  item->setImageWithIndex(kSeparatorClockStyle);
  return item;
}

std::shared_ptr<Item> watchingScreenShot() {
  auto item = ScreenShotItem::itemWithFrame(kFrame);
  item->invokeWithMethod(kScreenShotMethodScreen);
  return item;
}

std::shared_ptr<Item> recordingCubbyhole() {
  auto item = CubbyholeItem::itemWithFrame(kFrame);
  item->setEnableClipboardHistory(true, 10);
  return item;
}

std::shared_ptr<Item> webPage() {
  // Not a page the renderer is asked for.
  return WebPageItem::itemWithWebAddress("ftp://example.org/");
}

// The timer the kind runs while it is alive; none for a kind without one.
std::shared_ptr<Timer> runningTimerOf(const std::shared_ptr<Item>& item) {
  if (auto separator = std::dynamic_pointer_cast<SeparatorItem>(item))
    return separator->displayTimer();
  if (auto cubbyhole = std::dynamic_pointer_cast<CubbyholeItem>(item))
    return cubbyhole->clipboardPollTimer();
  if (auto shot = std::dynamic_pointer_cast<ScreenShotItem>(item)) return shot->screenShotMonitor();
  return nullptr;
}

}  // namespace

class DraggedItemReleaseTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    installApplication("com.apple.TextEdit", "TextEdit");
    launch();
    advance(3);
    // The start-up notices lie over the rows and would take the drops.
    for (int i = 0; i < 60 && !notices().empty(); ++i) advance(0.25);
    ASSERT_TRUE(notices().empty());
  }
  void TearDown() override {
    if (auto session = platform::DraggingSession::current()) session->cancel();
    source.reset();
    destination.reset();
    folder.reset();
    AppTest::TearDown();
  }

  // Two custom rows on top: the item alone in the first; a file, a meta
  // folder and a file in the second.
  void showRowsWith(const std::shared_ptr<Item>& item) {
    auto view = delegate->hostView();
    source = CustomProvider::make();
    source->addCustomItem(item);
    destination = CustomProvider::make();
    folder = MetaFolderItem::itemWithFrame(kFrame);
    for (const char* name : {"left.txt", "right.txt"}) std::ofstream(home + "/" + name) << "x";
    destination->addCustomItem(FileItem::itemWithFrame(kFrame, "left.txt", home + "/left.txt"));
    destination->addCustomItem(folder);
    destination->addCustomItem(FileItem::itemWithFrame(kFrame, "right.txt", home + "/right.txt"));
    const std::shared_ptr<TabRowProvider> providers[] = {source, destination};
    for (std::size_t i = 0; i < 2; ++i) {
      if (i < view->tabRows().size())
        view->tabRows()[i]->setProvider(providers[i]);
      else
        view->createTabRowAtIndex(i, providers[i], false);
    }
    view->arrangeTabRowsWithAnimate(false);
    delegate->activateApplicationWithActivationMethod(kActivationMethodPresent);
    advance(1);
  }
  std::shared_ptr<TabRow> row(std::size_t index) const {
    return delegate->hostView()->tabRows().at(index);
  }
  static Point global(const std::shared_ptr<TabRow>& row, Point p) {
    return row->window()->convertPointToScreen(row->convertPointToWindow(p));
  }
  // Drags the first row's only item and drops it at `target` (global).
  void dragAndDrop(const std::function<Point()>& target) {
    auto top = row(0);
    auto item = top->items().at(0);
    const auto f = item->view()->frame();
    platform::sim::SimScreens::shared().setMouseLocation(global(top, {f.midX(), f.midY()}));
    platform::sim::SimScreens::shared().setPressedMouseButtons(1);
    top->dragItem(item);
    item.reset();
    auto session = top->draggingSession();
    ASSERT_TRUE(session);

    const Point at = target();
    session->moveTo(at);
    advance(0.1);
    session->releaseAt(at);
    platform::sim::SimScreens::shared().setPressedMouseButtons(0);
    EXPECT_FALSE(top->draggingSession());
  }
  Point onTheMetaFolder() const {
    const auto f = folder->view()->frame();
    return global(row(1), {f.midX(), f.midY()});
  }
  // The strip left of the second row's last item, where a row takes a drop.
  Point intoTheSecondRow() const {
    const auto f = row(1)->items().back()->view()->frame();
    return global(row(1), {f.minX() - 5, f.midY()});
  }

  std::shared_ptr<CustomProvider> source, destination;
  std::shared_ptr<MetaFolderItem> folder;
};

TEST_F(DraggedItemReleaseTest, AnItemThatLeavesItsRowIsReleasedWithItsMonitorsAndTimers) {
  enum class Lands { inTheMetaFolder, inTheSecondRow, backWhereItWas };
  struct Case {
    const char* kind;
    std::function<std::shared_ptr<Item>()> make;
    bool ontoTheMetaFolder;
    Lands lands;
    // A separator made from a drag is a new one, under an identifier of its own.
    bool keepsItsID = true;
  };
  // Each kind that listens or ticks, dropped on the meta folder and into
  // the other custom row. A meta folder that does not take the kind leaves
  // it to its row.
  const Case cases[] = {
      {"auto-type", autoTypeItem, true, Lands::inTheMetaFolder},
      {"auto-type", autoTypeItem, false, Lands::inTheSecondRow},
      {"web page", webPage, true, Lands::inTheMetaFolder},
      {"web page", webPage, false, Lands::inTheSecondRow},
      {"screen shot watching for its file", watchingScreenShot, true, Lands::inTheMetaFolder},
      {"screen shot watching for its file", watchingScreenShot, false, Lands::inTheSecondRow},
      {"clock separator", clockSeparator, true, Lands::inTheSecondRow, false},
      {"clock separator", clockSeparator, false, Lands::inTheSecondRow, false},
      // Nothing in the panel takes a cubbyhole: the drag ends at its row.
      {"recording cubbyhole", recordingCubbyhole, true, Lands::backWhereItWas},
      {"recording cubbyhole", recordingCubbyhole, false, Lands::backWhereItWas},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.kind) + (c.ontoTheMetaFolder ? " onto the meta folder"
                                                            : " into the second row"));
    auto item = c.make();
    ASSERT_TRUE(item);
    const std::string id = item->uniqueID();
    showRowsWith(item);
    std::weak_ptr<Item> original = item;
    std::weak_ptr<Timer> timer = runningTimerOf(item);
    if (runningTimerOf(item)) {
      EXPECT_TRUE(runningTimerOf(item)->isRunning());
    }
    // Kinds the registry keeps (all but the separator) stay there once.
    const std::size_t registeredBefore = quorvant->registeredItems().itemsWithUniqueID(id).size();
    item.reset();
    platform::sim::SimEvents::shared().clear();

    dragAndDrop([&] { return c.ontoTheMetaFolder ? onTheMetaFolder() : intoTheSecondRow(); });

    // Settled at the drop: nothing queued holds the original.
    EXPECT_EQ(quorvant->registeredItems().itemsWithUniqueID(id).size(),
              c.keepsItsID ? registeredBefore : 0u);
    std::size_t listening = 0;
    for (const auto& monitor : delegate->keyEventMonitors())
      if (auto listener = std::dynamic_pointer_cast<Item>(monitor);
          listener && listener->uniqueID() == id)
        ++listening;
    EXPECT_EQ(listening, std::string(c.kind) == "auto-type" ? 1u : 0u);
    if (c.lands == Lands::backWhereItWas) {
      ASSERT_EQ(source->customItems().size(), 1u);
      EXPECT_EQ(source->customItems()[0], original.lock());
      EXPECT_TRUE(folder->elements().empty());
      EXPECT_EQ(destination->customItems().size(), 3u);
      if (auto running = timer.lock()) {
        EXPECT_EQ(runningTimerOf(original.lock()), running);
        EXPECT_TRUE(running->isRunning());
      }
    } else {
      EXPECT_TRUE(source->customItems().empty());
      EXPECT_TRUE(original.expired());
      EXPECT_FALSE(timer.lock() && timer.lock()->isRunning());
      if (c.lands == Lands::inTheMetaFolder) {
        ASSERT_EQ(folder->elements().size(), 1u);
        EXPECT_EQ(folder->elements()[0]->quorvantItem()->uniqueID(), id);
        advance(0.05);
        EXPECT_EQ(notices(), std::vector<std::string>{"Item Moved"});
        // The drop is in the panel state file at once.
        EXPECT_EQ(panelstate::savedItemState(folder->uniqueID()),
                  panelstate::asSaved(folder->state()));
      } else {
        ASSERT_EQ(destination->customItems().size(), 4u);
        EXPECT_TRUE(folder->elements().empty());
        EXPECT_EQ(std::count_if(destination->customItems().begin(),
                                destination->customItems().end(),
                                [&](const auto& kept) { return kept->uniqueID() == id; }),
                  c.keepsItsID ? 1 : 0);
      }
    }
    quorvant->dismissQuorvant();
    advance(1);
  }
}

// As the user met it: the abbreviation typed in another application after
// the move runs the item once, not once more for the original.
TEST_F(DraggedItemReleaseTest, AnAutoTypeItemMovedIntoAMetaFolderRunsOncePerAbbreviation) {
  showRowsWith(autoTypeItem());
  dragAndDrop([&] { return onTheMetaFolder(); });
  ASSERT_EQ(folder->elements().size(), 1u);
  quorvant->dismissQuorvant();
  advance(1);
  (void)platform::sim::SimWorkspace::shared().launch("com.apple.TextEdit");
  advance(0.1);
  platform::sim::SimEvents::shared().clear();
  using namespace platform;
  for (std::uint16_t code : {kVK_ANSI_S, kVK_ANSI_I, kVK_ANSI_G, kVK_ANSI_1, kVK_Space}) key(code);
  advance(1);
  EXPECT_EQ(platform::sim::SimEvents::shared().textsOfKind("script").size(), 1u);
}

}  // namespace dragged_item_release_tests
