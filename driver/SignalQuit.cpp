#include "driver/SignalQuit.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string>
#include <thread>

#include "platform/RunLoop.h"

namespace driver {

namespace {

// The pipe's end the handler writes to; -1 while nothing watches.
std::atomic<int> gSignalWrite{-1};

// Async-signal-safe: sigaction only.
void takeDefaultActions() {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

void onSignal(int number) {
  const int saved = errno;
  // From now on a signal ends the process at once: the other one is held
  // while this handler runs (sa_mask) and comes with its default action.
  takeDefaultActions();
  if (const int fd = gSignalWrite.load(); fd >= 0) {
    const unsigned char byte = static_cast<unsigned char>(number);
    ssize_t written = ::write(fd, &byte, 1);
    (void)written;
  }
  errno = saved;
}

const char* signalName(int number) {
  return number == SIGINT ? "SIGINT" : number == SIGTERM ? "SIGTERM" : "a signal";
}

// Written whole, in one call: a line of its own among the run's lines.
void say(const std::string& line) {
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
  int readEnd = -1;
  int writeEnd = -1;
  std::thread thread;

  void watch() {
    bool quitting = false;
    for (;;) {
      unsigned char byte = 0;
      const ssize_t n = ::read(readEnd, &byte, 1);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0 || byte == 0) return;  // the watch ends
      const int number = byte;
      if (quitting) {
        // Two signals handled side by side on two threads: the second ends
        // the process as it would have alone (its default action is back).
        ::kill(::getpid(), number);
        continue;
      }
      quitting = true;
      say(std::string("quorvant: ") + signalName(number) +
          ": quitting (a second SIGINT or SIGTERM ends it at once)\n");
      // What the Quit menu item and `quit com.velmora.quorvant` do.
      platform::RunLoop::main().terminate();
    }
  }
};

SignalQuit::SignalQuit() : state_(std::make_unique<State>()) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return;  // the signals keep their default action
  state_->readEnd = fds[0];
  state_->writeEnd = fds[1];
  gSignalWrite = fds[1];
  state_->thread = std::thread([state = state_.get()] { state->watch(); });
  struct sigaction action {};
  action.sa_handler = onSignal;
  sigemptyset(&action.sa_mask);
  sigaddset(&action.sa_mask, SIGINT);
  sigaddset(&action.sa_mask, SIGTERM);
  // Calls the handler interrupts go on.
  action.sa_flags = SA_RESTART;
  // A run started in the background by a shell script ignores Ctrl-C, as
  // any program does: it is meant for the job in front.
  struct sigaction before {};
  if (sigaction(SIGINT, nullptr, &before) != 0 || before.sa_handler != SIG_IGN)
    sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

SignalQuit::~SignalQuit() {
  takeDefaultActions();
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
