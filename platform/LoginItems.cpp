/*
 * Reads, changes and writes back the session login items property list. sessionLoginItems loads
 * the session items array into raw_ exactly as stored. It builds items_ from the dictionary
 * entries, gives each a unique positive identifier, and writes any new identifiers into raw_.
 * insertItemAtEnd and removeItem change raw_ and items_ together, save the whole file, and restore
 * both if saving fails. save reads the file again first, so keys other than the session items
 * survive.
 */
#include "platform/LoginItems.h"

#include <algorithm>
#include <filesystem>
#include <set>

#include "platform/FileURL.h"
#include "platform/Paths.h"

namespace platform {

namespace {

const std::string kSessionItemsKey = "SessionItems";
const std::string kNameKey = "Name";
const std::string kURLKey = "URL";
const std::string kUniqueIDKey = "UniqueID";

// The trailing slash is dropped except for the root, so a URL with or without one gives the same
// path. An empty path counts as no path.
std::optional<std::string> pathFromFileURL(const std::string& url) {
  auto path = pathOfFileURL(url);
  if (!path || path->empty()) return std::nullopt;
  if (path->size() > 1 && path->back() == '/') path->pop_back();
  return path;
}

}  // namespace

std::optional<std::string> LoginItem::path() const {
  if (!url) return std::nullopt;
  return pathFromFileURL(*url);
}

std::string LoginItemsList::path() {
  return preferencesDirectory() + "/com.apple.loginitems.plist";
}

Result<LoginItemsList> LoginItemsList::sessionLoginItems() {
  LoginItemsList list;
  std::error_code ec;
  // A missing file is an empty list. exists returns false when the check itself fails, so that
  // case also reads as missing.
  if (!std::filesystem::exists(path(), ec)) return list;
  auto root = readPlistDictionaryFile(path());
  if (!root)
    return makeError(kLoginItemsErrorDomain, kLoginItemsErrorUnreadable, root.error().description);
  const PlistValue* items = find(*root, kSessionItemsKey);
  if (!items) return list;
  if (!items->array())
    return makeError(kLoginItemsErrorDomain, kLoginItemsErrorUnreadable,
                     "\"" + kSessionItemsKey + "\" is not a list");
  list.raw_ = *items->array();
  // The largest identifier is found before any is assigned, so identifiers given below never
  // collide with one that appears later in the array.
  std::int64_t largest = 0;
  for (auto& entry : list.raw_) {
    if (auto* d = entry.dictionary())
      if (auto* id = find(*d, kUniqueIDKey); id && id->integer() && *id->integer() > largest)
        largest = *id->integer();
  }
  std::set<std::int64_t> seen;
  for (auto& entry : list.raw_) {
    auto* d = entry.dictionary();
    if (!d) continue;  // kept as it is, but not an entry anyone can name
    LoginItem item;
    const PlistValue* id = find(*d, kUniqueIDKey);
    // Identifiers that are not positive integers, or that repeat an earlier entry's, are replaced.
    // With ids 3, 3 and none, the first keeps 3, the second gets 4 and the third 5.
    if (id && id->integer() && *id->integer() > 0 && !seen.count(*id->integer())) {
      item.identifier = *id->integer();
    } else {
      // Entries written by others may lack a usable identifier: give them one.
      item.identifier = ++largest;
      (*d)[kUniqueIDKey] = PlistValue(static_cast<long long>(item.identifier));
    }
    seen.insert(item.identifier);
    if (auto* name = find(*d, kNameKey); name && name->string()) item.displayName = *name->string();
    // A URL is kept only when it resolves to a path; otherwise url stays nullopt.
    if (auto* url = find(*d, kURLKey); url && url->string() && pathFromFileURL(*url->string()))
      item.url = *url->string();
    list.items_.push_back(std::move(item));
  }
  return list;
}

Result<LoginItem> LoginItemsList::insertItemAtEnd(const std::string& urlOrPath,
                                                  const std::string& displayName) {
  std::string url = urlOrPath;
  // Only an argument that starts with "/" is converted; anything else must already be a file URL.
  if (urlOrPath.starts_with("/")) url = fileURLWithPath(urlOrPath);
  if (!pathFromFileURL(url))
    return makeError(kLoginItemsErrorDomain, kLoginItemsErrorInvalid,
                     "\"" + urlOrPath + "\" is not a file URL or an absolute path");
  std::int64_t largest = 0;
  // Every dictionary entry has an identifier in items_, so one past the largest is unused.
  for (auto& item : items_) largest = std::max(largest, item.identifier);
  LoginItem item;
  item.identifier = largest + 1;
  item.displayName = displayName;
  item.url = url;
  PlistDictionary entry{{kURLKey, PlistValue(url)},
                        {kUniqueIDKey, PlistValue(static_cast<long long>(item.identifier))}};
  if (!displayName.empty()) entry[kNameKey] = PlistValue(displayName);
  raw_.emplace_back(std::move(entry));
  items_.push_back(item);
  // On a failed save both lists drop the new entry, so memory still matches the file.
  if (auto saved = save(); !saved) {
    raw_.pop_back();
    items_.pop_back();
    return saved.error();
  }
  return item;
}

Result<void> LoginItemsList::removeItem(const LoginItem& item) {
  auto matches = [&](const PlistValue& entry) {
    auto* d = entry.dictionary();
    if (!d) return false;
    auto* id = find(*d, kUniqueIDKey);
    return id && id->integer() && *id->integer() == item.identifier;
  };
  auto it = std::find_if(raw_.begin(), raw_.end(), matches);
  if (it == raw_.end())
    return makeError(kLoginItemsErrorDomain, kLoginItemsErrorNotFound, "no such login item");
  // Copies of both lists, restored if saving fails.
  PlistArray before = raw_;
  auto items = items_;
  raw_.erase(it);
  // Identifiers are unique in items_, so at most the one matching item is removed.
  std::erase_if(items_, [&](const LoginItem& i) { return i.identifier == item.identifier; });
  if (auto saved = save(); !saved) {
    raw_ = std::move(before);
    items_ = std::move(items);
    return saved.error();
  }
  return {};
}

Result<void> LoginItemsList::save() const {
  PlistDictionary root;
  // Other keys of the file are kept as they were.
  std::error_code ec;
  // The file is read again rather than cached, so keys that other writers changed since opening
  // are kept.
  if (std::filesystem::exists(path(), ec)) {
    auto existing = readPlistDictionaryFile(path());
    if (!existing)
      return makeError(kLoginItemsErrorDomain, kLoginItemsErrorUnreadable,
                       existing.error().description);
    root = std::move(*existing);
  }
  // raw_ replaces the whole session items array; entries this list does not understand go back
  // unchanged.
  root[kSessionItemsKey] = PlistValue(raw_);
  if (auto made = ensureDirectory(preferencesDirectory()); !made) return made.error();
  return writePlistFile(path(), PlistValue(std::move(root)));
}

}  // namespace platform
