// The auto-type dialog: its list (geometry, the row it opens on, adding,
// removing and retyping rows), the editors written on each selection change
// and on close, OK's checks, Cancel leaving the item as it was, the
// application controls and the dialog's keys.
#include <gtest/gtest.h>

#include "../AppFixture.h"
#include "AutoTypeWindowController/AutoTypeWindowController.h"
#include "Item/Custom/AutoTypeItem.h"
#include "platform/KeyCodes.h"
#include "platform/sim/SimOpenPanels.h"

namespace auto_type_window_controller_tests {

using namespace platform;

namespace {

using Controller = AutoTypeWindowController;
using Element = AutoTypeElement;

// Builds an element of the given type and puts the optional text into the one field that type
// uses: typed text, a menu path, or an item name for SelectItems and every type numbered above it.
// Other types drop the text. The pause is set on every element, so element(2) is a 1.0 s pause and
// element(2, std::nullopt, 0) is an empty one.
std::shared_ptr<Element> element(std::int32_t type, std::optional<std::string> text = std::nullopt,
                                 double pause = 1.0) {
  auto e = Element::elementWithType(type);
  if (type == AutoTypeElementTypeText) e->setText(text);
  if (type == AutoTypeElementTypeMenuSelect) e->setMenuItemPath(text);
  if (type >= AutoTypeElementTypeSelectItems) e->setQuorvantItemName(text);
  e->setPauseDuration(pause);
  return e;
}

class AutoTypeDialogTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    launch();
    advance(7);  // the start-up notices go first
  }
  // Clears the main run loop's idle handler before the base teardown runs, as the tests also do by
  // hand when a scripted step was never used.
  void TearDown() override {
    RunLoop::main().setIdleHandler(nullptr);
    AppTest::TearDown();
  }
  static std::shared_ptr<AutoTypeItem> itemWith(std::vector<std::shared_ptr<Element>> elements) {
    auto item = AutoTypeItem::itemWithFrame(Rect(0, 0, 64, 64));
    item->setElements(std::move(elements));
    return item;
  }
  // Asks for the window once, which builds the rows and editors that the tests read right
  // afterwards; the returned window is ignored.
  static std::shared_ptr<Controller> open(const std::shared_ptr<AutoTypeItem>& item) {
    auto dialog = Controller::initWithAutoTypeItem(item);
    dialog->window();
    return dialog;
  }
  // Returns the index of the first row that reports itself selected, or -1 when no row is
  // selected, which includes an empty list.
  static long selectedIndex(const Controller& dialog) {
    const auto rows = dialog.elementViews();
    for (std::size_t i = 0; i < rows.size(); ++i)
      if (rows[i]->selected()) return static_cast<long>(i);
    return -1;
  }
  static std::vector<std::string> types(const Controller& dialog) {
    std::vector<std::string> names;
    for (const auto& row : dialog.elementViews())
      names.push_back(row->typePopUpButton()->titleOfSelectedItem());
    return names;
  }
  // Which editors show: text, pause, menu path, item names, details label.
  static std::string shownEditors(const Controller& d) {
    std::string shown;
    if (!d.textRootView()->isHidden()) shown += "text ";
    if (!d.pauseSecondsRootView()->isHidden()) shown += "pause ";
    if (!d.menuPathRootView()->isHidden()) shown += "menu ";
    if (!d.invokeQuorvantItemView()->isHidden()) shown += "items ";
    if (!d.detailsTextField()->isHidden()) shown += "details";
    return shown;
  }
  static void typeText(const std::string& text) { sim::SimInput::shared().typeText(text); }
};

