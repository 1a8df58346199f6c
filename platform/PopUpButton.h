#pragma once
// A pop-up button: shows the title of its selected entry; a click opens its
// menu over it, and choosing an entry selects it and sends the button's
// action. Entries carry tags, so callers read and select values by tag.
#include <memory>
#include <string>
#include <vector>

#include "platform/Button.h"
#include "platform/Menu.h"

namespace platform {

class PopUpButton : public Button {
 public:
  explicit PopUpButton(Rect frame = {});

  std::shared_ptr<Menu> menu() const { return menu_; }
  const std::vector<std::shared_ptr<MenuItem>>& itemArray() const { return menu_->items(); }
  long numberOfItems() const { return menu_->numberOfItems(); }
  // Appends an entry. The first entry added while nothing is selected
  // becomes the selected one.
  std::shared_ptr<MenuItem> addItemWithTitle(const std::string& title);
  void addSeparator();
  void removeAllItems();
  std::shared_ptr<MenuItem> itemAtIndex(long index) const { return menu_->itemAtIndex(index); }
  // The titles of the entries that are not separators, in order.
  std::vector<std::string> itemTitles() const;

  // Null (or an entry of another menu, or a separator) selects nothing.
  void selectItem(const std::shared_ptr<MenuItem>& item);
  void selectItemAtIndex(long index);
  // False, with the selection left alone, when no entry has the tag (title).
  bool selectItemWithTag(long tag);
  bool selectItemWithTitle(const std::string& title);
  std::shared_ptr<MenuItem> selectedItem() const;
  long indexOfSelectedItem() const;  // -1: none
  long selectedTag() const;          // -1: none
  std::string titleOfSelectedItem() const;

  bool isEnabled() const { return enabled_; }
  void setEnabled(bool enabled);
  // What scripts and assistive tools call the control; it shows no title.
  const std::string& accessibilityLabel() const { return label_; }
  void setAccessibilityLabel(const std::string& label) { label_ = label; }

  // The entry the user picks: selected, then the action is sent.
  void chooseItem(const std::shared_ptr<MenuItem>& item);

  bool isFlipped() const override { return true; }
  // Pressed and released over the button, it opens the menu with the
  // selected entry over the title.
  void mouseDown(const Event& event) override;
  void mouseUp(const Event& event) override;
  void drawRect(GraphicsContext& context, Rect dirtyRect) override;

 private:
  std::shared_ptr<Menu> menu_;
  std::weak_ptr<MenuItem> selected_;
  std::string label_;
  bool enabled_ = true;
  bool pressed_ = false;
};

}  // namespace platform
