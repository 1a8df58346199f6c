// The web page editor: its lists, what it preselects and hides, the checks
// of OK, the browser it remembers, and what it hands back.
#include <gtest/gtest.h>

#include "../AppFixture.h"
#include "Item/Custom/AutoTypeItem.h"
#include "WebPageUtilityWindowController/WebPageUtilityWindowController.h"
#include "platform/KeyCodes.h"
#include "platform/sim/SimAlerts.h"

namespace web_page_utility_window_controller_tests {

using namespace platform;

namespace {

using Controller = WebPageUtilityWindowController;
// User-defaults key under which the dialog remembers a browser by its display name, not its bundle
// identifier; storedBrowser reads it back.
const std::string kBrowserDefault = "WebPageUtilityWindowControllerBrowserName";

// Each test starts from a launched application whose start-up notices have passed. TearDown clears
// the main run loop's idle handler so that none set during one test is still there for the next.
class WebPageEditorTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    launch();
    advance(7);  // the start-up notices go first
  }
  void TearDown() override {
    RunLoop::main().setIdleHandler(nullptr);
    AppTest::TearDown();
  }
  // Registers each (bundle identifier, name) pair as an installed application that lists http
  // among what it opens, as a browser would.
  static void installBrowsers(const std::vector<std::pair<std::string, std::string>>& browsers) {
    for (const auto& [id, name] : browsers) {
      InstalledApplication app;
      app.bundleIdentifier = id;
      app.name = name;
      app.opens = {"http"};
      sim::SimWorkspace::shared().addInstalledApplication(app);
    }
  }
  // The order matters: the first test expects the browser pop-up to list them in this same order,
  // first to third.
  static void installEveryBrowser() {
    installBrowsers({{"org.mozilla.firefox", "Firefox"},
                     {"com.apple.Safari", "Safari"},
                     {"com.google.Chrome", "Google Chrome"}});
  }
  // kept holds a strong reference so the auto type stays in existence while the dialog is built;
  // the first test drops every holder to make them all disappear.
  std::shared_ptr<AutoTypeItem> autoType(const std::string& name) {
    auto item = AutoTypeItem::itemWithFrame(Rect(0, 0, 32, 32));
    item->setName(name);
    kept.push_back(item);
    return item;
  }
  // Runs the dialog over `settings`, plays `acts` in it, and answers what
  // the completion received (none after a cancel).
  std::optional<WebPageItemSettings> run(const WebPageItemSettings& settings,
                                         std::vector<std::function<void(Controller&)>> acts) {
    // handed stays empty unless the completion runs, so a cancelled dialog answers nullopt.
    std::optional<WebPageItemSettings> handed;
    bool returned = false;
    // The completion writes through references to locals of run. The returned flag checks that it
    // fires while runModal is still running, not after it returns.
    auto dialog = Controller::initWithSettings(settings, [&](const WebPageItemSettings& edited) {
      EXPECT_FALSE(returned) << "the completion runs before runModal returns";
      handed = edited;
    });
    // last keeps the dialog so a test can read its auto type list after the run.
    last = dialog;
    std::vector<std::function<void()>> played;
    // The steps go to play before runModal starts, because runModal does not return until the
    // dialog ends. Capturing the shared_ptr keeps the dialog alive in every step.
    for (auto& act : acts) played.push_back([dialog, act] { act(*dialog); });
    play(played);
    dialog->runModal();
    returned = true;
    return handed;
  }
  // Chooses the entry whose title matches exactly; if none matches, a failure is recorded and the
  // selection is left as it was.
  static void choose(const std::shared_ptr<PopUpButton>& popUp, const std::string& title) {
    for (const auto& entry : popUp->itemArray())
      if (entry->title() == title) return popUp->chooseItem(entry);
    ADD_FAILURE() << "no entry " << title;
  }
  // Empty when nothing has been stored under the key.
  static std::optional<std::string> storedBrowser() {
    return UserDefaults::standard().stringForKey(kBrowserDefault);
  }
  std::shared_ptr<Controller> last;
  std::vector<std::shared_ptr<Item>> kept;
};

