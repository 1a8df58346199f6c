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
// then` ... [`else` ...] `end if`; `repeat with NAME in LIST` ... `end
// [repeat]`; comparisons `=`, `is`, `is not`, `is [not] equal to`, `<`,
// `>`, `<=`, `>=` (and their signs), joined by `and`, `or` and `not`;
// `missing value`, `X as string`; texts with the escapes \" \\ \r \n \t,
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
// - anywhere: `delay N`, N seconds up to a day, passing as a sleep does;
// - a browser (an installed application that opens http, told by name, id
//   or bundle path): `every window` and `windows` (front to back), `window
//   N`, `every tab of W` (missing value for a window without tabs), `tab N
//   of W`, `active tab` and `current tab` (the last tab), `URL of TAB`,
//   `miniaturized of W`; `make new document|window [with properties
//   {URL:TEXT}]`, a new window in front with one tab (empty without a URL),
//   and `make new tab [at [the] end of W] [with properties {URL:TEXT}]`, a
//   new tab that ends the window's list and so is current; `set URL [of
//   TAB] to TEXT`, `set current tab [of W] to TAB` (the tab moves last);
//   `open location TEXT` (the front window's empty tab, else a new tab of
//   it, else a new window); `tell` a window or tab held in a variable or
//   written out (`tell active tab`, `tell first item in L`). A browser
//   started by `activate` opens a window with an empty tab; Command-N
//   (`keystroke "n" using command down`) opens one in a browser in front;
// - System Events: `exists (processes where name is NAME)`;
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
