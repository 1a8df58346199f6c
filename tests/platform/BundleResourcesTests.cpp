// The bundle's PNG images: listed in name order, and each kept as a real PNG
// file in resources/ (drawn from the same drawing) that anyone can open.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>

#include "platform/Bundle.h"
#include "platform/Image.h"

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
