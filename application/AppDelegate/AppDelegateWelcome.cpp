// The user-facing side of start-up: the one-time start-up of the first
// launch, the introduction tips, the once-per-version welcome with its
// request to grant access again, and the alerts about accessibility trust
// gained or lost while the application runs.
#include "AppDelegate/AppDelegate.h"
#include "HostView/HostView.h"
#include "Quorvant/Quorvant.h"
#include "common/Settings.h"
#include "platform/Alert.h"
#include "platform/Bundle.h"
#include "platform/ImageView.h"
#include "platform/GraphicsContext.h"
#include "platform/Log.h"
#include "platform/LoginItems.h"
#include "platform/RunLoop.h"
#include "platform/UserDefaults.h"
#include "platform/View.h"
#include "platform/Workspace.h"

namespace {

// This value is written by markCurrentVersionAsHavingBeenWelcomed, but the check only asks whether
// any entry exists under the version string, not what the entry holds.
const std::string kWelcomedMark = "Welcomed";
const std::string kQuickStartGuideAddress = "https://www.velmora.com/quorvant/quickstart/";
const std::string kReleaseHistoryAddress = "https://www.velmora.com/quorvant/releases/";

// performOneTimeStartUp picks one of these two texts by whether accessibility access is already
// held at first launch.
const std::string kInstalledWithAccessText =
    "Welcome to Quorvant!\r\rYou will now be able to Invoke Quorvant by pressing Command-Tab or "
    "Option-Tab.\r\rYou can further configure Quorvant and learn more about it in the Quorvant "
    "Preferences...";
const std::string kInstalledWithoutAccessText =
    "Welcome to Quorvant!\r\rYou will now be able to invoke Quorvant by pressing Option-Command.  "
    "To invoke Quorvant by pressing Command-Tab, however, you need to grant Quorvant certain "
    "access in the System Preferences.\r\rGranting this access also unlocks additional Quorvant "
    "features and is highly recommended.";
const std::string kIntroductionText =
    "Quorvant comes with a default configuration of Tab Rows.  However, you can customize this "
    "configuration by re-ordering existing Tab Rows, deleting any Tab Rows you don't want, or "
    "creating new ones.  As well, you can choose the type of contents that any new or existing "
    "Tab Row will display.\r\rTo do so, mouse over any Tab Row and its controls will appear.  Use "
    "these controls as shown below.\r\rWe also suggest you view the Quorvant QuickStart Guide to "
    "learn more.";
// A format string: its %@ takes the current version string, and welcomeUserIfNewVersion appends
// the release history address and a full stop.
const std::string kUpgradeText =
    "Thank you for upgrading Quorvant to version %@.\r\rThis version contains several fixes and "
    "enhancements that make Quorvant better than ever.\r\rTo learn more visit:\r\r";
const std::string kRegrantText =
    "\rIf you previously granted System access to Quorvant to enable all of its functionality, you "
    "may need to do so again."
    "\r\rEven though you have properly upgraded Quorvant, sometimes the Mac Operating System does "
    "not recognize the new version of Quorvant as the \"same\" application as the previously "
    "installed version."
    "\r\rTo be certain that Quorvant operates properly, we recommend that you re-grant this System "
    "access now.  This will guarnatee Quorvant is fully functional."
    "\r\rThe Security & Privacy Preference Pane will be opened with further instructions."
    "\r\rIMPORTANT: Note that you will need to UN-check Quorvant.app and then RE-check it to "
    "properly re-grant it System access.";
// isMountainLionOrEarlier picks between each pair of trust texts, the MountainLion variant or the
// plain one.
const std::string kFullyFunctionalMountainLionText =
    "Thank you for enabling access to assistive devices.  As a result, all of Quorvant's features "
    "are now functional.";
const std::string kFullyFunctionalText =
    "Thank you for granting access to Quorvant.  As a result, all of Quorvant's features are now "
    "functional.";
const std::string kLossMountainLionText =
    "Some of Quorvant's functionality relies on access to assistive devices.  By disabling this "
    "access, these features of Quorvant have become inactive.\r\rRe-enable access to assistive "
    "devices to regain full Quorvant functionality.";
const std::string kLossText =
    "Some of Quorvant's functionality requires that you grant it certain access in the System "
    "Preferences.  By revoking this access, these features of Quorvant have become "
    "inactive.\r\rRe-grant this access to regain full Quorvant functionality.";

// Seconds to wait before the settings open after the first-launch alert is answered with its
// alternate button.
constexpr double kOpenPreferencesDelay = 0.5;

// The standard alert: the informative text is always the argument of "%@".
std::shared_ptr<platform::Alert> standardAlert(const std::string& title,
                                               const std::string& defaultButton,
                                               const std::string& alternateButton,
                                               const std::string& text) {
  // Because the text goes in as the argument of "%@" rather than as the format itself, a percent
  // sign in it is not read as a directive.
  return platform::Alert::alertWithMessageText(title, defaultButton, alternateButton, "",
                                               platform::format("%@", text));
}

// Shows one image at its own size.

std::string mainBundlePath() {
  return platform::Bundle::main().bundlePath();
}

}  // namespace

