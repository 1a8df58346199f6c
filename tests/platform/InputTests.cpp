// The road of the user's input: event taps, hot keys, monitors, the
// application's dispatch and the key map.
#include <optional>
#include <vector>

#include "platform/Accessibility.h"
#include "platform/Application.h"
#include "platform/EventMonitor.h"
#include "platform/EventTap.h"
#include "platform/HotKeys.h"
#include "platform/KeyCodes.h"
#include "platform/Keyboard.h"
#include "platform/Mouse.h"
#include "platform/RunLoop.h"
#include "platform/Window.h"
#include "platform/sim/SimDesktop.h"
#include "platform/sim/SimEventPipeline.h"
#include "platform/sim/SimInput.h"
#include "platform/sim/SimWorkspace.h"
#include "support/TestEnvironment.h"

namespace input_tests {

using namespace platform;

namespace {

// Installed as the shared application, it keeps every event the pipeline dispatches to it, so
// tests can tell what reached the app from what went to global monitors.
class RecordingApplication : public Application {
 public:
  void sendEvent(const Event& event) override { received.push_back(event); }
  std::vector<Event> received;
};

class InputTest : public QuorvantTest {
 protected:
  // The simulated desktop, input and pipeline are reset before a fresh recording application is
  // installed, so held keys, taps and hot keys from an earlier test cannot leak in.
  void SetUp() override {
    QuorvantTest::SetUp();
    sim::resetDesktop();
    sim::SimInput::shared().reset();
    sim::SimEventPipeline::shared().reset();
    application = std::make_shared<RecordingApplication>();
    Application::setShared(application);
  }
  // The shared application is unset first so nothing is dispatched to it while the simulators are
  // cleared, in the reverse order of SetUp.
  void TearDown() override {
    Application::setShared(nullptr);
    sim::SimEventPipeline::shared().reset();
    sim::SimInput::shared().reset();
    sim::resetDesktop();
    QuorvantTest::TearDown();
  }

  // A tap that records what it sees and passes it on, or swallows what
  // `swallow` says.
  std::shared_ptr<EventTap> makeTap(std::vector<Event>& seen,
                                    std::function<bool(const Event&)> swallow = {},
                                    EventTapPlacement placement = EventTapPlacement::HeadInsert,
                                    EventMask mask = kEventMaskAny) {
    // The callback holds seen by reference, so the vector must outlive the tap. create returns
    // null when no tap can be made, as happens without accessibility trust; in that case no source
    // is added. With a tap, adding its source to the default mode is what lets advance deliver
    // events to it.
    auto tap =
        EventTap::create(EventTapLocation::HID, placement, EventTapOptions::Default, mask,
                         [&seen, swallow](EventType, const Event& event) -> std::optional<Event> {
                           seen.push_back(event);
                           if (swallow && swallow(event)) return std::nullopt;
                           return event;
                         });
    if (tap) RunLoop::main().addSource(tap->runLoopSource(), kDefaultRunLoopMode);
    return tap;
  }

  // The returned token keeps the monitor alive; letting it go stops delivery, as the local-monitor
  // test shows.
  EventMonitorToken recordGlobal(std::vector<Event>& seen, EventMask mask = kEventMaskAny) {
    return addGlobalMonitorForEventsMatchingMask(mask,
                                                 [&seen](const Event& e) { seen.push_back(e); });
  }

  // A window of ours, in front and key.
  std::shared_ptr<Window> keyWindow() {
    // The frame spans x 100 to 500 and y 100 to 400, which the click test relies on.
    auto window = Window::make(Rect(100, 100, 400, 300), kTitledWindowMask);
    window->makeKeyAndOrderFront();
    return window;
  }

  // A full key press: a down then an up, so two events per call.
  static void press(std::uint16_t key) {
    sim::SimInput::shared().postKey(key, true);
    sim::SimInput::shared().postKey(key, false);
  }