TEST_F(WebPageEditorTest, ListsBrowsersOncePreselectsAndHidesWhatIsMissing) {
  installEveryBrowser();
  auto login = autoType("Login");
  autoType("Sign");
  // The completion is null because this dialog is only inspected, never ended. Its window is asked
  // for first so that the controls read below are in place.
  auto dialog = Controller::initWithSettings({}, nullptr);
  dialog->window();
  EXPECT_EQ(dialog->webAddressTextField()->stringValue(), "http://");
  EXPECT_EQ(dialog->itemNameTextField()->stringValue(), "Web Site");
  EXPECT_EQ(dialog->bestBrowserPopUpMenu()->itemTitles(),
            (std::vector<std::string>{"Firefox", "Safari", "Google Chrome"}));
  EXPECT_TRUE(dialog->browserIsAlreadyAccountedFor({"Other Name", "com.apple.Safari"}));
  EXPECT_EQ(dialog->invokeAutoTypePopUpMenu()->itemTitles(),
            (std::vector<std::string>{"Login", "Sign"}));
  EXPECT_EQ(dialog->autoTypeInvocationMethodPopUpMenu()->itemTitles(),
            (std::vector<std::string>{"Automatically", "Manually"}));
  // With default settings the auto type pop-up is disabled even though two auto types exist.
  EXPECT_FALSE(dialog->invokeAutoTypePopUpMenu()->isEnabled());

  // Each case sets the item's browser, the stored name and the expected selection. The item's own
  // browser beats the stored name (third, not first). Without it, the stored name wins (first).
  // With neither, the second listed is chosen. An unknown identifier together with a stored name
  // that matches nothing falls back to the first listed.
  struct Case {
    std::optional<std::string> browser;
    std::optional<std::string> stored;
    const char* selected;
  } cases[] = {{"com.google.Chrome", "Firefox", "Google Chrome"},
               {std::nullopt, "Firefox", "Firefox"},
               {std::nullopt, std::nullopt, "Safari"},
               {"com.unknown", "Nothing Installed", "Firefox"}};
  for (const auto& c : cases) {
    if (c.stored)
      UserDefaults::standard().setString(*c.stored, kBrowserDefault);
    else
      UserDefaults::standard().removeObject(kBrowserDefault);
    WebPageItemSettings settings;
    settings.browserIdentifier = c.browser;
    // presentationType 1 should select the second presentation entry. An invocation method of 7,
    // beyond the two entries, still shows "Manually".
    settings.presentationType = 1;
    settings.invocationMethod = 7;
    auto shown = Controller::initWithSettings(settings, nullptr);
    shown->window();
    EXPECT_EQ(shown->bestBrowserPopUpMenu()->titleOfSelectedItem(), c.selected) << c.selected;
    EXPECT_EQ(shown->browserPresentationPopUpMenu()->indexOfSelectedItem(), 1);
    EXPECT_EQ(shown->autoTypeInvocationMethodPopUpMenu()->titleOfSelectedItem(), "Manually");
  }

  // Without browsers or auto types their controls are hidden.
  sim::SimWorkspace::shared().reset();
  // Every strong reference to the auto types is dropped: login, kept, and the first dialog, which
  // holds the ones it listed. After this the bare dialog finds none.
  login.reset();
  kept.clear();
  dialog.reset();  // it holds the auto types it listed
  auto bare = Controller::initWithSettings({}, nullptr);
  bare->window();
  // With no browsers and no auto types, all seven of these controls must be hidden.
  for (const auto& view : std::vector<std::shared_ptr<View>>{
           bare->bestBrowserPopUpMenu(), bare->bestBrowserTextField(),
           bare->browserPresentationPopUpMenu(), bare->invokeAutoTypeCheckBox(),
           bare->invokeAutoTypePopUpMenu(), bare->autoTypeInvocationMethodPopUpMenu(),
           bare->autoTypeInvocationMethodPrompt()})
    EXPECT_TRUE(view->isHidden());
}

