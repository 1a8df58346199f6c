// The script forms for managing rows: points named by a part of a row of
// the shown panel, a button held across `wait` and `move`, the rows'
// defaults and hilite, and the run ending when the application quits.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "DriverTestSupport.h"
#include "HostView/HostView.h"
#include "Item/Item.h"
#include "TabRow/ProviderSelector.h"
#include "TabRow/TabRow.h"
#include "application/AppDelegate/InputFixture.h"
#include "driver/CommandTable.h"
#include "driver/Driver.h"
#include "driver/ScriptPoints.h"
#include "platform/Animation.h"
#include "platform/Mouse.h"
#include "platform/Window.h"

namespace row_manage_script_tests {

namespace {

// Splits on whitespace, the form resolveScriptPoint takes its words in; the texts passed here have
// no quotes.
std::vector<std::string> wordsOf(const std::string& text) {
  std::vector<std::string> words;
  std::istringstream in(text);
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

// Seventeen lines, one of each new form, must all parse. The bad ones are then checked for the
// part of their message that names the problem.
TEST(RowManageScript, NewFormsParseAndBadOnesNameTheProblem) {
  auto parsed = driver::parseDesktopScript(
      "move row 1 title\nclick row 2 item 3 right\npress row 1 handle\npress 1 2 right\n"
      "release\ndrag row 1 item 1 row 2 title\ndrag row 1 handle 10 20 with option\n"
      "drag 1 2 row 3 add\ndrop files \"/a\" at row 1 title\ndrop text \"at\" at 1 2\n"
      "drag text \"x\" to row 2 item 1\ndrag move row 3 delete\nclick row 1 gear\n"
      "expect row 1 default commandtab\nexpect row 2 default none\nexpect hilited row 2\n"
      "expect hilited row none\n",
      "s");
  ASSERT_TRUE(parsed.ok()) << parsed.error().description;
  EXPECT_EQ(parsed->size(), 17u);
  // A bad row or item number gets the point-form message beginning "(row N". A wrong word where a
  // part or button belongs gets that command's usage.
  expectRefused({
      {"move row 0 title", "(row N title|gear|delete|add|handle or row N item M"},
      {"move row 1 knob", "usage: move X Y"},
      {"click row 1 item", "usage: click"},
      {"click row 1 item 0", "(row N"},
      {"click row 1 title left", "usage: click"},
      {"move row 1 title right", "usage: move"},
      {"press 1", "usage: press X Y [right]"},
      {"press 1 2 left", "usage: press"},
      {"release now", "usage: release"},
      {"drag row 1 title row 2", "usage: drag"},
      {"drag row 1 title 3 4 with", "usage: drag"},
      {"drop files \"/a\" at row 1", "usage: drop"},
      {"drag text \"x\" to row one add", "(row N"},
      {"drag move row 1", "usage: drag files"},
      {"expect row 1 default both", "usage: expect row"},
      {"expect hilited row 0", "usage: expect hilited"},
      {"expect hilited 1", "usage: expect hilited"},
  });
  // The point forms reach the help text.
  EXPECT_NE(driver::CommandTable::shared().helpText().find("row N title|gear|delete|add|handle"),
            std::string::npos);
}

// The application with its panel, played to in this process.
class RowPartsTest : public InputTest {
 protected:
  // The saved state is written before launch, so the host view starts with these three rows.
  void SetUp() override {
    InputTest::SetUp();
    // Three rows: running applications on top, then two without contents,
    // so every row can be deleted and moved.
    platform::PlistDictionary top{
        {kTabRowProviderClassNameKey, platform::PlistValue("ActiveApplicationsProvider")},
        {kTabRowProviderIsCommandTabDefaultKey, platform::PlistValue(true)},
        {kTabRowProviderIsOptionTabDefaultKey, platform::PlistValue(true)}};
    platform::PlistDictionary empty{
        {kTabRowProviderClassNameKey, platform::PlistValue(kUnspecifiedProviderClassName)}};
    // The preferences folder may be missing in a fresh home, and the plist could not be written
    // without it.
    std::filesystem::create_directories(
        std::filesystem::path(HostView::savedStatePath()).parent_path());
    ASSERT_TRUE(platform::writePlistFile(
        HostView::savedStatePath(),
        platform::PlistValue(platform::PlistDictionary{
            {kTabRowProviderStatesKey, platform::PlistValue(platform::PlistArray{
                                           platform::PlistValue(top), platform::PlistValue(empty),
                                           platform::PlistValue(empty)})}})));
    // TextEdit and Mail are installed and running, so the top row of running applications has
    // items. Each id is passed with its first ten characters skipped: "com.apple.TextEdit" gives
    // "TextEdit".
    for (const char* id : {"com.apple.TextEdit", "com.apple.mail"}) {
      installApplication(id, id + 10);
      ASSERT_TRUE(platform::sim::SimWorkspace::shared().launch(id).ok());
    }
    launchAndAllow();
    // Built after launch, with the delegate that launch set up.
    player = std::make_unique<driver::Driver>(delegate, driver::DriverOptions{}, out, err);
  }
  void TearDown() override {
    platform::RunLoop::main().setIdleHandler(nullptr);
    player.reset();
    InputTest::TearDown();
  }
  // Holds command, presses tab, then moves the clock half a second so the panel comes up. Command
  // is left down.
  void showPanel() {
    down(platform::kVK_Command);
    press(platform::kVK_Tab);
    advance(0.5);
  }
  std::vector<std::shared_ptr<TabRow>> rows() const { return delegate->hostView()->tabRows(); }
  // The text of the latest error event the simulation recorded, or empty if there was none.
  std::string lastError() const {
    auto errors = platform::sim::SimEvents::shared().textsOfKind("error");
    return errors.empty() ? std::string() : errors.back();
  }

  std::ostringstream out, err;
  std::unique_ptr<driver::Driver> player;
};

TEST_F(RowPartsTest, ARowPartNamesTheScriptPointAtItsMiddle) {
  showPanel();
  const auto shown = rows();
  ASSERT_GE(shown.size(), 2u);
  ASSERT_GE(shown[0]->items().size(), 2u);
  using Part = std::function<std::shared_ptr<platform::View>(const TabRow&)>;
  // Each part is paired with the view its script point must land on.
  const std::vector<std::pair<std::string, Part>> parts = {
      {"title", [](const TabRow& r) { return r.providerSelector(); }},
      {"gear", [](const TabRow& r) { return r.providerSelector()->configureButton(); }},
      {"delete", [](const TabRow& r) { return r.deleteButton(); }},
      {"add", [](const TabRow& r) { return r.addButton(); }},
      {"handle", [](const TabRow& r) { return r.dragButton(); }},
      {"item 1", [](const TabRow& r) { return r.items()[0]->view(); }},
      {"item 2", [](const TabRow& r) { return r.items()[1]->view(); }},
  };
  auto& screens = platform::sim::SimScreens::shared();
  for (std::size_t n : {1u, 2u}) {
    for (const auto& [name, part] : parts) {
      // Row 2's contents have no settings, so no gear.
      if (n == 2 && (name.rfind("item", 0) == 0 || name == "gear")) continue;
      const std::string text = "row " + std::to_string(n) + " " + name;
      SCOPED_TRACE(text);
      std::string missing;
      // When the part is not there, no point is returned and missing says why.
      auto point = driver::resolveScriptPoint(*player, wordsOf(text), 0, &missing);
      ASSERT_TRUE(point) << missing;
      auto view = part(*shown[n - 1]);
      // The view's bounds taken to screen coordinates, the same space as the resolved point.
      const platform::Rect r =
          view->window()->convertRectToScreen(view->convertRectToWindow(view->bounds()));
      EXPECT_LE(std::abs(point->x - r.midX()), 0.5);
      EXPECT_LE(std::abs(point->y - r.midY()), 0.5);
      // The pointer sits in the middle of a whole script point.
      const platform::Point top = screens.topLeftPointFromGlobal(*point);
      EXPECT_EQ(top.x - std::floor(top.x), 0.5);
      EXPECT_EQ(top.y - std::floor(top.y), 0.5);
    }
  }
  // The panel follows the pointer sent there.
  EXPECT_TRUE(player->execute(scriptLine("move row 1 item 2")));
  // The move alone does not select anything; the clock has to move on before the row selects the
  // item under the pointer.
  advance(0.1);
  EXPECT_EQ(shown[0]->selectedItem(), shown[0]->items()[1]);
}

TEST_F(RowPartsTest, APartThatIsNotThereIsAnErrorEventNamingIt) {
  // Before the panel is shown, no row point resolves.
  EXPECT_FALSE(player->execute(scriptLine("move row 1 title")));
  EXPECT_EQ(lastError(), "row 1 title: the panel is not shown");
  showPanel();
  const auto shown = rows();
  // Row 1 is made undeletable, so it shows no delete button for the cases below.
  shown[0]->setCanBeDeleted(false);
  const std::string count = std::to_string(shown.size());
  const std::string items = std::to_string(shown[0]->items().size());
  // Every failing line must leave the pointer where it was, with no button held and no drag under
  // way. That holds for drags and drops too, whichever of their two ends is missing.
  const platform::Point before = platform::mouseLocation();
  struct Case {
    std::string line;
    std::string error;
  } cases[] = {
      {"click row 1 delete", "row 1 delete: the row shows no delete"},
      {"move row 99 title", "row 99 title: the panel has " + count + " rows"},
      {"press row 1 item 999", "row 1 item 999: the row has " + items + " items"},
      {"press row 1 delete", "row 1 delete: the row shows no delete"},
      // Neither end of a drag is used when one is missing.
      {"drag row 1 item 1 row 1 delete", "row 1 delete: the row shows no delete"},
      {"drop text \"x\" at row 1 delete", "row 1 delete: the row shows no delete"},
      {"drag text \"x\" to row 99 add", "row 99 add: the panel has " + count + " rows"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_FALSE(player->execute(scriptLine(c.line)));
    EXPECT_EQ(lastError(), c.error);
    EXPECT_EQ(platform::mouseLocation(), before);
    EXPECT_FALSE(platform::sim::SimInput::shared().heldButton());
    EXPECT_EQ(platform::DraggingSession::current(), nullptr);
  }
}

// A script's wait that begins while the program waits on its own (a row's
// deletion fades it for 0.25 s) does not hold the program up: the rows have
// settled by the end of the script's wait.
TEST_F(RowPartsTest, AScriptWaitDoesNotHoldUpTheProgramsOwnWait) {
  showPanel();
  const auto before = rows().size();
  ASSERT_GE(before, 3u);
  // Deleting row 2 fades it out. The script's wait of 1 s after the click is well past the 0.25 s
  // fade.
  const int status = player->run({scriptLine("move row 2 title"), scriptLine("wait 0.1"),
                                  scriptLine("click row 2 delete"), scriptLine("wait 1")});
  EXPECT_EQ(status, 0) << err.str();
  // After the wait there is one row fewer, no animation is running, and each row is shown at its
  // own frame.
  EXPECT_EQ(rows().size(), before - 1);
  EXPECT_EQ(platform::Animator::runningAnimationCount(), 0);
  for (const auto& row : rows()) EXPECT_EQ(row->presentationFrame(), row->frame());
}

// A plain window of this program with a view that records the pointer.
class Recorder : public platform::View {
 public:
  using View::View;
  void mouseDown(const platform::Event& e) override { seen.push_back("down " + at(e)); }
  void mouseDragged(const platform::Event& e) override { seen.push_back("dragged " + at(e)); }
  void mouseUp(const platform::Event& e) override { seen.push_back("up " + at(e)); }
  void rightMouseDown(const platform::Event& e) override { seen.push_back("right down " + at(e)); }
  void rightMouseDragged(const platform::Event& e) override {
    seen.push_back("right dragged " + at(e));
  }
  void rightMouseUp(const platform::Event& e) override { seen.push_back("right up " + at(e)); }
  // The event location cut to whole numbers, written as "x,y".
  static std::string at(const platform::Event& e) {
    return std::to_string(static_cast<int>(e.location.x)) + "," +
           std::to_string(static_cast<int>(e.location.y));
  }
  std::vector<std::string> seen;
};

class HeldButtonScriptTest : public SimDesktopTest {
 protected:
  // The event pipeline is reset and no application is set. The driver below has no delegate, so
  // only the pointer and button forms are played, against this window.
  void SetUp() override {
    SimDesktopTest::SetUp();
    platform::sim::SimEventPipeline::shared().reset();
    platform::Application::setShared(nullptr);
    // Script (100, 100) to (500, 400) is the window's content.
    window =
        platform::Window::make(platform::Rect(100, 500, 400, 300), platform::kTitledWindowMask);
    view = std::make_shared<Recorder>(platform::Rect(0, 0, 400, 300));
    window->contentView()->addSubview(view);
    window->makeKeyAndOrderFront();
  }
  void TearDown() override {
    platform::sim::SimEventPipeline::shared().reset();
    SimDesktopTest::TearDown();
  }
  bool run(const std::string& line) { return player.execute(scriptLine(line)); }
  std::string lastError() const {
    auto errors = platform::sim::SimEvents::shared().textsOfKind("error");
    return errors.empty() ? std::string() : errors.back();
  }

  std::shared_ptr<platform::Window> window;
  std::shared_ptr<Recorder> view;
  std::ostringstream out, err;
  // Built with a null delegate, as the forms these tests play need no application.
  driver::Driver player{nullptr, {}, out, err};
};

TEST_F(HeldButtonScriptTest, APressHoldsTheButtonAcrossWaitAndMovesUntilRelease) {
  for (bool right : {false, true}) {
    SCOPED_TRACE(right);
    view->seen.clear();
    std::vector<unsigned> polled;
    // Polls every 0.05 s for the buttons reported as pressed. This shows the button is held
    // through the waits, and not only at the press and the release.
    auto poll = platform::RunLoopTimer::make(0.05, true, [&](platform::RunLoopTimer&) {
      polled.push_back(platform::pressedMouseButtons());
    });
    platform::RunLoop::main().addTimer(poll, platform::kDefaultRunLoopMode);
    ASSERT_TRUE(run(right ? "press 150 150 right" : "press 150 150"));
    ASSERT_TRUE(run("wait 0.2"));
    ASSERT_TRUE(run("move 170 160"));
    ASSERT_TRUE(run("wait 0.1"));
    ASSERT_TRUE(run("move 180 165"));
    ASSERT_TRUE(run("release"));
    poll->invalidate();
    const std::string kind = right ? "right " : "";
    // Moves made while the button is held arrive as drags of that button, and the release comes at
    // the last move's point.
    EXPECT_EQ(view->seen,
              (std::vector<std::string>{kind + "down 150,150", kind + "dragged 170,160",
                                        kind + "dragged 180,165", kind + "up 180,165"}));
    // The waits add up to 0.3 s, room for about six polls. At least four are required, and each
    // must show only the pressed button.
    ASSERT_GE(polled.size(), 4u);
    for (unsigned buttons : polled)
      EXPECT_EQ(buttons, right ? platform::kRightMouseButtonMask : platform::kLeftMouseButtonMask);
    EXPECT_EQ(platform::pressedMouseButtons(), 0u);
    // Once released, a move is a move again.
    ASSERT_TRUE(run("move 190 165"));
    // The move after the release adds nothing, since Recorder records only button events.
    EXPECT_EQ(view->seen.size(), 4u);
  }
}

TEST_F(HeldButtonScriptTest, TheHeldButtonIsNotPressedAgainNorReleasedTwice) {
  // Releasing with nothing held fails and names the reason.
  EXPECT_FALSE(run("release"));
  EXPECT_EQ(lastError(), "release: no button is held");
  ASSERT_TRUE(run("press 150 150"));
  // Each form that would press the left button again fails while it is held, and none of them
  // reaches the view.
  for (const char* line : {"press 160 160", "click 160 160", "drag 160 160 170 170"}) {
    SCOPED_TRACE(line);
    EXPECT_FALSE(run(line));
    EXPECT_NE(lastError().find("the left button is held (press): release it first"),
              std::string::npos)
        << lastError();
  }
  EXPECT_EQ(view->seen, (std::vector<std::string>{"down 150,150"}));
  EXPECT_TRUE(run("release"));
  EXPECT_EQ(view->seen, (std::vector<std::string>{"down 150,150", "up 150,150"}));
}

// Played by the run command, from a file.
class RowManageRunTest : public QuorvantTest {
 protected:
  // desktop names a file in the examples folder, rows.json unless given.
  RunOutcome play(const std::string& script, const std::string& desktop = "rows.json") {
    const std::string scriptPath = home + "/manage.script";
    std::ofstream(scriptPath) << script;
    return runCommandLine(std::string(QUORVANT_EXECUTABLE) + " --home " + home +
                          "/run-home --out " + home + "/out --script " + scriptPath +
                          " --desktop " + QUORVANT_SOURCE_DIR + "/examples/" + desktop + " 2>&1");
  }
};

TEST_F(RowManageRunTest, AScriptEndingWithAButtonOrADragHeldIsAnError) {
  struct Case {
    const char* script;
    const char* error;
  } cases[] = {
      {"wait 2.5\npress 5 5\nwait 0.5\n", "the script ended while the left button is held"},
      {"wait 2.5\npress 5 5 right\n", "the script ended while the right button is held"},
      {"wait 2.5\ndrag text \"x\" to 700 450\ndrag move 710 450\n",
       "the script ended while a drag from another program is held"},
  };
  // Each script leaves something held at its end: the left button, the right button, or a drag
  // from another program. The run ends with status 1 and names what was left.
  for (const auto& c : cases) {
    auto outcome = play(c.script);
    EXPECT_EQ(outcome.status, 1) << c.script << outcome.output;
    EXPECT_NE(outcome.output.find(c.error), std::string::npos) << outcome.output;
  }
  // The same press, released before the end, gives status 0.
  auto released = play("wait 2.5\npress 5 5\nmove 9 9\nrelease\n");
  EXPECT_EQ(released.status, 0) << released.output;
}

TEST_F(RowManageRunTest, RowDefaultsAnswerForEitherActivation) {
  // The first row carries both defaults, the second none.
  auto held = play(
      "wait 2.5\nexpect row 1 default commandtab\nexpect row 1 default optiontab\n"
      "expect row 2 default none\nexpect row 3 default none\nexpect hilited row none\n");
  // Row 1 carries both defaults and rows 2 and 3 neither, so every line holds.
  EXPECT_EQ(held.status, 0) << held.output;
  // The failure's found line joins the two defaults with "and".
  auto failed = play("wait 2.5\nexpect row 1 default none\n");
  EXPECT_EQ(failed.status, 1);
  EXPECT_NE(failed.output.find("found:    row 1 default commandtab and optiontab"),
            std::string::npos)
      << failed.output;
}

TEST_F(RowManageRunTest, QuittingEndsTheRunAfterTheStateIsWritten) {
  // The user quits from the title's menu right after giving a row new
  // contents.
  auto outcome = play(
      "wait 2.5\nkey down command\ntap tab\nwait 0.5\nchoose row 2 \"Application Windows\"\n"
      "move row 1 title\nwait 0.1\nclick row 1 title right\nchoose menu \"Quit Quorvant\"\n"
      "expect rows 99\n");
  EXPECT_EQ(outcome.status, 0) << outcome.output;
  EXPECT_NE(outcome.output.find("manage.script:10: not played: the application has quit"),
            std::string::npos)
      << outcome.output;
  // The change made just before quitting is in the file.
  auto state = platform::readPlistFile(home + "/run-home/Library/Preferences/" +
                                       "com.velmora.quorvant.state");
  ASSERT_TRUE(state.ok());
  const auto* rowsList = state->dictionary()
                             ? platform::find(*state->dictionary(), "kTabRowProviderStatesKey")
                             : nullptr;
  // All three rows must be in the written state for row 2 to be read.
  ASSERT_TRUE(rowsList && rowsList->array() && rowsList->array()->size() == 3u);
  const auto* second = (*rowsList->array())[1].dictionary();
  ASSERT_TRUE(second);
  const auto* name = platform::find(*second, "TabRowProviderClassNameKey");
  ASSERT_TRUE(name && name->string());
  EXPECT_NE(*name->string(), "RecentDocumentsProvider");
}

}  // namespace

}  // namespace row_manage_script_tests
