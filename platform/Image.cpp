/*
 * Holds pictures as Cairo ARGB32 image surfaces whose size in points rounds up to whole pixels.
 * PNG bytes are read from memory through a Cairo stream callback, and surfaces in other formats
 * are repainted into ARGB32. Writing goes through libpng from the premultiplied pixels, which are
 * un-premultiplied on the way. draw hands a GraphicsContext on the surface to a callback but
 * refuses images marked immutable through Cairo user data; copy and scaledToSize make new images
 * by painting.
 */
#include "platform/Image.h"

#include <cairo.h>
#include <png.h>

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/GraphicsContext.h"
#include "platform/ImageSharing.h"
#include "platform/Log.h"
#include "platform/Paths.h"

namespace platform {

namespace {

constexpr int kMaxPixels = 32767;  // Cairo's limit per side

// Non-positive or NaN sizes give 0 pixels. The epsilon keeps float noise from adding a pixel:
// 10.0000000001 gives 10 while 10.2 gives 11, and results stop at kMaxPixels.
int pixelsFor(double points) {
  if (!(points > 0)) return 0;
  return static_cast<int>(std::min<double>(kMaxPixels, std::ceil(points - 1e-9)));
}

struct ReadState {
  std::string_view bytes;
  size_t offset = 0;
};

cairo_status_t readChunk(void* closure, unsigned char* data, unsigned int length) {
  auto* state = static_cast<ReadState*>(closure);
  // offset never passes bytes.size(), so the remainder cannot wrap; a request past the end fails
  // the read instead of copying short.
  if (state->bytes.size() - state->offset < length) return CAIRO_STATUS_READ_ERROR;
  std::memcpy(data, state->bytes.data() + state->offset, length);
  state->offset += length;
  return CAIRO_STATUS_SUCCESS;
}

cairo_status_t writeChunk(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

// Encodes with libpng at a fast compression level: pictures are written far
// more often than their size matters. Pixels are un-premultiplied; a picture
// without any transparency is written as RGB.
bool encodePNG(cairo_surface_t* surface, std::string& out) {
  const int width = cairo_image_surface_get_width(surface);
  const int height = cairo_image_surface_get_height(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  if (!data || width <= 0 || height <= 0) return false;
  bool opaque = true;
  // Stops at the first pixel whose alpha is not 0xff. An ARGB32 pixel is a native 32-bit word with
  // alpha in the top byte, read through memcpy.
  for (int y = 0; y < height && opaque; ++y) {
    const unsigned char* row = data + static_cast<std::ptrdiff_t>(y) * stride;
    for (int x = 0; x < width; ++x) {
      uint32_t p;
      std::memcpy(&p, row + 4 * x, 4);
      if ((p >> 24) != 0xff) {
        opaque = false;
        break;
      }
    }
  }
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  const int channels = opaque ? 3 : 4;
  std::vector<unsigned char> row(static_cast<std::size_t>(width) * channels);
  // libpng reports errors by long-jumping back to this setjmp, which frees the structures and
  // returns failure.
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, info ? &info : nullptr);
    return false;
  }
  png_set_write_fn(
      png, &out,
      [](png_structp p, png_bytep bytes, png_size_t length) {
        static_cast<std::string*>(png_get_io_ptr(p))
            ->append(reinterpret_cast<const char*>(bytes), length);
      },
      nullptr);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               opaque ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_compression_level(png, 1);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
  png_write_info(png, info);
  for (int y = 0; y < height; ++y) {
    const unsigned char* src = data + static_cast<std::ptrdiff_t>(y) * stride;
    unsigned char* dst = row.data();
    for (int x = 0; x < width; ++x, dst += channels) {
      uint32_t p;
      std::memcpy(&p, src + 4 * x, 4);
      const unsigned a = p >> 24;
      unsigned r = (p >> 16) & 0xff, g = (p >> 8) & 0xff, b = p & 0xff;
      // Un-premultiplies with rounding: alpha 128 with stored red 64 gives (64 * 255 + 64) / 128 =
      // 128. Fully opaque and fully clear pixels keep their stored bytes, and the min below caps
      // channels stored above their alpha.
      if (a != 0xff && a != 0) {
        r = (r * 255 + a / 2) / a;
        g = (g * 255 + a / 2) / a;
        b = (b * 255 + a / 2) / a;
      }
      dst[0] = static_cast<unsigned char>(std::min(r, 255u));
      dst[1] = static_cast<unsigned char>(std::min(g, 255u));
      dst[2] = static_cast<unsigned char>(std::min(b, 255u));
      if (channels == 4) dst[3] = static_cast<unsigned char>(a);
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

// The error's code is the Cairo status, and its text joins what with Cairo's description of that
// status.
Error pngError(cairo_status_t status, const std::string& what) {
  return makeError(kPlatformErrorDomain, static_cast<long>(status),
                   what + ": " + cairo_status_to_string(status));
}

}  // namespace

namespace {
// Marks a surface immutable; its address is the key.
const cairo_user_data_key_t kImmutableKey{};
}  // namespace

// The static marker gives a non-null pointer that lives as long as the program, with no destroy
// function; only its presence is tested.
void makeImmutable(Image& image) {
  static int marker = 1;
  cairo_surface_set_user_data(image.surface(), &kImmutableKey, &marker, nullptr);
}

bool isImmutable(const Image& image) {
  return cairo_surface_get_user_data(image.surface(), &kImmutableKey) != nullptr;
}

// Adopts the caller's reference to the surface, which the destructor releases.
Image::Image(Token, cairo_surface_t* adopted, Size size) : surface_(adopted), size_(size) {}

Image::~Image() {
  cairo_surface_destroy(surface_);
}

std::shared_ptr<Image> Image::make(Size size) {
  size.width = std::max(0.0, size.width);
  size.height = std::max(0.0, size.height);
  // Example: 10.5 by 3 points gives an 11 by 3 pixel surface, while size_ keeps 10.5 by 3;
  // negative sides become 0.
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, pixelsFor(size.width),
                                                        pixelsFor(size.height));
  return std::make_shared<Image>(Token{}, surface, size);
}

// Takes ownership of loaded on every path. On error it is destroyed; in ARGB32 it is adopted as
// is, with its pixel size as its size in points; otherwise it is destroyed after being painted
// into a new image.
Result<std::shared_ptr<Image>> Image::fromLoadedSurface(cairo_surface_t* loaded) {
  cairo_status_t status = cairo_surface_status(loaded);
  if (status != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(loaded);
    return pngError(status, "cannot read PNG");
  }
  const int w = cairo_image_surface_get_width(loaded);
  const int h = cairo_image_surface_get_height(loaded);
  if (cairo_image_surface_get_format(loaded) == CAIRO_FORMAT_ARGB32) {
    return std::make_shared<Image>(Token{}, loaded, Size{double(w), double(h)});
  }
  // Grey, RGB and other PNG layouts come back in other formats; convert.
  auto image = make(Size{double(w), double(h)});
  cairo_t* cr = cairo_create(image->surface_);
  cairo_set_source_surface(cr, loaded, 0, 0);
  cairo_paint(cr);
  cairo_destroy(cr);
  cairo_surface_destroy(loaded);
  return image;
}

Result<std::shared_ptr<Image>> Image::readPNG(const std::string& path) {
  auto contents = readFileContents(path);
  if (!contents) return contents.error();
  return imageWithPNGData(contents.value());
}

Result<std::shared_ptr<Image>> Image::imageWithPNGData(std::string_view bytes) {
  // state lives only during this call, and the stream is read completely before the call returns.
  ReadState state{bytes, 0};
  return fromLoadedSurface(cairo_image_surface_create_from_png_stream(readChunk, &state));
}

Result<std::string> Image::pngData() const {
  std::string out;
  // Flushes so drawing still pending reaches the pixels being encoded, then reports a surface
  // already in error.
  cairo_surface_flush(surface_);
  if (cairo_surface_status(surface_) != CAIRO_STATUS_SUCCESS)
    return pngError(cairo_surface_status(surface_), "cannot encode PNG");
  if (pixelsWide() == 0 || pixelsHigh() == 0) {
    // libpng refuses empty pictures; Cairo writes them.
    cairo_status_t status = cairo_surface_write_to_png_stream(surface_, writeChunk, &out);
    if (status != CAIRO_STATUS_SUCCESS) return pngError(status, "cannot encode PNG");
    return out;
  }
  // Any libpng failure is reported as a Cairo write error.
  if (!encodePNG(surface_, out)) return pngError(CAIRO_STATUS_WRITE_ERROR, "cannot encode PNG");
  return out;
}

Result<void> Image::writePNG(const std::string& path) const {
  auto data = pngData();
  if (!data) return data.error();
  return writeFileAtomically(path, data->data(), data->size());
}

// Differs from writePNG only in asking writeFileAtomically for unsynced durability.
Result<void> Image::writeOutputPNG(const std::string& path) const {
  auto data = pngData();
  if (!data) return data.error();
  return writeFileAtomically(path, data->data(), data->size(), FileDurability::Unsynced);
}

int Image::pixelsWide() const {
  return cairo_image_surface_get_width(surface_);
}

int Image::pixelsHigh() const {
  return cairo_image_surface_get_height(surface_);
}

Color Image::colorAt(Point p) const {
  // floor maps 2.7 to pixel 2 and -0.5 to -1, which falls outside and gives clear.
  const int x = static_cast<int>(std::floor(p.x));
  const int y = static_cast<int>(std::floor(p.y));
  if (x < 0 || y < 0 || x >= pixelsWide() || y >= pixelsHigh()) return Color::clear();
  cairo_surface_flush(surface_);
  const unsigned char* row =
      cairo_image_surface_get_data(surface_) + y * cairo_image_surface_get_stride(surface_);
  uint32_t pixel;
  std::memcpy(&pixel, row + 4 * x, sizeof pixel);
  const double a = ((pixel >> 24) & 0xff) / 255.0;
  if (a == 0) return Color::clear();
  // Un-premultiplies, capped at 1: alpha byte 128 with red byte 64 gives about 0.251 / 0.502 =
  // 0.5.
  auto channel = [&](int shift) { return std::min(1.0, ((pixel >> shift) & 0xff) / 255.0 / a); };
  return Color{channel(16), channel(8), channel(0), a};
}

bool Image::hasSamePixelsAs(const Image& other) const {
  const int width = pixelsWide();
  const int height = pixelsHigh();
  if (width != other.pixelsWide() || height != other.pixelsHigh()) return false;
  if (this == &other) return true;
  cairo_surface_flush(surface_);
  cairo_surface_flush(other.surface_);
  const unsigned char* a = cairo_image_surface_get_data(surface_);
  const unsigned char* b = cairo_image_surface_get_data(other.surface_);
  // Surfaces without pixel data count as equal only when both lack it.
  if (!a || !b) return a == b;
  const int strideA = cairo_image_surface_get_stride(surface_);
  const int strideB = cairo_image_surface_get_stride(other.surface_);
  for (int y = 0; y < height; ++y) {
    // Compares width * 4 bytes per row, so stride padding is ignored and surfaces with different
    // strides can still match.
    if (std::memcmp(a + static_cast<std::ptrdiff_t>(y) * strideA,
                    b + static_cast<std::ptrdiff_t>(y) * strideB,
                    static_cast<std::size_t>(width) * 4) != 0)
      return false;
  }
  return true;
}

std::shared_ptr<Image> Image::copy() const {
  auto image = make(size_);
  cairo_t* cr = cairo_create(image->surface_);
  // SOURCE replaces the new surface's pixels instead of blending; make gives the copy the same
  // pixel size from size_.
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_surface(cr, surface_, 0, 0);
  cairo_paint(cr);
  cairo_destroy(cr);
  return image;
}

std::shared_ptr<Image> Image::scaledToSize(Size size) const {
  auto image = make(size);
  // A source without pixels yields a blank image of the new size.
  if (pixelsWide() == 0 || pixelsHigh() == 0) return image;
  image->draw([&](GraphicsContext& context) {
    context.drawImage(*this, Rect(0, 0, size.width, size.height));
  });
  return image;
}

void Image::draw(const std::function<void(GraphicsContext&)>& drawing, bool flipped) {
  // Drawing into an immutable image stops debug builds at the assert; otherwise the image is left
  // untouched and an error is logged.
  if (isImmutable(*this)) {
    assert(!"drawing into an immutable image: draw into a copy");
    systemLog(LogLevel::Error, "Not drawn: a shared image is immutable");
    return;
  }
  cairo_t* cr = cairo_create(surface_);
  {
    // The context takes its own reference to cr and drops it when this block ends, before
    // cairo_destroy releases the last one. With flipped false, y grows upwards from the bottom
    // edge.
    GraphicsContext context(cr, true);
    if (!flipped) context.flipVertically(size_.height);
    drawing(context);
  }
  cairo_destroy(cr);
  // Flushes so later direct reads of the pixels see this drawing.
  cairo_surface_flush(surface_);
}

}  // namespace platform
