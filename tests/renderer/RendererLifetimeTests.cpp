// How the renderer ends and what it leaves behind: it quits when asked to
// or when the application that started it has gone, whatever it is doing;
// a start removes what a killed renderer left in the runtime folder; its
// status lines go to the log under its own name. Processes end in real
// time, so those waits are bounded in real time.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/DistributedNotificationCenter.h"
#include "platform/RunLoop.h"
#include "renderer/ChromiumEngine.h"
#include "renderer/QuitWatch.h"
#include "support/TestEnvironment.h"

extern char** environ;

namespace renderer_lifetime_tests {


using namespace lumoscribe;
namespace fs = std::filesystem;

namespace {

// A process that runs until its pipe is closed: an application to watch.
class StandInApplication {
 public:
  StandInApplication() {
    // Only this test holds the pipe open, not a renderer spawned later.
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(fds[1]);
      char byte;
      while (read(fds[0], &byte, 1) > 0) {
      }
      _exit(0);
    }
    close(fds[0]);
    holder_ = fds[1];
  }
  ~StandInApplication() { end(); }
  int pid() const { return pid_; }
  void end() {
    if (holder_ >= 0) close(holder_);
    holder_ = -1;
    if (pid_ > 0) waitpid(pid_, nullptr, 0);
  }

 private:
  int pid_ = 0;
  int holder_ = -1;
};

class RendererLifetimeTest : public QuorvantTest {
 protected:
  // The reason the watch gave, once given (the main queue turning meanwhile).
  std::optional<std::string> quitWithin(double seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!why && std::chrono::steady_clock::now() < end) {
      platform::RunLoop::main().runDueItems();
      if (!why) usleep(2000);
    }
    return why;
  }
  QuitWatch::Quit record() {
    return [this](const std::string& reason) {
      ++quits;
      why = reason;
    };
  }
  std::optional<std::string> why;
  int quits = 0;
};

TEST_F(RendererLifetimeTest, TheWatchQuitsWhenTheApplicationEndsOrIsGoneAlready) {
  {
    StandInApplication application;
    QuitWatch watch(application.pid(), record());
    EXPECT_FALSE(quitWithin(0.2)) << "quit while the application runs";
    application.end();
    EXPECT_EQ(quitWithin(10), "Application gone");
  }
  EXPECT_EQ(quits, 1);
  // One that ended before the renderer could look.
  int gone;
  {
    StandInApplication application;
    gone = application.pid();
  }
  why.reset();
  QuitWatch watch(gone, record());
  EXPECT_EQ(quitWithin(10), "Application gone");
}

TEST_F(RendererLifetimeTest, TheWatchQuitsWhenAskedToTerminate) {
  {
    QuitWatch watch(0, record());
    ASSERT_EQ(raise(SIGTERM), 0);
    EXPECT_EQ(quitWithin(10), "Terminated");
  }
  EXPECT_EQ(quits, 1);
  struct sigaction now {};
  sigaction(SIGTERM, nullptr, &now);
  EXPECT_EQ(now.sa_handler, SIG_DFL) << "the handler outlived the watch";
}

TEST_F(RendererLifetimeTest, OnlyProfilesNoLiveRendererHoldsAreRemoved) {
  auto runtime = platform::privateRuntimeDirectory();
  ASSERT_TRUE(runtime);
  auto folder = [&](const std::string& name) {
    const std::string path = *runtime + "/" + name;
    fs::create_directories(path + "/Default");
    std::ofstream(path + "/Default/Cookies") << "x";
    return path;
  };
  const std::string abandoned = folder("lumoscribe-profile-dead01");
  const std::string live = folder("lumoscribe-profile-live01");
  const int held = open(live.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_EQ(flock(held, LOCK_EX | LOCK_NB), 0);
  // Not a folder of ours: a link and what it points to stay.
  const std::string elsewhere = folder("../elsewhere");
  fs::create_directory_symlink(elsewhere, *runtime + "/lumoscribe-profile-link01");
  const std::string other = folder("something-else");

  removeAbandonedProfiles(*runtime);
  EXPECT_FALSE(fs::exists(abandoned));
  EXPECT_TRUE(fs::exists(live + "/Default/Cookies"));
  EXPECT_TRUE(fs::is_symlink(*runtime + "/lumoscribe-profile-link01"));
  EXPECT_TRUE(fs::exists(elsewhere + "/Default/Cookies"));
  EXPECT_TRUE(fs::exists(other));
  close(held);
  removeAbandonedProfiles(*runtime);
  EXPECT_FALSE(fs::exists(live)) << "its holder has gone";
}

// The built program, started as the simulated desktop starts it, with
// standard error read back.
class RunningRenderer {
 public:
  RunningRenderer(int application, const std::vector<std::string>& environment) {
    std::vector<std::string> args = {QUORVANT_LUMOSCRIBE, "--application",
                                     std::to_string(application), "--only-mapped-hosts"};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> variables;
    for (char** e = environ; *e; ++e)
      if (std::strncmp(*e, "QUORVANT_LOG_LEVEL=", 19) != 0) variables.push_back(*e);
    variables.insert(variables.end(), environment.begin(), environment.end());
    std::vector<char*> envp;
    for (auto& v : variables) envp.push_back(v.data());
    envp.push_back(nullptr);
    int err[2];
    if (pipe2(err, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = 0;
    posix_spawn_file_actions_destroy(&actions);
    close(err[1]);
    errors_ = err[0];
  }
  ~RunningRenderer() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (errors_ >= 0) close(errors_);
  }
  int pid() const { return pid_; }
  // Whether it ended within `seconds`; reads its standard error meanwhile.
  bool endedWithin(double seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
      drain();
      if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
        pid_ = 0;
        drain();
        return true;
      }
      usleep(10000);
    }
    return false;
  }
  const std::string& errors() const { return text_; }

 private:
  void drain() {
    char buffer[4096];
    const int flags = fcntl(errors_, F_GETFL);
    fcntl(errors_, F_SETFL, flags | O_NONBLOCK);
    for (ssize_t n; (n = read(errors_, buffer, sizeof buffer)) > 0;)
      text_.append(buffer, static_cast<std::size_t>(n));
  }
  pid_t pid_ = 0;
  int errors_ = -1;
  std::string text_;
};

