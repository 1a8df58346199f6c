#pragma once
// Test-only reach into the pasteboards' size limit: the real one is hundreds
// of megabytes, more than a test should hold to see a write refused.
#include <cstddef>
#include <optional>

namespace platform {

class PasteboardTesting {
 public:
  // The largest pasteboard file written or read; none: the real limit.
  static void setMaximumFileSize(std::optional<std::size_t> bytes);
};

}  // namespace platform
