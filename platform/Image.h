#pragma once
// An image: a premultiplied ARGB32 Cairo surface, one pixel per point.
// Pixel rows run from the top, so (0, 0) is the top-left pixel.
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/Color.h"
#include "platform/Error.h"
#include "platform/Geometry.h"

// Cairo's own types, declared as Cairo declares them, so that users of this
// header do not parse Cairo.
typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

namespace platform {

class GraphicsContext;

class Image {
  struct Token {};

 public:
  // A transparent image; sizes round up to whole pixels.
  static std::shared_ptr<Image> make(Size size);
  static Result<std::shared_ptr<Image>> readPNG(const std::string& path);
  static Result<std::shared_ptr<Image>> imageWithPNGData(std::string_view bytes);

  // Replaces the file atomically.
  Result<void> writePNG(const std::string& path) const;
  // For output pictures (snapshots) that can be made again: replaced
  // atomically but not flushed to disk.
  Result<void> writeOutputPNG(const std::string& path) const;
  Result<std::string> pngData() const;

  Size size() const { return size_; }
  int pixelsWide() const;
  int pixelsHigh() const;

  // The unpremultiplied colour of the pixel holding `p` (top-left origin);
  // clear outside the image.
  Color colorAt(Point p) const;

  // The same size and the very same pixels.
  bool hasSamePixelsAs(const Image& other) const;

  std::shared_ptr<Image> copy() const;
  std::shared_ptr<Image> scaledToSize(Size size) const;

  // Draws into the image. The context's user space has its origin at the
  // top left with y down; with `flipped` false, at the bottom left with y up.
  void draw(const std::function<void(GraphicsContext&)>& drawing, bool flipped = true);

  // The backing surface, for platform code that composites directly.
  cairo_surface_t* surface() const { return surface_; }

  Image(Token, cairo_surface_t* adopted, Size size);
  ~Image();
  Image(const Image&) = delete;
  Image& operator=(const Image&) = delete;

 private:
  static Result<std::shared_ptr<Image>> fromLoadedSurface(cairo_surface_t* loaded);
  cairo_surface_t* surface_;
  Size size_;
};

}  // namespace platform
