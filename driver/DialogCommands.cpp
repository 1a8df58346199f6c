// This program's dialogs as the user meets them: tabs, check boxes, pop-up
// buttons and push buttons, found by what they are called (a check box or
// pop-up by its label, a tab or push button by its title) in the front
// dialog, and what those controls show.
#include <algorithm>

#include "AutoTypeWindowController/AutoTypeElementView.h"
#include "driver/CommandTable.h"
#include "driver/Driver.h"
#include "platform/Application.h"
#include "platform/Button.h"
#include "platform/CheckBox.h"
#include "platform/Matrix.h"
#include "platform/PopUpButton.h"
#include "platform/ScrollView.h"
#include "platform/TabView.h"
#include "platform/TextField.h"
#include "platform/TextView.h"
#include "platform/Window.h"
#include "platform/sim/SimEvents.h"
#include "platform/sim/SimInput.h"

namespace driver {

namespace {

using platform::sim::SimEvents;

// The shown controls of one kind in a view's tree, front to back.
template <class T>
void collect(const std::shared_ptr<platform::View>& view, std::vector<std::shared_ptr<T>>& out,
             bool hiddenToo) {
  // A hidden view is pruned with all of its subviews unless hiddenToo, so a control inside a
  // hidden box is never found.
  if (!view || (!hiddenToo && view->isHidden())) return;
  // Pre-order walk: a view is added before its children, which sets the order that controlNamed
  // and the name lists use.
  if (auto control = std::dynamic_pointer_cast<T>(view)) out.push_back(control);
  for (const auto& child : view->subviews()) collect(child, out, hiddenToo);
}

template <class T>
std::vector<std::shared_ptr<T>> controlsIn(const std::shared_ptr<platform::Window>& window,
                                           bool hiddenToo = false) {
  std::vector<std::shared_ptr<T>> controls;
  if (window) collect(window->contentView(), controls, hiddenToo);
  return controls;
}

// The dialog the user faces: the one run modally, else this program's
// frontmost window on screen that holds a push button.
std::shared_ptr<platform::Window> frontDialog() {
  // A modal window wins only while it is visible; otherwise the first visible window in
  // orderedWindows that holds a shown push button is taken.
  if (auto modal = platform::Application::shared().modalWindow(); modal && modal->isVisible())
    return modal;
  for (const auto& window : platform::Window::orderedWindows())
    if (window->isVisible() && !controlsIn<platform::PushButton>(window).empty()) return window;
  return nullptr;
}

std::string nameOf(const platform::CheckBox& c) {
  return c.accessibilityLabel();
}
std::string nameOf(const platform::PopUpButton& c) {
  return c.accessibilityLabel();
}
// Push buttons are matched by the title they show, while check boxes and pop-ups are matched by
// their accessibility label.
std::string nameOf(const platform::PushButton& c) {
  return c.title();
}

// Returns the first shown control of type T in tree order whose name matches exactly, so of two
// with the same name the earlier one always wins.
template <class T>
std::shared_ptr<T> controlNamed(const std::shared_ptr<platform::Window>& window,
                                const std::string& name) {
  for (const auto& control : controlsIn<T>(window))
    if (nameOf(*control) == name) return control;
  return nullptr;
}

// A check box is named by its label, which may differ from the title it
// shows: the list says both, so the shown title leads to the name.
std::string describe(const platform::CheckBox& c) {
  // For example, a box labelled "Sync" that shows "Sync now" is listed as "Sync" (shows "Sync
  // now").
  std::string text = SimEvents::quote(nameOf(c));
  if (c.title() != nameOf(c)) text += " (shows " + SimEvents::quote(c.title()) + ")";
  return text;
}
template <class T>
std::string describe(const T& c) {
  return SimEvents::quote(nameOf(c));
}

// Builds the comma-separated list of names used in refusal messages, or "none" when the dialog
// shows no control of this kind.
template <class T>
std::string namesOf(const std::shared_ptr<platform::Window>& window) {
  std::string list;
  for (const auto& control : controlsIn<T>(window))
    list += (list.empty() ? "" : ", ") + describe(*control);
  return list.empty() ? std::string("none") : list;
}

std::string dialogName(const std::shared_ptr<platform::Window>& window) {
  return "the dialog " + SimEvents::quote(window->title());
}

// A click through the event pipeline, as the user makes it, at a point of the view.
void clickAt(const platform::View& view, platform::Point point) {
  // A view outside any window takes no click, and nothing is reported.
  auto window = view.window();
  if (!window) return;
  // The point goes from view to window to screen coordinates, so the click lands where the control
  // is drawn, with any scrolling applied.
  platform::sim::SimInput::shared().postClick(
      window->convertPointToScreen(view.convertPointToWindow(point)), false);
}

bool refuse(const std::string& verb, const std::string& message) {
  return recordErrorEvent(verb + ": " + message);
}

std::string onOff(bool on) {
  return on ? "on" : "off";
}

// --- fields: text fields, text views, check boxes and push buttons by label

// A labelled control of the dialog, shown or not.
struct Field {
  // Always set; textField and textView are both null for a check box or push button, which set
  // field refuses while expect field can still ask whether it shows.
  std::shared_ptr<platform::View> view;
  std::shared_ptr<platform::TextField> textField;
  std::shared_ptr<platform::TextView> textView;
};

std::optional<Field> fieldNamed(const std::shared_ptr<platform::Window>& window,
                                const std::string& name) {
  // Hidden controls are searched too, so expect field can report a field as hidden rather than
  // missing; text controls with an empty label are never matched.
  for (const auto& f : controlsIn<platform::TextField>(window, true))
    if (!f->accessibilityLabel().empty() && f->accessibilityLabel() == name)
      return Field{f, f, nullptr};
  for (const auto& v : controlsIn<platform::TextView>(window, true))
    if (!v->accessibilityLabel().empty() && v->accessibilityLabel() == name)
      return Field{v, nullptr, v};
  // The order sets which control wins on a shared name: text fields, then text views, check boxes
  // and last push buttons.
  for (const auto& b : controlsIn<platform::CheckBox>(window, true))
    if (nameOf(*b) == name) return Field{b, nullptr, nullptr};
  for (const auto& b : controlsIn<platform::PushButton>(window, true))
    if (nameOf(*b) == name) return Field{b, nullptr, nullptr};
  return std::nullopt;
}

// Only text fields and text views are listed, since only they can be set or read as fields.
std::string fieldNames(const std::shared_ptr<platform::Window>& window) {
  std::string list;
  auto add = [&list](const std::string& name) {
    if (!name.empty()) list += (list.empty() ? "" : ", ") + SimEvents::quote(name);
  };
  for (const auto& f : controlsIn<platform::TextField>(window, true)) add(f->accessibilityLabel());
  for (const auto& v : controlsIn<platform::TextView>(window, true)) add(v->accessibilityLabel());
  return list.empty() ? std::string("none") : list;
}

// --- the element list of the auto-type dialog

std::vector<std::shared_ptr<AutoTypeElementView>> elementRows(
    const std::shared_ptr<platform::Window>& window) {
  // Hidden rows are counted as well, so row numbers stay the same whatever part of the list is on
  // screen.
  return controlsIn<AutoTypeElementView>(window, true);
}

// Row N (from 1) of the front dialog's list, or why there is none.
std::shared_ptr<AutoTypeElementView> elementRow(const std::string& verb, const std::string& number,
                                                std::shared_ptr<platform::Window>& dialog) {
  // dialog is an out-parameter so the caller learns which dialog the row came from even when no
  // row is returned.
  dialog = frontDialog();
  if (!dialog) {
    refuse(verb, "no dialog of this program is open");
    return nullptr;
  }
  const auto rows = elementRows(dialog);
  const auto n = parseScriptNumber(number);
  // A word that does not parse becomes 0 and is refused with the range check below.
  const std::size_t index = n ? static_cast<std::size_t>(*n) : 0;
  if (index < 1 || index > rows.size()) {
    refuse(verb, dialogName(dialog) + " has no element " + number + " (elements: " +
                     std::to_string(rows.size()) + ")");
    return nullptr;
  }
  // Row N is rows[N - 1]; e.g. "3" with five rows picks the third row in tree order.
  auto row = rows[index - 1];
  // The user scrolls the row into view first.
  for (auto up = row->superview(); up; up = up->superview())
    if (auto scroll = std::dynamic_pointer_cast<platform::ScrollView>(up)) {
      // Only the nearest scroll view ancestor is scrolled.
      scroll->scrollRectToVisible(row->frame());
      break;
    }
  return row;
}

bool isElementNumber(const std::string& word) {
  const auto n = parseScriptNumber(word);
  // Whole numbers from 1 only: "2" passes, while "0", "2.5" and words that do not parse fail.
  return n && *n >= 1 && *n == static_cast<double>(static_cast<long>(*n));
}

// --- commands

bool chooseTab(Driver&, const ScriptCommand& c) {
  // Every tab view of the dialog is searched in tree order and the first tab with that exact label
  // is clicked at the middle of its tab rect.
  auto dialog = frontDialog();
  if (!dialog) return refuse("choose tab", "no dialog of this program is open");
  std::string tabs;
  for (const auto& view : controlsIn<platform::TabView>(dialog))
    for (long i = 0; i < view->numberOfTabViewItems(); ++i) {
      const auto& item = view->tabViewItems()[static_cast<std::size_t>(i)];
      if (item->label() == c.words[2]) {
        const platform::Rect tab = view->tabRectAtIndex(i);
        clickAt(*view, {tab.midX(), tab.midY()});
        return true;
      }
      // Tabs are only listed when passed over, so on failure the message names every tab of every
      // shown tab view.
      tabs += (tabs.empty() ? "" : ", ") + SimEvents::quote(item->label());
    }
  return refuse("choose tab", dialogName(dialog) + " has no tab " + SimEvents::quote(c.words[2]) +
                                  " (tabs: " + (tabs.empty() ? "none" : tabs) + ")");
}

bool choosePopUpEntry(Driver&, const ScriptCommand& c) {
  auto dialog = frontDialog();
  if (!dialog) return refuse("choose popup button", "no dialog of this program is open");
  // In choose popup button "LABEL" "ENTRY", words[3] is the label and words[4] the entry.
  auto popUp = controlNamed<platform::PopUpButton>(dialog, c.words[3]);
  if (!popUp)
    return refuse("choose popup button",
                  dialogName(dialog) + " shows no pop-up button " + SimEvents::quote(c.words[3]) +
                      " (pop-up buttons: " + namesOf<platform::PopUpButton>(dialog) + ")");
  // A disabled pop-up is refused before its entries are looked at.
  if (!popUp->isEnabled())
    return refuse("choose popup button", SimEvents::quote(c.words[3]) + " is disabled");
  // Separator items are never matched, even when their title equals the entry asked for.
  for (const auto& item : popUp->itemArray())
    if (!item->isSeparatorItem() && item->title() == c.words[4]) {
      // The user opens the pop-up and picks the entry in one act.
      popUp->chooseItem(item);
      return true;
    }
  std::string entries;
  // The refusal lists itemTitles, which may include entries that the loop above could never pick.
  for (const auto& title : popUp->itemTitles())
    entries += (entries.empty() ? "" : ", ") + SimEvents::quote(title);
  return refuse("choose popup button", SimEvents::quote(c.words[3]) + " has no entry " +
                                           SimEvents::quote(c.words[4]) + " (entries: " + entries +
                                           ")");
}

// A click on the radio option of that title in any of the dialog's groups.
bool chooseOption(Driver&, const ScriptCommand& c) {
  auto dialog = frontDialog();
  if (!dialog) return refuse("choose option", "no dialog of this program is open");
  std::string options;
  for (const auto& matrix : controlsIn<platform::Matrix>(dialog))
    for (std::size_t i = 0; i < matrix->cells().size(); ++i) {
      // Cells of all matrices are searched in order and the first exact title match is clicked.
      if (matrix->cells()[i].title == c.words[2]) {
        const platform::Rect cell = matrix->cellFrameAtIndex(i);
        // The click lands 7 points right of the cell's left edge, at its vertical middle.
        clickAt(*matrix, {cell.minX() + 7, cell.midY()});
        return true;
      }
      options += (options.empty() ? "" : ", ") + SimEvents::quote(matrix->cells()[i].title);
    }
  return refuse("choose option", dialogName(dialog) + " has no option " +
                                     SimEvents::quote(c.words[2]) +
                                     " (options: " + (options.empty() ? "none" : options) + ")");
}

bool setCheckBox(Driver&, const ScriptCommand& c) {
  auto dialog = frontDialog();
  if (!dialog) return refuse("set checkbox", "no dialog of this program is open");
  auto box = controlNamed<platform::CheckBox>(dialog, c.words[2]);
  if (!box)
    return refuse("set checkbox",
                  dialogName(dialog) + " shows no check box " + SimEvents::quote(c.words[2]) +
                      " (check boxes: " + namesOf<platform::CheckBox>(dialog) + ")");
  // checkOnOff has already let only "on" or "off" through, so anything not "on" means off.
  const bool on = c.words[3] == "on";
  // A box already in the asked state is left alone and counts as done, even when it is disabled.
  if (box->isOn() == on) return true;
  if (!box->isEnabled())
    return refuse("set checkbox", SimEvents::quote(c.words[2]) + " is disabled");
  // A click on the box itself.
  clickAt(*box, {7, box->bounds().midY()});
  return true;
}


bool setField(Driver&, const ScriptCommand& c) {
  auto dialog = frontDialog();
  if (!dialog) return refuse("set field", "no dialog of this program is open");
  const auto field = fieldNamed(dialog, c.words[2]);
  // A check box or push button of that label is refused here too, since only text controls can be
  // set.
  if (!field || (!field->textField && !field->textView))
    return refuse("set field", dialogName(dialog) + " has no field " +
                                   SimEvents::quote(c.words[2]) +
                                   " (fields: " + fieldNames(dialog) + ")");
  // Hidden fields are found by fieldNamed but can never be typed into.
  if (field->view->isHiddenOrHasHiddenAncestor())
    return refuse("set field", SimEvents::quote(c.words[2]) + " is hidden");
  // The user clicks into the field, selects what it holds and types over it.
  if (field->textField) {
    if (!field->textField->isEditable())
      return refuse("set field", SimEvents::quote(c.words[2]) + " is not editable");
    dialog->makeFirstResponder(field->textField);
    // Selecting all text first makes insertText replace the old contents instead of adding to
    // them.
    field->textField->selectText();
    field->textField->insertText(c.words[3]);
  } else {
    if (!field->textView->isEditable())
      return refuse("set field", SimEvents::quote(c.words[2]) + " is not editable");
    dialog->makeFirstResponder(field->textView);
    // A text view is emptied instead of selected, and the new text is then typed in.
    field->textView->setString("");
    field->textView->insertText(c.words[3]);
  }
  return true;
}

// --- expectations

ExpectOutcome expectCheckBox(const ScriptCommand& c) {
  ExpectOutcome o;
  // words[3] is "on" or "off", the same words onOff gives, so held is a plain string comparison.
  o.expected = "checkbox " + SimEvents::quote(c.words[2]) + " " + c.words[3];
  auto dialog = frontDialog();
  // With no dialog, held stays at its default and found says why.
  if (!dialog) {
    o.found = "no dialog of this program is open";
    return o;
  }
  auto box = controlNamed<platform::CheckBox>(dialog, c.words[2]);
  if (!box) {
    o.found = "no check box " + SimEvents::quote(c.words[2]) +
              " (check boxes: " + namesOf<platform::CheckBox>(dialog) + ")";
    return o;
  }
  o.found = "checkbox " + SimEvents::quote(c.words[2]) + " " + onOff(box->isOn());
  o.held = o.found == o.expected;
  return o;
}

ExpectOutcome expectButton(const ScriptCommand& c) {
  ExpectOutcome o;
  o.expected = "button " + SimEvents::quote(c.words[2]) + " " + c.words[3];
  // A button that is not shown, or not there at all, is hidden.
  auto dialog = frontDialog();
  // A hidden or missing button counts as hidden, because controlNamed only sees shown controls.
  const bool shown = dialog && controlNamed<platform::PushButton>(dialog, c.words[2]) != nullptr;
  o.found = "button " + SimEvents::quote(c.words[2]) + (shown ? " visible" : " hidden");
  if (!shown && dialog)
    o.found += " (buttons shown: " + namesOf<platform::PushButton>(dialog) + ")";
  if (!dialog) o.found += " (no dialog of this program is open)";
  // Without a dialog, "hidden" is still expected to hold.
  o.held = shown == (c.words[3] == "visible");
  return o;
}


// The on or off word must be the last word, at index at; e.g. set checkbox "X" on has four words,
// with on at index 3.
std::string checkOnOff(const ScriptCommand& c, std::size_t at) {
  if (c.words.size() != at + 1) return usageOf(c);
  if (c.words[at] != "on" && c.words[at] != "off") return unknownWordUsage(c, at);
  return {};
}

std::string quotedList(const std::vector<std::string>& titles) {
  std::string list;
  for (const auto& title : titles) list += (list.empty() ? "" : " ") + SimEvents::quote(title);
  return list;
}

ExpectOutcome expectField(const ScriptCommand& c) {
  ExpectOutcome o;
  const std::string name = SimEvents::quote(c.words[2]);
  // An unquoted last word (visible or hidden) asks whether the field shows; a quoted one, even
  // "hidden", asks for the text it holds.
  const bool showing = !lastScriptWordIsQuoted(c.text);
  o.expected = "field " + name + " " + (showing ? c.words[3] : SimEvents::quote(c.words[3]));
  auto dialog = frontDialog();
  if (!dialog) {
    o.found = "no dialog of this program is open";
    return o;
  }
  const auto field = fieldNamed(dialog, c.words[2]);
  if (showing) {
    // A control that is not there at all is hidden.
    const bool shown = field && !field->view->isHiddenOrHasHiddenAncestor();
    o.found = "field " + name + (shown ? " visible" : " hidden");
    if (!field) o.found += " (no such field; fields: " + fieldNames(dialog) + ")";
    o.held = shown == (c.words[3] == "visible");
    return o;
  }
  // Reading text needs a text field or text view; a check box or push button of that name is
  // reported as no field.
  if (!field || (!field->textField && !field->textView)) {
    o.found = "no field " + name + " (fields: " + fieldNames(dialog) + ")";
    return o;
  }
  const std::string text =
      field->textField ? field->textField->stringValue() : field->textView->string();
  o.found = "field " + name + " " + SimEvents::quote(text);
  // The text must match exactly, with no trimming.
  o.held = text == c.words[3];
  return o;
}

std::string typeNames(const std::vector<std::shared_ptr<AutoTypeElementView>>& rows) {
  std::vector<std::string> titles;
  for (const auto& row : rows) titles.push_back(row->typePopUpButton()->titleOfSelectedItem());
  return quotedList(titles);
}

ExpectOutcome expectElements(const ScriptCommand& c) {
  ExpectOutcome o;
  // Every word after "elements" is one expected type, top row first; with none, the list must be
  // empty.
  const std::vector<std::string> wanted(c.words.begin() + 2, c.words.end());
  o.expected = "elements " + (wanted.empty() ? std::string("none") : quotedList(wanted));
  auto dialog = frontDialog();
  if (!dialog) {
    o.found = "no dialog of this program is open";
    return o;
  }
  const auto rows = elementRows(dialog);
  // The two sides are compared as whole strings, so order and count both matter.
  o.found = "elements " + (rows.empty() ? std::string("none") : typeNames(rows));
  o.held = o.found == o.expected;
  return o;
}

ExpectOutcome expectElementSelected(const ScriptCommand& c) {
  ExpectOutcome o;
  o.expected = "element selected " + c.words[3];
  auto dialog = frontDialog();
  if (!dialog) {
    o.found = "no dialog of this program is open";
    return o;
  }
  const auto rows = elementRows(dialog);
  std::string selected;
  for (std::size_t i = 0; i < rows.size(); ++i)
    if (rows[i]->selected()) selected += (selected.empty() ? "" : " ") + std::to_string(i + 1);
  o.found = "element selected " + (selected.empty() ? std::string("none") : selected);
  o.held = o.found == o.expected;
  return o;
}


// The row's type pop-up, opened and picked in one act.
bool chooseElementType(Driver&, const ScriptCommand& c) {
  std::shared_ptr<platform::Window> dialog;
  // On failure elementRow has already recorded the refusal, so this just returns false.
  auto row = elementRow("choose element", c.words[2], dialog);
  if (!row) return false;
  auto popUp = row->typePopUpButton();
  // Separators are skipped, as with choose popup button, and the first entry whose title matches
  // exactly is chosen.
  for (const auto& item : popUp->itemArray())
    if (!item->isSeparatorItem() && item->title() == c.words[3]) {
      popUp->chooseItem(item);
      return true;
    }
  return refuse("choose element", "element " + c.words[2] + " has no type " +
                                      SimEvents::quote(c.words[3]) + " (types: " +
                                      quotedList(popUp->itemTitles()) + ")");
}

}  // namespace

std::string checkClickElement(const ScriptCommand& c) {
  const std::string usage = "usage: click element N [add|delete]";
  // Three words click the row itself; a fourth word must be add or delete and clicks that button
  // of the row.
  if (c.words.size() < 3 || c.words.size() > 4 || !isElementNumber(c.words[2]))
    return usage + " (an element number from 1)";
  if (c.words.size() == 4 && c.words[3] != "add" && c.words[3] != "delete") return usage;
  return {};
}

bool clickElement(Driver&, const ScriptCommand& c) {
  std::shared_ptr<platform::Window> dialog;
  auto row = elementRow("click element", c.words[2], dialog);
  if (!row) return false;
  if (c.words.size() == 4) {
    // The button named by the fourth word is clicked at its middle.
    const auto button = c.words[3] == "add" ? row->addButton() : row->deleteButton();
    const platform::Rect b = button->bounds();
    clickAt(*button, {b.midX(), b.midY()});
    return true;
  }
  // The row's own ground, between the pop-up and the add button.
  clickAt(*row, {0.8 * row->bounds().width(), row->bounds().midY()});
  return true;
}

std::string checkChooseDialogControl(const ScriptCommand& c) {
  // Each verb form is checked for its own word count; any other second word falls through to the
  // popup button form.
  if (c.words[1] == "element") {
    if (c.words.size() != 4 || !isElementNumber(c.words[2]))
      return "usage: choose element N \"TYPE NAME\" (an element number from 1)";
    return {};
  }
  if (c.words[1] == "tab") {
    if (c.words.size() != 3) return "usage: choose tab \"TITLE\"";
    return {};
  }
  if (c.words[1] == "option") {
    if (c.words.size() != 3) return "usage: choose option \"TITLE\"";
    return {};
  }
  if (c.words.size() != 5 || c.words[2] != "button")
    return "usage: choose popup button \"LABEL\" \"ENTRY\"";
  return {};
}

bool chooseDialogControl(Driver& driver, const ScriptCommand& c) {
  if (c.words[1] == "element") return chooseElementType(driver, c);
  if (c.words[1] == "option") return chooseOption(driver, c);
  // Anything not element, option or tab goes to the pop-up, which matches
  // checkChooseDialogControl's last case.
  return c.words[1] == "tab" ? chooseTab(driver, c) : choosePopUpEntry(driver, c);
}

bool isPopUpButtonForm(const ScriptCommand& c) {
  // Tells the popup button form apart from other commands by its shape alone: at least five words
  // with "button" as the third.
  return c.words.size() >= 5 && c.words[2] == "button";
}

std::string checkExpectPopUpButton(const ScriptCommand& c) {
  const std::string usage =
      "usage: expect popup button \"LABEL\" \"ENTRY\" or expect popup button \"LABEL\" entries "
      "\"ENTRY\"...";
  // Five words ask for the selected entry; six or more with "entries" at index 4 ask for the whole
  // list of entries.
  if (c.words.size() == 5) return {};
  if (c.words.size() >= 6 && c.words[4] == "entries") return {};
  return usage;
}

ExpectOutcome expectPopUpButton(Driver&, const ScriptCommand& c) {
  ExpectOutcome o;
  // With exactly five words, even a fifth word "entries" is taken as the name of the selected
  // entry.
  const bool listing = c.words.size() >= 6 && c.words[4] == "entries";
  const std::string name = SimEvents::quote(c.words[3]);
  const std::vector<std::string> wanted(c.words.begin() + (listing ? 5 : 4), c.words.end());
  o.expected = "popup button " + name + (listing ? " entries " : " ") + quotedList(wanted);
  auto dialog = frontDialog();
  if (!dialog) {
    o.found = "no dialog of this program is open";
    return o;
  }
  auto popUp = controlNamed<platform::PopUpButton>(dialog, c.words[3]);
  if (!popUp) {
    o.found = "no pop-up button " + name +
              " (pop-up buttons: " + namesOf<platform::PopUpButton>(dialog) + ")";
    return o;
  }
  if (listing) {
    o.found = "popup button " + name + " entries " + quotedList(popUp->itemTitles());
    // The list must match item for item in order, separators included as itemTitles gives them.
    o.held = popUp->itemTitles() == wanted;
  } else {
    o.found = "popup button " + name + " " + SimEvents::quote(popUp->titleOfSelectedItem());
    // With nothing selected the check fails, whatever entry was asked for.
    o.held = popUp->selectedItem() && popUp->titleOfSelectedItem() == wanted[0];
  }
  return o;
}

bool isPressButtonForm(const ScriptCommand& c) {
  // press "OK" is this form; two words with an unquoted second word are not.
  return c.words.size() == 2 && lastScriptWordIsQuoted(c.text);
}

std::string checkPressButton(const ScriptCommand& c) {
  return c.words.size() == 2 ? std::string() : usageOf(c);
}

bool pressButton(Driver&, const ScriptCommand& c) {
  auto dialog = frontDialog();
  if (!dialog) return refuse("press", "no dialog of this program is open");
  auto button = controlNamed<platform::PushButton>(dialog, c.words[1]);
  if (!button)
    return refuse("press", dialogName(dialog) + " shows no button " + SimEvents::quote(c.words[1]) +
                               " (buttons: " + namesOf<platform::PushButton>(dialog) + ")");
  // A disabled button is refused instead of taking a click that would do nothing.
  if (!button->isEnabled()) return refuse("press", SimEvents::quote(c.words[1]) + " is disabled");
  const platform::Rect b = button->bounds();
  clickAt(*button, {b.midX(), b.midY()});
  return true;
}

void addDialogCommands(CommandTable& table) {
  // Each entry gives the verb, its usage, its help text, a check run on every line before the
  // script starts, and the action run later.
  table.add(CommandEntry{"set", "checkbox \"LABEL\" on|off | field \"LABEL\" \"TEXT\"",
                         "the user clicks the check box of that label in this program's front "
                         "dialog when it is not so already; or clicks into the text field (text "
                         "view) of that label and types TEXT over what it holds",
                         [](const ScriptCommand& c) {
                           // The field form needs exactly four words: set field "LABEL" "TEXT".
                           if (c.words.size() >= 2 && c.words[1] == "field")
                             return c.words.size() == 4 ? std::string() : usageOf(c);
                           if (c.words.size() < 2) return usageOf(c);
                           // Any second word other than field or checkbox is reported as unknown.
                           if (c.words[1] != "checkbox") return unknownWordUsage(c, 1);
                           return checkOnOff(c, 3);
                         },
                         [](Driver& driver, const ScriptCommand& c) {
                           if (c.words[1] == "field") return setField(driver, c);
                           return setCheckBox(driver, c);
                         }});
  table.add(ExpectEntry{"field", "\"LABEL\" \"TEXT\"|visible|hidden",
                        "the text field (text view) of that label in this program's front dialog "
                        "holds TEXT; or that field, check box or push button shows (or not)",
                        [](const ScriptCommand& c) {
                          if (c.words.size() != 4) return usageOf(c);
                          // The last word may be visible or hidden only when unquoted; a quoted
                          // last word is always taken as text.
                          if (!lastScriptWordIsQuoted(c.text) && c.words[3] != "visible" &&
                              c.words[3] != "hidden")
                            return usageOf(c);
                          return std::string();
                        },
                        [](Driver&, const ScriptCommand& c) { return expectField(c); }});
  table.add(ExpectEntry{"elements", "\"TYPE NAME\"...",
                        "the element list of this program's front dialog shows rows of these "
                        "types, top to bottom; without names: no rows",
                        [](const ScriptCommand&) { return std::string(); },
                        [](Driver&, const ScriptCommand& c) { return expectElements(c); }});
  table.add(ExpectEntry{"element", "selected N|none",
                        "row N (from 1) of the element list of this program's front dialog is "
                        "the selected one, or none is",
                        [](const ScriptCommand& c) {
                          // Four words are needed, with "selected" third, and the last either none
                          // or an element number from 1.
                          if (c.words.size() != 4 || c.words[2] != "selected" ||
                              (c.words[3] != "none" && !isElementNumber(c.words[3])))
                            return usageOf(c);
                          return std::string();
                        },
                        [](Driver&, const ScriptCommand& c) { return expectElementSelected(c); }});
  table.add(ExpectEntry{"checkbox", "\"LABEL\" on|off",
                        "the check box of that label in this program's front dialog is on (off)",
                        [](const ScriptCommand& c) { return checkOnOff(c, 3); },
                        [](Driver&, const ScriptCommand& c) { return expectCheckBox(c); }});
  table.add(ExpectEntry{"button", "\"TITLE\" visible|hidden",
                        "this program's front dialog shows a push button of that title (or not)",
                        [](const ScriptCommand& c) {
                          // The expected state must be visible or hidden, written as the fourth
                          // and last word.
                          if (c.words.size() != 4 ||
                              (c.words[3] != "visible" && c.words[3] != "hidden"))
                            return usageOf(c);
                          return std::string();
                        },
                        [](Driver&, const ScriptCommand& c) { return expectButton(c); }});
}

}  // namespace driver
