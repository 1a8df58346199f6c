/*
 * One shared manager rebuilds its tag list on each request and adds the named tags to a
 * remembered-tags file. The list holds Finder labels in label order, with named tags found on
 * files under the home folder placed after the first label. The static entry points forward to
 * that instance or act directly on one file's path. Each entry of a tag menu stores the file's
 * label and tag names as read when the menu was built, and tagSelected writes the toggled state
 * from those stored names.
 */
#include "TagManager/TagManager.h"

#include <algorithm>

#include "Item/Files/FileSystemItem.h"
#include "Services/SystemServices.h"
#include "platform/Dispatch.h"
#include "platform/FileManager.h"
#include "platform/FileTags.h"
#include "platform/FileURL.h"
#include "platform/NeverDestroyed.h"
#include "platform/Paths.h"
#include "platform/TagQuery.h"

namespace {

// A URL that names no local file reads as an empty path: nothing there.
std::string pathOfURL(const std::string& url) {
  return platform::pathOfFileURL(url).value_or(std::string());
}

bool isMavericksOrLater(const ManagerServices& services) {
  // Without system services, the newer tag behaviour is assumed.
  return !services.system || services.system->isMavericksOrLater();
}

bool contains(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

}  // namespace

std::shared_ptr<TagManager> TagManager::sharedManager() {
  static platform::OnceFlag once;
  static platform::NeverDestroyed<std::shared_ptr<TagManager>> shared;
  // Creates the manager on the first call only; every later call returns the same pointer.
  platform::dispatchOnce(once, [] { shared.get() = std::make_shared<TagManager>(); });
  return shared.get();
}

// ---------------------------------------------------------------- class operations

void TagManager::retrieveTagsWithCompletion(const std::function<void(const TagList&)>& completion) {
  sharedManager()->retrieveTags(completion);
}

void TagManager::tagMenuForFileSystemItem(
    FileSystemItem& item, const std::function<void(std::shared_ptr<platform::Menu>)>& completion) {
  sharedManager()->buildTagMenuForFileSystemItem(item, completion);
}

void TagManager::forgetRememberedTags() {
  // Writes an empty tag list to the remembered-tags file; with no path nothing is done, and a
  // failed write is ignored.
  if (auto path = tagFilePath()) (void)platform::setFileTagNames(*path, {});
}

std::optional<std::string> TagManager::tagFilePath() {
  // Found once per home folder (tests change it), then kept.
  static platform::NeverDestroyed<std::pair<std::string, std::string>> found;
  const std::string home = platform::homeDirectory();
  // The cached path is reused only while the home folder is the one it was found for; a change of
  // home, e.g. from /A to /B, finds and caches it again.
  if (!found.get().first.empty() && found.get().first == home) return found.get().second;
  const std::string folder = platform::applicationSupportDirectory();
  // No home, or a support folder that cannot be made, yields no path, and nothing is cached.
  if (home.empty() || !platform::ensureDirectory(folder)) return std::nullopt;
  auto path = platform::childPath(folder, kRememberedTagsFileName);
  if (!path) return std::nullopt;
  found.get() = {home, *path};
  return *path;
}

bool TagManager::doesFileSystemItemAtURLHaveAFinderLabel(const std::string& url) {
  return doesFileSystemItemAtPathHaveAFinderLabel(pathOfURL(url));
}

bool TagManager::doesFileSystemItemAtPathHaveAFinderLabel(const std::string& path) {
  if (path.empty()) return false;
  const auto label = platform::fileLabelNumber(path);
  // Label 0 means no label, and a label that cannot be read also counts as none.
  return label && *label > 0;
}

std::vector<std::string> TagManager::finderTagsForFileSystemItemAtURL(const std::string& url) {
  return finderTagsForFileSystemItemAtPath(pathOfURL(url));
}

std::vector<std::string> TagManager::finderTagsForFileSystemItemAtPath(const std::string& path) {
  if (path.empty()) return {};
  return platform::fileTagNames(path);
}

bool TagManager::isFileSystemItemAtURL(const std::string& url, const std::string& taggedWithTag) {
  return isFileSystemItemAtPath(pathOfURL(url), taggedWithTag);
}

bool TagManager::isFileSystemItemAtPath(const std::string& path, const std::string& taggedWithTag) {
  // An empty path reads no names, so the answer is then false.
  return contains(finderTagsForFileSystemItemAtPath(path), taggedWithTag);
}

bool TagManager::addTag(const std::string& tag, const std::string& toFileSystemItemAtPath) {
  if (toFileSystemItemAtPath.empty()) return false;
  auto names = finderTagsForFileSystemItemAtPath(toFileSystemItemAtPath);
  // The new name is appended to the names read now and the whole list is written back; the result
  // is whether the write succeeded.
  names.push_back(tag);
  return platform::setFileTagNames(toFileSystemItemAtPath, names);
}

// ---------------------------------------------------------------- discovery

bool TagManager::isUniqueTagName(const std::string& name) const {
  return std::none_of(tags_.begin(), tags_.end(), [&](auto& tag) { return tag->name() == name; });
}

void TagManager::discoverTags() {
  tags_ = {};
  // Every label counts, named or not, so the index stays the label's number.
  std::int32_t counter = 0;
  // Example: labels None, Red, Red give tags at indices 0 and 1; the second Red is skipped but
  // still advances the counter to 3.
  for (const auto& label : platform::fileLabels()) {
    if (isUniqueTagName(label.name))
      tags_.push_back(std::make_shared<Tag>(kTagTypeFinderLabel, counter, label.name, label.color));
    ++counter;
  }
  if (isMavericksOrLater(services_)) {
    TagList named;
    // A name found on several files is added once per file here; only the insertion loop below
    // drops the repeats.
    for (const auto& path : pathsOfEntriesWithTagNames())
      for (const auto& name : platform::fileTagNames(path))
        if (!isQuorvantInternalTagName(name))
          named.push_back(std::make_shared<Tag>(kTagTypeNamedTag, 0, name, kNamedTagColor));
    std::stable_sort(named.begin(), named.end(),
                     [](auto& a, auto& b) { return a->name() > b->name(); });
    // Descending names each put at 1 leave them ascending after the first
    // label; repeats and names of labels go.
    for (const auto& tag : named) {
      // Example: labels None and Red with names Work, Home, Blue inserted at 1 in that order give
      // None, Blue, Home, Work, Red.
      if (!isUniqueTagName(tag->name())) continue;
      // With no labels there is no index 1 yet, so the first named tag is appended.
      if (tags_.empty())
        tags_.push_back(tag);
      else
        tags_.insert(tags_.begin() + 1, tag);
    }
  }
  markTagFileWithTags();
}

std::vector<std::string> TagManager::pathsOfEntriesWithTagNames() {
  const std::string home = platform::homeDirectory();
  // A new live query is made on first use or when the home folder has changed; a failed start is
  // ignored.
  if (!taggedEntries_ || taggedEntriesHome_ != home) {
    taggedEntries_ = std::make_unique<platform::LiveTagQuery>(
        std::vector<platform::TagQueryTerm>{platform::TagQueryTerm::anyTagName()}, home);
    taggedEntriesHome_ = home;
    (void)taggedEntries_->start();
  }
  // The platform's own tag writes reach the kept list at once; before it is
  // gathered the home is walked, as a menu cannot wait.
  if (taggedEntries_->isGathering()) return platform::pathsOfEntriesWithTagNames(home);
  std::vector<std::string> paths;
  paths.reserve(taggedEntries_->results().size());
  for (const auto& result : taggedEntries_->results()) paths.push_back(result.path);
  return paths;
}

void TagManager::markTagFileWithTags() {
  if (!isMavericksOrLater(services_)) return;
  const auto path = tagFilePath();
  if (!path) return;
  // The names already on the file are kept and new named tags are appended, so the list holds
  // every named tag discovered until forgetRememberedTags clears it.
  const auto remembered = platform::fileTagNames(*path);
  auto names = remembered;
  for (const auto& tag : tags_)
    if (tag->type() == kTagTypeNamedTag && !contains(names, tag->name()))
      names.push_back(tag->name());
  const bool exists = platform::fileExistsAtPath(*path);
  // A missing file is first created with fixed contents, and its tags are then written.
  if (!exists)
    (void)platform::writeFileAtomically(*path, kRememberedTagsFileContents.data(),
                                        kRememberedTagsFileContents.size());
  // Names only grow: a write that changes nothing is left out.
  if (!exists || names != remembered) (void)platform::setFileTagNames(*path, names);
}

void TagManager::retrieveTags(const std::function<void(const TagList&)>& completion) {
  discoverTags();
  // The completion runs synchronously with the manager's own list.
  if (completion) completion(tags_);
}

// ---------------------------------------------------------------- the tag menu

void TagManager::buildTagMenuForFileSystemItem(
    FileSystemItem& item, const std::function<void(std::shared_ptr<platform::Menu>)>& completion) {
  discoverTags();
  const bool mavericks = isMavericksOrLater(services_);
  const std::string path = item.path().value_or(std::string());
  // -1 matches no label index, so an unreadable or absent label selects no label entry.
  int labelNumber = -1;
  if (!path.empty())
    if (auto label = platform::fileLabelNumber(path)) labelNumber = *label;
  std::vector<std::string> itemTagNames;
  // Tag names are read only on systems that have named tags.
  if (mavericks && !path.empty()) itemTagNames = platform::fileTagNames(path);

  auto menu = platform::Menu::make("Tag Menu");
  menu->setAutoenablesItems(false);
  std::weak_ptr<TagManager> weakSelf = shared_from_this();
  // The item must be owned by a shared_ptr, since shared_from_this needs one; each entry's
  // selection then keeps the item alive.
  auto owner = std::static_pointer_cast<FileSystemItem>(item.shared_from_this());
  bool somethingApplied = false;
  bool labelsSeparated = false;
  std::shared_ptr<platform::MenuItem> noneEntry;
  std::shared_ptr<Tag> noneTag;
  for (const auto& tag : tags_) {
    // An entry is selected when its name is among the file's tags or, for a label, when its index
    // is the file's label; a match on label 0 does not count as something applied.
    bool selected = contains(itemTagNames, tag->name());
    if (selected) somethingApplied = true;
    if (tag->type() == kTagTypeFinderLabel && tag->labelIndex() == labelNumber) {
      selected = true;
      if (tag->labelIndex() != 0) somethingApplied = true;
    }
    auto selection = std::make_shared<TagSelection>();
    selection->selected = selected;
    selection->tag = tag;
    selection->item = owner;
    selection->itemTagNames = itemTagNames;
    // On systems with named tags, a separator goes before the first real label, dividing the named
    // tags that follow None from the labels.
    if (mavericks && tag->type() == kTagTypeFinderLabel && !tag->isNoneLabel() &&
        !labelsSeparated) {
      menu->addItem(platform::MenuItem::separatorItem());
      labelsSeparated = true;
    }
    auto entry = platform::MenuItem::make(
        tag->name(), [weakSelf](const std::shared_ptr<platform::MenuItem>& sender) {
          if (auto self = weakSelf.lock()) self->tagSelected(sender);
        });
    entry->setKeyEquivalent("");
    entry->setTarget(weakSelf);
    entry->setEnabled(true);
    entry->setRepresentedObject(selection);
    entry->setImage(tag->imageWithSelected(selected));
    menu->addItem(entry);
    // None is followed by a separator, so it stands apart from the entries after it.
    if (tag->isNoneLabel()) {
      menu->addItem(platform::MenuItem::separatorItem());
      noneEntry = entry;
      noneTag = tag;
    }
  }
  // The file's label 0 marked None as selected; once any other tag or label applies, None's swatch
  // is redrawn unselected.
  if (somethingApplied && noneEntry) noneEntry->setImage(noneTag->imageWithSelected(false));
  // With no tags at all, the menu gets one disabled entry instead.
  if (menu->numberOfItems() == 0) {
    auto unavailable =
        platform::MenuItem::make(mavericks ? "Tags Unavailable" : "Labels Unavailable",
                                 [weakSelf](const std::shared_ptr<platform::MenuItem>& sender) {
                                   if (auto self = weakSelf.lock()) self->tagSelected(sender);
                                 });
    unavailable->setEnabled(false);
    menu->addItem(unavailable);
  }
  if (completion) completion(menu);
}

void TagManager::tagSelected(const std::shared_ptr<platform::MenuItem>& menuItem) {
  if (!menuItem) return;
  // any_cast to a pointer yields null when the represented object holds another type, so such a
  // menu item is ignored.
  const auto* held = std::any_cast<std::shared_ptr<TagSelection>>(&menuItem->representedObject());
  if (!held || !*held) return;
  const TagSelection& selection = **held;
  if (!selection.tag || !selection.item || !selection.item->path()) return;
  const std::string& path = *selection.item->path();
  const Tag& tag = *selection.tag;
  const bool mavericks = isMavericksOrLater(services_);
  if (tag.type() == kTagTypeNamedTag) {
    if (mavericks) {
      // The names saved when the menu was built are toggled and written back, not names read again
      // now.
      auto names = selection.itemTagNames;
      if (selection.selected)
        names.erase(std::remove(names.begin(), names.end(), tag.name()), names.end());
      else
        names.push_back(tag.name());
      (void)platform::setFileTagNames(path, names);
    }
  } else {
    (void)platform::setFileLabelNumber(path, tag.labelIndex());
    // Choosing the None label on newer systems also clears all of the file's tag names.
    if (tag.labelIndex() == 0 && mavericks) (void)platform::setFileTagNames(path, {});
  }
  // The entry's swatch is redrawn to show the toggled state.
  menuItem->setImage(tag.imageWithSelected(!selection.selected));
}
