/*
 * Simulates pointer drags and drags that come from other programs. drag() turns a gesture into
 * SimInput key and mouse events. outsidePasteboard builds a pasteboard from the given values;
 * dropFromOutside uses it for a drop at one point, and beginOutsideDrag for a session that rests
 * under a held left button. That session is kept only as a weak reference in restingDrag(). The
 * move, release and cancel calls reach it through outsideDrag(), which forgets it once it stops
 * running. Release and cancel clear the pressed buttons that begin set.
 */
#include "platform/sim/SimDragging.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "platform/Bundle.h"
#include "platform/FileManager.h"
#include "platform/FileURL.h"
#include "platform/Pasteboard.h"
#include "platform/sim/SimInput.h"
#include "platform/sim/SimScreens.h"

namespace platform::sim {

namespace {

// Pointer steps of a drag gesture: short enough that views see it travel.
constexpr double kDragStep = 4;
// Caps the events a long drag posts: beyond 800 points (200 × 4) each step grows longer than
// kDragStep.
constexpr int kMaxDragSteps = 200;

// Takes text as valid exactly when a string stored on a throwaway PasteboardItem can be read back.
bool isValidUTF8(const std::string& text) {
  PasteboardItem probe;
  probe.setString(text, "probe");
  return probe.stringForType("probe").has_value();
}

}  // namespace

// No dragged event is posted at `from`. Step i lands at fraction i/steps of the way, so the last
// lands exactly on `to`. For example, from (0,0) to (10,0) gives ceil(10/4) = 3 steps, at x =
// 3.33, 6.67 and 10. The clamp's minimum of 1 still posts one dragged event for a zero-length
// drag.
void drag(Point from, Point to, const std::vector<std::uint16_t>& modifierKeys) {
  auto& input = SimInput::shared();
  for (auto key : modifierKeys) input.postKey(key, true);
  input.postMouseDown(from, false);
  const double distance = std::hypot(to.x - from.x, to.y - from.y);
  const int steps = std::clamp(static_cast<int>(std::ceil(distance / kDragStep)), 1, kMaxDragSteps);
  for (int i = 1; i <= steps; ++i) {
    const double t = static_cast<double>(i) / steps;
    input.postMouseDragged({from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t}, false);
  }
  input.postMouseUp(to, false);
  for (auto it = modifierKeys.rbegin(); it != modifierKeys.rend(); ++it) input.postKey(*it, false);
}

std::shared_ptr<DraggingPasteboard> outsidePasteboard(OutsideDropKind kind,
                                                      const std::vector<std::string>& values,
                                                      std::vector<std::string>* skipped) {
  auto pasteboard = std::make_shared<DraggingPasteboard>();
  // Records "value: reason", with invalid UTF-8 shown as "(not UTF-8)" so that the list holds only
  // valid text. Does nothing when `skipped` is null.
  auto skip = [&](const std::string& value, const char* why) {
    if (skipped)
      skipped->push_back((isValidUTF8(value) ? value : std::string("(not UTF-8)")) + ": " + why);
  };
  switch (kind) {
    case OutsideDropKind::Files: {
      PlistArray paths;
      std::vector<std::shared_ptr<PasteboardItem>> items;
      for (auto& path : values) {
        // A path with an embedded NUL is skipped under the same "not UTF-8" reason.
        if (!isValidUTF8(path) || path.find('\0') != std::string::npos) {
          skip(path, "not UTF-8");
          continue;
        }
        if (path.empty() || path.front() != '/') {
          skip(path, "not an absolute path");
          continue;
        }
        // The desktop's application bundles and their folders count, on disk or not.
        if (!fileExistsAtPath(path)) {
          skip(path, "no such file");
          continue;
        }
        // A bundle gets a folder URL even where isFolderAtPath would say no.
        const bool isBundle = Bundle::bundleWithPath(path).has_value();
        auto item = std::make_shared<PasteboardItem>();
        item->setString(fileURLWithPath(path, isBundle || isFolderAtPath(path)),
                        kPasteboardTypeFileURL);
        items.push_back(item);
        paths.emplace_back(path);
      }
      // Only the first item carries the file-names list, and it lists every accepted path in
      // order.
      if (!items.empty())
        items.front()->setPropertyList(PlistValue(paths), kPasteboardTypeFilenames);
      for (auto& item : items) pasteboard->addItem(item);
      break;
    }
    // Each valid value becomes its own item.
    case OutsideDropKind::Text:
      for (auto& text : values) {
        if (!isValidUTF8(text)) {
          skip(text, "not UTF-8");
          continue;
        }
        auto item = std::make_shared<PasteboardItem>();
        item->setString(text, kPasteboardTypeString);
        pasteboard->addItem(item);
      }
      break;
    case OutsideDropKind::URL:
      for (auto& url : values) {
        if (!isValidUTF8(url) || !isAbsoluteURLString(url)) {
          skip(url, "not a URL");
          continue;
        }
        auto item = std::make_shared<PasteboardItem>();
        item->setString(url, kPasteboardTypeURL);
        pasteboard->addItem(item);
      }
      break;
  }
  return pasteboard;
}

OutsideDrop dropFromOutside(OutsideDropKind kind, const std::vector<std::string>& values,
                            Point global, DragOperation sourceMask) {
  OutsideDrop outcome;
  auto pasteboard = outsidePasteboard(kind, values, &outcome.skipped);
  outcome.items = pasteboard->pasteboardItems().size();
  // With nothing accepted, the pointer does not move and no session starts; taken stays false.
  if (outcome.items == 0) return outcome;
  // The user carries the drag in over our window and lets go there.
  SimScreens::shared().setMouseLocation(global);
  // The pointer has already moved when no session comes back; the outcome then reports taken as
  // false.
  auto session = DraggingSession::beginFromOutside(pasteboard, global, sourceMask);
  if (!session) return outcome;
  session->releaseAt(global);
  // Judged after the release from the session's final operation.
  outcome.taken = session->currentOperation() != kDragOperationNone;
  return outcome;
}

namespace {

// A weak reference, so it never keeps the resting drag alive by itself.
std::weak_ptr<DraggingSession>& restingDrag() {
  static std::weak_ptr<DraggingSession> session;
  return session;
}

// The mask given to setPressedMouseButtons while the resting drag is held; 0 is passed for no
// button.
constexpr unsigned kLeftButton = 1;

}  // namespace

OutsideDrop beginOutsideDrag(OutsideDropKind kind, const std::vector<std::string>& values,
                             Point global) {
  OutsideDrop outcome;
  auto pasteboard = outsidePasteboard(kind, values, &outcome.skipped);
  outcome.items = pasteboard->pasteboardItems().size();
  // Unlike dropFromOutside, a running drag is checked here before the pointer moves.
  if (outcome.items == 0 || DraggingSession::current()) return outcome;
  SimScreens::shared().setMouseLocation(global);
  SimScreens::shared().setPressedMouseButtons(kLeftButton);
  auto session = DraggingSession::beginFromOutside(pasteboard, global);
  // The held button is undone when no session starts, but the pointer stays at `global`.
  if (!session) {
    SimScreens::shared().setPressedMouseButtons(0);
    return outcome;
  }
  restingDrag() = session;
  outcome.taken = session->currentOperation() != kDragOperationNone;
  return outcome;
}

std::shared_ptr<DraggingSession> outsideDrag() {
  auto session = restingDrag().lock();
  // A session that has stopped is forgotten, so later calls report that none runs.
  if (session && !session->isRunning()) {
    restingDrag().reset();
    return nullptr;
  }
  return session;
}

bool moveOutsideDrag(Point global) {
  auto session = outsideDrag();
  if (!session) return false;
  SimScreens::shared().setMouseLocation(global);
  session->moveTo(global);
  return true;
}

std::optional<bool> releaseOutsideDrag() {
  auto session = outsideDrag();
  if (!session) return std::nullopt;
  // Forgotten and the button lifted before the drop, so code run by releaseAt already sees no
  // resting drag and no pressed button.
  restingDrag().reset();
  SimScreens::shared().setPressedMouseButtons(0);
  // Drops at the session's current location: the last point given to beginOutsideDrag or
  // moveOutsideDrag.
  session->releaseAt(session->location());
  return session->currentOperation() != kDragOperationNone;
}

bool cancelOutsideDrag() {
  auto session = outsideDrag();
  if (!session) return false;
  restingDrag().reset();
  SimScreens::shared().setPressedMouseButtons(0);
  session->cancel();
  return true;
}

}  // namespace platform::sim
