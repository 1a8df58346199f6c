/*
 * Exercises the platform decoders through their public entry points: sniffing and decoding image
 * bytes, size limits checked from the declared size before pixels are decoded, scaled JPEG and
 * row-by-row PNG shrinking, first-page PDF rendering, video lookups on absent files,
 * graphics-context compositing and shadows, and RTF parsing with UTF-8 validation. Every input is
 * built in memory with GdkPixbuf, cairo's PDF surface or the pngOfRows helper, so no fixture files
 * are read. The tests share no state except the log observer, which one test adds and removes
 * around a single call.
 */
#include <cairo-pdf.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>

#include <string>

#include "platform/GraphicsContext.h"
#include "platform/Image.h"
#include "platform/ImageReader.h"
#include "platform/Log.h"
#include "platform/PdfPage.h"
#include "platform/RtfReader.h"
#include "platform/VideoReader.h"
#include "support/PNGRows.h"

namespace image_reader_tests {

using namespace platform;

namespace {

// Encodes a solid image of the given size with GdkPixbuf in the named format and returns the
// bytes. The fill is RGBA, so red is 0x30 and blue 0xc0, the values the format test reads back.
// The pixbuf and the save buffer are both released before returning, leaving the string as the
// only copy.
std::string encoded(int width, int height, const char* type) {
  GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, width, height);
  gdk_pixbuf_fill(pixbuf, 0x3080c0ff);
  gchar* buffer = nullptr;
  gsize size = 0;
  gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &size, type, nullptr, nullptr);
  std::string bytes(buffer, size);
  g_free(buffer);
  g_object_unref(pixbuf);
  return bytes;
}

// A PNG header that declares a size but carries no pixels.
std::string pngDeclaring(uint32_t width, uint32_t height) {
  // Starts from a real 2×2 PNG and overwrites only the declared size: PNG stores the IHDR width at
  // byte 16 and the height at byte 20, after the 8-byte signature and the chunk's length and type.
  // The pixel data is left as it was.
  std::string bytes = encoded(2, 2, "png");
  auto put = [&](size_t at, uint32_t v) {
    // Most significant byte first, as PNG requires: v = 16385 (0x4001) writes 00 00 40 01.
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>((v >> (24 - 8 * i)) & 0xff);
  };
  put(16, width);
  put(20, height);
  return bytes;
}

TEST(ImageReaderTest, FormatsAreChosenBySignature) {
  struct Case {
    std::string bytes;
    ImageFormat format;
    bool reads;
  } cases[] = {{encoded(5, 4, "png"), ImageFormat::PNG, true},
               {encoded(5, 4, "jpeg"), ImageFormat::JPEG, true},
               {encoded(5, 4, "bmp"), ImageFormat::BMP, true},
               {encoded(5, 4, "tiff"), ImageFormat::TIFF, true},
               {encoded(5, 4, "ico"), ImageFormat::ICO, true},
               {"<svg xmlns='http://www.w3.org/2000/svg' width='5' height='4'/>",
                ImageFormat::Unknown, false},
               {"P6\n5 4\n255\n", ImageFormat::Unknown, false},
               {"", ImageFormat::Unknown, false},
               {"\x89PNG\r\n\x1a\n garbage", ImageFormat::PNG, false}};
  // The sniffed format is checked separately from decoding. A PNG signature followed by garbage is
  // still classed as PNG but yields no image, while SVG, PPM text and empty input are Unknown.
  for (const Case& c : cases) {
    EXPECT_EQ(imageFormatOfData(c.bytes), c.format);
    auto image = readImageData(c.bytes);
    EXPECT_EQ(image != nullptr, c.reads) << static_cast<int>(c.format);
    if (image) EXPECT_EQ(image->size(), (Size{5, 4}));
  }
  // Samples a pixel of the 5×4 PNG to check that channels come out in the right order, compared
  // within 0.01 of the encoded bytes.
  auto png = readImageData(encoded(5, 4, "png"));
  const Color c = png->colorAt({2, 2});
  EXPECT_NEAR(c.red, 0x30 / 255.0, 0.01);
  EXPECT_NEAR(c.blue, 0xc0 / 255.0, 0.01);
}

