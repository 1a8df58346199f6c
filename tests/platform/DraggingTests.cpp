// Drag and drop: a drag from one view to another in the same window, its
// refusals and ends, and drops that come from other programs.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/Application.h"
#include "platform/Dragging.h"
#include "platform/KeyCodes.h"
#include "platform/Keyboard.h"
#include "platform/Mouse.h"
#include "platform/Pasteboard.h"
#include "platform/RunLoop.h"
#include "platform/View.h"
#include "platform/Window.h"
#include "platform/sim/SimDragging.h"
#include "platform/sim/SimEventPipeline.h"
#include "platform/sim/SimInput.h"
#include "support/SimDesktopTest.h"

namespace dragging_tests {

using namespace platform;

namespace {

// A private type the writer offers alongside plain text, read back as a property list.
const std::string kOwnType = "com.example.own";

// Offers each drag item as a string and as kOwnType. Any type other than the string type gets the
// dictionary, so kOwnType reads back as a one-entry dictionary.
class Writer : public PasteboardWriting {
 public:
  std::vector<std::string> writableTypesForPasteboard() const override {
    return {kPasteboardTypeString, kOwnType};
  }
  std::optional<PlistValue> pasteboardPropertyListForType(const std::string& type) const override {
    if (type == kPasteboardTypeString) return PlistValue("hello");
    return PlistValue(PlistDictionary{{"Item Name", PlistValue("Notes")}});
  }
};

// A view that starts a drag once the pointer has moved 8 points with the
// button held, and records how its drag went.
class Source : public View, public DraggingSource {
 public:
  using View::View;
  // The press is kept because both the distance check and beginDraggingSession need it.
  void mouseDown(const Event& event) override { press = event; }
  // Starts at most one session at a time, since session is cleared only when the drag ends. A move
  // of 8 or more on either axis starts it: from a press at global (150, 150), (157, 150) does
  // nothing and (158, 150) begins.
  void mouseDragged(const Event& event) override {
    if (session) return;
    const Point a = press.globalLocation(), b = event.globalLocation();
    if (std::abs(a.x - b.x) < 8 && std::abs(a.y - b.y) < 8) return;
    auto item = std::make_shared<DraggingItem>(std::make_shared<Writer>());
    item->setDraggingFrame(bounds(), nullptr);
    // shared_from_this needs the view to be held by a shared_ptr, as the fixture does; the cast
    // yields the Source the session calls back.
    session =
        beginDraggingSession({item}, press, std::dynamic_pointer_cast<Source>(shared_from_this()));
  }
  // This entry never appears in the logs the tests expect, so a release that ends a drag is not
  // delivered here.
  void mouseUp(const Event&) override { log.push_back("source up"); }
  DragOperation draggingSessionSourceOperationMaskForDraggingContext(DraggingSession&,
                                                                     DraggingContext) override {
    // Answers the same mask whatever the context.
    return mask;
  }
  void draggingSessionWillBeginAtPoint(DraggingSession&, Point) override { log.push_back("begin"); }
  // Clearing session lets the next press and drag start a new one.
  void draggingSessionEndedAtPoint(DraggingSession&, Point, DragOperation operation) override {
    log.push_back("ended " + std::to_string(operation));
    session.reset();
  }

