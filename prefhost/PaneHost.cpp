/*
 * Turns a pane bundle into a live pane and plays script lines at it on the simulated desktop.
 * loadPane opens the bundle's shared library and calls the entry named after its principal class
 * to make the pane. PaneHost then owns the window, a placeholder view shown while the pane is
 * unselected, and the cursors into the desktop's event and alert lists. Every play call finds its
 * control by walking the window's views, so start must run first: it makes the window. The
 * notification observer made by the constructor keeps counting posted names into posted_ until an
 * `expect posted` reads and clears them.
 */
#include "prefhost/PaneHost.h"

#include <dlfcn.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <ostream>

#include "common/QuorvantInformation.h"
#include "platform/CheckBox.h"
#include "platform/DistributedNotificationCenter.h"
#include "platform/GraphicsContext.h"
#include "platform/KeyedArchive.h"
#include "platform/Matrix.h"
#include "platform/Pasteboard.h"
#include "platform/Paths.h"
#include "platform/PopUpButton.h"
#include "platform/PropertyList.h"
#include "platform/RunLoop.h"
#include "platform/Sheets.h"
#include "platform/Slider.h"
#include "platform/TextField.h"
#include "platform/sim/SimEvents.h"
#include "platform/sim/SimInput.h"
#include "platform/sim/SimWindowServer.h"
#include "platform/sim/SimWorkspace.h"
#include "platform/testing/TestControls.h"

