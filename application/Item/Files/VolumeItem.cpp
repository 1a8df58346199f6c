/*
 * Makers and the class record for volume items. Both itemWithFrame overloads pass their arguments
 * to inherited helper templates, and itemClass supplies the record named "VolumeItem" with
 * descriptor name "Volume".
 */
#include "Item/Files/VolumeItem.h"

std::shared_ptr<VolumeItem> VolumeItem::itemWithFrame(platform::Rect frame,
                                                      const std::optional<std::string>& name,
                                                      const std::string& path) {
  return makeWithFrame<VolumeItem>(frame, name, path);
}

std::shared_ptr<VolumeItem> VolumeItem::itemWithFrame(platform::Rect frame,
                                                      const platform::PlistDictionary& savedState) {
  return makeWithState<VolumeItem>(frame, savedState);
}

const ItemClass& VolumeItem::itemClass() {
  // This function-local static is built on the first call and reused afterwards, so the pointer
  // that information() stores stays valid.
  static const ItemClass record = itemClassRecord<VolumeItem>("VolumeItem", kVolumeItem);
  return record;
}
