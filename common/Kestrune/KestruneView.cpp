/*
 * Implements the shortcut recorder control. A click starts recording. While a view records, one
 * shared local monitor sends key-down and flags-changed events to its handleRecordingEvent, and a
 * window observer stops recording when that view's window resigns key. Each accepted value goes
 * through setShortcutValue, which redraws, calls the change callback and passes the value to the
 * bound KestruneDefaultsObserver. RecorderState is shared by all views: setRecording(true) stops
 * the previous view, so at most one records at a time. Drawing splits the bounds into a shortcut
 * area and a right-hand hint strip that clears or cancels.
 */
#include "common/Kestrune/KestruneView.h"

#include "platform/Alert.h"
#include "platform/EventMonitor.h"
#include "platform/KeyCodes.h"
#include "platform/NeverDestroyed.h"
#include "platform/Sound.h"
#include "platform/Window.h"

namespace {

const std::string kClearGlyph = "\u232B";   // ⌫
const std::string kCancelGlyph = "\u238B";  // ⎋
const std::string kUseOldShortcut = "Use Old Shortcut";
const std::string kTypeNewShortcut = "Type New Shortcut";
const std::string kClickToStart = "Click to Start";
const std::string kCancel = "Cancel";
const std::string kTypeShortcut = "Type Shortcut";
const std::string kClickToRecordToolTip = "Click to record new shortcut";
const std::string kDeleteShortcutToolTip = "Delete shortcut";
const std::string kTakenAlertTitle = "The key combination %@ cannot be used";
const std::string kOK = "OK";

// What every recorder view shares: the one recording now, the key monitor
// and the window observer. Main thread only.
struct RecorderState {
  // The view last asked to record. It may be one that is not recording, such as a disabled view
  // asked to record, so readers check isRecording.
  std::shared_ptr<KestruneView> current;
  platform::EventMonitorToken monitor;
  // These flags mirror whether the monitor and observer are installed, and make the activate calls
  // no-ops when nothing changes.
  bool monitoring = false;
  long resignObserver = 0;
  bool observing = false;
  // The view whose recording switched the monitor and the observer on; only
  // its destruction may switch them off.
  const KestruneView* owner = nullptr;
};

RecorderState& recorderState() {
  static platform::NeverDestroyed<RecorderState> state;
  return state.get();
}

// The title with the shortcut's description put in as text: the description
// is never read as a format.
std::string takenAlertTitle(const std::string& description) {
  std::string title = kTakenAlertTitle;
  // The description replaces exactly the two characters of the %@ in the template.
  title.replace(title.find("%@"), 2, description);
  return title;
}

}  // namespace

KestruneView::KestruneView(platform::Rect frame) : View(frame) {
  shortcutCell_.setFont(platform::Font::systemFontOfSize(11));
  resetShortcutCellStyle();
}

std::shared_ptr<KestruneView> KestruneView::initWithFrame(platform::Rect frame) {
  auto view = std::make_shared<KestruneView>(frame);
  // Done after construction because updateTrackingAreas needs weak_from_this; called from the
  // constructor, it would install no area.
  view->updateTrackingAreas();
  return view;
}

std::shared_ptr<KestruneViewNonSelectable> KestruneViewNonSelectable::initWithFrame(
    platform::Rect frame) {
  auto view = std::make_shared<KestruneViewNonSelectable>(frame);
  view->updateTrackingAreas();
  return view;
}

KestruneView::~KestruneView() {
  // Unbound here, the binding's restore finds the view gone and writes nothing.
  defaultsObserver_.reset();
  // Another view may be recording: its monitor stays.
  auto& state = recorderState();
  if (state.owner != this) return;
  state.owner = nullptr;
  activateEventMonitoring(false);
  activateResignObserver(false);
}

std::shared_ptr<KestruneView> KestruneView::currentRecorder() {
  auto& state = recorderState();
  // None when the last view asked never started recording or has stopped.
  return state.current && state.current->isRecording() ? state.current : nullptr;
}

