// Opening a web page item's address and its auto-type prompt.
#include "ApplicationManager/ApplicationManager.h"
#include "Item/Custom/WebPageItem.h"
#include "Quorvant/Quorvant.h"
#include "common/AppleScript/AppleScript.h"
#include "maker-common/Threads.h"
#include "platform/FileURL.h"
#include "platform/Log.h"
#include "platform/Window.h"
#include "platform/Workspace.h"

namespace {

using Template = std::vector<const char*>;

// Each template is a list of AppleScript lines with <url> placeholders (kSafariTab also has
// <surl>); fill escapes the addresses and joins the lines.
const Template kSafariWindow = {
    "tell application \"/Applications/Safari.app\"",
    "    make new document with properties {URL:\"<url>\"}",
    "\tactivate",
    "end tell",
};

// If the browser process is already running, it makes a new window and waits a second before
// setting the active tab's address; otherwise activating launches it, and after 0.25 s the address
// goes into the active tab of window 1.
const Template kChromeWindow = {
    "tell application \"System Events\"",
    "\tset appIsRunning to exists (processes where name is \"Google Chrome\")",
    "\tif appIsRunning then",
    "\t\ttell application \"Google Chrome\"",
    "\t\t\tactivate",
    "\t\t\tset aWindow to make new window",
    "\t\t\tdelay 1",
    "\t\t\ttell aWindow",
    "\t\t\t\ttell active tab",
    "\t\t\t\t\tset URL to \"<url>\"",
    "\t\t\t\tend tell",
    "\t\t\tend tell",
    "\t\tend tell",
    "\telse",
    "\t\ttell application \"Google Chrome\"",
    "\t\t\tactivate",
    "\t\t\tdelay 0.25",
    "\t\t\tset URL of active tab of window 1 to \"<url>\"",
    "\t\tend tell",
    "\tend if",
    "end tell",
};

// Opens a new window by sending command-N as a keystroke and then opens the location after a
// second, so the browser must be frontmost when the keystroke arrives.
const Template kFirefoxWindow = {
    "tell application \"Firefox\"",
    "  activate",
    "  tell application \"System Events\"",
    "    keystroke \"n\" using command down",
    "  end tell",
    "  delay 1",
    "  open location \"<url>\"",
    "end tell",
};

// First searches every tab of every window for the address or its counterpart from
// alternativeAddress, with or without a trailing slash, and selects the first match. Only when
// nothing matches does it add a tab to the first window, or make a new document when every window
// is miniaturized or none exists.
const Template kSafariTab = {
    "tell application \"Safari.app\"",
    "    set done to false",
    "    set tabwinlist to {}",
    "    set winlist to every window",
    "    repeat with win in winlist",
    "       set tablist to every tab of win",
    "       if tablist is not equal to missing value then",
    "          set tabwinlist to tabwinlist & {win}",
    "       end if",
    "    end repeat",
    "    repeat with win in tabwinlist",
    "         set tablist to every tab of win",
    "         repeat with t in tablist",
    "             if done is false then",
    "                 set addy to (URL of t as string)",
    "                 if addy is equal to \"<url>\" or addy is equal to \"<url>/\" then",
    "                     set current tab of win to t",
    "                     set done to true",
    "                 end if",
    "                 if addy is equal to \"<surl>\" or addy is equal to \"<surl>/\" then",
    "                    set current tab of win to t",
    "                    set done to true",
    "                 end if",
    "             end if",
    "        end repeat",
    "    end repeat",
    "    if not done then",
    "        set aWindowIsOpen to false",
    "        repeat with thisWindow in tabwinlist",
    "            if (not miniaturized of thisWindow) then",
    "                set aWindowIsOpen to true",
    "            end if",
    "        end repeat",
    "        if (aWindowIsOpen) then",
    "            tell first item in tabwinlist",
    "                set current tab to (make new tab with properties {URL:\"<url>\"})",
    "            end tell",
    "        else",
    "            make new document with properties {URL:\"<url>\"}",
    "        end if",
    "    end if",
    "    activate",
    "end tell",
};

// Adds a tab at the end of window 1 when any window exists, else makes a new window; either way it
// waits a second before setting the address.
const Template kChromeTab = {
    "tell application \"Google Chrome\"",
    "  activate",
    "  if windows \u2260 {} then",
    "    set aTab to make new tab at the end of window 1",
    "    delay 1",
    "    set URL of aTab to \"<url>\"",
    "  else",
    "    make new window",
    "    delay 1",
    "    set URL of (active tab of window 1) to \"<url>\"",
    "  end if",
    "end tell",
};

void replaceAll(std::string& text, const std::string& what, const std::string& with) {
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
    text.replace(at, what.size(), with);
}

// The lines in order, each ending in a carriage return; the addresses
// escaped so that each stays one string literal.
std::string fill(const Template& lines, const std::string& address,
                 const std::optional<std::string>& alternative) {
  const std::string url = AppleScript::escapedString(address);
  const std::optional<std::string> surl =
      alternative ? std::optional(AppleScript::escapedString(*alternative)) : std::nullopt;
  std::string source;
  for (const char* line : lines) {
    std::string filled = line;
    // "<surl>" first: an address holding "<url>" must not be filled twice.
    if (surl) replaceAll(filled, "<surl>", *surl);
    replaceAll(filled, "<url>", url);
    source += filled;
    source += '\r';
  }
  return source;
}

// Renders the dictionary as {key = value; ...}, e.g. {"A": "x", "B": 2} gives "{A = x; B = 2}"; a
// value that is neither a string nor an integer leaves only "key = ".
std::string describe(const platform::PlistDictionary& info) {
  std::string text = "{";
  for (const auto& [key, value] : info) {
    // A size above 1 means an entry already follows the opening brace, so "; " only ever goes
    // between entries.
    if (text.size() > 1) text += "; ";
    text += key + " = ";
    if (const auto* string = value.string())
      text += *string;
    else if (const auto* integer = value.integer())
      text += std::to_string(*integer);
  }
  return text + "}";
}

void runInBackground(const std::string& source, bool logErrors) {
  // The script is built on the calling thread and run on a background one, so the caller never
  // waits for the browser; the result is only examined when logErrors is set.
  auto script = AppleScript::appleScriptWithSource(source);
  executeBlockInBackground([script, logErrors] {
    bool failed = false;
    const platform::PlistDictionary result = script->executeWithError(&failed);
    if (!logErrors) return;
    platform::PlistDictionary errors;
    // Only keys with the NSAppleScriptError prefix are kept; after a run that succeeded, the log
    // line shows an empty {}.
    if (failed)
      for (const auto& [key, value] : result)
        if (key.starts_with("NSAppleScriptError")) errors[key] = value;
    platform::logFormat("Errors: %@", describe(errors));
  });
}

}  // namespace

