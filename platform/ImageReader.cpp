/*
 * Turns outside image bytes into Cairo-backed Image objects. readImageFile loads the whole file
 * through readFileUpTo and passes the bytes to readImageData, which picks a format by signature
 * with imageFormatOfData. A PNG with a fitting size goes first to decodePNG, a libpng reader that
 * averages rows into a smaller Image as they arrive. Refused or damaged PNGs stop there, while
 * interlaced ones fall through. Every other case goes to a GdkPixbuf loader: headerIsSane vets BMP
 * and ICO headers first, sizePrepared refuses or shrinks the declared size, and imageOfPixbuf
 * copies the finished pixbuf into a premultiplied surface.
 */
#include "platform/ImageReader.h"

#include <cairo.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "platform/Image.h"
#include "platform/Log.h"

namespace platform {

namespace {

// substr clamps to the available length, so bytes shorter than the prefix compare unequal instead
// of throwing.
bool startsWith(std::string_view bytes, std::string_view prefix) {
  return bytes.substr(0, prefix.size()) == prefix;
}

// The GdkPixbuf loader type for each listed format; Unknown yields null, which readImageData
// treats as a refusal.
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

// Shared by readImageData and sizePrepared through the signal's user data; the write loop reads
// `refused` to stop feeding bytes.
struct LoadState {
  std::optional<Size> fitting;
  long long wholeDecodeLimit = kMaxImagePixels;
  long long pixelLimit = kMaxImagePixels;
  bool shrinksWhileDecoding = false;
  bool refused = false;
  Size natural;
};

// Runs once the loader knows the declared size, before pixels are allocated. It records the
// natural size, refuses it against the limits, or asks for a smaller decode: 4000x3000 fitted to
// 400x400 gives factor 0.1 and a request for 400x300.
void sizePrepared(GdkPixbufLoader* loader, int width, int height, gpointer data) {
  auto* state = static_cast<LoadState*>(data);
  state->natural = Size{static_cast<double>(width), static_cast<double>(height)};
  const long long pixels = static_cast<long long>(width) * height;
  // The whole-decode limit applies only to decoders that cannot shrink while decoding;
  // readImageData marks JPEG as able to.
  const bool wholeDecodeTooLarge = !state->shrinksWhileDecoding && pixels > state->wholeDecodeLimit;
  if (!imageSizeIsAllowed(width, height) || wholeDecodeTooLarge || pixels > state->pixelLimit) {
    // A zero size makes the decoders stop before they allocate.
    state->refused = true;
    gdk_pixbuf_loader_set_size(loader, 0, 0);
    return;
  }
  // A fitting side of zero or less disables shrinking, and a factor of 1 or more keeps the natural
  // size, so pictures are never enlarged.
  if (state->fitting && state->fitting->width > 0 && state->fitting->height > 0) {
    const double factor =
        std::min(state->fitting->width / width, state->fitting->height / height);
    if (factor < 1) {
      gdk_pixbuf_loader_set_size(loader, std::max(1, int(std::ceil(width * factor))),
                                 std::max(1, int(std::ceil(height * factor))));
    }
  }
}

// Copies an 8-bit, 3- or 4-channel pixbuf into a new Image; any other layout, or a failed surface,
// gives none.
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
  // Cairo needs a flush before its pixel data is written directly and mark_dirty afterwards so it
  // sees the change.
  cairo_surface_flush(surface);
  unsigned char* out = cairo_image_surface_get_data(surface);
  const int outStride = cairo_image_surface_get_stride(surface);
  const guchar* in = gdk_pixbuf_read_pixels(pixbuf);
  const int inStride = gdk_pixbuf_get_rowstride(pixbuf);
  const bool alpha = gdk_pixbuf_get_has_alpha(pixbuf) && channels == 4;
  for (int y = 0; y < height; ++y) {
    // Rows are addressed by each side's stride, which may include padding, not by width times
    // channels.
    const guchar* src = in + static_cast<size_t>(y) * inStride;
    auto* dst = reinterpret_cast<std::uint32_t*>(out + static_cast<size_t>(y) * outStride);
    for (int x = 0; x < width; ++x) {
      // Pixels without alpha are opaque. Each channel is premultiplied: red 200 at alpha 128
      // becomes 200*128/255 = 100.
      const unsigned a = alpha ? src[3] : 255;
      const unsigned r = src[0] * a / 255;
      const unsigned g = src[1] * a / 255;
      const unsigned b = src[2] * a / 255;
      // Cairo's ARGB32 pixel is one native 32-bit word with alpha in the top byte, so writing
      // whole words works on either byte order.
      dst[x] = (a << 24) | (r << 16) | (g << 8) | b;
      src += channels;
    }
  }
  cairo_surface_mark_dirty(surface);
  return image;
}

// Little-endian reads; callers keep `at + 3` within the bytes.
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
  // imageFormatOfData only reports BMP for at least 26 bytes, so the fixed offsets below stay in
  // range once the header size has been checked.
  if (format == ImageFormat::BMP) {
    if (b.size() < 26) return false;
    const uint32_t headerSize = le32(b, 14);
    static const uint32_t kKnown[] = {12, 16, 40, 52, 56, 64, 108, 124};
    if (std::find(std::begin(kKnown), std::end(kKnown), headerSize) == std::end(kKnown)) return false;
    if (b.size() < 14 + static_cast<size_t>(headerSize)) return false;
    // The pixel data offset must point inside the bytes.
    if (le32(b, 10) > b.size()) return false;
    // A palette holds at most 256 colours.
    if (headerSize >= 40 && le32(b, 46) > 256) return false;
    long long width = 0;
    long long height = 0;
    if (headerSize == 12) {
      width = le16(b, 18);
      height = le16(b, 20);
    } else {
      // Larger headers store signed 32-bit sides; their magnitudes are checked.
      width = static_cast<int32_t>(le32(b, 18));
      height = static_cast<int32_t>(le32(b, 22));
    }
    return imageSizeIsAllowed(std::llabs(width), std::llabs(height));
  }
  if (format == ImageFormat::ICO) {
    // The ICO verdict needs at least 22 bytes, so the entry count can be read; every 16-byte entry
    // must then be present.
    const size_t count = le16(b, 4);
    if (count == 0 || b.size() < 6 + 16 * count) return false;
    for (size_t i = 0; i < count; ++i) {
      const size_t entry = 6 + 16 * i;
      const uint64_t length = le32(b, entry + 8);
      const uint64_t offset = le32(b, entry + 12);
      // Offset plus length is summed in 64 bits, so two large 32-bit fields cannot wrap past the
      // check.
      if (offset + length > b.size()) return false;
    }
  }
  return true;
}