// ---------------------------------------------------------------- login item

void AppDelegate::addQuorvantAsLoginItem() {
  // Does nothing when the session login-item list cannot be had; a failed insert is logged and not
  // retried.
  auto list = platform::LoginItemsList::sessionLoginItems();
  if (!list) return;
  if (auto added = list->insertItemAtEnd(mainBundlePath()); !added)
    platform::logFormat("Cannot add the login item: %@", added.error().description);
}

void AppDelegate::removeQuorvantFromLoginItems() {
  auto list = platform::LoginItemsList::sessionLoginItems();
  if (!list) return;
  // Every entry that resolves to this bundle path is removed, so duplicates are removed too.
  std::string bundlePath = mainBundlePath();
  // A snapshot: removing entries does not disturb the walk.
  auto snapshot = list->snapshot();
  for (const auto& item : snapshot) {
    auto path = item.path();  // an entry that cannot be resolved is kept
    if (path && *path == bundlePath) (void)list->removeItem(item);
  }
}

// ---------------------------------------------------------------- first launch

void AppDelegate::performOneTimeStartUp() {
  auto settings = quorvant->settings();
  // The flag is set and saved before any alert is shown, so a launch that ends during the alerts
  // still does not repeat this start-up.
  if (!settings || settings->applicationHasPerformedOneTimeStartUp()) return;
  settings->setApplicationHasPerformedOneTimeStartUp(true);
  settings->save();

  // Removing before adding means start-up does not leave a second entry for this bundle next to an
  // earlier one.
  removeQuorvantFromLoginItems();
  addQuorvantAsLoginItem();

  // Access picks both the alternate button's label and the text; whichever label is shown,
  // answering with the alternate button opens the settings after the short delay.
  bool access = quorvant->hasAccessibilityAccess();
  auto alert = standardAlert("Quorvant Installed", "OK",
                             access ? "Open Quorvant Preferences" : "Grant Quorvant Access",
                             access ? kInstalledWithAccessText : kInstalledWithoutAccessText);
  alert->setAccessoryView(std::make_shared<platform::View>(platform::Rect(0, 0, 380, 20)));
  beginUserInteraction();
  long answer = alert->runModal();
  endUserInteraction();
  if (answer == platform::kAlertAlternateReturn)
    quorvant->openQuorvantSettingsAfterDelay(kOpenPreferencesDelay);

  // Marking the version here keeps welcomeUserIfNewVersion from greeting a fresh install as an
  // upgrade, and showUserTips_ arms the introduction for the next showUserTips call.
  markCurrentVersionAsHavingBeenWelcomed();
  showUserTips_ = true;
}

void AppDelegate::showUserTips() {
  // The flag is cleared before the alert runs, so the introduction shows at most once per arming,
  // even if this is called again while it is up.
  if (!showUserTips_) return;
  showUserTips_ = false;
  auto alert =
      standardAlert("Quorvant Introduction", "OK", "Show QuickStart Guide", kIntroductionText);
  // Without the image the alert gets no accessory; with it, the accessory is 80 wider than the
  // image and as tall, so a 400 by 300 image gets a 480 by 300 view.
  if (auto image = quorvant->imageNamed("Quintro")) {
    platform::Size size = image->size();
    auto accessory =
        std::make_shared<platform::View>(platform::Rect(0, 0, size.width + 80, size.height));
    accessory->addSubview(std::make_shared<platform::ImageView>(image));
    alert->setAccessoryView(accessory);
  }
  beginUserInteraction();
  long answer = alert->runModal();
  endUserInteraction();
  // The panel is dismissed before the guide is opened through the workspace.
  if (answer == platform::kAlertAlternateReturn) {
    quorvant->dismissQuorvant();
    platform::Workspace::shared().openURL(kQuickStartGuideAddress);
  }
}

