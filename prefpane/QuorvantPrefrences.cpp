/*
 * Builds the pane's main view of activation check boxes, connects each box to the one setting it
 * stands for, and watches for accessibility access while the pane is shown. mainViewDidLoad takes
 * the shared Settings, makes this pane its delegate, fills the boxes from it and attaches actions
 * that hold the pane only weakly, so a closed pane does nothing when clicked. Each write reloads
 * the settings before it sets one value. willSelect reloads, refreshes the boxes and starts a
 * one-second timer that may prompt once per selection for access; willUnselect and the destructor
 * hand the timer back through done(). Corner boxes come in pairs, application and voice control
 * for the same corner, and turning one on turns its partner off.
 */
#include "prefpane/QuorvantPrefrences.h"

#include <cmath>
#include <vector>

#include "common/QuorvantInformation.h"
#include "common/Timer.h"
#include "maker-common/Threads.h"
#include "platform/Accessibility.h"
#include "platform/Alert.h"
#include "platform/AppleScriptRunner.h"
#include "platform/DistributedNotificationCenter.h"
#include "platform/Format.h"
#include "platform/ImageView.h"
#include "platform/Log.h"
#include "prefpane/SystemVersion.h"
#include "prefpane/PaneControls.h"

using platform::CheckBox;
using platform::Rect;

namespace {

using prefpane::FlippedView;
using prefpane::label;
using prefpane::stateOf;

// The asterisk in the second title points at the footnote that willSelect writes into
// requiresSystemAccessString_ when access is missing.
const std::string kCommandTabTitle = "Press Command-Tab";
const std::string kCommandTabTitleWithoutAccess = "Press Command-Tab *";

// Puts "\r" between lines and none at the end, so {"a", "b", "c"} gives "a\rb\rc" and an empty
// vector gives an empty string; openAccessibilityPreferencesPane uses it to build its AppleScript
// source.
std::string joinedWithReturns(const std::vector<std::string>& lines) {
  std::string text;
  for (std::size_t i = 0; i < lines.size(); ++i) text += (i ? "\r" : "") + lines[i];
  return text;
}

}  // namespace

// The action captures a weak pointer and a member pointer and ignores its sender; once the pane is
// gone the lock fails and the click does nothing. The static cast holds because the weak pointer
// comes from this pane's own shared_from_this.
platform::Button::Action QuorvantPrefrences::weakAction(void (QuorvantPrefrences::*method)()) {
  return [weak = std::weak_ptr<platform::PreferencePane>(shared_from_this()), method](const auto&) {
    if (auto self = std::static_pointer_cast<QuorvantPrefrences>(weak.lock())) ((*self).*method)();
  };
}

QuorvantPrefrences::QuorvantPrefrences(std::optional<platform::Bundle> bundle)
    : PreferencePane(std::move(bundle)) {}

// As in willSelect and willUnselect, the timer's done() result replaces the field.
QuorvantPrefrences::~QuorvantPrefrences() {
  if (accessibilityMonitor_) accessibilityMonitor_ = accessibilityMonitor_->done();
}

// ----------------------------------------------------------------- main view

std::shared_ptr<CheckBox> QuorvantPrefrences::addBox(platform::View& view, const std::string& title,
                                                     const std::string& name, Rect frame) {
  // The title is the visible text and the name becomes the accessibility label; corner boxes share
  // titles such as "Top Left Corner", so only labels like "Top Left" and "Top Left Voice Control"
  // tell them apart.
  auto box = CheckBox::checkBoxWithTitle(title, frame);
  box->setAccessibilityLabel(name);
  view.addSubview(box);
  return box;
}

