#pragma once
// Script commands: other programs drive the application by verb. Each verb
// names a command class; a command takes an optional direct parameter, which
// must be text, and answers with a script error (number and text) or nothing.
// Commands run on the main thread.
//
// The entrance is a Unix stream socket "scripting.sock" in the private
// runtime folder, for peers of this user only: one request per connection, a
// property list {"Command", "DirectParameter"} of at most 64 KiB, sent whole
// (the peer ends its side) within a second of connecting, answered
// {"ErrorNumber", "ErrorString"} on an error and otherwise {} or, for a
// command that has something to say, {"Result"} (text). Peers are served
// side by side, so a slow or silent one holds up no other; a peer beyond the
// limit of open connections is answered at once that the entrance is busy.
#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/Error.h"
#include "platform/PropertyList.h"

namespace platform {

inline constexpr int kScriptErrorUnknownCommand = -1708;
inline constexpr int kScriptErrorWrongParameterType = -1700;
// Too many peers are connected; the request was not read.
inline constexpr int kScriptErrorBusy = -609;
inline const std::string kScriptCommandKey = "Command";
inline const std::string kScriptDirectParameterKey = "DirectParameter";
inline const std::string kScriptErrorNumberKey = "ErrorNumber";
inline const std::string kScriptErrorStringKey = "ErrorString";
inline const std::string kScriptResultKey = "Result";
inline const std::string kScriptingSocketName = "scripting.sock";

struct ScriptReply {
  int errorNumber = 0;
  std::string errorString;
  // What a command that ran has to say (empty: nothing).
  std::string result;
  bool ok() const { return errorNumber == 0; }
};

class ScriptCommand {
 public:
  virtual ~ScriptCommand() = default;
  // The command's own work.
  virtual void performDefaultImplementation() = 0;

  const std::optional<std::string>& directParameter() const { return directParameter_; }
  void setDirectParameter(std::optional<std::string> parameter) {
    directParameter_ = std::move(parameter);
  }
  void setScriptError(int number, std::string text) {
    reply_ = ScriptReply{number, std::move(text), {}};
  }
  void setResult(std::string text) { reply_.result = std::move(text); }
  const ScriptReply& reply() const { return reply_; }

 private:
  std::optional<std::string> directParameter_;
  ScriptReply reply_;
};

// The verbs this application understands, each with its command class.
class ScriptCommandRegistry {
 public:
  using Factory = std::function<std::unique_ptr<ScriptCommand>()>;
  static ScriptCommandRegistry& shared();

  void registerCommand(const std::string& verb, Factory factory);
  void unregisterCommand(const std::string& verb);
  bool hasCommand(const std::string& verb) const;

  // Runs the verb's command with the parameter (none, or a value that must
  // be text). Main thread only.
  ScriptReply execute(const std::string& verb, const PlistValue* directParameter) const;

 private:
  std::vector<std::pair<std::string, Factory>> commands_;
};

// A request as received: the verb and the parameter, when any.
struct ScriptRequest {
  std::string verb;
  std::optional<PlistValue> directParameter;
};

inline constexpr std::size_t kMaximumScriptRequestSize = 64 * 1024;

// Reads a request's bytes; none for anything but a property list dictionary
// with a UTF-8 text "Command", within the size limit.
std::optional<ScriptRequest> parseScriptRequest(const std::uint8_t* bytes, std::size_t length);
std::vector<std::uint8_t> encodeScriptReply(const ScriptReply& reply);

// Whether a peer may send requests: only this user's own programs. None
// when the peer's credentials could not be read.
bool scriptPeerIsAllowed(std::optional<uid_t> peerUID, uid_t ownUID);

struct ScriptServerSession;

// The socket entrance. Connections are taken and read on a thread of their
// own, several at once; each whole request is run on the main thread and
// answered from there. Deadlines and pauses are kept on the platform clock.
class ScriptServer {
 public:
  static ScriptServer& shared();
  ~ScriptServer();

  // Binds the socket; replaces a stale one left by an ended process.
  Result<void> start();
  void stop();
  bool isRunning() const { return fd_ >= 0; }
  std::string socketPath() const { return path_; }

  // A peer gets this long from its connection to send its whole request.
  static constexpr double kRequestTimeout = 1.0;
  // Connections open at once, being read or waiting for their answer;
  // a further peer is answered kScriptErrorBusy and closed at once.
  static constexpr std::size_t kMaximumConnections = 320;
  // After a failing accept (out of descriptors, say) the entrance pauses
  // this long before it tries again, twice as long after each further
  // failure, up to the longest pause.
  static constexpr double kFirstAcceptPause = 0.1;
  static constexpr double kLongestAcceptPause = 1.0;

 private:
  void serveLoop(int fd, const std::shared_ptr<ScriptServerSession>& session);

  int fd_ = -1;
  std::string path_;
  std::shared_ptr<ScriptServerSession> session_;
  int clockObserver_ = 0;
  std::thread thread_;
};

// Sends one request and waits for the answer (the `--tell` client).
// An error when nothing listens or the request was closed unanswered.
// `pump`, when given, is called while waiting (a caller on the main thread
// of the same process must let the request run).
Result<ScriptReply> sendScriptRequest(const std::string& socketPath, const std::string& verb,
                                      const std::optional<std::string>& directParameter,
                                      const std::function<void()>& pump = nullptr);

// The socket's path in this user's runtime folder.
Result<std::string> scriptingSocketPath();

}  // namespace platform
