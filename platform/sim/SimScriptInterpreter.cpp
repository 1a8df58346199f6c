/*
 * Runs a parsed script, a list of Stmt trees, against the simulated desktop. Runner walks
 * statements and expressions recursively; each step yields an optional Value, whose descriptor can
 * carry extra tags for a UI element, a preferences pane or a file path. A Context passes inward
 * through tell blocks and names what is being told, and each command checks it before it calls the
 * workspace, window server, event log or text services. The first failure is kept in error_ and
 * stops every enclosing block, while returned_ unwinds only up to the handler call. interpret() is
 * the entry point: it limits nested runs on each thread and reduces the result to its bare
 * descriptor.
 */
#include "platform/sim/SimScriptInterpreter.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <thread>

#include "platform/Alert.h"
#include "platform/Clock.h"
#include "platform/Dispatch.h"
#include "platform/KeyCodes.h"
#include "platform/Paths.h"
#include "platform/ScriptCommands.h"
#include "platform/Workspace.h"
#include "platform/sim/SimApplicationMenus.h"
#include "platform/sim/SimAppTexts.h"
#include "platform/sim/SimBrowsers.h"
#include "platform/sim/SimEvents.h"
#include "platform/sim/SimPaste.h"
#include "platform/sim/SimWindowServer.h"
#include "platform/sim/SimWorkspace.h"

namespace platform::sim::script {

namespace {

// Names and bundle identifiers that enter() and the command cases compare against to decide which
// Context a tell block opens and which commands a context accepts.
const std::string kSystemEvents = "System Events";
const std::string kSystemEventsIdentifier = "com.apple.systemevents";
const std::string kFinderIdentifier = "com.apple.finder";
const std::string kTextEditIdentifier = "com.apple.TextEdit";
const std::string kSystemPreferencesIdentifier = "com.apple.systempreferences";
const std::string kDockIdentifier = "com.apple.dock";
// Error numbers that the fail calls below report in RunError, alongside the kAppleScript constants
// from the included headers.
constexpr long kAppleScriptParameterError = -50;
constexpr long kAppleScriptNoUserInteractionError = -1713;
constexpr long kFinderOperationError = -8003;
constexpr long kAppleScriptStackOverflowError = -2706;
constexpr long kAppleScriptParametersMismatchError = -1721;
constexpr long kAppleScriptTimedOutError = -1712;
// Handlers call handlers this deep at most, and statements and expressions
// nest this deep in all, so a runaway script ends in an error, not a crash.
constexpr int kMaximumCallDepth = 100;
constexpr int kMaximumNesting = 300;
// Loops run this many times in all, so nested loops cannot hold a run for ever.
constexpr long kMaximumLoopRuns = 100000;

// The self-addressed alert of `display alert`.
struct ScriptAlert {
  // Title and message go to the alert's message and informative text. A style other than
  // "critical" or "warning" shows as informational.
  std::string title;
  std::string message;
  std::string style;
  std::vector<std::string> buttons;  // left to right
  // displayAlert always sets this to a valid index before runScriptAlert reads buttons at it.
  long defaultButton = 0;            // index into buttons
};

// Runs the alert modally; the title of the button that closed it, or none
// when the session was aborted.
std::optional<std::string> runScriptAlert(const ScriptAlert& alert) {
  auto shown = Alert::make();
  shown->setMessageText(alert.title);
  shown->setInformativeText(alert.message);
  shown->setAlertStyle(alert.style == "critical"  ? AlertStyle::Critical
                       : alert.style == "warning" ? AlertStyle::Warning
                                                  : AlertStyle::Informational);
  // The alert puts its first button rightmost and lets Return press it: the
  // default goes first, then the others from right to left.
  std::vector<std::size_t> order{static_cast<std::size_t>(alert.defaultButton)};
  // Walks the other buttons from last to first. With buttons {"A","B","C"} and default 2, the
  // order is 2, 1, 0, so the buttons are added as C, B, A and appear left to right as A B C, with
  // C on the right answering Return.
  for (std::size_t i = alert.buttons.size(); i-- > 0;)
    if (i != order.front()) order.push_back(i);
  // Maps each code that addButtonWithTitle hands back to its title, so that the code runModal
  // returns can be turned back into the button the script named.
  std::map<long, std::string> titles;
  for (std::size_t i : order)
    titles[shown->addButtonWithTitle(alert.buttons[i])] = alert.buttons[i];
  long code = shown->runModal();
  auto it = titles.find(code);
  // A code that no button produced means the modal session ended some other way; displayAlert
  // reports that as a user cancel.
  if (it == titles.end()) return std::nullopt;
  return it->second;
}

// An element of System Events' UI scripting: a process, its menu bar, a
// menu bar item, a menu or a menu entry.
struct UiElement {
  enum class K { Process, MenuBar, MenuBarItem, Menu, MenuItem };
  K k = K::Process;
  std::string bundleIdentifier;
  std::string processName;
  // For "File" then "Save" this holds {"File","Save"}; click logs this path as the chosen menu
  // entry.
  std::vector<std::string> path;              // menu bar item title, then entry titles
  std::vector<ApplicationMenuEntry> entries;  // of a menu bar item, menu or entry
  // Copied from the matched entry. Only a menu bar item or menu item with this set may be followed
  // by `menu`.
  bool hasSubmenu = false;
};

// A script value: the descriptor is what the script sees, and the optional tags record what it
// refers to so that tell, set current pane and open information window can act on it. Values taken
// out of a list (set list, repeat, item) carry only the descriptor, so any tags are lost.
struct Value {
  AppleEventDescriptor d;
  std::optional<UiElement> ui;
  std::optional<std::string> paneId;    // a System Preferences pane
  std::optional<std::string> filePath;  // a file object (`POSIX file`)
};

// Who the current block is talking to. TopLevel and Self accept this program's own commands and
// display alert; SystemEvents accepts key input and UI scripting; Application covers installed
// apps, the Dock and browsers; Pane is a System Preferences pane, told through a `pane id` value.
struct Context {
  enum class K { TopLevel, Self, SystemEvents, Application, Pane };
  K k = K::TopLevel;
  std::string appName;  // the addressed application's name
  std::string bundleIdentifier;
  std::string paneId;
  // Set when System Preferences is told and carried inward by each nested tell, so `pane id` works
  // at any depth inside it.
  bool inPreferences = false;  // System Preferences or one of its panes
  // A browser's window or tab told something (`tell aWindow`, `tell active tab`).
  long window = 0;
  std::size_t tab = 0;  // 1-based; 0: the window itself
};

// A browser's window or tab as a script holds it: a reference whose
// description names it, so that lists carry it like any other value.
struct BrowserObject {
  long window = 0;
  std::size_t tab = 0;  // 1-based; 0: the window
};

// Writes the reference text that browserObjectOf reads back: {window 7, tab 2} becomes "tab 2 of
// window id 7", and {window 7, tab 0} becomes "window id 7".
AppleEventDescriptor referenceTo(const BrowserObject& object) {
  std::string text = "window id " + std::to_string(object.window);
  if (object.tab) text = "tab " + std::to_string(object.tab) + " of " + text;
  return AppleEventDescriptor::reference(text);
}

// Accepts only the exact shapes referenceTo writes. Any other reference (a process, a pane, a
// file) or any other kind of descriptor gives none.
std::optional<BrowserObject> browserObjectOf(const AppleEventDescriptor& d) {
  if (d.kind() != AppleEventDescriptor::Kind::Reference) return std::nullopt;
  const std::string& text = d.referenceDescription();
  BrowserObject object;
  std::size_t at = 0;
  // Reads a run of decimal digits at `at` and moves past it. It fails when there are no digits or
  // more than 12 of them, so stol is never handed an empty or very long run.
  auto number = [&](long& out) {
    std::size_t end = at;
    while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end]))) ++end;
    if (end == at || end - at > 12) return false;
    out = std::stol(text.substr(at, end - at));
    at = end;
    return true;
  };
  if (text.starts_with("tab ")) {
    at = 4;
    long tab = 0;
    // After the tab number there must be exactly " of " before the window part, as in "tab 3 of
    // window id 9".
    if (!number(tab) || text.compare(at, 4, " of ") != 0) return std::nullopt;
    object.tab = static_cast<std::size_t>(tab);
    at += 4;
  }
  if (text.compare(at, 10, "window id ") != 0) return std::nullopt;
  at += 10;
  // The window number must end the text, so "window id 7 x" is rejected rather than read as window
  // 7.
  if (!number(object.window) || at != text.size()) return std::nullopt;
  return object;
}

// Runs one script. Its fields hold the whole run's state: handlers, variable frames, depth
// counters, the return flag and the first error.
class Runner {
 public:
  // The result is the last top-level statement's value, or the error that stopped the run. An
  // error wins even if some value was produced before it.
  std::variant<std::optional<Value>, RunError> run(const std::vector<Stmt>& statements) {
    // Handlers are known before the first line runs.
    for (const auto& s : statements)
      if (s.k == Stmt::K::Handler) handlers_.emplace(s.name, &s);
    // The top-level frame; call pushes one frame for each handler call above it.
    frames_.emplace_back();
    Context top;
    auto result = block(statements, top);
    if (error_) return *error_;
    return result;
  }

 private:
  // A block's value is the value of the last statement it ran. Handler and local declarations are
  // skipped here: handlers were collected in run, and nothing is stored for a local. The loop
  // stops on an error or a return so that nothing after them runs.
  std::optional<Value> block(const std::vector<Stmt>& body, const Context& ctx) {
    std::optional<Value> last;
    for (const auto& s : body) {
      if (s.k == Stmt::K::Handler || s.k == Stmt::K::Local) continue;
      last = statement(s, ctx);
      if (error_ || returned_) break;
    }
    return last;
  }