// The view is flipped, so y grows downward from the top. Activation boxes sit at x=40,
// voice-control boxes at x=360, and rows are 24 apart: the third key box is at y=40+2*24=88 and
// the fourth corner box at y=154+3*24=226.
std::shared_ptr<platform::View> QuorvantPrefrences::makeMainView() {
  auto view = std::make_shared<FlippedView>(Rect(0, 0, kPaneWidth, kPaneHeight));
  const double left = 40, right = 360, width = 280, line = 24;
  label(*view, "Show Quorvant when you:", Rect(20, 16, 300, 18));
  doubleTapCommandCheckBox_ =
      addBox(*view, "Double Tap Command", "Double Tap Command", Rect(left, 40, width, 20));
  commandTabCheckBox_ =
      addBox(*view, kCommandTabTitle, "Command Tab", Rect(left, 40 + line, width, 20));
  optionTabCheckBox_ =
      addBox(*view, "Press Option-Tab", "Option Tab", Rect(left, 40 + 2 * line, width, 20));
  label(*view, "Move the pointer into a corner:", Rect(20, 130, 300, 18));
  topLeftCheckBox_ = addBox(*view, "Top Left Corner", "Top Left", Rect(left, 154, width, 20));
  bottomLeftCheckBox_ =
      addBox(*view, "Bottom Left Corner", "Bottom Left", Rect(left, 154 + line, width, 20));
  topRightCheckBox_ =
      addBox(*view, "Top Right Corner", "Top Right", Rect(left, 154 + 2 * line, width, 20));
  bottomRightCheckBox_ =
      addBox(*view, "Bottom Right Corner", "Bottom Right", Rect(left, 154 + 3 * line, width, 20));
  label(*view, "Start voice control when you:", Rect(340, 16, 300, 18));
  controlOptionCommandCheckBox_ = addBox(*view, "Hold Control-Option-Command",
                                         "Control Option Command", Rect(right, 40, width, 20));
  shiftControlOptionCheckBox_ = addBox(*view, "Hold Shift-Control-Option", "Shift Control Option",
                                       Rect(right, 40 + line, width, 20));
  capslockCheckBox_ =
      addBox(*view, "Press Caps Lock", "Capslock", Rect(right, 40 + 2 * line, width, 20));
  label(*view, "Move the pointer into a corner:", Rect(340, 130, 300, 18));
  topLeftVoiceControlCheckBox_ =
      addBox(*view, "Top Left Corner", "Top Left Voice Control", Rect(right, 154, width, 20));
  bottomLeftVoiceControlCheckBox_ = addBox(*view, "Bottom Left Corner", "Bottom Left Voice Control",
                                           Rect(right, 154 + line, width, 20));
  topRightVoiceControlCheckBox_ = addBox(*view, "Top Right Corner", "Top Right Voice Control",
                                         Rect(right, 154 + 2 * line, width, 20));
  bottomRightVoiceControlCheckBox_ =
      addBox(*view, "Bottom Right Corner", "Bottom Right Voice Control",
             Rect(right, 154 + 3 * line, width, 20));
  // Both labels start empty. mainViewDidLoad fills the version, and willSelect fills the footnote,
  // which spans nearly the full width to fit its longer wording.
  requiresSystemAccessString_ = label(*view, "", Rect(20, 290, 628, 18), "Requires System Access");
  versionString_ = label(*view, "", Rect(20, 340, 200, 18), "Version");
  // The button is made without an action; mainViewDidLoad gives it its target and action.
  moreButton_ = platform::PushButton::buttonWithTitle("More...", Rect(548, 334, 100, 28), nullptr);
  view->addSubview(moreButton_);
  return view;
}