TEST(ImageReaderTest, DeclaredSizesAreCheckedBeforeDecoding) {
  // A width of 16385 is refused on its own, 10000×10000 = 100,000,000 pixels is too large in area,
  // and 0x7fffffff squared must not overflow into an accepted size.
  EXPECT_FALSE(readImageData(pngDeclaring(16385, 1)));
  EXPECT_FALSE(readImageData(pngDeclaring(10000, 10000)));
  EXPECT_FALSE(readImageData(pngDeclaring(0x7fffffff, 0x7fffffff)));
  // The area bound lies between 16384×3906 = 63,995,904 and 16384×3907 = 64,012,288 pixels.
  EXPECT_TRUE(imageSizeIsAllowed(16384, 3906));
  EXPECT_FALSE(imageSizeIsAllowed(16384, 3907));
}

TEST(ImageReaderTest, JPEGsDecodeScaledDownToTheTarget) {
  const std::string jpeg = encoded(1600, 1200, "jpeg");
  auto full = readImageData(jpeg);
  // The test accepts any width from the 64 target up to 200, one eighth of 1600, rather than an
  // exact size.
  auto small = readImageData(jpeg, Size{64, 64});
  ASSERT_TRUE(full && small);
  EXPECT_EQ(full->size(), (Size{1600, 1200}));
  EXPECT_LE(small->size().width, 200);
  EXPECT_GE(small->size().width, 64);
}

TEST(ImageReaderTest, PNGsShrinkRowByRowToTheTarget) {
  // Red left third, blue the rest, a green last row.
  auto colors = [](int x, int y) -> std::uint32_t {
    if (y == 999) return 0x00ff00;
    return x < 1000 ? 0xff0000 : 0x0000ff;
  };
  // A 3000×1000 non-interlaced PNG built row by row from the colors lambda.
  const auto bytes = pngOfRows(3000, 1000, colors);
  const std::string_view view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  Size natural;
  // The target bounds both sides while keeping the aspect: the factor is 128/3000, so 1000 ×
  // 128/3000 ≈ 42.7 becomes 43 rows. natural receives the declared 3000×1000.
  auto small = readImageData(view, Size{128, 128}, &natural);
  ASSERT_TRUE(small);
  EXPECT_EQ(small->size(), (Size{128, 43}));
  EXPECT_EQ(natural, (Size{3000, 1000}));
  auto is = [](Color c, double r, double g, double b) {
    return std::abs(c.red - r) < 0.02 && std::abs(c.green - g) < 0.02 &&
           std::abs(c.blue - b) < 0.02 && c.alpha > 0.99;
  };
  // Output x = 10 maps back to about 234 in the source, inside the red third; x = 100 maps to
  // about 2344, in the blue part.
  EXPECT_TRUE(is(small->colorAt({10, 10}), 1, 0, 0));
  EXPECT_TRUE(is(small->colorAt({100, 10}), 0, 0, 1));
  // The last row gathers rows 977 to 999: one green in 23.
  EXPECT_TRUE(is(small->colorAt({100, 42.5}), 0, 1.0 / 23, 22.0 / 23));
  // Smaller than the target: its own size.
  auto same = readImageData(view, Size{4000, 4000});
  ASSERT_TRUE(same);
  EXPECT_EQ(same->size(), (Size{3000, 1000}));
  EXPECT_TRUE(is(same->colorAt({2999, 999}), 0, 1, 0));

  // Interlaced pictures are decoded whole, then shrunk, unless that is
  // more than the caller allows.
  const auto interlaced = pngOfRows(300, 100, colors, true);
  const std::string_view passes(reinterpret_cast<const char*>(interlaced.data()),
                                interlaced.size());
  auto shrunk = readImageData(passes, Size{30, 30});
  ASSERT_TRUE(shrunk);
  EXPECT_EQ(shrunk->size(), (Size{30, 10}));
  // The fourth argument caps pixels decoded at once. An interlaced 300×100 picture must be decoded
  // whole, so a cap of 29,999 refuses it and 30,000 admits it.
  EXPECT_FALSE(readImageData(passes, Size{30, 30}, nullptr, 300 * 100 - 1));
  EXPECT_TRUE(readImageData(passes, Size{30, 30}, nullptr, 300 * 100));

  // A caller's pixel limit holds for every picture, shrunk as read or not.
  for (const std::string_view bytes : {view, passes}) {
    // The fifth argument caps the picture's own pixel count and is applied both to the row-by-row
    // path and to the whole-decode path.
    const long long pixels = bytes == view ? 3000 * 1000 : 300 * 100;
    EXPECT_FALSE(readImageData(bytes, Size{30, 30}, nullptr, kMaxImagePixels, pixels - 1));
    EXPECT_TRUE(readImageData(bytes, Size{30, 30}, nullptr, kMaxImagePixels, pixels));
  }

  // Damaged or cut short: nothing, and our log says why.
  std::vector<std::string> logged;
  // The observer captures logged by reference, so it is removed before logged is read and before
  // it goes out of scope.
  const int token =
      addLogObserver([&](LogLevel, const std::string& line) { logged.push_back(line); });
  // Half of the file: decoding fails partway and exactly one line is logged.
  EXPECT_FALSE(readImageData(view.substr(0, view.size() / 2), Size{128, 128}));
  removeLogObserver(token);
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_TRUE(logged[0].starts_with("PNG data not read: ")) << logged[0];
  // The shrinking path also refuses a declared 10000×10000 size.
  EXPECT_FALSE(readImageData(std::string_view(pngDeclaring(10000, 10000)), Size{128, 128}));
}

