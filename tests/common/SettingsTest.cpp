/*
 * Exercises Settings, which loads and saves a property list of settings under the current home's
 * Preferences folder. The fixture plants files in valid, binary, malformed or odd forms, calls
 * load() and checks the getters, or calls save() and reads the file back. Loading always reads the
 * first block of activation flags, and reads each later group only when that group's saved gate
 * flag is true. Save writes all 59 keys with every gate set. Setters clamp values, rebuild derived
 * colours and the corner flag, then notify a delegate that Settings does not keep alive; load and
 * save never notify.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <fstream>
#include <mutex>
#include <optional>
#include <set>

#include "common/Settings.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/PropertyList.h"
#include "support/TestEnvironment.h"

namespace settings_test {

namespace {

using platform::PlistDictionary;
using platform::PlistValue;

// The 59 keys of the file, spelled as stored.
const std::set<std::string> kAllKeys = {"ActivatesOnCommandKeyDoubleTap",
                                        "ActivatesOnCommandTab",
                                        "ActivatesOnOptionTab",
                                        "ActivatesViaTopLeftCorner",
                                        "ActivatesViaTopRightCorner",
                                        "ActivatesViaBottomLeftCorner",
                                        "ActivatesViaBottomRightCorner",
                                        "ActivatesViaLeftEdge",
                                        "ActivatesViaBottomEdge",
                                        "ActivatesViaRightEdge",
                                        "HasPerformedOneTimeStartUp",
                                        "OnePointOneSettingsHaveBeenSaved",
                                        "KeepQuorvantActiveWhenMouseMovedWithCommandTabActivation",
                                        "KeepQuorvantActiveWhenMouseMovedWithOptionTabActivation",
                                        "KeepQuorvantActiveUponCommandTabActivation",
                                        "KeepQuorvantActiveUponOptionTabActivation",
                                        "TabRowColorRed",
                                        "TabRowColorGreen",
                                        "TabRowColorBlue",
                                        "TabRowColorAlpha",
                                        "LowerTabRowItemHaloHeight",
                                        "UpperTabRowItemHaloHeight",
                                        "TwoPointOhSettingsHaveBeenSaved",
                                        "ClipboardManagerHistoryCaptureMode",
                                        "ActiveApplicationsProviderHidesAllBackgroundApplications",
                                        "NotifyUserOfApplicationLaunch",
                                        "MaxHostViewWidthPercent",
                                        "BackdropColorRed",
                                        "BackdropColorGreen",
                                        "BackdropColorBlue",
                                        "BackdropColorAlpha",
                                        "BackropBlurPercent",
                                        "TwoPointOneSettingsHaveBeenSaved",
                                        "IncludeDropBoxConfigureMenuOptions",
                                        "IncludeDockConfigureMenuOptions",
                                        "TwoPointTwoSettingsHaveBeenSaved",
                                        "PlayVoiceControlSounds",
                                        "VoiceControlActivatesViaTopLeftCorner",
                                        "VoiceControlActivatesViaTopRightCorner",
                                        "VoiceControlActivatesViaBottomLeftCorner",
                                        "VoiceControlActivatesViaBottomRightCorner",
                                        "VoiceControlActivatesViaControlOptionCommand",
                                        "VoiceControlActivatesViaShiftControlOption",
                                        "VoiceControlActivatesViaCapslock ",
                                        "TwoPointThreeSettingsHaveBeenSaved",
                                        "PlayAudioForVideoPreviews",
                                        "ThreePointOhSettingsHaveBeenSaved",
                                        "MouseActivationMode",
                                        "KeyboardActivationScreen",
                                        "Overlay File Names",
                                        "Overlay Folder Names",
                                        "Overlay MetaFolder Names",
                                        "Overlay WebSite Names",
                                        "Overlay Saved Search Names",
                                        "Overlay AutoType Names",
                                        "Overlay ScreenShot Names",
                                        "Overlay Clipboard Names",
                                        "Overlay Window Names",
                                        "Overlay Display Configuration Names"};

// The six gate flags. After save() each must be a true boolean in the file, and during load each
// one, when true, lets its own group of keys be read.
const std::vector<std::string> kGates = {
    "OnePointOneSettingsHaveBeenSaved",   "TwoPointOhSettingsHaveBeenSaved",
    "TwoPointOneSettingsHaveBeenSaved",   "TwoPointTwoSettingsHaveBeenSaved",
    "TwoPointThreeSettingsHaveBeenSaved", "ThreePointOhSettingsHaveBeenSaved"};

// The 0.7 default alpha as it comes back after a save and a load. It is written as a 32-bit real,
// so the float nearest 0.7, just under it, widens to a double that EXPECT_EQ against 0.7 would
// reject.
const double kSevenTenthsAsFloat = static_cast<double>(0.7f);

// Fixture on QuorvantTest, whose home member is the directory every path here is built from.
class SettingsTest : public QuorvantTest {
 protected:
  // Must agree with Settings::pathToSettingsFile(), as the first test checks.
  std::string settingsPath() const {
    return home + "/Library/Preferences/com.velmora.quorvant.settings";
  }
  // Writes dict through the platform writer after creating Preferences. An ASSERT in a helper only
  // returns from the helper: the failure is recorded but the calling test goes on.
  void writeFile(const PlistDictionary& dict) {
    std::filesystem::create_directories(home + "/Library/Preferences");
    ASSERT_TRUE(platform::writePlistFile(settingsPath(), PlistValue(dict)).ok());
  }
  // Writes the bytes verbatim with no check, so tests can plant content the writer never produces:
  // binary lists, truncated or non-list text, oversized files.
  void writeRaw(const std::string& bytes) {
    std::filesystem::create_directories(home + "/Library/Preferences");
    std::ofstream(settingsPath(), std::ios::binary) << bytes;
  }
  // On a failed read this records a non-fatal failure and returns an empty dictionary, so a
  // following size check fails as 0 instead of crashing.
  PlistDictionary readFile() {
    auto read = platform::readPlistDictionaryFile(settingsPath());
    EXPECT_TRUE(read.ok());
    return read.ok() ? read.value() : PlistDictionary{};
  }
  // The getters of a Settings that has read nothing, which a failed or skipped load must leave
  // intact. Both checked gates read false, and the halo heights 50 and 85 lie inside the 30 to 200
  // range the clamps use.
  static void expectDefaults(const Settings& s) {
    EXPECT_FALSE(s.applicationActivatesOnCommandKeyDoubleTap());
    EXPECT_TRUE(s.applicationActivatesOnCommandTab());
    EXPECT_TRUE(s.applicationActivatesOnOptionTab());
    EXPECT_FALSE(s.applicationActivationViaCornerIsInPlay());
    EXPECT_TRUE(s.keepQuorvantActiveWhenMouseMovedWithCommandTabActivation());
    EXPECT_TRUE(s.keepQuorvantActiveWhenMouseMovedWithOptionTabActivation());
    EXPECT_EQ(s.tabRowColor(), platform::Color::withCalibratedRGBA(0, 0, 0, 0.7));
    EXPECT_EQ(s.lowerTabRowItemHaloHeight(), 50);
    EXPECT_EQ(s.upperTabRowItemHaloHeight(), 85);
    EXPECT_EQ(s.maxHostViewWidthPercent(), 66);
    EXPECT_EQ(s.backdropBlurPercent(), 12);
    EXPECT_EQ(s.backdropColor(), platform::Color::withCalibratedRGBA(0, 0, 0, 0));
    EXPECT_EQ(s.clipboardManagerHistoryCaptureMode(), 1);
    EXPECT_TRUE(s.notifyUserOfApplicationLaunch());
    EXPECT_TRUE(s.playVoiceControlSounds());
    EXPECT_TRUE(s.playAudioForVideoPreviews());
    EXPECT_TRUE(s.overlayFileNames());
    EXPECT_TRUE(s.overlayFolderNames());
    EXPECT_TRUE(s.overlayMetaFolderNames());
    EXPECT_TRUE(s.overlayWebSiteNames());
    EXPECT_TRUE(s.overlayWindowNames());
    EXPECT_FALSE(s.overlaySavedSearchNames());
    EXPECT_FALSE(s.overlayAutoTypeNames());
    EXPECT_FALSE(s.overlayScreenShotNames());
    EXPECT_FALSE(s.overlayClipboardNames());
    EXPECT_FALSE(s.overlayDisplayConfigurationNames());
    EXPECT_FALSE(s.onePointOneSettingsHaveBeenSaved());
    EXPECT_FALSE(s.threePointOhSettingsHaveBeenSaved());
  }
};

// The path is derived from HOME on each call, not fixed when the object is built: the same object
// gives the new path after HOME changes.
TEST_F(SettingsTest, TheFileLivesInPreferencesUnderTheCurrentHome) {
  Settings settings;
  EXPECT_EQ(settings.pathToSettingsFile(), settingsPath());
  std::string other = home + "/other";
  std::filesystem::create_directories(other);
  setenv("HOME", other.c_str(), 1);
  EXPECT_EQ(settings.pathToSettingsFile(),
            other + "/Library/Preferences/com.velmora.quorvant.settings");
  // HOME is put back so the rest of the run sees the fixture's home again.
  setenv("HOME", home.c_str(), 1);
}

TEST_F(SettingsTest, BadFilesLeaveTheObjectAsItWas) {
  // A valid XML file with CommandTab set to NO. Half of it gives a truncated case that begins as
  // well-formed XML.
  const std::string xml = [&] {
    PlistDictionary d;
    d[kActivatesOnCommandTab] = false;
    return platform::plistToXML(PlistValue(d)).value();
  }();
  struct Case {
    const char* what;
    std::optional<std::string> bytes;  // none: no file
  };
  // A missing file, an empty one, a truncated one, text that is no property list and a list whose
  // root is an array must each leave every getter at its default.
  const Case cases[] = {
      {"missing", std::nullopt},
      {"empty", ""},
      {"truncated", xml.substr(0, xml.size() / 2)},
      {"not a property list", "hello, world"},
      {"array root",
       platform::plistToXML(PlistValue(platform::PlistArray{PlistValue(true)})).value()},
  };
  // Each case starts with no file and a new object, so no case sees what an earlier one wrote or
  // read.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(settingsPath());
    if (c.bytes) writeRaw(*c.bytes);
    Settings settings;
    settings.load();
    expectDefaults(settings);
  }
}

// Binary property lists load as well as XML ones. Setting only the left edge makes
// applicationActivationViaCornerIsInPlay() true, so that flag covers the edges as well as the
// corners.
TEST_F(SettingsTest, BinaryFilesAreRead) {
  PlistDictionary d;
  d[kActivatesOnCommandTab] = false;
  d[kActivatesOnOptionTab] = true;
  d[kActivatesViaLeftEdge] = true;
  auto bytes = platform::plistToBinary(PlistValue(d));
  ASSERT_TRUE(bytes.ok());
  writeRaw(std::string(bytes->begin(), bytes->end()));
  Settings settings;
  settings.load();
  EXPECT_FALSE(settings.applicationActivatesOnCommandTab());
  EXPECT_TRUE(settings.applicationActivatesOnOptionTab());
  EXPECT_TRUE(settings.applicationActivationViaCornerIsInPlay());
}

// With no gate in the file, load reads only the first block of activation flags, and a missing key
// there becomes NO. OptionTab defaults to YES but reads NO here. The gated groups are not read and
// keep defaults such as alpha 0.7 and upper halo 85.
TEST_F(SettingsTest, TheFirstBlockReadsMissingKeysAsNoWhileUngatedGroupsKeepDefaults) {
  writeFile({{kActivatesOnCommandTab, false}});
  Settings settings;
  settings.load();
  EXPECT_FALSE(settings.applicationActivatesOnCommandTab());
  EXPECT_FALSE(settings.applicationActivatesOnOptionTab());  // missing: NO
  EXPECT_FALSE(settings.applicationActivatesOnCommandKeyDoubleTap());
  EXPECT_TRUE(settings.keepQuorvantActiveWhenMouseMovedWithCommandTabActivation());
  EXPECT_EQ(settings.tabRowColorAlpha(), 0.7);
  EXPECT_EQ(settings.upperTabRowItemHaloHeight(), 85);
  EXPECT_EQ(settings.clipboardManagerHistoryCaptureMode(), 1);
  EXPECT_TRUE(settings.playVoiceControlSounds());
  EXPECT_TRUE(settings.overlayFileNames());
}

// Opening the 1.1 gate reads its whole group, and keys absent from the file come in as 0 or NO.
// The clamps then lift alpha from 0 to 0.25 and both halo heights from 0 to 30. The 2.0 group
// stays closed, so the max width keeps its default of 66.
TEST_F(SettingsTest, AnOpenGateReadsMissingKeysAsZeroAndThenClamps) {
  writeFile({{kOnePointOneSettingsHaveBeenSaved, true}});
  Settings settings;
  settings.load();
  EXPECT_TRUE(settings.onePointOneSettingsHaveBeenSaved());
  EXPECT_FALSE(settings.keepQuorvantActiveWhenMouseMovedWithCommandTabActivation());
  EXPECT_FALSE(settings.keepQuorvantActiveWhenMouseMovedWithOptionTabActivation());
  EXPECT_FALSE(settings.keepQuorvantActiveUponCommandTabActivation());
  EXPECT_FALSE(settings.keepQuorvantActiveUponOptionTabActivation());
  EXPECT_EQ(settings.tabRowColor(), platform::Color::withCalibratedRGBA(0, 0, 0, 0.25));
  EXPECT_EQ(settings.lowerTabRowItemHaloHeight(), 30);
  EXPECT_EQ(settings.upperTabRowItemHaloHeight(), 30);
  // Other groups stay closed.
  EXPECT_EQ(settings.maxHostViewWidthPercent(), 66);
}

// Each group is probed by a value that differs from its default only if that group was read. Most
// probes are default-YES flags that read NO when missing. For 2.1 the probe is the gate itself,
// which reads true only when that group was read. With one gate written at a time, exactly that
// probe must fire.
TEST_F(SettingsTest, EveryGateOpensOnlyItsOwnGroup) {
  struct Case {
    std::string gate;
    std::function<bool(const Settings&)> groupWasRead;  // a default-YES flag read as missing
  };
  const Case cases[] = {
      {kOnePointOneSettingsHaveBeenSaved,
       [](const Settings& s) {
         return !s.keepQuorvantActiveWhenMouseMovedWithCommandTabActivation();
       }},
      {kTwoPointOhSettingsHaveBeenSaved,
       [](const Settings& s) { return !s.notifyUserOfApplicationLaunch(); }},
      {kTwoPointOneSettingsHaveBeenSaved,
       [](const Settings& s) { return s.twoPointOneSettingsHaveBeenSaved(); }},
      {kTwoPointTwoSettingsHaveBeenSaved,
       [](const Settings& s) { return !s.playVoiceControlSounds(); }},
      {kTwoPointThreeSettingsHaveBeenSaved,
       [](const Settings& s) { return !s.playAudioForVideoPreviews(); }},
      {kThreePointOhSettingsHaveBeenSaved, [](const Settings& s) { return !s.overlayFileNames(); }},
  };
  for (const Case& open : cases) {
    SCOPED_TRACE(open.gate);
    // The Dock option is written every time but must be taken only when the 2.1 gate is open,
    // which places it in that group.
    writeFile({{open.gate, true}, {kIncludeDockConfigureMenuOptions, true}});
    Settings settings;
    settings.load();
    // Compares every probe with whether its gate is the one opened; the streamed gate names the
    // probe in a failure.
    for (const Case& c : cases) EXPECT_EQ(c.groupWasRead(settings), c.gate == open.gate) << c.gate;
    EXPECT_EQ(settings.includeDockConfigureMenuOptions(),
              open.gate == kTwoPointOneSettingsHaveBeenSaved);
  }
}

// Tab-row alpha has a floor of 0.25 and the halo heights are held to 30 to 200, so 250 becomes 200
// and 5 becomes 30. Backdrop alpha, max width and blur have no bounds, so 0, 500 and -3 stay. The
// capture mode 2^32+3 = 4294967299 keeps only its low 32 bits, 3.
TEST_F(SettingsTest, LoadAppliesClampsAndKeepsUnboundedValues) {
  writeFile({{kOnePointOneSettingsHaveBeenSaved, true},
             {kTabRowColorAlpha, 0.1},
             {kLowerTabRowItemHaloHeight, 250},
             {kUpperTabRowItemHaloHeight, 5},
             {kTwoPointOhSettingsHaveBeenSaved, true},
             {kBackdropColorAlpha, 0.0},
             {kMaxHostViewWidthPercent, 500},
             {kBackropBlurPercent, -3},
             {kClipboardManagerHistoryCaptureMode, (1LL << 32) + 3},
             {kThreePointOhSettingsHaveBeenSaved, true},
             {kKeyboardActivationScreen, 2}});
  Settings settings;
  settings.load();
  EXPECT_EQ(settings.tabRowColorAlpha(), 0.25);
  EXPECT_EQ(settings.tabRowColor().alpha, 0.25);
  EXPECT_EQ(settings.lowerTabRowItemHaloHeight(), 200);  // no rule keeps lower <= upper
  EXPECT_EQ(settings.upperTabRowItemHaloHeight(), 30);
  EXPECT_EQ(settings.backdropColorAlpha(), 0);
  EXPECT_EQ(settings.maxHostViewWidthPercent(), 500);
  EXPECT_EQ(settings.backdropBlurPercent(), -3);
  EXPECT_EQ(settings.clipboardManagerHistoryCaptureMode(), 3);  // held in 32 bits
  EXPECT_EQ(settings.keyboardActivationScreen(), 2);
}

// A value of the wrong kind is treated as absent, and the missing-key rule then applies. The
// string "YES" for CommandTab reads NO, "0.5" for red reads 0, and an array for alpha reads 0,
// clamped to 0.25. A real under an integer key is truncated, so 120.9 becomes 120. A string gate
// counts as closed, so the max width stays 66.
TEST_F(SettingsTest, ValuesOfTheWrongKindReadAsMissing) {
  writeFile({{kActivatesOnCommandTab, "YES"},
             {kActivatesOnOptionTab, 1},
             {kOnePointOneSettingsHaveBeenSaved, true},
             {kTabRowColorRed, "0.5"},
             {kTabRowColorAlpha, PlistValue(platform::PlistArray{PlistValue(0.9)})},
             {kUpperTabRowItemHaloHeight, 120.9},
             {kTwoPointOhSettingsHaveBeenSaved, "YES"}});
  Settings settings;
  settings.load();
  EXPECT_FALSE(settings.applicationActivatesOnCommandTab());
  EXPECT_TRUE(settings.applicationActivatesOnOptionTab());  // an integer is a number
  EXPECT_EQ(settings.tabRowColorRed(), 0);
  EXPECT_EQ(settings.tabRowColorAlpha(), 0.25);
  EXPECT_EQ(settings.upperTabRowItemHaloHeight(), 120);
  EXPECT_FALSE(settings.twoPointOhSettingsHaveBeenSaved());
  EXPECT_EQ(settings.maxHostViewWidthPercent(), 66);
}

// nan and inf would pass the clamps, reach the colours and be saved again.
TEST_F(SettingsTest, NonFiniteRealsReadAsMissing) {
  // One real-valued key: the constant naming it, its getter as a pointer to member, and the
  // getter's value when the key is missing after clamping (0.25 for tab-row alpha, 0 for the
  // rest). The reference is to a namespace-scope constant, so it outlives the table.
  struct Key {
    const std::string& key;
    double (Settings::*get)() const;
    double missing;
  };
  const Key keys[] = {
      {kTabRowColorRed, &Settings::tabRowColorRed, 0},
      {kTabRowColorGreen, &Settings::tabRowColorGreen, 0},
      {kTabRowColorBlue, &Settings::tabRowColorBlue, 0},
      {kTabRowColorAlpha, &Settings::tabRowColorAlpha, 0.25},
      {kBackdropColorRed, &Settings::backdropColorRed, 0},
      {kBackdropColorGreen, &Settings::backdropColorGreen, 0},
      {kBackdropColorBlue, &Settings::backdropColorBlue, 0},
      {kBackdropColorAlpha, &Settings::backdropColorAlpha, 0},
  };
  const double bad[] = {std::nan(""), HUGE_VAL, -HUGE_VAL, 1e300 /* infinite as a float */};
  // Every key meets every bad value in both XML and binary files. The other seven reals are set to
  // 0.5 so that only the bad key should fall back. Both gates are opened so these reals are read,
  // and max width 80 shows the file was read rather than ignored.
  for (const Key& k : keys) {
    for (double value : bad) {
      for (bool binary : {false, true}) {
        SCOPED_TRACE(k.key + " = " + std::to_string(value) + (binary ? " (binary)" : " (XML)"));
        PlistDictionary d{{kOnePointOneSettingsHaveBeenSaved, true},
                          {kTwoPointOhSettingsHaveBeenSaved, true},
                          {kMaxHostViewWidthPercent, 80}};
        // Written before the bad value so that the line below overrides the key under test.
        for (const Key& other : keys) d[other.key] = 0.5;
        d[k.key] = value;
        if (binary) {
          auto bytes = platform::plistToBinary(PlistValue(d));
          ASSERT_TRUE(bytes.ok());
          writeRaw(std::string(bytes->begin(), bytes->end()));
        } else {
          writeFile(d);
        }
        Settings settings;
        settings.load();
        ASSERT_EQ(settings.maxHostViewWidthPercent(), 80);  // the file was read
        EXPECT_EQ((settings.*k.get)(), k.missing);
        for (const Key& other : keys) {
          // Skips the key under test by address, since each entry is a distinct element of keys.
          if (&other == &k) continue;
          EXPECT_EQ((settings.*other.get)(), 0.5) << other.key;
        }
        // The composed colours must also come out finite, not only the component getters.
        EXPECT_TRUE(std::isfinite(settings.tabRowColor().alpha));
        EXPECT_TRUE(std::isfinite(settings.backdropColor().red));
        // Saving must write the fallback, for example 0.25 for alpha, so the non-finite value is
        // not carried into the new file.
        settings.save();
        PlistDictionary saved = readFile();
        // ASSERT because the dereference below needs real() to be set; it also requires the key to
        // be written as a real.
        ASSERT_TRUE(saved[k.key].real());
        EXPECT_EQ(*saved[k.key].real(), k.missing);
      }
    }
  }
}

