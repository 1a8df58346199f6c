// Web page items: saved state, icons, opening in browsers, the auto-type
// run and its prompt, and editing.
#include <gtest/gtest.h>

#include <functional>
#include <mutex>

#include "ApplicationManager/ApplicationManager.h"
#include "ImageManager/ImageManager.h"
#include "Item/Custom/AutoTypeItem.h"
#include "Item/Custom/WebPageItem.h"
#include "ItemFixture.h"
#include "common/Settings.h"
#include "common/Timer.h"
#include "platform/Bundle.h"
#include "platform/Log.h"
#include "platform/Window.h"
#include "platform/Workspace.h"
#include "platform/sim/SimAppTexts.h"
#include "platform/sim/SimBrowsers.h"

namespace web_page_item_tests {

namespace {

using platform::PlistDictionary;
using platform::PlistValue;
using platform::sim::SimEvents;
using platform::sim::SimWorkspace;

// A page of the product's own site: its icon is built in, so no renderer is asked.
const std::string kSitePage = "https://www.velmora.com/quorvant/releases/";

// Splits a script source at carriage returns, the line ending the generated scripts use; text
// after the last return would be lost, so the check below requires the source to end with one.
std::vector<std::string> lines(const std::string& source) {
  std::vector<std::string> out;
  std::size_t start = 0;
  // Each pass takes the text from start up to the next return, and start then moves past that
  // return.
  for (std::size_t at = source.find('\r'); at != std::string::npos; at = source.find('\r', start)) {
    out.push_back(source.substr(start, at - start));
    start = at + 1;
  }
  // start equals the size only when the last character was a return; an empty source passes with
  // no lines.
  EXPECT_EQ(start, source.size()) << "every line ends with a carriage return";
  return out;
}

class WebPageItemTest : public ItemTest {
 protected:
  void SetUp() override {
    ItemTest::SetUp();
    // Four browsers that open http and https; the last identifier differs from the first only in
    // case, and the tests treat it as a different application.
    for (auto [id, name] : {std::pair{"com.apple.Safari", "Safari"},
                            std::pair{"com.google.Chrome", "Google Chrome"},
                            std::pair{"org.mozilla.firefox", "Firefox"},
                            std::pair{"com.apple.safari", "Lowercase"}}) {
      platform::InstalledApplication app;
      app.bundleIdentifier = id;
      app.name = name;
      app.opens = {"http", "https"};
      SimWorkspace::shared().addInstalledApplication(app);
    }
    // Items with no browser of their own open in this default.
    SimWorkspace::shared().setDefaultBrowser("org.mozilla.firefox");
  }
  void TearDown() override {
    // Clears any editor runner a test installed, so it does not reach later tests.
    WebPageItem::setEditorRunner(nullptr);
    ItemTest::TearDown();
  }
  std::shared_ptr<WebPageItem> restored(const PlistDictionary& state) {
    // gtest's ASSERT cannot be used in a function that returns a value, so a null item is only
    // reported here.
    auto item = WebPageItem::itemWithFrame(kFrame, state);
    EXPECT_TRUE(item);
    return item;
  }
  std::shared_ptr<AutoTypeItem> autoType(const std::string& name) {
    auto item = AutoTypeItem::itemWithFrame(kFrame);
    item->setName(name);
    return item;
  }
  // An item that runs `autoType` after opening `address` in Safari's tab.
  std::shared_ptr<WebPageItem> pageRunning(const std::shared_ptr<Item>& autoTypeItem,
                                           std::int32_t method) {
    auto item = WebPageItem::itemWithFrame(kFrame);
    item->setWebPageAddress(kSitePage);
    item->setPreferredBrowserBundleIdentifier(WebPageItem::kSafari);
    item->setInvokeAutoType(true);
    // With no item the ID is "gone", which names no auto-type item.
    item->setAutoTypeID(autoTypeItem ? std::optional(autoTypeItem->uniqueID()) : "gone");
    // Method 0 runs the auto-type once the browser is in front; method 1 shows a prompt first, as
    // the tests below show.
    item->setAutoTypeInvocationMethod(method);
    return item;
  }
  // Counts only notices whose text is the auto-typing notice, so the prompt's notice is ignored.
  static long autoTypingNotices() {
    long count = 0;
    for (const auto& text : SimEvents::shared().textsOfKind("notice"))
      if (text == WebPageItem::kAutoTypingNotice) ++count;
    return count;
  }
  // Runs of the auto-type item: each records its (empty) script.
  static std::size_t scriptRuns() { return SimEvents::shared().textsOfKind("script").size(); }
  std::shared_ptr<platform::Image> cachedIcon(const std::string& address) {
    // The image manager's icon cache is keyed by address.
    const auto& cache = quorvant->imageManager()->iconCache();
    auto found = cache.find(address);
    // nullptr when no icon is cached for the address.
    return found == cache.end() ? nullptr : found->second->image;
  }
};

TEST_F(WebPageItemTest, NewItemsAndTheirSavedState) {
  auto item = WebPageItem::itemWithFrame(kFrame);
  ASSERT_TRUE(item);
  EXPECT_EQ(item->name(), "Web Page");
  EXPECT_EQ(item->type(), 8);
  // A new item defaults to method 1, while a restored state without the key reads 0.
  EXPECT_EQ(item->autoTypeInvocationMethod(), 1);
  EXPECT_EQ(item->presentationType(), 0);
  EXPECT_FALSE(item->invokeAutoType());
  EXPECT_FALSE(item->webPageAddress());
  // The only pasteboard type the item writes.
  EXPECT_EQ(item->writableTypesForPasteboard(),
            std::vector<std::string>{"com.velmora.quorvant.website"});
  EXPECT_EQ(WebPageItem::information().name(), "Web Page");

  // The flag and both integers always, as booleans and numbers; the strings
  // only when set, an empty address included.
  PlistDictionary state = item->state();
  // The flag and the integers are saved with their plist types, so a restore can reject values of
  // any other type.
  EXPECT_EQ(state.at("InvokeAutoType"), PlistValue(false));
  EXPECT_EQ(state.at("AutoTypeInvocationMethod"), PlistValue(1));
  EXPECT_EQ(state.at("WebPageItemWebPagePresentationType"), PlistValue(0));
  for (const char* key : {"Address", "BundleIdentifier", "AutoTypeID"})
    EXPECT_EQ(state.count(key), 0u) << key;
  item->setWebPageAddress("");
  // An empty address counts as set and is saved.
  EXPECT_EQ(item->state().at("Address"), PlistValue(""));

  // A state with only an address restores automatic, tab, no browser.
  auto bare = restored({{"Address", PlistValue("https://a.example/")}});
  // Missing integers read 0, unlike the new item's method of 1.
  EXPECT_EQ(bare->autoTypeInvocationMethod(), 0);
  EXPECT_EQ(bare->presentationType(), 0);
  EXPECT_FALSE(bare->preferredBrowserBundleIdentifier());
  EXPECT_FALSE(bare->autoTypeID());

  // Wrong types read as missing.
  auto wrong = restored({{"Address", PlistValue(5)},
                         {"BundleIdentifier", PlistValue(true)},
                         {"AutoTypeID", PlistValue(PlistDictionary{})},
                         {"InvokeAutoType", PlistValue("yes")},
                         {"AutoTypeInvocationMethod", PlistValue("1")},
                         {"WebPageItemWebPagePresentationType", PlistValue(1.5)}});
  // Each key of the wrong type is ignored on its own; the restore still makes an item.
  EXPECT_FALSE(wrong->webPageAddress());
  EXPECT_FALSE(wrong->preferredBrowserBundleIdentifier());
  EXPECT_FALSE(wrong->autoTypeID());
  EXPECT_FALSE(wrong->invokeAutoType());
  // The string "1" is not read as the integer 1.
  EXPECT_EQ(wrong->autoTypeInvocationMethod(), 0);

  // A full state comes back whole.
  const PlistDictionary full{{"Item Name", PlistValue("Mail")},
                             {"Item Unique ID", PlistValue("wp-1")},
                             {"Address", PlistValue(kSitePage)},
                             {"BundleIdentifier", PlistValue("com.google.Chrome")},
                             {"AutoTypeID", PlistValue("at-9")},
                             {"InvokeAutoType", PlistValue(true)},
                             {"AutoTypeInvocationMethod", PlistValue(0)},
                             {"WebPageItemWebPagePresentationType", PlistValue(1)}};
  // Every key comes back unchanged, the name and the unique ID included.
  EXPECT_EQ(restored(full)->state(), full);

  // Each integer comes from its own key: a new item (manual, tab) saved and
  // restored still opens in a tab, and the reverse pair comes back reversed.
  auto made = WebPageItem::itemWithFrame(kFrame);
  made->setWebPageAddress(kSitePage);
  auto again = restored(made->state());
  // Method 1 and presentation 0 come back from their own keys, not swapped.
  EXPECT_EQ(again->autoTypeInvocationMethod(), 1);
  EXPECT_EQ(again->presentationType(), 0);
  // A state holding only the two integers, 0 and 1, restores them as given.
  auto reversed = restored({{"AutoTypeInvocationMethod", PlistValue(0)},
                            {"WebPageItemWebPagePresentationType", PlistValue(1)}});
  EXPECT_EQ(reversed->autoTypeInvocationMethod(), 0);
  EXPECT_EQ(reversed->presentationType(), 1);
}

TEST_F(WebPageItemTest, RestoringRendersNowAndEveryHalfHourForEveryItem) {
  // A cached image stands for an earlier page image: a forced update drops it.
  auto stale = platform::Image::make({8, 8});
  auto manager = quorvant->imageManager();
  manager->cacheImageAsIcon(stale, kSitePage);
  auto fresh = WebPageItem::itemWithFrame(kFrame);
  fresh->setWebPageAddress(kSitePage);
  // A new item's update leaves the cached icon in place.
  fresh->updateIcon();
  EXPECT_EQ(cachedIcon(kSitePage), stale) << "an unforced update keeps the cache";

  // Restoring forces an update, which replaces the cached image.
  auto item = restored({{"Address", PlistValue(kSitePage)}});
  EXPECT_NE(cachedIcon(kSitePage), stale);
  // The timer is made by the first restore.
  auto timer = WebPageItem::iconUpdateTimer();
  ASSERT_TRUE(timer);
  EXPECT_EQ(timer->name(), "Web Page Item Update Timer");
  EXPECT_TRUE(timer->repeats());
  // A second restore, even with an address that is no URL, keeps the same timer.
  restored({{"Address", PlistValue("x")}});
  EXPECT_EQ(WebPageItem::iconUpdateTimer(), timer) << "made once";

  // A tick forces every web page item, those outside rows too.
  manager->cacheImageAsIcon(stale, kSitePage);
  // Fired by hand rather than by waiting out its interval.
  timer->fire();
  EXPECT_NE(cachedIcon(kSitePage), stale);
}

// Replies of the renderer come whenever it is done: one for an item still
// there sets its icon, one for an item gone finds nothing to set.
TEST_F(WebPageItemTest, AnIconReplyAfterTheItemIsGoneDoesNothing) {
  // A snapshot source that only records each request with its completion, so the test decides when
  // replies arrive.
  struct Snapshots : WebPageSnapshot {
    void takeSnapshotOfWebPageAtURL(const std::string& url, platform::Size,
                                    CompletionBlock block) override {
      requests.emplace_back(url, std::move(block));
    }
    std::vector<std::pair<std::string, CompletionBlock>> requests;
  };
  auto snapshots = std::make_shared<Snapshots>();
  quorvant->imageManager()->setWebPageSnapshot(snapshots);
  // Cleared at the start and the end, so the date of a last snapshot does not carry over between
  // tests.
  ImageManager::setDateOfLastSnapshotForTesting(std::nullopt);
  auto kept = WebPageItem::itemWithWebAddress("https://kept.example/");
  auto gone = WebPageItem::itemWithWebAddress("https://gone.example/");
  std::weak_ptr<WebPageItem> weakGone = gone;
  // After ten seconds both items have asked, and both requests are pending.
  advance(10);
  ASSERT_EQ(snapshots->requests.size(), 2u);
  gone.reset();
  EXPECT_TRUE(weakGone.expired()) << "a pending reply does not keep its item";
  auto page = platform::Image::make({128, 128});
  // Every reply is delivered, including the one for the item that is gone.
  for (auto& [url, block] : snapshots->requests) block(page);
  settle();
  EXPECT_EQ(kept->pageImage(), page);
  // The gone item's image still reaches the cache under its address.
  EXPECT_EQ(cachedIcon("https://gone.example/"), page) << "the image is kept for the address";
  ImageManager::setDateOfLastSnapshotForTesting(std::nullopt);
}

TEST_F(WebPageItemTest, ItemsForAnAddressAreNamedByHost) {
  struct Case {
    const char* address;
    const char* name;
  } cases[] = {{"https://www.example.com:8080/a?b", "www.example.com"},
               {"http://user@host.example/", "host.example"},
               {"not an address", "Web Page"}};
  // The name is the URL's host, without port, path or user; text that is no URL keeps the default
  // name. The address is kept as given in every case, and the method is 1.
  for (const auto& c : cases) {
    auto item = WebPageItem::itemWithWebAddress(c.address);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->name(), c.name) << c.address;
    EXPECT_EQ(item->webPageAddress(), c.address);
    EXPECT_EQ(item->autoTypeInvocationMethod(), 1);
  }
  auto site = WebPageItem::itemWithWebAddress(kSitePage);
  // Creating an item by address asks for its icon at once.
  EXPECT_TRUE(cachedIcon(kSitePage)) << "its icon is asked for";
}

TEST_F(WebPageItemTest, InvokingOpensByScriptOrThroughTheWorkspace) {
  struct Case {
    std::optional<std::string> browser;
    std::int32_t presentation;
    const char* firstLine;  // of the script run; null: none
    const char* opened;     // what the workspace opened; null: nothing
  } cases[] = {
      {"com.apple.Safari", 0, "tell application \"Safari.app\"", nullptr},
      {"com.apple.Safari", 1, "tell application \"/Applications/Safari.app\"", nullptr},
      {"com.google.Chrome", 0, "tell application \"Google Chrome\"", nullptr},
      {"com.google.Chrome", 1, "tell application \"System Events\"", nullptr},
      {"org.mozilla.firefox", 1, "tell application \"Firefox\"", nullptr},
      {"org.mozilla.firefox", 0, nullptr, "https://a.example/ with Firefox"},
      {"com.apple.safari", 0, nullptr, "https://a.example/ with Lowercase"},
      {"com.apple.safari", 1, nullptr, "https://a.example/ with Lowercase"},
      // No browser: the default one, never the address's own application.
      {std::nullopt, 0, nullptr, "https://a.example/ with Firefox"},
      {"com.apple.Safari", 2, nullptr, nullptr},
  };
  // Presentation 0 is a tab, 1 a window and 2 neither. Safari and the second browser get a script
  // either way. kFirefox's tab goes through the workspace and its window through a script. The
  // lower-case identifier always goes through the workspace.
  for (const auto& c : cases) {
    SimEvents::shared().clear();
    auto item = WebPageItem::itemWithFrame(kFrame);
    item->setWebPageAddress("https://a.example/");
    item->setPreferredBrowserBundleIdentifier(c.browser);
    item->setPresentationType(c.presentation);
    // settle runs the invocation's pending work before the logs are read.
    item->invoke();
    settle();
    const auto scripts = SimEvents::shared().textsOfKind("script");
    const auto opened = SimEvents::shared().textsOfKind("open");
    const std::string label = c.browser.value_or("none") + " " + std::to_string(c.presentation);
    if (c.firstLine) {
      ASSERT_EQ(scripts.size(), 1u) << label;
      // Only the first line is checked here; the script bodies are tested below.
      EXPECT_EQ(lines(scripts[0]).front(), c.firstLine) << label;
    } else {
      EXPECT_TRUE(scripts.empty()) << label;
    }
    if (c.opened)
      EXPECT_EQ(opened, std::vector<std::string>{c.opened}) << label;
    else
      EXPECT_TRUE(opened.empty()) << label;
  }

  // A file address shows in the default browser; one that is no URL opens nothing.
  SimEvents::shared().clear();
  // A file URL with no browser set goes to the default browser; text that is no URL records no
  // open.
  for (const char* address : {"file:///etc/passwd", "no url"}) {
    auto item = WebPageItem::itemWithFrame(kFrame);
    item->setWebPageAddress(address);
    item->setPreferredBrowserBundleIdentifier(std::nullopt);
    item->invoke();
  }
  EXPECT_EQ(SimEvents::shared().textsOfKind("open"),
            std::vector<std::string>{"file:///etc/passwd with Firefox"});
}

TEST_F(WebPageItemTest, ScriptsHoldTheAddressEscapedLineForLine) {
  auto item = WebPageItem::itemWithFrame(kFrame);
  // The address holds quotes and a backslash, to test the escaping.
  item->setWebPageAddress("https://a.example/q?\"x\"\\y");
  item->setPreferredBrowserBundleIdentifier("com.apple.Safari");
  const auto tab = lines(item->tabScriptSource().value());
  // The Safari tab script is 43 lines; the checks pick the lines that hold the address.
  ASSERT_EQ(tab.size(), 43u);
  EXPECT_EQ(tab[5], "       set tablist to every tab of win");
  // Both the address and its form with a trailing slash are matched, with quotes and backslashes
  // escaped.
  EXPECT_EQ(tab[15],
            "                 if addy is equal to \"https://a.example/q?\\\"x\\\"\\\\y\" or addy is "
            "equal to \"https://a.example/q?\\\"x\\\"\\\\y/\" then");
  // The same match for the http alternative.
  EXPECT_EQ(tab[19],
            "                 if addy is equal to \"http://a.example/q?\\\"x\\\"\\\\y\" or addy is "
            "equal to \"http://a.example/q?\\\"x\\\"\\\\y/\" then");
  EXPECT_EQ(tab[20], "                    set current tab of win to t");
  // When no tab matches, a new tab opens at the address.
  EXPECT_EQ(tab[35],
            "                set current tab to (make new tab with properties "
            "{URL:\"https://a.example/q?\\\"x\\\"\\\\y\"})");
  EXPECT_EQ(tab[42], "end tell");
  const auto window = lines(item->windowScriptSource().value());
  // The window script has four lines, with the activate line indented by a tab.
  EXPECT_EQ(window, (std::vector<std::string>{
                        "tell application \"/Applications/Safari.app\"",
                        "    make new document with properties {URL:\"https://a.example/"
                        "q?\\\"x\\\"\\\\y\"}",
                        "\tactivate", "end tell"}));

  item->setPreferredBrowserBundleIdentifier("com.google.Chrome");
  const auto chromeTab = lines(item->tabScriptSource().value());
  ASSERT_EQ(chromeTab.size(), 12u);
  // With the second browser's identifier, the tab script compares windows using the not-equal
  // sign, a non-ASCII character.
  EXPECT_EQ(chromeTab[2], "  if windows \u2260 {} then");
  EXPECT_EQ(chromeTab[9], "    set URL of (active tab of window 1) to \"https://a.example/q?\\\"x\\\"\\\\y\"");
  const auto chromeWindow = lines(item->windowScriptSource().value());
  ASSERT_EQ(chromeWindow.size(), 21u);
  EXPECT_EQ(chromeWindow[9], "\t\t\t\t\tset URL to \"https://a.example/q?\\\"x\\\"\\\\y\"");
  EXPECT_EQ(chromeWindow[16], "\t\t\tdelay 0.25");
  item->setPreferredBrowserBundleIdentifier("org.mozilla.firefox");
  // kFirefox has no tab script, which is why its tab opens through the workspace; its window
  // script sends command-N.
  EXPECT_FALSE(item->tabScriptSource());
  const auto firefox = lines(item->windowScriptSource().value());
  ASSERT_EQ(firefox.size(), 8u);
  EXPECT_EQ(firefox[3], "    keystroke \"n\" using command down");

  // Without a scheme there is no alternative and the placeholder stays.
  item->setPreferredBrowserBundleIdentifier("com.apple.Safari");
  item->setWebPageAddress("www.a.example");
  // Without a scheme there is no alternative, so the alternative's match keeps its placeholder
  // unreplaced.
  EXPECT_NE(lines(item->tabScriptSource().value())[19].find("\"<surl>\""), std::string::npos);
}

// The scripts played by the simulated browsers: each ends with the address
// in the window and tab a browser would show it in, whatever it holds.
TEST_F(WebPageItemTest, TheScriptsPlayOnTheBrowsersWindowsAndTabs) {
  using platform::sim::SimWindowServer;
  using Tabs = std::vector<std::string>;
  const std::string address = "https://a.example/q?\"x\"\\y";
  const std::string alternative = "http://a.example/q?\"x\"\\y";
  const std::string blank = platform::sim::kBlankTabAddress;
  const std::string start = "https://start.example/";
  // Adds a browser window with the given tabs, titled after its last tab or "Settings" when it has
  // none, and returns its number, or 0 on failure.
  auto window = [](const std::string& id, Tabs tabs) {
    auto number = SimWorkspace::shared().addWindow(id, tabs.empty() ? "Settings" : tabs.back(),
                                                   platform::Rect(100, 100, 800, 600), tabs);
    EXPECT_TRUE(number);
    return number ? *number : 0;
  };
  struct Case {
    const char* label;
    std::string browser;
    std::int32_t presentation;
    std::function<void()> before;  // the browser's state; it does not run without it
    std::vector<Tabs> after;       // its windows front to back
  } cases[] = {
      {"Safari window", WebPageItem::kSafari, 1,
       [&] { window(WebPageItem::kSafari, {start}); }, {{address}, {start}}},
      {"Safari window, not running", WebPageItem::kSafari, 1, nullptr, {{address}}},
      // The alternative address with a trailing "/" is selected, no tab added.
      {"Safari tab showing the page", WebPageItem::kSafari, 0,
       [&] { window(WebPageItem::kSafari, {alternative + "/", start}); },
       {{start, alternative + "/"}}},
      // A window without tabs is passed over.
      {"Safari tab", WebPageItem::kSafari, 0,
       [&] {
         window(WebPageItem::kSafari, {start});
         window(WebPageItem::kSafari, {});
       },
       {{}, {start, address}}},
      {"Safari tab, only a minimized window", WebPageItem::kSafari, 0,
       [&] {
         SimWindowServer::shared().setWindowMinimized(window(WebPageItem::kSafari, {start}), true);
       },
       {{address}, {start}}},
      {"Safari tab, not running", WebPageItem::kSafari, 0, nullptr, {{address}}},
      {"Chrome window", WebPageItem::kChrome, 1, [&] { window(WebPageItem::kChrome, {start}); },
       {{address}, {start}}},
      // Started by the script, it opens a window whose tab takes the address.
      {"Chrome window, not running", WebPageItem::kChrome, 1, nullptr, {{address}}},
      {"Chrome tab", WebPageItem::kChrome, 0, [&] { window(WebPageItem::kChrome, {start}); },
       {{start, address}}},
      {"Chrome tab, no window", WebPageItem::kChrome, 0, [] {}, {{address}}},
      {"Chrome tab, not running", WebPageItem::kChrome, 0, nullptr, {{blank, address}}},
      // Command-N, then the address in the new window.
      {"Firefox window", WebPageItem::kFirefox, 1, [&] { window(WebPageItem::kFirefox, {start}); },
       {{address}, {start}}},
      {"Firefox window, not running", WebPageItem::kFirefox, 1, nullptr, {{address}, {blank}}},
  };
  // All three browsers quit first; a case without before leaves its browser not running, so the
  // script has to start it.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    for (const auto& id : {WebPageItem::kSafari, WebPageItem::kChrome, WebPageItem::kFirefox})
      (void)SimWorkspace::shared().quit(id);
    if (c.before) {
      // The browser is launched before the case sets up its windows.
      ASSERT_TRUE(SimWorkspace::shared().launch(c.browser, false));
      c.before();
    }
    auto item = WebPageItem::itemWithFrame(kFrame);
    item->setWebPageAddress(address);
    item->setPreferredBrowserBundleIdentifier(c.browser);
    item->setPresentationType(c.presentation);
    item->invoke();
    settle();
    std::vector<Tabs> windows;
    // Windows are read front to back with their tab lists; each window's title must be its last
    // tab.
    for (long number : platform::sim::browserWindows(c.browser)) {
      auto shown = SimWindowServer::shared().foreignWindow(number);
      ASSERT_TRUE(shown);
      windows.push_back(shown->tabs);
      if (!shown->tabs.empty()) EXPECT_EQ(shown->title, shown->tabs.back());
    }
    EXPECT_EQ(windows, c.after);
    auto front = platform::Workspace::shared().frontmostApplication();
    // Every case ends with its browser frontmost.
    EXPECT_EQ(front ? front->bundleIdentifier() : std::string(), c.browser);
  }
}