TEST_F(AutoTypeDialogTest, RowsAreLaidOutByTheGeometryTable) {
  // Three rows of types 1, 0 and 2, so both the row spacing and the height of the document view
  // can be traced.
  auto dialog = open(itemWith({element(1, "a"), element(0), element(2)}));
  const double scrollWidth = dialog->actionsScrollView()->frame().width();
  const auto rows = dialog->elementViews();
  ASSERT_EQ(rows.size(), 3u);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const Rect frame = rows[i]->frame();
    // Rows are stacked 36 points apart from the top, so row i starts at y = 36 × i; row 2 starts
    // at 72.
    EXPECT_EQ(frame.origin, (Point{0, 36.0 * i})) << i;
    EXPECT_EQ(frame.size, (Size{scrollWidth - 16, 36})) << i;
  }
  const Rect document = dialog->actionsDocumentView()->frame();
  // The document view is 3 × 36 = 108 points high and one point narrower than the scroll view,
  // while each row is 16 points narrower.
  EXPECT_EQ(document.size, (Size{scrollWidth - 1, 108}));
  EXPECT_FALSE(dialog->actionsDocumentView()->renderBackground());
  const double w = scrollWidth - 16;
  // Control positions are fractions of the row width w, all at y 8: delete at 0.03, pop-up at 0.12
  // and add at 0.9. With w = 400 these are 12, 48 and 360.
  EXPECT_EQ(rows[0]->deleteButton()->frame().origin, (Point{0.03 * w, 8}));
  EXPECT_EQ(rows[0]->deleteButton()->frame().size, (Size{20, 20}));
  EXPECT_EQ(rows[0]->typePopUpButton()->frame().origin, (Point{0.12 * w, 8}));
  EXPECT_EQ(rows[0]->typePopUpButton()->frame().size, (Size{180, 20}));
  EXPECT_EQ(rows[0]->addButton()->frame().origin, (Point{0.9 * w, 8}));
  EXPECT_EQ(rows[0]->addButton()->frame().size, (Size{20, 20}));
  // The pop-up lists every type by name, in type order.
  const auto titles = rows[0]->typePopUpButton()->itemTitles();
  // Seventeen titles; a title's index is its type code, as choosing itemAtIndex(2) later yields a
  // type-2 element.
  ASSERT_EQ(titles.size(), 17u);
  EXPECT_EQ(titles.front(), "None");
  EXPECT_EQ(titles[2], "Pause");
  EXPECT_EQ(titles.back(), "Select Children Item(s)");
}

TEST_F(AutoTypeDialogTest, OpensOnTheFirstElementHoldingInputElseTheLastElseNothing) {
  struct Case {
    std::vector<std::shared_ptr<Element>> elements;
    long selected;
    std::string editors;
  };
  // Case 1: a None row and a zero pause hold no input, so the menu path at index 2 is the first
  // row that does. Case 2: nothing holds input, so the last row (index 2, a zero pause) is
  // selected. An empty list selects nothing and shows no editor.
  const std::vector<Case> cases = {
      {{element(0), element(2, std::nullopt, 0), element(3, "TextEdit:File:Save"), element(1, "x")},
       2, "menu details"},
      {{element(0), element(1), element(2, std::nullopt, 0)}, 2, "pause details"},
      {{}, -1, ""},
  };
  for (const auto& c : cases) {
    auto dialog = open(itemWith(c.elements));
    EXPECT_EQ(selectedIndex(*dialog), c.selected) << c.elements.size();
    EXPECT_EQ(shownEditors(*dialog), c.editors) << c.elements.size();
  }
}

TEST_F(AutoTypeDialogTest, AddButtonsPutTheNewRowAtTheTopOrBelowItsRowAndSelectIt) {
  auto dialog = open(itemWith({element(1, "a"), element(3, "A:B:C")}));
  // The dialog's own add button inserts at index 0 and selects the new None row.
  dialog->addButtonPressed();
  EXPECT_EQ(types(*dialog), (std::vector<std::string>{"None", "Type Text", "Select Menu Item"}));
  EXPECT_EQ(selectedIndex(*dialog), 0);
  // A row's add button inserts directly below that row. Row 1's new None row lands at index 2 and
  // is selected; the menu row moves to index 3, at y = 3 × 36 = 108, and the document grows to 4 ×
  // 36 = 144.
  dialog->elementViews()[1]->addButtonPressed();
  EXPECT_EQ(types(*dialog),
            (std::vector<std::string>{"None", "Type Text", "None", "Select Menu Item"}));
  EXPECT_EQ(selectedIndex(*dialog), 2);
  EXPECT_EQ(dialog->elementViews()[3]->frame().minY(), 108);
  EXPECT_EQ(dialog->actionsDocumentView()->frame().height(), 144);
}