// A file that is there but cannot be read holds the user's values: it is
// never replaced by ours, and keeps its mode.
TEST_F(SettingsTest, WhatIsNoUsableFileIsKeptAsideAndOneWithoutPermissionNeverWrittenOver) {
  std::filesystem::create_directories(home + "/Library/Preferences");
  const std::string path = settingsPath();
  // Each case puts at the path something that is not a readable regular file: a directory, a FIFO
  // with no writer, a symlink to /dev/zero, which never ends, or a file one byte over
  // kMaximumSettingsFileSize. Load must return defaults for each of them without hanging. Save
  // must rename the entry aside and write a full file in its place.
  std::vector<std::pair<std::string, std::function<void()>>> cases{
      {"folder", [&] { std::filesystem::create_directory(path); }},
      {"fifo", [&] { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); }},
      {"device", [&] { std::filesystem::create_symlink("/dev/zero", path); }},
      {"too large", [&] { writeRaw(std::string(platform::kMaximumSettingsFileSize + 1, ' ')); }},
  };
  for (const auto& [name, make] : cases) {
    SCOPED_TRACE(name);
    make();
    // symlink_status rather than status, so the link itself is recorded and not /dev/zero. Equal
    // types before and after show that the entry was moved, not replaced by a copy of its target.
    auto before = std::filesystem::symlink_status(path);
    Settings settings;
    settings.load();
    expectDefaults(settings);
    // A changed value gives save something to write, so the test does not rest on saving defaults.
    settings.setApplicationActivatesOnOptionTab(false);
    settings.save();
    // Moved aside as it was, never followed or emptied; our file in its place.
    auto aside = std::filesystem::symlink_status(path + ".damaged");
    EXPECT_EQ(aside.type(), before.type());
    EXPECT_EQ(readFile().size(), kAllKeys.size());
    // Both entries are removed so the next case starts from an empty path; remove deletes the
    // empty directory and the link, not /dev/zero.
    std::filesystem::remove(path + ".damaged");
    std::filesystem::remove(path);
  }
  // Permissions do not stop root.
  if (geteuid() != 0) {
    // A regular file with every permission removed cannot be read by a non-root user. Load falls
    // back to defaults, but save must leave the file in place with the same type and mode, and set
    // nothing aside.
    writeFile({{kActivatesOnCommandTab, false}});
    std::filesystem::permissions(path, std::filesystem::perms::none);
    auto before = std::filesystem::symlink_status(path);
    Settings settings;
    settings.load();
    expectDefaults(settings);
    settings.setApplicationActivatesOnOptionTab(false);
    settings.save();
    auto after = std::filesystem::symlink_status(path);
    EXPECT_EQ(after.type(), before.type());
    EXPECT_EQ(after.permissions(), before.permissions());
    EXPECT_FALSE(std::filesystem::exists(path + ".damaged"));
    std::filesystem::remove(path);
  }
  // Once the file reads again, saving goes on.
  Settings settings;
  settings.load();
  settings.save();
  EXPECT_EQ(readFile().size(), kAllKeys.size());
}

