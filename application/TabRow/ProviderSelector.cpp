/*
 * Builds and drives the title view at the top of a row: a centred name label over a hilite box,
 * with a down arrow and a gear button whose visibility follows the provider. initWithTabRow
 * creates every subview, and it must run before any other member, since they all dereference those
 * views. Three pieces of timed state share the view: a repeating run-loop timer that pulses the
 * hilite while no provider is set, and delayed performs grouped under performToken_ that start
 * that pulse or show the tip. The third is a tip view added to the row itself, which goes away on
 * its own timer, through its close button or through the gear. Whether the tip was dismissed is
 * kept in user defaults, per provider class.
 */
#include "TabRow/ProviderSelector.h"

#include <cxxabi.h>

#include <cstdlib>
#include <typeinfo>

#include "TabRow/TabRow.h"
#include "TabRow/TabRowServices.h"
#include "TabRowProvider/TabRowProvider.h"
#include "common/Timer.h"
#include "maker-common/Threads.h"
#include "platform/Animation.h"
#include "platform/Bundle.h"
#include "platform/UserDefaults.h"

namespace {

constexpr double kLabelHeight = 18;
constexpr double kArrowRightInset = 21;
constexpr double kArrowTop = 7;
constexpr double kTipGap = 4;
constexpr double kTipLabelWidth = 266;
// Seconds the tip's fade runs before the tip is taken out of the row.
constexpr double kTipRemovalDelay = 0.5;
const char* const kTipText = "Click this gear for Extra Options";
const char* const kTipViewTimerName = "Tip View Timer";
// Names under which performToken_ groups delayed requests, so that each kind can be cancelled on
// its own.
const char* const kBeginThrobbing = "beginThrobbing";
const char* const kDisplayConfigureTip = "displayConfigureTip";

// The provider's class as the state file names it; a provider made by hand
// answers its own type, so two such classes never share a tip.
std::string classNameOf(const TabRowProvider& provider) {
  // A declared class name wins; only without one is the dynamic type used.
  if (!provider.providerClassName().empty()) return provider.providerClassName();
  const char* mangled = typeid(provider).name();
  int status = 0;
  // __cxa_demangle allocates its result with malloc and sets status to 0 on success; on any
  // failure the raw mangled name is used instead.
  char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
  std::string name = status == 0 && demangled ? demangled : mangled;
  // After a failed demangle this frees a null pointer, which does nothing.
  std::free(demangled);
  return name;
}

}  // namespace

// The throb timer's callback holds only a weak pointer, but stopping it here takes it off the run
// loop; the tip timer is ended through done().
ProviderSelector::~ProviderSelector() {
  endThrobbing();
  if (tipViewTimer_) tipViewTimer_ = tipViewTimer_->done();
}

