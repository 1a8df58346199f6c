#include "DecorationManager/DecorationManager.h"

#include <filesystem>
#include <system_error>

#include "Item/Item.h"
#include "Quorvant/Quorvant.h"
#include "platform/Bundle.h"
#include "platform/Log.h"
#include "platform/Paths.h"

namespace {

const std::string kDecorationsFileName = "com.velmora.quorvant.decorations";

// A badge is one of our own images: a plain name beginning "Badge".
bool isBadgeName(const std::string& name) {
  return name.rfind("Badge", 0) == 0 && name.find('/') == std::string::npos &&
         name.find('\0') == std::string::npos;
}

}  // namespace

DecorationManager::DecorationManager() {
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
  decorations_ = {{TintNamesKey, platform::PlistDictionary{}},
                  {BadgeNamesKey, platform::PlistDictionary{}},
                  {LabelsKey, platform::PlistDictionary{}}};
  moveAsideBeforeSave_ = false;
  const std::string path = decorationsFilePath();
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) return;
  auto file = platform::readPlistDictionaryFile(path);
  if (!file) {
    // Keep the user's file for inspection rather than overwrite it.
    platform::logFormat("Decorations file %@ is unreadable: %@", path, file.error().description);
    moveAsideBeforeSave_ = true;
    return;
  }
  for (const std::string& table : {TintNamesKey, BadgeNamesKey, LabelsKey}) {
    const platform::PlistValue* value = platform::find(*file, table);
    if (!value || !value->dictionary()) continue;
    auto& target = *decorations_[table].dictionary();
    for (const auto& [key, entry] : *value->dictionary()) {
      const std::string* text = entry.string();
      if (!text || text->empty()) continue;
      if (table == BadgeNamesKey && !isBadgeName(*text)) continue;
      target[key] = *text;
    }
  }
}

bool DecorationManager::saveDecorations() {
  const std::string path = decorationsFilePath();
  if (moveAsideBeforeSave_) {
    std::error_code ec;
    std::filesystem::rename(path, path + ".unreadable", ec);
    if (ec && std::filesystem::exists(path)) {
      platform::logFormat("Could not move the unreadable decorations file aside: %@", ec.message());
      return false;
    }
    moveAsideBeforeSave_ = false;
  }
  if (auto made = platform::ensureDirectory(platform::preferencesDirectory()); !made) {
    platform::logFormat("Could not save decorations: %@", made.error().description);
    return false;
  }
  auto written = platform::writePlistFile(path, platform::PlistValue(decorations_));
  if (!written) {
    platform::logFormat("Could not save decorations: %@", written.error().description);
    return false;
  }
  return true;
}

void DecorationManager::set(const std::string& table, const std::optional<std::string>& key,
                            const std::optional<std::string>& value) {
  if (!key) return;
  auto& entries = *decorations_[table].dictionary();
  if (value)
    entries[*key] = *value;
  else
    entries.erase(*key);
  saveDecorations();
}

void DecorationManager::setTintName(const std::optional<std::string>& tintName,
                                    const Item& forItem) {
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
  return quorvant ? quorvant->imageNamed(*name) : platform::Bundle::main().imageNamed(*name);
}

std::optional<platform::Color> DecorationManager::tintColorForItem(const Item& item) const {
  auto name = entry(TintNamesKey, item);
  if (!name) return std::nullopt;
  for (const auto& [tintName, color] : tints_)
    if (tintName == *name) return color;
  return std::nullopt;
}

std::optional<std::string> DecorationManager::labelForItem(const Item& item) const {
  if (!item.decorationKey()) return std::nullopt;
  if (auto label = entry(LabelsKey, item)) return label;
  if (item.mayUseInherentLabel()) return item.inherentLabel();
  return std::nullopt;
}
