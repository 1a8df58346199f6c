/*
 * Checks the default user notification centre against the simulated desktop. A delivered
 * notification is kept in the delivered list and, when shown, is logged as a "notify" event built
 * from title, optional subtitle and body. While this program is active, a notification is shown
 * only if a delegate agrees, and the centre holds that delegate weakly. The fixture resets the
 * simulated desktop before and after each test, since the centre and the event log are shared
 * across tests.
 */
#include "platform/UserNotificationCenter.h"
#include "platform/Workspace.h"
#include "platform/sim/SimDesktop.h"
#include "platform/sim/SimEvents.h"
#include "support/TestEnvironment.h"

namespace user_notification_tests {

using namespace platform;

namespace {

class UserNotificationTest : public QuorvantTest {
 protected:
  void SetUp() override {
    QuorvantTest::SetUp();
    sim::resetDesktop();
  }
  void TearDown() override {
    sim::resetDesktop();
    QuorvantTest::TearDown();
  }
  static UserNotificationCenter& center() { return UserNotificationCenter::defaultCenter(); }
};

struct AlwaysPresent : UserNotificationCenterDelegate {
  int asked = 0;
  bool shouldPresentNotification(UserNotificationCenter&, const UserNotification&) override {
    ++asked;
    return true;
  }
};

TEST_F(UserNotificationTest, DeliveredNotificationsAreShownAndKept) {
  center().deliverNotification(
      {"Clipboard", "", "3 items copied", kUserNotificationDefaultSoundName});
  auto delivered = center().deliveredNotifications();
  ASSERT_EQ(delivered.size(), 1u);
  EXPECT_TRUE(delivered[0].presented);
  // The default sound constant carries the text "DefaultSoundName".
  EXPECT_EQ(delivered[0].soundName, "DefaultSoundName");
  EXPECT_EQ(sim::SimEvents::shared().textsOfKind("notify"),
            std::vector<std::string>{"Clipboard: 3 items copied"});
  center().removeAllDeliveredNotifications();
  EXPECT_TRUE(center().deliveredNotifications().empty());
}

TEST_F(UserNotificationTest, WhileThisProgramIsActiveOnlyTheDelegateCanShowThem) {
  ASSERT_TRUE(RunningApplication::currentApplication()->activateWithOptions(
      kApplicationActivateIgnoringOtherApps));
  sim::SimEvents::shared().clear();
  center().deliverNotification({"Hidden", "", "not shown", ""});
  // With the program active and no delegate, nothing is shown, yet the notification is still
  // listed with presented false.
  EXPECT_TRUE(sim::SimEvents::shared().ofKind("notify").empty());
  EXPECT_FALSE(center().deliveredNotifications().back().presented);

  auto delegate = std::make_shared<AlwaysPresent>();
  center().setDelegate(delegate);
  center().deliverNotification({"Shown", "Sub", "text", ""});
  EXPECT_EQ(delegate->asked, 1);
  // With a subtitle the shown text is "title - subtitle: body".
  EXPECT_EQ(sim::SimEvents::shared().textsOfKind("notify"), std::vector<std::string>{"Shown - Sub: text"});

  // The delegate is not kept alive by the centre.
  delegate.reset();
  EXPECT_EQ(center().delegate(), nullptr);
  center().deliverNotification({"Gone", "", "", ""});
  // The count stays at 1, so "Gone" was not shown once its delegate had expired.
  EXPECT_EQ(sim::SimEvents::shared().ofKind("notify").size(), 1u);
}

}  // namespace

}  // namespace user_notification_tests
