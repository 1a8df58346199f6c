/*
 * Tests the preference pane item against a simulated workspace. SetUp fills its pane list with two
 * system panes that have identifiers and one local pane whose identifier is empty. opened() finds
 * which panes were asked to open by scanning the recorded script events. The tests cover naming
 * after the bundle file, saved-state round trips, states with a missing or non-string path, the
 * half-second delay before opening, and the listing of system, local and user panes.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "ItemFixture.h"
#include "ImageManager/ImageManager.h"
#include "Item/Custom/PreferencePaneItem.h"
#include "DragAndDrop/DragAndDrop.h"
#include "platform/Image.h"
#include "platform/sim/SimEvents.h"

namespace preference_pane_item_tests {

namespace {

using Paths = std::vector<std::string>;
using platform::PlistDictionary;
using platform::PlistValue;

const std::string kNetwork = "/System/Library/PreferencePanes/Network.prefPane";

class PreferencePaneItemTest : public ItemTest {
 protected:
  void SetUp() override {
    ItemTest::SetUp();
    platform::sim::SimWorkspace::shared().setPreferencePanes(
        {{kNetwork, "com.apple.preference.network"},
         {"/System/Library/PreferencePanes/Displays.prefPane", "com.apple.preference.displays"},
         {"/Library/PreferencePanes/Local.prefPane", ""}});
  }
  // The panes System Preferences was told to show.
  static std::vector<std::string> opened() {
    std::vector<std::string> panes;
    for (const auto& script : platform::sim::SimEvents::shared().textsOfKind("script")) {
      const auto at = script.find("pane id \"");
      if (at == std::string::npos) continue;
      // The 9 skips the characters of `pane id "`, and the identifier runs to the next quote. A
      // script containing `pane id "a.b"` yields "pane a.b".
      const auto start = at + 9;
      panes.push_back("pane " + script.substr(start, script.find('"', start) - start));
    }
    return panes;
  }
};

TEST_F(PreferencePaneItemTest, APaneIsNamedAfterItsFileAndSavesItsPath) {
  const ItemClass* record = itemClassNamed("PreferencePaneItem");
  ASSERT_TRUE(record && record->itemWithPanePath);
  // The class must be reachable three ways to the same record: by name, by display name and by its
  // pasteboard type.
  EXPECT_EQ(itemInformationForClassNamed("PreferencePaneItem").name(), "Settings");
  EXPECT_EQ(itemClassForPasteboardType("com.velmora.quorvant.preferencepane"), record);
  auto item = std::dynamic_pointer_cast<PreferencePaneItem>(record->itemWithPanePath(kNetwork));
  ASSERT_TRUE(item);
  // The name is the bundle's file name without its extension, so "Network.prefPane" gives
  // "Network".
  EXPECT_EQ(item->name(), "Network");
  EXPECT_EQ(item->view()->frame().size, (platform::Size{32, 32}));
  EXPECT_EQ(item->type(), 0);
  EXPECT_TRUE(item->configurable());
  EXPECT_EQ(item->writableTypesForPasteboard(), Paths{"com.velmora.quorvant.preferencepane"});
  const auto state = item->state();
  ASSERT_TRUE(platform::find(state, "Path"));
  EXPECT_EQ(*platform::find(state, "Path")->string(), kNetwork);
  // The desktop's bundle shows its icon, not the missing file's.
  auto icon = item->getBaseIconImage();
  auto missing = ImageManager::imageManager()->iconForMissingFile();
  ASSERT_TRUE(icon && missing);
  EXPECT_FALSE(icon->hasSamePixelsAs(*missing));

  // Restored (or dropped), it keeps name and path; a renamed one its name.
  item->setName(std::string("Quorvant Settings"));
  auto again = std::dynamic_pointer_cast<PreferencePaneItem>(
      record->initWithFrameSavedState(kFrame, item->state()));
  ASSERT_TRUE(again);
  EXPECT_EQ(again->path(), kNetwork);
  EXPECT_EQ(again->name(), "Quorvant Settings");
}

TEST_F(PreferencePaneItemTest, AStateWithoutAUsablePathGivesAnItemThatOpensNothing) {
  const ItemClass* record = itemClassNamed("PreferencePaneItem");
  for (const auto& state :
       {PlistDictionary{{"Item Name", PlistValue("Odd")}},
        PlistDictionary{{"Item Name", PlistValue("Odd")}, {"Path", PlistValue(std::int64_t{7})}}}) {
    auto item = std::dynamic_pointer_cast<PreferencePaneItem>(
        record->initWithFrameSavedState(kFrame, state));
    ASSERT_TRUE(item);
    EXPECT_FALSE(item->path());
    EXPECT_FALSE(platform::find(item->state(), "Path"));
    item->invoke();
  }
  advance(1);
  EXPECT_TRUE(opened().empty());
}

TEST_F(PreferencePaneItemTest, InvokingOpensThePaneHalfASecondLaterByItsIdentifier) {
  auto network = PreferencePaneItem::itemWithFrame(kFrame, kNetwork);
  auto local = PreferencePaneItem::itemWithFrame(kFrame, "/Library/PreferencePanes/Local.prefPane");
  ASSERT_TRUE(network && local);
  EXPECT_EQ(local->name(), "Local");
  local->invoke();
  network->invoke();
  // Nothing has opened at 0.49 s; at 0.51 s only the network pane has. The local pane, with an
  // empty identifier, never appears.
  advance(0.49);
  EXPECT_TRUE(opened().empty());
  advance(0.02);
  // A pane without an identifier cannot be named to System Preferences.
  EXPECT_EQ(opened(), Paths{"pane com.apple.preference.network"});
}

TEST_F(PreferencePaneItemTest, ListingGivesTheSystemsPanesThenTheLocalAndTheUsers) {
  // Both lists start non-empty, so the check shows the listing replaces their contents instead of
  // appending.
  Paths primary{"stale"}, secondary{"stale"};
  PreferencePaneItem::preferencePaneItemsPrimary(&primary, &secondary);
  EXPECT_EQ(primary, (Paths{kNetwork, "/System/Library/PreferencePanes/Displays.prefPane"}));
  // No folder of the user's: only the local folder's.
  EXPECT_EQ(secondary, Paths{"/Library/PreferencePanes/Local.prefPane"});

  // The folder is made under the home directory, and the user's panes are listed after the local
  // folder's.
  makeFolder("Library/PreferencePanes/Sound.prefPane");
  Paths only;
  // A null output is skipped, so either list can be asked for alone and comes out the same as when
  // both are filled.
  PreferencePaneItem::preferencePaneItemsPrimary(nullptr, &only);
  EXPECT_EQ(only, (Paths{"/Library/PreferencePanes/Local.prefPane",
                         home + "/Library/PreferencePanes/Sound.prefPane"}));
  Paths first;
  PreferencePaneItem::preferencePaneItemsPrimary(&first, nullptr);
  EXPECT_EQ(first, primary);
}

}  // namespace

}  // namespace preference_pane_item_tests