  // Only the first failure is recorded; later calls made while unwinding leave it unchanged. It
  // returns nullopt_t so that methods returning an optional Value or Context can write `return
  // fail(...)`. A Pane context always reports System Preferences as the failing application.
  std::nullopt_t fail(long number, const std::string& brief, const Context& ctx, std::size_t offset,
                      std::size_t length) {
    if (!error_) {
      std::string app = ctx.k == Context::K::Pane ? "System Preferences" : ctx.appName;
      error_ = RunError{number, brief, app, offset, length};
    }
    return std::nullopt;
  }
  std::nullopt_t notUnderstood(const std::string& command, const Context& ctx, const Stmt& s) {
    return fail(kAppleScriptNotUnderstoodError, "\"" + command + "\" is not understood.", ctx,
                s.offset, s.length);
  }

  // This program's name for error messages and for matching `tell application`; a fixed name
  // stands in when there is no current application.
  static std::string ownName() {
    auto own = RunningApplication::currentApplication();
    return own ? own->localizedName() : std::string("Quorvant");
  }
  static std::string ownIdentifier() {
    auto own = RunningApplication::currentApplication();
    return own ? own->bundleIdentifier() : std::string();
  }

  // Turns a tell target into the inner Context. `me` is this program. An object, variable or pane
  // target is evaluated first: a browser reference enters that browser, a value tagged with a pane
  // enters the pane, and anything else is an error. Application targets are matched in a fixed
  // order: System Events, the Dock, this program, then the installed applications.
  std::optional<Context> enter(const Target& target, const Context& outer, const Stmt& s) {
    Context ctx;
    switch (target.k) {
      case Target::K::Me: {
        ctx.k = Context::K::Self;
        ctx.appName = ownName();
        return ctx;
      }
      case Target::K::Unsupported:
        return notUnderstood(target.word, outer, s);
      case Target::K::Pane:
      case Target::K::Object:
      case Target::K::Variable: {
        std::optional<Value> v;
        if (target.k == Target::K::Variable) {
          v = variable(target.word, target.word, outer, s.offset, s.length);
        } else {
          // Object and pane targets keep their expression as the first name.
          v = eval(target.name.front(), outer);
        }
        if (!v) return std::nullopt;
        if (auto object = browserObjectOf(v->d)) return enterBrowserObject(*object, outer, s);
        if (!v->paneId)
          return fail(kAppleScriptNotUnderstoodError,
                      target.k == Target::K::Object
                          ? std::string("The value cannot be told anything.")
                          : "\"" + target.word + "\" cannot be told anything.",
                      outer, s.offset, s.length);
        ctx.k = Context::K::Pane;
        ctx.appName = "System Preferences";
        ctx.paneId = *v->paneId;
        ctx.inPreferences = true;
        return ctx;
      }
      case Target::K::Application:
      case Target::K::ApplicationId:
        break;
    }
    auto name = eval(target.name.front(), outer);
    if (!name) return std::nullopt;
    auto text = textOf(*name, outer, s);
    if (!text) return std::nullopt;
    bool byId = target.k == Target::K::ApplicationId;
    // Only the comparison key is lowered and stripped. For "TextEdit.app" the key becomes
    // "textedit", while the workspace lookup below still receives "TextEdit.app" unchanged.
    std::string key = lowered(*text);
    if (key.ends_with(".app") && !byId) key.resize(key.size() - 4);
    if (key == (byId ? kSystemEventsIdentifier : lowered(kSystemEvents))) {
      ctx.k = Context::K::SystemEvents;
      ctx.appName = kSystemEvents;
      ctx.bundleIdentifier = kSystemEventsIdentifier;
      return ctx;
    }
    // The Dock always runs; it is no installed application of the desktop file.
    if (key == (byId ? kDockIdentifier : std::string("dock"))) {
      ctx.k = Context::K::Application;
      ctx.appName = "Dock";
      ctx.bundleIdentifier = kDockIdentifier;
      return ctx;
    }
    if (key == lowered(byId ? ownIdentifier() : ownName())) {
      ctx.k = Context::K::Self;
      ctx.appName = ownName();
      return ctx;
    }
    // By id the text is a bundle identifier, a leading "/" makes it a path, and otherwise it is
    // looked up as a name.
    std::optional<sim::InstalledApplication> app =
        byId                    ? sim::SimWorkspace::shared().installedApplication(*text)
        : text->starts_with("/") ? sim::SimWorkspace::shared().installedApplicationAtPath(*text)
                                 : sim::SimWorkspace::shared().installedApplicationNamed(*text);
    if (!app)
      return fail(kAppleScriptCannotGetError,
                  "Can't get application " + std::string(byId ? "id " : "") + "\"" + *text + "\".",
                  outer, s.offset, s.length);
    ctx.k = Context::K::Application;
    ctx.appName = app->name;
    ctx.bundleIdentifier = app->bundleIdentifier;
    // Telling System Preferences by name or id turns on inPreferences, so `pane id` can be used
    // inside.
    ctx.inPreferences = app->bundleIdentifier == kSystemPreferencesIdentifier;
    return ctx;
  }

  // Commands told to a browser's window or tab go to the browser.
  std::optional<Context> enterBrowserObject(const BrowserObject& object, const Context& outer,
                                            const Stmt& s) {
    // An empty owner means the window is not open any more, so the reference no longer names
    // anything.
    const std::string owner = sim::ownerOfWindow(object.window);
    if (owner.empty())
      return fail(kAppleScriptCannotGetError, "Can't get window id " +
                                                  std::to_string(object.window) + ".",
                  outer, s.offset, s.length);
    Context ctx;
    ctx.k = Context::K::Application;
    ctx.bundleIdentifier = owner;
    auto app = sim::SimWorkspace::shared().installedApplication(owner);
    // The browser is named by its installed name when the workspace knows it, otherwise by its
    // bundle identifier.
    ctx.appName = app ? app->name : owner;
    ctx.window = object.window;
    ctx.tab = object.tab;
    return ctx;
  }

  bool inBrowser(const Context& ctx) const {
    return ctx.k == Context::K::Application && sim::isBrowser(ctx.bundleIdentifier);
  }

  // Events sent to an application that does not run launch it first, in the background.
  bool ensureRunning(const Context& ctx, const Stmt& s) {
    return ensureRunning(ctx, s.offset, s.length);
  }
  // Launches without bringing the app forward and is called before each event that acts on an
  // application. A failed launch becomes an error naming the app and stops the command.
  bool ensureRunning(const Context& ctx, std::size_t offset, std::size_t length) {
    auto launched = Workspace::shared().launchAppWithBundleIdentifier(
        ctx.bundleIdentifier, kWorkspaceLaunchWithoutActivation);
    if (launched) return true;
    fail(kAppleScriptApplicationFailedError, ctx.appName + " can't be launched.", ctx, offset,
         length);
    return false;
  }

  static bool isRunning(const std::string& bundleIdentifier) {
    for (auto& app : Workspace::shared().runningApplications())
      if (app->bundleIdentifier() == bundleIdentifier) return true;
    return false;
  }

  static std::string frontIdentifier() {
    auto front = Workspace::shared().frontmostApplication();
    // "nobody" appears in the event log text when no application is frontmost.
    return front ? front->bundleIdentifier() : std::string("nobody");
  }

  // {"command down","shift down"} becomes " using {command down, shift down}", and no modifiers
  // give an empty string, so the logged event text reads like the script.
  static std::string modifierText(const std::vector<std::string>& modifiers) {
    if (modifiers.empty()) return {};
    std::string out = " using {";
    for (std::size_t i = 0; i < modifiers.size(); ++i) out += (i ? ", " : "") + modifiers[i];
    return out + "}";
  }

  // Keystroke, key code and click all need accessibility trust; without it the command fails
  // before anything is logged or typed.
  bool mayType(const Context& ctx, const Stmt& s) {
    if (sim::SimWorkspace::shared().isAccessibilityTrusted()) return true;
    fail(kAppleScriptAccessNotAllowedError, ownName() + " is not allowed assistive access.", ctx,
         s.offset, s.length);
    return false;
  }

  // System Events' `set frontmost of process "NAME" to true`: that process
  // comes forward with all of its windows.
  std::optional<Value> setProcessFrontmost(const Stmt& s, const Context& ctx) {
    if (ctx.k != Context::K::SystemEvents) return notUnderstood("set frontmost", ctx, s);
    // The process name and the new value are both evaluated before the process is looked up, so
    // their errors are reported first.
    auto name = eval(s.values[0], ctx);
    if (!name) return std::nullopt;
    auto text = textOf(*name, ctx, s);
    if (!text) return std::nullopt;
    auto v = eval(s.values[1], ctx);
    if (!v) return std::nullopt;
    std::shared_ptr<RunningApplication> process;
    // If several running applications share the name, the last one in the list is used.
    for (auto& app : Workspace::shared().runningApplications())
      if (app->localizedName() == *text) process = app;
    if (!process)
      return fail(kAppleScriptCannotGetError, "Can't get process \"" + *text + "\".", ctx, s.offset,
                  s.length);
    // Only true does anything; setting it to any other value finds the process and returns without
    // error.
    if (v->d == AppleEventDescriptor::boolean(true))
      (void)process->activateWithOptions(kApplicationActivateAllWindows |
                                         kApplicationActivateIgnoringOtherApps);
    return std::nullopt;
  }

