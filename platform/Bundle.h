#pragma once
// Bundles: this program's own (its Info.plist values and named images) and
// other bundles by path (applications, preference panes).
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Geometry.h"
#include "platform/NeverDestroyed.h"
#include "platform/PropertyList.h"

namespace platform {

class GraphicsContext;
class Image;

class Bundle {
 public:
  static Bundle& main();
  // An installed application's bundle, or a folder with Contents/Info.plist;
  // nullopt when the path holds neither.
  static std::optional<Bundle> bundleWithPath(const std::string& path);

  // A bundle this process loaded code from (noteLoaded), or the main
  // bundle, by its identifier.
  static std::optional<Bundle> bundleWithIdentifier(const std::string& identifier);
  static void noteLoaded(const Bundle& bundle);
  // Contents/Resources/NAME.TYPE of a bundle on disk; none when the file is
  // missing or the name is not a plain file name.
  std::optional<std::string> pathForResource(const std::string& name, const std::string& type) const;
  std::shared_ptr<Image> imageForResource(const std::string& name, const std::string& type) const;

  PlistDictionary infoDictionary() const;
  std::optional<PlistValue> objectForInfoDictionaryKey(const std::string& key) const;
  // "CFBundleIdentifier"; empty when there is none.
  std::string bundleIdentifier() const;
  std::string bundlePath() const;

  // The image registered under the name, drawn once per size and shared by
  // every caller: it is immutable, so a caller that changes it draws into a
  // copy. Null when none is registered.
  std::shared_ptr<Image> imageNamed(const std::string& name) const;

  // The bytes of one of the bundle's resources (name and type, such as
  // "ExampleClipboardText" and "rtfd"); none when it has no such resource.
  std::optional<std::string> resourceData(const std::string& name, const std::string& type) const;

  // Named images are drawn on request at their size (y down, origin top left).
  using ImageDrawing = std::function<void(GraphicsContext& context, Size size)>;
  static void registerImageNamed(const std::string& name, Size size, ImageDrawing drawing);
  static bool hasImageNamed(const std::string& name);
  // The names of the bundle's images of a type ("png": those named
  // "NAME.png"), in the order the resources are listed (sorted by name).
  std::vector<std::string> imageNamesOfType(const std::string& type) const;

 private:
  friend class NeverDestroyed<Bundle>;
  Bundle() = default;
  Bundle(std::string path, PlistDictionary info) : path_(std::move(path)), info_(std::move(info)) {}
  std::string path_;
  std::optional<PlistDictionary> info_;  // nullopt: the main bundle, kept by the desktop
};

// The desktop's human-readable version text, such as
// "Version 10.12.6 (Build 16G29)".
std::string operatingSystemVersionString();

}  // namespace platform
