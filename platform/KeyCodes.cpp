/*
 * Maps between key codes and lowercase key names, modifier flags and US-layout characters. kNamed
 * supplies names in both directions and also stands for the letters a to z; kChars gives the plain
 * and shifted characters of the other printable keys. characterForKeyCode and keyCodeForCharacter
 * consult both tables, letters first. Each lookup is a linear scan that returns the first match.
 */
#include "platform/KeyCodes.h"

#include <array>
#include <cctype>
#include <utility>

namespace platform {

namespace {
struct Named {
  const char* name;
  KeyCode code;
};

// Some codes appear both here and in kChars (grave, minus, comma, period, slash, space, tab,
// return); this table serves names, kChars serves characters.
constexpr std::array kNamed = {
    Named{"command", kVK_Command},   Named{"option", kVK_Option},
    Named{"shift", kVK_Shift},      Named{"control", kVK_Control},
    Named{"capslock", kVK_CapsLock}, Named{"tab", kVK_Tab},
    Named{"escape", kVK_Escape},    Named{"space", kVK_Space},
    Named{"return", kVK_Return},    Named{"enter", kVK_ANSI_KeypadEnter},
    Named{"delete", kVK_Delete},    Named{"left", kVK_LeftArrow},
    Named{"right", kVK_RightArrow}, Named{"up", kVK_UpArrow},
    Named{"down", kVK_DownArrow},   Named{"grave", kVK_ANSI_Grave},
    Named{"a", kVK_ANSI_A}, Named{"b", kVK_ANSI_B}, Named{"c", kVK_ANSI_C},
    Named{"d", kVK_ANSI_D}, Named{"e", kVK_ANSI_E}, Named{"f", kVK_ANSI_F},
    Named{"g", kVK_ANSI_G}, Named{"h", kVK_ANSI_H}, Named{"i", kVK_ANSI_I},
    Named{"j", kVK_ANSI_J}, Named{"k", kVK_ANSI_K}, Named{"l", kVK_ANSI_L},
    Named{"m", kVK_ANSI_M}, Named{"n", kVK_ANSI_N}, Named{"o", kVK_ANSI_O},
    Named{"p", kVK_ANSI_P}, Named{"q", kVK_ANSI_Q}, Named{"r", kVK_ANSI_R},
    Named{"s", kVK_ANSI_S}, Named{"t", kVK_ANSI_T}, Named{"u", kVK_ANSI_U},
    Named{"v", kVK_ANSI_V}, Named{"w", kVK_ANSI_W}, Named{"x", kVK_ANSI_X},
    Named{"y", kVK_ANSI_Y}, Named{"z", kVK_ANSI_Z},
    Named{"0", kVK_ANSI_0}, Named{"1", kVK_ANSI_1}, Named{"2", kVK_ANSI_2},
    Named{"3", kVK_ANSI_3}, Named{"4", kVK_ANSI_4}, Named{"5", kVK_ANSI_5},
    Named{"6", kVK_ANSI_6}, Named{"7", kVK_ANSI_7}, Named{"8", kVK_ANSI_8},
    Named{"9", kVK_ANSI_9},
    Named{"f1", kVK_F1}, Named{"f2", kVK_F2}, Named{"f3", kVK_F3}, Named{"f4", kVK_F4},
    Named{"f5", kVK_F5}, Named{"f6", kVK_F6}, Named{"f7", kVK_F7}, Named{"f8", kVK_F8},
    Named{"f9", kVK_F9}, Named{"f10", kVK_F10}, Named{"f11", kVK_F11}, Named{"f12", kVK_F12},
    Named{"f13", kVK_F13}, Named{"f14", kVK_F14}, Named{"f15", kVK_F15}, Named{"f16", kVK_F16},
    Named{"f17", kVK_F17}, Named{"f18", kVK_F18}, Named{"f19", kVK_F19}, Named{"f20", kVK_F20},
    Named{"forwarddelete", kVK_ForwardDelete}, Named{"help", kVK_Help},
    Named{"home", kVK_Home},        Named{"end", kVK_End},
    Named{"pageup", kVK_PageUp},    Named{"pagedown", kVK_PageDown},
    Named{"keypad0", kVK_ANSI_Keypad0}, Named{"keypad1", kVK_ANSI_Keypad1},
    Named{"keypad2", kVK_ANSI_Keypad2}, Named{"keypad3", kVK_ANSI_Keypad3},
    Named{"keypad4", kVK_ANSI_Keypad4}, Named{"keypad5", kVK_ANSI_Keypad5},
    Named{"keypad6", kVK_ANSI_Keypad6}, Named{"keypad7", kVK_ANSI_Keypad7},
    Named{"keypad8", kVK_ANSI_Keypad8}, Named{"keypad9", kVK_ANSI_Keypad9},
    Named{"keypaddecimal", kVK_ANSI_KeypadDecimal}, Named{"keypadplus", kVK_ANSI_KeypadPlus},
    Named{"keypadminus", kVK_ANSI_KeypadMinus},
    Named{"keypadmultiply", kVK_ANSI_KeypadMultiply},
    Named{"keypaddivide", kVK_ANSI_KeypadDivide},
    Named{"keypadequals", kVK_ANSI_KeypadEquals}, Named{"keypadclear", kVK_ANSI_KeypadClear},
    Named{"minus", kVK_ANSI_Minus}, Named{"comma", kVK_ANSI_Comma},
    Named{"period", kVK_ANSI_Period}, Named{"slash", kVK_ANSI_Slash},
};

// Unshifted and shifted characters of the character keys (US layout).
struct CharKey {
  KeyCode code;
  char plain;
  char shifted;
};
// Space, tab and return have the same character shifted and unshifted.
constexpr std::array kChars = {
    CharKey{kVK_ANSI_1, '1', '!'}, CharKey{kVK_ANSI_2, '2', '@'}, CharKey{kVK_ANSI_3, '3', '#'},
    CharKey{kVK_ANSI_4, '4', '$'}, CharKey{kVK_ANSI_5, '5', '%'}, CharKey{kVK_ANSI_6, '6', '^'},
    CharKey{kVK_ANSI_7, '7', '&'}, CharKey{kVK_ANSI_8, '8', '*'}, CharKey{kVK_ANSI_9, '9', '('},
    CharKey{kVK_ANSI_0, '0', ')'}, CharKey{kVK_ANSI_Minus, '-', '_'},
    CharKey{kVK_ANSI_Equal, '=', '+'}, CharKey{kVK_ANSI_LeftBracket, '[', '{'},
    CharKey{kVK_ANSI_RightBracket, ']', '}'}, CharKey{kVK_ANSI_Backslash, '\\', '|'},
    CharKey{kVK_ANSI_Semicolon, ';', ':'}, CharKey{kVK_ANSI_Quote, '\'', '"'},
    CharKey{kVK_ANSI_Comma, ',', '<'}, CharKey{kVK_ANSI_Period, '.', '>'},
    CharKey{kVK_ANSI_Slash, '/', '?'}, CharKey{kVK_ANSI_Grave, '`', '~'},
    CharKey{kVK_Space, ' ', ' '}, CharKey{kVK_Tab, '\t', '\t'}, CharKey{kVK_Return, '\r', '\r'},
};
}  // namespace

// Names are lowercased before lookup, so "Escape" and "ESCAPE" both match "escape"; an unknown
// name gives none.
std::optional<KeyCode> keyCodeForName(const std::string& name) {
  std::string lower;
  for (char c : name) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (const auto& n : kNamed)
    if (lower == n.name) return n.code;
  return std::nullopt;
}

// A code missing from kNamed gets a numeric name, such as "key200" for code 200.
std::string nameForKeyCode(std::uint16_t code) {
  for (const auto& n : kNamed)
    if (n.code == code) return n.name;
  return "key" + std::to_string(code);
}

// Left and right variants of a modifier give the same flag; every other code gives 0.
std::uint64_t modifierFlagForKeyCode(std::uint16_t code) {
  switch (code) {
    case kVK_Command:
    case kVK_RightCommand:
      return kModifierCommand;
    case kVK_Option:
    case kVK_RightOption:
      return kModifierOption;
    case kVK_Shift:
    case kVK_RightShift:
      return kModifierShift;
    case kVK_Control:
    case kVK_RightControl:
      return kModifierControl;
    case kVK_CapsLock:
      return kModifierCapsLock;
    case kVK_Function:
      return kModifierFunction;
    default:
      return 0;
  }
}

char characterForKeyCode(std::uint16_t code, bool shifted) {
  for (const auto& n : kNamed) {
    // Only the one-letter alphabetic names count here, so kVK_ANSI_A gives 'a', or 'A' when
    // shifted. Digits are one character but not letters, so they fall to kChars, where shifted 1
    // gives '!'.
    if (n.code == code && n.name[1] == '\0' && std::isalpha(static_cast<unsigned char>(n.name[0])))
      return shifted ? static_cast<char>(std::toupper(n.name[0])) : n.name[0];
  }
  for (const auto& c : kChars)
    if (c.code == code) return shifted ? c.shifted : c.plain;
  // 0 means the key types no character.
  return 0;
}

std::optional<std::pair<KeyCode, bool>> keyCodeForCharacter(char ch) {
  // Letters are looked up by their lowercase name and count as shifted when the input was
  // uppercase: 'Q' gives kVK_ANSI_Q with shift.
  if (std::isalpha(static_cast<unsigned char>(ch))) {
    char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    auto code = keyCodeForName(std::string(1, lower));
    if (code) return std::make_pair(*code, ch != lower);
  }
  for (const auto& c : kChars) {
    // The plain character is tested first, so space, tab and return come back unshifted.
    if (c.plain == ch) return std::make_pair(c.code, false);
    if (c.shifted == ch) return std::make_pair(c.code, true);
  }
  // Newline has no entry of its own and is typed with Return.
  if (ch == '\n') return std::make_pair(kVK_Return, false);
  return std::nullopt;
}

}  // namespace platform
