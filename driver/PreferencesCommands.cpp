// The preference pane in the run: `open preferences`, `quit preferences`,
// `pane LINE` (a line of the host's language played in the host), and the
// settings file and panel colour as the pane's changes leave them.
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "AppDelegate/AppDelegate.h"
#include "HostView/HostView.h"
#include "TabRow/TabRow.h"
#include "driver/CommandTable.h"
#include "driver/Driver.h"
#include "driver/PreferencesHost.h"
#include "platform/Clock.h"
#include "platform/sim/SimEvents.h"
#include "platform/testing/TestControls.h"
#include "prefhost/HostScript.h"

namespace driver {

namespace {

// The host's clock and trust follow the run's own `wait`, `grant` and
// `revoke`: played alone in the host they would part the two programs.
const char* const kSharedVerbs[] = {"wait", "grant", "revoke"};

bool hasControlCharacter(const std::string& word) {
  for (unsigned char c : word)
    if (c < 0x20 || c == 0x7f) return true;
  return false;
}

// What the host posted has reached this program before the script goes on.
void receivePosts() {
  platform::TestControls::flushDistributedNotifications();
}

std::string formatComponent(double value) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.3g", value);
  return buffer;
}

}  // namespace

std::string checkOpenPreferences(const ScriptCommand& c) {
  return c.words.size() == 2 ? std::string() : "usage: open preferences";
}

bool openPreferences(Driver& driver, const ScriptCommand& c) {
  auto opened = PreferencesHost::shared().open();
  receivePosts();
  return opened ? true : driver.fail(c, opened.error().description);
}

platform::Result<void> quitPreferences() {
  auto quit = PreferencesHost::shared().quit();
  receivePosts();
  return quit;
}

platform::Result<void> preferencesWait(double seconds) {
  auto waited = PreferencesHost::shared().waitUntil(platform::clock().now() + seconds);
  receivePosts();
  return waited;
}

void preferencesTrust(bool trusted) {
  auto& host = PreferencesHost::shared();
  if (!host.isRunning()) return;
  if (auto told = host.play({trusted ? "grant" : "revoke", "accessibility"}); !told)
    recordErrorEvent("preferences: " + told.error().description);
}

void openPaneInPreferences(const std::string& path) {
  auto& host = PreferencesHost::shared();
  const std::string& ours = host.isRunning() ? host.bundle() : host.setup().paneBundle;
  std::error_code ec;
  // Only the pane this run shows is loaded: any other bundle is just opened.
  if (ours.empty() || !std::filesystem::equivalent(path, ours, ec)) return;
  auto shown = host.isRunning() ? host.play({"show", "pane"}) : host.open(path);
  if (!shown) recordErrorEvent("preferences: " + shown.error().description);
  receivePosts();
}

bool isPanelColorForm(const ScriptCommand& c) {
  return c.words.size() >= 3 && c.words[2] == "color";
}

std::string checkPanelColor(const ScriptCommand& c) {
  if (c.words.size() != 7) return "usage: expect panel color R G B A";
  for (std::size_t i = 3; i < 7; ++i) {
    auto value = parseScriptNumber(c.words[i]);
    if (!value || *value < 0 || *value > 1)
      return "usage: expect panel color R G B A (numbers from 0 to 1)";
  }
  return {};
}

ExpectOutcome expectPanelColor(Driver& driver, const ScriptCommand& c) {
  double wanted[4];
  std::string expected = "panel color";
  for (int i = 0; i < 4; ++i) {
    wanted[i] = *parseScriptNumber(c.words[3 + i]);
    expected += " " + formatComponent(wanted[i]);
  }
  auto host = driver.delegate().hostView();
  auto rows = host ? host->tabRows() : std::vector<std::shared_ptr<TabRow>>{};
  if (rows.empty()) return {false, expected, "no rows"};
  // Every row is drawn on the colour, but the one a drag hilites.
  for (const auto& row : rows) {
    if (row->renderBorder()) continue;
    auto colour = row->backgroundColor();
    if (!colour) return {false, expected, "a row without a background"};
    const double found[4] = {colour->red, colour->green, colour->blue, colour->alpha};
    std::string text = "panel color";
    bool same = true;
    for (int i = 0; i < 4; ++i) {
      text += " " + formatComponent(found[i]);
      // The settings keep 32-bit reals; a colour from them is that close.
      same = same && std::fabs(found[i] - wanted[i]) < 0.0005;
    }
    if (!same) return {false, expected, text};
  }
  return {true, expected, expected};
}

void addPreferencesCommands(CommandTable& table) {
  table.add(CommandEntry{
      "pane", "LINE",
      "a line of the preferences host's language (docs/script.md) played in the host that "
      "`open preferences` started",
      [](const ScriptCommand& c) {
        if (c.words.size() < 2) return usageOf(c);
        for (const char* verb : kSharedVerbs)
          if (c.words[1] == verb)
            return "pane " + c.words[1] + ": use `" + c.words[1] +
                   "` of the run, which reaches both programs";
        for (const auto& word : c.words)
          if (hasControlCharacter(word)) return std::string("a host line of plain text");
        prefhost::HostLine line{c.line, c.text, {c.words.begin() + 1, c.words.end()}};
        if (auto message = prefhost::validateHostLine(line); !message.empty())
          return "pane: " + message;
        return std::string();
      },
      [](Driver& driver, const ScriptCommand& c) {
        auto played = PreferencesHost::shared().play({c.words.begin() + 1, c.words.end()});
        receivePosts();
        return played ? true : driver.fail(c, played.error().description);
      }});
  table.add(ExpectEntry{
      "setting", "KEY VALUE",
      "the settings file holds VALUE under KEY now (yes/no, an integer, a text, or a real "
      "compared as a 32-bit real)",
      [](const ScriptCommand& c) { return checkWordCount(c, 2, 2); },
      [](Driver&, const ScriptCommand& c) {
        auto found = prefhost::settingText(c.words[2], c.words[3]);
        return ExpectOutcome{found && *found == c.words[3],
                             "setting " + c.words[2] + " " + c.words[3],
                             "setting " + c.words[2] + " " + (found ? *found : "(none)")};
      }});
}

}  // namespace driver
