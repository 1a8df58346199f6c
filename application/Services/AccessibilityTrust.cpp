/*
 * Answers whether the process is trusted for accessibility, and publishes each change of that
 * answer on the information pasteboard. It also sends the user to the System Preferences pane
 * where trust is granted. Opening the settings runs a script chosen by system version after a
 * short main-thread delay. For a nonzero option it then shows a modal alert, whose text and drawn
 * example picture depend on that version and option. Other helpers open the program's own
 * preference pane, or any pane named by its bundle's identifier.
 */
#include "Services/AccessibilityTrust.h"

#include "Services/Prompts.h"
#include "Services/SystemServices.h"
#include "common/AppleScript/AppleScript.h"
#include "maker-common/Threads.h"
#include "maker-common/WeakBind.h"
#include "platform/Accessibility.h"
#include "platform/Alert.h"
#include "platform/AppleScriptRunner.h"
#include "platform/Bundle.h"
#include "platform/GraphicsContext.h"
#include "platform/ImageView.h"
#include "platform/KeyedArchive.h"
#include "platform/Log.h"
#include "platform/Pasteboard.h"
#include "platform/Paths.h"
#include "platform/View.h"
#include "platform/Workspace.h"

namespace {

// Seconds to wait on the main thread before opening the accessibility settings, and before
// switching to a pane by path.
constexpr double kOpenSettingsDelay = 0.25;
constexpr double kOpenPreferencePaneDelay = 0.5;

// Names under which the help pictures are looked up in the main bundle; registerHelpImages draws
// them only when the bundle has nothing by these names.
const std::string kMountainLionHelpImage = "AssistiveDevicesMountainLion";
const std::string kMavericksHelpImage = "AssistiveDevicesMavericks";

// Alert texts break lines with \r; the re-grant text adds un-checking the box before re-checking
// it.
const std::string kMountainLionHelpText =
    "Please check \"Enable access for assistive devices\" in the Accessibility settings (which has "
    "been opened for you in the window beneath this window).\r\rExample:";
const std::string kGrantHelpText =
    "Please grant acccess to \"Quorvant.app\" in the Security & Privacy settings (which has been "
    "opened for you in the window beneath this window).\r\r1.  Click the \"Privacy\" Tab.\r2.  "
    "Click \"Accessibility\".\r3.  If it is locked, click the lock in the lower left, then enter "
    "your credentials.\r4.  Check the box next to \"Quorvant.app\"\r\rExample:";
const std::string kRegrantHelpText =
    "Please re-grant acccess to \"Quorvant.app\" in the Security & Privacy settings (which has "
    "been opened for you in the window beneath this window).\r\r1.  Click the \"Privacy\" Tab.\r2. "
    " Click \"Accessibility\".\r3.  If it is locked, click the lock in the lower left, then enter "
    "your credentials.\r4.  UN-check the box next to \"Quorvant.app\"\r5.  RE-check the box next "
    "to \"Quorvant.app\"\r\rExample:";

// The first script switches to the universal access pane; the second opens the security pane and
// reveals its Privacy anchor.
const std::string kUniversalAccessScript =
    "tell application \"System Preferences\"\ractivate\rset the current pane to pane id "
    "\"com.apple.preference.universalaccess\"\rend tell";
const std::string kSecurityScript =
    "tell application \"System Preferences\"\ractivate\rset the securityPane to pane id "
    "\"com.apple.preference.security\"\rtell securityPane to reveal anchor \"Privacy\"\rend tell";

// The same pane in the system-wide and the per-user folder; the tilde is expanded only when it is
// opened.
const std::string kSystemPreferencePane = "/Library/PreferencePanes/QuorvantPrefrences.prefPane";
const std::string kUserPreferencePane = "~/Library/PreferencePanes/QuorvantPrefrences.prefPane";

// The pictures of the settings to change: a settings window with the list
// the user ticks, the application's entry checked.
void drawSettingsPicture(platform::GraphicsContext& gc, platform::Size s, bool privacyList) {
  using platform::Color;
  using platform::Rect;
  // A light background, then a title bar 24 high across the top.
  gc.setColor(Color{0.93, 0.93, 0.94, 1});
  gc.fillRect(Rect(0, 0, s.width, s.height));
  gc.setColor(Color{0.82, 0.82, 0.84, 1});
  gc.fillRect(Rect(0, 0, s.width, 24));
  // Three filled circles of radius 5 on the title bar's middle line (y = 12), with centres 18
  // apart: x = 14, 32 and 50.
  const Color lights[] = {{0.99, 0.37, 0.34, 1}, {1.0, 0.74, 0.18, 1}, {0.16, 0.79, 0.25, 1}};
  for (int i = 0; i < 3; ++i) {
    gc.setColor(lights[i]);
    gc.beginPath();
    gc.arc({14.0 + i * 18, 12}, 5, 0, 6.2832);
    gc.fillPath();
  }
  platform::Font font = platform::Font::systemFontOfSize(12);
  platform::Font bold = platform::Font::boldSystemFontOfSize(12);
  gc.drawText(privacyList ? "Security & Privacy" : "Accessibility", Rect(0, 5, s.width, 16), bold,
              Color::black(), platform::kTextAlignmentCenter);
  const char* entries[] = {privacyList ? "Quorvant.app" : "Enable access for assistive devices",
                           privacyList ? "Terminal.app" : "Show Accessibility status in menu bar"};
  for (int i = 0; i < 2; ++i) {
    // Two rows, at y = 48 and 76; only the first gets a tick in its box and a bold label, marking
    // the entry to check.
    double y = 48 + i * 28;
    gc.setColor(Color::white());
    gc.fillRect(Rect(20, y, 14, 14));
    gc.setColor(Color{0.45, 0.45, 0.48, 1});
    gc.setLineWidth(1);
    gc.strokeRect(Rect(20, y, 14, 14));
    if (i == 0) {
      gc.setColor(Color{0.15, 0.45, 0.95, 1});
      gc.setLineWidth(2);
      gc.beginPath();
      gc.moveTo({23, y + 7});
      gc.lineTo({26, y + 11});
      gc.lineTo({32, y + 3});
      gc.strokePath();
    }
    gc.drawText(entries[i], Rect(42, y, s.width - 60, 16), i == 0 ? bold : font, Color::black());
  }
}

void registerHelpImages() {
  // dispatchOnce makes the registration run once per process, however often help is shown.
  static platform::OnceFlag once;
  platform::dispatchOnce(once, [] {
    if (!platform::Bundle::hasImageNamed(kMountainLionHelpImage))
      platform::Bundle::registerImageNamed(kMountainLionHelpImage, platform::Size{380, 110},
                                           [](platform::GraphicsContext& gc, platform::Size s) {
                                             drawSettingsPicture(gc, s, false);
                                           });
    if (!platform::Bundle::hasImageNamed(kMavericksHelpImage))
      platform::Bundle::registerImageNamed(kMavericksHelpImage, platform::Size{380, 110},
                                           [](platform::GraphicsContext& gc, platform::Size s) {
                                             drawSettingsPicture(gc, s, true);
                                           });
  });
}

void runScript(const std::string& source) {
  // The script's outcome is discarded, so a pane that fails to open is not reported.
  platform::AppleScriptRunner script(source);
  (void)script.execute();
}

}  // namespace

