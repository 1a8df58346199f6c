/*
 * Classifies paths by the lowercased extension of their last component and maps extensions to type
 * identifiers. It also reads files into images or attributed texts for the kinds it recognises.
 * imageContentsOfFileAtPath sends capture files, which are read up to a byte cap, through a
 * keyed-archive decoder limited to captureFileArchiveClasses, and then decodes the embedded image
 * data. textContentsOfFileAtPath picks a packaged RTF, RTF or UTF-8 reader from the type
 * identifier. Each failure gives null or nullopt, and capture-file failures also log one line.
 */
#include "common/Utilities/FileTypes.h"

#include <algorithm>
#include <cctype>
#include <initializer_list>

#include "platform/ImageReader.h"
#include "platform/KeyedArchive.h"
#include "platform/Log.h"
#include "platform/RtfReader.h"

namespace {

// Takes its argument by value, so the caller's string is untouched. Each char is cast to unsigned
// char because std::tolower is undefined for negative values other than EOF.
std::string lowercase(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

bool extensionIsOneOf(const std::string& path, std::initializer_list<const char*> extensions) {
  const std::string extension = lowercase(FileManagerUtilities::pathExtension(path));
  // A name without a dot is never of any kind.
  if (extension.empty()) return false;
  for (const char* candidate : extensions) {
    // The candidates are lowercased too, so the mixed-case "savedSearch" matches both
    // "a.savedsearch" and "A.SAVEDSEARCH".
    if (extension == lowercase(candidate)) return true;
  }
  return false;
}

}  // namespace

std::string FileManagerUtilities::pathExtension(const std::string& path) {
  // Trailing slashes are stripped first, so "Notes.rtfd/" still yields "rtfd". The size check
  // keeps a lone "/" as it is.
  std::string last = path;
  while (last.size() > 1 && last.back() == '/') last.pop_back();
  const auto slash = last.rfind('/');
  // Only the last component is searched for a dot, so "/a.b/c" has no extension.
  if (slash != std::string::npos) last = last.substr(slash + 1);
  // The last dot wins: "a.tar.gz" gives "gz". A name with only a leading dot counts, so ".profile"
  // gives "profile", unlike extensionOf.
  const auto dot = last.rfind('.');
  if (dot == std::string::npos) return {};
  return last.substr(dot + 1);
}

bool FileManagerUtilities::fileAtPathIsTextFile(const std::string& path) {
  // "rtfd" names a package folder, yet it is classed as text here; textContentsOfFileAtPath reads
  // its inner RTF.
  return extensionIsOneOf(path, {"txt", "rtf", "rtfd", "h", "m", "mm", "c"});
}
bool FileManagerUtilities::fileAtPathIsPDFFile(const std::string& path) {
  return extensionIsOneOf(path, {"pdf"});
}
bool FileManagerUtilities::fileAtPathIsSavedSearch(const std::string& path) {
  return extensionIsOneOf(path, {"savedSearch"});
}
bool FileManagerUtilities::fileAtPathIsAppleScriptFile(const std::string& path) {
  return extensionIsOneOf(path, {"scpt"});
}
bool FileManagerUtilities::fileAtPathIsSnagItScreenShot(const std::string& path) {
  return extensionIsOneOf(path, {"snagproj"});
}
bool FileManagerUtilities::fileAtPathIsVideoFile(const std::string& path) {
  return extensionIsOneOf(path, {"mp4", "mov"});
}
bool FileManagerUtilities::fileAtPathIsImageFile(const std::string& path) {
  return extensionIsOneOf(path,
                          {"jpg", "png", "tif", "tiff", "bmp", "gif", "jpe", "ico", "icns", "jpeg"});
}

// Matching ignores case, so "JPEG" gives the JPEG identifier. Extensions the image test accepts
// but that are not listed here, such as "gif" or "bmp", give "unknown".
std::string FileManagerUtilities::fileTypeDescriptorForPathExtension(const std::string& extension) {
  const std::string e = lowercase(extension);
  if (e == "rtf") return "public.rtf";
  if (e == "rtfd") return "com.apple.flat-rtfd";
  if (e == "txt" || e == "h" || e == "m" || e == "c" || e == "mm") return "public.utf8-plain-text";
  if (e == "tiff") return "public.tiff";
  if (e == "png") return "public.png";
  if (e == "jpg" || e == "jpeg") return "public.jpeg";
  if (e == "pdf") return "com.adobe.pdf";
  return "unknown";
}

std::string FileManagerUtilities::fileTypeDescriptorForFileAtPath(const std::string& path) {
  return fileTypeDescriptorForPathExtension(pathExtension(path));
}

// The set is built once, on the first call; C++ makes that initialisation of a function-local
// static thread-safe.
const std::set<std::string>& captureFileArchiveClasses() {
  static const std::set<std::string> classes = {
      "RegularPolygonGraphic", "CalloutGraphic", "ImageGraphic",     "ArrowGraphic",
      "LineGraphic",           "SelectionGraphic", "BrushGraphic",   "FillGraphic",
      "EraserGraphic",         "EffectRenderer", "HighlightGraphic", "FilterGraphic",
      "StepGraphic",           "PerspectiveReflectionProxy",         "CropGraphic"};
  return classes;
}

std::shared_ptr<platform::Image> imageOfCaptureFileData(const std::string& bytes) {
  auto fail = [](const std::string& why) {
    platform::logFormat("Snagit Exception: %@", why);
    return std::shared_ptr<platform::Image>();
  };
  // The decoder may instantiate only the standard classes plus the names in this set.
  auto decoded = platform::unarchiveObjectWithData(bytes.data(), bytes.size(),
                                                   captureFileArchiveClasses());
  if (!decoded) return fail(decoded.error().description);
  const platform::PlistDictionary* top = decoded->dictionary();
  // The top object must be a plain dictionary. A dictionary carrying the archive's class key is an
  // encoded object and is refused.
  if (!top || top->count(platform::kKeyedArchiveClassKey)) {
    return fail("the archive's top object is not a dictionary");
  }
  const platform::PlistData* data = nullptr;
  // "imageRepData" is preferred. An entry that exists but holds no data value is skipped in favour
  // of "previewImageData".
  for (const char* key : {"imageRepData", "previewImageData"}) {
    auto found = top->find(key);
    if (found != top->end() && found->second.data()) {
      data = found->second.data();
      break;
    }
  }
  if (!data) return fail("the archive holds no image data");
  // The view only wraps the archive's bytes and lives for this call alone.
  auto image = platform::readImageData(
      std::string_view(reinterpret_cast<const char*>(data->data()), data->size()));
  if (!image) return fail("the image data cannot be read");
  return image;
}

std::shared_ptr<platform::Image> FileManagerUtilities::imageContentsOfFileAtPath(
    const std::string& path) {
  if (fileAtPathIsSnagItScreenShot(path)) {
    // The read is limited to kMaxCaptureFileBytes. A read that gives no bytes is logged with the
    // path.
    auto bytes = platform::readFileUpTo(path, kMaxCaptureFileBytes);
    if (!bytes) {
      platform::logFormat("Snagit Exception: %@", "the file cannot be read: " + path);
      return nullptr;
    }
    return imageOfCaptureFileData(*bytes);
  }
  // Videos are turned away explicitly; their extensions never overlap the image list.
  if (fileAtPathIsVideoFile(path)) return nullptr;
  if (fileAtPathIsImageFile(path)) return platform::readImageFile(path);
  return nullptr;
}

std::optional<platform::AttributedString> FileManagerUtilities::textContentsOfFileAtPath(
    const std::string& path) {
  if (!fileAtPathIsTextFile(path)) return std::nullopt;
  const std::string descriptor = fileTypeDescriptorForFileAtPath(path);
  if (descriptor == "com.apple.flat-rtfd") {
    // A package: its text lives in TXT.rtf.
    auto bytes = platform::readFileUpTo(path + "/TXT.rtf", kMaxTextFileBytes);
    if (!bytes) return std::nullopt;
    return platform::readRTF(*bytes);
  }
  auto bytes = platform::readFileUpTo(path, kMaxTextFileBytes);
  if (!bytes) return std::nullopt;
  if (descriptor == "public.rtf") return platform::readRTF(*bytes);
  // Plain text must be valid UTF-8; a ".c" file in a single-byte encoding with high bytes gives
  // nullopt. The bytes are then appended without styling.
  if (!platform::isValidUTF8(*bytes)) return std::nullopt;
  platform::AttributedString text;
  text.appendPlain(*bytes);
  return text;
}
