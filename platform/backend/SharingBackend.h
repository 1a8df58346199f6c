#pragma once
// The desktop's sharing services (composing an e-mail, ...): they take the
// items and open the program that finishes the job; nothing is reported back.
#include <string>
#include <vector>

#include "platform/SharingService.h"

namespace platform {

class SharingBackend {
 public:
  virtual ~SharingBackend() = default;
  virtual void perform(const std::string& serviceName, const PlistDictionary& parameters,
                       const std::vector<SharingItem>& items) = 0;
};

}  // namespace platform
