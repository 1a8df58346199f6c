/*
 * Routes simulated input either to this application or to other simulated programs. SimInput hands
 * events and typed text to post() and postText() through the sinks that connect() installs. On the
 * main thread, with an empty queue and no event in progress, an event is handled at once;
 * otherwise it waits in queue_, and the run loop source calls serve() for one event per turn.
 * handle() passes an event through the enabled taps in order, then the hot keys, then deliver(),
 * which picks this application's window or the front program and runs local or global monitors.
 * mutex_ guards the queue and lists; taps, hot keys, handlers and monitors are held weakly and
 * pruned by live().
 */
#include "platform/sim/SimEventPipeline.h"
#include "platform/sim/SimPaste.h"

#include <algorithm>

#include "platform/Application.h"
#include "platform/Clock.h"
#include "platform/KeyCodes.h"
#include "platform/RunLoop.h"
#include "platform/Window.h"
#include "platform/Workspace.h"
#include "platform/sim/SimAppTexts.h"
#include "platform/sim/SimInput.h"
#include "platform/sim/SimScreens.h"

namespace platform::sim {

bool SimEventPipeline::isKeyDown(std::uint16_t keyCode) const {
  return SimInput::shared().isKeyDown(keyCode);
}
std::uint64_t SimEventPipeline::currentModifierFlags() const {
  return SimInput::shared().modifierFlags();
}

namespace {

// Erases expired references in place and returns strong references to the rest, in list order.
// Callers here hold mutex_ while calling it.
template <class T>
std::vector<std::shared_ptr<T>> live(std::vector<std::weak_ptr<T>>& list) {
  std::erase_if(list, [](const std::weak_ptr<T>& w) { return w.expired(); });
  std::vector<std::shared_ptr<T>> out;
  for (auto& w : list)
    if (auto p = w.lock()) out.push_back(std::move(p));
  return out;
}

// False when either application is null; otherwise compares process identifiers.
bool sameProcessAsUs(const std::shared_ptr<RunningApplication>& app) {
  auto own = RunningApplication::currentApplication();
  return app && own && app->processIdentifier() == own->processIdentifier();
}

}  // namespace

SimEventPipeline& SimEventPipeline::shared() {
  static NeverDestroyed<SimEventPipeline> instance;
  return instance.get();
}

// The source reaches the pipeline through shared() rather than capturing this.
SimEventPipeline::SimEventPipeline() {
  source_ = std::make_shared<RunLoopSource>([] { shared().serve(); });
  RunLoop::main().addSource(source_, kRunLoopCommonModes);
}

// Live hot keys are marked unregistered, so refs that callers still hold no longer block or fire a
// combination. The layout returns to US, and the press-routing state is cleared.
void SimEventPipeline::reset() {
  std::vector<std::shared_ptr<EventHotKey>> unregistered;
  {
    std::lock_guard lock(mutex_);
    queue_.clear();
    taps_.clear();
    unregistered = live(hotKeys_);
    hotKeys_.clear();
    heldElsewhere_.clear();
    symbolicHotKeys_.clear();
    layout_ = KeyboardLayout::US;
    keysTakenByHotKeys_.clear();
    handlers_.clear();
    monitors_.clear();
    mouseDownWentToUs_ = false;
    mouseDownWindowNumber_ = 0;
    deferNext_ = false;
    for (auto& hotKey : unregistered) setRegistered(*hotKey, false);
  }
  // The loop may have been emptied: make sure the source still runs.
  RunLoop::main().addSource(source_, kRunLoopCommonModes);
  // Reinstalls the SimInput sinks, which a reset elsewhere may have replaced.
  connect();
}

// Both sinks go through shared(), so repeated calls just reinstall the same routing; each
// registration calls this so that SimInput reaches the pipeline.
void SimEventPipeline::connect() {
  SimInput::shared().setSink([](const InputEvent& input) { shared().post(input); });
  SimInput::shared().setTextSink([](const std::string& text) { shared().postText(text); });
}

// ---------------------------------------------------------------- the queue

Event SimEventPipeline::eventFromInput(const InputEvent& input) const {
  Event event;
  switch (input.type) {
    case InputEvent::Type::KeyDown:
      event.type = kEventKeyDown;
      break;
    case InputEvent::Type::KeyUp:
      event.type = kEventKeyUp;
      break;
    case InputEvent::Type::FlagsChanged:
      event.type = kEventFlagsChanged;
      break;
    case InputEvent::Type::MouseDown:
      event.type = input.rightButton ? kEventRightMouseDown : kEventLeftMouseDown;
      break;
    case InputEvent::Type::MouseUp:
      event.type = input.rightButton ? kEventRightMouseUp : kEventLeftMouseUp;
      break;
    case InputEvent::Type::MouseMoved:
      event.type = kEventMouseMoved;
      break;
    case InputEvent::Type::ScrollWheel:
      event.type = kEventScrollWheel;
      break;
    case InputEvent::Type::MouseDragged:
      event.type = input.rightButton ? kEventRightMouseDragged : kEventLeftMouseDragged;
      break;
  }
  event.keyCode = input.keyCode;
  event.flags = input.modifierFlags;
  // Converted to top-left coordinates; the timestamp below is taken at conversion, not at
  // delivery.
  event.location = SimScreens::shared().topLeftPointFromGlobal(input.location);
  event.scrollDeltaX = input.deltaX;
  event.scrollDeltaY = input.deltaY;
  event.timestamp = clock().now();
  if (event.isKeyEvent()) {
    // Only keys that type a character get strings; a zero from characterForKeyCode leaves both
    // empty. Shift picks the shifted character for `characters` only.
    if (char c = characterForKeyCode(input.keyCode, (input.modifierFlags & kModifierShift) != 0)) {
      event.characters = std::string(1, c);
      event.charactersIgnoringModifiers = std::string(1, characterForKeyCode(input.keyCode, false));
    }
  }
  return event;
}

void SimEventPipeline::post(const InputEvent& input) {
  Event event = eventFromInput(input);
  if (handleAtOnce(event)) return;
  enqueue(std::move(event));
}

// Typed text passes no tap or hot key. It is delivered directly only on the main thread with an
// empty queue and nothing in progress, so it cannot overtake queued key events. Otherwise it is
// queued as a text entry carrying the text in `characters`.
void SimEventPipeline::postText(const std::string& text) {
  if (RunLoop::main().isMainThread()) {
    bool now = false;
    {
      std::lock_guard lock(mutex_);
      now = queue_.empty() && processingDepth_ == 0;
    }
    if (now) return deliverText(text);
  }
  Event event;
  event.characters = text;
  enqueue(std::move(event), true);
}

// Only a front application of another process receives it; text while we are in front is dropped.
void SimEventPipeline::deliverText(const std::string& text) {
  auto front = Workspace::shared().frontmostApplication();
  if (front && !sameProcessAsUs(front))
    SimAppTexts::shared().typeCharacters(front->bundleIdentifier(), text);
}

void SimEventPipeline::postEvent(const Event& event) {
  if (handleAtOnce(event)) return;
  enqueue(event);
}

// True means the event was dealt with now, delivered or swallowed. False tells the caller to
// enqueue: when off the main thread, when the queue is non-empty or an event is in progress (to
// keep order), or when a tap must wait.
bool SimEventPipeline::handleAtOnce(const Event& event) {
  auto& loop = RunLoop::main();
  if (!loop.isMainThread()) return false;
  std::vector<std::shared_ptr<EventTap>> taps;
  {
    std::lock_guard lock(mutex_);
    if (!queue_.empty() || processingDepth_ > 0) return false;
    taps = live(taps_);
  }
  if (mustWait(event, taps)) return false;
  ++processingDepth_;
  const bool delivered = handle(event, taps);
  --processingDepth_;
  // An open menu or alert watching SimInput must not see what went elsewhere.
  if (!delivered) SimInput::shared().swallowCurrentEvent();
  return true;
}

// One enabled tap that wants this type, and whose source the current mode lacks, is enough to hold
// the event.
bool SimEventPipeline::mustWait(const Event& event,
                                const std::vector<std::shared_ptr<EventTap>>& taps) {
  const RunLoopMode mode = RunLoop::main().currentMode();
  for (auto& tap : taps) {
    if (!tap->isEnabled() || !(maskOf(*tap) & eventMaskBit(event.type))) continue;
    if (!RunLoop::main().containsSource(sourceOf(*tap), mode)) {
      // Held for the tap until a mode that serves it runs (or the tap goes).
      sourceOf(*tap)->signal();
      return true;
    }
  }
  return false;
}

void SimEventPipeline::enqueue(Event event, bool text) {
  {
    std::lock_guard lock(mutex_);
    queue_.push_back({std::move(event), text});
  }
  wake();
}

std::uint64_t SimEventPipeline::actCount() const {
  return SimInput::shared().actCount();
}

std::size_t SimEventPipeline::pendingEventCount() const {
  std::lock_guard lock(mutex_);
  return queue_.size();
}

// Does nothing when the queue is empty.
void SimEventPipeline::wake() {
  std::vector<std::shared_ptr<EventTap>> taps;
  {
    std::lock_guard lock(mutex_);
    if (queue_.empty()) return;
    taps = live(taps_);
  }
  // One source at a time, so that the turn order of serve() holds: ours in
  // the common modes, else the taps' sources that the current mode serves.
  auto& loop = RunLoop::main();
  const RunLoopMode mode = loop.currentMode();
  bool tapServes = false;
  // When our source is missing from the current mode, every valid tap source in that mode is
  // signalled. tapServes is set only if at least one was.
  if (!loop.containsSource(source_, mode)) {
    for (auto& tap : taps) {
      if (isValid(*tap) && loop.containsSource(sourceOf(*tap), mode)) {
        sourceOf(*tap)->signal();
        tapServes = true;
      }
    }
  }
  // Otherwise ours, which picks the events up once a common mode runs.
  if (!tapServes) source_->signal();
}

// Handles at most one event per call.
void SimEventPipeline::serve() {
  // Work that handling the previous event scheduled for now runs before the
  // next event, as it would in the time between two real events.
  if (deferNext_ && processingDepth_ == 0) {
    deferNext_ = false;
    wake();
    return;
  }
  Event event;
  bool text = false;
  std::vector<std::shared_ptr<EventTap>> taps;
  {
    std::lock_guard lock(mutex_);
    if (queue_.empty()) return;
    event = queue_.front().event;
    text = queue_.front().text;
    taps = live(taps_);
  }
  // Typed text passes no tap: only its place in the order matters.
  if (!text && mustWait(event, taps)) return;
  bool more = false;
  {
    std::lock_guard lock(mutex_);
    // Checked again because the lock was released while mustWait ran.
    if (queue_.empty()) return;
    queue_.pop_front();
    more = !queue_.empty();
  }
  if (more) {
    // Signalled now so that a nested run started while handling this event
    // (a menu, a modal session) gets the next ones.
    deferNext_ = true;
    wake();
  }
  ++processingDepth_;
  if (text)
    deliverText(event.characters);
  else
    handle(event, taps);
  --processingDepth_;
}

// Taps run in list order, with head-inserted taps first. A tap that only listens is still called,
// but its answer is ignored. Any other tap may replace the event, or drop it by answering nullopt,
// which returns false.
bool SimEventPipeline::handle(Event event, const std::vector<std::shared_ptr<EventTap>>& taps) {
  for (auto& tap : taps) {
    if (!isValid(*tap) || !tap->isEnabled() || !(maskOf(*tap) & eventMaskBit(event.type))) continue;
    EventTap::Callback callback = callbackOf(*tap);
    if (!callback) continue;
    auto answer = callback(event.type, event);
    if (listensOnly(*tap)) continue;
    if (!answer) return false;
    event = *answer;
  }
  if (runHotKeys(event)) return false;
  return deliver(std::move(event));
}

// ---------------------------------------------------------------- taps

void SimEventPipeline::addTap(const std::shared_ptr<EventTap>& tap, EventTapPlacement placement) {
  if (!tap) return;
  {
    std::lock_guard lock(mutex_);
    // Prunes expired taps while locked; the returned list is unused.
    live(taps_);
    // A head-inserted tap sees events before every tap added earlier.
    if (placement == EventTapPlacement::HeadInsert)
      taps_.insert(taps_.begin(), tap);
    else
      taps_.push_back(tap);
  }
  connect();
}

// The callback runs later on the main run loop with an event of the notice type. The weak capture
// means a tap that is gone or invalid by then gets nothing. wake() then re-signals a source if
// events are queued.
void SimEventPipeline::tapDisabledBySystem(EventTap& tap, EventType notice) {
  std::weak_ptr<EventTap> weak = tap.weak_from_this();
  RunLoop::main().enqueue([weak, notice] {
    auto t = weak.lock();
    if (!t || !isValid(*t)) return;
    EventTap::Callback callback = callbackOf(*t);
    Event event;
    event.type = notice;
    event.timestamp = clock().now();
    if (callback) (void)callback(notice, event);
  });
  wake();
}

// Only taps whose flag is still set are turned off and notified, so repeated calls notify each tap
// once.
void SimEventPipeline::disableTapsByTimeout() {
  std::vector<std::shared_ptr<EventTap>> taps;
  {
    std::lock_guard lock(mutex_);
    taps = live(taps_);
  }
  for (auto& tap : taps) {
    if (!isValid(*tap) || !enabledFlagOf(*tap)) continue;
    enabledFlagOf(*tap) = false;
    tapDisabledBySystem(*tap, kEventTapDisabledByTimeout);
  }
}

// ---------------------------------------------------------------- hot keys

void SimEventPipeline::setHotKeyHeldElsewhere(std::uint32_t keyCode, std::uint32_t modifiers,
                                              bool held) {
  // Modifiers are masked to the hot-key bits. A held combination refuses registration here and
  // swallows its key presses in runHotKeys.
  std::lock_guard lock(mutex_);
  if (held)
    heldElsewhere_.insert({keyCode, modifiers & kHotKeyModifierMask});
  else
    heldElsewhere_.erase({keyCode, modifiers & kHotKeyModifierMask});
}

void SimEventPipeline::setSymbolicHotKeys(std::vector<SymbolicHotKey> hotKeys) {
  std::lock_guard lock(mutex_);
  symbolicHotKeys_ = std::move(hotKeys);
}

void SimEventPipeline::setKeyboardLayout(KeyboardLayout layout) {
  std::lock_guard lock(mutex_);
  layout_ = layout;
}

Result<std::vector<SymbolicHotKey>> SimEventPipeline::symbolicHotKeys() const {
  std::lock_guard lock(mutex_);
  return symbolicHotKeys_;
}

// nullopt only with layout None; an empty string for keys that type nothing.
std::optional<std::string> SimEventPipeline::keyDisplayText(std::uint16_t keyCode) const {
  {
    std::lock_guard lock(mutex_);
    if (layout_ == KeyboardLayout::None) return std::nullopt;
  }
  // The US layout: the keypad types what its keys show; other keys type
  // their unshifted character, and keys that type nothing show nothing.
  switch (keyCode) {
    case kVK_ANSI_KeypadDecimal:
      return ".";
    case kVK_ANSI_KeypadMultiply:
      return "*";
    case kVK_ANSI_KeypadPlus:
      return "+";
    case kVK_ANSI_KeypadDivide:
      return "/";
    case kVK_ANSI_KeypadMinus:
      return "-";
    case kVK_ANSI_KeypadEquals:
      return "=";
    case kVK_ANSI_Keypad8:
      return "8";
    case kVK_ANSI_Keypad9:
      return "9";
    default:
      break;
  }
  // Maps Keypad0 through Keypad7 by offset, so Keypad0 + 3 gives "3"; Keypad8 and Keypad9 come
  // from the switch.
  if (keyCode >= kVK_ANSI_Keypad0 && keyCode <= kVK_ANSI_Keypad7)
    return std::string(1, static_cast<char>('0' + (keyCode - kVK_ANSI_Keypad0)));
  char c = characterForKeyCode(keyCode, false);
  return c ? std::string(1, c) : std::string();
}

Result<EventHotKeyRef> SimEventPipeline::registerHotKey(std::uint32_t keyCode,
                                                        std::uint32_t modifiers,
                                                        EventHotKeyID hotKeyID) {
  // Key codes above 127, or modifiers outside kHotKeyModifierMask, are refused before any lookup.
  if (keyCode > 127 || (modifiers & ~kHotKeyModifierMask))
    return makeError(kOSStatusErrorDomain, eventHotKeyInvalidErr, "invalid hot key");
  EventHotKeyRef ref;
  {
    std::lock_guard lock(mutex_);
    // Taken when the combination is held elsewhere or any live registered hot key has it, whatever
    // its ID.
    bool taken = heldElsewhere_.count({keyCode, modifiers}) > 0;
    for (auto& hotKey : live(hotKeys_))
      if (hotKey->isRegistered() && hotKey->keyCode() == keyCode &&
          hotKey->modifiers() == modifiers)
        taken = true;
    if (taken) return makeError(kOSStatusErrorDomain, eventHotKeyExistsErr, "hot key exists");
    ref = std::make_shared<EventHotKey>(EventHotKey::Private{keyCode, modifiers, hotKeyID});
    hotKeys_.push_back(ref);
  }
  connect();
  return ref;
}

// Returns eventHotKeyInvalidErr for a null or already unregistered ref; the erase also prunes
// expired entries.
OSStatus SimEventPipeline::unregisterHotKey(const EventHotKeyRef& hotKey) {
  std::lock_guard lock(mutex_);
  if (!hotKey || !hotKey->isRegistered()) return eventHotKeyInvalidErr;
  setRegistered(*hotKey, false);
  std::erase_if(hotKeys_, [&](const std::weak_ptr<EventHotKey>& w) {
    auto p = w.lock();
    return !p || p == hotKey;
  });
  return noErr;
}

void SimEventPipeline::addHandler(const EventHandlerRef& handler) {
  if (!handler) return;
  {
    std::lock_guard lock(mutex_);
    live(handlers_);
    handlers_.push_back(handler);
  }
  connect();
}

void SimEventPipeline::removeHandler(const EventHandlerRef& handler) {
  std::lock_guard lock(mutex_);
  std::erase_if(handlers_, [&](const std::weak_ptr<EventHandler>& w) {
    auto p = w.lock();
    return !p || p == handler;
  });
}

// On key down, a combination held elsewhere is consumed and recorded with no ID, so its key up is
// swallowed without a dispatch. Otherwise the first registered hot key that matches is recorded by
// key code and dispatched as pressed. A key up for a recorded key code is consumed and dispatches
// released, whatever the modifiers are then. Dispatch runs after the lock is released, so handlers
// may register or unregister.
bool SimEventPipeline::runHotKeys(const Event& event) {
  if (event.type != kEventKeyDown && event.type != kEventKeyUp) return false;
  std::optional<EventHotKeyID> pressed, released;
  bool consumed = false;
  {
    std::lock_guard lock(mutex_);
    if (event.type == kEventKeyDown) {
      const std::uint32_t modifiers = hotKeyModifiersFromEventFlags(event.flags);
      if (heldElsewhere_.count({event.keyCode, modifiers})) {
        keysTakenByHotKeys_[event.keyCode] = std::nullopt;
        consumed = true;
      } else {
        for (auto& hotKey : live(hotKeys_)) {
          if (hotKey->isRegistered() && hotKey->keyCode() == event.keyCode &&
              hotKey->modifiers() == modifiers) {
            keysTakenByHotKeys_[event.keyCode] = hotKey->hotKeyID();
            pressed = hotKey->hotKeyID();
            consumed = true;
            break;
          }
        }
      }
    } else if (auto it = keysTakenByHotKeys_.find(event.keyCode); it != keysTakenByHotKeys_.end()) {
      released = it->second;
      keysTakenByHotKeys_.erase(it);
      consumed = true;
    }
  }
  if (pressed) dispatchHotKey(kEventHotKeyPressed, *pressed);
  if (released) dispatchHotKey(kEventHotKeyReleased, *released);
  return consumed;
}

// Only handlers listing the keyboard class with this kind are asked. The first answer other than
// eventNotHandledErr stops the search.
void SimEventPipeline::dispatchHotKey(std::uint32_t kind, const EventHotKeyID& id) {
  std::vector<std::shared_ptr<EventHandler>> handlers;
  {
    std::lock_guard lock(mutex_);
    handlers = live(handlers_);
  }
  const EventTypeSpec type{kEventClassKeyboard, kind};
  HotKeyEvent event{kEventClassKeyboard, kind, id};
  // The handler installed last is asked first.
  for (auto it = handlers.rbegin(); it != handlers.rend(); ++it) {
    auto& handler = *it;
    if (std::find(typesOf(*handler).begin(), typesOf(*handler).end(), type) ==
        typesOf(*handler).end())
      continue;
    HotKeyEventHandler call = handlerOf(*handler);
    if (call && call(event) != eventNotHandledErr) break;
  }
}

// ---------------------------------------------------------------- monitors

void SimEventPipeline::addMonitor(const EventMonitorToken& monitor) {
  if (!monitor) return;
  {
    std::lock_guard lock(mutex_);
    live(monitors_);
    monitors_.push_back(monitor);
  }
  connect();
}

// Marked removed before the erase, so a copy that deliver() already took skips it.
void SimEventPipeline::removeMonitor(const EventMonitorToken& monitor) {
  if (!monitor) return;
  std::lock_guard lock(mutex_);
  setRemoved(*monitor);
  std::erase_if(monitors_, [&](const std::weak_ptr<EventMonitor>& w) {
    auto p = w.lock();
    return !p || p == monitor;
  });
}

// ---------------------------------------------------------------- delivery

bool SimEventPipeline::meantForThisApplication(Event& event) {
  // Key events go to a visible key window. Without one they count as ours only when our process is
  // in front, and no window number is set. Other events are hit-tested, and they are ours when the
  // window number found is nonzero and belongs to one of our windows. Every mouse down, left or
  // right, records its outcome for the drags and release that follow.
  switch (event.type) {
    case kEventKeyDown:
    case kEventKeyUp:
    case kEventFlagsChanged: {
      if (auto key = Window::keyWindow(); key && key->isVisible()) {
        event.windowNumber = key->windowNumber();
        return true;
      }
      return sameProcessAsUs(Workspace::shared().frontmostApplication());
    }
    case kEventLeftMouseUp:
    case kEventRightMouseUp:
    case kEventLeftMouseDragged:
    case kEventRightMouseDragged:
      // Drags and the release go where the press went.
      if (mouseDownWentToUs_) event.windowNumber = mouseDownWindowNumber_;
      return mouseDownWentToUs_;
    case kEventMouseMoved:
      // A key window that asks for pointer moves gets them wherever the pointer is.
      if (auto key = Window::keyWindow();
          key && key->isVisible() && key->acceptsMouseMovedEvents()) {
        event.windowNumber = key->windowNumber();
        return true;
      }
      [[fallthrough]];
    default: {
      const long number = windowNumberAtPoint(event.globalLocation());
      const bool ours = number != 0 && Window::windowWithNumber(number) != nullptr;
      if (ours) event.windowNumber = number;
      if (event.isMouseDown()) {
        mouseDownWentToUs_ = ours;
        mouseDownWindowNumber_ = ours ? number : 0;
      }
      return ours;
    }
  }
}

bool SimEventPipeline::deliver(Event event) {
  const bool ours = meantForThisApplication(event);
  std::vector<std::shared_ptr<EventMonitor>> monitors;
  {
    std::lock_guard lock(mutex_);
    monitors = live(monitors_);
  }
  const EventMask bit = eventMaskBit(event.type);
  // Our tracking areas hear the pointer leave for another program's window.
  if (!ours && (event.type == kEventMouseMoved || event.isMouseDragged() || event.isMouseDown()))
    Window::updateTrackingAreasForEvent(event);
  // For another program's window: Command-V alone (no Shift, Control or Option, not a repeat)
  // pastes into a front application of another process. The same key down also goes to pressKey.
  // Global monitors then see the event, and the result is true.
  if (!ours) {
    // Command-V: the front application pastes.
    if (event.type == kEventKeyDown && event.keyCode == kVK_ANSI_V && !event.isARepeat &&
        (event.flags & (kModifierShift | kModifierControl | kModifierOption | kModifierCommand)) ==
            kModifierCommand)
      if (auto front = Workspace::shared().frontmostApplication(); front && !sameProcessAsUs(front))
        pasteIntoApplication(front->bundleIdentifier());
    // The front application takes the key into its text.
    if (event.type == kEventKeyDown)
      if (auto front = Workspace::shared().frontmostApplication(); front && !sameProcessAsUs(front))
        SimAppTexts::shared().pressKey(front->bundleIdentifier(), event.keyCode, event.flags);
    for (auto& monitor : monitors) {
      if (isRemoved(*monitor) || !globalHandlerOf(*monitor) || !(maskOf(*monitor) & bit)) continue;
      EventMonitor::GlobalHandler handler = globalHandlerOf(*monitor);
      handler(event);
    }
    return true;
  }
  // Local monitors run in the order added; each may replace the event, or drop it by answering
  // nullopt, which returns false before sendEvent.
  for (auto& monitor : monitors) {
    if (isRemoved(*monitor) || !localHandlerOf(*monitor) || !(maskOf(*monitor) & bit)) continue;
    EventMonitor::LocalHandler handler = localHandlerOf(*monitor);
    auto answer = handler(event);
    if (!answer) return false;
    event = *answer;
  }
  Application::shared().sendEvent(event);
  return true;
}

}  // namespace platform::sim
