#pragma once
// What the panel state file on disk holds for one item: its state as the
// file has it, written as XML so that it compares with a live item's.
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "HostView/HostView.h"
#include "platform/PropertyList.h"

namespace panelstate {

inline const platform::PlistDictionary* findItemState(const platform::PlistValue& value,
                                                      const std::string& uniqueID) {
  if (const auto* dictionary = value.dictionary()) {
    const auto* id = platform::find(*dictionary, "Item Unique ID");
    if (id && id->string() && *id->string() == uniqueID) return dictionary;
    for (const auto& [key, inner] : *dictionary)
      if (const auto* found = findItemState(inner, uniqueID)) return found;
  } else if (const auto* array = value.array()) {
    for (const auto& inner : *array)
      if (const auto* found = findItemState(inner, uniqueID)) return found;
  }
  return nullptr;
}

// The item's state in the file, as XML; none when the file lacks it.
inline std::optional<std::string> savedItemState(const std::string& uniqueID) {
  std::ifstream in(HostView::savedStatePath(), std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto parsed = platform::plistFromBytes(std::move(bytes));
  if (!parsed) return std::nullopt;
  const auto* state = findItemState(*parsed, uniqueID);
  if (!state) return std::nullopt;
  auto xml = platform::plistToXML(platform::PlistValue(*state));
  return xml ? std::optional<std::string>(std::string(xml->begin(), xml->end())) : std::nullopt;
}

// A live state as the file would hold it.
inline std::string asSaved(const platform::PlistDictionary& state) {
  auto xml = platform::plistToXML(platform::PlistValue(state));
  if (!xml) return {};
  auto parsed = platform::plistFromBytes(xml->data(), xml->size());
  if (!parsed) return {};
  auto again = platform::plistToXML(*parsed);
  return again ? std::string(again->begin(), again->end()) : std::string();
}

}  // namespace panelstate