  Event press;
  DragOperation mask = kDragOperationCopy | kDragOperationMove;
  std::shared_ptr<DraggingSession> session;
  std::vector<std::string> log;
};

class Destination : public View {
 public:
  // The log is held by reference and shared with the fixture, so it must outlive this view; the
  // fixture owns both.
  Destination(Rect frame, std::vector<std::string>& log) : View(frame), log_(log) {}
  // Entered and updated answer whatever operation the test set and keep the latest location, which
  // is in window coordinates: a release at at(225, 25) records 225, 25.
  DragOperation draggingEntered(DraggingInfo& info) override {
    log_.push_back("entered");
    location = info.draggingLocation();
    return answer;
  }
  DragOperation draggingUpdated(DraggingInfo& info) override {
    ++updates;
    location = info.draggingLocation();
    return answer;
  }
  void draggingExited(DraggingInfo&) override { log_.push_back("exited"); }
  // Keeps the pasteboard, the source's mask and whether a source object came with the drag, for
  // the test to inspect; returning true accepts the drop.
  bool performDragOperation(DraggingInfo& info) override {
    log_.push_back("perform");
    pasteboard = info.draggingPasteboard();
    sourceMask = info.draggingSourceOperationMask();
    fromUs = info.draggingSource() != nullptr;
    return true;
  }
  void concludeDragOperation(DraggingInfo&) override { log_.push_back("conclude"); }
  void draggingEnded(DraggingInfo&) override { log_.push_back("ended"); }
  // Decides whether updates keep arriving while the pointer rests, tested below.
  bool wantsPeriodicDraggingUpdates() const override { return periodic; }

  // Every operation is accepted unless a test narrows it.
  DragOperation answer = kDragOperationEvery;
  bool periodic = true;
  int updates = 0;
  Point location;
  std::shared_ptr<DraggingPasteboard> pasteboard;
  DragOperation sourceMask = 0;
  bool fromUs = false;

 private:
  std::vector<std::string>& log_;
};

class DraggingTest : public SimDesktopTest {
 protected:
  void SetUp() override {
    SimDesktopTest::SetUp();
    sim::SimEventPipeline::shared().reset();
    Application::setShared(nullptr);
    // Window at global (100, 100); source on the left, destination on the
    // right with a plain child, and an unregistered view between them.
    window = Window::make(Rect(100, 100, 400, 300), kTitledWindowMask);
    source = std::make_shared<Source>(Rect(10, 10, 100, 100));
    between = std::make_shared<View>(Rect(120, 10, 60, 100));
    // In the window, the destination spans x 200 to 350 and y 10 to 160; the view between spans x
    // 120 to 180 and takes no dragged types.
    destination = std::make_shared<Destination>(Rect(200, 10, 150, 150), log);
    destination->addSubview(std::make_shared<View>(Rect(10, 10, 40, 40)));
    // Text and file URL types only; tests that need others register them.
    destination->registerForDraggedTypes({kPasteboardTypeFileURL, kPasteboardTypeString});
    window->contentView()->addSubview(source);
    window->contentView()->addSubview(between);
    window->contentView()->addSubview(destination);
    window->makeKeyAndOrderFront();
  }
  void TearDown() override {
    // A drag left running by a failed test is cancelled so the next test starts without one.
    if (auto session = DraggingSession::current()) session->cancel();
    sim::SimEventPipeline::shared().reset();
    SimDesktopTest::TearDown();
  }

  // Turns a window point into a global one, with the window at 100, 100: at(50, 50) is (150, 150).
  static Point at(double x, double y) { return {100 + x, 100 + y}; }

