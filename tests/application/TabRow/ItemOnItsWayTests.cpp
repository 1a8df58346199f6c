// An item on its way somewhere: while a drag holds it, whatever the panel
// writes keeps it in its row, so a program ended mid-drag (Quit, or killed)
// finds it there once, with its contents; and a drag that copies an item
// leaves the original in its row.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "ClipboardManager/ClipboardManager.h"
#include "HostView/HostView.h"
#include "Item/Clipboard/ClipItem.h"
#include "Item/Clipboard/ClipboardItem.h"
#include "Item/Clipboard/CubbyholeItem.h"
#include "Item/Custom/MetaFolderItem.h"
#include "Item/Custom/WebPageItem.h"
#include "Item/Files/FileItem.h"
#include "Providers/ClipboardHistoryProvider.h"
#include "Providers/CustomProvider.h"
#include "TabRow/TabRow.h"
#include "application/AppFixture.h"
#include "application/PanelStateFile.h"
#include "common/Clipboard/Cubby.h"
#include "platform/FileManager.h"
#include "platform/Window.h"
#include "platform/sim/SimDragging.h"

namespace item_on_its_way_tests {

namespace {

namespace fs = std::filesystem;
using platform::Point;

// One frame for every item these tests make; their placement comes from the row's layout.
const platform::Rect kFrame{0, 0, 64, 64};

// A single cubby of plain UTF-8 text whose data is the string's bytes.
std::shared_ptr<Cubby> textCubby(const std::string& text) {
  return Cubby::initWithType("public.utf8-plain-text",
                             platform::PlistData(text.begin(), text.end()));
}

// Reads the whole file as bytes; a file that is missing or unreadable gives an empty string, since
// the stream fails and the range it yields is empty.
std::string readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Replaces the file's bytes entirely, so a state file put back this way holds exactly what was
// read, and no tail of a longer one.
void writeAll(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// The kinds that keep something of their own: payloads in the object store,
// or elements.
struct Kind {
  // Named in the trace of each case.
  const char* name;
  // Makes a fresh item for each case, so no state carries over from the case before.
  std::function<std::shared_ptr<Item>()> make;
  // What the item holds, as a restart finds it.
  std::function<std::size_t(const std::shared_ptr<Item>&)> held;
};

// Two text cubbies, so its count after a restart is 2. The expectation fails the case if the
// cubbyhole refuses them.
std::shared_ptr<Item> cubbyholeOfTwo() {
  auto item = CubbyholeItem::itemWithFrame(kFrame);
  EXPECT_TRUE(item->addCubbiesToCubbyhole({textCubby("one"), textCubby("two")}));
  return item;
}

// Zero for any other kind. The contents are loaded before counting, so the count is what the item
// reads back, not what it was made with.
std::size_t payloadsOfCubbyhole(const std::shared_ptr<Item>& item) {
  auto cubbyhole = std::dynamic_pointer_cast<CubbyholeItem>(item);
  if (!cubbyhole) return 0;
  cubbyhole->loadContents();
  return cubbyhole->contents() ? cubbyhole->contents()->size() : 0;
}

// A clipboard item of one text cubby, so its count after a restart is 1.
std::shared_ptr<Item> namedClipboard() {
  return ClipboardItem::itemWithCubby(textCubby("kept"));
}

std::size_t payloadsOfClipboard(const std::shared_ptr<Item>& item) {
  auto clipboard = std::dynamic_pointer_cast<ClipboardItem>(item);
  if (!clipboard) return 0;
  clipboard->loadContents();
  return clipboard->contents() ? clipboard->contents()->size() : 0;
}

// The file is created first so the folder's one element names a real file; the folder holds
// nothing in the object store.
std::shared_ptr<Item> metaFolderOfOne(const std::string& home) {
  auto folder = MetaFolderItem::itemWithFrame(kFrame);
  std::ofstream(home + "/inside.txt") << "x";
  folder->addFileSystemItem(home + "/inside.txt");
  return folder;
}

// Zero when the item is not a meta folder.
std::size_t elementsOfMetaFolder(const std::shared_ptr<Item>& item) {
  auto folder = std::dynamic_pointer_cast<MetaFolderItem>(item);
  return folder ? folder->elements().size() : 0;
}

}  // namespace

// Launching is split into start() so a case can end the program and launch it again with the same
// wait.
class ItemOnItsWayTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    start();
  }
  void TearDown() override {
    // A drag left open by a case that stopped early is cancelled before the application is torn
    // down.
    endTheDrag();
    AppTest::TearDown();
  }
  void start() {
    launch();
    advance(3);
    // The start-up notices lie over the rows and would take the drops.
    for (int i = 0; i < 60 && !notices().empty(); ++i) advance(0.25);
    ASSERT_TRUE(notices().empty());
  }
  void endTheDrag() {
    if (auto session = platform::DraggingSession::current()) session->cancel();
  }
  // Lays the rows out without animation, presents the panel and gives it a second, so the item
  // views have frames to press on.
  void present() {
    delegate->hostView()->arrangeTabRowsWithAnimate(false);
    delegate->activateApplicationWithActivationMethod(kActivationMethodPresent);
    advance(1);
  }
  // The first row a custom one of a file, `item` and a file; the second a
  // custom one of a file and a meta folder.
  void showRowsWith(const std::shared_ptr<Item>& item) {
    // The item sits at index 1 between two files, so after a restart both its place and its
    // neighbours can be checked.
    auto source = CustomProvider::make();
    auto destination = CustomProvider::make();
    for (const char* name : {"left.txt", "right.txt", "other.txt"})
      std::ofstream(home + "/" + name) << "x";
    source->addCustomItem(FileItem::itemWithFrame(kFrame, "left.txt", home + "/left.txt"));
    source->addCustomItem(item);
    source->addCustomItem(FileItem::itemWithFrame(kFrame, "right.txt", home + "/right.txt"));
    destination->addCustomItem(FileItem::itemWithFrame(kFrame, "other.txt", home + "/other.txt"));
    destination->addCustomItem(MetaFolderItem::itemWithFrame(kFrame));
    setRows({source, destination});
  }
  // Rows already shown get the new provider; any beyond them are created at their index.
  void setRows(const std::vector<std::shared_ptr<TabRowProvider>>& providers) {
    auto view = delegate->hostView();
    for (std::size_t i = 0; i < providers.size(); ++i) {
      // Each provider is stamped with the class name of its kind, custom or clipboard history.
      providers[i]->setProviderClassName(providers[i]->isCustomProvider()
                                             ? kCustomProviderClassName
                                             : kClipboardHistoryProviderClassName);
      if (i < view->tabRows().size())
        view->tabRows()[i]->setProvider(providers[i]);
      else
        view->createTabRowAtIndex(i, providers[i], false);
    }
    present();
  }
  std::shared_ptr<TabRow> row(std::size_t index) const {
    return delegate->hostView()->tabRows().at(index);
  }
  static Point global(const std::shared_ptr<TabRow>& row, Point p) {
    return row->window()->convertPointToScreen(row->convertPointToWindow(p));
  }
  // Presses on the item of the first row and drags it across the second
  // row's items, held there a second.
  std::shared_ptr<platform::DraggingSession> dragAcrossTheSecondRow(std::size_t index) {
    // Only rows 0 and 1 are used; the item pressed on is the one at `index` in the first row.
    auto top = row(0);
    auto item = top->items().at(index);
    const auto f = item->view()->frame();
    platform::sim::SimScreens::shared().setMouseLocation(global(top, {f.midX(), f.midY()}));
    platform::sim::SimScreens::shared().setPressedMouseButtons(1);
    top->dragItem(item);
    auto session = top->draggingSession();
    // Null when the row started no drag.
    if (!session) return nullptr;
    // Walks a copy of the row's list, so the loop is unaffected if the row changes its items while
    // the pointer passes over them.
    for (const auto& other : std::vector(row(1)->items())) {
      const auto frame = other->view()->frame();
      // Each item's middle is visited, then the strip 5 points left of it, with a short wait at
      // each so the row can react.
      session->moveTo(global(row(1), {frame.midX(), frame.midY()}));
      advance(0.1);
      session->moveTo(global(row(1), {frame.minX() - 5, frame.midY()}));
      advance(0.15);
    }
    // The drag is then held still for a second before the session is handed back.
    advance(1);
    return session;
  }
  // Where the item with this identifier is in every row, by row and index.
  std::vector<std::pair<std::size_t, std::size_t>> placesOf(const std::string& id) const {
    std::vector<std::pair<std::size_t, std::size_t>> places;
    const auto rows = delegate->hostView()->tabRows();
    // Only custom rows are searched; a row of any other provider adds nothing.
    for (std::size_t r = 0; r < rows.size(); ++r)
      if (auto custom = std::dynamic_pointer_cast<CustomProvider>(rows[r]->provider()))
        for (std::size_t i = 0; i < custom->customItems().size(); ++i)
          if (custom->customItems()[i]->uniqueID() == id) places.push_back({r, i});
    return places;
  }
  // The object store's files that belong to the item.
  std::size_t storeEntriesOf(const std::string& id) const {
    // The path for a made-up key is asked for only to find the store's directory; no path means no
    // store, and so zero.
    auto path = quorvant->savedObjectPathWithKey("probe");
    if (!path) return 0;
    std::size_t count = 0;
    // With an error code, a missing directory ends the loop instead of throwing, and the count is
    // zero.
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(fs::path(*path).parent_path(), ec))
      if (entry.path().filename().string().find(id) != std::string::npos) ++count;
    return count;
  }
};

