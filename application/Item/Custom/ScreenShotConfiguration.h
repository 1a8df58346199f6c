#pragma once
// What one screen shot item does: how it captures, where a shot goes, the
// file format and names, the folder and the viewer. A plain record; it does
// no validation. Also the description of an installed viewer and a viewing
// held back while a series of shots is taken.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

// Capture method codes.
enum ScreenShotMethod : std::int32_t {
  kScreenShotMethodScreen = 0,
  kScreenShotMethodScreenDelayed = 1,
  kScreenShotMethodSelection = 2,
  kScreenShotMethodFrontWindow = 3,
  kScreenShotMethodSelectedWindow = 4,
  kScreenShotMethodAskMe = 5,
  kScreenShotMethodSelectionDelayed = 6,
  kScreenShotMethodSelectedWindowDelayed = 7,
};

// Destination bits (0x2 is not assigned).
enum ScreenShotDestination : std::int32_t {
  kScreenShotDestinationClipboard = 0x1,
  kScreenShotDestinationDesktop = 0x4,
  kScreenShotDestinationFolder = 0x8,
  kScreenShotDestinationEmail = 0x10,
  kScreenShotDestinationViewer = 0x20,
};

// Output format codes: jpg, png, tiff, pdf, bmp.
enum ScreenShotOutputFormat : std::int32_t {
  kScreenShotOutputFormatJPEG = 0,
  kScreenShotOutputFormatPNG = 1,
  kScreenShotOutputFormatTIFF = 2,
  kScreenShotOutputFormatPDF = 3,
  kScreenShotOutputFormatBMP = 4,
};

inline constexpr double kScreenShotDelay = 7.0;
inline const std::string kPreviewBundleIdentifier = "com.apple.Preview";

// The method's name as the pop-up shows it; "Unknown" outside the table.
std::string screenShotMethodName(std::int32_t method);
// The item's icon image for the method; none outside the table.
std::optional<std::string> screenShotMethodIconImageName(std::int32_t method);
// The extension of a format code; "jpg" outside the table.
std::string screenShotOutputFormatExtension(std::int32_t format);

class ScreenShotConfiguration {
 public:
  static std::shared_ptr<ScreenShotConfiguration> configuration();
  std::shared_ptr<ScreenShotConfiguration> copy() const;

  std::int32_t method() const { return method_; }
  void setMethod(std::int32_t method) { method_ = method; }
  std::int32_t destinations() const { return destinations_; }
  void setDestinations(std::int32_t destinations) { destinations_ = destinations; }
  bool hideDesktopIcons() const { return hideDesktopIcons_; }
  void setHideDesktopIcons(bool flag) { hideDesktopIcons_ = flag; }
  const std::string& baseFileName() const { return baseFileName_; }
  void setBaseFileName(const std::string& name) { baseFileName_ = name; }
  const std::optional<std::string>& folderPath() const { return folderPath_; }
  void setFolderPath(const std::optional<std::string>& path) { folderPath_ = path; }
  const std::optional<std::string>& preferredViewerBundleIdentifier() const {
    return preferredViewerBundleIdentifier_;
  }
  void setPreferredViewerBundleIdentifier(const std::optional<std::string>& identifier) {
    preferredViewerBundleIdentifier_ = identifier;
  }
  std::int32_t outputFormat() const { return outputFormat_; }
  void setOutputFormat(std::int32_t format) { outputFormat_ = format; }

  bool operator==(const ScreenShotConfiguration&) const = default;

 private:
  std::int32_t method_ = kScreenShotMethodSelection;
  std::int32_t destinations_ = kScreenShotDestinationClipboard;
  bool hideDesktopIcons_ = false;
  std::string baseFileName_ = "ScreenShot";
  std::optional<std::string> folderPath_;
  std::optional<std::string> preferredViewerBundleIdentifier_;
  std::int32_t outputFormat_ = kScreenShotOutputFormatJPEG;
};

struct ScreenShotViewer {
  std::string name;
  std::string bundleIdentifier;
  std::string filePath;
};

struct DelayedScreenShotViewing {
  std::optional<std::string> applicationName;
  std::string screenShotFilePath;
};
