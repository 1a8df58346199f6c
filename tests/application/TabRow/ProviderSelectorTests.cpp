// The row's title: its look for each state, the throb of a row without
// contents, and the one-time tip for configurable contents.
#include <gtest/gtest.h>

#include "TabRow/ProviderSelector.h"
#include "TabRowFixture.h"
#include "common/Timer.h"
#include "platform/KeyCodes.h"
#include "platform/RunLoop.h"
#include "platform/UserDefaults.h"
#include "platform/sim/SimMenus.h"

namespace provider_selector_tests {

using namespace platform;

namespace {

// A recording provider that reports itself as configurable under the given class name and offers
// one configure entry, "Setting". The tip's acknowledgement is stored per class name, so two
// instances of one class share it.
class ConfigurableProvider : public RecordingProvider {
 public:
  explicit ConfigurableProvider(const std::string& className) {
    setProviderClassName(className);
    setCanBeConfigured(true);
  }
  std::string name() const override { return "Configurable"; }
  MenuItems menuItemsForConfigure() override { return {MenuItem::make("Setting")}; }
};

class ProviderSelectorTest : public TabRowTest {
 protected:
  std::shared_ptr<ProviderSelector> selector() const { return row->providerSelector(); }
  // Each call makes a new provider, and the one name gives it a single item. With the default
  // class, every call shares the "TipProvider" key, so an acknowledgement made through one
  // instance holds for the next.
  std::shared_ptr<ConfigurableProvider> configurable(const std::string& className = "TipProvider") {
    auto made = std::make_shared<ConfigurableProvider>(className);
    made->names = {"x"};
    return made;
  }
  // The user-defaults key that holds the tip's acknowledgement for a class. The tests read it to
  // see whether closing the tip or pressing the gear wrote a value.
  static std::string key(const std::string& className) {
    return "Configure Tip Acknowledged for: " + className;
  }
};

// A row made with a null provider shows the placeholder title, hilited, but the throb does not
// start inside init. It starts only once the run loop turns, which advanceBy(0) does. After that,
// a quarter second of throbbing brings the hilite's alpha from 0 to 0.25.
TEST_F(ProviderSelectorTest, ARowWithoutContentsPulsesUntilContentsAreChosen) {
  row = TabRow::initWithHostView(host, Rect(0, 0, 600, 137), nullptr);
  EXPECT_EQ(selector()->text(), "Select Contents:");
  EXPECT_TRUE(selector()->hilited());
  EXPECT_FALSE(selector()->isThrobbing());
  RunLoop::main().advanceBy(0);
  ASSERT_TRUE(selector()->isThrobbing());
  RunLoop::main().advanceBy(0.25);
  EXPECT_NEAR(selector()->hiliteView()->alphaValue(), 0.25, 1e-9);

  // Choosing contents stops a running throb at once, drops the hilite and shows the provider's
  // title.
  row->setProvider(provider);
  EXPECT_FALSE(selector()->isThrobbing());
  EXPECT_EQ(selector()->text(), "Unnamed");
  EXPECT_FALSE(selector()->hilited());
}

// Init asked for the throb on the next loop turn. Contents chosen before that turn must void the
// request, or a row with contents would throb.
TEST_F(ProviderSelectorTest, AThrobDueAfterContentsWereChosenDoesNotStart) {
  row = TabRow::initWithHostView(host, Rect(0, 0, 600, 137), nullptr);
  row->setProvider(provider);
  RunLoop::main().advanceBy(0.1);
  EXPECT_FALSE(selector()->isThrobbing());
}

TEST_F(ProviderSelectorTest, TheThrobRunsOnlyWhileThePanelShows) {
  // Made while the panel is hidden (rows read at start): no throb yet.
  host->displayed = false;
  row = TabRow::initWithHostView(host, Rect(0, 0, 600, 137), nullptr);
  RunLoop::main().advanceBy(0.1);
  EXPECT_FALSE(selector()->isThrobbing());

  row->hostViewWillBeDisplayed();
  host->displayed = true;
  row->hostViewWasDisplayed();
  ASSERT_TRUE(selector()->isThrobbing());
  // At 0.26 s the alpha still reads 0.25: it moves in steps, and the next step has not come yet.
  RunLoop::main().advanceBy(0.26);
  EXPECT_NEAR(selector()->hiliteView()->alphaValue(), 0.25, 1e-9);

  row->hostViewWillBeDismissed();
  EXPECT_FALSE(selector()->isThrobbing());
  // This is the alpha at the moment of dismissal. A second of run loop behind the hidden panel
  // must leave it unchanged, which shows that no throb timer is left running.
  const double rested = selector()->hiliteView()->alphaValue();
  row->hostViewWasDismissed();
  host->displayed = false;
  RunLoop::main().advanceBy(1);
  EXPECT_FALSE(selector()->isThrobbing());
  EXPECT_EQ(selector()->hiliteView()->alphaValue(), rested);

  // Shown again, it starts over from clear.
  row->hostViewWillBeDisplayed();
  host->displayed = true;
  row->hostViewWasDisplayed();
  EXPECT_TRUE(selector()->isThrobbing());
  // A new showing resets the hilite to clear rather than resuming from the rested value.
  EXPECT_EQ(selector()->hiliteView()->alphaValue(), 0);

  // Contents taken away just before the dismissal: the throb it asked for
  // does not start behind the hidden panel.
  row->setProvider(provider);
  // Dropping the provider again asks for a throb on the next loop turn, and the dismissal comes
  // before that turn. The request must be dropped, not started once the loop runs.
  row->setProvider(nullptr);
  row->hostViewWillBeDismissed();
  row->hostViewWasDismissed();
  host->displayed = false;
  RunLoop::main().advanceBy(0.1);
  EXPECT_FALSE(selector()->isThrobbing());
}

// Two begins followed by one end must leave nothing running. If the second begin had started a
// second timer, that timer would survive the end and the alpha would move during the 0.2 s.
TEST_F(ProviderSelectorTest, OnlyOneThrobRuns) {
  makeRow({"a"});
  selector()->beginThrobbing();
  selector()->beginThrobbing();
  selector()->endThrobbing();
  const double alpha = selector()->hiliteView()->alphaValue();
  RunLoop::main().advanceBy(0.2);
  EXPECT_EQ(selector()->hiliteView()->alphaValue(), alpha);
}

// Each throb adds the current delta to the alpha. The delta turns negative on the tick that brings
// the alpha to at least 0.975, and positive on the tick that brings it to at most 0.25.
TEST_F(ProviderSelectorTest, TheThrobTurnsDownAtNearlyOneAndUpAtAQuarter) {
  makeRow({"a"});
  auto s = selector();
  s->beginThrobbing();
  EXPECT_EQ(s->hiliteView()->alphaValue(), 0);
  EXPECT_EQ(s->throbDelta(), 0.025);
  int downs = 0, ups = 0;
  double previous = 0;
  for (int tick = 0; tick < 200; ++tick) {
    const double delta = s->throbDelta();
    s->throb();
    const double alpha = s->hiliteView()->alphaValue();
    // A tick uses the delta read before it, so a turn only changes the size and sign of the next
    // step.
    EXPECT_NEAR(alpha - previous, delta, 1e-12);
    if (delta > 0 && s->throbDelta() < 0) {
      ++downs;
      EXPECT_GE(alpha, 0.975);
      EXPECT_LT(previous, 0.975);
    } else if (delta < 0 && s->throbDelta() > 0) {
      ++ups;
      EXPECT_LE(alpha, 0.25);
      EXPECT_GT(previous, 0.25);
    } else {
      EXPECT_EQ(s->throbDelta(), delta);
    }
    previous = alpha;
  }
  // Up from 0 in 39 ticks, then 58 a cycle: 200 ticks turn down three times.
  EXPECT_EQ(downs, 3);
  // The ups come 29 ticks after each down, on the way from 0.975 to 0.25: at ticks 68, 126 and
  // 184. The next one would fall at tick 242.
  EXPECT_EQ(ups, 3);
}

TEST_F(ProviderSelectorTest, TheThrobTurnsOnTheBoundsThemselves) {
  makeRow({"a"});
  auto s = selector();
  s->beginThrobbing();
  // One step up from 0.95 reaches the upper turn, so this single throb must flip the delta to
  // negative.
  s->hiliteView()->setAlphaValue(0.95);
  s->throb();
  EXPECT_EQ(s->throbDelta(), -0.025);
  // Exactly a quarter turns it up.
  s->hiliteView()->setAlphaValue(0.25 + 0.025);
  s->throb();
  ASSERT_EQ(s->hiliteView()->alphaValue(), 0.25);
  EXPECT_EQ(s->throbDelta(), 0.025);
}

// The gear stays hidden while the provider cannot be configured. Hovering with a configurable
// provider raises the box to half alpha and shows the arrow and gear at full alpha. Leaving
// returns all three to 0.
TEST_F(ProviderSelectorTest, PointingAtTheTitleHilitesBoxArrowAndGear) {
  makeRow({"a"});
  auto s = selector();
  EXPECT_TRUE(s->configureButton()->isHidden());
  row->setProvider(configurable());
  s->mouseEntered();
  EXPECT_TRUE(s->hilited());
  EXPECT_EQ(s->hiliteView()->alphaValue(), 0.5);
  EXPECT_EQ(s->arrowView()->alphaValue(), 1);
  EXPECT_EQ(s->configureButton()->alphaValue(), 1);
  EXPECT_FALSE(s->configureButton()->isHidden());
  // Animated: the drawing follows.
  EXPECT_LT(s->hiliteView()->presentationAlphaValue(), 0.5);
  s->mouseExited();
  EXPECT_EQ(s->hiliteView()->alphaValue(), 0);
  EXPECT_EQ(s->arrowView()->alphaValue(), 0);
  EXPECT_EQ(s->configureButton()->alphaValue(), 0);
}

// In a 600-wide row the title is centred, so its midX is 300. Its width is the label's text width
// plus 44, leaving room for the gear at the left and the arrow 21 points in from the right edge.
TEST_F(ProviderSelectorTest, TheGearAndArrowSitWhereTheTitleSaysAndTheWidthFitsTheText) {
  makeRow({"a"});
  auto s = selector();
  // The gear image is 14 wide and 13 high: its button takes the sides crosswise.
  EXPECT_EQ(s->configureButton()->frame(), Rect(5, 3, 14, 15));
  EXPECT_EQ(s->arrowView()->frame(), Rect(s->bounds().width() - 21, 7, 10, 6));
  EXPECT_DOUBLE_EQ(s->naturalWidth(), s->nameLabel()->textWidth() + 44);
  EXPECT_DOUBLE_EQ(s->frame().width(), s->naturalWidth());
  EXPECT_DOUBLE_EQ(s->frame().midX(), 300);
  EXPECT_EQ(s->frame().minY(), 2);
  EXPECT_EQ(s->nameLabel()->frame().height(), 18);
}

// The tip appears between 0.49 and 0.51 s after a configurable provider is chosen. It is placed on
// the row, 284 points left of the title and 280 wide, which leaves a 4-point gap. It keeps the
// title hilited while it is up.
TEST_F(ProviderSelectorTest, TheTipComesHalfASecondLaterAndGoesUnmarkedAfterTwentySeconds) {
  makeRow({"a"});
  auto s = selector();
  row->setProvider(configurable());
  RunLoop::main().advanceBy(0.49);
  EXPECT_EQ(s->tipView(), nullptr);
  RunLoop::main().advanceBy(0.02);
  auto tip = s->tipView();
  ASSERT_TRUE(tip);
  EXPECT_EQ(tip->superview().get(), row.get());
  EXPECT_EQ(tip->frame(), Rect(s->frame().minX() - 284, s->frame().minY(), 280, 20));
  EXPECT_TRUE(s->hilited());
  ASSERT_TRUE(s->tipViewTimer());
  EXPECT_EQ(s->tipViewTimer()->name(), "Tip View Timer");

  // After its 20 s the tip fades to 0, and 0.5 s later it is removed and the hilite drops. Timing
  // out writes nothing under the class's key.
  RunLoop::main().advanceBy(19.9);
  EXPECT_EQ(s->tipView(), tip);
  RunLoop::main().advanceBy(0.1);
  EXPECT_EQ(tip->alphaValue(), 0);
  RunLoop::main().advanceBy(0.5);
  EXPECT_EQ(s->tipView(), nullptr);
  EXPECT_EQ(tip->superview(), nullptr);
  EXPECT_FALSE(s->hilited());
  EXPECT_FALSE(UserDefaults::standard().objectForKey(key("TipProvider")));

  // Not acknowledged: the next choice of that class shows it again.
  row->setProvider(configurable());
  RunLoop::main().advanceBy(0.5);
  EXPECT_TRUE(s->tipView());
}

// Sending the close button's action writes true under the class's key, and the tip is gone once
// its half-second fade has run.
TEST_F(ProviderSelectorTest, ClosingTheTipMarksItsClassAndItNeverComesAgainForIt) {
  makeRow({"a"});
  auto s = selector();
  row->setProvider(configurable());
  RunLoop::main().advanceBy(0.5);
  ASSERT_TRUE(s->tipCloseButton());
  ASSERT_TRUE(s->tipCloseButton()->sendAction());
  EXPECT_EQ(UserDefaults::standard().objectForKey(key("TipProvider")), PlistValue(true));
  RunLoop::main().advanceBy(0.5);
  EXPECT_EQ(s->tipView(), nullptr);

  // A new instance of the same class finds the key set, so even after a full second no tip
  // appears.
  row->setProvider(configurable());
  RunLoop::main().advanceBy(1);
  EXPECT_EQ(s->tipView(), nullptr);
  // Another class still gets its tip; any value under the key counts.
  UserDefaults::standard().setString("no", key("Other"));
  // Other is replaced before its half second passes. The tip seen afterwards belongs to Third,
  // whose key is unset.
  row->setProvider(configurable("Other"));
  row->setProvider(configurable("Third"));
  RunLoop::main().advanceBy(0.5);
  EXPECT_TRUE(s->tipView());
}

// A provider change removes the tip and its timer at once, with no fade. A provider that cannot be
// configured then gets no gear, and no tip arrives afterwards.
TEST_F(ProviderSelectorTest, AProviderChangeTakesTheTipAwayAtOnce) {
  makeRow({"a"});
  auto s = selector();
  row->setProvider(configurable());
  RunLoop::main().advanceBy(0.5);
  auto tip = s->tipView();
  ASSERT_TRUE(tip);
  row->setProvider(provider);
  EXPECT_EQ(s->tipView(), nullptr);
  EXPECT_EQ(tip->superview(), nullptr);
  EXPECT_EQ(s->tipViewTimer(), nullptr);
  // A provider that cannot be configured gets neither gear nor tip.
  RunLoop::main().advanceBy(1);
  EXPECT_EQ(s->tipView(), nullptr);
  EXPECT_TRUE(s->configureButton()->isHidden());
}

// The scripted step runs while a menu is open: it records the first menu's titles and closes it
// with Escape. Sending the gear's action writes the acknowledgement at once, but the menu opens
// only after the run loop turns, so the titles are still empty until the 0.01 s advance.
TEST_F(ProviderSelectorTest, TheGearMarksTheTipAndOpensTheSettingsUnderTheTitle) {
  makeRow({"a"});
  auto s = selector();
  row->setProvider(configurable());
  RunLoop::main().advanceBy(0.5);
  ASSERT_TRUE(s->tipView());
  std::vector<std::string> seen;
  play({[&] {
    auto menus = sim::SimMenus::shared().openMenus();
    if (!menus.empty())
      for (const auto& entry : menus.front()->items()) seen.push_back(entry->title());
    SimDesktopTest::key(kVK_Escape);
  }});
  ASSERT_TRUE(s->configureButton()->sendAction());
  EXPECT_EQ(UserDefaults::standard().objectForKey(key("TipProvider")), PlistValue(true));
  EXPECT_TRUE(seen.empty());
  RunLoop::main().advanceBy(0.01);
  EXPECT_EQ(seen, std::vector<std::string>{"Setting"});
}

}  // namespace

}  // namespace provider_selector_tests
