/*
 * Drives the application delegate through nested modal alerts, event monitor registration and
 * pop-up row menus, with simulated input played while an alert or a menu runs modally. Each test
 * starts with launchAnswered, which queues an answer for the start-up alert and then drains any
 * answer left over. Menu tests build a four-entry menu with makeMenu and hand play a list of steps
 * (closures from wait, moveTo and press, or inline ones) that run while the menu tracks. They then
 * call popUp, so the values those steps captured are checked after the menu has closed. Alert
 * tests schedule blocks with executeBlockOnMainThread at clock times such as 1, 2 and 3, which run
 * while runModal is still waiting.
 */
#include <gtest/gtest.h>

#include "Views/EventCaptureView.h"
#include "application/AppFixture.h"
#include "maker-common/Threads.h"
#include "platform/Alert.h"
#include "platform/Application.h"
#include "platform/KeyCodes.h"
#include "platform/Menu.h"
#include "platform/RunLoop.h"
#include "platform/TextField.h"
#include "platform/Window.h"
#include "platform/sim/SimMenus.h"

namespace interaction_tests {

using namespace platform;

namespace {

// An empty monitor: the test needs only distinct objects whose lifetimes it controls, to see
// whether the lists hold them weakly.
struct Monitor : EventMonitorProtocol {};

// Counts both More callbacks. On invocation it appends Gamma and Delta to the item's own menu;
// with the More entry gone, the four entries from makeMenu become five.
struct MoreTarget : MoreMenuItemDelegate {
  int invoked = 0;
  int selected = 0;
  // Adds its entries to item->menu() rather than a stored menu, so it follows whichever menu
  // makeMenu built last.
  void moreMenuItemInvoked(const std::shared_ptr<MenuItem>& item) override {
    ++invoked;
    auto menu = item->menu();
    for (const char* title : {"Gamma", "Delta"})
      menu->addItem(MenuItem::make(title, [](const std::shared_ptr<MenuItem>&) {}));
  }
  void moreMenuItemSelected(const std::shared_ptr<MenuItem>&) override { ++selected; }
};

// Records highlight and close callbacks in the order they arrive, so a test can compare the whole
// sequence; a null item is logged as "none".
struct RowDelegate : MenuDelegate {
  std::vector<std::string> log;
  void menuWillHighlightItem(Menu&, const std::shared_ptr<MenuItem>& item) override {
    log.push_back("highlight " + (item ? item->title() : std::string("none")));
  }
  void menuDidClose(Menu&) override { log.push_back("close"); }
};

class InteractionTest : public AppTest {
 protected:
  // Launches on the first run and answers the one-time start-up alert.
  void launchAnswered() {
    // Queued before launch so the start-up alert finds its answer; the drain loop then discards
    // any answer not consumed, so none can close a later alert in the test.
    sim::SimInput::shared().queueAnswer("OK");
    launch();
    while (sim::SimInput::shared().takeAnswer()) {
    }
  }
  // A row's menu: an entry, a section header, an entry and the More entry.
  void makeMenu() {
    auto noop = [](const std::shared_ptr<MenuItem>&) {};
    menu = Menu::make();
    menu->addItem(MenuItem::make("Alpha", noop));
    header = MenuItem::make("Recent", noop);
    // The section header tag together with setEnabled(false) is what makes the delegate give this
    // entry a non-editable label as its view.
    header->setTag(kSectionHeaderMenuItemTag);
    header->setEnabled(false);
    menu->addItem(header);
    menu->addItem(MenuItem::make("Beta", noop));
    more = MenuItem::make("...More...", noop);
    more->setTag(kMoreMenuItemTag);
    // The More tag and this target let the delegate call moreMenuItemInvoked and
    // moreMenuItemSelected on MoreTarget.
    more->setTarget(target);
    menu->addItem(more);
  }
  // Returns a step instead of advancing now: the clock moves only when play runs the step, while
  // the menu is tracking.
  static std::function<void()> wait(double seconds) {
    return [seconds] { RunLoop::main().advanceBy(seconds); };
  }
  static std::function<void()> moveTo(const std::shared_ptr<MenuItem>& item) {
    return [item] {
      // The frame is looked up when the step runs, that is while the menu is on screen;
      // ASSERT_TRUE in a void lambda only leaves the lambda, so a missing frame fails the test and
      // skips this one move.
      auto frame = sim::SimMenus::shared().globalFrameOfItem(*item);
      ASSERT_TRUE(frame);
      sim::SimInput::shared().postMouseMove({frame->midX(), frame->midY()});
    };
  }
  static std::function<void()> press(std::uint16_t code) {
    return [code] {
      // Down and up are posted back to back with no clock advance between them.
      sim::SimInput::shared().postKey(code, true);
      sim::SimInput::shared().postKey(code, false);
    };
  }
  // Passing rowDelegate is what fills its log; the call comes back only after the menu has closed.
  void popUp() { delegate->popUpMenu(menu, nullptr, {300, 700}, nullptr, rowDelegate); }

