// The script's forms for the auto-type dialog: fields by label, the element
// list's rows (click, add, delete, type) and what the list shows, played in
// the dialog of an item in this process.
#include <gtest/gtest.h>

#include <sstream>

#include "../application/AppFixture.h"
#include "AutoTypeWindowController/AutoTypeWindowController.h"
#include "DriverTestSupport.h"
#include "Item/Custom/AutoTypeItem.h"
#include "driver/Driver.h"

namespace auto_type_dialog_script_tests {

namespace {

// Each test gets a launched app, a driver whose output goes to out and err, and a fresh 64x64
// auto-type item that no dialog has touched.
class AutoTypeDialogScriptTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    launch();
    advance(7);  // the start-up notices lie over the dialog until then
    driver = std::make_unique<driver::Driver>(delegate, driver::DriverOptions{}, out, err);
    item = AutoTypeItem::itemWithFrame(platform::Rect(0, 0, 64, 64));
  }
  void TearDown() override {
    // The run loop's idle handler is cleared first, then the driver is released, and only then is
    // the app torn down.
    platform::RunLoop::main().setIdleHandler(nullptr);
    driver.reset();
    AppTest::TearDown();
  }
  // Runs the lines in order and stops at the first that fails, recording it in failed so the
  // assertion message names it; returns true only if every line passed.
  bool lines(std::initializer_list<const char*> script) {
    for (const char* line : script)
      if (!driver->execute(scriptLine(line))) {
        failed = line;
        return false;
      }
    return true;
  }
  // Returns true when the line fails. lastError is updated only if this run added an error event,
  // so comparing against the count taken before keeps an older message from being taken as this
  // one.
  bool fails(const char* line) {
    const auto before = platform::sim::SimEvents::shared().textsOfKind("error").size();
    if (driver->execute(scriptLine(line))) return false;
    auto errors = platform::sim::SimEvents::shared().textsOfKind("error");
    if (errors.size() > before) lastError = errors.back();
    return true;
  }

  std::ostringstream out, err;
  std::unique_ptr<driver::Driver> driver;
  std::shared_ptr<AutoTypeItem> item;
  std::string failed, lastError;
};

// Each lambda given to play is one step taken while the dialog runs modally. The first builds two
// elements and deletes the second, which holds a menu path and so asks for confirmation. The
// second step answers that alert, and the third checks what is left and presses OK.
TEST_F(AutoTypeDialogScriptTest, TheFormsBuildAnItemInTheDialog) {
  auto dialog = AutoTypeWindowController::initWithAutoTypeItem(item);
  bool built = false, asked = false, done = false;
  play({[&] {
          built = lines({
              "expect elements",
              "expect element selected none",
              "expect field \"Item Name\" \"AutoType\"",
              "expect field \"Text\" hidden",
              "expect field \"Application Name\" hidden",
              "expect field \"Choose Application\" hidden",
              "press \"Add Element\"",
              "expect elements \"None\"",
              "expect element selected 1",
              "choose element 1 \"Type Text\"",
              "expect field \"Text\" visible",
              "expect field \"Details\" \"Text:\"",
              "set field \"Text\" \"Dear Sir,\"",
              "set checkbox \"Shift Modifier\" on",
              "click element 1 add",
              "expect elements \"Type Text\" \"None\"",
              "expect element selected 2",
              "choose element 2 \"Select Menu Item\"",
              "set field \"Menu Path\" \"TextEdit:File:Save\"",
              "click element 1",
              "expect element selected 1",
              "expect field \"Text\" \"Dear Sir,\"",
              "expect field \"Menu Path\" hidden",
              "set field \"Item Name\" \"Greeting\"",
              "set field \"Abbreviation\" \"gr1\"",
              "set checkbox \"Invoke When Typed\" on",
              "set checkbox \"Invoke In Application\" on",
              "expect field \"Choose Application\" visible",
              "set checkbox \"Invoke In Application\" off",
              "click element 2 delete",  // holds a menu path: asks
          });
        },
        [&] { asked = lines({"expect alert \"Remove Element?\"", "answer \"Remove\""}); },
        [&] {
          done = lines({"expect elements \"Type Text\"", "answer \"OK\""});
        }});
  // OK ends the modal run with true; the item then holds the name, abbreviation and single element
  // set by the script.
  EXPECT_TRUE(dialog->runModal());
  EXPECT_TRUE(built) << failed;
  EXPECT_TRUE(asked) << failed;
  EXPECT_TRUE(done) << failed;
  EXPECT_EQ(item->name(), "Greeting");
  EXPECT_EQ(item->invocationAbbreviation(), "gr1");
  EXPECT_TRUE(item->invocationAbbreviationEnabled());
  ASSERT_EQ(item->elements().size(), 1u);
  EXPECT_EQ(item->elements()[0]->text(), "Dear Sir,");
  // The test expects the "Shift Modifier" checkbox to give modifiers 0x20000.
  EXPECT_EQ(item->elements()[0]->modifiers(), 0x20000u);
}