// The size a picture of `natural` size is decoded at to fit `fitting`: never
// larger than it is.
Size fittedSize(int width, int height, std::optional<Size> fitting) {
  // Uses the same arithmetic as sizePrepared, so both decoding paths pick the same size for the
  // same picture.
  if (!fitting || !(fitting->width > 0 && fitting->height > 0))
    return Size{double(width), double(height)};
  const double factor = std::min(fitting->width / width, fitting->height / height);
  if (factor >= 1) return Size{double(width), double(height)};
  return Size{double(std::max(1, int(std::ceil(width * factor)))),
              double(std::max(1, int(std::ceil(height * factor))))};
}

// A PNG read row by row and shrunk as it is read: memory follows the size it
// is decoded at, plus one row, whatever size it claims. Interlaced pictures
// come in passes that need the whole picture at once; they are left to the
// general reader.
struct PNGRead {
  std::string_view bytes;
  // Read cursor into `bytes` for readPNGBytes.
  std::size_t at = 0;
  std::optional<Size> fitting;
  long long pixelLimit = kMaxImagePixels;
  bool interlaced = false;
  bool refused = false;
  Size natural;
  // One decoded RGBA row of the natural width.
  std::vector<png_byte> row;
  // Premultiplied channel sums of the output row being gathered.
  std::vector<std::uint64_t> sums;
  std::vector<std::uint32_t> column;  // the output column of each input column
  // How many input columns fall in each output column.
  std::vector<std::uint32_t> columnWeight;
  std::shared_ptr<Image> image;
};

// Running past the end raises png_error, which reaches failPNG and jumps back to decodePNG.
void readPNGBytes(png_structp png, png_bytep out, png_size_t length) {
  auto* read = static_cast<PNGRead*>(png_get_io_ptr(png));
  if (length > read->bytes.size() - read->at) png_error(png, "truncated");
  std::memcpy(out, read->bytes.data() + read->at, length);
  read->at += length;
}