// The Safari tab script's error line goes to the log whether or not a log
// capture runs; the other scripts log nothing.
TEST_F(WebPageItemTest, TheSafariTabScriptLogsItsErrors) {
  // The observer may be called on another thread, hence the mutex around the list.
  std::mutex mutex;
  std::vector<std::string> logged;
  const int token = platform::addLogObserver([&](platform::LogLevel, const std::string& line) {
    std::lock_guard lock(mutex);
    // Only lines starting with "Errors: " are kept.
    if (line.starts_with("Errors: ")) logged.push_back(line);
  });
  // Four runs, both scripted browsers in both presentations; exactly one empty "Errors: {}" line
  // is expected.
  for (const auto& browser : {WebPageItem::kSafari, WebPageItem::kChrome})
    for (std::int32_t presentation : {0, 1}) {
      auto item = WebPageItem::itemWithFrame(kFrame);
      item->setWebPageAddress("https://a.example/");
      item->setPreferredBrowserBundleIdentifier(browser);
      item->setPresentationType(presentation);
      item->invoke();
      settle();
    }
  // Removed before reading, so no more lines arrive while the list is compared.
  platform::removeLogObserver(token);
  std::lock_guard lock(mutex);
  EXPECT_EQ(logged, std::vector<std::string>{"Errors: {}"});
}

