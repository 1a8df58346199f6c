#pragma once
// The simulated desktop's script runner: the AppleScript language as far as
// the application speaks it, acting on the simulated desktop.
//
// Understood: `tell` blocks and `tell ... to ...` lines addressed to an
// installed application by name or id, to "System Events", to this program
// (`me`, or the script's own top level) or to a pane object; `set` of
// variables (`set {a, b} to LIST` too) and of System Preferences' current
// pane; `local`; `return`; handlers `on NAME(PARAMETERS)` ... `end [NAME]`
// at the top level, called as `NAME(...)` or, inside a tell block, `my
// NAME(...)`, each call with variables of its own; nesting and recursion
// are bounded (error -2706 beyond); `if COND then STATEMENT` and `if COND
// then` ... [`else` ...] `end if`; comparisons `=`, `is`, `is not`, `<`,
// `>`, `<=`, `>=` (and their signs); texts with the escapes \" \\ \r \n \t,
// numbers, true/false, lists, records, `&`, `item N of L`, `items I
// through J of L`, `L's length`, `length of L`, `ASCII character N` and
// parentheses; comments and the continuation sign. Commands:
// - any application: `activate` (launched first when it is not running);
// - System Events: `key code N` and `keystroke TEXT`, each optionally
//   `using` one modifier or a list of them (`command down`, ...); needs
//   accessibility trust, reaches the front application as a "type" event;
// - System Events: `click` of a `menu item` reached through `process NAME`
//   (running), `menu bar 1`, `menu bar item TITLE`, `menu TITLE` and further
//   `menu item`s and `menu`s, written with `of` or `'s`; needs accessibility
//   trust; a "menu" event "ID \"MENU\" \"ENTRY\"..."; a missing element is
//   error -1728;
// - anywhere: `do shell script "sleep N"`, N a plain non-negative decimal;
//   no shell runs it: a "sleep" event, then the manual clock moves N (the
//   real one is slept) while the application's other work waits; any other
//   shell text is error -1708;
// - this program: its script commands (`invokeItemsNamed "NAME"`, ...) are
//   handed to ScriptCommandRegistry at once, on the main thread; their error
//   fails the script;
// - System Preferences: `set [the] current pane to pane [id] "ID"`, `pane id
//   "ID"` as a value, and `reveal anchor "A"` told to such a pane; each
//   opening is an "open" event ("pane ID", "pane ID anchor A");
// - the Dock (always running, by name "Dock" or id "com.apple.dock"): `quit`,
//   after which it shows the tiles of ~/Library/Preferences/com.apple.dock.plist
//   again, a "quit" event;
// - Finder: `empty [the] trash` with or without `warns before emptying`:
//   empties ~/.Trash, a "trash" event;
// - this program: `display alert TEXT [message TEXT] [as STYLE]
//   [buttons LIST] [default button B] [cancel button B]`, a modal alert
//   answered as every alert is; the answer is the record
//   {button returned:"TITLE"}; the cancel button is error -128.
// Any other command is a run-time error naming it (-1708); nothing else is
// run. Every run is recorded as a "script" event holding the source.
#include <memory>
#include <string>
#include <variant>

#include "platform/AppleScriptRunner.h"
#include "platform/NeverDestroyed.h"
#include "platform/backend/ScriptBackend.h"

namespace platform::sim {

// The compiled script, or the error information of a syntax error.
std::variant<std::shared_ptr<const CompiledAppleScript>, PlistDictionary> compileAppleScript(
    const std::string& source);

// Every run, compiled or not, is recorded first as a "script" event.
void recordScriptRun(const std::string& source);

// Runs the compiled script on the simulated desktop.
AppleScriptResult runAppleScript(const CompiledAppleScript& script);

// The above as the desktop's script runner.
class SimScriptRunner : public ScriptBackend {
 public:
  static SimScriptRunner& shared();
  std::variant<std::shared_ptr<const CompiledAppleScript>, PlistDictionary> compile(
      const std::string& source) override {
    return compileAppleScript(source);
  }
  void recordRun(const std::string& source) override { recordScriptRun(source); }
  AppleScriptResult run(const CompiledAppleScript& script) override {
    return runAppleScript(script);
  }
};

}  // namespace platform::sim
