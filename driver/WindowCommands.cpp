// Other applications' windows: what the user does to them, and what the
// user can see of them and of the program's window list.
#include "AppDelegate/AppDelegate.h"
#include "HostView/HostView.h"
#include "Quorvant/Quorvant.h"
#include "TabRow/TabRow.h"
#include "TabRowProvider/TabRowProviderInformation.h"
#include "WindowManager/WindowManager.h"
#include "driver/CommandTable.h"
#include "driver/Driver.h"
#include "platform/Workspace.h"
#include "platform/sim/SimScreens.h"
#include "platform/sim/SimWindowServer.h"
#include "platform/sim/SimWorkspace.h"

namespace driver {

namespace {

using platform::sim::ForeignWindow;
using platform::sim::SimWindowServer;
using platform::sim::SimWorkspace;

// Several processes can share a bundle identifier; only the first one returned is used.
std::shared_ptr<platform::RunningApplication> runningApp(const std::string& id) {
  auto running = platform::RunningApplication::runningApplicationsWithBundleIdentifier(id);
  return running.empty() ? nullptr : running.front();
}

// The application's window with that title, front to back: the first match.
std::optional<ForeignWindow> windowOf(const std::string& id, const std::string& title) {
  auto app = runningApp(id);
  if (!app) return std::nullopt;
  // A missing application and a missing title both give nullopt, which the window expectation
  // reports as `closed`.
  for (auto& w :
       SimWindowServer::shared().foreignWindowsOfProcessFrontToBack(app->processIdentifier()))
    if (w.title == title) return w;
  return std::nullopt;
}

// The shape shared by close, minimize and raise: exactly `VERB window ID "TITLE"`.
std::string checkTitled(const ScriptCommand& c) {
  if (c.words.size() != 4 || c.words[1] != "window") return usageOf(c);
  return {};
}

// Builds an entry that looks the window up by application id and title when it runs, then hands it
// to act. act takes a plain function pointer, so only captureless lambdas fit.
CommandEntry windowCommand(const std::string& name, const std::string& help,
                           bool (*act)(const ForeignWindow&, const std::string& id)) {
  return CommandEntry{name, "window ID \"TITLE\"", help, checkTitled,
                      [act](Driver& driver, const ScriptCommand& c) {
                        auto window = windowOf(c.words[2], c.words[3]);
                        if (!window)
                          return driver.fail(c,
                                             c.words[2] + " has no window \"" + c.words[3] + "\"");
                        // `||` short-circuits: driver.fail runs only when act returns false, and
                        // its result is then the entry's result.
                        return act(*window, c.words[2]) ||
                               driver.fail(c, "cannot do that to \"" + c.words[3] + "\"");
                      }};
}

}  // namespace

void addWindowCommands(CommandTable& table) {
  table.add(CommandEntry{
      "open", "window ID \"TITLE\" X Y W H | file \"PATH\" | preferences",
      "another application opens a window, or a file (which goes first in the recent "
      "documents); `open preferences` starts quorvant-preferences on this run's home",
      [](const ScriptCommand& c) {
        // `open` dispatches on its second word before any check, so `preferences` and `file` get
        // their own checks and only the window form remains below.
        if (c.words.size() >= 2 && c.words[1] == "preferences") return checkOpenPreferences(c);
        // `open file` lives with the Dock and recent documents (DockCommands.cpp).
        if (c.words.size() >= 2 && c.words[1] == "file") return checkOpenFile(c);
        // The window form is eight words, `open window ID "TITLE" X Y W H`, with the numbers at
        // indexes 4 to 7.
        if (c.words.size() != 8 || c.words[1] != "window") return usageOf(c);
        for (std::size_t i = 4; i < 8; ++i)
          if (!parseScriptNumber(c.words[i])) return usageOf(c) + " (numbers)";
        // The position may be any number, negative included, but width and height must be above 0.
        if (*parseScriptNumber(c.words[6]) <= 0 || *parseScriptNumber(c.words[7]) <= 0)
          return usageOf(c) + " (a width and height above 0)";
        return std::string();
      },
      [](Driver& driver, const ScriptCommand& c) {
        if (c.words[1] == "file") return openFile(driver, c);
        if (c.words[1] == "preferences") return openPreferences(driver, c);
        // Script coordinates have y down from the top of the primary screen.
        auto screens = platform::sim::SimScreens::shared().screenFrames();
        const int primary = platform::sim::SimScreens::shared().primaryScreenIndex();
        // A primary index below 0 means there is no primary screen, and its height then counts as
        // 0.
        const double primaryHeight = primary >= 0 ? screens[primary].height() : 0;
        const double x = *parseScriptNumber(c.words[4]), y = *parseScriptNumber(c.words[5]);
        const double w = *parseScriptNumber(c.words[6]), h = *parseScriptNumber(c.words[7]);
        // Flips y so it is measured up from the primary screen's bottom. On a 900-high primary
        // screen, script y 100 with h 200 gives a frame origin y of 900 - 100 - 200 = 600.
        platform::Rect frame(x, primaryHeight - y - h, w, h);
        auto added = SimWorkspace::shared().addWindow(c.words[2], c.words[3], frame);
        // A refused addition fails the command with the workspace's error text.
        return added ? true : driver.fail(c, added.error().description);
      }});
  table.add(windowCommand("close", "another application closes a window",
                          [](const ForeignWindow& w, const std::string&) {
                            // Close removes the window from the window server; minimize keeps it
                            // with its minimized flag set, so `expect window` reports `closed` and
                            // `minimized` respectively.
                            return SimWindowServer::shared().removeWindow(w.windowNumber);
                          }));
  table.add(windowCommand(
      "minimize", "the user minimizes a window", [](const ForeignWindow& w, const std::string&) {
        return SimWindowServer::shared().setWindowMinimized(w.windowNumber, true);
      }));
  table.add(windowCommand("raise", "the user clicks a window: it and its application come forward",
                          [](const ForeignWindow& w, const std::string& id) {
                            // Unminimizes first, then activates the application, and raises only
                            // when activation succeeded. A failed activation leaves the window
                            // unminimized but not raised.
                            SimWindowServer::shared().setWindowMinimized(w.windowNumber, false);
                            if (!SimWorkspace::shared().activate(id)) return false;
                            return SimWindowServer::shared().raiseWindow(w.windowNumber);
                          }));

  // One verb, several forms: `choose menu` lives with the menus
  // (MenuCommands.cpp), `choose file` with the open panel (OpenPanelCommands.cpp),
  // `choose tab` and `choose popup button` with the dialogs (DialogCommands.cpp).
  table.add(CommandEntry{"choose", "row N \"NAME\" | menu \"TITLE\"... [grid N cell M] | file \"PATH\"... | tab \"TITLE\" | popup button \"LABEL\" \"ENTRY\" | option \"TITLE\" | element N \"TYPE NAME\"",
                         "the user clicks the title of the shown panel's row N (1 is the top row) and picks "
                         "the contents NAME from its menu, "
                         "entries of the open menu and its submenus (or a cell of an entry's grid), or "
                         "items in the open "
                         "panel and presses Open; a tab, a pop-up button's entry or a radio option of this program's front dialog",
                         [](const ScriptCommand& c) {
                           // Each subcommand word routes to its own check; any other second word
                           // is checked as the row form.
                           if (c.words.size() > 1 && c.words[1] == "menu") return checkChooseMenu(c);
                           if (c.words.size() > 1 && c.words[1] == "file") return checkChooseFile(c);
                           if (c.words.size() > 1 && (c.words[1] == "tab" || c.words[1] == "popup" ||
                                                   c.words[1] == "option" || c.words[1] == "element"))
                             return checkChooseDialogControl(c);
                           const std::string usage = "usage: choose row N \"NAME\"";
                           // The row form is exactly `choose row N "NAME"`, with N a whole number
                           // from 1: 2.5 fails because it differs from its long truncation.
                           if (c.words.size() != 4 || c.words[1] != "row") return usage;
                           auto n = parseScriptNumber(c.words[2]);
                           if (!n || *n < 1 || *n != static_cast<double>(static_cast<long>(*n)))
                             return usage + " (a row number from 1)";
                           return std::string();
                         },
                         [](Driver& driver, const ScriptCommand& c) {
                           if (c.words[1] == "menu") return chooseMenu(driver, c);
                           if (c.words[1] == "file") return chooseFile(driver, c);
                           if (c.words[1] == "tab" || c.words[1] == "popup" || c.words[1] == "option" ||
                               c.words[1] == "element")
                             return chooseDialogControl(driver, c);
                           // The run dispatches on the same words as the check, so any other
                           // second word that got here passed the row check.
                           return chooseRow(driver, c);
                         }});

  // Takes any number of titles, none included, so the check accepts every shape.
  table.add(ExpectEntry{"windowlist", "\"TITLE\" ...", "the program's window list, in its order",
                        [](const ScriptCommand&) { return std::string(); },
                        [](Driver&, const ScriptCommand& c) {
                          std::string expected, found;
                          for (std::size_t i = 2; i < c.words.size(); ++i)
                            expected += (i > 2 ? " \"" : "\"") + c.words[i] + "\"";
                          // With no quorvant object or no window manager the found list stays
                          // empty, and only an expectation with no titles holds.
                          auto manager = quorvant ? quorvant->windowManager() : nullptr;
                          std::vector<std::string> titles;
                          if (manager)
                            for (auto& w : manager->windows()) titles.push_back(w->title());
                          for (std::size_t i = 0; i < titles.size(); ++i)
                            found += (i ? " \"" : "\"") + titles[i] + "\"";
                          // Compares the title vectors rather than the formatted text, so both
                          // order and count must match.
                          return ExpectOutcome{std::vector<std::string>(c.words.begin() + 2,
                                                                        c.words.end()) == titles,
                                               "windowlist " + expected, "windowlist " + found};
                        }});
  table.add(ExpectEntry{"window", "ID \"TITLE\" front|open|minimized|closed | ID \"TITLE\" tabs COUNT",
                        "the state of another application's window, or how many tabs a browser "
                        "window holds",
                        [](const ScriptCommand& c) {
                          // The tabs form has six words, and its count must be a whole number from
                          // 0.
                          if (c.words.size() == 6 && c.words[4] == "tabs") {
                            auto n = parseScriptNumber(c.words[5]);
                            if (!n || *n < 0 || *n != static_cast<double>(static_cast<long>(*n)))
                              return usageOf(c) + " (a tab count from 0)";
                            return std::string();
                          }
                          if (c.words.size() != 5) return usageOf(c);
                          const std::string& s = c.words[4];
                          if (s != "front" && s != "open" && s != "minimized" && s != "closed")
                            return usageOf(c);
                          return std::string();
                        },
                        [](Driver&, const ScriptCommand& c) {
                          const std::string& id = c.words[2];
                          const std::string& title = c.words[3];
                          auto window = windowOf(id, title);
                          if (c.words.size() == 6) {
                            const std::string what = "window " + id + " \"" + title + "\" ";
                            // A missing window reports `closed` where the tab count would go.
                            if (!window) return ExpectOutcome{false, what + "tabs " + c.words[5],
                                                              what + "closed"};
                            // The comparison is textual against the decimal count: `tabs 3`
                            // matches a window holding three tabs.
                            const std::string count = std::to_string(window->tabs.size());
                            return ExpectOutcome{count == c.words[5], what + "tabs " + c.words[5],
                                                 what + "tabs " + count};
                          }
                          std::string state = "closed";
                          if (window) {
                            state = window->minimized ? "minimized" : "open";
                            auto app = runningApp(id);
                            // `front == app` compares shared_ptr identity, so it holds only when
                            // both lookups yield the same application object.
                            auto front = platform::Workspace::shared().frontmostApplication();
                            auto all =
                                app ? SimWindowServer::shared().foreignWindowsOfProcessFrontToBack(
                                          app->processIdentifier())
                                    : std::vector<ForeignWindow>{};
                            // A found window is `minimized` or `open`. It becomes `front` only
                            // when it is unminimized, its application is frontmost and it leads
                            // that application's front-to-back list.
                            if (!window->minimized && front && front == app && !all.empty() &&
                                all.front().windowNumber == window->windowNumber)
                              state = "front";
                          }
                          const std::string& want = c.words[4];
                          // `open` also accepts a front window, since a front window is open;
                          // `front`, `minimized` and `closed` need the exact state.
                          const bool held = want == state || (want == "open" && state == "front");
                          return ExpectOutcome{held, "window " + id + " \"" + title + "\" " + want,
                                               "window " + id + " \"" + title + "\" " + state};
                        }});
}

}  // namespace driver
