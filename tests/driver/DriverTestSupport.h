#pragma once
// What the run command's tests share: running the program, parsing one
// script line, and script lines the parser must refuse.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <string>

#include "common/Settings.h"
#include "driver/DesktopScript.h"
#include "platform/PropertyList.h"

struct RunOutcome {
  int status = -1;  // the exit code; -1 when it did not exit normally
  std::string output;
};

// Runs a shell command line (which should join standard error to the output).
inline RunOutcome runCommandLine(const std::string& command) {
  RunOutcome outcome;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) {
    outcome.output = "cannot start " + command;
    return outcome;
  }
  std::array<char, 4096> buffer{};
  while (std::size_t n = fread(buffer.data(), 1, buffer.size(), pipe))
    outcome.output.append(buffer.data(), n);
  const int status = pclose(pipe);
  outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return outcome;
}

#ifdef QUORVANT_EXECUTABLE
// Plays `script`, written as dir/NAME.script, in a home of its own
// (dir/NAME-home) on the desktop file given; standard error joins the output.
inline RunOutcome playInOwnHome(const std::string& dir, const std::string& name,
                                const std::string& desktop, const std::string& script) {
  const std::string path = dir + "/" + name + ".script";
  std::ofstream(path) << script;
  return runCommandLine(std::string(QUORVANT_EXECUTABLE) + " --home " + dir + "/" + name +
                        "-home --desktop " + desktop + " --script " + path + " 2>&1");
}
#endif

// A returning user's home in runHome (start-up done, this version welcomed),
// with the settings changed as given, so that launching shows no alert.
// Settings are written under runHome's Library, then HOME is put back to home.
inline void seedReturningHome(const std::string& runHome, const std::string& home,
                              const std::function<void(Settings&)>& change = {}) {
  std::filesystem::create_directories(runHome + "/Library/Preferences");
  setenv("HOME", runHome.c_str(), 1);
  Settings settings;
  settings.setApplicationHasPerformedOneTimeStartUp(true);
  if (change) change(settings);
  settings.save();
  setenv("HOME", home.c_str(), 1);
  ASSERT_TRUE(platform::writePlistFile(
      runHome + "/Library/Preferences/com.velmora.quorvant.plist",
      platform::PlistValue(platform::PlistDictionary{{"1.0", platform::PlistValue("Welcomed")}})));
}

// The one command of a script line.
inline driver::ScriptCommand scriptLine(const std::string& text) {
  auto parsed = driver::parseDesktopScript(text, "t");
  EXPECT_TRUE(parsed.ok()) << text;
  return parsed.ok() && !parsed->empty() ? parsed->front() : driver::ScriptCommand{};
}

struct RefusedLine {
  const char* line;
  const char* message;
};

inline void expectRefused(std::initializer_list<RefusedLine> cases) {
  for (const auto& c : cases) {
    auto result = driver::parseDesktopScript(c.line, "s");
    ASSERT_FALSE(result.ok()) << c.line;
    EXPECT_NE(result.error().description.find(c.message), std::string::npos)
        << c.line << ": " << result.error().description;
  }
}
