/*
 * Turns a screen shot item's configuration into a capture. invoke dismisses the window, and after
 * a delay invokeWithMethod builds a screencapture shell command wrapped in AppleScript. It puts
 * that command on a named pasteboard, launches a helper app to run it, then starts a timer that
 * watches for the output file. Delayed methods reschedule themselves as their immediate form, and
 * the ask-me method shows a chooser whose pick comes back into invokeWithMethod. The shared
 * configuration feeds the icon, saved state, viewer lookup and each capture. Deferred blocks hold
 * weak references, so a removed item does nothing; only invoke's block keeps the item alive.
 */
#include "Item/Custom/ScreenShotItem.h"

#include <random>

#include "Item/ItemView.h"
#include "Quorvant/Quorvant.h"
#include "DragAndDrop/DragAndDrop.h"
#include "common/AppleScript/AppleScript.h"
#include "common/Clipboard/Cubby.h"
#include "common/DictionaryAdditions.h"
#include "common/Settings.h"
#include "common/Timer.h"
#include "maker-common/Threads.h"
#include "platform/Accessibility.h"
#include "platform/Animation.h"
#include "platform/Bundle.h"
#include "platform/Log.h"
#include "platform/Pasteboard.h"
#include "platform/View.h"
#include "platform/Workspace.h"

namespace {

constexpr double kFadeOutDelay = 0.2;
constexpr double kFadeInDelay = 0.7;
const std::string kEasterEggImageName = "ScreenShotEasterEgg";

// Function-local statics are built on first use, so a runner or random source can be set before
// any item exists.
ScreenShotItem::DialogRunner& dialogRunner() {
  static ScreenShotItem::DialogRunner runner;
  return runner;
}

std::uint32_t systemRandom() {
  static std::mt19937 generator{std::random_device{}()};
  return generator();
}

ScreenShotItem::RandomSource& randomSource() {
  // Tests can swap this source to force or suppress the alternate first icon.
  static ScreenShotItem::RandomSource source = systemRandom;
  return source;
}

std::int32_t codeFor(const platform::PlistDictionary& state, const std::string& key) {
  const platform::PlistValue* value = platform::find(state, key);
  // A missing or non-integer value reads as 0, which gives the Screen method, no destination bits
  // and jpg.
  if (!value || !value->integer()) return 0;
  const auto number = *value->integer();
  // Codes are written unsigned; beyond 32 bits one is as unknown as any other.
  if (number < INT32_MIN || number > static_cast<std::int64_t>(UINT32_MAX)) return -1;
  // Reinterprets through 32 unsigned bits: 4294967295 reads back as -1, and 32 stays 32.
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(number));
}

std::string shellQuoted(const std::string& text) {
  // Wraps the text in single quotes and turns each quote into '\'' , so a'b becomes 'a'\''b'.
  std::string out = "'";
  for (char c : text) {
    if (c == '\'')
      out += "'\\''";
    else
      out += c;
  }
  return out + "'";
}

struct ChooserEntry {
  const char* imageName;
  const char* name;
  std::int64_t tag;
};

// Order here is the order the chooser shows; each tag is the method code that invokeWithMethod
// receives.
constexpr ChooserEntry kChooserEntries[] = {
    {"Selection", "Selection", kScreenShotMethodSelection},
    {"SelectionDelayed", "Selection After Delay", kScreenShotMethodSelectionDelayed},
    {"SelectedWindow", "Selected Window", kScreenShotMethodSelectedWindow},
    {"SelectedWindowDelayed", "Selected Window After Delay",
     kScreenShotMethodSelectedWindowDelayed},
    {"FrontWindow", "Front Window", kScreenShotMethodFrontWindow},
    {"Screen", "Screen", kScreenShotMethodScreen},
    {"DelayedScreen", "Screen After Delay", kScreenShotMethodScreenDelayed},
    {"Cancel", "Cancel", kCancelItemTag},
};

}  // namespace

void ScreenShotItem::setDialogRunner(DialogRunner runner) {
  dialogRunner() = std::move(runner);
}

void ScreenShotItem::setRandomSource(RandomSource source) {
  // Passing an empty function restores the built-in generator instead of leaving none.
  randomSource() = source ? std::move(source) : RandomSource(systemRandom);
}

std::shared_ptr<ScreenShotItem> ScreenShotItem::itemWithFrame(platform::Rect frame) {
  return make<ScreenShotItem>([&](ScreenShotItem& item) { return item.initNew(frame); });
}

