// Time, and what the rest of the desktop does: other applications, the
// system's trust and event tap, notifications, settings and snapshots.
#include "AppDelegate/AppDelegate.h"
#include "driver/CommandTable.h"
#include "driver/Driver.h"
#include "driver/RunSettings.h"
#include "platform/DistributedNotificationCenter.h"
#include "platform/KeyCodes.h"
#include "platform/RunLoop.h"
#include "platform/Workspace.h"
#include "platform/sim/SimEventPipeline.h"
#include "platform/sim/SimEvents.h"
#include "platform/sim/SimWindowServer.h"
#include "platform/sim/SimWorkspace.h"
#include "platform/testing/TestControls.h"

namespace driver {

namespace {

using platform::sim::SimWorkspace;

// This builds the entry for a verb that takes exactly one application identifier. The handler
// passes words[1] to `act`, and a failed Result becomes driver.fail with that error's description.
CommandEntry applicationCommand(const std::string& name, const std::string& help,
                                platform::Result<void> (*act)(const std::string&)) {
  return CommandEntry{name, "ID", help,
                      [](const ScriptCommand& c) { return checkWordCount(c, 1, 1); },
                      [act](Driver& driver, const ScriptCommand& c) {
                        auto done = act(c.words[1]);
                        return done ? true : driver.fail(c, done.error().description);
                      }};
}

CommandEntry trustCommand(const std::string& name, bool trusted) {
  // `grant` and `revoke` accept only the literal second word "accessibility". Any other line,
  // including one with extra words, gets the usage message.
  return CommandEntry{name, "accessibility",
                      trusted ? "the user trusts this program for accessibility"
                              : "the user takes back this program's accessibility trust",
                      [](const ScriptCommand& c) {
                        if (c.words.size() != 2 || c.words[1] != "accessibility")
                          return usageOf(c);
                        return std::string();
                      },
                      [trusted](Driver&, const ScriptCommand&) {
                        // Trust is set both in the simulated workspace and in the preferences
                        // host, so both programs see the same state.
                        SimWorkspace::shared().setAccessibilityTrusted(trusted);
                        preferencesTrust(trusted);
                        return true;
                      }};
}

// This posts on the default distributed center with an empty third argument. A failure names the
// notification in the message.
bool postNotification(Driver& driver, const ScriptCommand& c, const std::string& name,
                      const std::string& object) {
  auto& center = platform::DistributedNotificationCenter::defaultCenter();
  if (auto posted = center.post(name, object, {}); !posted)
    return driver.fail(c, "cannot post \"" + name + "\": " + posted.error().description);
  // Delivery crosses a socket; let it arrive before the script moves on.
  platform::TestControls::flushDistributedNotifications();
  return true;
}

}  // namespace

void addDesktopCommands(CommandTable& table) {
  table.add(CommandEntry{"wait", "SECONDS", "time passes; everything due runs",
                         [](const ScriptCommand& c) {
                           // A value that is not a number, or is negative, is refused here. The
                           // run lambda below dereferences both parses without testing them and
                           // relies on this check having accepted the same word.
                           if (auto e = checkWordCount(c, 1, 1); !e.empty()) return e;
                           auto seconds = parseScriptNumber(c.words[1]);
                           if (!seconds || *seconds < 0)
                             return usageOf(c) + " (a number, not negative)";
                           return std::string();
                         },
                         [](Driver& driver, const ScriptCommand& c) {
                           // One time for both programs: the host's clock first.
                           if (auto waited = preferencesWait(*parseScriptNumber(c.words[1]));
                               !waited)
                             return driver.fail(c, waited.error().description);
                           // The driver's clock moves only after the host's wait succeeds. If
                           // preferencesWait fails, the line fails and the driver does not wait.
                           driver.wait(*parseScriptNumber(c.words[1]));
                           return true;
                         }});
  table.add(applicationCommand(
      "launch", "another application is launched",
      [](const std::string& id) -> platform::Result<void> {
        auto launched = SimWorkspace::shared().launch(id);
        if (!launched) return launched.error();
        return {};
      }));
  table.add(applicationCommand("quit",
                               "another application quits; this program quits as its own Quit "
                               "does; `quit preferences` ends quorvant-preferences",
                               [](const std::string& id) -> platform::Result<void> {
                                 // "preferences" is matched before any bundle lookup, so `quit
                                 // preferences` never reaches the simulated workspace.
                                 if (id == "preferences") return quitPreferences();
                                 auto own = platform::RunningApplication::currentApplication();
                                 // `own` may be empty. When this program's own identifier is
                                 // named, the main run loop is terminated instead of asking the
                                 // workspace to quit it.
                                 if (own && own->bundleIdentifier() == id) {
                                   // Asked to quit from outside, the application ends as it does
                                   // itself: its state is written and the run ends.
                                   platform::RunLoop::main().terminate();
                                   return {};
                                 }
                                 // Every other identifier is quit through the simulated workspace,
                                 // and its Result becomes the line's outcome.
                                 return SimWorkspace::shared().quit(id);
                               }));
  table.add(applicationCommand("activate", "another application comes to the front",
                               [](const std::string& id) { return SimWorkspace::shared().activate(id); }));
  table.add(applicationCommand("hide", "another application is hidden",
                               [](const std::string& id) { return SimWorkspace::shared().hide(id); }));
  table.add(trustCommand("grant", true));
  table.add(trustCommand("revoke", false));
  table.add(CommandEntry{"disable", "eventtap", "the system turns this program's event tap off",
                         [](const ScriptCommand& c) {
                           if (c.words.size() != 2 || c.words[1] != "eventtap") return usageOf(c);
                           return std::string();
                         },
                         [](Driver&, const ScriptCommand&) {
                           // This makes the simulated pipeline turn the taps off as it does on a
                           // timeout.
                           platform::sim::SimEventPipeline::shared().disableTapsByTimeout();
                           return true;
                         }});
  table.add(CommandEntry{
      "hold", "hotkey [command|shift|option|control ...] KEY",
      "another application holds that hot key",
      [](const ScriptCommand& c) {
        // The shortest form is `hold hotkey KEY`. In `hold hotkey command shift K`, words 2 and 3
        // are modifiers and the last word, K, is the key.
        if (c.words.size() < 3 || c.words[1] != "hotkey") return usageOf(c);
        for (std::size_t i = 2; i + 1 < c.words.size(); ++i)
          if (!hotKeyModifierForName(c.words[i]))
            return "unknown modifier '" + c.words[i] + "'; " + usageOf(c);
        if (!platform::keyCodeForName(c.words.back()))
          return "unknown key '" + c.words.back() + "'";
        return std::string();
      },
      [](Driver&, const ScriptCommand& c) {
        std::uint32_t modifiers = 0;
        for (std::size_t i = 2; i + 1 < c.words.size(); ++i)
          modifiers |= static_cast<std::uint32_t>(hotKeyModifierForName(c.words[i]).value_or(0));
        // The key is looked up again because the check's result is not kept. If the lookup failed,
        // the line would still succeed and hold nothing.
        if (auto code = platform::keyCodeForName(c.words.back()))
          platform::sim::SimEventPipeline::shared().setHotKeyHeldElsewhere(*code, modifiers, true);
        return true;
      }});
  table.add(CommandEntry{"post", "NAME [OBJECT]", "a distributed notification arrives",
                         [](const ScriptCommand& c) { return checkWordCount(c, 1, 2); },
                         [](Driver& driver, const ScriptCommand& c) {
                           // A missing OBJECT is posted as an empty string.
                           return postNotification(driver, c, c.words[1],
                                                   c.words.size() > 2 ? c.words[2] : "");
                         }});
  table.add(CommandEntry{
      "settings", "KEY VALUE",
      "one setting changes (the others keep theirs), as the preference pane does",
      [](const ScriptCommand& c) {
        if (auto e = checkWordCount(c, 2, 2); !e.empty()) return e;
        // The value is parsed according to its key. The run lambda parses it again because the
        // check keeps only the message.
        auto value = settingsValueFromText(c.words[1], c.words[2]);
        return value ? std::string() : value.error().description;
      },
      [](Driver& driver, const ScriptCommand& c) {
        auto value = settingsValueFromText(c.words[1], c.words[2]);
        if (!value) return driver.fail(c, value.error().description);
        // Only this one key is written. The notification that follows carries the preference
        // pane's object, so the change arrives as the pane would send it.
        if (auto written = writeSettings({{c.words[1], *value}}); !written)
          return driver.fail(c, "cannot write the settings: " + written.error().description);
        return postNotification(driver, c, kSettingsChangedNotification, kPreferencePaneObject);
      }});
  table.add(CommandEntry{
      "snapshot", "FILE.png", "a picture of the whole screen goes into the --out folder",
      [](const ScriptCommand& c) {
        if (auto e = checkWordCount(c, 1, 1); !e.empty()) return e;
        const std::string& f = c.words[1];
        // The name must end in ".png" and have at least one character before it, so "a.png" passes
        // and ".png" (4 characters) does not.
        if (f.size() < 5 || f.substr(f.size() - 4) != ".png") return usageOf(c);
        // Refusing "/" and ".." keeps the file directly inside the output folder. A name like
        // "a..png" is refused as well, since it contains "..".
        if (f.find('/') != std::string::npos || f.find("..") != std::string::npos)
          return std::string("snapshot names a file inside the output folder, without folders");
        return std::string();
      },
      [](Driver& driver, const ScriptCommand& c) {
        std::string path = driver.options().outDirectory + "/" + c.words[1];
        auto written = platform::sim::SimWindowServer::shared().renderScreenToPNG(
            path, SimWorkspace::shared().desktopAppearance());
        if (!written)
          return driver.fail(c, "cannot write " + path + ": " + written.error().description);
        // The written path is recorded as a `snapshot` event.
        platform::sim::SimEvents::shared().record("snapshot", path);
        return true;
      }});
}

}  // namespace driver
