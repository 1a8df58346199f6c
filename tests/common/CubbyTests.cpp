/*
 * Tests the clipboard payload type Cubby: which pasteboard flavour it keeps, the fixed type tables
 * behind that choice, and its saved state with the password and transient marks. It also covers
 * writing to the pasteboard, decoding text by type, and the preview images it draws. Payloads are
 * built from hand-made pasteboard items, from a type and bytes, or from an image or text, then
 * checked by type, bytes, decoded text or image size. Preview tests compare against the bundle's
 * UnknownClipboardItem image, which is drawn when nothing else can be.
 */
#include <algorithm>
#include <cmath>

#include "common/Clipboard/Cubby.h"
#include "platform/Bundle.h"
#include "platform/FlatRtfd.h"
#include "platform/GraphicsContext.h"
#include "platform/Image.h"
#include "platform/Pasteboard.h"
#include "platform/PasteboardWriters.h"
#include "platform/RtfWriter.h"
#include "support/TestEnvironment.h"

namespace cubby_tests {

using namespace platform;

namespace {

// Copies the characters of text into a byte buffer, without a terminator.
PlistData bytes(const std::string& text) { return PlistData(text.begin(), text.end()); }

std::shared_ptr<Image> solidImage(Size size, Color color) {
  auto image = Image::make(size);
  image->draw([&](GraphicsContext& gc) {
    gc.setColor(color);
    gc.fillRect(Rect{{0, 0}, size});
  });
  return image;
}

// Encodes a solid blue image of the given size as TIFF bytes.
PlistData tiffOf(Size size) {
  auto tiff = tiffDataOfImage(*solidImage(size, Color{0, 0, 1, 1}));
  return bytes(*tiff);
}

// Puts each flavour on one item in the given order, so tests can vary that order.
PasteboardItem itemWith(const std::vector<std::pair<std::string, PlistData>>& flavours) {
  PasteboardItem item;
  for (const auto& [type, data] : flavours) item.setData(data, type);
  return item;
}

// Reduces a result to text: nil for no payload, (no type) for a payload without a type.
std::string typeOf(const std::shared_ptr<Cubby>& cubby) {
  return cubby ? cubby->type().value_or("(no type)") : "nil";
}

class CubbyTest : public QuorvantTest {};

TEST_F(CubbyTest, TheMostPreferredFlavourWinsWhateverOrderTheItemHasThem) {
  const PlistData rtf = bytes("{\\rtf1 Hi}");
  const PlistData rtfd = bytes(writeFlatRTFD(AttributedString()));
  const PlistData tiff = tiffOf({4, 4});
  const struct {
    const char* what;
    std::vector<std::pair<std::string, PlistData>> flavours;
    // Expected types from the any, text-only and image-only pickers.
    const char *any, *text, *image;
  } cases[] = {
      {"rtf and plain", {{"public.utf8-plain-text", bytes("Hi")}, {"public.rtf", rtf}},
       "public.rtf", "public.rtf", "nil"},
      {"rtfd, rtf and plain",
       {{"public.utf8-plain-text", bytes("Hi")}, {"public.rtf", rtf},
        {"com.apple.flat-rtfd", rtfd}},
       "com.apple.flat-rtfd", "com.apple.flat-rtfd", "nil"},
      {"text and tiff", {{"public.tiff", tiff}, {"public.utf8-plain-text", bytes("Hi")}},
       "public.utf8-plain-text", "public.utf8-plain-text", "public.tiff"},
      {"png and tiff", {{"public.png", bytes("png")}, {"public.tiff", tiff}}, "public.tiff", "nil",
       "public.tiff"},
      {"jpeg alone", {{"public.jpeg", bytes("j")}}, "public.jpeg", "nil", "public.jpeg"},
      {"utf-16 and mac text",
       {{"com.apple.traditional-mac-plain-text", bytes("m")},
        {"public.utf16-external-plain-text", bytes("u")}},
       "public.utf16-external-plain-text", "public.utf16-external-plain-text", "nil"},
      {"a file only", {{"public.file-url", bytes("file:///tmp/a")}}, "nil", "nil", "nil"},
      {"empty data still counts", {{"public.utf8-plain-text", PlistData{}}},
       "public.utf8-plain-text", "public.utf8-plain-text", "nil"},
  };
  for (const auto& c : cases) {
    const PasteboardItem item = itemWith(c.flavours);
    // The choice follows the order of allTypes(), not the item's order: text types come before
    // image types, and a flavour outside the table, such as a file URL, gives no payload.
    EXPECT_EQ(typeOf(Cubby::cubbyWithPasteboardItem(item)), c.any) << c.what;
    EXPECT_EQ(typeOf(Cubby::textCubbyWithPasteboardItem(item)), c.text) << c.what;
    EXPECT_EQ(typeOf(Cubby::imageCubbyWithPasteboardItem(item)), c.image) << c.what;
  }
  // The payload keeps the winning flavour's bytes exactly.
  auto cubby = Cubby::cubbyWithPasteboardItem(itemWith({{"public.tiff", tiff}}));
  // The chosen flavour's bytes are kept unchanged.
  EXPECT_EQ(cubby->data(), tiff);
}

TEST_F(CubbyTest, TheTypeTablesInOrder) {
  EXPECT_EQ(Cubby::textTypes(),
            (std::vector<std::string>{"com.apple.flat-rtfd", "public.rtf", "public.utf8-plain-text",
                                      "public.utf16-external-plain-text",
                                      "com.apple.traditional-mac-plain-text"}));
  EXPECT_EQ(Cubby::imageTypes(), (std::vector<std::string>{"public.tiff", "public.png",
                                                           "public.jpg", "public.jpeg"}));
  // Five text types, then four image types, so index 5 is the first image type.
  EXPECT_EQ(Cubby::allTypes().size(), 9u);
  EXPECT_EQ(Cubby::allTypes()[5], "public.tiff");
  auto rtf = Cubby::initWithType("public.rtf", PlistData{});
  EXPECT_TRUE(rtf->isText() && rtf->isRTF() && !rtf->isRTFD() && !rtf->isImage());
  // Types are compared exactly; a trailing space makes an unknown type.
  auto other = Cubby::initWithType("public.rtf ", PlistData{});
  EXPECT_FALSE(other->isText() || other->isRTF());
}

TEST_F(CubbyTest, TheSavedStateStopsAtTheFirstMissingValueAndReadsBack) {
  auto full = Cubby::initWithType("public.png", PlistData{1, 2, 3});
  const PlistDictionary state = full->state();
  EXPECT_EQ(state, (PlistDictionary{{"Type", PlistValue("public.png")},
                                    {"Data", PlistValue(PlistData{1, 2, 3})}}));
  EXPECT_EQ(Cubby::initWithSavedState(state)->state(), state);
  // Saving stops at the first missing value: with no type even the data is left out.
  EXPECT_TRUE(Cubby::initWithType(std::nullopt, PlistData{1})->state().empty());
  EXPECT_EQ(Cubby::initWithType("public.png", std::nullopt)->state(),
            (PlistDictionary{{"Type", PlistValue("public.png")}}));
  // Values of the wrong kind read as missing.
  auto odd = Cubby::initWithSavedState({{"Type", PlistValue(5)}, {"Data", PlistValue("text")}});
  EXPECT_FALSE(odd->type());
  EXPECT_FALSE(odd->data());
  EXPECT_FALSE(odd->textContentsWithMaximumLength(10));
  EXPECT_TRUE(odd->writableTypesForPasteboard().empty());
  // Even a payload with nothing usable returns a preview image.
  EXPECT_TRUE(odd->popUpViewImageWithMaximumSize({64, 64}, 10, Color::white()));
}

TEST_F(CubbyTest, ThePasswordAndTransientMarksTravelWithThePayload) {
  const struct {
    const char* what;
    std::vector<std::string> marks;
    bool concealed, transient;
  } cases[] = {
      {"unmarked", {}, false, false},
      {"password", {kPasteboardTypeConcealed}, true, false},
      {"passing", {kPasteboardTypeTransient}, false, true},
      {"both", {kPasteboardTypeTransient, kPasteboardTypeConcealed}, true, true},
  };
  auto board = Pasteboard::general();
  for (const auto& c : cases) {
    std::vector<std::pair<std::string, PlistData>> flavours{{"public.utf8-plain-text", bytes("pw")}};
    // Each mark is its own flavour on the item; its bytes do not matter.
    for (const auto& mark : c.marks) flavours.emplace_back(mark, bytes("x"));
    auto cubby = Cubby::cubbyWithPasteboardItem(itemWith(flavours));
    ASSERT_TRUE(cubby) << c.what;
    EXPECT_EQ(cubby->isConcealed(), c.concealed) << c.what;
    EXPECT_EQ(cubby->isTransient(), c.transient) << c.what;
    // Stored as flags only when set, and read back.
    const PlistDictionary state = cubby->state();
    // A mark is saved only when set.
    EXPECT_EQ(state.count("Concealed"), c.concealed ? 1u : 0u) << c.what;
    EXPECT_EQ(state.count("Transient"), c.transient ? 1u : 0u) << c.what;
    auto back = Cubby::initWithSavedState(state);
    EXPECT_EQ(back->isConcealed(), c.concealed) << c.what;
    EXPECT_EQ(back->isTransient(), c.transient) << c.what;
    EXPECT_EQ(back->state(), state) << c.what;
    // Written, the item bears the marks again.
    ASSERT_TRUE(back->copyToPasteboard(*board)) << c.what;
    auto items = board->pasteboardItems();
    ASSERT_EQ(items.size(), 1u);
    const auto types = items[0]->types();
    EXPECT_EQ(std::count(types.begin(), types.end(), kPasteboardTypeConcealed), c.concealed ? 1 : 0)
        << c.what;
    EXPECT_EQ(std::count(types.begin(), types.end(), kPasteboardTypeTransient), c.transient ? 1 : 0)
        << c.what;
    EXPECT_EQ(items[0]->stringForType("public.utf8-plain-text"), "pw") << c.what;
  }
  // A state written before the marks were kept, or a flag of the wrong kind.
  auto older = Cubby::initWithSavedState({{"Type", PlistValue("public.utf8-plain-text")},
                                          {"Data", PlistValue(bytes("t"))},
                                          {"Concealed", PlistValue("yes")}});
  EXPECT_FALSE(older->isConcealed());
  // A string for Concealed reads as unset, and the only writable type is the payload's own.
  EXPECT_EQ(older->writableTypesForPasteboard(), std::vector<std::string>{"public.utf8-plain-text"});
}

TEST_F(CubbyTest, CopyLeavesThePayloadAloneAndAddKeepsWhatWasThere) {
  auto board = Pasteboard::general();
  board->clearContents();
  board->setString("before", kPasteboardTypeString);
  const long count = board->changeCount();
  auto png = Cubby::initWithType("public.png", PlistData{7});
  // Adding appends a second item and leaves the change count unchanged.
  ASSERT_TRUE(png->addToClipboard());
  auto items = board->pasteboardItems();
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[1]->types(), std::vector<std::string>{"public.png"});
  EXPECT_EQ(items[1]->dataForType("public.png"), PlistData{7});
  EXPECT_EQ(board->changeCount(), count);

