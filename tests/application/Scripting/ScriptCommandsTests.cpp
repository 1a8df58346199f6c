/*
 * Drives the scripting verbs that invoke items by name through the shared command registry and
 * checks each reply's error number and result text. NamedItem and NamedProvider append to one
 * shared invocation log. Each entry records whether the panel was flagged visible when the call
 * ran and whether the window was actually shown. Tests can therefore check both what ran and
 * whether the panel was prepared, left up or dismissed afterwards. The fixture also collects log
 * lines under a mutex, and separate tests cover activate and deactivate, and activation ignored
 * just after launch.
 */
#include <gtest/gtest.h>

#include "ApplicationManager/ApplicationManager.h"
#include "HostView/HostView.h"
#include "Item/Item.h"
#include "Scripting/ScriptingCommands.h"
#include "TabRow/TabRow.h"
#include "TabRowProvider/TabRowProvider.h"
#include "application/AppDelegate/InputFixture.h"
#include "platform/Log.h"
#include "platform/ScriptCommands.h"

namespace script_commands_tests {

using namespace platform;

namespace {

// A function-local static lets items and providers share one log; it is cleared in SetUp and
// before each table case.
std::vector<std::string>& invocations() {
  static std::vector<std::string> log;
  return log;
}

class NamedItem : public Item {
 public:
  // The tag tells apart items that share a name, so the log shows exactly which of them was
  // invoked.
  static std::shared_ptr<NamedItem> named(const std::string& name, const std::string& tag) {
    auto item = make<NamedItem>(
        [&](NamedItem& i) { return i.initWithFrame(Rect(0, 0, 77, 77), nullptr, name); });
    item->tag = tag;
    return item;
  }
  void invoke() override { record("invoke"); }
  void invokeContainedItems() override { record("contained"); }
  // "prepared" means quorvantUIIsVisible was true, and " visible" is added only when the window
  // really shows. The table cases therefore expect "prepared" without "visible".
  void record(const std::string& what) {
    // Whether the rows had been told the panel is up, without showing it.
    const bool prepared = quorvant->applicationManager()->quorvantUIIsVisible();
    invocations().push_back(what + " " + tag + (prepared ? " prepared" : " unprepared") +
                            (appDelegate.lock()->window()->isVisible() ? " visible" : ""));
  }
  std::string tag;
};

// A row's provider by name: what the contained verbs do to whole rows.
class NamedProvider : public TabRowProvider {
 public:
  explicit NamedProvider(std::string name) : name_(std::move(name)) {}
  std::string name() const override { return name_; }
  // Stands for invoking a whole row; it logs the row's name and whether the panel was flagged up.
  void invokeAllItems() override {
    const bool prepared = quorvant->applicationManager()->quorvantUIIsVisible();
    invocations().push_back("row " + name_ + (prepared ? " prepared" : " unprepared"));
  }

