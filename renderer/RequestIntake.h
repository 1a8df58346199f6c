#pragma once
// Reading a page request and a reply from a notification's user info. Any
// process of the user can post either, so nothing here trusts its input:
// values of the wrong type count as missing.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/PropertyList.h"

namespace lumoscribe {

inline constexpr double kMinimumSide = 24;
inline constexpr double kMaximumSide = 1024;
inline constexpr std::size_t kMaximumAddressLength = 8 * 1024;

// The leading integer of a text as the desktop's `intValue` reads it: blanks
// skipped, an optional sign, the digits up to the first other character;
// 0 when there are none; clamped to the int range.
int intValue(std::string_view text);

// Whether the renderer loads an address: an absolute http or https URL with
// a host, no blanks or control characters, at most kMaximumAddressLength.
bool isLoadableAddress(std::string_view address);

struct PageRequest {
  std::optional<std::string> address;
  std::optional<std::string> widthText;
  std::optional<std::string> heightText;
  double width = 0;
  double height = 0;
};

PageRequest pageRequestFromUserInfo(const platform::PlistDictionary& userInfo);

// A loadable address and both sides from kMinimumSide to kMaximumSide.
bool isAcceptable(const PageRequest& request);

struct PageReply {
  std::optional<std::string> address;
  std::optional<std::string> message;
  std::optional<platform::PlistData> imageData;
};

PageReply pageReplyFromUserInfo(const platform::PlistDictionary& userInfo);
platform::PlistDictionary userInfoOfReply(const std::string& address, const std::string& message,
                                          const std::optional<std::string>& imageData);

}  // namespace lumoscribe
