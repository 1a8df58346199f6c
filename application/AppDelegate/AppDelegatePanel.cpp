// The panel window: screens, sizing around the Dock, presentation and hiding,
// the backdrop and the corner geometry.
#include <cmath>

#include "AppDelegate/AppDelegate.h"
#include "DockManager/DockManager.h"
#include "HostView/HostView.h"
#include "Quorvant/Quorvant.h"
#include "QuorvantAction/QuorvantAction.h"
#include "VoiceControlManager/VoiceControlManager.h"
#include "common/Settings.h"
#include "platform/Mouse.h"
#include "platform/ProcessManager.h"
#include "platform/RunLoop.h"
#include "platform/Screen.h"
#include "platform/Window.h"

namespace {
const std::string kSetContentViewAlphaValueToOne = "setContentViewAlphaValueToOne";
const std::string kReactivatePreviousApp = "reactivatePreviousApp";
constexpr double kCommandTabContentDelay = 0.3;
constexpr double kReactivateDelay = 0.25;
}  // namespace

// Sizes the window before reading the content view, so the host view's maximum frame comes from
// the sized bounds. contentView_ must be set before hostViewMaximumFrame() runs, or that frame is
// built from an empty rectangle. The size adjustment at this point skips the host view because it
// does not exist yet. Content starts at alpha 0 and stays hidden until
// setContentViewAlphaValueToOne.
void AppDelegate::setupWindow() {
  auto& w = *window_;
  w.setCollectionBehavior(platform::kWindowCollectionBehaviorStationary);
  w.setHasShadow(false);
  w.setOpaque(false);
  w.setStyleMask(platform::kBorderlessWindowMask);
  w.setLevel(static_cast<platform::WindowLevel>(defaultWindowLevel_));
  w.orderOut();
  w.setCollectionBehavior(platform::kWindowCollectionBehaviorMoveToActiveSpace);
  setWindowBackgroundColor(platform::Color::clear());
  adjustWindowSizeForScreenAtIndex(0);
  contentView_ = w.contentView();
  contentView_->setAlphaValue(0);
  hostView_ = HostView::initWithMaximumFrame(hostViewMaximumFrame());
  contentView_->addSubview(hostView_);
  if (auto voice = quorvant->voiceControlManager()) voice->setWindow(window_);
}

void AppDelegate::saveState() {
  if (hostView_) hostView_->saveState();
}

void AppDelegate::panelWillBeDisplayed(const std::shared_ptr<platform::Window>& window,
                                       const platform::PlistDictionary& environment,
                                       int applicationActivationMethod) {
  if (hostView_) hostView_->windowWillBeDisplayed(window, environment, applicationActivationMethod);
}

void AppDelegate::panelWasDisplayed(const std::shared_ptr<platform::Window>& window) {
  if (hostView_) hostView_->windowWasDisplayed(window);
}

void AppDelegate::panelWillBeDismissed(const std::shared_ptr<platform::Window>& window) {
  if (hostView_) hostView_->windowWillBeDismissed(window);
}

void AppDelegate::panelWasDismissed(const std::shared_ptr<platform::Window>& window) {
  if (hostView_) hostView_->windowWasDismissed(window);
}

std::vector<std::shared_ptr<SpeechRecognitionDetails>> AppDelegate::speechRecognitionDetails(
    const platform::PlistDictionary& environment) {
  if (!hostView_) return {};
  return hostView_->getSpeechRecognitionDetailsWithEnvironment(environment);
}

// Insets the content bounds by 20 on the left and bottom, and narrows width by 40 and height by
// 60. The width is then capped at a percentage of that inner width, 66 without settings, and the
// excess is split to centre it. Example: bounds 1440 wide give 1400 inner; at 66% the cap is 924,
// d is 476, x becomes 20 + 238 = 258 and width becomes 924.
platform::Rect AppDelegate::hostViewMaximumFrame() const {
  platform::Rect b = contentView_ ? contentView_->bounds() : platform::Rect();
  platform::Rect frame(b.minX() + 20, b.minY() + 20, b.width() - 40, b.height() - 60);
  double percent = 66;
  if (quorvant->settings())
    percent = static_cast<double>(quorvant->settings()->maxHostViewWidthPercent());
  double maximumWidth = (b.width() - 40) * percent / 100.0;
  double d = frame.width() - maximumWidth;
  if (d > 0) {
    frame.size.width = maximumWidth;
    frame.origin.x += std::trunc(d / 2);
  }
  return frame;
}

