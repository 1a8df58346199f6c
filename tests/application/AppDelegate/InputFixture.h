#pragma once
// The application launched, activations allowed, the principal class
// installed, and the user's hands on the keyboard and the pointer.
#include <initializer_list>
#include <memory>
#include <vector>

#include "HostView/HostView.h"
#include "QuorvantAction/QuorvantAction.h"
#include "QuorvantApplication/QuorvantApplication.h"
#include "application/AppFixture.h"
#include "platform/EventMonitor.h"
#include "platform/KeyCodes.h"
#include "platform/sim/SimEventPipeline.h"

class InputTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    platform::sim::SimEventPipeline::shared().reset();
    application = QuorvantApplication::sharedApplication();
  }
  void TearDown() override {
    frontKeys.reset();
    AppTest::TearDown();
    platform::Application::setShared(nullptr);
    platform::sim::SimEventPipeline::shared().reset();
  }

  // Launches and waits until activations are allowed; the clock then stands
  // on a poll of the 0.25 s input monitor.
  void launchAndAllow() {
    launch();
    application->setDelegate(delegate);
    advance(2.5);
  }
  Settings& settings() { return *quorvant->settings(); }
  static void installApplication(const std::string& bundleIdentifier, const std::string& name) {
    platform::sim::InstalledApplication app;
    app.bundleIdentifier = bundleIdentifier;
    app.name = name;
    platform::sim::SimWorkspace::shared().addInstalledApplication(app);
  }

  void down(std::uint16_t key) { post(key, true); }
  void up(std::uint16_t key) { post(key, false); }
  void press(std::uint16_t key) {
    down(key);
    up(key);
  }
  // Presses `key` while holding `modifiers`, then lets the modifiers go.
  void chord(std::initializer_list<std::uint16_t> modifiers, std::uint16_t key) {
    for (auto m : modifiers) down(m);
    press(key);
    for (auto m : modifiers) up(m);
  }
  void post(std::uint16_t key, bool isDown) {
    platform::sim::SimInput::shared().postKey(key, isDown);
    advance(0);
  }
  // The pointer, in global coordinates (bottom left, y up).
  void moveTo(double x, double y) {
    platform::sim::SimInput::shared().postMouseMove(platform::Point{x, y});
    advance(0);
  }
  // A click in display coordinates (top left, y down).
  void clickAt(double x, double y) {
    platform::sim::SimInput::shared().postClick(
        platform::globalPointFromDisplay(platform::Point{x, y}), false);
    advance(0);
  }

  // What reaches the front application's key handling.
  void watchFrontApplication() {
    frontKeys = platform::addGlobalMonitorForEventsMatchingMask(
        platform::eventMaskBit(platform::kEventKeyDown) |
            platform::eventMaskBit(platform::kEventKeyUp) |
            platform::eventMaskBit(platform::kEventLeftMouseDown),
        [this](const platform::Event& e) { frontEvents.push_back(e); });
  }

  std::vector<int> actions() const { return delegate->hostView()->handledActionCodes(); }
  std::shared_ptr<QuorvantAction> lastAction() const {
    const auto& all = delegate->hostView()->handledActions();
    return all.empty() ? nullptr : all.back();
  }
  bool panelVisible() const {
    return delegate->window()->isVisible() && delegate->contentViewIsVisible();
  }

  std::shared_ptr<QuorvantApplication> application;
  platform::EventMonitorToken frontKeys;
  std::vector<platform::Event> frontEvents;
};
