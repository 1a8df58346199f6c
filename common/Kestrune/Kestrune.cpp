/*
 * Builds keyboard shortcuts, round-trips them through keyed archives, renders them as text and
 * decides whether they may serve as global hot keys. The constructor masks the modifier flags, so
 * every path keeps only Shift, Control, Option and Command. data() and shortcutWithData() share
 * one dictionary layout: the class name, KeyCode and ModifierFlags. Key names come from four
 * sources in order: a function-key table, a fixed switch, keypad digits and finally the current
 * keyboard layout. isValid() reads a process-wide flag, and isTakenError() checks the system's
 * symbolic hot keys and then a menu.
 */
#include "common/Kestrune/Kestrune.h"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <array>

#include "platform/HotKeys.h"
#include "platform/KeyCodes.h"
#include "platform/Keyboard.h"
#include "platform/KeyedArchive.h"
#include "platform/Menu.h"

namespace {

// This name is written as the archive's class entry, and it is the only class that
// shortcutWithData accepts.
const std::string kClassName = "Kestrune";
const std::string kKeyCodeKey = "KeyCode";
const std::string kModifierFlagsKey = "ModifierFlags";

// These are the four modifier bits. Their sum, 0x1E0000, is kModifierFlagsMask.
constexpr std::uint64_t kShift = 0x20000;
constexpr std::uint64_t kControl = 0x40000;
constexpr std::uint64_t kOption = 0x80000;
constexpr std::uint64_t kCommand = 0x100000;

// F1 to F19 in order of their number.
constexpr std::array<std::uint64_t, 19> kFunctionKeys = {
    122, 120, 99, 118, 96, 97, 98, 100, 101, 109, 103, 111, 105, 107, 113, 106, 64, 79, 80};

// Shared by every Kestrune and changed only through the static setter. isValid falls back on it
// for Option shortcuts on keys other than Space or Escape.
bool allowsAnyOption = false;

// toUTF8String appends to its argument, so the conversion starts from an empty string.
std::string utf8(const icu::UnicodeString& text) {
  std::string out;
  text.toUTF8String(out);
  return out;
}

// The characters a key name may hold: letters, marks, digits, punctuation
// and symbols.
bool isNameCharacter(UChar32 c) {
  // Spaces, separators, controls, format characters, surrogates, private-use and unassigned code
  // points fall to the default case and are rejected.
  switch (u_charType(c)) {
    case U_UPPERCASE_LETTER:
    case U_LOWERCASE_LETTER:
    case U_TITLECASE_LETTER:
    case U_MODIFIER_LETTER:
    case U_OTHER_LETTER:
    case U_NON_SPACING_MARK:
    case U_ENCLOSING_MARK:
    case U_COMBINING_SPACING_MARK:
    case U_DECIMAL_DIGIT_NUMBER:
    case U_LETTER_NUMBER:
    case U_OTHER_NUMBER:
    case U_CONNECTOR_PUNCTUATION:
    case U_DASH_PUNCTUATION:
    case U_START_PUNCTUATION:
    case U_END_PUNCTUATION:
    case U_INITIAL_PUNCTUATION:
    case U_FINAL_PUNCTUATION:
    case U_OTHER_PUNCTUATION:
    case U_MATH_SYMBOL:
    case U_CURRENCY_SYMBOL:
    case U_MODIFIER_SYMBOL:
    case U_OTHER_SYMBOL:
      return true;
    default:
      return false;
  }
}

// A key outside the table: what the current layout shows for it, upper-cased.
std::string layoutName(std::uint16_t keyCode) {
  // A key the layout shows as nothing gives an empty name, so description() then holds only the
  // modifier glyphs.
  auto shown = platform::keyDisplayText(keyCode);
  if (!shown || shown->empty()) return {};
  icu::UnicodeString text = icu::UnicodeString::fromUTF8(*shown);
  // The layout's translation takes at most 256 units.
  if (text.length() > 256) return {};
  // Steps by code point: U16_LENGTH is 2 for a surrogate pair, so each supplementary character is
  // checked once. A single rejected character, such as a space, empties the whole name.
  for (int32_t i = 0; i < text.length();) {
    UChar32 c = text.char32At(i);
    if (!isNameCharacter(c)) return {};
    i += U16_LENGTH(c);
  }
  // Upper-cases in the root locale so the result does not depend on the user's locale; "a" gives
  // "A", and the full case mapping turns "ß" into "SS".
  return utf8(text.toUpper(icu::Locale::getRoot()));
}

icu::UnicodeString lowerCase(const std::string& text) {
  return icu::UnicodeString::fromUTF8(text).toLower(icu::Locale::getRoot());
}

// A null pointer means the caller wants no reason. The error always has code 0.
void setError(std::optional<platform::Error>* error, const std::string& message) {
  if (error) *error = platform::makeError(kCocoaErrorDomain, 0, message);
}

}  // namespace

