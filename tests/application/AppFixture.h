#pragma once
// An application on a fresh simulated desktop: one 1440x900 screen with the
// Dock at the bottom, trusted for accessibility, in a temporary home.
#include <memory>

#include "AppDelegate/AppDelegate.h"
#include "ControllerFixture.h"
#include "HostView/HostView.h"
#include "platform/sim/SimEvents.h"
#include "platform/sim/SimInput.h"
#include "platform/sim/SimScreens.h"
#include "platform/sim/SimWindowServer.h"
#include "platform/sim/SimWorkspace.h"
#include "support/ReturningUser.h"
#include "support/SimDesktopTest.h"

class AppTest : public SimDesktopTest {
 protected:
  void SetUp() override {
    SimDesktopTest::SetUp();
    platform::sim::SimWorkspace::shared().reset();
    platform::sim::SimWindowServer::shared().reset();
    platform::sim::SimScreens::shared().setDock(platform::sim::DockSide::Bottom, 70, 0);
    platform::sim::SimEvents::shared().clear();
  }
  void TearDown() override {
    quitApplication(delegate);
    SimDesktopTest::TearDown();
  }
  void launch() {
    if (!freshInstall) markInstalledAndWelcomed();
    delegate = launchApplication();
  }
  // Launched and settled: the panel's host view with its rows made (null,
  // with a failure recorded, when there is none).
  std::shared_ptr<HostView> launchWithRows() {
    launch();
    advance(3);
    auto view = delegate->hostView();
    EXPECT_TRUE(view && !view->tabRows().empty());
    return view && !view->tabRows().empty() ? view : nullptr;
  }
  // Launches are those of a returning user (the one-time start-up done, this
  // version welcomed), whose start-up shows no alert that waits for an
  // answer; tests of the first launch and of upgrades set freshInstall.
  bool freshInstall = false;
  std::vector<std::string> notices() const {
    std::vector<std::string> texts;
    for (const auto& w : platform::sim::SimWindowServer::shared().ownWindowsFrontToBack())
      if (w->isVisible() && w->level() == platform::kScreenSaverWindowLevel && w != delegate->window())
        texts.push_back(w->title());
    return texts;
  }
  std::shared_ptr<AppDelegate> delegate;
};