// ---------------------------------------------------------------- properties

void KestruneView::setShortcutValue(const std::optional<Kestrune>& value) {
  shortcutValue_ = value;
  resetToolTips();
  setNeedsDisplay();
  // A copy is called, so the callback may replace or clear shortcutValueChange_ while it runs.
  if (shortcutValueChange_) {
    ShortcutValueChange change = shortcutValueChange_;
    change(*this);
  }
  // Comes after the redraw and callback, so the stored value follows what the view shows; an
  // unbound view writes nothing.
  if (defaultsObserver_) defaultsObserver_->shortcutValueDidChange(value);
}

void KestruneView::setShortcutPlaceholder(const std::string& placeholder) {
  shortcutPlaceholder_ = placeholder;
  setNeedsDisplay();
}

void KestruneView::setEnabled(bool enabled) {
  // An unchanged value returns at once. Otherwise the tracking area is rebuilt (and dropped when
  // disabled) and any recording stops.
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  updateTrackingAreas();
  setRecording(false);
  // A disabled view offers nothing to click, so it shows no tips either.
  resetToolTips();
  setNeedsDisplay();
}

void KestruneView::setHinting(bool hinting) {
  if (hinting_ == hinting) return;
  hinting_ = hinting;
  setNeedsDisplay();
}

void KestruneView::setPreviewMode(bool previewMode) {
  previewMode_ = previewMode;
}

void KestruneView::setAppearance(int appearance) {
  appearance_ = appearance;
  resetShortcutCellStyle();
  setNeedsDisplay();
}

void KestruneView::resetShortcutCellStyle() {
  // Appearance values outside 0 to 2 leave the bezel style as it was.
  switch (appearance_) {
    case 0:
      shortcutCell_.setBezelStyle(platform::BezelStyle::RoundRect);
      break;
    case 1:
      shortcutCell_.setBezelStyle(platform::BezelStyle::TexturedRounded);
      break;
    case 2:
      shortcutCell_.setBezelStyle(platform::BezelStyle::Rounded);
      break;
    default:
      break;
  }
}

std::string KestruneView::associatedUserDefaultsKey() const {
  // An unbound view answers the empty string, which setAssociatedUserDefaultsKey takes as
  // unbinding.
  return defaultsObserver_ ? defaultsObserver_->userDefaultsKey() : std::string();
}

void KestruneView::setAssociatedUserDefaultsKey(const std::string& key) {
  // reset() lets go of the observer before it is destroyed, so giving the
  // earlier shortcut back is not stored.
  defaultsObserver_.reset();
  if (key.empty()) return;
  auto self = std::static_pointer_cast<KestruneView>(shared_from_this());
  defaultsObserver_ = std::make_unique<KestruneDefaultsObserver>(
      std::weak_ptr<KestruneShortcutValueHolder>(self), key);
}

// ---------------------------------------------------------------- recording

void KestruneView::setRecording(bool recording) {
  auto self = std::static_pointer_cast<KestruneView>(weak_from_this().lock());
  auto& state = recorderState();
  // Taking the current slot happens before the enabled test, so a disabled view asked to record
  // still stops the previous recorder.
  if (recording && state.current.get() != this) {
    if (auto previous = state.current) previous->setRecording(false);
    state.current = self;
  }
  // A disabled view can stop recording but never start it.
  if (!enabled_ && recording) return;
  if (recording_ == recording) return;
  recording_ = recording;
  // Any modifier placeholder from the last session is dropped on each switch.
  shortcutPlaceholder_.clear();
  resetToolTips();
  activateEventMonitoring(recording);
  activateResignObserver(recording);
  // owner follows the monitor and observer, so the destructor turns them off only for the view
  // that turned them on.
  if (recording)
    state.owner = this;
  else if (state.owner == this)
    state.owner = nullptr;
  setNeedsDisplay();
  // A view that stopped is not kept alive for the next one.
  if (!recording && state.current.get() == this) state.current.reset();
}