// Bits outside the mask are dropped, so 0x110000 is stored as 0x100000, and operator== compares
// only the four modifiers.
Kestrune::Kestrune(std::uint64_t keyCode, std::uint64_t modifierFlags)
    : keyCode_(keyCode), modifierFlags_(modifierFlags & kModifierFlagsMask) {}

Kestrune Kestrune::shortcutWithKeyCode(std::uint64_t keyCode, std::uint64_t modifierFlags) {
  return Kestrune(keyCode, modifierFlags);
}

Kestrune Kestrune::shortcutWithEvent(const platform::Event& event) {
  return Kestrune(event.keyCode, event.flags);
}

// Rejects in order: no data, an archive of another class, a root that is not a dictionary, and a
// class entry that does not match. An entry that is present but not an integer also rejects the
// whole archive.
std::optional<Kestrune> Kestrune::shortcutWithData(const platform::PlistData* data) {
  if (!data) return std::nullopt;
  auto root = platform::unarchiveObjectWithData(data->data(), data->size(), {kClassName});
  if (!root) return std::nullopt;
  const platform::PlistDictionary* object = root->dictionary();
  if (!object) return std::nullopt;
  const platform::PlistValue* className = platform::find(*object, platform::kKeyedArchiveClassKey);
  if (!className || !className->string() || *className->string() != kClassName) return std::nullopt;
  // Missing entries read as 0, as a keyed archive answers for an absent key.
  std::int64_t keyCode = 0, flags = 0;
  if (const platform::PlistValue* v = platform::find(*object, kKeyCodeKey)) {
    if (!v->integer()) return std::nullopt;
    keyCode = *v->integer();
  }
  if (const platform::PlistValue* v = platform::find(*object, kModifierFlagsKey)) {
    if (!v->integer()) return std::nullopt;
    flags = *v->integer();
  }
  // data() writes -1 for no key, so any negative key code reads back as NSNotInstance's
  // counterpart NSNotFound. Negative flags wrap on the cast, and the constructor then masks them.
  return Kestrune(keyCode < 0 ? NSNotFound : static_cast<std::uint64_t>(keyCode),
                  static_cast<std::uint64_t>(flags));
}

bool Kestrune::allowsAnyHotkeyWithOptionModifier() {
  return allowsAnyOption;
}
void Kestrune::setAllowsAnyHotkeyWithOptionModifier(bool allows) {
  allowsAnyOption = allows;
}

// A shortcut without a key is handed to the hot-key service as key code 0.
std::uint32_t Kestrune::carbonKeyCode() const {
  return keyCode_ == NSNotFound ? 0 : static_cast<std::uint32_t>(keyCode_);
}

std::uint32_t Kestrune::carbonFlags() const {
  std::uint32_t flags = 0;
  if (modifierFlags_ & kCommand) flags |= platform::cmdKey;
  if (modifierFlags_ & kShift) flags |= platform::shiftKey;
  if (modifierFlags_ & kOption) flags |= platform::optionKey;
  if (modifierFlags_ & kControl) flags |= platform::controlKey;
  return flags;
}

