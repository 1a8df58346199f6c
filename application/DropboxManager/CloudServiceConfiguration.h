#pragma once
// Where the cloud storage service's API lives and the token that opens it:
// "~/Library/Application Support/Quorvant/CloudService.plist" with "APIHost"
// and "AccessToken". The file is trusted only while it is the user's own and
// no one else can read it; a value of the wrong shape counts as missing.
#include <optional>
#include <string>
#include <string_view>

inline const std::string kCloudServiceFileName = "CloudService.plist";
inline const std::string kCloudServiceAPIHostKey = "APIHost";
inline const std::string kCloudServiceAccessTokenKey = "AccessToken";

class CloudServiceConfiguration {
 public:
  std::string apiHost;
  std::string accessToken;

  static std::string configurationFilePath();
  // Nullopt when the file is missing, too large, unreadable, readable by
  // others or not the user's, or when either value is missing or malformed.
  static std::optional<CloudServiceConfiguration> load();
  static std::optional<CloudServiceConfiguration> loadFromFile(const std::string& path);

  // 64 letters, digits, "-" or "_".
  static bool isValidAccessToken(std::string_view token);
  // A bare host name (letters, digits, "-", dot-separated labels) with an
  // optional ":port" of 1 to 65535.
  static bool isValidAPIHost(std::string_view host);
};
