#pragma once
// Taking pictures of the screen: the main screen, one window by number, or
// interactively a dragged rectangle or a clicked window. A picture is encoded
// in the asked format and written atomically; an interactive capture the user
// cancels writes nothing. Also the kernel's process table, where a waiting
// capture shows as "screencapture".
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Error.h"

namespace platform {

class Image;

enum class CaptureFormat { JPEG, PNG, TIFF, PDF, BMP };

// "jpg", "png", "tiff", "pdf", "bmp"; none for anything else.
std::optional<CaptureFormat> captureFormatForExtension(std::string_view extension);
std::string extensionOfCaptureFormat(CaptureFormat format);
// The picture's bytes in that format; none when it cannot be encoded.
std::optional<std::string> encodeImage(const Image& image, CaptureFormat format);
// Encodes and replaces the file atomically.
Result<void> writeImageFile(const Image& image, CaptureFormat format, const std::string& path);

enum class CaptureMode {
  Screen,             // the main screen, at once
  Window,             // the window `windowNumber`, at once
  Selection,          // the next dragged rectangle
  InteractiveWindow,  // the window under the next click
};

struct CaptureRequest {
  CaptureMode mode = CaptureMode::Screen;
  long windowNumber = 0;
  CaptureFormat format = CaptureFormat::PNG;
  std::string path;
  bool operator==(const CaptureRequest&) const = default;
};

// Starts a capture; an interactive one returns at once and ends with the
// user's next drag, click or Escape. Fails for a relative path or an unknown
// window.
Result<void> capture(const CaptureRequest& request);

struct ProcessRecord {
  int pid = 0;
  int uid = 0;
  // The kernel's short command name.
  std::string command;
};

std::vector<ProcessRecord> processTable();

}  // namespace platform
