#pragma once
// Document-modal sheets: a window attached to the top of another, one at a
// time. Ending the sheet calls its did-end handler with the return code; the
// handler orders the sheet out.
#include <functional>
#include <memory>

namespace platform {

class Window;

using SheetDidEnd = std::function<void(const std::shared_ptr<Window>& sheet, long returnCode)>;

// False when the document window already has a sheet.
bool beginSheet(const std::shared_ptr<Window>& sheet, const std::shared_ptr<Window>& docWindow,
                SheetDidEnd didEnd);
void endSheet(const std::shared_ptr<Window>& sheet, long returnCode = 0);
// The sheet attached to the window; null when none is.
std::shared_ptr<Window> attachedSheet(const Window& docWindow);
// Forgets every attached sheet (tests).
void resetSheets();

}  // namespace platform