// Fills at most five slots and empties the rest first; adjustWindowSizeForScreenAtIndex and
// activationScreen index into them. The screen whose origin is (0,0) becomes the primary. If none
// sits at the origin, the previous primary frame and index stay. Empty slots have zero width, so
// the corner tests reject them.
void AppDelegate::determineScreenFrames() {
  for (auto& f : screenFrames_) f = platform::Rect();
  long index = 0;
  for (const auto& screen : platform::Screen::screens()) {
    if (index >= 5) break;
    platform::Rect f = screen->frame();
    if (f.origin.x == 0 && f.origin.y == 0) {
      primaryScreenFrame_ = f;
      primaryScreenFrameIndex_ = index;
    }
    screenFrames_[index] = f;
    ++index;
  }
}

// An index outside 0..4 falls back to the primary screen. For dock side 1 the frame starts after
// the dock's width and narrows by it; for side 2 it only narrows. Any other side, including 0 when
// there is no dock manager, keeps the whole screen. Example: a 1440-wide screen with an 80-wide
// dock on side 1 gives x 80 and width 1360.
void AppDelegate::adjustWindowSizeForScreenAtIndex(long index) {
  determineScreenFrames();
  platform::Rect s = (index > 4 || index < 0) ? primaryScreenFrame_ : screenFrames_[index];
  std::int32_t side = 0;
  platform::Rect dock;
  if (quorvant->dockManager()) dock = quorvant->dockManager()->dockFrameAndOrientation(&side);
  platform::Rect frame = s;
  if (side == 1)
    frame = platform::Rect(dock.width(), 0, s.width() - dock.width(), s.height());
  else if (side == 2)
    frame = platform::Rect(0, 0, s.width() - dock.width(), s.height());
  adjustWindowSizeToFrame(frame);
}

void AppDelegate::adjustWindowSizeToFrame(platform::Rect frame) {
  // Skipping an unchanged frame also skips recomputing the host view's maximum frame, which only
  // follows a real resize.
  if (window_->frame() == frame) return;
  window_->setFrame(frame, true);
  if (hostView_) hostView_->setMaximumFrame(hostViewMaximumFrame());
}

platform::Rect AppDelegate::activationScreen() const {
  // An index outside the five slots falls back to the primary screen's frame.
  if (activationScreenIndex_ >= 0 && activationScreenIndex_ < 5) return screenFrames_[activationScreenIndex_];
  return primaryScreenFrame_;
}

platform::PlistDictionary AppDelegate::environment() {
  // Records the front process before the panel comes forward; reactivation after dismissal uses
  // it. With no front process it stores a default serial number.
  previousFrontProcess_ = platform::getFrontProcess().value_or(platform::ProcessSerialNumber{});
  platform::PlistDictionary env;
  env[kEnvironmentKeyFrontProcessSerialNumberHighLong] =
      platform::PlistValue(static_cast<long long>(previousFrontProcess_.highLongOfPSN));
  env[kEnvironmentKeyFrontProcessSerialNumberLowLong] =
      platform::PlistValue(static_cast<long long>(previousFrontProcess_.lowLongOfPSN));
  return env;
}