TEST(PdfPageTest, FirstPageAtItsSize) {
  std::string pdf;
  // cairo writes the PDF through this callback into pdf. The page is 200×100 points with its left
  // 100-point square painted red.
  cairo_surface_t* surface = cairo_pdf_surface_create_for_stream(
      [](void* closure, const unsigned char* data, unsigned int length) {
        static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
        return CAIRO_STATUS_SUCCESS;
      },
      &pdf, 200, 100);
  cairo_t* cr = cairo_create(surface);
  cairo_set_source_rgb(cr, 1, 0, 0);
  cairo_rectangle(cr, 0, 0, 100, 100);
  cairo_fill(cr);
  cairo_show_page(cr);
  cairo_destroy(cr);
  // Destroying the surface finishes the document, so pdf is complete only after this call.
  cairo_surface_destroy(surface);
  auto page = firstPageOfPDFData(pdf);
  ASSERT_TRUE(page);
  EXPECT_EQ(page->size(), (Size{200, 100}));
  EXPECT_EQ(page->colorAt({50, 50}), (Color{1, 0, 0, 1}));
  EXPECT_EQ(page->colorAt({150, 50}), Color::white());
  // A header with no pages, text that is not a PDF, and a file cut to a third each give nothing.
  EXPECT_FALSE(firstPageOfPDFData("%PDF-1.4\ntrailer"));
  EXPECT_FALSE(firstPageOfPDFData("not a pdf"));
  EXPECT_FALSE(firstPageOfPDFData(pdf.substr(0, pdf.size() / 3)));
}

TEST(VideoReaderTest, FilesWithoutVideoGiveNothing) {
  EXPECT_FALSE(videoNaturalSize("/nonexistent/clip.mov"));
  EXPECT_FALSE(videoFrameAtTime("/nonexistent/clip.mov", 3, Size{128, 96}));
}

TEST(GraphicsContextTest, OperatorsAndShadows) {
  auto image = Image::make({20, 20});
  image->draw(
      [](GraphicsContext& context) {
        context.setColor(Color{0, 0, 1, 1});
        context.fillRect({{5, 5}, {10, 10}});
        context.save();
        // SourceAtop paints only where something is already drawn, so the red lands on the blue
        // square alone.
        context.setCompositingOperation(CompositingOperation::SourceAtop);
        context.setColor(Color{1, 0, 0, 1});
        context.fillRect({{0, 0}, {20, 20}});
        context.restore();
        // DestinationOver paints behind existing pixels, so the square stays red. The rect covers
        // y 0 to 10 in drawing coordinates, which colorAt reads from the top as the bottom half.
        context.setCompositingOperation(CompositingOperation::DestinationOver);
        context.setColor(Color{0, 1, 0, 1});
        context.fillRect({{0, 0}, {20, 10}});
      },
      false);
  EXPECT_EQ(image->colorAt({10, 10}), (Color{1, 0, 0, 1}));  // atop: only where drawn
  EXPECT_EQ(image->colorAt({2, 18}), (Color{0, 1, 0, 1}));   // behind, bottom half
  EXPECT_EQ(image->colorAt({2, 2}).alpha, 0);

  auto shadowed = Image::make({40, 40});
  shadowed->draw(
      [](GraphicsContext& context) {
        context.save();
        // Offset (0, -6) moves the shadow down in y-up coordinates: the bar spans y 20 to 30 and
        // its shadow 14 to 24.
        context.setShadow(Color{0, 0, 0, 1}, Size{0, -6}, 0);
        context.setColor(Color::white());
        context.fillRect({{10, 20}, {20, 10}});
        context.restore();
        context.setColor(Color::white());
        context.fillRect({{0, 0}, {4, 4}});  // after restore: no shadow
      },
      false);
  // y up: the shadow falls 6 points below the white bar.
  EXPECT_EQ(shadowed->colorAt({20, 40 - 17}), (Color{0, 0, 0, 1}));
  EXPECT_EQ(shadowed->colorAt({20, 40 - 25}), Color::white());
  EXPECT_EQ(shadowed->colorAt({6, 40 - 2}).alpha, 0);
  // Four words wrapped at 60 points must take more than twice the height of a single line.
  EXPECT_GT(GraphicsContext::sizeOfWrappedText("one two three four", Font::systemFontOfSize(20), 60)
                .height,
            GraphicsContext::sizeOfWrappedText("one", Font::systemFontOfSize(20), 60).height * 2);
}

