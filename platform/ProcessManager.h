#pragma once
// Process serial number calls: the front process, this process, walking the
// process list and the information of one process.
#include <cstdint>
#include <optional>
#include <string>

#include "platform/PropertyList.h"
#include "platform/Workspace.h"

namespace platform {

// Special serial numbers (in the low half, with a zero high half).
inline constexpr std::uint32_t kNoProcess = 0;
inline constexpr std::uint32_t kSystemProcess = 1;
inline constexpr std::uint32_t kCurrentProcess = 2;

// Keys of the information dictionary besides the bundle keys
// ("CFBundleIdentifier", "CFBundleName").
inline const std::string kProcessInformationBundlePathKey = "BundlePath";
inline const std::string kProcessInformationPIDKey = "pid";
inline const std::string kProcessInformationBackgroundOnlyKey = "LSBackgroundOnly";
inline const std::string kProcessInformationUIElementKey = "LSUIElement";
inline const std::string kProcessInformationIsHiddenKey = "IsHiddenAttr";

struct ProcessInformation {
  ProcessSerialNumber processNumber;
  std::string processName;
  std::string bundlePath;
  int pid = 0;
};

// The active application's process; nullopt when no application is active.
std::optional<ProcessSerialNumber> getFrontProcess();
ProcessSerialNumber getCurrentProcess();
// Makes the process the active application, bringing all its windows forward.
bool setFrontProcess(const ProcessSerialNumber& psn);
// Compares two serial numbers; {0, kCurrentProcess} stands for this process.
bool sameProcess(const ProcessSerialNumber& a, const ProcessSerialNumber& b);
// The process after `psn` in launch order ({0, kNoProcess} gives the first);
// nullopt after the last.
std::optional<ProcessSerialNumber> getNextProcess(const ProcessSerialNumber& psn);
std::optional<int> getProcessPID(const ProcessSerialNumber& psn);
std::optional<ProcessSerialNumber> getProcessForPID(int pid);
std::optional<ProcessInformation> getProcessInformation(const ProcessSerialNumber& psn);
// The process's information dictionary; nullopt for an unknown process.
std::optional<PlistDictionary> processInformationCopyDictionary(const ProcessSerialNumber& psn);

}  // namespace platform
