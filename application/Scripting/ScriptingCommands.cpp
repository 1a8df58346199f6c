/*
 * Carries out the application's script verbs: each command's default implementation logs or checks
 * its direct parameter and forwards to the shared quorvant controller. registerScriptCommands ties
 * each verb to a factory that makes a fresh command for each call.
 */
#include "Scripting/ScriptingCommands.h"

#include "Quorvant/Quorvant.h"
#include "platform/Log.h"

// Quotes the name in the result, so "Inbox" gives: nothing is named "Inbox".
std::string nothingNamed(const std::string& name) {
  return "nothing is named \"" + name + "\"";
}

void ActivateCommand::performDefaultImplementation() {
  platform::systemLog(platform::LogLevel::Notice, "Present UI");
  quorvant->presentQuorvant();
}

void DeactivateCommand::performDefaultImplementation() {
  platform::systemLog(platform::LogLevel::Notice, "Dismis UI");
  quorvant->dismissQuorvant();
}

void InvokeItemsNamedCommand::performDefaultImplementation() {
  // Without a direct parameter nothing is invoked, and the command reports error -50 with this
  // verb's message.
  if (!directParameter()) {
    setScriptError(-50, kInvokeItemsNamedParameterError);
    return;
  }
  // Nothing invoked is no error, but the sender hears of it.
  if (quorvant->invokeItemsWithName(*directParameter()) == 0)
    setResult(nothingNamed(*directParameter()));
}

void InvokeContainedItemsOfItemsNamedCommand::performDefaultImplementation() {
  if (!directParameter()) {
    setScriptError(-50, kInvokeContainedItemsParameterError);
    return;
  }
  if (quorvant->invokeContainedItemsOfItemsNamed(*directParameter()) == 0)
    setResult(nothingNamed(*directParameter()));
}

void registerScriptCommands() {
  auto& registry = platform::ScriptCommandRegistry::shared();
  registry.registerCommand("activate", [] { return std::make_unique<ActivateCommand>(); });
  registry.registerCommand("deactivate", [] { return std::make_unique<DeactivateCommand>(); });
  registry.registerCommand("invokeItemsNamed",
                           [] { return std::make_unique<InvokeItemsNamedCommand>(); });
  // One factory serves both verbs below, so either name makes the same command.
  auto contained = [] { return std::make_unique<InvokeContainedItemsOfItemsNamedCommand>(); };
  registry.registerCommand("invokeItemsOfMetaFoldersNamed", contained);
  // The verb automation scripts use for the same command.
  registry.registerCommand("invokeContainedItemsOfItemsNamed", contained);
}
