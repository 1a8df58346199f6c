// The `expect` forms: what a user can see on the desktop.
#include <algorithm>
#include <cstdlib>

#include "AppDelegate/AppDelegate.h"
#include "DecorationManager/DecorationManager.h"
#include "HostView/HostView.h"
#include "Quorvant/Quorvant.h"
#include "common/Kestrune/Kestrune.h"
#include "common/Kestrune/KestruneStorage.h"
#include "driver/CommandTable.h"
#include "driver/Driver.h"
#include "platform/HotKeys.h"
#include "platform/KeyCodes.h"
#include "platform/Paths.h"
#include "platform/Window.h"
#include "platform/Workspace.h"
#include "platform/sim/SimAppTexts.h"
#include "platform/sim/SimEvents.h"
#include "platform/sim/SimWorkspace.h"

namespace driver {

namespace {

std::string activationMethodName(int method) {
  static const char* const kNames[] = {"commanddoubletap", "commandtab", "optiontab", "corner",
                                       "voicecontrol",     "script",     "present"};
  std::string number = std::to_string(method);
  return method >= 0 && method < 7 ? std::string(kNames[method]) + " (" + number + ")" : number;
}

std::vector<std::string> textsSince(const std::string& kind, std::size_t mark) {
  std::vector<std::string> texts;
  for (const auto& e : platform::sim::SimEvents::shared().ofKindSince(kind, mark))
    texts.push_back(e.text);
  return texts;
}

std::string listOf(const std::vector<std::string>& texts) {
  std::string s;
  for (const auto& t : texts) s += (s.empty() ? "" : ", ") + platform::sim::SimEvents::quote(t);
  return s.empty() ? std::string("nothing") : s;
}

std::string checkOneWord(const ScriptCommand& c) {
  return checkWordCount(c, 1, 1);
}

// `expect dock "PATH" [absent]`: the Dock shows (no) tile of that path.
std::string checkDock(const ScriptCommand& c) {
  // One or two words follow "dock", the path and an optional "absent", so the whole command has
  // three or four words and words[3] exists only in the absent form.
  if (auto wrong = checkWordCount(c, 1, 2); !wrong.empty()) return wrong;
  if (c.words.size() == 4 && c.words[3] != "absent") return usageOf(c);
  // A relative path is refused because runDock compares against the Dock's tile paths after
  // expanding nothing but a leading ~/.
  if (!c.words[2].starts_with("/") && !c.words[2].starts_with("~/"))
    return "expect dock takes an absolute path or one beginning with ~/";
  return {};
}

// Expands ~/ and drops trailing slashes so "~/Apps/" compares equal to a tile path "HOME/Apps"; a
// lone "/" keeps its slash because the trimming stops at one character.
ExpectOutcome runDock(Driver&, const ScriptCommand& c) {
  std::string wanted = platform::expandTilde(c.words[2]);
  while (wanted.size() > 1 && wanted.back() == '/') wanted.pop_back();
  // The outcome holds when `found` and `absent` differ: a matching tile without "absent", or no
  // matching tile with it.
  const bool absent = c.words.size() == 4;
  std::vector<std::string> shown;
  bool found = false;
  // Every tile is listed, even after a match, so a failure message shows the whole Dock.
  for (const auto& tile : platform::sim::SimWorkspace::shared().dockItems()) {
    shown.push_back(tile.path);
    found = found || tile.path == wanted;
  }
  return ExpectOutcome{found != absent, "dock \"" + c.words[2] + "\"" + (absent ? " absent" : ""),
                       "Dock tiles: " + listOf(shown)};
}

// `expect decoration "KEY" badge "NAME"|tint "NAME"|label "TEXT"|none`
std::string checkDecoration(const ScriptCommand& c) {
  // "none" stands alone, while badge, tint and label each take one value, which makes five words.
  if (c.words.size() == 4 && c.words[3] == "none") return {};
  if (c.words.size() == 5 &&
      (c.words[3] == "badge" || c.words[3] == "tint" || c.words[3] == "label"))
    return {};
  return usageOf(c);
}

// Looks the key up in each of the badge, tint and label tables and records every string value it
// finds. The none form holds only when no table holds a value for the key; the other forms hold
// when the table named by the fourth word holds exactly the wanted text.
ExpectOutcome runDecoration(Driver&, const ScriptCommand& c) {
  // File items are decorated under their path.
  const std::string key =
      c.words[2].starts_with("~/") ? platform::expandTilde(c.words[2]) : c.words[2];
  // Without a quorvant object the loop below breaks at once, so nothing is held and only the none
  // form can hold.
  auto decorations = quorvant ? quorvant->decorationManager() : nullptr;
  const std::pair<std::string, std::string> tables[] = {
      {"badge", BadgeNamesKey}, {"tint", TintNamesKey}, {"label", LabelsKey}};
  std::vector<std::string> held;
  std::string wantedValue;
  bool found = false;
  for (const auto& [word, table] : tables) {
    if (!decorations) break;
    // A missing table, an entry that is not a dictionary, or a value that is not a string is
    // skipped, so partial data reads as "no decoration" rather than as an error.
    const auto* entries = platform::find(decorations->decorations(), table);
    const auto* value =
        entries && entries->dictionary() ? platform::find(*entries->dictionary(), key) : nullptr;
    if (!value || !value->string()) continue;
    held.push_back(word + " " + platform::sim::SimEvents::quote(*value->string()));
    // Matches only in the table the script named: a label equal to the wanted badge name does not
    // satisfy a badge form.
    if (c.words.size() == 5 && c.words[3] == word && *value->string() == c.words[4]) found = true;
  }
  const std::string head = "decoration " + platform::sim::SimEvents::quote(c.words[2]) + " ";
  std::string shown;
  for (const auto& h : held) shown += (shown.empty() ? "" : ", ") + h;
  // Four words is the none form; any decoration found makes it fail and shows what is held.
  if (c.words.size() == 4)
    return ExpectOutcome{held.empty(), head + "none", head + (shown.empty() ? "none" : shown)};
  return ExpectOutcome{found, head + c.words[3] + " " + platform::sim::SimEvents::quote(c.words[4]),
                       head + (shown.empty() ? "none" : shown)};
}

// A form that looks at events of `kind` since the last `expect NAME`.
ExpectEntry eventForm(const std::string& name, const std::string& kind, const std::string& help,
                      bool contains) {
  // Builds an expect form over events of `kind`. Each use reads the events newer than the form's
  // own mark, then moves the mark on, so two checks of the same form never see the same event.
  // With `contains`, an event whose text holds the wanted words anywhere matches; otherwise the
  // text must be equal.
  return ExpectEntry{name, "\"TEXT\"", help, checkOneWord,
                     [name, kind, contains](Driver& driver, const ScriptCommand& c) {
                       std::size_t& mark = driver.mark(name);
                       auto texts = textsSince(kind, mark);
                       // The mark moves to the total event count, not past the matched event,
                       // whether or not the expectation holds. Every event looked at now, matching
                       // or not, is therefore out of reach of the next check of this form.
                       mark = platform::sim::SimEvents::shared().count();
                       const std::string& wanted = c.words[2];
                       ExpectOutcome o;
                       o.expected = (contains ? name + " containing " : name + " ") +
                                    platform::sim::SimEvents::quote(wanted);
                       o.found = listOf(texts);
                       // One matching event among all those since the mark is enough.
                       o.held = std::any_of(texts.begin(), texts.end(), [&](const std::string& t) {
                         return contains ? t.find(wanted) != std::string::npos : t == wanted;
                       });
                       return o;
                     }};
}

// A combination in the script's words: "control option f".
std::string hotKeyWords(std::uint32_t keyCode, std::uint32_t modifiers) {
  // Modifiers are written in a fixed order (control, option, shift, command), whatever order the
  // script used, so the expected and stored combinations compare as plain strings. For example,
  // the control and command bits together give "control command " followed by the key's name.
  std::string words;
  if (modifiers & platform::controlKey) words += "control ";
  if (modifiers & platform::optionKey) words += "option ";
  if (modifiers & platform::shiftKey) words += "shift ";
  if (modifiers & platform::cmdKey) words += "command ";
  return words + platform::nameForKeyCode(static_cast<std::uint16_t>(keyCode));
}

// `expect hotkey "IDENTIFIER" [MODIFIER...] KEY|none`
std::string checkHotKey(const ScriptCommand& c) {
  // At least one word must follow the identifier.
  if (c.words.size() < 4) return usageOf(c);
  if (c.words.size() == 4 && c.words[3] == "none") return std::string();
  // Every word between the identifier and the last word must name a modifier; the last word is the
  // key.
  for (std::size_t i = 3; i + 1 < c.words.size(); ++i)
    if (!hotKeyModifierForName(c.words[i]))
      return "unknown modifier '" + c.words[i] + "'; " + usageOf(c);
  if (!platform::keyCodeForName(c.words.back())) return "unknown key '" + c.words.back() + "'";
  return std::string();
}

// Builds the expected words from the script and the found words from the stored shortcut with the
// same hotKeyWords, then compares the two strings.
ExpectOutcome runHotKey(Driver&, const ScriptCommand& c) {
  const std::string& identifier = c.words[2];
  const std::string head = "hotkey " + platform::sim::SimEvents::quote(identifier) + " ";
  std::string expected = "none";
  // Any form other than the single word "none" builds a combination from the modifiers and the
  // last word.
  if (c.words[3] != "none" || c.words.size() > 4) {
    std::uint32_t modifiers = 0;
    for (std::size_t i = 3; i + 1 < c.words.size(); ++i)
      modifiers |= static_cast<std::uint32_t>(hotKeyModifierForName(c.words[i]).value_or(0));
    expected = hotKeyWords(*platform::keyCodeForName(c.words.back()), modifiers);
  }
  // What the hot keys file holds, as the program reads it.
  std::string found = "none";
  // Missing data, data that does not decode to a shortcut, or a key code of 128 or more all read
  // as "none".
  if (auto data = KestruneStorage::sharedStorage().dataForKey(identifier))
    if (auto shortcut = Kestrune::shortcutWithData(&*data); shortcut && shortcut->keyCode() < 128)
      found = hotKeyWords(static_cast<std::uint32_t>(shortcut->keyCode()), shortcut->carbonFlags());
  return ExpectOutcome{found == expected, head + expected, head + found};
}

// Looks only at the first application with the identifier. `hidden` must point somewhere; it is
// always written, and false when the application does not run.
bool isRunning(const std::string& id, bool* hidden) {
  auto apps = platform::RunningApplication::runningApplicationsWithBundleIdentifier(id);
  bool running = !apps.empty() && !apps.front()->isTerminated();
  *hidden = running && apps.front()->isHidden();
  return running;
}

}  // namespace

// Registers the `expect` command, which dispatches on its second word to a form, and then every
// form this file knows.
void addExpectations(CommandTable& table) {
  table.add(CommandEntry{
      "expect", "WHAT ...", "an expectation (below); a failed one ends the run with 1",
      [](const ScriptCommand& c) {
        if (c.words.size() < 2) return std::string("usage: expect WHAT ...");
        const ExpectEntry* e = CommandTable::shared().expectation(c.words[1]);
        // An unknown form is refused at check time, which lets the run step below dereference the
        // lookup without a null test.
        if (!e) return "unknown expectation '" + c.words[1] + "'";
        return e->check(c);
      },
      [](Driver& driver, const ScriptCommand& c) {
        ExpectOutcome o = CommandTable::shared().expectation(c.words[1])->run(driver, c);
        // A failed expectation prints the script name and line, the command's text, and what was
        // expected and found; returning false ends the run with 1.
        if (!o.held)
          driver.err() << driver.options().scriptName << ":" << c.line
                       << ": expectation failed: " << c.text << "\n"
                       << "  expected: " << o.expected << "\n"
                       << "  found:    " << o.found << "\n";
        return o.held;
      }});

  addRowExpectations(table);
  table.add(ExpectEntry{
      "panel", "visible|hidden | color R G B A",
      "the panel is on screen with its content shown (or not); its rows are drawn on that colour",
      [](const ScriptCommand& c) {
        // The colour form is recognised first because it has more words than the visible/hidden
        // form.
        if (isPanelColorForm(c)) return checkPanelColor(c);
        if (c.words.size() != 3) return usageOf(c);
        if (c.words[2] != "visible" && c.words[2] != "hidden") return unknownWordUsage(c, 2);
        return std::string();
      },
      [](Driver& driver, const ScriptCommand& c) {
        if (isPanelColorForm(c)) return expectPanelColor(driver, c);
        auto& delegate = driver.delegate();
        // The panel counts as visible only when its window is visible and its content view is
        // shown as well; a window on screen with its content hidden reads as hidden.
        bool visible = delegate.window()->isVisible() && delegate.contentViewIsVisible();
        return ExpectOutcome{(c.words[2] == "visible") == visible, "panel " + c.words[2],
                             visible ? "panel visible" : "panel hidden"};
      }});
  table.add(ExpectEntry{
      "activation", "METHOD|none", "the panel is active by that method, or inactive",
      [](const ScriptCommand& c) {
        if (auto e = checkOneWord(c); !e.empty()) return e;
        if (c.words[2] != "none" && !activationMethodForName(c.words[2]))
          return "unknown activation method '" + c.words[2] +
                 "' (0-6, commanddoubletap, commandtab, optiontab, corner, present or none)";
        return std::string();
      },
      [](Driver& driver, const ScriptCommand& c) {
        auto& delegate = driver.delegate();
        // Only state 1 counts as active. "none" holds when the panel is not active; a named method
        // holds only when the panel is active and its method is the one named.
        const bool active = delegate.state() == 1;
        const std::string& w = c.words[2];
        return ExpectOutcome{
            w == "none" ? !active
                        : active && activationMethodForName(w) == delegate.activationMethod(),
            "activation " + w,
            active ? "activation " + activationMethodName(delegate.activationMethod())
                   : std::string("activation none")};
      }});
  table.add(ExpectEntry{
      "action", "CODE|none", "the last action the panel received (1-13), or none yet",
      [](const ScriptCommand& c) {
        if (auto e = checkOneWord(c); !e.empty()) return e;
        const std::string& code = c.words[2];
        char* end = nullptr;
        long value = std::strtol(code.c_str(), &end, 10);
        // The whole word must be a number from 1 to 13: "", "7x", "0" and "14" are refused, while
        // "none" is allowed.
        if (code != "none" && (code.empty() || *end != '\0' || value < 1 || value > 13))
          return usageOf(c) + " (CODE 1 to 13)";
        return std::string();
      },
      [](Driver& driver, const ScriptCommand& c) {
        auto host = driver.delegate().hostView();
        // Only the last handled code counts; without a host view, or before any action, this reads
        // as none.
        const auto& codes = host ? host->handledActionCodes() : std::vector<int>{};
        std::string expected =
            c.words[2] == "none"
                ? std::string("action none")
                : "action " + std::to_string(std::strtol(c.words[2].c_str(), nullptr, 10));
        std::string found =
            codes.empty() ? std::string("action none") : "action " + std::to_string(codes.back());
        return ExpectOutcome{found == expected, expected, found};
      }});
  table.add(ExpectEntry{"front", "ID", "that application is in front (its name is in the menu bar)",
                        checkOneWord, [](Driver&, const ScriptCommand& c) {
                          // What the user sees in front is the menu bar's owner: an application
                          // without a menu bar of its own (this one) leaves it to the one before.
                          auto front = platform::Workspace::shared().menuBarOwningApplication();
                          // With no menu bar owner, the form fails and reports "front nothing".
                          return ExpectOutcome{front && front->bundleIdentifier() == c.words[2],
                                               "front " + c.words[2],
                                               "front " + (front ? front->bundleIdentifier()
                                                                 : std::string("nothing"))};
                        }});
  table.add(ExpectEntry{"text", "ID \"TEXT\"",
                        "that application holds that text, as its keys, typing and pastes left it",
                        [](const ScriptCommand& c) { return checkWordCount(c, 2, 2); },
                        [](Driver&, const ScriptCommand& c) {
                          const std::string held =
                              platform::sim::SimAppTexts::shared().text(c.words[2]);
                          const auto shown = [&](const std::string& text) {
                            return "text " + c.words[2] + " " +
                                   platform::sim::SimEvents::quote(text);
                          };
                          // The whole text must match exactly, not just contain the wanted words.
                          return ExpectOutcome{held == c.words[3], shown(c.words[3]), shown(held)};
                        }});
  // The running and hidden forms share one handler. `name` is captured by value so that each
  // handler keeps its own form name after the loop ends.
  for (const char* what : {"running", "hidden"}) {
    const std::string name = what;
    table.add(ExpectEntry{
        name, "ID",
        name == "running" ? "that application runs" : "that application runs and is hidden",
        checkOneWord, [name](Driver&, const ScriptCommand& c) {
          bool hidden = false;
          bool running = isRunning(c.words[2], &hidden);
          // "hidden" requires the application to run, so an application that is not running fails
          // both forms.
          return ExpectOutcome{name == "running" ? running : hidden, name + " " + c.words[2],
                               !running ? "not running"
                               : hidden ? "running, hidden"
                                        : "running, not hidden"};
        }});
  }
  table.add(ExpectEntry{"hotkey", "\"IDENTIFIER\" [MODIFIER...] KEY|none",
                        "the hot keys file holds that combination for the identifier (or none)",
                        checkHotKey, runHotKey});
  table.add(ExpectEntry{"dock", "\"PATH\" [absent]",
                        "the Dock shows a tile of that path (~/ is the home folder), or none",
                        checkDock, runDock});
  table.add(ExpectEntry{"decoration", "\"KEY\" badge \"NAME\"|tint \"NAME\"|label \"TEXT\"|none",
                        "the item decorated under KEY (a file's path, ~/ is the home folder, or an "
                        "item's unique identifier) has that badge, tint or custom label, or none",
                        checkDecoration, runDecoration});
  // notice, alert and search need an exact text, while notification and script match on a part of
  // the text.
  table.add(eventForm("notice", "notice",
                      "an on-screen notice with that text appeared since the last expect notice",
                      false));
  table.add(eventForm("alert", "alert",
                      "an alert with that title appeared since the last expect alert", false));
  // System notifications are recorded as "notify TITLE: TEXT".
  table.add(eventForm("notification", "notify",
                      "a system notification holding TEXT was delivered since the last one", true));
  table.add(eventForm("script", "script",
                      "a script whose source holds TEXT ran since the last expect script", true));
  table.add(eventForm("search", "search",
                      "a saved search of that name ran since the last expect search", false));
  // `expect clicked ID "MENU" "ENTRY"...`: a script chose that menu entry of
  // the application since the last `expect clicked`.
  table.add(ExpectEntry{
      "clicked", "ID \"MENU\" \"ENTRY\"...",
      "a script chose that entry of the application's menu since the last expect clicked",
      [](const ScriptCommand& c) { return c.words.size() < 5 ? usageOf(c) : std::string(); },
      [](Driver& driver, const ScriptCommand& c) {
        // The wanted record is the identifier passed through escape, then each menu and entry word
        // quoted, all joined by single spaces. It must equal one recorded menu text exactly, so
        // "File" "Save" does not match a record of "File" "Save As".
        std::size_t& mark = driver.mark("clicked");
        auto texts = textsSince("menu", mark);
        mark = platform::sim::SimEvents::shared().count();
        std::string wanted = platform::sim::SimEvents::escape(c.words[2]);
        for (std::size_t i = 3; i < c.words.size(); ++i)
          wanted += " " + platform::sim::SimEvents::quote(c.words[i]);
        return ExpectOutcome{std::find(texts.begin(), texts.end(), wanted) != texts.end(),
                             "menu " + wanted, listOf(texts)};
      }});
}

}  // namespace driver
