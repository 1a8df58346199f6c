#pragma once
// One row of the auto-type dialog's element list: a delete button, the
// element's type pop-up and an add button over a gradient. The row holds its
// element; what the buttons and a click mean is the delegate's (the dialog).
#include <memory>

#include "Item/Custom/AutoTypeElement.h"
#include "platform/Button.h"
#include "platform/PopUpButton.h"
#include "platform/View.h"

class AutoTypeElementView;

// The row height of the list.
inline constexpr double kAutoTypeElementViewHeight = 36;

class AutoTypeElementViewDelegate {
 public:
  virtual ~AutoTypeElementViewDelegate() = default;
  // A row, or none (null).
  virtual void autoTypeElementViewSelected(const std::shared_ptr<AutoTypeElementView>& view) = 0;
  virtual void autoTypeElementViewShouldBeDeleted(
      const std::shared_ptr<AutoTypeElementView>& view) = 0;
  virtual void autoTypeElementViewShouldBeCreatedAfter(
      const std::shared_ptr<AutoTypeElementView>& view) = 0;
  // Before a row judges whether its element holds user input: the editors
  // are written into the selected element, so the judgement sees them.
  virtual void autoTypeElementViewWillJudgeElement(const std::shared_ptr<AutoTypeElementView>&) {}
};

class AutoTypeElementView : public platform::View {
 public:
  static std::shared_ptr<AutoTypeElementView> initWithFrame(
      platform::Rect frame, std::shared_ptr<AutoTypeElement> element);
  // Use initWithFrame.
  AutoTypeElementView(platform::Rect frame, std::shared_ptr<AutoTypeElement> element);

  const std::shared_ptr<AutoTypeElement>& element() const { return element_; }
  bool selected() const { return selected_; }
  void setSelected(bool selected);
  std::shared_ptr<AutoTypeElementViewDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<AutoTypeElementViewDelegate> delegate) {
    delegate_ = std::move(delegate);
  }

  // --- actions
  // Replaces the element by one of the chosen type, asking first when that
  // would lose what the user entered; then selects the row.
  void typeButtonChanged();
  // Asks first when the element holds what the user entered.
  void removeButtonPressed();
  void addButtonPressed();
  void select();

  // --- outlets
  std::shared_ptr<platform::Button> deleteButton() const { return deleteButton_; }
  std::shared_ptr<platform::Button> addButton() const { return addButton_; }
  std::shared_ptr<platform::PopUpButton> typePopUpButton() const { return typePopUpButton_; }

  bool isFlipped() const override { return true; }
  void mouseDown(const platform::Event& event) override;
  void drawRect(platform::GraphicsContext& context, platform::Rect dirtyRect) override;

 private:
  void setUp();
  // Whether losing the element loses nothing the user entered.
  bool elementIsEasilyRecreateable();

  std::shared_ptr<AutoTypeElement> element_;
  std::weak_ptr<AutoTypeElementViewDelegate> delegate_;
  bool selected_ = false;
  std::shared_ptr<platform::Button> deleteButton_;
  std::shared_ptr<platform::Button> addButton_;
  std::shared_ptr<platform::PopUpButton> typePopUpButton_;
};