// Plain text fails to load, so save first moves it to .damaged byte for byte, then writes its own
// full file.
TEST_F(SettingsTest, AMalformedFileIsKeptAsideBeforeASaveReplacesIt) {
  writeRaw("hello, world");
  Settings settings;
  settings.load();
  expectDefaults(settings);
  settings.save();
  EXPECT_EQ(readFile().size(), kAllKeys.size());
  EXPECT_EQ(platform::readFileContents(settingsPath() + ".damaged").valueOr(""), "hello, world");
  // The next save replaces our own file, which read well.
  settings.load();
  settings.save();
  EXPECT_FALSE(std::filesystem::exists(settingsPath() + ".damaged-2"));
}

// A load that does not read a group leaves that group's values as the object had them, not at
// defaults. The 80 survives both a file without the 2.0 gate and no file at all, while the gate
// getter itself reads NO.
TEST_F(SettingsTest, AClosedGateKeepsTheValuesOfTheLastLoadThatReadTheGroup) {
  writeFile({{kTwoPointOhSettingsHaveBeenSaved, true}, {kMaxHostViewWidthPercent, 80}});
  Settings settings;
  settings.load();
  EXPECT_EQ(settings.maxHostViewWidthPercent(), 80);
  writeFile({{kMaxHostViewWidthPercent, 10}});
  settings.load();
  EXPECT_FALSE(settings.twoPointOhSettingsHaveBeenSaved());
  EXPECT_EQ(settings.maxHostViewWidthPercent(), 80);
  std::filesystem::remove(settingsPath());
  settings.load();
  EXPECT_EQ(settings.maxHostViewWidthPercent(), 80);
}