TEST_F(AutoTypeDialogTest, RemovingAsksOnlyWhenTheElementHoldsInput) {
  struct Case {
    std::shared_ptr<Element> element;
    bool asks;
  };
  // Input here means non-empty text or a non-zero pause. An empty text, a zero pause and a None
  // row are removed without an alert.
  const std::vector<Case> cases = {
      {element(0), false},
      {element(1), false},
      {element(1, "Dear"), true},
      {element(2), true},  // a new pause of 1.0 s
      {element(2, std::nullopt, 0), false},
  };
  for (const auto& c : cases) {
    auto dialog = open(itemWith({c.element, element(0)}));
    // Clears the event log so that only this case's alerts are checked.
    sim::SimEvents::shared().clear();
    // Answered No first, then asked again and answered Remove.
    play({[] { sim::SimInput::shared().queueAnswer("Cancel"); }});
    dialog->elementViews()[0]->removeButtonPressed();
    const auto asked = sim::SimEvents::shared().textsOfKind("alert");
    if (c.asks) {
      EXPECT_EQ(asked, std::vector<std::string>{"Remove Element?"}) << c.element->typeName();
      EXPECT_EQ(dialog->elementViews().size(), 2u) << "kept after No";
      play({[] { sim::SimInput::shared().queueAnswer("Remove"); }});
      dialog->elementViews()[0]->removeButtonPressed();
    } else {
      EXPECT_TRUE(asked.empty()) << c.element->typeName();
      // No alert took the scripted answer, so the idle handler is cleared before the next case
      // opens its dialog.
      RunLoop::main().setIdleHandler(nullptr);
    }
    // Either way, only the None row added after the case's element is left.
    EXPECT_EQ(types(*dialog), std::vector<std::string>{"None"}) << c.element->typeName();
  }
}

TEST_F(AutoTypeDialogTest, RetypingReplacesTheElementAskingOnlyWhenItHoldsInput) {
  auto holding = element(1, "Dear");
  auto empty = element(1);
  // Gives the empty text element a modifier, so the replacement can be seen to drop it.
  empty->setModifiers(0x20000);
  auto dialog = open(itemWith({holding, empty}));
  auto rows = dialog->elementViews();

  // Nothing typed: replaced at once by a fresh element, nothing kept.
  rows[1]->typePopUpButton()->chooseItem(rows[1]->typePopUpButton()->itemAtIndex(2));
  EXPECT_EQ(rows[1]->element()->type(), 2);
  EXPECT_EQ(rows[1]->element()->modifiers(), 0u);
  EXPECT_EQ(rows[1]->element()->pauseDuration(), 1.0);
  EXPECT_EQ(selectedIndex(*dialog), 1);
  EXPECT_EQ(dialog->pauseSecondsTextField()->stringValue(), "1.000");
  EXPECT_TRUE(sim::SimEvents::shared().textsOfKind("alert").empty());

  // Text typed: asked; No puts the pop-up back, Change replaces.
  sim::SimEvents::shared().clear();
  // Cancel answers the "Change Element?" alert, so row 0 keeps its element and its pop-up goes
  // back to the old title.
  play({[] { sim::SimInput::shared().queueAnswer("Cancel"); }});
  rows[0]->typePopUpButton()->chooseItem(rows[0]->typePopUpButton()->itemAtIndex(4));
  EXPECT_EQ(sim::SimEvents::shared().textsOfKind("alert"),
            std::vector<std::string>{"Change Element?"});
  EXPECT_EQ(rows[0]->typePopUpButton()->titleOfSelectedItem(), "Type Text");
  EXPECT_EQ(rows[0]->element(), dialog->elementViews()[0]->element());
  EXPECT_EQ(rows[0]->element()->text(), "Dear");
  // Row 1, selected in the previous step, stays selected; the refused row is not selected.
  EXPECT_EQ(selectedIndex(*dialog), 1) << "a refused change selects nothing";
  play({[] { sim::SimInput::shared().queueAnswer("Change"); }});
  // After Change, row 0 holds a new type-4 element with no text, and that row is selected.
  rows[0]->typePopUpButton()->chooseItem(rows[0]->typePopUpButton()->itemAtIndex(4));
  EXPECT_EQ(rows[0]->element()->type(), 4);
  EXPECT_FALSE(rows[0]->element()->text());
  EXPECT_EQ(selectedIndex(*dialog), 0);
}

