/*
 * Tests hot keys that let a stored keyboard shortcut invoke an item by its identifier. Shortcuts
 * are written into KestruneStorage under an identifier. The controller binds what storage holds
 * when it is made and again on maintainItemHotKeys, independent of which items exist. A
 * Control-Option chord then reaches the first live item with that identifier, or, when none lives,
 * opens the identifier as a path. The fixture resets the Kes state before and after each test, and
 * CountingItems record which item a press reached.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "Item/Item.h"
#include "TabRow/TabRowServices.h"
#include "platform/sim/SimWindowServer.h"
#include "application/AppDelegate/InputFixture.h"
#include "common/Kestrune/Kestrune.h"
#include "common/Kestrune/KestruneRegistry.h"
#include "common/Kestrune/KestruneStorage.h"

namespace item_hot_keys_tests {

using namespace platform;
namespace fs = std::filesystem;

namespace {

// Modifier flags stored with every shortcut by store(); a chord from pressControlOption must carry
// the same modifiers for a binding to fire.
constexpr std::uint64_t kControlOption = 0xC0000;

// An item that counts its invocations, under the identifier it is given.
class CountingItem : public Item {
 public:
  // Each call makes a new item with whatever identifier it is given, so several live items may
  // share one identifier.
  static std::shared_ptr<CountingItem> create(const std::string& uniqueID) {
    return make<CountingItem>([&](CountingItem& i) {
      return i.initWithView(std::make_shared<View>(Rect(0, 0, 128, 128)), "Counting", uniqueID);
    });
  }
  // Counting replaces the item's real action, so a test sees exactly which items a press reached
  // and how often.
  void invoke() override { ++invocations; }
  int invocations = 0;
};

class ItemHotKeysTest : public InputTest {
 protected:
  // Resetting after the base setup makes registered hot key counts start from zero, which the
  // count assertions below rely on.
  void SetUp() override {
    InputTest::SetUp();
    KesResetForTesting();
  }
  // Reset again after the base teardown so bindings made in this test do not reach the next one.
  void TearDown() override {
    InputTest::TearDown();
    KesResetForTesting();
  }
  // Only writes the shortcut, as the Kestrune's data in a plist value under the identifier;
  // nothing is bound until launch or maintainItemHotKeys reads storage.
  static void store(const std::string& identifier, std::uint16_t keyCode) {
    KestruneStorage::sharedStorage().setObject(PlistValue(Kestrune(keyCode, kControlOption).data()),
                                               identifier);
  }
  void pressControlOption(std::uint16_t keyCode) { chord({kVK_Control, kVK_Option}, keyCode); }
  // True when storage holds any entry under the identifier, whether or not a binding exists for
  // it.
  static bool stored(const std::string& identifier) {
    auto keys = KestruneStorage::sharedStorage().allKeys();
    return std::find(keys.begin(), keys.end(), identifier) != keys.end();
  }
  std::vector<std::string> opened() const { return sim::SimEvents::shared().textsOfKind("open"); }
};

TEST_F(ItemHotKeysTest, APressInvokesTheFirstRegisteredItemWithThatIdentifier) {
  store("shared", kVK_ANSI_F);
  launchAndAllow();
  // Only "shared" is stored, so one binding exists right after launch, before any item is created.
  EXPECT_EQ(KesRegisteredHotKeyCount(), 1u) << "bound when the controller is made";
  auto first = CountingItem::create("shared");
  auto second = CountingItem::create("shared");
  auto other = CountingItem::create("other");
  pressControlOption(kVK_ANSI_F);
  EXPECT_EQ(first->invocations, 1);
  EXPECT_EQ(second->invocations, 0);
  EXPECT_EQ(other->invocations, 0);
  // A state of 0 shows the chord was consumed by the hot key rather than passed to the delegate.
  EXPECT_EQ(delegate->state(), 0) << "the panel's own handling never sees it";

  // With the first gone the next in registration order takes it.
  first.reset();
  pressControlOption(kVK_ANSI_F);
  EXPECT_EQ(second->invocations, 1);
}

// What a press does when no live item has the identifier.
TEST_F(ItemHotKeysTest, WithoutAnItemOnlyAnExistingAbsolutePathIsOpened) {
  launchAndAllow();
  const std::string folder = home + "/Documents";
  fs::create_directories(folder);
  std::ofstream(folder + "/Notes.txt") << "x";
  std::ofstream(folder + "/Gone.txt") << "x";
  // Gone.txt is created and then removed, so its identifier is an absolute path that no longer
  // exists.
  fs::remove(folder + "/Gone.txt");
  // A relative identifier names a file of the working folder: never opened.
  const fs::path workingFolder = fs::current_path();
  // The working folder now holds Notes.txt, so the relative cases name a real file yet must still
  // open nothing.
  fs::current_path(folder);
  struct Case {
    std::string identifier;
    std::vector<std::string> opened;
  } cases[] = {
      {folder + "/Notes.txt", {folder + "/Notes.txt"}},
      {folder, {folder}},
      {folder + "/Gone.txt", {}},
      {"Notes.txt", {}},
      {"./Notes.txt", {}},
      {"", {}},
  };
  for (const auto& c : cases) {
    // Cleared per case so opened() reports only what this one press opened.
    sim::SimEvents::shared().clear();
    quorvant->handleItemHotKeyInvoked(c.identifier);
    EXPECT_EQ(opened(), c.opened) << c.identifier;
  }
  // Restores the process-wide working folder so later tests resolve paths as before.
  fs::current_path(workingFolder);
}

TEST_F(ItemHotKeysTest, MaintainingBindsWhatTheFileHoldsNow) {
  store("a", kVK_ANSI_A);
  store("b", kVK_ANSI_B);
  launchAndAllow();
  auto a = CountingItem::create("a");
  auto b = CountingItem::create("b");
  // Another writer drops "b" and adds "c"; maintaining twice changes nothing more.
  KestruneStorage::sharedStorage().removeObjectForKey("b");
  store("c", kVK_ANSI_C);
  auto c = CountingItem::create("c");
  quorvant->maintainItemHotKeys();
  // The second pass must not bind anything twice: the count stays at 2, for "a" and "c".
  quorvant->maintainItemHotKeys();
  EXPECT_EQ(KesRegisteredHotKeyCount(), 2u);
  // B is no longer bound, so only A and C reach items.
  for (auto key : {kVK_ANSI_A, kVK_ANSI_B, kVK_ANSI_C}) pressControlOption(key);
  EXPECT_EQ(a->invocations, 1);
  EXPECT_EQ(b->invocations, 0);
  EXPECT_EQ(c->invocations, 1);
}

TEST_F(ItemHotKeysTest, ClearingRemovesTheStoredShortcutWithOrWithoutABinding) {
  store("bound", kVK_ANSI_B);
  launchAndAllow();
  // Stored after the controller bound its hot keys: no binding exists.
  store("unbound", kVK_ANSI_U);
  auto bound = CountingItem::create("bound");
  auto unbound = CountingItem::create("unbound");
  // Rows clear through their handler.
  tabrow::clearItemHotKey(unbound);
  EXPECT_FALSE(stored("unbound"));
  EXPECT_TRUE(stored("bound"));
  tabrow::clearItemHotKey(bound);
  EXPECT_FALSE(stored("bound"));
  // After both are cleared, no hot keys remain registered.
  EXPECT_EQ(KesRegisteredHotKeyCount(), 0u);
  pressControlOption(kVK_ANSI_B);
  EXPECT_EQ(bound->invocations, 0);
}

// An item a recording could not be stored for.
class NamelessItem : public CountingItem {
 public:
  static std::shared_ptr<NamelessItem> create() {
    return make<NamelessItem>([&](NamelessItem& i) {
      return i.initWithView(std::make_shared<View>(Rect(0, 0, 128, 128)), "Nameless", "n");
    });
  }
  // With no identifier, there is nowhere to store a recording, so its configure menu must be
  // empty.
  std::optional<std::string> hotKeyIdentifier() const override { return std::nullopt; }
};

// Separators become "-" so a menu's layout can be compared as a list of strings.
std::vector<std::string> titlesOf(const std::vector<std::shared_ptr<MenuItem>>& entries) {
  std::vector<std::string> titles;
  for (const auto& entry : entries)
    titles.push_back(entry->isSeparatorItem() ? "-" : entry->title());
  return titles;
}

TEST_F(ItemHotKeysTest, TheMenuOffersSettingThenShowsAndClearsTheHotKey) {
  launchAndAllow();
  auto item = CountingItem::create("item");
  EXPECT_EQ(titlesOf(item->configureMenuItems()), std::vector<std::string>{"Set Hot Key..."});
  EXPECT_TRUE(titlesOf(NamelessItem::create()->configureMenuItems()).empty());

  // The dialog stores nothing here (Cancel); the item's command binds what
  // the file holds whatever the answer.
  store("item", kVK_ANSI_G);
  // Cancel means the dialog writes nothing; the G shortcut stored just before is bound anyway.
  sim::SimInput::shared().queueAnswer("Cancel");
  item->setHotKeySelected();
  pressControlOption(kVK_ANSI_G);
  EXPECT_EQ(item->invocations, 1);

  auto entries = item->configureMenuItems();
  // Once a shortcut is stored, the single entry becomes a "Hot Key" submenu instead of the setting
  // command.
  ASSERT_EQ(titlesOf(entries), std::vector<std::string>{"Hot Key"});
  auto submenu = entries[0]->submenu();
  ASSERT_TRUE(submenu);
  EXPECT_FALSE(submenu->autoenablesItems());
  // The first entry has an empty title because it shows the shortcut as a view.
  EXPECT_EQ(titlesOf(submenu->items()), (std::vector<std::string>{"", "-", "Clear Hot Key"}));
  EXPECT_TRUE(submenu->items()[0]->view()) << "the shortcut's picture";

  // Index 2 is "Clear Hot Key", after the picture and the separator.
  submenu->performActionForItemAtIndex(2);
  EXPECT_FALSE(stored("item"));
  // The notice stays a second, then fades.
  auto clearedAlpha = [] {
    for (const auto& w : sim::SimWindowServer::shared().ownWindowsFrontToBack())
      if (w->isVisible() && w->title() == "Hot Key Cleared") return w->contentView()->alphaValue();
    return -1.0;
  };
  advance(0.95);
  EXPECT_EQ(clearedAlpha(), 1.0);
  // At 0.95 s the notice is still fully opaque; at 1.05 s it has faded to 0.
  advance(0.1);
  EXPECT_EQ(clearedAlpha(), 0.0);
  advance(6);  // after the start-up notices
  const auto notices = sim::SimEvents::shared().textsOfKind("notice");
  EXPECT_NE(std::find(notices.begin(), notices.end(), "Hot Key Cleared"), notices.end());
  pressControlOption(kVK_ANSI_G);
  EXPECT_EQ(item->invocations, 1);
  EXPECT_EQ(titlesOf(item->configureMenuItems()), std::vector<std::string>{"Set Hot Key..."});
}

}  // namespace

}  // namespace item_hot_keys_tests