std::shared_ptr<ProviderSelector> ProviderSelector::initWithTabRow(
    const std::shared_ptr<TabRow>& row, platform::Rect frame,
    const std::shared_ptr<TabRowProvider>& provider) {
  // The selector is made as a shared_ptr first, because weakSelf and the button's weak target need
  // shared_from_this.
  auto selector = std::make_shared<ProviderSelector>(frame);
  selector->tabRow_ = row;
  selector->provider_ = provider;
  // With no provider the pulse is only queued on the main run loop, with zero delay, so its checks
  // run after construction has finished.
  if (!provider) selector->scheduleThrobbing();
  const platform::Rect bounds = selector->bounds();

  // The hilite and the arrow start transparent; maintainHilite at the end fades them in when they
  // are wanted.
  selector->hiliteView_ = std::make_shared<RoundedRectangleView>(bounds);
  selector->hiliteView_->setAlphaValue(0);
  selector->hiliteView_->setRenderBackground(true);
  selector->addSubview(selector->hiliteView_);

  selector->nameLabel_ = std::make_shared<LabelView>(frame);
  selector->nameLabel_->setShadowed(true);
  selector->nameLabel_->setRenderBackground(false);
  selector->nameLabel_->setFont(platform::Font::systemFontOfSize(12));
  // This also calls endThrobbing, which changes nothing here because the throb is only queued, not
  // running.
  selector->setProviderName(provider ? provider->name() : "Select Contents:");
  selector->addSubview(selector->nameLabel_);

  selector->arrowView_ =
      std::make_shared<platform::ImageView>(platform::Bundle::main().imageNamed("DownArrow"));
  selector->arrowView_->setAlphaValue(0);
  selector->arrangeArrow();
  selector->addSubview(selector->arrowView_);

  auto gear = platform::Bundle::main().imageNamed("TabRowProviderConfigureButton");
  const platform::Size gearSize = gear ? gear->size() : platform::Size{0, 0};
  // One point larger than the image each way, its sides taken crosswise.
  selector->configureButton_ = std::make_shared<platform::Button>(
      platform::Rect(5, 3, gearSize.height + 1, gearSize.width + 1));
  auto& button = *selector->configureButton_;
  button.setImage(gear);
  button.setButtonType(platform::ButtonType::MomentaryChange);
  button.setImagePosition(platform::CellImagePosition::ImageOnly);
  button.setBordered(false);
  // The button holds the selector only weakly, so it never keeps it alive.
  std::weak_ptr<ProviderSelector> weak = selector;
  button.setTarget(weak);
  button.setAction([weak](const std::shared_ptr<platform::Button>&) {
    if (auto self = weak.lock()) self->configureButtonPressed();
  });
  button.setAlphaValue(0);
  selector->addSubview(selector->configureButton_);
  // This runs only once every subview exists. With no provider, maintainHilite lights the title:
  // hilite alpha 0.5, arrow and gear alpha 1, yet the gear stays hidden.
  selector->maintainConfigureButtonVisibility();
  selector->maintainHilite();
  return selector;
}

void ProviderSelector::scheduleThrobbing() {
  // Weak capture: a selector destroyed before the run loop fires leaves the request doing nothing.
  auto weak = weakSelf();
  platform::RunLoop::main().performAfterDelay(
      performToken_, kBeginThrobbing,
      [weak] {
        // A provider chosen in the meantime keeps the title still; a hidden
        // panel starts the throb when it shows.
        auto self = weak.lock();
        if (self && !self->provider() && self->owningTabRowIsDisplayed()) self->beginThrobbing();
      },
      0);
}

// ------------------------------------------------------------ provider and title

void ProviderSelector::setProvider(const std::shared_ptr<TabRowProvider>& provider) {
  // The old provider's tip goes at once, without a fade, so it never outlives the provider it
  // pointed at.
  removeConfigureTipWithAnimation(false);
  provider_ = provider;
  setProviderName(provider ? provider->name() : "Select Contents:");
  maintainConfigureButtonVisibility();
  if (!provider) scheduleThrobbing();
  auto weak = weakSelf();
  // After a quick run of provider changes only the newest tip request survives. It fires after
  // kTipDelay (0.5 s) and shows nothing unless the provider is configurable and the tip is
  // unacknowledged.
  platform::RunLoop::main().cancelPerformRequests(performToken_, kDisplayConfigureTip);
  platform::RunLoop::main().performAfterDelay(
      performToken_, kDisplayConfigureTip,
      [weak] {
        if (auto self = weak.lock()) self->displayConfigureTip();
      },
      kTipDelay);
  // The hilite is settled last, after the provider and any tip removal; without a provider it
  // turns on.
  maintainHilite();
}

void ProviderSelector::setProviderName(const std::string& name) {
  // Any throb stops whenever the title changes; setProvider restarts it through scheduleThrobbing
  // when the new provider is null.
  endThrobbing();
  nameLabel_->setText(tabrow::displayableName(name));
  nameLabel_->setNeedsDisplay();
  arrangeLabel();
}

// ------------------------------------------------------------ placement

void ProviderSelector::setFrame(platform::Rect frame) {
  View::setFrame(frame);
  // Until initWithTabRow has built the label, the other subviews are missing too, so only the
  // view's own frame changes.
  if (!nameLabel_) return;
  arrangeLabel();
  hiliteView_->setFrame(bounds());
  arrangeArrow();
  // The tip lives in the row, so its frame has to follow this view's frame.
  if (tipView_) tipView_->setFrame(tipViewFrame());
}

