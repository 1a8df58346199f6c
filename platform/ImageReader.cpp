#include "platform/ImageReader.h"

#include <cairo.h>
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <cstring>
#include <fstream>
#include <system_error>
#include <filesystem>

#include "platform/Image.h"

namespace platform {

namespace {

bool startsWith(std::string_view bytes, std::string_view prefix) {
  return bytes.substr(0, prefix.size()) == prefix;
}

const char* loaderName(ImageFormat format) {
  switch (format) {
    case ImageFormat::PNG: return "png";
    case ImageFormat::JPEG: return "jpeg";
    case ImageFormat::GIF: return "gif";
    case ImageFormat::TIFF: return "tiff";
    case ImageFormat::BMP: return "bmp";
    case ImageFormat::ICO: return "ico";
    case ImageFormat::ICNS: return "icns";
    case ImageFormat::Unknown: break;
  }
  return nullptr;
}

struct LoadState {
  std::optional<Size> fitting;
  bool refused = false;
  Size natural;
};

void sizePrepared(GdkPixbufLoader* loader, int width, int height, gpointer data) {
  auto* state = static_cast<LoadState*>(data);
  state->natural = Size{static_cast<double>(width), static_cast<double>(height)};
  if (!imageSizeIsAllowed(width, height)) {
    // A zero size makes the decoders stop before they allocate.
    state->refused = true;
    gdk_pixbuf_loader_set_size(loader, 0, 0);
    return;
  }
  if (state->fitting && state->fitting->width > 0 && state->fitting->height > 0) {
    const double factor =
        std::min(state->fitting->width / width, state->fitting->height / height);
    if (factor < 1) {
      gdk_pixbuf_loader_set_size(loader, std::max(1, int(std::ceil(width * factor))),
                                 std::max(1, int(std::ceil(height * factor))));
    }
  }
}

std::shared_ptr<Image> imageOfPixbuf(GdkPixbuf* pixbuf) {
  const int width = gdk_pixbuf_get_width(pixbuf);
  const int height = gdk_pixbuf_get_height(pixbuf);
  const int channels = gdk_pixbuf_get_n_channels(pixbuf);
  if (!imageSizeIsAllowed(width, height) || gdk_pixbuf_get_bits_per_sample(pixbuf) != 8 ||
      (channels != 3 && channels != 4)) {
    return nullptr;
  }
  auto image = Image::make(Size{double(width), double(height)});
  cairo_surface_t* surface = image->surface();
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) return nullptr;
  cairo_surface_flush(surface);
  unsigned char* out = cairo_image_surface_get_data(surface);
  const int outStride = cairo_image_surface_get_stride(surface);
  const guchar* in = gdk_pixbuf_read_pixels(pixbuf);
  const int inStride = gdk_pixbuf_get_rowstride(pixbuf);
  const bool alpha = gdk_pixbuf_get_has_alpha(pixbuf) && channels == 4;
  for (int y = 0; y < height; ++y) {
    const guchar* src = in + static_cast<size_t>(y) * inStride;
    auto* dst = reinterpret_cast<std::uint32_t*>(out + static_cast<size_t>(y) * outStride);
    for (int x = 0; x < width; ++x) {
      const unsigned a = alpha ? src[3] : 255;
      const unsigned r = src[0] * a / 255;
      const unsigned g = src[1] * a / 255;
      const unsigned b = src[2] * a / 255;
      dst[x] = (a << 24) | (r << 16) | (g << 8) | b;
      src += channels;
    }
  }
  cairo_surface_mark_dirty(surface);
  return image;
}

uint32_t le32(std::string_view b, size_t at) {
  return static_cast<uint32_t>(static_cast<unsigned char>(b[at])) |
         static_cast<uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8 |
         static_cast<uint32_t>(static_cast<unsigned char>(b[at + 2])) << 16 |
         static_cast<uint32_t>(static_cast<unsigned char>(b[at + 3])) << 24;
}

uint16_t le16(std::string_view b, size_t at) {
  return static_cast<uint16_t>(static_cast<unsigned char>(b[at]) |
                               static_cast<unsigned char>(b[at + 1]) << 8);
}

// Some decoders size buffers from header fields before they announce the
// image size: those fields are checked against the bytes first.
bool headerIsSane(ImageFormat format, std::string_view b) {
  if (format == ImageFormat::BMP) {
    if (b.size() < 26) return false;
    const uint32_t headerSize = le32(b, 14);
    static const uint32_t kKnown[] = {12, 16, 40, 52, 56, 64, 108, 124};
    if (std::find(std::begin(kKnown), std::end(kKnown), headerSize) == std::end(kKnown)) return false;
    if (b.size() < 14 + static_cast<size_t>(headerSize)) return false;
    if (le32(b, 10) > b.size()) return false;
    // A palette holds at most 256 colours.
    if (headerSize >= 40 && le32(b, 46) > 256) return false;
    long long width = 0;
    long long height = 0;
    if (headerSize == 12) {
      width = le16(b, 18);
      height = le16(b, 20);
    } else {
      width = static_cast<int32_t>(le32(b, 18));
      height = static_cast<int32_t>(le32(b, 22));
    }
    return imageSizeIsAllowed(std::llabs(width), std::llabs(height));
  }
  if (format == ImageFormat::ICO) {
    const size_t count = le16(b, 4);
    if (count == 0 || b.size() < 6 + 16 * count) return false;
    for (size_t i = 0; i < count; ++i) {
      const size_t entry = 6 + 16 * i;
      const uint64_t length = le32(b, entry + 8);
      const uint64_t offset = le32(b, entry + 12);
      if (offset + length > b.size()) return false;
    }
  }
  return true;
}

}  // namespace