bool AccessibilityTrust::hasAccessibilityAccess() {
  // Before 10.9 the system's switch was "access for assistive devices" for
  // every application; the simulated desktop keeps one trust setting for both.
  bool trusted = platform::isProcessTrusted();
  // publishedState_ starts at -1, so the first call always writes; later calls write only when
  // trust flips between 0 and 1.
  int answer = trusted ? 1 : 0;
  if (answer != publishedState_) {
    publishedState_ = answer;
    auto board = platform::Pasteboard::withName(QuorvantInformationPasteboardName);
    auto data = platform::archivedDataWithRootObject(platform::PlistValue(platform::PlistDictionary{
        {QuorvantInformationHasAccessibilityAccessKey, platform::PlistValue(trusted)}}));
    // The pasteboard is cleared before the one-key archived dictionary is set; nothing is written
    // when either the board or the archive is missing.
    if (board && data) {
      (*board)->clearContents();
      (*board)->setData(*data, QuorvantInformationType);
    }
  }
  return trusted;
}

std::optional<bool> AccessibilityTrust::accessibilityAccessFromInformationPasteboard() {
  // The global qualifier reaches the free function of the same name rather than this member.
  return ::accessibilityAccessFromInformationPasteboard();
}

void AccessibilityTrust::openAccessibilitySettingsWithOption(int option) {
  // The work is deferred by kOpenSettingsDelay through weakBind, which carries the option along.
  executeBlockOnMainThread(
      weakBind(this, &AccessibilityTrust::openAccessibilitySettingsNow, option),
      kOpenSettingsDelay);
}

