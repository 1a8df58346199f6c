/*
 * Drives the alerts and modal dialogs of the simulated desktop from script input. When an alert
 * starts, alertWillRun registers a modal input handler with SimInput and keeps a Running record
 * with its token. The handler's callbacks reach back through a weak pointer to route keys, clicks,
 * typed text and queued answers. alertDidEnd removes the handler and record, and records a close
 * without a button if none was recorded yet. A modal window that is not a running alert and has
 * visible push buttons gets its own handler in dialogs_, and an answer clicks the push button with
 * a matching title.
 */
#include "platform/sim/SimAlerts.h"

#include <algorithm>
#include <cctype>

#include "platform/Application.h"
#include "platform/Button.h"
#include "platform/KeyCodes.h"
#include "platform/TextField.h"
#include "platform/TextView.h"
#include "platform/Window.h"
#include "platform/sim/SimEvents.h"
#include "platform/sim/SimInput.h"

namespace platform::sim {

namespace {
// Lengths must match first, then bytes are compared after tolower; the cast to unsigned char keeps
// tolower's argument in range for bytes above 127.
bool sameIgnoringCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

// An exact title wins over a case-insensitive one: with titles {"ok", "OK"} and name "OK", index 1
// is returned, not 0.
std::optional<std::size_t> buttonNamed(const std::vector<std::string>& titles,
                                       const std::string& name) {
  for (std::size_t i = 0; i < titles.size(); ++i)
    if (titles[i] == name) return i;
  for (std::size_t i = 0; i < titles.size(); ++i)
    if (sameIgnoringCase(titles[i], name)) return i;
  return std::nullopt;
}

// The first editable text field in the view's tree: the one that has the
// keyboard while the alert runs.
std::shared_ptr<TextField> textFieldIn(const std::shared_ptr<View>& view) {
  if (!view) return nullptr;
  // Preorder: the view itself is checked before its subviews, and a non-editable field is passed
  // over while its subviews are still searched.
  if (auto field = std::dynamic_pointer_cast<TextField>(view); field && field->isEditable())
    return field;
  for (const auto& child : view->subviews())
    if (auto field = textFieldIn(child)) return field;
  return nullptr;
}

// Preorder again; a hidden view prunes its whole subtree, so buttons inside a hidden container are
// left out even if they are not hidden themselves.
void collectPushButtons(const std::shared_ptr<View>& view,
                        std::vector<std::shared_ptr<PushButton>>& out) {
  if (!view || view->isHidden()) return;
  if (auto button = std::dynamic_pointer_cast<PushButton>(view)) out.push_back(button);
  for (const auto& child : view->subviews()) collectPushButtons(child, out);
}
}  // namespace

SimAlerts& SimAlerts::shared() {
  static NeverDestroyed<SimAlerts> instance;
  return instance.get();
}

// Alerts already freed are skipped, so the result can be shorter than running_; the order is that
// of running_, which alertWillRun appends to.
std::vector<std::shared_ptr<Alert>> SimAlerts::runningAlerts() const {
  std::vector<std::shared_ptr<Alert>> alerts;
  for (const auto& r : running_)
    if (auto alert = r.alert.lock()) alerts.push_back(alert);
  return alerts;
}

// Button frames are measured down from the window's top edge and flipped against its maxY: window
// (100, 50, 400, 300) and button (20, 240, 80, 24) give (120, 350 - 264 = 86, 80, 24).
std::optional<Rect> SimAlerts::globalFrameOfButton(const Alert& alert, std::size_t index) const {
  if (!windowOf(alert) || index >= buttonFramesOf(alert).size()) return std::nullopt;
  const Rect w = windowOf(alert)->frame();
  const Rect b = buttonFramesOf(alert)[index];
  return Rect(w.minX() + b.minX(), w.maxY() - b.maxY(), b.width(), b.height());
}

// Answers leave SimInput's queue one at a time. Each answer that names no button is dropped with
// an error event, so a run of wrong answers empties the queue. The first match records the close
// and returns the code, without ending the modal session.
std::optional<long> SimAlerts::takeQueuedAnswer(Alert& alert) {
  while (auto answer = SimInput::shared().takeAnswer()) {
    if (auto index = buttonNamed(alert.buttonTitles(), *answer)) {
      recordClosed(alert, *index);
      return codeForButtonAtIndex(alert, *index);
    }
    std::string buttons;
    for (const auto& title : alert.buttonTitles())
      buttons += (buttons.empty() ? "" : ", ") + SimEvents::quote(title);
    SimEvents::shared().record(
        "error",
        "answer " + SimEvents::quote(*answer) + " names no button of the alert " +
            SimEvents::quote(alert.messageText()) + " (buttons: " + buttons + ")",
        "answer " + SimEvents::quote(*answer) + " names no button of the alert " +
            SimEvents::quote(alert.messageText()) + " (buttons: " + buttons + ")");
  }
  return std::nullopt;
}

// Marking the record lets alertDidEnd skip a second close event; the button title is added only
// for an index in range, so nullopt records the message alone.
void SimAlerts::recordClosed(const Alert& alert, std::optional<std::size_t> button) {
  for (auto& r : running_)
    if (r.alert.lock().get() == &alert) r.closeRecorded = true;
  std::string printed = SimEvents::quote(alert.messageText());
  std::string text = "\"" + alert.messageText() + "\"";
  if (button && *button < alert.buttonTitles().size()) {
    printed += " " + SimEvents::quote(alert.buttonTitles()[*button]);
    text += " \"" + alert.buttonTitles()[*button] + "\"";
  }
  SimEvents::shared().record("alert closed", text, printed);
}

void SimAlerts::press(Alert& alert, std::size_t index) {
  // Out-of-range indexes and alerts that are not running do nothing and record nothing.
  if (index >= alert.buttonTitles().size() || !alert.isRunning()) return;
  // Only the session of this alert: a dialog run above it is not ours to end.
  auto& application = Application::shared();
  if (application.modalWindow() != windowOf(alert)) return;
  // The close is recorded before stopping, so alertDidEnd finds closeRecorded set and records no
  // buttonless close.
  recordClosed(alert, index);
  application.stopModalWithCode(codeForButtonAtIndex(alert, index));
}

void SimAlerts::alertWillRun(const std::shared_ptr<Alert>& alert) {
  // Selecting the field's text lets the first typed text replace it.
  if (auto field = textFieldIn(accessoryViewOf(*alert))) field->selectText();
  // The callbacks hold only a weak pointer, so they never keep the alert alive, and each checks it
  // still runs.
  std::weak_ptr<Alert> weak = alert;
  SimInput::ModalInputHandler handler;
  handler.event = [this, weak](const InputEvent& event) { return handleEvent(weak, event); };
  handler.text = [this, weak](const std::string& text) { return handleText(weak, text); };
  // Runs when an answer is queued while the alert is up; takeQueuedAnswer has already recorded the
  // close, and the session is stopped only if this alert's window is the modal one.
  handler.answerQueued = [this, weak] {
    auto alert = weak.lock();
    if (!alert || !alert->isRunning()) return;
    if (auto code = takeQueuedAnswer(*alert)) {
      auto& application = Application::shared();
      if (application.modalWindow() == windowOf(*alert)) application.stopModalWithCode(*code);
    }
  };
  running_.push_back({alert, SimInput::shared().addModalInputHandler(std::move(handler))});
}

void SimAlerts::alertDidEnd(const Alert& alert) {
  for (auto it = running_.begin(); it != running_.end(); ++it) {
    auto held = it->alert.lock();
    // A record whose alert is gone also matches, so the first such record can be taken for this
    // alert; returning right after erase keeps the iterator unused afterwards.
    if (held && held.get() != &alert) continue;
    // Ended by the program itself (or aborted): closed without a button.
    if (!it->closeRecorded) recordClosed(alert, std::nullopt);
    SimInput::shared().removeModalInputHandler(it->handlerToken);
    running_.erase(it);
    return;
  }
}

void SimAlerts::modalWindowWillRun(const std::shared_ptr<Window>& window) {
  // A window of a running alert is left to that alert's handler.
  for (const auto& r : running_)
    if (auto alert = r.alert.lock(); alert && windowOf(*alert) == window) return;
  std::vector<std::shared_ptr<PushButton>> buttons;
  collectPushButtons(window->contentView(), buttons);
  // With no visible push button no handler is added, so answers stay queued.
  if (buttons.empty()) return;
  std::weak_ptr<Window> weak = window;
  SimInput::ModalInputHandler handler;
  // The dialog's own views take its keys and clicks.
  handler.event = [](const InputEvent&) { return false; };
  // Typed text goes to the dialog's text field that has the keyboard.
  handler.text = [weak](const std::string& text) {
    auto dialog = weak.lock();
    auto responder = dialog ? dialog->firstResponder() : nullptr;
    // An editable text view as first responder is tried before a text field; any other responder
    // leaves the text unconsumed.
    if (auto view = std::dynamic_pointer_cast<TextView>(responder); view && view->isEditable()) {
      view->insertText(text);
      SimEvents::shared().recordQuoted("type", "dialog text", text);
      return true;
    }
    auto field = std::dynamic_pointer_cast<TextField>(responder);
    if (!field || !field->isEditable()) return false;
    field->insertText(text);
    SimEvents::shared().recordQuoted("type", "dialog field", text);
    return true;
  };
  handler.answerQueued = [this, weak] { takeQueuedAnswers(weak); };
  dialogs_.push_back({weak, SimInput::shared().addModalInputHandler(std::move(handler))});
  // Answers given before the dialog showed are taken as an alert's are.
  takeQueuedAnswers(weak);
}

void SimAlerts::modalWindowDidEnd(const Window& window) {
  // As with alerts, but no close event is recorded for a dialog.
  for (auto it = dialogs_.begin(); it != dialogs_.end(); ++it) {
    auto held = it->window.lock();
    if (held && held.get() != &window) continue;
    SimInput::shared().removeModalInputHandler(it->handlerToken);
    dialogs_.erase(it);
    return;
  }
}

void SimAlerts::takeQueuedAnswers(const std::weak_ptr<Window>& dialog) {
  auto window = dialog.lock();
  // A dialog covered by another modal window keeps answers queued.
  if (!window || Application::shared().modalWindow() != window) return;
  std::vector<std::shared_ptr<PushButton>> buttons;
  collectPushButtons(window->contentView(), buttons);
  // titles is parallel to buttons, in the same preorder, so an index into titles picks the button
  // to click.
  std::vector<std::string> titles;
  for (const auto& button : buttons) titles.push_back(button->title());
  while (auto answer = SimInput::shared().takeAnswer()) {
    if (auto index = buttonNamed(titles, *answer)) {
      SimEvents::shared().record(
          "dialog answered", "\"" + window->title() + "\" \"" + titles[*index] + "\"",
          SimEvents::quote(window->title()) + " " + SimEvents::quote(titles[*index]));
      // Later answers stay queued after the first match.
      buttons[*index]->performClick();
      return;
    }
    std::string list;
    for (const auto& title : titles) list += (list.empty() ? "" : ", ") + SimEvents::quote(title);
    const std::string message = "answer " + SimEvents::quote(*answer) +
                                " names no button of the dialog " +
                                SimEvents::quote(window->title()) + " (buttons: " + list + ")";
    SimEvents::shared().record("error", message, message);
  }
}

// Returns whether the event was consumed.
bool SimAlerts::handleEvent(const std::weak_ptr<Alert>& weak, const InputEvent& event) {
  auto alert = weak.lock();
  if (!alert || !alert->isRunning()) return false;
  switch (event.type) {
    case InputEvent::Type::KeyDown:
      if (event.keyCode == kVK_Return || event.keyCode == kVK_ANSI_KeypadEnter) {
        // Return and keypad Enter press the first button; the key is consumed even when press
        // finds no button.
        press(*alert, 0);
        return true;
      }
      if (event.keyCode == kVK_Escape) {
        // Escape is consumed only when some button is titled "Cancel", exactly or in any case.
        auto index = buttonNamed(alert->buttonTitles(), "Cancel");
        if (index) press(*alert, *index);
        return index.has_value();
      }
      if (event.keyCode == kVK_Delete) {
        auto field = textFieldIn(accessoryViewOf(*alert));
        if (field) field->deleteBackward();
        return field != nullptr;
      }
      return false;
    case InputEvent::Type::MouseDown:
    case InputEvent::Type::MouseUp: {
      // Clicks in the alert are its own; a click on a button presses it.
      if (!windowOf(*alert) || !windowOf(*alert)->frame().contains(event.location)) return false;
      // Mouse down and up inside the window are both consumed, but only mouse up presses, and only
      // the first button whose global frame holds the point.
      if (event.type == InputEvent::Type::MouseUp) {
        for (std::size_t i = 0; i < alert->buttonTitles().size(); ++i) {
          auto frame = globalFrameOfButton(*alert, i);
          if (frame && frame->contains(event.location)) {
            press(*alert, i);
            break;
          }
        }
      }
      return true;
    }
    default:
      return false;
  }
}

bool SimAlerts::handleText(const std::weak_ptr<Alert>& weak, const std::string& text) {
  auto alert = weak.lock();
  if (!alert || !alert->isRunning()) return false;
  // Text goes to the first editable accessory field; without one it is not consumed.
  auto field = textFieldIn(accessoryViewOf(*alert));
  if (!field) return false;
  field->insertText(text);
  SimEvents::shared().recordQuoted("type", "alert field", text);
  return true;
}

}  // namespace platform::sim
