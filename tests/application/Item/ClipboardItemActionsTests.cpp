// What the user does with a named clipboard: clicks (taking the clipboard
// while empty, waiting out held modifiers), copy with its one-time warning,
// paste one Command-V per payload with the user's clipboard put back, the
// copy, paste and cut keys, voice phrases and the configure menu.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <fstream>

#include "../AppFixture.h"
#include "ClipboardManager/ClipboardManager.h"
#include "Item/Clipboard/ClipboardItem.h"
#include "Quorvant/Quorvant.h"
#include "common/Clipboard/Cubby.h"
#include "platform/KeyCodes.h"
#include "platform/Pasteboard.h"
#include "platform/Paths.h"
#include "platform/UserDefaults.h"

namespace clipboard_item_actions_tests {

using namespace platform;
namespace fs = std::filesystem;

namespace {

// Wraps the text's bytes as a plain-text Cubby. The tests use it for held, copied and expected
// payloads alike, so those payloads compare equal by state and by bytes.
std::shared_ptr<Cubby> textCubby(const std::string& text) {
  return std::make_shared<Cubby>("public.utf8-plain-text", PlistData(text.begin(), text.end()));
}

class ClipboardItemActionsTest : public AppTest {
 protected:
  // Every test starts with the application launched and seven seconds let pass, then TextEdit
  // launched and brought to the front so that pastes have a target.
  void SetUp() override {
    AppTest::SetUp();
    installApplication("com.apple.TextEdit", "TextEdit");
    launch();
    advance(7);
    ASSERT_TRUE(sim::SimWorkspace::shared().launch("com.apple.TextEdit"));
    ASSERT_TRUE(sim::SimWorkspace::shared().activate("com.apple.TextEdit"));
    advance(1);
    // The event record is cleared last, so the launches and activations above never show up in a
    // test's alerts, notices or pastes.
    sim::SimEvents::shared().clear();
  }
  void TearDown() override {
    // Drops any idle handler still set on the main run loop so that it cannot run during the base
    // teardown.
    RunLoop::main().setIdleHandler(nullptr);
    AppTest::TearDown();
  }
  // Builds an item holding these texts, given oldest first, so its contents read newest first:
  // {"a", "b", "c"} copies as c, b, a. In these tests action 0 makes a click copy and action 1
  // makes a click paste.
  std::shared_ptr<ClipboardItem> holding(const std::vector<std::string>& oldestFirst,
                                         int action = 0) {
    auto item = ClipboardItem::itemWithFrame(Rect(0, 0, 32, 32));
    for (const auto& text : oldestFirst) item->addCubbyToContents(textCubby(text), true);
    item->configuration()->setDefaultActionWhenSelected(action);
    item->updateNameWithAction();
    // The redraw events from naming the item are run off and then cleared, so a test sees only
    // what its own calls record.
    advance(1);  // the redraws
    sim::SimEvents::shared().clear();
    return item;
  }
  // Another program copies: one pasteboard item per text.
  static void copyTexts(const std::vector<std::string>& texts) {
    // The pasteboard is cleared and then written once with one writer per text, so it ends up with
    // one item per text in the order given.
    auto pasteboard = Pasteboard::general();
    pasteboard->clearContents();
    std::vector<std::shared_ptr<PasteboardWriting>> writers;
    for (const auto& text : texts) writers.push_back(textCubby(text));
    pasteboard->writeObjects(writers);
  }
  static std::vector<std::string> pasteboardTexts() {
    std::vector<std::string> texts;
    for (const auto& item : Pasteboard::general()->pasteboardItems())
      texts.push_back(item->stringForType("public.utf8-plain-text").value_or("?"));
    return texts;
  }
  static std::vector<std::string> heldTexts(ClipboardItem& item) {
    // Contents are loaded first because many actions let them go afterwards, and `contents()` is
    // then empty until reloaded from the store.
    item.loadContents();
    std::vector<std::string> texts;
    for (const auto& cubby : *item.contents())
      texts.emplace_back(cubby->data()->begin(), cubby->data()->end());
    return texts;
  }
  // Notices come up on the next turn of the run loop.
  std::vector<std::string> notices() {
    advance(0.05);
    return sim::SimEvents::shared().textsOfKind("notice");
  }
  static std::vector<std::string> pastes() { return sim::SimEvents::shared().textsOfKind("paste"); }
};

// An empty item keeps the panel open while it takes the clipboard. Copying "first" then "second"
// leaves it holding "second", "first", and it then dismisses like a filled item.
TEST_F(ClipboardItemActionsTest, AnEmptyItemTakesTheClipboardAndKeepsThePanel) {
  auto item = holding({});
  EXPECT_FALSE(item->shouldDismissQuorvantWhenInvoked());
  copyTexts({"first", "second"});
  item->invoke();
  EXPECT_EQ(heldTexts(*item), (std::vector<std::string>{"second", "first"}));
  EXPECT_EQ(item->name(), "Clipboard (Click to Copy)");
  EXPECT_TRUE(item->shouldDismissQuorvantWhenInvoked());
  EXPECT_EQ(notices(), std::vector<std::string>{"Contents Successfully Set"});

  // Nothing usable on the clipboard: the notice all the same, still empty.
  auto other = holding({}, 1);
  // With an empty clipboard, taking it by voice still posts the success notice, but it adds
  // nothing and pastes nothing.
  Pasteboard::general()->clearContents();
  other->invokeByVoiceCommand("Paste Clipboard");
  EXPECT_EQ(other->contentCount(), 0u);
  EXPECT_EQ(notices(), std::vector<std::string>{"Contents Successfully Set"});
  EXPECT_TRUE(pastes().empty());
}

TEST_F(ClipboardItemActionsTest, TakingTheClipboardWritesTheStoreOnceForAllItsPayloads) {
  // Written once per payload, a store the program is killed while writing
  // holds only some of them. An entry that cannot be written (its name too
  // long) tells each failed write: one alert, one write.
  copyTexts({"a", "b", "c"});
  // A unique ID of 250 characters makes the store entry's name too long, so every save of this
  // item fails.
  auto blocked = ClipboardItem::itemWithFrame(
      Rect(0, 0, 32, 32), {{ItemUniqueIDKey, PlistValue(std::string(250, 'u'))}});
  // Three answers are queued, one per payload, yet only one alert is expected. That shows all
  // three payloads go through a single failed write.
  for (int i = 0; i < 3; ++i) sim::SimInput::shared().queueAnswer("OK");
  blocked->invoke();
  EXPECT_EQ(sim::SimEvents::shared().textsOfKind("alert"),
            std::vector<std::string>{"Save Failure"});
  // The taken payloads stay in memory even though saving them failed.
  EXPECT_EQ(blocked->contentCount(), 3u);

  // The menu's "Set Contents To:" replaces what was held, all at once.
  auto item = holding({"old"});
  copyTexts({"x", "y", "z"});
  item->setToSystemClipboardSelected();
  // Letting the contents go and reading them back shows that z, y, x reached the store, not only
  // memory.
  item->releaseContents();
  EXPECT_EQ(heldTexts(*item), (std::vector<std::string>{"z", "y", "x"}));
  EXPECT_EQ(item->name(), "Clipboard (Click to Copy)");
}

TEST_F(ClipboardItemActionsTest, AHeldModifierDelaysTheActionUntilReleased) {
  auto item = holding({"one"});
  copyTexts({"before"});
  // With Option held, the click waits. After 0.35 s the clipboard is unchanged, and 0.1 s after
  // the key is released the copy has happened.
  sim::SimInput::shared().postKey(kVK_Option, true);
  item->invoke();
  advance(0.35);
  EXPECT_EQ(pasteboardTexts(), std::vector<std::string>{"before"}) << "waits while Option is down";
  sim::SimInput::shared().postKey(kVK_Option, false);
  advance(0.1);
  EXPECT_EQ(pasteboardTexts(), std::vector<std::string>{"one"});
  // Caps Lock holds nothing back.
  copyTexts({"before"});
  sim::SimInput::shared().postKey(kVK_CapsLock, true);
  item->invoke();
  EXPECT_EQ(pasteboardTexts(), std::vector<std::string>{"one"});
  sim::SimInput::shared().postKey(kVK_CapsLock, false);
}

// The pasteboard writes on record, without their types and sizes.
std::vector<std::string> pasteboardWrites() {
  std::vector<std::string> out;
  for (const auto& text : sim::SimEvents::shared().textsOfKind("pasteboard")) {
    // `std::min` picks whichever of " items " or " item " is found, since npos is the largest
    // value. In "general write 3 items …" the cut is at 15, and the text is kept up to the space
    // at 21, giving "general write 3 items". "general clear" has neither word and is kept whole.
    const auto cut = std::min(text.find(" items "), text.find(" item "));
    out.push_back(cut == std::string::npos ? text : text.substr(0, text.find(' ', cut + 1)));
  }
  return out;
}

TEST_F(ClipboardItemActionsTest, CopyPutsEveryPayloadNewestFirstAndWarnsOnceEver) {
  auto item = holding({"a", "b", "c"});
  sim::SimInput::shared().queueAnswer("OK");
  // The queued OK answers the "Multiple Items" alert that a first copy of several payloads brings
  // up. The defaults key checked below keeps it from coming up again.
  item->copyContentsSelected();
  EXPECT_EQ(pasteboardTexts(), (std::vector<std::string>{"c", "b", "a"}));
  // Each write rewrites the whole pasteboard: all payloads go in one.
  EXPECT_EQ(pasteboardWrites(), (std::vector<std::string>{"general clear", "general write 3 items"}));
  EXPECT_EQ(sim::SimEvents::shared().textsOfKind("alert"),
            std::vector<std::string>{"Multiple Items"});
  EXPECT_EQ(notices(), std::vector<std::string>{"3 items Copied to System Clipboard"});
  EXPECT_TRUE(UserDefaults::standard().boolForKey(kCopyMultipleWarningHasBeenIssuedKey));
  EXPECT_FALSE(item->contents().has_value()) << "let go after the copy";

  auto another = holding({"x", "y"});
  auto single = holding({"solo"});
  another->copyContentsSelected();
  EXPECT_EQ(pasteboardWrites(), (std::vector<std::string>{"general clear", "general write 2 items"}));
  // The notice from the copy above is only posted on the next run-loop turn, so it is still to
  // come after this clear. It is the first of the two notices checked below.
  sim::SimEvents::shared().clear();
  // The cut writes all payloads in one write, just as the copy does, and posts no notice of its
  // own.
  another->performPasteboardCut();
  EXPECT_EQ(pasteboardWrites(), (std::vector<std::string>{"general clear", "general write 2 items"}));
  EXPECT_EQ(pasteboardTexts(), (std::vector<std::string>{"y", "x"}));
  single->performPasteboardCopy();
  // No alert comes up now because the warning was already given once.
  EXPECT_TRUE(sim::SimEvents::shared().textsOfKind("alert").empty());
  EXPECT_EQ(notices(), (std::vector<std::string>{"2 items Copied to System Clipboard",
                                                 "Copied to System Clipboard"}));
  EXPECT_EQ(pasteboardTexts(), std::vector<std::string>{"solo"});
}

TEST_F(ClipboardItemActionsTest, PasteSendsOneCommandVPerPayloadAndRestoresTheClipboard) {
  auto item = holding({"a", "b", "c"}, 1);
  copyTexts({"mine"});
  const double start = platform::clock().now();
  item->invoke();
  // Three payloads mean three Command-V presses, each followed by a 0.5 s wait, so 3 × 0.5 = 1.5 s
  // of clock pass inside `invoke`. The user's "mine" is then back on the clipboard.
  EXPECT_EQ(pastes().size(), 3u);
  EXPECT_NEAR(platform::clock().now() - start, 1.5, 0.05) << "0.5 s after each";
  EXPECT_EQ(pasteboardTexts(), std::vector<std::string>{"mine"});
  EXPECT_FALSE(item->contents().has_value());
}

TEST_F(ClipboardItemActionsTest, PasteOutlivesTheItemBeingLetGoAndClearedMeanwhile) {
  auto item = holding({"a", "b", "c"}, 1);
  std::weak_ptr<ClipboardItem> weak = item;
  // At 0.2 s into the paste, the item is cleared, let go and its last named reference dropped. The
  // pastes already begun must still all go out.
  RunLoop::main().enqueue(
      [&item] {
        item->clearContents();
        item->releaseContents();
        item.reset();
      },
      0.2);
  // The temporary from `lock()` keeps the item alive until `paste` returns. `expired()` afterwards
  // shows nothing else holds on to it.
  weak.lock()->paste();
  EXPECT_EQ(pastes().size(), 3u);
  EXPECT_TRUE(weak.expired());
}

TEST_F(ClipboardItemActionsTest, AnActionOutsideCopyAndPasteDoesNothing) {
  // A saved default action of 3 still names the item "Click to Paste", but a click on it copies
  // nothing, pastes nothing and shows no notice.
  auto item = ClipboardItem::itemWithFrame(Rect(0, 0, 32, 32),
                                           {{kClipboardItemContentCountKey, PlistValue(1)},
                                            {kClipboardItemDefaultClipActionKey, PlistValue(3)},
                                            {kClipboardItemNameKey, PlistValue("Clipboard")}});
  item->addCubbyToContents(textCubby("held"), true);
  EXPECT_EQ(item->name(), "Clipboard (Click to Paste)");
  copyTexts({"untouched"});
  sim::SimEvents::shared().clear();
  item->invoke();
  EXPECT_EQ(pasteboardTexts(), std::vector<std::string>{"untouched"});
  EXPECT_TRUE(pastes().empty());
  EXPECT_TRUE(notices().empty());
}

TEST_F(ClipboardItemActionsTest, TheKeysTakeCopyAndCutTheContents) {
  // Command-V with an empty clipboard keeps the payloads.
  auto item = holding({"kept"});
  // Command-V with nothing on the clipboard leaves the held payload alone but still posts the
  // success notice.
  Pasteboard::general()->clearContents();
  EXPECT_TRUE(item->performPasteboardPaste());
  EXPECT_EQ(heldTexts(*item), std::vector<std::string>{"kept"});
  EXPECT_EQ(notices(), std::vector<std::string>{"Contents Successfully Set"});
  // With two texts: both replace the contents, the clipboard's last first.
  copyTexts({"one", "two"});
  item->performPasteboardPaste();
  EXPECT_EQ(heldTexts(*item), (std::vector<std::string>{"two", "one"}));
  // Command-X: to the clipboard without a word, the item emptied and saved.
  advance(1);
  sim::SimEvents::shared().clear();
  // The cut puts the payloads on the clipboard newest first, empties the item and renames it
  // "Click to Define". It shows no notice and no alert.
  EXPECT_TRUE(item->performPasteboardCut());
  EXPECT_EQ(pasteboardTexts(), (std::vector<std::string>{"two", "one"}));
  EXPECT_EQ(item->contentCount(), 0u);
  EXPECT_EQ(item->name(), "Clipboard (Click to Define)");
  EXPECT_TRUE(notices().empty());
  EXPECT_TRUE(sim::SimEvents::shared().textsOfKind("alert").empty());
  // After letting go, reloading gives nothing, so the emptied state was written to the store.
  item->releaseContents();
  EXPECT_TRUE(heldTexts(*item).empty()) << "saved empty";
}

TEST_F(ClipboardItemActionsTest, ClearingSaysSoHalfASecondLater) {
  auto item = holding({"a"});
  // The count drops at once, while the notice only comes after half a second: none at 0.05 s, and
  // one by 0.6 s.
  item->clearSelected();
  EXPECT_EQ(item->contentCount(), 0u);
  EXPECT_TRUE(notices().empty());
  advance(0.55);
  EXPECT_EQ(notices(), std::vector<std::string>{"Clipboard Cleared"});
}

std::vector<std::string> titles(const std::vector<std::shared_ptr<MenuItem>>& entries) {
  std::vector<std::string> out;
  // Separators appear as "-" so that a menu reads as a list of strings.
  for (const auto& e : entries) out.push_back(e->isSeparatorItem() ? "-" : e->title());
  return out;
}

TEST_F(ClipboardItemActionsTest, TheMenuOffersTheClipboardAndEnablesByCount) {
  Pasteboard::general()->clearContents();
  auto empty = holding({});
  auto entries = empty->configureMenuItems();
  auto list = titles(entries);
  ASSERT_GE(list.size(), 8u);
  // The eighth entry is compared with itself: only its presence is checked, not its title.
  EXPECT_EQ(
      std::vector<std::string>(list.begin(), list.begin() + 8),
      (std::vector<std::string>{"Configure...", "Clear...", "-", "Share Via Email...",
                                "Save to Desktop...", "Add to New Document...", "-", list[7]}));
  EXPECT_TRUE(entries[0]->isEnabled());
  // With nothing held, Clear, Share, Save and Add are all disabled, and only Configure stays
  // enabled.
  for (std::size_t i : {1u, 3u, 4u, 5u}) EXPECT_FALSE(entries[i]->isEnabled()) << list[i];

  copyTexts({"offer"});
  auto one = holding({"x"});
  entries = one->configureMenuItems();
  ASSERT_GE(entries.size(), 4u);
  // When the clipboard has text, the menu starts with a disabled header, then a picture of the
  // first payload, then a separator. This moves the other entries down by three.
  EXPECT_EQ(entries[0]->title(), "Set Contents To:");
  EXPECT_FALSE(entries[0]->isEnabled());
  EXPECT_EQ(entries[0]->tag(), 94688);
  EXPECT_FALSE(entries[1]->isSeparatorItem()) << "the clipboard's first payload";
  EXPECT_TRUE(entries[1]->view()) << "shown as a picture";
  EXPECT_TRUE(entries[2]->isSeparatorItem());
  EXPECT_EQ(entries[3]->title(), "Configure...");
  // These are Clear, Share, Save and Add again, now three places further down and enabled for an
  // item holding one payload.
  for (std::size_t i : {4u, 6u, 7u, 8u})
    EXPECT_TRUE(entries[i]->isEnabled()) << entries[i]->title();

  auto two = holding({"x", "y"});
  entries = two->configureMenuItems();
  // Entry 7 is Save to Desktop, which is disabled for an item holding two payloads.
  EXPECT_FALSE(entries[7]->isEnabled()) << "Save to Desktop takes one payload";

  // Only items without text or image: a title, no picture.
  Pasteboard::general()->clearContents();
  // A clipboard holding only a file URL gives the header and then a separator directly, with no
  // picture entry.
  Pasteboard::general()->setString("file:///tmp/x", "public.file-url");
  entries = one->configureMenuItems();
  EXPECT_EQ(entries[0]->title(), "Set Contents To:");
  EXPECT_TRUE(entries[1]->isSeparatorItem());
}

TEST_F(ClipboardItemActionsTest, SaveToDesktopWritesRichTextAsRTFAndPlainTextAsText) {
  auto read = [](const std::string& path) {
    std::ifstream in(path);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  };
  fs::create_directories(desktopDirectory());
  // An existing "Text Clipping.rtf" makes the save choose "Text Clipping 2.rtf" and leave the
  // existing file untouched.
  std::ofstream(desktopDirectory() + "/Text Clipping.rtf") << "taken";
  auto rich = ClipboardItem::itemWithFrame(Rect(0, 0, 32, 32));
  const std::string rtf = "{\\rtf1\\ansi hello}";
  rich->addCubbyToContents(std::make_shared<Cubby>("public.rtf", PlistData(rtf.begin(), rtf.end())),
                           true);
  rich->saveToDesktopSelected();
  EXPECT_EQ(read(desktopDirectory() + "/Text Clipping 2.rtf"), rtf);
  EXPECT_EQ(read(desktopDirectory() + "/Text Clipping.rtf"), "taken");

  auto plain = holding({"just words"});
  // Plain text is saved as .txt, and the contents are let go after the save.
  plain->saveToDesktopSelected();
  EXPECT_EQ(read(desktopDirectory() + "/Text Clipping.txt"), "just words");
  EXPECT_FALSE(plain->contents().has_value());
}

// The history's clips as their texts, newest first.
std::vector<std::string> historyTexts() {
  auto manager = quorvant->clipboardManager();
  std::vector<std::string> texts;
  // Reads up to 1000 clips of every type. A clip whose Cubby or data cannot be made is skipped.
  for (const auto& path : manager->pathsToClipFilesOfTypes(kClipTypeAll, 1000))
    if (auto cubby = manager->createCubbyFromClipFileAtPath(path); cubby && cubby->data())
      texts.emplace_back(cubby->data()->begin(), cubby->data()->end());
  return texts;
}

TEST_F(ClipboardItemActionsTest, NothingItWritesIsRecordedAndTheHistoryListensAgainAfter) {
  const struct {
    const char* what;
    int action;
    std::function<void(ClipboardItem&)> run;
  } cases[] = {
      {"click to copy", 0, [](ClipboardItem& item) { item.invoke(); }},
      {"click to paste", 1, [](ClipboardItem& item) { item.invoke(); }},
      {"the copy key", 1, [](ClipboardItem& item) { item.performPasteboardCopy(); }},
      {"the cut key", 0, [](ClipboardItem& item) { item.performPasteboardCut(); }},
      {"clear", 0, [](ClipboardItem& item) { item.clearSelected(); }},
      {"add to the clipboard", 0, [](ClipboardItem& item) { item.addContentsToSystemClipboard(); }},
      {"a new document", 0, [](ClipboardItem& item) { item.documentSelected(); }},
  };
  auto manager = quorvant->clipboardManager();
  ASSERT_TRUE(manager->clipboardPollTimer()) << "the history is recording";
  // Only the first case copies more than one payload for the first time, so a single answer is
  // enough.
  sim::SimInput::shared().queueAnswer("OK");  // the one-time warning of the first copy
  int serial = 0;
  for (const auto& c : cases) {
    // The serial makes each case's texts unique, so the newest-clip check cannot match text left
    // over from an earlier case.
    const std::string tag = std::to_string(++serial);
    copyTexts({"the user's " + tag});
    // One second lets the history record the user's copy before the item acts.
    advance(1.0);
    auto item = holding({"held a" + tag, "held b" + tag}, c.action);
    c.run(*item);
    advance(3);
    // Each action must leave the history suppression count back at zero once three seconds have
    // passed.
    EXPECT_EQ(manager->clipboardHistorySuppressionIsInEffect(), 0) << c.what;
    for (const auto& text : historyTexts())
      EXPECT_EQ(text.rfind("held", 0), std::string::npos) << c.what << ": " << text;
    // Another program's copy is taken at the next tick.
    copyTexts({"copied after " + tag});
    advance(1.0);
    const auto texts = historyTexts();
    ASSERT_FALSE(texts.empty()) << c.what;
    EXPECT_EQ(texts.front(), "copied after " + tag) << c.what;
  }
}

TEST_F(ClipboardItemActionsTest, APasswordItTookStaysMarkedAndNeverReachesTheHistory) {
  auto password = textCubby("hunter2");
  password->setConcealed(true);
  Pasteboard::general()->clearContents();
  Pasteboard::general()->writeObjects({password});
  advance(1.0);
  auto item = holding({}, 1);
  item->invoke();  // empty: it takes the clipboard
  ASSERT_EQ(item->contentCount(), 1u);
  // Stored with the mark.
  auto stored = quorvant->loadDictionaryForKey(item->dictionaryKey());
  // The saved dictionary must hold exactly one payload entry whose concealed flag is true.
  ASSERT_TRUE(stored);
  const auto* array = platform::find(*stored, kClipboardItemContentArrayKey);
  ASSERT_TRUE(array && array->array() && array->array()->size() == 1u);
  const auto* flag = platform::find(*(*array->array())[0].dictionary(), CubbyConcealedKey);
  ASSERT_TRUE(flag && flag->boolean());
  EXPECT_TRUE(*flag->boolean());

  copyTexts({"mine"});
  advance(1.0);
  // Restarted from its saved state, it pastes the password marked as one.
  auto again = ClipboardItem::itemWithFrame(Rect(0, 0, 32, 32), item->state());
  std::vector<std::string> typesWhilePasting;
  RunLoop::main().enqueue(
      [&] { typesWhilePasting = Pasteboard::general()->pasteboardItems().at(0)->types(); }, 0.2);
  again->invoke();
  EXPECT_EQ(pastes().size(), 1u);
  EXPECT_EQ(typesWhilePasting,
            (std::vector<std::string>{"public.utf8-plain-text", kPasteboardTypeConcealed}));
  EXPECT_EQ(pasteboardTexts(), std::vector<std::string>{"mine"});
  // Copied, it is marked too.
  again->copyContentsSelected();
  EXPECT_EQ(Pasteboard::general()->pasteboardItems().at(0)->types(),
            (std::vector<std::string>{"public.utf8-plain-text", kPasteboardTypeConcealed}));
  advance(3);
  // After three seconds neither the taken password nor the paste and copy of it appear anywhere in
  // the history.
  for (const auto& text : historyTexts()) EXPECT_NE(text, "hunter2");
  EXPECT_EQ(historyTexts().front(), "mine");
}

TEST_F(ClipboardItemActionsTest, PastesCloseTogetherGiveBackTheUsersClipboard) {
  copyTexts({"the user's"});
  advance(1.0);
  auto first = holding({"a1", "a2"}, 1);
  auto second = holding({"b1"}, 1);
  // The second click comes while the first is still pasting.
  RunLoop::main().enqueue([&] { second->invoke(); }, 0.2);
  first->invoke();
  advance(1);
  EXPECT_EQ(pastes().size(), 3u);
  EXPECT_EQ(pasteboardTexts(), std::vector<std::string>{"the user's"});
  EXPECT_EQ(quorvant->clipboardManager()->clipboardHistorySuppressionIsInEffect(), 0);
}

}  // namespace

}  // namespace clipboard_item_actions_tests
