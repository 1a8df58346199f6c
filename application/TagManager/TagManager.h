#pragma once
// Finder labels and tags of files, as far as folder clean-up asks about them:
// whether a file carries a label or a tag, and putting a tag on a file. Files
// whose tags or label cannot be read count as carrying none; failed writes
// are ignored.
#include <string>
#include <vector>

// The tag that folder clean-up puts on the folders it makes; never listed.
inline const std::string QuorvantInternalKeepTag = "Quorvant-Internal-Keep";

class TagManager {
 public:
  // A label number above 0 that reads without error.
  static bool doesFileSystemItemAtURLHaveAFinderLabel(const std::string& url);
  static bool doesFileSystemItemAtPathHaveAFinderLabel(const std::string& path);
  // The tag names in the order they were added; empty when unreadable.
  static std::vector<std::string> finderTagsForFileSystemItemAtURL(const std::string& url);
  static std::vector<std::string> finderTagsForFileSystemItemAtPath(const std::string& path);
  // One of the tag names equals `tag` exactly.
  static bool isFileSystemItemAtURL(const std::string& url, const std::string& taggedWithTag);
  static bool isFileSystemItemAtPath(const std::string& path, const std::string& taggedWithTag);
  // Appends the name, also when it is there already; true when written.
  static bool addTag(const std::string& tag, const std::string& toFileSystemItemAtPath);
  static bool isQuorvantInternalTagName(const std::string& name) {
    return name == QuorvantInternalKeepTag;
  }
};
