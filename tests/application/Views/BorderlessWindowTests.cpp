/*
 * Checks that a BorderlessWindow made with titled and closable style bits ends up with only the
 * borderless mask, yet has a content view and can become the key and main window. The fixture
 * resets the simulated window server first, so makeKeyAndOrderFront here is what makes
 * Window::keyWindow return this window.
 */
#include <gtest/gtest.h>

#include "Views/BorderlessWindow.h"
#include "platform/sim/SimWindowServer.h"
#include "support/TestEnvironment.h"

namespace borderless_window_tests {

using namespace platform;

namespace {

class BorderlessWindowTest : public QuorvantTest {
 protected:
  void SetUp() override {
    QuorvantTest::SetUp();
    sim::SimWindowServer::shared().reset();
  }
};

TEST_F(BorderlessWindowTest, IsBorderlessYetBecomesKeyAndMain) {
  auto window =
      BorderlessWindow::make(Rect(0, 0, 300, 200), kTitledWindowMask | kClosableWindowMask);
  EXPECT_EQ(window->styleMask(), kBorderlessWindowMask);
  EXPECT_TRUE(window->canBecomeKeyWindow());
  EXPECT_TRUE(window->canBecomeMainWindow());
  ASSERT_NE(window->contentView(), nullptr);
  window->makeKeyAndOrderFront();
  EXPECT_TRUE(window->isKeyWindow());
  EXPECT_EQ(Window::keyWindow(), window);
}

}  // namespace

}  // namespace borderless_window_tests