void AppDelegate::presentWindowWithApplicationActivationMethod(int method) {
  // A second presentation while one is showing is ignored; dismissWindowWithInvocation clears the
  // flag.
  if (windowIsBeingPresented_) return;
  windowIsBeingPresented_ = true;
  auto env = environment();

  long index = primaryScreenFrameIndex_;
  if (method == kActivationMethodMouseCorner) {
    index = activationScreenIndex_;
  } else {
    // Setting 1 picks the main screen by display ID; the loop does not break, so the last match
    // wins, and an index above 4 ends up on the primary screen. Setting 2 picks the first of five
    // screens holding the pointer. Any other value, or no match, keeps the primary.
    int which = quorvant->settings()->keyboardActivationScreen();
    auto screens = platform::Screen::screens();
    if (which == 1) {
      auto main = platform::Screen::mainScreen();
      // Screens are handed out afresh on each call: match by display.
      for (std::size_t i = 0; i < screens.size(); ++i)
        if (main && screens[i]->displayID() == main->displayID()) index = static_cast<long>(i);
    } else if (which == 2) {
      platform::Point pointer = platform::mouseLocation();
      for (std::size_t i = 0; i < screens.size() && i < 5; ++i) {
        if (screens[i]->frame().contains(pointer)) {
          index = static_cast<long>(i);
          break;
        }
      }
    }
  }
  adjustWindowSizeForScreenAtIndex(index);

  // The default level is used only when outside clicks dismiss the panel and no mouse button is
  // held; otherwise the interactive level is used.
  bool noButton = platform::pressedMouseButtons() == 0;
  long level = (externalMouseDownsDismissApplication() && noButton) ? defaultWindowLevel_
                                                                    : interactiveWindowLevel_;
  window_->setLevel(static_cast<platform::WindowLevel>(level));
  window_->makeKeyAndOrderFront();
  (void)window_->becomeFirstResponder();

  auto& loop = platform::RunLoop::main();
  // A dismissal within the last 0.25 seconds may still have a reactivation pending; cancelling it
  // keeps the previous application from being brought over this showing.
  loop.cancelPerformRequests(performToken_, kReactivatePreviousApp);
  if (hostView_) hostView_->windowWillBeDisplayed(window_, env, method);

  // Tab activations reveal content only after 0.3 seconds. A dismissal before then cancels the
  // request, so a quick tap never shows content; other methods reveal it at once.
  if (method == kActivationMethodCommandTab || method == kActivationMethodOptionTab) {
    loop.performAfterDelay(performToken_, kSetContentViewAlphaValueToOne,
                           weakBind(this, &AppDelegate::setContentViewAlphaValueToOne),
                           kCommandTabContentDelay);
  } else {
    setContentViewAlphaValueToOne();
  }
  if (hostView_) hostView_->windowWasDisplayed(window_);
}

// panelShown_ makes the observer hear of each showing once, however often this runs before the
// next dismissal.
void AppDelegate::setContentViewAlphaValueToOne() {
  if (quorvant->settings()) setWindowBackgroundColor(quorvant->settings()->backdropColor());
  if (contentView_) contentView_->setAlphaValue(1.0);
  if (!panelShown_) {
    panelShown_ = true;
    if (panelObserver_) panelObserver_(true, applicationActivationMethod_);
  }
}

void AppDelegate::setWindowBackgroundColor(const platform::Color& color) {
  window_->setBackgroundColor(color);
  // The blur percent is passed through unchanged as the radius; 0 without settings.
  double radius = quorvant->settings()
                      ? static_cast<double>(quorvant->settings()->backdropBlurPercent())
                      : 0;
  window_->setBackgroundBlurRadius(radius);
}

bool AppDelegate::contentViewIsVisible() const { return contentView_ && contentView_->alphaValue() > 0; }

// The order matters: the item is invoked while the host view still counts as presented. A pending
// content reveal is cancelled before the window hides, and the observer hears false only if it
// heard true.
void AppDelegate::dismissWindowWithInvocation(bool invoke, bool reactivate) {
  if (!windowIsBeingPresented_) return;
  windowIsBeingPresented_ = false;
  if (invoke && hostView_) hostView_->handleAction(QuorvantAction::actionWithCode(kActionInvokeItem));
  auto& loop = platform::RunLoop::main();
  loop.cancelPerformRequests(performToken_, kSetContentViewAlphaValueToOne);
  setWindowBackgroundColor(platform::Color::clear());
  if (hostView_) hostView_->windowWillBeDismissed(window_);
  if (contentView_) contentView_->setAlphaValue(0);
  window_->orderOut();
  if (hostView_) hostView_->windowWasDismissed(window_);
  if (panelShown_) {
    panelShown_ = false;
    if (panelObserver_) panelObserver_(false, applicationActivationMethod_);
  }
  // The serial number is captured now and written back just before reactivation, so a value
  // recorded while hidden does not redirect it. The weak reference lets the delegate go before the
  // delay ends.
  if (reactivate) {
    // The process in front before this showing: voice control's idle records
    // the front process anew while the panel is hidden.
    const platform::ProcessSerialNumber previous = previousFrontProcess_;
    std::weak_ptr<AppDelegate> weak = weak_from_this();
    loop.performAfterDelay(
        performToken_, kReactivatePreviousApp,
        [weak, previous] {
          if (auto delegate = weak.lock()) {
            delegate->previousFrontProcess_ = previous;
            delegate->reactivatePreviousApp();
          }
        },
        kReactivateDelay);
  }
}