TEST_F(AutoTypeDialogTest, EditorsShowTheSelectedElementAndWriteItBackOnTheNextSelection) {
  auto text = element(1, "Hello\nWorld");
  // A two-flag combination, read back below as the command and shift boxes being on.
  text->setModifiers(0x100000 | 0x20000);
  auto zeroPause = element(2, std::nullopt, 0);
  auto menu = element(3, "TextEdit:Format:Font");
  auto items = element(15, "Inbox");
  auto children = element(16);
  auto none = element(0);
  auto dialog = open(itemWith({text, zeroPause, element(2, std::nullopt, 2), menu, items,
                               children, none}));
  auto rows = dialog->elementViews();
  struct Case {
    std::size_t row;
    std::string editors;
    std::string details;
  };
  // Each row maps to the editors it shows and the details label. The pause rows leave the label
  // empty, and a None row shows no editor at all.
  const std::vector<Case> cases = {
      {0, "text details", "Text:"},        {1, "pause details", ""},
      {2, "pause details", ""},            {3, "menu details", "Menu Path:"},
      {4, "items details", "Select Items:"}, {5, "items details", "Select Children Items:"},
      {6, "", ""},
  };
  for (const auto& c : cases) {
    rows[c.row]->select();
    EXPECT_EQ(shownEditors(*dialog), c.editors) << c.row;
    // The label is compared only when something is showing, because a hidden label's value is not
    // part of the case.
    if (!c.editors.empty()) {
      EXPECT_EQ(dialog->detailsTextField()->stringValue(), c.details) << c.row;
    }
  }
  // The values each editor shows.
  rows[0]->select();
  EXPECT_EQ(dialog->textView()->string(), "Hello\nWorld");
  EXPECT_TRUE(dialog->commandModifierButton()->isOn());
  EXPECT_TRUE(dialog->shiftModifierButton()->isOn());
  EXPECT_FALSE(dialog->optionModifierButton()->isOn());
  EXPECT_FALSE(dialog->controlModifierButton()->isOn());
  rows[1]->select();
  // A zero pause shows as "0", while the 2 s pause below shows as "2.000".
  EXPECT_EQ(dialog->pauseSecondsTextField()->stringValue(), "0");
  rows[2]->select();
  EXPECT_EQ(dialog->pauseSecondsTextField()->stringValue(), "2.000");
  rows[3]->select();
  EXPECT_EQ(dialog->menuPathTextField()->stringValue(), "TextEdit:Format:Font");
  rows[4]->select();
  EXPECT_EQ(dialog->quorvantItemTextView()->stringValue(), "Inbox");
  EXPECT_EQ(dialog->quorvantItemInstructionsTextView()->stringValue(),
            "Enter the name of the Quorvant Item(s) to select.");
  rows[5]->select();
  EXPECT_EQ(dialog->quorvantItemTextView()->stringValue(), "");
  EXPECT_EQ(dialog->quorvantItemInstructionsTextView()->stringValue(),
            "Enter the name of the Quorvant Item(s) whose children will be selected.");

  // Edits reach the element when another row is selected, not before.
  rows[0]->select();
  dialog->textView()->setString("Bye");
  dialog->commandModifierButton()->setState(kCellStateOff);
  dialog->optionModifierButton()->setState(kCellStateOn);
  dialog->controlModifierButton()->setState(kCellStateOn);
  EXPECT_EQ(rows[0]->element()->text(), "Hello\nWorld");
  rows[2]->select();
  EXPECT_EQ(rows[0]->element()->text(), "Bye");
  // Command is turned off, shift stays on, and option and control are turned on, so three flags
  // are written back when the next row is selected.
  EXPECT_EQ(rows[0]->element()->modifiers(), 0x80000u | 0x20000u | 0x40000u);
  struct Pause {
    const char* typed;
    double seconds;
  };
  // Each value typed into row 2's pause editor is parsed when row 3 is selected. A leading space
  // and a trailing "s" are accepted, "abc" and "inf" give 0, and a negative value is kept.
  for (const Pause p : {Pause{"2.5", 2.5}, Pause{" 0.25s", 0.25}, Pause{"abc", 0},
                        Pause{"inf", 0}, Pause{"-1", -1}}) {
    rows[2]->select();
    dialog->pauseSecondsTextField()->setStringValue(p.typed);
    rows[3]->select();
    EXPECT_EQ(rows[2]->element()->pauseDuration(), p.seconds) << p.typed;
  }
  // The loop ends with row 3 selected, so this edit is written to the menu element when row 5 is
  // selected.
  dialog->menuPathTextField()->setStringValue(":Edit:Copy");
  rows[5]->select();
  EXPECT_EQ(rows[3]->element()->menuItemPath(), ":Edit:Copy");
  // Row 5 is selected now, so its item name is written when row 6 is selected.
  dialog->quorvantItemTextView()->setStringValue("Drafts");
  rows[6]->select();
  EXPECT_EQ(rows[5]->element()->quorvantItemName(), "Drafts");
}