TEST_F(WebPageItemTest, TheAlternativeAddressSwapsEveryOccurrence) {
  struct Case {
    const char* address;
    std::optional<std::string> alternative;
  } cases[] = {{"https://a.example/https", "http://a.example/http"},
               {"http://a.example/http", "https://a.example/https"},
               {"httpx://a", "httpsx://a"},
               {"ftp://a.example/", std::nullopt},
               {"www.a.example", std::nullopt}};
  // Swaps http and https at every occurrence in the address, not only in the scheme, so httpx
  // becomes httpsx; an address without http in it has no alternative.
  for (const auto& c : cases)
    EXPECT_EQ(WebPageItem::alternativeAddress(c.address), c.alternative) << c.address;
}

TEST_F(WebPageItemTest, AutomaticAutoTypeRunsOnceTheBrowserIsInFront) {
  auto typist = autoType("Login");
  auto item = pageRunning(typist, 0);
  SimEvents::shared().clear();
  item->invoke();
  settle();
  // Scripts run by the opening itself, so the auto-type's run is counted on top of these.
  const std::size_t opening = scriptRuns();
  // Just under one second: nothing yet.
  advance(1.0 - 1e-3);
  EXPECT_EQ(autoTypingNotices(), 0);
  advance(2.5);  // the delay, then the application manager's next tick
  // The notice appears only once Safari is frontmost.
  EXPECT_EQ(autoTypingNotices(), 1);
  EXPECT_TRUE(platform::Workspace::shared().frontmostApplication());
  EXPECT_EQ(platform::Workspace::shared().frontmostApplication()->bundleIdentifier(),
            "com.apple.Safari");
  // The auto-type item runs its script after its own delay.
  advance(AutoTypeItem::kRunDelay + 0.01);
  EXPECT_EQ(scriptRuns(), opening + 1) << "the auto-type item ran";

  // An identifier naming no live auto-type item still shows the notice once
  // the browser is in front, and runs nothing; not even the web page item
  // naming itself.
  for (bool self : {false, true}) {
    SimEvents::shared().clear();
    auto orphan = pageRunning(nullptr, 0);
    // An item naming itself is not taken as its own auto-type.
    if (self) orphan->setAutoTypeID(orphan->uniqueID());
    orphan->invoke();
    settle();
    const std::size_t opened = scriptRuns();
    advance(1.0 - 1e-3);
    EXPECT_EQ(autoTypingNotices(), 0) << self;
    advance(20);
    EXPECT_EQ(autoTypingNotices(), 1) << self;
    EXPECT_EQ(scriptRuns(), opened) << self;
    // No execution is left queued with the application manager.
    EXPECT_EQ(quorvant->applicationManager()->pendingExecutionCount(), 0u) << self;
  }
}