void KestruneView::activateEventMonitoring(bool on) {
  auto& state = recorderState();
  // Repeated calls with the same value do nothing, so setRecording and the taken-alert path never
  // add a second monitor.
  if (state.monitoring == on) return;
  state.monitoring = on;
  if (!on) {
    platform::removeMonitor(state.monitor);
    state.monitor.reset();
    return;
  }
  const platform::EventMask mask = platform::eventMaskBit(platform::kEventKeyDown) |
                                   platform::eventMaskBit(platform::kEventFlagsChanged);
  state.monitor = platform::addLocalMonitorForEventsMatchingMask(
      mask, [](const platform::Event& event) -> std::optional<platform::Event> {
        auto recorder = recorderState().current;
        if (!recorder || !recorder->isRecording()) return event;
        return recorder->handleRecordingEvent(event);
      });
}

void KestruneView::activateResignObserver(bool on) {
  auto& state = recorderState();
  if (state.observing == on) return;
  state.observing = on;
  if (!on) {
    platform::Window::removeDidResignKeyObserver(state.resignObserver);
    state.resignObserver = 0;
    return;
  }
  // Only a resign of the recorder's own window stops recording; other windows are ignored.
  state.resignObserver = platform::Window::addDidResignKeyObserver([](long windowNumber) {
    auto recorder = recorderState().current;
    if (!recorder || !recorder->isRecording()) return;
    auto window = recorder->window();
    if (window && window->windowNumber() == windowNumber) recorder->setRecording(false);
  });
}

std::optional<platform::Event> KestruneView::handleRecordingEvent(const platform::Event& event) {
  // Keeps the view alive for the rest of the call, even when setRecording(false) resets the
  // current slot that held it.
  auto self = std::static_pointer_cast<KestruneView>(shared_from_this());
  const Kestrune shortcut = Kestrune::shortcutWithEvent(event);
  // 1. Delete or Forward Delete: no shortcut.
  if (shortcut.keyCode() == platform::kVK_Delete ||
      shortcut.keyCode() == platform::kVK_ForwardDelete) {
    setShortcutValue(std::nullopt);
    setRecording(false);
    return std::nullopt;
  }
  // 2. Escape: the shortcut stays.
  if (shortcut.keyCode() == platform::kVK_Escape) {
    setRecording(false);
    return std::nullopt;
  }
  // 3. Command-W and Command-Q keep closing and quitting.
  if (shortcut.shouldBypass()) {
    setRecording(false);
    return event;
  }
  // 4. A modifier alone, or a key without a name: show what is held.
  if (shortcut.keyCodeString().empty()) {
    setShortcutPlaceholder(shortcut.modifierFlagsString());
    return std::nullopt;
  }
  // 5. A valid combination: taken ones are refused and recording goes on.
  if (shortcut.isValid()) {
    std::optional<platform::Error> error;
    if (shortcut.isTakenError(&error)) {
      // Both are off while the modal alert runs, so its key events and window changes do not reach
      // the recorder.
      activateEventMonitoring(false);
      activateResignObserver(false);
      auto alert = platform::Alert::make();
      alert->setAlertStyle(platform::AlertStyle::Critical);
      alert->setMessageText(takenAlertTitle(shortcut.description()));
      alert->setInformativeText(error ? error->description : std::string());
      alert->addButtonWithTitle(kOK);
      (void)alert->runModal();
      // Drops any modifier placeholder left from before the alert.
      setShortcutPlaceholder(std::string());
      // The alert may have ended recording some other way meanwhile.
      activateEventMonitoring(recording_);
      activateResignObserver(recording_);
      return std::nullopt;
    }
    // Set before recording stops, so the binding writes it and the redraw shows it.
    setShortcutValue(shortcut);
    setRecording(false);
    return std::nullopt;
  }
  // 6. Not allowed.
  platform::beep();
  return std::nullopt;
}

