#include "common/Utilities/FileTypes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/GraphicsContext.h"
#include "platform/KeyedArchive.h"
#include "platform/Log.h"
#include "support/TestEnvironment.h"

namespace file_types_tests {

using platform::PlistData;
using platform::PlistDictionary;
using platform::PlistValue;

namespace {

class FileTypesTest : public QuorvantTest {
 protected:
  std::string write(const std::string& name, const std::string& bytes) {
    const std::string path = home + "/" + name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  static PlistData pngData() {
    auto image = platform::Image::make({3, 2});
    image->draw([](platform::GraphicsContext& context) {
      context.setColor(platform::Color{1, 0, 0, 1});
      context.fillRect({{0, 0}, {3, 2}});
    });
    const std::string bytes = *image->pngData();
    return PlistData(bytes.begin(), bytes.end());
  }
  std::string captureFile(const std::string& name, const PlistValue& root) {
    const PlistData archive = *platform::archivedDataWithRootObject(root);
    return write(name, std::string(archive.begin(), archive.end()));
  }
  int logLinesDuring(const std::function<void()>& work) {
    int lines = 0;
    const int token = platform::addLogObserver([&](platform::LogLevel, const std::string& line) {
      if (line.rfind("Snagit Exception: ", 0) == 0) ++lines;
    });
    work();
    platform::removeLogObserver(token);
    return lines;
  }
};

TEST_F(FileTypesTest, ExtensionTests) {
  using F = FileManagerUtilities;
  struct Case {
    const char* path;
    bool text, pdf, search, script, capture, video, image;
  } cases[] = {
      {"/a/b/photo.JPG", 0, 0, 0, 0, 0, 0, 1},  {"/a/READ.ME.TXT", 1, 0, 0, 0, 0, 0, 0},
      {"/a/archive.tar.gz", 0, 0, 0, 0, 0, 0, 0}, {"/a/noextension", 0, 0, 0, 0, 0, 0, 0},
      {"/a.png/file", 0, 0, 0, 0, 0, 0, 0},       {"/x/doc.Pdf", 0, 1, 0, 0, 0, 0, 0},
      {"/x/Recent.savedsearch", 0, 0, 1, 0, 0, 0, 0}, {"/x/s.scpt", 0, 0, 0, 1, 0, 0, 0},
      {"/x/c.SnagProj", 0, 0, 0, 0, 1, 0, 0},     {"/x/m.MOV", 0, 0, 0, 0, 0, 1, 0},
      {"/x/m.mp4", 0, 0, 0, 0, 0, 1, 0},          {"/x/i.icns", 0, 0, 0, 0, 0, 0, 1},
      {"/x/notes.rtfd/", 1, 0, 0, 0, 0, 0, 0},    {"/x/main.mm", 1, 0, 0, 0, 0, 0, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(F::fileAtPathIsTextFile(c.path), c.text) << c.path;
    EXPECT_EQ(F::fileAtPathIsPDFFile(c.path), c.pdf) << c.path;
    EXPECT_EQ(F::fileAtPathIsSavedSearch(c.path), c.search) << c.path;
    EXPECT_EQ(F::fileAtPathIsAppleScriptFile(c.path), c.script) << c.path;
    EXPECT_EQ(F::fileAtPathIsSnagItScreenShot(c.path), c.capture) << c.path;
    EXPECT_EQ(F::fileAtPathIsVideoFile(c.path), c.video) << c.path;
    EXPECT_EQ(F::fileAtPathIsImageFile(c.path), c.image) << c.path;
  }
}

TEST_F(FileTypesTest, Descriptors) {
  struct Case {
    const char* path;
    const char* descriptor;
  } cases[] = {{"a.RTF", "public.rtf"},         {"a.rtfd", "com.apple.flat-rtfd"},
               {"a.h", "public.utf8-plain-text"}, {"a.TIFF", "public.tiff"},
               {"a.tif", "unknown"},            {"a.png", "public.png"},
               {"a.jpeg", "public.jpeg"},       {"a.pdf", "com.adobe.pdf"},
               {"noextension", "unknown"}};
  for (const Case& c : cases) {
    EXPECT_EQ(FileManagerUtilities::fileTypeDescriptorForFileAtPath(c.path), c.descriptor) << c.path;
  }
}

TEST_F(FileTypesTest, CaptureFilesByWhatTheyHold) {
  const PlistData png = pngData();
  const PlistValue arrow(PlistDictionary{{"$class", PlistValue("ArrowGraphic")},
                                         {"points", PlistValue(std::int64_t{3})}});
  struct Case {
    const char* name;
    PlistDictionary top;
    bool image;
  } cases[] = {
      {"rep.snagproj", {{"imageRepData", PlistValue(png)}, {"graphic", arrow}}, true},
      {"preview.snagproj", {{"previewImageData", PlistValue(png)}}, true},
      {"wrongtype.snagproj",
       {{"imageRepData", PlistValue("not data")}, {"previewImageData", PlistValue(png)}},
       true},
      {"empty.snagproj", {{"other", PlistValue(png)}}, false},
      {"unknownclass.snagproj",
       {{"imageRepData", PlistValue(png)},
        {"graphic", PlistValue(PlistDictionary{{"$class", PlistValue("SomethingElse")}})}},
       false},
      {"notanimage.snagproj", {{"imageRepData", PlistValue(PlistData{'<', 's', 'v', 'g'})}}, false}};
  for (const Case& c : cases) {
    const std::string path = captureFile(c.name, PlistValue(c.top));
    std::shared_ptr<platform::Image> image;
    const int lines =
        logLinesDuring([&] { image = FileManagerUtilities::imageContentsOfFileAtPath(path); });
    EXPECT_EQ(image != nullptr, c.image) << c.name;
    EXPECT_EQ(lines, c.image ? 0 : 1) << c.name;
    if (image) EXPECT_EQ(image->size(), (platform::Size{3, 2})) << c.name;
  }
  // Every one of the fifteen names is accepted.
  for (const std::string& name : captureFileArchiveClasses()) {
    const std::string path = captureFile(
        "class.snagproj",
        PlistValue(PlistDictionary{{"imageRepData", PlistValue(png)},
                                   {"g", PlistValue(PlistDictionary{{"$class", PlistValue(name)}})}}));
    EXPECT_TRUE(FileManagerUtilities::imageContentsOfFileAtPath(path)) << name;
  }
  EXPECT_EQ(captureFileArchiveClasses().size(), 15u);
  // A top object of a class, garbage and a missing file give none.
  const PlistValue classTop(PlistDictionary{{"$class", PlistValue("ArrowGraphic")},
                                            {"imageRepData", PlistValue(png)}});
  EXPECT_FALSE(FileManagerUtilities::imageContentsOfFileAtPath(captureFile("top.snagproj", classTop)));
  EXPECT_FALSE(FileManagerUtilities::imageContentsOfFileAtPath(write("junk.snagproj", "junk")));
  EXPECT_EQ(logLinesDuring([&] {
              FileManagerUtilities::imageContentsOfFileAtPath(home + "/missing.snagproj");
            }),
            1);
}

TEST_F(FileTypesTest, ImageContentsFollowTheExtension) {
  const PlistData png = pngData();
  const std::string bytes(png.begin(), png.end());
  EXPECT_TRUE(FileManagerUtilities::imageContentsOfFileAtPath(write("a.png", bytes)));
  EXPECT_FALSE(FileManagerUtilities::imageContentsOfFileAtPath(write("a.mov", bytes)));
  EXPECT_FALSE(FileManagerUtilities::imageContentsOfFileAtPath(write("a.dat", bytes)));
  EXPECT_FALSE(FileManagerUtilities::imageContentsOfFileAtPath(
      write("b.png", "<svg xmlns='http://www.w3.org/2000/svg' width='10' height='10'/>")));
}

TEST_F(FileTypesTest, TextContents) {
  auto text = [](const std::string& path) {
    return FileManagerUtilities::textContentsOfFileAtPath(path);
  };
  auto plain = text(write("a.txt", "héllo"));
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->string(), "héllo");
  EXPECT_TRUE(plain->runs().empty());
  EXPECT_FALSE(text(write("bad.txt", "\xff\xfe")));
  EXPECT_FALSE(text(home + "/missing.txt"));
  EXPECT_FALSE(text(write("a.png", "text")));
  auto rich = text(write("a.rtf", "{\\rtf1\\ansi {\\b bold}\\par plain}"));
  ASSERT_TRUE(rich);
  EXPECT_EQ(rich->string(), "bold\nplain");
  EXPECT_TRUE(rich->fontAt(0)->isBold());
  std::filesystem::create_directories(home + "/pkg.rtfd");
  write("pkg.rtfd/TXT.rtf", "{\\rtf1 {\\i styled}}");
  auto package = text(home + "/pkg.rtfd");
  ASSERT_TRUE(package);
  EXPECT_EQ(package->string(), "styled");
  EXPECT_FALSE(text(home + "/none.rtfd"));
  // Too large to be read.
  const std::string big = write("big.txt", "");
  std::filesystem::resize_file(big, kMaxTextFileBytes + 1);
  EXPECT_FALSE(text(big));
}

}  // namespace

}  // namespace file_types_tests