  // Counts one level of nesting while it lives.
  struct Nested {
    explicit Nested(int& depth) : depth_(depth) { ++depth_; }
    ~Nested() { --depth_; }
    Nested(const Nested&) = delete;
    Nested& operator=(const Nested&) = delete;
    int& depth_;
  };

  // The frame of the innermost handler call, or the top-level frame. A handler therefore never
  // sees the caller's variables, and its assignments disappear when it returns.
  std::map<std::string, Value>& variables() { return frames_.back(); }

  std::optional<Value> statement(const Stmt& s, const Context& ctx) {
    Nested nested(nesting_);
    // The counter is checked after it is raised, so the 301st level of nesting is the first to
    // fail.
    if (nesting_ > kMaximumNesting)
      return fail(kAppleScriptStackOverflowError, "Stack overflow.", ctx, s.offset, s.length);
    switch (s.k) {
      case Stmt::K::Handler:
      case Stmt::K::Local:
        return std::nullopt;
      // `set {a, b} to LIST`: names take items 1, 2 and so on. Extra items are ignored, and a list
      // shorter than the names fails with the count of names in the message.
      case Stmt::K::SetList: {
        auto v = eval(s.values.front(), ctx);
        if (!v) return std::nullopt;
        if (v->d.kind() != AppleEventDescriptor::Kind::List ||
            v->d.numberOfItems() < static_cast<long>(s.names.size()))
          return fail(kAppleScriptCannotGetError,
                      "Can't get item " + std::to_string(s.names.size()) + " of the value.", ctx,
                      s.offset, s.length);
        for (std::size_t i = 0; i < s.names.size(); ++i) {
          Value item;
          // Only the descriptor is copied, so a pane or file tag on a list item does not reach the
          // variable.
          item.d = v->d.descriptorAtIndex(static_cast<long>(i) + 1);
          variables()[s.names[i]] = item;
        }
        return v;
      }
      case Stmt::K::If: {
        auto condition = eval(s.values.front(), ctx);
        if (!condition) return std::nullopt;
        // Any non-boolean condition is an error, with no truthiness rules, and neither branch
        // runs.
        if (condition->d.kind() != AppleEventDescriptor::Kind::Boolean)
          return fail(kAppleScriptCannotCoerceError, "Can't make the value into type boolean.", ctx,
                      s.offset, s.length);
        return block(condition->d == AppleEventDescriptor::boolean(true) ? s.body : s.elseBody,
                     ctx);
      }
      case Stmt::K::Click:
        return click(s, ctx);
      case Stmt::K::ShellScript:
        return shellScript(s, ctx);
      case Stmt::K::Command:
        return command(s, ctx);
      case Stmt::K::Tell: {
        auto inner = enter(s.target, ctx, s);
        if (!inner) return std::nullopt;
        // A tell inside System Preferences keeps access to panes even when its own target is a
        // pane or another object.
        inner->inPreferences = inner->inPreferences || ctx.inPreferences;
        return block(s.body, *inner);
      }
      case Stmt::K::Set: {
        auto v = eval(s.values.front(), ctx);
        // When evaluation fails, the variable keeps its old value or stays undefined.
        if (v) variables()[s.name] = *v;
        return v;
      }
      case Stmt::K::Return: {
        std::optional<Value> v;
        if (!s.values.empty()) v = eval(s.values.front(), ctx);
        // block and repeat stop on this flag; call clears it so that only the handler's own blocks
        // unwind. At the top level a return ends the script, and its value becomes the run's
        // result.
        returned_ = true;
        return v;
      }
      case Stmt::K::Expression: {
        const Expr& e = s.values.front();
        // A lone word that names no variable is a command this runner does not know.
        if (e.k == Expr::K::Variable && !variables().count(e.text)) {
          if (isOwnCommand(e.written, ctx)) return runOwnCommand(e.written, nullptr, ctx, s);
          return notUnderstood(e.written, ctx, s);
        }
        return eval(e, ctx);
      }
      case Stmt::K::Unknown:
        return notUnderstood(s.name, ctx, s);
      case Stmt::K::Activate: {
        // Told to no application or to this program, activate brings this program to the front and
        // does not launch anything.
        if (ctx.k == Context::K::Self || ctx.k == Context::K::TopLevel) {
          if (auto own = RunningApplication::currentApplication())
            own->activateWithOptions(kApplicationActivateIgnoringOtherApps);
          return std::nullopt;
        }
        if (ctx.k != Context::K::Application) return notUnderstood("activate", ctx, s);
        // Captured before launching, because after the launch the app is always running, and the
        // blank-window rule below must only apply to a browser this command started.
        const bool wasRunning = isRunning(ctx.bundleIdentifier);
        auto launched = Workspace::shared().launchAppWithBundleIdentifier(ctx.bundleIdentifier,
                                                                          kWorkspaceLaunchDefault);
        if (!launched)
          return fail(kAppleScriptApplicationFailedError, ctx.appName + " can't be launched.", ctx,
                      s.offset, s.length);
        // A browser started this way comes up with a window and an empty tab.
        if (!wasRunning && inBrowser(ctx) && sim::browserWindows(ctx.bundleIdentifier).empty())
          (void)sim::openBrowserWindow(ctx.bundleIdentifier, {sim::kBlankTabAddress});
        return std::nullopt;
      }
      case Stmt::K::KeyCode: {
        if (ctx.k != Context::K::SystemEvents) return notUnderstood("key code", ctx, s);
        auto v = eval(s.values.front(), ctx);
        if (!v) return std::nullopt;
        auto code = integerOf(*v);
        // The value must be a whole number between 0 and 127, checked before accessibility trust
        // and before anything is logged.
        if (!code || *code < 0 || *code > 127)
          return fail(kAppleScriptParameterError, "A key code from 0 to 127 is expected.", ctx,
                      s.offset, s.length);
        if (!mayType(ctx, s)) return std::nullopt;
        sim::SimEvents::shared().record(
            "type",
            frontIdentifier() + " key code " + std::to_string(*code) + modifierText(s.modifiers));
        sim::SimAppTexts::shared().scriptKeyCode(static_cast<std::uint16_t>(*code), s.modifiers);
        // Command-V: the front application pastes.
        if (*code == kVK_ANSI_V && s.modifiers == std::vector<std::string>{"command down"})
          if (auto front = Workspace::shared().frontmostApplication())
            sim::pasteIntoApplication(front->bundleIdentifier());
        return std::nullopt;
      }
      case Stmt::K::Keystroke: {
        if (ctx.k != Context::K::SystemEvents) return notUnderstood("keystroke", ctx, s);
        auto v = eval(s.values.front(), ctx);
        if (!v) return std::nullopt;
        auto text = textOf(*v, ctx, s);
        if (!text) return std::nullopt;
        if (!mayType(ctx, s)) return std::nullopt;
        sim::SimEvents::shared().record(
            "type", frontIdentifier() + " \"" + *text + "\"" + modifierText(s.modifiers));
        sim::SimAppTexts::shared().scriptKeystroke(*text, s.modifiers);
        // Command-N: a browser in front opens a new window.
        if (lowered(*text) == "n" && s.modifiers == std::vector<std::string>{"command down"})
          if (auto front = Workspace::shared().frontmostApplication();
              front && sim::isBrowser(front->bundleIdentifier()))
            (void)sim::openBrowserWindow(front->bundleIdentifier(), {sim::kBlankTabAddress});
        return std::nullopt;
      }
      case Stmt::K::SetProcessFrontmost:
        return setProcessFrontmost(s, ctx);
      case Stmt::K::Quit: {
        // Only the Dock is quit this way: it comes back at once with the
        // tiles its preferences file holds.
        if (ctx.k != Context::K::Application || ctx.bundleIdentifier != kDockIdentifier)
          return notUnderstood("quit", ctx, s);
        sim::SimEvents::shared().record("quit", kDockIdentifier);
        // The Dock is never stopped here: its quit is logged and its tiles are reloaded from its
        // preferences.
        sim::SimWorkspace::shared().reloadDockItemsFromPreferences();
        return std::nullopt;
      }
      case Stmt::K::EmptyTrash: {
        if (ctx.k != Context::K::Application || ctx.bundleIdentifier != kFinderIdentifier)
          return notUnderstood("empty trash", ctx, s);
        // Finder is launched before the trash is touched; if the launch fails, nothing is deleted.
        if (!ensureRunning(ctx, s)) return std::nullopt;
        return emptyTrash(ctx, s);
      }
      case Stmt::K::Repeat:
        return repeat(s, ctx);
      case Stmt::K::Delay:
        return delay(s, ctx);
      case Stmt::K::OpenLocation:
        return openLocation(s, ctx);
      case Stmt::K::SetProperty:
        return setProperty(s, ctx);
      case Stmt::K::OpenTrash: {
        if (ctx.k != Context::K::Application || ctx.bundleIdentifier != kFinderIdentifier)
          return notUnderstood("open trash", ctx, s);
        if (!ensureRunning(ctx, s)) return std::nullopt;
        sim::SimEvents::shared().record("open", "trash");
        return std::nullopt;
      }
      case Stmt::K::SetCurrentPane: {
        if (ctx.k != Context::K::Application ||
            ctx.bundleIdentifier != kSystemPreferencesIdentifier)
          return notUnderstood("set current pane", ctx, s);
        auto v = eval(s.values.front(), ctx);
        if (!v) return std::nullopt;
        // Only a value made by `pane id`, or a variable holding one, carries a pane id; plain text
        // is refused.
        if (!v->paneId)
          return fail(kAppleScriptCannotCoerceError, "Can't make the value into a pane.", ctx,
                      s.offset, s.length);
        if (!ensureRunning(ctx, s)) return std::nullopt;
        sim::SimEvents::shared().record("open", "pane " + *v->paneId);
        return v;
      }
      case Stmt::K::RevealAnchor: {
        if (ctx.k != Context::K::Pane) return notUnderstood("reveal anchor", ctx, s);
        auto v = eval(s.values.front(), ctx);
        if (!v) return std::nullopt;
        auto anchor = textOf(*v, ctx, s);
        if (!anchor) return std::nullopt;
        // A Pane context has no bundle identifier of its own, so a System Preferences context is
        // built here to launch the right application before the anchor is logged.
        Context preferences;
        preferences.k = Context::K::Application;
        preferences.appName = "System Preferences";
        preferences.bundleIdentifier = kSystemPreferencesIdentifier;
        if (!ensureRunning(preferences, s)) return std::nullopt;
        sim::SimEvents::shared().record("open", "pane " + ctx.paneId + " anchor " + *anchor);
        return std::nullopt;
      }
      case Stmt::K::DisplayAlert:
        return displayAlert(s, ctx);
      case Stmt::K::OpenInformationWindow: {
        if (ctx.k != Context::K::Application || ctx.bundleIdentifier != kFinderIdentifier)
          return notUnderstood("open information window", ctx, s);
        auto v = eval(s.values.front(), ctx);
        if (!v) return std::nullopt;
        // The value must come from `POSIX file`, which is the only place filePath is set.
        if (!v->filePath)
          return fail(kAppleScriptCannotGetError, "Can't get information window of the value.", ctx,
                      s.offset, s.length);
        if (!ensureRunning(ctx, s)) return std::nullopt;
        sim::SimEvents::shared().record("info", *v->filePath);
        return std::nullopt;
      }
    }
    return std::nullopt;
  }