// ---------------------------------------------------------------- geometry

double KestruneView::hintWidth() const {
  switch (appearance_) {
    case 1:
      return kHintWidthTextured;
    case 2:
      return kHintWidthRounded;
    default:
      return kHintWidthDefault;
  }
}

void KestruneView::getShortcutRect(platform::Rect* shortcutRect, platform::Rect* hintRect) const {
  const platform::Rect b = bounds();
  // Example: bounds 100 wide and a hint width of 20 put the hint strip at x 80 to 100 and the
  // shortcut area at 0 to 80. Bounds narrower than the hint width leave a shortcut area zero wide.
  const double width = std::min(hintWidth(), b.width());
  const platform::Rect hint(b.maxX() - width, b.minY(), width, b.height());
  platform::Rect shortcut(b.minX(), b.minY(), b.width() - width, b.height());
  // In preview mode with a shortcut, the shortcut area covers the whole bounds, while the hint
  // rect keeps its place.
  if (previewMode_ && shortcutValue_) shortcut = b;
  if (shortcutRect) *shortcutRect = shortcut;
  if (hintRect) *hintRect = hint;
}

bool KestruneView::locationInShortcutRect(platform::Point location) const {
  platform::Rect shortcut;
  getShortcutRect(&shortcut, nullptr);
  // location is in window coordinates and is converted to the view's before the test.
  return shortcut.contains(convertPointFromWindow(location));
}

bool KestruneView::locationInHintRect(platform::Point location) const {
  platform::Rect hint;
  getShortcutRect(nullptr, &hint);
  return hint.contains(convertPointFromWindow(location));
}

// ---------------------------------------------------------------- drawing

std::string KestruneView::shortcutTitle() const {
  if (!shortcutValue_) {
    // Without a shortcut, the title is Click to Start when idle. While recording it is Cancel when
    // the pointer is over the hint strip, and otherwise the placeholder or Type Shortcut.
    if (!recording_) return kClickToStart;
    if (hinting_) return kCancel;
    return shortcutPlaceholder_.empty() ? kTypeShortcut : shortcutPlaceholder_;
  }
  if (!recording_) return shortcutValue_->description();
  if (hinting_) return kUseOldShortcut;
  return shortcutPlaceholder_.empty() ? kTypeNewShortcut : shortcutPlaceholder_;
}

void KestruneView::drawInRect(platform::GraphicsContext& context, platform::Rect rect,
                              const std::string& title, int alignment, int state) {
  shortcutCell_.setTitle(title);
  shortcutCell_.setAlignment(alignment);
  shortcutCell_.setState(state);
  shortcutCell_.setEnabled(isEnabled());
  switch (appearance_) {
    case 0:
      shortcutCell_.drawWithFrame(context, rect);
      break;
    case 1:
    case 2:
      // One point lower, where these bezels sit in a flipped view.
      shortcutCell_.drawWithFrame(context, rect.offsetBy(0, 1));
      break;
    default:
      break;
  }
}

void KestruneView::drawRect(platform::GraphicsContext& context, platform::Rect) {
  platform::Rect shortcutRect;
  getShortcutRect(&shortcutRect, nullptr);
  const int recordingState = recording_ ? platform::kCellStateOn : platform::kCellStateOff;
  // With a shortcut, the glyph cell covers the full bounds, right-aligned so the glyph falls in
  // the hint strip, and the title cell is drawn over it in the shortcut area.
  if (shortcutValue_) {
    if (previewMode_) {
      // Preview mode draws one centered cell and no glyph.
      drawInRect(context, bounds(), shortcutTitle(), platform::kTextAlignmentCenter,
                 recordingState);
      return;
    }
    drawInRect(context, bounds(), recording_ ? kCancelGlyph : kClearGlyph,
               platform::kTextAlignmentRight, platform::kCellStateOff);
    drawInRect(context, shortcutRect, shortcutTitle(), platform::kTextAlignmentCenter,
               recordingState);
    return;
  }
  if (!recording_) {
    drawInRect(context, bounds(), kClickToStart, platform::kTextAlignmentCenter,
               platform::kCellStateOff);
    return;
  }
  drawInRect(context, bounds(), kCancelGlyph, platform::kTextAlignmentRight,
             platform::kCellStateOff);
  drawInRect(context, shortcutRect, shortcutTitle(), platform::kTextAlignmentCenter,
             platform::kCellStateOn);
}

