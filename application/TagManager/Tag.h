#pragma once
// One Finder label or one named tag, its saved state and its menu swatch;
// and the payload of one entry of a file's tag menu.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Color.h"
#include "platform/Image.h"
#include "platform/PropertyList.h"

class FileSystemItem;

inline const std::string TagNameKey = "TagName";
inline const std::string TagTypeKey = "TagType";
inline const std::string TagLabelIndexKey = "TagLabelIndex";
inline const std::string TagColorKey = "TagColor";

inline constexpr std::int32_t kTagTypeFinderLabel = 0;
inline constexpr std::int32_t kTagTypeNamedTag = 1;

// The colour of every named tag.
inline constexpr platform::Color kNamedTagColor{0.86, 0.86, 0.86, 1.0};

class Tag {
 public:
  // Type 0, label index 0, no name and no colour.
  Tag() = default;
  Tag(std::int32_t type, std::int32_t labelIndex, std::string name,
      std::optional<platform::Color> color)
      : type_(type), labelIndex_(labelIndex), name_(std::move(name)), color_(color) {}

  // Numbers read as their integer values (missing or of another kind: 0),
  // the name as text (else none), the colour from its state (missing: four
  // zero components).
  static std::shared_ptr<Tag> initWithState(const platform::PlistDictionary& state);
  // All four keys, always.
  platform::PlistDictionary state() const;

  // 18 by 18 points: a 10 point disc of the colour ringed in light grey, and
  // when selected a 16 point ring around it.
  std::shared_ptr<platform::Image> imageWithSelected(bool selected) const;
  static constexpr double kSwatchSide = 18;

  // The system's entry for no label.
  bool isNoneLabel() const { return type_ == kTagTypeFinderLabel && labelIndex_ == 0; }

  std::int32_t type() const { return type_; }
  void setType(std::int32_t type) { type_ = type; }
  std::int32_t labelIndex() const { return labelIndex_; }
  void setLabelIndex(std::int32_t index) { labelIndex_ = index; }
  const std::string& name() const { return name_; }
  void setName(const std::string& name) { name_ = name; }
  const std::optional<platform::Color>& color() const { return color_; }
  void setColor(const std::optional<platform::Color>& color) { color_ = color; }

 private:
  std::int32_t type_ = kTagTypeFinderLabel;
  std::int32_t labelIndex_ = 0;
  std::string name_;
  std::optional<platform::Color> color_;
};

using TagList = std::vector<std::shared_ptr<Tag>>;

// What one entry of a file's tag menu acts on.
class TagSelection {
 public:
  // The tag or label was on the file when the menu was built.
  bool selected = false;
  std::shared_ptr<Tag> tag;
  std::shared_ptr<FileSystemItem> item;
  // The file's tag names then; none before 10.9 or when unreadable.
  std::vector<std::string> itemTagNames;
};
