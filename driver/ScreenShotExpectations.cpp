// Screen shots: the item chooser the Ask Me method shows, and pictures in
// the home folder by their size.
#include <filesystem>

#include "Item/Item.h"
#include "ItemChooserWindowController/ItemChooserWindowController.h"
#include "Quorvant/Quorvant.h"
#include "driver/CommandTable.h"
#include "driver/Driver.h"
#include "platform/Image.h"
#include "platform/ImageReader.h"
#include "platform/Paths.h"
#include "platform/PdfPage.h"

namespace driver {

namespace {

// The chooser on screen now; none once it has ended.
std::shared_ptr<ItemChooserWindowController> shownChooser() {
  // A chooser counts as shown only while it exists and has not ended. Without the global quorvant
  // there is none.
  auto chooser = quorvant ? quorvant->itemChooser() : nullptr;
  return chooser && !chooser->hasEnded() ? chooser : nullptr;
}

std::string quotedList(const std::vector<std::string>& names) {
  std::string text;
  // Each name is wrapped in double quotes, with one space between names: {"a","b"} gives "a" "b".
  // An empty list gives empty text.
  for (const auto& name : names) text += (text.empty() ? "\"" : " \"") + name + "\"";
  return text;
}

std::string checkChooser(const ScriptCommand& c) {
  const auto& w = c.words;
  const std::string usage =
      "usage: expect chooser \"TITLE\" | items \"NAME\"... | selected \"NAME\"|none";
  // An empty answer means the words fit. Three words are the title form, so a lone `expect chooser
  // items` checks for a chooser titled items.
  if (w.size() == 3) return std::string();
  if (w.size() >= 4 && w[2] == "items") return std::string();
  if (w.size() == 4 && w[2] == "selected") return std::string();
  return usage;
}

ExpectOutcome expectChooser(Driver&, const ScriptCommand& c) {
  const auto& w = c.words;
  auto chooser = shownChooser();
  if (w.size() >= 4 && w[2] == "items") {
    // The wanted names are every word after items, and they must match the shown names in number
    // and order. An item without a name compares as empty text.
    std::vector<std::string> wanted(w.begin() + 3, w.end());
    std::vector<std::string> shown;
    if (chooser)
      for (const auto& item : chooser->items()) shown.push_back(item->name().value_or(""));
    return {chooser && shown == wanted, "chooser items " + quotedList(wanted),
            chooser ? "chooser items " + quotedList(shown) : std::string("no chooser")};
  }
  if (w.size() == 4 && w[2] == "selected") {
    // Only an unquoted none asks for no selection, as judged by lastScriptWordIsQuoted. A quoted
    // "none" is compared as an item name.
    const bool none = w[3] == "none" && !lastScriptWordIsQuoted(c.text);
    auto item = chooser ? chooser->selectedItem() : nullptr;
    const std::string found = !chooser ? "no chooser"
                              : item   ? "chooser selected \"" + item->name().value_or("") + "\""
                                       : "chooser selected none";
    // With no chooser shown, the check fails in either form.
    const bool held = chooser && (none ? !item : item && item->name() == w[3]);
    return {held, none ? "chooser selected none" : "chooser selected \"" + w[3] + "\"", found};
  }
  // Any other accepted form has three words and compares the title.
  return {chooser && chooser->title() == w[2], "chooser \"" + w[2] + "\"",
          chooser ? "chooser \"" + chooser->title() + "\"" : std::string("no chooser")};
}

bool isFileImageForm(const ScriptCommand& c) {
  // Matches `expect file "PATH" image W H`: six words, with image as the fourth.
  return c.words.size() == 6 && c.words[3] == "image";
}

std::optional<double> sizeWord(const std::string& word) {
  auto number = parseScriptNumber(word);
  // Widths and heights must parse as numbers of zero or more. Negatives and non-numbers produce
  // the usage message instead.
  if (!number || *number < 0) return std::nullopt;
  return *number;
}

}  // namespace

std::string checkExpectFileImage(const ScriptCommand& c) {
  if (!isFileImageForm(c) || !sizeWord(c.words[4]) || !sizeWord(c.words[5]))
    return "usage: expect file \"PATH\" image W H";
  return std::string();
}

ExpectOutcome expectFileImage(Driver&, const ScriptCommand& c) {
  const std::string home = platform::homeDirectory();
  // The path word is joined to the home folder as given, then checked to stay inside it before
  // anything is read.
  const std::string path = home + "/" + c.words[2];
  const std::string wanted =
      "file \"" + c.words[2] + "\" image " + c.words[4] + " " + c.words[5];
  // Only what lies inside the home folder is looked at.
  if (!platform::isPathInside(home, path)) return {false, wanted, "a path outside the home folder"};
  auto bytes = platform::readFileUpTo(path, platform::kMaxImageFileBytes);
  if (!bytes) return {false, wanted, "no such file in the home folder"};
  // Data starting with %PDF is read as its first page; anything else is read as an image.
  auto image = bytes->rfind("%PDF", 0) == 0 ? platform::firstPageOfPDFData(*bytes)
                                             : platform::readImageData(*bytes);
  if (!image) return {false, wanted, "a file that is no picture"};
  const std::string found = "file \"" + c.words[2] + "\" image " +
                            std::to_string(image->pixelsWide()) + " " +
                            std::to_string(image->pixelsHigh());
  // Wanted sizes are cut to whole pixels, so W 640.9 matches a picture 640 pixels wide.
  return {image->pixelsWide() == static_cast<int>(*sizeWord(c.words[4])) &&
              image->pixelsHigh() == static_cast<int>(*sizeWord(c.words[5])),
          wanted, found};
}

void addScreenShotExpectations(CommandTable& table) {
  // Only the chooser expectation is added to the table here, with checkChooser as its check and
  // expectChooser as its run.
  table.add(ExpectEntry{"chooser", "\"TITLE\" | items \"NAME\"... | selected \"NAME\"|none",
                        "the item chooser on screen has that title, shows those items in order, "
                        "or has that item (or none) selected",
                        checkChooser, expectChooser});
}

}  // namespace driver