bool imageSizeIsAllowed(long long width, long long height) {
  return width > 0 && height > 0 && width <= kMaxImageSide && height <= kMaxImageSide &&
         width * height <= kMaxImagePixels;
}

ImageFormat imageFormatOfData(std::string_view bytes) {
  using namespace std::string_view_literals;
  if (startsWith(bytes, "\x89PNG\r\n\x1a\n"sv)) return ImageFormat::PNG;
  if (startsWith(bytes, "\xff\xd8\xff"sv)) return ImageFormat::JPEG;
  if (startsWith(bytes, "GIF87a"sv) || startsWith(bytes, "GIF89a"sv)) return ImageFormat::GIF;
  if (startsWith(bytes, "II*\0"sv) || startsWith(bytes, "MM\0*"sv)) return ImageFormat::TIFF;
  if (startsWith(bytes, "BM"sv) && bytes.size() >= 26) return ImageFormat::BMP;
  if (startsWith(bytes, "\0\0\1\0"sv) && bytes.size() >= 22) return ImageFormat::ICO;
  if (startsWith(bytes, "icns"sv)) return ImageFormat::ICNS;
  return ImageFormat::Unknown;
}

std::shared_ptr<Image> readImageData(std::string_view bytes, std::optional<Size> fitting,
                                     Size* naturalSize) {
  const ImageFormat format = imageFormatOfData(bytes);
  const char* name = loaderName(format);
  if (!name || !headerIsSane(format, bytes)) return nullptr;
  GError* error = nullptr;
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type(name, &error);
  if (!loader) {
    if (error) g_error_free(error);
    return nullptr;
  }
  LoadState state{fitting};
  g_signal_connect(loader, "size-prepared", G_CALLBACK(sizePrepared), &state);
  // Fed in pieces so a refused size stops the rest being decoded.
  constexpr size_t kChunk = 64 * 1024;
  bool ok = true;
  for (size_t offset = 0; ok && offset < bytes.size() && !state.refused; offset += kChunk) {
    const size_t length = std::min(kChunk, bytes.size() - offset);
    ok = gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(bytes.data() + offset),
                                 length, &error);
  }
  if (error) g_clear_error(&error);
  const bool closed = gdk_pixbuf_loader_close(loader, &error);
  if (error) g_clear_error(&error);
  std::shared_ptr<Image> image;
  if (ok && closed && !state.refused) {
    if (GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader)) image = imageOfPixbuf(pixbuf);
  }
  g_object_unref(loader);
  if (image && naturalSize) *naturalSize = state.natural;
  return image;
}

std::optional<std::string> readFileUpTo(const std::string& path, std::size_t maxBytes) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return std::nullopt;
  const auto size = std::filesystem::file_size(path, ec);
  if (ec || size > maxBytes) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string bytes(static_cast<size_t>(size), '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(size));
  if (static_cast<std::uintmax_t>(in.gcount()) != size) return std::nullopt;
  return bytes;
}

std::shared_ptr<Image> readImageFile(const std::string& path, std::optional<Size> fitting) {
  auto bytes = readFileUpTo(path, kMaxImageFileBytes);
  if (!bytes) return nullptr;
  return readImageData(*bytes, fitting);
}

}  // namespace platform
