#pragma once
// The capture folder row's descriptor: offered while the screen capture tool
// is installed or its default capture folder exists, asked anew each time.
#include <string>

#include "TabRowProvider/TabRowProviderInformation.h"

class SnagItCapturesTabRowProviderInformation : public TabRowProviderInformation {
 public:
  SnagItCapturesTabRowProviderInformation(std::string name, std::string className)
      : TabRowProviderInformation(std::move(name), std::move(className)) {}
  bool shouldAppearInProviderSelector() const override;

  // Some release of the tool is known to the workspace.
  static bool isSnagitInstalled();
  // "~/Documents/Snagit/Autosaved Captures.localized", the tilde expanded.
  static std::string snagItCapturesDefaultFolderPath();
  static bool snagItCapturesFolderExistsAtDefaultLocation();
};
