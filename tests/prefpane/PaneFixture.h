#pragma once
// A pane on the simulated desktop: its bundle on disk in the test's home, the
// settings file at its defaults, a window for its main view, and the
// distributed notifications it posts counted by name.
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "common/Settings.h"
#include "platform/Bundle.h"
#include "platform/DistributedNotificationCenter.h"
#include "platform/PropertyList.h"
#include "platform/Sheets.h"
#include "platform/Window.h"
#include "platform/sim/SimInput.h"
#include "platform/sim/SimWorkspace.h"
#include "platform/testing/TestControls.h"
#include "prefpane/QuorvantPrefrences.h"
#include "prefpane/RangeSlider.h"
#include "support/SimDesktopTest.h"

class PaneTest : public SimDesktopTest {
 protected:
  void SetUp() override {
    SimDesktopTest::SetUp();
    platform::resetSheets();
    RangeSliderCell::resetSharedStateForTesting();
    setVersion("Version 10.12.6 (Build 16G29)");
    // The one Settings object of the process keeps values a missing file
    // does not replace: every test starts from a file of defaults.
    Settings().save();
    bundlePath = home + "/QuorvantPrefrences.prefPane";
    std::filesystem::create_directories(bundlePath + "/Contents");
    std::ofstream(bundlePath + "/Contents/Info.plist")
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict>"
           "<key>CFBundleIdentifier</key><string>velmora.QuorvantPrefrences</string>"
           "<key>CFBundleShortVersionString</key><string>4.2</string>"
           "<key>NSPrincipalClass</key><string>QuorvantPrefrences</string></dict></plist>";
    if (auto bundle = platform::Bundle::bundleWithPath(bundlePath))
      platform::Bundle::noteLoaded(*bundle);
    token = platform::DistributedNotificationCenter::defaultCenter().addObserver(
        "", "",
        [this](const std::string& name, const std::string&, const platform::PlistDictionary&) {
          ++posted[name];
        });
  }

  void TearDown() override {
    if (pane) pane->willUnselect();
    pane.reset();
    window.reset();
    platform::resetSheets();
    platform::TestControls::resetDistributedNotifications();
    SimDesktopTest::TearDown();
  }

  static void setVersion(const std::string& text) {
    platform::sim::SimWorkspace::shared().setOperatingSystemVersionString(text);
  }
  static void setTrusted(bool trusted) {
    platform::sim::SimWorkspace::shared().setAccessibilityTrusted(trusted);
  }

  // Loads the pane into its window and selects it.
  void open(bool select = true) {
    pane = std::make_shared<QuorvantPrefrences>(platform::Bundle::bundleWithPath(bundlePath));
    window = platform::Window::make(
        platform::Rect(100, 100, QuorvantPrefrences::kPaneWidth, QuorvantPrefrences::kPaneHeight),
        platform::kTitledWindowMask);
    window->setTitle("Quorvant");
    window->setContentView(pane->loadMainView());
    window->makeKeyAndOrderFront();
    if (select) pane->willSelect();
    countPosts();
    posted.clear();
  }

  // Everything posted so far, by name; the counts start again.
  std::map<std::string, int> countPosts() {
    EXPECT_TRUE(platform::TestControls::flushDistributedNotifications());
    settle();
    auto out = posted;
    posted.clear();
    return out;
  }

  std::string settingsPath() const {
    return home + "/Library/Preferences/com.velmora.quorvant.settings";
  }
  platform::PlistDictionary file() const {
    auto read = platform::readPlistDictionaryFile(settingsPath());
    return read.ok() ? read.value() : platform::PlistDictionary{};
  }
  std::optional<platform::PlistValue> stored(const std::string& key) const {
    auto dictionary = file();
    if (auto* value = platform::find(dictionary, key)) return *value;
    return std::nullopt;
  }
  bool storedBool(const std::string& key) const {
    auto value = stored(key);
    return value && value->asBool().value_or(false);
  }
  double storedReal(const std::string& key) const {
    auto value = stored(key);
    return value && value->asReal() ? *value->asReal() : -1;
  }
  // Changes the file as the application would, behind the pane's back.
  void writeBehindThePane(const std::function<void(Settings&)>& change) {
    Settings other;
    other.load();
    change(other);
    other.save();
  }

  // Every view of the window with that accessibility label.
  template <class V>
  std::shared_ptr<V> control(const std::string& name) const {
    std::shared_ptr<V> found;
    std::function<void(const std::shared_ptr<platform::View>&)> visit = [&](const auto& view) {
      if (auto typed = std::dynamic_pointer_cast<V>(view); typed && !found) {
        if constexpr (std::is_same_v<V, platform::PushButton>) {
          if (typed->title() == name) found = typed;
        } else if (typed->accessibilityLabel() == name) {
          found = typed;
        }
      }
      for (const auto& sub : view->subviews()) visit(sub);
    };
    visit(pane->mainView());
    if (pane->moreSheet()) visit(pane->moreSheet()->contentView());
    EXPECT_TRUE(found) << name;
    return found;
  }

  static std::vector<std::string> alerts() {
    return platform::sim::SimEvents::shared().textsOfKind("alert");
  }

  std::string bundlePath;
  std::shared_ptr<QuorvantPrefrences> pane;
  std::shared_ptr<platform::Window> window;
  std::map<std::string, int> posted;
  long token = 0;
};
