#include "platform/FolderMenuImages.h"

#include <cmath>

#include "platform/GraphicsContext.h"

namespace platform {

namespace {

// A downward arrow into a tray, in the blue of the desktop's highlights.
// Drawn with y growing downwards, as the registry's drawings are.
void drawDownloading(GraphicsContext& gc, Size s) {
  const double w = s.width, h = s.height;
  gc.setColor(Color{0.16, 0.44, 0.93, 1});
  gc.beginPath();
  gc.moveTo({w * 0.40, h * 0.08});
  gc.lineTo({w * 0.60, h * 0.08});
  gc.lineTo({w * 0.60, h * 0.45});
  gc.lineTo({w * 0.80, h * 0.45});
  gc.lineTo({w * 0.50, h * 0.75});
  gc.lineTo({w * 0.20, h * 0.45});
  gc.lineTo({w * 0.40, h * 0.45});
  gc.closePath();
  gc.fillPath();
  gc.setLineWidth(std::max(1.0, w / 10));
  gc.beginPath();
  gc.moveTo({w * 0.12, h * 0.70});
  gc.lineTo({w * 0.12, h * 0.90});
  gc.lineTo({w * 0.88, h * 0.90});
  gc.lineTo({w * 0.88, h * 0.70});
  gc.strokePath();
}

// A Finder-like window with a folder in it and a magnifier at its corner.
void drawOpenInFinder(GraphicsContext& gc, Size s) {
  const double w = s.width, h = s.height;
  gc.setColor(Color{0.93, 0.95, 0.98, 1});
  gc.addRoundedRect(Rect(w * 0.04, h * 0.10, w * 0.78, h * 0.78), w * 0.08);
  gc.fillPath();
  gc.setColor(Color{0.35, 0.40, 0.48, 1});
  gc.setLineWidth(std::max(0.75, w / 20));
  gc.addRoundedRect(Rect(w * 0.04, h * 0.10, w * 0.78, h * 0.78), w * 0.08);
  gc.strokePath();
  gc.setColor(Color{0.33, 0.62, 0.93, 1});
  gc.fillRect(Rect(w * 0.18, h * 0.28, w * 0.50, h * 0.32));
  gc.fillRect(Rect(w * 0.18, h * 0.56, w * 0.22, h * 0.08));
  gc.setColor(Color{0.2, 0.2, 0.2, 1});
  gc.setLineWidth(std::max(1.0, w / 12));
  gc.beginPath();
  gc.arc({w * 0.72, h * 0.30}, w * 0.16, 0, 2 * M_PI);
  gc.strokePath();
  gc.beginPath();
  gc.moveTo({w * 0.83, h * 0.19});
  gc.lineTo({w * 0.96, h * 0.05});
  gc.strokePath();
}

}  // namespace

void registerFolderMenuImages(const NamedImageAdder& add) {
  add("DownloadingIcon", Size{16, 16}, drawDownloading);
  add("OpenInFinderMenuItemIcon", Size{16, 16}, drawOpenInFinder);
}

}  // namespace platform
