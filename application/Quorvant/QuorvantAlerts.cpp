// The modal questions every module asks through the controller. Each runs an
// application-modal alert between beginUserInteraction and
// endUserInteraction and hands back a plain value. Messages are always the
// argument of "%@", so a percent sign in one is shown as it is.
#include "AppDelegate/AppDelegate.h"
#include "Quorvant/Quorvant.h"
#include "platform/Alert.h"
#include "platform/TextField.h"

namespace {

// Returns the platform's code for the pressed button. Each caller decides the meaning of that code
// by which slot (default, alternate or other) it put each title in.
long runStandardAlert(const std::string& title, const std::string& message,
                      const std::string& defaultButton, const std::string& alternateButton,
                      const std::string& otherButton) {
  auto alert = platform::Alert::alertWithMessageText(title, defaultButton, alternateButton,
                                                     otherButton, platform::format("%@", message));
  return alert->runModal();
}

}  // namespace

// Forwards to the app delegate only when one is set. Without a delegate the alerts still run, just
// without this bracket around them.
void Quorvant::beginUserInteraction() {
  if (appDelegate_) appDelegate_->beginUserInteraction();
}

void Quorvant::endUserInteraction() {
  if (appDelegate_) appDelegate_->endUserInteraction();
}

// Shows a single OK button and ignores the answer, so the call returns only once the alert has
// been dismissed.
void Quorvant::displayMessage(const std::string& message, const std::string& withTitle) {
  beginUserInteraction();
  runStandardAlert(withTitle, message, "OK", "", "");
  endUserInteraction();
}

// Cancel goes in the default slot and the action in the alternate slot. Only a press on the action
// button gives true.
bool Quorvant::getConfirmationWithTitle(const std::string& title, const std::string& message,
                                        const std::string& actionButtonText) {
  beginUserInteraction();
  long answer = runStandardAlert(title, message, "Cancel", actionButtonText, "");
  endUserInteraction();
  return answer == platform::kAlertAlternateReturn;
}

// The slots are reversed from the three-argument form: the action is the default button and the
// cancel text the alternate. So true here means the default button was pressed.
bool Quorvant::getConfirmationWithTitle(const std::string& title, const std::string& message,
                                        const std::string& actionButtonText,
                                        const std::string& cancelButtonText) {
  beginUserInteraction();
  long answer = runStandardAlert(title, message, actionButtonText, cancelButtonText, "");
  endUserInteraction();
  return answer == platform::kAlertDefaultReturn;
}

// Maps the first option (default slot) to 1 and the second option (other slot) to 2. Cancel or any
// other code gives 0. For example, pressing the second option returns kAlertOtherReturn, so the
// result is 2.
long Quorvant::getOptionWithTitle(const std::string& title, const std::string& message,
                                  const std::string& firstOptionText,
                                  const std::string& secondOptionText,
                                  const std::string& cancelButtonText) {
  beginUserInteraction();
  long answer =
      runStandardAlert(title, message, firstOptionText, cancelButtonText, secondOptionText);
  endUserInteraction();
  if (answer == platform::kAlertDefaultReturn) return 1;
  if (answer == platform::kAlertOtherReturn) return 2;
  return 0;
}

// Asks for a new name in a text field filled with from, repeating until the user presses OK with a
// non-empty field or presses any other button. An empty field brings up a Name Required alert and
// asks again. saveState runs whether or not the name changed.
std::string Quorvant::changeNameOfObject(const std::string& object, const std::string& from) {
  beginUserInteraction();
  auto alert = platform::Alert::make();
  alert->setAlertStyle(platform::AlertStyle::Informational);
  alert->setIcon(imageNamed("QuorvantLogo.png"));
  alert->setMessageText(platform::format("Change %@ Name", object));
  alert->setInformativeText(platform::format("Please enter the new name for this %@:", object));
  auto field = std::make_shared<platform::TextField>(platform::Rect(0, 0, 240, 22));
  field->setStringValue(from);
  alert->setAccessoryView(field);
  alert->addButtonWithTitle("OK");
  alert->addButtonWithTitle("Cancel");

  std::string result = from;
  while (true) {
    // Any button other than OK leaves result as from.
    if (alert->runModal() != kOKButtonID) break;
    if (!field->stringValue().empty()) {
      result = field->stringValue();
      break;
    }
    auto required = platform::Alert::alertWithMessageText(
        "Name Required", "OK", "", "",
        platform::format("Please enter a name for this %@.", object));
    required->runModal();
  }
  endUserInteraction();
  saveState();
  return result;
}