// Warnings are dropped; only errors stop the read.
void ignorePNGWarning(png_structp, png_const_charp) {}

// Damaged data is an answer of none, said in our log rather than on stderr.
[[noreturn]] void failPNG(png_structp png, png_const_charp message) {
  systemLog(LogLevel::Info, std::string("PNG data not read: ") + (message ? message : ""));
  png_longjmp(png, 1);
}

// No object with a destructor lives in this frame: libpng leaves it by
// longjmp on an error.
bool decodePNG(PNGRead& read) {
  png_structp png =
      png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, failPNG, ignorePNGWarning);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  // setjmp returns nonzero when failPNG jumps back, so every libpng error lands here and frees the
  // structs; `info` may still be null.
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    return false;
  }
  png_set_read_fn(png, &read, readPNGBytes);
  // libpng itself rejects wider or taller headers inside png_read_info.
  png_set_user_limits(png, kMaxImageSide, kMaxImageSide);
  png_read_info(png, info);
  const int width = static_cast<int>(png_get_image_width(png, info));
  const int height = static_cast<int>(png_get_image_height(png, info));
  read.natural = Size{double(width), double(height)};
  read.interlaced = png_get_interlace_type(png, info) != PNG_INTERLACE_NONE;
  // The size is judged from the header alone, before any buffer is sized from it.
  read.refused = !imageSizeIsAllowed(width, height) ||
                 static_cast<long long>(width) * height > read.pixelLimit;
  // readImageData reads these flags: a refusal ends the read, an interlaced picture goes to the
  // general reader.
  if (read.refused || read.interlaced) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  // These transforms turn every colour type and depth into 8-bit RGBA, four bytes per pixel, which
  // the next check confirms.
  png_set_expand(png);
  png_set_strip_16(png);
  png_set_gray_to_rgb(png);
  png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
  png_read_update_info(png, info);
  if (png_get_rowbytes(png, info) != static_cast<png_size_t>(width) * 4) png_error(png, "layout");

  const Size out = fittedSize(width, height, read.fitting);
  const int outWidth = int(out.width), outHeight = int(out.height);
  read.row.resize(static_cast<std::size_t>(width) * 4);
  read.sums.assign(static_cast<std::size_t>(outWidth) * 4, 0);
  read.column.resize(static_cast<std::size_t>(width));
  read.columnWeight.assign(static_cast<std::size_t>(outWidth), 0);
  for (int x = 0; x < width; ++x) {
    // Input columns map to output columns by proportion: 5 columns into 2 give 0,0,0,1,1, with
    // weights 3 and 2.
    read.column[x] = static_cast<std::uint32_t>(std::int64_t(x) * outWidth / width);
    ++read.columnWeight[read.column[x]];
  }
  read.image = Image::make(out);
  cairo_surface_t* surface = read.image->surface();
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) png_error(png, "no surface");
  cairo_surface_flush(surface);
  unsigned char* pixels = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);

  int outRow = 0;
  std::uint64_t rowsGathered = 0;
  // Writes the gathered output row as the average of its box: with 2 rows gathered, output column
  // 0 above divides its sums by 2*3 = 6.
  auto emit = [&] {
    auto* dst =
        reinterpret_cast<std::uint32_t*>(pixels + static_cast<std::size_t>(outRow) * stride);
    for (int x = 0; x < outWidth; ++x) {
      const std::uint64_t weight = rowsGathered * read.columnWeight[x];
      const std::uint64_t* sum = &read.sums[static_cast<std::size_t>(x) * 4];
      const auto channel = [&](int c) { return weight ? std::uint32_t(sum[c] / weight) : 0u; };
      dst[x] = channel(3) << 24 | channel(0) << 16 | channel(1) << 8 | channel(2);
    }
    std::fill(read.sums.begin(), read.sums.end(), 0);
    rowsGathered = 0;
  };
  for (int y = 0; y < height; ++y) {
    png_read_row(png, read.row.data(), nullptr);
    // Input rows map to output rows the same way; when the target moves on, the finished row is
    // written before this one is added.
    const int target = static_cast<int>(std::int64_t(y) * outHeight / height);
    if (target != outRow) {
      emit();
      outRow = target;
    }
    const png_byte* src = read.row.data();
    for (int x = 0; x < width; ++x, src += 4) {
      const unsigned a = src[3];
      std::uint64_t* sum = &read.sums[static_cast<std::size_t>(read.column[x]) * 4];
      // Channels are premultiplied before summing, so transparent pixels add little colour to the
      // average.
      sum[0] += src[0] * a / 255;
      sum[1] += src[1] * a / 255;
      sum[2] += src[2] * a / 255;
      sum[3] += a;
    }
    ++rowsGathered;
  }
  // The last output row is never followed by a change of target, so it is written here.
  emit();
  cairo_surface_mark_dirty(surface);
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

}  // namespace

