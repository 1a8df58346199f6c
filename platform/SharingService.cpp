/*
 * Each factory sets the kind and the one field that kind uses; a file URL is kept in text.
 * performWithItems passes the service's name, parameters and items to the sharing backend. Only
 * the compose-email name yields a service.
 */
#include "platform/SharingService.h"

#include "platform/backend/MediaBackends.h"

namespace platform {

SharingItem SharingItem::withText(std::string text) {
  SharingItem item;
  item.kind = Kind::Text;
  item.text = std::move(text);
  return item;
}

SharingItem SharingItem::withAttributedText(AttributedString text) {
  SharingItem item;
  item.kind = Kind::AttributedText;
  item.attributedText = std::move(text);
  return item;
}

SharingItem SharingItem::withFileURL(std::string url) {
  SharingItem item;
  item.kind = Kind::FileURL;
  item.text = std::move(url);
  return item;
}

SharingItem SharingItem::withImage(std::shared_ptr<Image> image) {
  SharingItem item;
  item.kind = Kind::Image;
  item.image = std::move(image);
  return item;
}

std::shared_ptr<SharingService> SharingService::sharingServiceNamed(const std::string& name) {
  // Any other name returns null, so callers must check the result.
  if (name != kSharingServiceNameComposeEmail) return nullptr;
  return std::make_shared<SharingService>(name);
}

void SharingService::performWithItems(const std::vector<SharingItem>& items) {
  backend::sharing().perform(name_, parameters_, items);
}

}  // namespace platform