// settings_ must be set before setCheckBoxStates, which dereferences it. The box actions are wired
// only after the boxes show the stored states.
void QuorvantPrefrences::mainViewDidLoad() {
  settings_ = Settings::sharedSettings();
  settings_->setDelegate(std::static_pointer_cast<QuorvantPrefrences>(shared_from_this()));
  settings_->log();
  setCheckBoxStates();

  // Every box targets this pane weakly; the action closure decides what the click does.
  auto wire = [this](const std::shared_ptr<CheckBox>& box, auto action) {
    box->setTarget(weak_from_this());
    box->setAction(action);
  };
  // Makes the action for a box that maps to a single setter. The box is held weakly as well, so
  // the closure keeps no strong reference to the control it is attached to.
  auto plain = [this](std::shared_ptr<CheckBox> box, Setter setter) {
    return [weak = std::weak_ptr<platform::PreferencePane>(shared_from_this()),
            box = std::weak_ptr<CheckBox>(box), setter](const auto&) {
      auto self = std::static_pointer_cast<QuorvantPrefrences>(weak.lock());
      if (auto control = box.lock(); self && control) self->toggled(control, setter);
    };
  };
  // Makes the action for a corner box. It runs only while the pane, the box and its partner all
  // still exist, and then hands all four pieces to cornerToggled.
  auto corner = [this](std::shared_ptr<CheckBox> box, Setter setter,
                       std::shared_ptr<CheckBox> other, Setter otherSetter) {
    return [weak = std::weak_ptr<platform::PreferencePane>(shared_from_this()),
            box = std::weak_ptr<CheckBox>(box), other = std::weak_ptr<CheckBox>(other), setter,
            otherSetter](const auto&) {
      auto self = std::static_pointer_cast<QuorvantPrefrences>(weak.lock());
      auto control = box.lock();
      auto partner = other.lock();
      if (self && control && partner) self->cornerToggled(control, setter, partner, otherSetter);
    };
  };
  wire(doubleTapCommandCheckBox_,
       plain(doubleTapCommandCheckBox_, &Settings::setApplicationActivatesOnCommandKeyDoubleTap));
  wire(optionTabCheckBox_,
       plain(optionTabCheckBox_, &Settings::setApplicationActivatesOnOptionTab));
  // Command-Tab has its own method because, after writing, it may ask for accessibility access.
  wire(commandTabCheckBox_, weakAction(&QuorvantPrefrences::commandTabCheckBoxToggled));
  // Each application corner is paired with the voice-control box of the same corner. Lines further
  // down pair them the other way round, so the exclusion works from whichever side is clicked.
  wire(topLeftCheckBox_,
       corner(topLeftCheckBox_, &Settings::setApplicationActivatesViaTopLeftCorner,
              topLeftVoiceControlCheckBox_, &Settings::setVoiceControlActivatesViaTopLeftCorner));
  wire(bottomLeftCheckBox_,
       corner(bottomLeftCheckBox_, &Settings::setApplicationActivatesViaBottomLeftCorner,
              bottomLeftVoiceControlCheckBox_,
              &Settings::setVoiceControlActivatesViaBottomLeftCorner));
  wire(topRightCheckBox_,
       corner(topRightCheckBox_, &Settings::setApplicationActivatesViaTopRightCorner,
              topRightVoiceControlCheckBox_, &Settings::setVoiceControlActivatesViaTopRightCorner));
  wire(bottomRightCheckBox_,
       corner(bottomRightCheckBox_, &Settings::setApplicationActivatesViaBottomRightCorner,
              bottomRightVoiceControlCheckBox_,
              &Settings::setVoiceControlActivatesViaBottomRightCorner));
  wire(controlOptionCommandCheckBox_,
       plain(controlOptionCommandCheckBox_,
             &Settings::setVoiceControlActivatesViaControlOptionCommand));
  wire(
      shiftControlOptionCheckBox_,
      plain(shiftControlOptionCheckBox_, &Settings::setVoiceControlActivatesViaShiftControlOption));
  wire(capslockCheckBox_, plain(capslockCheckBox_, &Settings::setVoiceControlActivatesViaCapslock));
  wire(topLeftVoiceControlCheckBox_,
       corner(topLeftVoiceControlCheckBox_, &Settings::setVoiceControlActivatesViaTopLeftCorner,
              topLeftCheckBox_, &Settings::setApplicationActivatesViaTopLeftCorner));
  wire(bottomLeftVoiceControlCheckBox_,
       corner(bottomLeftVoiceControlCheckBox_,
              &Settings::setVoiceControlActivatesViaBottomLeftCorner, bottomLeftCheckBox_,
              &Settings::setApplicationActivatesViaBottomLeftCorner));
  wire(topRightVoiceControlCheckBox_,
       corner(topRightVoiceControlCheckBox_, &Settings::setVoiceControlActivatesViaTopRightCorner,
              topRightCheckBox_, &Settings::setApplicationActivatesViaTopRightCorner));
  wire(bottomRightVoiceControlCheckBox_,
       corner(bottomRightVoiceControlCheckBox_,
              &Settings::setVoiceControlActivatesViaBottomRightCorner, bottomRightCheckBox_,
              &Settings::setApplicationActivatesViaBottomRightCorner));
  // The voice-control boxes are enabled only on Yosemite or later. On earlier systems they stay
  // disabled but still show the stored states set above.
  const bool voice = isYosemiteOrLater();
  for (const auto& box :
       {controlOptionCommandCheckBox_, shiftControlOptionCheckBox_, capslockCheckBox_,
        topLeftVoiceControlCheckBox_, bottomLeftVoiceControlCheckBox_,
        topRightVoiceControlCheckBox_, bottomRightVoiceControlCheckBox_})
    box->setEnabled(voice);

  moreButton_->setTarget(weak_from_this());
  moreButton_->setAction(weakAction(&QuorvantPrefrences::moreButtonPressed));
  versionString_->setStringValue(quorvantVersionString());
  // Cleared here; willSelect sets the footnote according to the access found then.
  requiresSystemAccessString_->setStringValue("");
  platform::logFormat("[self quorvantVersionString]: %@", quorvantVersionString());
}

