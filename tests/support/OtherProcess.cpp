/*
 * Runs a named role in a fresh copy of the test program. runInOtherProcess starts the program
 * again with the role's name in an environment variable and waits for it to exit. In the new
 * process, the listener sees that variable at program start, runs the role from the registered
 * table and exits with its status before any test runs. Roles must be registered during static
 * initialisation for the new process to find them.
 */
#include "support/OtherProcess.h"

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <map>
#include <memory>
#include <vector>

#include "platform/sim/SimBackend.h"

extern char** environ;

namespace testing_support {

namespace {

const char* const kRoleVariable = "QUORVANT_TEST_OTHER_PROCESS";

// A function-local static, so registrations made from other files' static initialisers find the
// map already built.
std::map<std::string, OtherProcessRole>& roles() {
  static std::map<std::string, OtherProcessRole> registered;
  return registered;
}

// Takes over before the first test when this process was started for a role.
class RoleListener : public testing::EmptyTestEventListener {
  // Global environments have not run yet, so the simulated backend is installed here. _exit skips
  // static destructors and exit handlers, and an unregistered name exits with 125.
  void OnTestProgramStart(const testing::UnitTest&) override {
    const char* name = std::getenv(kRoleVariable);
    if (!name) return;
    auto it = roles().find(name);
    platform::sim::install();
    _exit(it == roles().end() ? 125 : it->second());
  }
};

// Appends the listener while statics are being made, so it is in place before the test program
// starts.
const bool kListenerInstalled = [] {
  // The listener list owns what it is given.
  testing::UnitTest::GetInstance()->listeners().Append(std::make_unique<RoleListener>().release());
  return true;
}();

}  // namespace

void registerOtherProcessRole(const std::string& name, OtherProcessRole role) {
  roles()[name] = std::move(role);
}

int runInOtherProcess(const std::string& name) {
  char self[PATH_MAX];
  // readlink does not add a terminator, so one byte is held back for it.
  ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
  if (length <= 0) return -1;
  self[length] = '\0';

  std::vector<std::string> environment;
  // Any inherited role variable is dropped, so the child sees exactly one, naming this role.
  for (char** e = environ; *e; ++e)
    if (std::string(*e).rfind(std::string(kRoleVariable) + "=", 0) != 0)
      environment.emplace_back(*e);
  environment.push_back(std::string(kRoleVariable) + "=" + name);
  std::vector<char*> envp;
  // The pointers point into the strings of `environment`, which must outlive the spawn.
  for (auto& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  char* argv[] = {self, nullptr};

  pid_t pid = 0;
  if (posix_spawn(&pid, self, nullptr, nullptr, argv, envp.data()) != 0) return -1;
  int status = 0;
  // A child killed by a signal, or a failed wait, yields -1 rather than a status.
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

}  // namespace testing_support
