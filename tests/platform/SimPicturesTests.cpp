/*
 * Checks that home files declared with a `picture` in a desktop description are written in the
 * format their extension names and read back at the declared size and colour, and that malformed
 * picture entries are refused. It builds on the shared desktop fixture from the support header and
 * adds a raw binary read of home files. Raster formats are decoded and sampled, the PDF is checked
 * by its page size, and the archive by whether its stored image data decodes.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "platform/Image.h"
#include "platform/ImageReader.h"
#include "platform/KeyedArchive.h"
#include "platform/PdfPage.h"
#include "platform/sim/SimDesktop.h"
#include "support/SimDesktopTest.h"

namespace sim_pictures_tests {

using namespace platform;

namespace {

class SimPicturesTest : public SimDesktopTest {
 protected:
  // Binary mode keeps image bytes unchanged on the way in.
  std::string read(const std::string& relative) {
    std::ifstream in(home + "/" + relative, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  }
};

TEST_F(SimPicturesTest, HomeFilesCanBePicturesInTheirExtensionsFormat) {
  // `b.JPG` shows that the extension is matched whatever its case, and the colours show that hex
  // digits may be either case.
  ASSERT_TRUE(sim::loadDesktop(R"({"home": {"files": [
      {"path": "Pictures/a.png", "picture": {"size": [40, 30], "color": "#FF0000"}},
      {"path": "Pictures/b.JPG", "picture": {"size": [40, 30], "color": "#00ff00"}},
      {"path": "Pictures/c.tiff", "picture": {"size": [40, 30], "color": "#0000FF"}},
      {"path": "Pictures/d.bmp", "picture": {"size": [40, 30], "color": "#FF0000"}},
      {"path": "Pictures/e.ico", "picture": {"size": [32, 32], "color": "#FF0000"}},
      {"path": "Documents/f.pdf", "picture": {"size": [40, 30], "color": "#FF0000"}},
      {"path": "Documents/g.snagproj", "picture": {"size": [40, 30], "color": "#FF0000"}}]}})"));
  struct Case {
    const char* path;
    Size size;
    Color color;
  } cases[] = {{"Pictures/a.png", {40, 30}, {1, 0, 0, 1}}, {"Pictures/b.JPG", {40, 30}, {0, 1, 0, 1}},
               {"Pictures/c.tiff", {40, 30}, {0, 0, 1, 1}}, {"Pictures/d.bmp", {40, 30}, {1, 0, 0, 1}},
               {"Pictures/e.ico", {32, 32}, {1, 0, 0, 1}}};
  for (const Case& c : cases) {
    auto image = readImageData(read(c.path));
    ASSERT_TRUE(image) << c.path;
    EXPECT_EQ(image->size(), c.size) << c.path;
    // Samples an inside pixel; the 0.02 tolerance allows for lossy JPEG compression.
    const Color found = image->colorAt({10, 10});
    EXPECT_NEAR(found.red, c.color.red, 0.02) << c.path;
    EXPECT_NEAR(found.green, c.color.green, 0.02) << c.path;
    EXPECT_NEAR(found.blue, c.color.blue, 0.02) << c.path;
  }
  auto page = firstPageOfPDFData(read("Documents/f.pdf"));
  ASSERT_TRUE(page);
  EXPECT_EQ(page->size(), (Size{40, 30}));
  // This file is a keyed archive whose top dictionary stores the picture's image data under
  // `imageRepData`; the test only checks that this data decodes.
  const std::string archive = read("Documents/g.snagproj");
  auto top = unarchiveObjectWithData(archive.data(), archive.size(), {});
  ASSERT_TRUE(top);
  const PlistData* data = top->dictionary()->at("imageRepData").data();
  ASSERT_TRUE(data);
  EXPECT_TRUE(readImageData(std::string_view(reinterpret_cast<const char*>(data->data()), data->size())));
}

TEST_F(SimPicturesTest, BadPicturesAreErrors) {
  // Each case must be refused with a message naming `home.files[0]`: an unsupported extension, a
  // colour that is not hex, a zero or oversized size, an icon too large, and `contents` given
  // together with `picture`.
  const char* cases[] = {
      R"({"home": {"files": [{"path": "a.svg", "picture": {}}]}})",
      R"({"home": {"files": [{"path": "a.png", "picture": {"color": "red"}}]}})",
      R"({"home": {"files": [{"path": "a.png", "picture": {"size": [0, 10]}}]}})",
      R"({"home": {"files": [{"path": "a.png", "picture": {"size": [100000, 10]}}]}})",
      R"({"home": {"files": [{"path": "a.ico", "picture": {"size": [300, 300]}}]}})",
      R"({"home": {"files": [{"path": "a.png", "contents": "x", "picture": {}}]}})"};
  for (const char* json : cases) {
    auto result = sim::loadDesktop(json, "test.json");
    EXPECT_FALSE(result) << json;
    if (!result) {
      EXPECT_NE(result.error().description.find("home.files[0]"), std::string::npos);
    }
  }
}

}  // namespace

}  // namespace sim_pictures_tests