// ---------------------------------------------------------------- new versions

bool AppDelegate::isCurrentVersionMarkedAsHavingBeenWelcomed() const {
  std::string version = quorvant->versionString();
  // True when the defaults hold any object under the current version string, so each new version
  // string starts out unwelcomed.
  return platform::UserDefaults::standard().objectForKey(version).has_value();
}

void AppDelegate::markCurrentVersionAsHavingBeenWelcomed() {
  std::string version = quorvant->versionString();
  // Writes the welcome mark for the current version, which the check above reads so that later
  // launches of this version skip the upgrade welcome.
  platform::UserDefaults::standard().setString(kWelcomedMark, version);
}

void AppDelegate::welcomeUserIfNewVersion() {
  // An already marked version, including one marked at first launch, gets neither the upgrade
  // alert nor the regrant request.
  if (isCurrentVersionMarkedAsHavingBeenWelcomed()) return;
  std::string text =
      platform::format(kUpgradeText, quorvant->versionString()) + kReleaseHistoryAddress + ".";
  auto alert = standardAlert("Quorvant Upgrade", "OK", "", text);
  beginUserInteraction();
  // The answer is not read, since the alert offers only OK.
  alert->runModal();
  endUserInteraction();
  // The mark is written only after the alert closes, and the regrant request then follows within
  // the same call.
  markCurrentVersionAsHavingBeenWelcomed();
  showAccessibilityPermissionRegrantDialog();
}

void AppDelegate::showAccessibilityPermissionRegrantDialog() {
  // Earlier systems get no regrant request at all.
  if (!quorvant->isMavericksOrLater()) return;
  auto alert = standardAlert("IMPORTANT: Quorvant System Access", "Grant Quorvant Access",
                             "Not Now", kRegrantText);
  alert->setAccessoryView(std::make_shared<platform::View>(platform::Rect(0, 0, 460, 20)));
  beginUserInteraction();
  long answer = alert->runModal();
  endUserInteraction();
  // Here the grant button is the default one, so the default return, not the alternate, opens the
  // accessibility settings.
  if (answer == platform::kAlertDefaultReturn) quorvant->openAccessibilitySettingsWithOption(2);
}

// ---------------------------------------------------------------- trust changes

void AppDelegate::displayFullyFunctionalAlert() {
  // The member doubles as a guard: while this alert is up, another request returns at once instead
  // of stacking a second modal alert.
  if (fullyFunctionalAlert_) return;
  auto alert = standardAlert("Quorvant Fully Functional", "OK", "",
                             quorvant->isMountainLionOrEarlier() ? kFullyFunctionalMountainLionText
                                                                 : kFullyFunctionalText);
  beginUserInteraction();
  fullyFunctionalAlert_ = alert;
  alert->runModal();  // the utility timer may abort it; what follows runs all the same
  fullyFunctionalAlert_.reset();
  endUserInteraction();
  // The settings open and the relaunch happens however the modal run ended, whether it was
  // answered or aborted.
  quorvant->openQuorvantSettingsAfterDelay(0);
  // A newly trusted process is best started afresh.
  if (quorvant->isMavericksOrLater()) relaunchQuorvant();
}

void AppDelegate::displayLossInFunctionalityAlert() {
  // This uses the same guard as the fully functional alert, but nothing follows once this alert
  // closes.
  if (lossInFunctionalityAlert_) return;
  auto alert =
      standardAlert("Quorvant Loss in Functionality", "OK", "",
                    quorvant->isMountainLionOrEarlier() ? kLossMountainLionText : kLossText);
  beginUserInteraction();
  lossInFunctionalityAlert_ = alert;
  alert->runModal();
  lossInFunctionalityAlert_.reset();
  endUserInteraction();
}

void AppDelegate::scheduleAccessibilityAlert(void (AppDelegate::*alert)(),
                                             const std::string& name) {
  // Queues the given alert method on the main run loop with zero delay, so the alert opens on a
  // later pass of the loop rather than inside the caller.
  platform::RunLoop::main().performAfterDelay(performToken_, name, weakBind(this, alert), 0);
}