// The auto type run after the page opens keeps to its own application: one
// limited to TextEdit types there, not into the browser the page brought
// forward; one without a limit types into the browser.
TEST_F(WebPageItemTest, TheAutoTypeTypesIntoTheApplicationItIsLimitedTo) {
  // TextEdit is installed so the limited auto-type has an application to type into.
  platform::InstalledApplication textEdit;
  textEdit.bundleIdentifier = "com.apple.TextEdit";
  textEdit.name = "TextEdit";
  SimWorkspace::shared().addInstalledApplication(textEdit);
  struct Case {
    bool limited;
    std::string receiver;
    std::string other;
  };
  const Case cases[] = {{true, "com.apple.TextEdit", WebPageItem::kSafari},
                        {false, WebPageItem::kSafari, "com.apple.TextEdit"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.limited ? "limited to TextEdit" : "not limited");
    // One text element that types KR.
    const PlistDictionary text{{"AutoTypeElementType", PlistValue(1)}, {"Text", PlistValue("KR")}};
    auto typist = AutoTypeItem::itemWithFrame(
        kFrame, PlistDictionary{{"Item Name", PlistValue("Login")},
                                {"AutoTypeItemApplicationBundleIdentifier",
                                 PlistValue("com.apple.TextEdit")},
                                {"AutoTypeItemInApplication", PlistValue(c.limited)},
                                {"AutoTypeElements", PlistValue(platform::PlistArray{PlistValue(text)})}});
    ASSERT_TRUE(typist);
    auto item = pageRunning(typist, 0);
    platform::sim::SimAppTexts::shared().reset();
    item->invoke();
    settle();
    // Four seconds for the opening and the notice, then the auto-type's delay.
    advance(4 + AutoTypeItem::kRunDelay);
    EXPECT_EQ(autoTypingNotices(), 1);
    // The text lands only in the receiver; the other application gets none.
    EXPECT_EQ(platform::sim::SimAppTexts::shared().text(c.receiver), "KR");
    EXPECT_EQ(platform::sim::SimAppTexts::shared().text(c.other), "");
    EXPECT_EQ(quorvant->applicationManager()->pendingExecutionCount(), 0u);
    // Cleared so the next case counts its own notices.
    SimEvents::shared().clear();
  }
}