// The glyphs always come in the order Control, Option, Shift, Command, whatever order the flag
// bits are in; Command with Shift gives the Shift glyph first.
std::string Kestrune::modifierFlagsString() const {
  std::string glyphs;
  if (modifierFlags_ & kControl) glyphs += "\u2303";
  if (modifierFlags_ & kOption) glyphs += "\u2325";
  if (modifierFlags_ & kShift) glyphs += "\u21E7";
  if (modifierFlags_ & kCommand) glyphs += "\u2318";
  return glyphs;
}

// Resolution order: no key gives an empty name; a table entry gives "F" plus its position plus
// one, so the tenth entry gives "F10"; then the fixed switch; then keypad digits; then the layout
// for codes up to 127.
std::string Kestrune::keyCodeString() const {
  if (keyCode_ == NSNotFound) return {};
  for (std::size_t i = 0; i < kFunctionKeys.size(); ++i)
    if (keyCode_ == kFunctionKeys[i]) return "F" + std::to_string(i + 1);
  switch (keyCode_) {
    case 36:
      return "\u21A9";
    case 48:
      return "\u21E5";
    case 49:
      return "Space";
    case 51:
      return "\u232B";
    case 53:
      return "\u238B";
    case 65:
      return ".";
    case 67:
      return "*";
    case 69:
      return "+";
    case 71:
      return "\u2327";
    case 75:
      return "/";
    case 76:
      return "\u2305";
    case 78:
      return "\u2013";
    case 81:
      return "=";
    case 91:
      return "8";
    case 92:
      return "9";
    case 114:
      return "?";
    case 115:
      return "\u2196";
    case 116:
      return "\u21DE";
    case 117:
      return "\u2326";
    case 119:
      return "\u2198";
    case 121:
      return "\u21DF";
    case 123:
      return "\u2190";
    case 124:
      return "\u2192";
    case 125:
      return "\u2193";
    case 126:
      return "\u2191";
    default:
      break;
  }
  // Keypad digits 0 to 7: key code 85 gives "3". Codes 91 and 92 in the switch supply 8 and 9.
  if (keyCode_ >= 82 && keyCode_ <= 89) return std::to_string(keyCode_ - 82);
  // No keyboard has keys beyond 127.
  if (keyCode_ > 127) return {};
  return layoutName(static_cast<std::uint16_t>(keyCode_));
}

// The menu form of the key: a name of fewer than two UTF-16 units is lower-cased, so "A" gives "a"
// and an empty name stays empty. "Space" becomes a single space, and function keys become code
// point 0xF703 + i + 1, so F1 gives U+F704. Any other longer name, such as "F" alone or a layout
// name of two units, gives an empty string.
std::string Kestrune::keyCodeStringForKeyEquivalent() const {
  const std::string name = keyCodeString();
  icu::UnicodeString text = icu::UnicodeString::fromUTF8(name);
  if (text.length() < 2) return utf8(text.toLower(icu::Locale::getRoot()));
  if (keyCode_ == 49) return " ";
  for (std::size_t i = 0; i < kFunctionKeys.size(); ++i)
    if (keyCode_ == kFunctionKeys[i])
      return utf8(icu::UnicodeString(static_cast<UChar32>(0xF703 + i + 1)));
  return {};
}

// Modifier glyphs first, then the key name, so Command with a key shown as "A" gives the Command
// glyph followed by "A".
std::string Kestrune::description() const {
  return modifierFlagsString() + keyCodeString();
}

// No key is written as -1, and shortcutWithData maps every negative code back to NSNotFound. If
// archiving fails, empty data is returned.
platform::PlistData Kestrune::data() const {
  const std::int64_t keyCode = keyCode_ == NSNotFound ? -1 : static_cast<std::int64_t>(keyCode_);
  platform::PlistDictionary object{
      {platform::kKeyedArchiveClassKey, platform::PlistValue(kClassName)},
      {kKeyCodeKey, platform::PlistValue(static_cast<long long>(keyCode))},
      {kModifierFlagsKey, platform::PlistValue(static_cast<long long>(modifierFlags_))}};
  auto archived = platform::archivedDataWithRootObject(platform::PlistValue(std::move(object)));
  return archived ? *archived : platform::PlistData();
}

