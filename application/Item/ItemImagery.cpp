/*
 * Item images come from two sources here: file icons and decorated pictures. A file icon is asked
 * of the workspace, and the bundle's "UnknownFile" image is used for an empty or missing path.
 * decoratedImage draws onto a new image of the given size in a fixed order: the base image, a tint
 * filled over the whole area, a 64×64 badge at the right edge, the centred label and the red
 * status label. Later layers cover earlier ones, and labelStyle is ignored. freeIconForFile does
 * nothing because nothing is cached.
 */
#include "Item/ItemImagery.h"

#include <filesystem>

#include "platform/Bundle.h"
#include "platform/Font.h"
#include "platform/GraphicsContext.h"
#include "platform/Workspace.h"

// Stand-in until the icon cache is linked in: icons straight from the
// workspace, decorations drawn plainly.
namespace ItemImagery {

std::shared_ptr<platform::Image> iconForFile(const std::string& path) {
  std::error_code ec;
  // A filesystem error is kept in ec instead of being thrown, so it counts the same as a missing
  // file and also gives the fallback image.
  if (path.empty() || !std::filesystem::exists(path, ec))
    return platform::Bundle::main().imageNamed("UnknownFile");
  return platform::Workspace::shared().iconForFile(path);
}

std::shared_ptr<platform::Image> iconForFile(const std::string& path, const UpdateBlock& block) {
  auto icon = iconForFile(path);
  // The block is called at once, on this thread, with the icon and the path as its key; no update
  // comes later.
  if (block) block(icon, path);
  return icon;
}

void freeIconForFile(const std::string&) {}

std::shared_ptr<platform::Image> decoratedImage(const std::shared_ptr<platform::Image>& image,
                                                platform::Size size,
                                                const std::optional<platform::Color>& tint,
                                                const std::shared_ptr<platform::Image>& badge,
                                                const std::optional<std::string>& label, int,
                                                const std::optional<std::string>& statusLabel) {
  auto result = platform::Image::make(size);
  result->draw([&](platform::GraphicsContext& gc) {
    platform::Rect all(0, 0, size.width, size.height);
    if (image) gc.drawImage(*image, all);
    if (tint) {
      gc.setColor(*tint);
      gc.fillRect(all);
    }
    // For a 128-wide image the badge spans x from 64 to 128, so it always sits flush with the
    // right edge.
    if (badge) gc.drawImage(*badge, platform::Rect(size.width - 64, 0, 64, 64));
    // The label band starts at 52.5% of the height and is 20% tall: for a height of 128 that is y
    // from 67.2 to 92.8. An empty label draws nothing.
    if (label && !label->empty())
      gc.drawText(*label, platform::Rect(0, size.height * 0.525, size.width, size.height * 0.2),
                  platform::Font::boldSystemFontOfSize(14), platform::Color{0, 0, 0, 1},
                  platform::kTextAlignmentCenter);
    if (statusLabel)
      gc.drawText(*statusLabel, platform::Rect(size.width - 40, 0, 40, 20),
                  platform::Font::boldSystemFontOfSize(12), platform::Color{1, 0, 0, 1},
                  platform::kTextAlignmentCenter);
  });
  return result;
}

}  // namespace ItemImagery
