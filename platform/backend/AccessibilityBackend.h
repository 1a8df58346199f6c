#pragma once
// The desktop's accessibility trust for this process, and the element tree
// of the other processes. Any thread.
#include <cstdint>
#include <string>

#include "platform/Accessibility.h"

namespace platform {

class AccessibilityBackend {
 public:
  virtual ~AccessibilityBackend() = default;
  virtual bool isAccessibilityTrusted() const = 0;
  virtual AXError copyAttributeValue(const AXElement& element, const std::string& attribute,
                                     AXValue& value) = 0;
  virtual AXError performAction(const AXElement& element, const std::string& action) = 0;
  virtual AXError windowNumber(const AXElement& element, std::uint32_t& windowNumber) = 0;
};

}  // namespace platform
