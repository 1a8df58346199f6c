// The script's forms around web page items: the editor's fields, a page
// opened in a browser's tabs, the prompt clicked as `notice`, and the colour
// an item shows.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../application/AppFixture.h"
#include "DriverTestSupport.h"
#include "ImageManager/ImageManager.h"
#include "Item/Custom/AutoTypeItem.h"
#include "Item/Custom/WebPageItem.h"
#include "TabRow/ProviderSelector.h"
#include "TabRow/TabRow.h"
#include "driver/Driver.h"
#include "platform/GraphicsContext.h"
#include "support/TestEnvironment.h"

namespace web_page_script_tests {

namespace {

class WebPageScriptTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    platform::InstalledApplication browser;
    browser.bundleIdentifier = "org.example.browser";
    browser.name = "Browser";
    browser.opens = {"http", "https"};
    platform::sim::SimWorkspace::shared().addInstalledApplication(browser);
    host = launchWithRows();
    // Page images are asked of a stand-in: the renderer would be started for
    // real and wait on the network.
    if (quorvant && quorvant->imageManager())
      quorvant->imageManager()->setWebPageSnapshot(snapshots);
    driver = std::make_unique<driver::Driver>(delegate, driver::DriverOptions{}, out, err);
  }
  void TearDown() override {
    platform::RunLoop::main().setIdleHandler(nullptr);
    driver.reset();
    AppTest::TearDown();
  }
  bool lines(std::initializer_list<const char*> script) {
    for (const char* line : script)
      if (!driver->execute(scriptLine(line))) {
        failed = line;
        return false;
      }
    return true;
  }
  // Renames the item in its editor, as a user does, and lets the edit land.
  bool renamedInItsEditor(WebPageItem& page, const std::string& name) {
    bool edited = false;
    const std::string field = "set field \"Item Name\" \"" + name + "\"";
    play({[&] { edited = lines({field.c_str(), "answer \"OK\""}); }});
    page.configure();
    advance(1);
    return edited;
  }
  struct Snapshots : WebPageSnapshot {
    void takeSnapshotOfWebPageAtURL(const std::string& url, platform::Size,
                                    CompletionBlock) override {
      urls.push_back(url);
    }
    std::vector<std::string> urls;
  };
  std::shared_ptr<Snapshots> snapshots = std::make_shared<Snapshots>();
  std::shared_ptr<HostView> host;
  std::ostringstream out, err;
  std::unique_ptr<driver::Driver> driver;
  std::string failed;
};

TEST_F(WebPageScriptTest, TheEditorsFieldsAndABrowsersTabs) {
  auto item = WebPageItem::itemWithFrame(platform::Rect(0, 0, 64, 64));
  bool edited = false;
  play({[&] {
    edited = lines({"expect field \"Web Address\" \"http://\"",
                    "set field \"Web Address\" \"https://a.example/\"",
                    "set field \"Item Name\" \"A\"", "choose popup button \"Browser\" \"Browser\"",
                    "answer \"OK\""});
  }});
  item->configure();
  EXPECT_TRUE(edited) << failed;
  EXPECT_EQ(item->webPageAddress(), "https://a.example/");
  EXPECT_EQ(item->preferredBrowserBundleIdentifier(), "org.example.browser");

  // Twice in a tab: one window with two tabs, the second current.
  item->invoke();
  item->invoke();
  settle();
  EXPECT_TRUE(lines({"expect window org.example.browser \"https://a.example/\" tabs 2",
                     "expect window org.example.browser \"https://a.example/\" front"}))
      << failed;
  EXPECT_FALSE(driver->execute(scriptLine(
      "expect window org.example.browser \"https://a.example/\" tabs 1")));
}