  std::shared_ptr<Menu> menu;
  std::shared_ptr<MenuItem> header, more;
  // Created once per fixture, so a loop over cases sees counts left from the previous case unless
  // it resets them.
  std::shared_ptr<MoreTarget> target = std::make_shared<MoreTarget>();
  std::shared_ptr<RowDelegate> rowDelegate = std::make_shared<RowDelegate>();
};

TEST_F(InteractionTest, NestedAlertsChangeTheLevelAtTheFirstBeginAndTheLastEndOnly) {
  launchAnswered();
  advance(2.5);
  // A Command-Tab activation puts the window at the screen saver level, the level the test expects
  // to come back at the end.
  delegate->activateApplicationWithActivationMethod(kActivationMethodCommandTab);
  auto window = delegate->window();
  ASSERT_EQ(window->level(), kScreenSaverWindowLevel);
  std::vector<int> levels;
  long long deepest = 0;
  // At t=1 the outer alert is running: its begin has already dropped the window to floating, and a
  // nested begin/end around the inner alert must leave it floating.
  executeBlockOnMainThread(
      [&] {
        levels.push_back(window->level());
        delegate->beginUserInteraction();
        auto inner = Alert::alertWithMessageText("Inner", "OK", "", "", "");
        inner->runModal();
        delegate->endUserInteraction();
        levels.push_back(window->level());
      },
      1);
  // At t=2 the inner alert is running, two interactions deep; the Return posted here closes the
  // inner alert, which lets the t=1 block finish.
  executeBlockOnMainThread(
      [&] {
        deepest = delegate->userInteractionLevel();
        levels.push_back(window->level());
        sim::SimInput::shared().postKey(kVK_Return, true);  // closes the inner alert
      },
      2);
  // At t=3 only the outer alert is left, and this Return closes it.
  executeBlockOnMainThread([&] { sim::SimInput::shared().postKey(kVK_Return, true); }, 3);

  // The first begin lowers the level before any alert shows.
  delegate->beginUserInteraction();
  EXPECT_EQ(window->level(), kFloatingWindowLevel);
  Alert::alertWithMessageText("Outer", "OK", "", "", "")->runModal();
  delegate->endUserInteraction();

  EXPECT_EQ(deepest, 2);
  // Three samples, each floating: the level moved only when the count went from 0 to 1 and from 1
  // back to 0.
  EXPECT_EQ(levels, std::vector<int>(3, kFloatingWindowLevel));
  EXPECT_EQ(delegate->userInteractionLevel(), 0);
  EXPECT_EQ(window->level(), kScreenSaverWindowLevel);
  // Inner was the last alert opened, after Outer, so it is the last alert text recorded.
  EXPECT_EQ(sim::SimEvents::shared().textsOfKind("alert").back(), "Inner");
}

TEST_F(InteractionTest, TheEndOfADialogRestoresTheLevelOfTheActivation) {
  struct Case {
    int method;
    int level;
  };
  // Double tap floats and Command-Tab uses the screen saver level; ending the dialog must bring
  // back the level of each activation.
  for (const Case& c : {Case{kActivationMethodCommandDoubleTap, kFloatingWindowLevel},
                        Case{kActivationMethodCommandTab, kScreenSaverWindowLevel}}) {
    launchAnswered();
    advance(2.5);
    delegate->activateApplicationWithActivationMethod(c.method);
    ASSERT_EQ(delegate->state(), 1);
    delegate->beginUserInteraction();
    EXPECT_EQ(delegate->window()->level(), kFloatingWindowLevel);
    delegate->endUserInteraction();
    EXPECT_EQ(delegate->window()->level(), c.level) << "method " << c.method;
    // Quitting ends each case, so the next case launches anew.
    quitApplication(delegate);
  }
}

TEST_F(InteractionTest, MonitorsAreListedOnceAndHeldWeakly) {
  launchAnswered();
  using Add = void (Quorvant::*)(const std::shared_ptr<EventMonitorProtocol>&);
  using List = std::vector<std::shared_ptr<EventMonitorProtocol>> (AppDelegate::*)() const;
  using Has = bool (AppDelegate::*)() const;
  struct Kind {
    Add add, remove;
    List list;
    Has has;
  };
  // Member pointers let one body check the key and the mouse monitor lists alike.
  for (const Kind& k :
       {Kind{&Quorvant::addKeyEventMonitor, &Quorvant::removeKeyEventMonitor,
             &AppDelegate::keyEventMonitors, &AppDelegate::hasKeyEventMonitorList},
        Kind{&Quorvant::addMouseEventMonitor, &Quorvant::removeMouseEventMonitor,
             &AppDelegate::mouseEventMonitors, &AppDelegate::hasMouseEventMonitorList}}) {
    auto& controller = *quorvant;
    auto& d = *delegate;
    (controller.*k.add)(nullptr);
    EXPECT_FALSE((d.*k.has)());
    auto first = std::make_shared<Monitor>();
    auto second = std::make_shared<Monitor>();
    (controller.*k.add)(first);
    (controller.*k.add)(second);
    (controller.*k.add)(first);  // moves to the end, listed once
    using Monitors = std::vector<std::shared_ptr<EventMonitorProtocol>>;
    // Adding first a second time moves it behind second instead of listing it twice.
    EXPECT_EQ((d.*k.list)(), (Monitors{second, first}));
    // Dropping the test's last reference removes second from the list, so the list holds monitors
    // weakly.
    second.reset();
    EXPECT_EQ((d.*k.list)(), Monitors{first});
    (controller.*k.remove)(first);
    // Removing the only monitor left removes the list itself, not just its contents.
    EXPECT_FALSE((d.*k.has)());
    EXPECT_TRUE((d.*k.list)().empty());
  }
}

TEST_F(InteractionTest, TaggedEntriesGetTheirLookAndTheMenuIsOpenUntilItCloses) {
  launchAnswered();
  makeMenu();
  // Read before popping up, because the header label is expected 10 points narrower than the menu
  // and 16 points high.
  const double width = menu->size().width;
  bool displayed = false;
  std::shared_ptr<TextField> label;
  // The first step samples state while the menu shows; the move highlights Alpha, giving the first
  // log entry, and Escape closes the menu, giving "close".
  play({[&] {
          displayed = delegate->popUpMenuIsBeingDisplayed();
          label = std::dynamic_pointer_cast<TextField>(header->view());
        },
        moveTo(menu->itemAtIndex(0)), press(kVK_Escape)});
  popUp();
  EXPECT_TRUE(displayed);
  ASSERT_TRUE(label);
  EXPECT_EQ(label->stringValue(), "Recent");
  EXPECT_EQ(label->frame().size, (Size{width - 10, 16}));
  EXPECT_FALSE(label->isEditable());
  EXPECT_TRUE(std::dynamic_pointer_cast<MenuTrackingView>(more->view()));
  EXPECT_EQ(rowDelegate->log, (std::vector<std::string>{"highlight Alpha", "close"}));
  EXPECT_FALSE(delegate->popUpMenuIsBeingDisplayed());
  // Closing clears both the delegate's More entry and the menu's delegate.
  EXPECT_EQ(delegate->moreMenuItem(), nullptr);
  EXPECT_EQ(menu->delegate(), nullptr);
  // The release of the click that closed the menu does not act on the panel.
  EXPECT_TRUE(EventCaptureView::ignoresMouseUps());
  // Mouse-ups stay ignored for less than 0.5 s after the closing click.
  advance(0.5);
  EXPECT_FALSE(EventCaptureView::ignoresMouseUps());
}

TEST_F(InteractionTest, RestingOnMoreOpensTheRestOfTheMenuOnlyAfterTwoThirdsOfASecond) {
  launchAnswered();
  struct Case {
    double rest;
    int invoked;
  };
  // Resting 0.5 s on More does nothing and 0.7 s invokes it, which puts the limit between the two.
  for (const Case& c : {Case{0.5, 0}, Case{0.7, 1}}) {
    makeMenu();
    long entriesAfterRest = 0;
    // The count is read right after the rest; moving back to Alpha and waiting 1.0 s before Escape
    // shows that a later wait does not change the outcome.
    play({moveTo(more), wait(c.rest), [&] { entriesAfterRest = menu->numberOfItems(); },
          moveTo(menu->itemAtIndex(0)), wait(1.0), press(kVK_Escape)});
    popUp();
    EXPECT_EQ(target->invoked, c.invoked) << "rest " << c.rest;
    // Four entries from makeMenu, or five once Gamma and Delta are added and More is gone.
    EXPECT_EQ(entriesAfterRest, c.invoked ? 5 : 4);
    EXPECT_EQ(menu->indexOfItem(more) >= 0, c.invoked == 0);
    // The target is shared across cases, so its count is reset; makeMenu builds a fresh menu and
    // More entry each time.
    target->invoked = 0;
  }
}

TEST_F(InteractionTest, AScrollWhileTheMenuShowsMoreInvokesItAtOnce) {
  launchAnswered();
  makeMenu();
  int invokedAfterScroll = -1;
  // The scroll invokes More right away, with no rest on it; the second scroll finds no More entry,
  // so the count stays 1.
  play({moveTo(menu->itemAtIndex(0)), [] { sim::SimInput::shared().postScroll(0, -3); },
        [&] { invokedAfterScroll = target->invoked; },
        [] { sim::SimInput::shared().postScroll(0, -3); },  // no More entry any longer
        press(kVK_Escape)});
  popUp();
  EXPECT_EQ(invokedAfterScroll, 1);
  EXPECT_EQ(target->invoked, 1);
  EXPECT_NE(menu->itemWithTitle("Gamma"), nullptr);
}

TEST_F(InteractionTest, AClickOnMoreClosesTheMenuAndSelectsItAMomentLater) {
  launchAnswered();
  makeMenu();
  // The click is posted at the centre of the More entry while the menu tracks.
  play({[&] {
    auto frame = *sim::SimMenus::shared().globalFrameOfItem(*more);
    sim::SimInput::shared().postClick({frame.midX(), frame.midY()}, false);
  }});
  popUp();
  // The menu is closed when popUp returns, yet the selection callback waits until 0.1 s later; the
  // click never adds entries, so invoked stays 0.
  EXPECT_FALSE(delegate->popUpMenuIsBeingDisplayed());
  EXPECT_EQ(target->selected, 0);
  advance(0.1);
  EXPECT_EQ(target->selected, 1);
  EXPECT_EQ(target->invoked, 0);
}

TEST_F(InteractionTest, AnUnansweredAlertStaysOpenUntilTheUtilityTimersAbort) {
  launchAnswered();
  auto alert = Alert::alertWithMessageText("Quorvant Loss in Functionality", "OK", "", "", "");
  bool openLater = false;
  // At t=5 nobody has answered, and the alert must still be on screen.
  executeBlockOnMainThread([&] { openLater = alert->window()->isVisible(); }, 5);
  // What the utility timer does when the state an alert is about no longer holds.
  executeBlockOnMainThread([] { Application::shared().abortModal(); }, 6);
  delegate->beginUserInteraction();
  EXPECT_EQ(alert->runModal(), kModalResponseAbort);
  delegate->endUserInteraction();
  EXPECT_TRUE(openLater);
  EXPECT_DOUBLE_EQ(now(), 6);
}

}  // namespace

}  // namespace interaction_tests
