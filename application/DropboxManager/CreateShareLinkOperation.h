#pragma once
// Asks the cloud storage service for a shared link to one file of the cloud
// folder by running the command-line HTTP client, and delivers the link as
// the operation's result (a std::string) or the one error "Could not
// generate share link". Runs on the background queue; reports on the main
// thread.
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "DropboxManager/CloudServiceConfiguration.h"
#include "maker-common/Operation.h"

inline const std::string kShareLinkEndpointPath = "/2/sharing/create_shared_link";
inline const std::string kCouldNotGenerateShareLink = "Could not generate share link";

class CreateShareLinkOperation : public Operation {
 public:
  // Replies past this are no answer.
  static constexpr std::size_t kMaximumReplyLength = 1024 * 1024;
  // A "url" longer than this is no link.
  static constexpr std::size_t kMaximumValueLength = 64 * 1024;
  static constexpr int kMaximumSeconds = 60;

  explicit CreateShareLinkOperation(std::string path) : path_(std::move(path)) {}
  // `path`: the file's path relative to the cloud folder, no leading slash.
  static std::shared_ptr<CreateShareLinkOperation> initWithDropboxRelativeFilePath(
      const std::string& path);

  const std::string& path() const { return path_; }
  // The link read from the reply; set on the operation's thread once the
  // reply has been read.
  const std::optional<std::string>& linkString() const { return linkString_; }

  // The JSON request body for a relative path.
  static std::string requestBody(const std::string& path);
  // The client's arguments after its program, in order, starting with "-q"
  // so that no curl configuration file is read. The token is not among
  // them: the authorization header goes through standard input.
  static std::vector<std::string> requestArguments(const CloudServiceConfiguration& configuration,
                                                   const std::string& path);
  // The header lines written to the client's standard input.
  static std::string requestHeaders(const CloudServiceConfiguration& configuration);
  // The string member "url" of a JSON object reply; invalid UTF-8 replaced,
  // other shapes and values over 64 KiB give none.
  static std::optional<std::string> linkStringFromReply(std::string_view reply);
  // One line holding an http or https address.
  static bool isUsableLink(std::string_view link);

 protected:
  void startOperating() override;

 private:
  void finish(bool exitedCleanly);

  std::string path_;
  std::optional<std::string> linkString_;
};