bool waitForPath(const std::string& path, double seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  std::error_code ignored;
  while (std::chrono::steady_clock::now() < end) {
    if (fs::exists(fs::symlink_status(path, ignored))) return true;
    usleep(10000);
  }
  return false;
}

TEST_F(RendererLifetimeTest, TheProgramCleansUpAfterAKilledOneAndEndsWithItsApplication) {
  auto runtime = platform::privateRuntimeDirectory();
  ASSERT_TRUE(runtime);
  // What a renderer killed with -9 leaves: its profile and its socket.
  fs::create_directories(*runtime + "/lumoscribe-profile-killed/Default");
  const std::string staleSocket = *runtime + "/dnc-999999998.sock";
  {
    int fd = socket(AF_UNIX, SOCK_DGRAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, staleSocket.c_str(), staleSocket.size() + 1);
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    close(fd);
  }

  StandInApplication application;
  // The test's QUORVANT_RUNTIME_DIR names the same folder for it.
  RunningRenderer renderer(application.pid(), {});
  ASSERT_GT(renderer.pid(), 0);
  const std::string ownSocket = *runtime + "/dnc-" + std::to_string(renderer.pid()) + ".sock";
  ASSERT_TRUE(waitForPath(ownSocket, 20)) << renderer.errors();
  EXPECT_FALSE(fs::exists(*runtime + "/lumoscribe-profile-killed"));
  EXPECT_FALSE(fs::exists(fs::symlink_status(staleSocket)));

  // Its application goes: it ends long before its 20 s idle time, and
  // takes its own socket and profile with it.
  const auto ending = std::chrono::steady_clock::now();
  application.end();
  EXPECT_TRUE(renderer.endedWithin(10)) << renderer.errors();
  EXPECT_LT(std::chrono::steady_clock::now() - ending, std::chrono::seconds(10));
  EXPECT_FALSE(fs::exists(fs::symlink_status(ownSocket)));
  for (const auto& entry : fs::directory_iterator(*runtime))
    EXPECT_NE(entry.path().filename().string().rfind("lumoscribe-", 0), 0u) << entry.path();
  // Its status lines are for the log's Info level, not for the terminal.
  EXPECT_EQ(renderer.errors().find("Setting mode"), std::string::npos) << renderer.errors();
  EXPECT_EQ(renderer.errors().find("Quorvant["), std::string::npos) << renderer.errors();
}

TEST_F(RendererLifetimeTest, ItsStatusLinesAreLogLinesUnderItsOwnName) {
  StandInApplication application;
  RunningRenderer renderer(application.pid(), {"QUORVANT_LOG_LEVEL=info"});
  ASSERT_GT(renderer.pid(), 0);
  ASSERT_EQ(kill(renderer.pid(), 0), 0);
  application.end();
  ASSERT_TRUE(renderer.endedWithin(10)) << renderer.errors();
  EXPECT_NE(renderer.errors().find("] <Info>: Running\n"), std::string::npos) << renderer.errors();
  EXPECT_NE(renderer.errors().find("] <Info>: Application gone\n"), std::string::npos)
      << renderer.errors();
  std::size_t start = 0;
  for (std::size_t end; (end = renderer.errors().find('\n', start)) != std::string::npos;
       start = end + 1) {
    const std::string line = renderer.errors().substr(start, end - start);
    EXPECT_EQ(line.rfind("Lumoscribe[", 0), 0u) << line;
  }
}

}  // namespace

}  // namespace renderer_lifetime_tests
