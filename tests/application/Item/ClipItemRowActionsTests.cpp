// A clip's menu entries that reach beyond its row, in the running
// application: a new named clipboard goes to the custom row holding the most
// of them (a new row when there is none), and a new TextEdit document gets
// the clip pasted into it.
#include <unistd.h>

#include <algorithm>

#include "application/AppFixture.h"
#include "ClipboardManager/ClipboardManager.h"
#include "HostView/HostView.h"
#include "Item/Clipboard/ClipItem.h"
#include "Item/Clipboard/ClipboardItem.h"
#include "Providers/CustomProvider.h"
#include "TabRow/TabRow.h"
#include "DragAndDrop/DragAndDrop.h"
#include "common/Clipboard/Cubby.h"
#include "support/FakeDrag.h"
#include "platform/FileManager.h"
#include "platform/PropertyList.h"

namespace clip_item_row_actions_tests {

namespace {

platform::PlistData bytes(const std::string& text) {
  return platform::PlistData(text.begin(), text.end());
}

std::shared_ptr<Cubby> textCubby(const std::string& text) {
  return Cubby::initWithType("public.utf8-plain-text", bytes(text));
}

class ClipRowActionsTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    view = launchWithRows();
    ASSERT_NE(view, nullptr);
  }
  void TearDown() override {
    clip.reset();
    view.reset();
    AppTest::TearDown();
  }
  // A clip file in the history with this text, and an item showing it.
  void makeClip(const std::string& text) {
    auto manager = quorvant->clipboardManager();
    const std::string path = manager->clipboardHistoryFolderPath() + "/new.textclip";
    ASSERT_TRUE(platform::writePlistFile(path, platform::PlistValue(textCubby(text)->state())));
    clip = ClipItem::itemWithFrame({0, 0, 64, 64});
    clip->setClipFilePath(path);
  }
  std::vector<std::shared_ptr<CustomProvider>> customProviders() const {
    std::vector<std::shared_ptr<CustomProvider>> out;
    for (const auto& row : view->tabRows())
      if (auto custom = std::dynamic_pointer_cast<CustomProvider>(row->provider());
          custom && custom->isCustomProvider())
        out.push_back(custom);
    return out;
  }
  // A custom row at the bottom holding this many named clipboards.
  std::shared_ptr<CustomProvider> addCustomRow(long clipboards) {
    auto row = view->addTabRowRelativeToTabRow(view->tabRows().back(), 1);
    if (!row) return nullptr;
    auto provider = CustomProvider::make();
    row->setProvider(provider);
    for (long i = 0; i < clipboards; ++i)
      provider->addCustomItem(ClipboardItem::itemWithCubby(textCubby("c" + std::to_string(i))));
    return provider;
  }
  static long clipboardsIn(const std::shared_ptr<CustomProvider>& provider) {
    const auto& items = provider->customItems();
    return std::count_if(items.begin(), items.end(), [](const auto& item) {
      return item && item->type() == kItemTypeClipboard;
    });
  }
  // Custom rows that were there before a test's own: out of the way.
  void clearCustomRows() {
    for (const auto& row : view->tabRows())
      if (auto custom = std::dynamic_pointer_cast<CustomProvider>(row->provider());
          custom && custom->isCustomProvider())
        view->deleteTabRow(row);
    advance(1);
    ASSERT_TRUE(customProviders().empty());
  }
  std::shared_ptr<HostView> view;
  std::shared_ptr<ClipItem> clip;
};

TEST_F(ClipRowActionsTest, ANewClipboardGoesToTheRowHoldingStrictlyTheMost) {
  struct Case {
    long first, second;
    int chosen;  // 0: the first row, 1: the second
  } cases[] = {{1, 3, 1}, {2, 2, 0}, {3, 1, 0}, {0, 0, 0}};
  for (const auto& c : cases) {
    clearCustomRows();
    auto first = addCustomRow(c.first);
    auto second = addCustomRow(c.second);
    ASSERT_TRUE(first && second);
    makeClip("saved words");
    clip->saveToClipboardSelected(nullptr);
    EXPECT_EQ(clipboardsIn(first), c.first + (c.chosen == 0)) << c.first << " " << c.second;
    EXPECT_EQ(clipboardsIn(second), c.second + (c.chosen == 1)) << c.first << " " << c.second;
    auto chosen = c.chosen == 0 ? first : second;
    auto added = std::dynamic_pointer_cast<ClipboardItem>(chosen->customItems().back());
    ASSERT_NE(added, nullptr);
    ASSERT_EQ(added->contentCount(), 1u);
    added->loadContents();
    ASSERT_EQ(added->contents()->size(), 1u);
    EXPECT_EQ(added->contents()->front()->state(), textCubby("saved words")->state());
  }
}