// Before the dialog opens, a form fails with a no-dialog error. Inside it, each failure lists what
// is there: element count, types, fields, or checkbox names with their shown titles.
TEST_F(AutoTypeDialogScriptTest, FormsThatFindNothingFailAndSayWhatIsThere) {
  EXPECT_TRUE(fails("click element 1"));
  EXPECT_EQ(lastError, "click element: no dialog of this program is open");
  auto dialog = AutoTypeWindowController::initWithAutoTypeItem(item);
  bool done = false;
  play({[&] {
    EXPECT_TRUE(fails("click element 1"));
    EXPECT_EQ(lastError, "click element: the dialog \"Auto Type\" has no element 1 (elements: 0)");
    lines({"press \"Add Element\""});
    EXPECT_TRUE(fails("choose element 1 \"Type Novel\""));
    EXPECT_NE(lastError.find("element 1 has no type \"Type Novel\" (types: \"None\" \"Type Text\""),
              std::string::npos)
        << lastError;
    EXPECT_TRUE(fails("set field \"Nickname\" \"x\""));
    EXPECT_NE(lastError.find("has no field \"Nickname\" (fields: "), std::string::npos)
        << lastError;
    EXPECT_TRUE(fails("set field \"Menu Path\" \"x\""));
    EXPECT_EQ(lastError, "set field: \"Menu Path\" is hidden");
    // A box named by its label: the title it shows leads to the name.
    EXPECT_TRUE(fails("set checkbox \"Only in application:\" on"));
    EXPECT_NE(lastError.find("\"Invoke When Typed\" (shows \"Invoke when typed\"), "
                             "\"Invoke In Application\" (shows \"Only in application:\")"),
              std::string::npos)
        << lastError;
    EXPECT_TRUE(fails("expect field \"Item Name\" \"Other\""));
    EXPECT_TRUE(fails("expect elements \"Pause\""));
    EXPECT_TRUE(fails("expect element selected none"));
    EXPECT_TRUE(fails("expect field \"Pause Seconds\" visible"));
    // done is set before Cancel is answered, so a true done together with a false runModal shows
    // that every check inside ran.
    done = true;
    lines({"answer \"Cancel\""});
  }});
  EXPECT_FALSE(dialog->runModal());
  EXPECT_TRUE(done);
}

// Element numbers count from 1, so 0 is refused. A quoted "visible" is a value to compare rather
// than the keyword, and a bare "expect elements" parses as an expected empty list.
TEST_F(AutoTypeDialogScriptTest, MalformedLinesAreRefused) {
  expectRefused({
      {"set field \"Item Name\"", "usage: set"},
      {"click element 0", "usage: click element N"},
      {"click element 1 middle", "usage: click element N"},
      {"choose element x \"Pause\"", "usage: choose element N"},
      {"choose element 1", "usage: choose element N"},
      {"expect field \"Item Name\" shown", "usage: expect field"},
      {"expect element 1", "usage: expect element"},
      {"expect element selected 0", "usage: expect element"},
  });
  for (const char* line : {"expect field \"Item Name\" \"visible\"", "expect elements",
                           "press \"Add Element\"", "click element 2 add"})
    EXPECT_TRUE(driver::parseDesktopScript(line, "s").ok()) << line;
}

}  // namespace

}  // namespace auto_type_dialog_script_tests
