// The clipboard history row and its clip items: options, the row's message,
// its menu, removal, and what a clip does when invoked or chosen from its menu.
#include <filesystem>
#include <fstream>

#include "ClipboardManager/ClipboardManager.h"
#include "Item/Clipboard/ClipItem.h"
#include "Providers/ClipboardHistoryProvider.h"
#include "DragAndDrop/DragAndDrop.h"
#include "TabRow/TabRow.h"
#include "TabRow/TabRowHost.h"
#include "Views/LabelView.h"
#include "application/Item/ItemFixture.h"
#include "platform/FileManager.h"
#include "platform/FlatRtfd.h"
#include "platform/KeyCodes.h"
#include "platform/Dispatch.h"
#include "platform/Pasteboard.h"
#include "platform/Paths.h"
#include "platform/sim/SimAlerts.h"
#include "platform/sim/SimEvents.h"
#include "platform/sim/SimInput.h"
#include "platform/sim/SimWorkspace.h"

namespace clipboard_history_provider_tests {

namespace fs = std::filesystem;
using platform::PlistArray;
using platform::PlistData;
using platform::PlistDictionary;
using platform::PlistValue;
using Names = std::vector<std::string>;

namespace {

// Its only override answers a change notice by asking the row for its item count, the same call
// the tests make by hand after changing options, so the row is brought up to date before the next
// check.
class Host : public TabRowHost {
 public:
  void tabRowItemsHaveChanged(const std::shared_ptr<TabRow>& row) override { row->numberOfItems(); }
};

// Copies each character as one byte, with no terminator: bytes("p") is a one-byte payload.
PlistData bytes(const std::string& text) { return PlistData(text.begin(), text.end()); }

// The clipboard manager and its history folder come from the application that ItemTest sets up.
// Each test then makes its own provider and row, either with show() or by hand when it needs to
// step between creation, layout and display.
class ClipboardHistoryTest : public ItemTest {
 protected:
  // The base setup must run first, since the manager is read from the application object that it
  // creates.
  void SetUp() override {
    ItemTest::SetUp();
    manager = quorvant->clipboardManager();
    folder = manager->clipboardHistoryFolderPath();
  }
  // Queued alert answers are cleared so that none carry into the next test. The provider is told
  // to deallocate before it is dropped, because AGoneRowNoLongerRaisesTheLimit shows that a live
  // provider holds the manager's per-type history limit at 50 until it is told or destroyed.
  void TearDown() override {
    platform::sim::SimInput::shared().reset();
    if (provider) provider->prepareForDeallocation();
    row.reset();
    provider.reset();
    manager.reset();
    ItemTest::TearDown();
  }
  // Writes one clip file into the history folder, from the state of a Cubby of the given type and
  // data. Its creation date is then set to created, which sets the newest-first order: seeds made
  // at 10, 20 and 30 list as 30, 20, 10.
  std::string seed(const std::string& name, const std::string& type, const PlistData& data,
                   double created) {
    const std::string path = folder + "/" + name;
    EXPECT_TRUE(platform::writePlistFile(path, PlistValue(Cubby::initWithType(type, data)->state())));
    platform::setCreationDateOfItemAtPath(path, platform::Date{created});
    return path;
  }
  // ASSERT inside a helper only returns from the helper, so every caller wraps it in
  // ASSERT_NO_FATAL_FAILURE to stop the test too.
  void bringTextEditToFront() {
    auto& ws = platform::sim::SimWorkspace::shared();
    installApplication("com.apple.TextEdit", "TextEdit");
    ASSERT_TRUE(ws.launch("com.apple.TextEdit"));
    ASSERT_TRUE(ws.activate("com.apple.TextEdit"));
  }
  // The history listens, and the user's own text is on the clipboard (not a
  // clip: it was there before); answers the clips there are.
  std::vector<std::string> listenWithTheUsersOwnTextCopied() {
    // The clipboard is cleared before the string is set, so only that one string is on it. The
    // one-second advance lets the manager's polling see the change, and the paths returned are the
    // baseline that later checks compare against.
    manager->setHistoryCaptureMode(1);
    auto board = platform::Pasteboard::general();
    board->clearContents();
    board->setString("the user's own", "public.utf8-plain-text");
    advance(1.0);
    return manager->pathsToClipFilesOfTypes(kClipTypeAll, 100);
  }
  // Seeds a plain UTF-8 text clip.
  std::string seedText(const std::string& name, const std::string& text, double created) {
    return seed(name, "public.utf8-plain-text", bytes(text), created);
  }
  // restoreState runs before setFrame and the first numberOfItems, so the restored options shape
  // the first build. With no state, the defaults apply: both clip types, 25 items and the copy
  // action, as the first test checks. The will/was-displayed pair stands in for the panel being
  // shown.
  void show(const PlistDictionary* state = nullptr) {
    provider = ClipboardHistoryProvider::make();
    row = TabRow::initWithHostView(host, platform::Rect(0, 0, 10, 10), provider);
    if (state) provider->restoreState(*state);
    row->setFrame(platform::Rect(0, 0, 1200, 137), platform::Size{85, 85}, false);
    row->numberOfItems();
    row->hostViewWillBeDisplayed();
    row->hostViewWasDisplayed();
  }
  // Non-clip items are skipped, and a clip with no path gives an empty name, so the list holds
  // only clip file names in row order.
  Names itemFiles() const {
    Names names;
    for (const auto& item : row->items())
      if (auto clip = std::dynamic_pointer_cast<ClipItem>(item))
        names.push_back(fs::path(clip->clipFilePath().value_or("")).filename().string());
    return names;
  }
  // The label's text counts only while it is in a view and not fully transparent. Otherwise the
  // answer is "none", so a label that exists but is hidden reads as no message.
  std::string message() const {
    auto label = row->instructionalMessageLabel();
    return label && label->superview() && label->alphaValue() > 0 ? label->text() : "none";
  }
  // Returns the first item with that visible title, or nullptr when no title matches.
  std::shared_ptr<platform::MenuItem> entry(const MenuItems& items, const std::string& title) {
    for (const auto& item : items)
      if (item->visibleTitle() == title) return item;
    return nullptr;
  }
  // Separators are written as "-" so that a whole menu's layout compares as one list.
  Names titles(const MenuItems& items) {
    Names out;
    for (const auto& item : items) out.push_back(item->isSeparatorItem() ? "-" : item->visibleTitle());
    return out;
  }
  // The action is called with the menu item itself as its sender, as a menu would call it.
  static void perform(const std::shared_ptr<platform::MenuItem>& item) {
    ASSERT_TRUE(item && item->action());
    item->action()(item);
  }
  std::shared_ptr<ClipboardManager> manager;
  std::string folder;
  // One host serves the fixture; the provider and row stay null until show() or the test makes
  // them.
  std::shared_ptr<Host> host = std::make_shared<Host>();
  std::shared_ptr<ClipboardHistoryProvider> provider;
  std::shared_ptr<TabRow> row;
};

// Of the four seeds, the public.data clip is left out of the row, while text and image clips are
// listed newest first. clipboardTypes 3 stands for both kinds, where other tests use 1 for text
// only and 2 for images only.
TEST_F(ClipboardHistoryTest, ANewRowShowsTextAndImagesNewestFirstAndCopies) {
  seedText("a.textclip", "oldest", 10);
  seed("b.imageclip", "public.png", bytes("p"), 20);
  seed("c.unknownclip", "public.data", bytes("?"), 25);
  seedText("d.textclip", "newest", 30);
  show();
  EXPECT_EQ(provider->name(), "Clipboard History");
  EXPECT_EQ(provider->clipboardTypes(), 3);
  EXPECT_EQ(provider->maximumNumberOfItems(), 25);
  EXPECT_EQ(provider->defaultClipAction(), 0);
  EXPECT_EQ(provider->theoreticalMaximumItemsNeededInClipboardHistory(), 50);
  EXPECT_EQ(manager->maximumHistoryCountPerClipType(), 50);
  EXPECT_EQ(itemFiles(), (Names{"d.textclip", "b.imageclip", "a.textclip"}));
  auto first = row->items().front();
  EXPECT_EQ(first->name(), "Click to Copy");
  EXPECT_EQ(first->type(), 14);
  EXPECT_EQ(first->dragability(), kDragabilityDim);
  EXPECT_TRUE(first->supportsQuickRemoval());
  EXPECT_FALSE(first->canBeInvokedByVoiceControl());

  // Invoking copies it alone and records nothing new.
  platform::Pasteboard::general()->clearContents();
  // With the default action 0, invoking copies. The clipboard then holds exactly one item with the
  // clip's text.
  first->invoke();
  EXPECT_EQ(platform::Pasteboard::general()->stringForType("public.utf8-plain-text"), "newest");
  EXPECT_EQ(platform::Pasteboard::general()->pasteboardItems().size(), 1u);
  // After an explicit poll and an idle wait, the folder still holds the four seeded files, so the
  // copy the clip made was not recorded as a new clip.
  manager->pollClipboard();
  platform::waitUntilIdle();
  EXPECT_EQ(manager->pathsToClipFilesOfTypes(kClipTypeAll, 100).size(), 4u);
}

// A row of 10 of 30 clips: the clips it lists are read and drawn aside
// before the panel shows, each once, and none of the older ones.
TEST_F(ClipboardHistoryTest, TheRowDrawsOnlyItsClipsAheadAndOnce) {
  // Clip i is created at 100 + i, so c29 is the newest, and a ten-item row lists c29 down to c20.
  Names paths;
  for (int i = 0; i < 30; ++i)
    paths.push_back(
        seedText("c" + std::to_string(i) + ".textclip", "clip " + std::to_string(i), 100 + i));
  provider = ClipboardHistoryProvider::make();
  row = TabRow::initWithHostView(host, platform::Rect(0, 0, 10, 10), provider);
  // Options are restored before any frame is set, so nothing has been laid out or drawn yet.
  provider->restoreState({{kClipboardTypesKey, PlistValue(3)}, {kMaximumItemsKey, PlistValue(10)}});
  // Nothing is read on the main thread while the row is made.
  for (const auto& path : paths) EXPECT_FALSE(manager->cachedIconForClipFileAtPath(path));
  row->setFrame(platform::Rect(0, 0, 1200, 137), platform::Size{85, 85}, false);
  settle();
  advance(0.1);
  // Only indices 20 to 29, the ten the row lists, have a cached icon; the twenty older clips were
  // never read.
  for (int i = 0; i < 30; ++i)
    EXPECT_EQ(manager->cachedIconForClipFileAtPath(paths[i]) != nullptr, i >= 20) << i;
  // The items are made too, and the first show keeps them.
  ASSERT_TRUE(row->itemsHaveBeenCreated());
  // Comparing the provider's item list before and after the first display shows that display
  // reused the items made ahead rather than rebuilding them.
  const auto made = provider->items();
  row->numberOfItems();
  row->hostViewWillBeDisplayed();
  row->hostViewWasDisplayed();
  EXPECT_EQ(provider->items(), made);
  ASSERT_EQ(row->items().size(), 10u);
  std::vector<std::shared_ptr<platform::Image>> shown;
  for (const auto& item : row->items()) {
    auto clip = std::dynamic_pointer_cast<ClipItem>(item);
    ASSERT_TRUE(clip);
    EXPECT_FALSE(clip->iconPending());
    // Each item's picture is the manager's cached icon for its own file, and none is still
    // pending.
    EXPECT_EQ(item->image(), manager->cachedIconForClipFileAtPath(*clip->clipFilePath()));
    shown.push_back(item->image());
  }
  // A copy made meanwhile rebuilds the row; the others keep their pictures.
  row->hostViewWillBeDismissed();
  row->hostViewWasDismissed();
  const std::string added = seedText("new.textclip", "newest", 500);
  provider->updateItems();
  settle();
  row->hostViewWillBeDisplayed();
  row->hostViewWasDisplayed();
  ASSERT_EQ(row->items().size(), 10u);
  EXPECT_EQ(row->items()[0]->image(), manager->cachedIconForClipFileAtPath(added));
  // The new clip takes slot 0, and every older one moves down by one, keeping its picture: slot i
  // now shows what slot i - 1 showed. c20 falls off the end.
  for (std::size_t i = 1; i < 10; ++i) EXPECT_EQ(row->items()[i]->image(), shown[i - 1]) << i;
}

// Shown before its clips were drawn aside, a row of 30: those in view are
// drawn as they show, those near it (placed a row's width beyond) arrive from
// aside, and the others only when scrolling brings them near.
TEST_F(ClipboardHistoryTest, ClipsAreDrawnInViewAndNearItAndTheRestAsTheyComeIntoView) {
  for (int i = 0; i < 30; ++i)
    seedText("c" + std::to_string(i) + ".textclip", "clip " + std::to_string(i), 100 + i);
  provider = ClipboardHistoryProvider::make();
  row = TabRow::initWithHostView(host, platform::Rect(0, 0, 10, 10), provider);
  // Thirty items on a row only 300 wide, so most of the row is off screen.
  provider->restoreState({{kClipboardTypesKey, PlistValue(3)}, {kMaximumItemsKey, PlistValue(30)}});
  // Room for three items.
  row->setFrame(platform::Rect(0, 0, 300, 137), platform::Size{85, 85}, false);
  row->numberOfItems();
  row->hostViewWillBeDisplayed();
  row->hostViewWasDisplayed();
  ASSERT_EQ(row->items().size(), 30u);
  // The placed items are those in view plus those a row's width beyond them; the asserts bound
  // their count to between 4 and 9.
  const std::size_t placed = row->placedItems().size();
  ASSERT_GT(placed, 3u);
  ASSERT_LT(placed, 10u);
  auto clipAt = [&](std::size_t i) { return std::dynamic_pointer_cast<ClipItem>(row->items()[i]); };
  // An item counts as in view when its view is attached to this row and not hidden.
  auto visible = [&](std::size_t i) {
    const auto& view = row->items()[i]->view();
    return view && view->superview() == row && !view->isHidden();
  };
  std::vector<std::shared_ptr<platform::Image>> inView;
  // Before any settling, exactly the visible items have icons, drawn as they showed, and every
  // other item is still pending.
  for (std::size_t i = 0; i < 30; ++i) {
    EXPECT_EQ(clipAt(i)->iconPending(), !visible(i)) << i;
    if (visible(i)) inView.push_back(row->items()[i]->image());
  }
  ASSERT_EQ(inView.size(), 3u);
  // Once queued work has run, items up to the placed count get cached icons from the background,
  // and items beyond stay pending with no cache entry.
  settle();
  for (std::size_t i = 0; i < 30; ++i) {
    const auto path = *clipAt(i)->clipFilePath();
    EXPECT_EQ(clipAt(i)->iconPending(), i >= placed) << i;
    EXPECT_EQ(manager->cachedIconForClipFileAtPath(path) != nullptr, i < placed) << i;
    if (i < placed) EXPECT_EQ(row->items()[i]->image(), manager->cachedIconForClipFileAtPath(path));
  }
  // The three items drawn on display keep those same images after the background results arrive.
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(row->items()[i]->image(), inView[i]);

  // Scrolled to the end, the last clip shows its own icon.
  for (int steps = 0; steps < 30 && !visible(29); ++steps) row->scrollItemsBy(-1);
  ASSERT_TRUE(visible(29));
  settle();
  EXPECT_FALSE(clipAt(29)->iconPending());
  EXPECT_EQ(row->items()[29]->image(),
            manager->cachedIconForClipFileAtPath(*clipAt(29)->clipFilePath()));
  // The last item gets its own drawn icon, not the generic text-clipping page.
  EXPECT_NE(row->items()[29]->image(), ClipboardManager::textClippingPage());
}

// textSelected and imagesSelected each toggle their kind. Turning both off gives the no-type
// message, and turning text back on once a text clip exists hides the label.
TEST_F(ClipboardHistoryTest, TheMessageSaysWhyTheRowIsEmpty) {
  show();
  EXPECT_EQ(message(), "Clipboard History is Empty");
  provider->textSelected(nullptr);
  provider->imagesSelected(nullptr);
  row->numberOfItems();
  EXPECT_EQ(message(), "No Clipping Type Selected");
  seedText("a.textclip", "a", 1);
  provider->textSelected(nullptr);
  row->numberOfItems();
  EXPECT_EQ(message(), "none");
}

TEST_F(ClipboardHistoryTest, StatesRestoreOptionsAndWrongKindsReadAsMissing) {
  // Fourteen text clips against a limit of 10, so the row shows exactly ten.
  for (int i = 0; i < 14; ++i) seedText("t" + std::to_string(10 + i) + ".textclip", "t", 100 + i);
  // DefaultClipAction 1 means paste. The number inside the exempt list is not a string, so it is
  // dropped and only "com.x" is kept.
  PlistDictionary state{{"ClipboardTypes", PlistValue(1)},
                        {"MaximumItems", PlistValue(10)},
                        {"DefaultClipAction", PlistValue(1)},
                        {"Exempt Applications", PlistValue(PlistArray{PlistValue("com.x"), PlistValue(3)})}};
  show(&state);
  EXPECT_EQ(row->items().size(), 10u);
  EXPECT_EQ(row->items().front()->name(), "Click to Paste");
  EXPECT_EQ(provider->exemptApplications(), Names{"com.x"});
  // The saved state holds only what was accepted; the dropped number does not reappear.
  const auto saved = provider->state();
  EXPECT_EQ(saved, (PlistDictionary{{"ClipboardTypes", PlistValue(1)},
                                    {"MaximumItems", PlistValue(10)},
                                    {"DefaultClipAction", PlistValue(1)},
                                    {"Exempt Applications", PlistValue(PlistArray{PlistValue("com.x")})}}));
  auto menu = provider->menuItemsForConfigure();
  // The limit entry matching the restored 10 is checked, and the default 25 is not.
  EXPECT_EQ(entry(menu, "10")->state(), 1);
  EXPECT_EQ(entry(menu, "25")->state(), 0);

  // A string where a number belongs, and a boolean for the limit, read as missing, which gives 0
  // rather than the defaults. With no clip types selected, the provider lists no files.
  provider->restoreState({{"ClipboardTypes", PlistValue("3")}, {"MaximumItems", PlistValue(true)}});
  EXPECT_EQ(provider->clipboardTypes(), 0);
  EXPECT_EQ(provider->maximumNumberOfItems(), 0);
  EXPECT_EQ(provider->defaultClipAction(), 0);
  EXPECT_TRUE(provider->exemptApplications().empty());
  EXPECT_TRUE(provider->pathsToClipFiles().empty());
}

TEST_F(ClipboardHistoryTest, TheConfigureMenuInOrderWithHeadingsAndChecks) {
  seedText("a.textclip", "a", 1);
  show();
  auto menu = provider->menuItemsForConfigure();
  // Three checkable groups with headings, then the three bulk removals, each group ending in a
  // separator.
  EXPECT_EQ(titles(menu),
            (Names{"Clipping Types", "Text", "Images", "-", "Maximum Items", "10", "25", "50", "-",
                   "Default Action when Clipping Selected", "Paste Clipping", "Copy Clipping", "-",
                   "Remove All Text Clippings...", "Remove All Image Clippings...",
                   "Remove All Clippings...", "-"}));
  for (const char* heading : {"Clipping Types", "Maximum Items", "Default Action when Clipping Selected"}) {
    // Headings share tag 94688 and stay enabled, while a limit entry's tag is its own value, as
    // the "50" check below shows.
    EXPECT_EQ(entry(menu, heading)->tag(), 94688) << heading;
    EXPECT_TRUE(entry(menu, heading)->isEnabled()) << heading;
  }
  EXPECT_EQ(entry(menu, "Text")->state(), 1);
  EXPECT_EQ(entry(menu, "Images")->state(), 1);
  EXPECT_EQ(entry(menu, "25")->state(), 1);
  EXPECT_EQ(entry(menu, "50")->tag(), 50);
  EXPECT_EQ(entry(menu, "Copy Clipping")->state(), 1);
  EXPECT_EQ(entry(menu, "Paste Clipping")->state(), 0);
  EXPECT_TRUE(entry(menu, "Remove All Text Clippings...")->isEnabled());
  // Only image removal is disabled, because the folder holds no image clip.
  EXPECT_FALSE(entry(menu, "Remove All Image Clippings...")->isEnabled());
  EXPECT_TRUE(entry(menu, "Remove All Clippings...")->isEnabled());

  // "Paste Clipping" renames the clips at once, without a rebuild.
  auto clip = row->items().front();
  // Switching to paste renames the existing item in place; it is the same object afterwards, not a
  // rebuilt one.
  perform(entry(menu, "Paste Clipping"));
  EXPECT_EQ(row->items().front(), clip);
  EXPECT_EQ(clip->name(), "Click to Paste");
  EXPECT_EQ(provider->state().at("DefaultClipAction"), PlistValue(1));
  // The clip's own menu now leads with the other action, copying.
  auto clipMenu = std::dynamic_pointer_cast<ClipItem>(clip)->configureMenuItems();
  EXPECT_EQ(clipMenu.front()->visibleTitle(), "Copy to System Clipboard");

  // Fewer choices shown.
  perform(entry(menu, "10"));
  EXPECT_EQ(provider->maximumNumberOfItems(), 10);
}

TEST_F(ClipboardHistoryTest, TheExemptionEntryNamesTheFrontApplication) {
  ASSERT_NO_FATAL_FAILURE(bringTextEditToFront());
  settle();
  show();
  // When the simulated workspace reports no front application identifier, the exemption entry
  // cannot name one, so the test is skipped.
  if (provider->identifierForFrontApplication().empty()) GTEST_SKIP() << "no front application";
  auto menu = provider->menuItemsForConfigure();
  auto exemption = menu.back();
  EXPECT_EQ(exemption->visibleTitle(), "Do Not Track Clippings within TextEdit");
  ASSERT_TRUE(exemption->attributedTitle());
  const auto& title = *exemption->attributedTitle();
  // Only the application's name is bold; the title's first character is in the plain font.
  EXPECT_TRUE(title.fontAt(title.string().find("TextEdit"))->isBold());
  EXPECT_FALSE(title.fontAt(0)->isBold());
  perform(exemption);
  EXPECT_EQ(provider->exemptApplications(), Names{"com.apple.TextEdit"});
  EXPECT_FALSE(provider->areClippingsPermittedWithinCurrentFrontApplication());
  // A new clip while the front application is exempt does not refresh the row.
  seedText("new.textclip", "n", 50);
  // The provider had no clips when shown, and the change notice made while the front application
  // is exempt leaves its file list empty.
  provider->clipboardDidChangeWithTypesAdded(kClipTypeText);
  EXPECT_TRUE(provider->pathsToClipFiles().empty());
  menu = provider->menuItemsForConfigure();
  EXPECT_EQ(menu.back()->visibleTitle(), "Resume Tracking Clippings within TextEdit");
  perform(menu.back());
  EXPECT_TRUE(provider->exemptApplications().empty());
}

TEST_F(ClipboardHistoryTest, ChangesRefreshOnlyForKindsTheRowShows) {
  // Images only, with the default limit of 25.
  PlistDictionary imagesOnly{{"ClipboardTypes", PlistValue(2)}, {"MaximumItems", PlistValue(25)}};
  show(&imagesOnly);
  auto text = Cubby::initWithType("public.rtf", bytes("{\\rtf1 x}"));
  auto image = Cubby::initWithType("public.tiff", bytes("t"));
  // Rich text is not recorded for an images-only row, and a TIFF is.
  EXPECT_FALSE(provider->clipboardCubbyShouldBeRecordedInClipboardHistory(text));
  EXPECT_TRUE(provider->clipboardCubbyShouldBeRecordedInClipboardHistory(image));
  seedText("t.textclip", "t", 10);
  // The flag is reset so that the text notice can be seen to leave it unchanged.
  provider->setItemsHaveChanged(false);
  provider->clipboardDidChangeWithTypesAdded(kClipTypeText);
  EXPECT_FALSE(provider->itemsHaveChanged());
  seed("i.imageclip", "public.tiff", bytes("t"), 20);
  // An image notice matches the row's kind, so it marks the items changed. The file list then
  // holds only the image clip; the text clip is excluded.
  provider->clipboardDidChangeWithTypesAdded(kClipTypeImage);
  // The panel is hidden: the row rebuilds at its next showing.
  EXPECT_TRUE(provider->itemsHaveChanged());
  EXPECT_TRUE(provider->haveItemsChanged());
  EXPECT_EQ(provider->pathsToClipFiles().size(), 1u);
}

TEST_F(ClipboardHistoryTest, RemovingAClipAsksUnlessOptionIsDown) {
  // b is newer, created at 20, so it is the row's first item.
  const std::string a = seedText("a.textclip", "a", 10);
  const std::string b = seedText("b.textclip", "b", 20);
  show();
  auto first = row->items().front();
  // The queued answer is given to the confirmation alert that removal shows. "Cancel" makes
  // removal report false and leaves the file in place.
  platform::sim::SimInput::shared().queueAnswer("Cancel");
  EXPECT_FALSE(provider->removeItemFromTabRow(first, true));
  EXPECT_TRUE(fs::exists(b));
  platform::sim::SimInput::shared().queueAnswer("Remove");
  EXPECT_TRUE(provider->removeItemFromTabRow(first, true));
  EXPECT_FALSE(fs::exists(b));
  EXPECT_EQ(provider->pathsToClipFiles(), Names{a});
  // The Delete key's quick removal asks nothing.
  // (The hidden row has not rebuilt: its second item is still the clip of a.)
  EXPECT_TRUE(provider->removeItemFromTabRow(row->items()[1], false));
  EXPECT_FALSE(fs::exists(a));
  EXPECT_TRUE(platform::sim::SimAlerts::shared().runningAlerts().empty());
}

// Each removal takes a queued answer to its alert. Cancelling "remove all" keeps both files, and
// confirming the image removal deletes only the PNG clip.
TEST_F(ClipboardHistoryTest, BulkRemovalAsksFirst) {
  seedText("a.textclip", "a", 10);
  seed("b.imageclip", "public.png", bytes("p"), 20);
  show();
  platform::sim::SimInput::shared().queueAnswer("Cancel");
  provider->removeAllSelected(nullptr);
  EXPECT_EQ(manager->pathsToClipFilesOfTypes(kClipTypeAll, 10).size(), 2u);
  platform::sim::SimInput::shared().queueAnswer("Remove");
  provider->removeImagesSelected(nullptr);
  EXPECT_EQ(manager->pathsToClipFilesOfTypes(kClipTypeAll, 10).size(), 1u);
  EXPECT_EQ(provider->pathsToClipFiles().size(), 1u);
}

TEST_F(ClipboardHistoryTest, ARowStoredWithMoreThanTheMenuOffersKeepsThatMany) {
  // 1000 is more than any menu entry offers, yet it is kept, and it raises the manager's limit to
  // match.
  PlistDictionary state{{"ClipboardTypes", PlistValue(3)}, {"MaximumItems", PlistValue(1000)}};
  show(&state);
  EXPECT_EQ(provider->theoreticalMaximumItemsNeededInClipboardHistory(), 1000);
  EXPECT_EQ(manager->maximumHistoryCountPerClipType(), 1000);
  // Choosing 10 from the menu returns both the provider's need and the manager's limit to 50.
  perform(entry(provider->menuItemsForConfigure(), "10"));
  EXPECT_EQ(provider->theoreticalMaximumItemsNeededInClipboardHistory(), 50);
  EXPECT_EQ(manager->maximumHistoryCountPerClipType(), 50);
}

TEST_F(ClipboardHistoryTest, AGoneRowNoLongerRaisesTheLimit) {
  show();
  // With a default row present, the manager keeps 50 per type; with no provider it falls back to
  // 30.
  EXPECT_EQ(manager->maximumHistoryCountPerClipType(), 50);
  provider->prepareForDeallocation();
  row.reset();
  provider.reset();
  EXPECT_EQ(manager->maximumHistoryCountPerClipType(), 30);
  // Dropped without being told: its entry goes with it.
  auto loose = ClipboardHistoryProvider::make();
  EXPECT_EQ(manager->maximumHistoryCountPerClipType(), 50);
  loose.reset();
  EXPECT_EQ(manager->maximumHistoryCountPerClipType(), 30);
}

// --------------------------------------------------------------- clip items

TEST_F(ClipboardHistoryTest, AClipWithoutAPathOffersNothingOfItsClip) {
  // A clip made from a name only has no file, so its type reads 0 and its saved state has no path
  // key.
  auto clip = ClipItem::itemWithFrame(kFrame, PlistDictionary{{"Item Name", PlistValue("x")}});
  ASSERT_TRUE(clip);
  EXPECT_FALSE(clip->clipFilePath());
  EXPECT_EQ(clip->clipType(), 0);
  EXPECT_EQ(clip->name(), "Click to Copy");
  EXPECT_FALSE(clip->state().count("ClipItemFilePath"));
  auto menu = clip->configureMenuItems();
  EXPECT_EQ(titles(menu), (Names{"Paste into Current App", "-", "Share via Email...",
                                 "Add to New Document...", "-", "Save to New Clipboard...",
                                 "Save to Desktop...", "-", "Remove from History..."}));
  // Entries that need the clip's contents are disabled, while removal stays enabled.
  for (const char* title : {"Share via Email...", "Add to New Document...",
                            "Save to New Clipboard...", "Save to Desktop..."})
    EXPECT_FALSE(entry(menu, title)->isEnabled()) << title;
  EXPECT_TRUE(entry(menu, "Remove from History...")->isEnabled());
  // With no file there is no payload type, only the clip's own drag type, and no pop-up view.
  EXPECT_EQ(clip->writableTypesForPasteboard(), Names{DragTypeClipItem});
  EXPECT_FALSE(clip->generatePopUpView());
}

TEST_F(ClipboardHistoryTest, AnImageClipPreviewsAndTravelsWithItsPayload) {
  // A 1000 by 400 image. Its PNG bytes become the clip's payload, so size and data can be checked
  // against it.
  auto image = platform::Image::make({1000, 400});
  const std::string path = seed("i.imageclip", "public.png", bytes(*image->pngData()), 1);
  auto clip = ClipItem::itemWithFrame(kFrame);
  clip->setClipFilePath(path);
  EXPECT_EQ(clip->clipType(), 2);
  auto menu = clip->configureMenuItems();
  ASSERT_TRUE(entry(menu, "Show in Preview..."));
  EXPECT_TRUE(entry(menu, "Share via Email...")->isEnabled());
  double delay = 0;
  EXPECT_TRUE(clip->shouldDisplayPopUpViewWithDelay(delay));
  // Image clips ask for their pop-up after 0.1 seconds.
  EXPECT_DOUBLE_EQ(delay, 0.1);
  auto view = clip->generatePopUpView();
  ASSERT_TRUE(view);
  // The preview is scaled to 768 wide and keeps the 1000:400 ratio: 768 × 400 / 1000 = 307.2.
  EXPECT_EQ(view->frame(), (platform::Rect{0, 0, 768, 307.2}));
  EXPECT_EQ(clip->writableTypesForPasteboard(), (Names{DragTypeClipItem, "public.png"}));
  // The PNG type hands out exactly the bytes that were seeded.
  EXPECT_EQ(clip->pasteboardPropertyListForType("public.png"), PlistValue(bytes(*image->pngData())));
  // Dragged, it comes back from its state as the same clip.
  auto state = clip->pasteboardPropertyListForType(DragTypeClipItem);
  ASSERT_TRUE(state && state->dictionary());
  const ItemClass* record = itemClassForPasteboardType(DragTypeClipItem);
  ASSERT_TRUE(record);
  EXPECT_EQ(record->dragContentsKey, DragContentsClipItemKey);
  auto back = std::dynamic_pointer_cast<ClipItem>(record->initWithFrameSavedState(kFrame, *state->dictionary()));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->clipFilePath(), path);
  // A dragged state naming a file elsewhere reads nothing.
  const std::string elsewhere = makeFile("x.textclip", "x");
  auto stray = ClipItem::itemWithFrame(kFrame, PlistDictionary{{"ClipItemFilePath", PlistValue(elsewhere)}});
  EXPECT_FALSE(stray->cubbyOfContents());
}

TEST_F(ClipboardHistoryTest, PastingLeavesTheClipboardAndHistoryAsTheyWere) {
  ASSERT_NO_FATAL_FAILURE(bringTextEditToFront());
  // Accessibility must be trusted for the paste keystroke to be sent to the front application.
  platform::sim::SimWorkspace::shared().setAccessibilityTrusted(true);
  const std::string path = seedText("p.textclip", "pasted text", 1);
  const auto before = listenWithTheUsersOwnTextCopied();
  auto board = platform::Pasteboard::general();
  // The seeded clip and the listening baseline give two paths, which are compared again at the
  // end.
  ASSERT_EQ(before.size(), 2u);

  auto clip = ClipItem::itemWithFrame(kFrame);
  clip->setClipFilePath(path);
  platform::sim::SimEvents::shared().clear();
  clip->pasteSelected(nullptr);
  EXPECT_EQ(platform::sim::SimEvents::shared().textsOfKind("paste"),
            Names{"com.apple.TextEdit \"pasted text\""});
  // Until 0.5 seconds the clipboard holds the pasted clip; just after that, the user's own text is
  // back.
  advance(0.49);
  EXPECT_EQ(board->stringForType("public.utf8-plain-text"), "pasted text");
  advance(0.02);
  EXPECT_EQ(board->stringForType("public.utf8-plain-text"), "the user's own");
  // No suppression is left in effect, and after three more seconds the history matches the
  // baseline, so the paste recorded nothing.
  EXPECT_EQ(manager->clipboardHistorySuppressionIsInEffect(), 0);
  advance(3);
  EXPECT_EQ(manager->pathsToClipFilesOfTypes(kClipTypeAll, 100), before);
}

TEST_F(ClipboardHistoryTest, ShowingInPreviewAndQuickPastesLeaveTheHistoryListening) {
  ASSERT_NO_FATAL_FAILURE(bringTextEditToFront());
  const std::string image =
      seed("i.imageclip", "public.png", bytes(*platform::Image::make({8, 8})->pngData()), 1);
  const std::string text = seedText("p.textclip", "pasted text", 2);
  const auto before = listenWithTheUsersOwnTextCopied();
  auto board = platform::Pasteboard::general();

  auto picture = ClipItem::itemWithFrame(kFrame);
  picture->setClipFilePath(image);
  // Showing an image in Preview comes first, so the check below covers it too.
  picture->previewSelected(nullptr);
  auto clip = ClipItem::itemWithFrame(kFrame);
  clip->setClipFilePath(text);
  // Two pastes within half a second of each other.
  clip->pasteSelected(nullptr);
  advance(0.2);
  clip->pasteSelected(nullptr);
  advance(0.25);
  // At 0.45 seconds after the first paste, the second paste still holds the clip on the clipboard.
  // By 1.45 seconds the user's text is back.
  EXPECT_EQ(board->stringForType("public.utf8-plain-text"), "pasted text");
  advance(1);
  EXPECT_EQ(board->stringForType("public.utf8-plain-text"), "the user's own");
  EXPECT_EQ(manager->clipboardHistorySuppressionIsInEffect(), 0);
  EXPECT_EQ(manager->pathsToClipFilesOfTypes(kClipTypeAll, 100), before);
  // Another program's copy is recorded at the next tick.
  board->clearContents();
  board->setString("copied after", "public.utf8-plain-text");
  advance(1.0);
  const auto after = manager->pathsToClipFilesOfTypes(kClipTypeAll, 1);
  ASSERT_EQ(after.size(), 1u);
  EXPECT_EQ(manager->createCubbyFromClipFileAtPath(after.front())->data(), bytes("copied after"));
}

TEST_F(ClipboardHistoryTest, SavingToTheDesktopWritesRichTextAsRTFAndPlainTextAsText) {
  const std::string desktop = makeFolder("Desktop");
  platform::AttributedString rich;
  rich.appendPlain("Rich words");
  // A flat RTFD clip and a UTF-16 little-endian clip with its byte-order mark, which should read
  // back as "Hi".
  const std::string rtfd = platform::writeFlatRTFD(rich);
  const std::string rtfdPath = seed("r.textclip", "com.apple.flat-rtfd", bytes(rtfd), 1);
  const std::string plainPath = seed("u.textclip", "public.utf16-external-plain-text",
                                     PlistData{0xFF, 0xFE, 'H', 0, 'i', 0}, 2);
  auto clip = ClipItem::itemWithFrame(kFrame);
  clip->setClipFilePath(rtfdPath);
  // Saving twice to one name makes the second file "Text Clipping 2.rtf" instead of overwriting
  // the first.
  clip->saveToDesktopSelected(nullptr);
  clip->saveToDesktopSelected(nullptr);
  auto read = [](const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  const std::string first = read(desktop + "/Text Clipping.rtf");
  // The RTFD clip is written out as RTF, which starts with {\rtf1 and keeps the words.
  EXPECT_EQ(first.rfind("{\\rtf1", 0), 0u);
  EXPECT_NE(first.find("Rich words"), std::string::npos);
  EXPECT_TRUE(fs::exists(desktop + "/Text Clipping 2.rtf"));
  clip->setClipFilePath(plainPath);
  // Plain UTF-16 text is saved as a .txt file holding the decoded characters, without the
  // byte-order mark.
  clip->saveToDesktopSelected(nullptr);
  EXPECT_EQ(read(desktop + "/Text Clipping.txt"), "Hi");
}

}  // namespace

}  // namespace clipboard_history_provider_tests
