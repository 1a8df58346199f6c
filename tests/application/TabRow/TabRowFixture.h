/*
 * Test doubles and a gtest fixture for driving a TabRow on a simulated desktop. TestItem,
 * RecordingProvider and RecordingHost append short strings to the one log returned by recording(),
 * so a test can assert the exact order in which the row calls into its items, provider and host.
 * TabRowTest resets the simulated workspace and makes a fresh Quorvant for each test. Its makeRow
 * builds, sizes and shows a row, then clears the log, so a test's log holds only its own calls.
 * DrawingItem and DrawingProvider let a test see when an item's visibility work ran and on which
 * thread.
 */
#pragma once
// A row on an empty simulated desktop with a recording provider and host: the
// provider hands out test items and logs what the row asks of it.
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Item/Item.h"
#include "Quorvant/Quorvant.h"
#include "TabRow/TabRow.h"
#include "TabRow/TabRowServices.h"
#include "TabRowProvider/TabRowProvider.h"
#include "platform/Dispatch.h"
#include "platform/sim/SimWorkspace.h"
#include "support/SimDesktopTest.h"

// The log is a function-local static, so it is shared by every double and outlives single tests;
// SetUp and makeRow clear it.
inline std::vector<std::string>& recording() {
  static std::vector<std::string> log;
  return log;
}

class TestItem : public Item {
 public:
  static std::shared_ptr<TestItem> named(const std::string& name,
                                         std::int32_t type = kItemTypeFile) {
    // The 77×77 frame is the item size the layout tests check through itemSize(); the type is set
    // after init, so it is a file unless a caller passes another type.
    auto item = make<TestItem>(
        [&](TestItem& i) { return i.initWithFrame(platform::Rect(0, 0, 77, 77), nullptr, name); });
    item->type_ = type;
    return item;
  }
  std::int32_t type() const override { return type_; }
  // The entry carries the item's name, or nothing when it has none, so a test can tell which item
  // was invoked.
  void invoke() override { recording().push_back("invoke " + name().value_or("")); }
  bool shouldDismissQuorvantWhenInvoked() const override { return dismisses; }
  bool supportsQuickRemoval() const override { return true; }
  void willBeRemovedFromTabBar() override {
    recording().push_back("removed " + name().value_or(""));
  }
  bool performPasteboardCopy() override {
    recording().push_back("copy");
    return true;
  }
  bool performPasteboardCut() override {
    recording().push_back("cut");
    return true;
  }
  bool performPasteboardPaste() override {
    recording().push_back("paste");
    return true;
  }
  void performDataCycling() override { recording().push_back("cycle"); }
  void close() override { recording().push_back("close"); }
  bool previewable() const override { return true; }
  void preview() override { recording().push_back("preview"); }
  // Public so a test can change what shouldDismissQuorvantWhenInvoked answers.
  bool dismisses = true;
  std::int32_t type_ = kItemTypeFile;
};

class RecordingProvider : public TabRowProvider {
 public:
  // Names to make on each createItemsWithSize; "-" makes a separator.
  std::vector<std::string> names;
  bool accepts = true;
  bool wantsTab = false;
  int creations = 0;

  // Extra count beyond the items: the row must skip the missing ones.
  std::uint64_t extraCount = 0;
  std::uint64_t numberOfItems() const override {
    // Before any item exists the count comes from names, so a row that asks before creation
    // already sees how many will come; extraCount is added either way, e.g. names {"a","b"} with
    // extraCount 3 gives 5 before and after creation.
    return (items().empty() ? names.size() : items().size()) + extraCount;
  }
  void createItemsWithSize(platform::Size) override {
    // creations counts calls apart from the log, which tests clear.
    ++creations;
    recording().push_back("create");
    for (const auto& n : names) {
      auto item = TestItem::named(n, n == "-" ? kItemTypeSeparator : kItemTypeFile);
      // Separators cannot be invoked; the reselection tests rely on selection passing over a "-"
      // entry.
      if (n == "-") item->setInvokable(false);
      addItem(item);
    }
  }
  void deleteItems() override {
    recording().push_back("delete");
    TabRowProvider::deleteItems();
  }
  bool wantsInvocationTabEvent() const override { return wantsTab; }
  bool removeItemFromTabRow(const std::shared_ptr<Item>&, bool) override { return accepts; }
  // Each lifecycle override logs first, then forwards to the base class so its bookkeeping still
  // runs; the provider-change test checks this exact sequence of entries.
  void itemsWillBeDismissed() override {
    recording().push_back("dismissed");
    TabRowProvider::itemsWillBeDismissed();
  }
  void itemsWillBeDisplayed() override {
    recording().push_back("displayed");
    TabRowProvider::itemsWillBeDisplayed();
  }
  void relinquishActiveStatus() override {
    recording().push_back("relinquish");
    TabRowProvider::relinquishActiveStatus();
  }
  void gainActiveStatus() override {
    recording().push_back("gain");
    TabRowProvider::gainActiveStatus();
  }
  void prepareForDeallocation() override {
    recording().push_back("prepare");
    TabRowProvider::prepareForDeallocation();
  }
  void setTabRow(const std::shared_ptr<TabRow>& row) override {
    recording().push_back("setTabRow");
    TabRowProvider::setTabRow(row);
  }
};

