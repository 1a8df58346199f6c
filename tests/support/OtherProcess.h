#pragma once
// A second process for tests of what passes between processes. The test
// program starts itself again; before any test runs, the new process does
// the named role's work and exits with the role's status. (A plain fork is
// not safe here: with other threads running, the child can hang in the
// sanitizers' allocator.)
#include <functional>
#include <string>

namespace testing_support {

using OtherProcessRole = std::function<int()>;

// Registers a role; use at namespace scope through OtherProcessRoleRegistration.
void registerOtherProcessRole(const std::string& name, OtherProcessRole role);

struct OtherProcessRoleRegistration {
  OtherProcessRoleRegistration(const std::string& name, OtherProcessRole role) {
    registerOtherProcessRole(name, std::move(role));
  }
};

// Runs the role in another process with this process's environment (its
// HOME and runtime folder) and waits for it. Returns its exit status, or -1
// when it could not be started or did not exit normally.
int runInOtherProcess(const std::string& name);

}  // namespace testing_support
