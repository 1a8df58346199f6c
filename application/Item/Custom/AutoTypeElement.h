#pragma once
// One step of an auto-type item: type a text, pause, pick a menu entry,
// press a key, type the date or time, or invoke this program's items by
// name. An element only writes its lines into the item's script; the item
// runs the script. Main thread only.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/PropertyList.h"

class AppleScript;

// Element types, in the order the type pop-up lists them.
enum AutoTypeElementType : std::int32_t {
  AutoTypeElementTypeFirst = 0,
  AutoTypeElementTypeNone = 0,
  AutoTypeElementTypeText = 1,
  AutoTypeElementTypePause = 2,
  AutoTypeElementTypeMenuSelect = 3,
  AutoTypeElementTypeReturn = 4,
  AutoTypeElementTypeDelete = 5,
  AutoTypeElementTypeTab = 6,
  AutoTypeElementTypeSpace = 7,
  AutoTypeElementTypeEscape = 8,
  AutoTypeElementTypeRightArrow = 9,
  AutoTypeElementTypeLeftArrow = 10,
  AutoTypeElementTypeUpArrow = 11,
  AutoTypeElementTypeDownArrow = 12,
  AutoTypeElementTypeDate = 13,
  AutoTypeElementTypeTime = 14,
  AutoTypeElementTypeSelectItems = 15,
  AutoTypeElementTypeSelectChildrenItems = 16,
  AutoTypeElementTypeLast = 17,
};

// Saved-state keys.
inline const std::string AutoTypeElementTypeKey = "AutoTypeElementType";
inline const std::string AutoTypeTextKey = "Text";
inline const std::string AutoTypeModifiersKey = "Modifiers";
inline const std::string AutoTypeDurationKey = "Duration";
inline const std::string AutoTypeMenuItemPathKey = "MenuItemPath";
inline const std::string AutoTypeQuorvantItemNameKey = "QuorvantItem";

class AutoTypeElement {
 public:
  // The types 0 to 16, in pop-up order.
  static std::vector<std::int32_t> elementTypes();
  // "Unknown" for a number outside the types.
  static std::string nameForType(std::int32_t type);
  static std::shared_ptr<AutoTypeElement> element();
  static std::shared_ptr<AutoTypeElement> elementWithType(std::int32_t type);
  static std::shared_ptr<AutoTypeElement> elementWithState(const platform::PlistDictionary& state);

  // A new element: the type and a pause of 1.0 s, nothing else.
  explicit AutoTypeElement(std::int32_t type = AutoTypeElementTypeNone);
  // A stored element; a value of the wrong kind reads as missing.
  explicit AutoTypeElement(const platform::PlistDictionary& savedState);

  platform::PlistDictionary state() const;

  std::int32_t type() const { return type_; }
  void setType(std::int32_t type) { type_ = type; }
  std::uint64_t modifiers() const { return modifiers_; }
  void setModifiers(std::uint64_t modifiers) { modifiers_ = modifiers; }
  const std::optional<std::string>& text() const { return text_; }
  void setText(const std::optional<std::string>& text) { text_ = text; }
  double pauseDuration() const { return pauseDuration_; }
  void setPauseDuration(double seconds) { pauseDuration_ = seconds; }
  const std::optional<std::string>& menuItemPath() const { return menuItemPath_; }
  void setMenuItemPath(const std::optional<std::string>& path) { menuItemPath_ = path; }
  const std::optional<std::string>& quorvantItemName() const { return quorvantItemName_; }
  void setQuorvantItemName(const std::optional<std::string>& name) { quorvantItemName_ = name; }

  std::string typeName() const { return nameForType(type_); }
  // Whether removing or retyping the element loses nothing the user typed.
  bool isEasilyRecreateable() const;

  // Appends the element's lines; a type outside 0 to 16 adds nothing.
  void addInvocationToAppleScript(AppleScript& script) const;
  void addTextInvocationToAppleScript(AppleScript& script) const;
  void addPauseInvocationToAppleScript(AppleScript& script) const;
  void addMenuSelectInvocationToAppleScript(AppleScript& script) const;
  void addSelectQuorvantItemsInvocationToAppleScript(AppleScript& script) const;
  void addSelectChildrenOfQuorvantItemInvocationToAppleScript(AppleScript& script) const;
  void addDefaultInvocationToAppleScript(AppleScript& script) const;

  // The localized name of the active running application; none when no
  // application is active.
  static std::optional<std::string> nameOfFrontmostApplication();
  // The modifier clause: empty, or "using {...}" with the held keys' words.
  std::string usingString() const;
  // The text between double quotes; nothing inside is escaped, so callers
  // hand in escaped text.
  static std::string quoteString(const std::string& text);

 private:
  std::int32_t type_ = AutoTypeElementTypeNone;
  std::uint64_t modifiers_ = 0;
  std::optional<std::string> text_;
  double pauseDuration_ = 1.0;
  std::optional<std::string> menuItemPath_;
  std::optional<std::string> quorvantItemName_;
};
