// PDF documents from the user's folders.
#include <cstddef>
#include <cstdint>
#include <string>

#include <glib.h>

#include "platform/PdfPage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Runs once per process: an empty GLib default log handler drops every message sent to it.
  static const bool quiet = [] {
    g_log_set_default_handler([](const gchar*, GLogLevelFlags, const gchar*, gpointer) {}, nullptr);
    return true;
  }();
  (void)quiet;
  // Every input is given the PDF header in front of the fuzzed bytes.
  std::string bytes = "%PDF-";
  bytes.append(reinterpret_cast<const char*>(data), size);
  platform::firstPageOfPDFData(bytes);
  return 0;
}