TEST_F(WebPageItemTest, ThePromptRunsTheAutoTypeOnlyWhenConfirmed) {
  auto typist = autoType("Login");
  // The prompt's text is 60 characters long.
  EXPECT_EQ(WebPageItem::kPromptText.size(), 60u);
  struct Case {
    std::uint16_t key;
    platform::EventType type;
    bool runs;
  } cases[] = {{36, platform::kEventKeyDown, true},  {49, platform::kEventKeyDown, true},
               {76, platform::kEventKeyUp, true},    {53, platform::kEventKeyDown, false},
               {51, platform::kEventKeyUp, false}};
  // Codes 36, 49 and 76 confirm and run the auto-type, while 53 and 51 abort it; each case sends
  // its key as the event type given in the table.
  for (const auto& c : cases) {
    SimEvents::shared().clear();
    auto item = pageRunning(typist, 1);
    item->invoke();
    // Under half a second: no prompt yet.
    advance(0.5 - 1e-3);
    EXPECT_FALSE(item->notification()) << c.key;
    advance(1.5);
    auto prompt = item->notification();
    ASSERT_TRUE(prompt) << c.key;
    EXPECT_TRUE(prompt->isVisible());
    // The prompt floats above ordinary windows.
    EXPECT_EQ(prompt->level(), platform::kFloatingWindowLevel);
    EXPECT_EQ(SimEvents::shared().textsOfKind("notice").front(), WebPageItem::kPromptText);
    const platform::Event event;
    // Key code 0 is not handled, and the prompt stays.
    EXPECT_FALSE(item->monitorKeyEvent(event, c.type, 0, 0)) << "other keys pass";
    EXPECT_TRUE(item->notification());
    // A listed key is consumed and closes the prompt at once.
    EXPECT_TRUE(item->monitorKeyEvent(event, c.type, c.key, 0)) << c.key;
    EXPECT_FALSE(item->notification()) << c.key;
    EXPECT_FALSE(prompt->isVisible()) << c.key;
    advance(0.01);
    EXPECT_EQ(autoTypingNotices(), c.runs ? 1 : 0) << c.key;
    // An abort is recorded on the item.
    EXPECT_EQ(item->autoTypeInvocationAborted(), !c.runs) << c.key;
    advance(40);  // the 30 s removal finds nothing more to do
    EXPECT_EQ(autoTypingNotices(), c.runs ? 1 : 0) << c.key;
  }

  // Unanswered, the prompt goes after 30 s and nothing runs.
  SimEvents::shared().clear();
  auto item = pageRunning(typist, 1);
  item->invoke();
  advance(2);
  ASSERT_TRUE(item->notification());
  // kPromptLifetime after the prompt appeared, it is gone.
  advance(WebPageItem::kPromptLifetime);
  EXPECT_FALSE(item->notification());
  EXPECT_EQ(autoTypingNotices(), 0);
}