// The side checks short-circuit before the product, which therefore cannot overflow; 10000x10000
// passes both sides but its 100,000,000 pixels exceed the cap.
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
  // The minimum lengths for BMP and ICO let headerIsSane read its fixed offsets.
  if (startsWith(bytes, "BM"sv) && bytes.size() >= 26) return ImageFormat::BMP;
  if (startsWith(bytes, "\0\0\1\0"sv) && bytes.size() >= 22) return ImageFormat::ICO;
  if (startsWith(bytes, "icns"sv)) return ImageFormat::ICNS;
  return ImageFormat::Unknown;
}

std::shared_ptr<Image> readImageData(std::string_view bytes, std::optional<Size> fitting,
                                     Size* naturalSize, long long wholeDecodeLimit,
                                     long long pixelLimit) {
  const ImageFormat format = imageFormatOfData(bytes);
  // The row-by-row path is used only when a fitting size is given; otherwise PNG goes to the
  // loader.
  if (format == ImageFormat::PNG && fitting) {
    PNGRead read;
    read.bytes = bytes;
    read.fitting = fitting;
    read.pixelLimit = pixelLimit;
    if (decodePNG(read)) {
      if (naturalSize) *naturalSize = read.natural;
      return read.image;
    }
    // Only an interlaced PNG falls through; any other failure is final.
    if (read.refused || !read.interlaced) return nullptr;
  }
  const char* name = loaderName(format);
  if (!name || !headerIsSane(format, bytes)) return nullptr;
  GError* error = nullptr;
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type(name, &error);
  if (!loader) {
    if (error) g_error_free(error);
    return nullptr;
  }
  // Aggregate order: fitting, both limits, then whether the decoder shrinks while decoding.
  LoadState state{fitting, wholeDecodeLimit, pixelLimit, format == ImageFormat::JPEG};
  g_signal_connect(loader, "size-prepared", G_CALLBACK(sizePrepared), &state);
  // Fed in pieces so a refused size stops the rest being decoded.
  constexpr size_t kChunk = 64 * 1024;
  bool ok = true;
  // Feeding stops at the first write failure or as soon as sizePrepared refuses.
  for (size_t offset = 0; ok && offset < bytes.size() && !state.refused; offset += kChunk) {
    const size_t length = std::min(kChunk, bytes.size() - offset);
    ok = gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(bytes.data() + offset),
                                 length, &error);
  }
  if (error) g_clear_error(&error);
  // The loader is closed even after a failure; the image counts only if writing, closing and
  // sizing all succeeded.
  const bool closed = gdk_pixbuf_loader_close(loader, &error);
  if (error) g_clear_error(&error);
  std::shared_ptr<Image> image;
  if (ok && closed && !state.refused) {
    // The loader owns its pixbuf, so the pixels are copied out before the loader is released.
    if (GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader)) image = imageOfPixbuf(pixbuf);
  }
  g_object_unref(loader);
  // naturalSize is left untouched on failure.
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
  // A short read, for example when the file shrank after its size was taken, gives none.
  if (static_cast<std::uintmax_t>(in.gcount()) != size) return std::nullopt;
  return bytes;
}

// Uses the default limits and does not report the natural size.
std::shared_ptr<Image> readImageFile(const std::string& path, std::optional<Size> fitting) {
  auto bytes = readFileUpTo(path, kMaxImageFileBytes);
  if (!bytes) return nullptr;
  return readImageData(*bytes, fitting);
}

}  // namespace platform
