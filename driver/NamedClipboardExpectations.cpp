// The `expect` form about named clipboards and cubbyholes:
//   expect clipboard "NAME" holds "TEXT"|image W H ...
// the named clipboard (else the cubbyhole) of that configured name holds
// exactly these payloads,
// newest first (text by its plain text, images by their size in pixels);
// `holds` with nothing after it: the clipboard is empty.
#include <cmath>
#include <functional>

#include "HostView/HostView.h"
#include "Item/Clipboard/ClipboardItem.h"
#include "Item/Clipboard/CubbyholeItem.h"
#include "Providers/CustomProvider.h"
#include "Quorvant/Quorvant.h"
#include "common/Clipboard/Cubby.h"
#include "driver/CommandTable.h"
#include "driver/Driver.h"
#include "platform/sim/SimEvents.h"

namespace driver {

namespace {

using platform::sim::SimEvents;

// Which words of the line were written in quotes, as splitScriptLine reads it.
std::vector<bool> quotedWords(const std::string& line) {
  // Scans the line the way the words were split and yields one flag per word, so when the count
  // matches c.words, flag i tells whether word i was written in quotes.
  std::vector<bool> quoted;
  std::size_t i = 0;
  while (i < line.size()) {
    const char c = line[i];
    if (c == ' ' || c == '\t' || c == '\r') {
      ++i;
      continue;
    }
    // A '#' that isEntryNumberAt does not accept ends the scan, so nothing after it adds a flag.
    if (c == '#' && !isEntryNumberAt(line, i)) break;
    if (c == '"') {
      ++i;
      while (i < line.size()) {
        const char d = line[i++];
        // A backslash skips the next character, so an escaped quote does not close the word. A
        // quote left open runs to the end of the line and still counts as one quoted word.
        if (d == '\\' && i < line.size())
          ++i;
        else if (d == '"')
          break;
      }
      quoted.push_back(true);
    } else {
      while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') ++i;
      quoted.push_back(false);
    }
  }
  return quoted;
}

// True for a word that parseScriptNumber reads as a number with no fraction and not below zero:
// "3" passes, while "2.5" and "-1" fail.
bool isWholeNumber(const std::string& word) {
  auto n = parseScriptNumber(word);
  return n && *n >= 0 && *n == std::floor(*n);
}

// The wanted payloads as the found ones are described: "TEXT" or image WxH.
std::string checkClipboard(const ScriptCommand& c, std::vector<std::string>* wanted = nullptr) {
  const auto& w = c.words;
  const auto quoted = quotedWords(c.text);
  const std::string usage = "usage: expect clipboard \"NAME\" holds \"TEXT\"|image W H ...";
  // If the flag count differs from the word count, no word's quoting is known, so the line is
  // refused. The name must be quoted and holds must not be. `expect clipboard "A" holds` passes
  // with no payloads, which means an empty clipboard.
  if (w.size() < 4 || quoted.size() != w.size() || !quoted[2] || w[3] != "holds" || quoted[3])
    return usage;
  // A quoted word uses one word and image W H uses three. For the words "x" image 10 20, wanted
  // becomes ["x" quoted, "image 10x20"].
  for (std::size_t i = 4; i < w.size();) {
    if (quoted[i]) {
      if (wanted) wanted->push_back(SimEvents::quote(w[i]));
      ++i;
    } else if (w[i] == "image" && i + 2 < w.size() && isWholeNumber(w[i + 1]) &&
               isWholeNumber(w[i + 2])) {
      // Built in the same form as describe's image text, so runClipboard can compare the two lists
      // as plain strings.
      if (wanted) wanted->push_back("image " + w[i + 1] + "x" + w[i + 2]);
      i += 3;
    } else {
      return usage + " (\"" + w[i] + "\" is neither quoted text nor image W H)";
    }
  }
  // An empty message means the line is valid.
  return {};
}

std::string describe(const Cubby& cubby) {
  if (cubby.isText()) {
    // The largest size_t is the maximum length, so the text is never cut. Text that cannot be read
    // is described as an empty quoted string.
    auto text = cubby.textContentsWithMaximumLength(static_cast<std::size_t>(-1));
    return SimEvents::quote(text ? text->string() : std::string());
  }
  if (cubby.isImage()) {
    if (auto image = cubby.imageContents())
      return "image " + std::to_string(image->pixelsWide()) + "x" +
             std::to_string(image->pixelsHigh());
    return "an unreadable image";
  }
  // Any other payload is named by its type, so a mismatch shows what was there.
  return "a payload of type " + SimEvents::quote(cubby.type().value_or(""));
}

std::string listed(const std::vector<std::string>& descriptions) {
  std::string list;
  for (const auto& d : descriptions) list += (list.empty() ? "" : " ") + d;
  // An empty list reads "nothing". ["a", "b"] gives "a b".
  return list.empty() ? std::string("nothing") : list;
}

// The rows are made from the saved panel state a moment after the start;
// until then the named clipboards and cubbyholes are only there. Each
// found one is handed to `use` with its configured name and store key.
void forEachSavedItem(
    const std::function<void(const std::string& name, const std::string& key)>& use) {
  // A missing file, or a file without a rows array, returns without calling use. The walk goes
  // from each row's provider state to its item details array, then to each entry's state. Entries
  // of other classes are passed over.
  auto read = platform::readPlistFile(HostView::savedStatePath());
  const platform::PlistDictionary* root = read ? read->dictionary() : nullptr;
  const platform::PlistValue* rows = root ? platform::find(*root, kTabRowProviderStatesKey) : nullptr;
  if (!rows || !rows->array()) return;
  auto text = [](const platform::PlistDictionary& in, const std::string& key) {
    const platform::PlistValue* value = platform::find(in, key);
    return value && value->string() ? *value->string() : std::string();
  };
  for (const auto& row : *rows->array()) {
    const platform::PlistValue* provider =
        row.dictionary() ? platform::find(*row.dictionary(), kTabRowProviderStateKey) : nullptr;
    const platform::PlistValue* details =
        provider && provider->dictionary() ? platform::find(*provider->dictionary(), kItemDetailsKey)
                                           : nullptr;
    if (!details || !details->array()) continue;
    for (const auto& entry : *details->array()) {
      if (!entry.dictionary()) continue;
      const platform::PlistValue* state = platform::find(*entry.dictionary(), kItemStateKey);
      if (!state || !state->dictionary()) continue;
      const std::string className = text(*entry.dictionary(), kItemClassNameKey);
      const std::string uniqueID = text(*state->dictionary(), ItemUniqueIDKey);
      // Without a unique ID no store key can be built, so the entry is skipped.
      if (uniqueID.empty()) continue;
      if (className == "ClipboardItem")
        use(text(*state->dictionary(), kClipboardItemNameKey), uniqueID + ".clipboard");
      else if (className == "CubbyholeItem")
        use(text(*state->dictionary(), kCubbyholeItemNameKey), "cubbyhole." + uniqueID);
    }
  }
}

ExpectOutcome runClipboard(Driver&, const ScriptCommand& c) {
  ExpectOutcome o;
  std::vector<std::string> wanted;
  // The check's message is dropped. This runs only on a command whose check passed, so words[2]
  // exists.
  checkClipboard(c, &wanted);
  const std::string& name = c.words[2];
  o.expected = "clipboard " + SimEvents::quote(name) + " holds " + listed(wanted);
  // What an item holds now: its list when loaded, else what it stored.
  auto held = [](const std::optional<ClipboardItem::Contents>& loaded, const std::string& key) {
    ClipboardItem::Contents contents;
    // Loaded contents are used as they are. Otherwise each saved element is put at the front, so
    // saved [A, B] becomes [B, A].
    if (loaded) {
      contents = *loaded;
    } else if (auto stored = quorvant->loadDictionaryForKey(key)) {
      if (const auto* array = platform::find(*stored, kClipboardItemContentArrayKey);
          array && array->array())
        for (const auto& element : *array->array())
          if (const auto* state = element.dictionary())
            contents.insert(contents.begin(), Cubby::initWithSavedState(*state));
    }
    return contents;
  };
  // contents stays empty until an item matches, and named clipboards are searched before
  // cubbyholes. names collects every name seen, for the failure message.
  std::optional<ClipboardItem::Contents> contents;
  std::string names;
  if (quorvant) {
    for (const auto& item : quorvant->registeredItemsOfType(kItemTypeClipboard))
      if (auto clipboard = std::dynamic_pointer_cast<ClipboardItem>(item)) {
        const std::string itemName = clipboard->configuration()->name().value_or("");
        // Only the first match is read. A later item with the same name is listed in names but
        // never read.
        if (itemName == name && !contents)
          contents = held(clipboard->contents(), clipboard->dictionaryKey());
        names += (names.empty() ? "" : ", ") + SimEvents::quote(itemName);
      }
    for (const auto& item : quorvant->registeredItemsOfType(kItemTypeCubbyhole))
      if (auto cubbyhole = std::dynamic_pointer_cast<CubbyholeItem>(item)) {
        const std::string itemName = cubbyhole->cubbyholeName().value_or("");
        if (itemName == name && !contents)
          contents = held(cubbyhole->contents(), cubbyhole->dictionaryKey());
        names += (names.empty() ? "" : ", ") + SimEvents::quote(itemName);
      }
  }
  const auto host = quorvant ? quorvant->hostView() : nullptr;
  // The saved state is read only when no registered item matched and the host has no initial rows
  // yet (or there is no host). Once rows exist, the registered items alone decide.
  if (quorvant && !contents && !(host && host->initialTabRowsExist()))
    forEachSavedItem([&](const std::string& itemName, const std::string& key) {
      if (itemName == name && !contents) contents = held(std::nullopt, key);
      names += (names.empty() ? "" : ", ") + SimEvents::quote(itemName);
    });
  if (!contents) {
    o.found = "no named clipboard or cubbyhole " + SimEvents::quote(name) +
              " (named clipboards and cubbyholes: " + (names.empty() ? "none" : names) + ")";
    return o;
  }
  std::vector<std::string> found;
  // Null entries are skipped and add no description.
  for (const auto& cubby : *contents)
    if (cubby) found.push_back(describe(*cubby));
  o.found = "clipboard " + SimEvents::quote(name) + " holds " + listed(found);
  // This holds only when both lists match element by element in the same order, so payload order
  // counts.
  o.held = found == wanted;
  return o;
}

}  // namespace

// The entry's check calls checkClipboard without a list, so it only validates the line.
// runClipboard then parses it again to build the wanted list.
void addNamedClipboardExpectations(CommandTable& table) {
  table.add(ExpectEntry{"clipboard", "\"NAME\" holds \"TEXT\"|image W H ...",
                        "the named clipboard (else the cubbyhole) of that name holds exactly "
                        "these payloads, newest first (nothing after holds: it is empty)",
                        [](const ScriptCommand& c) { return checkClipboard(c); }, runClipboard});
}

}  // namespace driver