// A new item: the address field's "http://" alone is refused like an empty
// one; the auto type the pop-up shows is the one saved and run.
TEST_F(WebPageScriptTest, ANewItemRunsTheAutoTypeItsEditorShowed) {
  auto other = AutoTypeItem::itemWithFrame(platform::Rect(0, 0, 64, 64));
  other->setName("Other");
  auto item = WebPageItem::itemWithFrame(platform::Rect(0, 0, 64, 64));
  auto typist = AutoTypeItem::itemWithFrame(platform::Rect(0, 0, 64, 64));
  typist->setName("Login");
  bool edited = false, refused = false, corrected = false;
  play({[&] {
          edited = lines({"set field \"Item Name\" \"A\"", "set checkbox \"Then Auto Type:\" on",
                          "choose popup button \"Browser\" \"Browser\"",
                          "choose popup button \"Invocation\" \"Automatically\"",
                          "answer \"OK\""});
        },
        [&] { refused = lines({"expect alert \"Hmm....\"", "answer \"OK\""}); },
        [&] {
          corrected = lines({"expect field \"Web Address\" \"http://\"",
                             "set field \"Web Address\" \"https://a.example/\"",
                             "answer \"OK\""});
        }});
  item->configure();
  ASSERT_TRUE(edited && refused && corrected) << edited << refused << corrected << failed;
  const auto state = item->state();
  EXPECT_EQ(state.at("InvokeAutoType"), platform::PlistValue(true));
  // Nothing was picked: the first auto type, which the pop-up showed.
  const auto autoTypes = quorvant->registeredItemsOfType(kItemTypeAutoType);
  ASSERT_FALSE(autoTypes.empty());
  ASSERT_TRUE(state.count("AutoTypeID"));
  EXPECT_EQ(state.at("AutoTypeID"), platform::PlistValue(autoTypes.front()->uniqueID()));

  platform::sim::SimEvents::shared().clear();
  item->invoke();
  advance(3);
  EXPECT_TRUE(lines({"expect notice \"AutoTyping\""})) << failed;
}

TEST_F(WebPageScriptTest, ThePromptIsANoticeTheScriptClicks) {
  auto typist = AutoTypeItem::itemWithFrame(platform::Rect(0, 0, 64, 64));
  auto item = WebPageItem::itemWithFrame(platform::Rect(0, 0, 64, 64));
  item->setWebPageAddress("https://a.example/");
  item->setPreferredBrowserBundleIdentifier("org.example.browser");
  item->setInvokeAutoType(true);
  item->setAutoTypeID(typist->uniqueID());
  item->setAutoTypeInvocationMethod(1);
  EXPECT_FALSE(item->notification());  // no prompt before the page opens
  item->invoke();
  advance(2);
  ASSERT_TRUE(item->notification());
  EXPECT_TRUE(lines({"click notice", "wait 0.2", "expect notice \"AutoTyping\""})) << failed;
  EXPECT_FALSE(item->notification());
}

// An edit of an item in a row is saved with the panel.
TEST_F(WebPageScriptTest, AnEditedItemIsSavedWithItsRow) {
  ASSERT_TRUE(host);
  std::shared_ptr<WebPageItem> page;
  for (const auto& row : host->tabRows())
    for (const auto& item : row->items())
      if (!page) page = std::dynamic_pointer_cast<WebPageItem>(item);
  ASSERT_TRUE(page);
  ASSERT_TRUE(page->tabRow());
  advance(5);
  auto saved = [] {
    std::ifstream in(HostView::savedStatePath());
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  };
  ASSERT_EQ(saved().find("<string>Renamed Page</string>"), std::string::npos);
  ASSERT_TRUE(renamedInItsEditor(*page, "Renamed Page")) << failed;
  EXPECT_NE(saved().find("<string>Renamed Page</string>"), std::string::npos);
}

// After an edit the row shows the item as edited: the name drawn under the
// selected item is never the name it had before.
TEST_F(WebPageScriptTest, AnEditedItemIsShownAsEditedInItsRow) {
  ASSERT_TRUE(host);
  std::shared_ptr<WebPageItem> page;
  std::shared_ptr<TabRow> row;
  for (const auto& each : host->tabRows())
    for (const auto& item : each->items())
      if (!page)
        if ((page = std::dynamic_pointer_cast<WebPageItem>(item))) row = each;
  ASSERT_TRUE(page && row);
  delegate->activateApplicationWithActivationMethod(kActivationMethodPresent);
  advance(1);
  host->setActiveTabRow(row, false);
  row->setSelectedItem(page, kSelectionMethodMouse);
  const std::string before = page->name().value_or("");
  ASSERT_FALSE(before.empty());
  auto label = row->selectedItemLabel();
  ASSERT_TRUE(label);
  ASSERT_FALSE(label->isHidden());
  ASSERT_EQ(label->text(), before);
  ASSERT_TRUE(renamedInItsEditor(*page, "Renamed Page")) << failed;
  if (!label->isHiddenOrHasHiddenAncestor()) EXPECT_EQ(label->text(), "Renamed Page");
  EXPECT_EQ(page->name(), "Renamed Page");
}

