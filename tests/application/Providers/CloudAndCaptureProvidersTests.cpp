// The cloud storage folder row and the capture folder row: their counts and
// messages, their first item, the item menus, following the cloud folder
// manager, and a share link made from the row.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "DecorationManager/DecorationManager.h"
#include "DropboxManager/DropboxManager.h"
#include "Item/ButtonItem.h"
#include "Item/Files/FileSystemItem.h"
#include "Providers/DropboxContentsProvider.h"
#include "Providers/SnagItCapturesProvider.h"
#include "TabRow/TabRow.h"
#include "TabRow/TabRowHost.h"
#include "Views/LabelView.h"
#include "application/Item/ItemFixture.h"
#include "platform/FolderMonitor.h"
#include "platform/KeyCodes.h"
#include "platform/Pasteboard.h"
#include "platform/UserDefaults.h"
#include "platform/sim/SimCloudService.h"
#include "platform/sim/SimInput.h"
#include "platform/sim/SimMenus.h"
#include "platform/sim/SimOpenPanels.h"

namespace cloud_and_capture_providers_tests {

namespace fs = std::filesystem;
using Names = std::vector<std::string>;
using platform::sim::SimEvents;

namespace {

// Answers each change notice by counting the row's items straight away, and offers no window, so
// anything that asks the host for one gets null.
class Host : public TabRowHost {
 public:
  void tabRowItemsHaveChanged(const std::shared_ptr<TabRow>& row) override { row->numberOfItems(); }
  std::shared_ptr<platform::Window> hostWindow() const override { return nullptr; }
};

// The label texts a row must show when it has no folder; they are compared whole, including the \r
// line break, so any change to a provider's wording must be copied here.
const std::string kCloudMessage =
    "Quorvant cannot locate your Dropbox folder.\rPress the + button at left to specify your "
    "Dropbox folder.";
const std::string kCaptureMessage =
    "Quorvant cannot locate your Snagit Captures folder.\rPress the + button at left to specify "
    "the folder.";

class CloudAndCaptureTest : public ItemTest {
 protected:
  // Releases the row first and then the provider, both before the base teardown runs.
  void TearDown() override {
    row.reset();
    provider.reset();
    ItemTest::TearDown();
  }
  // Shows the provider in a row, as a panel does.
  void show(std::shared_ptr<FolderContentsProvider> made) {
    // A second show() in one test replaces the provider here and the row on the next line, so the
    // helpers below always read the newest row.
    provider = std::move(made);
    row = TabRow::initWithHostView(host, platform::Rect(0, 0, 10, 10), provider);
    // A 1200 by 137 frame with 85-point items; one test below narrows it to 450 to check where the
    // message goes.
    row->setFrame(platform::Rect(0, 0, 1200, 137), platform::Size{85, 85}, false);
    // The count is read before the display calls, so it is what the row reports when first asked;
    // later counts come from settleRow().
    count = row->numberOfItems();
    row->hostViewWillBeDisplayed();
    row->hostViewWasDisplayed();
  }
  // The row's refresh comes a moment after it was asked for.
  void settleRow() {
    // Time moves in two steps, so work queued during the first step still gets a turn before the
    // count is read.
    advance(0.1);
    advance(0.1);
    count = row->numberOfItems();
  }
  // As the panel does before it lays the rows out: count, then rebuild.
  void refresh() {
    // The watched folder's changes arrive first: they, not the count, list
    // it again.
    platform::FolderMonitor::drainAll();
    // Gives the delivered folder changes time to reach the provider before the row is counted.
    advance(0.3);
    row->numberOfItems();
    // Counts, then rebuilds without keeping the selection, in the order the panel uses.
    row->itemsHaveChangedWithMaintainSelection(false, false);
    settleRow();
  }
  Names rowNames() const {
    Names names;
    // An item without a name adds an empty string, so it still takes a slot in the compared list.
    for (const auto& item : row->items()) names.push_back(item->name().value_or(""));
    return names;
  }
  std::string message() const {
    auto label = row->instructionalMessageLabel();
    // Gives "none" both when there is no label and when the label sits in no view, so a detached
    // label never counts as showing.
    return label && label->superview() ? label->text() : "none";
  }
  // The titles of the item's configure menu as the row shows it.
  Names menuOf(std::size_t index) {
    Names titles;
    // The act is queued first and runs while the menu opened by configureSelectedItemWithMethod is
    // up: it copies the titles, with separators as "-", then closes the menu with an Escape press
    // and release.
    play({[&] {
      auto menus = platform::sim::SimMenus::shared().openMenus();
      ASSERT_FALSE(menus.empty());
      for (const auto& entry : menus.front()->items())
        titles.push_back(entry->isSeparatorItem() ? "-" : entry->title());
      platform::sim::SimInput::shared().postKey(platform::kVK_Escape, true);
      platform::sim::SimInput::shared().postKey(platform::kVK_Escape, false);
    }});
    row->setSelectedItem(row->items().at(index));
    row->configureSelectedItemWithMethod(0);
    return titles;
  }
  // Matches on a prefix because some entries carry a count, such as "Show all 2 Contained
  // Items...".
  static bool has(const Names& titles, const std::string& prefix) {
    for (const auto& title : titles)
      if (title.starts_with(prefix)) return true;
    return false;
  }

