#pragma once
// The default simulated desktop (examples/desktop.json), built into the
// program for when no copy is found beside it.
namespace driver {

const char* builtInDesktop();

}  // namespace driver
