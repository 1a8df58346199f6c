// The script's forms for screen shots: the item chooser of Ask Me, and
// pictures in the home folder by their size.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "../application/AppFixture.h"
#include "DriverTestSupport.h"
#include "Item/Custom/ScreenShotItem.h"
#include "driver/Driver.h"
#include "platform/Image.h"
#include "platform/ScreenCapture.h"

namespace screen_shot_script_tests {

namespace {

class ScreenShotScriptTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    launch();
    advance(7);
    driver = std::make_unique<driver::Driver>(delegate, driver::DriverOptions{}, out, err);
  }
  void TearDown() override {
    platform::RunLoop::main().setIdleHandler(nullptr);
    driver.reset();
    AppTest::TearDown();
  }
  // Whether each line held (true) or failed (false), in order.
  std::vector<bool> play(std::initializer_list<const char*> script) {
    std::vector<bool> held;
    for (const char* line : script) held.push_back(driver->execute(scriptLine(line)));
    return held;
  }

  std::ostringstream out, err;
  std::unique_ptr<driver::Driver> driver;
};

TEST_F(ScreenShotScriptTest, TheChooserIsSeenByTitleItemsAndSelection) {
  auto shot = ScreenShotItem::itemWithFrame(platform::Rect(0, 0, 64, 64));
  const std::vector<std::string> lines = {
      "expect chooser \"Screen Shot Method\"",
      "expect chooser items \"Selection\" \"Selection After Delay\" \"Selected Window\" "
      "\"Selected Window After Delay\" \"Front Window\" \"Screen\" \"Screen After Delay\" "
      "\"Cancel\"",
      "expect chooser \"Capture\"",
      "expect chooser items \"Selection\"",
      "expect chooser selected \"Selection\"",
      "expect chooser selected \"Screen\"",
      "expect chooser selected none",
      "tap escape",
  };
  // One line a turn of the chooser's session, as the script player hands them.
  std::vector<bool> held;
  std::vector<std::function<void()>> acts;
  for (const auto& line : lines)
    acts.push_back([this, &held, line] { held.push_back(driver->execute(scriptLine(line))); });
  AppTest::play(acts);
  shot->askUserForScreenShotMethod();
  // Nothing is selected until a key or the pointer picks an item.
  EXPECT_EQ(held, (std::vector<bool>{true, true, false, false, false, false, true, true}));
  // Once it has ended there is no chooser to see.
  EXPECT_EQ(play({"expect chooser \"Screen Shot Method\""}), std::vector<bool>{false});
}

TEST_F(ScreenShotScriptTest, AFileIsSeenAsAPictureOfItsSize) {
  std::filesystem::create_directories(home + "/Pictures");
  auto picture = platform::Image::make(platform::Size{30, 20});
  ASSERT_TRUE(platform::writeImageFile(*picture, platform::CaptureFormat::PDF,
                                       home + "/Pictures/a.pdf"));
  ASSERT_TRUE(platform::writeImageFile(*picture, platform::CaptureFormat::BMP,
                                       home + "/Pictures/a.bmp"));
  std::ofstream(home + "/Pictures/a.txt") << "no picture";
  EXPECT_EQ(play({"expect file \"Pictures/a.pdf\" image 30 20",
                  "expect file \"Pictures/a.bmp\" image 30 20",
                  "expect file \"Pictures/a.bmp\" image 20 30",
                  "expect file \"Pictures/a.txt\" image 30 20",
                  "expect file \"Pictures/none.png\" image 30 20"}),
            (std::vector<bool>{true, true, false, false, false}));
}

}  // namespace

}  // namespace screen_shot_script_tests