TEST_F(ItemOnItsWayTest, AProgramEndedMidDragFindsTheItemInItsPlaceOnceWithItsContents) {
  // A cubbyhole holds 2 cubbies, a named clipboard 1, a meta folder 1 element.
  const Kind kinds[] = {
      {"cubbyhole", cubbyholeOfTwo, payloadsOfCubbyhole},
      {"named clipboard", namedClipboard, payloadsOfClipboard},
      {"meta folder", [this] { return metaFolderOfOne(home); }, elementsOfMetaFolder},
  };
  struct Case {
    const Kind* kind;
    bool quit;  // or killed
    std::size_t held;
    bool inTheStore;
  };
  // Each kind is ended both ways; only the meta folder has no entry of its own in the object
  // store.
  const Case cases[] = {
      {&kinds[0], false, 2, true}, {&kinds[0], true, 2, true},   {&kinds[1], false, 1, true},
      {&kinds[1], true, 1, true},  {&kinds[2], false, 1, false}, {&kinds[2], true, 1, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.kind->name) + (c.quit ? ", quit" : ", killed"));
    auto item = c.kind->make();
    ASSERT_TRUE(item);
    const std::string id = item->uniqueID();
    showRowsWith(item);
    item.reset();
    // The state file names the item before any drag begins.
    ASSERT_TRUE(panelstate::savedItemState(id));
    const std::size_t entries = storeEntriesOf(id);
    // Baseline for the restart: one store entry for the two clipboard kinds, none for the meta
    // folder.
    EXPECT_EQ(entries, c.inTheStore ? 1u : 0u);

    auto session = dragAcrossTheSecondRow(1);
    ASSERT_TRUE(session);
    ASSERT_TRUE(session->isRunning());
    // While the drag holds it, the item is in no custom row's list.
    EXPECT_TRUE(placesOf(id).empty());
    // Anything else the panel writes meanwhile writes the rows.
    delegate->saveState();
    // Even so, a save made mid-drag still writes the item.
    EXPECT_TRUE(panelstate::savedItemState(id));

    // What the end leaves on disk is what the next start reads.
    std::string left;
    // Killed: the file as it stands mid-drag is what is left, so it is read before the quit can
    // write anything.
    if (!c.quit) left = readAll(HostView::savedStatePath());
    quitApplication(delegate);
    // Quit: what the quit itself writes is kept.
    if (c.quit) left = readAll(HostView::savedStatePath());
    // The drag is cancelled only after the file was read, and the file is written back after that,
    // so the restart reads only what the end left.
    endTheDrag();
    writeAll(HostView::savedStatePath(), left);
    start();

    // Exactly one place: the first row, at index 1, where it was before the drag.
    const std::vector<std::pair<std::size_t, std::size_t>> once = {{0, 1}};
    EXPECT_EQ(placesOf(id), once);
    auto source = std::dynamic_pointer_cast<CustomProvider>(row(0)->provider());
    ASSERT_TRUE(source);
    ASSERT_EQ(source->customItems().size(), 3u);
    auto restored = source->customItems()[1];
    EXPECT_EQ(c.kind->held(restored), c.held);
    // The item's store entries neither vanished nor doubled: same count as before the drag.
    EXPECT_EQ(storeEntriesOf(id), entries);
    // The neighbours are still in order around it.
    EXPECT_EQ(source->customItems()[0]->name(), "left.txt");
    EXPECT_EQ(source->customItems()[2]->name(), "right.txt");
    // The panel is dismissed and left to settle before the next case.
    quorvant->dismissQuorvant();
    advance(1);
  }
}

