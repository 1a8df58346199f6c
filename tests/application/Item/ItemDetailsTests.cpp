// Exact values of the item model: voice phrases, saved names, identifiers,
// the button images, relocation, the cloud folder entry and the tints.
#include <gtest/gtest.h>

#include <regex>

#include "DecorationManager/DecorationManager.h"
#include "ImageManager/ImageManager.h"
#include "Item/ButtonItem.h"
#include "Item/Files/FileItem.h"
#include "Item/Files/FolderItem.h"
#include "TabRowProvider/SpeechRecognitionDetails.h"
#include "application/Item/ItemFixture.h"
#include "common/Settings.h"
#include "platform/Bundle.h"

namespace item_details_tests {

using platform::PlistDictionary;
using platform::PlistValue;

namespace {

class CloudFolder : public FileSystemItemNeighbours {
 public:
  // Path handed back by dropboxFolderPath; resetting it makes the neighbour report that there is
  // no cloud folder.
  std::optional<std::string> dropbox;
  std::optional<bool> isItemInDock(const FileSystemItem&) override { return false; }
  std::optional<std::string> dropboxFolderPath() override { return dropbox; }
  void addItemToDockSection(FileSystemItem&, int) override {}
  void addItemToDock(FileSystemItem&) override {}
};

// Scans the item's configure menu for an entry titled exactly "Move to Dropbox", checking for
// separators before it reads a title.
bool offersMoveToDropbox(FileSystemItem& item) {
  for (const auto& entry : item.configureMenuItems())
    if (!entry->isSeparatorItem() && entry->title() == "Move to Dropbox") return true;
  return false;
}

}  // namespace

// A file item gets open and select phrases built from its name. Each button kind, including a
// plain button with the same name as the file, cannot be invoked by voice and returns a group with
// no phrases.
TEST_F(ItemTest, ButtonsGiveNoVoicePhrasesWhateverTheirName) {
  auto file = FileItem::itemWithFrame(kFrame, "Notes", makeFile("notes.txt"));
  auto phrases = file->speechRecognitionDetails();
  ASSERT_TRUE(phrases);
  // The name "Notes" gives exactly two phrases, in this order: "Open Notes", then "Select Notes".
  EXPECT_EQ(phrases->phrases(), (std::vector<std::string>{"Open Notes", "Select Notes"}));
  auto target = std::make_shared<int>(0);
  // A plain button, an add button and a reveal button share one target and have no action. The
  // plain button reuses the file's name, which shows that a name alone produces no phrases.
  std::shared_ptr<ButtonItem> buttons[] = {
      ButtonItem::itemWithFrame(kFrame, nullptr, "Notes", target, nullptr),
      AddButtonItem::itemWithFrame(kFrame, "Add", target, nullptr),
      RevealButtonItem::itemWithFrame(kFrame, "Open Downloads Folder in Finder...", target,
                                      nullptr)};
  for (const auto& button : buttons) {
    ASSERT_TRUE(button);
    // Streaming the name labels any failure with the button that caused it.
    EXPECT_FALSE(button->canBeInvokedByVoiceControl()) << *button->name();
    auto group = button->speechRecognitionDetails();
    ASSERT_TRUE(group) << *button->name();
    EXPECT_TRUE(group->phrases().empty()) << *button->name();
  }
  // A nameless item still answers its group, without phrases.
  auto nameless = Item::itemWithFrame(kFrame, nullptr, std::nullopt);
  auto group = nameless->speechRecognitionDetails();
  ASSERT_TRUE(group);
  EXPECT_TRUE(group->phrases().empty());
  // The group's responder is the item itself, compared through its VoiceControlResponder base
  // pointer.
  EXPECT_EQ(group->responder().get(), static_cast<VoiceControlResponder*>(nameless.get()));
}

// Saved state tells an empty name apart from a missing one: an empty name is stored under
// ItemNameKey as "", while a missing name leaves the key out, and restoring keeps that difference.
TEST_F(ItemTest, AnEmptyNameIsSavedAndAMissingOneIsNot) {
  auto named = Item::itemWithFrame(kFrame, nullptr, std::string());
  ASSERT_TRUE(named);
  const PlistDictionary state = named->state();
  ASSERT_TRUE(platform::find(state, ItemNameKey));
  EXPECT_EQ(*platform::find(state, ItemNameKey)->string(), "");
  auto nameless = Item::itemWithFrame(kFrame, nullptr, std::nullopt);
  EXPECT_FALSE(platform::find(nameless->state(), ItemNameKey));
  // Restored as saved.
  auto restored = Item::itemWithFrame(kFrame, state);
  ASSERT_TRUE(restored->name());
  EXPECT_EQ(*restored->name(), "");
  // A state that holds only an identifier restores with no name at all.
  EXPECT_FALSE(
      Item::itemWithFrame(kFrame, PlistDictionary{{ItemUniqueIDKey, PlistValue("A-B")}})->name());
}

// Twenty generated identifiers and twenty item identifiers must each match the upper-case
// 8-4-4-4-12 hex pattern, and all forty must differ. A set collects them so that repeats can be
// counted.
TEST_F(ItemTest, IdentifiersAreUpperCaseUUIDs) {
  const std::regex uuid("[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}");
  std::set<std::string> seen;
  for (int i = 0; i < 20; ++i) {
    const std::string made = quorvant->generateUUID();
    EXPECT_TRUE(std::regex_match(made, uuid)) << made;
    seen.insert(made);
    auto item = Item::itemWithFrame(kFrame, nullptr, "x");
    EXPECT_TRUE(std::regex_match(item->uniqueID(), uuid)) << item->uniqueID();
    seen.insert(item->uniqueID());
  }
  // 20 rounds times 2 identifiers gives 40, so any repeat would leave the set smaller.
  EXPECT_EQ(seen.size(), 40u);
}

// Reveal buttons with different names share one image object. Its PNG bytes equal those of the
// "openinfinder" image and differ from the add button's image.
TEST_F(ItemTest, RevealButtonsShareTheOpenInFinderImage) {
  auto target = std::make_shared<int>(0);
  int pressed = 0;
  auto one = RevealButtonItem::itemWithFrame(kFrame, "Open Downloads Folder in Finder...", target,
                                             [&](auto&) { ++pressed; });
  auto two = RevealButtonItem::itemWithFrame(kFrame, "Open Music in Finder...", target, nullptr);
  auto add = AddButtonItem::itemWithFrame(kFrame, "Add", target, nullptr);
  ASSERT_TRUE(one && two && add);
  auto image = one->button()->image();
  ASSERT_TRUE(image);
  EXPECT_EQ(two->button()->image(), image);
  // The fallbacks "" and "-" differ, so the check fails if either image has no PNG data instead of
  // passing on two empty values.
  EXPECT_TRUE(image->pngData().valueOr("") ==
              quorvant->imageNamed("openinfinder")->pngData().valueOr("-"));
  EXPECT_FALSE(image->pngData().valueOr("") == add->button()->image()->pngData().valueOr(""));
  EXPECT_EQ(one->type(), kItemTypeButton);
  EXPECT_EQ(*one->name(), "Open Downloads Folder in Finder...");
  EXPECT_TRUE(one->invokable());
  const auto& button = *one->button();
  EXPECT_EQ(button.frame(), kFrame);
  // The expected presentation of a reveal button: momentary change, image only, no border, hidden,
  // zero alpha, and scaled proportionally up or down.
  EXPECT_EQ(button.buttonType(), platform::ButtonType::MomentaryChange);
  EXPECT_EQ(button.imagePosition(), platform::CellImagePosition::ImageOnly);
  EXPECT_FALSE(button.isBordered());
  EXPECT_TRUE(button.isHidden());
  EXPECT_EQ(button.alphaValue(), 0.0);
  EXPECT_EQ(button.imageScaling(), platform::ImageScaling::ProportionallyUpOrDown);
  // sendAction runs the closure given at creation once, which the pressed counter records.
  EXPECT_TRUE(one->button()->sendAction());
  EXPECT_EQ(pressed, 1);
}

// Relocating an item to a path whose icon was already cached replaces that cache entry, so neither
// the cache nor the item keeps the stale 128 by 128 image.
TEST_F(ItemTest, RelocationDropsTheNewPathsCachedIcon) {
  const std::string old = home + "/gone.txt";
  const std::string found = makeFile("found.txt");
  // The item starts at a path under home that makeFile never created.
  auto item = FileItem::itemWithFrame(kFrame, "gone", old);
  auto images = quorvant->imageManager();
  auto stale = platform::Image::make(platform::Size{128, 128});
  // Seeds the cache for the destination path before relocation, so the test can see that entry
  // refreshed.
  images->cacheImageAsIcon(stale, found);
  item->representFileSystemObjectAtPath(found);
  // Exactly one entry remains for the new path, and it holds a different image.
  ASSERT_EQ(images->iconCache().count(found), 1u);
  EXPECT_NE(images->iconCache().at(found)->image, stale);
  EXPECT_NE(item->image(), stale);
  // The name follows the new file without its extension: "found.txt" gives "found".
  EXPECT_EQ(item->name(), "found");
  EXPECT_EQ(item->path(), found);
}

// The Move to Dropbox entry appears for items outside the cloud folder and for items nested below
// its top level. It is missing for the folder's direct children and for the folder itself.
TEST_F(ItemTest, MoveToDropboxOnlyFromOutsideTheCloudFolderTopLevel) {
  auto cloud = std::make_shared<CloudFolder>();
  FileSystemItem::setNeighbours(cloud);
  // Turning the Dropbox menu setting on leaves the path as the only deciding factor.
  quorvant->settings()->setIncludeDropBoxConfigureMenuOptions(true);
  const std::string dropbox = makeFolder("Dropbox");
  // Points the stub at the folder just created under home.
  cloud->dropbox = dropbox;
  // Each case pairs an item with whether its menu should offer the move. "deep" sits two levels
  // down, and "Dropbox2" checks that the comparison is by path component, not by string prefix.
  struct Case {
    std::shared_ptr<FileSystemItem> item;
    bool offered;
  } cases[] = {
      {FileItem::itemWithFrame(kFrame, "a", makeFile("a.txt")), true},
      {FolderItem::itemWithFrame(kFrame, "Docs", makeFolder("Docs")), true},
      {FileItem::itemWithFrame(kFrame, "top", makeFile("Dropbox/top.txt")), false},
      {FolderItem::itemWithFrame(kFrame, "Inner", makeFolder("Dropbox/Inner")), false},
      {FolderItem::itemWithFrame(kFrame, "Dropbox", dropbox), false},
      {FileItem::itemWithFrame(kFrame, "deep", makeFile("Dropbox/Inner/deep.txt")), true},
      // A sibling whose name only starts like the cloud folder's.
      {FileItem::itemWithFrame(kFrame, "b", makeFile("Dropbox2/b.txt")), true},
  };
  for (auto& c : cases) {
    ASSERT_TRUE(c.item);
    EXPECT_EQ(offersMoveToDropbox(*c.item), c.offered) << *c.item->path();
  }
  // With no cloud folder path, even an item outside the folder loses the entry.
  cloud->dropbox.reset();
  EXPECT_FALSE(offersMoveToDropbox(*cases[0].item));
}

// The palette holds five named colours, compared in order against the manager's list, so
// reordering or recolouring any entry fails the test.
TEST_F(ItemTest, TheTintPaletteInMenuOrder) {
  const DecorationManager::Tints expected = {
      {"Red", platform::Color{1.0, 0.5, 0.5, 0.5}},
      {"Green", platform::Color{0.5, 1.0, 0.5, 0.5}},
      {"Blue", platform::Color{0.5, 0.5, 1.0, 0.5}},
      {"Yellow", platform::Color{1.0, 1.0, 0.5, 0.5}},
      {"Black", platform::Color{0.25, 0.25, 0.25, 0.5}},
  };
  auto decorations = quorvant->decorationManager();
  EXPECT_EQ(decorations->tints(), expected);
  // An item tinted with each name gets that colour.
  auto item = FileItem::itemWithFrame(kFrame, "a", makeFile("a.txt"));
  // Walks the palette in order and re-tints the same item each time; each new name must replace
  // the previous tint's colour.
  for (const auto& [name, color] : expected) {
    decorations->setTintName(name, *item);
    EXPECT_EQ(decorations->tintColorForItem(*item), color) << name;
  }
}

}  // namespace item_details_tests
