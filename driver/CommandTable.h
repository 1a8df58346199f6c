#pragma once
// The desktop script's commands and `expect` forms, as one table: each module
// of the run command adds its entries (name, arguments, help line, check,
// handler) in its own file, and the parser, the player and `--help` read them
// from here.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "driver/DesktopScript.h"

namespace driver {

class Driver;

// What an `expect` form saw: whether it held and, for the message when it did
// not, what was expected and what was found.
struct ExpectOutcome {
  bool held = false;
  std::string expected;
  std::string found;
};

struct CommandEntry {
  std::string name;       // the verb
  std::string arguments;  // shown after the verb in usage lines and --help
  std::string help;       // one line for --help
  // Checks the words of a parsed line; empty when well formed, else the message.
  std::function<std::string(const ScriptCommand&)> check;
  // Plays the line; false ends the run with exit code 1 (the handler has said why).
  std::function<bool(Driver&, const ScriptCommand&)> run;
};

struct ExpectEntry {
  std::string name;  // the word after `expect`
  std::string arguments;
  std::string help;
  std::function<std::string(const ScriptCommand&)> check;
  std::function<ExpectOutcome(Driver&, const ScriptCommand&)> run;
};

class CommandTable {
 public:
  // Every module's entries.
  static const CommandTable& shared();

  void add(CommandEntry entry);
  void add(ExpectEntry entry);
  const CommandEntry* command(const std::string& name) const;
  const ExpectEntry* expectation(const std::string& name) const;
  const std::vector<CommandEntry>& commands() const { return commands_; }
  const std::vector<ExpectEntry>& expectations() const { return expectations_; }

  // The command list for --help, one line each.
  std::string helpText() const;