// Once a receiver has the item, only the receiver writes it: what the meta
// folder that took it saves at the drop has the item once.
TEST_F(ItemOnItsWayTest, OnceReceivedTheItemIsWrittenOnlyWhereItWent) {
  // An address the page item keeps without needing a page loaded.
  auto item = WebPageItem::itemWithWebAddress("ftp://example.org/");
  ASSERT_TRUE(item);
  const std::string id = item->uniqueID();
  showRowsWith(item);
  item.reset();
  // After the drag across, the second row is a file then the meta folder, so index 1 is the
  // folder.
  auto session = dragAcrossTheSecondRow(1);
  ASSERT_TRUE(session);
  auto folder = std::dynamic_pointer_cast<MetaFolderItem>(row(1)->items().at(1));
  ASSERT_TRUE(folder);
  const auto f = folder->view()->frame();
  session->moveTo(global(row(1), {f.midX(), f.midY()}));
  advance(0.1);
  // Counts every occurrence of the identifier in the state file, searching again from one past
  // each hit.
  auto mentions = [&id] {
    const std::string saved = readAll(HostView::savedStatePath());
    std::size_t count = 0;
    for (auto at = saved.find(id); at != std::string::npos; at = saved.find(id, at + 1)) ++count;
    return count;
  };
  // While the item hovers over the folder, the file has it once.
  EXPECT_EQ(mentions(), 1u);
  session->releaseAt(global(row(1), {f.midX(), f.midY()}));
  platform::sim::SimScreens::shared().setPressedMouseButtons(0);
  ASSERT_EQ(folder->elements().size(), 1u);
  // The folder's save at the drop holds it, and no other copy is written.
  EXPECT_EQ(mentions(), 1u);
  advance(1);
  // A second later it is in no custom row, and the file still names it once.
  EXPECT_TRUE(placesOf(id).empty());
  EXPECT_EQ(mentions(), 1u);
}

