/*
 * Factories: actionWithCode makes an action with the given code, and the activating variant builds
 * on it and also sets activatedApplication.
 */
#include "QuorvantAction/QuorvantAction.h"

std::shared_ptr<QuorvantAction> QuorvantAction::actionWithCode(int code) {
  auto action = std::make_shared<QuorvantAction>();
  action->setCode(code);
  return action;
}

std::shared_ptr<QuorvantAction> QuorvantAction::applicationActiviatingActionWithCode(int code) {
  auto action = actionWithCode(code);
  action->setActivatedApplication(true);
  return action;
}