  std::vector<std::string> log;
  std::shared_ptr<Window> window;
  std::shared_ptr<Source> source;
  std::shared_ptr<View> between;
  std::shared_ptr<Destination> destination;
};

TEST_F(DraggingTest, ADragFromOneViewDropsOnAnotherInTheSameWindow) {
  // Released over the destination's plain child: the registered parent takes it.
  sim::drag(at(50, 50), at(225, 25));
  // The source hears only begin and end; its mouseUp is not called for this release.
  EXPECT_EQ(source->log, (std::vector<std::string>{"begin", "ended 1"}));
  EXPECT_EQ(log, (std::vector<std::string>{"entered", "perform", "conclude", "ended"}));
  ASSERT_TRUE(destination->pasteboard);
  // Both types the writer offered reach the destination.
  EXPECT_EQ(destination->pasteboard->stringForType(kPasteboardTypeString), "hello");
  auto own = destination->pasteboard->propertyListForType(kOwnType);
  ASSERT_TRUE(own && own->dictionary());
  EXPECT_EQ(*find(*own->dictionary(), "Item Name"), PlistValue("Notes"));
  // With no modifier held, the whole source mask is offered.
  EXPECT_EQ(destination->sourceMask, kDragOperationCopy | kDragOperationMove);
  EXPECT_TRUE(destination->fromUs);
  EXPECT_EQ(destination->location, (Point{225, 25}));
  // Moves over the destination after it was entered produced updates.
  EXPECT_GT(destination->updates, 0);
  EXPECT_EQ(DraggingSession::current(), nullptr);
}

TEST_F(DraggingTest, HeldModifiersNarrowWhatTheSourceOffers) {
  struct Case {
    std::uint16_t key;
    DragOperation offered;
    std::string ended;
  };
  // The source allows copy and move.
  const std::vector<Case> cases = {
      {kVK_Option, kDragOperationCopy, "ended 1"},
      {kVK_Control, kDragOperationNone, "ended 0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    source->log.clear();
    // A value no drop would leave, so a mask left from the previous case cannot pass.
    destination->sourceMask = 99;
    // The listed key is held during the drag: Option narrows copy and move to copy, and Control
    // narrows them to none.
    sim::drag(at(50, 50), at(250, 50), {c.key});
    EXPECT_EQ(source->log, (std::vector<std::string>{"begin", c.ended}));
    if (c.offered) {
      EXPECT_EQ(destination->sourceMask, c.offered);
    }
    EXPECT_EQ(currentModifierFlags(), 0u);  // let go after the release
  }
}

TEST_F(DraggingTest, ADragThatIsNotTakenEndsWithNoOperation) {
  struct Case {
    const char* what;
    Point release;
    DragOperation answer;
    DragOperation sourceMask;
    std::vector<std::string> seen;
  };
  // Releasing on the view between or off every window sends exited but not ended. A refusal by
  // either side, released over the destination, still sends ended.
  const std::vector<Case> cases = {
      {"released on no destination",
       at(150, 50),
       kDragOperationEvery,
       kDragOperationCopy,
       {"entered", "exited"}},
      {"released off every window",
       {900, 800},
       kDragOperationEvery,
       kDragOperationCopy,
       {"entered", "exited"}},
      {"destination refuses",
       at(250, 50),
       kDragOperationNone,
       kDragOperationCopy,
       {"entered", "exited", "ended"}},
      {"source allows nothing",
       at(250, 50),
       kDragOperationEvery,
       kDragOperationNone,
       {"entered", "exited", "ended"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    log.clear();
    source->log.clear();
    destination->answer = c.answer;
    source->mask = c.sourceMask;
    // Over the destination first, then to the release point.
    sim::SimInput::shared().postMouseDown(at(50, 50), false);
    sim::SimInput::shared().postMouseDragged(at(250, 50), false);
    sim::SimInput::shared().postMouseDragged(c.release, false);
    sim::SimInput::shared().postMouseUp(c.release, false);
    EXPECT_EQ(log, c.seen);
    // Whatever the cause, the source learns the drag ended with no operation.
    EXPECT_EQ(source->log, (std::vector<std::string>{"begin", "ended 0"}));
    EXPECT_EQ(DraggingSession::current(), nullptr);
  }
}

TEST_F(DraggingTest, ADestinationAtRestHearsPeriodicUpdatesOnlyWhenItWantsThem) {
  // The button is released at the end of each pass so the next pass starts a new drag.
  for (bool periodic : {true, false}) {
    SCOPED_TRACE(periodic);
    destination->periodic = periodic;
    sim::SimInput::shared().postMouseDown(at(50, 50), false);
    sim::SimInput::shared().postMouseDragged(at(250, 50), false);
    const int before = destination->updates;
    // The pointer stays still for 0.2 seconds; only a destination that asks for them gets updates
    // meanwhile.
    advance(0.2);
    EXPECT_EQ(destination->updates > before, periodic);
    sim::SimInput::shared().postMouseUp(at(250, 50), false);
  }
}

TEST_F(DraggingTest, APressWhileADragRunsCancelsIt) {
  sim::SimInput::shared().postMouseDown(at(50, 50), false);
  sim::SimInput::shared().postMouseDragged(at(250, 50), false);
  ASSERT_TRUE(DraggingSession::current());
  // Its release was lost; the next press ends the drag without a drop.
  sim::SimInput::shared().postMouseDown(at(250, 50), false);
  EXPECT_EQ(DraggingSession::current(), nullptr);
  EXPECT_EQ(source->log, (std::vector<std::string>{"begin", "ended 0"}));
  EXPECT_EQ(log, (std::vector<std::string>{"entered", "exited", "ended"}));
  // Lets go of the button so it is not left held for later tests.
  sim::SimInput::shared().postMouseUp(at(250, 50), false);
}

class OutsideDropTest : public DraggingTest {
 protected:
  // Writes a one-byte file in the home folder and returns its full path.
  std::string makeFile(const std::string& name) {
    const std::string path = home + "/" + name;
    std::ofstream(path) << "x";
    return path;
  }
};

TEST_F(OutsideDropTest, FilesFromAnotherProgramArriveAsFileURLsAndBadPathsAreSkipped) {
  const std::string file = makeFile("a file.txt");
  const std::string folder = home + "/Folder";
  std::filesystem::create_directory(folder);
  // Six paths: only the file and the folder are kept, and the four others are reported as skipped.
  const std::vector<std::string> paths = {file,
                                          folder,
                                          home + "/missing.txt",
                                          ".",  // relative, though it exists
                                          std::string("/tmp/bad\xff\xfe name"),
                                          ""};
  auto outcome = sim::dropFromOutside(sim::OutsideDropKind::Files, paths, at(250, 50));
  EXPECT_TRUE(outcome.taken);
  EXPECT_EQ(outcome.items, 2u);
  EXPECT_EQ(outcome.skipped.size(), 4u);
  EXPECT_EQ(log, (std::vector<std::string>{"entered", "perform", "conclude", "ended"}));
  ASSERT_TRUE(destination->pasteboard);
  const auto& items = destination->pasteboard->pasteboardItems();
  ASSERT_EQ(items.size(), 2u);
  // The space is percent-encoded in the URL, and a folder's URL ends with a slash.
  EXPECT_EQ(items[0]->stringForType(kPasteboardTypeFileURL), "file://" + home + "/a%20file.txt");
  EXPECT_EQ(items[1]->stringForType(kPasteboardTypeFileURL), "file://" + folder + "/");
  // The filenames list on the first item holds every kept path.
  EXPECT_EQ(items[0]->propertyListForType(kPasteboardTypeFilenames),
            PlistValue(PlistArray{PlistValue(file), PlistValue(folder)}));
  EXPECT_FALSE(destination->fromUs);
  // With no mask given, a drop from another program offers copy, link and generic.
  EXPECT_EQ(destination->sourceMask,
            kDragOperationCopy | kDragOperationLink | kDragOperationGeneric);
}

TEST_F(OutsideDropTest, AFileManagerThatOnlyCopiesOffersCopyAlone) {
  // The last argument is the mask the other program allows.
  auto outcome = sim::dropFromOutside(sim::OutsideDropKind::Files, {makeFile("a.txt")}, at(250, 50),
                                      kDragOperationCopy);
  EXPECT_TRUE(outcome.taken);
  EXPECT_EQ(destination->sourceMask, kDragOperationCopy);
}

TEST_F(OutsideDropTest, TextAndURLsAreCheckedBeforeTheyAreOffered) {
  struct Case {
    sim::OutsideDropKind kind;
    std::string value;
    std::string type;  // empty: nothing valid, nothing dropped
  };
  // Text passes through unchanged whatever it says. Entries with an empty type must be refused
  // before any drag begins.
  const std::vector<Case> cases = {
      {sim::OutsideDropKind::Text, "some text; rm -rf ~", kPasteboardTypeString},
      {sim::OutsideDropKind::Text, std::string("\xc3\x28"), ""},
      {sim::OutsideDropKind::URL, "https://example.com/a?b=c", kPasteboardTypeURL},
      {sim::OutsideDropKind::URL, "not a url", ""},
      {sim::OutsideDropKind::URL, "javascript", ""},
  };
  // Without this, no URL drop would be taken, as the next test shows.
  destination->registerForDraggedTypes({kPasteboardTypeURL});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    log.clear();
    destination->pasteboard.reset();
    auto outcome = sim::dropFromOutside(c.kind, {c.value}, at(250, 50));
    if (c.type.empty()) {
      EXPECT_FALSE(outcome.taken);
      EXPECT_EQ(outcome.items, 0u);
      EXPECT_TRUE(log.empty());  // no drag ever came in
      continue;
    }
    EXPECT_TRUE(outcome.taken);
    ASSERT_TRUE(destination->pasteboard);
    // The pasteboard holds exactly the one type the drop offered, with the value as it was given.
    EXPECT_EQ(destination->pasteboard->types(), std::vector<std::string>{c.type});
    EXPECT_EQ(destination->pasteboard->stringForType(c.type), c.value);
  }
}

TEST_F(OutsideDropTest, OnlyViewsRegisteredForAnOfferedTypeAreAsked) {
  // A URL drag: the destination knows text and files only.
  auto outcome =
      sim::dropFromOutside(sim::OutsideDropKind::URL, {"https://example.com"}, at(250, 50));
  // Refused before it could enter: the destination's log stays empty.
  EXPECT_FALSE(outcome.taken);
  EXPECT_TRUE(log.empty());
}

TEST(PasteboardItemTest, ReadsByTypeAndRefusesWhatIsNotThere) {
  PasteboardItem item;
  // Bytes set for the string type come back as data but not as a string, and a string that is not
  // a property list gives no property list.
  item.setData(PlistData{0xff, 0xfe}, kPasteboardTypeString);
  item.setString("<not a plist>", kOwnType);
  EXPECT_EQ(item.stringForType(kPasteboardTypeString), std::nullopt);  // not UTF-8
  EXPECT_EQ(item.dataForType(kPasteboardTypeString), (PlistData{0xff, 0xfe}));
  EXPECT_EQ(item.propertyListForType(kOwnType), std::nullopt);
  EXPECT_EQ(item.stringForType("public.none"), std::nullopt);
  // Returns the first type in the list that the item holds, skipping absent ones.
  EXPECT_EQ(item.availableTypeFromArray({"public.none", kOwnType}), kOwnType);
}

}  // namespace

TEST_F(OutsideDropTest, LegacyTypeNamesTakeTheirModernTypes) {
  const std::string file = makeFile("a.txt");
  struct Case {
    std::string registered;
    sim::OutsideDropKind kind;
    std::string value;
    bool taken;
  };
  // Legacy names match by the types they stand for, and dragged files also match a URL
  // registration. A drop is taken exactly when the destination hears anything, since a refused
  // drag never enters.
  const std::vector<Case> cases = {
      {"NSStringPboardType", sim::OutsideDropKind::Text, "hello", true},
      {"NSURLPboardType", sim::OutsideDropKind::URL, "https://example.com/", true},
      // A dragged file must find a view that takes addresses.
      {"NSURLPboardType", sim::OutsideDropKind::Files, file, true},
      {"NSFilenamesPboardType", sim::OutsideDropKind::Files, file, true},
      {"NSFilenamesPboardType", sim::OutsideDropKind::Text, "hello", false},
      {"NSPDFPboardType", sim::OutsideDropKind::Text, "hello", false},
      {"NSStringPboardType", sim::OutsideDropKind::URL, "https://example.com/", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.registered + " " + c.value);
    destination->unregisterDraggedTypes();
    destination->registerForDraggedTypes({c.registered});
    log.clear();
    auto outcome = sim::dropFromOutside(c.kind, {c.value}, at(250, 50));
    EXPECT_EQ(outcome.taken, c.taken);
    EXPECT_EQ(!log.empty(), c.taken);
  }
  // A type with no legacy name matches only itself.
  EXPECT_EQ(pasteboardTypesMatchingType("com.example.own"),
            std::vector<std::string>{"com.example.own"});
}

TEST_F(OutsideDropTest, AnOutsideDragRestsWithTheButtonHeldUntilReleasedOrCancelled) {
  const std::string file = makeFile("a.txt");
  // Unlike dropFromOutside, this leaves the drag resting over the destination with the button down
  // until it is released or cancelled.
  auto outcome = sim::beginOutsideDrag(sim::OutsideDropKind::Files, {file}, at(250, 50));
  EXPECT_EQ(outcome.items, 1u);
  ASSERT_TRUE(sim::outsideDrag());
  EXPECT_EQ(pressedMouseButtons(), 1u);
  EXPECT_EQ(log, std::vector<std::string>{"entered"});
  // A second drag cannot start over the first.
  EXPECT_EQ(sim::beginOutsideDrag(sim::OutsideDropKind::Text, {"x"}, at(250, 50)).items, 1u);
  EXPECT_EQ(log, std::vector<std::string>{"entered"});
  // Moving onto the view between reports exited; moving back also returns true.
  EXPECT_TRUE(sim::moveOutsideDrag(at(150, 50)));
  EXPECT_EQ(log, (std::vector<std::string>{"entered", "exited"}));
  EXPECT_TRUE(sim::moveOutsideDrag(at(260, 60)));
  // A release over the destination returns true for a taken drop and lets go of the button; with
  // no drag left, release returns nullopt.
  EXPECT_EQ(sim::releaseOutsideDrag(), true);
  EXPECT_EQ(pressedMouseButtons(), 0u);
  EXPECT_FALSE(sim::outsideDrag());
  EXPECT_EQ(sim::releaseOutsideDrag(), std::nullopt);

  log.clear();
  sim::beginOutsideDrag(sim::OutsideDropKind::Files, {file}, at(250, 50));
  // Cancelling sends exited and ended but no perform; a second cancel finds no drag and returns
  // false.
  EXPECT_TRUE(sim::cancelOutsideDrag());
  EXPECT_EQ(log, (std::vector<std::string>{"entered", "exited", "ended"}));
  EXPECT_FALSE(sim::cancelOutsideDrag());
  EXPECT_EQ(DraggingSession::current(), nullptr);
}

namespace {

// A drag that a view starts from a timer while the button is held (as the
// panel's pointer watch does), not from a drag event: later moves carry it
// and the release drops it where the pointer is.
TEST_F(DraggingTest, ADragStartedWhileTheButtonIsHeldFollowsMovesAndDropsAtRelease) {
  auto& input = sim::SimInput::shared();
  input.postMouseDown(at(50, 50), false);
  // When it fires, the timer begins the drag from the press the source recorded, but only if the
  // left button is still held.
  auto poll = RunLoopTimer::make(0.05, false, [&](RunLoopTimer&) {
    if (!(pressedMouseButtons() & kLeftMouseButtonMask)) return;
    auto item = std::make_shared<DraggingItem>(std::make_shared<Writer>());
    item->setDraggingFrame(source->bounds(), nullptr);
    source->session = source->beginDraggingSession({item}, source->press, source);
  });
  RunLoop::main().addTimer(poll, kDefaultRunLoopMode);
  // 0.1 seconds lets the 0.05-second timer fire.
  advance(0.1);
  ASSERT_TRUE(source->session);
  // Plain moves, not drag events, carry the drag.
  input.postMouseMove(at(150, 50));
  EXPECT_TRUE(log.empty());  // over the unregistered view
  input.postMouseMove(at(250, 50));
  EXPECT_EQ(log, (std::vector<std::string>{"entered"}));
  // Releases wherever the pointer now is; the drop lands at 250, 50 in window coordinates.
  input.postMouseUp(mouseLocation(), false);
  EXPECT_EQ(log, (std::vector<std::string>{"entered", "perform", "conclude", "ended"}));
  EXPECT_EQ(source->log, (std::vector<std::string>{"begin", "ended 1"}));
  EXPECT_EQ(destination->location, (Point{250, 50}));
  EXPECT_EQ(DraggingSession::current(), nullptr);
}

}  // namespace

}  // namespace dragging_tests
