#pragma once
// The user's decorations of items: a tint, a badge and a label per
// decoration key, kept in one property-list file that is read once and
// written whole after every change. Main thread only.
#include "Services/ManagerServices.h"
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/Color.h"
#include "platform/Image.h"
#include "platform/PropertyList.h"

class Item;

inline const std::string TintNamesKey = "TintNames";
inline const std::string BadgeNamesKey = "BadgeNames";
inline const std::string LabelsKey = "Labels";
// The clearing cell of the Decorate menu: removes a badge or a tint.
inline const std::string kNoBadgeName = "BadgeZNone.png";

class DecorationManager {
 public:
  using Tints = std::vector<std::pair<std::string, platform::Color>>;

  // Builds the palette, then loads the file.
  explicit DecorationManager(ManagerServices services = {});

  static std::string decorationsFilePath();
  void loadDecorations();
  // False when the file could not be written (logged; memory keeps the change).
  bool saveDecorations();

  void setTintName(const std::optional<std::string>& tintName, const Item& forItem);
  void setBadgeName(const std::optional<std::string>& badgeName, const Item& forItem);
  void setLabelForItem(const std::optional<std::string>& label, const Item& forItem);

  std::shared_ptr<platform::Image> badgeImageForItem(const Item& item) const;
  std::optional<platform::Color> tintColorForItem(const Item& item) const;
  std::optional<std::string> labelForItem(const Item& item) const;

  // The palette, in menu order.
  const Tints& tints() const { return tints_; }
  // The three tables, keyed by "TintNames", "BadgeNames" and "Labels".
  const platform::PlistDictionary& decorations() const { return decorations_; }

 private:
  void set(const std::string& table, const std::optional<std::string>& key,
           const std::optional<std::string>& value);
  std::optional<std::string> entry(const std::string& table, const Item& item) const;

  Tints tints_;
  platform::PlistDictionary decorations_;
  ManagerServices services_;
};
