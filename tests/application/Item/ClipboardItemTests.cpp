// The named clipboard as a container: its stored payloads (oldest first,
// private), its saved state and name, the icon and pop-up layouts for one to
// six payloads, what each kind of drop does, duplicates and removal, and the
// store's failures.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "Item/Clipboard/ClipboardItem.h"
#include "ItemFixture.h"
#include "DragAndDrop/DragItem.h"
#include "common/Clipboard/Cubby.h"
#include "platform/Bundle.h"
#include "platform/FileURL.h"
#include "platform/GraphicsContext.h"
#include "platform/ImageView.h"
#include "platform/Paths.h"
#include "platform/sim/SimEvents.h"
#include "platform/sim/SimInput.h"
#include "support/FakeDrag.h"

namespace clipboard_item_tests {

using namespace platform;
namespace fs = std::filesystem;

namespace {

// Builds a plain-text payload whose bytes are exactly the string's bytes, so texts() can turn them
// back into the same string.
std::shared_ptr<Cubby> textCubby(const std::string& text) {
  return std::make_shared<Cubby>("public.utf8-plain-text", PlistData(text.begin(), text.end()));
}

// Fills the whole image with one colour, so any pixel sampled inside it, even after scaling,
// should pass near() against that colour.
std::shared_ptr<Image> solidImage(Size size, Color color) {
  auto image = Image::make(size);
  image->draw([&](GraphicsContext& context) {
    context.setColor(color);
    context.fillRect(Rect(0, 0, size.width, size.height));
  });
  return image;
}

// Encodes the solid image as PNG and wraps those bytes as a PNG payload; the colour lets a test
// tell payloads apart by sampling pixels of a drawing.
std::shared_ptr<Cubby> imageCubby(Size size, Color color) {
  auto png = solidImage(size, color)->pngData();
  return std::make_shared<Cubby>("public.png", PlistData(png->begin(), png->end()));
}

// Distinct colours, one per payload.
const Color kColors[] = {{1, 0, 0, 1}, {0, 0.8, 0, 1}, {0, 0, 1, 1},
                         {1, 1, 0, 1}, {1, 0, 1, 1},   {0, 1, 1, 1}};

// Each channel must be within 0.05 and alpha above 0.9; the tolerance absorbs scaling and PNG
// drift, and the alpha test rejects the transparent background outside a cell.
bool near(Color a, Color b) {
  return std::abs(a.red - b.red) < 0.05 && std::abs(a.green - b.green) < 0.05 &&
         std::abs(a.blue - b.blue) < 0.05 && a.alpha > 0.9;
}

// Reads the item's store straight from disk, in the data folder under the application-support
// directory, so tests check what was written rather than what the item reports about itself.
class ClipboardItemTest : public ItemTest {
 protected:
  std::string dataFolder() const { return applicationSupportDirectory() + "/Quorvant/Data"; }
  // Yields nullopt when the file cannot be read, is not a dictionary, or has no array under the
  // content key; callers assert on it or dereference it at once.
  std::optional<PlistArray> storedArray(const ClipboardItem& item) {
    auto value = readPlistFile(dataFolder() + "/" + item.dictionaryKey());
    if (!value || !value->dictionary()) return std::nullopt;
    const auto* array = find(*value->dictionary(), kClipboardItemContentArrayKey);
    if (!array || !array->array()) return std::nullopt;
    return *array->array();
  }
  // Turns each payload's raw bytes into a string; this is meaningful only for the text payloads
  // made by textCubby.
  static std::vector<std::string> texts(const ClipboardItem::Contents& contents) {
    std::vector<std::string> out;
    for (const auto& cubby : contents)
      out.emplace_back(cubby->data()->begin(), cubby->data()->end());
    return out;
  }
  // Adds count solid 200 by 200 images, payload i coloured kColors[i], so the newest carries
  // kColors[count - 1]; count may not exceed six, the length of kColors.
  std::shared_ptr<ClipboardItem> filled(std::size_t count) {
    auto item = ClipboardItem::itemWithFrame(kFrame);
    for (std::size_t i = 0; i < count; ++i)
      item->addCubbyToContents(imageCubby({200, 200}, kColors[i]), true);
    return item;
  }
  // Texts of the simulator events of kind "alert", used to see whether the item put up a message.
  std::vector<std::string> alerts() const { return sim::SimEvents::shared().textsOfKind("alert"); }
};

// A fresh item holds no loaded list at all (nullopt, as opposed to an empty list), offers no
// pop-up, draws the bundled empty board at 128 by 128, saves default values, and has written no
// file yet.
TEST_F(ClipboardItemTest, ANewOneIsAnEmptyBoardToDefine) {
  auto item = ClipboardItem::itemWithFrame(kFrame);
  ASSERT_TRUE(item);
  EXPECT_EQ(item->type(), 15);
  EXPECT_EQ(item->name(), "Clipboard (Click to Define)");
  EXPECT_EQ(item->contentCount(), 0u);
  EXPECT_FALSE(item->contents().has_value()) << "nothing loaded";
  double delay = 0.5;
  EXPECT_FALSE(item->shouldDisplayPopUpViewWithDelay(delay));
  auto board = Bundle::main().imageNamed("ClipboardIconEmpty");
  EXPECT_TRUE(item->generateIconImage()->hasSamePixelsAs(*board->scaledToSize({128, 128})));
  const auto state = item->state();
  EXPECT_EQ(state.at(kClipboardItemContentCountKey), PlistValue(0));
  EXPECT_EQ(state.at(kClipboardItemDefaultClipActionKey), PlistValue(0));
  EXPECT_EQ(state.at(kClipboardItemNameKey), PlistValue("Clipboard"));
  // The unique ID is saved in the state and, with ".clipboard" after it, becomes the store's file
  // name.
  EXPECT_EQ(state.at(ItemUniqueIDKey), PlistValue(item->uniqueID()));
  EXPECT_EQ(item->dictionaryKey(), item->uniqueID() + ".clipboard");
  EXPECT_TRUE(item->canReceiveDragOperation(*std::make_shared<FakeDrag>(), 0x4));
  EXPECT_FALSE(fs::exists(dataFolder() + "/" + item->dictionaryKey())) << "nothing stored yet";
}

// Each addition goes to the front of the list in memory, so adding A, B and C reads back C, B, A,
// while the file keeps them oldest first, A, B, C.
TEST_F(ClipboardItemTest, AdditionsGoFirstAndAreStoredOldestFirstForTheOwnerOnly) {
  auto item = ClipboardItem::itemWithFrame(kFrame);
  for (const char* text : {"A", "B", "C"}) item->addCubbyToContents(textCubby(text), true);
  EXPECT_FALSE(item->contents().has_value()) << "each redraw of the icon lets them go";
  item->loadContents();
  EXPECT_EQ(texts(*item->contents()), (std::vector<std::string>{"C", "B", "A"}));
  EXPECT_EQ(item->contentCount(), 3u);
  EXPECT_EQ(item->name(), "Clipboard (Click to Copy)");
  auto stored = storedArray(*item);
  ASSERT_TRUE(stored);
  std::vector<std::string> storedTexts;
  // Every stored element is a dictionary of exactly two keys, Type and Data, with the payload
  // bytes kept as data.
  for (const auto& element : *stored) {
    const auto& saved = *element.dictionary();
    EXPECT_EQ(saved.size(), 2u);
    EXPECT_EQ(saved.at("Type"), PlistValue("public.utf8-plain-text"));
    storedTexts.emplace_back(saved.at("Data").data()->begin(), saved.at("Data").data()->end());
  }
  EXPECT_EQ(storedTexts, (std::vector<std::string>{"A", "B", "C"}));
  // Masking with perms::all keeps only the permission bits, so the file must be readable and
  // writable by its owner and by no one else.
  EXPECT_EQ(fs::status(dataFolder() + "/" + item->dictionaryKey()).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);

  // Let go 30 s after the load; read back in the same order.
  advance(30.1);
  // 30.1 s rather than 30 s, so the release that falls due at 30 s has surely run.
  EXPECT_FALSE(item->contents().has_value());
  item->loadContents();
  EXPECT_EQ(texts(*item->contents()), (std::vector<std::string>{"C", "B", "A"}));

  // The action word follows the configured action; any action but 0 reads Paste.
  for (const auto& [action, word] : std::vector<std::pair<int, std::string>>{
           {0, "Copy"}, {1, "Paste"}, {2, "Paste"}, {-1, "Paste"}}) {
    // Values 1, 2 and -1 all give Paste, showing that the word depends only on whether the action
    // is 0.
    item->configuration()->setDefaultActionWhenSelected(action);
    item->updateNameWithAction();
    EXPECT_EQ(item->name(), "Clipboard (Click to " + word + ")") << action;
  }
}

// The same item meets two damaged shapes in turn: an array holding a bare string beside real
// payloads, and the payloads filed under a key the item does not read; each time the next save
// first copies the file unchanged to path plus ".damaged".
TEST_F(ClipboardItemTest, AnEntryWithPayloadsItCannotReadIsKeptAsideBeforeASave) {
  auto item = ClipboardItem::itemWithFrame(kFrame);
  item->addCubbyToContents(textCubby("kept"), true);
  auto stored = storedArray(*item);
  ASSERT_TRUE(stored);
  const std::string path = dataFolder() + "/" + item->dictionaryKey();
  const std::string cases[] = {"payload of another kind", "no payload list"};
  for (const std::string& what : cases) {
    SCOPED_TRACE(what);
    // Starts from the valid stored payloads and appends a plain string, so the file mixes readable
    // and unreadable elements.
    PlistArray payloads = *stored;
    payloads.push_back(PlistValue("not a payload"));
    const PlistDictionary entry =
        what == cases[0] ? PlistDictionary{{kClipboardItemContentArrayKey, payloads}}
                         : PlistDictionary{{"Payloads", payloads}};
    ASSERT_TRUE(writePlistFile(path, PlistValue(entry)));
    // Captured before the load, so the comparison proves that the copy put aside is the very bytes
    // on disk.
    const std::string before = *readFileContents(path);
    // Releasing first makes loadContents read the hand-written file instead of the list still
    // held.
    item->releaseContents();
    item->loadContents();
    item->addCubbyToContents(textCubby("new"), true);
    // valueOr("") turns an absent aside file into a failed comparison rather than a crash; the
    // copy is deleted so the second round must make a new one.
    EXPECT_EQ(readFileContents(path + ".damaged").valueOr(""), before);
    fs::remove(path + ".damaged");
  }
}

// A state saved from one item restores its name and count without reading payloads; only the icon
// needs them, and they are let go again once drawn.
TEST_F(ClipboardItemTest, ARestartNamesTheItemFromItsCountsAndReadsPayloadsOnlyForTheIcon) {
  auto first = filled(3);
  first->configuration()->setName("Colours");
  first->configuration()->setDefaultActionWhenSelected(1);
  const auto state = first->state();
  // The first item is destroyed before the restore, so the new one cannot share its list in
  // memory.
  first.reset();

  auto again = ClipboardItem::itemWithFrame(kFrame, state);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->name(), "Colours (Click to Paste)");
  EXPECT_EQ(again->contentCount(), 3u);
  EXPECT_FALSE(again->contents().has_value()) << "the name needs no payloads";
  // Seen: the icon is drawn from the stored payloads, which go at once.
  again->becameVisible();
  EXPECT_FALSE(again->contents().has_value());
  // The point x 35, y 93 (bottom-left origin) lies in the first cell of the three-payload layout,
  // which spans x 10 to 60 and y 68 to 118 and shows the newest payload, kColors[2].
  EXPECT_TRUE(near(again->generateIconImage()->colorAt({35, 128 - 93}), kColors[2]));

