// What the user and other programs do to the Dock and the recent documents:
// tiles added and removed, badges set, files opened elsewhere.
#include <filesystem>

#include "driver/CommandTable.h"
#include "driver/DesktopScript.h"
#include "driver/Driver.h"
#include "platform/FolderMonitor.h"
#include "platform/Workspace.h"
#include "platform/sim/SimRecentDocuments.h"
#include "platform/sim/SimWorkspace.h"

namespace driver {

namespace {

using platform::sim::SimWorkspace;

// The name of the application in front, which opens what the user opens.
std::string frontApplicationName() {
  auto front = platform::Workspace::shared().frontmostApplication();
  // With no application in front, the opener is named "Desktop".
  return front ? front->localizedName() : "Desktop";
}

}  // namespace

std::string checkOpenFile(const ScriptCommand& c) {
  // Only the three-word form `open file PATH` is accepted; the path itself is checked against the
  // home folder.
  if (c.words.size() != 3 || c.words[1] != "file") return usageOf(c);
  return checkHomeRelativePath(c.words[2]);
}

bool openFile(Driver& driver, const ScriptCommand& c) {
  auto path = pathInsideHome(c.words[2]);
  std::error_code ec;
  // A path outside the home folder and a missing file give the same message; passing an error_code
  // keeps exists from throwing on a bad path.
  if (!path || !std::filesystem::exists(*path, ec))
    return driver.fail(c, "no file \"" + c.words[2] + "\" in the home folder");
  // The file counts as opened by whichever application is in front at this moment.
  if (auto noted = platform::sim::noteRecentDocumentOpened(*path, frontApplicationName()); !noted)
    return driver.fail(c, noted.error().description);
  return true;
}

void addDockCommands(CommandTable& table) {
  table.add(CommandEntry{
      "dock", "add|remove ID|\"PATH\"",
      "the user adds a tile to the Dock, or takes one off: an application by bundle identifier, "
      "or a file or folder by a quoted path relative to the home folder",
      [](const ScriptCommand& c) {
        if (c.words.size() != 3 || (c.words[1] != "add" && c.words[1] != "remove"))
          return usageOf(c);
        // A quoted last word is a path and is checked against the home folder, while a bare word
        // is a bundle identifier and passes unchecked.
        return lastScriptWordIsQuoted(c.text) ? checkHomeRelativePath(c.words[2]) : std::string();
      },
      [](Driver& driver, const ScriptCommand& c) {
        std::string identifier, path;
        // Exactly one of identifier and path is filled; the other stays empty when both are handed
        // to the workspace.
        if (lastScriptWordIsQuoted(c.text)) {
          auto inside = pathInsideHome(c.words[2]);
          if (!inside) return driver.fail(c, "\"" + c.words[2] + "\" is not in the home folder");
          path = *inside;
        } else {
          identifier = c.words[2];
        }
        auto& workspace = SimWorkspace::shared();
        auto done = c.words[1] == "add" ? workspace.addDockTile(identifier, path)
                                        : workspace.removeDockTile(identifier, path);
        return done ? true : driver.fail(c, done.error().description);
      }});
  table.add(CommandEntry{
      "badge", "ID \"TEXT\"", "the application's Dock tile shows a badge (\"\" takes it off)",
      [](const ScriptCommand& c) { return checkWordCount(c, 2, 2); },
      [](Driver& driver, const ScriptCommand& c) {
        // The badge can only be set when a Dock tile for that identifier exists; otherwise the
        // command fails with this message.
        if (!SimWorkspace::shared().setDockBadge(c.words[1], c.words[2]))
          return driver.fail(c, "the Dock has no tile for \"" + c.words[1] + "\"");
        return true;
      }});
}

}  // namespace driver
