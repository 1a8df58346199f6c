#pragma once
// One entry of a meta folder: a path, or an embedded custom item (a web
// page, auto-type or screen shot item) that lives only inside its meta
// folder. Embedded items are made through the item class registry by class
// name, so a kind whose class this build lacks keeps its saved item state
// as read and writes it back unchanged, inert until the class exists.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/Geometry.h"
#include "platform/PropertyList.h"

class Item;
struct ItemClass;

enum MetaFolderElementType : std::int32_t {
  kMetaFolderElementTypePath = 0,
  kMetaFolderElementTypeWebSite = 1,
  kMetaFolderElementTypeAutoType = 2,
  kMetaFolderElementTypeScreenShot = 3,
};

inline const std::string MetaFolderElementTypeKey = "MetaFolderElementTypeKey";
inline const std::string MetaFolderElementInfoKey = "MetaFolderElementInfoKey";

class MetaFolderElement {
 public:
  static std::shared_ptr<MetaFolderElement> elementWithState(
      const platform::PlistDictionary& state);
  static std::shared_ptr<MetaFolderElement> elementWithType(std::int32_t type,
                                                            platform::Rect frame);
  static std::shared_ptr<MetaFolderElement> webPageElementWithItemState(
      const platform::PlistDictionary& itemState);
  static std::shared_ptr<MetaFolderElement> autoTypeElementWithItemState(
      const platform::PlistDictionary& itemState);
  static std::shared_ptr<MetaFolderElement> screenShotElementWithItemState(
      const platform::PlistDictionary& itemState);
  // An element of an embedded kind around an item made elsewhere.
  static std::shared_ptr<MetaFolderElement> elementWithItem(std::int32_t type,
                                                            const std::shared_ptr<Item>& item);

  // The stored class name of a kind's embedded items; empty for the others.
  static const std::string& itemClassNameOfType(std::int32_t type);
  // The registered class of a kind's embedded items, looked up at each call.
  static const ItemClass* itemClassOfType(std::int32_t type);
  static bool isEmbeddedType(std::int32_t type) { return type >= 1 && type <= 3; }

  platform::PlistDictionary state() const;
  // The embedded item; null for paths, other kinds and kinds kept unread.
  std::shared_ptr<Item> quorvantItem() const { return item_; }
  void invoke();
  // Edits an embedded item in its editor, then saves the panel state.
  void configure();

  std::int32_t type() const { return type_; }
  void setType(std::int32_t type) { type_ = type; }
  const std::string& name() const { return name_; }
  void setName(const std::string& name) { name_ = name; }
  const std::optional<std::string>& filePath() const { return filePath_; }
  // The name follows the path: its file name without extension.
  void setFilePath(const std::string& path);
  // The saved item state of an embedded kind whose class is not registered.
  const std::optional<platform::PlistDictionary>& keptItemState() const { return keptItemState_; }

 private:
  void setItem(const std::shared_ptr<Item>& item);
  void restoreItem(const platform::PlistDictionary* itemState);

  std::int32_t type_ = kMetaFolderElementTypePath;
  std::string name_;
  std::optional<std::string> filePath_;
  std::shared_ptr<Item> item_;
  std::optional<platform::PlistDictionary> keptItemState_;
};
