// Another program's copies and what the clipboard history made of them:
//   copy text "TEXT"...            one plain-text item per text
//   copy rtf|rtfd "TEXT"           one rich-text item (with its plain text)
//   copy image W H "#RRGGBB" [png|tiff|jpeg]   one picture (PNG and TIFF
//                                  when no format is named)
//   copy files "PATH"...           one file reference per path (relative to
//                                  the home folder unless absolute)
//   copy password "TEXT"           text marked concealed
//   copy transient "TEXT"          text marked transient
//   clear pasteboard               the pasteboard is emptied
// Each copy clears the general pasteboard first, as a program does.
//   expect pasteboard items "TEXT"|image W H ...|none   the items, in order
//   expect pasted ID "TEXT"|image W H|nothing   the next paste of that
//                                  application since the last such check
//   expect clips text|image COUNT  clip files of that kind in the history
//   expect row N item M clip "TEXT"|image W H   what a clip item holds
#include <cstdint>
#include <cstdio>
#include <limits>

#include "ClipboardManager/ClipboardManager.h"
#include "Item/Clipboard/ClipItem.h"
#include "Quorvant/Quorvant.h"
#include "TabRow/TabRow.h"
#include "common/Clipboard/Cubby.h"
#include "driver/CommandTable.h"
#include "driver/Driver.h"
#include "driver/RowExpectations.h"
#include "platform/FileURL.h"
#include "platform/FlatRtfd.h"
#include "platform/GraphicsContext.h"
#include "platform/Image.h"
#include "platform/Pasteboard.h"
#include "platform/PasteboardWriters.h"
#include "platform/Paths.h"
#include "platform/RtfWriter.h"
#include "platform/sim/SimEvents.h"
#include "platform/sim/SimPaste.h"

namespace driver {

namespace {

using platform::PlistData;
using platform::PlistValue;

// One item of another program's copy: its flavours in order.
class Flavours : public platform::PasteboardWriting {
 public:
  // The bytes are copied into a property-list data value. Flavours keep the order in which they
  // are added.
  void add(const std::string& type, std::string bytes) {
    flavours_.emplace_back(type, PlistData(bytes.begin(), bytes.end()));
  }
  // Types are reported in the order they were added, which is the order a reader sees them.
  std::vector<std::string> writableTypesForPasteboard() const override {
    std::vector<std::string> types;
    for (const auto& flavour : flavours_) types.push_back(flavour.first);
    return types;
  }
  std::optional<PlistValue> pasteboardPropertyListForType(const std::string& type) const override {
    // The first flavour of a matching type answers; each type is added at most once here.
    for (const auto& flavour : flavours_)
      if (flavour.first == type) return PlistValue(flavour.second);
    return std::nullopt;
  }

