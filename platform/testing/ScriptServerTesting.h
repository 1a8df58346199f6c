#pragma once
// Test-only reach into the script entrance: making its accepts fail as they
// do when the process is out of descriptors, which a test cannot bring about
// without starving its own sanitizers.
namespace platform {

class ScriptServerTesting {
 public:
  // While not 0, every accept fails with this error number and the peer
  // stays waiting in the backlog; 0 lets accepts through again.
  static void setAcceptFailure(int error);
};

}  // namespace platform