// Runs the dialog four ways over one item and checks both what comes back and what is written to
// the stored browser default.
TEST_F(WebPageEditorTest, OkHandsBackTheEntriesAndRemembersOnlyAnotherBrowser) {
  installEveryBrowser();
  auto login = autoType("Login");
  auto sign = autoType("Sign");
  WebPageItemSettings settings;
  settings.address = "https://a.example/";
  settings.name = "A";
  settings.browserIdentifier = "com.google.Chrome";
  settings.autoTypeID = login->uniqueID();

  // The same browser again: the default is left alone.
  auto handed = run(settings, {[](Controller&) { sim::SimInput::shared().queueAnswer("OK"); }});
  // Confirming the item's own browser hands it back and leaves the default unset.
  ASSERT_TRUE(handed);
  EXPECT_EQ(handed->browserIdentifier, "com.google.Chrome");
  EXPECT_FALSE(storedBrowser());

  // Another browser is stored by name; the check box off still hands back
  // the auto type shown and the method chosen.
  handed = run(settings, {[&](Controller& d) {
                            // Every field is changed. "in a New Window" is the second presentation
                            // entry, handed back as 1 below.
                            d.webAddressTextField()->setStringValue("https://b.example/");
                            d.itemNameTextField()->setStringValue("B");
                            choose(d.bestBrowserPopUpMenu(), "Firefox");
                            choose(d.browserPresentationPopUpMenu(), "in a New Window");
                            choose(d.invokeAutoTypePopUpMenu(), "Sign");
                            choose(d.autoTypeInvocationMethodPopUpMenu(), "Automatically");
                          },
                          [](Controller&) { key(kVK_Return); }});
  ASSERT_TRUE(handed);
  EXPECT_EQ(handed->address, "https://b.example/");
  EXPECT_EQ(handed->name, "B");
  EXPECT_EQ(handed->browserIdentifier, "org.mozilla.firefox");
  EXPECT_EQ(handed->presentationType, 1);
  // The check box was never ticked, yet the auto type shown in the pop-up is still handed back.
  EXPECT_FALSE(handed->invokeAutoType);
  EXPECT_EQ(handed->autoTypeID, sign->uniqueID());
  // "Automatically" is the first method entry, so 0 is handed back.
  EXPECT_EQ(handed->invocationMethod, 0);
  // Choosing a browser other than the item's stores its display name, not its identifier.
  EXPECT_EQ(storedBrowser(), "Firefox");

  // An item without a browser always stores the one chosen.
  UserDefaults::standard().removeObject(kBrowserDefault);
  // With no browser on the item and no stored name, the second listed is preselected. Keypad Enter
  // confirms it, and its name is then stored.
  settings.browserIdentifier = std::nullopt;
  handed = run(settings, {[](Controller&) { key(kVK_ANSI_KeypadEnter); }});
  ASSERT_TRUE(handed);
  EXPECT_EQ(handed->browserIdentifier, "com.apple.Safari");
  EXPECT_EQ(storedBrowser(), "Safari");

  // Escape and Cancel hand back nothing; other keys do nothing.
  for (auto end : std::vector<std::function<void()>>{
           [] { key(kVK_Escape); }, [] { sim::SimInput::shared().queueAnswer("Cancel"); }}) {
    // Typing a letter must neither close the dialog nor confirm it. Either ending then closes the
    // dialog without running the completion.
    handed = run(settings, {[](Controller&) { key(kVK_ANSI_A); },
                            [](Controller& d) { EXPECT_TRUE(d.window()->isVisible()); },
                            [end](Controller&) { end(); }});
    EXPECT_FALSE(handed);
  }
}

// Every case must raise the same single alert, whether the name is empty or the address names no
// host.
TEST_F(WebPageEditorTest, AnEmptyNameOrAnAddressOfNoPageKeepsTheDialogOpen) {
  struct Case {
    const char* name;
    const char* address;
  } cases[] = {{"", "https://a.example/"},
               {"A", ""},
               {"A", "  "},
               // The field's own default, and its secure twin, name no page.
               {"A", "http://"},
               {"A", "HTTPS://"},
               // Nor do they with blanks around them, misspelt or with no host.
               {"A", "http:// "},
               {"A", " http://"},
               {"A", "http:"},
               {"A", "http:///"},
               {"A", "https:/"},
               {"A", "http://?"},
               {"A", "https://#top"},
               {"A", "http://user@"},
               {"A", "http://:8080/"},
               {"A", "http://a b.example/"}};
  for (const auto& c : cases) {
    WebPageItemSettings settings;
    std::string title, message;
    // The first step fills the fields and presses OK. The second finds exactly one alert, keeps
    // its texts and dismisses it with Return. The third checks that the dialog survived and
    // cancels it with Escape, so nothing is handed back.
    auto handed = run(settings, {[&](Controller& d) {
                                   d.itemNameTextField()->setStringValue(c.name);
                                   d.webAddressTextField()->setStringValue(c.address);
                                   d.okButtonPressed();
                                 },
                                 [&](Controller&) {
                                   auto alerts = sim::SimAlerts::shared().runningAlerts();
                                   ASSERT_EQ(alerts.size(), 1u);
                                   title = alerts[0]->messageText();
                                   message = alerts[0]->informativeText();
                                   key(kVK_Return);
                                 },
                                 [](Controller& d) {
                                   EXPECT_TRUE(d.window()->isVisible());
                                   key(kVK_Escape);
                                 }});
    // Stream the case so that a failure names which pair got through.
    EXPECT_FALSE(handed) << c.name << " " << c.address;
    EXPECT_EQ(title, "Hmm....");
    EXPECT_EQ(message, "Please enter both a name and a web address");
  }
}