  auto text = Cubby::initWithType("public.rtf", bytes("{\\rtf1 x}"));
  // Copying replaces the contents with one item and raises the change count by one.
  ASSERT_TRUE(text->copyToClipboard());
  items = board->pasteboardItems();
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0]->types(), std::vector<std::string>{"public.rtf"});
  EXPECT_EQ(board->changeCount(), count + 1);
  // A payload that is not held by a shared pointer writes a copy of itself.
  Cubby loose("public.utf8-plain-text", bytes("loose"));
  // A Cubby on the stack can still be written.
  ASSERT_TRUE(loose.copyToPasteboard(*board));
  EXPECT_EQ(board->stringForType("public.utf8-plain-text"), "loose");
  // Whatever type is asked for, the bytes come back.
  EXPECT_EQ(text->pasteboardPropertyListForType("anything"), PlistValue(bytes("{\\rtf1 x}")));
}

TEST_F(CubbyTest, TextContentsAreCutInUTF16UnitsAndDecodedByTheirType) {
  const std::string text300(300, 'x');
  auto plain = Cubby::initWithType("public.utf8-plain-text", bytes(text300));
  // 300 characters are cut to 100.
  EXPECT_EQ(plain->textContentsWithMaximumLength(100)->string(), std::string(100, 'x'));
  // A maximum of 0 gives an empty string, not an empty result.
  auto none = plain->textContentsWithMaximumLength(0);
  ASSERT_TRUE(none);
  EXPECT_EQ(none->string(), "");
  // A character outside the basic plane takes two units and is never split.
  auto emoji = Cubby::initWithType("public.utf8-plain-text", bytes("a\xF0\x9F\x98\x80" "b"));
  // a takes one unit and the emoji two, so a limit of 2 stops after a; a limit of 3 fits both.
  EXPECT_EQ(emoji->textContentsWithMaximumLength(2)->string(), "a");
  EXPECT_EQ(emoji->textContentsWithMaximumLength(3)->string(), "a\xF0\x9F\x98\x80");
  // Accented letters are one unit each though two bytes.
  auto accents = Cubby::initWithType("public.utf8-plain-text", bytes("\xC3\xA9\xC3\xA9\xC3\xA9"));
  // Each é is one UTF-16 unit though two UTF-8 bytes, so a limit of 2 keeps two of them.
  EXPECT_EQ(accents->textContentsWithMaximumLength(2)->string(), "\xC3\xA9\xC3\xA9");

  const struct {
    const char* type;
    PlistData data;
    std::optional<std::string> text;
  } cases[] = {
      {"public.utf16-external-plain-text", PlistData{0xFF, 0xFE, 'H', 0, 'i', 0}, "Hi"},
      {"public.utf16-external-plain-text", PlistData{0xFE, 0xFF, 0, 'H', 0, 'i'}, "Hi"},
      {"public.utf16-external-plain-text", PlistData{0, 'H', 0, 0xE9}, "H\xC3\xA9"},
      {"com.apple.traditional-mac-plain-text", PlistData{'c', 'a', 'f', 0x8E}, "caf\xC3\xA9"},
      {"public.utf8-plain-text", PlistData{'a', 0xFF}, std::nullopt},
      {"public.utf8-plain-text", PlistData{}, std::nullopt},
      {"public.rtf", bytes("{\\rtf1 Rich}"), "Rich"},
      {"public.rtf", bytes("not rtf"), std::nullopt},
      {"com.apple.flat-rtfd", bytes(writeFlatRTFD([] {
         AttributedString s;
         s.appendPlain("Flat");
         return s;
       }())),
       "Flat"},
      {"public.png", PlistData{1}, std::nullopt},
  };
  // Little- and big-endian UTF-16 with a byte-order mark, and without one read as big-endian; the
  // old Mac encoding; bad UTF-8 and empty data give nothing; RTF and flat RTFD give their plain
  // text; an image type gives none.
  for (const auto& c : cases) {
    auto contents = Cubby::initWithType(c.type, c.data)->textContentsWithMaximumLength(100);
    EXPECT_EQ(contents ? std::optional<std::string>(contents->string()) : std::nullopt, c.text)
        << c.type;
  }
}