namespace prefhost {

using platform::Rect;

namespace {

// One width serves both the window and the placeholder; only the height comes from the pane's
// view.
constexpr double kWindowWidth = 668;

// Every failure here has the domain "prefhost" and code 1; only the text differs.
platform::Error failure(const std::string& text) {
  return platform::Error{"prefhost", 1, text};
}

const auto& number = hostNumber;
const auto& formatNumber = formatHostNumber;

// Stands in for the pane while it is unselected. Flipped, so the text sits 20 points from the top
// left corner.
class PlaceholderView : public platform::View {
 public:
  using View::View;
  bool isFlipped() const override { return true; }
  void drawRect(platform::GraphicsContext& context, Rect) override {
    context.drawText("Show All", Rect(20, 20, 300, 20), platform::Font::systemFontOfSize(13),
                     platform::Color::black());
  }
};

}  // namespace

// Checks run in order: bundle, executable name, principal class, library, entry symbol, made pane.
// The first thing missing is the one reported. For an executable "Foo", the library looked for is
// BUNDLE/Contents/Linux/Foo.so.
platform::Result<std::shared_ptr<platform::PreferencePane>> loadPane(
    const std::string& bundlePath) {
  auto bundle = platform::Bundle::bundleWithPath(bundlePath);
  if (!bundle) return failure(bundlePath + " is no bundle (no Contents/Info.plist)");
  auto executable = bundle->objectForInfoDictionaryKey("CFBundleExecutable");
  auto principal = bundle->objectForInfoDictionaryKey("NSPrincipalClass");
  if (!executable || !executable->string() || !isPlainFileName(*executable->string()))
    return failure(bundlePath + ": CFBundleExecutable is not a plain file name");
  if (!principal || !principal->string() || principal->string()->empty())
    return failure(bundlePath + ": no NSPrincipalClass");
  const std::string library = bundlePath + "/Contents/Linux/" + *executable->string() + ".so";
  // Never closed: the pane's code must outlive every object it made.
  void* handle = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
  // With RTLD_NOW an unresolved symbol in the module fails here, with dlerror's text, instead of
  // at its first call.
  if (!handle) return failure("cannot load " + library + ": " + dlerror());
  // The C entry carries the principal class's exact name, cast to the entry function type.
  auto entry =
      reinterpret_cast<platform::PreferencePaneEntry>(dlsym(handle, principal->string()->c_str()));
  if (!entry) return failure(library + " has no entry " + *principal->string());
  // Reached only once the entry symbol exists, so a bundle whose module lacks it is not noted.
  platform::Bundle::noteLoaded(*bundle);
  std::shared_ptr<platform::PreferencePane> pane;
  // The entry fills the pane through the out pointer; a pane left empty counts as failure.
  entry(&*bundle, &pane);
  if (!pane) return failure(library + ": " + *principal->string() + " made no pane");
  return pane;
}

PaneHost::PaneHost(std::shared_ptr<platform::PreferencePane> pane, std::string outDirectory,
                   std::ostream& out)
    : pane_(std::move(pane)), outDirectory_(std::move(outDirectory)), out_(out) {
  // Counts each notification the callback receives by its name. The callback captures this, which
  // is why the destructor removes it.
  observer_ = platform::DistributedNotificationCenter::defaultCenter().addObserver(
      "", "",
      [this](const std::string& name, const std::string&, const platform::PlistDictionary&) {
        ++posted_[name];
      });
}

PaneHost::~PaneHost() {
  // observer_ stays 0 when no observer was added, and then there is nothing to remove.
  if (observer_) platform::DistributedNotificationCenter::defaultCenter().removeObserver(observer_);
}

void PaneHost::start() {
  auto view = pane_->loadMainView();
  // With no main view, the window is still 400 high so that the placeholder has room.
  const double height = view ? view->frame().size.height : 400;
  window_ =
      platform::Window::make(Rect(200, 200, kWindowWidth, height), platform::kTitledWindowMask);
  window_->setTitle("Quorvant");
  window_->setBackgroundColor({0.93, 0.93, 0.93, 1});
  if (view) window_->setContentView(view);
  window_->center();
  window_->makeKeyAndOrderFront();
  placeholder_ = std::make_shared<PlaceholderView>(Rect(0, 0, kWindowWidth, height));
  // willSelect follows the view being placed. Unlike select, start prints no "pane selected".
  pane_->willSelect();
  selected_ = true;
}

void PaneHost::stop() {
  // unselect guards on selected_, so willUnselect runs at most once even if the pane was already
  // unselected.
  unselect();
}

void PaneHost::select() {
  if (selected_) return;
  // mainView is the view start loaded; it is not loaded again.
  window_->setContentView(pane_->mainView());
  pane_->willSelect();
  selected_ = true;
  out_ << "pane selected\n";
}

void PaneHost::unselect() {
  if (!selected_) return;
  pane_->willUnselect();
  selected_ = false;
  window_->setContentView(placeholder_);
  out_ << "pane unselected\n";
}

void PaneHost::noticeOtherPanes() {
  auto events = platform::sim::SimEvents::shared().all();
  // If the event list is now shorter than the cursor, it was emptied, so the scan starts over from
  // the first event.
  if (eventsSeen_ > events.size()) eventsSeen_ = 0;
  for (std::size_t i = eventsSeen_; i < events.size(); ++i)
    if (events[i].kind == "open" && events[i].text.rfind("pane ", 0) == 0) unselect();
  eventsSeen_ = events.size();
}

namespace {

// Depth first, and the search stops at the first match. Push buttons match by title, a matrix by
// any cell's title, and other controls by accessibility label.
template <class V>
std::shared_ptr<V> findControl(const std::shared_ptr<platform::Window>& window,
                               const std::string& name) {
  std::shared_ptr<V> found;
  std::function<void(const std::shared_ptr<platform::View>&)> visit =
      [&](const std::shared_ptr<platform::View>& view) {
        if (!view || found) return;
        if (auto typed = std::dynamic_pointer_cast<V>(view)) {
          if constexpr (std::is_same_v<V, platform::PushButton>) {
            if (typed->title() == name) found = typed;
          } else if constexpr (std::is_same_v<V, platform::Matrix>) {
            for (const auto& cell : typed->cells())
              if (cell.title == name) found = typed;
          } else if (typed->accessibilityLabel() == name) {
            found = typed;
          }
        }
        for (const auto& sub : view->subviews()) visit(sub);
      };
  // A shown sheet takes the clicks; the window's own controls wait for it.
  if (auto sheet = platform::attachedSheet(*window)) {
    visit(sheet->contentView());
    return found;
  }
  visit(window->contentView());
  return found;
}

// The board is always cleared. With no access value it stays empty, and if archiving fails it is
// left cleared.
void writeInformation(std::optional<bool> access) {
  auto board = platform::Pasteboard::withName(QuorvantInformationPasteboardName);
  if (!board) return;
  (*board)->clearContents();
  if (!access) return;
  auto data = platform::archivedDataWithRootObject(platform::PlistValue(platform::PlistDictionary{
      {QuorvantInformationHasAccessibilityAccessKey, platform::PlistValue(*access)}}));
  if (data) (*board)->setData(*data, QuorvantInformationType);
}

// Moves the pointer in steps of one point from `from` to `to`, the last
// step shorter.
void dragInSteps(platform::Slider& slider, platform::Point from, double toX) {
  // For example, from x 10 to 12.5 the drags go to 11, 12, then 12.5. The 1e-9 tolerance ends the
  // loop once the last step lands.
  slider.trackMouseDown(from);
  double x = from.x;
  while (std::fabs(toX - x) > 1e-9) {
    x = std::fabs(toX - x) > 1 ? x + (toX > x ? 1 : -1) : toX;
    slider.trackMouseDragged({x, from.y});
  }
  slider.trackMouseUp({x, from.y});
}

}  // namespace

// Words are indexed without count checks, so the line must already hold the words its verb needs;
// serve runs validateHostLine first.
bool PaneHost::play(const HostLine& line, std::string& error) {
  const auto& w = line.words;
  auto fail = [&](const std::string& text) {
    error = text;
    return false;
  };
  auto expectEqual = [&](const std::string& what, const std::string& expected,
                         const std::string& found) {
    if (expected == found) return true;
    return fail("expected " + what + " " + expected + ", found " + found);
  };
  const std::string verb = w[0];
  if (verb == "wait") {
    platform::RunLoop::main().advanceBy(*number(w[1]));
    // Advancing the run loop can run items that opened another pane, so that is checked next.
    noticeOtherPanes();
    return true;
  }
  if (verb == "grant" || verb == "revoke") {
    platform::sim::SimWorkspace::shared().setAccessibilityTrusted(verb == "grant");
    return true;
  }
  if (verb == "answer") {
    platform::sim::SimInput::shared().queueAnswer(w[1]);
    return true;
  }
  if (verb == "publish") {
    // "nothing" clears the board, "granted" publishes true, and any other word publishes false.
    writeInformation(w[2] == "nothing" ? std::nullopt : std::optional<bool>(w[2] == "granted"));
    return true;
  }
  if (verb == "show") {
    if (w[1] == "all")
      unselect();
    else
      select();
    return true;
  }
  if (verb == "snapshot") {
    auto screen = platform::sim::SimWindowServer::shared().renderScreen();
    Rect frame = window_->frame();
    if (auto sheet = platform::attachedSheet(*window_)) {
      // The sheet may hang below the window.
      const Rect hanging = sheet->frame();
      // The sheet can only widen the crop downward. With the window at y 200–600 and a sheet at
      // 150–400, the crop becomes 150–600, 450 high.
      const double minY = std::min(frame.minY(), hanging.minY());
      frame = Rect(frame.minX(), minY, frame.size.width, frame.maxY() - minY);
    }
    auto image = platform::Image::make(frame.size);
    const double screenHeight = screen->size().height;
    image->draw([&](platform::GraphicsContext& context) {
      // The screen is shifted so the frame's corner lands at the image origin. On a screen 900
      // high with the frame's top at 600, the vertical shift is -(900-600) = -300.
      context.drawImage(*screen, Rect(-frame.minX(), -(screenHeight - frame.maxY()),
                                      screen->size().width, screen->size().height));
    });
    auto png = image->pngData();
    std::string path = outDirectory_ + "/" + w[1];
    if (!png) return fail("cannot write " + path);
    // Whole or not at all: a reader never sees half a picture.
    if (auto written = platform::writeFileAtomically(path, png->data(), png->size(),
                                                     platform::FileDurability::Unsynced);
        !written)
      return fail("cannot write " + path + ": " + written.error().description);
    out_ << "snapshot " << path << "\n";
    return true;
  }
  if (verb == "set") {
    auto box = findControl<platform::CheckBox>(window_, w[2]);
    if (!box) return fail("no check box \"" + w[2] + "\"");
    // A click happens only when the state must change, so a disabled box already in the wanted
    // state passes.
    if (box->isOn() != (w[3] == "on")) {
      if (!box->isEnabled()) return fail("the check box \"" + w[2] + "\" is disabled");
      box->performClick();
      // A click can run pane code that opens another pane.
      noticeOtherPanes();
    }
    return true;
  }
  if (verb == "press") {
    auto button = findControl<platform::PushButton>(window_, w[1]);
    if (!button) return fail("no button \"" + w[1] + "\"");
    button->performClick();
    return true;
  }
  if (verb == "choose" && w[1] == "popup") {
    auto popUp = findControl<platform::PopUpButton>(window_, w[3]);
    if (!popUp) return fail("no pop-up button \"" + w[3] + "\"");
    for (const auto& item : popUp->itemArray())
      if (item->title() == w[4]) {
        // The first entry with that title is chosen.
        popUp->chooseItem(item);
        return true;
      }
    return fail("the pop-up button \"" + w[3] + "\" has no entry \"" + w[4] + "\"");
  }
  if (verb == "choose" && w[1] == "option") {
    auto matrix = findControl<platform::Matrix>(window_, w[2]);
    if (!matrix) return fail("no option \"" + w[2] + "\"");
    for (std::size_t i = 0; i < matrix->cells().size(); ++i)
      if (matrix->cells()[i].title == w[2]) matrix->performClickOnCellAtIndex(i);
    return true;
  }
  if (verb == "drag") {
    auto slider = findControl<platform::Slider>(window_, w[2]);
    if (!slider) return fail("no slider \"" + w[2] + "\"");
    // The value is always the last word. Six words mean a knob word was given.
    const double value = *number(w.back());
    const int knobs = slider->numberOfKnobs();
    if ((knobs == 2) != (w.size() == 6))
      return fail(knobs == 2 ? "say which knob: lower or upper" : "a slider has one knob");
    // "upper" selects knob 1; any other knob word selects knob 0.
    const int knob = w.size() == 6 && w[3] == "upper" ? 1 : 0;
    const double perUnit = slider->pointsPerUnit();
    // Written as !(perUnit > 0) so that NaN fails too.
    if (!(perUnit > 0)) return fail("the slider \"" + w[2] + "\" has no room to move");
    const platform::Point from = slider->grabPointOfKnob(knob);
    // The sum of many small steps can end a hair below the value, which a
    // truncating setting would then lose: end a hair above it.
    const double delta = (value - slider->valueOfKnob(knob)) * perUnit;
    // For example, moving from 3 to 5 at 10 points per unit gives a delta of 20, so the drag ends
    // at from.x + 20.000001.
    dragInSteps(*slider, from, from.x + delta + (delta != 0 ? 1e-6 : 0));
    return true;
  }
  if (verb == "expect") {
    const std::string what = w[1];
    if (what == "checkbox") {
      auto box = findControl<platform::CheckBox>(window_, w[2]);
      if (!box) return fail("no check box \"" + w[2] + "\"");
      if (w[3] == "title")
        return expectEqual("title", "\"" + w[4] + "\"", "\"" + box->title() + "\"");
      if (w[3] == "on" || w[3] == "off")
        return expectEqual("check box \"" + w[2] + "\"", w[3], box->isOn() ? "on" : "off");
      // Any other word is compared with enabled or disabled.
      return expectEqual("check box \"" + w[2] + "\"", w[3],
                         box->isEnabled() ? "enabled" : "disabled");
    }
    if (what == "slider") {
      auto slider = findControl<platform::Slider>(window_, w[2]);
      if (!slider) return fail("no slider \"" + w[2] + "\"");
      // The words after the name give one value per knob: one for a plain slider, two for a ranged
      // one.
      if (static_cast<int>(w.size()) - 3 != slider->numberOfKnobs())
        return fail("the slider \"" + w[2] + "\" has " + std::to_string(slider->numberOfKnobs()) +
                    " values");
      std::string expected, found;
      for (int knob = 0; knob < slider->numberOfKnobs(); ++knob) {
        // Both sides go through %g, so a script's 0.50 matches a value of 0.5.
        expected += (knob ? " " : "") + formatNumber(*number(w[3 + knob]));
        found += (knob ? " " : "") + formatNumber(slider->valueOfKnob(knob));
      }
      return expectEqual("slider \"" + w[2] + "\"", expected, found);
    }
    if (what == "option") {
      auto matrix = findControl<platform::Matrix>(window_, w[2]);
      if (!matrix) return fail("no option \"" + w[2] + "\"");
      const auto* selected = matrix->selectedCell();
      // "on" only when the selected cell is the named one; no selection reads as "off".
      const bool on = selected && selected->title == w[2];
      return expectEqual("option \"" + w[2] + "\"", w[3], on ? "on" : "off");
    }
    if (what == "field") {
      auto field = findControl<platform::TextField>(window_, w[2]);
      if (!field) return fail("no field \"" + w[2] + "\"");
      return expectEqual("field \"" + w[2] + "\"", "\"" + w[3] + "\"",
                         "\"" + field->stringValue() + "\"");
    }
    if (what == "popup") {
      auto popUp = findControl<platform::PopUpButton>(window_, w[3]);
      if (!popUp) return fail("no pop-up button \"" + w[3] + "\"");
      return expectEqual("pop-up button \"" + w[3] + "\"", "\"" + w[4] + "\"",
                         "\"" + popUp->titleOfSelectedItem() + "\"");
    }
    if (what == "sheet") {
      return expectEqual("sheet", w[2], platform::attachedSheet(*window_) ? "shown" : "none");
    }
    if (what == "alert") {
      auto alerts = platform::sim::SimEvents::shared().textsOfKind("alert");
      for (std::size_t i = alertsSeen_; i < alerts.size(); ++i)
        if (alerts[i] == w[2]) {
          // The cursor jumps past every alert seen so far, including unmatched ones before the
          // match. A failed expect leaves it unchanged.
          alertsSeen_ = alerts.size();
          return true;
        }
      return fail("expected alert \"" + w[2] + "\", none shown since the last expect alert");
    }
    if (what == "posted") {
      platform::TestControls::flushDistributedNotifications();
      // Flushing delivers the queued notifications, and running due items lets the observer's
      // callback count them before the count is read.
      platform::RunLoop::main().runDueItems();
      const int count = posted_[w[2]];
      // Counts for every name are cleared, so each `expect posted` counts only what came since the
      // previous one.
      posted_.clear();
      // The expected number is printed with %g and the found one as an integer, so "2" matches a
      // count of 2 but "2.5" never does.
      return expectEqual("posted \"" + w[2] + "\"", formatNumber(*number(w[3])),
                         std::to_string(count));
    }
    if (what == "setting") {
      // The script's own text is passed along, so a real equal to it as a 32-bit real reads back
      // exactly as written.
      auto found = settingText(w[2], w[3]);
      return expectEqual("setting " + w[2], w[3], found ? *found : "(none)");
    }
  }
  // Also reached by an `expect` whose second word is none of the kinds above.
  return fail("unknown command");
}

}  // namespace prefhost
