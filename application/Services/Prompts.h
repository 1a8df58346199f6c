#pragma once
// The modal questions every module asks. Each runs an application-modal
// alert between beginUserInteraction and endUserInteraction and hands back a
// plain value. Messages are always the argument of "%@", so a percent sign in
// one is shown as it is.
#include <memory>
#include <string>

class PanelControl;
class SystemServices;

// The code of an alert's first button (the name prompt's OK).
inline constexpr long kOKButtonID = 1000;

class Prompts {
 public:
  // The panel is lowered while a question is open; without one the
  // questions are asked all the same.
  Prompts(std::weak_ptr<PanelControl> panel, std::shared_ptr<SystemServices> system)
      : panel_(std::move(panel)), system_(std::move(system)) {}

  void beginUserInteraction();
  void endUserInteraction();
  void displayMessage(const std::string& message, const std::string& withTitle);
  // Cancel is the default button; true only for the action button.
  bool getConfirmationWithTitle(const std::string& title, const std::string& message,
                                const std::string& actionButtonText);
  // The action is the default button.
  bool getConfirmationWithTitle(const std::string& title, const std::string& message,
                                const std::string& actionButtonText,
                                const std::string& cancelButtonText);
  // 1 the first option, 2 the second, 0 cancel.
  long getOptionWithTitle(const std::string& title, const std::string& message,
                          const std::string& firstOptionText, const std::string& secondOptionText,
                          const std::string& cancelButtonText);
  // The new name, never empty; the current one when the user cancels.
  std::string changeNameOfObject(const std::string& object, const std::string& from);

 private:
  std::weak_ptr<PanelControl> panel_;
  std::shared_ptr<SystemServices> system_;
};
