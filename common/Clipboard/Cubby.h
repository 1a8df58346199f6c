#pragma once
// One clipboard payload: a single pasteboard flavour, its type identifier and
// its bytes exactly as the pasteboard gave them. Taking a payload from a
// pasteboard item keeps only the most preferred flavour the item offers.
// Its saved state {"Type", "Data"} is the one stored form everywhere: a clip
// file holds one, a named clipboard a list of them. A payload taken from an
// item marked as a secret or as passing content keeps the mark (stored as a
// flag that older states lack) and puts it back wherever it is written.
// Main thread only.
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/AttributedString.h"
#include "platform/Color.h"
#include "platform/Dragging.h"
#include "platform/Geometry.h"
#include "platform/PropertyList.h"

namespace platform {
class Image;
class Pasteboard;
}  // namespace platform

inline const std::string CubbyTypeKey = "Type";
inline const std::string CubbyDataKey = "Data";
// Present (YES) only on a payload that bore the mark.
inline const std::string CubbyConcealedKey = "Concealed";
inline const std::string CubbyTransientKey = "Transient";

inline const std::string kCubbyTypeFlatRTFD = "com.apple.flat-rtfd";
inline const std::string kCubbyTypeRTF = "public.rtf";
inline const std::string kCubbyTypeUTF8Text = "public.utf8-plain-text";
inline const std::string kCubbyTypeUTF16Text = "public.utf16-external-plain-text";
inline const std::string kCubbyTypeMacText = "com.apple.traditional-mac-plain-text";
inline const std::string kCubbyTypeTIFF = "public.tiff";
inline const std::string kCubbyTypePNG = "public.png";
inline const std::string kCubbyTypeJPG = "public.jpg";
inline const std::string kCubbyTypeJPEG = "public.jpeg";

// The image shown for a payload that has no preview of its own.
inline const std::string kUnknownClipboardItemImageName = "UnknownClipboardItem";

class Cubby : public platform::PasteboardWriting, public std::enable_shared_from_this<Cubby> {
 public:
  // initWithType:data:, the designated maker; either may be missing.
  static std::shared_ptr<Cubby> initWithType(std::optional<std::string> type,
                                             std::optional<platform::PlistData> data);
  // The values under "Type" and "Data"; missing (or wrongly kinded) values
  // stay missing.
  static std::shared_ptr<Cubby> initWithSavedState(const platform::PlistDictionary& state);
  // The same, taking the payload out of a state the caller gives up.
  static std::shared_ptr<Cubby> initWithSavedState(platform::PlistDictionary&& state);
  // "public.png" of the image; none when it cannot be encoded.
  static std::shared_ptr<Cubby> initWithImage(const platform::Image& image);
  // "com.apple.flat-rtfd" of the whole text.
  static std::shared_ptr<Cubby> initWithText(const platform::AttributedString& text);

  // The first of `types` the item holds data for (even empty data); none
  // when it holds none of them.
  static std::shared_ptr<Cubby> cubbyWithPasteboardItem(const platform::PasteboardItem& item,
                                                        const std::vector<std::string>& withTypes);
  static std::shared_ptr<Cubby> cubbyWithPasteboardItem(const platform::PasteboardItem& item);
  static std::shared_ptr<Cubby> textCubbyWithPasteboardItem(const platform::PasteboardItem& item);
  static std::shared_ptr<Cubby> imageCubbyWithPasteboardItem(const platform::PasteboardItem& item);

  // In order of preference.
  static const std::vector<std::string>& textTypes();
  static const std::vector<std::string>& imageTypes();
  static std::vector<std::string> allTypes();

  const std::optional<std::string>& type() const { return type_; }
  void setType(std::optional<std::string> type) { type_ = std::move(type); }
  const std::optional<platform::PlistData>& data() const { return data_; }
  void setData(std::optional<platform::PlistData> data) { data_ = std::move(data); }
  // The concealed (a password) and transient marks of the item it came from.
  bool isConcealed() const { return concealed_; }
  void setConcealed(bool concealed) { concealed_ = concealed; }
  bool isTransient() const { return transient_; }
  void setTransient(bool transient) { transient_ = transient; }

  // Type first; stops at the first missing value; the marks after, when set.
  platform::PlistDictionary state() const;
  // The same with the payload moved into it: the cubby is left without data.
  platform::PlistDictionary takeState();

  bool isText() const;
  bool isImage() const;
  bool isRTFD() const;
  bool isRTF() const;

  // The text of a text payload with data, cut to at most `maximumLength`
  // UTF-16 units (0 gives an empty text); none for anything else or data
  // that does not read.
  std::optional<platform::AttributedString> textContentsWithMaximumLength(
      std::size_t maximumLength) const;
  // The image decoded from the data; none when it does not decode.
  std::shared_ptr<platform::Image> imageContents() const;
  // A picture of the contents within `maximumSize`: text laid out at the full
  // width on `backgroundColor`, else the decoded image, else the
  // "UnknownClipboardItem" image; only ever shrunk to fit.
  std::shared_ptr<platform::Image> popUpViewImageWithMaximumSize(
      platform::Size maximumSize, std::size_t maximumLength,
      platform::Color backgroundColor) const;

  // One new item after those already there.
  bool addToPasteboard(platform::Pasteboard& pasteboard);
  // One new item per payload after those already there, in order, in one
  // write of the pasteboard. Should that write be refused (too large a
  // pasteboard), each goes on alone as far as it fits. False when nothing
  // was written.
  static bool addCubbiesToPasteboard(const std::vector<std::shared_ptr<Cubby>>& cubbies,
                                     platform::Pasteboard& pasteboard);
  // Clears first: the payload alone.
  bool copyToPasteboard(platform::Pasteboard& pasteboard);
  bool addToClipboard();
  bool copyToClipboard();

  // PasteboardWriting: the one type and the marks; the bytes whatever other
  // type is asked, empty data for a mark.
  std::vector<std::string> writableTypesForPasteboard() const override;
  std::optional<platform::PlistValue> pasteboardPropertyListForType(
      const std::string& type) const override;

  // "Cubby type: %@, size: %ld - %@" to the system log.
  void log() const;

  Cubby(std::optional<std::string> type, std::optional<platform::PlistData> data)
      : type_(std::move(type)), data_(std::move(data)) {}

 private:
  std::optional<std::string> type_;
  std::optional<platform::PlistData> data_;
  bool concealed_ = false;
  bool transient_ = false;
};

// Text of other programs' plain-text flavours: UTF-8 (none when invalid),
// UTF-16 (by its byte-order mark, else big-endian) and Mac Roman.
std::optional<std::string> decodedPlainText(const std::string& type,
                                            const platform::PlistData& data);
