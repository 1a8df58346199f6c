/*
 * Drives the chooser from construction to completion. initWithTitle stores the inputs, window()
 * builds the borderless window on first use and lays out the background, title, selection views
 * and item views, and runModal runs a modal session until ended_ is set. Input arrives through
 * ContentView, which forwards keys, clicks and pointer moves to the controller through a weak
 * pointer. Every way of ending passes through endWithItem. It sets ended_, stops the session and
 * closes the window through dismiss, then calls the completion taken out of the member, so that
 * completion runs at most once.
 */
#include "ItemChooserWindowController/ItemChooserWindowController.h"

#include "Item/Item.h"
#include "Quorvant/Quorvant.h"
#include "Views/BorderlessWindow.h"
#include "common/Settings.h"
#include "platform/Application.h"
#include "platform/KeyCodes.h"
#include "platform/Mouse.h"
#include "platform/ProcessManager.h"

using platform::Color;
using platform::Rect;

namespace {
// Around the row of items and between the title and the name label.
constexpr double kMargin = 24;
constexpr double kBackgroundCornerRadius = 25;
constexpr double kSelectionCornerRadius = 10;
constexpr double kHaloBorderWidth = 3;
constexpr double kTitleY = 3;
constexpr double kTitleExtraWidth = 30;
constexpr double kLabelExtraWidth = 20;
constexpr double kLabelHeight = 19;
constexpr double kLabelBottomOffset = 22;
constexpr double kLabelFontSize = 14;
// The label keeps this far inside the background's sides.
constexpr double kLabelInset = 15;
// A hit rectangle reaches this far left of its item's view, and this much
// further right than the view's width.
constexpr double kHitLeftReach = 12;
constexpr double kHitExtraWidth = 48;
// Modifier bit tested in keyDown to tell Shift-Tab from Tab.
constexpr std::uint64_t kShiftFlag = 0x20000;
// Passed as the method to every setSelectedItem call in this file.
constexpr long kMouseMethod = 2;
}  // namespace

// The window's content and its first responder: keys, clicks and pointer
// moves go to the chooser; keys it does not use go nowhere else.
class ItemChooserWindowController::ContentView : public platform::View {
 public:
  // Holds the controller weakly: the controller owns this view through contentView_, so a strong
  // pointer would form a cycle.
  ContentView(Rect frame, std::weak_ptr<ItemChooserWindowController> controller)
      : View(frame), controller_(std::move(controller)) {}
  bool acceptsFirstResponder() const override { return true; }
  void keyDown(const platform::Event& event) override {
    // Once the controller is gone, events are dropped.
    if (auto controller = controller_.lock()) controller->keyDown(event);
  }
  void mouseDown(const platform::Event& event) override {
    if (auto controller = controller_.lock()) controller->mouseDown(event);
  }
  void mouseMoved(const platform::Event& event) override {
    if (auto controller = controller_.lock()) controller->mouseMoved(event);
  }

 private:
  std::weak_ptr<ItemChooserWindowController> controller_;
};

std::shared_ptr<ItemChooserWindowController> ItemChooserWindowController::initWithTitle(
    const std::string& title, const std::vector<std::shared_ptr<Item>>& items,
    platform::Size itemSize, CompletionBlock completion) {
  // Key{} can be named here only because Key's constructor is private and the controller is its
  // friend.
  auto chooser = std::make_shared<ItemChooserWindowController>(Key{});
  chooser->title_ = title;
  chooser->items_ = items;
  chooser->itemSize_ = itemSize;
  chooser->completionBlock_ = std::move(completion);
  return chooser;
}

// Detaches the selection views from the background and orders the window out; the window is not
// closed here.
ItemChooserWindowController::~ItemChooserWindowController() {
  if (selectedItemHalo_) selectedItemHalo_->removeFromSuperview();
  if (selectedItemLabel_) selectedItemLabel_->removeFromSuperview();
  if (window_) window_->orderOut();
}

std::shared_ptr<platform::Window> ItemChooserWindowController::window() {
  // Lazy: loadWindow must run before windowDidLoad, which uses window_ and contentView_.
  if (!window_) {
    loadWindow();
    windowDidLoad();
  }
  return window_;
}

