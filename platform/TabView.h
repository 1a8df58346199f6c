#pragma once
// A tab view: a row of tabs over a box that shows the selected tab's view.
// Tabs carry identifiers; a click on a tab selects it, and the delegate is
// told of every change of the selection.
#include <memory>
#include <string>
#include <vector>

#include "platform/View.h"

namespace platform {

class TabView;

class TabViewItem {
 public:
  explicit TabViewItem(std::string identifier) : identifier_(std::move(identifier)) {}
  static std::shared_ptr<TabViewItem> make(const std::string& identifier) {
    return std::make_shared<TabViewItem>(identifier);
  }

  const std::string& identifier() const { return identifier_; }
  const std::string& label() const { return label_; }
  void setLabel(const std::string& label) { label_ = label; }
  // What the tab shows while selected; it is laid into the box.
  std::shared_ptr<View> view() const { return view_; }
  void setView(const std::shared_ptr<View>& view) { view_ = view; }
  std::shared_ptr<TabView> tabView() const { return tabView_.lock(); }

 private:
  friend class TabView;
  std::string identifier_;
  std::string label_;
  std::shared_ptr<View> view_;
  std::weak_ptr<TabView> tabView_;
};

// Optional operations of a tab view's delegate.
class TabViewDelegate {
 public:
  virtual ~TabViewDelegate() = default;
  // The selection changed to `didSelectTabViewItem`.
  virtual void tabView(TabView&, const std::shared_ptr<TabViewItem>& /*didSelectTabViewItem*/) {}
};

class TabView : public View {
 public:
  static constexpr double kTabHeight = 24;

  explicit TabView(Rect frame = {}) : View(frame) {}

  // The first tab added is selected.
  void addTabViewItem(const std::shared_ptr<TabViewItem>& item);
  const std::vector<std::shared_ptr<TabViewItem>>& tabViewItems() const { return items_; }
  long numberOfTabViewItems() const { return static_cast<long>(items_.size()); }
  long indexOfTabViewItemWithIdentifier(const std::string& identifier) const;  // -1: none

  // Selecting another tab shows its view and tells the delegate; selecting
  // the selected one (or a tab of another view) does nothing.
  void selectTabViewItem(const std::shared_ptr<TabViewItem>& item);
  void selectTabViewItemAtIndex(long index);
  bool selectTabViewItemWithIdentifier(const std::string& identifier);
  std::shared_ptr<TabViewItem> selectedTabViewItem() const { return selected_; }

  // Held weakly.
  std::shared_ptr<TabViewDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<TabViewDelegate>& delegate) { delegate_ = delegate; }

  // The box the selected tab's view fills, and a tab's rectangle, in the
  // view's coordinates.
  Rect contentRect() const;
  Rect tabRectAtIndex(long index) const;

  bool isFlipped() const override { return true; }
  void setFrame(Rect frame) override;
  void mouseDown(const Event& event) override;
  void drawRect(GraphicsContext& context, Rect dirtyRect) override;

 private:
  void layOutSelectedView();

  std::vector<std::shared_ptr<TabViewItem>> items_;
  std::shared_ptr<TabViewItem> selected_;
  std::weak_ptr<TabViewDelegate> delegate_;
};

}  // namespace platform
