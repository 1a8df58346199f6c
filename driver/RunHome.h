#pragma once
// Which runtime folder belongs to a home, so that one program runs on a home
// at a time and `quorvant --tell` from any shell finds it: the socket and
// the lock of a run live there.
#include <optional>
#include <string>

#include "platform/Error.h"
#include "platform/FileLock.h"

namespace driver {

inline const std::string kHomeLockName = "quorvant.lock";

// The runtime folder of a run on `home` as given to --home: a folder inside
// it. Empty `home` is the default home, which is a new temporary folder each
// time, so its runs share a folder of this user's: QUORVANT_RUNTIME_DIR,
// else XDG_RUNTIME_DIR/quorvant, else .quorvant-default-runtime in the
// user's own home (empty when there is none).
std::string runtimeFolderFor(const std::string& home);

// "the home folder DIR" or "the default home", for messages.
std::string describeHome(const std::string& home);

// Takes the home's lock in the current runtime folder (QUORVANT_RUNTIME_DIR)
// for the life of the process. None when another program holds it; an error
// when the folder cannot be trusted (platform::privateFolder) or the lock
// cannot be used: then no program may run, as none can tell it is alone.
platform::Result<std::optional<platform::FileLock>> lockRuntimeFolder();

}  // namespace driver