// Reads settings_ as it is held in memory and does not reload it. willSelect calls load first, and
// mainViewDidLoad relies on the freshly taken shared settings.
void QuorvantPrefrences::setCheckBoxStates() {
  const Settings& s = *settings_;
  doubleTapCommandCheckBox_->setState(stateOf(s.applicationActivatesOnCommandKeyDoubleTap()));
  optionTabCheckBox_->setState(stateOf(s.applicationActivatesOnOptionTab()));
  commandTabCheckBox_->setState(stateOf(s.applicationActivatesOnCommandTab()));
  topLeftCheckBox_->setState(stateOf(s.applicationActivatesViaTopLeftCorner()));
  bottomLeftCheckBox_->setState(stateOf(s.applicationActivatesViaBottomLeftCorner()));
  topRightCheckBox_->setState(stateOf(s.applicationActivatesViaTopRightCorner()));
  bottomRightCheckBox_->setState(stateOf(s.applicationActivatesViaBottomRightCorner()));
  topLeftVoiceControlCheckBox_->setState(stateOf(s.voiceControlActivatesViaTopLeftCorner()));
  topRightVoiceControlCheckBox_->setState(stateOf(s.voiceControlActivatesViaTopRightCorner()));
  bottomLeftVoiceControlCheckBox_->setState(stateOf(s.voiceControlActivatesViaBottomLeftCorner()));
  bottomRightVoiceControlCheckBox_->setState(
      stateOf(s.voiceControlActivatesViaBottomRightCorner()));
  controlOptionCommandCheckBox_->setState(
      stateOf(s.voiceControlActivatesViaControlOptionCommand()));
  shiftControlOptionCheckBox_->setState(stateOf(s.voiceControlActivatesViaShiftControlOption()));
  capslockCheckBox_->setState(stateOf(s.voiceControlActivatesViaCapslock()));
}

// Resetting the warning flag lets each selection warn once. Any running timer is handed back
// before a new one is made, so two monitors are never held at once. The title and footnote show
// the access found at this moment.
void QuorvantPrefrences::willSelect() {
  accessibilityWarningGiven_ = false;
  settings_->load();
  setCheckBoxStates();
  if (accessibilityMonitor_) accessibilityMonitor_ = accessibilityMonitor_->done();
  std::weak_ptr<platform::PreferencePane> weak = shared_from_this();
  accessibilityMonitor_ =
      Timer::timerWithName("AccessibilityMonitor", 1.0, [weak](const std::any&) {
        if (auto self = std::static_pointer_cast<QuorvantPrefrences>(weak.lock()))
          self->monitorAccessibility();
      });
  if (hasAccessibilityAccess()) {
    commandTabCheckBox_->setTitle(kCommandTabTitle);
    requiresSystemAccessString_->setStringValue("");
  } else {
    // The footnote names the older assistive-devices switch on Mountain Lion or earlier, and
    // System Access on later systems.
    requiresSystemAccessString_->setStringValue(
        isMountainLionOrEarlier()
            ? "* Command-Tab Activation Requires Access to Assistive Devices"
            : "* Command-Tab Activation Requires that You grant Quorvant System Access");
    commandTabCheckBox_->setTitle(kCommandTabTitleWithoutAccess);
  }
}