std::optional<std::string> WebPageItem::alternativeAddress(const std::string& address) {
  std::string alternative = address;
  if (address.starts_with("https"))
    replaceAll(alternative, "https", "http");
  else if (address.starts_with("http"))
    replaceAll(alternative, "http", "https");
  else
    return std::nullopt;
  return alternative;
}

std::optional<std::string> WebPageItem::windowScriptSource() const {
  // A missing address or browser counts as empty; an empty or unlisted browser yields none, and
  // the caller then opens through the workspace.
  const std::string address = webPageAddress_.value_or(std::string());
  const std::string browser = preferredBrowserBundleIdentifier_.value_or(std::string());
  if (browser == kSafari) return fill(kSafariWindow, address, std::nullopt);
  if (browser == kChrome) return fill(kChromeWindow, address, std::nullopt);
  if (browser == kFirefox) return fill(kFirefoxWindow, address, std::nullopt);
  return std::nullopt;
}

std::optional<std::string> WebPageItem::tabScriptSource() const {
  const std::string address = webPageAddress_.value_or(std::string());
  const std::string browser = preferredBrowserBundleIdentifier_.value_or(std::string());
  // Only kSafariTab uses the counterpart address, to find a tab already showing the page under the
  // other scheme; kFirefox has no tab template, so it falls to the workspace.
  if (browser == kSafari) return fill(kSafariTab, address, alternativeAddress(address));
  if (browser == kChrome) return fill(kChromeTab, address, std::nullopt);
  return std::nullopt;
}

