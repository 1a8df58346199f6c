/*
 * Reads the first item of the general pasteboard and decides what an application would take from
 * it: text, a picture's size, or nothing. whatIsIn picks the content, and describe turns it into
 * the words of the event. pasteIntoApplication records a "paste" event and, for text only, hands
 * the text to SimAppTexts for that application.
 */
#include "platform/sim/SimPaste.h"

#include <string_view>

#include "platform/FlatRtfd.h"
#include "platform/Image.h"
#include "platform/ImageReader.h"
#include "platform/Pasteboard.h"
#include "platform/RtfReader.h"
#include "platform/sim/SimAppTexts.h"
#include "platform/sim/SimEvents.h"

namespace platform::sim {

namespace {

struct Pasted {
  enum class Kind { Nothing, Text, Image } kind = Kind::Nothing;
  std::string text;
  int width = 0, height = 0;
};

// Views the item's bytes as characters without copying, for the readers below.
std::string_view view(const PlistData& data) {
  return {reinterpret_cast<const char*>(data.data()), data.size()};
}

// As a text editor takes it: rich text first, then plain text, then a picture.
Pasted whatIsIn(const PasteboardItem& item) {
  Pasted pasted;
  // A reader that fails to parse lets the next form be tried; a successful one sets only kind and
  // text.
  if (auto data = item.dataForType("com.apple.flat-rtfd"))
    if (auto text = readFlatRTFD(view(*data))) return {Pasted::Kind::Text, text->string()};
  if (auto data = item.dataForType(kPasteboardTypeRTF))
    if (auto text = readRTF(view(*data))) return {Pasted::Kind::Text, text->string()};
  if (auto text = item.stringForType(kPasteboardTypeString)) return {Pasted::Kind::Text, *text};
  // Picture types are tried in order, and data that does not decode falls through to the next
  // type. If no picture decodes, the result stays Kind::Nothing.
  for (const char* type : {"public.tiff", "public.png", "public.jpeg", "public.jpg"}) {
    auto data = item.dataForType(type);
    if (!data) continue;
    if (auto image = readImageData(view(*data))) {
      pasted.kind = Pasted::Kind::Image;
      pasted.width = image->pixelsWide();
      pasted.height = image->pixelsHigh();
      return pasted;
    }
  }
  return pasted;
}

Pasted whatIsPasted() {
  auto items = Pasteboard::general()->pasteboardItems();
  // An empty pasteboard reads as nothing; items after the first are never looked at.
  if (items.empty()) return {};
  return whatIsIn(*items.front());
}

std::string describe(const Pasted& pasted) {
  switch (pasted.kind) {
    case Pasted::Kind::Text:
      // The text is put between quotes as it is, with no escaping.
      return "\"" + pasted.text + "\"";
    case Pasted::Kind::Image:
      return "image " + std::to_string(pasted.width) + "x" + std::to_string(pasted.height);
    case Pasted::Kind::Nothing:
      break;
  }
  return "nothing";
}

}  // namespace

std::string describePasteboardItem(const PasteboardItem& item) { return describe(whatIsIn(item)); }

std::string pastedContentsDescription(const std::string& applicationIdentifier) {
  return applicationIdentifier + " " + describe(whatIsPasted());
}

void pasteIntoApplication(const std::string& applicationIdentifier) {
  const Pasted pasted = whatIsPasted();
  // Only text reaches the application's text; a picture or nothing is just recorded as its
  // description.
  if (pasted.kind == Pasted::Kind::Text) {
    SimEvents::shared().recordQuoted("paste", applicationIdentifier, pasted.text);
    SimAppTexts::shared().paste(applicationIdentifier, pasted.text);
    return;
  }
  SimEvents::shared().record("paste", pastedContentsDescription(applicationIdentifier));
}

}  // namespace platform::sim