void ItemChooserWindowController::loadWindow() {
  // What the chooser's interface file holds: a window without title bar or
  // frame that can become key. It sits over the panel, which stays up at the
  // floating level while the user is asked.
  window_ = BorderlessWindow::make(Rect(0, 0, 100, 100));
  window_->setLevel(platform::kModalPanelWindowLevel);
  window_->setTitle(title_);
  // weak_from_this needs the controller to be owned by a shared_ptr already, which initWithTitle
  // ensures.
  contentView_ = std::make_shared<ContentView>(Rect(0, 0, 100, 100), weak_from_this());
  window_->setContentView(contentView_);
}

void ItemChooserWindowController::windowDidLoad() {
  // One slot per item plus a margin on each side: 3 items of 80×80 give 24*2+240 = 288 wide by
  // 24*2+80 = 128 high.
  const Rect content(0, 0, kMargin * 2 + static_cast<double>(items_.size()) * itemSize_.width,
                     kMargin * 2 + itemSize_.height);
  // Converted with the titled mask, so the frame is what a titled window with this content would
  // take, though the window itself is borderless.
  window_->setFrame(platform::Window::frameRectForContentRect(content, platform::kTitledWindowMask),
                    false);

  window_->setHasShadow(false);
  window_->setOpaque(false);
  window_->setBackgroundColor(Color::clear());
  window_->center();
  window_->setAcceptsMouseMovedEvents(true);

  // The background covers the content rectangle and parents every other view, so item and
  // selection frames are in its coordinates.
  backgroundView_ = std::make_shared<RoundedRectangleView>(content);
  backgroundView_->setCornerRadius(kBackgroundCornerRadius);
  const auto settings = quorvant ? quorvant->settings() : nullptr;
  // Falls back to black at 70% opacity when quorvant or its settings are null.
  backgroundView_->setBackgroundColor(settings ? settings->tabRowColor() : Color{0, 0, 0, 0.7});
  backgroundView_->setRenderBorder(false);
  window_->contentView()->addSubview(backgroundView_);

  // Made before the title and the items, so the halo and the label lie under the item views added
  // later.
  createSelectionViews();

  titleView_ = std::make_shared<LabelView>(Rect());
  titleView_->setText(title_);
  titleView_->setShadowed(true);
  titleView_->setRenderBackground(false);
  const double backgroundWidth = backgroundView_->frame().width();
  // Centred by text width, then widened by kTitleExtraWidth, so the frame runs 30 past the right
  // end of the centred text.
  titleView_->setFrame(Rect(backgroundWidth / 2 - titleView_->textWidth() / 2, kTitleY,
                            titleView_->textWidth() + kTitleExtraWidth, titleView_->textHeight()));
  backgroundView_->addSubview(titleView_);

  for (std::size_t i = 0; i < items_.size(); ++i) {
    const auto& item = items_[i];
    // A null entry keeps its slot in the layout but gets no index and no view.
    if (!item) continue;
    // selectPreviousItem and selectNextItem find neighbours through this index, so it must match
    // the position in items_.
    item->setIndex(static_cast<std::int64_t>(i));
    item->setViewFrame(Rect(kMargin + static_cast<double>(i) * itemSize_.width, kMargin,
                            itemSize_.width, itemSize_.height),
                       false);
    if (item->view()) backgroundView_->addSubview(item->view());
  }
}

void ItemChooserWindowController::createSelectionViews() {
  selectedItemHalo_ = std::make_shared<RoundedRectangleView>(Rect());
  selectedItemHalo_->setCornerRadius(kSelectionCornerRadius);
  selectedItemHalo_->setBackgroundColor(Color{0, 0, 0, 0.5});
  selectedItemHalo_->setAlphaValue(1.0);
  selectedItemHalo_->setRenderBorder(true);
  selectedItemHalo_->setBorderWidth(kHaloBorderWidth);
  selectedItemHalo_->setBorderColor(Color::white());
  // Both start hidden; setSelectedItem shows and places them.
  selectedItemHalo_->setHidden(true);

  selectedItemLabel_ = std::make_shared<LabelView>(Rect());
  selectedItemLabel_->setCornerRadius(kSelectionCornerRadius);
  selectedItemLabel_->setBackgroundColor(Color{0, 0, 0, 0.5});
  selectedItemLabel_->setRenderBorder(false);
  selectedItemLabel_->setFont(platform::Font::systemFontOfSize(kLabelFontSize));
  selectedItemLabel_->setShadowed(true);
  selectedItemLabel_->setHidden(true);

  // The label is added before the halo, so the halo draws above the label where they overlap.
  backgroundView_->addSubview(selectedItemLabel_);
  backgroundView_->addSubview(selectedItemHalo_);
}

