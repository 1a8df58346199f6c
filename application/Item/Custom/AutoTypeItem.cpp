#include "Item/Custom/AutoTypeItem.h"

#include <cstring>

#include "ApplicationManager/ApplicationManager.h"
#include "Quorvant/Quorvant.h"
#include "DragAndDrop/DragAndDrop.h"
#include "TabRow/TabRow.h"
#include "common/AppleScript/AppleScript.h"
#include "common/DictionaryAdditions.h"
#include "common/Settings.h"
#include "maker-common/Threads.h"
#include "platform/Bundle.h"
#include "platform/Format.h"

namespace {

constexpr std::uint16_t kKeyCodeEscape = 53;
constexpr std::uint16_t kKeyCodeDelete = 51;
constexpr std::uint16_t kKeyCodeLeftArrow = 123;
constexpr std::uint16_t kKeyCodeDownArrow = 125;
constexpr std::uint16_t kKeyCodeUpArrow = 126;
constexpr std::uint64_t kCommandOrControl = 0x100000 | 0x40000;

const std::string kLeftArrowLine =
    "tell application \"System Events\" to keystroke (ASCII character 28)";
const std::string kDeleteLine =
    "tell application \"System Events\" to keystroke (ASCII character 8)";
const std::string kRightArrowLine =
    "tell application \"System Events\" to keystroke (ASCII character 29)";
const std::string kErrorTitle = "Auto Type Error";

// US ANSI key codes 0...92 to the unshifted ASCII character of the key.
constexpr std::array<char, 93> kKeyCharacters = [] {
  std::array<char, 93> table{};
  const char* const letters = "asdfhgzxcv";  // 0...9
  for (int i = 0; i < 10; ++i) table[i] = letters[i];
  table[11] = 'b';
  table[12] = 'q';
  table[13] = 'w';
  table[14] = 'e';
  table[15] = 'r';
  table[16] = 'y';
  table[17] = 't';
  table[18] = '1';
  table[19] = '2';
  table[20] = '3';
  table[21] = '4';
  table[22] = '6';
  table[23] = '5';
  table[24] = '=';
  table[25] = '9';
  table[26] = '7';
  table[27] = '-';
  table[28] = '8';
  table[29] = '0';
  table[30] = ']';
  table[31] = 'o';
  table[32] = 'u';
  table[33] = '[';
  table[34] = 'i';
  table[35] = 'p';
  table[37] = 'l';
  table[38] = 'j';
  table[39] = '\'';
  table[40] = 'k';
  table[41] = ';';
  table[42] = '\\';
  table[43] = ',';
  table[44] = '/';
  table[45] = 'n';
  table[46] = 'm';
  table[47] = '.';
  table[50] = '`';
  table[65] = '.';
  table[67] = '*';
  table[69] = '+';
  table[75] = '/';
  table[78] = '-';
  table[81] = '=';
  const char* const keypadDigits = "01234567";  // 82...89
  for (int i = 0; i < 8; ++i) table[82 + i] = keypadDigits[i];
  table[91] = '8';
  table[92] = '9';
  return table;
}();

AutoTypeItem::DialogRunner& dialogRunner() {
  static AutoTypeItem::DialogRunner runner;
  return runner;
}

// Characters as the desktop counts them: UTF-16 units.
std::size_t characterCount(const std::string& text) {
  std::size_t count = 0;
  for (unsigned char c : text) {
    if ((c & 0xC0) != 0x80) ++count;
    if (c >= 0xF0) ++count;
  }
  return count;
}

std::shared_ptr<platform::Image> autoTypeImage() {
  return platform::Bundle::main().imageNamed(kAutoTypeItemName);
}

}  // namespace

void AutoTypeItem::setDialogRunner(DialogRunner runner) {
  dialogRunner() = std::move(runner);
}

std::shared_ptr<AutoTypeItem> AutoTypeItem::itemWithFrame(platform::Rect frame) {
  return make<AutoTypeItem>([&](AutoTypeItem& item) { return item.initNew(frame); });
}

std::shared_ptr<AutoTypeItem> AutoTypeItem::itemWithFrame(
    platform::Rect frame, const platform::PlistDictionary& savedState) {
  return make<AutoTypeItem>(
      [&](AutoTypeItem& item) { return item.initFromState(frame, savedState); });
}