  std::shared_ptr<Host> host = std::make_shared<Host>();
  std::shared_ptr<FolderContentsProvider> provider;
  std::shared_ptr<TabRow> row;
  // The last count kept by show() or settleRow(); refresh() ends with settleRow(), so this holds
  // the settled value.
  std::uint64_t count = 0;
};

}  // namespace

// Four entries are made and one is hidden, so the folder item plus three entries gives 4; the
// expected order puts the folder first, then b.txt before a.txt, so the listing is not sorted by
// name.
TEST_F(CloudAndCaptureTest, TheCloudRowCountsTheFolderItemAndItsEntries) {
  const std::string cloud = makeFolder("Cloud Files");
  quorvant->dropboxManager()->setDropboxFolderPath(cloud);
  show(DropboxContentsProvider::make());
  EXPECT_EQ(provider->name(), "Dropbox Contents");
  // Empty: the folder item alone, and no empty-folder message.
  EXPECT_EQ(count, 1u);
  EXPECT_EQ(rowNames(), Names{"Dropbox"});
  EXPECT_EQ(message(), "none");

  makeFile("Cloud Files/b.txt");
  makeFile("Cloud Files/.hidden");
  makeFolder("Cloud Files/Photos");
  makeFile("Cloud Files/a.txt");
  refresh();
  EXPECT_EQ(count, 4u);
  EXPECT_EQ(rowNames(), (Names{"Dropbox", "Photos", "b.txt", "a.txt"}));
  EXPECT_EQ(message(), "none");
  // The leading item is the cloud folder itself and can be neither removed nor trashed; the
  // entries after it can be trashed.
  const auto& first = *row->items().front();
  EXPECT_FALSE(first.removable());
  EXPECT_FALSE(first.trashable());
  EXPECT_EQ(*std::dynamic_pointer_cast<FileSystemItem>(row->items().front())->path(), cloud);
  // No reveal button at the end.
  EXPECT_TRUE(std::dynamic_pointer_cast<FileSystemItem>(row->items().back()));
  EXPECT_TRUE(row->items().back()->trashable());
}

TEST_F(CloudAndCaptureTest, WithoutAFolderTheRowsOfferTheirSpecifyButtonAndMessage) {
  show(DropboxContentsProvider::make());
  EXPECT_EQ(count, 1u);
  EXPECT_EQ(rowNames(), Names{"Specify Dropbox Folder..."});
  EXPECT_EQ(message(), kCloudMessage);
  auto button = row->items().front();
  EXPECT_TRUE(std::dynamic_pointer_cast<AddButtonItem>(button));
  EXPECT_FALSE(button->arrangeable());
  EXPECT_FALSE(button->removable());
  EXPECT_FALSE(button->trashable());
  // The message's lines stand clear of the button they speak of, whole:
  // centred on a wide row, beside the button (and smaller) on a narrow one.
  for (const double width : {1200.0, 450.0}) {
    row->setFrame(platform::Rect(0, 0, width, 137), platform::Size{85, 85}, false);
    const platform::Rect buttonFrame = button->view()->frame();
    const auto label = row->instructionalMessageLabel();
    const platform::Rect frame = label->frame();
    // The text's left edge must lie right of the button's right edge, its right edge must fit
    // inside the row, and the frame must be at least as wide as the text so no line is clipped.
    EXPECT_GT(frame.midX() - label->textWidth() / 2, buttonFrame.maxX()) << width;
    EXPECT_LE(frame.midX() + label->textWidth() / 2, width) << width;
    EXPECT_GE(frame.width(), label->textWidth()) << width;
  }

  // Swaps in the capture provider on a new row; the same helpers now read that row.
  show(SnagItCapturesProvider::make());
  EXPECT_EQ(provider->name(), "Snagit Captures");
  EXPECT_EQ(count, 1u);
  EXPECT_EQ(rowNames(), Names{"Specify Snagit Captures Folder..."});
  EXPECT_EQ(message(), kCaptureMessage);
  EXPECT_FALSE(row->items().front()->arrangeable());

  // The button asks for a folder and shows it.
  const std::string chosen = makeFolder("Shots");
  makeFile("Shots/one.png");
  // The panel's choice is queued before the press that opens the panel, and chooseAndOpen is
  // expected to return an empty string.
  play({[&] { EXPECT_EQ(platform::sim::SimOpenPanels::shared().chooseAndOpen({chosen}), ""); }});
  std::static_pointer_cast<SnagItCapturesProvider>(provider)->specifyCapturesFolderPressed(nullptr);
  settleRow();
  EXPECT_EQ(rowNames(), (Names{"Snagit Captures", "one.png"}));
  EXPECT_EQ(message(), "none");
}

// Only settleRow() is used here and no refresh(), so the row must follow the manager's changes
// without any folder scan.
TEST_F(CloudAndCaptureTest, TheCloudRowFollowsTheManagersFolder) {
  auto manager = quorvant->dropboxManager();
  const std::string cloud = makeFolder("Dropbox");
  makeFile("Dropbox/a.txt");
  show(DropboxContentsProvider::make());
  EXPECT_EQ(rowNames(), Names{"Specify Dropbox Folder..."});
  manager->setDropboxFolderPath(cloud);
  settleRow();
  EXPECT_EQ(rowNames(), (Names{"Dropbox", "a.txt"}));
  EXPECT_EQ(message(), "none");
  manager->setDropboxFolderPath(std::nullopt);
  settleRow();
  EXPECT_EQ(rowNames(), Names{"Specify Dropbox Folder..."});
  EXPECT_EQ(message(), kCloudMessage);

  // A row restored without a folder stays so, though the manager knows one.
  manager->setDropboxFolderPath(cloud);
  show(DropboxContentsProvider::make());
  // Restoring an empty folder path must win over the folder the manager already knows, even after
  // a full refresh().
  provider->restoreState({{kFolderPathKey, platform::PlistValue("")}});
  refresh();
  EXPECT_EQ(rowNames(), Names{"Specify Dropbox Folder..."});
  // A row that has gone is no longer told.
  const std::weak_ptr<FolderContentsProvider> weak = provider;
  row.reset();
  provider.reset();
  EXPECT_TRUE(weak.expired());
  // With both owners gone, a later change of folder must find no delegates left in the manager.
  manager->setDropboxFolderPath(home);
  EXPECT_TRUE(manager->delegates().empty());
}

TEST_F(CloudAndCaptureTest, TheCaptureRowLabelsItsFolderItemAtEveryBuild) {
  // No folder is set; the row is expected to find this path under Documents by itself, which gives
  // the folder item and shot.png, a count of 2.
  const std::string captures = makeFolder("Documents/Snagit/Autosaved Captures.localized");
  makeFile("Documents/Snagit/Autosaved Captures.localized/shot.png");
  show(SnagItCapturesProvider::make());
  EXPECT_EQ(count, 2u);
  EXPECT_EQ(rowNames(), (Names{"Snagit Captures", "shot.png"}));
  auto decorations = quorvant->decorationManager();
  // The stored label, not the name the item would show by itself.
  auto stored = [&]() -> std::string {
    // Reads Labels, then the entry for the captures path; any missing level gives "none".
    const auto* labels = platform::find(decorations->decorations(), "Labels");
    const auto* label =
        labels && labels->dictionary() ? platform::find(*labels->dictionary(), captures) : nullptr;
    return label && label->string() ? *label->string() : "none";
  };
  EXPECT_EQ(stored(), "Snagit Captures");
  EXPECT_FALSE(row->items().front()->removable());
  EXPECT_FALSE(row->items().front()->trashable());
  // Clearing the label removes the stored entry, and the next rebuild writes it back, so the label
  // is set again at each build.
  decorations->setLabelForItem(std::nullopt, *row->items().front());
  EXPECT_EQ(stored(), "none");
  refresh();
  EXPECT_EQ(stored(), "Snagit Captures");
}

TEST_F(CloudAndCaptureTest, MenusLoseTheContentsEntryOnTheFolderItemAndOfferShareLinks) {
  const std::string cloud = makeFolder("Dropbox");
  makeFile("Dropbox/Photos/one.png");
  makeFile("Dropbox/Photos/two.png");
  makeFile("Dropbox/a.txt");
  quorvant->dropboxManager()->setDropboxFolderPath(cloud);
  show(DropboxContentsProvider::make());
  ASSERT_EQ(rowNames(), (Names{"Dropbox", "Photos", "a.txt"}));
  // Item 0 is the folder item: its menu must have neither the contents entry nor a share link.
  const Names folderItem = menuOf(0);
  ASSERT_FALSE(folderItem.empty());
  EXPECT_FALSE(has(folderItem, "Show all "));
  EXPECT_FALSE(has(folderItem, "Create Share Link..."));
  // Photos holds two files, hence the 2 in the entry; for entries inside the cloud folder the
  // share link comes last.
  const Names folderEntry = menuOf(1);
  EXPECT_TRUE(has(folderEntry, "Show all 2 Contained Items in New Tab Row..."));
  EXPECT_EQ(folderEntry.back(), "Create Share Link...");
  EXPECT_EQ(menuOf(2).back(), "Create Share Link...");

  const std::string captures = makeFolder("Captures");
  makeFile("Captures/Old/x.png");
  makeFile("Captures/Old/y.png");
  show(SnagItCapturesProvider::make());
  // Sets the capture folder directly rather than through the open panel.
  provider->setFolderPath(captures, true);
  refresh();
  ASSERT_EQ(rowNames(), (Names{"Snagit Captures", "Old"}));
  EXPECT_FALSE(has(menuOf(0), "Show all "));
  const Names capturedFolder = menuOf(1);
  EXPECT_TRUE(has(capturedFolder, "Show all 2 Contained Items in New Tab Row..."));
  // The capture row keeps the contents entry for subfolders but has no share link.
  EXPECT_FALSE(has(capturedFolder, "Create Share Link..."));
}

TEST_F(CloudAndCaptureTest, OnlyTheLastContentsEntryGoes) {
  auto entry = [](const std::string& title, long tag) {
    auto made = platform::MenuItem::make(title);
    made->setTag(tag);
    return made;
  };
  // Two entries carry the contents tag; the two with tags 1 and 0 must stay.
  MenuItems entries{entry("first", kShowContainedItemsMenuTag), entry("other", 1),
                    entry("last", kShowContainedItemsMenuTag), entry("after", 0)};
  // Only the last tagged entry is removed: "first" keeps its place though it has the same tag.
  removeShowContainedItemsEntry(entries);
  Names titles;
  for (const auto& e : entries) titles.push_back(e->title());
  EXPECT_EQ(titles, (Names{"first", "other", "after"}));
}

TEST_F(CloudAndCaptureTest, AShareLinkFromTheRowLandsOnTheClipboardAsPlainText) {
  const std::string cloud = makeFolder("Dropbox");
  makeFile("Dropbox/Caf\xc3\xa9 \"menu\".pdf");
  quorvant->dropboxManager()->setDropboxFolderPath(cloud);
  platform::UserDefaults::standard().setBool(true, DropboxAccessHasBeenExplainedKey);
  show(DropboxContentsProvider::make());
  auto cloudRow = std::static_pointer_cast<DropboxContentsProvider>(provider);
  // Item 1 is the one file in the cloud folder, right after the folder item.
  auto item = row->items().at(1);
  auto share = [&](const std::string& reply) {
    // Each call declares the reply for this host with a 64-character token, so "error" and "link"
    // pick the failing path and the working path.
    ASSERT_TRUE(platform::sim::SimCloudService::shared().declare(
        {"api.cloud.test", std::string(64, 'T'), reply}));
    // For this file the configure entries hold exactly one item, the share link, which is then
    // passed straight to the handler.
    auto entries = cloudRow->menuItemsForItemConfigure(item, {});
    ASSERT_EQ(entries.size(), 1u);
    // Cleared before each share, so the notice and the other checked texts come only from this
    // call.
    SimEvents::shared().clear();
    cloudRow->createShareLinkSelected(entries.front());
    advance(1.0);
    EXPECT_EQ(SimEvents::shared().textsOfKind("notice"), Names{"Creating Share Link"});
    // settle() and a further quarter second let the reply be handled before the checks.
    settle();
    advance(0.25);
  };
  auto board = platform::Pasteboard::general();
  board->clearContents();
  board->setString("before", platform::kPasteboardTypeString);
  // Failure: the message, and the clipboard untouched.
  platform::sim::SimInput::shared().queueAnswer("OK");
  share("error");
  EXPECT_EQ(SimEvents::shared().textsOfKind("alert"), Names{"Unable to Generate Link"});
  EXPECT_EQ(board->stringForType(platform::kPasteboardTypeString), "before");
  EXPECT_TRUE(SimEvents::shared().textsOfKind("notify").empty());

  share("link");
  // After success the board holds only the plain-text type, and the link has replaced "before".
  EXPECT_EQ(board->types(), Names{platform::kPasteboardTypeString});
  const auto link = board->stringForType(platform::kPasteboardTypeString);
  ASSERT_TRUE(link);
  EXPECT_TRUE(link->starts_with("https://api.cloud.test/s/")) << *link;
  EXPECT_EQ(SimEvents::shared().textsOfKind("notify"),
            Names{"Sharing 'Caf\xc3\xa9 \"menu\".pdf': A link to 'Caf\xc3\xa9 \"menu\".pdf' has "
                  "been copied to your clipboard"});
  EXPECT_EQ(SimEvents::shared().textsOfKind("share link"),
            Names{"request \"/Caf\xc3\xa9 \"menu\".pdf\""});
  EXPECT_TRUE(SimEvents::shared().textsOfKind("alert").empty());
}

}  // namespace cloud_and_capture_providers_tests
