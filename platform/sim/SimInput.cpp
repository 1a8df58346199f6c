/*
 * Turns scripted user acts into InputEvents and hands them to the installed sink, keeping the keys
 * held down, the modifier flags and the held mouse button under one mutex. Every delivery is first
 * offered to the newest modal input handler, which can take it; only then does the sink see it,
 * with a per-thread swallow flag in place for that delivery alone. Sinks and handlers are copied
 * out under the lock and called outside it, so a callback can post further acts without blocking
 * on mutex_. reset drops the sink and all handlers, so acts after it reach nobody until a sink is
 * set again.
 */
#include "platform/sim/SimInput.h"

#include "platform/KeyCodes.h"
#include "platform/Keyboard.h"
#include "platform/Workspace.h"
#include "platform/sim/SimEvents.h"
#include "platform/sim/SimScreens.h"

namespace platform {

namespace sim {

namespace {
// The swallow flag of the event being delivered on this thread.
thread_local bool* currentSwallowFlag = nullptr;
}  // namespace

SimInput& SimInput::shared() {
  static NeverDestroyed<SimInput> instance;
  return instance.get();
}

void SimInput::reset() {
  std::lock_guard lock(mutex_);
  down_.clear();
  flags_ = 0;
  heldButton_.reset();
  answers_.clear();
  sink_ = nullptr;
  textSink_ = nullptr;
  handlers_.clear();
}

void SimInput::postKey(std::uint16_t keyCode, bool down) {
  InputEvent event;
  {
    std::lock_guard lock(mutex_);
    std::uint64_t flag = modifierFlagForKeyCode(keyCode);
    // Caps Lock flips its flag only on key down; its key up leaves the flag alone, so each full
    // press toggles once.
    if (keyCode == kVK_CapsLock) {
      // Caps Lock toggles on each press.
      if (down) flags_ ^= flag;
    } else if (flag) {
      // The left Control key also sets its device bit.
      if (keyCode == kVK_Control) flag |= kModifierDeviceLeftControl;
      // Other modifiers are set on key down and cleared on key up; for the left Control key its
      // device bit is cleared along with it.
      flags_ = down ? (flags_ | flag) : (flags_ & ~flag);
    }
    if (down)
      down_.insert(keyCode);
    else
      down_.erase(keyCode);
    // A key with a modifier flag produces FlagsChanged in both directions; every other key
    // produces KeyDown or KeyUp.
    event.type = flag ? InputEvent::Type::FlagsChanged
                      : (down ? InputEvent::Type::KeyDown : InputEvent::Type::KeyUp);
    event.keyCode = keyCode;
    event.modifierFlags = flags_;
  }
  // The location is read after the lock is released, from the screens' current mouse position.
  event.location = SimScreens::shared().mouseLocation();
  deliver(event);
}

// A pointer event at `global`; `pressedButtons` is the button state it
// leaves behind, when it changes one.
void SimInput::postPointer(InputEvent::Type type, Point global, bool rightButton,
                           std::optional<unsigned> pressedButtons) {
  auto& screens = SimScreens::shared();
  // The screens are updated before delivery, so whatever handles the event sees the new location
  // and button state.
  screens.setMouseLocation(global);
  if (pressedButtons) screens.setPressedMouseButtons(*pressedButtons);
  InputEvent event;
  event.type = type;
  event.location = global;
  event.rightButton = rightButton;
  event.modifierFlags = modifierFlags();
  deliver(event);
}

void SimInput::postMouseMove(Point global) {
  // A move while a button is held becomes a drag with that button.
  if (auto held = heldButton()) return postMouseDragged(global, *held);
  postPointer(InputEvent::Type::MouseMoved, global, false, std::nullopt);
}

void SimInput::postClick(Point global, bool rightButton) {
  postMouseDown(global, rightButton);
  postMouseUp(global, rightButton);
}

void SimInput::postMouseDown(Point global, bool rightButton) {
  {
    std::lock_guard lock(mutex_);
    heldButton_ = rightButton;
  }
  // The pressed-buttons mask is 1 for the left button and 2 for the right.
  postPointer(InputEvent::Type::MouseDown, global, rightButton, rightButton ? 2u : 1u);
}

void SimInput::postMouseDragged(Point global, bool rightButton) {
  postPointer(InputEvent::Type::MouseDragged, global, rightButton, std::nullopt);
}

void SimInput::postMouseUp(Point global, bool rightButton) {
  {
    std::lock_guard lock(mutex_);
    heldButton_.reset();
  }
  // A mouse up leaves no button pressed, whichever button it was.
  postPointer(InputEvent::Type::MouseUp, global, rightButton, 0u);
}

void SimInput::postScroll(double dx, double dy) {
  InputEvent event;
  event.type = InputEvent::Type::ScrollWheel;
  event.deltaX = dx;
  event.deltaY = dy;
  event.location = SimScreens::shared().mouseLocation();
  event.modifierFlags = modifierFlags();
  deliver(event);
}

void SimInput::typeText(const std::string& text) {
  {
    std::lock_guard lock(mutex_);
    ++acts_;
  }
  // A modal handler whose text callback takes the text stops everything here: nothing is recorded
  // and no keys are posted.
  if (auto handler = innermostHandler(); handler && handler->text && handler->text(text)) return;
  auto front = Workspace::shared().frontmostApplication();
  SimEvents::shared().recordQuoted("type",
                                   front ? front->bundleIdentifier() : std::string("nobody"), text);
  std::string keyless;
  auto flushKeyless = [&] {
    if (keyless.empty()) return;
    TextSink sink;
    {
      std::lock_guard lock(mutex_);
      sink = textSink_;
    }
    if (sink) sink(keyless);
    keyless.clear();
  };
  for (std::size_t i = 0; i < text.size();) {
    std::size_t length = 1;
    // The length covers the lead byte and the continuation bytes after it, so "é" (C3 A9) is taken
    // as one two-byte piece; only one-byte characters can map to a key.
    while (i + length < text.size() && (static_cast<unsigned char>(text[i + length]) & 0xC0) == 0x80)
      ++length;
    const auto key = length == 1 ? keyCodeForCharacter(text[i]) : std::nullopt;
    if (!key) {
      keyless += text.substr(i, length);
      i += length;
      continue;
    }
    // The keyless run so far goes out before this key, keeping the text in its order.
    flushKeyless();
    // Shift is pressed only for a character that needs it and only when Shift is not already held,
    // giving Shift down, key down, key up, Shift up.
    const bool pressShift = key->second && !(modifierFlags() & kModifierShift);
    if (pressShift) postKey(kVK_Shift, true);
    postKey(key->first, true);
    postKey(key->first, false);
    if (pressShift) postKey(kVK_Shift, false);
    i += length;
  }
  flushKeyless();
}

void SimInput::queueAnswer(const std::string& button) {
  {
    std::lock_guard lock(mutex_);
    answers_.push_back(button);
    ++acts_;
  }
  // The handler hears of the answer after the lock is released.
  if (auto handler = innermostHandler(); handler && handler->answerQueued) handler->answerQueued();
}

std::optional<std::string> SimInput::takeAnswer() {
  std::lock_guard lock(mutex_);
  // Answers come out in the order they were queued; with none waiting the result is empty.
  if (answers_.empty()) return std::nullopt;
  std::string answer = answers_.front();
  answers_.pop_front();
  return answer;
}

bool SimInput::isKeyDown(std::uint16_t keyCode) const {
  std::lock_guard lock(mutex_);
  return down_.count(keyCode) > 0;
}

std::uint64_t SimInput::modifierFlags() const {
  std::lock_guard lock(mutex_);
  return flags_;
}

std::optional<bool> SimInput::heldButton() const {
  std::lock_guard lock(mutex_);
  return heldButton_;
}

void SimInput::setSink(Sink sink) {
  std::lock_guard lock(mutex_);
  sink_ = std::move(sink);
}

void SimInput::setTextSink(TextSink sink) {
  std::lock_guard lock(mutex_);
  textSink_ = std::move(sink);
}

void SimInput::deliver(const InputEvent& event) {
  Sink sink;
  {
    std::lock_guard lock(mutex_);
    sink = sink_;
    ++acts_;
  }
  // An open menu or alert holds the user's attention: it looks first.
  if (auto handler = innermostHandler(); handler && handler->event && handler->event(event)) return;
  bool swallowed = false;
  // Saving and restoring the previous flag gives a nested delivery (a sink posting another act)
  // its own flag and puts the outer one back afterwards.
  bool* saved = currentSwallowFlag;
  currentSwallowFlag = &swallowed;
  if (sink) sink(event);
  currentSwallowFlag = saved;
}

long SimInput::addModalInputHandler(ModalInputHandler handler) {
  std::lock_guard lock(mutex_);
  // Tokens only grow, so a removed handler's token is never handed out again.
  long token = nextHandlerToken_++;
  handlers_.emplace_back(token, std::move(handler));
  return token;
}

void SimInput::removeModalInputHandler(long token) {
  // Declared before the lock, the removed handler is destroyed after the lock is released.
  ModalInputHandler dropped;
  std::lock_guard lock(mutex_);
  for (auto it = handlers_.begin(); it != handlers_.end(); ++it) {
    if (it->first == token) {
      dropped = std::move(it->second);
      handlers_.erase(it);
      break;
    }
  }
}

std::uint64_t SimInput::actCount() const {
  std::lock_guard lock(mutex_);
  return acts_;
}

void SimInput::swallowCurrentEvent() {
  // Outside a delivery on this thread there is no flag, and nothing happens.
  if (currentSwallowFlag) *currentSwallowFlag = true;
}

std::optional<SimInput::ModalInputHandler> SimInput::innermostHandler() const {
  std::lock_guard lock(mutex_);
  if (handlers_.empty()) return std::nullopt;
  // The innermost handler is the one added last; a copy is returned so it runs without the lock.
  return handlers_.back().second;
}

}  // namespace sim
}  // namespace platform