std::shared_ptr<ScreenShotItem> ScreenShotItem::itemWithFrame(
    platform::Rect frame, const platform::PlistDictionary& savedState) {
  return make<ScreenShotItem>(
      [&](ScreenShotItem& item) { return item.initFromState(frame, savedState); });
}

const ItemClass& ScreenShotItem::itemClass() {
  static const ItemClass record = [] {
    auto record = itemClassRecord<ScreenShotItem>("ScreenShotItem", kScreenShotItemName);
    record.initWithFrame = [](platform::Rect frame) {
      return std::shared_ptr<Item>(ScreenShotItem::itemWithFrame(frame));
    };
    record.pasteboardType = DragTypeScreenShotItem;
    record.dragContentsKey = DragContentsScreenShotItemKey;
    return record;
  }();
  return record;
}

ScreenShotItem::~ScreenShotItem() {
  // Stops the file watcher so its timer cannot outlive the item.
  if (screenShotMonitor_) screenShotMonitor_->done();
}

std::shared_ptr<ScreenShotItem> ScreenShotItem::self() {
  // Only valid once the item is owned by a shared_ptr, which make provides.
  return std::static_pointer_cast<ScreenShotItem>(shared_from_this());
}

std::weak_ptr<ScreenShotItem> ScreenShotItem::weakSelf() {
  return self();
}

bool ScreenShotItem::initNew(platform::Rect frame) {
  // Two of twenty remainders qualify: a draw of 41 gives 1, so roughly one new item in ten starts
  // with the alternate icon.
  const bool easterEgg = randomSource()() % 20 < 2;
  const std::string first = easterEgg ? kEasterEggImageName : std::string("Selection");
  if (!initWithFrame(frame, platform::Bundle::main().imageNamed(first), kScreenShotItemName))
    return false;
  setConfiguration(ScreenShotConfiguration::configuration());
  if (easterEgg) {
    std::weak_ptr<ScreenShotItem> weak = weakSelf();
    // After the delay the normal method icon fades in, replacing the alternate one.
    executeBlockOnMainThread(
        [weak] {
          if (auto item = weak.lock()) item->updateIconWithAnimate(true);
        },
        kEasterEggFadeDelay);
  }
  return true;
}

bool ScreenShotItem::initFromState(platform::Rect frame,
                                   const platform::PlistDictionary& savedState) {
  if (!Item::initWithFrame(frame, savedState)) return false;
  auto configuration = ScreenShotConfiguration::configuration();
  configuration->setMethod(codeFor(savedState, kScreenShotItemMethodKey));
  configuration->setDestinations(codeFor(savedState, kScreenShotItemDestinationsKey));
  configuration->setFolderPath(stringForKey(savedState, kScreenShotItemSaveFolderPathKey));
  // The base file name is taken from the item's name after the base init has run.
  configuration->setBaseFileName(name().value_or(""));
  configuration->setPreferredViewerBundleIdentifier(
      stringForKey(savedState, kScreenShotItemPreferredViewerBundleIdentifierKey));
  configuration->setHideDesktopIcons(boolForKey(savedState, kScreenShotItemHideDesktopIconsKey));
  configuration->setOutputFormat(codeFor(savedState, kScreenShotItemOutputFormatKey));
  // Passing true clears the viewer cache and sets the icon for the restored method.
  setConfiguration(configuration, true);
  return true;
}

bool ScreenShotItem::mayUseInherentLabel() const {
  // Labels are overlaid only when the setting asks for them; without the application object or its
  // settings, the answer is no.
  return quorvant && quorvant->settings() && quorvant->settings()->overlayScreenShotNames();
}

std::shared_ptr<platform::Image> ScreenShotItem::getBaseIconImage() {
  auto name = iconImageName();
  // A method code outside the table yields no image.
  return name ? platform::Bundle::main().imageNamed(*name) : nullptr;
}