TEST(RtfReaderTest, TextStylesAndEscapes) {
  struct Case {
    const char* rtf;
    std::optional<std::string> text;
  } cases[] = {
      {"{\\rtf1 Hello}", "Hello"},
      {"{\\rtf1\\ansi\\ansicpg1252 caf\\'e9\\par x}", "caf\xc3\xa9\nx"},
      {"{\\rtf1\\ansicpg1251 \\'c0}", "\xd0\x90"},
      {"{\\rtf1\\ansi caf\xe9}", "caf\xc3\xa9"},
      {"{\\rtf1 \\u8364?\\u-10179?\\u-8704? end}", "\xe2\x82\xac\xf0\x9f\x98\x80 end"},
      {"{\\rtf1{\\fonttbl{\\f0 Helvetica;}}{\\*\\unknown skipped}{\\colortbl;\\red255\\green0\\blue0;}text}",
       "text"},
      {"{\\rtf1 a\\{b\\}\\\\}", "a{b}\\"},
      {"{\\rtf1 unclosed", std::nullopt},
      {"plain text", std::nullopt},
      {"{\\rtf1 \\'zz}", std::nullopt},
      {"{\\rtf1 }}", ""}};
  for (const Case& c : cases) {
    auto text = readRTF(c.rtf);
    ASSERT_EQ(text.has_value(), c.text.has_value()) << c.rtf;
    if (text) EXPECT_EQ(text->string(), *c.text) << c.rtf;
  }
  auto styled = readRTF(
      "{\\rtf1{\\colortbl;\\red255\\green0\\blue0;}\\fs40 big {\\b\\i bi}{\\cf1 red}}");
  ASSERT_TRUE(styled);
  // \fs counts half-points, so fs40 is 20 points. Index 4 is the b of "bi" after "big ", and the
  // red run starts at 6, right after "big bi".
  EXPECT_DOUBLE_EQ(styled->fontAt(0)->pointSize(), 20);
  EXPECT_TRUE(styled->fontAt(4)->isBold());
  EXPECT_TRUE(styled->fontAt(4)->isItalic());
  bool red = false;
  for (const auto& run : styled->runs()) {
    if (run.foregroundColor == Color{1, 0, 0, 1} && run.start == 6) red = true;
  }
  EXPECT_TRUE(red);
  std::string deep = "{\\rtf1 ";
  // Two hundred opening braces with none closed must give nothing.
  for (int i = 0; i < 200; ++i) deep += "{";
  EXPECT_FALSE(readRTF(deep));
}

TEST(RtfReaderTest, UTF8Validation) {
  EXPECT_TRUE(isValidUTF8("plain é €"));
  EXPECT_FALSE(isValidUTF8("\xc3"));
  EXPECT_FALSE(isValidUTF8("\xc0\xaf"));       // overlong
  EXPECT_FALSE(isValidUTF8("\xed\xa0\x80"));   // surrogate
  EXPECT_FALSE(isValidUTF8("\xf4\x90\x80\x80"));  // beyond U+10FFFF
}

}  // namespace

}  // namespace image_reader_tests
