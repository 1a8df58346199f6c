#pragma once
// Running command-line tools: always an argument vector handed to the kernel,
// never a shell, so no text inside an argument can change what runs.
#include <cstddef>
#include <string>
#include <vector>

namespace platform {

struct CommandOutcome {
  // False when the program could not be started; nothing else is then set.
  bool launched = false;
  // The exit status, or -1 when the program ended by a signal.
  int exitStatus = -1;
  // Standard output, at most the limit asked for.
  std::string output;
  // The program wrote more than the limit; the rest was read and dropped.
  bool outputOverflowed = false;
};

// Runs argv[0] (an absolute path) with the arguments, writes `standardInput`
// to its standard input and then closes it, and reads its standard output
// while it runs, so a long answer never stalls it on a full pipe. Standard
// error is inherited. Blocks until the program has exited; call it off the
// main thread.
CommandOutcome runCommand(const std::vector<std::string>& argv, const std::string& standardInput,
                          std::size_t outputLimit);

// The command-line HTTP client: its path, then any arguments that go before
// the caller's own. Default {"/usr/bin/curl"}.
std::vector<std::string> curlCommand();
void setCurlCommand(std::vector<std::string> command);

}  // namespace platform
