#include "platform/Sheets.h"

#include <map>

#include "platform/Window.h"

namespace platform {

namespace {
struct Attached {
  std::weak_ptr<Window> sheet;
  SheetDidEnd didEnd;
};
std::map<long, Attached>& sheets() {
  static auto* table = new std::map<long, Attached>;
  return *table;
}
}  // namespace

bool beginSheet(const std::shared_ptr<Window>& sheet, const std::shared_ptr<Window>& docWindow,
                SheetDidEnd didEnd) {
  if (!sheet || !docWindow) return false;
  if (attachedSheet(*docWindow)) return false;
  sheets()[docWindow->windowNumber()] = {sheet, std::move(didEnd)};
  // Hangs from the top of the document window, centred: our windows draw
  // their content over the whole frame, no title bar above it.
  const Rect doc = docWindow->frame();
  const Rect frame = sheet->frame();
  sheet->setFrameOrigin(
      {doc.minX() + (doc.size.width - frame.size.width) / 2, doc.maxY() - frame.size.height});
  sheet->setLevel(docWindow->level());
  // Its edge shows against the window it covers.
  sheet->setHasShadow(true);
  sheet->makeKeyAndOrderFront();
  return true;
}

void endSheet(const std::shared_ptr<Window>& sheet, long returnCode) {
  for (auto it = sheets().begin(); it != sheets().end(); ++it) {
    if (it->second.sheet.lock() != sheet) continue;
    auto didEnd = std::move(it->second.didEnd);
    sheets().erase(it);
    if (didEnd) didEnd(sheet, returnCode);
    return;
  }
}

std::shared_ptr<Window> attachedSheet(const Window& docWindow) {
  auto it = sheets().find(docWindow.windowNumber());
  if (it == sheets().end()) return nullptr;
  auto sheet = it->second.sheet.lock();
  if (!sheet) sheets().erase(it);
  return sheet;
}

void resetSheets() {
  sheets().clear();
}

}  // namespace platform
