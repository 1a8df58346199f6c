#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "common/Kestrune/Kestrune.h"
#include "common/Kestrune/KestruneDefaultsObserver.h"
#include "common/Kestrune/KestruneHotKey.h"
#include "common/Kestrune/KestruneRegistry.h"
#include "common/Kestrune/KestruneStorage.h"
#include "platform/HotKeys.h"
#include "platform/KeyCodes.h"
#include "platform/KeyedArchive.h"
#include "platform/Menu.h"
#include "platform/Paths.h"
#include "platform/sim/SimAlerts.h"
#include "platform/sim/SimEventPipeline.h"
#include "support/Chords.h"
#include "support/SimDesktopTest.h"

namespace kestrune_tests {

using namespace platform;

namespace {

constexpr std::uint64_t kShift = 0x20000, kControl = 0x40000, kOption = 0x80000,
                        kCommand = 0x100000;

class KestruneTest : public SimDesktopTest {
 protected:
  void SetUp() override {
    SimDesktopTest::SetUp();
    KesResetForTesting();
  }
  void TearDown() override {
    KesResetForTesting();
    SimDesktopTest::TearDown();
  }

  // The application's one hot-key handler hands the package its events.
  void installApplicationHandler() {
    handler_ = installApplicationEventHandler({{kEventClassKeyboard, kEventHotKeyPressed}},
                                              [](const HotKeyEvent& event) {
                                                (void)KestruneHotKeyHandler(event);
                                                return noErr;
                                              });
  }

  static void chord(std::initializer_list<std::uint16_t> modifiers, std::uint16_t code) {
    pressChord(modifiers, code);
  }

  static std::string storagePath() { return KestruneStorage::sharedStorage().storageFilePath(); }

  // The whole file as a dictionary, or none when it is not one.
  static std::optional<PlistDictionary> fileContents() {
    auto read = readPlistDictionaryFile(storagePath());
    if (!read) return std::nullopt;
    return *read;
  }

  std::vector<std::string> pressed;
  Kestrune::Handler recordPress() {
    return [this](const std::string& identifier) { pressed.push_back(identifier); };
  }