std::optional<std::string> WebPageItem::effectiveBrowserIdentifier() const {
  // The chosen browser wins; otherwise the workspace's default browser, which may be none.
  if (preferredBrowserBundleIdentifier_) return preferredBrowserBundleIdentifier_;
  return platform::Workspace::shared().defaultBrowserIdentifier();
}

void WebPageItem::openThroughWorkspace() const {
  const std::string address = webPageAddress_.value_or(std::string());
  // An address that is empty or not absolute is not opened at all.
  if (!platform::isAbsoluteURLString(address)) return;
  // Always with a browser named: a file address then shows in the browser
  // instead of being opened, or run, by its own application.
  const auto browser = effectiveBrowserIdentifier();
  if (!browser) return;
  (void)platform::Workspace::shared().openURLs({address}, *browser);
}

void WebPageItem::openWebPageInWindow() {
  // Window scripts run without error logging.
  if (auto source = windowScriptSource())
    runInBackground(*source, false);
  else
    openThroughWorkspace();
}

void WebPageItem::openWebPageInTab() {
  // Errors are logged only for the kSafari tab script.
  const bool safari = preferredBrowserBundleIdentifier_ == kSafari;
  if (auto source = tabScriptSource())
    runInBackground(*source, safari);
  else
    openThroughWorkspace();
}

// ------------------------------------------------------------- auto type

void WebPageItem::runAutoType() {
  if (!quorvant) return;
  // The notice shows even when the identifier no longer names a live auto-type item.
  quorvant->displayQuorvantNotification(kAutoTypingNotice, kNoticeDuration);
  // Only an auto-type item is run: an identifier naming any other item (this
  // one included) would open pages over and over.
  if (auto autoType = autoTypeItem()) quorvant->invokeItemWithUniqueID(autoType->uniqueID());
}

void WebPageItem::performAutoTypeInvocation() {
  // Nothing is scheduled unless auto type is on and an identifier is set; whether it still names a
  // live auto-type item is only checked when the auto type is about to run.
  if (!invokeAutoType_ || !autoTypeID_ || autoTypeID_->empty()) return;
  const std::string browser = effectiveBrowserIdentifier().value_or(std::string());
  // Method 0 runs auto type by itself after kAutomaticDelay (1 s) and the wait for the browser;
  // method 1 shows a prompt after kManualDelay (0.5 s) and the same wait; any other value does
  // nothing.
  if (autoTypeInvocationMethod_ == 0) {
    // The delay keeps the item; the wait for the browser holds it weakly.
    auto item = self();
    executeBlockOnMainThread(
        [item, browser] {
          auto manager = quorvant ? quorvant->applicationManager() : nullptr;
          if (!manager) return;
          std::weak_ptr<WebPageItem> weak = item;
          manager->executeBlockOnMainThread(
              [weak] {
                if (auto page = weak.lock()) page->runAutoType();
              },
              browser, kBrowserWaitLimit, kBrowserWaitFlags);
        },
        kAutomaticDelay);
  } else if (autoTypeInvocationMethod_ == 1) {
    // Cleared so that a confirmation or a cancel from an earlier prompt does not carry over to
    // this one.
    autoTypeInvoked_ = false;
    autoTypeInvocationAborted_ = false;
    // Held weakly from the start: if the item goes before the delay ends, no prompt is shown.
    std::weak_ptr<WebPageItem> weak = self();
    executeBlockOnMainThread(
        [weak, browser] {
          auto manager = quorvant ? quorvant->applicationManager() : nullptr;
          if (!manager) return;
          // The application manager gets the browser's identifier, kBrowserWaitLimit and
          // kBrowserWaitFlags along with the block that shows the prompt.
          manager->executeBlockOnMainThread(
              [weak] {
                auto page = weak.lock();
                if (!page) return;
                page->createAutoTypeNotification();
                // The prompt removes itself after kPromptLifetime (30 s) unless a key or click
                // removed it first.
                executeBlockOnMainThread(
                    [weak] {
                      if (auto later = weak.lock()) later->removeAutoTypeNotification();
                    },
                    kPromptLifetime);
              },
              browser, kBrowserWaitLimit, kBrowserWaitFlags);
        },
        kManualDelay);
  }
}