  // Deletes everything in the trash directory and logs the number removed, e.g. "emptied (3
  // items)". A missing trash directory logs 0 items. If an entry cannot be removed, an error names
  // it and nothing is logged, but entries already removed stay removed.
  std::optional<Value> emptyTrash(const Context& ctx, const Stmt& s) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path trash = trashDirectory();
    long removed = 0;
    if (fs::is_directory(trash, ec)) {
      // The listing is collected before anything is removed, so deleting entries does not disturb
      // the directory iteration. A listing error ends the collection quietly.
      std::vector<fs::path> entries;
      for (fs::directory_iterator it(trash, ec), end; !ec && it != end; it.increment(ec))
        entries.push_back(it->path());
      for (const auto& entry : entries) {
        std::error_code removeError;
        fs::remove_all(entry, removeError);
        if (removeError)
          return fail(kFinderOperationError,
                      "The item \"" + entry.filename().string() + "\" could not be deleted.", ctx,
                      s.offset, s.length);
        ++removed;
      }
    }
    sim::SimEvents::shared().record("trash", "emptied (" + std::to_string(removed) + " items)");
    return std::nullopt;
  }

  // Only this program or the top level may show an alert. On a click it yields {button returned:
  // TITLE}; a closed session or the cancel button becomes a user-canceled error.
  std::optional<Value> displayAlert(const Stmt& s, const Context& ctx) {
    if (ctx.k != Context::K::Self && ctx.k != Context::K::TopLevel)
      return notUnderstood("display alert", ctx, s);
    ScriptAlert alert;
    std::optional<Value> defaultButton, cancelButton;
    // alertLabels runs parallel to values. Default and cancel are only kept here and resolved
    // after the loop, because they may appear before `buttons` in the script.
    for (std::size_t i = 0; i < s.values.size(); ++i) {
      auto v = eval(s.values[i], ctx);
      if (!v) return std::nullopt;
      const std::string& label = s.alertLabels[i];
      if (label == "title" || label == "message") {
        auto text = textOf(*v, ctx, s);
        if (!text) return std::nullopt;
        (label == "title" ? alert.title : alert.message) = *text;
      } else if (label == "buttons") {
        std::vector<std::string> buttons;
        // A list must be all text. A single value that converts to text is one button, and
        // anything else leaves the list empty, which the count check below rejects.
        if (v->d.kind() == AppleEventDescriptor::Kind::List) {
          for (long n = 1; n <= v->d.numberOfItems(); ++n) {
            auto title = v->d.descriptorAtIndex(n).stringValue();
            if (!title)
              return fail(kAppleScriptCannotCoerceError, "Can't make a button title into text.",
                          ctx, s.offset, s.length);
            buttons.push_back(*title);
          }
        } else if (auto title = v->d.stringValue()) {
          buttons.push_back(*title);
        }
        if (buttons.empty() || buttons.size() > 3)
          return fail(kAppleScriptParameterError, "An alert takes one to three buttons.", ctx,
                      s.offset, s.length);
        alert.buttons = std::move(buttons);
      } else if (label == "default") {
        defaultButton = v;
      } else if (label == "cancel") {
        cancelButton = v;
      }
    }
    alert.style = s.style;
    // Without `buttons` the alert has a single OK button.
    if (alert.buttons.empty()) alert.buttons = {"OK"};
    // Buttons are named by title or by their 1-based place.
    auto place = [&](const std::optional<Value>& which) -> std::optional<long> {
      if (!which) return std::nullopt;
      if (auto n = integerOf(*which); n && *n >= 1 && *n <= static_cast<long>(alert.buttons.size()))
        return *n - 1;
      if (auto title = which->d.stringValue())
        for (std::size_t i = 0; i < alert.buttons.size(); ++i)
          if (alert.buttons[i] == *title) return static_cast<long>(i);
      return -1;
    };
    auto defaultPlace = place(defaultButton);
    auto cancelPlace = place(cancelButton);
    if ((defaultPlace && *defaultPlace < 0) || (cancelPlace && *cancelPlace < 0))
      return fail(kAppleScriptParameterError,
                  "The default or cancel button is not one of the buttons.", ctx, s.offset,
                  s.length);
    // The last button is the default unless another is named.
    alert.defaultButton =
        defaultPlace ? *defaultPlace : static_cast<long>(alert.buttons.size()) - 1;
    // Checked only after all parameters are valid, so a bad parameter off the main thread is
    // reported as a parameter error rather than as no user interaction.
    if (!isMainThread())
      return fail(kAppleScriptNoUserInteractionError, "No user interaction allowed.", ctx, s.offset,
                  s.length);
    auto chosen = runScriptAlert(alert);
    if (!chosen || (cancelPlace && *chosen == alert.buttons[*cancelPlace]))
      return fail(kAppleScriptUserCanceledError, "User canceled.", ctx, s.offset, s.length);
    Value answer;
    answer.d =
        AppleEventDescriptor::record({{"button returned", AppleEventDescriptor::text(*chosen)}});
    return answer;
  }


  // ---- Loops, pauses and browsers ---------------------------------------------

  // `repeat with NAME in LIST`: the variable holds each item in turn.
  std::optional<Value> repeat(const Stmt& s, const Context& ctx) {
    auto list = eval(s.values.front(), ctx);
    if (!list) return std::nullopt;
    if (list->d.kind() != AppleEventDescriptor::Kind::List)
      return fail(kAppleScriptCannotGetError, "Can't get every item of the value.", ctx, s.offset,
                  s.length);
    // The list is evaluated once; the loop walks this copy, whatever the body assigns.
    const AppleEventDescriptor items = list->d;
    for (long i = 1; i <= items.numberOfItems(); ++i) {
      // loopRuns_ is never reset during a run, so the limit applies to all loops together. Two
      // nested loops of 400 items each, for example, use 400 + 160000 runs and fail inside the
      // inner loop.
      if (++loopRuns_ > kMaximumLoopRuns)
        return fail(kAppleScriptStackOverflowError, "Stack overflow.", ctx, s.offset, s.length);
      Value item;
      item.d = items.descriptorAtIndex(i);
      // The loop variable is set in the current frame and keeps the last item after the loop ends.
      variables()[s.name] = item;
      auto last = block(s.body, ctx);
      if (error_ || returned_) return last;
    }
    return std::nullopt;
  }

  std::optional<Value> delay(const Stmt& s, const Context& ctx) {
    auto v = eval(s.values.front(), ctx);
    if (!v) return std::nullopt;
    // Integers and reals are accepted; text is not. NaN, infinities, negative values and anything
    // over 86400 seconds fail before any pause.
    auto seconds = isNumber(v->d) ? v->d.doubleValue() : std::nullopt;
    // A day at most: a runaway pause would hold the program's other work.
    if (!seconds || !std::isfinite(*seconds) || *seconds < 0 || *seconds > 86400)
      return fail(kAppleScriptParameterError, "delay takes a number of seconds.", ctx, s.offset,
                  s.length);
    pause(*seconds);
    return std::nullopt;
  }

  std::nullopt_t cannotGet(const std::string& what, const Context& ctx, std::size_t offset,
                           std::size_t length) {
    return fail(kAppleScriptCannotGetError, "Can't get " + what + ".", ctx, offset, length);
  }

  // The window or tab a value names, still open.
  std::optional<sim::ForeignWindow> windowOf(const BrowserObject& object) {
    // A window counts only if the window server still has it and an application owns it. Tab 0
    // always passes the tab check, and tab N needs at least N tabs.
    auto window = sim::SimWindowServer::shared().foreignWindow(object.window);
    if (!window || sim::ownerOfWindow(object.window).empty()) return std::nullopt;
    if (object.tab > window->tabs.size()) return std::nullopt;
    return window;
  }

  // The browser's front window (window 1).
  std::optional<BrowserObject> frontWindow(const Context& ctx) {
    // browserWindows lists the windows front to back, so the first one is window 1.
    auto windows = sim::browserWindows(ctx.bundleIdentifier);
    if (windows.empty()) return std::nullopt;
    return BrowserObject{windows.front(), 0};
  }

  // The object a property is asked of: the one named, else the one told.
  std::optional<BrowserObject> subject(const std::vector<Expr>& of, const Context& ctx,
                                       std::size_t offset, std::size_t length,
                                       const std::string& what) {
    // A named object must be a live browser window or tab, otherwise the message reads "Can't get
    // WHAT of the value.". Without one, the told window or tab is used, then the told browser's
    // front window, and otherwise WHAT alone cannot be got.
    if (!of.empty()) {
      auto v = eval(of.front(), ctx);
      if (!v) return std::nullopt;
      auto object = browserObjectOf(v->d);
      if (!object || !windowOf(*object)) return cannotGet(what + " of the value", ctx, offset, length);
      return object;
    }
    if (ctx.window) return BrowserObject{ctx.window, ctx.tab};
    if (inBrowser(ctx))
      if (auto front = frontWindow(ctx)) return front;
    return cannotGet(what, ctx, offset, length);
  }

  std::optional<Value> property(const Expr& e, const Context& ctx) {
    auto object = subject(e.of, ctx, e.offset, e.length, e.text);
    if (!object) return std::nullopt;
    auto window = windowOf(*object);
    if (!window) return cannotGet(e.text, ctx, e.offset, e.length);
    Value v;
    // Only a tab has a URL; tab N reads tabs[N-1].
    if (e.text == "url") {
      if (!object->tab) return cannotGet("URL of a window", ctx, e.offset, e.length);
      v.d = AppleEventDescriptor::text(window->tabs[object->tab - 1]);
    } else if (e.text == "miniaturized") {
      if (object->tab) return cannotGet("miniaturized of a tab", ctx, e.offset, e.length);
      v.d = AppleEventDescriptor::boolean(window->minimized);
    } else {  // "active tab", "current tab": the last one
      if (object->tab || window->tabs.empty()) return cannotGet(e.text, ctx, e.offset, e.length);
      v.d = referenceTo({object->window, window->tabs.size()});
    }
    return v;
  }

  // `every window` of a browser, `every tab of WINDOW` (missing value for a
  // window without tabs).
  std::optional<Value> every(const Expr& e, const Context& ctx) {
    Value v;
    std::vector<AppleEventDescriptor> items;
    if (e.text == "window") {
      if (!e.of.empty() || !inBrowser(ctx)) return cannotGet("every window", ctx, e.offset, e.length);
      for (long number : sim::browserWindows(ctx.bundleIdentifier))
        items.push_back(referenceTo({number, 0}));
      v.d = AppleEventDescriptor::list(std::move(items));
      return v;
    }
    auto object = subject(e.of, ctx, e.offset, e.length, "every tab");
    if (!object) return std::nullopt;
    auto window = windowOf(*object);
    if (!window || object->tab) return cannotGet("every tab", ctx, e.offset, e.length);
    // A window with no tabs gives a Value whose descriptor is left default, the same value the
    // MissingValue expression produces, rather than an empty list.
    if (window->tabs.empty()) return v;  // missing value
    for (std::size_t i = 1; i <= window->tabs.size(); ++i) items.push_back(referenceTo({object->window, i}));
    v.d = AppleEventDescriptor::list(std::move(items));
    return v;
  }

  // `window N` of a browser (front to back), `tab N [of WINDOW]`.
  std::optional<Value> browserElement(const Expr& e, const Value& selector,
                                      const std::optional<Value>& container, const Context& ctx) {
    auto n = integerOf(selector);
    // Used in error messages, for example "window 2", or "tab ?" when the selector is not a whole
    // number.
    const std::string what = e.text + " " + (n ? std::to_string(*n) : std::string("?"));
    Value v;
    if (e.text == "window") {
      if (container || !inBrowser(ctx)) return cannotGet(what, ctx, e.offset, e.length);
      auto windows = sim::browserWindows(ctx.bundleIdentifier);
      if (!n || *n < 1 || *n > static_cast<long>(windows.size()))
        return cannotGet(what, ctx, e.offset, e.length);
      v.d = referenceTo({windows[static_cast<std::size_t>(*n - 1)], 0});
      return v;
    }
    // Tabs are looked up in the given container, else the told window (even when a tab of it was
    // told, the whole window is used), else the front window of the told browser.
    std::optional<BrowserObject> object;
    if (container) {
      object = browserObjectOf(container->d);
    } else if (ctx.window) {
      object = BrowserObject{ctx.window, 0};
    } else if (inBrowser(ctx)) {
      object = frontWindow(ctx);
    }
    // A container that is itself a tab has no tabs to index, so it fails just like a closed
    // window.
    auto window = object && !object->tab ? windowOf(*object) : std::nullopt;
    if (!window || !n || *n < 1 || *n > static_cast<long>(window->tabs.size()))
      return cannotGet(what, ctx, e.offset, e.length);
    v.d = referenceTo({object->window, static_cast<std::size_t>(*n)});
    return v;
  }

  // The URL of a `with properties` record, if it has one.
  std::optional<std::optional<std::string>> addressProperty(const Expr& e, const Context& ctx) {
    if (e.items.empty()) return std::optional<std::string>();
    auto record = eval(e.items.front(), ctx);
    if (!record) return std::nullopt;
    const Expr& r = e.items.front();
    for (std::size_t i = 0; i < r.labels.size(); ++i)
      if (r.labels[i] == "url") {
        auto text = record->d.descriptorAtIndex(static_cast<long>(i) + 1).stringValue();
        if (!text)
          return fail(kAppleScriptCannotCoerceError, "Can't make the URL into type text.", ctx,
                      e.offset, e.length);
        return std::optional<std::string>(*text);
      }
    return std::optional<std::string>();
  }

  // `make new document|window|tab`: TextEdit's empty document, a browser's
  // window (with one tab) or tab (at the end of its window, current).
  std::optional<Value> make(const Expr& e, const Context& ctx) {
    const std::string what = "make new " + e.text;
    // TextEdit's `make new document` adds an Untitled window, brings it to the front and logs it,
    // and gives no value.
    if (ctx.k == Context::K::Application && ctx.bundleIdentifier == kTextEditIdentifier &&
        e.text == "document") {
      if (!ensureRunning(ctx, e.offset, e.length)) return std::nullopt;
      auto number = sim::SimWorkspace::shared().addWindow(kTextEditIdentifier, "Untitled",
                                                          Rect{160, 160, 480, 360});
      if (number) (void)sim::SimWindowServer::shared().raiseWindow(*number);
      sim::SimEvents::shared().recordQuoted("document", kTextEditIdentifier, "Untitled");
      return std::nullopt;
    }
    if (!inBrowser(ctx) || (e.text != "document" && e.text != "window" && e.text != "tab"))
      return fail(kAppleScriptNotUnderstoodError, "\"" + what + "\" is not understood.", ctx,
                  e.offset, e.length);
    // The properties are evaluated before the browser is launched, so a bad URL fails without
    // launching anything. Without a url, the blank tab address is used.
    auto address = addressProperty(e, ctx);
    if (!address) return std::nullopt;
    const std::string url = address->value_or(sim::kBlankTabAddress);
    if (!ensureRunning(ctx, e.offset, e.length)) return std::nullopt;
    Value v;
    if (e.text != "tab") {
      auto number = sim::openBrowserWindow(ctx.bundleIdentifier, {url});
      if (!number) return cannotGet("a new window", ctx, e.offset, e.length);
      v.d = referenceTo({*number, 0});
      return v;
    }
    auto object = subject(e.of, ctx, e.offset, e.length, "a window for the tab");
    if (!object) return std::nullopt;
    if (object->tab) return cannotGet("a window for the tab", ctx, e.offset, e.length);
    // addBrowserTab gives the new tab's 1-based place, which makes up the returned reference.
    auto place = sim::addBrowserTab(object->window, url);
    if (!place) return cannotGet("a window for the tab", ctx, e.offset, e.length);
    v.d = referenceTo({object->window, *place});
    return v;
  }

  // `set URL [of TAB] to TEXT`, `set current tab [of WINDOW] to TAB`. A URL
  // set outside a browser's tab is a variable as ever.
  std::optional<Value> setProperty(const Stmt& s, const Context& ctx) {
    // Two values mean an `of` object was given as the first value; the new value is always the
    // last.
    const bool named = s.values.size() == 2;
    // Outside a told tab, an unqualified `set url` is an ordinary variable assignment, so scripts
    // can use a variable named url.
    if (!named && s.name == "url" && !ctx.tab) {
      auto v = eval(s.values.back(), ctx);
      if (v) variables()[s.name] = *v;
      return v;
    }
    std::vector<Expr> of;
    if (named) of.push_back(s.values.front());
    auto object = subject(of, ctx, s.offset, s.length, s.name);
    if (!object) return std::nullopt;
    auto v = eval(s.values.back(), ctx);
    if (!v) return std::nullopt;
    if (s.name == "url") {
      auto text = joinedText(v->d);
      if (!text)
        return fail(kAppleScriptCannotCoerceError, "Can't make the value into type text.", ctx,
                    s.offset, s.length);
      if (!object->tab || !sim::setBrowserTabAddress(object->window, object->tab, *text))
        return cannotGet("URL of the value", ctx, s.offset, s.length);
      return v;
    }
    // Any property other than url sets the current tab. The value must be a tab reference of the
    // same window, and selectBrowserTab must accept it.
    auto tab = browserObjectOf(v->d);
    if (object->tab || !tab || tab->window != object->window || !tab->tab ||
        !sim::selectBrowserTab(object->window, tab->tab))
      return cannotGet("current tab of the window", ctx, s.offset, s.length);
    return v;
  }

  // `open location TEXT` told to a browser: the front window's empty tab
  // shows it, else a new tab there; a new window when there is none.
  std::optional<Value> openLocation(const Stmt& s, const Context& ctx) {
    if (!inBrowser(ctx)) return notUnderstood("open location", ctx, s);
    auto v = eval(s.values.front(), ctx);
    if (!v) return std::nullopt;
    // Unlike set URL, only a value that converts to text directly is accepted; lists are not
    // joined.
    auto text = v->d.stringValue();
    if (!text)
      return fail(kAppleScriptCannotCoerceError, "Can't make the value into type text.", ctx,
                  s.offset, s.length);
    if (!ensureRunning(ctx, s)) return std::nullopt;
    auto front = frontWindow(ctx);
    auto window = front ? windowOf(*front) : std::nullopt;
    if (!window) {
      (void)sim::openBrowserWindow(ctx.bundleIdentifier, {*text});
    } else if (!window->tabs.empty() && window->tabs.back() == sim::kBlankTabAddress) {
      (void)sim::setBrowserTabAddress(front->window, window->tabs.size(), *text);
    } else {
      (void)sim::addBrowserTab(front->window, *text);
    }
    return std::nullopt;
  }

  // System Events' `processes where name is NAME`: the running ones.
  std::optional<Value> processesNamed(const Expr& e, const Context& ctx) {
    if (ctx.k != Context::K::SystemEvents) return cannotGet("processes", ctx, e.offset, e.length);
    auto name = eval(e.items.front(), ctx);
    if (!name) return std::nullopt;
    // A name that is not text, or no match, gives an empty list rather than an error. Each
    // matching process adds its own reference, so two processes with the same name appear twice.
    auto text = name->d.stringValue();
    std::vector<AppleEventDescriptor> items;
    if (text)
      for (auto& app : Workspace::shared().runningApplications())
        if (app->localizedName() == *text)
          items.push_back(AppleEventDescriptor::reference("process \"" + *text + "\""));
    Value v;
    v.d = AppleEventDescriptor::list(std::move(items));
    return v;
  }

  // ---- Handlers ---------------------------------------------------------------

  std::optional<Value> call(const Expr& e, const Context& ctx) {
    auto it = handlers_.find(e.text);
    if (it == handlers_.end())
      return fail(kAppleScriptNotUnderstoodError, "\"" + e.written + "\" is not understood.", ctx,
                  e.offset, e.length);
    // Without `my`, a call inside a tell block goes to the told application.
    if (!e.boolean && ctx.k != Context::K::TopLevel)
      return fail(kAppleScriptNotUnderstoodError, "Can't continue " + e.written + ".", ctx,
                  e.offset, e.length);
    const Stmt& handler = *it->second;
    if (handler.names.size() != e.items.size())
      return fail(kAppleScriptParametersMismatchError,
                  "The parameters of " + e.written + " don't match.", ctx, e.offset, e.length);
    std::map<std::string, Value> frame;
    for (std::size_t i = 0; i < e.items.size(); ++i) {
      // Arguments are evaluated in the caller's frame and context, before the depth check, so they
      // may call handlers themselves.
      auto argument = eval(e.items[i], ctx);
      if (!argument) return std::nullopt;
      frame[handler.names[i]] = std::move(*argument);
    }
    // At most 100 handler calls may be active at once; the 101st nested call fails before its
    // frame is pushed.
    if (callDepth_ >= kMaximumCallDepth)
      return fail(kAppleScriptStackOverflowError, "Stack overflow.", ctx, e.offset, e.length);
    ++callDepth_;
    frames_.push_back(std::move(frame));
    // The body always runs in a fresh top-level Context, whatever the caller was telling.
    auto result = block(handler.body, Context{});
    // The frame is popped and the depth lowered even after an error, so the counters stay balanced
    // while the error unwinds.
    frames_.pop_back();
    --callDepth_;
    returned_ = false;
    if (error_) return std::nullopt;
    return result;
  }

  // ---- Values -----------------------------------------------------------------

  static bool isNumber(const AppleEventDescriptor& d) {
    return d.kind() == AppleEventDescriptor::Kind::Integer ||
           d.kind() == AppleEventDescriptor::Kind::Real;
  }

  // Numbers compare by value, texts without regard to case.
  std::optional<Value> compare(const Expr& e, const Context& ctx) {
    // Both sides are always evaluated, left first.
    auto left = eval(e.items[0], ctx);
    if (!left) return std::nullopt;
    auto right = eval(e.items[1], ctx);
    if (!right) return std::nullopt;
    const auto& a = left->d;
    const auto& b = right->d;
    int order = 0;  // -1, 0, 1
    bool ordered = true;
    if (isNumber(a) && isNumber(b)) {
      // Integers and reals compare by value, so 2 = 2.0 is true.
      double x = *a.doubleValue(), y = *b.doubleValue();
      order = x < y ? -1 : (x > y ? 1 : 0);
    } else if (a.kind() == AppleEventDescriptor::Kind::Text &&
               b.kind() == AppleEventDescriptor::Kind::Text) {
      // Texts compare after lowering, so "ABC" = "abc" is true and "a" < "B" holds.
      int c = lowered(*a.stringValue()).compare(lowered(*b.stringValue()));
      order = c < 0 ? -1 : (c > 0 ? 1 : 0);
    } else {
      ordered = false;
      // Mixed or other kinds can only be tested with = and !=, using descriptor equality, so "2" =
      // 2 is false. Any ordering test on them fails below.
      order = a == b ? 0 : 1;
    }
    bool answer = false;
    if (e.text == "=") {
      answer = order == 0;
    } else if (e.text == "!=") {
      answer = order != 0;
    } else if (!ordered) {
      return fail(kAppleScriptCannotCoerceError, "Can't compare the values.", ctx, e.offset,
                  e.length);
    } else if (e.text == "<") {
      answer = order < 0;
    } else if (e.text == ">") {
      answer = order > 0;
    } else if (e.text == "<=") {
      answer = order <= 0;
    } else {
      answer = order >= 0;
    }
    Value v;
    v.d = AppleEventDescriptor::boolean(answer);
    return v;
  }

  std::optional<Value> lengthOf(const Expr& e, const Context& ctx) {
    if (e.of.empty())
      return fail(kAppleScriptCannotGetError, "Can't get length.", ctx, e.offset, e.length);
    auto of = eval(e.of.front(), ctx);
    if (!of) return std::nullopt;
    Value v;
    if (of->d.kind() == AppleEventDescriptor::Kind::List) {
      v.d = AppleEventDescriptor::integer(of->d.numberOfItems());
    } else if (of->d.kind() == AppleEventDescriptor::Kind::Text) {
      // Counts characters of the UTF-8 text by skipping continuation bytes (10xxxxxx): "é" is two
      // bytes but has length 1.
      std::int64_t characters = 0;
      const std::string text = *of->d.stringValue();
      for (unsigned char c : text)
        if ((c & 0xC0) != 0x80) ++characters;
      v.d = AppleEventDescriptor::integer(characters);
    } else {
      return fail(kAppleScriptCannotGetError, "Can't get length of the value.", ctx, e.offset,
                  e.length);
    }
    return v;
  }

  // The container is evaluated before the selector. Items, windows and tabs are handled
  // separately, and everything else is a System Events UI element; a range (e.boolean) is only
  // allowed for list items.
  std::optional<Value> element(const Expr& e, const Context& ctx) {
    std::optional<Value> container;
    if (!e.of.empty()) {
      container = eval(e.of.front(), ctx);
      if (!container) return std::nullopt;
    }
    auto selector = eval(e.items[0], ctx);
    if (!selector) return std::nullopt;
    if (e.text == "item") return listItems(e, *selector, container, ctx);
    if (e.text == "window" || e.text == "tab") return browserElement(e, *selector, container, ctx);
    if (e.boolean)
      return fail(kAppleScriptCannotGetError, "Can't get a range of " + e.text + " elements.", ctx,
                  e.offset, e.length);
    return uiElement(e, *selector, container, ctx);
  }

  // `item N of LIST`, `items I through J of LIST`; negative places count from the end.
  std::optional<Value> listItems(const Expr& e, const Value& selector,
                                 const std::optional<Value>& container, const Context& ctx) {
    if (!container || container->d.kind() != AppleEventDescriptor::Kind::List)
      return fail(kAppleScriptCannotGetError, "Can't get item of the value.", ctx, e.offset,
                  e.length);
    const long count = container->d.numberOfItems();
    // Converts a place to a 1-based index. For a 5-item list, -1 gives 5 and -5 gives 1, while -6
    // and 6 give none.
    auto place = [&](const Value& v) -> std::optional<long> {
      auto n = integerOf(v);
      if (!n) return std::nullopt;
      long p = *n < 0 ? count + 1 + *n : *n;
      if (p < 1 || p > count) return std::nullopt;
      return p;
    };
    auto first = place(selector);
    std::optional<long> last = first;
    if (e.boolean) {
      auto end = eval(e.items[1], ctx);
      if (!end) return std::nullopt;
      last = place(*end);
    }
    if (!first || !last)
      return fail(kAppleScriptCannotGetError,
                  std::string(e.boolean ? "Can't get items" : "Can't get item") + " of a list of " +
                      std::to_string(count) + " items.",
                  ctx, e.offset, e.length);
    Value v;
    if (!e.boolean) {
      v.d = container->d.descriptorAtIndex(*first);
      return v;
    }
    std::vector<AppleEventDescriptor> items;
    // A reversed range is put in order: items 4 through 2 of {a,b,c,d,e} give {b,c,d}, not
    // {d,c,b}.
    for (long i = std::min(*first, *last); i <= std::max(*first, *last); ++i)
      items.push_back(container->d.descriptorAtIndex(i));
    v.d = AppleEventDescriptor::list(std::move(items));
    return v;
  }

  std::optional<Value> uiElement(const Expr& e, const Value& selector,
                                 const std::optional<Value>& container, const Context& ctx) {
    // Shadows the member cannotGet so that every error here uses the element expression's offset
    // and length.
    auto cannotGet = [&](const std::string& what) {
      return fail(kAppleScriptCannotGetError, "Can't get " + what + ".", ctx, e.offset, e.length);
    };
    auto name = selector.d.kind() == AppleEventDescriptor::Kind::Text ? selector.d.stringValue()
                                                                      : std::nullopt;
    const UiElement* parent = container && container->ui ? &*container->ui : nullptr;
    Value v;
    // The chain runs process "X" → menu bar 1 → menu bar item "File" → menu "File" → menu item
    // "Save". Each step requires the kind produced by the step before it.
    if (e.text == "process") {
      if (container || ctx.k != Context::K::SystemEvents || !name) return cannotGet("process");
      std::shared_ptr<RunningApplication> process;
      // As in setProcessFrontmost, the last running application with that name wins.
      for (auto& app : Workspace::shared().runningApplications())
        if (app->localizedName() == *name) process = app;
      if (!process) return cannotGet("process \"" + *name + "\"");
      UiElement ui;
      ui.bundleIdentifier = process->bundleIdentifier();
      ui.processName = *name;
      ui.entries = sim::SimApplicationMenus::shared().menuBar(ui.bundleIdentifier, ui.processName);
      v.ui = std::move(ui);
    } else if (e.text == "menu bar") {
      if (!parent || parent->k != UiElement::K::Process ||
          selector.d != AppleEventDescriptor::integer(1))
        return cannotGet("menu bar");
      v.ui = *parent;
      v.ui->k = UiElement::K::MenuBar;
    } else if (e.text == "menu bar item" || e.text == "menu item") {
      const bool top = e.text == "menu bar item";
      if (!parent || parent->k != (top ? UiElement::K::MenuBar : UiElement::K::Menu) || !name)
        return cannotGet(e.text);
      auto entry = std::find_if(
          parent->entries.begin(), parent->entries.end(),
          [&](const ApplicationMenuEntry& m) { return !m.isSeparator() && m.title == *name; });
      if (entry == parent->entries.end()) return cannotGet(e.text + " \"" + *name + "\"");
      UiElement ui = *parent;
      ui.k = top ? UiElement::K::MenuBarItem : UiElement::K::MenuItem;
      ui.path.push_back(*name);
      ui.hasSubmenu = entry->hasSubmenu;
      ui.entries = entry->items;
      v.ui = std::move(ui);
    } else {  // "menu": the one menu of a menu bar item or of an entry with a submenu
      if (!parent ||
          (parent->k != UiElement::K::MenuBarItem && parent->k != UiElement::K::MenuItem) ||
          !parent->hasSubmenu || !name || *name != parent->path.back())
        return cannotGet(std::string("menu") + (name ? " \"" + *name + "\"" : ""));
      v.ui = *parent;
      v.ui->k = UiElement::K::Menu;
    }
    // The descriptor only names the kind; the ui tag holds what click needs.
    v.d = AppleEventDescriptor::reference(e.text);
    return v;
  }

  // ---- Commands ---------------------------------------------------------------

  // System Events' `click`: a menu entry of a running application is chosen.
  std::optional<Value> click(const Stmt& s, const Context& ctx) {
    if (ctx.k != Context::K::SystemEvents) return notUnderstood("click", ctx, s);
    auto v = eval(s.values.front(), ctx);
    if (!v) return std::nullopt;
    // Only a menu item can be clicked; a menu bar item or menu fails.
    if (!v->ui || v->ui->k != UiElement::K::MenuItem)
      return fail(kAppleScriptCannotGetError, "Can't click the value.", ctx, s.offset, s.length);
    if (!mayType(ctx, s)) return std::nullopt;
    std::string text = sim::SimEvents::escape(v->ui->bundleIdentifier);
    // Logs the bundle identifier followed by each quoted title of the path, e.g. the File then
    // Save titles for File > Save.
    for (const auto& title : v->ui->path) text += " " + sim::SimEvents::quote(title);
    sim::SimEvents::shared().record("menu", text, text);
    return std::nullopt;
  }

  // Only `sleep N` is understood, and no shell runs it: time passes while
  // the application's other work waits.
  std::optional<Value> shellScript(const Stmt& s, const Context& ctx) {
    auto v = eval(s.values.front(), ctx);
    if (!v) return std::nullopt;
    // Only a single text value is accepted; a list is not joined.
    auto text = v->d.kind() == AppleEventDescriptor::Kind::Text ? v->d.stringValue() : std::nullopt;
    auto seconds = text ? sleepSeconds(*text) : std::nullopt;
    if (!seconds) return notUnderstood("do shell script", ctx, s);
    // Logs the number exactly as the script wrote it, the text after "sleep ".
    sim::SimEvents::shared().record("sleep", text->substr(6));
    pause(*seconds);
    return std::nullopt;
  }

  // The manual clock moves at once (the application's other work waits);
  // the real one is slept.
  static void pause(double seconds) {
    // Under a manual clock the time moves forward at once and nothing sleeps; otherwise the
    // calling thread sleeps.
    if (ManualClock* manual = manualClock())
      manual->setNow(manual->now() + seconds);
    else
      std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  }

  // "sleep " and a non-negative decimal number: its seconds.
  static std::optional<double> sleepSeconds(const std::string& text) {
    // "sleep 1.5" gives 1.5, and "sleep .5" and "sleep 2." are accepted. "sleep -1", "sleep 1e3",
    // "sleep 1 " and "sleep " are rejected.
    if (!text.starts_with("sleep ") || text.size() == 6) return std::nullopt;
    bool digits = false, point = false;
    for (std::size_t i = 6; i < text.size(); ++i) {
      char c = text[i];
      if (c >= '0' && c <= '9') {
        digits = true;
      } else if (c == '.' && !point) {
        point = true;
      } else {
        return std::nullopt;
      }
    }
    if (!digits) return std::nullopt;
    double seconds = std::strtod(text.c_str() + 6, nullptr);
    // A long enough run of digits overflows to infinity in strtod and is refused here.
    if (!std::isfinite(seconds)) return std::nullopt;
    return seconds;
  }

  // This program's own verbs, told to it or run from the script's top level.
  static bool isOwnCommand(const std::string& verb, const Context& ctx) {
    // Registered verbs are only recognised at the top level or when this program is told;
    // elsewhere they are not understood.
    return (ctx.k == Context::K::Self || ctx.k == Context::K::TopLevel) &&
           ScriptCommandRegistry::shared().hasCommand(verb);
  }

  std::optional<Value> command(const Stmt& s, const Context& ctx) {
    if (!isOwnCommand(s.name, ctx)) return notUnderstood(s.name, ctx, s);
    auto v = eval(s.values.front(), ctx);
    if (!v) return std::nullopt;
    auto text = v->d.stringValue();
    if (!text)
      return fail(kAppleScriptCannotCoerceError, "Can't make the value into type text.", ctx,
                  s.offset, s.length);
    // The text is handed over as a plist string; the lone-word form hands over no parameter.
    PlistValue parameter(*text);
    return runOwnCommand(s.name, &parameter, ctx, s);
  }

  // Handed over at once; the command's error fails the script.
  std::optional<Value> runOwnCommand(const std::string& verb, const PlistValue* parameter,
                                     const Context& ctx, const Stmt& s) {
    // Commands run only on the main thread; elsewhere the script gets a timed-out error, and the
    // command does not run.
    if (!isMainThread())
      return fail(kAppleScriptTimedOutError, ownName() + " takes commands on its main thread only.",
                  ctx, s.offset, s.length);
    ScriptReply reply = ScriptCommandRegistry::shared().execute(verb, parameter);
    if (!reply.ok()) {
      // The command's own error number and text are reported as coming from this program, whatever
      // the context.
      Context own = ctx;
      own.appName = ownName();
      return fail(reply.errorNumber, reply.errorString, own, s.offset, s.length);
    }
    return std::nullopt;
  }

  std::optional<Value> variable(const std::string& name, const std::string& written,
                                const Context& ctx, std::size_t offset, std::size_t length) {
    // Looks only in the current frame, so a handler cannot read top-level variables.
    auto it = variables().find(name);
    if (it == variables().end())
      return fail(kAppleScriptVariableNotDefinedError,
                  "The variable " + written + " is not defined.", ctx, offset, length);
    return it->second;
  }

  static std::optional<long> integerOf(const Value& v) {
    if (auto n = v.d.integerValue()) return static_cast<long>(*n);
    // Whole reals up to a billion in magnitude also count: 3.0 gives 3, while 3.5 and 1e10 give
    // none.
    if (auto r = v.d.doubleValue(); r && std::floor(*r) == *r && std::fabs(*r) < 1e9)
      return static_cast<long>(*r);
    return std::nullopt;
  }

  // Text of a value; a list of texts joins its items.
  std::optional<std::string> textOf(const Value& v, const Context& ctx, const Stmt& s) {
    if (auto text = joinedText(v.d)) return text;
    return fail(kAppleScriptCannotCoerceError, "Can't make the value into type text.", ctx,
                s.offset, s.length);
  }
  // Lists are joined recursively with no separator: {"a", {"b","c"}} gives "abc". A single item
  // that is not text makes the whole value fail.
  static std::optional<std::string> joinedText(const AppleEventDescriptor& d) {
    if (d.kind() == AppleEventDescriptor::Kind::List) {
      std::string out;
      for (long i = 1; i <= d.numberOfItems(); ++i) {
        auto part = joinedText(d.descriptorAtIndex(i));
        if (!part) return std::nullopt;
        out += *part;
      }
      return out;
    }
    return d.stringValue();
  }

  std::optional<Value> eval(const Expr& e, const Context& ctx) {
    Nested nested(nesting_);
    if (nesting_ > kMaximumNesting)
      return fail(kAppleScriptStackOverflowError, "Stack overflow.", ctx, e.offset, e.length);
    Value v;
    switch (e.k) {
      case Expr::K::Element:
        return element(e, ctx);
      case Expr::K::Length:
        return lengthOf(e, ctx);
      case Expr::K::Call:
        return call(e, ctx);
      case Expr::K::Compare:
        return compare(e, ctx);
      case Expr::K::Every:
        return every(e, ctx);
      case Expr::K::Property:
        return property(e, ctx);
      case Expr::K::Make:
        return make(e, ctx);
      case Expr::K::ProcessesNamed:
        return processesNamed(e, ctx);
      case Expr::K::MissingValue:
        return v;
      case Expr::K::Not:
      case Expr::K::Logical: {
        // `and` and `or` stop at the first side that decides.
        bool answer = e.k == Expr::K::Logical && e.text == "and";
        for (const auto& side : e.items) {
          auto operand = eval(side, ctx);
          if (!operand) return std::nullopt;
          if (operand->d.kind() != AppleEventDescriptor::Kind::Boolean)
            return fail(kAppleScriptCannotCoerceError, "Can't make the value into type boolean.",
                        ctx, e.offset, e.length);
          const bool b = operand->d == AppleEventDescriptor::boolean(true);
          if (e.k == Expr::K::Not) {
            answer = !b;
          } else if (e.text == "and" ? !b : b) {
            answer = b;
            break;
          }
        }
        v.d = AppleEventDescriptor::boolean(answer);
        return v;
      }
      case Expr::K::Exists: {
        auto operand = eval(e.items.front(), ctx);
        if (!operand) return std::nullopt;
        const auto& d = operand->d;
        // A null descriptor or an empty list counts as not existing; any other value exists.
        v.d = AppleEventDescriptor::boolean(
            d.kind() != AppleEventDescriptor::Kind::Null &&
            (d.kind() != AppleEventDescriptor::Kind::List || d.numberOfItems() > 0));
        return v;
      }
      case Expr::K::Coerce: {
        auto operand = eval(e.items.front(), ctx);
        if (!operand) return std::nullopt;
        // Coercion to text is the only one supported, and lists are joined.
        auto text = joinedText(operand->d);
        if (!text)
          return fail(kAppleScriptCannotCoerceError, "Can't make the value into type text.", ctx,
                      e.offset, e.length);
        v.d = AppleEventDescriptor::text(*text);
        return v;
      }
      case Expr::K::Text:
        v.d = AppleEventDescriptor::text(e.text);
        return v;
      case Expr::K::Integer:
        v.d = AppleEventDescriptor::integer(e.integer);
        return v;
      case Expr::K::Real:
        v.d = AppleEventDescriptor::real(e.real);
        return v;
      case Expr::K::Boolean:
        v.d = AppleEventDescriptor::boolean(e.boolean);
        return v;
      case Expr::K::Variable:
        // A browser's `windows`, unless the script has a variable of that name.
        if (e.text == "windows" && !variables().count(e.text) && inBrowser(ctx)) {
          Expr all = e;
          all.k = Expr::K::Every;
          all.text = "window";
          return every(all, ctx);
        }
        return variable(e.text, e.written, ctx, e.offset, e.length);
      case Expr::K::List:
      case Expr::K::Record: {
        std::vector<AppleEventDescriptor> items;
        for (const auto& item : e.items) {
          auto iv = eval(item, ctx);
          if (!iv) return std::nullopt;
          items.push_back(iv->d);
        }
        if (e.k == Expr::K::List) {
          v.d = AppleEventDescriptor::list(std::move(items));
        } else {
          std::vector<std::pair<std::string, AppleEventDescriptor>> fields;
          // labels runs parallel to items, so item i is stored under label i.
          for (std::size_t i = 0; i < items.size(); ++i) fields.emplace_back(e.labels[i], items[i]);
          v.d = AppleEventDescriptor::record(std::move(fields));
        }
        return v;
      }
      case Expr::K::Concat: {
        auto first = eval(e.items.front(), ctx);
        if (!first) return std::nullopt;
        v = *first;
        for (std::size_t i = 1; i < e.items.size(); ++i) {
          auto next = eval(e.items[i], ctx);
          if (!next) return std::nullopt;
          // With text on the left the right side becomes text: "a" & {"b","c"} gives "abc".
          // Otherwise both sides are spread into one list, flattening one level: 1 & {2,3} gives
          // {1,2,3}, and {1} & "x" gives {1,"x"}.
          if (v.d.kind() == AppleEventDescriptor::Kind::Text) {
            auto right = joinedText(next->d);
            if (!right)
              return fail(kAppleScriptCannotCoerceError, "Can't make the value into type text.",
                          ctx, e.offset, e.length);
            v.d = AppleEventDescriptor::text(*v.d.stringValue() + *right);
          } else {
            std::vector<AppleEventDescriptor> items;
            auto append = [&](const AppleEventDescriptor& d) {
              if (d.kind() == AppleEventDescriptor::Kind::List)
                for (long n = 1; n <= d.numberOfItems(); ++n)
                  items.push_back(d.descriptorAtIndex(n));
              else
                items.push_back(d);
            };
            append(v.d);
            append(next->d);
            v.d = AppleEventDescriptor::list(std::move(items));
          }
          // The combined value is no longer the pane it may have started as, so it can no longer
          // be told or set as a pane.
          v.paneId.reset();
        }
        return v;
      }
      case Expr::K::AsciiCharacter: {
        auto n = eval(e.items.front(), ctx);
        if (!n) return std::nullopt;
        auto code = integerOf(*n);
        if (!code || *code < 0 || *code > 127)
          return fail(kAppleScriptParameterError, "ASCII character takes a number from 0 to 127.",
                      ctx, e.offset, e.length);
        // A code from 0 to 127 becomes a one-byte text.
        v.d = AppleEventDescriptor::text(std::string(1, static_cast<char>(*code)));
        return v;
      }
      case Expr::K::Pane: {
        auto id = eval(e.items.front(), ctx);
        if (!id) return std::nullopt;
        auto text = id->d.stringValue();
        // `pane id` only works inside System Preferences; elsewhere it fails even when the id is
        // valid text.
        if (!text || !ctx.inPreferences)
          return fail(kAppleScriptCannotGetError,
                      "Can't get pane id \"" + (text ? *text : std::string()) + "\".", ctx,
                      e.offset, e.length);
        v.d = AppleEventDescriptor::reference("pane id \"" + *text + "\"");
        v.paneId = *text;
        return v;
      }
      case Expr::K::PosixFile: {
        auto path = eval(e.items.front(), ctx);
        if (!path) return std::nullopt;
        auto text = path->d.stringValue();
        if (!text)
          return fail(kAppleScriptCannotCoerceError, "Can't make the value into a file.", ctx,
                      e.offset, e.length);
        // An alias must name something that exists.
        std::error_code missing;
        // e.boolean marks the alias form, which needs a path that exists on disk or an installed
        // application's path. The plain file form accepts any path, and the error_code overload of
        // exists does not throw.
        if (e.boolean && !std::filesystem::exists(*text, missing) &&
            !sim::SimWorkspace::shared().installedApplicationAtPath(*text))
          return fail(-43, "File " + *text + " wasn't found.", ctx, e.offset, e.length);
        v.d = AppleEventDescriptor::reference("file \"" + *text + "\"");
        v.filePath = *text;
        return v;
      }
    }
    return std::nullopt;
  }

  // Points into the statements passed to run, which must outlive this Runner.
  std::map<std::string, const Stmt*> handlers_;
  std::vector<std::map<std::string, Value>> frames_;  // the top level's, then each call's
  // Number of handler calls currently active.
  int callDepth_ = 0;
  int nesting_ = 0;
  // Counts iterations of every loop in the run and is never reset.
  long loopRuns_ = 0;
  bool returned_ = false;
  // The first failure; once set, every block and loop stops and run returns it.
  std::optional<RunError> error_;
};

}  // namespace

// Each run gets a fresh Runner, so its limits start from zero; the nested-run count is the only
// state shared between runs on the same thread.
std::variant<std::optional<AppleEventDescriptor>, RunError> interpret(
    const std::vector<Stmt>& statements) {
  // A script's command may have this program run another script at once,
  // which may do the same: such runs nest a few deep at most.
  constexpr int kMaximumNestedRuns = 8;
  // thread_local so that runs on different threads do not share the limit; the counter rises while
  // a run is in progress and is lowered when it ends.
  static thread_local int runs = 0;
  if (runs >= kMaximumNestedRuns)
    return RunError{kAppleScriptStackOverflowError, "Stack overflow."};
  ++runs;
  auto ran = Runner().run(statements);
  --runs;
  if (auto* error = std::get_if<RunError>(&ran)) return *error;
  std::optional<AppleEventDescriptor> result;
  // Only the descriptor is returned, and pane, file and UI tags are dropped. A last statement that
  // produced nothing gives an empty result.
  if (auto& value = std::get<std::optional<Value>>(ran)) result = value->d;
  return result;
}

}  // namespace platform::sim::script