 private:
  std::vector<std::pair<std::string, PlistData>> flavours_;
};

// Trace for "#FF8000": the six digits build 0xFF8000, so red is 255/255 = 1, green is 128/255,
// about 0.502, and blue is 0, all opaque. Any non-hex digit, a missing '#' or a length other than
// 7 gives nullopt.
std::optional<platform::Color> colorOfHex(const std::string& text) {
  if (text.size() != 7 || text[0] != '#') return std::nullopt;
  unsigned value = 0;
  for (char c : text.substr(1)) {
    // Each digit is shifted in before it is ORed, so six digits fill exactly 24 bits.
    value <<= 4;
    if (c >= '0' && c <= '9') value |= static_cast<unsigned>(c - '0');
    else if (c >= 'a' && c <= 'f') value |= static_cast<unsigned>(c - 'a' + 10);
    else if (c >= 'A' && c <= 'F') value |= static_cast<unsigned>(c - 'A' + 10);
    else return std::nullopt;
  }
  return platform::Color{((value >> 16) & 0xFF) / 255.0, ((value >> 8) & 0xFF) / 255.0,
                         (value & 0xFF) / 255.0, 1};
}

std::optional<long> sideOf(const std::string& text) {
  auto number = parseScriptNumber(text);
  // The range is checked before the cast, so the cast cannot overflow. Comparing with the
  // truncated value refuses fractions such as "2.5".
  if (!number || *number < 1 || *number > 16384 || *number != static_cast<long>(*number))
    return std::nullopt;
  return static_cast<long>(*number);
}

std::string checkCopy(const ScriptCommand& c) {
  const auto& w = c.words;
  if (w.size() < 2) return usageOf(c);
  const std::string& kind = w[1];
  // Texts and files need at least one argument. The single-text kinds need exactly one.
  if (kind == "text" || kind == "files") return w.size() >= 3 ? std::string() : usageOf(c);
  if (kind == "rtf" || kind == "rtfd" || kind == "password" || kind == "transient")
    return w.size() == 3 ? std::string() : usageOf(c);
  if (kind == "image") {
    if (w.size() != 5 && w.size() != 6) return usageOf(c);
    // Width and height must both be whole numbers from 1 to 16384, because the run dereferences
    // them without checking again.
    if (!sideOf(w[2]) || !sideOf(w[3])) return "copy image: W and H are whole numbers from 1 to 16384";
    if (!colorOfHex(w[4])) return "copy image: the colour is \"#RRGGBB\"";
    if (w.size() == 6 && w[5] != "png" && w[5] != "tiff" && w[5] != "jpeg")
      return unknownWordUsage(c, 5);
    return std::string();
  }
  // Word 1 is the one reported as not understood.
  return unknownWordUsage(c, 1);
}

// The picture's bytes in a format gdk-pixbuf writes.
std::optional<std::string> encodedImage(const platform::Image& image, const std::string& format) {
  if (format == "png") {
    auto png = image.pngData();
    return png ? std::optional<std::string>(*png) : std::nullopt;
  }
  // TIFF and JPEG bytes come back already optional. PNG bytes are rewrapped because pngData
  // returns its own optional type.
  if (format == "tiff") return platform::tiffDataOfImage(image);
  return platform::jpegDataOfImage(image);
}

// The run trusts checkCopy: every word index used below exists, and sideOf and colorOfHex succeed.
bool runCopy(Driver&, const ScriptCommand& c) {
  const auto& w = c.words;
  const std::string& kind = w[1];
  std::vector<std::shared_ptr<platform::PasteboardWriting>> items;
  auto plain = [](const std::string& text) {
    auto item = std::make_shared<Flavours>();
    item->add(platform::kPasteboardTypeString, text);
    return item;
  };
  if (kind == "text") {
    for (std::size_t i = 2; i < w.size(); ++i) items.push_back(plain(w[i]));
  } else if (kind == "rtf" || kind == "rtfd") {
    platform::AttributedString text;
    text.appendPlain(w[2]);
    auto item = std::make_shared<Flavours>();
    // An "rtfd" item carries flat RTFD, then RTF, then the plain string, in that order. An "rtf"
    // item has only the last two.
    if (kind == "rtfd") item->add(kCubbyTypeFlatRTFD, platform::writeFlatRTFD(text));
    item->add(platform::kPasteboardTypeRTF, platform::writeRTF(text));
    item->add(platform::kPasteboardTypeString, w[2]);
    items.push_back(item);
  } else if (kind == "password" || kind == "transient") {
    auto item = plain(w[2]);
    // The marker flavour is empty and sits beside the plain text, so readers still see the text.
    item->add(kind == "password" ? platform::kPasteboardTypeConcealed
                                 : platform::kPasteboardTypeTransient,
              std::string());
    items.push_back(item);
  } else if (kind == "files") {
    for (std::size_t i = 2; i < w.size(); ++i) {
      // rfind('/', 0) == 0 tests for a leading slash, so "Documents/a.txt" becomes the home folder
      // plus "/Documents/a.txt".
      const std::string path = w[i].rfind('/', 0) == 0 ? w[i] : platform::homeDirectory() + "/" + w[i];
      auto item = std::make_shared<Flavours>();
      item->add(platform::kPasteboardTypeFileURL, platform::fileURLWithPath(path));
      items.push_back(item);
    }
  } else if (kind == "image") {
    const platform::Size size{static_cast<double>(*sideOf(w[2])),
                              static_cast<double>(*sideOf(w[3]))};
    const platform::Color color = *colorOfHex(w[4]);
    auto image = platform::Image::make(size);
    image->draw([&](platform::GraphicsContext& gc) {
      gc.setColor(color);
      gc.fillRect({{0, 0}, size});
    });
    auto item = std::make_shared<Flavours>();
    // Without a named format the item carries PNG and then TIFF.
    const std::vector<std::string> formats =
        w.size() == 6 ? std::vector<std::string>{w[5]} : std::vector<std::string>{"png", "tiff"};
    for (const auto& format : formats) {
      auto bytes = encodedImage(*image, format);
      // An encoding failure returns before the pasteboard is touched, so its earlier contents
      // stay.
      if (!bytes) return recordErrorEvent("copy image: cannot encode " + format);
      item->add(format == "png" ? "public.png" : format == "tiff" ? "public.tiff" : "public.jpeg",
                *bytes);
    }
    items.push_back(item);
  }
  auto board = platform::Pasteboard::general();
  // The board is cleared before writing, so a failed write still leaves it empty.
  board->clearContents();
  if (!board->writeObjects(items)) return recordErrorEvent("copy: the pasteboard was not written");
  return true;
}

// Expected descriptions from the words, "image W H" read as one.
std::optional<std::vector<std::string>> expectedItems(const std::vector<std::string>& w,
                                                      std::size_t from) {
  // Trace for the words "image 40 30": they become one entry, "image 40x30", and the index skips
  // both numbers.
  std::vector<std::string> expected;
  for (std::size_t i = from; i < w.size(); ++i) {
    if (w[i] == "image") {
      // "image" must be followed by two valid sides. Otherwise the whole list is refused, and the
      // check reports usage.
      if (i + 2 >= w.size() || !sideOf(w[i + 1]) || !sideOf(w[i + 2])) return std::nullopt;
      expected.push_back("image " + w[i + 1] + "x" + w[i + 2]);
      i += 2;
    } else if (w[i] == "nothing") {
      expected.push_back("nothing");
    } else {
      expected.push_back("\"" + w[i] + "\"");
    }
  }
  return expected;
}

std::string joined(const std::vector<std::string>& parts) {
  std::string out;
  for (const auto& part : parts) out += (out.empty() ? "" : " ") + part;
  return out;
}

// Gives null when no application object exists, and callers treat that as an empty history.
std::shared_ptr<ClipboardManager> manager() {
  return quorvant ? quorvant->clipboardManager() : nullptr;
}

}  // namespace

bool isPasteboardItemsForm(const ScriptCommand& c) {
  return c.words.size() >= 4 && c.words[2] == "items";
}

std::string checkPasteboardItems(const ScriptCommand& c) {
  // An unquoted "none" means an empty pasteboard, while the quoted word "none" expects one text
  // item with that text.
  if (c.words.size() == 4 && c.words[3] == "none" && !lastScriptWordIsQuoted(c.text)) return {};
  return expectedItems(c.words, 3) ? std::string() : usageOf(c);
}

ExpectOutcome expectPasteboardItems(Driver&, const ScriptCommand& c) {
  const bool none = c.words.size() == 4 && c.words[3] == "none" && !lastScriptWordIsQuoted(c.text);
  // The check has already accepted these words, so expectedItems gives a value here.
  const auto expected = none ? std::vector<std::string>{} : *expectedItems(c.words, 3);
  std::vector<std::string> found;
  for (const auto& item : platform::Pasteboard::general()->pasteboardItems())
    found.push_back(platform::sim::describePasteboardItem(*item));
  auto text = [](const std::vector<std::string>& items) {
    return "pasteboard items " + (items.empty() ? std::string("none") : joined(items));
  };
  // Expected and found are compared as ordered lists of descriptions, so the same items in another
  // order fail.
  return ExpectOutcome{found == expected, text(expected), text(found)};
}

bool isRowClipForm(const ScriptCommand& c) {
  const auto& w = c.words;
  // Seven words for a quoted text, and nine for "image W H".
  return (w.size() == 7 || w.size() == 9) && w[3] == "item" && w[5] == "clip" &&
         ordinal(w[2]) > 0 && ordinal(w[4]) > 0;
}

std::string checkRowClip(const ScriptCommand& c) {
  const auto& w = c.words;
  if (w.size() == 7) return std::string();
  // With nine words, the sixth must be "image" followed by two valid sides.
  return w[6] == "image" && sideOf(w[7]) && sideOf(w[8]) ? std::string() : usageOf(c);
}

ExpectOutcome expectRowClip(Driver&, const ScriptCommand& c) {
  const auto& w = c.words;
  ExpectOutcome o;
  const std::string prefix = "row " + w[2] + " item " + w[4] + " clip ";
  o.expected = prefix + (w.size() == 9 ? "image " + w[7] + "x" + w[8] : "\"" + w[6] + "\"");
  // Without an application object there are no rows, and any row number reports "only 0 rows".
  const auto rows = quorvant ? quorvant->tabRows() : std::vector<std::shared_ptr<TabRow>>{};
  const std::size_t n = ordinal(w[2]), m = ordinal(w[4]);
  if (n > rows.size()) {
    o.found = "only " + std::to_string(rows.size()) + " rows";
    return o;
  }
  const auto& items = rows[n - 1]->items();
  if (m > items.size()) {
    o.found = "row " + w[2] + " has " + std::to_string(items.size()) + " items";
    return o;
  }
  auto clip = std::dynamic_pointer_cast<ClipItem>(items[m - 1]);
  auto cubby = clip ? clip->cubbyOfContents() : nullptr;
  // Each outcome has its own message: not a clip, a clip whose contents cannot be read, an image,
  // or text.
  if (!clip) {
    o.found = "row " + w[2] + " item " + w[4] + " is not a clip";
  } else if (!cubby) {
    o.found = prefix + "unreadable";
  } else if (cubby->isImage()) {
    auto image = cubby->imageContents();
    o.found = prefix + (image ? "image " + std::to_string(image->pixelsWide()) + "x" +
                                    std::to_string(image->pixelsHigh())
                              : std::string("image unreadable"));
  } else {
    // The maximum length asks for the text without truncation, so the whole clip is compared.
    auto text = cubby->textContentsWithMaximumLength(std::numeric_limits<std::size_t>::max());
    o.found = prefix + (text ? "\"" + text->string() + "\"" : std::string("unreadable"));
  }
  o.held = o.found == o.expected;
  // Holds only when the found description matches the expected one word for word.
  return o;
}

void addClipboardCommands(CommandTable& table) {
  table.add(CommandEntry{
      "copy",
      "text \"TEXT\"...|rtf \"TEXT\"|rtfd \"TEXT\"|image W H \"#RRGGBB\" [png|tiff|jpeg]|files "
      "\"PATH\"...|password \"TEXT\"|transient \"TEXT\"",
      "another program copies (clearing the pasteboard first): texts, rich text, a picture, "
      "file references, a password or passing text",
      checkCopy, runCopy});
  table.add(CommandEntry{"clear", "pasteboard", "another program empties the general pasteboard",
                         [](const ScriptCommand& c) {
                           // Exactly the two words "clear pasteboard".
                           return c.words.size() == 2 && c.words[1] == "pasteboard"
                                      ? std::string()
                                      : usageOf(c);
                         },
                         [](Driver&, const ScriptCommand&) {
                           platform::Pasteboard::general()->clearContents();
                           return true;
                         }});
  table.add(ExpectEntry{
      "pasted", "ID \"TEXT\"|ID image W H|ID nothing",
      "that application's next paste since the last `expect pasted` took that text, picture "
      "or nothing",
      [](const ScriptCommand& c) {
        const auto& w = c.words;
        // Any four-word form is accepted; its last word is either the expected text or the keyword
        // "nothing".
        if (w.size() == 4) return std::string();
        if (w.size() == 6 && w[3] == "image" && sideOf(w[4]) && sideOf(w[5])) return std::string();
        return usageOf(c);
      },
      [](Driver& driver, const ScriptCommand& c) {
        const auto& w = c.words;
        ExpectOutcome o;
        // As with "none" above, only an unquoted "nothing" is the keyword.
        const bool nothing = w.size() == 4 && w[3] == "nothing" && !lastScriptWordIsQuoted(c.text);
        o.expected = "paste " + w[2] + " " +
                     (w.size() == 6  ? "image " + w[4] + "x" + w[5]
                      : nothing      ? std::string("nothing")
                                     : "\"" + w[3] + "\"");
        // The mark is a position in the event log that the driver keeps between checks. It is held
        // by reference so that advancing it lasts.
        std::size_t& mark = driver.mark("expect pasted");
        auto& events = platform::sim::SimEvents::shared();
        const auto since = events.since(mark);
        o.found = "no paste by " + w[2];
        for (std::size_t i = 0; i < since.size(); ++i) {
          // Only paste events whose text starts with the ID and a space count, so ID "ed" does not
          // match a paste by "editor".
          if (since[i].kind != "paste" || since[i].text.rfind(w[2] + " ", 0) != 0) continue;
          o.found = "paste " + since[i].text;
          // The mark moves just past the matched paste, which also passes over any earlier pastes
          // by other IDs in between. When nothing matches, the mark stays.
          mark += i + 1;
          break;
        }
        o.held = o.found == o.expected;
        return o;
      }});
  table.add(ExpectEntry{
      "clips", "text|image COUNT", "the clipboard history holds that many clips of that kind",
      [](const ScriptCommand& c) {
        const auto& w = c.words;
        if (w.size() != 4 || (w[2] != "text" && w[2] != "image")) return usageOf(c);
        auto count = parseScriptNumber(w[3]);
        // COUNT must be a whole number of zero or more.
        return count && *count >= 0 && *count == static_cast<long>(*count) ? std::string()
                                                                             : usageOf(c);
      },
      [](Driver&, const ScriptCommand& c) {
        const std::int32_t type = c.words[2] == "text" ? kClipTypeText : kClipTypeImage;
        auto history = manager();
        const std::size_t count =
            history ? history->pathsToClipFilesOfTypes(type, std::numeric_limits<std::size_t>::max())
                          .size()
                    : 0;
        const std::string expected = "clips " + c.words[2] + " " + c.words[3];
        const std::string found = "clips " + c.words[2] + " " + std::to_string(count);
        // The found and expected texts are compared, so "clips text 3" holds only when exactly
        // three text clips exist.
        return ExpectOutcome{found == expected, expected, found};
      }});
}

}  // namespace driver
