/*
 * Gives a drag destination a drag with only a pasteboard and a pointer position, each settable by
 * the test. Every other query answers copy, null, zero or an empty list.
 */
#pragma once
// A drag as destinations see it, without a running session: its pasteboard
// and where the pointer is (window coordinates), nothing else.
#include <memory>
#include <vector>

#include "platform/Dragging.h"

class FakeDrag : public platform::DraggingInfo {
 public:
  // Shared with the caller, so a test can fill the pasteboard before or after handing the drag to
  // a destination.
  explicit FakeDrag(std::shared_ptr<platform::DraggingPasteboard> pasteboard =
                        std::make_shared<platform::DraggingPasteboard>())
      : pasteboard_(std::move(pasteboard)) {}
  std::shared_ptr<platform::DraggingPasteboard> draggingPasteboard() const override {
    return pasteboard_;
  }
  platform::DragOperation draggingSourceOperationMask() const override {
    // Always offers copy, whatever the test put on the pasteboard.
    return platform::kDragOperationCopy;
  }
  platform::Point draggingLocation() const override { return location_; }
  void setDraggingLocation(platform::Point location) { location_ = location; }
  std::shared_ptr<platform::Window> draggingDestinationWindow() const override { return nullptr; }
  std::shared_ptr<platform::DraggingSource> draggingSource() const override { return nullptr; }
  long draggingSequenceNumber() const override { return 0; }
  std::shared_ptr<platform::Image> draggedImage() const override { return nullptr; }
  // Always empty; the reference stays valid for as long as the drag exists.
  const std::vector<std::shared_ptr<platform::DraggingItem>>& draggingItems() const override {
    return items_;
  }

 private:
  std::shared_ptr<platform::DraggingPasteboard> pasteboard_;
  std::vector<std::shared_ptr<platform::DraggingItem>> items_;
  // Value-initialised until setDraggingLocation is called.
  platform::Point location_;
};