// save() sets every gate, in the object as well as in the file, and writes exactly the keys of
// kAllKeys. The set comparison rules out both extra and missing keys, down to spelling and
// spacing.
TEST_F(SettingsTest, SaveWritesAllKeysWithEveryGateOpen) {
  Settings settings;
  settings.save();  // also creates the Preferences folder of a fresh home
  PlistDictionary file = readFile();
  std::set<std::string> keys;
  for (const auto& [key, value] : file) keys.insert(key);
  EXPECT_EQ(keys.size(), 59u);
  EXPECT_EQ(keys, kAllKeys);
  for (const auto& gate : kGates) {
    ASSERT_TRUE(file[gate].isBoolean()) << gate;
    EXPECT_TRUE(*file[gate].boolean()) << gate;
  }
  EXPECT_TRUE(settings.onePointOneSettingsHaveBeenSaved());
  EXPECT_TRUE(settings.twoPointOhSettingsHaveBeenSaved());
  EXPECT_TRUE(settings.twoPointOneSettingsHaveBeenSaved());
  EXPECT_TRUE(settings.twoPointTwoSettingsHaveBeenSaved());
  EXPECT_TRUE(settings.twoPointThreeSettingsHaveBeenSaved());
  EXPECT_TRUE(settings.threePointOhSettingsHaveBeenSaved());
  // Kinds: booleans, integers and 32-bit reals.
  EXPECT_TRUE(file[kActivatesOnCommandTab].isBoolean());
  EXPECT_TRUE(file[kVoiceControlActivatesViaCapslock].isBoolean());
  EXPECT_TRUE(file[kBackropBlurPercent].isInteger());
  EXPECT_TRUE(file[kMouseActivationMode].isInteger());
  ASSERT_TRUE(file[kTabRowColorAlpha].isReal());
  // Even a default real is stored at 32-bit precision.
  EXPECT_EQ(*file[kTabRowColorAlpha].real(), kSevenTenthsAsFloat);
  // The file is XML.
  std::ifstream in(settingsPath());
  std::string head(5, '\0');
  in.read(head.data(), 5);
  EXPECT_EQ(head, "<?xml");
}