platform::PlistDictionary ScreenShotItem::state() const {
  auto state = Item::state();
  // Codes are stored as the unsigned numbers they were written as.
  state[kScreenShotItemMethodKey] =
      platform::PlistValue(static_cast<std::int64_t>(static_cast<std::uint32_t>(configuration_->method())));
  state[kScreenShotItemDestinationsKey] = platform::PlistValue(
      static_cast<std::int64_t>(static_cast<std::uint32_t>(configuration_->destinations())));
  setBool(state, configuration_->hideDesktopIcons(), kScreenShotItemHideDesktopIconsKey);
  state[kScreenShotItemOutputFormatKey] = platform::PlistValue(
      static_cast<std::int64_t>(static_cast<std::uint32_t>(configuration_->outputFormat())));
  if (configuration_->folderPath())
    state[kScreenShotItemSaveFolderPathKey] = *configuration_->folderPath();
  if (configuration_->preferredViewerBundleIdentifier())
    state[kScreenShotItemPreferredViewerBundleIdentifierKey] =
        *configuration_->preferredViewerBundleIdentifier();
  return state;
}

std::vector<std::string> ScreenShotItem::writableTypesForPasteboard() const {
  return {DragTypeScreenShotItem};
}

void ScreenShotItem::setConfiguration(
    const std::shared_ptr<ScreenShotConfiguration>& configuration) {
  // A null configuration is ignored, and the item keeps its current one.
  if (configuration) configuration_ = configuration;
}

void ScreenShotItem::setConfiguration(
    const std::shared_ptr<ScreenShotConfiguration>& configuration, bool updateIcon) {
  setConfiguration(configuration);
  preferredViewer_.reset();
  // Clearing the flag makes the next viewer call look the viewer up again, so a changed preferred
  // identifier takes effect.
  preferredViewerLookedUp_ = false;
  if (updateIcon) updateIconWithAnimate(false);
}

std::optional<ScreenShotViewer> ScreenShotItem::viewerWithBundleIdentifier(
    const std::string& bundleIdentifier) {
  auto& workspace = platform::Workspace::shared();
  auto path = workspace.absolutePathForAppBundleWithIdentifier(bundleIdentifier);
  if (!path) return std::nullopt;
  auto bundle = platform::Bundle::bundleWithPath(*path);
  if (!bundle) return std::nullopt;
  std::string name;
  // The first non-empty of the three keys names the viewer; if none has a value, the name stays
  // empty.
  for (const char* key : {"CFBundleDisplayName", "CFBundleName", "CFBundleExecutable"}) {
    auto value = bundle->objectForInfoDictionaryKey(key);
    if (value && value->string() && !value->string()->empty()) {
      name = *value->string();
      break;
    }
  }
  return ScreenShotViewer{name, bundleIdentifier, *path};
}

std::optional<ScreenShotViewer> ScreenShotItem::viewer() {
  // Only one lookup runs per configuration, and a failed result is cached too.
  if (preferredViewerLookedUp_) return preferredViewer_;
  const std::string identifier = configuration_->preferredViewerBundleIdentifier().value_or("");
  platform::logFormat("Screen Shot: preferred viewer bundle identifier: %@", identifier);
  preferredViewer_ = identifier.empty() ? std::nullopt : viewerWithBundleIdentifier(identifier);
  if (!preferredViewer_) {
    platform::logFormat("Screen Shot: preferred viewer BUNDLE NOT FOUND");
    // Falls back to Preview when the preferred identifier is empty or not installed; the result
    // can still be empty.
    preferredViewer_ = viewerWithBundleIdentifier(kPreviewBundleIdentifier);
  }
  preferredViewerLookedUp_ = true;
  return preferredViewer_;
}

std::optional<std::string> ScreenShotItem::iconImageName() const {
  return screenShotMethodIconImageName(configuration_->method());
}

std::string ScreenShotItem::screenShotOutputFormat() const {
  return screenShotOutputFormatExtension(configuration_->outputFormat());
}

std::string ScreenShotItem::methodName() const {
  return screenShotMethodName(configuration_->method());
}

void ScreenShotItem::updateIconWithAnimate(bool animate) {
  if (!animate) {
    setImage(getBaseIconImage());
    if (auto view = itemView()) view->setAlphaValue(1.0);
    return;
  }
  std::weak_ptr<ScreenShotItem> weak = weakSelf();
  // Both blocks are scheduled now, so the fade-out runs at 0.2 s and the swap and fade-in at 0.7
  // s.
  executeBlockOnMainThread(
      [weak] {
        auto item = weak.lock();
        if (!item) return;
        if (auto view = item->itemView()) platform::animator(view).setAlphaValue(0.0);
      },
      kFadeOutDelay);
  executeBlockOnMainThread(
      [weak] {
        auto item = weak.lock();
        if (!item) return;
        item->setImage(item->getBaseIconImage());
        if (auto view = item->itemView()) platform::animator(view).setAlphaValue(1.0);
      },
      kFadeInDelay);
}

