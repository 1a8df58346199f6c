/*
 * Holds one clipboard payload as an optional type string and optional bytes, plus concealed and
 * transient marks, and moves it between a pasteboard, a saved dictionary, and text or image forms.
 * The factories all go through shared, so each cubby they make is owned by a shared_ptr;
 * addToPasteboard relies on this to hand the pasteboard the cubby itself, and makes a copy
 * otherwise. Reading a pasteboard item takes the first type, in the given preference order, that
 * has data. Text is decoded by type: flat RTFD and RTF go through the platform readers, UTF-16 and
 * Mac text through ICU conversion, and anything else through a UTF-8 check. takeState moves the
 * bytes out and leaves the cubby without data, while state works on a copy.
 */
#include "common/Clipboard/Cubby.h"

#include <unicode/ucnv.h>
#include <unicode/unistr.h>

#include <cmath>

#include "platform/Bundle.h"
#include "platform/FlatRtfd.h"
#include "platform/GraphicsContext.h"
#include "platform/Image.h"
#include "platform/ImageReader.h"
#include "platform/Log.h"
#include "platform/Pasteboard.h"
#include "platform/RtfReader.h"

using platform::AttributedString;
using platform::Image;
using platform::PlistData;
using platform::PlistDictionary;
using platform::PlistValue;
using platform::Size;

namespace {

// A view over the bytes with no copy; it is valid only while `data` lives.
std::string_view bytesOf(const PlistData& data) {
  return {reinterpret_cast<const char*>(data.data()), data.size()};
}

// Answers nullopt when ICU cannot open the named encoding or when the conversion fails; the
// converter is closed before the second status check.
std::optional<std::string> convertedText(std::string_view bytes, const char* encoding) {
  UErrorCode status = U_ZERO_ERROR;
  UConverter* converter = ucnv_open(encoding, &status);
  if (U_FAILURE(status)) return std::nullopt;
  icu::UnicodeString unicode(bytes.data(), static_cast<int32_t>(bytes.size()), converter, status);
  ucnv_close(converter);
  if (U_FAILURE(status)) return std::nullopt;
  std::string utf8;
  unicode.toUTF8String(utf8);
  return utf8;
}

// The byte length of the longest prefix of `text` (valid UTF-8) that holds at
// most `units` UTF-16 units; a character is never split.
std::size_t prefixOfUTF16Units(const std::string& text, std::size_t units) {
  std::size_t at = 0, counted = 0;
  while (at < text.size()) {
    const auto lead = static_cast<unsigned char>(text[at]);
    // The lead byte sets the length: below 0x80 one byte, below 0xE0 two, below 0xF0 three,
    // otherwise four. Four-byte characters weigh 2 units, so for "a😀b" with units 2 the emoji
    // would make 3 and the answer is 1 byte.
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    const std::size_t weight = length == 4 ? 2 : 1;
    if (counted + weight > units) break;
    counted += weight;
    at += length;
  }
  return std::min(at, text.size());
}

std::shared_ptr<Cubby> shared(std::optional<std::string> type, std::optional<PlistData> data) {
  return std::make_shared<Cubby>(std::move(type), std::move(data));
}

}  // namespace

std::optional<std::string> decodedPlainText(const std::string& type, const PlistData& data) {
  const std::string_view bytes = bytesOf(data);
  // A leading FF FE is stripped and read as little-endian, a leading FE FF as big-endian, and text
  // with neither is read as big-endian.
  if (type == kCubbyTypeUTF16Text) {
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
        static_cast<unsigned char>(bytes[1]) == 0xFE)
      return convertedText(bytes.substr(2), "UTF-16LE");
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFE &&
        static_cast<unsigned char>(bytes[1]) == 0xFF)
      return convertedText(bytes.substr(2), "UTF-16BE");
    return convertedText(bytes, "UTF-16BE");
  }
  if (type == kCubbyTypeMacText) return convertedText(bytes, "macintosh");
  // Any other type is taken as UTF-8 and rejected when the bytes are not valid.
  if (!platform::isValidUTF8(bytes)) return std::nullopt;
  return std::string(bytes);
}

