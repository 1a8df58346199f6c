/*
 * Builds one list row holding a delete button, a type pop-up and an add button, and turns their
 * actions into delegate calls. Construction has two steps: initWithFrame makes the view, then
 * setUp wires the controls through weak references, because shared_from_this cannot be used inside
 * the constructor. Changing the type or deleting the row asks for confirmation only when
 * elementIsEasilyRecreateable says the element holds user input. That check first lets the
 * delegate write its editors into the selected element.
 */
#include "AutoTypeWindowController/AutoTypeElementView.h"

#include <utility>

#include "Quorvant/Quorvant.h"
#include "platform/Bundle.h"
#include "platform/Color.h"

using platform::Rect;

namespace {
constexpr double kButtonSize = 20;
constexpr double kPopUpWidth = 180;

// Borderless, image-only button whose image is scaled down proportionally to fit.
std::shared_ptr<platform::Button> imageButton(const std::string& imageName, Rect frame) {
  auto button = std::make_shared<platform::Button>(frame);
  button->setImage(platform::Bundle::main().imageNamed(imageName));
  button->setImagePosition(platform::CellImagePosition::ImageOnly);
  button->setBordered(false);
  button->setButtonType(platform::ButtonType::MomentaryChange);
  button->setImageScaling(platform::ImageScaling::ProportionallyDown);
  return button;
}
}  // namespace

std::shared_ptr<AutoTypeElementView> AutoTypeElementView::initWithFrame(
    Rect frame, std::shared_ptr<AutoTypeElement> element) {
  auto view = std::make_shared<AutoTypeElementView>(frame, std::move(element));
  view->setUp();
  return view;
}

AutoTypeElementView::AutoTypeElementView(Rect frame, std::shared_ptr<AutoTypeElement> element)
    : View(frame), element_(std::move(element)) {}

void AutoTypeElementView::setUp() {
  const double width = frame().width();
  // Centers the 20-point controls vertically: a 36-point row gives y = 8.
  const double y = frame().height() / 2 - 10;
  std::weak_ptr<AutoTypeElementView> weak =
      std::static_pointer_cast<AutoTypeElementView>(shared_from_this());
  // Turns a member function into a control action that holds only a weak reference, so the
  // controls do not keep the row alive; the action does nothing once the row is gone.
  auto act = [weak](void (AutoTypeElementView::*action)()) {
    return [weak, action](const std::shared_ptr<platform::Button>&) {
      if (auto self = weak.lock()) ((*self).*action)();
    };
  };

  // Horizontal positions are fractions of the row width: at 344 points, the delete button sits at
  // 10.32, the pop-up at 41.28 and the add button at 309.6.
  deleteButton_ = imageButton("DeleteElementButton", Rect(0.03 * width, y, kButtonSize, kButtonSize));
  deleteButton_->setTarget(weak);
  deleteButton_->setAction(act(&AutoTypeElementView::removeButtonPressed));
  addButton_ = imageButton("AddElementButton", Rect(0.9 * width, y, kButtonSize, kButtonSize));
  addButton_->setTarget(weak);
  addButton_->setAction(act(&AutoTypeElementView::addButtonPressed));

  typePopUpButton_ =
      std::make_shared<platform::PopUpButton>(Rect(0.12 * width, y, kPopUpWidth, kButtonSize));
  typePopUpButton_->setAccessibilityLabel("Element Type");
  for (const auto type : AutoTypeElement::elementTypes()) {
    auto entry = typePopUpButton_->addItemWithTitle(AutoTypeElement::nameForType(type));
    entry->setTag(type);
  }
  if (element_) typePopUpButton_->selectItemWithTitle(element_->typeName());
  typePopUpButton_->setTarget(weak);
  typePopUpButton_->setAction(act(&AutoTypeElementView::typeButtonChanged));

  addSubview(deleteButton_);
  addSubview(addButton_);
  addSubview(typePopUpButton_);
}

void AutoTypeElementView::setSelected(bool selected) {
  selected_ = selected;
  setNeedsDisplay();
}

bool AutoTypeElementView::elementIsEasilyRecreateable() {
  auto self = std::static_pointer_cast<AutoTypeElementView>(shared_from_this());
  if (auto d = delegate()) d->autoTypeElementViewWillJudgeElement(self);
  return !element_ || element_->isEasilyRecreateable();
}

void AutoTypeElementView::typeButtonChanged() {
  auto self = std::static_pointer_cast<AutoTypeElementView>(shared_from_this());
  // The new type is the selected item's index, not its tag; the items were added in elementTypes()
  // order.
  const auto newType = static_cast<std::int32_t>(typePopUpButton_->indexOfSelectedItem());
  // A row without an element always gets a new one of the chosen type.
  if (!element_ || newType != element_->type()) {
    if (!elementIsEasilyRecreateable()) {
      // When quorvant is null, the change counts as declined.
      const bool change =
          quorvant && quorvant->getConfirmationWithTitle(
                          "Change Element?", "Are you sure you wish to change this element's type?",
                          "Change");
      if (!change) {
        // When declined, the pop-up goes back to the current type. element_ is non-null here,
        // because a null element counts as easily recreated.
        typePopUpButton_->selectItemWithTitle(element_->typeName());
        return;
      }
    }
    element_ = AutoTypeElement::elementWithType(newType);
  }
  // Selects the row even when the type did not change.
  if (auto d = delegate()) d->autoTypeElementViewSelected(self);
}

void AutoTypeElementView::removeButtonPressed() {
  auto self = std::static_pointer_cast<AutoTypeElementView>(shared_from_this());
  if (!elementIsEasilyRecreateable()) {
    const bool remove =
        quorvant && quorvant->getConfirmationWithTitle(
                        "Remove Element?", "Are you sure you wish to remove this element?",
                        "Remove");
    if (!remove) return;
  }
  if (auto d = delegate()) d->autoTypeElementViewShouldBeDeleted(self);
}

void AutoTypeElementView::addButtonPressed() {
  auto self = std::static_pointer_cast<AutoTypeElementView>(shared_from_this());
  if (auto d = delegate()) d->autoTypeElementViewShouldBeCreatedAfter(self);
}

void AutoTypeElementView::select() {
  auto self = std::static_pointer_cast<AutoTypeElementView>(shared_from_this());
  if (auto d = delegate()) d->autoTypeElementViewSelected(self);
}

// A click on the row selects it through the delegate.
void AutoTypeElementView::mouseDown(const platform::Event&) {
  select();
}

void AutoTypeElementView::drawRect(platform::GraphicsContext& context, Rect) {
  using platform::Color;
  // Selected rows get a bluish gradient and other rows a gray one.
  const Color start = selected_ ? Color::withCalibratedRGBA(0.7, 0.7, 0.9, 1.0)
                                : Color::withCalibratedRGBA(0.7, 0.7, 0.7, 1.0);
  const Color end = selected_ ? Color::withCalibratedRGBA(0.8, 0.8, 0.9, 1.0)
                              : Color::withCalibratedRGBA(0.8, 0.8, 0.8, 1.0);
  context.fillRectWithLinearGradient(bounds(), start, end, 270);
}
