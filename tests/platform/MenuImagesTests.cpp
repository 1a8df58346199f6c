/*
 * Loads each named menu picture from the main bundle. Each one must be mostly opaque at its
 * centre, scale to a 22 by 22 image that is 22 pixels across, and differ pixel for pixel from
 * every picture loaded before it in the list. Comparing against all earlier pictures catches two
 * names that resolve to the same artwork.
 */
#include <gtest/gtest.h>

#include "platform/Bundle.h"
#include "platform/Image.h"

namespace menu_images_tests {

using platform::Bundle;

TEST(MenuImagesTest, EachMenuPictureIsDrawnAndScalesToMenuSize) {
  const std::vector<std::string> names = {"FileIcon",           "Folder",
                                          "ApplicationIcon",    "SystemPreferencesIcon",
                                          "SavedSearchFolder",  "AutoType",
                                          "Selection",          "MetaFolder",
                                          "ClipboardIconEmpty", "DisplayConfigurationIcon",
                                          "DisplayConfigurationCheckMark"};
  std::vector<std::shared_ptr<platform::Image>> images;
  for (const auto& name : names) {
    SCOPED_TRACE(name);
    auto image = Bundle::main().imageNamed(name);
    ASSERT_TRUE(image);
    // Something is drawn in the middle of the picture.
    EXPECT_GT(image->colorAt({image->size().width / 2, image->size().height / 2}).alpha, 0.5);
    auto small = image->scaledToSize({22, 22});
    ASSERT_TRUE(small);
    EXPECT_EQ(small->size(), (platform::Size{22, 22}));
    EXPECT_EQ(small->pixelsWide(), 22);
    for (std::size_t other = 0; other < images.size(); ++other)
      EXPECT_FALSE(image->hasSamePixelsAs(*images[other])) << names[other];
    images.push_back(image);
  }
}

}  // namespace menu_images_tests
