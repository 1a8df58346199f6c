/*
 * Tests the per-application settings record: its defaults for a bundle identifier, the nine-key
 * dictionary it saves, reading that dictionary back field by field, and how missing or wrongly
 * typed keys are read.
 */
#include <gtest/gtest.h>

#include "common/ApplicationSettings.h"
#include "support/TestEnvironment.h"

namespace application_settings_test {

namespace {

class ApplicationSettingsTest : public QuorvantTest {
 protected:
  // Compares every field the record exposes, so a round trip that loses or alters any of them
  // fails.
  static void expectSameFields(const ApplicationSettings& a, const ApplicationSettings& b) {
    EXPECT_EQ(a.applicationBundleIdentifier(), b.applicationBundleIdentifier());
    EXPECT_EQ(a.autoHideInBackground(), b.autoHideInBackground());
    EXPECT_EQ(a.autoHideInBackgroundSeconds(), b.autoHideInBackgroundSeconds());
    EXPECT_EQ(a.autoQuitWhenIdle(), b.autoQuitWhenIdle());
    EXPECT_EQ(a.autoQuitWhenIdleMinutes(), b.autoQuitWhenIdleMinutes());
    EXPECT_EQ(a.bringWindowsForwardTogether(), b.bringWindowsForwardTogether());
    EXPECT_EQ(a.preventSleepWhenInFront(), b.preventSleepWhenInFront());
    EXPECT_EQ(a.autoSaveWhenInFront(), b.autoSaveWhenInFront());
    EXPECT_EQ(a.ensureIsAlwaysRunning(), b.ensureIsAlwaysRunning());
  }
};

TEST_F(ApplicationSettingsTest, ANewRecordHasTheDefaultsAndSavesAllNineKeys) {
  ApplicationSettings record("com.example.editor");
  // Both time limits default to 30; the switches default to off.
  EXPECT_EQ(record.autoHideInBackgroundSeconds(), 30);
  EXPECT_EQ(record.autoQuitWhenIdleMinutes(), 30);
  EXPECT_FALSE(record.autoHideInBackground());
  EXPECT_FALSE(record.ensureIsAlwaysRunning());
  auto state = record.state();
  // Unset switches are saved too, giving nine keys for a new record.
  EXPECT_EQ(state.size(), 9u);
  for (const char* key :
       {"BundleIdentifierKey", "AutoHideInBackground", "AutoHideInBackgroundSeconds",
        "AutoQuitWhenIdle", "AutoQuitWhenIdleMinutes", "BringWindowsForwardTogether",
        "PreventSleepWhenInFront", "AutoSaveWhenInFront", "EnsureIsAlwaysRunning"}) {
    EXPECT_EQ(state.count(key), 1u) << key;
  }
  // The identifier is saved as a string, minutes as an integer and switches as booleans.
  ASSERT_TRUE(state[kBundleIdentifierKey].isString());
  EXPECT_EQ(*state[kBundleIdentifierKey].string(), "com.example.editor");
  EXPECT_TRUE(state[kAutoQuitWhenIdleMinutes].isInteger());
  EXPECT_TRUE(state[kEnsureIsAlwaysRunning].isBoolean());
}

TEST_F(ApplicationSettingsTest, TheSavedStateReadsBackFieldByField) {
  ApplicationSettings record("com.example.mail");
  record.setAutoHideInBackground(true);
  record.setAutoHideInBackgroundSeconds(45);
  record.setAutoQuitWhenIdle(true);
  record.setAutoQuitWhenIdleMinutes(120);
  record.setBringWindowsForwardTogether(true);
  record.setPreventSleepWhenInFront(true);
  record.setAutoSaveWhenInFront(true);
  record.setEnsureIsAlwaysRunning(true);
  // A record with every switch on and one with the defaults both survive a save and reload.
  expectSameFields(ApplicationSettings(record.state()), record);
  ApplicationSettings plain("com.example.plain");
  expectSameFields(ApplicationSettings(plain.state()), plain);
}

TEST_F(ApplicationSettingsTest, MissingKeysReadAsNoAndZero) {
  ApplicationSettings record(platform::PlistDictionary{{kBundleIdentifierKey, "com.example.x"},
                                                       {kAutoQuitWhenIdle, "YES"}});
  EXPECT_EQ(record.applicationBundleIdentifier(), "com.example.x");
  EXPECT_EQ(record.autoHideInBackgroundSeconds(), 0);
  EXPECT_EQ(record.autoQuitWhenIdleMinutes(), 0);
  // A string where a boolean belongs reads as off, and absent numbers read as 0.
  EXPECT_FALSE(record.autoQuitWhenIdle());
  EXPECT_FALSE(record.bringWindowsForwardTogether());
}

}  // namespace

}  // namespace application_settings_test