  // Without a stored entry the count still names it, until the next change.
  PlistDictionary orphan = state;
  // A new unique ID points the restored item at a store file that was never written.
  orphan[ItemUniqueIDKey] = PlistValue("orphan-id");
  auto lost = ClipboardItem::itemWithFrame(kFrame, orphan);
  EXPECT_EQ(lost->name(), "Colours (Click to Paste)");
  lost->loadContents();
  // The load yields an empty list, yet the count stays at the saved 3 until the next addition
  // replaces it with the true count, 1.
  EXPECT_TRUE(lost->contents()->empty());
  EXPECT_EQ(lost->contentCount(), 3u);
  lost->addCubbyToContents(textCubby("x"), true);
  EXPECT_EQ(lost->contentCount(), 1u);
}

// Each case builds an item from a hand-made state: a string count or a negative one reads 0;
// action 5 is kept though unnamed; an action of 2 to the 40th reads -1, which names as Paste once
// the count is nonzero; an empty name is kept, leaving " (Click to Define)".
TEST_F(ClipboardItemTest, StatesWithMissingOrWrongValuesReadAsDefaults) {
  struct Case {
    const char* what;
    PlistDictionary state;
    std::string name;
    std::uint64_t count;
    int action;
    std::string storedName;
  } cases[] = {
      {"empty", {}, "Clipboard (Click to Define)", 0, 0, "Clipboard"},
      {"an empty name stays empty", {{kClipboardItemNameKey, PlistValue("")}}, " (Click to Define)", 0, 0, ""},
      {"wrong kinds",
       {{kClipboardItemContentCountKey, PlistValue("3")},
        {kClipboardItemDefaultClipActionKey, PlistValue(PlistArray{})},
        {kClipboardItemNameKey, PlistValue(7)},
        {ItemUniqueIDKey, PlistValue(5)}},
       "Clipboard (Click to Define)",
       0,
       0,
       "Clipboard"},
      {"negative count, action out of range",
       {{kClipboardItemContentCountKey, PlistValue(-4)},
        {kClipboardItemDefaultClipActionKey, PlistValue(5)},
        {kClipboardItemNameKey, PlistValue("N")}},
       "N (Click to Define)",
       0,
       5,
       "N"},
      {"huge action",
       {{kClipboardItemContentCountKey, PlistValue(2)},
        {kClipboardItemDefaultClipActionKey, PlistValue(1LL << 40)},
        {kClipboardItemNameKey, PlistValue("H")}},
       "H (Click to Paste)",
       2,
       -1,
       "H"},
      {"an identifier that cannot name a file",
       {{ItemUniqueIDKey, PlistValue("../../escape")}, {kClipboardItemNameKey, PlistValue("E")}},
       "E (Click to Define)",
       0,
       0,
       "E"},
  };
  for (const auto& c : cases) {
    auto item = ClipboardItem::itemWithFrame(kFrame, c.state);
    ASSERT_TRUE(item) << c.what;
    EXPECT_EQ(item->name(), c.name) << c.what;
    EXPECT_EQ(item->contentCount(), c.count) << c.what;
    EXPECT_EQ(item->configuration()->defaultActionWhenSelected(), c.action) << c.what;
    // Checked for every case, the path-like ID included, since the ID becomes part of the store's
    // file name and must not reach outside the data folder.
    EXPECT_TRUE(isUsableUniqueID(item->uniqueID())) << c.what;
    EXPECT_EQ(item->state().at(kClipboardItemNameKey), PlistValue(c.storedName)) << c.what;
    // What is saved restores as shown: a second round changes nothing.
    auto again = ClipboardItem::itemWithFrame(kFrame, item->state());
    ASSERT_TRUE(again) << c.what;
    EXPECT_EQ(again->name(), item->name()) << c.what;
    EXPECT_EQ(again->state(), item->state()) << c.what;
  }
}

// The icon: the newest payloads in their cells (origin bottom left), the
// newest first; at most four.
TEST_F(ClipboardItemTest, TheIconLaysOutOneToSixPayloads) {
  // A square cell in icon points: x and y of its bottom-left corner, side its length.
  struct Cell {
    double x, y, side;
  };
  // One layout per count up to four; five or six payloads reuse the four-cell layout and show only
  // the four newest.
  const std::vector<std::vector<Cell>> layouts = {
      {{9, 13, 106}},
      {{10, 46, 74}, {41, 13, 74}},
      {{10, 68, 50}, {65, 68, 50}, {36, 11, 50}},
      {{9, 69, 50}, {64, 69, 50}, {9, 13, 50}, {64, 13, 50}},
  };
  for (std::size_t count = 1; count <= 6; ++count) {
    auto item = filled(count);
    auto icon = item->generateIconImage();
    EXPECT_FALSE(item->contents().has_value()) << "let go once drawn";
    EXPECT_EQ(icon->size(), (Size{128, 128}));
    // min(count, 4) - 1 picks the layout: 2 payloads take index 1, while 6 take index 3.
    const auto& cells = layouts[std::min<std::size_t>(count, 4) - 1];
    for (std::size_t i = 0; i < cells.size(); ++i) {
      // Cell i shows payload count - 1 - i; with six payloads cell 0 holds kColors[5] and cell 3
      // holds kColors[2].
      const Color newestFirst = kColors[count - 1 - i];
      const Cell& cell = cells[i];
      // Inside the cell's corners (top left origin for colorAt), where no
      // later cell lies over them.
      for (const auto& [dx, dy] : std::vector<std::pair<double, double>>{
               {2, 2}, {cell.side - 2, 2}, {2, cell.side - 2}, {cell.side - 2, cell.side - 2}}) {
        // A later cell may be drawn over an earlier one: with two payloads, cell 0's corner at dx
        // 72, dy 2 is the point 82, 48, which lies inside cell 1 (x 41 to 115, y 13 to 87), so
        // that corner is skipped.
        bool covered = false;
        for (std::size_t j = i + 1; j < cells.size() && j < count; ++j)
          covered =
              covered || (cell.x + dx >= cells[j].x && cell.x + dx <= cells[j].x + cells[j].side &&
                          cell.y + dy >= cells[j].y && cell.y + dy <= cells[j].y + cells[j].side);
        if (covered) continue;
        // colorAt counts y from the top, so the y is flipped against the icon's height of 128.
        const Point p{cell.x + dx, 128 - (cell.y + dy)};
        EXPECT_TRUE(near(icon->colorAt(p), newestFirst))
            << count << " payloads, cell " << i << " at " << p.x << "," << p.y;
      }
      // Just outside: no payload colour there.
      const Point outside{cell.x - 2, 128 - (cell.y + cell.side / 2)};
      EXPECT_FALSE(near(icon->colorAt(outside), newestFirst)) << count << " cell " << i;
    }
  }
}

TEST_F(ClipboardItemTest, ATextThumbnailSitsOnTheClippingIcon) {
  auto item = ClipboardItem::itemWithFrame(kFrame);
  // A text payload asked for at 50 by 50 comes back 55 by 55, larger than the requested size.
  auto thumbnail = item->iconImageForCubby(*textCubby("Hello"), {50, 50});
  ASSERT_TRUE(thumbnail);
  EXPECT_EQ(thumbnail->size(), (Size{55, 55}));
  // 400 by 200 fitted into 50 by 50 keeps its 2:1 ratio: the factor 50/400 = 0.125 gives 50 by 25.
  auto image = item->iconImageForCubby(*imageCubby({400, 200}, kColors[0]), {50, 50});
  EXPECT_EQ(image->size(), (Size{50, 25})) << "fitted, never enlarged";
}

// The pop-up: every payload, oldest at the bottom, 10 points apart; heights
// over 512 are scaled together, the gaps are not.
TEST_F(ClipboardItemTest, ThePopUpShowsOneToSixPayloadsScaledTogether) {
  // The pop-up's width and height, then each preview's y origin and height, in subview order,
  // oldest first.
  struct Expected {
    double width, height;
    std::vector<double> ys, heights;
  };
  // With n previews of 300 by 100 and 10-point gaps, the height is 100n + 10(n - 1), so five give
  // 540; six make 600 points of previews, past 512, so all are scaled by 512/600, and the width
  // 300 becomes 256.
  const Expected expected[] = {
      {300, 100, {0}, {100}},
      {300, 210, {0, 110}, {100, 100}},
      {300, 320, {0, 110, 220}, {100, 100, 100}},
      {300, 430, {0, 110, 220, 330}, {100, 100, 100, 100}},
      {300, 540, {0, 110, 220, 330, 440}, {100, 100, 100, 100, 100}},
      // 600 points of previews scaled by 512/600.
      {256, 560, {0, 95, 190, 285, 380, 475}, std::vector<double>(6, 100 * (512.0f / 600))},
  };
  for (std::size_t count = 1; count <= 6; ++count) {
    auto item = ClipboardItem::itemWithFrame(kFrame);
    for (std::size_t i = 0; i < count; ++i)
      item->addCubbyToContents(imageCubby({300, 100}, kColors[i]), true);
    // Starts at 0 and is set through the reference: a pop-up is due after 0.5 s.
    double delay = 0;
    EXPECT_TRUE(item->shouldDisplayPopUpViewWithDelay(delay));
    EXPECT_EQ(delay, 0.5);
    auto view = item->generatePopUpView();
    ASSERT_TRUE(view) << count;
    const Expected& e = expected[count - 1];
    EXPECT_EQ(view->frame(), Rect(0, 0, e.width, e.height)) << count;
    ASSERT_EQ(view->subviews().size(), count);
    for (std::size_t i = 0; i < count; ++i) {
      const Rect frame = view->subviews()[i]->frame();
      EXPECT_NEAR(frame.origin.y, e.ys[i], 1e-3) << count << " preview " << i;
      EXPECT_NEAR(frame.size.height, e.heights[i], 1e-3) << count << " preview " << i;
      // Each preview is centred, its midX at half the view's width.
      EXPECT_NEAR(frame.midX(), e.width / 2, 1e-3) << "centred";
      // Oldest at the bottom.
      auto shown = std::dynamic_pointer_cast<ImageView>(view->subviews()[i]);
      ASSERT_TRUE(shown);
      // Subview i shows kColors[i], the i-th payload added, which confirms that subview 0, at y 0,
      // is the oldest.
      EXPECT_TRUE(near(shown->image()->colorAt({10, 10}), kColors[i])) << count << " " << i;
    }
  }
}

// Each kind of drop replaces the contents by one payload, keeps the panel up
// and never keeps a dragged item.
TEST_F(ClipboardItemTest, EachKindOfDropReplacesTheContentsWithOnePayload) {
  // A text file, a real 40 by 30 PNG, and a file named .pdf whose body is not a PDF.
  const std::string textFile = makeFile("note.txt", "from the file");
  const std::string pngFile = home + "/shot.png";
  ASSERT_TRUE(solidImage({40, 30}, kColors[2])->writePNG(pngFile).ok());
  const std::string pdfFile = makeFile("doc.pdf", "%PDF-1.4 not really");
  using Contents = std::map<std::string, std::any>;
  // dragged holds one common-contents map per dragged item; result "old" means the drop was not
  // taken and both earlier payloads remain.
  struct Case {
    const char* what;
    std::vector<Contents> dragged;
    std::vector<std::string> result;  // texts, or "image" for an image payload
  } cases[] = {
      {"an image", {{{DragContentsImageCubbyKey, imageCubby({20, 20}, kColors[0])}}}, {"image"}},
      {"a text", {{{DragContentsTextCubbyKey, textCubby("dropped")}}}, {"dropped"}},
      {"a text with its text file",
       {{{DragContentsTextCubbyKey, textCubby("selected")},
         {DragContentsFileURLKey, fileURLWithPath(textFile)}}},
       {"from the file"}},
      {"a PNG file", {{{DragContentsFileURLKey, fileURLWithPath(pngFile)}}}, {"image"}},
      {"a PDF file", {{{DragContentsFileURLKey, fileURLWithPath(pdfFile)}}}, {"old"}},
      {"a text and then an image",
       {{{DragContentsTextCubbyKey, textCubby("one")}},
        {{DragContentsImageCubbyKey, imageCubby({20, 20}, kColors[0])}},
        {{DragContentsTextCubbyKey, textCubby("never")}}},
       {"image"}},
      {"nothing it takes", {{}}, {"old"}},
  };
  for (const auto& c : cases) {
    auto item = ClipboardItem::itemWithFrame(kFrame);
    // Two earlier payloads make a replacement visible: a taken drop leaves exactly one payload, a
    // refused one leaves "old" then "older".
    item->addCubbyToContents(textCubby("older"), true);
    item->addCubbyToContents(textCubby("old"), true);
    std::vector<std::shared_ptr<DragItem>> dragItems;
    for (const auto& contents : c.dragged) {
      auto dragItem = std::make_shared<DragItem>();
      dragItem->setCommonContents(contents);
      dragItems.push_back(dragItem);
    }
    FakeDrag drag;
    // The call returns false in every case, whether the drop was taken or not.
    EXPECT_FALSE(item->receiveDragOperation(drag, dragItems)) << c.what;
    item->loadContents();
    std::vector<std::string> found;
    for (const auto& cubby : *item->contents())
      found.push_back(cubby->isImage() ? "image"
                                       : std::string(cubby->data()->begin(), cubby->data()->end()));
    if (c.result == std::vector<std::string>{"old"}) {
      EXPECT_EQ(found, (std::vector<std::string>{"old", "older"})) << c.what;
    } else if (c.result[0] == "image") {
      EXPECT_EQ(found, c.result) << c.what;
    } else {
      ASSERT_EQ(found.size(), 1u) << c.what;
      // The text is read through the payload, not from its raw bytes, so the file case passes
      // whatever type the payload is given; the file's text beats the selected text.
      auto text = (*item->contents())[0]->textContentsWithMaximumLength(1000);
      ASSERT_TRUE(text) << c.what;
      EXPECT_EQ(text->string(), c.result[0]) << c.what;
    }
    // After each drop the count, the list in memory and the stored array agree.
    EXPECT_EQ(item->contentCount(), item->contents()->size()) << c.what;
    EXPECT_EQ(storedArray(*item)->size(), item->contents()->size()) << c.what;
  }
  auto item = ClipboardItem::itemWithFrame(kFrame);
  FakeDrag drag;
  // 0x3BF2 has none of the bits 0x1, 0x4, 0x8 or 0x400 set, so a mask made only of refused bits is
  // refused as a whole.
  for (const auto& [mask, takes] : std::vector<std::pair<std::int32_t, bool>>{{0x1, true},
                                                                              {0x4, true},
                                                                              {0x8, true},
                                                                              {0x400, true},
                                                                              {0x2, false},
                                                                              {0x100, false},
                                                                              {0x10, false},
                                                                              {0x3BF2, false}})
    EXPECT_EQ(item->canReceiveDragOperation(drag, mask), takes) << std::hex << mask;
  // The item never takes ownership of what is dropped on it, not even of itself.
  EXPECT_FALSE(item->wantsOwnershipOfReceivedItem(item));
}

// The copy gets its own ID and store entry; emptying and saving it leaves the original's file
// untouched, and removing it deletes only its own file.
TEST_F(ClipboardItemTest, ADuplicateHasItsOwnEntryAndRemovalDeletesIt) {
  auto item = ClipboardItem::itemWithFrame(kFrame);
  item->addCubbyToContents(textCubby("kept"), true);
  item->configuration()->setName("Orig");
  item->updateNameWithAction();
  auto copy = std::dynamic_pointer_cast<ClipboardItem>(item->duplicate());
  ASSERT_TRUE(copy);
  EXPECT_NE(copy->uniqueID(), item->uniqueID());
  EXPECT_EQ(copy->name(), "Orig (Click to Copy)");
  EXPECT_FALSE(copy->contents().has_value());
  EXPECT_FALSE(item->contents().has_value());
  // Clearing the list and then reporting the change writes the empty list to the copy's file.
  copy->clearContents();
  copy->contentsHaveChanged();
  EXPECT_EQ(storedArray(*copy)->size(), 0u);
  EXPECT_EQ(storedArray(*item)->size(), 1u);
  copy->willBeRemovedFromTabBar();
  EXPECT_FALSE(fs::exists(dataFolder() + "/" + copy->dictionaryKey()));
  EXPECT_TRUE(fs::exists(dataFolder() + "/" + item->dictionaryKey()));
}

TEST_F(ClipboardItemTest, AFailedSaveIsReportedAndOversizedPayloadsAreNotKept) {
  // An identifier as long as a file name may be: with ".clipboard" after it
  // the entry cannot be written, and the item says so.
  auto blocked =
      ClipboardItem::itemWithFrame(kFrame, {{ItemUniqueIDKey, PlistValue(std::string(250, 'u'))},
                                            {kClipboardItemNameKey, PlistValue("Long")}});
  ASSERT_EQ(blocked->uniqueID(), std::string(250, 'u'));
  blocked->setContentsToCubby(textCubby("lost?"), false);
  // The queued answer dismisses the alert, so saveContents can return.
  sim::SimInput::shared().queueAnswer("OK");
  EXPECT_FALSE(blocked->saveContents());
  EXPECT_EQ(alerts(), std::vector<std::string>{"Save Failure"});
  // The change stays in memory until let go.
  EXPECT_EQ(texts(*blocked->contents()), std::vector<std::string>{"lost?"});

  // Too large to keep: not recorded, nothing saved, no count.
  auto item = ClipboardItem::itemWithFrame(kFrame);
  // A single byte over the maximum is enough for the payload to be refused.
  PlistData huge(kClipboardItemMaximumPayloadSize + 1, 'x');
  item->addCubbyToContents(std::make_shared<Cubby>("public.utf8-plain-text", huge), true);
  EXPECT_EQ(item->contentCount(), 0u);
  EXPECT_TRUE(item->contents()->empty());
}

// The store is cut to half its bytes; a restart takes its count from the saved state, loads
// nothing, draws an icon and shows no alert, and the next change puts the half file aside before
// writing a new one.
TEST_F(ClipboardItemTest, AStoreCutShortReadsAsEmptyAndIsKeptAsideBeforeTheNextSave) {
  auto item = ClipboardItem::itemWithFrame(kFrame);
  item->addCubbyToContents(textCubby("first"), true);
  item->addCubbyToContents(textCubby("second"), true);
  auto other = ClipboardItem::itemWithFrame(kFrame);
  other->addCubbyToContents(textCubby("elsewhere"), true);
  // The save killed half way.
  const std::string path = dataFolder() + "/" + item->dictionaryKey();
  std::string whole;
  {
    std::ifstream in(path, std::ios::binary);
    whole.assign(std::istreambuf_iterator<char>(in), {});
  }
  // The first size / 2 bytes: a 400-byte file keeps 200 bytes.
  const std::string half = whole.substr(0, whole.size() / 2);
  std::ofstream(path, std::ios::binary | std::ios::trunc) << half;

  // After a restart: the count from the panel state, no payload, no fault.
  auto restarted = ClipboardItem::itemWithFrame(kFrame, item->state());
  item.reset();
  EXPECT_EQ(restarted->contentCount(), 2u);
  restarted->loadContents();
  EXPECT_TRUE(restarted->contents()->empty());
  EXPECT_TRUE(restarted->generateIconImage());
  EXPECT_TRUE(alerts().empty());
  // The next change keeps the damaged file before writing its own.
  restarted->addCubbyToContents(textCubby("new"), true);
  EXPECT_EQ(restarted->contentCount(), 1u);
  std::string aside;
  {
    std::ifstream in(path + ".damaged", std::ios::binary);
    aside.assign(std::istreambuf_iterator<char>(in), {});
  }
  EXPECT_EQ(aside, half);
  ASSERT_TRUE(storedArray(*restarted));
  EXPECT_EQ(storedArray(*restarted)->size(), 1u);
  // The other named clipboard lost nothing.
  other->releaseContents();
  other->loadContents();
  EXPECT_EQ(texts(*other->contents()), std::vector<std::string>{"elsewhere"});
}

TEST_F(ClipboardItemTest, DraggedItWritesItsStateAndItsNewestPayload) {
  auto item = ClipboardItem::itemWithFrame(kFrame);
  // An empty item offers only the item type; once payloads exist, the newest one's type follows,
  // here the PNG added last.
  EXPECT_EQ(item->writableTypesForPasteboard(), std::vector<std::string>{DragTypeClipboardItem});
  item->addCubbyToContents(textCubby("old"), true);
  item->addCubbyToContents(imageCubby({10, 10}, kColors[0]), true);
  EXPECT_EQ(item->writableTypesForPasteboard(),
            (std::vector<std::string>{DragTypeClipboardItem, "public.png"}));
  // The item type carries the saved state, and the PNG type the newest payload's bytes.
  EXPECT_EQ(item->pasteboardPropertyListForType(DragTypeClipboardItem), PlistValue(item->state()));
  EXPECT_EQ(item->pasteboardPropertyListForType("public.png"),
            PlistValue(*(*item->contents())[0]->data()));
}

}  // namespace

}  // namespace clipboard_item_tests
