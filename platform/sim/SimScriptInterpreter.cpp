#include "platform/sim/SimScriptInterpreter.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <map>
#include <optional>

#include "platform/Alert.h"
#include "platform/Dispatch.h"
#include "platform/Paths.h"
#include "platform/Workspace.h"
#include "platform/KeyCodes.h"
#include "platform/sim/SimAppTexts.h"
#include "platform/sim/SimEvents.h"
#include "platform/sim/SimPaste.h"
#include "platform/sim/SimWindowServer.h"
#include "platform/sim/SimWorkspace.h"

namespace platform::sim::script {

namespace {

const std::string kSystemEvents = "System Events";
const std::string kSystemEventsIdentifier = "com.apple.systemevents";
const std::string kFinderIdentifier = "com.apple.finder";
const std::string kTextEditIdentifier = "com.apple.TextEdit";
const std::string kSystemPreferencesIdentifier = "com.apple.systempreferences";
const std::string kDockIdentifier = "com.apple.dock";
constexpr long kAppleScriptParameterError = -50;
constexpr long kAppleScriptNoUserInteractionError = -1713;
constexpr long kFinderOperationError = -8003;

// The self-addressed alert of `display alert`.
struct ScriptAlert {
  std::string title;
  std::string message;
  std::string style;
  std::vector<std::string> buttons;  // left to right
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
  for (std::size_t i = alert.buttons.size(); i-- > 0;)
    if (i != order.front()) order.push_back(i);
  std::map<long, std::string> titles;
  for (std::size_t i : order)
    titles[shown->addButtonWithTitle(alert.buttons[i])] = alert.buttons[i];
  long code = shown->runModal();
  auto it = titles.find(code);
  if (it == titles.end()) return std::nullopt;
  return it->second;
}

struct Value {
  AppleEventDescriptor d;
  std::optional<std::string> paneId;    // a System Preferences pane
  std::optional<std::string> filePath;  // a file object (`POSIX file`)
};

struct Context {
  enum class K { TopLevel, Self, SystemEvents, Application, Pane };
  K k = K::TopLevel;
  std::string appName;  // the addressed application's name
  std::string bundleIdentifier;
  std::string paneId;
  bool inPreferences = false;  // System Preferences or one of its panes
};

class Runner {
 public:
  std::variant<std::optional<Value>, RunError> run(const std::vector<Stmt>& statements) {
    Context top;
    auto result = block(statements, top);
    if (error_) return *error_;
    return result;
  }

 private:
  std::optional<Value> block(const std::vector<Stmt>& body, const Context& ctx) {
    std::optional<Value> last;
    for (const auto& s : body) {
      last = statement(s, ctx);
      if (error_ || returned_) break;
    }
    return last;
  }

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

  static std::string ownName() {
    auto own = RunningApplication::currentApplication();
    return own ? own->localizedName() : std::string("Quorvant");
  }
  static std::string ownIdentifier() {
    auto own = RunningApplication::currentApplication();
    return own ? own->bundleIdentifier() : std::string();
  }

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
      case Target::K::Variable: {
        std::optional<Value> v;
        if (target.k == Target::K::Pane) {
          v = eval(target.name.front(), outer);
        } else {
          v = variable(target.word, target.word, outer, s.offset, s.length);
        }
        if (!v) return std::nullopt;
        if (!v->paneId)
          return fail(kAppleScriptNotUnderstoodError,
                      "\"" + target.word + "\" cannot be told anything.", outer, s.offset,
                      s.length);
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
    std::optional<sim::InstalledApplication> app =
        byId ? sim::SimWorkspace::shared().installedApplication(*text)
             : sim::SimWorkspace::shared().installedApplicationNamed(*text);
    if (!app)
      return fail(kAppleScriptCannotGetError,
                  "Can't get application " + std::string(byId ? "id " : "") + "\"" + *text + "\".",
                  outer, s.offset, s.length);
    ctx.k = Context::K::Application;
    ctx.appName = app->name;
    ctx.bundleIdentifier = app->bundleIdentifier;
    ctx.inPreferences = app->bundleIdentifier == kSystemPreferencesIdentifier;
    return ctx;
  }

  // Events sent to an application that does not run launch it first, in the background.
  bool ensureRunning(const Context& ctx, const Stmt& s) {
    auto launched = Workspace::shared().launchAppWithBundleIdentifier(
        ctx.bundleIdentifier, kWorkspaceLaunchWithoutActivation);
    if (launched) return true;
    fail(kAppleScriptApplicationFailedError, ctx.appName + " can't be launched.", ctx, s.offset,
         s.length);
    return false;
  }

  static std::string frontIdentifier() {
    auto front = Workspace::shared().frontmostApplication();
    return front ? front->bundleIdentifier() : std::string("nobody");
  }

  static std::string modifierText(const std::vector<std::string>& modifiers) {
    if (modifiers.empty()) return {};
    std::string out = " using {";
    for (std::size_t i = 0; i < modifiers.size(); ++i) out += (i ? ", " : "") + modifiers[i];
    return out + "}";
  }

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
    auto name = eval(s.values[0], ctx);
    if (!name) return std::nullopt;
    auto text = textOf(*name, ctx, s);
    if (!text) return std::nullopt;
    auto v = eval(s.values[1], ctx);
    if (!v) return std::nullopt;
    std::shared_ptr<RunningApplication> process;
    for (auto& app : Workspace::shared().runningApplications())
      if (app->localizedName() == *text) process = app;
    if (!process)
      return fail(kAppleScriptCannotGetError, "Can't get process \"" + *text + "\".", ctx, s.offset,
                  s.length);
    if (v->d == AppleEventDescriptor::boolean(true))
      (void)process->activateWithOptions(kApplicationActivateAllWindows |
                                         kApplicationActivateIgnoringOtherApps);
    return std::nullopt;
  }

