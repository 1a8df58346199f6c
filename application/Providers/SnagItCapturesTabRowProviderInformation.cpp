/*
 * Decides whether the capture folder row is offered. It asks the workspace for an application
 * bundle under each known identifier, and checks the default folder on disk. Nothing is cached, so
 * each call repeats these lookups.
 */
#include "Providers/SnagItCapturesTabRowProviderInformation.h"

#include <filesystem>

#include "platform/Paths.h"
#include "platform/Workspace.h"

namespace {
// The tool's bundle identifiers carry its release: none, 2 to 8, or 2018.
constexpr const char* kSnagitBundleIdentifierPrefix = "com.TechSmith.Snagit";
constexpr const char* kSnagitBundleIdentifierSuffixes[] = {"",  "2", "3", "4",   "5",
                                                           "6", "7", "8", "2018"};
}  // namespace

bool SnagItCapturesTabRowProviderInformation::shouldAppearInProviderSelector() const {
  // The installed check runs first; the folder is checked only when no bundle is found.
  return isSnagitInstalled() || snagItCapturesFolderExistsAtDefaultLocation();
}

bool SnagItCapturesTabRowProviderInformation::isSnagitInstalled() {
  auto& workspace = platform::Workspace::shared();
  // Tries the prefix alone, then the prefix with "2", and so on in table order. It stops at the
  // first identifier the workspace resolves.
  for (const char* suffix : kSnagitBundleIdentifierSuffixes)
    if (workspace.absolutePathForAppBundleWithIdentifier(
            std::string(kSnagitBundleIdentifierPrefix) + suffix))
      return true;
  return false;
}

std::string SnagItCapturesTabRowProviderInformation::snagItCapturesDefaultFolderPath() {
  return platform::expandTilde("~/Documents/Snagit/Autosaved Captures.localized");
}

bool SnagItCapturesTabRowProviderInformation::snagItCapturesFolderExistsAtDefaultLocation() {
  std::error_code ec;
  // The error_code overload returns false instead of throwing when the path is missing or cannot
  // be read.
  return std::filesystem::is_directory(snagItCapturesDefaultFolderPath(), ec);
}