TEST_F(CubbyTest, ATextPreviewIsAlwaysTheFullWidthAndOnlyShrinks) {
  auto line = Cubby::initWithType("public.utf8-plain-text", bytes("One line"));
  auto image = line->popUpViewImageWithMaximumSize({104, 104}, 100, Color::white());
  ASSERT_TRUE(image);
  // One short line takes the full maximum width, with a height of about one line.
  EXPECT_EQ(image->size().width, 104);
  EXPECT_GE(image->size().height, 10);
  EXPECT_LT(image->size().height, 30);
  // The background is filled with the given color.
  EXPECT_EQ(image->colorAt({100, 2}), Color::white());

  // Taller than allowed: scaled to the height, the width in proportion.
  std::string many;
  for (int i = 0; i < 40; ++i) many += "line " + std::to_string(i) + "\n";
  auto tall = Cubby::initWithType("public.utf8-plain-text", bytes(many));
  auto tallImage = tall->popUpViewImageWithMaximumSize({104, 104}, 4000, Color::white());
  ASSERT_TRUE(tallImage);
  // Forty lines are too tall, so the image is scaled to the 104 height and narrowed.
  EXPECT_EQ(tallImage->size().height, 104);
  EXPECT_LT(tallImage->size().width, 104);
  auto unscaled = tall->popUpViewImageWithMaximumSize({104, 99999}, 4000, Color::white());
  // The width shrinks by the same factor: 104 times 104 over the unscaled height.
  EXPECT_NEAR(tallImage->size().width, 104 * 104 / unscaled->size().height, 1.0);

  // No characters, or no room: the unknown-clip image, fitted.
  const Size unknown = Bundle::main().imageNamed("UnknownClipboardItem")->size();
  auto empty = line->popUpViewImageWithMaximumSize({104, 104}, 0, Color::white());
  // With no characters allowed, the unknown image is fitted to width 104, height 104 times its
  // height over its width.
  EXPECT_EQ(empty->size(), (Size{104, 104 * unknown.height / unknown.width}));
  auto narrow = line->popUpViewImageWithMaximumSize({9.9, 104}, 100, Color::white());
  // With no room for text the result still keeps the 9.9 width and some height.
  EXPECT_EQ(narrow->size().width, 9.9);
  EXPECT_TRUE(narrow->size().height > 0);
  // Unreadable RTF also gives the unknown image, left at its own size inside the larger room.
  auto damaged = Cubby::initWithType("public.rtf", bytes("{\\rtf1"))
                     ->popUpViewImageWithMaximumSize({512, 512}, 100, Color::white());
  EXPECT_EQ(damaged->size(), unknown);  // never enlarged
}