void WebPageItem::createAutoTypeNotification() {
  if (!quorvant) return;
  // A prompt still up from an earlier invocation goes first.
  if (notification_) notification_->orderOut();
  // The menu-bar owner is recorded before the prompt takes focus, so a click on the prompt can
  // hand focus back to it.
  menuBarOwningApplication_ = platform::Workspace::shared().menuBarOwningApplication();
  notification_ = quorvant->createQuorvantNotification(kPromptText);
  if (!notification_) return;
  // The prompt takes clicks: a click on it confirms.
  notification_->setIgnoresMouseEvents(false);
  notification_->makeKeyAndOrderFront();
  notification_->setLevel(platform::kFloatingWindowLevel);
  notification_->makeFirstResponder(notification_->contentView());
  // Both monitors stay registered only while the prompt is up; removeAutoTypeNotification
  // unregisters them.
  quorvant->addMouseEventMonitor(self());
  quorvant->addKeyEventMonitor(self());
}

void WebPageItem::removeAutoTypeNotification() {
  // With no prompt up this returns early, so a later removal, such as the 30 s timer after a key
  // press, neither unregisters again nor runs auto type a second time.
  if (!notification_) return;
  notification_->orderOut();
  notification_.reset();
  if (quorvant) {
    quorvant->removeKeyEventMonitor(self());
    quorvant->removeMouseEventMonitor(self());
  }
  // Auto type runs only after a confirmation; a cancel, or the prompt timing out, just closes it.
  if (autoTypeInvoked_) runAutoType();
}

bool WebPageItem::monitorMouseEvent(const platform::Event& event) {
  if (!notification_) return false;
  std::weak_ptr<WebPageItem> weak = self();
  // Of any application: the topmost window under the click.
  const long hit = platform::windowNumberAtPoint(event.globalLocation());
  // A click on any other window closes the prompt on the next main-loop pass without confirming,
  // and the click is not consumed.
  if (hit != notification_->windowNumber()) {
    executeBlockOnMainThread(
        [weak] {
          if (auto item = weak.lock()) item->removeAutoTypeNotification();
        },
        0);
    return false;
  }
  // A click on the prompt confirms; the prompt turns invisible at once while focus goes back.
  autoTypeInvoked_ = true;
  notification_->setAlphaValue(0);
  // If the recorded application is still alive it is activated and the prompt is removed 0.1 s
  // later, which runs auto type; otherwise the hidden prompt stays until a later key, click or its
  // 30 s timer removes it.
  if (menuBarOwningApplication_ && !menuBarOwningApplication_->isTerminated()) {
    (void)menuBarOwningApplication_->activateWithOptions(
        platform::kApplicationActivateIgnoringOtherApps);
    executeBlockOnMainThread(
        [weak] {
          if (auto item = weak.lock()) item->removeAutoTypeNotification();
        },
        kPromptClickRemovalDelay);
  }
  return true;
}

bool WebPageItem::monitorKeyEvent(const platform::Event&, platform::EventType,
                                  std::uint16_t keyCode, std::uint64_t) {
  // Returning true consumes the key; any other key is passed on and the prompt stays up.
  switch (keyCode) {
    case 36:  // Return
    case 49:  // Space
    case 76:  // Enter
      autoTypeInvoked_ = true;
      removeAutoTypeNotification();
      return true;
    case 53:  // Escape
    case 51:  // Delete
      // The abort flag leaves autoTypeInvoked_ false, so the removal below runs nothing.
      autoTypeInvocationAborted_ = true;
      removeAutoTypeNotification();
      return true;
    default:
      return false;
  }
}
