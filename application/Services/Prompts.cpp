/*
 * Runs modal alerts between the panel's beginUserInteraction and endUserInteraction calls, so its
 * counter rises before each alert and falls after it. With no panel, that bracketing does nothing.
 * The standard-alert return codes are turned into a bool or an option number. The rename dialog
 * loops until it gets a non-empty name or a cancel, then asks the panel to save its state.
 */
#include "Services/Prompts.h"

#include "Services/PanelControl.h"
#include "Services/SystemServices.h"
#include "platform/Alert.h"
#include "platform/Format.h"
#include "platform/TextField.h"

namespace {

long runStandardAlert(const std::string& title, const std::string& message,
                      const std::string& defaultButton, const std::string& alternateButton,
                      const std::string& otherButton) {
  auto alert = platform::Alert::alertWithMessageText(title, defaultButton, alternateButton,
                                                     otherButton, platform::format("%@", message));
  return alert->runModal();
}

}  // namespace

void Prompts::beginUserInteraction() {
  if (auto panel = panel_.lock()) panel->beginUserInteraction();
}

void Prompts::endUserInteraction() {
  if (auto panel = panel_.lock()) panel->endUserInteraction();
}

void Prompts::displayMessage(const std::string& message, const std::string& withTitle) {
  beginUserInteraction();
  // Only an OK button is shown, and the answer is ignored.
  runStandardAlert(withTitle, message, "OK", "", "");
  endUserInteraction();
}

bool Prompts::getConfirmationWithTitle(const std::string& title, const std::string& message,
                                       const std::string& actionButtonText) {
  beginUserInteraction();
  // Cancel is the default button and the action is the alternate, so true comes only from pressing
  // the action button.
  long answer = runStandardAlert(title, message, "Cancel", actionButtonText, "");
  endUserInteraction();
  return answer == platform::kAlertAlternateReturn;
}

bool Prompts::getConfirmationWithTitle(const std::string& title, const std::string& message,
                                       const std::string& actionButtonText,
                                       const std::string& cancelButtonText) {
  beginUserInteraction();
  // Here the action is the default button and the cancel text is the alternate, so true means the
  // default button was pressed.
  long answer = runStandardAlert(title, message, actionButtonText, cancelButtonText, "");
  endUserInteraction();
  return answer == platform::kAlertDefaultReturn;
}

long Prompts::getOptionWithTitle(const std::string& title, const std::string& message,
                                 const std::string& firstOptionText,
                                 const std::string& secondOptionText,
                                 const std::string& cancelButtonText) {
  beginUserInteraction();
  long answer =
      runStandardAlert(title, message, firstOptionText, cancelButtonText, secondOptionText);
  endUserInteraction();
  // The first option is the default button and gives 1; the second is the other button and gives
  // 2; cancel, or any other code, gives 0.
  if (answer == platform::kAlertDefaultReturn) return 1;
  if (answer == platform::kAlertOtherReturn) return 2;
  return 0;
}

std::string Prompts::changeNameOfObject(const std::string& object, const std::string& from) {
  beginUserInteraction();
  auto alert = platform::Alert::make();
  alert->setAlertStyle(platform::AlertStyle::Informational);
  alert->setIcon(system_->imageNamed("QuorvantLogo.png"));
  alert->setMessageText(platform::format("Change %@ Name", object));
  alert->setInformativeText(platform::format("Please enter the new name for this %@:", object));
  auto field = std::make_shared<platform::TextField>(platform::Rect(0, 0, 240, 22));
  field->setStringValue(from);
  alert->setAccessoryView(field);
  alert->addButtonWithTitle("OK");
  alert->addButtonWithTitle("Cancel");

  std::string result = from;
  // The same alert is run again each time. OK with text ends the loop with that text, and any
  // other button ends it with `from` unchanged. OK with an empty field shows "Name Required" and
  // then reopens the alert with the field still empty.
  while (true) {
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
  // The panel saves its state after every run of the dialog, even a cancelled one.
  if (auto panel = panel_.lock()) panel->saveState();
  return result;
}
