#pragma once
// The item chooser: a small modal window without title bar or frame, blurred
// behind, that shows a title line over one row of items. The user picks one
// with the pointer (move onto it, click) or the keyboard (arrows, Tab and
// Shift-Tab move with wrap-around, Return or Enter choose, Escape cancels);
// switching to another application cancels. The completion hears the chosen
// item, or none, exactly once, after the window has closed and before
// runModal returns.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Views/LabelView.h"
#include "Views/RoundedRectangleView.h"
#include "platform/Event.h"
#include "platform/Geometry.h"
#include "platform/Window.h"

class Item;

class ItemChooserWindowController
    : public std::enable_shared_from_this<ItemChooserWindowController> {
 public:
  using CompletionBlock = std::function<void(const std::shared_ptr<Item>&)>;

  // Only the makers can name the key: every chooser is owned by a shared_ptr.
  class Key {
    friend class ItemChooserWindowController;
    explicit Key() = default;
  };
  explicit ItemChooserWindowController(Key) {}
  ~ItemChooserWindowController();
  ItemChooserWindowController(const ItemChooserWindowController&) = delete;
  ItemChooserWindowController& operator=(const ItemChooserWindowController&) = delete;

  // Keeps the four arguments; the window is built on first use.
  static std::shared_ptr<ItemChooserWindowController> initWithTitle(
      const std::string& title, const std::vector<std::shared_ptr<Item>>& items,
      platform::Size itemSize, CompletionBlock completion);

  // The window, loaded and built (windowDidLoad) on the first call.
  std::shared_ptr<platform::Window> window();
  void windowDidLoad();

  // Shows the chooser inside a user interaction and runs it modally, pass by
  // pass, until it has ended. A chooser that has ended already returns at once.
  void runModal();
  // Stops the modal loop and closes the window.
  void dismiss();
  // Ends the chooser with none; nothing once it has ended.
  void cancel();
  // Ends the chooser with the selected item (none when nothing is
  // selected); nothing once it has ended.
  void chooseSelectedItem();
  void selectPreviousItem();
  void selectNextItem();
  // Selects the item (or nothing) and places the halo and the name label;
  // every caller passes method 2 and it changes nothing.
  void setSelectedItem(const std::shared_ptr<Item>& item, long method);
  void createSelectionViews();

  // Reached through the window's first responder.
  void keyDown(const platform::Event& event);
  void mouseDown(const platform::Event& event);
  void mouseMoved(const platform::Event& event);

  const std::vector<std::shared_ptr<Item>>& items() const { return items_; }
  const std::string& title() const { return title_; }
  platform::Size itemSize() const { return itemSize_; }
  std::shared_ptr<Item> selectedItem() const { return selectedItem_; }
  std::shared_ptr<RoundedRectangleView> backgroundView() const { return backgroundView_; }
  std::shared_ptr<RoundedRectangleView> selectedItemHalo() const { return selectedItemHalo_; }
  std::shared_ptr<LabelView> selectedItemLabel() const { return selectedItemLabel_; }
  std::shared_ptr<LabelView> titleView() const { return titleView_; }
  // Whether the chooser has ended (its completion has been called).
  bool hasEnded() const { return ended_; }

 private:
  class ContentView;
  void loadWindow();
  // Closes the window, then calls the completion once with the item.
  void endWithItem(const std::shared_ptr<Item>& item);

  std::vector<std::shared_ptr<Item>> items_;
  std::shared_ptr<RoundedRectangleView> backgroundView_;
  std::shared_ptr<Item> selectedItem_;
  std::shared_ptr<RoundedRectangleView> selectedItemHalo_;
  std::shared_ptr<LabelView> selectedItemLabel_;
  std::shared_ptr<LabelView> titleView_;
  std::string title_;
  CompletionBlock completionBlock_;
  platform::Size itemSize_{0, 0};

  std::shared_ptr<platform::Window> window_;
  std::shared_ptr<ContentView> contentView_;
  bool ended_ = false;
};
