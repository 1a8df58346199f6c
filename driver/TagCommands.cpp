// Finder tags, labels and sidebar favourites changed outside this program
// (the user in the file manager), and what a file carries. Paths are
// relative to the run's home folder, as for `expect file`.
#include <sys/stat.h>
#include <sys/xattr.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "driver/CommandTable.h"
#include "driver/Driver.h"
#include "platform/FileTags.h"
#include "platform/sim/SimSidebar.h"

namespace driver {

namespace {

std::string quoted(const std::vector<std::string>& names) {
  std::string text;
  for (const auto& name : names) text += (text.empty() ? "\"" : " \"") + name + "\"";
  // An empty list reads "none", which is how expect tags reports a file with no tags.
  return text.empty() ? "none" : text;
}

// tag|untag "PATH" "NAME"...
std::string checkTag(const ScriptCommand& c) {
  // At least a path and one tag name are needed.
  if (c.words.size() < 3) return usageOf(c);
  if (auto wrong = checkHomePath(c.words[1]); !wrong.empty()) return wrong;
  // Every word after the path is a name. An empty name or one holding a NUL byte is refused.
  for (std::size_t i = 2; i < c.words.size(); ++i)
    if (c.words[i].empty() || c.words[i].find('\0') != std::string::npos)
      return usageOf(c) + " (a tag name is not empty)";
  return {};
}

// The file manager writes the attribute itself: the program hears of it
// only through its watch on the files.
bool writeTagNames(const std::string& path, const std::vector<std::string>& names) {
  // The names are encoded into the attribute's value. If encoding fails, nothing is written.
  auto value = platform::encodeFileTagNames(names);
  if (!value) return false;
  // An empty encoding removes the attribute instead. A path that had no attribute already counts
  // as done.
  if (value->empty())
    return ::lremovexattr(path.c_str(), platform::kFileTagsAttribute.c_str()) == 0 ||
           errno == ENODATA;
  return ::setxattr(path.c_str(), platform::kFileTagsAttribute.c_str(), value->data(),
                    value->size(), 0) == 0;
}

bool runTag(Driver& driver, const ScriptCommand& c) {
  // insideHome resolves the path in the home folder and gives none for a path that leads out of
  // it.
  auto path = insideHome(c.words[1]);
  if (!path) return driver.fail(c, "\"" + c.words[1] + "\" leads out of the home folder");
  struct stat st {};
  // lstat does not follow a final link, so a link counts as something there even when it leads
  // nowhere.
  if (::lstat(path->c_str(), &st) != 0) return driver.fail(c, "nothing at \"" + c.words[1] + "\"");
  auto names = platform::fileTagNames(*path);
  // tag and untag share this run, and the first word picks which one it is.
  const bool adding = c.words[0] == "tag";
  for (std::size_t i = 2; i < c.words.size(); ++i) {
    const std::string& name = c.words[i];
    if (adding) {
      // Adding keeps the names already carried in place and appends only new ones: a file carrying
      // red, given tag x "blue" "red", ends up with red, blue.
      if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
    } else {
      // Removing drops every copy of each name given. Names the file does not carry are ignored.
      names.erase(std::remove(names.begin(), names.end(), name), names.end());
    }
  }
  if (!writeTagNames(*path, names))
    return driver.fail(c, "cannot tag \"" + c.words[1] + "\": " + std::strerror(errno));
  return true;
}

std::optional<int> labelWord(const std::string& word) {
  auto number = parseScriptNumber(word);
  // Only whole numbers from 0 to kMaximumFileLabel pass: "3" and "3.0" give 3, while "2.5" and
  // "-1" give none.
  if (!number || *number != std::floor(*number) || *number < 0 ||
      *number > platform::kMaximumFileLabel)
    return std::nullopt;
  return static_cast<int>(*number);
}

// label "PATH" N
std::string checkLabel(const ScriptCommand& c) {
  // label and expect label share this check. The expect form has one more leading word, so its
  // indices shift by one.
  const std::size_t skip = c.words[0] == "expect" ? 1 : 0;
  if (c.words.size() != 3 + skip) return usageOf(c);
  if (auto wrong = checkHomePath(c.words[1 + skip]); !wrong.empty()) return wrong;
  if (!labelWord(c.words[2 + skip])) return usageOf(c) + " (a label number from 0 to 7)";
  return {};
}

bool runLabel(Driver& driver, const ScriptCommand& c) {
  auto path = insideHome(c.words[1]);
  if (!path) return driver.fail(c, "\"" + c.words[1] + "\" leads out of the home folder");
  const int label = *labelWord(c.words[2]);
  const std::string& name = platform::kFileLabelAttribute;
  const std::string value = std::to_string(label);
  const bool written =
      label == 0 ? ::lremovexattr(path->c_str(), name.c_str()) == 0 || errno == ENODATA
                 : ::setxattr(path->c_str(), name.c_str(), value.data(), value.size(), 0) == 0;
  if (!written)
    return driver.fail(c, "cannot label \"" + c.words[1] + "\": " + std::strerror(errno));
  return true;
}

// favorite add|remove "PATH"
std::string checkFavorite(const ScriptCommand& c) {
  if (c.words.size() != 3) return usageOf(c);
  // Only add or remove may follow favorite. Any other word gets the unknown-word usage for
  // position 1.
  if (c.words[1] != "add" && c.words[1] != "remove") return unknownWordUsage(c, 1);
  return checkHomePath(c.words[2]);
}

bool runFavorite(Driver& driver, const ScriptCommand& c) {
  auto path = insideHome(c.words[2]);
  if (!path) return driver.fail(c, "\"" + c.words[2] + "\" leads out of the home folder");
  if (c.words[1] == "add") {
    if (auto added = platform::sim::addSidebarFavorite(*path); !added)
      return driver.fail(c, "cannot add the favourite: " + added.error().description);
    return true;
  }
  auto removed = platform::sim::removeSidebarFavorite(*path);
  if (!removed)
    return driver.fail(c, "cannot remove the favourite: " + removed.error().description);
  // The removal can succeed yet report false when the path was not among the favourites, and that
  // fails the command.
  if (!*removed) return driver.fail(c, "\"" + c.words[2] + "\" is no favourite");
  return true;
}

// expect tags "PATH" ["NAME"...]
std::string checkExpectTags(const ScriptCommand& c) {
  if (c.words.size() < 3) return usageOf(c);
  return checkHomePath(c.words[2]);
}

ExpectOutcome expectTags(Driver&, const ScriptCommand& c) {
  // The wanted names are all the words after the path. When none are wanted, the file must carry
  // no tags.
  const std::vector<std::string> wanted(c.words.begin() + 3, c.words.end());
  auto path = insideHome(c.words[2]);
  if (!path) return {false, quoted(wanted), "a path leading out of the home folder"};
  const auto names = platform::fileTagNames(*path);
  // Order counts: a file tagged blue, red does not meet expect tags with red, blue.
  return {names == wanted, quoted(wanted), quoted(names)};
}

ExpectOutcome expectLabel(Driver&, const ScriptCommand& c) {
  // checkLabel has already accepted this word, so the number is there.
  const int wanted = *labelWord(c.words[3]);
  auto path = insideHome(c.words[2]);
  if (!path) return {false, std::to_string(wanted), "a path leading out of the home folder"};
  const auto label = platform::fileLabelNumber(*path);
  // A label that cannot be read is nullopt, which never equals the wanted number, so the check
  // fails.
  return {label == wanted, "label " + std::to_string(wanted),
          label ? "label " + std::to_string(*label) : std::string("no readable label")};
}

}  // namespace

void addTagCommands(CommandTable& table) {
  // Each entry pairs a word with its usage text, description, check and run. tag and untag use the
  // same check and run, and label and expect label share checkLabel.
  table.add(CommandEntry{"tag", "\"PATH\" \"NAME\"...",
                         "the user tags a file or folder of the home folder with these names "
                         "(those it carries already stay once)",
                         checkTag, runTag});
  table.add(CommandEntry{"untag", "\"PATH\" \"NAME\"...",
                         "the user takes these tag names off a file or folder", checkTag, runTag});
  table.add(CommandEntry{"label", "\"PATH\" N",
                         "the user gives a file or folder the label N (0 none, 1 to 7)", checkLabel,
                         runLabel});
  table.add(CommandEntry{"favorite", "add|remove \"PATH\"",
                         "the user adds a file or folder to the sidebar's favourites, or removes "
                         "it",
                         checkFavorite, runFavorite});
  table.add(ExpectEntry{"tags", "\"PATH\" [\"NAME\"...]",
                        "the file or folder carries exactly these tag names, in order (none: no "
                        "tags)",
                        checkExpectTags, expectTags});
  table.add(ExpectEntry{"label", "\"PATH\" N", "the file or folder carries the label N (0 none)",
                        checkLabel, expectLabel});
}

}  // namespace driver
