/*
 * Encodes an Image as PNG, TIFF, JPEG or BMP bytes and puts pictures and attributed texts onto a
 * Pasteboard under the standard types. TIFF, JPEG and BMP share one path. The image's cairo
 * surface is copied pixel by pixel into a gdk-pixbuf, either un-premultiplying alpha or
 * compositing over white, and the pixbuf's saver produces the bytes. Each pasteboard writer tries
 * every type even after one fails, and reports whether all of them succeeded.
 */
#include "platform/PasteboardWriters.h"

#include <cairo.h>
#include <gdk-pixbuf/gdk-pixbuf.h>

#include "platform/Image.h"
#include "platform/Pasteboard.h"
#include "platform/RtfWriter.h"

namespace platform {

namespace {

PlistData dataOf(const std::string& bytes) {
  return PlistData(bytes.begin(), bytes.end());
}

}  // namespace

namespace {

// The picture through gdk-pixbuf's writer of that format; JPEG has no alpha,
// nor has the BMP writer, so their pixels are put over white.
std::optional<std::string> pixbufDataOfImage(const Image& image, const char* format,
                                             const char* compression = nullptr) {
  // The JPEG and BMP writers get a three-channel pixbuf. Every other format keeps an alpha
  // channel.
  const bool alpha = std::string(format) != "jpeg" && std::string(format) != "bmp";
  cairo_surface_t* surface = image.surface();
  if (!surface) return std::nullopt;
  // Flushing makes pending drawing visible in the surface data before it is read directly.
  cairo_surface_flush(surface);
  const int width = cairo_image_surface_get_width(surface);
  const int height = cairo_image_surface_get_height(surface);
  if (width <= 0 || height <= 0) return std::nullopt;
  GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, alpha, 8, width, height);
  if (!pixbuf) return std::nullopt;
  const int channels = alpha ? 4 : 3;
  const int inStride = cairo_image_surface_get_stride(surface);
  const unsigned char* in = cairo_image_surface_get_data(surface);
  const int outStride = gdk_pixbuf_get_rowstride(pixbuf);
  guchar* out = gdk_pixbuf_get_pixels(pixbuf);
  for (int y = 0; y < height; ++y) {
    // Rows are addressed by each buffer's own stride. Cairo's stride and the pixbuf's rowstride
    // may both exceed width times channels, and they need not be equal.
    const auto* row = reinterpret_cast<const std::uint32_t*>(in + y * inStride);
    guchar* target = out + y * outStride;
    for (int x = 0; x < width; ++x) {
      // Premultiplied native-endian ARGB to straight RGBA (or RGB over white).
      const std::uint32_t pixel = row[x];
      const unsigned a = pixel >> 24;
      // Example: a half-covered pure red is stored as a=128, r=128. With alpha it becomes
      // (128*255+64)/128 = 255. Over white it becomes 128+127 = 255, and its green 0+127 = 127.
      // When a is 0, the alpha case gives 0 instead of dividing by zero.
      auto channel = [a, alpha](unsigned premultiplied) {
        if (!alpha) return static_cast<guchar>(premultiplied + (255 - a));
        return static_cast<guchar>(a ? (premultiplied * 255 + a / 2) / a : 0);
      };
      target[channels * x] = channel((pixel >> 16) & 0xFF);
      target[channels * x + 1] = channel((pixel >> 8) & 0xFF);
      target[channels * x + 2] = channel(pixel & 0xFF);
      if (alpha) target[channels * x + 3] = static_cast<guchar>(a);
    }
  }
  gchar* buffer = nullptr;
  gsize size = 0;
  GError* error = nullptr;
  // The "compression" option is passed only when one was asked for.
  const gboolean saved =
      compression ? gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &size, format, &error, "compression",
                                              compression, nullptr)
                  : gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &size, format, &error, nullptr);
  g_object_unref(pixbuf);
  // The error text is not used; failure is judged by saved and buffer alone.
  if (error) g_error_free(error);
  if (!saved || !buffer) {
    g_free(buffer);
    return std::nullopt;
  }
  std::string bytes(buffer, size);
  g_free(buffer);
  return bytes;
}

}  // namespace

std::optional<std::string> tiffDataOfImage(const Image& image, bool compressed) {
  // 8: Adobe Deflate.
  return pixbufDataOfImage(image, "tiff", compressed ? "8" : nullptr);
}

std::optional<std::string> jpegDataOfImage(const Image& image) {
  return pixbufDataOfImage(image, "jpeg");
}

std::optional<std::string> bmpDataOfImage(const Image& image) {
  return pixbufDataOfImage(image, "bmp");
}

bool writeImageToPasteboard(Pasteboard& pasteboard, const Image& image) {
  auto png = image.pngData();
  auto tiff = tiffDataOfImage(image);
  bool ok = true;
  // Because ok is tested last, setData still runs after an earlier type failed. A missing encoding
  // counts as a failure without calling setData.
  ok = png && pasteboard.setData(dataOf(*png), kPasteboardTypePNG) && ok;
  ok = tiff && pasteboard.setData(dataOf(*tiff), kPasteboardTypeTIFF) && ok;
  return ok;
}

bool writeAttributedStringToPasteboard(Pasteboard& pasteboard, const AttributedString& text) {
  // RTF is set before the plain text, and both are always attempted.
  bool ok = pasteboard.setString(writeRTF(text), kPasteboardTypeRTF);
  ok = pasteboard.setString(text.string(), kPasteboardTypeString) && ok;
  return ok;
}

}  // namespace platform
