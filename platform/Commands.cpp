/*
 * Runs an external program through posix_spawn, feeding its standard input from a Unix socket pair
 * and reading its standard output from a pipe. A single poll loop services both until the output
 * reaches end of file. The parent's ends are close-on-exec and the child's ends are closed right
 * after spawning, so end of file arrives only when the child's side closes. The curl command and
 * the test observer share one settings mutex. The observer is copied out under that mutex and
 * called after each launched run.
 */
#include "platform/Commands.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <mutex>

#include "platform/testing/CommandTesting.h"

extern char** environ;

namespace platform {

namespace {

std::mutex& settingsMutex() {
  static std::mutex mutex;
  return mutex;
}

std::vector<std::string>& curlCommandSetting() {
  static std::vector<std::string> command{"/usr/bin/curl"};
  return command;
}

CommandTesting::Observer& observer() {
  static CommandTesting::Observer value;
  return value;
}

void closeIfOpen(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

void notifyEnded(const std::vector<std::string>& argv) {
  CommandTesting::Observer copy;
  {
    std::lock_guard lock(settingsMutex());
    copy = observer();
  }
  if (copy) copy(argv);
}

}  // namespace

CommandOutcome runCommand(const std::vector<std::string>& argv, const std::string& standardInput,
                          std::size_t outputLimit) {
  CommandOutcome outcome;
  // An empty argument vector or a program path that is not absolute returns an outcome with
  // launched false; no search of PATH is done.
  if (argv.empty() || argv.front().empty() || argv.front().front() != '/') return outcome;

  // Standard input is a socket so that a program which stops reading early
  // gives EPIPE on send, never a SIGPIPE that would end this process.
  int input[2] = {-1, -1};
  int output[2] = {-1, -1};
  // If either pair cannot be created, whatever was already opened is closed before returning.
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, input) != 0) return outcome;
  if (::pipe2(output, O_CLOEXEC) != 0) {
    closeIfOpen(input[0]);
    closeIfOpen(input[1]);
    return outcome;
  }

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The dup2 copies onto descriptors 0 and 1 do not carry close-on-exec, so the child keeps just
  // these two while the originals close at exec.
  posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);

  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);

  pid_t pid = -1;
  const int spawned = ::posix_spawn(&pid, argv.front().c_str(), &actions, nullptr, args.data(),
                                    environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent drops the child's ends at once; its own copy of the pipe's write end would
  // otherwise keep the read below from ever seeing end of file.
  closeIfOpen(input[0]);
  closeIfOpen(output[1]);
  if (spawned != 0) {
    closeIfOpen(input[1]);
    closeIfOpen(output[0]);
    return outcome;
  }
  outcome.launched = true;

  ::fcntl(input[1], F_SETFL, ::fcntl(input[1], F_GETFL) | O_NONBLOCK);
  std::size_t written = 0;
  // Empty input closes the socket at once, so the child sees end of input immediately.
  if (standardInput.empty()) closeIfOpen(input[1]);
  char buffer[16384];
  while (output[0] >= 0) {
    pollfd fds[2];
    nfds_t count = 0;
    fds[count++] = {output[0], POLLIN, 0};
    if (input[1] >= 0) fds[count++] = {input[1], POLLOUT, 0};
    if (::poll(fds, count, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    // Any event on the input side, including an error or hang-up, leads to a send. A hard error,
    // or writing the last byte, closes the socket.
    if (count == 2 && fds[1].revents) {
      const ssize_t n = ::send(input[1], standardInput.data() + written,
                               standardInput.size() - written, MSG_NOSIGNAL);
      if (n > 0) written += static_cast<std::size_t>(n);
      if ((n < 0 && errno != EAGAIN && errno != EINTR) || written == standardInput.size())
        closeIfOpen(input[1]);
    }
    if (fds[0].revents) {
      const ssize_t n = ::read(output[0], buffer, sizeof buffer);
      if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      // A read of zero is end of file and ends the loop; any other read error ends it too.
      if (n <= 0) break;
      // Bytes past outputLimit are still read, so the child is never blocked, but they are
      // dropped. Example: with limit 10, 8 already held and 16 read, room is 2, 2 are taken and
      // outputOverflowed is set.
      const std::size_t room = outputLimit - std::min(outputLimit, outcome.output.size());
      const std::size_t taken = std::min(room, static_cast<std::size_t>(n));
      outcome.output.append(buffer, taken);
      if (taken < static_cast<std::size_t>(n)) outcome.outputOverflowed = true;
    }
  }
  closeIfOpen(input[1]);
  closeIfOpen(output[0]);

  int status = 0;
  // waitpid is retried on EINTR, so the child is always reaped before the status is read.
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  outcome.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  notifyEnded(argv);
  return outcome;
}

std::vector<std::string> curlCommand() {
  std::lock_guard lock(settingsMutex());
  return curlCommandSetting();
}

void setCurlCommand(std::vector<std::string> command) {
  std::lock_guard lock(settingsMutex());
  curlCommandSetting() = std::move(command);
}

void CommandTesting::setCommandEndedObserver(Observer value) {
  std::lock_guard lock(settingsMutex());
  observer() = std::move(value);
}

}  // namespace platform