const ItemClass& AutoTypeItem::itemClass() {
  static const ItemClass record = [] {
    auto record = itemClassRecord<AutoTypeItem>("AutoTypeItem", kAutoTypeItemName);
    record.initWithFrame = [](platform::Rect frame) {
      return std::shared_ptr<Item>(AutoTypeItem::itemWithFrame(frame));
    };
    record.pasteboardType = DragTypeAutoTypeItem;
    record.dragContentsKey = DragContentsAutoTypeItemKey;
    return record;
  }();
  return record;
}

bool AutoTypeItem::initNew(platform::Rect frame) {
  return initWithFrame(frame, autoTypeImage(), kAutoTypeItemName);
}

bool AutoTypeItem::initFromState(platform::Rect frame,
                                 const platform::PlistDictionary& savedState) {
  if (!Item::initWithFrame(frame, savedState)) return false;
  updateIcon();
  invocationAbbreviation_ = stringForKey(savedState, AutoTypeItemInvocationAbbreviationKey);
  invocationAbbreviationEnabled_ =
      boolForKey(savedState, AutoTypeItemInvocationAbbreviationActiveKey);
  applicationBundleIdentifier_ = stringForKey(savedState, AutoTypeItemApplicationBundleIdentifierKey);
  inSpecificApplication_ = boolForKey(savedState, AutoTypeItemInApplicationKey);
  maintainKeyEventMonitor();
  if (const auto* value = platform::find(savedState, AutoTypeItemElementsKey);
      value && value->array())
    for (const auto& entry : *value->array())
      if (const auto* element = entry.dictionary())
        elements_.push_back(AutoTypeElement::elementWithState(*element));
  return true;
}

std::shared_ptr<AutoTypeItem> AutoTypeItem::self() {
  return std::static_pointer_cast<AutoTypeItem>(shared_from_this());
}

std::shared_ptr<platform::Image> AutoTypeItem::getBaseIconImage() {
  return autoTypeImage();
}

void AutoTypeItem::updateIcon() {
  setImage(autoTypeImage());
}

bool AutoTypeItem::mayUseInherentLabel() const {
  return quorvant && quorvant->settings() && quorvant->settings()->overlayAutoTypeNames();
}

platform::PlistDictionary AutoTypeItem::state() const {
  auto state = Item::state();
  if (!isMissingOrEmpty(invocationAbbreviation_))
    state[AutoTypeItemInvocationAbbreviationKey] = *invocationAbbreviation_;
  setBool(state, invocationAbbreviationEnabled_, AutoTypeItemInvocationAbbreviationActiveKey);
  if (!isMissingOrEmpty(applicationBundleIdentifier_))
    state[AutoTypeItemApplicationBundleIdentifierKey] = *applicationBundleIdentifier_;
  setBool(state, inSpecificApplication_, AutoTypeItemInApplicationKey);
  platform::PlistArray elements;
  for (const auto& element : elements_)
    if (element) elements.emplace_back(element->state());
  state[AutoTypeItemElementsKey] = std::move(elements);
  return state;
}

std::vector<std::string> AutoTypeItem::writableTypesForPasteboard() const {
  return {DragTypeAutoTypeItem};
}

// ------------------------------------------------------------------- runs

void AutoTypeItem::invokeByAbbreviation(bool byAbbreviation) {
  // The block keeps the item until it has run, or has been dropped.
  auto item = self();
  auto block = [item, byAbbreviation] { item->run(byAbbreviation); };
  auto manager = quorvant ? quorvant->applicationManager() : nullptr;
  if (inSpecificApplication_ && !isMissingOrEmpty(applicationBundleIdentifier_) && manager) {
    manager->executeBlockOnMainThread(block, *applicationBundleIdentifier_, kApplicationWaitLimit,
                                      kApplicationWaitFlags);
    return;
  }
  executeBlockOnMainThread(block, byAbbreviation ? kAbbreviationRunDelay : kRunDelay);
}

void AutoTypeItem::addLinesToAppleScript(AppleScript& script, bool byAbbreviation) const {
  if (byAbbreviation) {
    // The word-ending key has reached the application: step back over it,
    // remove the abbreviation, and step forward again at the end.
    script.addLine(kLeftArrowLine);
    const std::size_t count = characterCount(invocationAbbreviation_.value_or(std::string()));
    for (std::size_t i = 0; i < count; ++i) script.addLine(kDeleteLine);
  }
  for (const auto& element : elements_)
    if (element) element->addInvocationToAppleScript(script);
  if (byAbbreviation) script.addLine(kRightArrowLine);
}