// The item's name is drawn over the middle of its icon: the form reads the
// page image beneath it.
TEST_F(WebPageScriptTest, AnItemsColourIsItsImagesMiddle) {
  ASSERT_TRUE(host);
  const auto rows = host->tabRows();
  std::size_t n = 0;
  for (std::size_t i = 0; i < rows.size(); ++i)
    if (rows[i]->providerSelector() &&
        rows[i]->providerSelector()->text() == "Example Custom Items")
      n = i + 1;
  ASSERT_GT(n, 0u);
  auto page = std::dynamic_pointer_cast<WebPageItem>(rows[n - 1]->items().at(0));
  ASSERT_TRUE(page);
  // A page of another site: the examples' own pages show built-in pictures.
  page->setWebPageAddress("https://a.example/");
  auto green = platform::Image::make({128, 128});
  green->draw([](platform::GraphicsContext& gc) {
    gc.setColor(platform::Color{0, 1, 0, 1});
    gc.fillRect(platform::Rect(0, 0, 128, 128));
  });
  quorvant->imageManager()->cacheImageAsIcon(green, *page->webPageAddress());
  page->updateIcon();
  settle();
  const std::string row = std::to_string(n);
  EXPECT_TRUE(driver->execute(scriptLine("expect row " + row + " item 1 color \"#00FF00\""))) << err.str();
  EXPECT_TRUE(driver->execute(scriptLine("expect row " + row + " item 1 color \"#02FD00\"")));
  EXPECT_FALSE(driver->execute(scriptLine("expect row " + row + " item 1 color \"#03FF00\"")));
  EXPECT_FALSE(driver::parseDesktopScript("expect row " + row + " item 1 color \"green\"", "t").ok());
}

// The page renderer's traffic as the run prints it: the request with the
// sides the renderer reads, then its answer for the same address.
class PageLinesTest : public QuorvantTest {};

TEST_F(PageLinesTest, ARequestAndItsReplyArePrinted) {
  const std::string script = home + "/pages.script";
  std::ofstream(script) << "wait 7\n"
                           "key down command\n"
                           "tap tab\n"
                           "wait 0.5\n"
                           "drop url \"http://garage.example/\" at row 2 item 1\n"
                           "wait 3\n"
                           "key up command\n";
  auto run = runCommandLine(std::string(QUORVANT_EXECUTABLE) + " --home " + home +
                            "/run-home --out " + home + "/out --desktop " + QUORVANT_SOURCE_DIR +
                            "/examples/webpages.json --script " + script + " 2>&1");
  ASSERT_EQ(run.status, 0) << run.output;
  const auto request = run.output.find("] page request \"http://garage.example/\" 128x128\n");
  ASSERT_NE(request, std::string::npos) << run.output;
  const auto reply = run.output.find("] page reply \"http://garage.example/\" \"", request);
  ASSERT_NE(reply, std::string::npos) << run.output;
  // Without the engine the answer is its reason, not "success".
  const bool engine = access("/usr/bin/chromium-headless-shell", X_OK) == 0 ||
                      access("/usr/lib/chromium/chromium-headless-shell", X_OK) == 0;
  if (engine) {
    EXPECT_NE(run.output.find("] page reply \"http://garage.example/\" \"success\"\n", request),
              std::string::npos)
        << run.output;
  }
  // The renderer's status lines are for the log's Info level; what it does
  // print comes stamped, under its own name.
  EXPECT_EQ(run.output.find("Setting mode"), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("s_instances"), std::string::npos) << run.output;
  for (std::size_t at = 0; (at = run.output.find("Lumoscribe[", at)) != std::string::npos; ++at)
    EXPECT_EQ(run.output.compare(at - 2, 2, "] "), 0) << run.output;
  // It ended with the run: nothing of it is left in the runtime folder.
  for (const auto& entry :
       std::filesystem::directory_iterator(home + "/run-home/.quorvant-runtime")) {
    const std::string name = entry.path().filename().string();
    EXPECT_NE(name.rfind("lumoscribe-", 0), 0u) << name;
    EXPECT_NE(name.rfind("dnc-", 0), 0u) << name;
  }
}

}  // namespace

}  // namespace web_page_script_tests