TEST_F(AutoTypeDialogTest, OkRefusesWhatIsMissingAndKeepsTheDialogAsTyped) {
  installApplication("com.apple.TextEdit", "TextEdit");
  struct Case {
    const char* name;
    const char* abbreviation;
    bool whenTyped;
    bool inApplication;
    const char* bundle;
    const char* refusal;  // nullptr: accepted
  };
  // Refusals are checked in this order: an empty name first; an abbreviation only when
  // invoke-when-typed is on; a bundle identifier only when the in-application box is on. A bundle
  // identifier is stored even when its box is off.
  const std::vector<Case> cases = {
      {"", "sig", false, false, "", "Named Required"},
      {"Sig", "", true, false, "", "Abbreviation Required"},
      {"Sig", "", false, false, "", nullptr},
      {"Sig", "s", true, true, "", "Application Required"},
      {"Sig", "s", true, true, "com.apple.TextEdit", nullptr},
      {"Sig", "s", false, false, "com.apple.TextEdit", nullptr},
  };
  for (const auto& c : cases) {
    auto item = itemWith({element(1, "Regards")});
    item->setApplicationBundleIdentifier(std::string(c.bundle));
    auto dialog = open(item);
    dialog->itemNameTextField()->setStringValue(c.name);
    dialog->abbreviationTextField()->setStringValue(c.abbreviation);
    dialog->invokeWhenTypedButton()->setState(c.whenTyped ? kCellStateOn : kCellStateOff);
    dialog->invokeInApplicactionButton()->setState(c.inApplication ? kCellStateOn : kCellStateOff);
    sim::SimEvents::shared().clear();
    bool stillOpen = false;
    // The first answer presses OK. A refusal then needs a second OK to dismiss the alert, and a
    // third step that records whether the dialog is still visible before cancelling it.
    std::vector<std::function<void()>> acts{[] { sim::SimInput::shared().queueAnswer("OK"); }};
    if (c.refusal)
      acts.insert(acts.end(), {[] { sim::SimInput::shared().queueAnswer("OK"); },
                               [&] {
                                 stillOpen = dialog->window()->isVisible();
                                 sim::SimInput::shared().queueAnswer("Cancel");
                               }});
    play(acts);
    // runModal returns true only when OK was accepted.
    EXPECT_EQ(dialog->runModal(), c.refusal == nullptr) << c.name << c.abbreviation;
    const auto alerts = sim::SimEvents::shared().textsOfKind("alert");
    if (c.refusal) {
      EXPECT_EQ(alerts, std::vector<std::string>{c.refusal});
      EXPECT_TRUE(stillOpen);
      // A refusal followed by Cancel leaves the item's name at its starting value.
      EXPECT_EQ(item->name(), "AutoType") << "refused, then cancelled: the item as it was";
      continue;
    }
    EXPECT_TRUE(alerts.empty());
    EXPECT_EQ(item->name(), c.name);
    EXPECT_EQ(item->invocationAbbreviation().value_or(""), c.abbreviation);
    EXPECT_EQ(item->invocationAbbreviationEnabled(), c.whenTyped);
    EXPECT_EQ(item->inSpecificApplication(), c.inApplication);
    EXPECT_EQ(item->applicationBundleIdentifier().value_or(""), c.bundle)
        << "kept also with the box off";
  }
}