// Sets a non-default value in each group, saves, and loads into a new object. Reals come back as
// the 32-bit value of what was set, such as 0.1 as static_cast<double>(0.1f), so they are compared
// to that. Unset values such as overlayWindowNames keep their defaults through the trip.
TEST_F(SettingsTest, SaveThenLoadGivesBackEveryValueToFloatPrecision) {
  Settings saved;
  saved.setApplicationActivatesOnCommandKeyDoubleTap(true);
  saved.setApplicationActivatesOnCommandTab(false);
  saved.setApplicationActivatesViaBottomRightCorner(true);
  saved.setApplicationHasPerformedOneTimeStartUp(true);
  saved.setKeepQuorvantActiveUponOptionTabActivation(true);
  saved.setTabRowColorWithRed(0.1, 0.2, 0.3);
  saved.setTabRowColorAlpha(0.9);
  saved.setLowerTabRowItemHaloHeight(40);
  saved.setUpperTabRowItemHaloHeight(120);
  saved.setClipboardManagerHistoryCaptureMode(2);
  saved.setActiveApplicationsProviderHidesAllBackgroundApplications(true);
  saved.setNotifyUserOfApplicationLaunch(false);
  saved.setMaxHostViewWidthPercent(90);
  saved.setBackdropColorWithRed(0.99, 0.46, 0.64);
  saved.setBackdropColorAlpha(0.33);
  saved.setBackdropBlurPercent(20);
  saved.setIncludeDropBoxConfigureMenuOptions(true);
  saved.setIncludeDockConfigureMenuOptions(true);
  saved.setPlayVoiceControlSounds(false);
  saved.setVoiceControlActivatesViaCapslock(true);
  saved.setVoiceControlActivatesViaShiftControlOption(true);
  saved.setPlayAudioForVideoPreviews(false);
  saved.setMouseActivationMode(1);
  saved.setKeyboardActivationScreen(2);
  saved.setOverlayFileNames(false);
  saved.setOverlayDisplayConfigurationNames(true);
  // The saved file has every gate open, so the load below reads every group.
  saved.save();

  Settings loaded;
  loaded.load();
  EXPECT_TRUE(loaded.applicationActivatesOnCommandKeyDoubleTap());
  EXPECT_FALSE(loaded.applicationActivatesOnCommandTab());
  EXPECT_TRUE(loaded.applicationActivatesViaBottomRightCorner());
  // Derived on load from the bottom-right corner alone.
  EXPECT_TRUE(loaded.applicationActivationViaCornerIsInPlay());
  EXPECT_TRUE(loaded.applicationHasPerformedOneTimeStartUp());
  EXPECT_TRUE(loaded.keepQuorvantActiveUponOptionTabActivation());
  EXPECT_EQ(loaded.tabRowColorRed(), static_cast<double>(0.1f));
  EXPECT_EQ(loaded.tabRowColorGreen(), static_cast<double>(0.2f));
  EXPECT_EQ(loaded.tabRowColorBlue(), static_cast<double>(0.3f));
  EXPECT_EQ(loaded.tabRowColorAlpha(), static_cast<double>(0.9f));
  EXPECT_EQ(loaded.tabRowColor().red, static_cast<double>(0.1f));
  EXPECT_EQ(loaded.lowerTabRowItemHaloHeight(), 40);
  EXPECT_EQ(loaded.upperTabRowItemHaloHeight(), 120);
  EXPECT_EQ(loaded.clipboardManagerHistoryCaptureMode(), 2);
  EXPECT_TRUE(loaded.activeApplicationsProviderHidesAllBackgroundApplications());
  EXPECT_FALSE(loaded.notifyUserOfApplicationLaunch());
  EXPECT_EQ(loaded.maxHostViewWidthPercent(), 90);
  EXPECT_EQ(loaded.backdropColorRed(), static_cast<double>(0.99f));
  EXPECT_EQ(loaded.backdropColorAlpha(), static_cast<double>(0.33f));
  EXPECT_EQ(loaded.backdropColor().alpha, static_cast<double>(0.33f));
  EXPECT_EQ(loaded.backdropBlurPercent(), 20);
  EXPECT_TRUE(loaded.includeDropBoxConfigureMenuOptions());
  EXPECT_TRUE(loaded.includeDockConfigureMenuOptions());
  EXPECT_FALSE(loaded.playVoiceControlSounds());
  EXPECT_TRUE(loaded.voiceControlActivatesViaCapslock());
  EXPECT_TRUE(loaded.voiceControlActivatesViaShiftControlOption());
  EXPECT_FALSE(loaded.voiceControlActivatesViaTopLeftCorner());
  EXPECT_FALSE(loaded.playAudioForVideoPreviews());
  EXPECT_EQ(loaded.mouseActivationMode(), 1);
  EXPECT_EQ(loaded.keyboardActivationScreen(), 2);
  EXPECT_FALSE(loaded.overlayFileNames());
  EXPECT_TRUE(loaded.overlayDisplayConfigurationNames());
  EXPECT_TRUE(loaded.overlayWindowNames());

  // Defaults round-trip too: 0.7 comes back as its 32-bit value.
  Settings fresh;
  // Overwrites the file with a fresh object's defaults. Reloading the same object then replaces
  // all its values, because every gate in the file is open.
  fresh.save();
  loaded.load();
  EXPECT_EQ(loaded.tabRowColorAlpha(), kSevenTenthsAsFloat);
  EXPECT_NE(loaded.tabRowColorAlpha(), 0.7);
}

