// Another program's pasteboard dragged over rows and dropped on them, and
// rows' own items dragged out, in any order the input makes: the pointer
// moves, enters and leaves rows, drops on rows and items, and items start
// drags with any dragability. No drop index lies outside 0 ... the count, and
// no placeholder is left in a row once the drag is torn down.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "FuzzApplication.h"
#include "Item/Item.h"
#include "Quorvant/DragRegistry.h"
#include "Quorvant/Quorvant.h"
#include "DragAndDrop/DragItem.h"
#include "TabRow/TabRow.h"
#include "TabRowProvider/TabRowProvider.h"
#include "platform/Dragging.h"
#include "platform/RunLoop.h"

namespace {

// Hands out the fuzz input from front to back; once it runs out, byte() gives 0 and bytes() gives
// only what is left, so no read passes the end.
class Reader {
 public:
  Reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool more() const { return i_ < size_; }
  std::uint8_t byte() { return i_ < size_ ? data_[i_++] : 0; }
  std::string bytes(std::size_t n) {
    // Clamped to what remains: with 3 bytes left, bytes(10) returns those 3 and leaves i_ equal to
    // size_.
    n = std::min(n, size_ - i_);
    std::string s(reinterpret_cast<const char*>(data_ + i_), n);
    i_ += n;
    return s;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t i_ = 0;
};

// Pasteboard types that a record names by index 0 to 8; any larger type byte makes the record read
// its own type name from the input.
const std::string kTypes[] = {"public.file-url",     "public.url",         "public.utf8-plain-text",
                              "public.tiff",         "NSStringPboardType", "NSFilenamesPboardType",
                              DragTypeSeparatorItem, DragTypeWebSiteItem,  DragTypeCubbyholeItem};

// A drag whose pasteboard is fixed at construction and whose location the loop sets; it offers
// only copy, names no window, source or image, and carries an empty item list.
class FuzzDrag : public platform::DraggingInfo {
 public:
  explicit FuzzDrag(std::shared_ptr<platform::DraggingPasteboard> pasteboard)
      : pasteboard_(std::move(pasteboard)) {}
  std::shared_ptr<platform::DraggingPasteboard> draggingPasteboard() const override {
    return pasteboard_;
  }
  platform::DragOperation draggingSourceOperationMask() const override {
    return platform::kDragOperationCopy;
  }
  platform::Point draggingLocation() const override { return location; }
  std::shared_ptr<platform::Window> draggingDestinationWindow() const override { return nullptr; }
  std::shared_ptr<platform::DraggingSource> draggingSource() const override { return nullptr; }
  long draggingSequenceNumber() const override { return 1; }
  std::shared_ptr<platform::Image> draggedImage() const override { return nullptr; }
  const std::vector<std::shared_ptr<platform::DraggingItem>>& draggingItems() const override {
    return items_;
  }
  // Window coordinates, written by the pointer-move case before the run loop advances.
  platform::Point location;

 private:
  std::shared_ptr<platform::DraggingPasteboard> pasteboard_;
  std::vector<std::shared_ptr<platform::DraggingItem>> items_;
};

// Keeps a list as a custom row does, takes drops by the index it is given.
class ListProvider : public TabRowProvider {
 public:
  std::vector<std::shared_ptr<Item>> list;
  // Set from a row's shape byte; answer is what receiveDragOperation reports back.
  bool receives = true, adds = true, answer = false;

