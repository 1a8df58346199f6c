// Auto-type element states from outside (a property list: one element's
// dictionary, or an array of them) turned into script text: every string
// literal of the script ends where the generator put it, holding exactly
// the text meant for it, so no stored text can become script. The states
// restore through an item too, whose script is the elements' lines between
// the abbreviation's.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "FuzzApplication.h"
#include "Item/Custom/AutoTypeElement.h"
#include "Item/Custom/AutoTypeItem.h"
#include "common/AppleScript/AppleScript.h"
#include "platform/DateFormatter.h"
#include "platform/Format.h"
#include "platform/PropertyList.h"
#include "platform/RunLoop.h"

namespace {

// The string literals of a script, unescaped, read as the script language
// reads them: a backslash takes the next character as it is.
std::vector<std::string> literalsOf(const std::string& source) {
  std::vector<std::string> literals;
  bool inside = false;
  std::string literal;
  for (std::size_t i = 0; i < source.size(); ++i) {
    const char c = source[i];
    if (!inside) {
      if (c == '"') inside = true;
      continue;
    }
    if (c == '\\' && i + 1 < source.size()) {
      literal += source[++i];
    } else if (c == '"') {
      literals.push_back(literal);
      literal.clear();
      inside = false;
    } else {
      literal += c;
    }
  }
  if (inside) std::abort();  // a literal left open
  return literals;
}

std::vector<std::string> split(const std::string& text, char separator) {
  std::vector<std::string> pieces;
  std::string::size_type start = 0;
  for (;;) {
    auto end = text.find(separator, start);
    if (end == std::string::npos) {
      pieces.push_back(text.substr(start));
      return pieces;
    }
    pieces.push_back(text.substr(start, end - start));
    start = end + 1;
  }
}

// What each element means to put between quotes, in order.
void expectLiterals(const AutoTypeElement& element, bool& handlersAdded,
                    std::vector<std::string>& expected) {
  const auto type = element.type();
  if (type == AutoTypeElementTypeText) {
    expected.push_back("System Events");
    if (element.text())
      for (auto line : split(*element.text(), '\n')) {
        for (char& c : line)
          if (c == '"') c = '\'';
        expected.push_back(line);
      }
  } else if (type == AutoTypeElementTypePause) {
    expected.push_back(platform::format("sleep %f", element.pauseDuration()));
  } else if (type == AutoTypeElementTypeMenuSelect) {
    std::vector<std::string> titles;
    if (element.menuItemPath() && !element.menuItemPath()->empty())
      titles = split(*element.menuItemPath(), ':');
    if (!titles.empty() && !titles.front().empty()) expected.push_back(titles.front());
    if (!titles.empty() && titles.front().empty())
      titles.front() = AutoTypeElement::nameOfFrontmostApplication().value_or("");
    if (!handlersAdded) {
      expected.push_back("System Events");
      expected.push_back("System Events");
      handlersAdded = true;
    }
    expected.insert(expected.end(), titles.begin(), titles.end());
  } else if (type >= AutoTypeElementTypeReturn && type <= AutoTypeElementTypeDownArrow) {
    expected.push_back("System Events");
  } else if (type == AutoTypeElementTypeDate || type == AutoTypeElementTypeTime) {
    expected.push_back("System Events");
    const auto now = platform::Date::now();
    expected.push_back(type == AutoTypeElementTypeDate ? platform::mediumDateStringEnUS(now)
                                                       : platform::mediumTimeStringEnUS(now));
  } else if (type == AutoTypeElementTypeSelectItems ||
             type == AutoTypeElementTypeSelectChildrenItems) {
    expected.push_back("Quorvant");
    expected.push_back(element.quorvantItemName().value_or(""));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzing::controllerOnSimulatedDesktop();
  auto parsed = platform::plistFromBytes(data, size);
  if (!parsed) return 0;
  platform::PlistArray states;
  if (const auto* dictionary = parsed->dictionary())
    states.emplace_back(*dictionary);
  else if (const auto* array = parsed->array())
    states = *array;
  else
    return 0;

  AppleScript script;
  std::vector<std::string> expected;
  bool handlersAdded = false;
  for (const auto& state : states) {
    const auto* dictionary = state.dictionary();
    if (!dictionary) continue;
    auto element = AutoTypeElement::elementWithState(*dictionary);
    element->addInvocationToAppleScript(script);
    expectLiterals(*element, handlersAdded, expected);
    // Saved and read back, an element writes the same lines; a pause that
    // is not above 0 is not saved and reads back as 0, and an empty text is
    // not saved and reads back as none (both type nothing either way).
    const bool emptyText = element->type() == AutoTypeElementTypeText && element->text() &&
                           element->text()->empty();
    const bool pauseKept =
        (element->type() != AutoTypeElementTypePause || element->pauseDuration() > 0) &&
        !emptyText;
    AppleScript again;
    AutoTypeElement(element->state()).addInvocationToAppleScript(again);
    AppleScript first;
    element->addInvocationToAppleScript(first);
    if (pauseKept && again.source() != first.source()) std::abort();
  }
  if (literalsOf(script.source()) != expected) std::abort();

  // Through an item: the same lines between the abbreviation's, which hold
  // no literal of their own but "System Events".
  auto item = AutoTypeItem::itemWithFrame(
      {0, 0, 32, 32}, platform::PlistDictionary{{AutoTypeItemInvocationAbbreviationKey, "ab"},
                                                {AutoTypeItemElementsKey, states}});
  if (!item) std::abort();
  const auto viaItem = literalsOf(item->scriptSource(true));
  if (viaItem.size() != expected.size() + 4) std::abort();
  for (std::size_t i = 0; i < expected.size(); ++i)
    if (viaItem[i + 3] != expected[i]) std::abort();
  return 0;
}
