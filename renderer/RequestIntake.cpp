/*
 * Reads page requests and replies out of property-list dictionaries and builds the reply
 * dictionary. Missing keys and values of the wrong type become empty optionals. Side texts become
 * numbers through intValue, and a request is acceptable only with a loadable http or https address
 * and both sides in range.
 */
#include "renderer/RequestIntake.h"

#include <climits>

#include "platform/FileURL.h"
#include "common/LumoscribeDefinitions.h"

namespace lumoscribe {

namespace {

std::optional<std::string> stringAt(const platform::PlistDictionary& info, std::string_view key) {
  auto it = info.find(std::string(key));
  if (it == info.end() || !it->second.isString()) return std::nullopt;
  return *it->second.string();
}

char lower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// `prefix` must already be lowercase, because only the ASCII letters of `text` are folded.
bool startsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (lower(text[i]) != prefix[i]) return false;
  }
  return true;
}

}  // namespace

// For example, " -42px" gives -42 and "abc" gives 0.
int intValue(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' ||
                             text[i] == '\r' || text[i] == '\f' || text[i] == '\v')) {
    ++i;
  }
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  long long value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + (text[i] - '0');
    // Capping at INT_MAX + 1 keeps the value from overflowing and lets "-2147483648" reach INT_MIN
    // exactly, while "2147483648" or more gives INT_MAX.
    if (value > static_cast<long long>(INT_MAX) + 1) {
      value = static_cast<long long>(INT_MAX) + 1;
    }
  }
  if (negative) return static_cast<int>(std::max(-value, static_cast<long long>(INT_MIN)));
  return static_cast<int>(std::min(value, static_cast<long long>(INT_MAX)));
}

bool isLoadableAddress(std::string_view address) {
  // The length is checked before the URL parse, so overlong text is never parsed.
  if (address.empty() || address.size() > kMaximumAddressLength) return false;
  if (!platform::isAbsoluteURLString(std::string(address))) return false;
  std::string_view rest;
  if (startsWithNoCase(address, "http://")) {
    rest = address.substr(7);
  } else if (startsWithNoCase(address, "https://")) {
    rest = address.substr(8);
  } else {
    return false;
  }
  // A host must follow, past any user information.
  const std::size_t end = rest.find_first_of("/?#");
  std::string_view authority = rest.substr(0, end);
  if (auto at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
  return !authority.empty() && authority.front() != ':';
}

PageRequest pageRequestFromUserInfo(const platform::PlistDictionary& userInfo) {
  PageRequest request;
  request.address = stringAt(userInfo, LumoscribeRequestURLStringKey);
  request.widthText = stringAt(userInfo, LumoscribeRequestWidthKey);
  request.heightText = stringAt(userInfo, LumoscribeRequestHeightKey);
  // A missing side text gives 0, which isAcceptable rejects as below kMinimumSide.
  request.width = request.widthText ? intValue(*request.widthText) : 0;
  request.height = request.heightText ? intValue(*request.heightText) : 0;
  return request;
}

bool isAcceptable(const PageRequest& request) {
  return request.address && isLoadableAddress(*request.address) && request.width >= kMinimumSide &&
         request.width <= kMaximumSide && request.height >= kMinimumSide &&
         request.height <= kMaximumSide;
}

PageReply pageReplyFromUserInfo(const platform::PlistDictionary& userInfo) {
  PageReply reply;
  reply.address = stringAt(userInfo, LumoscribeRequestURLStringKey);
  reply.message = stringAt(userInfo, LumoscribeRequestMessageKey);
  auto it = userInfo.find(std::string(LumoscribeRequestImageDataKey));
  // Image data is taken only when the value holds data; any other type leaves it empty.
  if (it != userInfo.end() && it->second.data()) reply.imageData = *it->second.data();
  return reply;
}

platform::PlistDictionary userInfoOfReply(const std::string& address, const std::string& message,
                                          const std::optional<std::string>& imageData) {
  // The address and message are always written, and the image key only when data is given.
  platform::PlistDictionary info{
      {std::string(LumoscribeRequestURLStringKey), platform::PlistValue(address)},
      {std::string(LumoscribeRequestMessageKey), platform::PlistValue(message)}};
  if (imageData) {
    info[std::string(LumoscribeRequestImageDataKey)] =
        platform::PlistValue(platform::PlistData(imageData->begin(), imageData->end()));
  }
  return info;
}

}  // namespace lumoscribe