TEST_F(AutoTypeDialogTest, OkStoresTheRowsInOrderWithTheEditorsOfTheSelectedRow) {
  auto item = itemWith({element(0), element(1, "Dear")});
  auto dialog = open(item);
  // Adds a None row below row 0 and selects the text row, now at index 2. Return inside the text
  // view becomes a newline, giving "Dear Sir\nHi". Keypad Enter in the next step confirms the
  // dialog.
  play({[&] {
          dialog->elementViews()[0]->addButtonPressed();  // a None row between the two
          dialog->elementViews()[2]->select();
          // Typed into the text view and confirmed without another selection.
          dialog->window()->makeFirstResponder(dialog->textView());
          typeText(" Sir");
          key(kVK_Return);
          typeText("Hi");
        },
        [] { key(kVK_ANSI_KeypadEnter); }});
  // The typed text is stored although no other row was selected after it, so OK also writes the
  // selected row's editors.
  EXPECT_TRUE(dialog->runModal());
  const auto& elements = item->elements();
  ASSERT_EQ(elements.size(), 3u);
  EXPECT_EQ(elements[0]->type(), 0);
  EXPECT_EQ(elements[1]->type(), 0);
  EXPECT_EQ(elements[2]->text(), "Dear Sir\nHi");

  // Without elements: opens empty, OK stores an empty list.
  auto bare = itemWith({});
  auto empty = open(bare);
  EXPECT_EQ(shownEditors(*empty), "");
  // With no text view focused, Return confirms the dialog.
  play({[] { key(kVK_Return); }});
  EXPECT_TRUE(empty->runModal());
  EXPECT_TRUE(bare->elements().empty());
}

TEST_F(AutoTypeDialogTest, CancelAndEscapeLeaveTheItemAsItWas) {
  // Escape cancels the dialog by key; the value 0 stands for answering the dialog with Cancel
  // instead.
  for (const std::uint16_t cancel : std::vector<std::uint16_t>{kVK_Escape, 0}) {
    auto text = element(1, "Dear");
    auto pause = element(2, std::nullopt, 0.5);
    auto item = itemWith({text, pause});
    item->setName(std::string("Letter"));
    auto dialog = open(item);
    // Edits the name and text, writes the text into the element by changing the selection, edits
    // the pause, and adds and removes a row. The Remove answer is needed because the pause row
    // holds input.
    play({[&] {
            dialog->itemNameTextField()->setStringValue("Changed");
            dialog->textView()->setString("Edited");
            dialog->elementViews()[1]->select();  // writes the text into the row's element
            dialog->pauseSecondsTextField()->setStringValue("9");
            dialog->addButtonPressed();
            dialog->elementViews()[1]->removeButtonPressed();
          },
          [] { sim::SimInput::shared().queueAnswer("Remove"); },
          [&] {
            if (cancel)
              key(cancel);
            else
              sim::SimInput::shared().queueAnswer("Cancel");
          }});
    EXPECT_FALSE(dialog->runModal()) << cancel;
    EXPECT_EQ(item->name(), "Letter");
    ASSERT_EQ(item->elements().size(), 2u);
    // The item keeps the same element object, and its text reads "Dear" again even though the
    // selection wrote "Edited" into it.
    EXPECT_EQ(item->elements()[0], text);
    EXPECT_EQ(text->text(), "Dear") << cancel;
    EXPECT_EQ(pause->pauseDuration(), 0.5) << cancel;
  }
}