// ---------------------------------------------------------------- the pointer

void KestruneView::mouseDown(const platform::Event& event) {
  // A disabled view hands the click on unchanged.
  if (!enabled_) {
    View::mouseDown(event);
    return;
  }
  auto self = std::static_pointer_cast<KestruneView>(shared_from_this());
  const platform::Point location = event.locationInWindow();
  if (recording_) {
    // With or without a shortcut, the strip ends recording; the rest does nothing.
    if (locationInHintRect(location)) setRecording(false);
    return;
  }
  // When idle, a click anywhere without a shortcut, or in the shortcut area with one, starts
  // recording. A click in the hint strip with a shortcut clears it below.
  if (!shortcutValue_ || locationInShortcutRect(location)) {
    setRecording(true);
    return;
  }
  setShortcutValue(std::nullopt);
}

void KestruneView::mouseEntered(const platform::Event&) {
  setHinting(true);
}

void KestruneView::mouseExited(const platform::Event&) {
  setHinting(false);
}

void KestruneView::updateTrackingAreas() {
  // The old area is removed first, so each call leaves at most one. Disabled views and views not
  // held by a shared_ptr get none.
  if (hintArea_) removeTrackingArea(hintArea_);
  hintArea_.reset();
  auto self = weak_from_this().lock();
  if (!enabled_ || !self) return;
  platform::Rect hint;
  getShortcutRect(nullptr, &hint);
  // Assume-inside lets a pointer already over the strip still get an exit event when it leaves.
  hintArea_ = std::make_shared<platform::TrackingArea>(hint,
                                                       platform::kTrackingMouseEnteredAndExited |
                                                           platform::kTrackingActiveAlways |
                                                           platform::kTrackingAssumeInside,
                                                       self);
  addTrackingArea(hintArea_);
}

// ---------------------------------------------------------------- tool tips

void KestruneView::resetToolTips() {
  if (shortcutToolTipTag_) removeToolTip(shortcutToolTipTag_);
  if (hintToolTipTag_) removeToolTip(hintToolTipTag_);
  // A tag of 0 means no tip is installed.
  shortcutToolTipTag_ = hintToolTipTag_ = 0;
  auto self = std::static_pointer_cast<KestruneView>(weak_from_this().lock());
  // Tips appear only for an enabled, idle view with a shortcut, the cases in which a click records
  // or clears.
  if (!self || !shortcutValue_ || recording_ || !enabled_) return;
  platform::Rect shortcutRect, hintRect;
  getShortcutRect(&shortcutRect, &hintRect);
  const std::weak_ptr<platform::ToolTipOwner> owner = self;
  // The user data tells the two rects apart; viewStringForToolTip maps it back to the text.
  shortcutToolTipTag_ = addToolTipRect(shortcutRect, owner, kUserDataShortcut);
  hintToolTipTag_ = addToolTipRect(hintRect, owner, kUserDataHint);
}

std::string KestruneView::viewStringForToolTip(platform::View&, long, platform::Point,
                                               std::intptr_t userData) {
  if (userData == kUserDataShortcut) return kClickToRecordToolTip;
  if (userData == kUserDataHint) return kDeleteShortcutToolTip;
  // Any other user data gets no tip text.
  return {};
}
