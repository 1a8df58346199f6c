// Sharing by e-mail through the desktop's compose-mail service.
#include "Quorvant/Quorvant.h"
#include "platform/AttributedString.h"
#include "platform/FileURL.h"
#include "platform/SharingService.h"

// Greets with the file's name, attaches the file itself and uses the name as the subject; the
// panel is dismissed whether or not a compose service was found.
void Quorvant::shareFileViaEmail(const std::string& path) {
  // Names are data: pasted in, never read as a format.
  const std::string name = fileNameFromFullPath(path, false);
  platform::AttributedString greeting;
  greeting.appendPlain("Hi, here is a copy of " + name + ":\r\n\r\n");
  // Without a compose-mail service nothing is sent, but the dismissal below still runs.
  if (auto service = platform::SharingService::sharingServiceNamed(
          platform::kSharingServiceNameComposeEmail)) {
    service->setParameters(
        {{platform::kSharingServiceParametersDefaultSubjectKey, platform::PlistValue(name)}});
    // The items go in this order, greeting text then the file; greeting is moved here and must not
    // be used afterwards.
    service->performWithItems(
        {platform::SharingItem::withAttributedText(std::move(greeting)),
         platform::SharingItem::withFileURL(platform::fileURLWithPath(path))});
  }
  dismissQuorvant();
}

namespace {

// Composes through the desktop's mail service, then sends the panel away
// so that the new message can be used.
void composeEmail(const std::string& subject, const std::vector<std::string>& recipients,
                  std::vector<platform::SharingItem> items) {
  if (auto service = platform::SharingService::sharingServiceNamed(
          platform::kSharingServiceNameComposeEmail)) {
    platform::PlistDictionary parameters{
        {platform::kSharingServiceParametersDefaultSubjectKey, platform::PlistValue(subject)}};
    // The recipients key is only added when addresses are given, so an empty list leaves it out of
    // the parameters.
    if (!recipients.empty()) {
      // Each recipient string becomes one element of the array.
      platform::PlistArray addresses(recipients.begin(), recipients.end());
      parameters[platform::kSharingServiceParametersDefaultRecipientsKey] =
          platform::PlistValue(std::move(addresses));
    }
    service->setParameters(std::move(parameters));
    service->performWithItems(items);
  }
  // Dismissal happens even when no compose service exists.
  quorvant->dismissQuorvant();
}

}  // namespace

void Quorvant::sendEmailWithSubject(const std::string& subject,
                                    const std::optional<std::string>& body,
                                    const std::vector<std::string>& recipients) {
  std::vector<platform::SharingItem> items;
  if (body) items.push_back(platform::SharingItem::withText(*body));
  // An empty subject is replaced, so "" becomes "Regarding this Event"; with no body the message
  // gets no items, only subject and recipients.
  composeEmail(subject.empty() ? "Regarding this Event" : subject, recipients, std::move(items));
}

void Quorvant::shareTextViaEmail(const std::optional<std::string>& text) {
  // A missing text returns at once, so no mail is composed and the panel is not dismissed.
  if (!text) return;
  composeEmail(
      "Information", {},
      {platform::SharingItem::withText("Hi, here is a copy of the following information: \r\r"),
       platform::SharingItem::withText(*text)});
}

void Quorvant::shareImageViaEmail(const std::shared_ptr<platform::Image>& image) {
  // A null image returns before composeEmail, so the panel stays.
  if (!image) return;
  composeEmail("Image for You", {},
               {platform::SharingItem::withText("Hi, here is an image for you: \r\r\n\n "),
                platform::SharingItem::withImage(image)});
}