// ---------------------------------------------------------------- corners

namespace {
// Corners 1 and 2 are the max-Y side and corners 1 and 3 the min-X side. dx and dy are signed
// offsets from that corner's edges. Any other corner number yields false and leaves dx and dy
// unset.
bool cornerDistances(platform::Point p, int corner, platform::Rect r, double& dx, double& dy) {
  if (corner < 1 || corner > 4) return false;
  bool left = corner == 1 || corner == 3;
  bool top = corner == 1 || corner == 2;
  dx = left ? p.x - r.minX() : p.x - r.maxX();
  dy = top ? p.y - r.maxY() : p.y - r.minY();
  return true;
}
}  // namespace

bool AppDelegate::locationIsInCornerOfRectangle(platform::Point location, int corner,
                                                platform::Rect rectangle) {
  // Zero-sized rectangles, such as unused screen slots, never contain a corner.
  if (rectangle.width() == 0 || rectangle.height() == 0) return false;
  double dx = 0, dy = 0;
  if (!cornerDistances(location, corner, rectangle, dx, dy)) return false;
  // Both offsets must be under one point. Example: rectangle (0,0,1440,900), corner 2 and point
  // (1439.5,899.5) give dx -0.5 and dy -0.5, so the point is in the corner.
  return std::fabs(dx) < 1 && std::fabs(dy) < 1;
}

bool AppDelegate::locationIsAwayFromCornerOfRectangle(platform::Point location, int corner,
                                                      platform::Rect rectangle) {
  double dx = 0, dy = 0;
  if (!cornerDistances(location, corner, rectangle, dx, dy)) return true;
  // Both offsets must reach five points, so a point 3 points from one edge and 10 from the other
  // is neither in nor away. An unknown corner counts as away.
  return std::fabs(dx) >= 5 && std::fabs(dy) >= 5;
}

bool AppDelegate::locationIsInCornerOfScreenWithIndex(platform::Point location, int corner,
                                                      long index) const {
  if (index > 4 || index < 0) return false;
  return locationIsInCornerOfRectangle(location, corner, screenFrames_[index]);
}

bool AppDelegate::locationIsAwayFromCornerOfScreenWithIndex(platform::Point location, int corner,
                                                            long index) const {
  if (index > 4 || index < 0) return true;
  return locationIsAwayFromCornerOfRectangle(location, corner, screenFrames_[index]);
}

bool AppDelegate::locationIsInAnyCorner(platform::Point location, int corner,
                                        long& screenIndex) const {
  // Mode 0 tests all five slots and the first hit wins; mode 1 tests only the primary screen; any
  // other mode never matches. screenIndex is written only on a hit.
  int mode = quorvant->settings() ? quorvant->settings()->mouseActivationMode() : 0;
  if (mode == 0) {
    for (long i = 0; i < 5; ++i) {
      if (locationIsInCornerOfRectangle(location, corner, screenFrames_[i])) {
        screenIndex = i;
        return true;
      }
    }
  } else if (mode == 1 && primaryScreenFrameIndex_ < 5) {
    if (locationIsInCornerOfRectangle(location, corner, screenFrames_[primaryScreenFrameIndex_])) {
      screenIndex = primaryScreenFrameIndex_;
      return true;
    }
  }
  return false;
}