// What names a page's host is handed back, without the blanks around it;
// addresses of other schemes are the browser's to open.
TEST_F(WebPageEditorTest, AnAddressNamingAHostIsHandedBackWithoutSurroundingBlanks) {
  // Pairs of typed text and the address expected back. Only surrounding blanks and tabs are
  // trimmed; an upper-case scheme, a bracketed IPv6 host with a port, user info before a host, and
  // a file URL all pass through unchanged.
  const std::pair<const char*, const char*> cases[] = {
      {"http://localhost", "http://localhost"},
      {"https://example.com/?q", "https://example.com/?q"},
      {"HTTP://Example.com", "HTTP://Example.com"},
      {"http://[::1]:8080/", "http://[::1]:8080/"},
      {"http://user@host.example", "http://user@host.example"},
      {"  https://a.example/page \t", "https://a.example/page"},
      {"file:///Users/someone/page.html", "file:///Users/someone/page.html"},
  };
  for (const auto& [typed, address] : cases) {
    auto handed =
        run({}, {[typed](Controller& d) {
                   d.webAddressTextField()->setStringValue(typed);
                   d.okButtonPressed();
                 },
                 // Only a refused address gets this far: its alert
                 // is answered and the dialog cancelled.
                 [](Controller&) { key(kVK_Return); }, [](Controller&) { key(kVK_Escape); }});
    // An empty result means the address was refused and the dialog cancelled by the later steps.
    ASSERT_TRUE(handed) << typed;
    EXPECT_EQ(handed->address, address);
  }
}

// OK hands back the auto type the pop-up shows: a deleted one's place is
// taken by the first, preselected; a new item ticked hands back the first.
TEST_F(WebPageEditorTest, OkHandsBackTheAutoTypeShown) {
  // Two auto types share the name "Login", so only unique IDs can tell the first from the second.
  auto login = autoType("Login");
  auto twin = autoType("Login");  // new auto types share their name
  autoType("Sign");
  // Case "deleted": the stored ID matches nothing, so the first item is shown. "new item, ticked":
  // no ID and a click on the box also shows the first. The last two cases store the twin's ID and
  // must show the twin, not the first "Login".
  struct Case {
    const char* label;
    std::optional<std::string> stored;
    bool invoke;
    bool tick;
    std::string shown;
  } cases[] = {
      {"deleted", "deleted-item", true, false, login->uniqueID()},
      {"new item, ticked", std::nullopt, false, true, login->uniqueID()},
      {"box off", twin->uniqueID(), false, false, twin->uniqueID()},
      {"same name, second", twin->uniqueID(), true, false, twin->uniqueID()},
  };
  for (const auto& c : cases) {
    WebPageItemSettings settings;
    settings.address = "https://a.example/";
    settings.name = "A";
    settings.invokeAutoType = c.invoke;
    settings.autoTypeID = c.stored;
    long shownIndex = -1;
    auto handed = run(settings, {[&](Controller& d) {
                                   // The index is read before any tick, while the pop-up still
                                   // shows what was preselected.
                                   shownIndex = d.invokeAutoTypePopUpMenu()->indexOfSelectedItem();
                                   if (c.tick) d.invokeAutoTypeCheckBox()->performClick();
                                   key(kVK_Return);
                                 }});
    ASSERT_TRUE(handed) << c.label;
    EXPECT_EQ(handed->autoTypeID, c.shown) << c.label;
    ASSERT_GE(shownIndex, 0) << c.label;
    // Maps the pop-up's index back through the dialog's item list, so the ID handed back must be
    // the one the pop-up displayed.
    EXPECT_EQ(last->autoTypeItems().at(static_cast<std::size_t>(shownIndex))->uniqueID(), c.shown)
        << c.label;
    // The flag is on when the item already had it or the box was ticked in the dialog.
    EXPECT_EQ(handed->invokeAutoType, c.invoke || c.tick) << c.label;
  }
}

}  // namespace

}  // namespace web_page_utility_window_controller_tests