TEST_F(SettingsTest, SharedSettingsIsOneObjectThatRereadsTheFileOnEveryCall) {
  writeFile({{kActivatesOnCommandTab, false}});
  auto shared = Settings::sharedSettings();
  EXPECT_FALSE(shared->applicationActivatesOnCommandTab());
  writeFile({{kActivatesOnCommandTab, true}, {kActivatesViaTopLeftCorner, true}});
  EXPECT_EQ(Settings::sharedSettings(), shared);
  EXPECT_TRUE(shared->applicationActivatesOnCommandTab());
  EXPECT_TRUE(shared->applicationActivationViaCornerIsInPlay());
}

// ---------------------------------------------------------------- setters

class CountingDelegate : public SettingsDelegate {
 public:
  // Holds a reference to the Settings it watches so it can read the corner flag during a notice,
  // so it must not outlive that object.
  explicit CountingDelegate(Settings& settings) : settings_(settings) {}
  // Counts notices and records the corner flag as seen inside the callback, which shows whether
  // the derived flag was rebuilt before the notice.
  void settingsChanged() override {
    ++count;
    cornerFlagAtNotice = settings_.applicationActivationViaCornerIsInPlay();
  }
  int count = 0;
  bool cornerFlagAtNotice = false;

 private:
  Settings& settings_;
};

