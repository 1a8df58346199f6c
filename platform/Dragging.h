#pragma once
// Drag and drop between views. A drag carries a pasteboard of items (one per
// dragged thing, each with data under one or more types), an image, and the
// mask of operations its source allows. A destination is the deepest view
// under the pointer registered for one of the pasteboard's types (views that
// take no drags do not hide those behind them); it hears entered, updated,
// exited, and on release prepare, perform and conclude. Drags start from a view of this program
// (View::beginDraggingSession) or come from another program (the desktop).
// Main thread only.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Geometry.h"
#include "platform/PropertyList.h"

namespace platform {

class Image;
class View;
class Window;
struct Event;

using DragOperation = std::uint64_t;
inline constexpr DragOperation kDragOperationNone = 0;
inline constexpr DragOperation kDragOperationCopy = 1;
inline constexpr DragOperation kDragOperationLink = 2;
inline constexpr DragOperation kDragOperationGeneric = 4;
inline constexpr DragOperation kDragOperationPrivate = 8;
inline constexpr DragOperation kDragOperationMove = 16;
inline constexpr DragOperation kDragOperationDelete = 32;
inline constexpr DragOperation kDragOperationEvery = ~DragOperation{0};

enum class DraggingContext { OutsideApplication, WithinApplication };

// Types a drop from another program may carry, besides those of Pasteboard.h.
// A file list: an array of absolute paths.
inline const std::string kPasteboardTypeFilenames = "NSFilenamesPboardType";

// A view may register for the older names of types ("NSStringPboardType",
// "NSURLPboardType", ...); each is taken as the modern types it stands for
// as well as itself. "NSURLPboardType" takes file URLs too, as the desktop's
// own address type always did. Any other type stands for itself only.
std::vector<std::string> pasteboardTypesMatchingType(const std::string& type);

// One dragged thing: data under each of its types, in the order they were set.
// Text is stored as its UTF-8 bytes; other property lists in binary form.
class PasteboardItem {
 public:
  std::vector<std::string> types() const { return types_; }
  bool setData(const PlistData& data, const std::string& type);
  bool setData(PlistData&& data, const std::string& type);
  bool setString(const std::string& string, const std::string& type);
  bool setPropertyList(const PlistValue& propertyList, const std::string& type);
  std::optional<PlistData> dataForType(const std::string& type) const;
  // Nullopt when absent or not valid UTF-8.
  std::optional<std::string> stringForType(const std::string& type) const;
  // Nullopt when absent or not a property list.
  std::optional<PlistValue> propertyListForType(const std::string& type) const;
  // The first of `types` this item holds.
  std::optional<std::string> availableTypeFromArray(const std::vector<std::string>& types) const;

 private:
  std::vector<std::string> types_;
  // Shared, never changed in place: copies of an item (a pasteboard read
  // hands out several) do not copy a large payload.
  std::map<std::string, std::shared_ptr<const PlistData>> data_;
};

// What a drag carries. The pasteboard-wide readers answer from the first item
// that holds the type.
class DraggingPasteboard {
 public:
  const std::vector<std::shared_ptr<PasteboardItem>>& pasteboardItems() const { return items_; }
  void addItem(std::shared_ptr<PasteboardItem> item);
  // Every type of every item, each once, in first-seen order.
  std::vector<std::string> types() const;
  std::optional<std::string> availableTypeFromArray(const std::vector<std::string>& types) const;
  std::optional<PlistData> dataForType(const std::string& type) const;
  std::optional<std::string> stringForType(const std::string& type) const;
  std::optional<PlistValue> propertyListForType(const std::string& type) const;

 private:
  std::vector<std::shared_ptr<PasteboardItem>> items_;
};

// An object that can put itself on a pasteboard (an item being dragged).
// A string value is written as text, data as it is, anything else as a
// property list.
class PasteboardWriting {
 public:
  virtual ~PasteboardWriting() = default;
  virtual std::vector<std::string> writableTypesForPasteboard() const = 0;
  virtual std::optional<PlistValue> pasteboardPropertyListForType(
      const std::string& type) const = 0;
};

// The item an object writes: a string value as text, data as it is,
// anything else as a property list.
std::shared_ptr<PasteboardItem> pasteboardItemFromWriter(const PasteboardWriting& writer);

// One thing being dragged: what it writes, and where and how it is shown
// (its frame in the source view's coordinates and its image).
class DraggingItem {
 public:
  explicit DraggingItem(std::shared_ptr<PasteboardWriting> pasteboardWriter)
      : writer_(std::move(pasteboardWriter)) {}
  const std::shared_ptr<PasteboardWriting>& item() const { return writer_; }
  Rect draggingFrame() const { return frame_; }
  void setDraggingFrame(Rect frame) { frame_ = frame; }
  std::shared_ptr<Image> imageContents() const { return image_; }
  void setDraggingFrame(Rect frame, std::shared_ptr<Image> contents) {
    frame_ = frame;
    image_ = std::move(contents);
  }