std::shared_ptr<Cubby> Cubby::initWithType(std::optional<std::string> type,
                                           std::optional<PlistData> data) {
  return shared(std::move(type), std::move(data));
}

std::shared_ptr<Cubby> Cubby::initWithSavedState(const PlistDictionary& state) {
  // Copies the dictionary so that the rvalue overload can move the bytes out of the copy.
  return initWithSavedState(PlistDictionary(state));
}

std::shared_ptr<Cubby> Cubby::initWithSavedState(PlistDictionary&& state) {
  std::optional<std::string> type;
  std::optional<PlistData> data;
  // A type that is not a string, or data that is not data, is left empty.
  if (auto value = state.find(CubbyTypeKey); value != state.end() && value->second.string())
    type = *value->second.string();
  if (auto value = state.find(CubbyDataKey); value != state.end() && value->second.data())
    data = std::move(*value->second.data());
  auto cubby = shared(std::move(type), std::move(data));
  auto flag = [&state](const std::string& key) {
    auto value = state.find(key);
    // A mark is true only when its key is present, holds a boolean, and that boolean is true.
    return value != state.end() && value->second.boolean() && *value->second.boolean();
  };
  cubby->concealed_ = flag(CubbyConcealedKey);
  cubby->transient_ = flag(CubbyTransientKey);
  return cubby;
}

std::shared_ptr<Cubby> Cubby::initWithImage(const Image& image) {
  auto png = image.pngData();
  // Null when the image cannot give PNG data.
  if (!png) return nullptr;
  return shared(kCubbyTypePNG, PlistData(png->begin(), png->end()));
}

std::shared_ptr<Cubby> Cubby::initWithText(const AttributedString& text) {
  const std::string flat = platform::writeFlatRTFD(text);
  return shared(kCubbyTypeFlatRTFD, PlistData(flat.begin(), flat.end()));
}

std::shared_ptr<Cubby> Cubby::cubbyWithPasteboardItem(const platform::PasteboardItem& item,
                                                      const std::vector<std::string>& withTypes) {
  // The order of withTypes decides: with textTypes, an item holding RTF and UTF-8 text but no flat
  // RTFD becomes an RTF cubby.
  for (const auto& type : withTypes)
    if (auto data = item.dataForType(type)) {
      auto cubby = shared(type, std::move(*data));
      // The marks are taken from all of the item's types, not only the chosen one.
      for (const auto& held : item.types()) {
        if (held == platform::kPasteboardTypeConcealed) cubby->concealed_ = true;
        if (held == platform::kPasteboardTypeTransient) cubby->transient_ = true;
      }
      return cubby;
    }
  // Null when none of the listed types has data.
  return nullptr;
}

std::shared_ptr<Cubby> Cubby::cubbyWithPasteboardItem(const platform::PasteboardItem& item) {
  return cubbyWithPasteboardItem(item, allTypes());
}

std::shared_ptr<Cubby> Cubby::textCubbyWithPasteboardItem(const platform::PasteboardItem& item) {
  return cubbyWithPasteboardItem(item, textTypes());
}

std::shared_ptr<Cubby> Cubby::imageCubbyWithPasteboardItem(const platform::PasteboardItem& item) {
  return cubbyWithPasteboardItem(item, imageTypes());
}

const std::vector<std::string>& Cubby::textTypes() {
  // This order is the preference order used by cubbyWithPasteboardItem.
  static const std::vector<std::string> types{kCubbyTypeFlatRTFD, kCubbyTypeRTF, kCubbyTypeUTF8Text,
                                              kCubbyTypeUTF16Text, kCubbyTypeMacText};
  return types;
}

const std::vector<std::string>& Cubby::imageTypes() {
  static const std::vector<std::string> types{kCubbyTypeTIFF, kCubbyTypePNG, kCubbyTypeJPG,
                                              kCubbyTypeJPEG};
  return types;
}

std::vector<std::string> Cubby::allTypes() {
  // Text types come before image types, so an item carrying both becomes a text cubby.
  std::vector<std::string> all = textTypes();
  all.insert(all.end(), imageTypes().begin(), imageTypes().end());
  return all;
}

