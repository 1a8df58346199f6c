#pragma once
// A test on an empty simulated desktop: one 1440x900 screen, no windows, no
// input, no recorded events. `play` hands acts to nested runs (menus being
// tracked, modal alerts) one per idle turn, as the script player does.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/RunLoop.h"
#include "platform/sim/SimEvents.h"
#include "platform/sim/SimInput.h"
#include "platform/sim/SimScreens.h"
#include "platform/sim/SimWindowServer.h"
#include "platform/sim/SimWorkspace.h"
#include "support/TestEnvironment.h"

class SimDesktopTest : public QuorvantTest {
 protected:
  void SetUp() override {
    QuorvantTest::SetUp();
    platform::sim::SimScreens::shared().reset();
    platform::sim::SimScreens::shared().setScreens({platform::Rect(0, 0, 1440, 900)});
    platform::sim::SimWindowServer::shared().reset();
    platform::sim::SimInput::shared().reset();
    platform::sim::SimEvents::shared().clear();
  }

  void play(std::vector<std::function<void()>> acts) {
    acts_ = std::move(acts);
    platform::RunLoop::main().setIdleHandler([this](double) {
      if (acts_.empty()) return false;
      auto act = acts_.front();
      acts_.erase(acts_.begin());
      act();
      return true;
    });
  }

  // Installs an application the simulated desktop can launch.
  static void installApplication(const std::string& id, const std::string& name,
                                 bool uiElement = false) {
    platform::sim::InstalledApplication app;
    app.bundleIdentifier = id;
    app.name = name;
    app.uiElement = uiElement;
    platform::sim::SimWorkspace::shared().addInstalledApplication(app);
  }

  static void key(std::uint16_t code) {
    platform::sim::SimInput::shared().postKey(code, true);
    platform::sim::SimInput::shared().postKey(code, false);
  }

 private:
  std::vector<std::function<void()>> acts_;
};