  std::shared_ptr<RecordingApplication> application;
};

std::vector<EventType> typesOf(const std::vector<Event>& events) {
  std::vector<EventType> types;
  for (const auto& e : events) types.push_back(e.type);
  return types;
}

// A Command-Tab chord, then a right click and a scroll, all seen by one head tap.
TEST_F(InputTest, TapSeesTheUsersEventsWithCodesFlagsAndDisplayLocations) {
  std::vector<Event> seen;
  auto tap = makeTap(seen);
  ASSERT_TRUE(tap);
  auto& input = sim::SimInput::shared();
  input.postKey(kVK_Command, true);
  input.postKey(kVK_Tab, true);
  input.postKey(kVK_Tab, false);
  input.postKey(kVK_Command, false);
  // Global coordinates (bottom left, y up) become display coordinates.
  input.postClick(Point{10, 890}, true);
  input.postScroll(0, -3);

  // Command yields flagsChanged rather than key events, and postClick with true gives right-button
  // events. Display y is measured from the top: global 890 becomes 10, so the simulated screen is
  // 900 points high.
  ASSERT_EQ(typesOf(seen), (std::vector<EventType>{kEventFlagsChanged, kEventKeyDown, kEventKeyUp,
                                                   kEventFlagsChanged, kEventRightMouseDown,
                                                   kEventRightMouseUp, kEventScrollWheel}));
  EXPECT_EQ(seen[1].keyCode, kVK_Tab);
  EXPECT_EQ(seen[1].flags, kModifierCommand);
  // The flagsChanged sent when Command is released carries the state after release, with no flags.
  EXPECT_EQ(seen[3].flags, 0u);
  EXPECT_EQ(seen[4].location, (Point{10, 10}));
  EXPECT_EQ(seen[4].globalLocation(), (Point{10, 890}));
  EXPECT_EQ(seen[6].scrollDeltaY, -3);
}

TEST_F(InputTest, TapsRunHeadFirstAndTheirAnswerIsWhatGoesOn) {
  std::vector<Event> first, second, global;
  // Tail tap made first; the head tap made later still runs before it.
  auto tail = makeTap(second, {}, EventTapPlacement::TailAppend);
  // Swallows Q by returning nullopt and rewrites every other key to Z. What a tap returns is what
  // later taps and monitors receive.
  auto head = EventTap::create(EventTapLocation::HID, EventTapPlacement::HeadInsert,
                               EventTapOptions::Default, kEventMaskAny,
                               [&](EventType, const Event& e) -> std::optional<Event> {
                                 first.push_back(e);
                                 if (e.keyCode == kVK_ANSI_Q) return std::nullopt;
                                 Event changed = e;
                                 changed.keyCode = kVK_ANSI_Z;
                                 return changed;
                               });
  RunLoop::main().addSource(head->runLoopSource(), kDefaultRunLoopMode);
  auto monitor = recordGlobal(global, eventMaskBit(kEventKeyDown));

  sim::SimInput::shared().postKey(kVK_ANSI_A, true);
  sim::SimInput::shared().postKey(kVK_ANSI_Q, true);

  // The head tap sees both keys; the tail tap and the monitor see only A, rewritten to Z.
  ASSERT_EQ(first.size(), 2u);
  ASSERT_EQ(second.size(), 1u);  // Q was swallowed by the head tap
  EXPECT_EQ(second[0].keyCode, kVK_ANSI_Z);
  ASSERT_EQ(global.size(), 1u);
  EXPECT_EQ(global[0].keyCode, kVK_ANSI_Z);
}

TEST_F(InputTest, ListenOnlyTapCannotSwallowAndMaskLimitsWhatATapSees) {
  std::vector<Event> listened, keysOnly, global;
  // A listen-only tap's answer is ignored: its nullopt neither swallows nor changes the event.
  auto listener = EventTap::create(EventTapLocation::Session, EventTapPlacement::HeadInsert,
                                   EventTapOptions::ListenOnly, kEventMaskAny,
                                   [&](EventType, const Event& e) -> std::optional<Event> {
                                     listened.push_back(e);
                                     return std::nullopt;
                                   });
  RunLoop::main().addSource(listener->runLoopSource(), kDefaultRunLoopMode);
  // Masked to key down, so of the press's down and up this tap sees only the down.
  auto keys = makeTap(keysOnly, {}, EventTapPlacement::TailAppend, eventMaskBit(kEventKeyDown));
  auto monitor = recordGlobal(global);

  press(kVK_ANSI_A);
  EXPECT_EQ(listened.size(), 2u);
  EXPECT_EQ(typesOf(keysOnly), (std::vector<EventType>{kEventKeyDown}));
  // The monitor still gets both events, even though the listener returned nullopt for each.
  EXPECT_EQ(global.size(), 2u);
}

TEST_F(InputTest, NoTapWithoutTrustAndRevokedTrustTurnsTheTapOff) {
  std::vector<Event> seen;
  // Without accessibility trust, create returns null and makeTap adds nothing.
  sim::SimWorkspace::shared().setAccessibilityTrusted(false);
  EXPECT_FALSE(makeTap(seen));

  sim::SimWorkspace::shared().setAccessibilityTrusted(true);
  std::vector<EventType> notices;
  auto tap = EventTap::create(EventTapLocation::HID, EventTapPlacement::HeadInsert,
                              EventTapOptions::Default, kEventMaskAny,
                              [&](EventType type, const Event& e) -> std::optional<Event> {
                                // Disable notices are recognised as types at or above
                                // kEventTapDisabledByTimeout and collected apart from ordinary
                                // events.
                                if (type >= kEventTapDisabledByTimeout) notices.push_back(type);
                                seen.push_back(e);
                                return e;
                              });
  ASSERT_TRUE(tap);
  RunLoop::main().addSource(tap->runLoopSource(), kDefaultRunLoopMode);
  EXPECT_TRUE(tap->isEnabled());

  // Revoking trust disables the tap before the press reaches its callback.
  sim::SimWorkspace::shared().setAccessibilityTrusted(false);
  press(kVK_ANSI_A);
  EXPECT_TRUE(seen.empty());
  EXPECT_FALSE(tap->isEnabled());
  tap->setEnabled(true);  // the system keeps it off
  EXPECT_FALSE(tap->isEnabled());
  // The disable notice is queued and delivered only when the run loop turns.
  advance(0);
  EXPECT_EQ(notices, (std::vector<EventType>{kEventTapDisabledByUserInput}));
}

TEST_F(InputTest, TimedOutTapLetsEventsPassUntilEnabledAgain) {
  std::vector<Event> seen, global;
  std::vector<EventType> notices;
  // Swallows every ordinary event and passes disable notices through.
  auto tap = EventTap::create(EventTapLocation::HID, EventTapPlacement::HeadInsert,
                              EventTapOptions::Default, kEventMaskAny,
                              [&](EventType type, const Event& e) -> std::optional<Event> {
                                if (type >= kEventTapDisabledByTimeout) {
                                  notices.push_back(type);
                                  return e;
                                }
                                seen.push_back(e);
                                return std::nullopt;
                              });
  RunLoop::main().addSource(tap->runLoopSource(), kDefaultRunLoopMode);
  auto monitor = recordGlobal(global, eventMaskBit(kEventKeyDown));

  // While the tap is disabled by timeout, events bypass it, so the key down reaches the global
  // monitor.
  sim::SimEventPipeline::shared().disableTapsByTimeout();
  EXPECT_FALSE(tap->isEnabled());
  press(kVK_ANSI_B);
  EXPECT_TRUE(seen.empty());
  EXPECT_EQ(global.size(), 1u);
  advance(0);
  EXPECT_EQ(notices, (std::vector<EventType>{kEventTapDisabledByTimeout}));

  // Unlike revoked trust, a timeout can be undone. The re-enabled tap swallows both down and up,
  // so seen grows to 2 while global stays at 1.
  tap->setEnabled(true);
  press(kVK_ANSI_B);
  EXPECT_EQ(seen.size(), 2u);
  EXPECT_EQ(global.size(), 1u);
}

TEST_F(InputTest, EventsWaitWhileNoRunningModeServesTheTap) {
  std::vector<Event> seen, global;
  auto tap = EventTap::create(EventTapLocation::HID, EventTapPlacement::HeadInsert,
                              EventTapOptions::Default, kEventMaskAny,
                              [&](EventType, const Event& e) -> std::optional<Event> {
                                seen.push_back(e);
                                return e;
                              });
  auto source = tap->runLoopSource();
  // The source is added to the modal-panel mode only.
  RunLoop::main().addSource(source, kModalPanelRunLoopMode);
  auto monitor = recordGlobal(global);

  press(kVK_ANSI_C);
  advance(1);  // the default mode does not serve the tap
  EXPECT_TRUE(seen.empty());
  EXPECT_TRUE(global.empty());
  // Both events of the press wait in the pipeline, and monitors wait with them, since every event
  // passes the tap first.
  EXPECT_EQ(sim::SimEventPipeline::shared().pendingEventCount(), 2u);

  // A modal run serves it: both events, in order.
  RunLoop::main().runUntil(now() + 0.1, kModalPanelRunLoopMode);
  EXPECT_EQ(typesOf(seen), (std::vector<EventType>{kEventKeyDown, kEventKeyUp}));
  EXPECT_EQ(global.size(), 2u);

  // A tap that goes away no longer holds anything up.
  RunLoop::main().removeSource(source, kModalPanelRunLoopMode);
  press(kVK_ANSI_D);
  advance(0);
  EXPECT_EQ(global.size(), 2u);
  tap.reset();
  advance(0);
  EXPECT_EQ(global.size(), 4u);
  EXPECT_EQ(sim::SimEventPipeline::shared().pendingEventCount(), 0u);
}

TEST_F(InputTest, WorkScheduledByOneEventRunsBeforeTheNextWaitingEvent) {
  std::vector<std::string> order;
  PerformToken token;
  // Each key down schedules a zero-delay perform from inside the tap callback.
  auto tap = EventTap::create(
      EventTapLocation::HID, EventTapPlacement::HeadInsert, EventTapOptions::Default,
      eventMaskBit(kEventKeyDown), [&](EventType, const Event& e) -> std::optional<Event> {
        order.push_back("key " + std::to_string(e.keyCode));
        RunLoop::main().performAfterDelay(
            token, "after", [&order, e] { order.push_back("after " + std::to_string(e.keyCode)); },
            0);
        return e;
      });
  // With the source only in the tracking mode, both key downs queue. Adding it to the default mode
  // lets advance drain them.
  RunLoop::main().addSource(tap->runLoopSource(), kEventTrackingRunLoopMode);
  sim::SimInput::shared().postKey(kVK_ANSI_A, true);
  sim::SimInput::shared().postKey(kVK_ANSI_S, true);
  RunLoop::main().addSource(tap->runLoopSource(), kDefaultRunLoopMode);
  advance(0);
  // Each scheduled perform runs before the next queued event reaches the tap; A and S report key
  // codes 0 and 1.
  EXPECT_EQ(order, (std::vector<std::string>{"key 0", "after 0", "key 1", "after 1"}));
}

TEST_F(InputTest, HotKeyCombinationsAreHeldByOneRegistration) {
  // Registration returns a Result that holds either a hot-key reference or an error with a code
  // and a domain.
  auto first = registerEventHotKey(kVK_Tab, optionKey, {fourCharCode("QVb1"), 1007});
  ASSERT_TRUE(first);
  // The same key and modifiers are refused even with a different signature and id.
  auto again = registerEventHotKey(kVK_Tab, optionKey, {fourCharCode("XXXX"), 1});
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error().code, eventHotKeyExistsErr);
  EXPECT_EQ(again.error().domain, kOSStatusErrorDomain);
  // Another modifier set is another combination.
  EXPECT_TRUE(registerEventHotKey(kVK_Tab, optionKey | shiftKey, {1, 2}));

