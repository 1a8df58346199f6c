// Files dropped with the pointer on an application item of the shown panel,
// as the platform runs the drop: the item's own view takes them and they
// open with its application, in the running applications row and in a
// custom row alike; the row under the item hears nothing.
#include <gtest/gtest.h>

#include <fstream>

#include "HostView/HostView.h"
#include "Item/Applications/ApplicationItem.h"
#include "Item/ItemView.h"
#include "Providers/ActiveApplicationsProvider.h"
#include "Providers/CustomProvider.h"
#include "TabRow/TabRow.h"
#include "application/AppFixture.h"
#include "platform/Window.h"
#include "platform/sim/SimDragging.h"
#include "platform/sim/SimEvents.h"

namespace application_item_drop_tests {

namespace {

using platform::Point;

class ApplicationItemDropTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    for (auto [id, name] : {std::pair{"com.example.a", "Alpha"}, {"com.example.b", "Beta"}}) {
      installApplication(id, name);
      (void)platform::sim::SimWorkspace::shared().launch(id);
    }
    launch();
    advance(3);
  }

  void show() {
    delegate->activateApplicationWithActivationMethod(kActivationMethodPresent);
    advance(1);
  }
  static std::shared_ptr<Item> itemNamed(const std::shared_ptr<TabRow>& row,
                                         const std::string& name) {
    for (const auto& item : row->items())
      if (item->name() == name) return item;
    return nullptr;
  }
  static Point middleOf(const std::shared_ptr<TabRow>& row, const std::shared_ptr<Item>& item) {
    const auto f = item->view()->frame();
    return row->window()->convertPointToScreen(row->convertPointToWindow({f.midX(), f.midY()}));
  }
};

TEST_F(ApplicationItemDropTest, FilesDroppedOnAnApplicationItemOpenWithItsApplication) {
  auto view = delegate->hostView();
  // The first two rows show ours, whatever rows the start made.
  auto custom = CustomProvider::make();
  custom->addCustomItem(ApplicationItem::itemWithFrame({0, 0, 32, 32}, "com.example.b", "Beta",
                                                       "/Applications/Beta.app"));
  const std::shared_ptr<TabRowProvider> providers[] = {ActiveApplicationsProvider::make(), custom};
  for (std::size_t i = 0; i < 2; ++i) {
    if (i < view->tabRows().size())
      view->tabRows()[i]->setProvider(providers[i]);
    else
      view->createTabRowAtIndex(i, providers[i], false);
  }
  view->arrangeTabRowsWithAnimate(false);
  auto running = view->tabRows().at(0), customRow = view->tabRows().at(1);

  struct Case {
    std::shared_ptr<TabRow> row;
    std::string application;
  } cases[] = {{running, "Alpha"}, {customRow, "Beta"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.application);
    show();
    auto item = itemNamed(c.row, c.application);
    ASSERT_TRUE(item);
    const auto customItems = custom->customItems().size();
    const std::string file = home + "/for " + c.application + ".txt";
    std::ofstream(file) << "x";
    platform::sim::SimEvents::shared().clear();
    auto outcome = platform::sim::dropFromOutside(platform::sim::OutsideDropKind::Files, {file},
                                                  middleOf(c.row, item));
    EXPECT_TRUE(outcome.taken);
    advance(0.2);
    EXPECT_EQ(platform::sim::SimEvents::shared().textsOfKind("open"),
              std::vector<std::string>{file + " with " + c.application});
    // The row under the item made nothing of the file.
    EXPECT_EQ(custom->customItems().size(), customItems);
  }
}

}  // namespace

}  // namespace application_item_drop_tests
