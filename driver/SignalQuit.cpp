#include "driver/SignalQuit.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <thread>

#include "platform/RunLoop.h"

namespace driver {

namespace {

constexpr std::array<int, 3> kSignals{SIGINT, SIGTERM, SIGHUP};

// The pipe's end the handler writes to; -1 while nothing watches.
std::atomic<int> gSignalWrite{-1};
// Set once the quitting line is out: a signal caught from then on is not
// part of that quit.
std::atomic<bool> gLineSaid{false};
constexpr unsigned char kAfterTheLine = 0x80;

// Async-signal-safe: a write and lock-free atomics only.
void onSignal(int number) {
  const int saved = errno;
  if (const int fd = gSignalWrite.load(); fd >= 0) {
    unsigned char byte = static_cast<unsigned char>(number);
    if (gLineSaid.load()) byte |= kAfterTheLine;
    ssize_t written = ::write(fd, &byte, 1);
    (void)written;
  }
  errno = saved;
}

const char* signalName(int number) {
  switch (number) {
    case SIGINT:
      return "SIGINT";
    case SIGTERM:
      return "SIGTERM";
    case SIGHUP:
      return "SIGHUP";
    default:
      return "a signal";
  }
}

// Written whole, in one call: a line of its own among the run's lines.
void sayOnStandardError(const std::string& line) {
  std::size_t done = 0;
  while (done < line.size()) {
    const ssize_t n = ::write(STDERR_FILENO, line.data() + done, line.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

}  // namespace

struct SignalQuit::State {
  Say say;
  int readEnd = -1;
  int writeEnd = -1;
  std::thread thread;
  // What each signal did before; `caught` where the handler took over.
  std::array<struct sigaction, kSignals.size()> before{};
  std::array<bool, kSignals.size()> caught{};

  void restore() {
    for (std::size_t i = 0; i < kSignals.size(); ++i)
      if (caught[i]) sigaction(kSignals[i], &before[i], nullptr);
  }

  void watch() {
    bool quitting = false;
    for (;;) {
      unsigned char byte = 0;
      const ssize_t n = ::read(readEnd, &byte, 1);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0 || byte == 0) return;  // the watch ends
      const int number = byte & ~kAfterTheLine;
      if (quitting) {
        // Caught after the line, before its action came back: it ends the
        // process as it would have alone. Caught before the line, it joins
        // the quit under way.
        if (byte & kAfterTheLine) ::kill(::getpid(), number);
        continue;
      }
      quitting = true;
      // Output nobody reads any more (a `| tee` gone with the terminal) is
      // lost, but must not end the quit half way.
      ::signal(SIGPIPE, SIG_IGN);
      say(std::string("quorvant: ") + signalName(number) +
          ": quitting (a second SIGINT or SIGTERM ends it at once)\n");
      gLineSaid = true;
      restore();
      // What the Quit menu item and `quit com.velmora.quorvant` do.
      platform::RunLoop::main().terminate();
    }
  }
};

SignalQuit::SignalQuit(Say say) : state_(std::make_unique<State>()) {
  state_->say = say ? std::move(say) : Say(sayOnStandardError);
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return;  // the signals keep their actions
  state_->readEnd = fds[0];
  state_->writeEnd = fds[1];
  gLineSaid = false;
  gSignalWrite = fds[1];
  struct sigaction action {};
  action.sa_handler = onSignal;
  sigemptyset(&action.sa_mask);
  for (const int number : kSignals) sigaddset(&action.sa_mask, number);
  // Calls the handler interrupts go on.
  action.sa_flags = SA_RESTART;
  for (std::size_t i = 0; i < kSignals.size(); ++i) {
    const int number = kSignals[i];
    if (sigaction(number, nullptr, &state_->before[i]) != 0) continue;
    // A run a shell script starts in the background ignores Ctrl-C, and
    // one under nohup a closed terminal, as any program does. SIGTERM is
    // always taken: it is how a run is ended from outside.
    if (number != SIGTERM && state_->before[i].sa_handler == SIG_IGN) continue;
    state_->caught[i] = sigaction(number, &action, nullptr) == 0;
  }
  // Started once what it restores is known; a signal before then waits in
  // the pipe.
  state_->thread = std::thread([state = state_.get()] { state->watch(); });
}

SignalQuit::~SignalQuit() {
  state_->restore();
  gSignalWrite = -1;
  if (state_->thread.joinable()) {
    const unsigned char stop = 0;
    ssize_t written;
    do {
      written = ::write(state_->writeEnd, &stop, 1);
    } while (written < 0 && errno == EINTR);
    state_->thread.join();
  }
  if (state_->readEnd >= 0) ::close(state_->readEnd);
  if (state_->writeEnd >= 0) ::close(state_->writeEnd);
}

}  // namespace driver
