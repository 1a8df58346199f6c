#include "Item/Custom/AutoTypeElement.h"

#include "ApplicationManager/ApplicationManager.h"
#include "Quorvant/Quorvant.h"
#include "common/AppleScript/AppleScript.h"
#include "common/DictionaryAdditions.h"
#include "platform/DateFormatter.h"
#include "platform/Workspace.h"

namespace {

constexpr std::uint64_t kShiftBit = 0x20000;
constexpr std::uint64_t kControlBit = 0x40000;
constexpr std::uint64_t kOptionBit = 0x80000;
constexpr std::uint64_t kCommandBit = 0x100000;

const char* const kTypeNames[AutoTypeElementTypeLast] = {
    "None",
    "Type Text",
    "Pause",
    "Select Menu Item",
    "Type Return",
    "Type Delete",
    "Type Tab",
    "Type Space",
    "Type Escape",
    "Type Right Arrow",
    "Type Left Arrow",
    "Type Up Arrow",
    "Type Down Arrow",
    "Type Date",
    "Type Time",
    "Select Item(s)",
    "Select Children Item(s)",
};

// The keys of the key types 4 to 12.
const char* keyExpression(std::int32_t type) {
  switch (type) {
    case AutoTypeElementTypeReturn:
      return "(ASCII character 13)";
    case AutoTypeElementTypeDelete:
      return "(ASCII character 8)";
    case AutoTypeElementTypeTab:
      return "(ASCII character 9)";
    case AutoTypeElementTypeSpace:
      return "(ASCII character 32)";
    case AutoTypeElementTypeEscape:
      return "(ASCII character 27)";
    case AutoTypeElementTypeRightArrow:
      return "(ASCII character 29)";
    case AutoTypeElementTypeLeftArrow:
      return "(ASCII character 28)";
    case AutoTypeElementTypeUpArrow:
      return "(ASCII character 30)";
    case AutoTypeElementTypeDownArrow:
      return "(ASCII character 31)";
    default:
      return nullptr;
  }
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

// A value of the wrong kind counts as missing.
std::optional<std::int64_t> optionalIntegerFor(const platform::PlistDictionary& state,
                                       const std::string& key) {
  const platform::PlistValue* value = platform::find(state, key);
  if (!value || !value->isNumber()) return std::nullopt;
  return value->asInteger();
}

}  // namespace

std::vector<std::int32_t> AutoTypeElement::elementTypes() {
  std::vector<std::int32_t> types;
  for (std::int32_t type = AutoTypeElementTypeFirst; type < AutoTypeElementTypeLast; ++type)
    types.push_back(type);
  return types;
}

std::string AutoTypeElement::nameForType(std::int32_t type) {
  if (type < AutoTypeElementTypeFirst || type >= AutoTypeElementTypeLast) return "Unknown";
  return kTypeNames[type];
}

std::shared_ptr<AutoTypeElement> AutoTypeElement::element() {
  return std::make_shared<AutoTypeElement>(AutoTypeElementTypeNone);
}

std::shared_ptr<AutoTypeElement> AutoTypeElement::elementWithType(std::int32_t type) {
  return std::make_shared<AutoTypeElement>(type);
}

std::shared_ptr<AutoTypeElement> AutoTypeElement::elementWithState(
    const platform::PlistDictionary& state) {
  return std::make_shared<AutoTypeElement>(state);
}

AutoTypeElement::AutoTypeElement(std::int32_t type) : type_(type) {}

AutoTypeElement::AutoTypeElement(const platform::PlistDictionary& savedState)
    : pauseDuration_(0.0) {
  // Written as an unsigned 32-bit number; read back as the signed type.
  if (auto type = optionalIntegerFor(savedState, AutoTypeElementTypeKey))
    type_ = static_cast<std::int32_t>(static_cast<std::uint32_t>(*type));
  if (const auto* text = platform::findString(savedState, AutoTypeTextKey)) text_ = *text;
  if (auto modifiers = optionalIntegerFor(savedState, AutoTypeModifiersKey))
    modifiers_ = static_cast<std::uint32_t>(*modifiers);
  // Used as read: a damaged duration fails the script that sleeps for it.
  if (const platform::PlistValue* value = platform::find(savedState, AutoTypeDurationKey);
      value && value->isNumber())
    pauseDuration_ = value->asReal().value_or(0.0);
  if (const auto* path = platform::findString(savedState, AutoTypeMenuItemPathKey)) menuItemPath_ = *path;
  if (const auto* name = platform::findString(savedState, AutoTypeQuorvantItemNameKey))
    quorvantItemName_ = *name;
}

platform::PlistDictionary AutoTypeElement::state() const {
  platform::PlistDictionary state;
  state[AutoTypeElementTypeKey] =
      platform::PlistValue(static_cast<long long>(static_cast<std::uint32_t>(type_)));
  if (!isMissingOrEmpty(text_)) state[AutoTypeTextKey] = *text_;
  if (modifiers_ != 0)
    state[AutoTypeModifiersKey] = platform::PlistValue(static_cast<long long>(modifiers_));
  if (pauseDuration_ > 0) state[AutoTypeDurationKey] = pauseDuration_;
  if (!isMissingOrEmpty(menuItemPath_)) state[AutoTypeMenuItemPathKey] = *menuItemPath_;
  if (!isMissingOrEmpty(quorvantItemName_)) state[AutoTypeQuorvantItemNameKey] = *quorvantItemName_;
  return state;
}

bool AutoTypeElement::isEasilyRecreateable() const {
  switch (type_) {
    case AutoTypeElementTypeText:
      return isMissingOrEmpty(text_);
    case AutoTypeElementTypePause:
      return pauseDuration_ == 0;
    case AutoTypeElementTypeMenuSelect:
      return isMissingOrEmpty(menuItemPath_);
    case AutoTypeElementTypeSelectItems:
    case AutoTypeElementTypeSelectChildrenItems:
      return isMissingOrEmpty(quorvantItemName_);
    default:
      return true;
  }
}

void AutoTypeElement::addInvocationToAppleScript(AppleScript& script) const {
  switch (type_) {
    case AutoTypeElementTypeNone:
      return;
    case AutoTypeElementTypeText:
      return addTextInvocationToAppleScript(script);
    case AutoTypeElementTypePause:
      return addPauseInvocationToAppleScript(script);
    case AutoTypeElementTypeMenuSelect:
      return addMenuSelectInvocationToAppleScript(script);
    case AutoTypeElementTypeSelectItems:
      return addSelectQuorvantItemsInvocationToAppleScript(script);
    case AutoTypeElementTypeSelectChildrenItems:
      return addSelectChildrenOfQuorvantItemInvocationToAppleScript(script);
    default:
      return addDefaultInvocationToAppleScript(script);
  }
}

void AutoTypeElement::addTextInvocationToAppleScript(AppleScript& script) const {
  const std::string clause = usingString();
  script.addLine("tell application \"System Events\"");
  if (text_) {
    const std::vector<std::string> lines = split(*text_, '\n');
    for (std::size_t i = 0; i < lines.size(); ++i) {
      std::string line = lines[i];
      for (char& c : line)
        if (c == '"') c = '\'';
      // Quotes are apostrophes by now; backslashes still need escaping to
      // type as written.
      script.addLine("keystroke %@ %@", quoteString(AppleScript::escapedString(line)), clause);
      if (i + 1 < lines.size()) script.addLine("keystroke (ASCII character 13) %@", clause);
    }
  }
  script.addLine("end tell");
}

void AutoTypeElement::addPauseInvocationToAppleScript(AppleScript& script) const {
  script.addLine("do shell script \"sleep %f\"", pauseDuration_);
}

void AutoTypeElement::addMenuSelectInvocationToAppleScript(AppleScript& script) const {
  // Without a path the call gets an empty list, which fails when it runs.
  std::vector<std::string> titles;
  if (!isMissingOrEmpty(menuItemPath_)) titles = split(*menuItemPath_, ':');
  std::optional<std::string> applicationName;
  if (!titles.empty() && !titles.front().empty())
    applicationName = titles.front();
  else if (!titles.empty())
    titles.front() = nameOfFrontmostApplication().value_or(std::string());

  std::string list;
  for (const auto& title : titles) {
    if (!list.empty()) list += ", ";
    list += quoteString(AppleScript::escapedString(title));
  }

  if (applicationName)
    script.addLine("tell application \"%@\" to activate",
                   AppleScript::escapedString(*applicationName));
  if (script.source().find("on menu_click(mList)") == std::string::npos) {
    script.addLine("on menu_click(mList)");
    script.addLine("local appName, topMenu, r");
    script.addLine("set {appName, topMenu} to (items 1 through 2 of mList)");
    script.addLine("set r to (items 3 through (mList's length) of mList)");
    script.addLine(
        "tell application \"System Events\" to my menu_click_recurse(r, ((process appName)'s "
        "\u00AC");
    script.addLine("(menu bar 1)'s (menu bar item topMenu)'s (menu topMenu)))");
    script.addLine("end menu_click");
    script.addLine("on menu_click_recurse(mList, parentObject)");
    script.addLine("local f, r");
    script.addLine("set f to item 1 of mList");
    script.addLine(
        "if mList's length > 1 then set r to (items 2 through (mList's length) of mList)");
    script.addLine("tell application \"System Events\"");
    script.addLine("if mList's length is 1 then");
    script.addLine("click parentObject's menu item f");
    script.addLine("else");
    script.addLine("my menu_click_recurse(r, (parentObject's (menu item f)'s (menu f)))");
    script.addLine("end if");
    script.addLine("end tell");
    script.addLine("end menu_click_recurse");
  }
  script.addLine("menu_click({%@})", list);
}

void AutoTypeElement::addSelectQuorvantItemsInvocationToAppleScript(AppleScript& script) const {
  script.addLine("tell application \"Quorvant\"");
  script.addLine("   invokeItemsNamed \"%@\"",
                 AppleScript::escapedString(quorvantItemName_.value_or(std::string())));
  script.addLine("end tell");
}

void AutoTypeElement::addSelectChildrenOfQuorvantItemInvocationToAppleScript(
    AppleScript& script) const {
  script.addLine("tell application \"Quorvant\"");
  script.addLine("   invokeContainedItemsOfItemsNamed \"%@\"",
                 AppleScript::escapedString(quorvantItemName_.value_or(std::string())));
  script.addLine("end tell");
}

void AutoTypeElement::addDefaultInvocationToAppleScript(AppleScript& script) const {
  std::string key;
  if (const char* expression = keyExpression(type_))
    key = expression;
  else if (type_ == AutoTypeElementTypeDate)
    key = quoteString(platform::mediumDateStringEnUS(platform::Date::now()));
  else if (type_ == AutoTypeElementTypeTime)
    key = quoteString(platform::mediumTimeStringEnUS(platform::Date::now()));
  else
    return;  // only a damaged state holds another type
  script.addLine("tell application \"System Events\"");
  script.addLine("keystroke %@ %@", key, usingString());
  script.addLine("end tell");
}

std::optional<std::string> AutoTypeElement::nameOfFrontmostApplication() {
  if (!quorvant) return std::nullopt;
  auto manager = quorvant->applicationManager();
  if (!manager) return std::nullopt;
  for (const auto& application : manager->runningApplications())
    if (application && application->isActive()) return application->localizedName();
  return std::nullopt;
}

std::string AutoTypeElement::usingString() const {
  if (modifiers_ == 0) return {};
  std::string words;
  auto add = [&](std::uint64_t bit, const char* word) {
    if (!(modifiers_ & bit)) return;
    if (!words.empty()) words += ", ";
    words += word;
  };
  add(kShiftBit, "shift down");
  add(kControlBit, "control down");
  add(kOptionBit, "option down");
  add(kCommandBit, "command down");
  return "using {" + words + "}";
}

std::string AutoTypeElement::quoteString(const std::string& text) {
  return "\"" + text + "\"";
}