// A function key F1 to F20 is valid with any modifiers, even none. Otherwise a modifier is
// required, and Command or Control suffices. Without Option, Shift alone fails. Option, with or
// without Shift, passes for Space or Escape and otherwise only when allowsAnyOption is set.
bool Kestrune::isValid() const {
  for (std::uint64_t f : kFunctionKeys)
    if (keyCode_ == f) return true;
  if (keyCode_ == platform::kVK_F20) return true;
  if (modifierFlags_ == 0) return false;
  if (modifierFlags_ & (kCommand | kControl)) return true;
  if (!(modifierFlags_ & kOption)) return false;
  if (keyCode_ == platform::kVK_Space || keyCode_ == platform::kVK_Escape) return true;
  return allowsAnyOption;
}

// True only for Command with no other modifier. Because the name comes from keyCodeString, it
// matches whichever key the current layout shows as W or Q; Command with Shift and W gives false.
bool Kestrune::shouldBypass() const {
  if (modifierFlags_ != kCommand) return false;
  const std::string name = keyCodeString();
  return name == "W" || name == "Q";
}

// The first system hot key with the same raw key code and the same converted modifiers wins and
// sets the system-wide message. If the system list cannot be read, that check is skipped.
bool Kestrune::isTakenError(std::optional<platform::Error>* error) const {
  if (auto system = platform::copySymbolicHotKeys()) {
    // Switched-off system shortcuts count too: the user may switch them on.
    for (const platform::SymbolicHotKey& hotKey : *system) {
      if (hotKey.keyCode == keyCode_ && hotKey.modifiers == carbonFlags()) {
        setError(error,
                 "This combination cannot be used because it is already used by a system-wide "
                 "keyboard shortcut.\nIf you really want to use this key combination, most "
                 "shortcuts can be changed in the Keyboard & Mouse panel in System Preferences.");
        return true;
      }
    }
  }
  // This program has no main menu.
  return isKeyEquivalent(keyCodeStringForKeyEquivalent(), modifierFlags_, nullptr, error);
}

// Searches depth-first: each item's submenu is searched before the item itself. The first match
// sets the error with that item's title.
bool Kestrune::isKeyEquivalent(const std::string& keyEquivalent, std::uint64_t flags,
                               const std::shared_ptr<platform::Menu>& menu,
                               std::optional<platform::Error>* error) {
  // A null menu matches nothing and leaves `error` untouched.
  if (!menu) return false;
  const icu::UnicodeString wanted = icu::UnicodeString::fromUTF8(keyEquivalent);
  for (const auto& item : menu->items()) {
    if (item->submenu() && isKeyEquivalent(keyEquivalent, flags, item->submenu(), error))
      return true;
    // Only the four modifier bits of the item are compared, and they must equal `flags` exactly.
    bool equalFlags = (item->keyEquivalentModifierMask() & kModifierFlagsMask) == flags;
    const icu::UnicodeString itemKey = icu::UnicodeString::fromUTF8(item->keyEquivalent());
    // For an item whose key is "W" under Command, the lower-cased "w" equals the wanted "w", but
    // "W" differs from it, so the flags must then equal Command plus Shift.
    const bool equalKey = lowerCase(item->keyEquivalent()) == wanted;
    // An upper-case key equivalent is typed with Shift.
    if (equalKey && itemKey != wanted)
      equalFlags = (item->keyEquivalentModifierMask() | kShift) == flags;
    if (equalFlags && equalKey) {
      setError(error,
               "This shortcut cannot be used because it is already used by the menu item \u2018" +
                   item->title() + "\u2019.");
      return true;
    }
  }
  return false;
}
