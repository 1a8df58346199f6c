#include <gtest/gtest.h>

#include "HostView/HostView.h"
#include "TabRow/TabRow.h"
#include "application/AppFixture.h"
#include "common/Settings.h"
#include "platform/DistributedNotificationCenter.h"
#include "platform/UserDefaults.h"
#include "platform/Window.h"
#include "platform/testing/TestControls.h"
#include "support/OtherProcess.h"

namespace start_up_tests {

using namespace platform;

namespace {
testing_support::OtherProcessRoleRegistration paneRole("pane saves and tells", [] {
  Settings other;
  other.load();
  other.setBackdropBlurPercent(30);
  other.save();
  return DistributedNotificationCenter::defaultCenter()
                 .post(kSettingsChangedNotification, kPreferencePaneObject)
                 .ok()
             ? 0
             : 1;
});
}  // namespace

TEST_F(AppTest, ActivationIsRefusedUntilTwoAndAQuarterSecondsAfterStartUp) {
  launch();
  advance(2.0);
  delegate->activateApplicationWithActivationMethod(kActivationMethodPresent);
  EXPECT_EQ(delegate->state(), 0);
  EXPECT_FALSE(delegate->window()->isVisible());
  advance(0.5);
  delegate->activateApplicationWithActivationMethod(kActivationMethodPresent);
  EXPECT_EQ(delegate->state(), 1);
  EXPECT_TRUE(delegate->window()->isVisible());
  EXPECT_TRUE(delegate->contentViewIsVisible());
}

TEST_F(AppTest, RunningNoticeShowsForTwoSecondsThenFades) {
  launch();
  std::string running = "Quorvant " + quorvant->versionString() + " is Running";
  advance(0);
  EXPECT_EQ(notices(), std::vector<std::string>{running});
  advance(1.9);
  EXPECT_EQ(notices(), std::vector<std::string>{running});
  advance(1.2);  // faded at 2 s, gone at 3 s, when the first launch's hint appears
  EXPECT_EQ(notices(), std::vector<std::string>{"Press Option-Tab (Keep Option Pressed)"});
}

TEST_F(AppTest, FirstLaunchAddsTheOptionTabHintAndASecondLaunchDoesNot) {
  launch();
  advance(3.0);
  EXPECT_EQ(notices(), std::vector<std::string>{"Press Option-Tab (Keep Option Pressed)"});
  EXPECT_TRUE(UserDefaults::standard().objectForKey(kInitialApplicationLaunchKey).has_value());
  quitApplication(delegate);
  advance(10);

  launch();
  advance(3.5);
  EXPECT_TRUE(notices().empty());
}

TEST_F(AppTest, FiveSettingsChangesATenthApartCauseOneReload) {
  launch();
  advance(3);
  // The pane writes a new panel width, then tells us five times.
  Settings other;
  other.load();
  other.setMaxHostViewWidthPercent(50);
  other.save();
  auto hostFrameBefore = delegate->hostView()->frame();
  for (int i = 0; i < 5; ++i) {
    delegate->settingsChangedInPreferencePane();
    advance(0.1);
  }
  EXPECT_EQ(quorvant->settings()->maxHostViewWidthPercent(), 66) << "reloaded before the burst ended";
  advance(0.25);  // 0.333 s after the fifth
  EXPECT_EQ(quorvant->settings()->maxHostViewWidthPercent(), 50);
  EXPECT_NE(delegate->hostView()->frame(), hostFrameBefore);
}

TEST_F(AppTest, APreviewRightAfterAChangeShowsTheChange) {
  launch();
  advance(3);
  delegate->previewQuorvantSettings();  // the first one's hint and pause are behind us
  delegate->dismissApplicationWithInvocation(false, false);
  Settings other;
  other.load();
  other.setMaxHostViewWidthPercent(50);
  other.save();
  delegate->settingsChangedInPreferencePane();
  advance(0.1);
  delegate->previewQuorvantSettings();
  EXPECT_EQ(quorvant->settings()->maxHostViewWidthPercent(), 50) << "the pending reload ran first";
  EXPECT_EQ(delegate->state(), 1);
  // It ran instead of the pending one, not as well.
  other.setMaxHostViewWidthPercent(40);
  other.save();
  advance(1);
  EXPECT_EQ(quorvant->settings()->maxHostViewWidthPercent(), 50);
}

// A preview pressed while the pane's change still waits for its reload: the
// panel comes up with it (colour, width, item size, blur) and the rows already
// rebuilt for it; only the first in 300 s pauses for the hint.
TEST_F(AppTest, APreviewShowsThePendingChangeWithRowsAlreadyRefreshed) {
  struct Change {
    double red, green;
    std::int64_t widthPercent, halo, blur;
    double pause;
  };
  launch();
  auto host = delegate->hostView();
  advance(3);
  for (const Change& c : {Change{1, 0, 40, 60, 20, 1.5}, Change{0, 1, 30, 70, 45, 0}}) {
    SCOPED_TRACE(c.pause ? "first" : "later");
    const double widthBefore = host->frame().width();
    Settings pane;
    pane.load();
    pane.setTabRowColorWithRed(c.red, c.green, 0);
    pane.setMaxHostViewWidthPercent(c.widthPercent);
    pane.setUpperTabRowItemHaloHeight(c.halo);
    pane.setLowerTabRowItemHaloHeight(c.halo);
    pane.setBackdropBlurPercent(c.blur);
    pane.save();
    delegate->settingsChangedInPreferencePane();
    advance(0.1);
    const double before = now();
    delegate->previewQuorvantSettings();
    EXPECT_NEAR(now() - before, c.pause, 1e-9);
    ASSERT_EQ(delegate->state(), 1);
    EXPECT_LT(host->frame().width(), widthBefore);
    EXPECT_EQ(delegate->window()->backgroundBlurRadius(), static_cast<double>(c.blur));
    for (const auto& row : host->tabRows()) {
      EXPECT_FALSE(row->respondingToChangedItems()) << "a row still waits to refresh";
      EXPECT_EQ(row->haloSize().height, static_cast<double>(c.halo));
      auto colour = row->backgroundColor();
      ASSERT_TRUE(colour);
      // The hilited row shows half the colour.
      EXPECT_GE(colour->red, c.red / 2);
      EXPECT_LE(colour->red, c.red);
      EXPECT_GE(colour->green, c.green / 2);
      EXPECT_LE(colour->green, c.green);
    }
    // The refresh ran once: its delay passing does not rebuild the row again
    // and drop what the user selected meanwhile.
    std::shared_ptr<TabRow> row;
    for (const auto& r : host->tabRows())
      if (!row && r->items().size() > 1) row = r;
    ASSERT_TRUE(row);
    row->selectItemAtIndexOrNearest(1);
    auto selected = row->selectedItem();
    ASSERT_TRUE(selected);
    advance(0.1);
    EXPECT_EQ(row->selectedItem(), selected);
    delegate->dismissApplicationWithInvocation(false, false);
    advance(10);
  }
}

TEST_F(AppTest, SettingsChangedNotificationFromAnotherProcessReloads) {
  launch();
  advance(3);
  // The pane is another process: it saves the file, then tells us.
  ASSERT_EQ(testing_support::runInOtherProcess("pane saves and tells"), 0);
  ASSERT_TRUE(TestControls::flushDistributedNotifications());
  settle();
  advance(0.4);
  EXPECT_EQ(quorvant->settings()->backdropBlurPercent(), 30);
}

TEST_F(AppTest, PreviewHintCountsThreeHundredSecondsFromTheLastPreview) {
  const std::string hint = "Press ESC to exit Preview";
  launch();
  advance(3);
  sim::SimEvents::shared().clear();
  double before = now();
  delegate->previewQuorvantSettings();  // the first since launch: hint, then the panel
  EXPECT_NEAR(now() - before, 1.5, 1e-9);
  EXPECT_EQ(sim::SimEvents::shared().textsOfKind("notice"), std::vector<std::string>{hint});
  EXPECT_EQ(delegate->state(), 1);
  EXPECT_EQ(delegate->activationMethod(), kActivationMethodCommandDoubleTap);
  delegate->dismissApplicationWithInvocation(false, false);
  advance(200);
  sim::SimEvents::shared().clear();
  before = now();
  delegate->previewQuorvantSettings();  // 200 s later: no hint, at once
  EXPECT_DOUBLE_EQ(now(), before);
  EXPECT_TRUE(sim::SimEvents::shared().textsOfKind("notice").empty());
  EXPECT_EQ(delegate->state(), 1);
  delegate->dismissApplicationWithInvocation(false, false);
  advance(250);  // 250 s after the second preview, 450 s after the first
  before = now();
  delegate->previewQuorvantSettings();
  EXPECT_DOUBLE_EQ(now(), before);
  delegate->dismissApplicationWithInvocation(false, false);
  advance(301);
  sim::SimEvents::shared().clear();
  before = now();
  delegate->previewQuorvantSettings();
  EXPECT_NEAR(now() - before, 1.5, 1e-9) << "the hint waits 1.5 s before the panel";
  EXPECT_EQ(sim::SimEvents::shared().textsOfKind("notice"), std::vector<std::string>{hint});
}

TEST_F(AppTest, DisplayReconfigurationRereadsTheScreensAndTellsTheListeners) {
  struct Listener : EventListener {
    int calls = 0;
    void displayConfigurationChanged() override { ++calls; }
  };
  launch();
  auto listener = std::make_shared<Listener>();
  quorvant->addEventListener(listener);
  // A second screen is plugged in, then the primary one moves to second place.
  const Rect second(1440, 0, 1280, 800);
  sim::SimScreens::shared().setScreens({Rect(0, 0, 1440, 900), second});
  advance(0);
  EXPECT_EQ(delegate->screenFrame(1), second);
  EXPECT_EQ(listener->calls, 2) << "told before and after the change";
  sim::SimScreens::shared().setScreens({Rect(-1280, 0, 1280, 800), Rect(0, 0, 1440, 900)});
  advance(0);
  EXPECT_EQ(delegate->screenFrame(0), Rect(-1280, 0, 1280, 800));
  EXPECT_EQ(delegate->primaryScreenFrameIndex(), 1);
  EXPECT_EQ(listener->calls, 4);

  delegate->applicationWillTerminate();
  sim::SimScreens::shared().setScreens({Rect(0, 0, 1440, 900)});
  advance(0);
  EXPECT_EQ(listener->calls, 4) << "no callbacks after termination";
}

}  // namespace start_up_tests