PlistDictionary Cubby::state() const {
  // takeState runs on a copy so that its move leaves this cubby's bytes in place.
  Cubby copy(type_, data_);
  copy.concealed_ = concealed_;
  copy.transient_ = transient_;
  return copy.takeState();
}

PlistDictionary Cubby::takeState() {
  PlistDictionary state;
  // With no type the dictionary is empty, even when there is data or a mark is set.
  if (!type_) return state;
  state[CubbyTypeKey] = PlistValue(*type_);
  if (concealed_) state[CubbyConcealedKey] = PlistValue(true);
  if (transient_) state[CubbyTransientKey] = PlistValue(true);
  if (!data_) return state;
  state[CubbyDataKey] = PlistValue(std::move(*data_));
  // reset leaves the cubby with no data at all rather than a moved-from vector.
  data_.reset();
  return state;
}

bool Cubby::isText() const {
  if (!type_) return false;
  for (const auto& type : textTypes())
    if (*type_ == type) return true;
  return false;
}

bool Cubby::isImage() const {
  if (!type_) return false;
  for (const auto& type : imageTypes())
    if (*type_ == type) return true;
  return false;
}

bool Cubby::isRTFD() const { return type_ && *type_ == kCubbyTypeFlatRTFD; }
bool Cubby::isRTF() const { return type_ && *type_ == kCubbyTypeRTF; }

std::optional<AttributedString> Cubby::textContentsWithMaximumLength(
    std::size_t maximumLength) const {
  // nullopt for a non-text type, or for missing or empty bytes.
  if (!isText() || !data_ || data_->empty()) return std::nullopt;
  std::optional<AttributedString> text;
  if (isRTFD()) {
    text = platform::readFlatRTFD(bytesOf(*data_));
  } else if (isRTF()) {
    text = platform::readRTF(bytesOf(*data_));
  } else if (auto plain = decodedPlainText(*type_, *data_); plain && !plain->empty()) {
    text.emplace();
    text->appendPlain(*plain);
  }
  // The cut is made in UTF-16 units: with 5, "héllo world" keeps "héllo", which is 5 units and 6
  // bytes.
  if (text) text->truncate(prefixOfUTF16Units(text->string(), maximumLength));
  return text;
}

std::shared_ptr<Image> Cubby::imageContents() const {
  if (!data_) return nullptr;
  return platform::readImageData(bytesOf(*data_));
}

std::shared_ptr<Image> Cubby::popUpViewImageWithMaximumSize(Size maximumSize,
                                                            std::size_t maximumLength,
                                                            platform::Color backgroundColor) const {
  std::shared_ptr<Image> image;
  if (isText() && data_ && !data_->empty()) {
    auto text = textContentsWithMaximumLength(maximumLength);
    // The width is truncated to a whole number; below 10 no text image is drawn.
    const double width = std::trunc(maximumSize.width);
    if (text && !text->string().empty() && width >= 10) {
      // Laid out at the full width, as tall as the text needs.
      const double height = std::trunc(text->sizeForWidth(width).height);
      // The height must also be at least 10 and within the platform's size limit; otherwise the
      // text path yields nothing and the placeholder is used.
      if (height >= 10 && platform::imageSizeIsAllowed(static_cast<long long>(width),
                                                       static_cast<long long>(height))) {
        image = Image::make(Size{width, height});
        image->draw([&](platform::GraphicsContext& context) {
          context.setColor(backgroundColor);
          context.fillRect(platform::Rect{0, 0, width, height});
          text->drawInRect(context, platform::Rect{0, 0, width, height});
        });
      }
    }
  }
  // A picture is decoded no larger than it is shown; its own size decides
  // the shown one.
  std::optional<Size> natural;
  if (!image && isImage() && data_) {
    Size own;
    // The reader is given the maximum size and writes the picture's own size into `own`.
    image = platform::readImageData(bytesOf(*data_), maximumSize, &own);
    if (image) natural = own;
  }
  // Falls back to a named image from the main bundle, and answers null when that is missing too.
  if (!image) image = platform::Bundle::main().imageNamed(kUnknownClipboardItemImageName);
  if (!image) return nullptr;
  // Only ever shrunk: first to the width, then to the height.
  Size size = natural.value_or(image->size());
  if (size.width > maximumSize.width && size.width > 0) {
    const double factor = maximumSize.width / size.width;
    size = Size{maximumSize.width, size.height * factor};
  }
  if (size.height > maximumSize.height && size.height > 0) {
    const double factor = maximumSize.height / size.height;
    size = Size{size.width * factor, maximumSize.height};
  }
  // An image already at the target size is returned as it is.
  if (size == image->size()) return image;
  // A very thin picture can shrink below 1 on one side: 10000 by 1 at a maximum width of 500 gives
  // 500 by 0.05, raised here to 500 by 1. The negated test also catches NaN.
  if (!(size.width >= 1) || !(size.height >= 1)) size = Size{std::max(size.width, 1.0),
                                                              std::max(size.height, 1.0)};
  return image->scaledToSize(size);
}