  std::uint64_t numberOfItems() const override { return list.size(); }
  std::shared_ptr<Item> itemForIndex(std::uint64_t i) override {
    return i < list.size() ? list[i] : nullptr;
  }
  void assignTabRowToAllItems() override {
    for (const auto& item : list) item->setTabRow(tabRow());
  }
  bool canReceiveDragOperation(platform::DraggingInfo&, std::int32_t) override { return receives; }
  bool canAddItemsToTabRowViaDragOperation(platform::DraggingInfo&) override { return adds; }
  bool shouldHiliteTabRowOnDragEnter() override { return true; }
  bool receiveDragOperation(platform::DraggingInfo&, const std::vector<std::shared_ptr<DragItem>>&,
                            std::int64_t dropIndex) override {
    // A drop index outside 0 to the list's count aborts the run: with 3 items, 0 to 3 are allowed
    // and 4 is a finding.
    if (dropIndex < 0 || dropIndex > static_cast<std::int64_t>(list.size())) std::abort();
    return answer;
  }
  void insertItem(const std::shared_ptr<Item>& item, std::int64_t at) override {
    // The same bound as a drop, so an insert past the end aborts instead of growing the list.
    if (at < 0 || at > static_cast<std::int64_t>(list.size())) std::abort();
    list.insert(list.begin() + at, item);
  }
  bool removeItemFromTabRow(const std::shared_ptr<Item>& item, bool) override {
    // Erases every copy of the item and reports true even when none was there.
    list.erase(std::remove(list.begin(), list.end(), item), list.end());
    return true;
  }
};

class Host : public TabRowHost {};

// Reads up to 7 records, each a flags byte, a type byte and a length below 64, stopping early when
// the input ends; flag bit 0 adds the current item and starts a new one, and the last item is
// always added, so the pasteboard has at least one.
std::shared_ptr<platform::DraggingPasteboard> pasteboardFrom(Reader& in) {
  auto pasteboard = std::make_shared<platform::DraggingPasteboard>();
  auto item = std::make_shared<platform::PasteboardItem>();
  for (int records = in.byte() % 8; records > 0 && in.more(); --records) {
    const std::uint8_t flags = in.byte();
    const std::uint8_t typeByte = in.byte();
    const std::size_t length = in.byte() % 64;
    if (flags & 1) {
      pasteboard->addItem(item);
      item = std::make_shared<platform::PasteboardItem>();
    }
    // Type byte 0 to 8 picks a known type; otherwise its low five bits give a name length, e.g.
    // 0x25 reads the next 5 bytes as the type.
    const std::string type =
        typeByte < std::size(kTypes) ? kTypes[typeByte] : in.bytes(typeByte & 0x1F);
    const std::string bytes = in.bytes(length);
    item->setData(platform::PlistData(bytes.begin(), bytes.end()), type);
  }
  pasteboard->addItem(item);
  return pasteboard;
}

// True if any of the row's items is a drag-and-drop placeholder.
bool hasPlaceholder(const TabRow& row) {
  return std::any_of(row.items().begin(), row.items().end(), [](const auto& item) {
    return item->type() == kItemTypeDragAndDropPlaceholder;
  });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzing::controllerOnSimulatedDesktop();
  Reader in(data, size);
  auto host = std::make_shared<Host>();
  std::vector<std::shared_ptr<TabRow>> rows;
  std::vector<std::shared_ptr<ListProvider>> providers;
  // One to three rows.
  const int rowCount = 1 + in.byte() % 3;
  for (int r = 0; r < rowCount; ++r) {
    // Bit 0 sets receives, bit 1 adds, bit 2 answer, and (shape >> 3) % 12 gives 0 to 11 items;
    // e.g. 0x2D gives receives, answer and 5 items.
    const std::uint8_t shape = in.byte();
    auto provider = std::make_shared<ListProvider>();
    provider->receives = shape & 1;
    provider->adds = shape & 2;
    provider->answer = shape & 4;
    for (int k = 0; k < (shape >> 3) % 12; ++k) {
      auto item =
          Item::itemWithFrame(platform::Rect(0, 0, 77, 77), nullptr, "i" + std::to_string(k));
      // Only bits 1 to 3 of the byte reach the dragability, so bit 0 is always clear.
      item->setDragability(in.byte() & 0xE);
      provider->list.push_back(item);
    }
    auto row = TabRow::initWithHostView(host, platform::Rect(0, 0, 10, 10), provider);
    // Rows are 137 high and 150 apart, so their frames never overlap.
    row->setFrame(platform::Rect(0, 150.0 * r, 1100, 137), platform::Size{85, 85}, false);
    row->numberOfItems();
    row->hostViewWillBeDisplayed();
    row->hostViewWasDisplayed();
    rows.push_back(row);
    providers.push_back(provider);
  }

  auto drag = std::make_shared<FuzzDrag>(pasteboardFrom(in));
  auto& registry = quorvant->dragRegistry();
  // Registers the drag and sets every row up for it; while this drag is already current it does
  // nothing.
  auto registerDrag = [&] {
    if (registry.currentDragOperation() == drag) return;
    registry.registerDragOperation(drag);
    for (const auto& row : rows) row->setupForDragOperation(*drag, registry.getCurrentDragTypes());
  };
  // Tears every row down and deregisters, then aborts if any row still holds a placeholder or a
  // drag monitor; with no current drag it does nothing.
  auto endDrag = [&] {
    auto current = registry.currentDragOperation();
    if (!current) return;
    for (const auto& row : rows) row->tearDownAfterDragOperation(*current);
    registry.deregisterDragOperation();
    for (const auto& row : rows) {
      if (hasPlaceholder(*row) || row->dragMonitor()) std::abort();
      row->dragOperationDidEnd();
    }
  };
  registerDrag();

  while (in.more()) {
    const std::uint8_t op = in.byte();
    // Each step takes an op byte, then a row byte; if the input ends after the op byte, byte()
    // gives 0 and row 0 is used.
    auto& row = rows[in.byte() % rows.size()];
    switch (op % 8) {
      case 0:
      case 1: {
        // The pointer moves over the panel (row coordinates of the top row,
        // some points outside every row), then the monitors tick.
        const double x = static_cast<double>(in.byte()) * 5 - 40;
        // x spans -40 to 1235 in steps of 5 and y spans -20 to 490 in steps of 2, so points fall
        // both inside and outside the rows.
        const double y = static_cast<double>(in.byte()) * 2 - 20;
        drag->location = rows.front()->convertPointToWindow(platform::Point{x, y});
        platform::RunLoop::main().advanceBy(0.1);
        break;
      }
      case 2:
        // Does nothing while this drag is still the current one.
        registerDrag();
        row->draggingEntered(*drag);
        break;
      case 3:
        row->draggingExited(*drag);
        break;
      case 4:
        row->performDragOperation(*drag);
        break;
      case 5: {
        // A drop on an item hands it to the item's row.
        const auto& items = row->items();
        if (!items.empty()) {
          // The item is chosen by a byte modulo the count, e.g. byte 7 over 3 items takes index 1.
          const auto item = items[in.byte() % items.size()];
          item->receiveDragOperation(*drag, quorvant->getDragItemsOfDragOperation(*drag));
        }
        break;
      }
      case 6: {
        const auto& items = row->items();
        // A row's item starts a drag only when no session is running, and placeholders are never
        // dragged.
        if (!items.empty() && !platform::DraggingSession::current()) {
          const auto item = items[in.byte() % items.size()];
          if (item->type() != kItemTypeDragAndDropPlaceholder) row->dragItem(item);
        }
        break;
      }
      case 7:
        // Cancels any session, tears down, then registers the same drag again, so later steps
        // start from a fresh setup.
        if (auto session = platform::DraggingSession::current()) session->cancel();
        endDrag();
        registerDrag();
        break;
    }
  }
  // After the last step the same teardown runs once more, and every row is checked again for
  // placeholders.
  if (auto session = platform::DraggingSession::current()) session->cancel();
  endDrag();
  for (const auto& row : rows)
    if (hasPlaceholder(*row)) std::abort();
  // The run loop advances before and after the rows and providers are released, so pending timers
  // and animations run both while the rows are alive and after they are gone.
  platform::RunLoop::main().advanceBy(0.5);
  rows.clear();
  providers.clear();
  platform::RunLoop::main().advanceBy(0.5);
  return 0;
}