  std::optional<Value> statement(const Stmt& s, const Context& ctx) {
    switch (s.k) {
      case Stmt::K::Tell: {
        auto inner = enter(s.target, ctx, s);
        if (!inner) return std::nullopt;
        inner->inPreferences = inner->inPreferences || ctx.inPreferences;
        return block(s.body, *inner);
      }
      case Stmt::K::Set: {
        auto v = eval(s.values.front(), ctx);
        if (v) variables_[s.name] = *v;
        return v;
      }
      case Stmt::K::Return: {
        std::optional<Value> v;
        if (!s.values.empty()) v = eval(s.values.front(), ctx);
        returned_ = true;
        return v;
      }
      case Stmt::K::Expression: {
        const Expr& e = s.values.front();
        // A lone word that names no variable is a command this runner does not know.
        if (e.k == Expr::K::Variable && !variables_.count(e.text))
          return notUnderstood(e.written, ctx, s);
        return eval(e, ctx);
      }
      case Stmt::K::Unknown:
        return notUnderstood(s.name, ctx, s);
      case Stmt::K::Activate: {
        if (ctx.k == Context::K::Self || ctx.k == Context::K::TopLevel) {
          if (auto own = RunningApplication::currentApplication())
            own->activateWithOptions(kApplicationActivateIgnoringOtherApps);
          return std::nullopt;
        }
        if (ctx.k != Context::K::Application) return notUnderstood("activate", ctx, s);
        auto launched = Workspace::shared().launchAppWithBundleIdentifier(ctx.bundleIdentifier,
                                                                          kWorkspaceLaunchDefault);
        if (!launched)
          return fail(kAppleScriptApplicationFailedError, ctx.appName + " can't be launched.", ctx,
                      s.offset, s.length);
        return std::nullopt;
      }
      case Stmt::K::KeyCode: {
        if (ctx.k != Context::K::SystemEvents) return notUnderstood("key code", ctx, s);
        auto v = eval(s.values.front(), ctx);
        if (!v) return std::nullopt;
        auto code = integerOf(*v);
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
        sim::SimWorkspace::shared().reloadDockItemsFromPreferences();
        return std::nullopt;
      }
      case Stmt::K::EmptyTrash: {
        if (ctx.k != Context::K::Application || ctx.bundleIdentifier != kFinderIdentifier)
          return notUnderstood("empty trash", ctx, s);
        if (!ensureRunning(ctx, s)) return std::nullopt;
        return emptyTrash(ctx, s);
      }
      case Stmt::K::MakeNewDocument: {
        // TextEdit opens an empty window in front.
        if (ctx.k != Context::K::Application || ctx.bundleIdentifier != kTextEditIdentifier)
          return notUnderstood("make new document", ctx, s);
        if (!ensureRunning(ctx, s)) return std::nullopt;
        auto number = sim::SimWorkspace::shared().addWindow(kTextEditIdentifier, "Untitled",
                                                            Rect{160, 160, 480, 360});
        if (number) (void)sim::SimWindowServer::shared().raiseWindow(*number);
        sim::SimEvents::shared().recordQuoted("document", kTextEditIdentifier, "Untitled");
        return std::nullopt;
      }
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

  std::optional<Value> emptyTrash(const Context& ctx, const Stmt& s) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path trash = trashDirectory();
    long removed = 0;
    if (fs::is_directory(trash, ec)) {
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

  std::optional<Value> displayAlert(const Stmt& s, const Context& ctx) {
    if (ctx.k != Context::K::Self && ctx.k != Context::K::TopLevel)
      return notUnderstood("display alert", ctx, s);
    ScriptAlert alert;
    std::optional<Value> defaultButton, cancelButton;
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

  std::optional<Value> variable(const std::string& name, const std::string& written,
                                const Context& ctx, std::size_t offset, std::size_t length) {
    auto it = variables_.find(name);
    if (it == variables_.end())
      return fail(kAppleScriptVariableNotDefinedError,
                  "The variable " + written + " is not defined.", ctx, offset, length);
    return it->second;
  }

  static std::optional<long> integerOf(const Value& v) {
    if (auto n = v.d.integerValue()) return static_cast<long>(*n);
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
    Value v;
    switch (e.k) {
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
        v.d = AppleEventDescriptor::text(std::string(1, static_cast<char>(*code)));
        return v;
      }
      case Expr::K::Pane: {
        auto id = eval(e.items.front(), ctx);
        if (!id) return std::nullopt;
        auto text = id->d.stringValue();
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

  std::map<std::string, Value> variables_;
  bool returned_ = false;
  std::optional<RunError> error_;
};

}  // namespace

std::variant<std::optional<AppleEventDescriptor>, RunError> interpret(
    const std::vector<Stmt>& statements) {
  auto ran = Runner().run(statements);
  if (auto* error = std::get_if<RunError>(&ran)) return *error;
  std::optional<AppleEventDescriptor> result;
  if (auto& value = std::get<std::optional<Value>>(ran)) result = value->d;
  return result;
}

}  // namespace platform::sim::script