TEST_F(WebPageItemTest, AClickOnThePromptConfirmsAClickElsewherePassesOn) {
  auto typist = autoType("Login");
  for (bool onPrompt : {true, false}) {
    SimEvents::shared().clear();
    auto item = pageRunning(typist, 1);
    item->invoke();
    advance(2);
    auto prompt = item->notification();
    ASSERT_TRUE(prompt);
    // Its middle, in the event's coordinates (y down from the screen's top).
    const platform::Rect frame = prompt->frame();
    platform::Event click;
    click.type = platform::kEventLeftMouseDown;
    click.location = onPrompt ? platform::Point{frame.midX(), 900 - frame.midY()}
                              : platform::Point{5, 890};
    // Returns whether the click is consumed, which happens only when it lands on the prompt.
    EXPECT_EQ(item->monitorMouseEvent(click), onPrompt);
    EXPECT_TRUE(item->notification()) << "removed only later";
    if (onPrompt) {
      // A click on the prompt makes it fully transparent at once.
      EXPECT_EQ(prompt->alphaValue(), 0);
    }
    // When confirmed, the prompt stays for just under 0.1 s; a click elsewhere has it removed
    // within the next few milliseconds.
    advance(onPrompt ? 0.1 - 1e-3 : 0);
    if (onPrompt) {
      EXPECT_TRUE(item->notification());
    }
    advance(2e-3);
    EXPECT_FALSE(item->notification()) << onPrompt;
    advance(0.01);
    // Only the click on the prompt runs the auto-type.
    EXPECT_EQ(autoTypingNotices(), onPrompt ? 1 : 0);
  }
}

