/*
 * Implements drag and drop: pasteboard items holding each type's bytes, the dragging pasteboard
 * built from them, and the session that moves a drag between destination views. beginFromSource or
 * beginFromOutside registers the session as the one running drag and starts a repeating timer.
 * After that, moveTo, periodicUpdate, releaseAt and cancel take each destination through entered,
 * updated, exited, prepare, perform, conclude and ended. The destination is the deepest view, in
 * the window under the pointer, registered for one of the pasteboard's types, with legacy type
 * names expanded. finish clears the registration, stops the timer and tells the source.
 */
#include "platform/Dragging.h"

#include <algorithm>

#include "platform/KeyCodes.h"
#include "platform/Keyboard.h"
#include "platform/Mouse.h"
#include "platform/NeverDestroyed.h"
#include "platform/RunLoop.h"
#include "platform/View.h"
#include "platform/Window.h"

namespace platform {

// ---------------------------------------------------------------- pasteboard items

namespace {

// The lead byte gives the count of continuation bytes. For example, C3 A9 gives extra 1 and cp =
// (0x03 << 6) | 0x29 = 0xE9, which is accepted, while C0 80 decodes to 0, below kMin[1] = 0x80,
// and is refused. Bare continuation bytes and leads from F8 up fail every lead test.
bool isValidUTF8(const PlistData& bytes) {
  std::size_t i = 0;
  const std::size_t n = bytes.size();
  while (i < n) {
    const unsigned char c = bytes[i];
    std::size_t extra;
    std::uint32_t cp;
    if (c < 0x80) {
      ++i;
      continue;
    } else if ((c & 0xE0) == 0xC0) {
      extra = 1;
      cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      extra = 2;
      cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      extra = 3;
      cp = c & 0x07;
    } else {
      return false;
    }
    // The sequence's last byte sits at i + extra, so that index must be below n; a sequence cut
    // off at the end is refused.
    if (i + extra >= n) return false;
    for (std::size_t k = 1; k <= extra; ++k) {
      const unsigned char cc = bytes[i + k];
      if ((cc & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (cc & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
    static constexpr std::uint32_t kMin[] = {0, 0x80, 0x800, 0x10000};
    if (cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += extra + 1;
  }
  return true;
}

}  // namespace

// Copies the bytes, then stores them through the moving overload.
bool PasteboardItem::setData(const PlistData& data, const std::string& type) {
  return setData(PlistData(data), type);
}

// An empty type is refused. A new type is appended to types_ once; setting it again replaces the
// bytes but keeps the type's first position.
bool PasteboardItem::setData(PlistData&& data, const std::string& type) {
  if (type.empty()) return false;
  if (!data_.count(type)) types_.push_back(type);
  data_[type] = std::make_shared<const PlistData>(std::move(data));
  return true;
}

bool PasteboardItem::setString(const std::string& string, const std::string& type) {
  return setData(PlistData(string.begin(), string.end()), type);
}

// Nothing is stored, and false is returned, when the value cannot be written in binary form.
bool PasteboardItem::setPropertyList(const PlistValue& propertyList, const std::string& type) {
  auto bytes = plistToBinary(propertyList);
  if (!bytes) return false;
  return setData(std::move(*bytes), type);
}

std::optional<PlistData> PasteboardItem::dataForType(const std::string& type) const {
  auto it = data_.find(type);
  if (it == data_.end()) return std::nullopt;
  return *it->second;
}

// The bytes are checked on every call, so data set with setData reads back as text only when it is
// valid UTF-8.
std::optional<std::string> PasteboardItem::stringForType(const std::string& type) const {
  auto it = data_.find(type);
  if (it == data_.end() || !isValidUTF8(*it->second)) return std::nullopt;
  return std::string(it->second->begin(), it->second->end());
}

std::optional<PlistValue> PasteboardItem::propertyListForType(const std::string& type) const {
  auto it = data_.find(type);
  if (it == data_.end()) return std::nullopt;
  auto parsed = plistFromBytes(it->second->data(), it->second->size());
  if (!parsed) return std::nullopt;
  return *parsed;
}

// The caller's order decides, not the item's: asked for {"public.rtf", "public.utf8-plain-text"}
// with both held, it answers "public.rtf".
std::optional<std::string> PasteboardItem::availableTypeFromArray(
    const std::vector<std::string>& types) const {
  for (auto& type : types)
    if (data_.count(type)) return type;
  return std::nullopt;
}

// Types for which the writer gives no value are left out. A type the item refuses (an empty one)
// is dropped silently, since the setters' results are not checked.
std::shared_ptr<PasteboardItem> pasteboardItemFromWriter(const PasteboardWriting& writer) {
  auto item = std::make_shared<PasteboardItem>();
  for (auto& type : writer.writableTypesForPasteboard()) {
    auto value = writer.pasteboardPropertyListForType(type);
    if (!value) continue;
    if (auto* text = value->string())
      item->setString(*text, type);
    else if (auto* data = value->data())
      item->setData(*data, type);
    else
      item->setPropertyList(*value, type);
  }
  return item;
}

// A null item is ignored, so every held item can be dereferenced.
void DraggingPasteboard::addItem(std::shared_ptr<PasteboardItem> item) {
  if (item) items_.push_back(std::move(item));
}

// The linear search keeps first-seen order; for example, items {a, b} and {b, c} give a, b, c.
std::vector<std::string> DraggingPasteboard::types() const {
  std::vector<std::string> all;
  for (auto& item : items_)
    for (auto& type : item->types())
      if (std::find(all.begin(), all.end(), type) == all.end()) all.push_back(type);
  return all;
}

std::optional<std::string> DraggingPasteboard::availableTypeFromArray(
    const std::vector<std::string>& types) const {
  const auto held = this->types();
  for (auto& type : types)
    if (std::find(held.begin(), held.end(), type) != held.end()) return type;
  return std::nullopt;
}

std::optional<PlistData> DraggingPasteboard::dataForType(const std::string& type) const {
  for (auto& item : items_)
    if (auto data = item->dataForType(type)) return data;
  return std::nullopt;
}

// The first item holding the type decides. If its bytes do not read as text, the answer is nullopt
// and later items are not tried; propertyListForType below works the same way.
std::optional<std::string> DraggingPasteboard::stringForType(const std::string& type) const {
  for (auto& item : items_)
    if (item->dataForType(type)) return item->stringForType(type);
  return std::nullopt;
}

std::optional<PlistValue> DraggingPasteboard::propertyListForType(const std::string& type) const {
  for (auto& item : items_)
    if (item->dataForType(type)) return item->propertyListForType(type);
  return std::nullopt;
}

// The asked type always comes first, then the types it stands for: "NSURLPboardType" gives
// {"NSURLPboardType", "public.url", "public.file-url"}.
std::vector<std::string> pasteboardTypesMatchingType(const std::string& type) {
  static const std::map<std::string, std::vector<std::string>> legacy = {
      {"NSStringPboardType", {"public.utf8-plain-text"}},
      {"NSURLPboardType", {"public.url", "public.file-url"}},
      {"NSFilenamesPboardType", {"public.file-url"}},
      {"NSTIFFPboardType", {"public.tiff", "NeXT TIFF v4.0 pasteboard type"}},
      {"NSPDFPboardType", {"com.adobe.pdf"}},
      {"NSRTFPboardType", {"public.rtf"}},
      {"NSRTFDPboardType", {"com.apple.flat-rtfd"}},
      {"NSHTMLPboardType", {"public.html"}},
      {"NSTabularTextPboardType", {"public.utf8-tab-separated-values-text"}},
  };
  std::vector<std::string> types{type};
  if (auto it = legacy.find(type); it != legacy.end())
    types.insert(types.end(), it->second.begin(), it->second.end());
  return types;
}

// ---------------------------------------------------------------- sessions

namespace {

std::shared_ptr<DraggingSession>& running() {
  static NeverDestroyed<std::shared_ptr<DraggingSession>> session;
  return session.get();
}

// Numbers start at 1 and rise by one per session.
long nextSequenceNumber() {
  static long number = 0;
  return ++number;
}

// Interval of the updates a destination at rest hears.
constexpr double kPeriodicUpdateInterval = 0.05;

std::shared_ptr<RunLoopTimer>& periodicTimer() {
  static NeverDestroyed<std::shared_ptr<RunLoopTimer>> timer;
  return timer.get();
}

void stopPeriodicTimer() {
  if (auto& timer = periodicTimer()) {
    timer->invalidate();
    timer.reset();
  }
}

// Any earlier timer is invalidated first, so at most one repeats. Each tick looks up the running
// session rather than holding one, so a finished drag hears no more updates.
void startPeriodicTimer() {
  stopPeriodicTimer();
  periodicTimer() = RunLoopTimer::make(kPeriodicUpdateInterval, true, [](RunLoopTimer&) {
    if (auto session = DraggingSession::current()) session->periodicUpdate();
  });
  RunLoop::main().addTimer(periodicTimer(), kRunLoopCommonModes);
}

// Held modifiers narrow what the source offers: Option asks for a copy,
// Control for a link, Command for a generic operation.
DragOperation modifierMask() {
  // For example, Option and Control held give Copy | Link = 3. With none of these three held the
  // mask is every operation and narrows nothing.
  const std::uint64_t flags = currentModifierFlags();
  DragOperation mask = 0;
  if (flags & kModifierOption) mask |= kDragOperationCopy;
  if (flags & kModifierControl) mask |= kDragOperationLink;
  if (flags & kModifierCommand) mask |= kDragOperationGeneric;
  return mask ? mask : kDragOperationEvery;
}

// The one operation a drop does, of those both sides allow.
DragOperation chooseOperation(DragOperation allowed) {
  // The preference order is copy, link, generic, private, move, delete, so allowed Move | Copy
  // (17) gives Copy. Other bits fall to the lowest set bit, and 0 gives 0.
  for (DragOperation op : {kDragOperationCopy, kDragOperationLink, kDragOperationGeneric,
                           kDragOperationPrivate, kDragOperationMove, kDragOperationDelete})
    if (allowed & op) return op;
  return allowed & (~allowed + 1);  // the lowest bit left, if any
}

bool sharesAType(const std::vector<std::string>& registered,
                 const std::vector<std::string>& offered) {
  // Each registered type counts together with the types it stands for, so a view registered for
  // "NSStringPboardType" matches a drag offering "public.utf8-plain-text".
  for (auto& type : registered)
    for (auto& matching : pasteboardTypesMatchingType(type))
      if (std::find(offered.begin(), offered.end(), matching) != offered.end()) return true;
  return false;
}

}  // namespace

// fromOutside_ is read from source_, which is declared, and so initialised, before it; an empty
// weak pointer counts as expired and marks a drag from outside.
DraggingSession::DraggingSession(Token, std::vector<std::shared_ptr<DraggingItem>> items,
                                 std::shared_ptr<DraggingPasteboard> pasteboard,
                                 std::weak_ptr<DraggingSource> source, DragOperation outsideMask)
    : items_(std::move(items)),
      pasteboard_(std::move(pasteboard)),
      source_(std::move(source)),
      fromOutside_(source_.expired()),
      outsideMask_(outsideMask),
      sequenceNumber_(nextSequenceNumber()) {}

DraggingSession::~DraggingSession() = default;

std::shared_ptr<DraggingSession> DraggingSession::current() {
  return running();
}

std::shared_ptr<DraggingSession> DraggingSession::beginFromSource(
    const std::vector<std::shared_ptr<DraggingItem>>& items,
    const std::shared_ptr<DraggingSource>& source, Point global) {
  // Refused while another drag runs, with no items or without a source; a null item at 425 also
  // refuses before anything is registered.
  if (running() || items.empty() || !source) return nullptr;
  auto pasteboard = std::make_shared<DraggingPasteboard>();
  for (auto& dragged : items) {
    if (!dragged) return nullptr;
    auto& writer = dragged->item();
    // An item without a writer still gets an empty pasteboard item, so pasteboard items line up
    // one to one with dragged items.
    pasteboard->addItem(writer ? pasteboardItemFromWriter(*writer)
                               : std::make_shared<PasteboardItem>());
  }
  auto session = std::make_shared<DraggingSession>(Token{}, items, std::move(pasteboard), source,
                                                   kDragOperationNone);
  // Registered before the source hears willBegin, so current() finds the session there. If the
  // source cancels in that callback, finish clears the registration and the session is returned
  // without a timer.
  running() = session;
  session->global_ = global;
  source->draggingSessionWillBeginAtPoint(*session, global);
  if (!session->running_) return session;  // the source cut it short
  startPeriodicTimer();
  // moved is false here, so the first destination hears draggingEntered but not draggingUpdated,
  // and the source hears no movedToPoint.
  session->updateDestination(global, false);
  return session;
}

std::shared_ptr<DraggingSession> DraggingSession::beginFromOutside(
    std::shared_ptr<DraggingPasteboard> pasteboard, Point global, DragOperation sourceMask) {
  if (running() || !pasteboard) return nullptr;
  // With no items and an empty source, fromOutside_ is true and outsideMask_ is the source mask
  // for the whole drag.
  auto session = std::make_shared<DraggingSession>(
      Token{}, std::vector<std::shared_ptr<DraggingItem>>{}, std::move(pasteboard),
      std::weak_ptr<DraggingSource>{}, sourceMask);
  running() = session;
  startPeriodicTimer();
  session->updateDestination(global, false);
  return session;
}

DragOperation DraggingSession::draggingSourceOperationMask() const {
  DragOperation mask = outsideMask_;
  // The source is asked on every call, so its answer may change during the drag. A source already
  // destroyed gives none, and every destination refuses. The const_cast is there because the
  // callback takes the session by non-const reference.
  if (!fromOutside_) {
    auto source = source_.lock();
    if (!source) return kDragOperationNone;
    // Every destination is a view of this program.
    mask = source->draggingSessionSourceOperationMaskForDraggingContext(
        const_cast<DraggingSession&>(*this), DraggingContext::WithinApplication);
  }
  // For example, a source allowing Move | Copy (17) with Option held gives 17 & 1 = Copy.
  return mask & modifierMask();
}

Point DraggingSession::draggingLocation() const {
  auto window = destinationWindow_.lock();
  return window ? window->convertPointFromScreen(global_) : global_;
}

std::shared_ptr<Window> DraggingSession::draggingDestinationWindow() const {
  return destinationWindow_.lock();
}

std::shared_ptr<Image> DraggingSession::draggedImage() const {
  return items_.empty() ? nullptr : items_.front()->imageContents();
}

std::shared_ptr<View> DraggingSession::destinationAt(Point global,
                                                     std::shared_ptr<Window>* window) const {
  // The content view is hit tested in its window's coordinates. `window` is written only when a
  // view takes the drag.
  auto target = Window::windowWithNumber(windowNumberAtPoint(global));
  if (!target || !target->contentView()) return nullptr;
  auto view = target->contentView()->draggingDestinationHitTest(
      target->convertPointFromScreen(global), pasteboard_->types());
  if (view) *window = target;
  return view;
}

void DraggingSession::updateDestination(Point global, bool moved) {
  if (!running_) return;
  global_ = global;
  std::shared_ptr<Window> window;
  auto target = destinationAt(global, &window);
  auto previous = destination_.lock();
  // On a change of destination, the old one hears draggingExited before the new one hears
  // draggingEntered. The exit callback may end the drag, so running_ is checked again before
  // entering.
  if (target != previous) {
    exitDestination();
    if (!running_) return;
    destination_ = target;
    destinationWindow_ = window;
    if (target) {
      const DragOperation answer = target->draggingEntered(*this);
      // The destination's raw answer is kept on the view, while operation_ is narrowed by the
      // source and modifier mask.
      target->lastEnteredOperation_ = answer;
      operation_ = answer & draggingSourceOperationMask();
    }
  } else if (target && moved) {
    operation_ = target->draggingUpdated(*this) & draggingSourceOperationMask();
  }
  // The source hears every move, also when the destination stayed the same.
  if (moved && !fromOutside_)
    if (auto source = source_.lock()) source->draggingSessionMovedToPoint(*this, global);
}

// State is cleared before draggingExited runs, so during that callback the session reports no
// destination and no operation.
void DraggingSession::exitDestination() {
  auto previous = destination_.lock();
  destination_.reset();
  destinationWindow_.reset();
  operation_ = kDragOperationNone;
  if (previous) previous->draggingExited(*this);
}

void DraggingSession::moveTo(Point global) {
  updateDestination(global, true);
}

void DraggingSession::periodicUpdate() {
  auto target = destination_.lock();
  if (!running_ || !target || !target->wantsPeriodicDraggingUpdates()) return;
  operation_ = target->draggingUpdated(*this) & draggingSourceOperationMask();
}

void DraggingSession::releaseAt(Point global) {
  if (!running_) return;
  // The final update at the release point lets the destination there answer once more; that update
  // may itself end the drag.
  updateDestination(global, true);
  if (!running_) return;
  // Keeps the session alive through the callbacks below, since finish drops the registration,
  // which may be the last owner.
  auto keep = shared_from_this();
  auto target = destination_.lock();
  DragOperation done = kDragOperationNone;
  if (target && operation_ != kDragOperationNone) {
    // The drop counts only when prepare and perform both return true. For example, an offer of
    // Copy | Move gives Copy; otherwise the result is none and concludeDragOperation is skipped.
    const DragOperation offered = operation_;
    if (target->prepareForDragOperation(*this) && target->performDragOperation(*this)) {
      done = chooseOperation(offered);
      target->concludeDragOperation(*this);
    }
  } else if (target) {
    // Released where the destination refused: it is left as on an exit.
    target->draggingExited(*this);
  }
  // The destination present at release hears draggingEnded whether or not it took the drop.
  if (target) target->draggingEnded(*this);
  finish(global, done);
}

void DraggingSession::cancel() {
  if (!running_) return;
  auto keep = shared_from_this();
  auto target = destination_.lock();
  exitDestination();
  if (target) target->draggingEnded(*this);
  finish(global_, kDragOperationNone);
}

void DraggingSession::finish(Point global, DragOperation operation) {
  // A second end is a no-op, so a callback that cancels during releaseAt does not make the source
  // hear the end twice.
  if (!running_) return;
  auto keep = shared_from_this();
  running_ = false;
  // Only the registered session clears the registration and stops the timer, so an older session
  // ending leaves a newer drag alone.
  if (running() == keep) {
    running() = nullptr;
    stopPeriodicTimer();
  }
  destination_.reset();
  destinationWindow_.reset();
  // operation_ keeps the result after the end, so currentOperation reports what was done.
  operation_ = operation;
  if (!fromOutside_)
    if (auto source = source_.lock()) source->draggingSessionEndedAtPoint(*this, global, operation);
}

// ---------------------------------------------------------------- views

std::shared_ptr<View> View::draggingDestinationHitTest(Point p,
                                                       const std::vector<std::string>& offered) {
  // `p` is in the superview's coordinates; a hidden view hides its whole subtree.
  if (hidden_ || !frame_.contains(p)) return nullptr;
  const Point local = fromSuperview(p);
  // Subviews are tried last first. A view not registered for an offered type returns null, so the
  // views behind it and the parent still get a chance.
  for (auto it = subviews_.rbegin(); it != subviews_.rend(); ++it)
    if (auto hit = (*it)->draggingDestinationHitTest(local, offered)) return hit;
  return sharesAType(draggedTypes_, offered) ? shared_from_this() : nullptr;
}

// The event is not read.
std::shared_ptr<DraggingSession> View::beginDraggingSession(
    const std::vector<std::shared_ptr<DraggingItem>>& items, const Event&,
    const std::shared_ptr<DraggingSource>& source) {
  // The drag starts where the pointer is now, which may be past the press.
  return DraggingSession::beginFromSource(items, source, mouseLocation());
}

}  // namespace platform