void ScreenShotItem::configure() {
  Item::configure();
  auto& runner = dialogRunner();
  if (!runner) return;
  std::weak_ptr<ScreenShotItem> weak = weakSelf();
  // The dialog edits a copy, so the live configuration changes only when the completion callback
  // delivers the edited one.
  runner(
      configuration_->copy(),
      [](bool dismiss) {
        if (dismiss && quorvant) quorvant->dismissQuorvant();
      },
      [weak](const std::shared_ptr<ScreenShotConfiguration>& edited) {
        auto item = weak.lock();
        if (!item || !edited) return;
        // The item's name follows the edited base file name, and state is saved right after.
        item->setName(edited->baseFileName());
        item->setConfiguration(edited, true);
        if (quorvant) quorvant->saveState();
      });
}

void ScreenShotItem::invoke() {
  if (quorvant) quorvant->dismissQuorvant();
  auto item = self();
  const std::int32_t method = configuration_->method();
  // The deferred shot keeps the item alive.
  executeBlockOnMainThread([item, method] { item->invokeWithMethod(method); }, kInvokeDelay);
}

std::optional<std::string> ScreenShotItem::commandText(std::int32_t method,
                                                       const std::string& path,
                                                       const std::string& extension,
                                                       std::uint32_t windowNumber) {
  std::string options;
  switch (method) {
    case kScreenShotMethodScreen:
      break;
    case kScreenShotMethodSelection:
      options = "-i ";
      break;
    case kScreenShotMethodFrontWindow:
      // The window number is sent as a signed value, so window 5 gives "-l 5 ".
      options = platform::format("-l %ld ", static_cast<long>(static_cast<std::int32_t>(windowNumber)));
      break;
    case kScreenShotMethodSelectedWindow:
      options = "-i -W ";
      break;
    default:
      // Delayed, ask-me and unknown codes have no direct command; invokeWithMethod handles them
      // itself.
      return std::nullopt;
  }
  // The path is one shell word whatever it holds, and the shell command
  // stays inside the AppleScript string.
  const std::string shell =
      "screencapture -t " + extension + " " + options + shellQuoted(path);
  // For Selection to "/x/a.png" as png, the shell text is: screencapture -t png -i '/x/a.png'.
  return "do shell script \"" + AppleScript::escapedString(shell) + "\"";
}

void ScreenShotItem::invokeWithMethod(std::int32_t method) {
  ensureScreenShotsFolderExists();
  const std::string folder = screenShotsFolderPath();
  // The path is chosen before dispatch, so the delayed and ask-me branches discard it and pick a
  // fresh one when they come back.
  const std::string path = folder + availableScreenShotFileNameInFolder(folder, true);
  platform::logFormat("Screen Shot: Invoking Screen Shot to: %@", path);

  std::optional<std::string> command;
  std::weak_ptr<ScreenShotItem> weak = weakSelf();
  // Reschedules the immediate form after kScreenShotDelay; the weak reference drops the shot if
  // the item is gone.
  auto later = [weak](std::int32_t next) {
    executeBlockOnMainThread(
        [weak, next] {
          if (auto item = weak.lock()) item->invokeWithMethod(next);
        },
        kScreenShotDelay);
  };
  switch (method) {
    case kScreenShotMethodScreen:
    case kScreenShotMethodSelection:
    case kScreenShotMethodSelectedWindow:
      command = commandText(method, path, screenShotOutputFormat());
      break;
    case kScreenShotMethodFrontWindow: {
      auto window = frontWindowID();
      // An empty result means access is missing and the user was already prompted, so nothing more
      // is shown.
      if (!window) return;
      if (*window == 0) {
        if (quorvant)
          quorvant->displayMessage("Unable to take a Screen Shot of the Frontmost Window",
                                   "Screen Shot Error");
        return;
      }
      command = commandText(method, path, screenShotOutputFormat(), *window);
      break;
    }
    case kScreenShotMethodScreenDelayed:
      later(kScreenShotMethodScreen);
      return;
    case kScreenShotMethodSelectionDelayed:
      later(kScreenShotMethodSelection);
      return;
    case kScreenShotMethodSelectedWindowDelayed:
      later(kScreenShotMethodSelectedWindow);
      return;
    case kScreenShotMethodAskMe:
      askUserForScreenShotMethod();
      return;
    default:
      break;
  }
  if (command) {
    if (configuration_->hideDesktopIcons()) hideDesktopIcons();
    platform::logFormat("Screen Shot: ScreenShotCommand: %@", *command);
    // The helper app takes the command from this named pasteboard, so the command is written
    // before the helper is launched.
    if (auto pasteboard = platform::Pasteboard::withName(kScreenShotCommandPasteboardName)) {
      auto cubby = Cubby::initWithType(platform::kPasteboardTypeString,
                                       platform::PlistData(command->begin(), command->end()));
      cubby->copyToPasteboard(**pasteboard);
    }
    (void)platform::Workspace::shared().launchAppWithBundleIdentifier(
        kTarvokelBundleIdentifier, platform::kWorkspaceLaunchWithoutActivation);
  }
  // Any earlier watcher is stopped, so only the latest path is watched. This point is reached by
  // the immediate methods and by codes outside the switch.
  if (screenShotMonitor_) screenShotMonitor_ = screenShotMonitor_->done();
  screenShotMonitor_ = Timer::timerWithName(
      "Screen Shot Monitor", kWatchInterval,
      [weak](const std::any& userInfo) {
        auto item = weak.lock();
        const auto* watched = std::any_cast<std::string>(&userInfo);
        // The timer's user info carries the path, and a value of any other type is ignored.
        if (item && watched) item->watchForScreenShot(*watched);
      },
      path);
  screenShotMonitor_->addToAdditionalRunLoops();
}

