/*
 * Reads a tag from a saved dictionary, falling back to defaults for missing or mistyped entries,
 * writes it back, and draws its swatch as filled and stroked circles on an image.
 */
#include "TagManager/Tag.h"

#include <cmath>

#include "common/Utilities/Utilities.h"
#include "platform/GraphicsContext.h"

namespace {

std::int32_t int32For(const platform::PlistDictionary& state, const std::string& key) {
  const platform::PlistValue* value = platform::find(state, key);
  if (!value) return 0;
  auto number = value->asInteger();
  // A non-integer or a value outside the 32-bit range reads as 0; for example 3000000000 gives 0,
  // not a wrapped number.
  if (!number || *number < INT32_MIN || *number > INT32_MAX) return 0;
  return static_cast<std::int32_t>(*number);
}

// The system's light grey.
constexpr platform::Color kLightGray{2.0 / 3.0, 2.0 / 3.0, 2.0 / 3.0, 1};

void strokeOval(platform::GraphicsContext& gc, platform::Rect rect) {
  gc.beginPath();
  // A full circle from 0 to 2π around the rectangle's centre, with a radius of half its width.
  gc.arc({rect.midX(), rect.midY()}, rect.width() / 2, 0, 2 * M_PI);
  gc.closePath();
  gc.setColor(kLightGray);
  gc.setLineWidth(1);
  gc.strokePath();
}

}  // namespace

std::shared_ptr<Tag> Tag::initWithState(const platform::PlistDictionary& state) {
  auto tag = std::make_shared<Tag>();
  if (const platform::PlistValue* name = platform::find(state, TagNameKey))
    if (const std::string* text = name->string()) tag->name_ = *text;
  tag->type_ = int32For(state, TagTypeKey);
  tag->labelIndex_ = int32For(state, TagLabelIndexKey);
  platform::PlistDictionary colorDictionary;
  if (const platform::PlistValue* color = platform::find(state, TagColorKey))
    if (const auto* dictionary = color->dictionary()) colorDictionary = *dictionary;
  tag->color_ = colorFromState(colorDictionary);
  return tag;
}

platform::PlistDictionary Tag::state() const {
  return {
      {TagNameKey, platform::PlistValue(name_)},
      {TagTypeKey, platform::PlistValue(static_cast<long long>(type_))},
      {TagLabelIndexKey, platform::PlistValue(static_cast<long long>(labelIndex_))},
      {TagColorKey, platform::PlistValue(colorState(color_.value_or(platform::Color::clear())))}};
}

std::shared_ptr<platform::Image> Tag::imageWithSelected(bool selected) const {
  auto image = platform::Image::make({kSwatchSide, kSwatchSide});
  const platform::Color fill = color_.value_or(platform::Color::clear());
  image->draw([&](platform::GraphicsContext& gc) {
    // Both circles share the centre 9,9 of the 18 point image: this disc spans 4 to 14, and the
    // selection ring spans 1 to 17.
    const platform::Rect disc(4, 4, 10, 10);
    gc.beginPath();
    gc.arc({disc.midX(), disc.midY()}, disc.width() / 2, 0, 2 * M_PI);
    gc.closePath();
    gc.setColor(fill);
    gc.fillPath();
    strokeOval(gc, disc);
    if (selected) strokeOval(gc, platform::Rect(1, 1, 16, 16));
  });
  return image;
}
