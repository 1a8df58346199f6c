#pragma once
// The desktop's accessibility trust for this process.
namespace platform {

class AccessibilityBackend {
 public:
  virtual ~AccessibilityBackend() = default;
  virtual bool isAccessibilityTrusted() const = 0;
};

}  // namespace platform