void ItemChooserWindowController::runModal() {
  // Running again after the chooser has ended shows nothing.
  if (ended_) return;
  auto window = this->window();
  auto self = shared_from_this();  // the completion may drop the caller's hold
  // Paired with endUserInteraction after the loop; both are skipped when quorvant is null.
  if (quorvant) quorvant->beginUserInteraction();

  window->center();
  window->makeKeyAndOrderFront();
  window->makeFirstResponder(contentView_);
  const auto settings = quorvant ? quorvant->settings() : nullptr;
  window->setBackgroundBlurRadius(settings ? static_cast<double>(settings->backdropBlurPercent())
                                           : 0);
  const platform::ProcessSerialNumber ownProcess = platform::getCurrentProcess();

  auto& application = platform::Application::shared();
  auto session = application.beginModalSessionForWindow(window);
  for (;;) {
    // The loop leaves on any response other than continue, or once a handler has set ended_ during
    // the pass.
    const long response = application.runModalSession(session);
    if (response != platform::kModalResponseContinue || ended_) break;
    // The user switched to another application.
    const auto front = platform::getFrontProcess();
    // Checked after every pass; cancel sets ended_ and stops the session, so the loop leaves on
    // the next check.
    if (front && !platform::sameProcess(*front, ownProcess)) cancel();
  }
  application.endModalSession(session);
  // A session ended by no choice of the user (aborted) still ends the
  // chooser, once.
  if (!ended_) cancel();

  if (quorvant) quorvant->endUserInteraction();
}

void ItemChooserWindowController::dismiss() {
  auto& application = platform::Application::shared();
  // Only our own session: a window run above the chooser is not ours to end.
  if (window_ && application.modalWindow() == window_) application.stopModal();
  // The window is closed whether or not the modal session was ours to stop.
  if (window_) window_->close();
}

void ItemChooserWindowController::endWithItem(const std::shared_ptr<Item>& item) {
  if (ended_) return;
  ended_ = true;
  dismiss();
  // Moved out and cleared before the call, so a completion that re-enters (say by calling cancel)
  // finds ended_ set and no block; the local keeps the block alive while it runs.
  auto completion = std::move(completionBlock_);
  completionBlock_ = nullptr;
  // Runs after dismiss, so the window is already closed when the completion sees the item.
  if (completion) completion(item);
}

void ItemChooserWindowController::cancel() {
  endWithItem(nullptr);
}

void ItemChooserWindowController::chooseSelectedItem() {
  endWithItem(selectedItem_);
}

void ItemChooserWindowController::selectPreviousItem() {
  if (items_.empty()) return;
  const auto last = static_cast<std::int64_t>(items_.size()) - 1;
  // Wraps to the last item when nothing or the first item is selected: with 4 items, index 2 moves
  // to index 1 and index 0 moves to index 3.
  if (selectedItem_ && selectedItem_->index() != 0 && selectedItem_->index() <= last)
    setSelectedItem(items_[static_cast<std::size_t>(selectedItem_->index() - 1)], kMouseMethod);
  else
    setSelectedItem(items_.back(), kMouseMethod);
}

void ItemChooserWindowController::selectNextItem() {
  if (items_.empty()) return;
  const auto last = static_cast<std::int64_t>(items_.size()) - 1;
  // Mirror of selectPreviousItem: with 4 items, index 1 moves to 2, index 3 wraps to 0, and no
  // selection starts at the first item.
  if (selectedItem_ && selectedItem_->index() != last && selectedItem_->index() >= 0)
    setSelectedItem(items_[static_cast<std::size_t>(selectedItem_->index() + 1)], kMouseMethod);
  else
    setSelectedItem(items_.front(), kMouseMethod);
}

