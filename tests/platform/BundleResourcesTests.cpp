// The bundle's PNG images: listed in name order, and each kept as a real PNG
// file in resources/ (drawn from the same drawing) that anyone can open.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>

#include "platform/Bundle.h"
#include "platform/Image.h"

namespace bundle_resources_tests {

namespace {

TEST(BundleResources, PNGImagesAreListedInOrderAndKeptAsFiles) {
  const auto names = platform::Bundle::main().imageNamesOfType("png");
  std::vector<std::string> badges;
  for (const auto& name : names)
    if (name.rfind("Badge", 0) == 0) badges.push_back(name);
  ASSERT_EQ(badges.size(), 12u);
  EXPECT_EQ(badges.front(), "BadgeBlack.png");
  EXPECT_EQ(badges.back(), "BadgeZNone.png");
  EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
  // Names without the type, such as "BadgeZNone", are not of the type.
  EXPECT_EQ(std::count(names.begin(), names.end(), "QuorvantLogo.png"), 1);
  EXPECT_EQ(std::count(names.begin(), names.end(), "BadgeZNone"), 0);
  EXPECT_TRUE(platform::Bundle::main().imageNamesOfType("tiff").empty());

  const std::string folder = std::string(QUORVANT_SOURCE_DIR) + "/resources";
  std::set<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    if (entry.path().extension() == ".png") files.insert(entry.path().filename().string());
  EXPECT_EQ(files, std::set<std::string>(names.begin(), names.end()));
  for (const auto& name : names) {
    auto file = platform::Image::readPNG(folder + "/" + name);
    ASSERT_TRUE(file.ok()) << name;
    EXPECT_EQ((*file)->size(), platform::Bundle::main().imageNamed(name)->size()) << name;
  }
}

}  // namespace

// The arrows point where their names say: the title's arrow down (its
// widest row on top), the tip's arrow right (its widest column on the left).
TEST(BundleResources, TheArrowsPointTheWayTheirNamesSay) {
  auto down = platform::Bundle::main().imageNamed("DownArrow");
  ASSERT_TRUE(down);
  const auto ds = down->size();
  EXPECT_GT(down->colorAt({ds.width * 0.1, 0.5}).alpha, 0.5);
  EXPECT_LT(down->colorAt({ds.width * 0.1, ds.height - 0.5}).alpha, 0.1);
  auto right = platform::Bundle::main().imageNamed("RightArrow");
  ASSERT_TRUE(right);
  const auto rs = right->size();
  EXPECT_GT(right->colorAt({rs.width * 0.3, rs.height * 0.3}).alpha, 0.5);
  EXPECT_LT(right->colorAt({rs.width * 0.85, rs.height * 0.3}).alpha, 0.1);
}

}  // namespace bundle_resources_tests