void QuorvantPrefrences::willUnselect() {
  if (accessibilityMonitor_) accessibilityMonitor_ = accessibilityMonitor_->done();
}

// On Mountain Lion or earlier the system API is asked directly. Later systems read the information
// pasteboard, where an empty answer counts as no access.
bool QuorvantPrefrences::hasAccessibilityAccess() {
  if (isMountainLionOrEarlier()) return platform::AXAPIEnabled();
  return accessibilityAccessFromInformationPasteboard().value_or(false);
}

// Returns at once when access exists or a warning was already given this selection, so the timer
// opens at most one alert per willSelect.
void QuorvantPrefrences::monitorAccessibility() {
  if (hasAccessibilityAccess() || accessibilityWarningGiven_) return;
  // Set before the alert runs, so no later tick opens a second one.
  accessibilityWarningGiven_ = true;
  const std::string text =
      isMountainLionOrEarlier()
          ? "Some of Quorvant's features require that you enable access for assistive devices in "
            "the "
            "Accessibility Preferences.  Would you like to enable this access at this time?"
          : "Some of Quorvant's features require that you grant Quorvant access in the System "
            "Settings.  Would you like to grant access at this time?";
  auto alert = platform::Alert::alertWithMessageText("Get the Most out of Quorvant", "Yes",
                                                     "Not Now", "", platform::format("%@", text));
  // keep holds a strong reference through the modal run, so the pane outlives the alert and can
  // still open the preferences afterwards.
  auto keep = shared_from_this();
  if (alert->runModal() == platform::kAlertDefaultReturn) openAccessibilityPreferencesPane();
}

// The box state is written first and then read back from settings_. Only turning the option on
// without access opens the alert; turning it off never does.
void QuorvantPrefrences::commandTabCheckBoxToggled() {
  write(&Settings::setApplicationActivatesOnCommandTab, commandTabCheckBox_->isOn());
  if (hasAccessibilityAccess() || !settings_->applicationActivatesOnCommandTab()) return;
  const std::string text =
      isMountainLionOrEarlier()
          ? "Command-Tab activation of Quorvant requires that you enable access to assistive "
            "devices in "
            "the Accessibility Preferences.\r\rWould you like to enable this access now?"
          : "Command-Tab activation of Quorvant requires that you grant Quorvant access in the "
            "System "
            "Settings.\r\rWould you like to grant access now?";
  auto alert = platform::Alert::alertWithMessageText("Command-Tab Activation", "OK", "Not Now", "",
                                                     platform::format("%@", text));
  auto keep = shared_from_this();
  if (alert->runModal() == platform::kAlertDefaultReturn) openAccessibilityPreferencesPane();
}

// Reloading before each setter means a value another process saved is not overwritten with the
// older copy held here.
void QuorvantPrefrences::write(Setter setter, bool value) {
  settings_->load();
  ((*settings_).*setter)(value);
}

void QuorvantPrefrences::toggled(const std::shared_ptr<CheckBox>& box, Setter setter) {
  write(setter, box->isOn());
}

// Turning a box off writes only that box. Turning it on also clears the partner on screen and in
// the settings. For example, checking the application's Top Left box while the voice-control Top
// Left box is on unchecks the voice box and writes false to its setting.
void QuorvantPrefrences::cornerToggled(const std::shared_ptr<CheckBox>& box, Setter setter,
                                       const std::shared_ptr<CheckBox>& other, Setter otherSetter) {
  write(setter, box->isOn());
  if (!box->isOn()) return;
  other->setState(platform::kCellStateOff);
  write(otherSetter, false);
}

