#pragma once
// The title at the top of a row: the provider's name, or "Select Contents:"
// for a row without a provider, with a down arrow that promises a menu and a
// gear for a provider that can be configured. A click opens the row's
// selector menu. A row without provider makes its title pulse until one is
// chosen; a configurable provider brings a one-time tip pointing at the gear.
#include <memory>
#include <string>

#include "Views/LabelView.h"
#include "Views/RoundedRectangleView.h"
#include "platform/Button.h"
#include "platform/ImageView.h"
#include "platform/RunLoop.h"

class TabRow;
class TabRowProvider;
class Timer;

class ProviderSelector : public platform::View {
 public:
  explicit ProviderSelector(platform::Rect frame) : View(frame) {}
  ~ProviderSelector() override;

  static std::shared_ptr<ProviderSelector> initWithTabRow(
      const std::shared_ptr<TabRow>& row, platform::Rect frame,
      const std::shared_ptr<TabRowProvider>& provider);

  bool isFlipped() const override { return true; }
  void setFrame(platform::Rect frame) override;

  void setProvider(const std::shared_ptr<TabRowProvider>& provider);
  std::shared_ptr<TabRowProvider> provider() const { return provider_.lock(); }
  void setProviderName(const std::string& name);
  // The title as shown.
  const std::string& text() const { return nameLabel_->text(); }
  // The text's width plus room for the gear, the arrow and the margins.
  double naturalWidth() const { return nameLabel_->textWidth() + 44; }

  void mouseEntered();
  void mouseExited();
  bool mouseIsWithinView() const { return mouseIsWithinView_; }
  void mouseDown(const platform::Event& event) override;
  void rightMouseDown(const platform::Event& event) override;
  // Swallowed: the release of a click that opened the menu is not the row's.
  void mouseUp(const platform::Event&) override {}
  void rightMouseUp(const platform::Event&) override {}

  void owningTabRowWillBeDisplayed();
  void owningTabRowWasDisplayed();
  void owningTabRowWillBeDismissed();
  // The panel holding the row shows (a selector without row or host counts as shown).
  bool owningTabRowIsDisplayed() const;

  void setHilited(bool hilited);
  bool hilited() const { return hilited_; }
  void maintainHilite();
  void maintainConfigureButtonVisibility();

  void beginThrobbing();
  void endThrobbing();
  bool isThrobbing() const { return throbTimer_ != nullptr; }
  void throb();
  double throbDelta() const { return throbDelta_; }

  void displayConfigureTip();
  void removeConfigureTipWithAnimation(bool animate);
  void tipViewCloseButtonPressed();
  void configureButtonPressed();
  std::string configureTipAcknowledgementKey() const;
  bool hasConfigureTipBeenAcknowledged() const;
  void markConfigureTipAsHavingBeenAcknowledged();
  // Where the tip stands in the row: it ends 4 points left of the title.
  platform::Rect tipViewFrame() const;

  void prepareForDeallocation();

  std::shared_ptr<LabelView> nameLabel() const { return nameLabel_; }
  std::shared_ptr<RoundedRectangleView> hiliteView() const { return hiliteView_; }
  std::shared_ptr<RoundedRectangleView> tipView() const { return tipView_; }
  std::shared_ptr<platform::ImageView> arrowView() const { return arrowView_; }
  std::shared_ptr<platform::Button> configureButton() const { return configureButton_; }
  // The tip's close button while the tip shows.
  std::shared_ptr<platform::Button> tipCloseButton() const { return tipCloseButton_; }
  std::shared_ptr<Timer> tipViewTimer() const { return tipViewTimer_; }

  static constexpr double kThrobInterval = 0.025;
  static constexpr double kThrobStep = 0.025;
  static constexpr double kThrobLowest = 0.25;
  static constexpr double kTipDelay = 0.5;
  static constexpr double kTipDuration = 20;
  static constexpr double kTipWidth = 280;

 private:
  std::weak_ptr<ProviderSelector> weakSelf() {
    return std::static_pointer_cast<ProviderSelector>(shared_from_this());
  }
  void scheduleThrobbing();
  void arrangeLabel();
  void arrangeArrow();

  std::weak_ptr<TabRow> tabRow_;
  std::shared_ptr<LabelView> nameLabel_;
  std::shared_ptr<RoundedRectangleView> hiliteView_;
  std::shared_ptr<RoundedRectangleView> tipView_;
  std::shared_ptr<platform::ImageView> arrowView_;
  std::shared_ptr<platform::RunLoopTimer> throbTimer_;
  std::shared_ptr<platform::Button> configureButton_;
  std::shared_ptr<platform::Button> tipCloseButton_;
  std::shared_ptr<Timer> tipViewTimer_;
  double throbDelta_ = kThrobStep;
  bool hilited_ = false;
  bool mouseIsWithinView_ = false;
  std::weak_ptr<TabRowProvider> provider_;
  // Delayed steps of this selector; dropping it cancels them.
  platform::PerformToken performToken_;
};