class RecordingHost : public TabRowHost {
 public:
  void tabRowItemsHaveChanged(const std::shared_ptr<TabRow>& row) override {
    recording().push_back("host changed");
    ++changes;
    // Re-reads the count, as a host view laying out again would, inside the change notification.
    row->numberOfItems();
    // Runs after the re-read, so a test can make the host lay the row out again (for example an
    // animated setFrame) from within the notification.
    if (onChange) onChange(row);
  }
  std::shared_ptr<platform::Window> hostWindow() const override { return window; }
  bool isDisplayed() const override { return displayed; }
  int changes = 0;
  bool displayed = true;
  std::shared_ptr<platform::Window> window;
  // What the host does after re-reading the count (a host view lays rows out again).
  std::function<void(const std::shared_ptr<TabRow>&)> onChange;
};

// An item whose image is drawn by its visibility job.
class DrawingItem : public TestItem {
 public:
  static std::shared_ptr<DrawingItem> named(const std::string& name) {
    return make<DrawingItem>([&](DrawingItem& i) {
      return i.initWithFrame(platform::Rect(0, 0, 77, 77), nullptr, name);
    });
  }
  // Once drawn it returns an empty function, so no second job is handed out; the fields are atomic
  // because the job may run away from the main thread.
  std::function<void()> visibilityWork() override {
    if (drawn) return {};
    return [this] {
      drawnOnMainThread = platform::isMainThread();
      drawn = true;
    };
  }
  void becameVisible() override {
    // Counts a visibility only if the image was already drawn, so a test can tell whether drawing
    // finished before the item was seen.
    if (drawn) ++shown;
  }
  std::atomic<bool> drawn{false};
  std::atomic<bool> drawnOnMainThread{false};
  int shown = 0;
};

class DrawingProvider : public RecordingProvider {
 public:
  void createItemsWithSize(platform::Size) override {
    // Makes DrawingItems only: no log entries, no separators and no creation count.
    for (const auto& n : names) addItem(DrawingItem::named(n));
  }
};

class TabRowTest : public SimDesktopTest {
 protected:
  void SetUp() override {
    SimDesktopTest::SetUp();
    // Workspace reset and a new Quorvant keep state from earlier tests out; the log is cleared
    // after both, so nothing logged while setting up remains.
    platform::sim::SimWorkspace::shared().reset();
    quorvant = Quorvant::quorvantWithAppDelegate(nullptr);
    recording().clear();
    host = std::make_shared<RecordingHost>();
    provider = std::make_shared<RecordingProvider>();
  }
  void TearDown() override {
    // The row goes before its provider, and the drag query is cleared because tests install
    // lambdas that capture their own locals.
    row.reset();
    provider.reset();
    tabrow::setDragOperationQuery(nullptr);
    quorvant.reset();
    SimDesktopTest::TearDown();
  }
  // A row of `names`, shown, with halo 85 and height 137.
  std::shared_ptr<TabRow> makeRow(std::vector<std::string> names, double width = 600) {
    provider = std::make_shared<RecordingProvider>();
    provider->names = std::move(names);
    row = TabRow::initWithHostView(host, platform::Rect(0, 0, 10, 10), provider);
    row->setFrame(platform::Rect(0, 0, width, 137), platform::Size{85, 85}, false);
    // Count, then will/was displayed, the order a host follows; the log is cleared afterwards so
    // the test sees only its own calls.
    row->numberOfItems();
    row->hostViewWillBeDisplayed();
    row->hostViewWasDisplayed();
    recording().clear();
    return row;
  }
  // at() throws on a bad index, so a missing item fails the test rather than reading past the end.
  std::shared_ptr<Item> item(std::size_t i) const { return row->items().at(i); }
  std::string selectedName() const {
    auto s = row->selectedItem();
    // "none" means nothing is selected; an unnamed selected item gives an empty string.
    return s ? s->name().value_or("") : "none";
  }
  std::shared_ptr<RecordingHost> host;
  std::shared_ptr<RecordingProvider> provider;
  std::shared_ptr<TabRow> row;
};