 private:
  EventHandlerRef handler_;
};

// -------------------------------------------------------------- the value

TEST_F(KestruneTest, ShortcutsNameAndJudgeThemselves) {
  struct Case {
    std::uint64_t keyCode;
    std::uint64_t flags;
    std::string description;
    bool valid;
    bool bypass;
    std::uint32_t carbonFlags;
    std::string keyEquivalent;
  };
  const Case cases[] = {
      // Caps Lock never enters a shortcut.
      {kVK_ANSI_K, 0x1C0000 | 0x10000, "⌃⌥⌘K", true, false, 0x1900, "k"},
      {kVK_ANSI_A, kShift | kControl | kOption | kCommand, "⌃⌥⇧⌘A", true, false, 0x1B00, "a"},
      {kVK_F5, 0, "F5", true, false, 0, "\uF708"},
      {kVK_F1, kControl | kOption, "⌃⌥F1", true, false, 0x1800, "\uF704"},
      {kVK_F19, 0, "F19", true, false, 0, "\uF716"},
      // F20 has no entry of its own: the layout shows nothing for it.
      {kVK_F20, 0, "", true, false, 0, ""},
      {kVK_ANSI_A, 0, "A", false, false, 0, "a"},
      {kVK_ANSI_A, kShift, "⇧A", false, false, 0x200, "a"},
      {kVK_ANSI_A, kOption, "⌥A", false, false, 0x800, "a"},
      {kVK_Space, kOption, "⌥Space", true, false, 0x800, " "},
      {kVK_Escape, kOption, "⌥⎋", true, false, 0x800, "⎋"},
      {kVK_ANSI_A, kControl, "⌃A", true, false, 0x1000, "a"},
      {kVK_ANSI_A, kCommand, "⌘A", true, false, 0x100, "a"},
      {kVK_Space, kControl | kOption | kCommand, "⌃⌥⌘Space", true, false, 0x1900, " "},
      {kVK_ANSI_W, kCommand, "⌘W", true, true, 0x100, "w"},
      {kVK_ANSI_Q, kCommand, "⌘Q", true, true, 0x100, "q"},
      {kVK_ANSI_W, kCommand | kShift, "⇧⌘W", true, false, 0x300, "w"},
      {kVK_ANSI_KeypadMinus, kCommand, "⌘–", true, false, 0x100, "–"},
      {kVK_ANSI_Keypad0, kCommand, "⌘0", true, false, 0x100, "0"},
      {kVK_ANSI_Keypad7, kCommand, "⌘7", true, false, 0x100, "7"},
      {kVK_ANSI_Keypad9, kCommand, "⌘9", true, false, 0x100, "9"},
      {kVK_ANSI_KeypadClear, kCommand, "⌘⌧", true, false, 0x100, "⌧"},
      {kVK_ANSI_KeypadEnter, kCommand, "⌘⌅", true, false, 0x100, "⌅"},
      {kVK_Return, kCommand, "⌘↩", true, false, 0x100, "↩"},
      {kVK_Tab, kControl, "⌃⇥", true, false, 0x1000, "⇥"},
      {kVK_Delete, kCommand, "⌘⌫", true, false, 0x100, "⌫"},
      {kVK_ForwardDelete, kCommand, "⌘⌦", true, false, 0x100, "⌦"},
      {kVK_Help, kCommand, "⌘?", true, false, 0x100, "?"},
      {kVK_Home, kCommand, "⌘↖", true, false, 0x100, "↖"},
      {kVK_End, kCommand, "⌘↘", true, false, 0x100, "↘"},
      {kVK_PageUp, kCommand, "⌘⇞", true, false, 0x100, "⇞"},
      {kVK_PageDown, kCommand, "⌘⇟", true, false, 0x100, "⇟"},
      {kVK_LeftArrow, kCommand, "⌘←", true, false, 0x100, "←"},
      {kVK_RightArrow, kCommand, "⌘→", true, false, 0x100, "→"},
      {kVK_DownArrow, kCommand, "⌘↓", true, false, 0x100, "↓"},
      {kVK_UpArrow, kCommand, "⌘↑", true, false, 0x100, "↑"},
      {kVK_ANSI_Comma, kCommand, "⌘,", true, false, 0x100, ","},
      // Beyond the keyboard: no name.
      {200, kCommand, "⌘", true, false, 0x100, ""},
      {Kestrune::NSNotFound, kCommand, "⌘", true, false, 0x100, ""},
  };
  for (const Case& c : cases) {
    const Kestrune s = Kestrune::shortcutWithKeyCode(c.keyCode, c.flags);
    SCOPED_TRACE(c.description);
    EXPECT_EQ(s.modifierFlags(), c.flags & 0x1E0000);
    EXPECT_EQ(s.description(), c.description);
    EXPECT_EQ(s.isValid(), c.valid);
    EXPECT_EQ(s.shouldBypass(), c.bypass);
    EXPECT_EQ(s.carbonFlags(), c.carbonFlags);
    EXPECT_EQ(s.keyCodeStringForKeyEquivalent(), c.keyEquivalent);
  }
  EXPECT_EQ(Kestrune().carbonKeyCode(), 0u);
  EXPECT_EQ(Kestrune(kVK_ANSI_K, 0).carbonKeyCode(), 40u);

  // Option with any key only when the class allows it.
  Kestrune::setAllowsAnyHotkeyWithOptionModifier(true);
  EXPECT_TRUE(Kestrune(kVK_ANSI_A, kOption).isValid());
  EXPECT_FALSE(Kestrune(kVK_ANSI_A, kShift).isValid());

  // Every way of setting the flags masks them.
  Kestrune s(kVK_ANSI_A, 0);
  s.setModifierFlags(kCommand | 0x10000 | 0x800000 | 0x200000 | 0xFF);
  EXPECT_EQ(s.modifierFlags(), kCommand);
  Event event;
  event.keyCode = kVK_ANSI_K;
  event.flags = kControl | 0x10000;
  EXPECT_EQ(Kestrune::shortcutWithEvent(event), Kestrune(kVK_ANSI_K, kControl));
}

TEST_F(KestruneTest, KeysOutsideTheTableAreNamedByTheLayout) {
  EXPECT_EQ(Kestrune(kVK_ANSI_Slash, kCommand).keyCodeString(), "/");
  EXPECT_EQ(Kestrune(kVK_ANSI_Grave, kCommand).keyCodeString(), "`");
  EXPECT_EQ(Kestrune(kVK_Command, kCommand).keyCodeString(), "");  // types nothing
  sim::SimEventPipeline::shared().setKeyboardLayout(sim::SimEventPipeline::KeyboardLayout::None);
  EXPECT_EQ(Kestrune(kVK_ANSI_K, kCommand).description(), "⌘");
  EXPECT_EQ(Kestrune(kVK_F3, kCommand).description(), "⌘F3");
  EXPECT_TRUE(Kestrune(kVK_ANSI_K, kCommand).isValid());
}

TEST_F(KestruneTest, ArchivesRoundTripAndDamagedOnesAreNoShortcut) {
  for (const Kestrune& s :
       {Kestrune(kVK_ANSI_K, kControl | kOption), Kestrune(kVK_F5, 0), Kestrune()}) {
    PlistData data = s.data();
    EXPECT_EQ(Kestrune::shortcutWithData(&data), s) << s.description();
  }
  auto archive = [](PlistDictionary fields, const std::string& className = "Kestrune") {
    fields["$class"] = PlistValue(className);
    return *archivedDataWithRootObject(PlistValue(std::move(fields)));
  };
  // No key is archived as -1; any negative number reads as no key.
  auto noKey =
      unarchiveObjectWithData(Kestrune().data().data(), Kestrune().data().size(), {"Kestrune"});
  ASSERT_TRUE(noKey);
  EXPECT_EQ(*find(*noKey->dictionary(), "KeyCode"), PlistValue(-1));
  for (long long code : {-1LL, -5LL, std::numeric_limits<long long>::min()}) {
    PlistData data = archive({{"KeyCode", PlistValue(code)}, {"ModifierFlags", PlistValue(0)}});
    auto read = Kestrune::shortcutWithData(&data);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->keyCode(), Kestrune::NSNotFound);
    EXPECT_EQ(read->keyCodeString(), "");
    EXPECT_EQ(read->carbonKeyCode(), 0u);
  }
  PlistData extraFlags =
      archive({{"KeyCode", PlistValue(3)}, {"ModifierFlags", PlistValue(0x1C0000 | 0x810000)}});
  EXPECT_EQ(Kestrune::shortcutWithData(&extraFlags)->modifierFlags(), 0x1C0000u);

