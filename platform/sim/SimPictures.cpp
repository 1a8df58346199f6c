/*
 * Encodes a picture of one flat colour at a given size in the format its extension names,
 * returning the bytes or an error. The extension is matched without case. PNG is drawn through
 * Image; JPEG, TIFF, BMP and ICO go through gdk-pixbuf; PDF goes through a cairo PDF surface that
 * writes into a string. "snagproj" wraps the PNG bytes in a keyed archive.
 */
#include "platform/sim/SimPictures.h"

#include <cairo-pdf.h>
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <algorithm>
#include <cctype>
#include <cmath>

#include "platform/GraphicsContext.h"
#include "platform/Image.h"
#include "platform/KeyedArchive.h"

namespace platform::sim {

namespace {

Error pictureError(const std::string& what) {
  return makeError(kPlatformErrorDomain, 1, what);
}

// The pixbuf has no alpha channel, so color.alpha is dropped. gdk_pixbuf_fill takes 0xRRGGBBAA, so
// pure red becomes 0xff0000ff.
Result<std::string> encodedByPixbuf(const char* type, int width, int height, Color color) {
  GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, width, height);
  if (!pixbuf) return pictureError("cannot make the picture");
  auto byte = [](double v) { return static_cast<guint32>(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
  gdk_pixbuf_fill(pixbuf, (byte(color.red) << 24) | (byte(color.green) << 16) |
                              (byte(color.blue) << 8) | 0xff);
  gchar* buffer = nullptr;
  gsize size = 0;
  GError* error = nullptr;
  const bool saved = gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &size, type, &error, nullptr);
  g_object_unref(pixbuf);
  // On failure, the GError's message becomes the error text and the error is freed. On success,
  // the buffer is copied into the string and then freed.
  if (!saved) {
    std::string message = error ? error->message : "cannot encode the picture";
    if (error) g_error_free(error);
    return pictureError(message);
  }
  std::string bytes(buffer, size);
  g_free(buffer);
  return bytes;
}

}  // namespace

Result<std::string> encodePicture(const std::string& extensionText, Size size, Color color) {
  std::string extension = extensionText;
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  // Written as a negated range test so that a NaN side, which fails every comparison, is refused
  // too. Sides are rounded only after the check, so 1.4 becomes 1.
  if (!(size.width >= 1 && size.height >= 1 && size.width <= kMaxPictureSide &&
        size.height <= kMaxPictureSide)) {
    return pictureError("picture sizes run from 1 to 4096");
  }
  const int width = static_cast<int>(std::lround(size.width));
  const int height = static_cast<int>(std::lround(size.height));
  auto png = [&]() -> Result<std::string> {
    auto image = Image::make(Size{double(width), double(height)});
    image->draw([&](GraphicsContext& context) {
      context.setColor(color);
      context.fillRect(Rect{{0, 0}, {double(width), double(height)}});
    });
    return image->pngData();
  };
  if (extension == "png") return png();
  if (extension == "jpg" || extension == "jpeg") return encodedByPixbuf("jpeg", width, height, color);
  if (extension == "tif" || extension == "tiff") return encodedByPixbuf("tiff", width, height, color);
  if (extension == "bmp") return encodedByPixbuf("bmp", width, height, color);
  if (extension == "ico") {
    // ICO is held to at most 256 by 256 before encoding.
    if (width > 256 || height > 256) return pictureError("icons are at most 256 a side");
    return encodedByPixbuf("ico", width, height, color);
  }
  if (extension == "pdf") {
    std::string bytes;
    // cairo calls this writer as output is produced, and each chunk is appended to bytes. The page
    // is width by height points.
    cairo_surface_t* surface = cairo_pdf_surface_create_for_stream(
        [](void* closure, const unsigned char* data, unsigned int length) {
          static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
          return CAIRO_STATUS_SUCCESS;
        },
        &bytes, width, height);
    cairo_t* cr = cairo_create(surface);
    // Unlike the pixbuf formats, PDF keeps the colour's alpha.
    cairo_set_source_rgba(cr, color.red, color.green, color.blue, color.alpha);
    cairo_paint(cr);
    cairo_show_page(cr);
    cairo_destroy(cr);
    // The surface is finished before its status is read, so all output has been written and any
    // write error shows in the status.
    cairo_surface_finish(surface);
    const bool ok = cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    if (!ok) return pictureError("cannot write the PDF");
    return bytes;
  }
  if (extension == "snagproj") {
    auto data = png();
    if (!data) return data.error();
    // The PNG bytes are stored under "imageRepData" in a dictionary, which is archived as the root
    // object.
    PlistDictionary top{{"imageRepData", PlistValue(PlistData(data->begin(), data->end()))}};
    auto archive = archivedDataWithRootObject(PlistValue(top));
    if (!archive) return archive.error();
    return std::string(archive->begin(), archive->end());
  }
  // The message quotes the extension as given, not lowercased.
  return pictureError("no picture format for \"." + extensionText + "\"");
}

}  // namespace platform::sim
