// The hot key recorder of this program's dialogs as the user meets it:
// clicking its field or its clear strip, reading what it shows, and the tool
// tip under the pointer.
#include <optional>

#include "common/Kestrune/KestruneView.h"
#include "driver/CommandTable.h"
#include "driver/Driver.h"
#include "platform/Mouse.h"
#include "platform/Window.h"
#include "platform/sim/SimEvents.h"
#include "platform/sim/SimInput.h"

namespace driver {

namespace {

using platform::sim::SimEvents;

// Searches depth first: the view itself is tested first, then its subviews from the last one to
// the first. A hidden view is skipped together with everything under it, and the first recorder
// found is returned.
std::shared_ptr<KestruneView> recorderIn(const std::shared_ptr<platform::View>& view) {
  if (!view || view->isHidden()) return nullptr;
  if (auto recorder = std::dynamic_pointer_cast<KestruneView>(view)) return recorder;
  for (auto it = view->subviews().rbegin(); it != view->subviews().rend(); ++it)
    if (auto recorder = recorderIn(*it)) return recorder;
  return nullptr;
}

// The recorder of the frontmost of this program's windows that shows one.
std::shared_ptr<KestruneView> frontRecorder() {
  // Windows are taken in the order orderedWindows returns them; invisible ones are skipped, and
  // the first one whose content holds a shown recorder decides.
  for (const auto& window : platform::Window::orderedWindows())
    if (window->isVisible())
      if (auto recorder = recorderIn(window->contentView())) return recorder;
  return nullptr;
}

// The tool tip under the pointer: the deepest view of ours there, then its
// ancestors, asked in turn.
std::optional<std::string> toolTipUnderPointer() {
  const platform::Point global = platform::mouseLocation();
  // A window number of 0 means no window is there, which leaves the result with no tool tip.
  const long number = platform::windowNumberAtPoint(global);
  auto window = number ? platform::Window::windowWithNumber(number) : nullptr;
  if (!window || !window->contentView()) return std::nullopt;
  const platform::Point inWindow = window->convertPointFromScreen(global);
  for (auto view = window->contentView()->hitTest(inWindow); view; view = view->superview())
    if (auto tip = view->toolTipAtPoint(view->convertPointFromWindow(inWindow))) return tip;
  return std::nullopt;
}

// Both expectations take a single argument, read as words[2]: either the text or none.
std::string checkTextOrNone(const ScriptCommand& c) {
  return checkWordCount(c, 1, 1);
}

}  // namespace

// An empty string means the line is accepted: two words click the field, and a third word "clear"
// clicks the strip. Any other shape gets the usage text.
std::string checkClickRecorder(const ScriptCommand& c) {
  if (c.words.size() == 2) return {};
  if (c.words.size() == 3 && c.words[2] == "clear") return {};
  return usageOf(c);
}

bool clickRecorder(Driver& driver, const ScriptCommand& c) {
  auto recorder = frontRecorder();
  if (!recorder) return driver.fail(c, "no dialog of this program shows a hot key recorder");
  platform::Rect field, strip;
  recorder->getShortcutRect(&field, &strip);
  // Only the "clear" form has three words once the check has passed, so the word count alone picks
  // the strip.
  const platform::Rect target = c.words.size() == 3 ? strip : field;
  const platform::Point global = recorder->window()->convertPointToScreen(
      recorder->convertPointToWindow({target.midX(), target.midY()}));
  // The click is posted and true is returned right away; its effect is not waited for here.
  platform::sim::SimInput::shared().postClick(global, false);
  return true;
}

void addRecorderExpectations(CommandTable& table) {
  table.add(ExpectEntry{
      "recorder", "\"TEXT\"|none",
      "the hot key recorder of this program's front dialog shows TEXT (none: no recorder shown)",
      checkTextOrNone, [](Driver&, const ScriptCommand& c) {
        auto recorder = frontRecorder();
        // Both sides are built in the same quoted "recorder ..." wording, so a mismatch reports
        // what was expected and what was found in the same form.
        const std::string found = recorder
                                      ? "recorder " + SimEvents::quote(recorder->shortcutTitle())
                                      : std::string("recorder none");
        // The bare word "none" always means no recorder, so a recorder showing the text "none"
        // cannot be expected this way.
        const std::string expected = c.words[2] == "none"
                                         ? std::string("recorder none")
                                         : "recorder " + SimEvents::quote(c.words[2]);
        return ExpectOutcome{found == expected, expected, found};
      }});
  table.add(ExpectEntry{
      "tooltip", "\"TEXT\"|none",
      "the tool tip of this program's view under the pointer is TEXT (none: no tool tip there)",
      checkTextOrNone, [](Driver&, const ScriptCommand& c) {
        auto tip = toolTipUnderPointer();
        // No tip found, meaning no window or no view with a tip, reads as "tooltip none"; the
        // comparison works just like the recorder's.
        const std::string found =
            tip ? "tooltip " + SimEvents::quote(*tip) : std::string("tooltip none");
        const std::string expected = c.words[2] == "none"
                                         ? std::string("tooltip none")
                                         : "tooltip " + SimEvents::quote(c.words[2]);
        return ExpectOutcome{found == expected, expected, found};
      }});
}

}  // namespace driver
