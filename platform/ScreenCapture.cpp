/*
 * Maps capture formats to file extensions, encodes a picture in a chosen format and writes it, and
 * passes capture requests and process-table queries to the screen capture backend. JPEG, TIFF and
 * BMP come from helpers and PNG from the image itself. PDF is drawn here through a cairo stream
 * that appends into a string. The backend is a process-wide atomic pointer set by
 * installScreenCapture, and asking for it before one is installed aborts the process.
 */
#include "platform/ScreenCapture.h"

#include <cairo-pdf.h>
#include <cairo.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "platform/Image.h"
#include "platform/PasteboardWriters.h"
#include "platform/Paths.h"
#include "platform/backend/ScreenCaptureBackend.h"

namespace platform {

namespace {

// cairo's write callback: appends each chunk to the std::string passed as closure and never
// reports a failure.
cairo_status_t appendToString(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

// One page the picture's size, in points, the picture painted over it.
std::optional<std::string> pdfDataOfImage(const Image& image) {
  // An image with no surface or no pixels gives no document rather than an empty page.
  if (!image.surface() || image.pixelsWide() <= 0 || image.pixelsHigh() <= 0) return std::nullopt;
  std::string bytes;
  cairo_surface_t* pdf = cairo_pdf_surface_create_for_stream(
      appendToString, &bytes, image.pixelsWide(), image.pixelsHigh());
  cairo_t* cr = cairo_create(pdf);
  cairo_set_source_surface(cr, image.surface(), 0, 0);
  cairo_paint(cr);
  cairo_destroy(cr);
  // Finishing flushes the whole document into `bytes` before the status is read, so errors from
  // painting or writing show in that status.
  cairo_surface_finish(pdf);
  const bool ok = cairo_surface_status(pdf) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(pdf);
  if (!ok || bytes.empty()) return std::nullopt;
  return bytes;
}

struct FormatName {
  CaptureFormat format;
  const char* extension;
};
// One table drives both directions of the lookup. Matching is exact, so "JPG" or "jpeg" finds no
// format.
constexpr FormatName kFormats[] = {{CaptureFormat::JPEG, "jpg"},
                                   {CaptureFormat::PNG, "png"},
                                   {CaptureFormat::TIFF, "tiff"},
                                   {CaptureFormat::PDF, "pdf"},
                                   {CaptureFormat::BMP, "bmp"}};

}  // namespace

std::optional<CaptureFormat> captureFormatForExtension(std::string_view extension) {
  for (const auto& entry : kFormats)
    if (extension == entry.extension) return entry.format;
  return std::nullopt;
}

std::string extensionOfCaptureFormat(CaptureFormat format) {
  for (const auto& entry : kFormats)
    if (entry.format == format) return entry.extension;
  return "jpg";
}

std::optional<std::string> encodeImage(const Image& image, CaptureFormat format) {
  switch (format) {
    case CaptureFormat::JPEG:
      return jpegDataOfImage(image);
    case CaptureFormat::PNG: {
      auto data = image.pngData();
      if (!data) return std::nullopt;
      return std::move(*data);
    }
    case CaptureFormat::TIFF:
      return tiffDataOfImage(image);
    case CaptureFormat::PDF:
      return pdfDataOfImage(image);
    case CaptureFormat::BMP:
      return bmpDataOfImage(image);
  }
  // Reached only for a value outside the enumerators.
  return std::nullopt;
}

Result<void> writeImageFile(const Image& image, CaptureFormat format, const std::string& path) {
  auto bytes = encodeImage(image, format);
  if (!bytes)
    return makeError(kPlatformErrorDomain, 1,
                     "the picture cannot be encoded as " + extensionOfCaptureFormat(format));
  return writeFileAtomically(path, bytes->data(), bytes->size(), FileDurability::Unsynced);
}

Result<void> capture(const CaptureRequest& request) {
  // Only a path starting with '/' is accepted, and an empty path fails the same way, before the
  // backend is asked.
  if (request.path.empty() || request.path.front() != '/')
    return makeError(kPlatformErrorDomain, 1, "a capture needs an absolute path");
  return backend::screenCapture().capture(request);
}

std::vector<ProcessRecord> processTable() {
  return backend::screenCapture().processTable();
}

}  // namespace platform

namespace platform::backend {

namespace {
std::atomic<ScreenCaptureBackend*> current{nullptr};
}

void installScreenCapture(ScreenCaptureBackend* backend) {
  current = backend;
}

ScreenCaptureBackend& screenCapture() {
  ScreenCaptureBackend* backend = current.load();
  if (!backend) {
    std::fprintf(stderr,
                 "quorvant: no desktop backend installed (asked for the screen capture); "
                 "call platform::sim::install() first\n");
    // Aborting instead of returning: every caller gets a usable backend or the process ends.
    std::abort();
  }
  return *backend;
}

}  // namespace platform::backend
