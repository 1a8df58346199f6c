#pragma once
// Universally unique identifiers: random bytes from the kernel, written out
// by libuuid.
#include <string>

namespace platform {

// A random (version 4) UUID in its 36-character form, upper-case hexadecimal.
std::string generateUUIDString();

}  // namespace platform
