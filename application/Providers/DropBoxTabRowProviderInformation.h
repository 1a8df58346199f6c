#pragma once
// The cloud storage folder row's descriptor: offered only while the cloud
// storage client application is installed, asked anew each time.
#include <string>

#include "TabRowProvider/TabRowProviderInformation.h"

class DropBoxTabRowProviderInformation : public TabRowProviderInformation {
 public:
  DropBoxTabRowProviderInformation(std::string name, std::string className)
      : TabRowProviderInformation(std::move(name), std::move(className)) {}
  bool shouldAppearInProviderSelector() const override;
};