// A clip dragged out of the history carries its own type: a custom row makes
// a named clipboard of what the clip holds; a clip whose file is gone adds nothing.
TEST_F(ClipRowActionsTest, AClipDroppedOnACustomRowBecomesANamedClipboard) {
  clearCustomRows();
  auto row = addCustomRow(0);
  ASSERT_TRUE(row);
  for (bool fileKept : {true, false}) {
    SCOPED_TRACE(fileKept);
    makeClip("dropped words");
    if (!fileKept) {
      ASSERT_EQ(::unlink(clip->clipFilePath()->c_str()), 0);
    }
    auto pasteboard = std::make_shared<platform::DraggingPasteboard>();
    auto pasteboardItem = std::make_shared<platform::PasteboardItem>();
    pasteboardItem->setPropertyList(*clip->pasteboardPropertyListForType(DragTypeClipItem),
                                    DragTypeClipItem);
    pasteboard->addItem(pasteboardItem);
    FakeDrag drag(pasteboard);
    const auto before = row->customItems().size();
    ASSERT_TRUE(row->canReceiveDragOperation(drag, kDragFlagClip));
    EXPECT_FALSE(row->receiveDragOperation(drag, quorvant->getDragItemsOfDragOperation(drag), 0));
    if (!fileKept) {
      EXPECT_EQ(row->customItems().size(), before);
      continue;
    }
    ASSERT_EQ(row->customItems().size(), before + 1);
    auto added = std::dynamic_pointer_cast<ClipboardItem>(row->customItems().front());
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->dragability(), kDragabilityTakeOut);
    added->loadContents();
    ASSERT_EQ(added->contents()->size(), 1u);
    EXPECT_EQ(added->contents()->front()->state(), textCubby("dropped words")->state());
  }
}

TEST_F(ClipRowActionsTest, ANewClipboardWithoutACustomRowGetsARowBelowTheClips) {
  clearCustomRows();
  auto historyRow = view->tabRows().front();
  const auto rowsBefore = view->tabRows().size();
  makeClip("saved words");
  clip->setTabRow(historyRow);
  clip->saveToClipboardSelected(nullptr);
  advance(1);
  ASSERT_EQ(view->tabRows().size(), rowsBefore + 1);
  EXPECT_EQ(view->tabRows()[1]->provider(), customProviders().at(0));
  EXPECT_EQ(clipboardsIn(customProviders().at(0)), 1);
}

TEST_F(ClipRowActionsTest, AddingToANewDocumentPastesHalfASecondLater) {
  auto& ws = platform::sim::SimWorkspace::shared();
  installApplication("com.apple.TextEdit", "TextEdit");
  ASSERT_TRUE(ws.launch("com.apple.TextEdit"));
  ws.setAccessibilityTrusted(true);
  makeClip("into a document");
  auto& events = platform::sim::SimEvents::shared();
  events.clear();
  clip->documentSelected(nullptr);
  EXPECT_EQ(events.textsOfKind("document"), std::vector<std::string>{"com.apple.TextEdit \"Untitled\""});
  EXPECT_EQ(ws.frontmostApplication()->bundleIdentifier(), "com.apple.TextEdit");
  advance(0.45);
  EXPECT_TRUE(events.textsOfKind("paste").empty());
  advance(0.2);
  EXPECT_EQ(events.textsOfKind("paste"),
            std::vector<std::string>{"com.apple.TextEdit \"into a document\""});

  // An item gone before the paste is due pastes nothing.
  events.clear();
  clip->documentSelected(nullptr);
  clip.reset();
  advance(1);
  EXPECT_TRUE(events.textsOfKind("paste").empty());
}

}  // namespace

}  // namespace clip_item_row_actions_tests