void AccessibilityTrust::openAccessibilitySettingsNow(int option) {
  // Older systems get the universal access pane and newer ones the security pane; help follows
  // only for a nonzero option.
  runScript(system_->isMountainLionOrEarlier() ? kUniversalAccessScript : kSecurityScript);
  if (option != 0) showEnableAssistiveDevicesHelpWithOption(option);
}

void AccessibilityTrust::showEnableAssistiveDevicesHelpWithOption(int option) {
  // The prompts service is told that a user interaction begins before the alert and ends after it.
  prompts_->beginUserInteraction();
  registerHelpImages();
  std::string imageName = kMavericksHelpImage;
  // Option 2 gives the re-grant text and any other option the grant text; on older systems one
  // text and one picture replace both, whatever the option.
  std::string text = option == 2 ? kRegrantHelpText : kGrantHelpText;
  if (system_->isMountainLionOrEarlier()) {
    imageName = kMountainLionHelpImage;
    text = kMountainLionHelpText;
  }
  auto alert = platform::Alert::make();
  alert->setMessageText("Enable Access");
  alert->setInformativeText(platform::format("%@", text));
  alert->addButtonWithTitle("OK");
  // The picture is attached only when the bundle returns an image; otherwise the alert shows text
  // alone.
  if (auto image = platform::Bundle::main().imageNamed(imageName))
    alert->setAccessoryView(std::make_shared<platform::ImageView>(image));
  alert->runModal();
  prompts_->endUserInteraction();
}

void AccessibilityTrust::openQuorvantSettingsAfterDelay(double seconds) {
  auto open = [] {
    // Whichever copy is installed opens; the other request simply fails.
    auto& workspace = platform::Workspace::shared();
    workspace.openFile(kSystemPreferencePane);
    workspace.openFile(platform::expandTilde(kUserPreferencePane));
  };
  // Zero seconds opens at once on the calling thread; any other value defers the work to the main
  // thread.
  if (seconds == 0)
    open();
  else
    executeBlockOnMainThread(open, seconds);
}

void AccessibilityTrust::openPreferencePaneAtPath(const std::string& path) {
  executeBlockOnMainThread(
      [path] {
        // A path without a loadable bundle, or a bundle with an empty identifier, opens nothing.
        auto bundle = platform::Bundle::bundleWithPath(path);
        if (!bundle) return;
        std::string identifier = bundle->bundleIdentifier();
        if (identifier.empty()) return;
        // The identifier is escaped before it goes into the script's string literal.
        runScript(platform::format(
            "tell application \"System Preferences\"\rset current pane to pane id \"%@\"\r"
            "activate\rend tell",
            AppleScript::escapedString(identifier)));
      },
      kOpenPreferencePaneDelay);
}