void ItemChooserWindowController::setSelectedItem(const std::shared_ptr<Item>& item, long) {
  // Selecting the current item again does nothing, so repeated pointer moves over one item cause
  // no relayout.
  if (item == selectedItem_) return;
  selectedItem_ = item;
  // Before createSelectionViews has run, only the selection is recorded.
  if (!selectedItemHalo_ || !selectedItemLabel_) return;
  if (!item || !item->view()) {
    selectedItemHalo_->setHidden(true);
    selectedItemLabel_->setHidden(true);
    return;
  }
  const Rect viewFrame = item->view()->frame();
  selectedItemHalo_->setHidden(false);
  // The halo takes the item view's frame exactly.
  selectedItemHalo_->setFrame(viewFrame);

  selectedItemLabel_->setText(item->name().value_or(std::string()));
  const double width = selectedItemLabel_->textWidth() + kLabelExtraWidth;
  const double backgroundWidth = backgroundView_->frame().width();
  // Centred under the item, clamped 15 from the left, then pulled in from the right: on a 288-wide
  // background, a 100-wide label centred at 264 starts at 214 and ends at 314, 41 past 273, so it
  // moves to 173.
  double x = viewFrame.minX() + viewFrame.width() / 2 - width / 2;
  if (x < kLabelInset) x = kLabelInset;
  // Applied last: the right side wins over the left.
  const double excess = x + width - (backgroundWidth - kLabelInset);
  if (excess > 0) x -= excess;
  // Placed at background height minus 22 with height 19, for example y = 106 on a 128-high
  // background.
  selectedItemLabel_->setHidden(false);
  selectedItemLabel_->setFrame(
      Rect(x, backgroundView_->frame().height() - kLabelBottomOffset, width, kLabelHeight));
}

void ItemChooserWindowController::keyDown(const platform::Event& event) {
  // In this order: Tab with Shift moves back before plain Tab is looked at.
  switch (event.keyCode) {
    case platform::kVK_Return:
    case platform::kVK_ANSI_KeypadEnter:
      chooseSelectedItem();
      return;
    case platform::kVK_Escape:
      cancel();
      return;
    // Left Arrow moves back with or without modifiers, unlike Tab.
    case platform::kVK_LeftArrow:
      selectPreviousItem();
      return;
    default:
      break;
  }
  // Tested by the flag bit alone, so Shift-Tab moves back whatever other modifiers are held.
  if (event.keyCode == platform::kVK_Tab && (event.flags & kShiftFlag)) {
    selectPreviousItem();
    return;
  }
  // Plain Tab and Right Arrow both move forward with wrap-around.
  if (event.keyCode == platform::kVK_RightArrow || event.keyCode == platform::kVK_Tab) {
    selectNextItem();
    return;
  }
  // Every other key is swallowed.
}

void ItemChooserWindowController::mouseDown(const platform::Event&) {
  // A click chooses whatever the last pointer move selected; a click with nothing selected does
  // not end the chooser.
  if (selectedItem_) chooseSelectedItem();
}

void ItemChooserWindowController::mouseMoved(const platform::Event&) {
  if (!window_ || !backgroundView_) return;
  // Reads the pointer's current position rather than the event's location.
  const platform::Point location = window_->convertPointFromScreen(platform::mouseLocation());
  // Flips y against the background's height to match the item frames set in windowDidLoad; on a
  // 128-high background a pointer at window y 100 is tested at 28.
  const platform::Point point{location.x, backgroundView_->frame().height() - location.y};
  std::shared_ptr<Item> hit;
  for (const auto& item : items_) {
    if (!item || !item->view()) continue;
    const Rect frame = item->view()->frame();
    // Wider than the view: for an 80-wide view at x 24 the area runs from 12 to 140, overlapping
    // the next view's area, which starts at 92.
    const Rect area(frame.minX() - kHitLeftReach, frame.minY(), frame.width() + kHitExtraWidth,
                    frame.height());
    // The later item wins where neighbours' rectangles overlap.
    if (area.contains(point)) hit = item;
  }
  // With no hit the selection is cleared and the halo and label are hidden.
  setSelectedItem(hit, kMouseMethod);
}