 private:
  std::vector<CommandEntry> commands_;
  std::vector<ExpectEntry> expectations_;
};

// The modules' contributions; each lives in its module's file.
void addInputCommands(CommandTable& table);  // InputCommands.cpp: the user
void addDesktopCommands(
    CommandTable& table);                   // DesktopCommands.cpp: time and the rest of the desktop
void addExpectations(CommandTable& table);  // Expectations.cpp
void addDragCommands(CommandTable& table);  // DragCommands.cpp: drags and drops
void addRowExpectations(CommandTable& table);    // HostViewExpectations.cpp: the panel's rows
void addWindowCommands(CommandTable& table);     // WindowCommands.cpp: other applications' windows
void addMenuExpectations(CommandTable& table);   // MenuCommands.cpp: open menus
void addMediaExpectations(CommandTable& table);  // MediaExpectations.cpp: video, pasteboard
// `say`, `expect voice` and `expect volume` (VoiceCommands.cpp).
void addVoiceCommands(CommandTable& table);
// Another program's copies, `expect pasted`, `expect clips` (ClipboardCommands.cpp).
void addClipboardCommands(CommandTable& table);
// `expect pasteboard items ...` and `expect row N item M clip ...`, forms of
// `expect pasteboard` and `expect row` (ClipboardCommands.cpp).
bool isPasteboardItemsForm(const ScriptCommand& c);
std::string checkPasteboardItems(const ScriptCommand& c);
ExpectOutcome expectPasteboardItems(Driver& driver, const ScriptCommand& c);
bool isRowClipForm(const ScriptCommand& c);
std::string checkRowClip(const ScriptCommand& c);
ExpectOutcome expectRowClip(Driver& driver, const ScriptCommand& c);
// Outside changes to files and folders, `expect folder` (FileCommands.cpp).
void addFileCommands(CommandTable& table);
// Paths of the home folder as the file commands take them (FileCommands.cpp):
// the check's message, empty when the relative path is well formed; the
// full path, none when a folder on the way leads out of the home folder.
std::string checkHomePath(const std::string& path);
std::optional<std::string> insideHome(const std::string& relative);
// Tags, labels and sidebar favourites set outside this program, and their
// expectations (TagCommands.cpp).
void addTagCommands(CommandTable& table);
// `expect file "PATH" absent`, a form of `expect file` (FileCommands.cpp).
std::string checkExpectFileOrFolder(const ScriptCommand& c);
ExpectOutcome expectFileOrAbsent(Driver& driver, const ScriptCommand& c);
// `choose menu "TITLE"...`, a form of the `choose` verb (WindowCommands.cpp).
std::string checkChooseMenu(const ScriptCommand& c);
bool chooseMenu(Driver& driver, const ScriptCommand& c);
// `click recorder [clear]`, a form of the `click` verb, and the recorder's
// and tool tips' expectations (RecorderCommands.cpp).
std::string checkClickRecorder(const ScriptCommand& c);
bool clickRecorder(Driver& driver, const ScriptCommand& c);
void addRecorderExpectations(CommandTable& table);
// `choose row N "NAME"`, the same verb's form for a row's title, and
// `expect row N tip [none]` (RowTitleCommands.cpp).
bool chooseRow(Driver& driver, const ScriptCommand& c);
ExpectOutcome expectRowTip(Driver& driver, const ScriptCommand& c);
// `expect row N message "TEXT"|none` (RowMessageExpectations.cpp).
bool isRowMessageForm(const ScriptCommand& c);
ExpectOutcome expectRowMessage(Driver& driver, const ScriptCommand& c);
// `expect row N headers "TEXT"...`, `expect row N item M shows "TEXT"` and
// `expect popup text "TEXT"`: the calendar row (CalendarExpectations.cpp).
bool isRowHeadersForm(const ScriptCommand& c);
ExpectOutcome expectRowHeaders(Driver& driver, const ScriptCommand& c);
bool isRowShowsForm(const ScriptCommand& c);
ExpectOutcome expectRowItemShows(Driver& driver, const ScriptCommand& c);
bool isPopupTextForm(const ScriptCommand& c);
ExpectOutcome expectPopupText(Driver& driver, const ScriptCommand& c);
// `expect row N item M color "#RRGGBB"` (ItemColorExpectations.cpp).
bool isRowColorForm(const ScriptCommand& c);
std::string checkRowColor(const ScriptCommand& c);
ExpectOutcome expectRowItemColor(Driver& driver, const ScriptCommand& c);
// This program's dialogs (DialogCommands.cpp): `set checkbox`, `expect
// checkbox`, `expect button`; the `choose tab` and `choose popup button`
// forms of `choose`, `press "BUTTON"` of `press`, `expect popup button` of
// `expect popup`.
void addDialogCommands(CommandTable& table);
void addNamedClipboardExpectations(CommandTable& table);  // NamedClipboardExpectations.cpp
// Screen shots (ScreenShotExpectations.cpp): `expect chooser`, and the
// `image W H` form of `expect file`.
void addScreenShotExpectations(CommandTable& table);
std::string checkExpectFileImage(const ScriptCommand& c);
ExpectOutcome expectFileImage(Driver& driver, const ScriptCommand& c);
std::string checkChooseDialogControl(const ScriptCommand& c);
bool chooseDialogControl(Driver& driver, const ScriptCommand& c);
// `press "BUTTON"`: one word, written in quotes (a bare word is a malformed point).
bool isPressButtonForm(const ScriptCommand& c);
std::string checkPressButton(const ScriptCommand& c);
bool pressButton(Driver& driver, const ScriptCommand& c);
// `click element N [add|delete]`: a row of the front dialog's element list.
std::string checkClickElement(const ScriptCommand& c);
bool clickElement(Driver& driver, const ScriptCommand& c);
bool isPopUpButtonForm(const ScriptCommand& c);
std::string checkExpectPopUpButton(const ScriptCommand& c);
ExpectOutcome expectPopUpButton(Driver& driver, const ScriptCommand& c);
// The Dock and recent documents (DockCommands.cpp): `dock add|remove`,
// `badge`, and `open file "PATH"`, a form of the `open` verb.
void addDockCommands(CommandTable& table);
std::string checkOpenFile(const ScriptCommand& c);
bool openFile(Driver& driver, const ScriptCommand& c);
// The full path of a path relative to the home folder that stays inside it
// (FileCommands.cpp); nullopt otherwise.
std::optional<std::string> pathInsideHome(const std::string& relative);
// Empty when the path is relative to the home folder without "." or "..";
// else the message.
std::string checkHomeRelativePath(const std::string& path);
// `choose file "PATH"...`, the same verb's open panel form (OpenPanelCommands.cpp).
std::string checkChooseFile(const ScriptCommand& c);
bool chooseFile(Driver& driver, const ScriptCommand& c);

// The calendar store (CalendarCommands.cpp): `calendar access`, `add event`,
// `expect event`, and `remove event "CALENDAR" "TITLE"`, a form of `remove`.
void addCalendarCommands(CommandTable& table);
bool isRemoveEventForm(const ScriptCommand& c);
std::string checkRemoveEvent(const ScriptCommand& c);
bool removeEvent(Driver& driver, const ScriptCommand& c);
// `display ID ...` and `expect display` (DisplayCommands.cpp).
void addDisplayCommands(CommandTable& table);
// The preference pane in the run (PreferencesCommands.cpp): `pane LINE`,
// `expect setting`; `open preferences` and `quit preferences` (forms of
// `open` and `quit`); `expect panel color` (a form of `expect panel`); the
// host's share of `wait`, `grant` and `revoke`; the desktop's opening of a
// pane bundle.
void addPreferencesCommands(CommandTable& table);
std::string checkOpenPreferences(const ScriptCommand& c);
bool openPreferences(Driver& driver, const ScriptCommand& c);
platform::Result<void> quitPreferences();
platform::Result<void> preferencesWait(double seconds);
void preferencesTrust(bool trusted);
void openPaneInPreferences(const std::string& path);
bool isPanelColorForm(const ScriptCommand& c);
std::string checkPanelColor(const ScriptCommand& c);
ExpectOutcome expectPanelColor(Driver& driver, const ScriptCommand& c);

// --- helpers for entries

// A plain decimal number ("12", "-0.5", "1e3"); infinities, NaN and
// hexadecimal forms are refused.
std::optional<double> parseScriptNumber(const std::string& text);
// "usage: VERB ARGUMENTS" when the line has fewer than `min` or more than
// `max` words after the verb (after `expect WHAT` for expectations).
std::string checkWordCount(const ScriptCommand& c, std::size_t min, std::size_t max);
std::string usageOf(const ScriptCommand& c);
// "unknown word 'W'; " and the usage, for word `index` of the line when it is
// none of the words the form takes there.
std::string unknownWordUsage(const ScriptCommand& c, std::size_t index);
// Records an `error` event, which ends the run with 1 once the command
// returns; true, so the player goes on to report it.
bool recordErrorEvent(const std::string& text);
// What holds a mouse button down now (`press`, another program's drag), as
// a sentence for an error; empty when no button is held (InputCommands.cpp).
std::string heldButtonDescription();

}  // namespace driver