 private:
  std::shared_ptr<PasteboardWriting> writer_;
  Rect frame_;
  std::shared_ptr<Image> image_;
};

class DraggingSession;

// The source's side of a drag started in this program. Points are global
// (origin at the bottom left of the primary screen, y up).
class DraggingSource {
 public:
  virtual ~DraggingSource() = default;
  // The operations the source allows; none makes every destination refuse.
  virtual DragOperation draggingSessionSourceOperationMaskForDraggingContext(
      DraggingSession& session, DraggingContext context) = 0;
  virtual void draggingSessionWillBeginAtPoint(DraggingSession&, Point) {}
  virtual void draggingSessionMovedToPoint(DraggingSession&, Point) {}
  // `operation` is what the destination did; none when nothing took the drop.
  virtual void draggingSessionEndedAtPoint(DraggingSession&, Point, DragOperation) {}
};

// What a destination learns about the drag under the pointer.
class DraggingInfo {
 public:
  virtual ~DraggingInfo() = default;
  virtual std::shared_ptr<DraggingPasteboard> draggingPasteboard() const = 0;
  // The source's mask; outside drops offer copy, link and generic.
  virtual DragOperation draggingSourceOperationMask() const = 0;
  // In the base coordinates of the destination's window.
  virtual Point draggingLocation() const = 0;
  virtual std::shared_ptr<Window> draggingDestinationWindow() const = 0;
  // Null for a drag from another program.
  virtual std::shared_ptr<DraggingSource> draggingSource() const = 0;
  // Different for every drag; the same throughout one.
  virtual long draggingSequenceNumber() const = 0;
  // The image of the first dragged item; null when none was given.
  virtual std::shared_ptr<Image> draggedImage() const = 0;
  virtual const std::vector<std::shared_ptr<DraggingItem>>& draggingItems() const = 0;
};

// A running drag: the source's items on their pasteboard and the destination
// under the pointer. Drives the destinations' calls as the pointer moves and
// when it is released. At most one runs at a time.
class DraggingSession : public DraggingInfo, public std::enable_shared_from_this<DraggingSession> {
  struct Token {};

 public:
  DraggingSession(Token, std::vector<std::shared_ptr<DraggingItem>> items,
                  std::shared_ptr<DraggingPasteboard> pasteboard,
                  std::weak_ptr<DraggingSource> source, DragOperation outsideMask);
  ~DraggingSession() override;

  // The running drag, if any.
  static std::shared_ptr<DraggingSession> current();
  // A drag from a view of this program, at `global`.
  static std::shared_ptr<DraggingSession> beginFromSource(
      const std::vector<std::shared_ptr<DraggingItem>>& items,
      const std::shared_ptr<DraggingSource>& source, Point global);
  // A drag that another program started and that is now at `global`; it
  // offers the operations of `sourceMask` (copy, link and generic unless told).
  static std::shared_ptr<DraggingSession> beginFromOutside(
      std::shared_ptr<DraggingPasteboard> pasteboard, Point global,
      DragOperation sourceMask = kDragOperationCopy | kDragOperationLink | kDragOperationGeneric);

  // The pointer moved (global coordinates).
  void moveTo(Point global);
  // Time passed with the pointer at rest: destinations that want periodic
  // updates hear draggingUpdated.
  void periodicUpdate();
  // The button went up at `global`: drop on the destination there, if any.
  void releaseAt(Point global);
  // Ends without a drop (the drag was cut short).
  void cancel();

  bool isRunning() const { return running_; }
  Point location() const { return global_; }
  std::shared_ptr<View> destination() const { return destination_.lock(); }
  // The operation the destination last answered with (none when none).
  DragOperation currentOperation() const { return operation_; }

  // DraggingInfo
  std::shared_ptr<DraggingPasteboard> draggingPasteboard() const override { return pasteboard_; }
  DragOperation draggingSourceOperationMask() const override;
  Point draggingLocation() const override;
  std::shared_ptr<Window> draggingDestinationWindow() const override;
  std::shared_ptr<DraggingSource> draggingSource() const override { return source_.lock(); }
  long draggingSequenceNumber() const override { return sequenceNumber_; }
  std::shared_ptr<Image> draggedImage() const override;
  const std::vector<std::shared_ptr<DraggingItem>>& draggingItems() const override {
    return items_;
  }

 private:
  std::shared_ptr<View> destinationAt(Point global, std::shared_ptr<Window>* window) const;
  void updateDestination(Point global, bool moved);
  void exitDestination();
  void finish(Point global, DragOperation operation);

  std::vector<std::shared_ptr<DraggingItem>> items_;
  std::shared_ptr<DraggingPasteboard> pasteboard_;
  std::weak_ptr<DraggingSource> source_;
  bool fromOutside_;
  DragOperation outsideMask_;
  long sequenceNumber_;
  Point global_;
  std::weak_ptr<View> destination_;
  std::weak_ptr<Window> destinationWindow_;
  DragOperation operation_ = kDragOperationNone;
  bool running_ = true;
};

}  // namespace platform
