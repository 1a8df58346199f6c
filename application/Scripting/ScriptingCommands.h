#pragma once
// The application's script commands: show the panel, hide it, invoke the
// items with a name and invoke the contents of the items with a name. Each
// forwards to the controller.
#include <string>

#include "platform/ScriptCommands.h"

inline const std::string kInvokeItemsNamedParameterError =
    "Parameter Error: A Parameter is expected for the verb 'invokeItemsNamed' to specify the of "
    "the name of the item(s) you wish to invoke.";
inline const std::string kInvokeContainedItemsParameterError =
    "Parameter Error: A Parameter is expected for the verb 'invokeItemsOfMetaFoldersNamed' to "
    "specify the name of the Meta-Folder item(s) whose children items you wish to invoke.";

// The result of a naming command that found nothing to invoke.
std::string nothingNamed(const std::string& name);

class ActivateCommand : public platform::ScriptCommand {
 public:
  void performDefaultImplementation() override;
};

class DeactivateCommand : public platform::ScriptCommand {
 public:
  void performDefaultImplementation() override;
};

class InvokeItemsNamedCommand : public platform::ScriptCommand {
 public:
  void performDefaultImplementation() override;
};

class InvokeContainedItemsOfItemsNamedCommand : public platform::ScriptCommand {
 public:
  void performDefaultImplementation() override;
};

// Registers the verbs: "activate", "deactivate", "invokeItemsNamed",
// "invokeItemsOfMetaFoldersNamed" and "invokeContainedItemsOfItemsNamed".
void registerScriptCommands();
