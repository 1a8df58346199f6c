#pragma once
// Script commands sent from outside: `quorvant --tell [--home DIR] VERB [TEXT]` and the
// run command's `tell quorvant VERB ["TEXT"]`, with `expect reply`; and the
// forms that look at what a command or the automation did (`expect mail`,
// `expect user activity`).
namespace driver {

class CommandTable;

// The `--tell` client; argv holds `--home DIR` (optional), VERB and,
// optionally, TEXT. It finds the program running on that home, or on the
// default home. Exits 0 when the command ran, 1 on a script error and 2
// when nothing listens.
int tellMain(int argc, char** argv);
void addTellCommands(CommandTable& table);

}  // namespace driver
