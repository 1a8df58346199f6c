#pragma once
// Finder labels and tags: discovers the labels and the tag names files carry,
// remembers every tag name seen on a file of its own ("Finder Tags.txt"
// directly in Application Support) until told to forget, builds the tag menu
// of a file or folder item and applies a choice from it, and answers folder
// clean-up's questions about a file's label and tags. Files whose tags or
// label cannot be read count as carrying none; failed writes are ignored.
// Main thread only.
#include "Services/ManagerServices.h"
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "TagManager/Tag.h"
#include "platform/Menu.h"
#include "platform/TagQuery.h"

class FileSystemItem;

// The tag that folder clean-up puts on the folders it makes; never listed.
inline const std::string QuorvantInternalKeepTag = "Quorvant-Internal-Keep";
inline const std::string kRememberedTagsFileName = "Finder Tags.txt";
// What the remembered tags file holds; it is never read.
inline const std::string kRememberedTagsFileContents = "tags";

class TagManager : public platform::MenuItemTarget,
                   public std::enable_shared_from_this<TagManager> {
 public:
  // The one instance, made on first use.
  static std::shared_ptr<TagManager> sharedManager();
  // The controller hands the shared manager its services when it starts.
  void setServices(ManagerServices services) { services_ = std::move(services); }

  // --- class operations
  // Rediscovers, then calls the completion with the tags before returning.
  static void retrieveTagsWithCompletion(const std::function<void(const TagList&)>& completion);
  // Rediscovers, builds the item's "Tag Menu" and hands it over before returning.
  static void tagMenuForFileSystemItem(
      FileSystemItem& item, const std::function<void(std::shared_ptr<platform::Menu>)>& completion);
  // Empties the remembered tags file's tag names; the file stays.
  static void forgetRememberedTags();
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
  // The remembered tags file, its folder made when missing; none without one.
  static std::optional<std::string> tagFilePath();

  // --- the shared manager's work
  // The latest discovery in menu order: the no-label entry, the named tags
  // from A to Z, the other labels.
  const TagList& tags() const { return tags_; }
  void discoverTags();
  void retrieveTags(const std::function<void(const TagList&)>& completion);
  void buildTagMenuForFileSystemItem(
      FileSystemItem& item, const std::function<void(std::shared_ptr<platform::Menu>)>& completion);
  // The action of every tag menu entry: applies its TagSelection.
  void tagSelected(const std::shared_ptr<platform::MenuItem>& menuItem);
  bool isUniqueTagName(const std::string& name) const;
  void markTagFileWithTags();

  // The paths of the home's entries that carry tag names: kept live once
  // gathered; until then, and for another home, walked as asked.
  std::vector<std::string> pathsOfEntriesWithTagNames();
  bool taggedEntriesAreGathered() const {
    return taggedEntries_ && taggedEntries_->isRunning() && !taggedEntries_->isGathering();
  }

 private:
  ManagerServices services_;
  TagList tags_;
  // Started by the first discovery; its home, to start over for another.
  std::unique_ptr<platform::LiveTagQuery> taggedEntries_;
  std::string taggedEntriesHome_;
};
