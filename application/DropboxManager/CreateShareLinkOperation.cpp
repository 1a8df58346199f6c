#include "DropboxManager/CreateShareLinkOperation.h"

#include <cctype>

#include <nlohmann/json.hpp>

#include "Services/ErrorDomain.h"
#include "platform/Commands.h"
#include "platform/RtfReader.h"

std::shared_ptr<CreateShareLinkOperation> CreateShareLinkOperation::initWithDropboxRelativeFilePath(
    const std::string& path) {
  return std::make_shared<CreateShareLinkOperation>(path);
}

std::string CreateShareLinkOperation::requestBody(const std::string& path) {
  // The encoder escapes quotes, backslashes and control characters and sends
  // everything else as UTF-8; bytes that are not UTF-8 become U+FFFD rather
  // than failing the request.
  nlohmann::ordered_json body;
  body["pending_upload"] = "file";
  body["path"] = "/" + path;
  body["short_url"] = false;
  return body.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

std::vector<std::string> CreateShareLinkOperation::requestArguments(
    const CloudServiceConfiguration& configuration, const std::string& path) {
  // "-q" (curl honours it only as the first argument) keeps the user's
  // ~/.curlrc out: one saying "verbose" would print the authorization header
  // to standard error. "-sS" drops the progress meter but keeps errors.
  // "-H @-" reads the authorization header from standard input: on the
  // command line every local user could read the token.
  return {"-q",
          "-sS",
          "-X",
          "POST",
          "https://" + configuration.apiHost + kShareLinkEndpointPath,
          "-H",
          "@-",
          "-H",
          "Content-Type: application/json",
          "-d",
          requestBody(path),
          "--max-time",
          std::to_string(kMaximumSeconds)};
}

std::string CreateShareLinkOperation::requestHeaders(
    const CloudServiceConfiguration& configuration) {
  return "Authorization: Bearer " + configuration.accessToken + "\n";
}

std::optional<std::string> CreateShareLinkOperation::linkStringFromReply(std::string_view reply) {
  const std::string text = platform::replacingInvalidUTF8(reply);
  const auto json = nlohmann::json::parse(text, nullptr, false);
  if (json.is_discarded() || !json.is_object()) return std::nullopt;
  const auto url = json.find("url");
  if (url == json.end() || !url->is_string()) return std::nullopt;
  const auto& link = url->get_ref<const std::string&>();
  if (link.size() > kMaximumValueLength) return std::nullopt;
  return link;
}

bool CreateShareLinkOperation::isUsableLink(std::string_view link) {
  auto startsWith = [&](std::string_view scheme) {
    if (link.size() <= scheme.size()) return false;
    for (std::size_t i = 0; i < scheme.size(); ++i)
      if (std::tolower(static_cast<unsigned char>(link[i])) != scheme[i]) return false;
    return true;
  };
  if (!startsWith("https://") && !startsWith("http://")) return false;
  // It goes to the clipboard as one address: no blanks, breaks or controls.
  for (char c : link) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte <= 0x20 || byte == 0x7F) return false;
  }
  return true;
}

void CreateShareLinkOperation::startOperating() {
  Operation::startOperating();
  const auto configuration = CloudServiceConfiguration::load();
  if (!configuration) return finish(false);
  std::vector<std::string> argv = platform::curlCommand();
  const auto arguments = requestArguments(*configuration, path_);
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  const auto outcome =
      platform::runCommand(argv, requestHeaders(*configuration), kMaximumReplyLength);
  if (outcome.launched && !outcome.outputOverflowed)
    linkString_ = linkStringFromReply(outcome.output);
  finish(outcome.launched && outcome.exitStatus == 0 && !outcome.outputOverflowed);
}

void CreateShareLinkOperation::finish(bool exitedCleanly) {
  if (exitedCleanly && linkString_ && !linkString_->empty() && isUsableLink(*linkString_))
    return noteOperationFinishedWithResults(*linkString_, std::nullopt);
  noteOperationFinishedWithResults(
      {}, platform::makeError(QuorvantErrorDomain, 0, kCouldNotGenerateShareLink));
}
