/*
 * Reads the accessibility-access flag that the application publishes on a named pasteboard. The
 * pasteboard reader fetches the raw bytes of the information type and passes them to the data
 * reader, which checks the size, unarchives the bytes and looks up one number entry. Each failure
 * along the way yields nullopt rather than false.
 */
#include "common/QuorvantInformation.h"

#include "platform/KeyedArchive.h"
#include "platform/Pasteboard.h"

std::optional<bool> accessibilityAccessFromInformationData(std::string_view data) {
  // The size is checked before unarchiving, so oversized data is never decoded.
  if (data.empty() || data.size() > kQuorvantInformationMaximumSize) return std::nullopt;
  // Only the plain collections: whatever else another program left there is refused.
  auto root = platform::unarchiveObjectWithData(data.data(), data.size(), {});
  if (!root || !root->dictionary()) return std::nullopt;
  const platform::PlistValue* value =
      platform::find(*root->dictionary(), QuorvantInformationHasAccessibilityAccessKey);
  if (!value || !value->isNumber()) return std::nullopt;
  return value->asBool();
}

std::optional<bool> accessibilityAccessFromInformationPasteboard() {
  auto board = platform::Pasteboard::withName(QuorvantInformationPasteboardName);
  if (!board) return std::nullopt;
  auto data = (*board)->dataForType(QuorvantInformationType);
  if (!data) return std::nullopt;
  return accessibilityAccessFromInformationData(
      std::string_view(reinterpret_cast<const char*>(data->data()), data->size()));
}