// A drag copies a clip of the history into a custom row: the clip stays in
// its own row, during the drag, at the drop and after the rows refresh.
TEST_F(ItemOnItsWayTest, AClipCopiedIntoAnotherRowStaysInItsOwnRow) {
  auto manager = quorvant->clipboardManager();
  // A clip file put straight into the history folder gives the history row one clip to show.
  const std::string clip = manager->clipboardHistoryFolderPath() + "/a.textclip";
  // The cubby's state is written as a property list, the form this clip file is written in here.
  ASSERT_TRUE(platform::writePlistFile(clip, platform::PlistValue(textCubby("clip")->state())));
  auto history = ClipboardHistoryProvider::make();
  auto destination = CustomProvider::make();
  std::ofstream(home + "/other.txt") << "x";
  destination->addCustomItem(FileItem::itemWithFrame(kFrame, "other.txt", home + "/other.txt"));
  destination->addCustomItem(MetaFolderItem::itemWithFrame(kFrame));
  setRows({history, destination});
  // What the row shows: the clip file path of each clip item in it.
  auto clipsShown = [&] {
    std::vector<std::string> paths;
    for (const auto& item : row(0)->items())
      if (auto shown = std::dynamic_pointer_cast<ClipItem>(item))
        paths.push_back(shown->clipFilePath().value_or(""));
    return paths;
  };
  // What the provider holds, checked apart from the row's items.
  auto clipsHeld = [&] {
    std::vector<std::string> paths;
    for (const auto& item : history->items())
      if (auto held = std::dynamic_pointer_cast<ClipItem>(item))
        paths.push_back(held->clipFilePath().value_or(""));
    return paths;
  };
  const std::vector<std::string> theClip = {clip};
  ASSERT_EQ(clipsShown(), theClip);

  auto top = row(0);
  auto dragged = top->items().at(0);
  const auto f = dragged->view()->frame();
  platform::sim::SimScreens::shared().setMouseLocation(global(top, {f.midX(), f.midY()}));
  platform::sim::SimScreens::shared().setPressedMouseButtons(1);
  top->dragItem(dragged);
  auto session = top->draggingSession();
  ASSERT_TRUE(session);
  // Starting the drag takes nothing out of the history row or its provider.
  EXPECT_EQ(clipsShown(), theClip);
  EXPECT_EQ(clipsHeld(), theClip);
  const auto last = row(1)->items().back()->view()->frame();
  // The strip 5 points left of the second row's last item, where the copy is dropped.
  const Point strip = global(row(1), {last.minX() - 5, last.midY()});
  session->moveTo(strip);
  advance(0.2);
  session->releaseAt(strip);
  platform::sim::SimScreens::shared().setPressedMouseButtons(0);

  // The custom row grows from 2 items to 3 with the copy.
  EXPECT_EQ(destination->customItems().size(), 3u);
  EXPECT_EQ(clipsShown(), theClip);
  EXPECT_EQ(clipsHeld(), theClip);
  // After a second the rows have refreshed, and the clip is still shown and held.
  advance(1);
  EXPECT_EQ(clipsShown(), theClip);
  EXPECT_EQ(clipsHeld(), theClip);
  // The clip's own file is still on disk.
  EXPECT_TRUE(fs::exists(clip));
}

}  // namespace item_on_its_way_tests
