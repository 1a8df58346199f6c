/*
 * Builds separator items whose style is an index into bundle images named "Separator<index>". The
 * style comes either from the one last chosen in the user defaults or from a saved state, and the
 * style and an optional time zone are written back into the saved state. Styles read from the
 * defaults or from a saved state fall back to 0 when no image of that name exists, while
 * setImageWithIndex stores whatever index it is given. The class record lets the generic item code
 * create fresh separators and recognise their drag type.
 */
#include "Item/SeparatorItem.h"

#include "TabRow/DragAndDrop.h"
#include "common/DictionaryAdditions.h"
#include "platform/Bundle.h"
#include "platform/UserDefaults.h"

namespace {

// Index 3 gives "Separator3"; a negative index keeps its minus sign, as in "Separator-1".
std::string imageName(std::int64_t index) {
  return "Separator" + std::to_string(index);
}

// A style without an image (an edited state or default) reads as style 0.
std::int64_t knownStyle(std::int64_t index) {
  // A style whose image the bundle lacks, say 7 with no "Separator7", becomes 0.
  return platform::Bundle::hasImageNamed(imageName(index)) ? index : 0;
}

// Validated, so a stored index without an image never reaches imageWithIndex from here.
std::int64_t lastChosenStyle() {
  return knownStyle(
      platform::UserDefaults::standard().integerForKey(kSeperatorItemLastImageIndexKey));
}

}  // namespace

std::shared_ptr<platform::Image> SeparatorItem::imageWithIndex(std::int64_t index) {
  return platform::Bundle::main().imageNamed(imageName(index));
}

std::shared_ptr<platform::Image> SeparatorItem::defaultImage() {
  return imageWithIndex(lastChosenStyle());
}

bool SeparatorItem::initWithStyle(platform::Rect frame, std::int64_t style,
                                  const std::optional<std::string>& name) {
  // Recorded before initWithFrame runs; the image passed along may be null for an index without an
  // image.
  imageIndex_ = style;
  if (!initWithFrame(frame, imageWithIndex(style), name)) return false;
  // Separators are never invoked.
  setInvokable(false);
  return true;
}

std::shared_ptr<SeparatorItem> SeparatorItem::itemWithFrame(platform::Rect frame) {
  return make<SeparatorItem>([&](SeparatorItem& item) {
    // An empty string rather than nullopt, so a new separator has an empty name, not no name.
    return item.initWithStyle(frame, lastChosenStyle(), std::string());
  });
}

std::shared_ptr<SeparatorItem> SeparatorItem::itemWithFrame(
    platform::Rect frame, const platform::PlistDictionary& savedState) {
  std::optional<std::string> name;
  // Only a string value counts; a missing or non-string name leaves the name unset.
  if (const auto* value = platform::find(savedState, ItemNameKey); value && value->string())
    name = *value->string();
  // Read before make, so the factory lambda only initialises; an unknown saved style becomes 0.
  const std::int64_t style = knownStyle(longForKey(savedState, kSeperatorItemImageIndexKey));
  return make<SeparatorItem>([&](SeparatorItem& item) {
    if (!item.initWithStyle(frame, style, name)) return false;
    // The time zone is taken only after initWithStyle succeeds, and only from a string value.
    if (const auto* value = platform::find(savedState, kSeparatorItemTimeZoneKey);
        value && value->string())
      item.timeZone_ = *value->string();
    return true;
  });
}

platform::PlistDictionary SeparatorItem::state() const {
  auto state = Item::state();
  // Starts from the base state so the common keys stay; the time zone key is written only when one
  // is set, so restoring such a state leaves timeZone_ empty.
  setLong(state, imageIndex_, kSeperatorItemImageIndexKey);
  if (timeZone_) state[kSeparatorItemTimeZoneKey] = *timeZone_;
  return state;
}

std::vector<std::string> SeparatorItem::writableTypesForPasteboard() const {
  return {DragTypeSeparatorItem};
}

void SeparatorItem::setImageWithIndex(std::int64_t index) {
  imageIndex_ = index;
  // No check against the bundle here: an index without an image is stored anyway and setImage gets
  // whatever imageWithIndex returns.
  setImage(imageWithIndex(index));
}

const ItemClass& SeparatorItem::itemClass() {
  // Built once, on the first call, as a function-local static.
  static const ItemClass record = [] {
    auto record = itemClassRecord<SeparatorItem>("SeparatorItem", kSeparatorItemName);
    // Generic creation goes through the defaults-based maker, so it gets the last chosen style.
    record.initWithFrame = [](platform::Rect frame) {
      return std::shared_ptr<Item>(SeparatorItem::itemWithFrame(frame));
    };
    record.pasteboardType = DragTypeSeparatorItem;
    record.dragContentsKey = DragContentsSeparatorItemKey;
    return record;
  }();
  return record;
}

std::shared_ptr<SeparatorItem> visualSeparatorWithFrame(platform::Rect frame) {
  auto separator = SeparatorItem::itemWithFrame(frame);
  // The name is set only when the maker returned an item.
  if (separator) separator->setName(kVisualSeparatorName);
  return separator;
}