// Each notifying setter is called with the value a fresh object already has and must still notify
// exactly once. Checking the count after every call catches both a missing and a doubled notice,
// and the index names the setter.
TEST_F(SettingsTest, NotifyingSettersTellTheDelegateOnceEvenForAnUnchangedValue) {
  Settings settings;
  auto delegate = std::make_shared<CountingDelegate>(settings);
  settings.setDelegate(delegate);
  const std::vector<std::function<void()>> setters = {
      [&] { settings.setApplicationActivatesOnCommandKeyDoubleTap(false); },
      [&] { settings.setApplicationActivatesOnCommandTab(true); },
      [&] { settings.setApplicationActivatesOnOptionTab(true); },
      [&] { settings.setApplicationHasPerformedOneTimeStartUp(false); },
      [&] { settings.setApplicationActivatesViaTopLeftCorner(false); },
      [&] { settings.setApplicationActivatesViaTopRightCorner(false); },
      [&] { settings.setApplicationActivatesViaBottomLeftCorner(false); },
      [&] { settings.setApplicationActivatesViaBottomRightCorner(false); },
      [&] { settings.setApplicationActivatesViaLeftEdge(false); },
      [&] { settings.setApplicationActivatesViaBottomEdge(false); },
      [&] { settings.setApplicationActivatesViaRightEdge(false); },
      [&] { settings.setTabRowColorWithRed(0, 0, 0); },
      [&] { settings.setTabRowColorAlpha(0.7); },
      [&] { settings.setBackdropColorWithRed(0, 0, 0); },
      [&] { settings.setBackdropColorAlpha(0); },
      [&] { settings.setLowerTabRowItemHaloHeight(50); },
      [&] { settings.setUpperTabRowItemHaloHeight(85); },
      [&] { settings.setBackdropBlurPercent(12); },
      [&] { settings.setMaxHostViewWidthPercent(66); },
      [&] { settings.setClipboardManagerHistoryCaptureMode(1); },
      [&] { settings.setMouseActivationMode(0); },
      [&] { settings.setKeyboardActivationScreen(0); },
      [&] { settings.setNotifyUserOfApplicationLaunch(true); },
      [&] { settings.setActiveApplicationsProviderHidesAllBackgroundApplications(false); },
      [&] { settings.setKeepQuorvantActiveWhenMouseMovedWithCommandTabActivation(true); },
      [&] { settings.setKeepQuorvantActiveWhenMouseMovedWithOptionTabActivation(true); },
      [&] { settings.setKeepQuorvantActiveUponCommandTabActivation(false); },
      [&] { settings.setKeepQuorvantActiveUponOptionTabActivation(false); },
      [&] { settings.setPlayVoiceControlSounds(true); },
      [&] { settings.setPlayAudioForVideoPreviews(true); },
      [&] { settings.setVoiceControlActivatesViaTopLeftCorner(false); },
      [&] { settings.setVoiceControlActivatesViaTopRightCorner(false); },
      [&] { settings.setVoiceControlActivatesViaBottomLeftCorner(false); },
      [&] { settings.setVoiceControlActivatesViaBottomRightCorner(false); },
      [&] { settings.setVoiceControlActivatesViaControlOptionCommand(false); },
      [&] { settings.setVoiceControlActivatesViaShiftControlOption(false); },
      [&] { settings.setVoiceControlActivatesViaCapslock(false); },
      [&] { settings.setOverlayFileNames(true); },
      [&] { settings.setOverlayFolderNames(true); },
      [&] { settings.setOverlayMetaFolderNames(true); },
      [&] { settings.setOverlayWebSiteNames(true); },
      [&] { settings.setOverlaySavedSearchNames(false); },
      [&] { settings.setOverlayAutoTypeNames(false); },
      [&] { settings.setOverlayScreenShotNames(false); },
      [&] { settings.setOverlayClipboardNames(false); },
      [&] { settings.setOverlayWindowNames(true); },
      [&] { settings.setOverlayDisplayConfigurationNames(false); },
  };
  for (std::size_t i = 0; i < setters.size(); ++i) {
    setters[i]();
    EXPECT_EQ(delegate->count, static_cast<int>(i + 1)) << "setter #" << i;
  }
  EXPECT_FALSE(std::filesystem::exists(settingsPath()));  // setters never write the file
}

// The gate setters, the include options and the whole-colour setters change state without
// notifying.
TEST_F(SettingsTest, PlainSettersDoNotTellTheDelegate) {
  Settings settings;
  auto delegate = std::make_shared<CountingDelegate>(settings);
  settings.setDelegate(delegate);
  settings.setIncludeDockConfigureMenuOptions(true);
  settings.setIncludeDropBoxConfigureMenuOptions(true);
  settings.setOnePointOneSettingsHaveBeenSaved(true);
  settings.setTwoPointOhSettingsHaveBeenSaved(true);
  settings.setTwoPointOneSettingsHaveBeenSaved(true);
  settings.setTwoPointTwoSettingsHaveBeenSaved(true);
  settings.setTwoPointThreeSettingsHaveBeenSaved(true);
  settings.setThreePointOhSettingsHaveBeenSaved(true);
  settings.setTabRowColor(platform::Color::white());
  settings.setBackdropColor(platform::Color::white());
  EXPECT_EQ(delegate->count, 0);
  EXPECT_TRUE(settings.includeDockConfigureMenuOptions());
  EXPECT_TRUE(settings.threePointOhSettingsHaveBeenSaved());
  // Replacing a colour leaves its components; the next remaking overrides it.
  EXPECT_EQ(settings.tabRowColorAlpha(), 0.7);
  // The alpha setter rebuilds the colour from the stored components 0, 0, 0, so the white set
  // above is dropped and the result is (0, 0, 0, 0.5).
  settings.setTabRowColorAlpha(0.5);
  EXPECT_EQ(settings.tabRowColor(), platform::Color::withCalibratedRGBA(0, 0, 0, 0.5));
}

