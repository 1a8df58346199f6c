// The item chooser's modal session plays the script as an alert's does: key
// taps, pointer moves and clicks of the lines that follow reach the chooser,
// and waits pass inside it.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "../application/AppFixture.h"
#include "DriverTestSupport.h"
#include "Item/Item.h"
#include "ItemChooserWindowController/ItemChooserWindowController.h"
#include "driver/Driver.h"
#include "driver/ScriptPoints.h"
#include "platform/KeyCodes.h"
#include "platform/sim/SimScreens.h"

namespace item_chooser_script_tests {

namespace {

class ItemChooserScriptTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    launch();
    advance(7);
    driver = std::make_unique<driver::Driver>(delegate, driver::DriverOptions{}, out, err);
    for (const char* name : {"Selection", "Window", "Screen"})
      items.push_back(Item::itemWithFrame(platform::Rect(), nullptr, std::string(name)));
  }
  void TearDown() override {
    platform::RunLoop::main().setIdleHandler(nullptr);
    driver.reset();
    items.clear();
    AppTest::TearDown();
  }
  // Where the chooser will show a point of its background (y down), in the
  // script's coordinates (origin at the top left of the screen).
  std::string at(double x, double y) const {
    // A chooser of the same size lies where the real one will.
    std::vector<std::shared_ptr<Item>> same;
    for (std::size_t i = 0; i < items.size(); ++i)
      same.push_back(Item::itemWithFrame(platform::Rect(), nullptr, std::string("same")));
    auto probe = ItemChooserWindowController::initWithTitle("Capture", same, platform::Size{96, 96},
                                                            nullptr);
    const platform::Rect frame = probe->window()->frame();
    const platform::Point global{frame.minX() + x, frame.minY() + (144 - y)};
    const platform::Point p = platform::sim::SimScreens::shared().topLeftPointFromGlobal(global);
    std::ostringstream text;
    text << std::lround(p.x) << " " << std::lround(p.y);
    return text.str();
  }
  // Presents the chooser while the script plays; the chosen item's name.
  std::string present(const std::string& script, int& status) {
    auto parsed = driver::parseDesktopScript(script, "chooser.script");
    EXPECT_TRUE(parsed.ok());
    if (!parsed.ok()) return "(bad script)";
    commands = *parsed;
    driver->begin(commands);
    std::string name = "(not called)";
    quorvant->presentItemChooserWithTitle("Capture", items, platform::Size{96, 96},
                                          [&](const std::shared_ptr<Item>& item) {
                                            name = item ? item->name().value_or("") : "(none)";
                                          });
    status = driver->finish();
    return name;
  }

  std::ostringstream out, err;
  std::unique_ptr<driver::Driver> driver;
  std::vector<std::shared_ptr<Item>> items;
  std::vector<driver::ScriptCommand> commands;
};

TEST_F(ItemChooserScriptTest, KeyLinesMoveAndChooseInsideTheSession) {
  int status = -1;
  EXPECT_EQ(present("tap right\ntap right\nwait 2\nkey down shift\ntap tab\nkey up shift\n"
                    "tap return\n",
                    status),
            "Selection");
  EXPECT_EQ(status, 0) << err.str();
  EXPECT_DOUBLE_EQ(now(), 7 + 2);
}

TEST_F(ItemChooserScriptTest, PointerLinesSelectAndClickInsideTheSession) {
  int status = -1;
  EXPECT_EQ(present("move " + at(250, 60) + "\nwait 0.5\nclick " + at(250, 60) + "\n", status),
            "Screen");
  EXPECT_EQ(status, 0) << err.str();
}

TEST_F(ItemChooserScriptTest, ChooserItemsStandForPoints) {
  int status = -1;
  EXPECT_EQ(present("move chooser item 3\nexpect chooser selected \"Screen\"\n"
                    "move chooser item 2\nclick chooser item 2\n",
                    status),
            "Window");
  EXPECT_EQ(status, 0) << err.str();
}

TEST_F(ItemChooserScriptTest, AChooserItemThatIsNotThereIsNamedWithWhatIsMissing) {
  auto missing = [this](const char* words) {
    std::string why;
    const auto c = scriptLine(std::string("click ") + words);
    EXPECT_FALSE(driver::resolveScriptPoint(*driver, c.words, 1, &why));
    return why;
  };
  EXPECT_EQ(missing("chooser item 1"), "chooser item 1: no chooser is shown");
  std::string inside;
  play({[&] { inside = missing("chooser item 4"); }, [] { key(platform::kVK_Escape); }});
  quorvant->presentItemChooserWithTitle("Capture", items, platform::Size{96, 96},
                                        [](const std::shared_ptr<Item>&) {});
  EXPECT_EQ(inside, "chooser item 4: the chooser has 3 items");
  // Not a point at all without a number from 1.
  EXPECT_FALSE(driver::parseDesktopScript("click chooser item 0", "t").ok());
}

TEST_F(ItemChooserScriptTest, EscapeCancels) {
  int status = -1;
  EXPECT_EQ(present("tap right\ntap escape\n", status), "(none)");
  EXPECT_EQ(status, 0) << err.str();
}

}  // namespace

}  // namespace item_chooser_script_tests