 private:
  std::string name_;
};

class ScriptCommandsTest : public InputTest {
 protected:
  void SetUp() override {
    InputTest::SetUp();
    invocations().clear();
    // The observer may be called from another thread, so it takes the same lock as logged(). The
    // token lets TearDown remove it before the fixture it captures is destroyed.
    logToken = addLogObserver([this](LogLevel, const std::string& line) {
      std::lock_guard lock(logMutex);
      log.push_back(line);
    });
  }
  void TearDown() override {
    removeLogObserver(logToken);
    items.clear();
    InputTest::TearDown();
  }
  void add(const std::string& name, const std::string& tag) {
    // Items register themselves as they are made.
    items.push_back(NamedItem::named(name, tag));
  }
  // nullopt becomes a null pointer, meaning the verb is sent with no parameter at all.
  ScriptReply run(const std::string& verb, std::optional<PlistValue> parameter) {
    return ScriptCommandRegistry::shared().execute(verb, parameter ? &*parameter : nullptr);
  }
  bool logged(const std::string& line) {
    std::lock_guard lock(logMutex);
    return std::find(log.begin(), log.end(), line) != log.end();
  }
  std::vector<std::shared_ptr<NamedItem>> items;
  std::vector<std::string> log;
  std::mutex logMutex;
  int logToken = 0;
};

// Items 1 and 3 are "Notes" and item 2 is "notes". Matching is case-sensitive: "NOTES" and "" find
// nothing yet return 0. A missing parameter gives -50, a number gives -1700, and an unknown verb
// gives -1708.
TEST_F(ScriptCommandsTest, NamingCommandsTable) {
  launchAndAllow();
  add("Notes", "1");
  add("notes", "2");
  add("Notes", "3");
  struct Case {
    std::string verb;
    std::optional<PlistValue> parameter;
    int error;
    std::vector<std::string> invoked;
  };
  const std::vector<Case> cases = {
      {"invokeItemsNamed", std::nullopt, -50, {}},
      {"invokeItemsOfMetaFoldersNamed", std::nullopt, -50, {}},
      {"invokeContainedItemsOfItemsNamed", std::nullopt, -50, {}},
      {"invokeItemsNamed", PlistValue(""), 0, {}},
      {"invokeItemsNamed", PlistValue("NOTES"), 0, {}},
      {"invokeItemsNamed", PlistValue("Notes"), 0, {"invoke 1 prepared", "invoke 3 prepared"}},
      {"invokeItemsOfMetaFoldersNamed",
       PlistValue("Notes"),
       0,
       {"contained 1 prepared", "contained 3 prepared"}},
      {"invokeContainedItemsOfItemsNamed", PlistValue("notes"), 0, {"contained 2 prepared"}},
      {"invokeItemsNamed", PlistValue(42), -1700, {}},
      {"invokeItemNamed", PlistValue("Notes"), -1708, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(
        c.verb + " " +
        (c.parameter && c.parameter->string() ? *c.parameter->string() : std::string("-")));
    invocations().clear();
    const ScriptReply reply = run(c.verb, c.parameter);
    EXPECT_EQ(reply.errorNumber, c.error) << reply.errorString;
    EXPECT_EQ(invocations(), c.invoked);
    // After every case the panel is dismissed again: state 0, flag off, window hidden.
    EXPECT_EQ(delegate->state(), 0);
    EXPECT_FALSE(quorvant->applicationManager()->quorvantUIIsVisible()) << "dismissed at once";
    EXPECT_FALSE(delegate->window()->isVisible());
  }
  EXPECT_EQ(run("invokeItemsNamed", std::nullopt).errorString, kInvokeItemsNamedParameterError);
  EXPECT_EQ(run("invokeItemsOfMetaFoldersNamed", std::nullopt).errorString,
            kInvokeContainedItemsParameterError);
  EXPECT_EQ(kInvokeItemsNamedParameterError,
            "Parameter Error: A Parameter is expected for the verb 'invokeItemsNamed' to specify "
            "the of the name of the item(s) you wish to invoke.");
  EXPECT_EQ(kInvokeContainedItemsParameterError,
            "Parameter Error: A Parameter is expected for the verb "
            "'invokeItemsOfMetaFoldersNamed' to specify the name of the Meta-Folder item(s) whose "
            "children items you wish to invoke.");
  EXPECT_TRUE(logged("invokeItemsWithName: Notes"));
  EXPECT_TRUE(logged("invokeContainedItemsOfItemWithName: notes"));
  // Finding nothing is no error; the reply says so.
  EXPECT_EQ(run("invokeItemsNamed", PlistValue("NOTES")).result, "nothing is named \"NOTES\"");
  EXPECT_EQ(run("invokeItemsOfMetaFoldersNamed", PlistValue("Nosuch")).result,
            "nothing is named \"Nosuch\"");
  EXPECT_EQ(run("invokeItemsNamed", PlistValue("")).result, "nothing is named \"\"");
  EXPECT_EQ(run("invokeItemsNamed", PlistValue("Notes")).result, "");
}

TEST_F(ScriptCommandsTest, ContainedVerbsAlsoInvokeEveryRowOfThatName) {
  launchAndAllow();
  // Three rows, however many the launch made.
  auto view = delegate->hostView();
  const char* names[] = {"Notes", "notes", "Notes"};
  // Launch-made rows are reused and only the missing ones are created, so indexes 0 to 2 always
  // hold these three providers.
  for (std::size_t i = 0; i < 3; ++i) {
    auto provider = std::make_shared<NamedProvider>(names[i]);
    if (i < view->tabRows().size())
      view->tabRows()[i]->setProvider(provider);
    else
      view->createTabRowAtIndex(i, provider, false);
  }
  add("Notes", "1");
  for (const std::string verb :
       {"invokeItemsOfMetaFoldersNamed", "invokeContainedItemsOfItemsNamed"}) {
    SCOPED_TRACE(verb);
    invocations().clear();
    EXPECT_TRUE(run(verb, PlistValue("Notes")).ok());
    // The matching item is invoked before the rows, and only the two rows named exactly "Notes"
    // run; "notes" is skipped.
    EXPECT_EQ(invocations(), (std::vector<std::string>{"contained 1 prepared", "row Notes prepared",
                                                       "row Notes prepared"}));
  }
  invocations().clear();
  EXPECT_TRUE(run("invokeItemsNamed", PlistValue("Notes")).ok());
  EXPECT_EQ(invocations(), std::vector<std::string>{"invoke 1 prepared"}) << "rows are left alone";
  // A row of that name alone is something found.
  EXPECT_EQ(run("invokeContainedItemsOfItemsNamed", PlistValue("notes")).result, "");
}

// With the panel shown by activate, an invocation logs "visible" and leaves state at 1. Dismissal
// comes only from deactivate.
TEST_F(ScriptCommandsTest, ShownPanelIsNeitherPreparedAgainNorDismissed) {
  launchAndAllow();
  add("Mail", "m");
  ASSERT_TRUE(run("activate", std::nullopt).ok());
  EXPECT_TRUE(logged("Present UI"));
  ASSERT_EQ(delegate->state(), 1);
  EXPECT_EQ(delegate->activationMethod(), kActivationMethodPresent);
  run("invokeItemsNamed", PlistValue("Mail"));
  EXPECT_EQ(invocations(), std::vector<std::string>{"invoke m prepared visible"});
  EXPECT_EQ(delegate->state(), 1) << "the panel stays up";
  ASSERT_TRUE(run("deactivate", std::nullopt).ok());
  EXPECT_TRUE(logged("Dismis UI"));
  // Dismissal takes effect only after the run loop advances briefly, not inside the deactivate
  // call.
  advance(0.02);
  EXPECT_EQ(delegate->state(), 0);
}

// An activate at 2.0 s after launch is ignored. The same verb at 2.3 s brings state to 1.
TEST_F(ScriptCommandsTest, ActivateDuringTheFirstMomentsDoesNothing) {
  launch();
  application->setDelegate(delegate);
  advance(2.0);
  run("activate", std::nullopt);
  EXPECT_EQ(delegate->state(), 0);
  advance(0.3);
  run("activate", std::nullopt);
  EXPECT_EQ(delegate->state(), 1);
}

}  // namespace

}  // namespace script_commands_tests