void ScreenShotItem::askUserForScreenShotMethod() {
  std::vector<std::shared_ptr<Item>> items;
  const platform::Rect frame(0, 0, 96, 96);
  for (const auto& entry : kChooserEntries) {
    auto item = Item::itemWithFrame(frame, platform::Bundle::main().imageNamed(entry.imageName),
                                    std::string(entry.name));
    // Entries whose image item cannot be built are skipped rather than failing the chooser.
    if (!item) continue;
    item->setTag(entry.tag);
    items.push_back(item);
  }
  if (!quorvant) return;
  std::weak_ptr<ScreenShotItem> weak = weakSelf();
  quorvant->presentItemChooserWithTitle(
      "Screen Shot Method", items, platform::Size{96, 96},
      [weak](const std::shared_ptr<Item>& chosen) {
        // Choosing Cancel or nothing ends the flow without a shot.
        if (!chosen || chosen->tag() == kCancelItemTag) return;
        const auto method = static_cast<std::int32_t>(chosen->tag());
        // A selection waits a moment so the chooser is gone from the screen.
        executeBlockOnMainThread(
            [weak, method] {
              if (auto item = weak.lock()) item->invokeWithMethod(method);
            },
            method == kScreenShotMethodSelection ? kInvokeDelay : 0.0);
      });
}

// An empty result means stop silently, either with no application object or after prompting for
// access. Zero means no usable front window, which the caller reports as an error.
std::optional<std::uint32_t> ScreenShotItem::frontWindowID() {
  if (!quorvant) return std::nullopt;
  if (!quorvant->hasAccessibilityAccess()) {
    const std::string message =
        quorvant->isMountainLionOrEarlier()
            ? "To take a Screen Shot of the Current Window requires that you enable access to "
              "assistive devices in the Accessibility System Preferences."
            : "To take a Screen Shot of the Current Window requires that you grant Quorvant "
              "accessibility access in the System Preferences.";
    if (quorvant->getConfirmationWithTitle("Access Required", message, "Open System Preferences"))
      quorvant->openAccessibilitySettingsWithOption(1);
    return std::nullopt;
  }
  auto application = platform::Workspace::shared().menuBarOwningApplication();
  // Only the first window of the menu-bar owner is used, and a failed or empty query gives 0.
  if (!application) return 0;
  const auto element = platform::axApplicationElement(application->processIdentifier());
  std::vector<platform::AXElement> windows;
  if (platform::axCopyAttributeValues(element, platform::kAXWindowsAttribute, 0,
                                      kMaximumAccessibilityWindows,
                                      windows) != platform::AXError::Success ||
      windows.empty())
    return 0;
  std::uint32_t number = 0;
  if (platform::axWindowNumber(windows.front(), number) != platform::AXError::Success) return 0;
  return number;
}