  // Unregistering frees the combination; a second unregister on the same reference reports it
  // invalid.
  EXPECT_EQ(unregisterEventHotKey(*first), noErr);
  EXPECT_FALSE((*first)->isRegistered());
  EXPECT_EQ(unregisterEventHotKey(*first), eventHotKeyInvalidErr);
  auto freed = registerEventHotKey(kVK_Tab, optionKey, {1, 3});
  ASSERT_TRUE(freed);
  // Letting go of the last reference frees the combination too.
  freed = Result<EventHotKeyRef>(EventHotKeyRef{});
  EXPECT_TRUE(registerEventHotKey(kVK_Tab, optionKey, {1, 4}));

  // A combination marked as held by another process is refused with the same exists error.
  sim::SimEventPipeline::shared().setHotKeyHeldElsewhere(kVK_ANSI_H, cmdKey, true);
  auto taken = registerEventHotKey(kVK_ANSI_H, cmdKey, {fourCharCode("QV11"), 1012});
  ASSERT_FALSE(taken);
  EXPECT_EQ(taken.error().code, eventHotKeyExistsErr);

  // Key code 200 and modifier bit 30 are both rejected as invalid.
  EXPECT_EQ(registerEventHotKey(200, 0, {1, 5}).error().code, eventHotKeyInvalidErr);
  EXPECT_EQ(registerEventHotKey(kVK_ANSI_A, 1u << 30, {1, 6}).error().code, eventHotKeyInvalidErr);
}

TEST_F(InputTest, HotKeyPressGoesToTheHandlersAndIsConsumed) {
  std::vector<Event> tapped, global;
  auto tap = makeTap(tapped);
  auto monitor = recordGlobal(global);
  auto hotKey = registerEventHotKey(kVK_Tab, optionKey, {fourCharCode("QVb1"), 1007});
  ASSERT_TRUE(hotKey);

  std::vector<std::string> calls;
  // The older handler takes the press by returning noErr.
  auto older = installApplicationEventHandler(
      {{kEventClassKeyboard, kEventHotKeyPressed}}, [&](const HotKeyEvent& e) {
        calls.push_back("older " + std::to_string(e.hotKeyID.id));
        return noErr;
      });
  // The newer handler hears both press and release and returns eventNotHandledErr, so a press it
  // sees continues to the older handler.
  auto newer = installApplicationEventHandler(
      {{kEventClassKeyboard, kEventHotKeyPressed}, {kEventClassKeyboard, kEventHotKeyReleased}},
      [&](const HotKeyEvent& e) {
        calls.push_back("newer " + std::to_string(e.eventKind));
        EXPECT_EQ(e.hotKeyID.signature, fourCharCode("QVb1"));
        return eventNotHandledErr;
      });

  auto& input = sim::SimInput::shared();
  input.postKey(kVK_Option, true);
  press(kVK_Tab);
  input.postKey(kVK_Option, false);
  // The newest handler first; it passes the press on, the older takes it.
  EXPECT_EQ(calls, (std::vector<std::string>{"newer 5", "older 1007", "newer 6"}));
  // The tap saw the keys (it comes first); the front application did not.
  EXPECT_EQ(tapped.size(), 4u);
  // Only the two Option flag changes reach the global monitor; both Tab events were consumed by
  // the hot key.
  EXPECT_EQ(typesOf(global), (std::vector<EventType>{kEventFlagsChanged, kEventFlagsChanged}));

  // Without Option the key is a plain Tab again; a removed handler hears nothing.
  removeEventHandler(older);
  // Resetting the handler reference removes it, just as removeEventHandler does.
  newer.reset();
  calls.clear();
  // Option is up now, so Tab matches no hot key and reaches the global monitor as two more events.
  press(kVK_Tab);
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(global.size(), 4u);
}

TEST_F(InputTest, HotKeyHeldElsewhereIsConsumedWithoutReachingUs) {
  std::vector<Event> global;
  auto monitor = recordGlobal(global, eventMaskBit(kEventKeyDown) | eventMaskBit(kEventKeyUp));
  int calls = 0;
  auto handler = installApplicationEventHandler({{kEventClassKeyboard, kEventHotKeyPressed}},
                                                [&](const HotKeyEvent&) {
                                                  ++calls;
                                                  return noErr;
                                                });
  // A combination held by another process is consumed without calling our handler or reaching
  // monitors.
  sim::SimEventPipeline::shared().setHotKeyHeldElsewhere(kVK_ANSI_A, optionKey, true);
  sim::SimInput::shared().postKey(kVK_Option, true);
  press(kVK_ANSI_A);
  EXPECT_EQ(calls, 0);
  EXPECT_TRUE(global.empty());
  sim::SimEventPipeline::shared().setHotKeyHeldElsewhere(kVK_ANSI_A, optionKey, false);
  // Option is still down from the earlier post. With the hold cleared, A with Option passes to the
  // monitor as a down and an up.
  press(kVK_ANSI_A);
  EXPECT_EQ(global.size(), 2u);
}

TEST_F(InputTest, EventsForUsGoThroughLocalMonitorsToTheApplication) {
  std::vector<Event> global, local;
  auto globalMonitor = recordGlobal(global);
  // Keys go to the front application until we have a key window.
  press(kVK_ANSI_A);
  EXPECT_EQ(global.size(), 2u);
  EXPECT_TRUE(application->received.empty());

  auto window = keyWindow();
  // Swallows the X key down and adds the function flag to every other key event; whatever it
  // returns is what the application receives.
  auto localMonitor =
      addLocalMonitorForEventsMatchingMask(eventMaskBit(kEventKeyDown) | eventMaskBit(kEventKeyUp),
                                           [&](const Event& e) -> std::optional<Event> {
                                             local.push_back(e);
                                             if (e.keyCode == kVK_ANSI_X && e.type == kEventKeyDown)
                                               return std::nullopt;
                                             Event changed = e;
                                             changed.flags |= kModifierFunction;
                                             return changed;
                                           });
  press(kVK_ANSI_A);
  press(kVK_ANSI_X);
  // While we have a key window, our keys skip global monitors, so global stays at 2.
  EXPECT_EQ(global.size(), 2u);
  EXPECT_EQ(local.size(), 4u);
  ASSERT_EQ(application->received.size(), 3u);  // the X key down was swallowed
  EXPECT_EQ(application->received[0].characters, "a");
  EXPECT_EQ(application->received[0].windowNumber, window->windowNumber());
  EXPECT_TRUE(application->received[0].flags & kModifierFunction);

  // A click on our window goes to us with its mouse up; one elsewhere does not.
  sim::SimInput::shared().postClick(Point{200, 200}, false);
  // (200, 200) lies inside the window frame, so both the down and the up go to us; (1000, 700) is
  // outside and goes only to global monitors.
  sim::SimInput::shared().postClick(Point{1000, 700}, false);
  ASSERT_EQ(application->received.size(), 5u);
  EXPECT_EQ(application->received[3].type, kEventLeftMouseDown);
  EXPECT_EQ(application->received[4].type, kEventLeftMouseUp);
  EXPECT_EQ(typesOf({global.begin() + 2, global.end()}),
            (std::vector<EventType>{kEventLeftMouseDown, kEventLeftMouseUp}));

  // A removed monitor, and one whose token was let go, see nothing more.
  removeMonitor(localMonitor);
  // Resetting the token ends the global monitor.
  globalMonitor.reset();
  // With the window still key, X goes to the app and no monitor sees it. After orderOut the second
  // X goes elsewhere and nothing here records it, giving 5 + 2 = 7 received.
  press(kVK_ANSI_X);
  window->orderOut();
  press(kVK_ANSI_X);
  EXPECT_EQ(local.size(), 4u);
  EXPECT_EQ(global.size(), 4u);
  EXPECT_EQ(application->received.size(), 7u);
}

TEST_F(InputTest, KeyMapHoldsTheKeysDownAsBits) {
  auto& input = sim::SimInput::shared();
  input.postKey(kVK_Command, true);
  input.postKey(kVK_Option, true);
  input.postKey(kVK_ANSI_A, true);
  KeyMap keys;
  getKeys(keys);
  // Key codes map to bits: Command at 55 goes to byte 55/8 = 6, bit 55%8 = 7; Option at 58 to byte
  // 7, bit 2; A at 0 to byte 0, bit 0.
  EXPECT_EQ(keys[55 / 8], 1u << (55 % 8));
  EXPECT_EQ(keys[58 / 8], 1u << (58 % 8));
  EXPECT_EQ(keys[0], 1u);
  EXPECT_TRUE(keyMapHasKeyDown(keys, kVK_Command));
  EXPECT_FALSE(keyMapHasKeyDown(keys, kVK_RightCommand));
  EXPECT_EQ(currentModifierFlags(), kModifierCommand | kModifierOption);

  input.postKey(kVK_Command, false);
  // A key code beyond the map sets no bit and adds no modifier.
  input.postKey(300, true);  // no such key: nowhere in the map
  getKeys(keys);
  EXPECT_FALSE(keyMapHasKeyDown(keys, kVK_Command));
  EXPECT_FALSE(keyMapHasKeyDown(keys, 300));
  EXPECT_EQ(currentModifierFlags(), kModifierOption);
}

TEST_F(InputTest, OddEventsPassWithoutHarm) {
  std::vector<Event> seen, global;
  auto tap = makeTap(seen);
  auto monitor = recordGlobal(global);
  int hotKeyCalls = 0;
  auto handler = installApplicationEventHandler({{kEventClassKeyboard, kEventHotKeyPressed}},
                                                [&](const HotKeyEvent&) {
                                                  ++hotKeyCalls;
                                                  return noErr;
                                                });
  // All four modifiers on Tab; the odd event carries every flag bit but key code 65535, so it must
  // not trigger this hot key.
  auto hotKey = registerEventHotKey(kVK_Tab, cmdKey | shiftKey | optionKey | controlKey, {1, 1});

  Event odd;
  odd.type = kEventKeyDown;
  odd.keyCode = 65535;
  odd.flags = ~std::uint64_t{0};
  odd.location = Point{-1e9, 1e12};
  sim::SimEventPipeline::shared().postEvent(odd);
  Event farClick;
  farClick.type = kEventLeftMouseDown;
  farClick.location = Point{1e7, -1e7};
  sim::SimEventPipeline::shared().postEvent(farClick);
  Event unknownType;
  // A type with no mask bit; it is posted after the other two events.
  unknownType.type = static_cast<EventType>(99);
  sim::SimEventPipeline::shared().postEvent(unknownType);

  // A type no mask can name reaches neither taps nor monitors.
  EXPECT_EQ(seen.size(), 2u);
  EXPECT_EQ(global.size(), 2u);
  EXPECT_EQ(hotKeyCalls, 0);
  // No key window is up, so nothing is dispatched to the application.
  EXPECT_TRUE(application->received.empty());
}

}  // namespace

