#pragma once
// The road of the user's input on the simulated desktop, behind SimInput's
// event sink. An act is handled at once when nothing is waiting; otherwise
// (and while a tap must wait for its run-loop mode) it is queued and handled
// by the run loop, one event per turn, after the work the previous event
// scheduled for now. Each event goes, in this order:
//   1. the enabled event taps, head first, that want the event's type; while
//      such a tap's source is not scheduled in the loop's current mode the
//      event (and every later one) waits, as the real system holds input
//      for a tap that is not served; a tap may change or swallow the event;
//   2. hot keys: a key down whose key code and modifiers match a registered
//      hot key goes to the application's hot-key handlers and is consumed
//      (so is its key up); a combination held by another application is
//      consumed without reaching us;
//   3. delivery: to this application when it is meant for it (keys while
//      this process is active or has a key window on screen; pointer events
//      over one of our windows; a mouse up follows its mouse down): local
//      monitors in order, then Application::sendEvent; otherwise to the
//      front application, which only the global monitors see.
// Nothing here is recorded among the desktop's events. Taps, hot keys,
// handlers and monitors are held weakly: they end when their owner lets go.
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/Error.h"
#include "platform/Event.h"
#include "platform/EventMonitor.h"
#include "platform/EventTap.h"
#include "platform/HotKeys.h"
#include "platform/NeverDestroyed.h"
#include "platform/backend/InputBackend.h"
#include "platform/sim/SimInput.h"

namespace platform {
class RunLoopSource;
}

namespace platform::sim {

class SimEventPipeline : public InputBackend {
 public:
  static SimEventPipeline& shared();

  // Forgets queued events, taps, hot keys, handlers, monitors, the hot keys
  // held elsewhere and the system's shortcuts, goes back to the US layout,
  // and becomes SimInput's sink again.
  void reset();
  // Makes this pipeline SimInput's sink (SimInput::reset drops it).
  void connect() override;

  // A user's act from SimInput.
  void post(const InputEvent& input);
  // Characters typed without a key of their own: they reach the front
  // application in turn with the events before and after them.
  void postText(const std::string& text);
  // An event exactly as given (tests: odd key codes, flags or locations).
  void postEvent(const Event& event);
  std::size_t pendingEventCount() const;
  std::uint64_t actCount() const override;

  // The system turns every enabled tap off, as after a callback time-out;
  // each tap's callback gets the notice on the main queue.
  void disableTapsByTimeout();

  // Another application or the system's own shortcuts hold (or let go of)
  // a hot-key combination.
  void setHotKeyHeldElsewhere(std::uint32_t keyCode, std::uint32_t modifiers, bool held);
  // The system's own shortcuts as the system lists them (reset: none).
  void setSymbolicHotKeys(std::vector<SymbolicHotKey> hotKeys);
  // The keyboard layout keys are shown in (reset: US).
  enum class KeyboardLayout { US, None };
  void setKeyboardLayout(KeyboardLayout layout);

  // Used by the platform API.
  void addTap(const std::shared_ptr<EventTap>& tap, EventTapPlacement placement) override;
  void tapDisabledBySystem(EventTap& tap, EventType notice) override;
  Result<EventHotKeyRef> registerHotKey(std::uint32_t keyCode, std::uint32_t modifiers,
                                        EventHotKeyID hotKeyID) override;
  OSStatus unregisterHotKey(const EventHotKeyRef& hotKey) override;
  Result<std::vector<SymbolicHotKey>> symbolicHotKeys() const override;
  std::optional<std::string> keyDisplayText(std::uint16_t keyCode) const override;
  void addHandler(const EventHandlerRef& handler) override;
  void removeHandler(const EventHandlerRef& handler) override;
  void addMonitor(const EventMonitorToken& monitor) override;
  void removeMonitor(const EventMonitorToken& monitor) override;
  // Handles the first waiting event; runs from the sources.
  void serve() override;
  // Has the waiting events looked at again (a tap went away or changed).
  void wake() override;
  bool isKeyDown(std::uint16_t keyCode) const override;
  std::uint64_t currentModifierFlags() const override;

 private:
  friend class NeverDestroyed<SimEventPipeline>;
  SimEventPipeline();
  Event eventFromInput(const InputEvent& input) const;
  void enqueue(Event event, bool text = false);
  void deliverText(const std::string& text);
  bool handleAtOnce(const Event& event);
  bool mustWait(const Event& event, const std::vector<std::shared_ptr<EventTap>>& taps);
  // False when a tap, a hot key or a local monitor took the event.
  bool handle(Event event, const std::vector<std::shared_ptr<EventTap>>& taps);
  bool runHotKeys(const Event& event);
  void dispatchHotKey(std::uint32_t kind, const EventHotKeyID& id);
  bool deliver(Event event);
  bool meantForThisApplication(Event& event);

  mutable std::mutex mutex_;
  struct Queued {
    Event event;
    bool text = false;  // event.characters typed without keys
  };
  std::deque<Queued> queue_;
  std::shared_ptr<RunLoopSource> source_;
  std::vector<std::weak_ptr<EventTap>> taps_;  // head first
  std::vector<std::weak_ptr<EventHotKey>> hotKeys_;
  std::set<std::pair<std::uint32_t, std::uint32_t>> heldElsewhere_;
  std::vector<SymbolicHotKey> symbolicHotKeys_;
  KeyboardLayout layout_ = KeyboardLayout::US;
  // Keys whose key down a hot key took, with that hot key (none when held
  // elsewhere): their key up goes the same way.
  std::map<std::uint16_t, std::optional<EventHotKeyID>> keysTakenByHotKeys_;
  std::vector<std::weak_ptr<EventHandler>> handlers_;  // in installation order
  std::vector<std::weak_ptr<EventMonitor>> monitors_;  // in registration order
  bool mouseDownWentToUs_ = false;
  long mouseDownWindowNumber_ = 0;
  bool deferNext_ = false;
  int processingDepth_ = 0;
};

}  // namespace platform::sim
