#pragma once
// The controller's user interaction held for a modal run, for the dialogs
// that need only this of the controller (Quorvant/Quorvant.h).

// Holds the controller's user interaction (the panel at the interactive
// level) for exactly its own life: a modal dialog's run, however it ends.
class ScopedUserInteraction {
 public:
  ScopedUserInteraction();
  ~ScopedUserInteraction();
  ScopedUserInteraction(const ScopedUserInteraction&) = delete;
  ScopedUserInteraction& operator=(const ScopedUserInteraction&) = delete;
};
