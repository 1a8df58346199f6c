// Rows the user adds, deletes and moves from the panel, and the panel-wide
// entries of a row's provider selector menu with their actions.
#include <algorithm>

#include "HostView/HostView.h"
#include "Quorvant/Quorvant.h"
#include "TabRow/TabRow.h"
#include "TabRowProvider/TabRowProvider.h"
#include "common/Settings.h"
#include "platform/Alert.h"
#include "platform/Animation.h"
#include "platform/Bundle.h"
#include "platform/Clock.h"
#include "platform/Format.h"
#include "platform/KeyCodes.h"
#include "platform/RunLoop.h"
#include "platform/Workspace.h"

namespace {

// Seconds for a row fading in or out and for the re-arrangement that follows; deleteTabRow and
// addTabRowRelativeToTabRow also run the event loop for this long so the fade can finish before
// they go on.
constexpr double kRowChangeDuration = 0.25;
// Seconds a row takes to slide by one spacing when the dragged row's centre passes over it in
// moveTabRowBy.
constexpr double kPassedRowDuration = 0.2;
// Placement code that puts a new row right after the given row; addTabRowRelativeToTabRow treats
// every other value as "at the given row's index", which lands the new row just before it.
constexpr int kRelativePlacementBelow = 1;
// Seconds of delay and of showing time passed with the logging on and logging off notices.
constexpr double kLoggingNoticeDelay = 0.5;
constexpr double kLoggingNoticeDuration = 1.0;
// Delay before the settings window is asked to open; quorvantSettingsSelected schedules the
// opening first and dismisses the panel right after, so the dismissal goes ahead during this
// interval.
constexpr double kSettingsDelay = 0.5;

const std::string kMaximumTabRowsTitle = "Maximum Tab Rows";
// Each "\r" is a line break in the alert text, so "\r\r" leaves an empty line between the two
// sentences.
const std::string kMaximumTabRowsText =
    "You have reached the maximum number of Tab Rows that can currently fit your screen.\r\rYou "
    "may be able to fit more Tab Rows if you reduce the minimum icon size in the Quorvant "
    "Settings.";
const std::string kUnableToChangeTitle = "Unable to Change";
// Shown by restoreDefaultTabRow when unchecking a default finds no Active Applications row to hand
// the default to; the current default then stays.
const std::string kUnableToChangeCommandTabText =
    "This Tab Row cannot be de-selected as the default Command-Tab Tab Row because you have no "
    "Active Applications Tab Row to set the default back to.";
const std::string kUnableToChangeOptionTabText =
    "This Tab Row cannot be de-selected as the default Option-Tab Tab Row because you have no "
    "Active Applications Tab Row to set the default back to.";
// Asked only after the row has become the default, and only while the matching activation setting
// is off; the default answer turns the setting on and saves it.
const std::string kCommandTabActivationText =
    "Quorvant is not currently configured to activate upon pressing Command-Tab.  Would you like "
    "to enable Command-Tab Activation now?";
const std::string kOptionTabActivationText =
    "Quorvant is not currently configured to activate upon pressing Option-Tab.  Would you like "
    "to enable Option-Tab Activation now?";
// Offered when accessibility access is missing; the first text is chosen when
// isMountainLionOrEarlier reports true, the second otherwise.
const std::string kAssistiveDevicesAccessText =
    "Command-Tab activation of Quorvant requires that access to Assistive Devices be enabled.  "
    "Would you like to enable this access now?";
const std::string kAccessibilityAccessText =
    "Command-Tab activation of Quorvant requires that you grant Quorvant accessibility access in "
    "System Preferences.  Would you like to grant access now?";

// Pages of the product's site (the start-up welcome opens the same guide).
const std::string kQuickStartGuideAddress = "https://www.velmora.com/quorvant/quickstart/";
// Opened when the About alert's second button is pressed.
const std::string kAcknowledgementsAddress = "https://www.velmora.com/quorvant/acknowledgements/";
const std::string kQuorvantSlogan = "Everything You Need, One Keystroke Away";

// Runs the current run loop for that long, so events keep coming in.
void waitProcessingEvents(double seconds) {
  auto& loop = platform::RunLoop::main();
  // The loop keeps its current mode, so the sources that run in it, such as animations and pointer
  // tracking, go on firing; other handlers may run inside this call, which is why callers recheck
  // their state afterwards.
  loop.runUntil(platform::clock().now() + seconds, loop.currentMode());
}

// A provider's name is user text: it shows on one line, as it is.
std::string oneLine(std::string text) {
  // Each carriage return and line feed becomes one space, so "A\r\nB" turns into "A  B" with two
  // spaces and the same length.
  std::replace_if(
      text.begin(), text.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
  return text;
}

// Reads back the row that augmentProviderSelectorMenu stored on the item; the pointer form of
// any_cast yields null instead of throwing, so a null sender or an object of another type gives
// nullptr.
std::shared_ptr<TabRow> representedTabRow(const std::shared_ptr<platform::MenuItem>& sender) {
  if (!sender) return nullptr;
  const auto* row = std::any_cast<std::shared_ptr<TabRow>>(&sender->representedObject());
  return row ? *row : nullptr;
}

// The standard alert inside a user interaction; its answer.
long runAlert(const std::string& message, const std::string& defaultButton,
              const std::string& alternateButton, const std::string& informativeText) {
  // The alert still runs when the app object is null; only the begin and end of the interaction
  // are skipped.
  if (quorvant) quorvant->beginUserInteraction();
  auto alert = platform::Alert::alertWithMessageText(message, defaultButton, alternateButton, "",
                                                     informativeText);
  // The button code; callers compare it with kAlertDefaultReturn, so the alternate button and any
  // other way of closing count as a refusal.
  const long answer = alert->runModal();
  if (quorvant) quorvant->endUserInteraction();
  return answer;
}

// A value from the main bundle's info dictionary, or an empty string when the key is absent or not
// a string.
std::string infoString(const std::string& key) {
  auto value = platform::Bundle::main().objectForInfoDictionaryKey(key);
  return value && value->string() ? *value->string() : std::string();
}

}  // namespace

// With exclusively set every row is cleared first, walking a copy of the list so changes to
// tabRows_ during setHilited do not disturb the loop; a null row with exclusively set just clears
// them all.
void HostView::hiliteTabRow(const std::shared_ptr<TabRow>& row, bool exclusively) {
  if (exclusively) {
    const auto rows = tabRows_;
    for (const auto& each : rows) each->setHilited(false);
  }
  if (row) row->setHilited(true);
}

// Drops every reference the view keeps to the row besides the list itself; the active row is
// cleared through setActiveTabRow, the others are reset directly. deleteTabRow calls this both
// before and after its wait, since the pointer may make the row active or hovered again in
// between.
void HostView::forgetTabRow(const std::shared_ptr<TabRow>& row) {
  if (activeTabRow_ == row) setActiveTabRow(nullptr, false);
  if (lastActiveTabRow_ == row) lastActiveTabRow_.reset();
  if (tabRowUnderMouse_ == row) tabRowUnderMouse_.reset();
  if (tabRowBeingMoved_ == row) tabRowBeingMoved_.reset();
}

void HostView::deleteTabRow(const std::shared_ptr<TabRow>& row) {
  // Holds a strong reference so the view survives the event-loop wait below even if its other
  // owners let go meanwhile.
  auto keep = self();
  auto isShown = [this, &row] {
    return std::find(tabRows_.begin(), tabRows_.end(), row) != tabRows_.end();
  };
  // A row may go only when non-null, still listed and not the last one: with two rows deletion
  // proceeds, with one it is refused.
  auto isDeletable = [this, &row, &isShown] { return row && tabRows_.size() > 1 && isShown(); };
  // A row already gone, or the panel's only row, stays as it is.
  if (!isDeletable()) {
    // Only a row still on the panel is told; a row already removed gets no call.
    if (row && isShown()) row->deletionWasAbandoned();
    return;
  }
  forgetTabRow(row);
  // The row fades to transparent but stays in tabRows_ and on screen until the wait ends.
  platform::AnimationContext::runAnimationGroup([&row](platform::AnimationContext& context) {
    context.setDuration(kRowChangeDuration);
    platform::animator(row).setAlphaValue(0);
  });
  waitProcessingEvents(kRowChangeDuration);
  // Other changes ran during the wait: the row may have gone, or be the
  // only one left; the pointer may have reached it again.
  if (!isDeletable()) {
    if (isShown()) {
      // The fade has already run, so the kept row is made opaque again before being told the
      // deletion stopped.
      row->setAlphaValue(1);
      row->deletionWasAbandoned();
    }
    return;
  }
  forgetTabRow(row);
  row->removeFromSuperview();
  // find cannot miss here, because isDeletable has just confirmed the row is listed.
  tabRows_.erase(std::find(tabRows_.begin(), tabRows_.end(), row));
  // The count field follows the list size after each removal.
  numberOfTabRows_ = static_cast<std::int16_t>(tabRows_.size());
  largestNumberOfTabRowItems_ = 0;
  platform::AnimationContext::runAnimationGroup([this](platform::AnimationContext& context) {
    context.setDuration(kRowChangeDuration);
    arrangeTabRowsAccordingToLargestNumberOfTabRowItemsWithAnimate(true);
  });
  normalizeTabRows();
  // tabRowUnderMouse_ was cleared by forgetTabRow, so a synthetic pointer-moved event lets the row
  // now under the pointer be found again after the rows shifted.
  forceMouseMovedMessageToBeSent();
  // The new row order and count are saved only once the row is gone; an abandoned deletion saves
  // nothing.
  saveState();
}

std::shared_ptr<TabRow> HostView::addTabRowRelativeToTabRow(const std::shared_ptr<TabRow>& row,
                                                            int relativePlacement) {
  // Kept alive across the event-loop wait, as in deleteTabRow.
  auto keep = self();
  // The limit comes from the main screen's size; once the list already holds that many rows a
  // message is shown and no row is made.
  if (static_cast<std::int64_t>(tabRows_.size()) >=
      calculateMaximumTabRowsSupportedByMainScreen()) {
    if (quorvant) quorvant->displayMessage(kMaximumTabRowsText, kMaximumTabRowsTitle);
    return nullptr;
  }
  // A row that is no longer shown has no place: the new row goes last.
  std::uint64_t index = tabRows_.size();
  // With rows A, B, C and row B, placement below gives index 2 (between B and C) and any other
  // placement gives index 1 (between A and B).
  if (auto at = std::find(tabRows_.begin(), tabRows_.end(), row); row && at != tabRows_.end()) {
    index = static_cast<std::uint64_t>(at - tabRows_.begin());
    if (relativePlacement == kRelativePlacementBelow) ++index;
  }
  auto added = createTabRowAtIndex(index, nullptr, false);
  // The new row starts invisible, the others animate aside to make room, and only after the wait
  // does it fade in.
  added->setAlphaValue(0);
  arrangeTabRowsWithAnimate(true);
  waitProcessingEvents(kRowChangeDuration);
  platform::AnimationContext::runAnimationGroup([&added](platform::AnimationContext& context) {
    context.setDuration(kRowChangeDuration);
    platform::animator(added).setAlphaValue(1.0);
  });
  normalizeTabRows();
  forceMouseMovedMessageToBeSent();
  saveState();
  // Null only when the screen limit was reached.
  return added;
}

void HostView::beginMovingTabRow(const std::shared_ptr<TabRow>& row, const platform::Event&) {
  // A second drag while one is running, a panel with fewer than two rows, or an unlisted row
  // starts nothing.
  if (tabRowBeingMoved_ || tabRows_.size() < 2 || !row ||
      std::find(tabRows_.begin(), tabRows_.end(), row) == tabRows_.end())
    return;
  tabRowBeingMoved_ = row;
  // The moving row is drawn in front of every other row.
  const auto rows = tabRows_;
  // Every other row is taken out and re-added below the dragged one, so the dragged row is drawn
  // over any row it passes.
  for (const auto& other : rows) {
    if (other == row) continue;
    other->removeFromSuperview();
    addSubview(other, Ordering::Below, row);
  }
  // The dragged row's origin may range from 0 up to the view height minus the first row's height.
  verticalLowerLimit_ = 0;
  verticalUpperLimit_ = frame().height() - tabRows_[0]->frame().height();
  // The step each passed row moves by, taken from the first two rows: rows whose origins are 0 and
  // 60 give 60.
  verticalSpacingBetweenTabRows_ = tabRows_[1]->frame().minY() - tabRows_[0]->frame().minY();
}

// Clamps the dragged row's origin, then every other row whose centre lies between the dragged
// row's old and new centre slides one spacing the other way, and the list order changes to match.
void HostView::moveTabRowBy(double dy) {
  auto moving = tabRowBeingMoved_;
  if (!moving) return;
  const platform::Rect f = moving->frame();
  const double oldCentre = f.minY() + f.height() / 2;
  double top = f.minY() + dy;
  if (top < verticalLowerLimit_) top = verticalLowerLimit_;
  if (top > verticalUpperLimit_) top = verticalUpperLimit_;
  moving->setFrame(platform::Rect(f.minX(), top, f.width(), f.height()), moving->haloSize(), false);
  const double newCentre = top + f.height() / 2;

  // The list index the dragged row moves to; it stays empty when no centre was crossed.
  std::optional<std::size_t> target;
  platform::AnimationContext::runAnimationGroup([&](platform::AnimationContext& context) {
    context.setDuration(kPassedRowDuration);
    for (std::size_t k = 0; k < tabRows_.size(); ++k) {
      const auto& row = tabRows_[k];
      if (row == moving) continue;
      platform::Rect r = row->frame();
      const double centre = r.minY() + r.height() / 2;
      // Growing centre: passed rows step back by one spacing and the largest passed index wins.
      // With A, B, C at rising centres and A dragged past B (index 1), A is erased to give B, C
      // and reinserted at 1, giving B, A, C.
      if (oldCentre < centre && centre <= newCentre) {
        r.origin.y -= verticalSpacingBetweenTabRows_;
        target = target ? std::max(*target, k) : k;
      } else if (newCentre <= centre && centre < oldCentre) {
        r.origin.y += verticalSpacingBetweenTabRows_;
        target = target ? std::min(*target, k) : k;
      } else {
        continue;
      }
      platform::animator(row).setFrame(r);
    }
  });
  // A small move that crosses no centre leaves the list order alone.
  if (!target) return;
  tabRows_.erase(std::find(tabRows_.begin(), tabRows_.end(), moving));
  tabRows_.insert(tabRows_.begin() + static_cast<std::ptrdiff_t>(*target), moving);
  normalizeTabRows();
}

// The dragged row stays where the pointer left it until the animated re-arrangement; the order
// built up in moveTabRowBy is then saved.
void HostView::endMovingTabRow(const std::shared_ptr<TabRow>&, const platform::Event&) {
  if (!tabRowBeingMoved_) return;
  tabRowBeingMoved_.reset();
  arrangeTabRowsWithAnimate(true);
  saveState();
}

void HostView::augmentProviderSelectorMenu(const std::shared_ptr<platform::Menu>& menu,
                                           const std::shared_ptr<TabRow>& row,
                                           const platform::Event& event) {
  if (!menu) return;
  // Each entry's action holds only a weak reference, so the menu does not keep the view alive; if
  // the view is gone the action does nothing.
  std::weak_ptr<HostView> weak = weakSelf();
  std::weak_ptr<platform::MenuItemTarget> target = weakSelf();
  using Handler = void (HostView::*)(const std::shared_ptr<platform::MenuItem>&);
  // Makes an enabled entry whose action calls the given member function on the view, appends it
  // and returns it for further setup.
  auto add = [&](const std::string& title, Handler handler) {
    auto entry = platform::MenuItem::make(
        title,
        [weak, handler](const std::shared_ptr<platform::MenuItem>& sender) {
          if (auto view = weak.lock()) (view.get()->*handler)(sender);
        },
        "");
    entry->setTarget(target);
    entry->setEnabled(true);
    menu->addItem(entry);
    return entry;
  };
  // A separator only follows existing entries, so an empty menu does not begin with one.
  if (menu->numberOfItems() > 0) menu->addItem(platform::MenuItem::separatorItem());

  // The two default entries appear only for a row with a provider.
  if (auto provider = row ? row->provider() : nullptr) {
    const std::string name = oneLine(provider->name());
    const bool commandTabDefault = row->isDefaultCommandTabRow();
    // A trailing ellipsis marks that choosing to set the Command-Tab default will lead to an
    // alert, which happens while accessibility access is missing.
    const std::string ending =
        quorvant && !quorvant->hasAccessibilityAccess() ? std::string("...") : std::string();
    // The plain title is replaced by the attributed one when the app object exists. A checked
    // entry is wired to the deselect handler and an unchecked one to the select handler, so
    // choosing it toggles.
    auto commandTab = add(platform::format("Set '%@' as Command-Tab Default", name),
                          commandTabDefault ? &HostView::setAsCommandTabDefaultDeselected
                                            : &HostView::setAsCommandTabDefaultSelected);
    if (quorvant)
      commandTab->setAttributedTitle(quorvant->menuTitleWithBeginning(
          commandTabDefault ? "Command-Tab activates " : "Make Command-Tab activate ", name,
          ending));
    commandTab->setState(commandTabDefault ? platform::kOnState : platform::kOffState);
    // The handlers find their row again through representedTabRow.
    commandTab->setRepresentedObject(row);

    const bool optionTabDefault = row->isDefaultOptionTabRow();
    auto optionTab = add(platform::format("Set '%@' as Option-Tab Default", name),
                         optionTabDefault ? &HostView::setAsOptionTabDefaultDeselected
                                          : &HostView::setAsOptionTabDefaultSelected);
    if (quorvant)
      optionTab->setAttributedTitle(quorvant->menuTitleWithBeginning(
          optionTabDefault ? "Option-Tab activates " : "Make Option-Tab activate ", name, ""));
    optionTab->setState(optionTabDefault ? platform::kOnState : platform::kOffState);
    optionTab->setRepresentedObject(row);
    menu->addItem(platform::MenuItem::separatorItem());
  }

  add("Quorvant Settings...", &HostView::quorvantSettingsSelected);
  add("Quorvant QuickStart Guide...", &HostView::quorvantQuickStartGuideSelected);
  menu->addItem(platform::MenuItem::separatorItem());
  add("About Quorvant...", &HostView::aboutQuorvantSelected);

  // These entries show only for a right-click or when the left Control key is held.
  if (event.type == platform::kEventRightMouseDown ||
      (event.flags & platform::kModifierDeviceLeftControl)) {
    menu->addItem(platform::MenuItem::separatorItem());
    // One entry toggles capture, its title following whether capture is running.
    if (quorvant && quorvant->isCapturingLogging())
      add("End Logging Capture", &HostView::endLoggingCaptureSelected);
    else
      add("Begin Logging Capture...", &HostView::beginLoggingCaptureSelected);
    add("Restart Quorvant", &HostView::restartQuorvantSelected);
    add("Quit Quorvant", &HostView::quitQuorvantSelected);
  }
}

// Exactly the given row is marked default and every other row unmarked; a null row leaves none
// marked. The result is saved at once.
void HostView::setDefaultTabRow(const std::shared_ptr<TabRow>& row, bool commandTab) {
  const auto rows = tabRows_;
  for (const auto& each : rows) {
    if (commandTab)
      each->setIsDefaultCommandTabRow(each == row);
    else
      each->setIsDefaultOptionTabRow(each == row);
  }
  saveState();
}

// Unchecking a default hands it back to the Active Applications row; with no such row a message is
// shown and nothing changes.
void HostView::restoreDefaultTabRow(bool commandTab) {
  auto active = getActiveApplicationsTabRow();
  if (!active) {
    if (quorvant)
      quorvant->displayMessage(
          commandTab ? kUnableToChangeCommandTabText : kUnableToChangeOptionTabText,
          kUnableToChangeTitle);
    return;
  }
  setDefaultTabRow(active, commandTab);
}

void HostView::setAsCommandTabDefaultSelected(const std::shared_ptr<platform::MenuItem>& sender) {
  auto keep = self();
  // The new default is kept whatever the user answers below.
  setDefaultTabRow(representedTabRow(sender), true);
  if (!quorvant) return;
  // With access, the alert appears only while Command-Tab activation is off and settings exist;
  // choosing the default button turns it on and saves.
  if (quorvant->hasAccessibilityAccess()) {
    auto settings = quorvant->settings();
    if (!settings || settings->applicationActivatesOnCommandTab()) return;
    if (runAlert("Command-Tab Activation", "Enable Command-Tab", "Not Now",
                 kCommandTabActivationText) == platform::kAlertDefaultReturn) {
      settings->setApplicationActivatesOnCommandTab(true);
      settings->save();
    }
    return;
  }
  // Without access, the user is asked to open the system's accessibility settings, and the panel
  // is dismissed before they open.
  const bool mountainLion = quorvant->isMountainLionOrEarlier();
  if (runAlert("Quorvant Access",
               mountainLion ? "Open Accessibility..." : "Open System Preferences...", "Not Now",
               mountainLion ? kAssistiveDevicesAccessText : kAccessibilityAccessText) ==
      platform::kAlertDefaultReturn) {
    quorvant->dismissQuorvant();
    quorvant->openAccessibilitySettingsWithOption(1);
  }
}

// Same as the Command-Tab case minus the access check; a null app object or missing settings ends
// it right after the default is set.
void HostView::setAsOptionTabDefaultSelected(const std::shared_ptr<platform::MenuItem>& sender) {
  auto keep = self();
  setDefaultTabRow(representedTabRow(sender), false);
  auto settings = quorvant ? quorvant->settings() : nullptr;
  if (!settings || settings->applicationActivatesOnOptionTab()) return;
  if (runAlert("Option-Tab Activation", "Enable Option-Tab", "Not Now", kOptionTabActivationText) ==
      platform::kAlertDefaultReturn) {
    settings->setApplicationActivatesOnOptionTab(true);
    settings->save();
  }
}

// Both deselect handlers ignore the sender and hand the default back through restoreDefaultTabRow.
void HostView::setAsCommandTabDefaultDeselected(const std::shared_ptr<platform::MenuItem>&) {
  restoreDefaultTabRow(true);
}

void HostView::setAsOptionTabDefaultDeselected(const std::shared_ptr<platform::MenuItem>&) {
  restoreDefaultTabRow(false);
}

// The settings open after kSettingsDelay, while the panel is dismissed at once.
void HostView::quorvantSettingsSelected(const std::shared_ptr<platform::MenuItem>&) {
  if (!quorvant) return;
  quorvant->openQuorvantSettingsAfterDelay(kSettingsDelay);
  quorvant->dismissQuorvant();
}

void HostView::quorvantQuickStartGuideSelected(const std::shared_ptr<platform::MenuItem>&) {
  // The guide opens even when the app object is null; whether it opened is ignored.
  if (quorvant) quorvant->dismissQuorvant();
  (void)platform::Workspace::shared().openURL(kQuickStartGuideAddress);
}

void HostView::aboutQuorvantSelected(const std::shared_ptr<platform::MenuItem>&) {
  if (!quorvant) return;
  quorvant->dismissQuorvant();
  quorvant->beginUserInteraction();
  auto alert = platform::Alert::make();
  alert->setAlertStyle(platform::AlertStyle::Informational);
  alert->setIcon(quorvant->imageNamed("QuorvantLogo.png"));
  alert->setMessageText("Quorvant - " + kQuorvantSlogan + " ");
  alert->setInformativeText(platform::format("\rVersion %@\r\r%@",
                                             infoString("CFBundleShortVersionString"),
                                             infoString("NSHumanReadableCopyright")));
  alert->setAccessoryView(std::make_shared<platform::View>(platform::Rect(0, 0, 410, 20)));
  alert->addButtonWithTitle("OK");
  alert->addButtonWithTitle("Acknowledgements");
  const long answer = alert->runModal();
  quorvant->endUserInteraction();
  // Only the second button opens the acknowledgements page.
  if (answer == platform::kAlertSecondButtonReturn)
    (void)platform::Workspace::shared().openURL(kAcknowledgementsAddress);
}

// Capture starts before the panel is dismissed, then a short notice confirms it.
void HostView::beginLoggingCaptureSelected(const std::shared_ptr<platform::MenuItem>&) {
  if (!quorvant) return;
  quorvant->beginCapturingLogging();
  quorvant->dismissQuorvant();
  quorvant->displayQuorvantNotification("Logging Enabled", kLoggingNoticeDuration,
                                        kLoggingNoticeDelay);
}

void HostView::endLoggingCaptureSelected(const std::shared_ptr<platform::MenuItem>&) {
  if (!quorvant) return;
  quorvant->endCapturingLogging();
  quorvant->dismissQuorvant();
  quorvant->displayQuorvantNotification("Logging Disabled", kLoggingNoticeDuration,
                                        kLoggingNoticeDelay);
}

void HostView::restartQuorvantSelected(const std::shared_ptr<platform::MenuItem>&) {
  if (quorvant) quorvant->relaunchQuorvant();
}

void HostView::quitQuorvantSelected(const std::shared_ptr<platform::MenuItem>&) {
  // Ends the main run loop whether or not the app object exists.
  platform::RunLoop::main().terminate();
}
