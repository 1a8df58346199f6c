/*
 * Answers process-serial-number queries from the Workspace's list of running applications. A
 * number is first resolved, so the current-process alias becomes our own number, and is then
 * matched against each application's number. A query whose number matches no running application
 * returns nothing or false.
 */
#include "platform/ProcessManager.h"

namespace platform {

namespace {

using App = std::shared_ptr<RunningApplication>;

// Only {0, kCurrentProcess} is rewritten; every other number, kNoProcess included, passes through
// unchanged.
ProcessSerialNumber resolve(const ProcessSerialNumber& psn) {
  if (psn.highLongOfPSN == 0 && psn.lowLongOfPSN == kCurrentProcess)
    return RunningApplication::currentApplication()->processSerialNumber();
  return psn;
}

App applicationFor(const ProcessSerialNumber& psn) {
  ProcessSerialNumber wanted = resolve(psn);
  // kNoProcess names no application, even if one were listed with that number.
  if (wanted == ProcessSerialNumber{0, kNoProcess}) return nullptr;
  for (auto& app : Workspace::shared().runningApplications())
    if (app->processSerialNumber() == wanted) return app;
  return nullptr;
}

}  // namespace

std::optional<ProcessSerialNumber> getFrontProcess() {
  App front = Workspace::shared().frontmostApplication();
  if (!front) return std::nullopt;
  return front->processSerialNumber();
}

ProcessSerialNumber getCurrentProcess() {
  return RunningApplication::currentApplication()->processSerialNumber();
}

bool setFrontProcess(const ProcessSerialNumber& psn) {
  App app = applicationFor(psn);
  // Brings all of the application's windows forward, even when another application is active.
  // False when no application matches or activation fails.
  return app && app->activateWithOptions(kApplicationActivateAllWindows |
                                         kApplicationActivateIgnoringOtherApps);
}

bool sameProcess(const ProcessSerialNumber& a, const ProcessSerialNumber& b) {
  // Comparing after resolving makes the current-process alias equal our real number.
  return resolve(a) == resolve(b);
}

std::optional<ProcessSerialNumber> getNextProcess(const ProcessSerialNumber& psn) {
  auto apps = Workspace::shared().runningApplications();
  // kNoProcess starts the walk at the first running application. Each later call gives the next
  // one in list order, and the last gives none, as does a number not in the list.
  if (psn == ProcessSerialNumber{0, kNoProcess}) {
    if (apps.empty()) return std::nullopt;
    return apps.front()->processSerialNumber();
  }
  ProcessSerialNumber current = resolve(psn);
  for (std::size_t i = 0; i < apps.size(); ++i) {
    if (apps[i]->processSerialNumber() == current) {
      if (i + 1 < apps.size()) return apps[i + 1]->processSerialNumber();
      return std::nullopt;
    }
  }
  return std::nullopt;
}

std::optional<int> getProcessPID(const ProcessSerialNumber& psn) {
  App app = applicationFor(psn);
  if (!app) return std::nullopt;
  return app->processIdentifier();
}

std::optional<ProcessSerialNumber> getProcessForPID(int pid) {
  App app = RunningApplication::runningApplicationWithProcessIdentifier(pid);
  if (!app) return std::nullopt;
  return app->processSerialNumber();
}

std::optional<ProcessInformation> getProcessInformation(const ProcessSerialNumber& psn) {
  App app = applicationFor(psn);
  if (!app) return std::nullopt;
  return ProcessInformation{app->processSerialNumber(), app->localizedName(), app->bundlePath(),
                            app->processIdentifier()};
}

std::optional<PlistDictionary> processInformationCopyDictionary(const ProcessSerialNumber& psn) {
  App app = applicationFor(psn);
  if (!app) return std::nullopt;
  PlistDictionary info;
  // The bundle identifier is left out when it is empty; the other keys are always set.
  if (!app->bundleIdentifier().empty())
    info["CFBundleIdentifier"] = PlistValue(app->bundleIdentifier());
  info["CFBundleName"] = PlistValue(app->localizedName());
  info[kProcessInformationBundlePathKey] = PlistValue(app->bundlePath());
  info[kProcessInformationPIDKey] = PlistValue(app->processIdentifier());
  info[kProcessInformationBackgroundOnlyKey] = PlistValue(app->isBackgroundOnly());
  info[kProcessInformationUIElementKey] = PlistValue(app->isUIElement());
  info[kProcessInformationIsHiddenKey] = PlistValue(app->isHidden());
  return info;
}

}  // namespace platform