// On Mountain Lion or earlier the script opens the universal-access pane. Later systems get the
// security pane with its Privacy anchor revealed. The help alert is then queued through
// executeBlockOnMainThread with 1.0, holding the pane weakly.
void QuorvantPrefrences::openAccessibilityPreferencesPane() {
  std::vector<std::string> lines = {"tell application \"System Preferences\"", "activate"};
  if (isMountainLionOrEarlier()) {
    lines.push_back("set the current pane to pane id \"com.apple.preference.universalaccess\"");
  } else {
    lines.push_back("set the securityPane to pane id \"com.apple.preference.security\"");
    lines.push_back("tell securityPane to reveal anchor \"Privacy\"");
  }
  lines.push_back("end tell");
  platform::AppleScriptRunner script(joinedWithReturns(lines));
  (void)script.execute();  // a failure is left to the help that follows
  std::weak_ptr<platform::PreferencePane> weak = shared_from_this();
  executeBlockOnMainThread(
      [weak] {
        if (auto self = std::static_pointer_cast<QuorvantPrefrences>(weak.lock()))
          self->showEnableAssistiveDevicesHelp();
      },
      1.0);
}

// The screenshot is chosen by system version from the pane's own bundle. If the bundle is not
// found, the image stays null and an image view is still built around it.
void QuorvantPrefrences::showEnableAssistiveDevicesHelp() {
  const bool old = isMountainLionOrEarlier();
  std::shared_ptr<platform::Image> image;
  if (auto bundle = platform::Bundle::bundleWithIdentifier(kQuorvantPrefrencesBundleIdentifier))
    image = bundle->imageForResource(
        old ? "AssistiveDevicesMountainLion" : "AssistiveDevicesMavericks", "png");
  auto imageView = std::make_shared<platform::ImageView>(image);
  std::string text;
  if (old) {
    text =
        "Please check \"Enable access for assistive devices\" in the Accessibility settings (which "
        "has "
        "been opened for you in the window beneath this window).\r\rExample:";
  } else {
    text =
        "Please grant acccess to \"Quorvant.app\" in the Security & Privacy settings (which has "
        "been "
        "opened for you in the window beneath this window).\r\r"
        "1.  Click the \"Privacy\" Tab.\r"
        "2.  Click \"Accessibility\".\r"
        "3.  If it is locked, click the lock in the lower left, then enter your credentials.\r"
        "4.  Check the box next to \"Quorvant.app\"\r\r"
        "Example:";
  }
  auto alert = platform::Alert::make();
  alert->setMessageText("Enable Access");
  alert->setInformativeText(platform::format("%@", text));
  alert->addButtonWithTitle("OK");
  alert->setAccessoryView(imageView);
  auto keep = shared_from_this();
  alert->runModal();
}

// Returns an empty string when the bundle is not found or its short version entry is missing or
// not a string.
std::string QuorvantPrefrences::quorvantVersionString() const {
  auto bundle = platform::Bundle::bundleWithIdentifier(kQuorvantPrefrencesBundleIdentifier);
  if (!bundle) return {};
  auto value = bundle->objectForInfoDictionaryKey("CFBundleShortVersionString");
  if (!value || !value->string()) return {};
  return *value->string();
}

// Passes straight through to systemVersion. Callers in this file pass null for revision.
void QuorvantPrefrences::systemVersionMajor(std::uint16_t* major, std::uint16_t* minor,
                                            std::uint16_t* revision) {
  systemVersion(major, minor, revision);
}

// major and minor start at zero, so they hold a defined value before systemVersion fills them.
bool QuorvantPrefrences::isMountainLionOrEarlier() {
  std::uint16_t major = 0, minor = 0;
  systemVersionMajor(&major, &minor, nullptr);
  return isMountainLionOrEarlierVersion(major, minor);
}

bool QuorvantPrefrences::isYosemiteOrLater() {
  std::uint16_t major = 0, minor = 0;
  systemVersionMajor(&major, &minor, nullptr);
  return isYosemiteOrLaterVersion(major, minor);
}

// Saves settings_ to the file, then posts kSettingsChangedNotification with the pane's object
// name. The result of the post is ignored.
void QuorvantPrefrences::settingsChanged() {
  settings_->save();
  (void)platform::DistributedNotificationCenter::defaultCenter().post(
      kSettingsChangedNotification, kQuorvantPreferencesNotificationObject);
}