void ProviderSelector::arrangeLabel() {
  const double textWidth = nameLabel_->textWidth();
  // Centred horizontally: a 100-wide selector with 60-wide text puts the label at x = 50 - 30 =
  // 20.
  nameLabel_->setFrame(
      platform::Rect(bounds().width() / 2 - textWidth / 2, 0, textWidth, kLabelHeight));
}

void ProviderSelector::arrangeArrow() {
  auto image = arrowView_->image();
  const platform::Size size = image ? image->size() : platform::Size{0, 0};
  // The arrow is pinned 21 points in from the right edge: a 120-wide selector puts it at x = 99, y
  // = 7.
  arrowView_->setFrame(
      platform::Rect(bounds().width() - kArrowRightInset, kArrowTop, size.width, size.height));
}

platform::Rect ProviderSelector::tipViewFrame() const {
  // The hilite box's origin in the row: both views are flipped and unscrolled.
  const platform::Rect own = frame();
  const platform::Rect box = hiliteView_->frame();
  const platform::Point p{own.minX() + box.minX(), own.minY() + box.minY()};
  // The tip ends kTipGap left of the hilite box and spans the box's height. With the selector at x
  // = 400 and the box at 0, the tip runs from 400 - 4 - 280 = 116 to 396.
  return platform::Rect(p.x - kTipGap - kTipWidth, own.minY(), kTipWidth, box.height());
}

// ------------------------------------------------------------ mouse and display

void ProviderSelector::mouseEntered() {
  mouseIsWithinView_ = true;
  maintainHilite();
}

void ProviderSelector::mouseExited() {
  mouseIsWithinView_ = false;
  maintainHilite();
}

void ProviderSelector::mouseDown(const platform::Event& event) {
  // Both mouse buttons open the same menu through the row; nothing happens once the row is gone.
  if (auto row = tabRow_.lock()) row->popUpProviderSelectorMenuWithEvent(event);
}

void ProviderSelector::rightMouseDown(const platform::Event& event) {
  if (auto row = tabRow_.lock()) row->popUpProviderSelectorMenuWithEvent(event);
}

// The hover is forgotten because the mouse may leave while the panel is away; maintainHilite then
// counts only the provider and the tip.
void ProviderSelector::owningTabRowWillBeDisplayed() {
  arrowView_->setHidden(true);
  hiliteView_->setHidden(true);
  mouseIsWithinView_ = false;
  maintainHilite();
}

void ProviderSelector::owningTabRowWasDisplayed() {
  arrowView_->setHidden(false);
  hiliteView_->setHidden(false);
  // A selector without a provider resumes pulsing once it is visible; beginThrobbing ignores a
  // second call.
  if (!provider()) beginThrobbing();
}

void ProviderSelector::owningTabRowWillBeDismissed() {
  // Nobody sees the throb while the panel is hidden.
  platform::RunLoop::main().cancelPerformRequests(performToken_, kBeginThrobbing);
  endThrobbing();
  // This reuses the will-be-displayed reset to hide the arrow and hilite and to clear the hover.
  owningTabRowWillBeDisplayed();
}

bool ProviderSelector::owningTabRowIsDisplayed() const {
  auto row = tabRow_.lock();
  auto host = row ? row->hostView() : nullptr;
  return !host || host->isDisplayed();
}

// ------------------------------------------------------------ hilite

void ProviderSelector::setHilited(bool hilited) {
  // The early return keeps repeated maintainHilite calls from restarting the fades.
  if (hilited == hilited_) return;
  hilited_ = hilited;
  // The colour is read again each time, so a changed tab-row colour takes effect.
  hiliteView_->setBackgroundColor(tabrow::tabRowColor());
  platform::animator(hiliteView_).setAlphaValue(hilited ? 0.5 : 0);
  platform::animator(arrowView_).setAlphaValue(hilited ? 1 : 0);
  platform::animator(configureButton_).setAlphaValue(hilited ? 1 : 0);
  // The gear fades in with the hilite, but it stays hidden for a provider that cannot be
  // configured.
  maintainConfigureButtonVisibility();
}