bool Cubby::addToPasteboard(platform::Pasteboard& pasteboard) {
  // weak_from_this is empty when the cubby is not owned by a shared_ptr, as with the copy made in
  // state, so a shared copy with the same marks is written instead.
  std::shared_ptr<Cubby> self = weak_from_this().lock();
  if (!self) {
    self = shared(type_, data_);
    self->concealed_ = concealed_;
    self->transient_ = transient_;
  }
  return pasteboard.writeObjects({self});
}

bool Cubby::addCubbiesToPasteboard(const std::vector<std::shared_ptr<Cubby>>& cubbies,
                                   platform::Pasteboard& pasteboard) {
  std::vector<std::shared_ptr<platform::PasteboardWriting>> writers;
  writers.reserve(cubbies.size());
  for (const auto& cubby : cubbies)
    if (cubby) writers.push_back(cubby);
  if (writers.empty()) return false;
  // Each write rewrites the whole pasteboard: one per payload would cost the
  // square of the count.
  if (pasteboard.writeObjects(writers)) return true;
  // When the batch write fails, each cubby is added on its own, and the answer is true if any of
  // them succeeded.
  bool wrote = false;
  for (const auto& cubby : cubbies)
    if (cubby && cubby->addToPasteboard(pasteboard)) wrote = true;
  return wrote;
}

bool Cubby::copyToPasteboard(platform::Pasteboard& pasteboard) {
  // Clearing first makes this cubby replace the pasteboard's contents instead of joining them.
  pasteboard.clearContents();
  return addToPasteboard(pasteboard);
}

bool Cubby::addToClipboard() { return addToPasteboard(*platform::Pasteboard::general()); }

bool Cubby::copyToClipboard() {
  platform::Pasteboard::general()->clearContents();
  return addToClipboard();
}

std::vector<std::string> Cubby::writableTypesForPasteboard() const {
  if (!type_) return {};
  std::vector<std::string> types{*type_};
  // The marks are offered after the payload type, and only when set.
  if (concealed_) types.push_back(platform::kPasteboardTypeConcealed);
  if (transient_) types.push_back(platform::kPasteboardTypeTransient);
  return types;
}

std::optional<PlistValue> Cubby::pasteboardPropertyListForType(const std::string& type) const {
  // The mark types are answered with empty data; every other type gets the payload bytes.
  if ((concealed_ && type == platform::kPasteboardTypeConcealed) ||
      (transient_ && type == platform::kPasteboardTypeTransient))
    return PlistValue(PlistData{});
  if (!data_) return std::nullopt;
  return PlistValue(*data_);
}

void Cubby::log() const {
  std::string contents = "<<>>";
  // Only text types show their contents, with invalid UTF-8 replaced; other types show "<<>>".
  if (isText() && data_) contents = platform::replacingInvalidUTF8(bytesOf(*data_));
  platform::systemLog(platform::LogLevel::Notice,
                      "Cubby type: " + type_.value_or("(null)") +
                          ", size: " + std::to_string(data_ ? data_->size() : 0) + " - " +
                          contents);
}
