/*
 * Reads and writes a file's tag list, label number and custom icon name as extended attributes
 * through getxattr, setxattr and removexattr, which follow links. Every read goes through
 * readAttribute, which tells an absent attribute apart from a failed read so the label reader can
 * answer 0 for one and none for the other. Every write goes through writeAttribute, where an empty
 * value removes the attribute. Tag names pass through decodeFileTagNames and encodeFileTagNames on
 * the way out and in. Successful tag and label writes call noteFileTagsChanged; icon name writes
 * do not.
 */
#include "platform/FileTags.h"

#include <sys/xattr.h>

#include <cerrno>

#include "platform/NeverDestroyed.h"
#include "platform/RtfReader.h"
#include "platform/TagQuery.h"

namespace platform {

namespace {

// The kernel's own limit on one attribute's value.
constexpr std::size_t kMaximumValueLength = 65536;

// Three outcomes so callers can treat ENODATA (no such attribute) differently from any other
// error.
enum class Read { Value, Missing, Failed };

// Starts with a 256-byte buffer; on ERANGE it asks for the current size and retries with one byte
// more, three tries in all, since the value may grow again between the size query and the read.
// Example: a 300-byte value fails the first try, the size query answers 300, the buffer becomes
// 301 and the second try reads 300 bytes and trims to them.
Read readAttribute(const std::string& path, const std::string& name, std::string& value) {
  value.resize(256);
  for (int attempt = 0; attempt < 3; ++attempt) {
    ssize_t n = getxattr(path.c_str(), name.c_str(), value.data(), value.size());
    if (n >= 0) {
      value.resize(static_cast<std::size_t>(n));
      return Read::Value;
    }
    if (errno == ENODATA) return Read::Missing;
    if (errno != ERANGE) return Read::Failed;
    // Grown since the first try: ask for its size.
    ssize_t size = getxattr(path.c_str(), name.c_str(), nullptr, 0);
    // A failed size query or a size beyond the kernel's limit ends the read before anything is
    // allocated for it.
    if (size < 0 || static_cast<std::size_t>(size) > kMaximumValueLength) return Read::Failed;
    value.resize(static_cast<std::size_t>(size) + 1);
  }
  // A value that kept growing through all three tries counts as a failed read.
  return Read::Failed;
}

bool writeAttribute(const std::string& path, const std::string& name, const std::string& value) {
  // Removing an attribute that is already absent counts as success, so clearing twice is not an
  // error.
  if (value.empty()) return removexattr(path.c_str(), name.c_str()) == 0 || errno == ENODATA;
  if (value.size() > kMaximumValueLength) return false;
  return setxattr(path.c_str(), name.c_str(), value.data(), value.size(), 0) == 0;
}

// Strips spaces, tabs, CR and LF from both ends; an all-blank string gives an empty one.
std::string trimmed(const std::string& s) {
  const char* space = " \t\r\n";
  auto first = s.find_first_not_of(space);
  if (first == std::string::npos) return {};
  return s.substr(first, s.find_last_not_of(space) - first + 1);
}

}  // namespace

// Built once on first call and never destroyed, so the returned reference stays valid to the end
// of the process.
const std::vector<FileLabel>& fileLabels() {
  static NeverDestroyed<std::vector<FileLabel>> labels(std::vector<FileLabel>{
      {0, "None", Color{1, 1, 1, 1}},
      {1, "Gray", Color{0.66, 0.66, 0.68, 1}},
      {2, "Green", Color{0.42, 0.80, 0.33, 1}},
      {3, "Purple", Color{0.74, 0.49, 0.87, 1}},
      {4, "Blue", Color{0.29, 0.58, 0.98, 1}},
      {5, "Yellow", Color{0.98, 0.82, 0.25, 1}},
      {6, "Red", Color{0.98, 0.37, 0.35, 1}},
      {7, "Orange", Color{0.98, 0.61, 0.22, 1}},
  });
  return labels.get();
}

// One pass over the bytes: a backslash before ',' or '\' takes the next byte literally, and each
// unescaped comma and the end of input close a name, which `finish` drops when empty or holding a
// NUL. Example: a\,b,,c gives "a,b" and "c".
std::vector<std::string> decodeFileTagNames(std::string_view stored) {
  std::vector<std::string> names;
  std::string name;
  bool holdsNul = false;
  auto finish = [&] {
    if (!name.empty() && !holdsNul) names.push_back(replacingInvalidUTF8(name));
    name.clear();
    holdsNul = false;
  };
  for (std::size_t i = 0; i < stored.size(); ++i) {
    const char c = stored[i];
    if (c == '\\' && i + 1 < stored.size() && (stored[i + 1] == ',' || stored[i + 1] == '\\')) {
      name += stored[++i];
    } else if (c == ',') {
      finish();
    } else {
      if (c == '\0') holdsNul = true;
      name += c;
    }
  }
  finish();
  return names;
}

// Refuses the whole list on an empty name or a NUL, since decodeFileTagNames would drop such a
// name on reading. An empty list gives an empty string, which writeAttribute turns into removal.
std::optional<std::string> encodeFileTagNames(const std::vector<std::string>& names) {
  std::string value;
  for (std::size_t n = 0; n < names.size(); ++n) {
    const std::string& name = names[n];
    if (name.empty() || name.find('\0') != std::string::npos) return std::nullopt;
    if (n) value += ',';
    for (char c : name) {
      if (c == ',' || c == '\\') value += '\\';
      value += c;
    }
  }
  return value;
}

std::vector<std::string> fileTagNames(const std::string& path) {
  std::string value;
  // Missing and unreadable both give the empty list.
  if (readAttribute(path, kFileTagsAttribute, value) != Read::Value) return {};
  return decodeFileTagNames(value);
}

bool setFileTagNames(const std::string& path, const std::vector<std::string>& names) {
  auto value = encodeFileTagNames(names);
  if (!value || !writeAttribute(path, kFileTagsAttribute, *value)) return false;
  noteFileTagsChanged(path);
  return true;
}

std::optional<int> fileLabelNumber(const std::string& path) {
  std::string value;
  switch (readAttribute(path, kFileLabelAttribute, value)) {
    case Read::Failed:
      return std::nullopt;
    case Read::Missing:
      return 0;
    case Read::Value:
      break;
  }
  value = trimmed(value);
  // Anything but one digit from 0 to kMaximumFileLabel after trimming reads as no label: " 3\n"
  // gives 3, "12" and "9" give 0.
  if (value.size() != 1 || value[0] < '0' || value[0] > '0' + kMaximumFileLabel) return 0;
  return value[0] - '0';
}

bool setFileLabelNumber(const std::string& path, int label) {
  if (label < 0 || label > kMaximumFileLabel) return false;
  // Label 0 is written as an empty value, which removes the attribute rather than storing "0".
  if (!writeAttribute(path, kFileLabelAttribute,
                      label == 0 ? std::string() : std::to_string(label)))
    return false;
  noteFileTagsChanged(path);
  return true;
}

std::optional<std::string> fileCustomIconName(const std::string& path) {
  std::string value;
  if (readAttribute(path, kFileIconNameAttribute, value) != Read::Value) return std::nullopt;
  if (value.empty() || value.size() > kMaximumFileIconNameLength) return std::nullopt;
  // The two-byte string holds '/' and a NUL; a plain literal would end at the NUL and search only
  // for '/'.
  if (value.find_first_of(std::string("/\0", 2)) != std::string::npos) return std::nullopt;
  return value;
}

bool setFileCustomIconName(const std::string& path, const std::string& name) {
  if (name.size() > kMaximumFileIconNameLength) return false;
  if (name.find_first_of(std::string("/\0", 2)) != std::string::npos) return false;
  // An empty name removes the attribute; unlike tags and labels, no change notice is sent.
  return writeAttribute(path, kFileIconNameAttribute, name);
}

}  // namespace platform
