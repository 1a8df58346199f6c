// The display configuration item: the picture of an arrangement, the match
// and its check mark, capture, the apply check's codes and the transaction,
// invocation, the menu and saved states from elsewhere.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Item/Custom/DisplayConfigurationItem.h"
#include "ItemFixture.h"
#include "platform/Bundle.h"
#include "platform/Display.h"
#include "platform/GraphicsContext.h"
#include "platform/Log.h"
#include "platform/sim/SimAlerts.h"
#include "platform/sim/SimEvents.h"
#include "platform/sim/SimInput.h"
#include "platform/sim/SimScreens.h"
#include "support/PNGRows.h"

namespace display_configuration_item_tests {

using namespace platform;
using sim::SimDisplay;
using sim::SimScreens;

namespace {

// An alert's title and message, compared as a pair.
struct Shown {
  std::string title, message;
  bool operator==(const Shown&) const = default;
};

const Color kRed{1, 0, 0, 1}, kGreen{0, 1, 0, 1}, kBlue{0, 0, 1, 1};

// Each channel must lie within 0.06 and alpha above 0.9, so blended edge pixels and transparent
// pixels count as no match.
bool near(Color a, Color b) {
  return std::abs(a.red - b.red) < 0.06 && std::abs(a.green - b.green) < 0.06 &&
         std::abs(a.blue - b.blue) < 0.06 && a.alpha > 0.9;
}

// Builds one stored display entry with the same keys a capture writes, for comparing with
// displays() and feeding setDisplays.
PlistDictionary entry(std::int64_t id, double x, double y, double w, double h) {
  return {{kDisplayIDKey, PlistValue(id)},     {kDisplayOriginXKey, PlistValue(x)},
          {kDisplayOriginYKey, PlistValue(y)}, {kDisplayWidthKey, PlistValue(w)},
          {kDisplayHeightKey, PlistValue(h)}};
}

class DisplayConfigurationItemTest : public ItemTest {
 protected:
  void TearDown() override {
    screens.reset();
    ItemTest::TearDown();
  }
  // Writes a solid 32 × 32 PNG under home and returns its path, to serve as a display's desktop
  // picture; EXPECT is used because the function returns a value.
  std::string picture(const std::string& name, Color color) {
    auto image = Image::make(Size{32, 32});
    image->draw([&](GraphicsContext& gc) {
      gc.setColor(color);
      gc.fillRect(Rect(0, 0, 32, 32));
    });
    const std::string path = home + "/" + name + ".png";
    EXPECT_TRUE(image->writePNG(path));
    return path;
  }
  // Displays in display space (y down), each with a solid desktop picture.
  struct Screen {
    std::uint32_t id;
    Rect bounds;
    Color color;
    std::vector<DisplayMode> modes = {};
  };
  void arrange(const std::vector<Screen>& layout) {
    // The primary is the display at origin (0, 0); its height flips y, and it stays 0 if no
    // display sits at the origin.
    double primaryHeight = 0;
    for (const auto& s : layout)
      if (s.bounds.origin == Point{0, 0}) primaryHeight = s.bounds.height();
    std::vector<SimDisplay> displays;
    // Simulator y is primaryHeight − maxY: a 1280 × 800 display at (1440, 0) beside a 900-high
    // primary gets 900 − 800 = 100.
    for (const auto& s : layout)
      displays.push_back(SimDisplay{
          s.id,
          Rect(s.bounds.minX(), primaryHeight - s.bounds.maxY(), s.bounds.width(),
               s.bounds.height()),
          s.modes, picture("picture" + std::to_string(s.id), s.color), true});
    screens.setDisplays(displays);
    // Events recorded while setting up are dropped so printed() shows only what the item applies.
    sim::SimEvents::shared().clear();
  }
  std::shared_ptr<DisplayConfigurationItem> captured() {
    auto item = DisplayConfigurationItem::itemWithFrame(kFrame);
    // Captures at once, so the item holds the arrangement current at this call.
    item->captureCurrentConfigurationSelected(nullptr);
    return item;
  }
  // Each alert that runs is read, then answered with the next answer.
  void answerWith(std::vector<std::string> answers) {
    std::vector<std::function<void()>> acts;
    for (const auto& answer : answers)
      acts.push_back([this, answer] {
        auto running = sim::SimAlerts::shared().runningAlerts();
        if (!running.empty())
          shown.push_back({running.back()->messageText(), running.back()->informativeText()});
        sim::SimInput::shared().queueAnswer(answer);
      });
    play(std::move(acts));
  }
  static std::vector<std::string> printed() {
    // Display lines the simulator records when a display is set, such as "7 1280x800 at 0 0".
    return sim::SimEvents::shared().textsOfKind("display");
  }
  SimScreens& screens = SimScreens::shared();
  std::vector<Shown> shown;
};

// The generic failure text, shared by an unreadable display list and a failed transaction.
const std::string kErrorMessage =
    "Unable to set your Mac's Display Configuration.\r\n\r\nAn error occurred.";

}  // namespace

TEST_F(DisplayConfigurationItemTest, TheIconDrawsEachDisplayAtItsPlaceAndScale) {
  // Points are in the icon (y down); `inside` lie within a display's picture
  // by two pixels (its edges blend with the screen), `outside` just beyond.
  struct Probe {
    Point at;
    Color color;
    bool inside;
  };
  // The arrangement's total width is drawn 100 pixels wide, from x 14 to 114: alone, 900 × 100 /
  // 1440 = 62.5 high; side by side the span is 3840, so each display is 50 wide and 1080 × 50 /
  // 1920 = 28.125 high; with the negative origin the span is 2720, so the left display is 1280 ×
  // 100 / 2720 ≈ 47.06 wide, ending near x 61.
  struct Case {
    const char* what;
    std::vector<Screen> displays;
    std::vector<Probe> probes;
  } cases[] = {
      // 100 x 62.5 at x 14, 39.75 above the bottom: rows 25.75 to 88.25.
      {"alone",
       {{1, Rect(0, 0, 1440, 900), kRed}},
       {{{16, 28}, kRed, true},
        {{112, 86}, kRed, true},
        {{15, 24.5}, kRed, false},
        {{113, 89.5}, kRed, false},
        {{12.5, 50}, kRed, false},
        {{115.5, 50}, kRed, false}}},
      // 50 x 28.125 each at x 14 and 64, 56.9375 above the bottom: rows
      // 42.9375 to 71.0625.
      {"side by side",
       {{1, Rect(0, 0, 1920, 1080), kRed}, {2, Rect(1920, 0, 1920, 1080), kGreen}},
       {{{16, 45}, kRed, true},
        {{62, 69}, kRed, true},
        {{66, 45}, kGreen, true},
        {{112, 69}, kGreen, true},
        {{15, 41.5}, kRed, false},
        {{112.5, 72.5}, kGreen, false}}},
      // The left display starts the arrangement at x 14; tops aligned.
      {"negative origin",
       {{1, Rect(0, 0, 1440, 900), kGreen}, {2, Rect(-1280, 0, 1280, 800), kRed}},
       {{{16, 42.5}, kRed, true},
        {{59, 67.5}, kRed, true},
        {{63.5, 71.5}, kGreen, true},
        {{112, 42.5}, kGreen, true},
        {{12.5, 50}, kRed, false},
        {{30, 71.5}, kRed, false},
        {{112.5, 75}, kGreen, false}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    arrange(c.displays);
    auto item = captured();
    // The intermediate image is the arrangement picture without the check mark.
    auto icon = item->intermediateIconImage();
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->size(), (Size{128, 128}));
    // An inside probe must match its colour and an outside one must not.
    for (const auto& probe : c.probes)
      EXPECT_EQ(near(icon->colorAt(probe.at), probe.color), probe.inside)
          << toString(probe.at);
  }
}

TEST_F(DisplayConfigurationItemTest, TheCheckMarkShowsWhileTheArrangementMatches) {
  arrange({{5, Rect(0, 0, 1440, 900), kRed}, {6, Rect(1440, 0, 1280, 800), kGreen}});
  auto item = captured();
  const Color mark = Bundle::main().imageNamed("DisplayConfigurationCheckMark")->colorAt({16, 16});
  // The mark's middle: 6 + 15, 4 + 15 above the bottom.
  const Point middle{21, 128 - 19};
  EXPECT_TRUE(item->matchesCurrentDisplayConfiguration());
  // Only the final image carries the mark; the intermediate one stays plain.
  EXPECT_TRUE(near(item->generateFinalIconImage()->colorAt(middle), mark));
  EXPECT_FALSE(near(item->intermediateIconImage()->colorAt(middle), mark));

  // The system reports each change; the check mark follows.
  auto shows = [&] {
    quorvant->sendDisplayConfigurationEvent();
    return near(item->image()->scaledToSize({128, 128})->colorAt(middle), mark);
  };
  EXPECT_TRUE(shows());
  ASSERT_FALSE(screens.userSetDisplayOrigin(6, Point{1440, 100}));
  // Moving display 6 down by 100 is enough to end the match.
  EXPECT_FALSE(item->matchesCurrentDisplayConfiguration());
  EXPECT_FALSE(shows());

  // The same displays reported in another order do not match.
  arrange({{6, Rect(1440, 0, 1280, 800), kGreen}, {5, Rect(0, 0, 1440, 900), kRed}});
  EXPECT_FALSE(item->matchesCurrentDisplayConfiguration());
  arrange({{5, Rect(0, 0, 1440, 900), kRed}, {6, Rect(1440, 0, 1280, 800), kGreen}});
  EXPECT_TRUE(shows());
  // While the list cannot be read, the mark is not shown.
  screens.setActiveDisplayListFails(true);
  EXPECT_FALSE(shows());
}

TEST_F(DisplayConfigurationItemTest, CaptureStoresTheActiveDisplaysAndSaysSo) {
  arrange({{5, Rect(0, 0, 1440, 900), kRed}, {6, Rect(-1280, -100, 1280, 800), kGreen}});
  auto item = DisplayConfigurationItem::itemWithFrame(kFrame);
  // A new item holds no arrangement and does not dismiss the app when invoked until something is
  // captured.
  EXPECT_FALSE(item->displays());
  EXPECT_FALSE(item->shouldDismissQuorvantWhenInvoked());
  item->captureCurrentConfigurationSelected(nullptr);
  ASSERT_TRUE(item->displays());
  // The entries keep display-space coordinates, y down, so display 6 reads y −100 exactly as
  // arranged, not the flipped simulator value.
  EXPECT_EQ(*item->displays(), (std::vector<PlistDictionary>{entry(5, 0, 0, 1440, 900),
                                                             entry(6, -1280, -100, 1280, 800)}));
  EXPECT_TRUE(item->shouldDismissQuorvantWhenInvoked());
  advance(0.1);
  EXPECT_EQ(sim::SimEvents::shared().textsOfKind("notice"),
            std::vector<std::string>{"Current Configuration Captured"});

  // Unreadable: a message, and the stored arrangement stays.
  screens.setActiveDisplayListFails(true);
  // The capture failure raises an alert, and the earlier two entries stay stored.
  answerWith({"OK"});
  item->captureCurrentConfigurationSelected(nullptr);
  EXPECT_EQ(shown, (std::vector<Shown>{
                       {"Unknown Error", "Unable to capture the current Display Configuration"}}));
  EXPECT_EQ(item->displays()->size(), 2u);

  // At most 20 displays are kept.
  screens.setActiveDisplayListFails(false);
  std::vector<Screen> many;
  // Twenty-two displays 100 wide side by side; a capture keeps 20 of them.
  for (int i = 0; i < 22; ++i) many.push_back({std::uint32_t(100 + i), Rect(i * 100, 0, 100, 100), kBlue});
  arrange(many);
  item->captureCurrentConfigurationSelected(nullptr);
  EXPECT_EQ(item->displays()->size(), 20u);
}

TEST_F(DisplayConfigurationItemTest, TheApplyCheckAnswersInItsOrder) {
  arrange({{7, Rect(0, 0, 1440, 900), kRed}, {3, Rect(1440, 0, 1920, 1080), kGreen}});
  auto item = DisplayConfigurationItem::itemWithFrame(kFrame);
  struct Case {
    const char* what;
    std::vector<PlistDictionary> stored;
    bool listFails;
    std::int32_t code;
  } cases[] = {
      {"unreadable list", {entry(7, 0, 0, 1440, 900)}, true, 4},
      {"unreadable list, more stored", {entry(7, 0, 0, 1, 1), entry(3, 0, 0, 1, 1), entry(9, 0, 0, 1, 1)}, true, 4},
      {"more stored, other ids", {entry(1, 0, 0, 1, 1), entry(2, 0, 0, 1, 1), entry(9, 0, 0, 1, 1)}, false, 1},
      {"fewer stored, an unknown id", {entry(9, 0, 0, 1, 1)}, false, 2},
      {"same count, one id differs", {entry(7, 0, 0, 1, 1), entry(9, 0, 0, 1, 1)}, false, 3},
      {"same ids in another order", {entry(3, 0, 0, 1, 1), entry(7, 0, 0, 1, 1)}, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The one item is reused, and each case replaces its stored list and the failure flag.
    item->setDisplays(c.stored);
    screens.setActiveDisplayListFails(c.listFails);
    EXPECT_EQ(item->canSetSystemToCurrentConfiguration(), c.code);
  }
}

TEST_F(DisplayConfigurationItemTest, InvokingAppliesOrSaysWhyNot) {
  // The second field marks a mode usable; both of display 7's modes are usable here.
  const std::vector<DisplayMode> modes = {{Size{1440, 900}, true}, {Size{1280, 800}, true}};
  arrange({{7, Rect(0, 0, 1280, 800), kRed, modes}, {3, Rect(-1920, 0, 1920, 1080), kGreen}});
  auto item = captured();
  const std::string missing =
      "Unable to set your Mac's Display Configuration.\r\n\r\nA needed display was not found "
      "connected to your Mac.";
  const std::string different =
      "Unable to set your Mac's Display Configuration.\r\n\r\nThe displays attached to your Mac "
      "do not match this item's captured configuration.";

  // Already so: only the message.
  answerWith({"OK"});
  item->invoke();
  EXPECT_EQ(shown, (std::vector<Shown>{{"Configuration Set",
                                        "Your Mac is already set to this configuration."}}));
  // Nothing is set when the system already matches.
  EXPECT_TRUE(printed().empty());

  // Code 0: both displays go back, mode first, then the origin.
  ASSERT_FALSE(screens.userSetDisplayOrigin(3, Point{1440, 0}));
  ASSERT_FALSE(screens.userSetDisplayMode(7, Size{1440, 900}));
  sim::SimEvents::shared().clear();
  item->invoke();
  // Lines follow the stored order, and afterwards the arrangement matches again.
  EXPECT_EQ(printed(), (std::vector<std::string>{"7 1280x800 at 0 0", "3 1920x1080 at -1920 0"}));
  EXPECT_TRUE(item->matchesCurrentDisplayConfiguration());

  // Code 2: an extra display is left alone.
  auto displays = screens.displays();
  // The extra display 12 makes the system hold more displays than the item stores.
  displays.push_back(SimDisplay{12, Rect(1280, 0, 800, 600), {}, {}, true});
  screens.setDisplays(displays);
  ASSERT_FALSE(screens.userSetDisplayOrigin(3, Point{-1920, -50}));
  sim::SimEvents::shared().clear();
  item->invoke();
  EXPECT_EQ(printed(), (std::vector<std::string>{"3 1920x1080 at -1920 0"}));
  // displayBounds reports display space, y down: the simulator rect at y 0, 600 high under the
  // 800-high primary, gives 800 − 600 = 200, so display 12 stayed where it was added.
  EXPECT_EQ(displayBounds(12), Rect(1280, 200, 800, 600));

  // Codes 1, 3 and 4: messages, nothing applied.
  shown.clear();
  ASSERT_FALSE(screens.userSetDisplayConnected(12, false));
  ASSERT_FALSE(screens.userSetDisplayOrigin(3, Point{-1920, -50}));
  ASSERT_FALSE(screens.userSetDisplayConnected(3, false));
  answerWith({"OK", "OK", "OK"});
  // With 12 and 3 disconnected only display 7 is active while two are stored, which brings the
  // missing-display message.
  item->invoke();
  item->setDisplays(std::vector<PlistDictionary>{entry(7, 0, 0, 1280, 800),
                                                 entry(99, -1920, 0, 1920, 1080)});
  ASSERT_FALSE(screens.userSetDisplayConnected(3, true));
  sim::SimEvents::shared().clear();
  // Same count, but stored id 99 is not among the active 7 and 3, which brings the mismatch
  // message.
  item->invoke();
  screens.setActiveDisplayListFails(true);
  // An unreadable list brings the generic error.
  item->invoke();
  EXPECT_EQ(shown, (std::vector<Shown>{{"Missing Display", missing},
                                       {"Missing Display", different},
                                       {"Error", kErrorMessage}}));
  EXPECT_TRUE(printed().empty());
}

TEST_F(DisplayConfigurationItemTest, AnyFailureInTheTransactionChangesNothing) {
  const std::vector<DisplayMode> modes = {
      {Size{1920, 1080}, true}, {Size{1280, 720}, false}, {Size{1600, 900}, true}};
  arrange({{7, Rect(0, 0, 1440, 900), kRed}, {3, Rect(1440, 0, 1920, 1080), kGreen, modes}});
  auto item = DisplayConfigurationItem::itemWithFrame(kFrame);
  // Snapshot taken before any case, so each case must leave the displays exactly as they were.
  const auto before = screens.displays();
  struct Case {
    const char* what;
    std::function<void()> arrangeFailure;
    std::vector<PlistDictionary> stored;
  } cases[] = {
      {"the transaction cannot begin", [&] { screens.setBeginConfigurationFails(true); },
       {entry(7, 0, 0, 1440, 900), entry(3, -1600, 0, 1600, 900)}},
      // Display 7 was configured first; it is cancelled with the rest.
      {"a later display fails", [&] { screens.setFailingDisplay(3); },
       {entry(7, 0, 0, 1440, 900), entry(3, -1600, 0, 1600, 900)}},
      // Every call succeeds; the system refuses the arrangement at the end.
      {"the arrangement overlaps", [] {},
       {entry(7, 0, 0, 1440, 900), entry(3, 1000, 0, 1600, 900)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case sets its own failure; the flags are cleared after the case so the next one starts
    // clean.
    c.arrangeFailure();
    item->setDisplays(c.stored);
    shown.clear();
    answerWith({"OK"});
    item->setSystemToCurrentConfiguration();
    EXPECT_EQ(shown, (std::vector<Shown>{{"Error", kErrorMessage}}));
    EXPECT_EQ(screens.displays(), before);
    EXPECT_TRUE(printed().empty());
    screens.setBeginConfigurationFails(false);
    screens.setFailingDisplay(std::nullopt);
  }

  // Only an unusable mode of the stored size: that display keeps its mode and
  // place, silently, and the others are still set.
  item->setDisplays(std::vector<PlistDictionary>{entry(7, 0, 0, 1440, 900),
                                                 entry(3, 1440, 0, 1280, 720)});
  ASSERT_FALSE(screens.userSetDisplayOrigin(3, Point{1440, 300}));
  sim::SimEvents::shared().clear();
  shown.clear();
  item->setSystemToCurrentConfiguration();
  EXPECT_TRUE(shown.empty());
  EXPECT_EQ(displayBounds(3), Rect(1440, 300, 1920, 1080));
}

TEST_F(DisplayConfigurationItemTest, AnEmptyItemOffersToCapture) {
  arrange({{5, Rect(0, 0, 1440, 900), kRed}});
  auto item = DisplayConfigurationItem::itemWithFrame(kFrame);
  answerWith({"Cancel"});
  // An empty item asks to capture; Cancel leaves it with no arrangement.
  item->invoke();
  EXPECT_FALSE(item->displays());
  answerWith({"Capture Configuration"});
  // The Capture Configuration button stores the single active display.
  item->invoke();
  EXPECT_EQ(shown, (std::vector<Shown>{
                       {"Capture Configuration",
                        "Would you like to capture the current Display Configuration?"},
                       {"Capture Configuration",
                        "Would you like to capture the current Display Configuration?"}}));
  ASSERT_TRUE(item->displays());
  EXPECT_EQ(item->displays()->size(), 1u);
}

TEST_F(DisplayConfigurationItemTest, TheMenuOffersCaptureOnlyWhileNotMatching) {
  arrange({{5, Rect(0, 0, 1440, 900), kRed}});
  auto titles = [](const std::shared_ptr<DisplayConfigurationItem>& item) {
    // The item's own entries, up to the base class's.
    std::vector<std::string> out;
    for (const auto& e : item->configureMenuItems()) out.push_back(e->isSeparatorItem() ? "-" : e->title());
    // Keeps only the item's own entries: 5 when the first is the capture entry with its separator,
    // otherwise 3.
    out.resize(std::min<std::size_t>(out.size(), out[0].starts_with("Capture") ? 5 : 3));
    return out;
  };
  auto item = DisplayConfigurationItem::itemWithFrame(kFrame);
  const std::vector<std::string> withCapture = {"Capture Current Display Configuration", "-",
                                                "Change Name...", "Open System Displays...", "-"};
  EXPECT_EQ(titles(item), withCapture);
  item->captureCurrentConfigurationSelected(nullptr);
  EXPECT_EQ(titles(item),
            (std::vector<std::string>{"Change Name...", "Open System Displays...", "-"}));
  // A second display ends the match, so the capture entry returns.
  arrange({{5, Rect(0, 0, 1440, 900), kGreen}, {8, Rect(1440, 0, 800, 600), kRed}});
  EXPECT_EQ(titles(item), withCapture);
}

TEST_F(DisplayConfigurationItemTest, SavedStatesRoundTripAndBadOnesReadAsDefaults) {
  arrange({{5, Rect(0, 0, 1440, 900), kRed}});
  auto item = captured();
  item->setName("Desk");
  const auto state = item->state();
  // The saved state carries the icon picture's bytes along with the configurations.
  ASSERT_TRUE(find(state, kIntermediateIconImageDataKey));
  auto again = DisplayConfigurationItem::itemWithFrame(kFrame, state);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->name(), "Desk");
  EXPECT_EQ(again->displays(), item->displays());
  EXPECT_EQ(again->state().at(kDisplayConfigurationsKey), state.at(kDisplayConfigurationsKey));
  // The kept picture is used as it is: a new desktop picture shows at the
  // next capture only.
  arrange({{5, Rect(0, 0, 1440, 900), kGreen}});
  again = DisplayConfigurationItem::itemWithFrame(kFrame, state);
  // The saved picture is reused, so it still shows red though the desktop is now green; matching
  // depends on ids and bounds, not on the picture.
  EXPECT_TRUE(near(again->intermediateIconImage()->colorAt({64, 50}), kRed));
  EXPECT_TRUE(again->matchesCurrentDisplayConfiguration());

  // Without a configuration, no keys at all.
  const auto empty = DisplayConfigurationItem::itemWithFrame(kFrame)->state();
  // An item with nothing captured saves neither key.
  EXPECT_FALSE(find(empty, kDisplayConfigurationsKey));
  EXPECT_FALSE(find(empty, kIntermediateIconImageDataKey));

  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  auto plain = Bundle::main().imageNamed("DisplayConfigurationIcon");
  PlistArray many;
  for (int i = 0; i < 30; ++i) many.emplace_back(entry(5, i * 1440.0, 0, 1440, 900));
  struct Case {
    const char* what;
    PlistValue configurations;
    bool hasDisplays;
    bool plainIcon;
  } cases[] = {
      {"not a list", PlistValue("displays"), false, true},
      {"entries not dictionaries", PlistValue(PlistArray{PlistValue(3), PlistValue("x")}), true,
       true},
      {"zero, negative and non-finite sizes",
       PlistValue(PlistArray{entry(5, 0, 0, 0, 900), entry(5, 0, 0, -10, 900),
                             entry(5, 0, 0, nan, 900), entry(5, inf, 0, 1440, 900),
                             entry(5, 0, 0, 1440, inf)}),
       true, true},
      {"past twenty entries", PlistValue(many), true, false},
      {"huge but finite", PlistValue(PlistArray{entry(5, -1e308, 0, 1e308, 1e308),
                                                entry(5, 1e308, 0, 1e308, 1)}),
       true, true},
      {"wrong value types",
       PlistValue(PlistArray{PlistDictionary{{kDisplayIDKey, PlistValue("5")},
                                             {kDisplayWidthKey, PlistValue(true)}}}),
       true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PlistDictionary bad = {{kDisplayConfigurationsKey, c.configurations},
                           {kIntermediateIconImageDataKey, PlistValue(PlistData{1, 2, 3, 4})}};
    auto restored = DisplayConfigurationItem::itemWithFrame(kFrame, bad);
    ASSERT_TRUE(restored);
    EXPECT_EQ(restored->displays().has_value(), c.hasDisplays);
    auto icon = restored->getIntermediateIconImage();
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->hasSamePixelsAs(*plain), c.plainIcon);
    // No bad state matches the current arrangement, and the apply check still returns one of its
    // non-negative codes.
    EXPECT_FALSE(restored->matchesCurrentDisplayConfiguration());
    EXPECT_GE(restored->canSetSystemToCurrentConfiguration(), 0);
  }
}

TEST_F(DisplayConfigurationItemTest, ARestoreKeepsWhatTheItemCanUseAndReadsItsIconAtItsSize) {
  arrange({{5, Rect(0, 0, 1440, 900), kRed}});
  std::vector<std::string> logged;
  // Log lines are collected until the observer is removed below, before the checks read them.
  const int token =
      addLogObserver([&](LogLevel, const std::string& line) { logged.push_back(line); });

  // Room for 20 displays: the first 20 entries are kept, in order.
  PlistArray many;
  // Twenty-five entries with ids 0 to 24; the first 20 are kept, so the last kept is id 19.
  for (int i = 0; i < 25; ++i) many.emplace_back(entry(i, i * 1440.0, 0, 1440, 900));
  auto listed = DisplayConfigurationItem::itemWithFrame(
      kFrame, {{ItemNameKey, "Wall"}, {kDisplayConfigurationsKey, many}});
  ASSERT_TRUE(listed && listed->displays());
  ASSERT_EQ(listed->displays()->size(), 20u);
  EXPECT_EQ(listed->displays()->back(), entry(19, 19 * 1440.0, 0, 1440, 900));
  EXPECT_EQ(listed->state().at(kDisplayConfigurationsKey).array()->size(), 20u);
  // Twenty stored entries against one active display give the missing-display code.
  EXPECT_EQ(listed->canSetSystemToCurrentConfiguration(),
            DisplayConfigurationItem::kApplyCheckMissingDisplay);

  // A saved icon picture claiming 2000 x 2000 pixels is read at the 128
  // points it is drawn at, and its bytes are kept as they were.
  auto withIcon = [&](bool interlaced, int side = 2000) {
    auto png = pngOfRows(
        side, side, [](int, int) { return 0x0000ffu; }, interlaced);
    return PlistDictionary{{ItemNameKey, "Desk"},
                           {kDisplayConfigurationsKey, PlistArray{entry(5, 0, 0, 1440, 900)}},
                           {kIntermediateIconImageDataKey, PlistData(png.begin(), png.end())}};
  };
  const auto state = withIcon(false);
  auto drawn = DisplayConfigurationItem::itemWithFrame(kFrame, state);
  ASSERT_TRUE(drawn && drawn->intermediateIconImage());
  // The 2000-pixel picture is read at the 128 points it is drawn at.
  EXPECT_EQ(drawn->intermediateIconImage()->size(), (Size{128, 128}));
  EXPECT_TRUE(near(drawn->intermediateIconImage()->colorAt({64, 64}), kBlue));
  // The saved bytes are kept unchanged, not re-encoded from the smaller image.
  EXPECT_EQ(drawn->state().at(kIntermediateIconImageDataKey),
            state.at(kIntermediateIconImageDataKey));

  // One that would have to be decoded whole is not read: the icon is drawn
  // again from the configuration, and the log says so.
  // So is one of more than 2048 x 2048 pixels, though it shrinks as read.
  for (const auto& stored : {withIcon(true), withIcon(false, 2049)}) {
    // An interlaced picture, or one of 2049 pixels a side, is not read: the icon is drawn again
    // from the current red desktop picture.
    auto redrawn = DisplayConfigurationItem::itemWithFrame(kFrame, stored);
    ASSERT_TRUE(redrawn && redrawn->intermediateIconImage());
    EXPECT_TRUE(near(redrawn->intermediateIconImage()->colorAt({64, 50}), kRed));
  }
  removeLogObserver(token);
  auto said = [&](const std::string& text) {
    return std::any_of(logged.begin(), logged.end(), [&](const std::string& line) {
      return line.find(text) != std::string::npos;
    });
  };
  // 25 entries with room for 20 leave 25 − 20 = 5 past the limit.
  EXPECT_TRUE(said("Display configuration Wall: 5 display entries past the 20"));
  EXPECT_TRUE(said("Display configuration Desk: its saved icon picture"));
}

}  // namespace display_configuration_item_tests
