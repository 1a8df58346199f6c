#pragma once
// Finder tags, labels and custom folder icons of files, kept in extended
// attributes: the tag names comma-separated in "user.xdg.tags" as Linux file
// managers keep them (a "," or "\" inside a name written as "\," or "\\"),
// the label number in "user.quorvant.label", the name of a custom icon's
// image in "user.quorvant.icon". Links are followed. Reads of what cannot be
// read answer none; failed writes leave the file as it was and answer false.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Color.h"

namespace platform {

inline const std::string kFileTagsAttribute = "user.xdg.tags";
inline const std::string kFileLabelAttribute = "user.quorvant.label";
inline const std::string kFileIconNameAttribute = "user.quorvant.icon";

// Labels are 1 to 7; 0 is no label.
inline constexpr int kMaximumFileLabel = 7;
// Longest custom icon name kept, in bytes.
inline constexpr std::size_t kMaximumFileIconNameLength = 255;

// One of the system's labels: its number, name and colour.
struct FileLabel {
  int number = 0;
  std::string name;
  Color color;
};
// The eight labels in number order: 0 "None", then "Gray", "Green",
// "Purple", "Blue", "Yellow", "Red" and 7 "Orange".
const std::vector<FileLabel>& fileLabels();

// The tag names in the order they were added, repeats kept; empty when the
// file has none or they cannot be read. Bytes that are not UTF-8 read as
// U+FFFD.
std::vector<std::string> fileTagNames(const std::string& path);
// Replaces the tag names; an empty list takes every tag off. An empty name
// or one holding a NUL refuses the whole write. Live tag queries
// (platform/TagQuery.h) hear of a successful write at once.
bool setFileTagNames(const std::string& path, const std::vector<std::string>& names);

// The stored form of "user.xdg.tags" both ways: names split at commas that
// no "\" escapes, "\," and "\\" read as "," and "\" (any other "\" is kept
// as written), empty names and names holding a NUL left out. Encoding
// answers none for a list it refuses (see setFileTagNames).
std::vector<std::string> decodeFileTagNames(std::string_view stored);
std::optional<std::string> encodeFileTagNames(const std::vector<std::string>& names);

// The label number, 0 when the file has none (or a value that is no label);
// none when it cannot be read (no such file, no extended attributes there).
std::optional<int> fileLabelNumber(const std::string& path);
// 0 takes the label off; numbers outside 0 to 7 are refused. Live tag
// queries hear of a successful write at once.
bool setFileLabelNumber(const std::string& path, int label);

// The name of the image the file shows as its custom icon, or none.
std::optional<std::string> fileCustomIconName(const std::string& path);
// An empty name takes the custom icon off; a name longer than the limit or
// holding a '/' or a NUL is refused.
bool setFileCustomIconName(const std::string& path, const std::string& name);

}  // namespace platform