void ProviderSelector::maintainHilite() {
  // Any one of these lights the title: no provider, the mouse over the title, or a tip on screen.
  setHilited(!provider() || mouseIsWithinView_ || tipView_ != nullptr);
}

void ProviderSelector::maintainConfigureButtonVisibility() {
  auto shown = provider();
  configureButton_->setHidden(!(shown && shown->canBeConfigured()));
}

// ------------------------------------------------------------ throb

void ProviderSelector::beginThrobbing() {
  // One throb at a time.
  if (throbTimer_) return;
  auto weak = weakSelf();
  // The timer repeats every kThrobInterval (0.025 s); its weak capture means a running timer never
  // keeps the selector alive.
  throbTimer_ = platform::RunLoopTimer::make(kThrobInterval, true, [weak](platform::RunLoopTimer&) {
    if (auto self = weak.lock()) self->throb();
  });
  platform::RunLoop::main().addTimer(throbTimer_, platform::kDefaultRunLoopMode);
  // Each throb starts by rising from alpha 0.
  throbDelta_ = kThrobStep;
  hiliteView_->setBackgroundColor(tabrow::tabRowColor());
  hiliteView_->setAlphaValue(0);
}

void ProviderSelector::throb() {
  const double alpha = hiliteView_->alphaValue() + throbDelta_;
  hiliteView_->setAlphaValue(alpha);
  // The step flips sign near the top and at the floor. From 0 in steps of 0.025, alpha reaches
  // about 0.975 after 39 ticks, which meets 1 - 0.025, so it falls to 0.25 and rises again; it
  // never returns to 0.
  if (alpha >= 1 - throbDelta_ && throbDelta_ > 0)
    throbDelta_ = -throbDelta_;
  else if (alpha <= kThrobLowest && throbDelta_ < 0)
    throbDelta_ = -throbDelta_;
}

void ProviderSelector::endThrobbing() {
  // Invalidating takes the timer off the run loop; resetting makes isThrobbing false and lets
  // beginThrobbing start anew.
  if (throbTimer_) throbTimer_->invalidate();
  throbTimer_.reset();
}

// ------------------------------------------------------------ the configure tip

void ProviderSelector::displayConfigureTip() {
  auto shown = provider();
  auto row = tabRow_.lock();
  // The tip shows at most once per provider class, one at a time; a row that is gone, or a
  // provider that cannot be configured, gets none.
  if (!row || !shown || !shown->canBeConfigured() || tipView_ || hasConfigureTipBeenAcknowledged())
    return;
  auto tip = std::make_shared<RoundedRectangleView>(tipViewFrame());
  tip->setAlphaValue(1);
  tip->setInset({0, 0});
  tip->setRenderBackground(false);
  tip->setRenderBorder(false);
  tip->setBorderWidth(1);
  tip->setBackgroundColor(platform::Color::black());
  tip->setBorderColor(platform::Color::black());
  const platform::Rect tipFrame = tip->frame();

  auto label =
      std::make_shared<LabelView>(platform::Rect(0, -1, kTipLabelWidth, tipFrame.height()));
  label->setShadowed(true);
  label->setRenderBackground(false);
  label->setFont(platform::Font::systemFontOfSize(12));
  label->setText(kTipText);
  tip->addSubview(label);

  auto arrowImage = platform::Bundle::main().imageNamed("RightArrow");
  auto arrow = std::make_shared<platform::ImageView>(arrowImage);
  const platform::Size arrowSize = arrowImage ? arrowImage->size() : platform::Size{0, 0};
  // The arrow sits flush with the tip's right edge, next to the title.
  arrow->setFrame(
      platform::Rect(tipFrame.width() - arrowSize.width, 0, arrowSize.width, arrowSize.height));
  tip->addSubview(arrow);

  tipCloseButton_ = std::make_shared<platform::Button>(platform::Rect(0, 1, 20, 20));
  tipCloseButton_->setImage(platform::Bundle::main().imageNamed("DeleteElementButton"));
  tipCloseButton_->setButtonType(platform::ButtonType::MomentaryChange);
  tipCloseButton_->setImagePosition(platform::CellImagePosition::ImageOnly);
  tipCloseButton_->setBordered(false);
  tipCloseButton_->setImageScaling(platform::ImageScaling::ProportionallyDown);
  auto weak = weakSelf();
  tipCloseButton_->setTarget(weak);
  tipCloseButton_->setAction([weak](const std::shared_ptr<platform::Button>&) {
    if (auto self = weak.lock()) self->tipViewCloseButtonPressed();
  });
  tip->addSubview(tipCloseButton_);

  tipView_ = tip;
  // The tip is added to the row, not to this view, because it stands left of the selector, outside
  // its bounds.
  row->addSubview(tip);
  // tipView_ is set first, so maintainHilite keeps the title lit while the tip shows.
  maintainHilite();
  // After kTipDuration (20 s) the tip fades away without being marked acknowledged.
  tipViewTimer_ = Timer::timerWithName(kTipViewTimerName, kTipDuration, [weak](const std::any&) {
    // Gone by itself: the tip shows again next time.
    if (auto self = weak.lock()) self->removeConfigureTipWithAnimation(true);
  });
}

