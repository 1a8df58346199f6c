/*
 * Draws page one of a PDF into a new image. The bytes must start with the PDF signature; they are
 * handed to Poppler, and the page's size in points sets the image size. Cairo paints the image
 * white and then renders the page over it. The file variant reads at most kMaxImageFileBytes and
 * hands the bytes to the data variant. Every failure returns null.
 */
#include "platform/PdfPage.h"

#include <cairo.h>
#include <poppler.h>

#include <cmath>

#include "platform/Image.h"
#include "platform/ImageReader.h"

namespace platform {

std::shared_ptr<Image> firstPageOfPDFData(std::string_view bytes) {
  if (bytes.substr(0, 5) != "%PDF-") return nullptr;
  GBytes* data = g_bytes_new(bytes.data(), bytes.size());
  GError* error = nullptr;
  PopplerDocument* document = poppler_document_new_from_bytes(data, nullptr, &error);
  // Poppler holds its own reference to the bytes, so this one can be dropped at once.
  g_bytes_unref(data);
  if (!document) {
    if (error) g_error_free(error);
    return nullptr;
  }
  std::shared_ptr<Image> image;
  if (poppler_document_get_n_pages(document) > 0) {
    if (PopplerPage* page = poppler_document_get_page(document, 0)) {
      double width = 0;
      double height = 0;
      poppler_page_get_size(page, &width, &height);
      // Sizes are rounded up to whole points before the check, so a 612.3 by 792 page is checked
      // as 613 by 792. A non-finite or refused size leaves the image null.
      if (std::isfinite(width) && std::isfinite(height) &&
          imageSizeIsAllowed(std::llround(std::ceil(width)), std::llround(std::ceil(height)))) {
        image = Image::make(Size{width, height});
        cairo_t* cr = cairo_create(image->surface());
        // The white fill first means areas the page leaves unpainted show white.
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_paint(cr);
        poppler_page_render(page, cr);
        cairo_destroy(cr);
      }
      g_object_unref(page);
    }
  }
  g_object_unref(document);
  return image;
}

std::shared_ptr<Image> firstPageOfPDFFile(const std::string& path) {
  auto bytes = readFileUpTo(path, kMaxImageFileBytes);
  if (!bytes) return nullptr;
  return firstPageOfPDFData(*bytes);
}

}  // namespace platform
