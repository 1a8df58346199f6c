#pragma once
// What ends the renderer from outside: a request to terminate (SIGTERM or
// SIGINT) and the end of the application that started it, which no reply
// can reach any more. A thread of its own waits for either; the quit runs on
// the main queue, once.
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace lumoscribe {

class QuitWatch {
 public:
  using Quit = std::function<void(const std::string& why)>;

  // `applicationProcess` 0: no application is watched. `quit` gets
  // "Terminated" or "Application gone". Catches SIGTERM and SIGINT while it
  // lives.
  QuitWatch(int applicationProcess, Quit quit);
  ~QuitWatch();
  QuitWatch(const QuitWatch&) = delete;
  QuitWatch& operator=(const QuitWatch&) = delete;

 private:
  void watch();

  int application_ = -1;  // a process descriptor, or -1
  int applicationProcess_ = 0;
  int stop_ = -1;
  std::shared_ptr<Quit> quit_;
  std::thread thread_;
};

}  // namespace lumoscribe