// The dialog opened from a panel that Command-Tab brought up, Command (or
// another modifier) still held: Escape cancels and Return confirms all the same.
TEST_F(AutoTypeDialogTest, EscapeCancelsAndReturnConfirmsWhateverModifiersAreDown) {
  struct Case {
    std::uint16_t modifier;  // 0: none
    std::uint16_t key;
    bool confirmed;
  } cases[] = {{0, kVK_Escape, false},           {kVK_Command, kVK_Escape, false},
               {kVK_Option, kVK_Escape, false},  {kVK_Control, kVK_Escape, false},
               {kVK_Shift, kVK_Escape, false},   {kVK_Command, kVK_Return, true},
               {kVK_Command, kVK_ANSI_KeypadEnter, true}};
  for (const auto& c : cases) {
    auto& input = sim::SimInput::shared();
    // Holding Command and pressing Tab brings up the panel from which the dialog is opened.
    input.postKey(kVK_Command, true);
    key(kVK_Tab);
    advance(0.5);
    ASSERT_TRUE(delegate->window()->isVisible()) << "Command-Tab shows the panel";
    auto item = itemWith({});
    auto dialog = open(item);
    bool stillOpen = false;
    play({[&] {
            // Releases Command unless it is the modifier under test, then holds the case's
            // modifier, so exactly that one key is down when Escape or Return is pressed.
            if (c.modifier != kVK_Command) input.postKey(kVK_Command, false);
            if (c.modifier && c.modifier != kVK_Command) input.postKey(c.modifier, true);
            key(c.key);
          },
          [&] { stillOpen = dialog->window()->isVisible(); }, [] { key(kVK_Escape); }});
    const bool confirmed = dialog->runModal();
    EXPECT_EQ(confirmed, c.confirmed) << c.modifier << " " << c.key;
    EXPECT_FALSE(stillOpen) << c.modifier << " " << c.key;
    // Releases the modifier and clears the unused scripted steps, then closes the panel if it
    // still shows, so the next case starts from a fresh Command-Tab.
    if (c.modifier) input.postKey(c.modifier, false);
    RunLoop::main().setIdleHandler(nullptr);
    advance(1);
    if (delegate->window()->isVisible()) key(kVK_Escape);
    advance(1);
  }
}

TEST_F(AutoTypeDialogTest, TheApplicationControlsShowTheChosenApplicationsName) {
  installApplication("com.apple.TextEdit", "TextEdit");
  installApplication("com.apple.Safari", "Safari");
  auto item = itemWith({});
  item->setApplicationBundleIdentifier(std::string("com.apple.TextEdit"));
  auto dialog = open(item);
  EXPECT_EQ(dialog->applicationNameTextField()->stringValue(), "TextEdit");
  // The name is filled in from the bundle identifier, but the name field and the choose button
  // stay hidden until the in-application box is on.
  EXPECT_TRUE(dialog->applicationNameTextField()->isHidden());
  EXPECT_TRUE(dialog->chooseApplicationButton()->isHidden());
  dialog->invokeInApplicactionButton()->performClick();
  EXPECT_FALSE(dialog->applicationNameTextField()->isHidden());
  EXPECT_FALSE(dialog->chooseApplicationButton()->isHidden());

  // The open panel starts in /Applications and takes applications; a cancel
  // changes nothing.
  std::vector<std::string> types;
  std::optional<std::string> start;
  // Reads the panel's allowed types and its starting directory, then cancels; the earlier
  // identifier is kept.
  play({[&] {
    auto panel = sim::SimOpenPanels::shared().runningPanel();
    ASSERT_TRUE(panel);
    types = panel->allowedFileTypes().value_or(std::vector<std::string>{});
    start = panel->directoryPath();
    sim::SimInput::shared().queueAnswer("Cancel");
  }});
  dialog->chooseApplicationButtonPressed();
  EXPECT_EQ(types, std::vector<std::string>{"app"});
  EXPECT_EQ(start, "/Applications");
  EXPECT_EQ(dialog->applicationBundleIdentifier(), "com.apple.TextEdit");
  // Choosing an application bundle in the panel sets both the identifier and the displayed name.
  play({[] { EXPECT_EQ(sim::SimOpenPanels::shared().chooseAndOpen({"/Applications/Safari.app"}), ""); }});
  dialog->chooseApplicationButtonPressed();
  EXPECT_EQ(dialog->applicationBundleIdentifier(), "com.apple.Safari");
  EXPECT_EQ(dialog->applicationNameTextField()->stringValue(), "Safari");

  // An application no longer installed shows no name.
  auto gone = itemWith({});
  // An identifier with no installed application gives an empty name.
  gone->setApplicationBundleIdentifier(std::string("com.example.Gone"));
  EXPECT_EQ(open(gone)->applicationNameTextField()->stringValue(), "");
}

}  // namespace

}  // namespace auto_type_window_controller_tests