std::string AutoTypeItem::scriptSource(bool byAbbreviation) const {
  AppleScript script;
  addLinesToAppleScript(script, byAbbreviation);
  return script.source();
}

void AutoTypeItem::run(bool byAbbreviation) {
  AppleScript script;
  addLinesToAppleScript(script, byAbbreviation);
  const platform::PlistDictionary result = script.execute();
  const platform::PlistValue* brief =
      platform::find(result, platform::NSAppleScriptErrorBriefMessage);
  if (!brief) return;
  // Only the brief message: the script holds the item's texts.
  const std::string message = brief->string() ? *brief->string() : std::string();
  if (quorvant) quorvant->displayMessage(message, kErrorTitle);
}

// ------------------------------------------------------------ configuring

std::vector<std::shared_ptr<platform::MenuItem>> AutoTypeItem::configureMenuItems() {
  std::vector<std::shared_ptr<platform::MenuItem>> entries;
  std::weak_ptr<AutoTypeItem> weak = self();
  auto configureEntry = platform::MenuItem::make(
      platform::format("Configure %@...", name().value_or(std::string())), [weak](const auto&) {
        if (auto item = weak.lock()) item->configure();
      });
  configureEntry->setTarget(std::weak_ptr<platform::MenuItemTarget>(weak.lock()));
  configureEntry->setKeyEquivalent("");
  configureEntry->setEnabled(true);
  entries.push_back(configureEntry);
  entries.push_back(platform::MenuItem::separatorItem());
  auto base = CustomItem::configureMenuItems();
  entries.insert(entries.end(), base.begin(), base.end());
  return entries;
}

void AutoTypeItem::configure() {
  dismissPopUpView();
  const DialogRunner runner = dialogRunner();
  if (!runner) return;
  auto item = self();
  if (!runner(item)) return;
  maintainKeyEventMonitor();
  updateIcon();
  if (auto row = tabRow()) row->itemsHaveChangedWithMaintainSelection(false, false);
}

// --------------------------------------------------------- the abbreviation

void AutoTypeItem::maintainKeyEventMonitor() {
  abbreviationUnderConstructionIndex_ = 0;
  abbreviationUnderConstruction_[0] = 0;
  if (!quorvant) return;
  const bool listens = invocationAbbreviation_ && characterCount(*invocationAbbreviation_) >= 2 &&
                       invocationAbbreviationEnabled_;
  if (listens)
    quorvant->addKeyEventMonitor(self());
  else
    quorvant->removeKeyEventMonitor(self());
}

bool AutoTypeItem::monitorKeyEvent(const platform::Event&, platform::EventType type,
                                   std::uint16_t keyCode, std::uint64_t flags) {
  if (type != platform::kEventKeyDown || keyCode == kKeyCodeEscape ||
      (flags & kCommandOrControl) != 0 || !invocationAbbreviation_ ||
      invocationAbbreviation_->empty())
    return false;
  auto& recorded = abbreviationUnderConstruction_;
  auto& count = abbreviationUnderConstructionIndex_;
  if (keyCodeIndicatesWordCompletion(keyCode)) {
    recorded[static_cast<std::size_t>(count)] = 0;
    const std::string& abbreviation = *invocationAbbreviation_;
    const bool matches =
        abbreviation.size() == static_cast<std::size_t>(count) &&
        std::memcmp(abbreviation.data(), recorded.data(), abbreviation.size()) == 0;
    count = 0;
    if (matches) invokeByAbbreviation(true);
  } else if (keyCode == kKeyCodeDelete || keyCode == kKeyCodeLeftArrow) {
    if (count > 0) --count;
  } else if (keyCode == kKeyCodeDownArrow || keyCode == kKeyCodeUpArrow) {
    count = 0;
  } else if (count < kMaximumRecordedCharacters) {
    recorded[static_cast<std::size_t>(count)] = characterForKeyCode(keyCode);
    ++count;
    recorded[static_cast<std::size_t>(count)] = 0;
  }
  return false;
}

bool AutoTypeItem::keyCodeIndicatesWordCompletion(std::uint16_t keyCode) {
  return keyCode == 36 || keyCode == 48 || keyCode == 49 || keyCode == 76;
}

char AutoTypeItem::characterForKeyCode(std::uint16_t keyCode) {
  return keyCode < kKeyCharacters.size() ? kKeyCharacters[keyCode] : 0;
}
