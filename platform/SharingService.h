#pragma once
// The desktop's sharing services. Composing an e-mail takes an ordered list
// of items (texts, attributed texts, file URLs, images) and a subject and
// recipients through its parameters; the mail program opens a new message
// that the user reviews and sends.
#include <memory>
#include <string>
#include <vector>

#include "platform/AttributedString.h"
#include "platform/PropertyList.h"

namespace platform {

class Image;

inline const std::string kSharingServiceNameComposeEmail = "com.apple.share.Mail.compose";
inline const std::string kSharingServiceParametersDefaultSubjectKey =
    "NSSharingServiceParametersDefaultSubjectKey";
inline const std::string kSharingServiceParametersDefaultRecipientsKey =
    "NSSharingServiceParametersDefaultRecipientsKey";

struct SharingItem {
  enum class Kind { Text, AttributedText, FileURL, Image };
  Kind kind = Kind::Text;
  std::string text;  // the text, or the file URL
  AttributedString attributedText;
  std::shared_ptr<Image> image;

  static SharingItem withText(std::string text);
  static SharingItem withAttributedText(AttributedString text);
  static SharingItem withFileURL(std::string url);
  static SharingItem withImage(std::shared_ptr<Image> image);
};

class SharingService {
 public:
  // None for a service the desktop does not offer.
  static std::shared_ptr<SharingService> sharingServiceNamed(const std::string& name);
  explicit SharingService(std::string name) : name_(std::move(name)) {}

  const std::string& name() const { return name_; }
  const PlistDictionary& parameters() const { return parameters_; }
  void setParameters(PlistDictionary parameters) { parameters_ = std::move(parameters); }
  // Hands the items to the service. Main thread only.
  void performWithItems(const std::vector<SharingItem>& items);

 private:
  std::string name_;
  PlistDictionary parameters_;
};

}  // namespace platform
