#pragma once
// What kind of file a path names, from its extension alone, and the readers
// that turn files into images and texts for previews and the clipboard.
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "platform/AttributedString.h"
#include "platform/Image.h"

class FileManagerUtilities {
 public:
  // The text after the last dot of the last path component; empty without one.
  static std::string pathExtension(const std::string& path);

  static bool fileAtPathIsTextFile(const std::string& path);
  static bool fileAtPathIsPDFFile(const std::string& path);
  static bool fileAtPathIsSavedSearch(const std::string& path);
  static bool fileAtPathIsAppleScriptFile(const std::string& path);
  static bool fileAtPathIsSnagItScreenShot(const std::string& path);
  static bool fileAtPathIsVideoFile(const std::string& path);
  static bool fileAtPathIsImageFile(const std::string& path);

  static std::string fileTypeDescriptorForPathExtension(const std::string& extension);
  static std::string fileTypeDescriptorForFileAtPath(const std::string& path);

  // None for other files, unreadable ones and anything outside the readers'
  // formats. Capture files are read through the strict archive decoder.
  static std::shared_ptr<platform::Image> imageContentsOfFileAtPath(const std::string& path);
  // None for non-text files, unreadable or oversized ones and invalid text.
  static std::optional<platform::AttributedString> textContentsOfFileAtPath(
      const std::string& path);
};

// Capture files are refused above this size: they are read on the main thread.
inline constexpr std::size_t kMaxCaptureFileBytes = 32u * 1024 * 1024;
inline constexpr std::size_t kMaxTextFileBytes = 16u * 1024 * 1024;

// The classes a capture file's archive may name besides the standard ones.
const std::set<std::string>& captureFileArchiveClasses();
// The picture of a capture file's bytes; none (and one log line) on failure.
std::shared_ptr<platform::Image> imageOfCaptureFileData(const std::string& bytes);
