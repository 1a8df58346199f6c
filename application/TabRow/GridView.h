#pragma once
// A grid of small views inside a menu item: the cell under the pointer is
// marked by a highlight view, and a click on a cell is reported to the
// delegate.
#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/Menu.h"
#include "platform/View.h"

struct GridViewGeometry {
  std::int64_t rowCount = 0;
  std::int64_t columnCount = 0;
  std::int64_t leftMargin = 0;
  std::int64_t topMargin = 0;
  platform::Point highlightViewOffset;
};

class GridViewItem {
 public:
  std::shared_ptr<platform::View> view() const { return view_; }
  void setView(const std::shared_ptr<platform::View>& view) { view_ = view; }
  const std::any& userInfo() const { return userInfo_; }
  void setUserInfo(std::any info) { userInfo_ = std::move(info); }

 private:
  std::shared_ptr<platform::View> view_;
  std::any userInfo_;
};

class GridView;

class GridViewDelegate {
 public:
  virtual ~GridViewDelegate() = default;
  virtual void itemWillBeHighlighted(const std::shared_ptr<GridViewItem>&, GridView&) {}
  virtual void itemWasSelected(const std::shared_ptr<GridViewItem>&, GridView&) {}
};

// In a menu the grid follows the pointer through the menu's tracking.
class GridView : public platform::View, public platform::MenuTrackingView {
 public:
  static constexpr float kFlashStep = 0.1f;

  GridView(platform::Rect frame, GridViewGeometry geometry) : View(frame), geometry_(geometry) {}

  // Lays the cells out row by row; cells beyond rows x columns are not shown.
  void setContentItems(const std::vector<std::shared_ptr<GridViewItem>>& items,
                       const std::shared_ptr<platform::View>& highlightView);

  void mouseEntered(const platform::Event& event) override;
  void mouseExited(const platform::Event& event) override;
  void mouseDown(const platform::Event&) override {}
  void mouseUp(const platform::Event& event) override;
  void menuMouseMoved(platform::Point point) override;
  void menuMouseExited() override;
  void menuMouseUp(platform::Point point, bool rightButton) override;
  bool acceptsFirstMouse(const platform::Event*) const { return true; }
  // The cells' views never receive mouse events.
  std::shared_ptr<platform::View> hitTest(platform::Point p) override;
  bool isFlipped() const override { return true; }

  // Hides the highlight, shows it after 0.1 s, hides it after 0.2 s and
  // runs the completion after 0.3 s.
  void flashHighlightedItemWithCompletion(std::function<void()> completion);

  const GridViewGeometry& geometry() const { return geometry_; }
  void setGeometry(const GridViewGeometry& geometry) { geometry_ = geometry; }
  long alernateTag() const { return alernateTag_; }
  void setAlernateTag(long tag) { alernateTag_ = tag; }
  const std::vector<std::shared_ptr<GridViewItem>>& items() const { return items_; }
  void setItems(const std::vector<std::shared_ptr<GridViewItem>>& items) { items_ = items; }
  std::shared_ptr<platform::View> highlightView() const { return highlightView_; }
  void setHighlightView(const std::shared_ptr<platform::View>& view) { highlightView_ = view; }
  std::shared_ptr<GridViewItem> highlightedItem() const { return highlightedItem_; }
  void setHighlightedItem(const std::shared_ptr<GridViewItem>& item) { highlightedItem_ = item; }
  std::shared_ptr<GridViewDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<GridViewDelegate>& delegate) { delegate_ = delegate; }
  const std::any& userInfo() const { return userInfo_; }
  void setUserInfo(std::any info) { userInfo_ = std::move(info); }
  std::shared_ptr<platform::MenuItem> owningMenuItem() const { return owningMenuItem_.lock(); }
  void setOwningMenuItem(const std::shared_ptr<platform::MenuItem>& item) {
    owningMenuItem_ = item;
  }

 private:
  void highlightCell(const std::shared_ptr<GridViewItem>& cell);

  GridViewGeometry geometry_;
  long alernateTag_ = 0;
  std::vector<std::shared_ptr<GridViewItem>> items_;
  std::shared_ptr<platform::View> highlightView_;
  std::shared_ptr<GridViewItem> highlightedItem_;
  std::weak_ptr<GridViewDelegate> delegate_;
  std::any userInfo_;
  std::weak_ptr<platform::MenuItem> owningMenuItem_;
};