TEST_F(WebPageItemTest, TheConfigureMenuOffersALiveAutoType) {
  auto typist = autoType("Login");
  auto item = pageRunning(typist, 0);
  item->setName("Mail");
  auto titles = [&] {
    std::vector<std::string> out;
    for (const auto& entry : item->configureMenuItems())
      out.push_back(entry->isSeparatorItem() ? "-" : entry->title());
    return out;
  };
  auto entries = titles();
  ASSERT_GE(entries.size(), 3u);
  EXPECT_EQ(entries[0], "Configure Mail...");
  // The second entry names the auto-type item, with the dots inside the quotes.
  EXPECT_EQ(entries[1], "Configure Auto Type \"Login...\"");
  EXPECT_EQ(entries[2], "-");
  item->setInvokeAutoType(false);
  // Without auto-type, the second entry is a separator.
  EXPECT_EQ(titles()[1], "-");
  item->setInvokeAutoType(true);
  typist.reset();
  EXPECT_EQ(titles()[1], "-") << "its auto-type item was deleted";
}

TEST_F(WebPageItemTest, EditingRedrawsOnlyForANewAddressOrName) {
  std::optional<WebPageItemSettings> shown;
  std::optional<WebPageItemSettings> answer;
  // The runner records the settings it was shown and completes with answer; when answer is empty
  // it never completes, as when the editor is cancelled.
  WebPageItem::setEditorRunner([&](const WebPageItemSettings& current, const auto& completion) {
    shown = current;
    if (answer) completion(*answer);
  });
  // Without an address, invoking edits instead of opening.
  auto item = WebPageItem::itemWithFrame(kFrame);
  SimEvents::shared().clear();
  // With no address, invoke opens the editor and nothing opens in a browser.
  item->invoke();
  settle();
  ASSERT_TRUE(shown);
  EXPECT_FALSE(shown->address);
  EXPECT_EQ(shown->name, "Web Page");
  EXPECT_EQ(shown->invocationMethod, 1);
  EXPECT_TRUE(SimEvents::shared().textsOfKind("open").empty());

  auto stale = platform::Image::make({8, 8});
  const std::string otherPage = "https://www.velmora.com/quorvant/Quorvant.html";
  item->setWebPageAddress(kSitePage);
  struct Case {
    const char* change;
    std::function<void(WebPageItemSettings&)> edit;
    bool redrawn;
  } cases[] = {
      {"browser", [](auto& s) { s.browserIdentifier = "com.google.Chrome"; }, false},
      {"method and auto type", [](auto& s) { s.invocationMethod = 0; s.invokeAutoType = true; },
       false},
      {"name", [](auto& s) { s.name = "Other"; }, true},
      {"address", [&](auto& s) { s.address = otherPage; }, true},
      {"nothing", [](auto&) {}, false},
  };
  for (const auto& c : cases) {
    for (const auto& page : {kSitePage, otherPage})
      quorvant->imageManager()->cacheImageAsIcon(stale, page);
    // Starts from the shown settings with the item's current address, name and browser, so only
    // the case's edit differs.
    WebPageItemSettings edited = *shown;
    edited.address = item->webPageAddress();
    edited.name = item->name();
    edited.browserIdentifier = item->preferredBrowserBundleIdentifier();
    c.edit(edited);
    answer = edited;
    // configure runs the editor and applies its answer.
    item->configure();
    EXPECT_EQ(item->preferredBrowserBundleIdentifier(), edited.browserIdentifier) << c.change;
    EXPECT_EQ(item->invokeAutoType(), edited.invokeAutoType) << c.change;
    EXPECT_EQ(item->autoTypeInvocationMethod(), edited.invocationMethod) << c.change;
    EXPECT_EQ(item->name(), edited.name) << c.change;
    // Only a new name or a new address re-renders the icon; any other change keeps the stale one.
    EXPECT_EQ(cachedIcon(*item->webPageAddress()) != stale, c.redrawn) << c.change;
  }
  // Cancel: nothing changes.
  answer.reset();
  // No completion, so the name set in the "name" case stays.
  item->configure();
  EXPECT_EQ(item->name(), "Other");
}

}  // namespace

}  // namespace web_page_item_tests