// Setters apply the same bounds as load, rebuild the derived colour from its components, and
// notify once, all before returning.
TEST_F(SettingsTest, SettersClampAndRemakeDerivedValuesBeforeTheNotice) {
  Settings settings;
  auto delegate = std::make_shared<CountingDelegate>(settings);
  settings.setDelegate(delegate);

  settings.setTabRowColorAlpha(0.1);
  EXPECT_EQ(settings.tabRowColorAlpha(), 0.25);
  EXPECT_EQ(settings.tabRowColor().alpha, 0.25);
  settings.setTabRowColorAlpha(0.9);
  EXPECT_EQ(settings.tabRowColor().alpha, 0.9);
  // Clamping 500 down to 200 still counts as a single notice.
  int before = delegate->count;
  settings.setUpperTabRowItemHaloHeight(500);
  EXPECT_EQ(settings.upperTabRowItemHaloHeight(), 200);
  EXPECT_EQ(delegate->count, before + 1);
  settings.setLowerTabRowItemHaloHeight(-4);
  EXPECT_EQ(settings.lowerTabRowItemHaloHeight(), 30);
  settings.setBackdropColorAlpha(-1);  // no bound
  EXPECT_EQ(settings.backdropColor().alpha, -1);
  // Setting the RGB keeps the stored alpha, here the unbounded -1.
  settings.setBackdropColorWithRed(0.5, 0.25, 0.125);
  EXPECT_EQ(settings.backdropColor(), platform::Color::withCalibratedRGBA(0.5, 0.25, 0.125, -1));

  // The delegate reads the corner flag inside the callback. Reading true and then false shows the
  // flag is rebuilt from every edge and corner before each notice.
  settings.setApplicationActivatesViaRightEdge(true);
  EXPECT_TRUE(delegate->cornerFlagAtNotice);
  settings.setApplicationActivatesViaRightEdge(false);
  EXPECT_FALSE(delegate->cornerFlagAtNotice);
  EXPECT_FALSE(settings.applicationActivationViaCornerIsInPlay());
}

// Setters update state with no delegate set. Once the only shared_ptr to the delegate is reset,
// delegate() returns nullptr, so Settings does not keep its delegate alive and the next setter has
// nothing to call.
TEST_F(SettingsTest, SettersWorkWithoutADelegateAndAGoneDelegateIsNotCalled) {
  Settings settings;
  settings.setApplicationActivatesViaTopLeftCorner(true);
  EXPECT_TRUE(settings.applicationActivationViaCornerIsInPlay());
  settings.setTabRowColorWithRed(1, 0, 0);
  EXPECT_EQ(settings.tabRowColor(), platform::Color::withCalibratedRGBA(1, 0, 0, 0.7));

  auto delegate = std::make_shared<CountingDelegate>(settings);
  settings.setDelegate(delegate);
  delegate.reset();
  settings.setOverlayFileNames(false);  // the listener is gone: nobody to tell
  EXPECT_EQ(settings.delegate(), nullptr);
  EXPECT_FALSE(settings.overlayFileNames());
}

// Neither load nor save notifies, even when load moves a value off its default.
TEST_F(SettingsTest, LoadingNeverTellsTheDelegate) {
  writeFile({{kActivatesOnCommandTab, false}});
  Settings settings;
  auto delegate = std::make_shared<CountingDelegate>(settings);
  settings.setDelegate(delegate);
  settings.load();
  settings.save();
  EXPECT_EQ(delegate->count, 0);
}

// appearanceColors() gives 20 entries, each a map from kColorNameKey to a name and from kColorKey
// to a Color; at() throws if an entry lacks a key. Every alpha is 0.5 except Neon Red's 0.75, and
// the first and eighteenth colours are checked in full.
TEST_F(SettingsTest, AppearanceColorsAreTheTwentyNamedColoursInOrder) {
  auto colors = Settings::appearanceColors();
  ASSERT_EQ(colors.size(), 20u);
  const std::vector<std::string> names = {
      "Quorvant Blue", "Neon Blue",  "Blue",        "Dark Red",    "Neon Red",
      "Red",           "Dark Green", "Neon Green",  "Green",       "Dark Orange",
      "Neon Orange",   "Orange",     "Dark Yellow", "Neon Yellow", "Yellow",
      "Aqua",          "Purple",     "Pink",        "Brown",       "Black"};
  for (std::size_t i = 0; i < colors.size(); ++i) {
    EXPECT_EQ(std::get<std::string>(colors[i].at(kColorNameKey)), names[i]);
    double alpha = std::get<platform::Color>(colors[i].at(kColorKey)).alpha;
    EXPECT_EQ(alpha, names[i] == "Neon Red" ? 0.75 : 0.5) << names[i];
  }
  EXPECT_EQ(std::get<platform::Color>(colors[0].at(kColorKey)),
            platform::Color::withCalibratedRGBA(0, 0, 0.125, 0.5));
  EXPECT_EQ(std::get<platform::Color>(colors[17].at(kColorKey)),
            platform::Color::withCalibratedRGBA(0.99, 0.46, 0.64, 0.5));
}

TEST_F(SettingsTest, LogWritesTheActivationFlags) {
  // Each log line passes through an observer and is appended under a mutex. The observer is
  // removed before the comparison so no later line can join the list.
  std::mutex mutex;
  std::vector<std::string> lines;
  int token = platform::addLogObserver([&](platform::LogLevel, const std::string& line) {
    std::lock_guard lock(mutex);
    lines.push_back(line);
  });
  Settings settings;
  settings.setApplicationActivatesViaLeftEdge(true);
  settings.log();
  platform::removeLogObserver(token);
  // Exactly these lines in this order: the header, the edges, the corners, the keyboard triggers,
  // then the derived and start-up flags. CommandTab and OptionTab are 1 by default, and
  // corner-in-play is 1 only because of the left edge set above. Any other line logged meanwhile
  // fails the check.
  const std::vector<std::string> expected = {"---------------- Settings --------------------",
                                             "applicationActivatesViaBottomEdge: 0",
                                             "applicationActivatesViaLeftEdge: 1",
                                             "applicationActivatesViaRightEdge: 0",
                                             "applicationActivatesViaTopLeftCorner: 0",
                                             "applicationActivatesViaTopRightCorner: 0",
                                             "applicationActivatesViaBottomLeftCorner: 0",
                                             "applicationActivatesViaBottomRightCorner: 0",
                                             "applicationActivatesOnCommandKeyDoubleTap: 0",
                                             "applicationActivatesOnCommandTab: 1",
                                             "applicationActivatesOnOptionTab: 1",
                                             "applicationActivationViaCornerIsInPlay: 1",
                                             "applicationHasPerformedOneTimeStartUp: 0"};
  EXPECT_EQ(lines, expected);
}

}  // namespace

}  // namespace settings_test