TEST_F(CubbyTest, AnImagePreviewIsTheDecodedImageFitted) {
  auto tiff = Cubby::initWithType("public.tiff", tiffOf({300, 150}));
  auto fitted = tiff->popUpViewImageWithMaximumSize({112, 112}, 0, Color::white());
  // 300 by 150 in 112 by 112 scales by 112/300, giving 112 by 56.
  EXPECT_EQ(fitted->size(), (Size{112, 56}));
  // The shown size comes from the picture's own size, not from a decoded
  // copy already rounded to whole pixels.
  auto wide = Cubby::initWithType("public.tiff", tiffOf({300, 100}))
                  ->popUpViewImageWithMaximumSize({112, 112}, 0, Color::white());
  // 100 scaled by 112/300 is 37.33..., kept unrounded.
  EXPECT_EQ(wide->size(), (Size{112, 100 * (112.0 / 300)}));
  auto small = tiff->popUpViewImageWithMaximumSize({1000, 1000}, 0, Color::white());
  // A picture that already fits is shown at its own size and colors.
  EXPECT_EQ(small->size(), (Size{300, 150}));
  EXPECT_EQ(small->colorAt({10, 10}), (Color{0, 0, 1, 1}));
  auto broken = Cubby::initWithType("public.png", PlistData{0x89, 'P', 'N', 'G'});
  // Bytes that start like a PNG but do not decode give the unknown image.
  EXPECT_EQ(broken->popUpViewImageWithMaximumSize({1000, 1000}, 0, Color::white())->size(),
            Bundle::main().imageNamed("UnknownClipboardItem")->size());
  auto png = Cubby::initWithImage(*solidImage({20, 10}, Color{1, 0, 0, 1}));
  // An image payload is stored as PNG and decodes back to 20 by 10.
  EXPECT_EQ(png->type(), "public.png");
  ASSERT_TRUE(png->imageContents());
  EXPECT_EQ(png->imageContents()->size(), (Size{20, 10}));
}

TEST_F(CubbyTest, TextBecomesFlatRTFDThatReadsBack) {
  AttributedString text;
  text.appendPlain("Kept text");
  auto cubby = Cubby::initWithText(text);
  // Text payloads are saved as flat RTFD and read back as the same characters.
  EXPECT_EQ(cubby->type(), "com.apple.flat-rtfd");
  EXPECT_TRUE(cubby->isRTFD());
  EXPECT_EQ(cubby->textContentsWithMaximumLength(100)->string(), "Kept text");
}

}  // namespace

}  // namespace cubby_tests
