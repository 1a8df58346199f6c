// The cubbyhole: variants, name and saved state, its stored payloads (oldest
// first on disk, newest first in memory, let go 30 s after a load), icon,
// configure menu, recording of the clipboard, the preview and its actions.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>

#include "../AppFixture.h"
#include "Item/Clipboard/CubbyholeItem.h"
#include "Quorvant/Quorvant.h"
#include "common/Clipboard/Cubby.h"
#include "AppDelegate/AppDelegate.h"
#include "common/Timer.h"
#include "platform/ImageView.h"
#include "platform/KeyCodes.h"
#include "platform/Pasteboard.h"
#include "platform/Paths.h"
#include "platform/PropertyList.h"
#include "platform/sim/SimAlerts.h"
#include "platform/sim/SimAppTexts.h"
#include "platform/testing/PasteboardTesting.h"

namespace cubbyhole_item_tests {

using namespace platform;
namespace fs = std::filesystem;

namespace {

// Plain-text payload whose bytes are the string's bytes, so texts() and storedTexts() read the
// same string back.
std::shared_ptr<Cubby> textCubby(const std::string& text) {
  return std::make_shared<Cubby>("public.utf8-plain-text", PlistData(text.begin(), text.end()));
}

// A blank image of the given size, for tests where only the dimensions matter.
std::shared_ptr<Cubby> imageCubby(Size size) {
  auto png = Image::make(size)->pngData();
  return std::make_shared<Cubby>("public.png", PlistData(png->begin(), png->end()));
}

using Texts = std::vector<std::string>;

// Runs the whole application: the text editor is installed, launched and activated so pastes have
// a target, and recorded events are cleared so each test sees only its own.
class CubbyholeTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    installApplication("com.apple.TextEdit", "TextEdit");
    launch();
    advance(7);
    ASSERT_TRUE(sim::SimWorkspace::shared().launch("com.apple.TextEdit"));
    ASSERT_TRUE(sim::SimWorkspace::shared().activate("com.apple.TextEdit"));
    advance(1);
    sim::SimEvents::shared().clear();
  }
  void TearDown() override {
    // The idle handler is cleared before the base teardown so nothing installed during a test runs
    // afterwards.
    RunLoop::main().setIdleHandler(nullptr);
    AppTest::TearDown();
  }
  // A new cubbyhole holding the texts, the last one newest.
  std::shared_ptr<CubbyholeItem> holding(const Texts& oldestFirst) {
    // All texts go in one call, the last one newest; an empty list skips the call, so an empty
    // cubbyhole has never written a store.
    auto item = CubbyholeItem::itemWithFrame(Rect(0, 0, 32, 32));
    Contents cubbies;
    for (const auto& text : oldestFirst) cubbies.push_back(textCubby(text));
    if (!cubbies.empty()) item->addCubbiesToCubbyhole(cubbies);
    advance(1);  // the fades
    // Notices from the additions are dropped, so shownNotices() reports only what the test itself
    // triggers.
    sim::SimEvents::shared().clear();
    return item;
  }
  using Contents = CubbyholeItem::Contents;
  // Clears the general pasteboard and writes each text as its own item; an empty list leaves it
  // cleared.
  static void copyTexts(const Texts& texts) {
    auto pasteboard = Pasteboard::general();
    pasteboard->clearContents();
    std::vector<std::shared_ptr<PasteboardWriting>> writers;
    for (const auto& text : texts) writers.push_back(textCubby(text));
    if (!writers.empty()) pasteboard->writeObjects(writers);
  }
  static Texts pasteboardTexts() {
    Texts texts;
    for (const auto& item : Pasteboard::general()->pasteboardItems())
      texts.push_back(item->stringForType("public.utf8-plain-text").value_or("?"));
    return texts;
  }
  static Texts texts(const Contents& contents) {
    Texts out;
    for (const auto& cubby : contents) out.emplace_back(cubby->data()->begin(), cubby->data()->end());
    return out;
  }
  static Texts heldTexts(CubbyholeItem& item) {
    // Loads first, so the texts come back even after the list was let go.
    item.loadContents();
    return texts(*item.contents());
  }
  std::string storePath(const CubbyholeItem& item) const {
    return applicationSupportDirectory() + "/Quorvant/Data/" + item.dictionaryKey();
  }
  // The stored list's texts, in file order.
  Texts storedTexts(const CubbyholeItem& item) const {
    Texts out;
    auto value = readPlistFile(storePath(item));
    if (!value || !value->dictionary()) return {"<none>"};
    const auto* array = find(*value->dictionary(), "ContentArray");
    if (!array || !array->array()) return {"<no array>"};
    for (const auto& entry : *array->array()) {
      // Each entry is decoded with Cubby::initWithSavedState, just as the item itself would read
      // it.
      auto cubby = Cubby::initWithSavedState(*entry.dictionary());
      out.emplace_back(cubby->data()->begin(), cubby->data()->end());
    }
    return out;
  }
  // Notices shown since the last call.
  Texts shownNotices() {
    // 0.6 s lets notices still pending be shown before they are read; clearing afterwards means
    // the next call sees only new ones.
    advance(0.6);
    auto shown = sim::SimEvents::shared().textsOfKind("notice");
    sim::SimEvents::shared().clear();
    return shown;
  }
  static std::vector<std::string> titles(const std::vector<std::shared_ptr<MenuItem>>& entries,
                                         bool enabledOnly) {
    std::vector<std::string> out;
    // Separators never count; with enabledOnly, disabled entries are skipped as well.
    for (const auto& entry : entries)
      if (!entry->isSeparatorItem() && (!enabledOnly || entry->isEnabled()))
        out.push_back(entry->title());
    return out;
  }
  static std::shared_ptr<MenuItem> entryTitled(
      const std::vector<std::shared_ptr<MenuItem>>& entries, const std::string& title) {
    // The first entry with the title, or null when none has it.
    for (const auto& entry : entries)
      if (entry->title() == title) return entry;
    return nullptr;
  }
};

TEST_F(CubbyholeTest, NewOnesTakeTheVariantsInTurnAndKeepThemInTheirState) {
  // Resets the shared turn, so the first new item gets the first variant of the sequence.
  CubbyholeItem::restartIconVariants();
  std::vector<std::uint64_t> variants;
  for (int i = 0; i < 4; ++i) {
    auto item = CubbyholeItem::itemWithFrame(Rect(0, 0, 32, 32));
    variants.push_back(item->variant());
    EXPECT_EQ(item->name(), "Cubbyhole");
    EXPECT_EQ(item->imageName(), "EmptyCubbyhole");
    EXPECT_EQ(item->actionToTakeWhenSelected(), "copyCubbyholeToClipboardSelected:");
    // Every new one is named "Cubbyhole", shows the empty image and copies its contents to the
    // clipboard when clicked; a restore from its state keeps its variant.
    EXPECT_EQ(item->type(), 9);
    auto restored = CubbyholeItem::itemWithFrame(Rect(0, 0, 32, 32), item->state());
    EXPECT_EQ(restored->variant(), item->variant());
  }
  // Four new items take 2, 3, 1, 2: a cycle of three that starts at 2.
  EXPECT_EQ(variants, (std::vector<std::uint64_t>{2, 3, 1, 2}));
  EXPECT_EQ(CubbyholeItem::itemWithFrame(Rect(0, 0, 32, 32))->writableTypesForPasteboard(),
            std::vector<std::string>{"com.velmora.quorvant.cubbyhole"});
}

