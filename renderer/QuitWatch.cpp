/*
 * Turns SIGTERM, SIGINT and the application's exit into one quit call on the main queue. The
 * signal handler only writes a byte to a process-wide pipe. A watch thread polls that pipe, an
 * eventfd used to stop it, and a pidfd of the application when the kernel gives one; without a
 * pidfd it checks the application with kill once a second. The thread returns after the first
 * event it reports, so each watch posts the quit at most once.
 */
#include "renderer/QuitWatch.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>

#include "platform/Dispatch.h"

namespace lumoscribe {

namespace {

// The pipe the signal handler writes to; -1 while no watch lives.
std::atomic<int> gSignalWrite{-1};
int gSignalRead = -1;

// Only an atomic load and one write happen here, and errno is restored so the interrupted code
// sees its own value.
void onSignal(int) {
  const int saved = errno;
  const int fd = gSignalWrite.load();
  if (fd >= 0) {
    const char byte = 1;
    ssize_t written = ::write(fd, &byte, 1);
    (void)written;  // a full pipe has said it already
  }
  errno = saved;
}

int openProcess(int pid) {
#ifdef SYS_pidfd_open
  return static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
#else
  errno = ENOSYS;
  return -1;
#endif
}

// Signal 0 sends nothing and only checks the process: ESRCH means there is no such process, while
// EPERM means it still exists.
bool processIsGone(int pid) {
  return ::kill(pid, 0) != 0 && errno == ESRCH;
}

}  // namespace

QuitWatch::QuitWatch(int applicationProcess, Quit quit)
    : applicationProcess_(applicationProcess), quit_(std::make_shared<Quit>(std::move(quit))) {
  int fds[2];
  // The pipe is made once per process and kept for any later watch.
  if (gSignalRead < 0 && pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0) {
    gSignalRead = fds[0];
    gSignalWrite = fds[1];
  }
  struct sigaction action {};
  action.sa_handler = onSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
  if (applicationProcess_ > 0) application_ = openProcess(applicationProcess_);
  stop_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  thread_ = std::thread([this] { watch(); });
}

// The eventfd write wakes the poll so the thread returns before the join; only then are the
// default handlers restored and the descriptors closed.
QuitWatch::~QuitWatch() {
  std::uint64_t one = 1;
  ssize_t written = ::write(stop_, &one, sizeof one);
  (void)written;
  if (thread_.joinable()) thread_.join();
  signal(SIGTERM, SIG_DFL);
  signal(SIGINT, SIG_DFL);
  if (application_ >= 0) ::close(application_);
  ::close(stop_);
}

void QuitWatch::watch() {
  // The quit is shared by pointer, so the posted call still holds it after this watch is
  // destroyed.
  auto tell = [quit = quit_](const std::string& why) {
    platform::dispatchMainAsync([quit, why] { (*quit)(why); });
  };
  for (;;) {
    pollfd fds[3] = {{stop_, POLLIN, 0}, {gSignalRead, POLLIN, 0}, {application_, POLLIN, 0}};
    // Without a process descriptor the application is looked at each second.
    const bool polling = applicationProcess_ > 0 && application_ < 0;
    if (polling && processIsGone(applicationProcess_)) return tell("Application gone");
    const int ready = poll(fds, application_ >= 0 ? 3 : 2, polling ? 1000 : -1);
    // Any poll failure other than an interruption ends the watch without a quit; a timeout or an
    // interruption loops.
    if (ready < 0 && errno != EINTR) return;
    if (ready <= 0) continue;
    if (fds[0].revents) return;
    if (fds[1].revents) {
      char buffer[16];
      // The nonblocking pipe is drained so no old bytes remain for a later watch.
      while (::read(gSignalRead, buffer, sizeof buffer) > 0) {
      }
      return tell("Terminated");
    }
    if (application_ >= 0 && fds[2].revents) return tell("Application gone");
  }
}

}  // namespace lumoscribe
