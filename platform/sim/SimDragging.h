#pragma once
// Drags on the simulated desktop: the user's press, drag and release
// gesture, and drops of things dragged from other programs (files from the
// file manager, text, web addresses). Points are global: origin at the
// bottom left of the primary screen, y up. Main thread only.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Dragging.h"
#include "platform/Geometry.h"

namespace platform::sim {

// The button goes down at `from`, the pointer moves to `to` in small steps
// with it held, and the button goes up there. The modifier keys (key codes)
// go down before the press and up after the release, in reverse order.
void drag(Point from, Point to, const std::vector<std::uint16_t>& modifierKeys = {});

enum class OutsideDropKind { Files, Text, URL };

struct OutsideDrop {
  std::size_t items = 0;             // pasteboard items the drag carried
  std::vector<std::string> skipped;  // values left out, and why ("PATH: reason")
  bool taken = false;                // a view of ours performed the drop
};

// What a drag from another program carries. Files: one item per file with
// its "public.file-url", and the list of paths under the file-names type on
// the first; paths that are relative, missing or not UTF-8 are skipped.
// Text: one item of UTF-8 text. URL: one item with "public.url" holding an
// absolute URL. Text or URLs that are not valid UTF-8 (or not URLs) are
// skipped.
std::shared_ptr<DraggingPasteboard> outsidePasteboard(OutsideDropKind kind,
                                                      const std::vector<std::string>& values,
                                                      std::vector<std::string>* skipped);

// Another program's drag enters at `global` and is released there. Nothing
// is dropped when every value was skipped or a drag is already running.
// `sourceMask` is what the other program offers (copy, link and generic
// unless told; copy alone for a file manager that only copies).
OutsideDrop dropFromOutside(OutsideDropKind kind, const std::vector<std::string>& values,
                            Point global,
                            DragOperation sourceMask = kDragOperationCopy | kDragOperationLink |
                                                       kDragOperationGeneric);

// Another program's drag enters at `global` and rests there with the left
// button held, until it is moved, released or cancelled below. Nothing
// starts when every value was skipped or a drag is already running.
OutsideDrop beginOutsideDrag(OutsideDropKind kind, const std::vector<std::string>& values,
                             Point global);
// The resting drag from another program, if one runs.
std::shared_ptr<DraggingSession> outsideDrag();
// The resting drag moves to `global`; false when none runs.
bool moveOutsideDrag(Point global);
// The button goes up where the resting drag is: it drops there. Whether a
// view of ours performed the drop; nullopt when no drag runs.
std::optional<bool> releaseOutsideDrag();
// The resting drag ends without a drop; false when none runs.
bool cancelOutsideDrag();

}  // namespace platform::sim