// Bad values fall back: a variant of 0 or 9, or one given as a string, reads 1; negative or
// wrongly typed counts read 0; a wrongly typed limit reads 0. A nonzero count shows "Cubbyhole"
// with the variant, the plain name in "Item Name" stays when no user name is given, and an unknown
// action leaves the name alone.
TEST_F(CubbyholeTest, StatesWithMissingOrWrongValuesReadAsDefaults) {
  struct Case {
    const char* what;
    PlistDictionary state;
    std::uint64_t variant, count, limit;
    std::optional<std::string> name;  // the item name
    std::string image;
  } cases[] = {
      {"whole", {{"Item Unique ID", "a"}, {"IconVariant", 3}, {"ContentCount", 2},
                 {"kCubbyholeItemClipboardHistoryCountToCapture", 50},
                 {"CubbyholeItemNameKey", "Notes"},
                 {"ActionToTakeWhenSelected", "pasteCubbyholeSelected:"}},
       3, 2, 50, "Notes (Paste Cubbyhole)", "Cubbyhole3"},
      {"nothing", {}, 1, 0, 0, std::nullopt, "EmptyCubbyhole"},
      {"wrong kinds",
       {{"IconVariant", "2"}, {"ContentCount", PlistArray{}},
        {"kCubbyholeItemClipboardHistoryCountToCapture", true}, {"CubbyholeItemNameKey", 5},
        {"ActionToTakeWhenSelected", 7}, {"Item Name", "kept"}},
       1, 0, 0, "kept", "EmptyCubbyhole"},
      {"out of range", {{"IconVariant", 9}, {"ContentCount", -4}, {"Item Name", "kept"},
                        {"ActionToTakeWhenSelected", "terminate:"}},
       1, 0, 0, "kept", "EmptyCubbyhole"},
      {"variant 0 with contents", {{"IconVariant", 0}, {"ContentCount", 1}}, 1, 1, 0,
       std::nullopt, "Cubbyhole1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto item = CubbyholeItem::itemWithFrame(Rect(0, 0, 32, 32), c.state);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->variant(), c.variant);
    EXPECT_EQ(item->contentCount(), c.count);
    EXPECT_EQ(item->clipboardHistoryCountToCapture(), c.limit);
    EXPECT_EQ(item->name(), c.name);
    EXPECT_EQ(item->imageName(), c.image);
    // The poll timer exists exactly when the capture limit is above zero.
    EXPECT_EQ(item->clipboardPollTimer() != nullptr, c.limit > 0);
    // An unknown action is never run by its name.
    item->invoke();
    // A click runs on the next turn, so 0.1 s lets any action run, the unknown "terminate:"
    // included.
    advance(0.1);
  }
  auto plain = CubbyholeItem::itemWithFrame(Rect(0, 0, 32, 32), {});
  // With no user name and no action chosen, both keys are left out, but ContentCount is always
  // written.
  const PlistDictionary state = plain->state();
  EXPECT_EQ(find(state, "CubbyholeItemNameKey"), nullptr) << "left out when none";
  EXPECT_EQ(find(state, "ActionToTakeWhenSelected"), nullptr);
  EXPECT_EQ(find(state, "ContentCount")->asInteger(), 0);
}

TEST_F(CubbyholeTest, TheNameShowsTheClickActionAndTheUsersName) {
  auto item = CubbyholeItem::itemWithFrame(Rect(0, 0, 32, 32));
  // Index 0 names New Document, 2 Paste, 3 Swap and 6 Copy Cubbyhole to Clipboard; 7, 8 and -1 all
  // give Copy Clipboard to Cubbyhole.
  const std::pair<long, const char*> cases[] = {
      {2, "Cubbyhole (Paste Cubbyhole)"},        {0, "Cubbyhole (New Document)"},
      {3, "Cubbyhole (Swap with Clipboard)"},    {6, "Cubbyhole (Copy Cubbyhole to Clipboard)"},
      {7, "Cubbyhole (Copy Clipboard to Cubbyhole)"}, {8, "Cubbyhole (Copy Clipboard to Cubbyhole)"},
      {-1, "Cubbyhole (Copy Clipboard to Cubbyhole)"}};
  for (const auto& [index, name] : cases) {
    item->setActionToTakeWhenSelected(index);
    EXPECT_EQ(item->name(), name) << index;
  }
  item->setActionToTakeWhenSelected(2);
  // Queued input fills the name dialog that changeCubbyholeNameSelected opens: "Notes", then
  // Return.
  play({[] {
    sim::SimInput::shared().typeText("Notes");
    key(kVK_Return);
  }});
  item->changeCubbyholeNameSelected(nullptr);
  EXPECT_EQ(item->name(), "Notes (Paste Cubbyhole)");
  // A cancelled dialog keeps the previous name.
  play({[] { sim::SimInput::shared().queueAnswer("Cancel"); }});
  item->changeCubbyholeNameSelected(nullptr);
  EXPECT_EQ(item->cubbyholeName(), "Notes");
  EXPECT_EQ(item->name(), "Notes (Paste Cubbyhole)");
}

// Stored oldest first and readable only by the owner; a loaded list goes 30 s after its load,
// whatever use follows: loaded at T, loaded again at T + 20, still held at T + 29.9, gone at T +
// 30.1.
TEST_F(CubbyholeTest, PayloadsAreStoredOldestFirstAndLetGoThirtySecondsAfterALoad) {
  auto item = holding({"a", "b"});
  item->addCubbiesToCubbyhole({textCubby("c")});
  EXPECT_EQ(storedTexts(*item), (Texts{"a", "b", "c"}));
  EXPECT_EQ(fs::status(storePath(*item)).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  advance(31);
  EXPECT_FALSE(item->contents());
  item->loadContents();
  EXPECT_EQ(texts(*item->contents()), (Texts{"c", "b", "a"}));
  advance(20);
  item->loadContents();  // use does not extend the 30 s
  advance(9.9);
  EXPECT_TRUE(item->contents());
  advance(0.2);
  EXPECT_FALSE(item->contents());
  EXPECT_EQ(item->contentCount(), 3u) << "the count outlives the list";
  EXPECT_EQ(heldTexts(*item), (Texts{"c", "b", "a"}));

  // A restored one reads its own entry; a missing one loads empty.
  auto restored = CubbyholeItem::itemWithFrame(Rect(0, 0, 32, 32), item->state());
  EXPECT_EQ(heldTexts(*restored), (Texts{"c", "b", "a"}));
  PlistDictionary other = item->state();
  // A new ID points at a store that does not exist: the saved 3 holds until the read, which then
  // sets the count to 0.
  other["Item Unique ID"] = "elsewhere";
  auto missing = CubbyholeItem::itemWithFrame(Rect(0, 0, 32, 32), other);
  EXPECT_EQ(missing->contentCount(), 3u) << "the saved count until the list is read";
  EXPECT_EQ(heldTexts(*missing), Texts{});
  EXPECT_EQ(missing->contentCount(), 0u) << "then what was read";

  // A duplicate carries a copy under its own key; removal deletes the entry.
  auto copy = std::dynamic_pointer_cast<CubbyholeItem>(item->duplicate());
  ASSERT_TRUE(copy);
  // The copy's store is written under its own key at once, oldest first, while nothing is loaded
  // in it.
  EXPECT_NE(copy->dictionaryKey(), item->dictionaryKey());
  EXPECT_EQ(storedTexts(*copy), (Texts{"a", "b", "c"}));
  EXPECT_FALSE(copy->contents());
  copy->willBeRemovedFromTabBar();
  EXPECT_FALSE(fs::exists(storePath(*copy)));
  EXPECT_TRUE(fs::exists(storePath(*item)));
}

// The pasteboard type maps to a class record named CubbyholeItem with no plain frame constructor;
// built from the carried property list, the item keeps the action and reads the original's entry,
// b then a.
TEST_F(CubbyholeTest, ADraggedOneIsMadeFromItsStateAndReadsTheSameEntry) {
  auto item = holding({"a", "b"});
  item->setActionToTakeWhenSelected(2);
  const ItemClass* record = itemClassForPasteboardType("com.velmora.quorvant.cubbyhole");
  ASSERT_TRUE(record);
  EXPECT_EQ(record->name, "CubbyholeItem");
  EXPECT_FALSE(record->initWithFrame) << "no menu makes an empty one";
  auto carried = item->pasteboardPropertyListForType("com.velmora.quorvant.cubbyhole");
  ASSERT_TRUE(carried && carried->dictionary());
  auto made = std::dynamic_pointer_cast<CubbyholeItem>(
      record->initWithFrameSavedState(Rect(0, 0, 32, 32), *carried->dictionary()));
  ASSERT_TRUE(made);
  EXPECT_EQ(made->name(), "Cubbyhole (Paste Cubbyhole)");
  EXPECT_EQ(heldTexts(*made), (Texts{"b", "a"}));
}

// The store is rewritten with a bare string ahead of one valid payload; the load skips the string
// and keeps "kept", and the next addition moves the file to ".damaged" before saving "kept" and
// "new".
TEST_F(CubbyholeTest, UndecodablePayloadsAreSkippedAndTheEntryKeptAside) {
  auto item = holding({"kept"});
  const std::string path = storePath(*item);
  PlistArray entries{PlistValue("not a payload"),
                     PlistValue(textCubby("kept")->state())};
  ASSERT_TRUE(writePlistFile(path, PlistValue(PlistDictionary{{"ContentArray", entries}})));
  item->releaseContents();
  EXPECT_EQ(heldTexts(*item), Texts{"kept"});
  item->addCubbiesToCubbyhole({textCubby("new")});
  EXPECT_TRUE(fs::exists(path + ".damaged"));
  EXPECT_EQ(storedTexts(*item), (Texts{"kept", "new"}));
}

TEST_F(CubbyholeTest, TheIconFadesBetweenEmptyAndTheVariantsPicture) {
  // Variant 2 is set, but the image stays empty until the first payload arrives.
  auto item = CubbyholeItem::itemWithFrame(Rect(0, 0, 32, 32),
                                           PlistDictionary{{"IconVariant", 2}});
  EXPECT_EQ(item->imageName(), "EmptyCubbyhole");
  item->addCubbiesToCubbyhole({textCubby("x")});
  EXPECT_EQ(item->imageName(), "Cubbyhole2");
  // The view fades out by 0.2 s and back by 0.7 s, so 0.3 s and 0.8 s lie past each end of the
  // fade.
  advance(0.3);
  EXPECT_EQ(item->view()->alphaValue(), 0.0) << "faded out at 0.2 s";
  advance(0.5);
  EXPECT_EQ(item->view()->alphaValue(), 1.0) << "back at 0.7 s";
  // Unanswered, the confirmation takes Cancel, so the contents and the picture stay.
  item->clearCubbyhole();  // asks: nothing answered, Cancel is the default
  EXPECT_EQ(item->imageName(), "Cubbyhole2");
  play({[] { sim::SimInput::shared().queueAnswer("Clear Cubbyhole"); }});
  item->clearCubbyhole();
  EXPECT_EQ(item->imageName(), "EmptyCubbyhole");
  EXPECT_EQ(item->contentCount(), 0u);
}

// With the clipboard cleared and nothing held, only the four entries in always are enabled; with a
// count and a clipboard, all eleven are, though nothing is loaded.
TEST_F(CubbyholeTest, TheMenuEnablesWhatTheContentsClipboardAndRecordingAllow) {
  const std::vector<std::string> always = {"Change Cubbyhole Name...", "Add Text to Cubbyhole...",
                                           "Action to Take when Selected",
                                           "Record Clipboard History"};
  const std::vector<std::string> all = {
      "Copy Cubbyhole to Clipboard",    "Add Cubbyhole to Clipboard",
      "Copy Clipboard to Cubbyhole",    "Add Clipboard to Cubbyhole",
      "Paste Cubbyhole",                "Clear Cubbyhole",
      "New Document with Cubbyhole...", "Change Cubbyhole Name...",
      "Add Text to Cubbyhole...",       "Action to Take when Selected",
      "Record Clipboard History"};
  // Keeps the first eleven titles, so anything after the item's own entries is ignored.
  auto ours = [](std::vector<std::string> titles) {
    titles.resize(std::min<std::size_t>(titles.size(), 11));
    return titles;
  };
  Pasteboard::general()->clearContents();
  auto empty = holding({});
  auto entries = empty->configureMenuItems();
  EXPECT_EQ(ours(titles(entries, false)), all);
  auto enabled = titles(entries, true);
  // The first four enabled titles must be the always entries; resize pads with empty strings when
  // fewer are enabled, and the comparison then fails.
  enabled.resize(4);
  EXPECT_EQ(enabled, always);

  copyTexts({"x"});
  auto full = holding({"a"});
  full->releaseContents();
  entries = full->configureMenuItems();
  EXPECT_FALSE(full->contents()) << "the menu works from the count";
  EXPECT_EQ(ours(titles(entries, true)), all);
  auto submenu = entryTitled(entries, "Action to Take when Selected")->submenu();
  ASSERT_TRUE(submenu);
  EXPECT_EQ(submenu->title(), "ActionMenu");
  // The action submenu repeats the first seven entries, and only the current action is checked.
  EXPECT_EQ(titles(submenu->items(), true),
            (std::vector<std::string>(all.begin(), all.begin() + 7)));
  std::vector<std::string> on;
  for (const auto& e : submenu->items())
    if (e->state() == kOnState) on.push_back(e->title());
  EXPECT_EQ(on, std::vector<std::string>{"Copy Cubbyhole to Clipboard"});
  auto record = entryTitled(entries, "Record Clipboard History");
  EXPECT_EQ(record->state(), kOffState);
  std::vector<std::pair<std::string, long>> limits;
  for (const auto& e : record->submenu()->items())
    limits.emplace_back(e->isSeparatorItem() ? "-" : e->title(), e->tag());
  // The limits are 50, 100 and 250, then a separator and an entry with tag 0 that stops recording.
  EXPECT_EQ(limits, (std::vector<std::pair<std::string, long>>{
                        {"50 Items", 50}, {"100 Items", 100}, {"250 Items", 250}, {"-", 0},
                        {"Do Not Record History", 0}}));
  EXPECT_EQ(record->submenu()->title(), "QuorvantSubMenu");

  // Recording disables what would feed the clipboard back in.
  entryTitled(record->submenu()->items(), "100 Items")->action()(
      entryTitled(record->submenu()->items(), "100 Items"));
  entries = full->configureMenuItems();
  // These three entries read the clipboard into the cubbyhole or add to it, and they are disabled
  // both in the menu and in the action submenu.
  const std::vector<std::string> forbidden = {"Add Cubbyhole to Clipboard",
                                              "Copy Clipboard to Cubbyhole",
                                              "Add Clipboard to Cubbyhole"};
  for (const auto& title : forbidden) {
    EXPECT_FALSE(entryTitled(entries, title)->isEnabled()) << title;
    EXPECT_FALSE(
        entryTitled(entryTitled(entries, "Action to Take when Selected")->submenu()->items(),
                    title)
            ->isEnabled())
        << title;
  }
  EXPECT_TRUE(entryTitled(entries, "Copy Cubbyhole to Clipboard")->isEnabled());
  EXPECT_EQ(entryTitled(entries, "Record Clipboard History")->state(), kOnState);

  // The swap has no entry: nothing is checked.
  full->setActionToTakeWhenSelected(3);
  submenu = entryTitled(full->configureMenuItems(), "Action to Take when Selected")->submenu();
  for (const auto& e : submenu->items()) EXPECT_EQ(e->state(), kOffState) << e->title();
  // Choosing from the submenu stores the entry's action.
  auto paste = entryTitled(submenu->items(), "Paste Cubbyhole");
  paste->action()(paste);
  EXPECT_EQ(full->actionToTakeWhenSelected(), "pasteCubbyholeSelected:");
}

// Fifty payloads fill a limit of 50; a new copy then drops the oldest, old0, so "new" is first and
// old1 last.
TEST_F(CubbyholeTest, RecordingKeepsAtMostTheLimitAndNeverItsOwnWrites) {
  auto item = holding({});
  Contents fifty;
  for (int i = 0; i < 50; ++i) fifty.push_back(textCubby("old" + std::to_string(i)));
  item->addCubbiesToCubbyhole(fifty);
  item->setEnableClipboardHistory(true, 50);
  ASSERT_TRUE(item->clipboardPollTimer());
  advance(1);
  // Enabling recording does not add what is already on the clipboard.
  EXPECT_EQ(item->contentCount(), 50u) << "the clipboard as it was is the starting point";
  copyTexts({"new"});
  advance(0.5);
  EXPECT_EQ(item->contentCount(), 50u);
  auto held = heldTexts(*item);
  EXPECT_EQ(held.front(), "new");
  EXPECT_EQ(held.back(), "old1") << "the oldest went";

  // A lowered limit applies at the next addition.
  item->setEnableClipboardHistory(true, 10);
  copyTexts({"newer"});
  advance(0.5);
  EXPECT_EQ(item->contentCount(), 10u);
  EXPECT_EQ(heldTexts(*item).front(), "newer");

  // Its own copy is not taken back; a password is seen but not kept.
  item->copyCubbyholeToClipboardSelected(nullptr);
  advance(1);
  // The cubbyhole's own write to the clipboard is not recorded back into it.
  EXPECT_EQ(item->contentCount(), 10u);
  auto secret = textCubby("pw");
  secret->setConcealed(true);
  Pasteboard::general()->clearContents();
  Pasteboard::general()->writeObjects({secret});
  advance(1);
  EXPECT_EQ(heldTexts(*item).front(), "newer");
  // A concealed payload is not kept, yet its change count is marked as seen.
  EXPECT_EQ(item->previousPasteboardChangeCount(), Pasteboard::general()->changeCount());

  // One poll whatever the changes of limit; none without recording.
  auto poll = item->clipboardPollTimer();
  // A new limit replaces the timer: the old one stops and a new one runs, named and ticking every
  // 0.5 s.
  item->setEnableClipboardHistory(true, 250);
  EXPECT_FALSE(poll->isRunning());
  EXPECT_TRUE(item->clipboardPollTimer()->isRunning());
  EXPECT_EQ(item->clipboardPollTimer()->name(), "Cubbyhole Pasteboard Poll");
  EXPECT_EQ(item->clipboardPollTimer()->timeInterval(), 0.5);
  poll = item->clipboardPollTimer();
  // After actionToTakeSelected with no sender, the poll is stopped and no timer remains.
  item->actionToTakeSelected(nullptr);
  EXPECT_FALSE(poll->isRunning());
  EXPECT_FALSE(item->clipboardPollTimer());
}

// Restored with a limit of 50 and nothing stored, the recorder takes the clipboard at its first
// tick, 0.5 s in; two more seconds of polling leave the count at 1.
TEST_F(CubbyholeTest, ARestoredRecorderTakesTheClipboardAtItsFirstTick) {
  copyTexts({"there already"});
  auto item = CubbyholeItem::itemWithFrame(
      Rect(0, 0, 32, 32), PlistDictionary{{"kCubbyholeItemClipboardHistoryCountToCapture", 50}});
  EXPECT_EQ(item->contentCount(), 0u);
  advance(0.5);
  EXPECT_EQ(heldTexts(*item), Texts{"there already"});
  advance(2);
  EXPECT_EQ(item->contentCount(), 1u) << "a copy is taken once";
}

TEST_F(CubbyholeTest, ALimitChoiceTurnsAForbiddenClickActionIntoANewDocument) {
  // Pairs of limit tag and click action: limits 100 and 0 with action 4, 50 with 3, 250 with 6.
  const std::pair<long, long> cases[] = {{100, 4}, {0, 4}, {50, 3}, {250, 6}};
  for (const auto& [tag, index] : cases) {
    auto item = holding({});
    item->setActionToTakeWhenSelected(index);
    auto sender = MenuItem::make("x");
    sender->setTag(tag);
    // The limit becomes the sender's tag; any action but 6, even with tag 0, is turned into New
    // Document, and the name follows.
    item->historyItemsSelected(sender);
    EXPECT_EQ(item->clipboardHistoryCountToCapture(), static_cast<std::uint64_t>(tag));
    const bool forbidden = index != 6;
    EXPECT_EQ(item->actionToTakeWhenSelected(),
              forbidden ? "newDocumentWithCubbyholeSelected:" : "copyCubbyholeToClipboardSelected:");
    EXPECT_EQ(item->name(), forbidden ? "Cubbyhole (New Document)"
                                      : "Cubbyhole (Copy Cubbyhole to Clipboard)");
  }
}

// Three 400 by 400 pictures make 1200 points, past 512, so each is scaled by 512/1200, about
// 0.427; they stack without gaps, 170 wide and 510 high, at 0, 170 and 340.
TEST_F(CubbyholeTest, ThePreviewStacksThePicturesScaledToFitAndIsKeptUntilAChange) {
  auto item = holding({});
  item->addCubbiesToCubbyhole({imageCubby({400, 400}), imageCubby({400, 400}),
                               imageCubby({400, 400})});
  auto view = item->generatePopUpView();
  ASSERT_TRUE(view);
  EXPECT_EQ(view->frame().size.width, 170);
  EXPECT_EQ(view->frame().size.height, 510);
  std::vector<double> ys;
  for (const auto& sub : view->subviews()) {
    ys.push_back(sub->frame().origin.y);
    EXPECT_NEAR(sub->frame().size.height, 400 * (512.0f / 1200.0f), 1e-4);
  }
  EXPECT_EQ(ys, (std::vector<double>{0, 170, 340}));

  // Short ones are not scaled, oldest at the bottom.
  auto two = holding({});
  two->addCubbiesToCubbyhole({imageCubby({100, 50}), imageCubby({30, 200})});
  auto small = two->generatePopUpView();
  EXPECT_EQ(small->frame().size.width, 100);
  EXPECT_EQ(small->frame().size.height, 250);
  EXPECT_EQ(small->subviews().front()->frame().size.height, 50);
  EXPECT_FALSE(holding({})->generatePopUpView());

  // Shown 0.5 s after selection while still selected; cached until a change.
  item->wasSelected();
  advance(0.4);
  EXPECT_FALSE(item->privatePopUpView());
  item->wasDeselected();
  advance(0.2);
  EXPECT_FALSE(item->privatePopUpView()) << "moved away in time: nothing shown";
  item->wasSelected();
  advance(0.6);
  auto shown = item->privatePopUpView();
  ASSERT_TRUE(shown);
  item->wasDeselected();
  item->wasSelected();
  advance(0.6);
  // Reselecting reuses the same view object.
  EXPECT_EQ(item->privatePopUpView(), shown);
  item->addCubbiesToCubbyhole({textCubby("t")});
  EXPECT_FALSE(item->privatePopUpView()) << "a change drops it";
  // Each show restarts a 300 s expiry: shown at S and again at S + 299, it is still there at S +
  // 598 and gone, with its timer, by S + 599.2.
  item->showPopUpView();
  ASSERT_TRUE(item->privatePopUpViewAutoExpirationTimer());
  advance(299);
  item->showPopUpView();  // the 300 s run from the last show
  advance(299);
  EXPECT_TRUE(item->privatePopUpView());
  advance(1.2);
  EXPECT_FALSE(item->privatePopUpView());
  EXPECT_FALSE(item->privatePopUpViewAutoExpirationTimer());
  EXPECT_FALSE(holding({})->privatePopUpView());
}

// A rebuild (after the 300 s, or with the payloads let go and loaded again)
// draws nothing again: the pictures are kept by content at the size shown.
TEST_F(CubbyholeTest, ThePreviewKeepsItsPicturesByContentAcrossRebuilds) {
  // One text and two pictures give three previews.
  auto item = holding({"a note"});
  item->addCubbiesToCubbyhole({imageCubby({400, 400}), imageCubby({300, 600})});
  auto picturesOf = [](const std::shared_ptr<View>& view) {
    std::vector<std::shared_ptr<Image>> pictures;
    for (const auto& sub : view->subviews())
      pictures.push_back(std::dynamic_pointer_cast<ImageView>(sub)->image());
    return pictures;
  };
  const auto first = picturesOf(item->generatePopUpView());
  ASSERT_EQ(first.size(), 3u);
  advance(31);  // the payloads are let go
  ASSERT_FALSE(item->contents());
  // The very same image objects come back after the payloads were let go, so the pictures were
  // kept rather than drawn again.
  EXPECT_EQ(picturesOf(item->generatePopUpView()), first);

  // One more shrinks the stack: each picture is held at the size shown.
  item->addCubbiesToCubbyhole({imageCubby({500, 100})});
  auto view = item->generatePopUpView();
  ASSERT_EQ(view->subviews().size(), 4u);
  // Four previews now fill between 508 and 512 points, and each picture is held at the size it is
  // shown.
  EXPECT_LE(view->frame().size.height, 512);
  EXPECT_GE(view->frame().size.height, 508);
  for (const auto& sub : view->subviews()) {
    auto picture = std::dynamic_pointer_cast<ImageView>(sub)->image();
    // The pixel size is the frame rounded up: a frame 170.4 points wide gives 171 pixels.
    EXPECT_EQ(picture->pixelsWide(), static_cast<int>(std::ceil(sub->frame().size.width)));
    EXPECT_EQ(picture->pixelsHigh(), static_cast<int>(std::ceil(sub->frame().size.height)));
  }
}

// The pictures are made in the background when payloads are added or
// loaded, so a show (even long after, the payloads let go) draws nothing and
// shows what a build at the show would have drawn.
TEST_F(CubbyholeTest, ThePreviewIsPreparedInTheBackgroundWhenPayloadsComeIn) {
  // Fresh payloads on each call, so the items share no objects.
  auto payloads = [] {
    return Contents{textCubby("a note"), imageCubby({900, 600}), textCubby("another"),
                    imageCubby({300, 700})};
  };
  // Pairs each frame with its PNG bytes, so rebuilds are compared by what they draw, not by
  // identity.
  auto pngsOf = [](const std::shared_ptr<View>& view) {
    std::vector<std::pair<Rect, std::string>> pictures;
    for (const auto& sub : view->subviews())
      pictures.emplace_back(sub->frame(),
                            *std::dynamic_pointer_cast<ImageView>(sub)->image()->pngData());
    return pictures;
  };
  // Built at the show, before any preparation ran.
  auto atShow = holding({});
  atShow->addCubbiesToCubbyhole(payloads());
  // A counter shared by all cubbyholes; the test reads only its differences.
  std::size_t before = CubbyholeItem::previewPicturesMade();
  const auto expected = pngsOf(atShow->generatePopUpView());
  ASSERT_EQ(expected.size(), 4u);
  // Four pictures for four payloads, the two texts included.
  EXPECT_EQ(CubbyholeItem::previewPicturesMade() - before, 4u);

  auto item = holding({});
  item->addCubbiesToCubbyhole(payloads());
  advance(31);  // prepared, then the payloads are let go
  ASSERT_FALSE(item->isPreparingPreview());
  ASSERT_FALSE(item->contents());
  before = CubbyholeItem::previewPicturesMade();
  EXPECT_EQ(pngsOf(item->generatePopUpView()), expected);
  EXPECT_EQ(CubbyholeItem::previewPicturesMade(), before) << "nothing drawn at the show";
  EXPECT_FALSE(item->contents()) << "nor the payloads loaded again";

  // A change prepares only the new payload, and the next show again draws nothing.
  item->addCubbiesToCubbyhole({imageCubby({200, 100})});
  advance(1);
  // Only the new payload gets a picture; the next show draws nothing.
  EXPECT_EQ(CubbyholeItem::previewPicturesMade() - before, 1u);
  before = CubbyholeItem::previewPicturesMade();
  EXPECT_EQ(item->generatePopUpView()->subviews().size(), 5u);
  EXPECT_EQ(CubbyholeItem::previewPicturesMade(), before);

  // At start-up, from the saved state and the stored payloads.
  auto started = CubbyholeItem::itemWithFrame(Rect(0, 0, 32, 32), atShow->state());
  advance(1);
  before = CubbyholeItem::previewPicturesMade();
  EXPECT_EQ(pngsOf(started->generatePopUpView()), expected);
  EXPECT_EQ(CubbyholeItem::previewPicturesMade(), before);

  // A show while a preparation runs waits for it instead of drawing twice.
  auto busy = holding({});
  before = CubbyholeItem::previewPicturesMade();
  busy->addCubbiesToCubbyhole(payloads());
  // runDueItems starts the preparation without finishing it; the show then waits for it, and the
  // total stays at four.
  RunLoop::main().runDueItems();  // the preparation starts
  ASSERT_TRUE(busy->isPreparingPreview());
  EXPECT_EQ(pngsOf(busy->generatePopUpView()), expected);
  EXPECT_EQ(CubbyholeItem::previewPicturesMade() - before, 4u);
  advance(1);
  EXPECT_EQ(CubbyholeItem::previewPicturesMade() - before, 4u);
}

// On an empty source, each of the four handlers shows a notice and does nothing else.
TEST_F(CubbyholeTest, HandlersOnAnEmptySourceOnlySaySo) {
  struct Case {
    void (CubbyholeItem::*handler)(const CubbyholeItem::Sender&);
    const char* notice;
  } cases[] = {
      {&CubbyholeItem::copyCubbyholeToClipboardSelected, "Cubbyhole is Empty"},
      {&CubbyholeItem::addCubbyholeToClipboardSelected, "Cubbyhole is Empty"},
      {&CubbyholeItem::copyClipboardToCubbyholeSelected, "Clipboard is Empty"},
      {&CubbyholeItem::addClipboardToCubbyholeSelected, "Clipboard is Empty"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.notice);
    auto item = holding({});
    Pasteboard::general()->clearContents();
    // Taken after clearing, so any write during the handler would move the change count.
    const long count = Pasteboard::general()->changeCount();
    ((*item).*c.handler)(nullptr);
    EXPECT_EQ(shownNotices(), Texts{c.notice});
    EXPECT_EQ(Pasteboard::general()->changeCount(), count);
    EXPECT_EQ(item->contentCount(), 0u);
  }
}

TEST_F(CubbyholeTest, CopiesAndAdditionsBetweenClipboardAndCubbyhole) {
  auto item = holding({"older", "newer"});
  copyTexts({"clip"});
  item->addCubbyholeToClipboardSelected(nullptr);
  // Add keeps "clip" and puts the cubbyhole after it, newest first.
  EXPECT_EQ(pasteboardTexts(), (Texts{"clip", "newer", "older"}));
  EXPECT_EQ(shownNotices(), Texts{"Cubbyhole Added"});

  item->copyCubbyholeToClipboardSelected(nullptr);
  // Copy replaces the clipboard.
  EXPECT_EQ(pasteboardTexts(), (Texts{"newer", "older"}));
  EXPECT_EQ(shownNotices(), Texts{"Cubbyhole Copied"});

  copyTexts({"x", "y"});
  item->addClipboardToCubbyholeSelected(nullptr);
  // Adding the clipboard makes its last item the newest, so "x", "y" become "y", "x" in front; a
  // copy replaces the list, stored as x, y.
  EXPECT_EQ(heldTexts(*item), (Texts{"y", "x", "newer", "older"}));
  EXPECT_EQ(shownNotices(), Texts{"Clipboard Added"});
  item->copyClipboardToCubbyholeSelected(nullptr);
  EXPECT_EQ(heldTexts(*item), (Texts{"y", "x"}));
  EXPECT_EQ(storedTexts(*item), (Texts{"x", "y"}));
  EXPECT_EQ(shownNotices(), Texts{"Clipboard Copied"});
}

// What a copy and an add put on the clipboard: each payload an item of its
// own, newest first, with its type, bytes and marks as stored, all in one
// write of the clipboard (after a copy's clear).
TEST_F(CubbyholeTest, PayloadsGoOnTheClipboardAsTheyAreInOneWrite) {
  const std::string rtf = "{\\rtf1 {\\b bold}}";
  auto secret = textCubby("pw");
  secret->setConcealed(true);
  auto picture = imageCubby(Size{4, 3});
  const PlistData png = *picture->data();
  auto item = CubbyholeItem::itemWithFrame(Rect(0, 0, 32, 32));
  // Added oldest first: plain, picture, rich text and the concealed one.
  item->addCubbiesToCubbyhole(
      {textCubby("plain"), picture,
       std::make_shared<Cubby>("public.rtf", PlistData(rtf.begin(), rtf.end())), secret});
  advance(1);
  auto bytes = [](const std::string& text) { return PlistData(text.begin(), text.end()); };
  using Landed = std::vector<std::pair<std::string, PlistData>>;
  // Newest first: the concealed text also carries the concealed type with empty data.
  const std::vector<Landed> payloads = {
      {{"public.utf8-plain-text", bytes("pw")}, {kPasteboardTypeConcealed, {}}},
      {{"public.rtf", bytes(rtf)}},
      {{"public.png", png}},
      {{"public.utf8-plain-text", bytes("plain")}},
  };
  auto landed = [] {
    std::vector<Landed> items;
    for (const auto& board : Pasteboard::general()->pasteboardItems()) {
      Landed one;
      // Each pasteboard item is flattened to its types with their bytes.
      for (const auto& type : board->types()) one.emplace_back(type, *board->dataForType(type));
      items.push_back(one);
    }
    return items;
  };
  // The writes on record, without their types and sizes.
  auto writes = [] {
    Texts out;
    for (const auto& text : sim::SimEvents::shared().textsOfKind("pasteboard")) {
      // Cuts each record after the word that follows the count: "general write 4 items public.png
      // ..." becomes "general write 4 items"; npos is the largest value, so min picks whichever
      // word is present, and with neither the text stays whole.
      const auto cut = std::min(text.find(" items "), text.find(" item "));
      out.push_back(cut == std::string::npos ? text : text.substr(0, text.find(' ', cut + 1)));
    }
    return out;
  };
  // The single "x" item that copyTexts leaves on the clipboard.
  const std::vector<Landed> before = {{{"public.utf8-plain-text", bytes("x")}}};
  const struct {
    const char* name;
    void (CubbyholeItem::*handler)(const CubbyholeItem::Sender&);
    bool keepsWhatWasThere;
    Texts written;
  } cases[] = {
      {"copy",
       &CubbyholeItem::copyCubbyholeToClipboardSelected,
       false,
       {"general clear", "general write 4 items"}},
      {"add", &CubbyholeItem::addCubbyholeToClipboardSelected, true, {"general write 4 items"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    copyTexts({"x"});
    sim::SimEvents::shared().clear();
    ((*item).*c.handler)(nullptr);
    // An add keeps "x" ahead of the payloads; a copy clears first, so there are two records
    // against one.
    std::vector<Landed> expected = c.keepsWhatWasThere ? before : std::vector<Landed>{};
    expected.insert(expected.end(), payloads.begin(), payloads.end());
    EXPECT_EQ(landed(), expected);
    EXPECT_EQ(writes(), c.written);
  }

  // A paste gives the user's clipboard of several items back in one write.
  copyTexts({"u1", "u2", "u3"});
  sim::SimEvents::shared().clear();
  // The paste ends by putting the user's three items back with a clear and one write.
  item->pasteCubbyholeSelected(nullptr);
  EXPECT_EQ(pasteboardTexts(), (Texts{"u1", "u2", "u3"}));
  const Texts written = writes();
  ASSERT_GE(written.size(), 2u);
  EXPECT_EQ(Texts(written.end() - 2, written.end()),
            (Texts{"general clear", "general write 3 items"}));
}

// With a 64 KiB cap, 30 KiB of text plus three 20 KiB payloads make 90 KiB, so the single write is
// refused; one at a time, the newest, 'c', brings the total to 50 KiB, and the next would make 70
// KiB, so only 'c' lands.
TEST_F(CubbyholeTest, AnAdditionTooLargeForOneWriteAddsWhatFitsOneByOne) {
  // Adding does not clear: what is there and the payloads together are
  // refused as one write, while the newest payload still fits beside it.
  struct Limit {
    // The cap is lifted in the destructor, even when an ASSERT leaves the test early.
    Limit() { PasteboardTesting::setMaximumFileSize(64u << 10); }
    ~Limit() { PasteboardTesting::setMaximumFileSize(std::nullopt); }
  } limit;
  const std::string there(30u << 10, 't');
  auto payload = [](char fill) {
    return std::make_shared<Cubby>("public.png", PlistData(20u << 10, std::uint8_t(fill)));
  };
  auto item = CubbyholeItem::itemWithFrame(Rect(0, 0, 32, 32));
  item->addCubbiesToCubbyhole({payload('a'), payload('b'), payload('c')});
  advance(1);
  copyTexts({there});
  sim::SimEvents::shared().clear();
  item->addCubbyholeToClipboardSelected(nullptr);
  const auto items = Pasteboard::general()->pasteboardItems();
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0]->stringForType("public.utf8-plain-text"), there);
  EXPECT_EQ(items[1]->dataForType("public.png"), PlistData(20u << 10, std::uint8_t('c')));
  const auto writes = sim::SimEvents::shared().textsOfKind("pasteboard");
  ASSERT_EQ(writes.size(), 1u);
  // rfind with position 0 checks that the single record starts with the one-item write.
  EXPECT_EQ(writes[0].rfind("general write 1 item public.png", 0), 0u) << writes[0];
}

// A swap exchanges both sides; swapping with an empty clipboard puts "clip" back, empties the
// cubbyhole and its icon, and stores an empty list, so a reload gives nothing.
TEST_F(CubbyholeTest, SwapExchangesAndAnEmptyClipboardLeavesTheCubbyholeEmpty) {
  auto item = holding({"kept"});
  copyTexts({"clip"});
  item->swapClipboardWithCubbyholeSelected(nullptr);
  EXPECT_EQ(pasteboardTexts(), Texts{"kept"});
  EXPECT_EQ(heldTexts(*item), Texts{"clip"});

  Pasteboard::general()->clearContents();
  item->swapClipboardWithCubbyhole();
  EXPECT_EQ(pasteboardTexts(), Texts{"clip"});
  EXPECT_EQ(item->contentCount(), 0u);
  EXPECT_EQ(item->imageName(), "EmptyCubbyhole");
  EXPECT_EQ(storedTexts(*item), Texts{});
  item->releaseContents();
  EXPECT_EQ(heldTexts(*item), Texts{}) << "nothing comes back from the file";
}

// With contents, clearing asks once, with this title and text: Cancel keeps everything; Clear
// Cubbyhole empties memory and store and shows a notice.
TEST_F(CubbyholeTest, ClearingAsksOnlyWithContents) {
  for (const char* answer : {"Cancel", "Clear Cubbyhole"}) {
    auto item = holding({"a"});
    std::vector<std::string> asked;
    play({[&] {
      for (const auto& alert : sim::SimAlerts::shared().runningAlerts())
        asked.push_back(alert->messageText() + "|" + alert->informativeText());
      sim::SimInput::shared().queueAnswer(answer);
    }});
    item->clearCubbyholeSelected(nullptr);
    EXPECT_EQ(asked, std::vector<std::string>{
                         "Clear Cubbyhole|Are you sure you want to clear the contents of this "
                         "Cubbyhole?"});
    const bool cleared = std::string(answer) != "Cancel";
    EXPECT_EQ(item->contentCount(), cleared ? 0u : 1u);
    EXPECT_EQ(storedTexts(*item), cleared ? Texts{} : Texts{"a"});
    EXPECT_EQ(shownNotices(), cleared ? Texts{"Cubbyhole Cleared"} : Texts{});
  }
  auto empty = holding({});
  // When empty, no alert is shown, but the notice still appears.
  empty->clearCubbyholeSelected(nullptr);
  EXPECT_TRUE(sim::SimEvents::shared().textsOfKind("alert").empty());
  EXPECT_EQ(shownNotices(), Texts{"Cubbyhole Cleared"});
}

// Payloads are typed newest first, separated by blank lines and ending with a newline; afterwards
// the clipboard, including its concealed mark, is as it was.
TEST_F(CubbyholeTest, PasteTypesNewestFirstAndPutsTheClipboardBack) {
  auto item = holding({"oldest", "middle", "newest"});
  auto secret = textCubby("pw");
  secret->setConcealed(true);
  Pasteboard::general()->clearContents();
  Pasteboard::general()->writeObjects({secret});
  item->pasteCubbyholeSelected(nullptr);
  EXPECT_EQ(sim::SimAppTexts::shared().text("com.apple.TextEdit"),
            "newest\n\nmiddle\n\noldest\n");
  ASSERT_EQ(pasteboardTexts(), Texts{"pw"});
  const auto types = Pasteboard::general()->pasteboardItems().front()->types();
  EXPECT_NE(std::find(types.begin(), types.end(), kPasteboardTypeConcealed), types.end())
      << "the password stays marked";
}

TEST_F(CubbyholeTest, APasteOutlivesTheItemsRemovalAndItsListsRelease) {
  auto item = holding({"a", "b"});
  std::weak_ptr<CubbyholeItem> weak = item;
  // Meanwhile the row lets the item go and the list is released.
  RunLoop::main().enqueue(
      [&item] {
        item->releaseContents();
        item.reset();
      },
      0.05);
  auto raw = item.get();
  raw->pasteCubbyhole();
  EXPECT_EQ(sim::SimAppTexts::shared().text("com.apple.TextEdit"), "b\n\na\n");
  EXPECT_FALSE(weak.lock());
}

TEST_F(CubbyholeTest, ANewDocumentGetsThePasteHalfASecondLater) {
  auto item = holding({"a"});
  (void)sim::SimWorkspace::shared().activate("com.apple.Finder");
  item->newDocumentWithCubbyholeSelected(nullptr);
  advance(0.4);
  EXPECT_EQ(sim::SimAppTexts::shared().text("com.apple.TextEdit"), "");
  advance(0.5);
  EXPECT_EQ(sim::SimAppTexts::shared().text("com.apple.TextEdit"), "a\n");
}

// Typed text comes in as a flat RTFD payload whose text reads "hello", with a "Text Added" notice.
TEST_F(CubbyholeTest, TypedTextIsAddedAsRichText) {
  auto item = holding({});
  play({[] { sim::SimInput::shared().typeText("hello"); },
        [] { sim::SimInput::shared().queueAnswer("OK"); }});
  item->addTextToCubbyholeSelected(nullptr);
  item->loadContents();
  ASSERT_EQ(item->contents()->size(), 1u);
  EXPECT_EQ(item->contents()->front()->type(), "com.apple.flat-rtfd");
  EXPECT_EQ(item->contents()->front()->textContentsWithMaximumLength(100)->string(), "hello");
  EXPECT_EQ(shownNotices(), Texts{"Text Added"});

  // OK with nothing typed, and Cancel, add nothing and show no notice.
  for (const char* answer : {"OK", "Cancel"}) {
    play({[answer] { sim::SimInput::shared().queueAnswer(answer); }});
    item->addTextToCubbyholeSelected(nullptr);
    EXPECT_EQ(item->contentCount(), 1u) << answer;
    EXPECT_EQ(shownNotices(), Texts{}) << answer;
  }
}

TEST_F(CubbyholeTest, AClickRunsTheStoredActionOnTheNextTurn) {
  auto item = holding({"a"});
  copyTexts({"before"});
  // The click's action is deferred: the clipboard is unchanged at first and holds "a" after 0.01
  // s.
  item->invoke();
  EXPECT_EQ(pasteboardTexts(), Texts{"before"});
  advance(0.01);
  EXPECT_EQ(pasteboardTexts(), Texts{"a"});
}

// A count the contents file does not bear out: the file missing, or kept
// aside as damaged. The first read sets the count, the icon and the row's
// state right, and the actions with nothing to give leave the clipboard.
TEST_F(CubbyholeTest, ACountTheFileDoesNotBearOutFollowsWhatWasReadAndGivesNothing) {
  using Handler = void (CubbyholeItem::*)(const CubbyholeItem::Sender&);
  const struct {
    const char* name;
    Handler handler;
    const char* notice;
  } actions[] = {
      {"copy", &CubbyholeItem::copyCubbyholeToClipboardSelected, "Cubbyhole is Empty"},
      {"add", &CubbyholeItem::addCubbyholeToClipboardSelected, "Cubbyhole is Empty"},
      {"paste", &CubbyholeItem::pasteCubbyholeSelected, nullptr},
  };
  // Each action runs against a store that is deleted or overwritten with non-plist text; the
  // restored item shows count 2 and a full icon until the action's read yields nothing. Then the
  // count, icon and saved state drop to 0, the clipboard keeps "mine", and nothing is pasted.
  for (const bool damaged : {false, true}) {
    for (const auto& action : actions) {
      SCOPED_TRACE(std::string(damaged ? "damaged, " : "missing, ") + action.name);
      auto stored = holding({"a", "b"});
      const std::string path = storePath(*stored);
      if (damaged)
        std::ofstream(path, std::ios::binary | std::ios::trunc) << "not a property list";
      else
        fs::remove(path);
      // Built from the stored item's state before that item is released, so both use the same ID
      // and file.
      auto item = CubbyholeItem::itemWithFrame(Rect(0, 0, 32, 32), stored->state());
      stored.reset();
      ASSERT_EQ(item->contentCount(), 2u);
      ASSERT_NE(item->imageName(), "EmptyCubbyhole");
      copyTexts({"mine"});
      const long changes = Pasteboard::general()->changeCount();
      ((*item).*action.handler)(nullptr);
      EXPECT_EQ(Pasteboard::general()->changeCount(), changes);
      EXPECT_EQ(pasteboardTexts(), Texts{"mine"});
      EXPECT_EQ(shownNotices(), action.notice ? Texts{action.notice} : Texts{});
      EXPECT_EQ(item->contentCount(), 0u);
      EXPECT_EQ(item->imageName(), "EmptyCubbyhole");
      EXPECT_EQ(*find(item->state(), "ContentCount"), PlistValue(0));
      EXPECT_EQ(sim::SimAppTexts::shared().text("com.apple.TextEdit"), "");
      // A damaged file goes aside when the next contents are saved.
      item->addCubbiesToCubbyhole({textCubby("new")});
      EXPECT_EQ(storedTexts(*item), Texts{"new"});
      // ".damaged" appears only when a file existed but could not be read.
      EXPECT_EQ(fs::exists(path + ".damaged"), damaged);
      fs::remove(path + ".damaged");
    }
  }
}

// Stored payloads larger than a new one may be stay through every load and
// save; a new one past the limit is refused and the user is told.
TEST_F(CubbyholeTest, StoredPayloadsPastTheLimitStayAndNewOnesAreRefusedAloud) {
  // Bytes no image reader takes: previews of it are quick to give up.
  auto big = std::make_shared<Cubby>(
      "public.png", PlistData(StoredCubbies::kMaximumPayloadSize + 1, 'b'));
  auto item = holding({});
  // Writes the store directly, so a payload one byte past the limit exists without going through
  // the item's addition path.
  ASSERT_TRUE(quorvant->saveDictionary(
      {{"ContentArray", PlistArray{big->state(), textCubby("small")->state()}}},
      item->dictionaryKey()));
  item->releaseContents();
  item->loadContents();
  ASSERT_EQ(item->contents()->size(), 2u);
  // Stored first, the big payload is the oldest and sits last in memory; after an addition and a
  // reload it is still there.
  EXPECT_EQ(item->contents()->back()->data()->size(), big->data()->size());
  item->addCubbiesToCubbyhole({textCubby("new")});
  item->releaseContents();
  item->loadContents();
  ASSERT_EQ(item->contentCount(), 3u);
  EXPECT_EQ(item->contents()->back()->data()->size(), big->data()->size())
      << "the next save keeps it";
  // Drains the notices from the steps above.
  shownNotices();

  // Alone on the clipboard: nothing changes, in the cubbyhole or the clipboard.
  using Handler = void (CubbyholeItem::*)(const CubbyholeItem::Sender&);
  // With only the big payload on the clipboard, each handler shows "Clipboard Too Large", leaves
  // the count at 3 and writes nothing to the clipboard.
  for (Handler handler : {&CubbyholeItem::addClipboardToCubbyholeSelected,
                          &CubbyholeItem::copyClipboardToCubbyholeSelected,
                          &CubbyholeItem::swapClipboardWithCubbyholeSelected}) {
    Pasteboard::general()->clearContents();
    Pasteboard::general()->writeObjects({big});
    const long changes = Pasteboard::general()->changeCount();
    ((*item).*handler)(nullptr);
    EXPECT_EQ(shownNotices(), Texts{"Clipboard Too Large"});
    EXPECT_EQ(item->contentCount(), 3u);
    EXPECT_EQ(Pasteboard::general()->changeCount(), changes);
  }
  // Beside one it takes: that one comes in, and the notice says what was left.
  Pasteboard::general()->clearContents();
  Pasteboard::general()->writeObjects({big, textCubby("x")});
  // Beside "x", the big payload is left out; "x" comes in as the newest, and the notice says so.
  item->addClipboardToCubbyholeSelected(nullptr);
  EXPECT_EQ(shownNotices(), Texts{"Clipboard Added, Large Items Left Out"});
  EXPECT_EQ(item->contentCount(), 4u);
  EXPECT_EQ(texts({item->contents()->front()}), Texts{"x"});
}

// The handlers that act on the clipboard take the panel away first.
TEST_F(CubbyholeTest, TheClipboardHandlersTakeThePanelAway) {
  using Handler = void (CubbyholeItem::*)(const CubbyholeItem::Sender&);
  // Every handler that touches the clipboard or pastes hides the panel: state goes from 1 to 0
  // within 1 s.
  const std::pair<const char*, Handler> handlers[] = {
      {"copy cubbyhole", &CubbyholeItem::copyCubbyholeToClipboardSelected},
      {"add cubbyhole", &CubbyholeItem::addCubbyholeToClipboardSelected},
      {"copy clipboard", &CubbyholeItem::copyClipboardToCubbyholeSelected},
      {"add clipboard", &CubbyholeItem::addClipboardToCubbyholeSelected},
      {"swap", &CubbyholeItem::swapClipboardWithCubbyholeSelected},
      {"paste", &CubbyholeItem::pasteCubbyholeSelected},
      {"new document", &CubbyholeItem::newDocumentWithCubbyholeSelected},
  };
  for (const auto& [name, handler] : handlers) {
    SCOPED_TRACE(name);
    auto item = holding({"a"});
    copyTexts({"clip"});
    // Presents the panel and gives it 0.1 s to reach state 1 before the handler runs.
    delegate->activateApplicationWithActivationMethod(kActivationMethodPresent);
    advance(0.1);
    ASSERT_EQ(delegate->state(), 1);
    ((*item).*handler)(nullptr);
    advance(1);
    EXPECT_EQ(delegate->state(), 0);
  }
}

// A write that fails says so in the controller's message and keeps the
// contents in memory.
TEST_F(CubbyholeTest, AFailedSaveShowsTheSaveFailureMessage) {
  auto item = holding({"a"});
  // A file where the data folder was: no entry can be written.
  const std::string folder = applicationSupportDirectory() + "/Quorvant/Data";
  // A plain file now stands where the data folder was, so the store cannot be written.
  fs::remove_all(folder);
  std::ofstream(folder) << "";
  std::vector<std::string> shown;
  play({[&] {
    for (const auto& alert : sim::SimAlerts::shared().runningAlerts())
      shown.push_back(alert->messageText() + "|" + alert->informativeText());
    sim::SimInput::shared().queueAnswer("OK");
  }});
  // The addition still reports success, shows the save-failure alert, and keeps "b", "a" and the
  // count 2 in memory.
  EXPECT_TRUE(item->addCubbiesToCubbyhole({textCubby("b")})) << "done all the same";
  EXPECT_EQ(shown, std::vector<std::string>{"Save Failure|Unable to save Cubbyhole contents."});
  EXPECT_EQ(heldTexts(*item), (Texts{"b", "a"}));
  EXPECT_EQ(item->contentCount(), 2u);
}

}  // namespace

}  // namespace cubbyhole_item_tests
