// The extension lists and the capture-file class names, written out here
// rather than read back from the code.
#include <gtest/gtest.h>

#include <fstream>

#include "common/Utilities/FileTypes.h"
#include "platform/GraphicsContext.h"
#include "platform/KeyedArchive.h"
#include "support/TestEnvironment.h"

namespace file_type_lists_tests {

using platform::PlistData;
using platform::PlistDictionary;
using platform::PlistValue;

namespace {

class FileTypeListsTest : public QuorvantTest {};

TEST_F(FileTypeListsTest, EveryListedExtensionInBothCases) {
  using F = FileManagerUtilities;
  struct Case {
    const char* extension;
    bool (*test)(const std::string&);
  } cases[] = {
      {"txt", F::fileAtPathIsTextFile},
      {"rtf", F::fileAtPathIsTextFile},
      {"rtfd", F::fileAtPathIsTextFile},
      {"h", F::fileAtPathIsTextFile},
      {"m", F::fileAtPathIsTextFile},
      {"mm", F::fileAtPathIsTextFile},
      {"c", F::fileAtPathIsTextFile},
      {"pdf", F::fileAtPathIsPDFFile},
      {"savedSearch", F::fileAtPathIsSavedSearch},
      {"scpt", F::fileAtPathIsAppleScriptFile},
      {"snagproj", F::fileAtPathIsSnagItScreenShot},
      {"mp4", F::fileAtPathIsVideoFile},
      {"mov", F::fileAtPathIsVideoFile},
      {"jpg", F::fileAtPathIsImageFile},
      {"png", F::fileAtPathIsImageFile},
      {"tif", F::fileAtPathIsImageFile},
      {"tiff", F::fileAtPathIsImageFile},
      {"bmp", F::fileAtPathIsImageFile},
      {"gif", F::fileAtPathIsImageFile},
      {"jpe", F::fileAtPathIsImageFile},
      {"ico", F::fileAtPathIsImageFile},
      {"icns", F::fileAtPathIsImageFile},
      {"jpeg", F::fileAtPathIsImageFile},
  };
  bool (*all[])(const std::string&) = {
      F::fileAtPathIsTextFile,        F::fileAtPathIsPDFFile,          F::fileAtPathIsSavedSearch,
      F::fileAtPathIsAppleScriptFile, F::fileAtPathIsSnagItScreenShot, F::fileAtPathIsVideoFile,
      F::fileAtPathIsImageFile};
  for (const Case& c : cases) {
    std::string upper = c.extension;
    for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    for (const std::string& extension : {std::string(c.extension), upper}) {
      const std::string path = "/some/folder/file." + extension;
      for (auto test : all) EXPECT_EQ(test(path), test == c.test) << path;
    }
  }
  // Near misses are nothing.
  for (const char* path : {"/x/a.cc", "/x/a.jp", "/x/a.gifs", "/x/a.hh", "/x/a.mpg", "/x/a."}) {
    for (auto test : all) EXPECT_FALSE(test(path)) << path;
  }
  for (const char* extension : {"h", "m", "c", "mm", "txt"}) {
    EXPECT_EQ(F::fileTypeDescriptorForPathExtension(extension), "public.utf8-plain-text")
        << extension;
  }
  EXPECT_EQ(F::fileTypeDescriptorForPathExtension("JPG"), "public.jpeg");
  EXPECT_EQ(F::fileTypeDescriptorForPathExtension("gif"), "unknown");
}

TEST_F(FileTypeListsTest, CaptureFilesAcceptExactlyTheFifteenClassNames) {
  const char* const names[] = {"RegularPolygonGraphic",
                               "CalloutGraphic",
                               "ImageGraphic",
                               "ArrowGraphic",
                               "LineGraphic",
                               "SelectionGraphic",
                               "BrushGraphic",
                               "FillGraphic",
                               "EraserGraphic",
                               "EffectRenderer",
                               "HighlightGraphic",
                               "FilterGraphic",
                               "StepGraphic",
                               "PerspectiveReflectionProxy",
                               "CropGraphic"};
  auto image = platform::Image::make({2, 2});
  image->draw([](platform::GraphicsContext& context) {
    context.setColor(platform::Color{0, 1, 0, 1});
    context.fillRect({{0, 0}, {2, 2}});
  });
  const std::string png = *image->pngData();
  auto fileNaming = [&](const std::string& className) {
    const PlistValue root(PlistDictionary{
        {"imageRepData", PlistValue(PlistData(png.begin(), png.end()))},
        {"graphic", PlistValue(PlistDictionary{{"$class", PlistValue(className)}})}});
    const PlistData archive = *platform::archivedDataWithRootObject(root);
    const std::string path = home + "/capture.snagproj";
    std::ofstream(path, std::ios::binary) << std::string(archive.begin(), archive.end());
    return path;
  };
  for (const char* name : names) {
    EXPECT_TRUE(FileManagerUtilities::imageContentsOfFileAtPath(fileNaming(name))) << name;
  }
  // Names are matched exactly.
  for (const char* name : {"arrowGraphic", "Graphic", "ArrowGraphics", "NSObject"}) {
    EXPECT_FALSE(FileManagerUtilities::imageContentsOfFileAtPath(fileNaming(name))) << name;
  }
}

}  // namespace

}  // namespace file_type_lists_tests
