/*
 * Tests the separator item's styles, its configure menu and apply-to-all prompt, its saved state,
 * and its clock style, whose face is drawn for a time zone and cached process-wide. Menu tests
 * build separators through the fixture's separator helper, which keeps each one in made so
 * styles() can read every style back at once. Clock tests launch the app in New York local time,
 * wait for the panel, and then empty the shared clock picture cache. setWallTime sets the manual
 * clock, and advance moves it on so the display timer fires. TearDown releases the clock before
 * the app goes and puts the local zone back to UTC.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <any>
#include <cctype>
#include <cmath>

#include "AppDelegate/AppDelegate.h"
#include "ItemFixture.h"
#include "Item/Custom/SeparatorItem.h"
#include "application/AppFixture.h"
#include "common/Timer.h"
#include "platform/Image.h"
#include "platform/Menu.h"
#include "platform/TimeZone.h"
#include "platform/UserDefaults.h"
#include "platform/sim/SimEvents.h"
#include "platform/sim/SimInput.h"

namespace separator_item_tests {

namespace {

using platform::MenuItem;
using Entries = std::vector<std::shared_ptr<MenuItem>>;

// Texts of every alert the simulated event log has recorded since it was last cleared.
std::vector<std::string> alerts() {
  return platform::sim::SimEvents::shared().textsOfKind("alert");
}

std::int64_t lastChosenStyle() {
  // The style the user chose last, kept under the SeparatorIndex default; new separators start
  // with it.
  return platform::UserDefaults::standard().integerForKey("SeparatorIndex");
}

void choose(const std::shared_ptr<MenuItem>& entry) {
  // Ends the test rather than calling an entry that has no action; in a void helper, ASSERT
  // returns only from the helper.
  ASSERT_TRUE(entry && entry->action());
  // The action receives its own entry, as a menu passes its sender.
  entry->action()(entry);
}

// A wall time in the desktop's zone.
void setWallTime(int hour, int minute, int second) {
  // The date is fixed, so only the hour, minute and second vary between tests; they are read in
  // the local zone the test has set.
  platform::manualClock()->setSecondsSince1970(
      platform::dateFromLocalTime(2026, 1, 5, hour, minute, second).secondsSince1970);
}

// The darkest red of the pixels around a point: thin hands are antialiased.
double darkestNear(const platform::Image& image, platform::Point p) {
  // Starts at full red, so a neighbourhood with no dark pixel reads as 1.
  double darkest = 1;
  for (int dx = -1; dx <= 1; ++dx)
    for (int dy = -1; dy <= 1; ++dy)
      darkest = std::min(darkest, image.colorAt({p.x + dx, p.y + dy}).red);
  return darkest;
}

// Clocks are shared process-wide: a test starts without the others'.
void forgetClocks() {
  // Moving the clock 1e6 s ahead (over eleven days) makes every cached picture far older than the
  // hour after which the purge drops it.
  platform::manualClock()->setSecondsSince1970(platform::Date::now().secondsSince1970 + 1e6);
  SeparatorItem::purgeStaleClocksImages();
  // Stops here if any picture survived, because the cache counts checked later start from zero.
  ASSERT_TRUE(SeparatorItem::clockImages().empty());
}

// ------------------------------------------------------------ styles and menu

class SeparatorMenuTest : public ItemTest {
 protected:
  // Each separator goes into made, so styles() lists them in the order they were made.
  std::shared_ptr<SeparatorItem> separator(std::int64_t style) {
    auto item = SeparatorItem::itemWithFrame(kFrame);
    item->setStyle(static_cast<std::int32_t>(style));
    made.push_back(item);
    return item;
  }
  std::vector<std::int64_t> styles() const {
    std::vector<std::int64_t> list;
    // imageIndex is the style as the item reports it after setStyle or a menu choice.
    for (const auto& item : made) list.push_back(item->imageIndex());
    return list;
  }
  std::vector<std::shared_ptr<SeparatorItem>> made;
};

TEST_F(SeparatorMenuTest, ApplyToAllAsksOnlyForAnOrdinaryStyleAmongSeveralSeparators) {
  struct Case {
    const char* what;
    int chooser;  // 0 and 1 are of style 0, 2 is a clock
    std::int64_t style;
    const char* answer;  // none: no alert
    std::vector<std::int64_t> after;
  } cases[] = {
      {"all, from a plain one", 0, 3, "Use for All", {3, 3, 8}},
      {"all, from the clock", 2, 3, "Use for All", {3, 3, 3}},
      {"this one only", 1, 3, "Use for this Separator", {0, 3, 8}},
      {"the clock style", 0, 8, nullptr, {8, 0, 8}},
  };
  // Each case rebuilds the same three separators, two plain and one clock, and clears the event
  // log, so no case sees another case's alerts.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    made.clear();
    separator(0);
    separator(0);
    separator(8);
    platform::sim::SimEvents::shared().clear();
    // The queued text is the button the simulated alert answers with.
    if (c.answer) platform::sim::SimInput::shared().queueAnswer(c.answer);
    // Each separator builds its own menu; chooser picks which separator's menu is used.
    auto entries = made[static_cast<std::size_t>(c.chooser)]->configureMenuItems();
    // Entries are indexed by style, so entries[3] chooses style 3.
    choose(entries[static_cast<std::size_t>(c.style)]);
    // From a plain separator, "Use for All" gives {3, 3, 8}: the clock keeps its style. From the
    // clock, all three become 3. "This Separator" on separator 1 gives {0, 3, 8}. Choosing the
    // clock style changes only the chooser and asks nothing.
    EXPECT_EQ(styles(), c.after);
    EXPECT_EQ(alerts(), c.answer ? std::vector<std::string>{"Apply to All?"}
                                 : std::vector<std::string>{});
    // Whatever the answer, the chosen style becomes the default for new separators.
    EXPECT_EQ(lastChosenStyle(), c.style);
  }
}

TEST_F(SeparatorMenuTest, ALoneSeparatorChangesAtOnceAndNewOnesFollowTheLastChoice) {
  auto only = separator(0);
  // Entry 5 is style 5; with no other separator, no alert is raised.
  choose(only->configureMenuItems()[5]);
  EXPECT_TRUE(alerts().empty());
  EXPECT_EQ(only->imageIndex(), 5);
  EXPECT_EQ(lastChosenStyle(), 5);
  auto next = SeparatorItem::itemWithFrame(kFrame);
  EXPECT_EQ(next->imageIndex(), 5);
  // The shared default image follows the last choice too, pixel for pixel.
  EXPECT_TRUE(SeparatorItem::defaultImage()->hasSamePixelsAs(*SeparatorItem::imageWithIndex(5)));
}

TEST_F(SeparatorMenuTest, TheMenuOffersEveryStyleAndAClocksNameAndZones) {
  auto plain = separator(2);
  const Entries entries = plain->configureMenuItems();
  // Nine entries: styles 0 to 8, the last being the clock.
  ASSERT_EQ(entries.size(), 9u);
  for (std::size_t n = 0; n < entries.size(); ++n) {
    // Entries are pictures only: each has an empty title, is unchecked (even the current style 2),
    // and is enabled.
    EXPECT_EQ(entries[n]->title(), "") << n;
    EXPECT_EQ(entries[n]->state(), platform::kOffState) << n;
    EXPECT_TRUE(entries[n]->isEnabled()) << n;
    EXPECT_EQ(std::any_cast<std::int64_t>(entries[n]->representedObject()),
              static_cast<std::int64_t>(n));
    ASSERT_TRUE(entries[n]->image());
    EXPECT_EQ(entries[n]->image()->size(), (platform::Size{40, 40})) << n;
    // Seen on the menu's white: the middle of the picture holds both a dark
    // ground and a mark clearly lighter than it.
    double darkest = 1, lightest = 0;
    // Samples a 28 by 28 grid at pixel centres, leaving a 6-pixel margin around the 40-pixel
    // picture.
    for (double y = 6.5; y < 34; ++y)
      for (double x = 6.5; x < 34; ++x) {
        const auto c = entries[n]->image()->colorAt({x, y});
        // Composites the red channel over white: a transparent pixel reads 1 and an opaque black
        // one reads 0.
        const double onWhite = c.red * c.alpha + (1 - c.alpha);
        darkest = std::min(darkest, onWhite);
        lightest = std::max(lightest, onWhite);
      }
    EXPECT_LT(darkest, 0.5) << n;
    // For example, a ground of 0.3 needs a mark above 0.45.
    EXPECT_GT(lightest - darkest, 0.15) << n;
  }
  // A plain separator's clock entry has no submenu; here the submenu comes only once the separator
  // is a clock.
  EXPECT_FALSE(entries[8]->hasSubmenu());

  auto clock = separator(8);
  // The zone is set as an abbreviation, and the submenu shows it together with its identifier.
  clock->setTimeZone(std::string("PST"));
  auto submenu = clock->configureMenuItems()[8]->submenu();
  ASSERT_TRUE(submenu);
  EXPECT_EQ(submenu->title(), "Clock Configure");
  const auto& items = submenu->items();
  // The name entry, a separator line, then one entry for each known abbreviation.
  ASSERT_EQ(items.size(), 2 + platform::timeZoneAbbreviations().size());
  EXPECT_EQ(items[0]->title(), "Set Clock Name...");
  EXPECT_TRUE(items[1]->isSeparatorItem());
  std::vector<std::string> zones, checked;
  for (std::size_t i = 2; i < items.size(); ++i) {
    // Each zone entry carries its abbreviation as a string.
    zones.push_back(std::any_cast<std::string>(items[i]->representedObject()));
    if (items[i]->state() == platform::kOnState) checked.push_back(items[i]->title());
  }
  // Only the item's own zone is checked.
  EXPECT_EQ(checked, std::vector<std::string>{"PST (America/Los_Angeles)"});
  // Zones are ordered by abbreviation, ignoring case, so ADT comes first.
  EXPECT_TRUE(std::is_sorted(zones.begin(), zones.end(), [](const auto& a, const auto& b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [](char x, char y) { return std::tolower(x) < std::tolower(y); });
  }));
  EXPECT_EQ(items[2]->title(), "ADT (America/Halifax)");

  // Choosing a zone keeps it with the item's state.
  auto est = std::find_if(items.begin(), items.end(),
                          [](const auto& item) { return item->title() == "EST (America/New_York)"; });
  ASSERT_NE(est, items.end());
  choose(*est);
  // The choice stores the abbreviation, not the entry's title.
  EXPECT_EQ(clock->timeZone(), "EST");
}

TEST_F(SeparatorMenuTest, ARestoredSeparatorKeepsStyleNameAndZone) {
  auto clock = separator(8);
  clock->setName(std::string("Home"));
  clock->setTimeZone(std::string("JST"));
  // state() is the dictionary saved for the item.
  const auto state = clock->state();
  EXPECT_EQ(*platform::find(state, "SeparatorIndex")->integer(), 8);
  EXPECT_EQ(*platform::find(state, "SeparatorTimeZone")->string(), "JST");
  // Restoring from that dictionary brings back style, name and zone, but the item gets a new
  // unique ID.
  auto again = SeparatorItem::itemWithFrame(kFrame, state);
  EXPECT_EQ(again->imageIndex(), 8);
  EXPECT_EQ(again->name(), "Home");
  EXPECT_EQ(again->timeZone(), "JST");
  EXPECT_NE(again->uniqueID(), clock->uniqueID());
  // A separator without a zone saves no zone key at all.
  EXPECT_FALSE(platform::find(separator(3)->state(), "SeparatorTimeZone"));
}

// ------------------------------------------------------------ the clock

class SeparatorClockTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    // The expected faces are New York wall times, so the local zone is set before the launch.
    ASSERT_TRUE(platform::setLocalTimeZone("America/New_York"));
    launch();
    // The start-up lets the panel come only after a while.
    advance(7);
    // Emptied after the launch and the wait, so the cache counts in each test start from zero.
    forgetClocks();
  }
  void TearDown() override {
    // The clock is released before the app fixture is torn down.
    clock.reset();
    AppTest::TearDown();
    // Later tests run in UTC again.
    platform::setLocalTimeZone("UTC");
  }
  void bringUpThePanel() {
    delegate->activateApplicationWithActivationMethod(kActivationMethodPresent);
    // Stops the test if the delegate is not in state 1 after the activation.
    ASSERT_EQ(delegate->state(), 1);
  }
  std::shared_ptr<SeparatorItem> makeClock() {
    // A 32 by 32 frame; setStyle(8) then makes it a clock.
    clock = SeparatorItem::itemWithFrame(platform::Rect(0, 0, 32, 32));
    clock->setStyle(8);
    return clock;
  }
  std::shared_ptr<SeparatorItem> clock;
};

TEST_F(SeparatorClockTest, At1445TheHandsPointBetweenTwoAndThreeAndToNine) {
  // Hands for 2:45 with 100 as the size: the hour hand is 50 long and the minute hand 70, half and
  // seven tenths of the size.
  const auto hands = SeparatorItem::clockHands({2, 45}, 100);
  EXPECT_NEAR(std::hypot(hands.hour.x, hands.hour.y), 50, 1e-9);
  EXPECT_NEAR(std::hypot(hands.minute.x, hands.minute.y), 70, 1e-9);
  // Clockwise from twelve, y up: 2:45 is 82.5 degrees, three quarters of
  // the way from two (60) to three (90).
  EXPECT_NEAR(std::atan2(hands.hour.x, hands.hour.y) * 180 / M_PI, 82.5, 1e-9);
  // 45 minutes is 270 degrees clockwise from twelve, so the minute hand points straight left, at
  // (-70, 0).
  EXPECT_NEAR(hands.minute.x, -70, 1e-9);
  EXPECT_NEAR(hands.minute.y, 0, 1e-9);

  setWallTime(14, 45, 0);
  ClockFace face;
  auto drawn = SeparatorItem::analogClockImageForTimeZone("EST", &face);
  // The face gives the hour on a twelve-hour dial: 14:45 reads {2, 45}.
  EXPECT_EQ(face, (ClockFace{2, 45}));
  ASSERT_TRUE(drawn);
  // The picture is 200 by 200, whatever the separator's frame.
  EXPECT_EQ(drawn->size(), (platform::Size{200, 200}));
  // Along the minute hand (y down here) the face is inked; the empty face is not.
  auto plain = SeparatorItem::imageWithIndex(8)->scaledToSize({200, 200});
  // Halfway along the minute hand: 50 pixels left of the centre (100, 100).
  const platform::Point onMinuteHand{100 - 50, 100};
  // The hand vector has y up and the image has y down, hence the minus; scaling by 0.8 puts the
  // point 40 pixels out, inside the hand.
  const platform::Point onHourHand{100 + hands.hour.x * 0.8, 100 - hands.hour.y * 0.8};
  EXPECT_LT(darkestNear(*drawn, onMinuteHand), 0.6);
  // The same points on the empty face are light, so the darkness comes from the hands.
  EXPECT_GT(darkestNear(*plain, onMinuteHand), 0.8);
  EXPECT_LT(darkestNear(*drawn, onHourHand), 0.6);
  EXPECT_GT(darkestNear(*plain, onHourHand), 0.8);
  // No hand towards four o'clock.
  EXPECT_GT(darkestNear(*drawn, {100 + 50, 100 + 20}), 0.8);
}

TEST_F(SeparatorClockTest, TheFirstDisplayFixesTheSystemZoneAndPicturesAreSharedFor30Seconds) {
  // Ten seconds before 14:45, so the redraw 30 s later crosses into the next minute.
  setWallTime(14, 44, 50);
  makeClock();
  // Not brought up by the user: the empty face, no zone yet.
  EXPECT_FALSE(clock->timeZone());
  EXPECT_FALSE(clock->clockFace());
  bringUpThePanel();
  // The first display takes the system zone, New York, as EST and saves it in the state.
  clock->tabRowWillBeDisplayed();
  EXPECT_EQ(clock->timeZone(), "EST");
  EXPECT_EQ(*platform::find(clock->state(), "SeparatorTimeZone")->string(), "EST");
  EXPECT_EQ(clock->clockFace(), (ClockFace{2, 44}));
  ASSERT_TRUE(clock->displayTimer());
  EXPECT_EQ(clock->displayTimer()->name(), "Separator Clock Timer");
  // The timer ticks every 15 s: the tick at 15 s keeps the picture, and the one at 30 s draws a
  // new one.
  EXPECT_EQ(clock->displayTimer()->timeInterval(), 15.0);
  advance(15);  // 14:45:05, still the picture of 14:44:50
  EXPECT_EQ(clock->clockFace(), (ClockFace{2, 44}));
  // One picture in the shared cache.
  EXPECT_EQ(SeparatorItem::clockImages().size(), 1u);
  advance(15);  // 30 s on: drawn again
  EXPECT_EQ(clock->clockFace(), (ClockFace{2, 45}));
  // The 14:44 picture stays cached next to the new 14:45 one.
  EXPECT_EQ(SeparatorItem::clockImages().size(), 2u);

  // Another style leaves the timer running; the row going stops it.
  clock->setStyle(1);
  EXPECT_TRUE(clock->displayTimer());
  // A non-clock style shows no face, yet the timer keeps running until the row is dismissed.
  EXPECT_FALSE(clock->clockFace());
  clock->tabRowWillBeDismissed();
  EXPECT_FALSE(clock->displayTimer());
  // Dismissal stops the timer but keeps the pictures that are under an hour old.
  EXPECT_EQ(SeparatorItem::clockImages().size(), 2u);
}

TEST_F(SeparatorClockTest, ZonesShowTheirOwnTimeAndAnUnknownOneTheSystems) {
  setWallTime(14, 5, 0);  // New York
  bringUpThePanel();
  struct Case {
    const char* zone;
    ClockFace face;
  } cases[] = {{"PST", {11, 5}}, {"JST", {4, 5}}, {"UTC", {7, 5}}, {"XYZ", {2, 5}}};
  // 14:05 in New York is 11:05 PST, 4:05 the next morning JST and 19:05 UTC, shown as 7:05; XYZ is
  // unknown and shows the system's 2:05.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.zone);
    makeClock();
    clock->setTimeZone(std::string(c.zone));
    clock->tabRowWillBeDisplayed();
    EXPECT_EQ(clock->clockFace(), c.face);
    // The unknown abbreviation is kept, not replaced by the system's.
    EXPECT_EQ(clock->timeZone(), c.zone);
  }
}

TEST_F(SeparatorClockTest, FacesGoRoundAtMidnightInTheirOwnZone) {
  // Wall times in New York on 5 and 6 January.
  struct Case {
    int day, hour, minute;
    const char* zone;
    ClockFace face;
  } cases[] = {
      {5, 23, 59, "EST", {11, 59}}, {6, 0, 0, "EST", {0, 0}},   {6, 12, 0, "EST", {0, 0}},
      {6, 12, 59, "EST", {0, 59}},  {6, 2, 59, "PST", {11, 59}}, {6, 3, 0, "PST", {0, 0}},
      {5, 9, 59, "JST", {11, 59}},  {5, 10, 0, "JST", {0, 0}},   {5, 19, 1, "UTC", {0, 1}},
  };
  // Faces are twelve-hour, so noon and midnight both give {0, 0}. Midnight in PST is 3:00 in New
  // York, midnight in JST is 10:00, and 19:01 in New York is 0:01 UTC.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.zone) + " " + std::to_string(c.hour) + ":" +
                 std::to_string(c.minute));
    const auto date = platform::dateFromLocalTime(2026, 1, c.day, c.hour, c.minute, 0);
    // clockFaceForTimeZone computes a face for any date without drawing or caching.
    EXPECT_EQ(SeparatorItem::clockFaceForTimeZone(c.zone, date), c.face);
  }

  // A shown clock in Tokyo goes from 23:59 to 0:00 there, at 10:00 here,
  // by its own timer.
  platform::manualClock()->setSecondsSince1970(
      platform::dateFromLocalTime(2026, 1, 5, 9, 59, 50).secondsSince1970);
  bringUpThePanel();
  makeClock();
  clock->setTimeZone(std::string("JST"));
  clock->tabRowWillBeDisplayed();
  // Ten seconds before midnight in Tokyo.
  EXPECT_EQ(clock->clockFace(), (ClockFace{11, 59}));
  advance(15);
  EXPECT_EQ(clock->clockFace(), (ClockFace{11, 59})) << "the picture of 30 s ago is kept";
  advance(15);
  // The redraw at 30 s comes at 10:00:20 here, which is 0:00 in Tokyo.
  EXPECT_EQ(clock->clockFace(), (ClockFace{0, 0}));
}

TEST_F(SeparatorClockTest, DismissalPurgesPicturesOlderThanAnHour) {
  setWallTime(9, 0, 0);
  // Pictures made at 9:00 for EST and at 9:30 for PST go into the shared cache.
  SeparatorItem::sharedAnalogClockImageForTimeZone("EST");
  setWallTime(9, 30, 0);
  SeparatorItem::sharedAnalogClockImageForTimeZone("PST");
  setWallTime(10, 0, 1);
  makeClock();
  // At 10:00:01 the EST picture is an hour and a second old and is purged; the PST picture, 30
  // minutes old, stays.
  clock->tabRowWillBeDismissed();
  ASSERT_EQ(SeparatorItem::clockImages().size(), 1u);
  EXPECT_EQ(SeparatorItem::clockImages()[0]->timeZone, "PST");
}

}  // namespace

}  // namespace separator_item_tests