  EXPECT_FALSE(Kestrune::shortcutWithData(nullptr));
  const std::string text = "not an archive";
  std::vector<PlistData> damaged = {
      PlistData(),
      PlistData(text.begin(), text.end()),
      archive({{"KeyCode", PlistValue(3)}}, "NSColor"),
      archive({{"KeyCode", PlistValue("three")}}),
      *archivedDataWithRootObject(PlistValue("Kestrune")),
      *plistToBinary(PlistValue(PlistDictionary{{"KeyCode", PlistValue(3)}})),
  };
  for (const PlistData& data : damaged) EXPECT_FALSE(Kestrune::shortcutWithData(&data));
}

TEST_F(KestruneTest, TheSystemsShortcutsTakeACombinationEvenSwitchedOff) {
  sim::SimEventPipeline::shared().setSymbolicHotKeys(
      {{kVK_F5, cmdKey, true}, {kVK_F3, controlKey, false}});
  std::optional<Error> error;
  EXPECT_TRUE(Kestrune(kVK_F3, kControl).isTakenError(&error));
  ASSERT_TRUE(error);
  EXPECT_EQ(error->domain, kCocoaErrorDomain);
  EXPECT_EQ(error->code, 0);
  EXPECT_EQ(error->description,
            "This combination cannot be used because it is already used by a system-wide "
            "keyboard shortcut.\nIf you really want to use this key combination, most shortcuts "
            "can be changed in the Keyboard & Mouse panel in System Preferences.");
  EXPECT_TRUE(Kestrune(kVK_F5, kCommand).isTakenError(nullptr));
  std::optional<Error> none;
  EXPECT_FALSE(Kestrune(kVK_F3, kControl | kShift).isTakenError(&none));
  EXPECT_FALSE(Kestrune(kVK_F4, kControl).isTakenError(&none));
  EXPECT_FALSE(none);
}

TEST_F(KestruneTest, AMenusKeyEquivalentsTakeTheirCombinationsSubmenusFirst) {
  auto menu = Menu::make("Main");
  menu->addItem(MenuItem::make("Close", nullptr, "x"));
  auto file = Menu::make("File");
  file->addItem(MenuItem::make("Save As", nullptr, "S"));  // upper case: Shift implied
  file->addItem(MenuItem::make("Cut", nullptr, "x"));
  auto fileItem = MenuItem::make("File");
  fileItem->setSubmenu(file);
  menu->insertItem(fileItem, 0);

  std::optional<Error> error;
  const std::string s = Kestrune(kVK_ANSI_S, kCommand | kShift).keyCodeStringForKeyEquivalent();
  EXPECT_TRUE(Kestrune::isKeyEquivalent(s, kCommand | kShift, menu, &error));
  ASSERT_TRUE(error);
  EXPECT_EQ(error->description,
            "This shortcut cannot be used because it is already used by the menu item ‘Save "
            "As’.");
  EXPECT_FALSE(Kestrune::isKeyEquivalent("s", kCommand, menu, nullptr));
  // The submenu is looked at before the entries after it.
  EXPECT_TRUE(Kestrune::isKeyEquivalent("x", kCommand, menu, &error));
  EXPECT_NE(error->description.find("‘Cut’"), std::string::npos);
  EXPECT_FALSE(Kestrune::isKeyEquivalent("x", kCommand | kOption, menu, nullptr));
  // No main menu here: only the system's shortcuts count.
  EXPECT_FALSE(Kestrune(kVK_ANSI_S, kCommand | kShift).isTakenError(nullptr));
}

// ------------------------------------------------------ global hot keys

TEST_F(KestruneTest, InstallationsAreNumberedFromOneAndARefusalUsesANumber) {
  sim::SimEventPipeline::shared().setHotKeyHeldElsewhere(kVK_ANSI_K, cmdKey, true);
  EXPECT_FALSE(Kestrune::addGlobalHotkeyMonitorWithShortcut(Kestrune(kVK_ANSI_K, kCommand), "a",
                                                            recordPress()));
  auto monitor = Kestrune::addGlobalHotkeyMonitorWithShortcut(
      Kestrune(kVK_ANSI_K, kCommand | kOption), "b", recordPress());
  ASSERT_EQ(monitor, "⌥⌘K");
  auto hotKey = KesRegisteredHotKey(*monitor);
  ASSERT_TRUE(hotKey);
  EXPECT_EQ(hotKey->carbonHotKeyID(), 2u);
  EXPECT_EQ(hotKey->carbonHotKey()->hotKeyID(), (EventHotKeyID{fourCharCode("KesS"), 2}));
  EXPECT_EQ(hotKey->carbonHotKey()->keyCode(), kVK_ANSI_K);
  EXPECT_EQ(hotKey->carbonHotKey()->modifiers(), cmdKey | optionKey);

  // Key codes beyond the keyboard are never registered (nor cut down to A's).
  EXPECT_FALSE(Kestrune::addGlobalHotkeyMonitorWithShortcut(
      Kestrune((1ull << 32) | kVK_ANSI_A, kCommand), "c", recordPress()));
  EXPECT_FALSE(Kestrune::addGlobalHotkeyMonitorWithShortcut(
      Kestrune(Kestrune::NSNotFound, kCommand), "d", recordPress()));
  auto next = Kestrune::addGlobalHotkeyMonitorWithShortcut(Kestrune(kVK_ANSI_A, kCommand), "e",
                                                           recordPress());
  ASSERT_TRUE(next);
  EXPECT_EQ(KesRegisteredHotKey(*next)->carbonHotKeyID(), 5u);

  Kestrune::removeGlobalHotkeyMonitor(std::nullopt);
  EXPECT_EQ(KesRegisteredHotKeyCount(), 2u);
  std::weak_ptr<KestruneHotKey> removed = hotKey;
  hotKey.reset();
  Kestrune::removeGlobalHotkeyMonitor(monitor);
  EXPECT_EQ(KesRegisteredHotKeyCount(), 1u);
  EXPECT_TRUE(removed.expired());
  EXPECT_TRUE(registerEventHotKey(kVK_ANSI_K, cmdKey | optionKey, {fourCharCode("TEST"), 1}));
}

TEST_F(KestruneTest, ASecondInstallOfACombinationKeepsTheFirst) {
  installApplicationHandler();
  const Kestrune shortcut(kVK_ANSI_F, kControl | kOption);
  EXPECT_TRUE(Kestrune::addGlobalHotkeyMonitorWithShortcut(shortcut, "first", recordPress()));
  bool secondRan = false;
  EXPECT_FALSE(Kestrune::addGlobalHotkeyMonitorWithShortcut(
      shortcut, "second", [&](const std::string&) { secondRan = true; }));
  chord({kVK_Control, kVK_Option}, kVK_ANSI_F);
  EXPECT_EQ(pressed, std::vector<std::string>{"first"});
  EXPECT_FALSE(secondRan);
}

TEST_F(KestruneTest, DisabledAPressBeepsOnceAndTellsTheUserInsteadOfRunning) {
  installApplicationHandler();
  int begun = 0, ended = 0;
  SetKestruneUserInteractionHandlers([&] { ++begun; }, [&] { ++ended; });
  ASSERT_TRUE(
      Kestrune::addGlobalHotkeyMonitorWithShortcut(Kestrune(kVK_F6, 0), "item", recordPress()));
  DisableKestruneHotKeys();
  bool alertOpenInsideInteraction = false;
  play({[&] {
    auto running = sim::SimAlerts::shared().runningAlerts();
    alertOpenInsideInteraction = running.size() == 1 && begun == 1 && ended == 0;
    if (!running.empty()) {
      EXPECT_EQ(running[0]->informativeText(), "That Hot Key is already in use.");
      EXPECT_EQ(running[0]->buttonTitles(), std::vector<std::string>{"OK"});
    }
    sim::SimInput::shared().queueAnswer("OK");
  }});
  key(kVK_F6);
  EXPECT_TRUE(alertOpenInsideInteraction);
  EXPECT_EQ(ended, 1);
  EXPECT_TRUE(pressed.empty());
  EXPECT_EQ(sim::SimEvents::shared().ofKind("beep").size(), 1u);
  EXPECT_EQ(sim::SimEvents::shared().textsOfKind("alert"),
            std::vector<std::string>{"Hot Key Taken"});

  EnableKestruneHotKeys();
  key(kVK_F6);
  EXPECT_EQ(pressed, std::vector<std::string>{"item"});
  EXPECT_EQ(sim::SimEvents::shared().ofKind("beep").size(), 1u);
}

TEST_F(KestruneTest, OnlyThePackagesOwnSignatureIsDispatched) {
  auto monitor =
      Kestrune::addGlobalHotkeyMonitorWithShortcut(Kestrune(kVK_F7, 0), "item", recordPress());
  ASSERT_TRUE(monitor);
  const std::uint32_t id = KesRegisteredHotKey(*monitor)->carbonHotKeyID();
  EXPECT_EQ(
      KestruneHotKeyHandler({kEventClassKeyboard, kEventHotKeyPressed, {fourCharCode("QV11"), id}}),
      noErr);
  EXPECT_EQ(KestruneHotKeyHandler(
                {fourCharCode("mous"), kEventHotKeyPressed, {kKestruneHotKeySignature, id}}),
            noErr);
  EXPECT_TRUE(pressed.empty());
  EXPECT_EQ(KestruneHotKeyHandler(
                {kEventClassKeyboard, kEventHotKeyPressed, {kKestruneHotKeySignature, id}}),
            noErr);
  EXPECT_EQ(pressed, std::vector<std::string>{"item"});
}

TEST_F(KestruneTest, AHandlerMayRebuildEveryBindingWhileItRuns) {
  installApplicationHandler();
  Kestrune::setGlobalShortcut(Kestrune(kVK_F8, 0), "one");
  Kestrune::setGlobalShortcut(Kestrune(kVK_F9, 0), "two");
  std::function<void()> rebuild;
  Kestrune::Handler handler = [&](const std::string& identifier) {
    pressed.push_back(identifier);
    rebuild();
  };
  rebuild = [&] {
    Kestrune::unregisterAllGlobalShortcuts();
    for (const auto& identifier : KestruneStorage::sharedStorage().allKeys())
      Kestrune::registerGlobalShortcutWithUserDefaultsKey(identifier, handler);
  };
  rebuild();
  key(kVK_F8);
  key(kVK_F9);
  EXPECT_EQ(pressed, (std::vector<std::string>{"one", "two"}));
  EXPECT_EQ(KesRegisteredHotKeyCount(), 2u);
}

// ---------------------------------------------------- storage and bindings

TEST_F(KestruneTest, WithoutAFileNothingIsStoredAndARemovalWritesAnEmptyOne) {
  auto& storage = KestruneStorage::sharedStorage();
  EXPECT_EQ(storagePath(), homeDirectory() + "/Library/Preferences/com.velmora.quorvant.hotkeys");
  EXPECT_TRUE(storage.allKeys().empty());
  EXPECT_FALSE(Kestrune::shortCutExistsForAssociatedUserDefaultsKey("/Applications/Mail.app"));
  storage.removeObjectForKey("/Applications/Mail.app");
  EXPECT_EQ(fileContents(), PlistDictionary{});
}

TEST_F(KestruneTest, TheFileIsAnXMLDictionaryOfArchivesReadAnewEachTime) {
  const Kestrune shortcut(kVK_ANSI_F, kControl | kOption);
  Kestrune::setGlobalShortcut(shortcut, "/Applications/Safari.app");
  auto text = readFileContents(storagePath());
  ASSERT_TRUE(text);
  EXPECT_EQ(text->rfind("<?xml", 0), 0u);
  auto contents = fileContents();
  ASSERT_TRUE(contents);
  ASSERT_EQ(contents->size(), 1u);
  const PlistValue& value = contents->at("/Applications/Safari.app");
  ASSERT_TRUE(value.data());
  EXPECT_EQ(Kestrune::shortcutWithData(value.data()), shortcut);
  EXPECT_TRUE(Kestrune::shortCutExistsForAssociatedUserDefaultsKey("/Applications/Safari.app"));

  // Another writer's change is seen by the next access.
  PlistDictionary changed{{"id.with/slash.and.dots", PlistValue(Kestrune(kVK_F2, 0).data())}};
  ASSERT_TRUE(writePlistFile(storagePath(), PlistValue(changed)));
  EXPECT_EQ(KestruneStorage::sharedStorage().allKeys(),
            std::vector<std::string>{"id.with/slash.and.dots"});
  Kestrune::setGlobalShortcut(std::nullopt, "id.with/slash.and.dots");
  EXPECT_EQ(fileContents(), PlistDictionary{});

  // Also a change written in place, of the same size.
  for (const char* identifier : {"a", "b"}) {
    auto xml = plistToXML(PlistValue(PlistDictionary{{identifier, PlistValue(PlistData{1})}}));
    ASSERT_TRUE(xml);
    std::ofstream(storagePath(), std::ios::trunc) << *xml;
    EXPECT_EQ(KestruneStorage::sharedStorage().allKeys(), std::vector<std::string>{identifier});
  }
}

TEST_F(KestruneTest, BindingsInstallWhatIsStoredWithoutJudgingIt) {
  installApplicationHandler();
  // Shift-A is never recorded, but a file may hold it.
  Kestrune::setGlobalShortcut(Kestrune(kVK_ANSI_A, kShift), "odd");
  KestruneStorage::sharedStorage().setObject(PlistValue("not data"), "text");
  KestruneStorage::sharedStorage().setObject(PlistValue(Kestrune(200, kCommand).data()), "far");
  Kestrune::registerGlobalShortcutWithUserDefaultsKey("odd", recordPress());
  Kestrune::registerGlobalShortcutWithUserDefaultsKey("odd", recordPress());
  Kestrune::registerGlobalShortcutWithUserDefaultsKey("text", recordPress());
  Kestrune::registerGlobalShortcutWithUserDefaultsKey("far", recordPress());
  EXPECT_TRUE(Kestrune::isGlobalShortcutRegisteredWithDefaultsKey("odd"));
  EXPECT_TRUE(Kestrune::isGlobalShortcutRegisteredWithDefaultsKey("text"));
  EXPECT_EQ(KesRegisteredHotKeyCount(), 1u);
  EXPECT_FALSE(Kestrune::shortCutExistsForAssociatedUserDefaultsKey("odd"));
  EXPECT_FALSE(Kestrune::shortCutExistsForAssociatedUserDefaultsKey("text"));
  chord({kVK_Shift}, kVK_ANSI_A);
  EXPECT_EQ(pressed, std::vector<std::string>{"odd"});

  Kestrune::removeShortCutForAssociatedUserDefaultsKey("odd");
  EXPECT_FALSE(Kestrune::isGlobalShortcutRegisteredWithDefaultsKey("odd"));
  EXPECT_EQ(KesRegisteredHotKeyCount(), 0u);
  EXPECT_EQ(fileContents()->count("odd"), 0u);
  Kestrune::unregisterGlobalShortcutWithUserDefaultsKey("text");
  EXPECT_FALSE(Kestrune::isGlobalShortcutRegisteredWithDefaultsKey("text"));
  EXPECT_EQ(fileContents()->count("text"), 1u);
}

TEST_F(KestruneTest, TwoIdentifiersWithOneCombinationFireTheFirstInstalled) {
  installApplicationHandler();
  Kestrune::setGlobalShortcut(Kestrune(kVK_F10, 0), "b");
  Kestrune::setGlobalShortcut(Kestrune(kVK_F10, 0), "a");
  Kestrune::registerGlobalShortcutWithUserDefaultsKey("b", recordPress());
  Kestrune::registerGlobalShortcutWithUserDefaultsKey("a", recordPress());
  key(kVK_F10);
  EXPECT_EQ(pressed, std::vector<std::string>{"b"});
  // Letting go of the binding without a hot key leaves the other's alone.
  Kestrune::unregisterGlobalShortcutWithUserDefaultsKey("a");
  key(kVK_F10);
  EXPECT_EQ(pressed, (std::vector<std::string>{"b", "b"}));
}

std::optional<Kestrune> storedShortcut(const std::string& identifier) {
  auto data = KestruneStorage::sharedStorage().dataForKey(identifier);
  return data ? Kestrune::shortcutWithData(&*data) : std::nullopt;
}

class FakeRecorder : public KestruneShortcutValueHolder {
 public:
  std::optional<Kestrune> shortcutValue() const override { return value; }
  void setShortcutValue(const std::optional<Kestrune>& v) override {
    value = v;
    if (observer) observer->shortcutValueDidChange(v);
  }
  void bind(const std::shared_ptr<FakeRecorder>& self, const std::string& key) {
    observer.reset();
    if (!key.empty()) observer = std::make_unique<KestruneDefaultsObserver>(self, key);
  }
  std::optional<Kestrune> value;
  std::unique_ptr<KestruneDefaultsObserver> observer;
};

TEST_F(KestruneTest, ABoundRecorderShowsAndStoresButNeverClears) {
  const Kestrune commandK(kVK_ANSI_K, kCommand), stored(kVK_F1, kControl | kOption);
  Kestrune::setGlobalShortcut(stored, "item");
  auto recorder = std::make_shared<FakeRecorder>();
  recorder->value = commandK;
  recorder->bind(recorder, "item");
  EXPECT_EQ(recorder->value, stored);
  EXPECT_EQ(recorder->value->description(), "⌃⌥F1");
  EXPECT_EQ(recorder->observer->originalShortcut(), commandK);

  const Kestrune recorded(kVK_ANSI_F, kControl | kOption);
  recorder->setShortcutValue(recorded);
  EXPECT_EQ(storedShortcut("item"), recorded);
  recorder->setShortcutValue(std::nullopt);
  EXPECT_EQ(storedShortcut("item"), recorded);

  recorder->bind(recorder, "");
  EXPECT_EQ(recorder->value, commandK);
  EXPECT_EQ(storedShortcut("item"), recorded);

  // Bound to an identifier without an entry: shows nothing, writes nothing.
  recorder->bind(recorder, "new");
  EXPECT_FALSE(recorder->value);
  recorder->bind(recorder, "");
  EXPECT_EQ(recorder->value, commandK);
  EXPECT_EQ(fileContents()->count("new"), 0u);
}

// ------------------------------------------------------------ damaged files

TEST_F(KestruneTest, AFileThatDoesNotParseIsKeptAsideBeforeTheFirstWrite) {
  ASSERT_TRUE(ensureDirectory(homeDirectory() + "/Library/Preferences"));
  const std::string garbage = "<?xml version=\"1.0\"?><plist><dict><key>a</key>";
  for (const std::string& aside : {".damaged", ".damaged-2"}) {
    ASSERT_TRUE(writeFileAtomically(storagePath(), garbage.data(), garbage.size()));
    EXPECT_TRUE(KestruneStorage::sharedStorage().allKeys().empty());
    Kestrune::setGlobalShortcut(Kestrune(kVK_F3, 0), "item");
    EXPECT_EQ(readFileContents(storagePath() + aside).valueOr(""), garbage) << aside;
    EXPECT_EQ(fileContents()->size(), 1u);
  }
  // A top level that is no dictionary reads as empty and goes aside too.
  ASSERT_TRUE(writePlistFile(storagePath(), PlistValue(PlistArray{PlistValue(1)})));
  EXPECT_TRUE(KestruneStorage::sharedStorage().allKeys().empty());
  Kestrune::setGlobalShortcut(Kestrune(kVK_F3, 0), "item");
  EXPECT_TRUE(std::filesystem::exists(storagePath() + ".damaged-3"));
}

TEST_F(KestruneTest, SomethingThatIsNoRegularFileIsKeptAsideNotReadOrWrittenThrough) {
  ASSERT_TRUE(ensureDirectory(homeDirectory() + "/Library/Preferences"));
  // Not a regular file: reading it would block, and it is no place for a write.
  ASSERT_EQ(mkfifo(storagePath().c_str(), 0600), 0);
  EXPECT_TRUE(KestruneStorage::sharedStorage().allKeys().empty());
  Kestrune::setGlobalShortcut(Kestrune(kVK_F3, 0), "item");
  KestruneStorage::sharedStorage().removeObjectForKey("item");
  EXPECT_TRUE(std::filesystem::is_fifo(storagePath() + ".damaged"));
  EXPECT_TRUE(std::filesystem::is_regular_file(storagePath()));
}

TEST_F(KestruneTest, AFileThatCannotBeReadIsNeverWrittenOver) {
  // Permissions do not stop root.
  if (geteuid() == 0) GTEST_SKIP();
  ASSERT_TRUE(ensureDirectory(homeDirectory() + "/Library/Preferences"));
  ASSERT_TRUE(writePlistFile(storagePath(), PlistValue(PlistDictionary{})));
  std::filesystem::permissions(storagePath(), std::filesystem::perms::none);
  EXPECT_TRUE(KestruneStorage::sharedStorage().allKeys().empty());
  Kestrune::setGlobalShortcut(Kestrune(kVK_F3, 0), "item");
  std::filesystem::permissions(storagePath(), std::filesystem::perms::owner_all);
  EXPECT_EQ(fileContents()->size(), 0u);
  EXPECT_FALSE(std::filesystem::exists(storagePath() + ".damaged"));
}

}  // namespace

}  // namespace kestrune_tests