void ProviderSelector::removeConfigureTipWithAnimation(bool animate) {
  // The timer is stopped first, so it cannot fire for a tip that is already gone.
  if (tipViewTimer_) tipViewTimer_ = tipViewTimer_->done();
  if (!tipView_) return;
  if (!animate) {
    tipView_->removeFromSuperview();
    tipView_.reset();
    tipCloseButton_.reset();
    maintainHilite();
    return;
  }
  // The tip fades to 0 and is removed without animation kTipRemovalDelay (0.5 s) later. tipView_
  // stays set in between, so the hilite stays on during the fade.
  platform::animator(tipView_).setAlphaValue(0);
  auto weak = weakSelf();
  std::weak_ptr<RoundedRectangleView> fading = tipView_;
  executeBlockOnMainThread(
      [weak, fading] {
        auto self = weak.lock();
        // A newer tip shown meanwhile stays.
        if (self && self->tipView_ && self->tipView_ == fading.lock())
          self->removeConfigureTipWithAnimation(false);
      },
      kTipRemovalDelay);
}

void ProviderSelector::tipViewCloseButtonPressed() {
  removeConfigureTipWithAnimation(true);
  // Closing the tip marks it acknowledged; timing out does not.
  markConfigureTipAsHavingBeenAcknowledged();
}

void ProviderSelector::configureButtonPressed() {
  // Pressing the gear also counts as having seen the tip.
  removeConfigureTipWithAnimation(true);
  markConfigureTipAsHavingBeenAcknowledged();
  auto shown = provider();
  if (!shown || !shown->canBeConfigured()) return;
  std::weak_ptr<TabRow> row = tabRow_;
  // The menu is posted for a later run-loop turn, after the button's action returns; the weak
  // capture lets a vanished row skip it.
  platform::RunLoop::main().enqueue([row] {
    if (auto r = row.lock()) r->popUpProviderConfigureMenu();
  });
}

std::string ProviderSelector::configureTipAcknowledgementKey() const {
  auto shown = provider();
  // There is one key per provider class, so acknowledging once covers every provider of that
  // class; with no provider the key ends in an empty name.
  return "Configure Tip Acknowledged for: " + (shown ? classNameOf(*shown) : std::string());
}

bool ProviderSelector::hasConfigureTipBeenAcknowledged() const {
  // Any stored value counts as acknowledged, not only true.
  return platform::UserDefaults::standard()
      .objectForKey(configureTipAcknowledgementKey())
      .has_value();
}

void ProviderSelector::markConfigureTipAsHavingBeenAcknowledged() {
  // Without a provider nothing is stored.
  if (!provider()) return;
  platform::UserDefaults::standard().setBool(true, configureTipAcknowledgementKey());
}

void ProviderSelector::prepareForDeallocation() {
  endThrobbing();
}