namespace {

TEST_F(InputTest, TheLeftControlKeySetsItsDeviceBitOnKeysAndPointerEvents) {
  std::vector<Event> seen;
  auto tap = makeTap(seen);
  ASSERT_TRUE(tap);
  auto& input = sim::SimInput::shared();
  input.postKey(kVK_Control, true);
  input.postKey(kVK_ANSI_A, true);
  input.postClick(Point{10, 890}, false);
  // While left Control is held, the current flags include its device bit.
  EXPECT_EQ(currentModifierFlags(), kModifierControl | kModifierDeviceLeftControl);
  input.postKey(kVK_Control, false);
  input.postKey(kVK_ANSI_A, false);
  // The right Control key is not the left one.
  input.postKey(kVK_RightControl, true);
  input.postKey(kVK_RightControl, false);
  // Control down, A down, and the click's down and up carry Control plus device bit 0x1. Control
  // up and A up carry no flags. The right Control press carries Control without 0x1, and its
  // release is the eighth event.
  ASSERT_EQ(seen.size(), 8u);
  for (int i : {0, 1, 2, 3}) {
    SCOPED_TRACE(i);
    EXPECT_EQ(seen[i].flags, kModifierControl | 0x1u);
  }
  EXPECT_EQ(seen[4].flags, 0u);
  EXPECT_EQ(seen[5].flags, 0u);
  EXPECT_EQ(seen[6].flags, kModifierControl);
  EXPECT_EQ(currentModifierFlags(), 0u);
}

// A button held between its press and release: moves are drags of that
// button, and anyone asking sees it down however long it is held.
TEST_F(InputTest, AHeldButtonTurnsMovesIntoDragsUntilReleased) {
  std::vector<Event> seen;
  auto tap = makeTap(seen);
  ASSERT_TRUE(tap);
  auto& input = sim::SimInput::shared();
  for (bool right : {false, true}) {
    SCOPED_TRACE(right);
    seen.clear();
    input.postMouseDown(Point{10, 890}, right);
    std::optional<unsigned> pressedLater;
    // The timer fires 0.3 s into a 0.5 s advance while the button is still down, recording the
    // pressed-button mask at that moment.
    auto timer = RunLoopTimer::make(0.3, false,
                                    [&](RunLoopTimer&) { pressedLater = pressedMouseButtons(); });
    RunLoop::main().addTimer(timer, kDefaultRunLoopMode);
    advance(0.5);
    // A move with a button held arrives as a drag of that button; the move after release is a
    // plain mouse move.
    input.postMouseMove(Point{40, 890});
    EXPECT_EQ(input.heldButton(), std::optional<bool>(right));
    input.postMouseUp(Point{40, 890}, right);
    input.postMouseMove(Point{50, 890});
    EXPECT_EQ(pressedLater, right ? kRightMouseButtonMask : kLeftMouseButtonMask);
    EXPECT_EQ(
        typesOf(seen),
        (std::vector<EventType>{right ? kEventRightMouseDown : kEventLeftMouseDown,
                                right ? kEventRightMouseDragged : kEventLeftMouseDragged,
                                right ? kEventRightMouseUp : kEventLeftMouseUp, kEventMouseMoved}));
    // The drag is reported in display coordinates, so global y 890 becomes 10.
    EXPECT_EQ(seen[1].location, (Point{40, 10}));
    EXPECT_EQ(pressedMouseButtons(), 0u);
    EXPECT_FALSE(input.heldButton());
  }
}

}  // namespace

}  // namespace input_tests
