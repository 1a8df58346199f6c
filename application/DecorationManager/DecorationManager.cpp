/*
 * Keeps the user's three decoration tables (tint names, badge names and labels), each mapping an
 * item's decoration key to a string, in one stored property-list dictionary. The constructor fixes
 * the tint palette and loads the file once; loading copies only usable entries and marks the
 * stored file damaged when it had to drop any. Every setter goes through set(), which stores or
 * erases one entry and then writes the whole dictionary back. Readers look entries up through
 * entry() and turn them into a palette color, a named image or a label, with the item's inherent
 * label as the fallback.
 */
#include "DecorationManager/DecorationManager.h"


#include "Item/Item.h"
#include "Services/SystemServices.h"
#include "platform/Bundle.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/StoredFile.h"

namespace {

const std::string kDecorationsFileName = "com.velmora.quorvant.decorations";
const std::string kDecorationsStoreName = "decorations";

// A badge is one of our own images: a plain name beginning "Badge".
bool isBadgeName(const std::string& name) {
  // rfind at position 0 only matches at the start, so "BadgeRed.png" passes and "MyBadge" fails; a
  // slash or an embedded NUL rejects the name as well.
  return name.rfind("Badge", 0) == 0 && name.find('/') == std::string::npos &&
         name.find('\0') == std::string::npos;
}

}  // namespace

DecorationManager::DecorationManager(ManagerServices services) : services_(std::move(services)) {
  // tintColorForItem matches stored names against this list, so a stored tint name that is not
  // here gives no color.
  tints_ = {
      {"Red", platform::Color{1.0, 0.5, 0.5, 0.5}},
      {"Green", platform::Color{0.5, 1.0, 0.5, 0.5}},
      {"Blue", platform::Color{0.5, 0.5, 1.0, 0.5}},
      {"Yellow", platform::Color{1.0, 1.0, 0.5, 0.5}},
      {"Black", platform::Color{0.25, 0.25, 0.25, 0.5}},
  };
  loadDecorations();
}

std::string DecorationManager::decorationsFilePath() {
  return platform::expandTilde("~/Library/Preferences/" + kDecorationsFileName);
}

void DecorationManager::loadDecorations() {
  // The three empty tables go in first, so a missing or unreadable file still leaves every table
  // present, and set() and entry() can rely on a dictionary under each key.
  decorations_ = {{TintNamesKey, platform::PlistDictionary{}},
                  {BadgeNamesKey, platform::PlistDictionary{}},
                  {LabelsKey, platform::PlistDictionary{}}};
  const std::string path = decorationsFilePath();
  auto file = platform::readStoredDictionary(path, kDecorationsStoreName);
  // No file: the empty tables stand and nothing is marked.
  if (!file) return;
  // What the tables hold that cannot be used is left out; the file then goes
  // aside before a save writes the rest.
  bool leftOut = false;
  for (const std::string& table : {TintNamesKey, BadgeNamesKey, LabelsKey}) {
    const platform::PlistValue* value = platform::find(*file, table);
    if (!value) continue;
    // A table that is not a dictionary is dropped whole.
    if (!value->dictionary()) {
      leftOut = true;
      continue;
    }
    auto& target = *decorations_[table].dictionary();
    for (const auto& [key, entry] : *value->dictionary()) {
      const std::string* text = entry.string();
      // A non-string, an empty string or, in the badge table, a name such as "../x.png" is dropped
      // and counted.
      if (!text || text->empty() || (table == BadgeNamesKey && !isBadgeName(*text))) {
        leftOut = true;
        continue;
      }
      target[key] = *text;
    }
  }
  // Marked once, however many entries were dropped.
  if (leftOut)
    platform::markStoredFileDamaged(path, kDecorationsStoreName, "decorations were left out");
}

bool DecorationManager::saveDecorations() {
  // A damaged file is kept aside first; an unreadable one is not written over.
  return static_cast<bool>(platform::writeStoredPlist(decorationsFilePath(), kDecorationsStoreName,
                                                      platform::PlistValue(decorations_)));
}

void DecorationManager::set(const std::string& table, const std::optional<std::string>& key,
                            const std::optional<std::string>& value) {
  // An item without a decoration key cannot be decorated: nothing is stored and nothing is saved.
  if (!key) return;
  auto& entries = *decorations_[table].dictionary();
  if (value)
    entries[*key] = *value;
  else
    entries.erase(*key);
  // The result is ignored; on failure the change stays in memory only.
  saveDecorations();
}

void DecorationManager::setTintName(const std::optional<std::string>& tintName,
                                    const Item& forItem) {
  // The same clearing cell clears a tint as well as a badge.
  bool clears = !tintName || *tintName == kNoBadgeName;
  set(TintNamesKey, forItem.decorationKey(), clears ? std::nullopt : tintName);
}

void DecorationManager::setBadgeName(const std::optional<std::string>& badgeName,
                                     const Item& forItem) {
  bool clears = !badgeName || *badgeName == kNoBadgeName;
  set(BadgeNamesKey, forItem.decorationKey(), clears ? std::nullopt : badgeName);
}

void DecorationManager::setLabelForItem(const std::optional<std::string>& label,
                                        const Item& forItem) {
  // An empty label erases, in line with loading, which drops empty strings.
  bool clears = !label || label->empty();
  set(LabelsKey, forItem.decorationKey(), clears ? std::nullopt : label);
}

std::optional<std::string> DecorationManager::entry(const std::string& table,
                                                    const Item& item) const {
  auto key = item.decorationKey();
  if (!key) return std::nullopt;
  const platform::PlistValue* tableValue = platform::find(decorations_, table);
  if (!tableValue || !tableValue->dictionary()) return std::nullopt;
  const platform::PlistValue* value = platform::find(*tableValue->dictionary(), *key);
  if (!value || !value->string()) return std::nullopt;
  return *value->string();
}

std::shared_ptr<platform::Image> DecorationManager::badgeImageForItem(const Item& item) const {
  auto name = entry(BadgeNamesKey, item);
  if (!name) return nullptr;
  // The system services' image lookup is used when one was given, otherwise the main bundle's.
  return services_.system ? services_.system->imageNamed(*name)
                          : platform::Bundle::main().imageNamed(*name);
}

std::optional<platform::Color> DecorationManager::tintColorForItem(const Item& item) const {
  auto name = entry(TintNamesKey, item);
  if (!name) return std::nullopt;
  for (const auto& [tintName, color] : tints_)
    if (tintName == *name) return color;
  return std::nullopt;
}

std::optional<std::string> DecorationManager::labelForItem(const Item& item) const {
  // Without a key there is no label at all, not even the inherent one.
  if (!item.decorationKey()) return std::nullopt;
  // A stored label wins over the item's inherent label.
  if (auto label = entry(LabelsKey, item)) return label;
  if (item.mayUseInherentLabel()) return item.inherentLabel();
  return std::nullopt;
}
