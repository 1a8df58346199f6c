#include "Views/DialogContentView.h"

#include "Quorvant/UserInteraction.h"
#include "platform/Application.h"

long runDialog(const std::shared_ptr<platform::Window>& window,
               const std::shared_ptr<platform::View>& firstResponder) {
  ScopedUserInteraction interaction;
  window->center();
  window->makeKeyAndOrderFront();
  window->makeFirstResponder(firstResponder);
  const long code = platform::Application::shared().runModalForWindow(window);
  window->orderOut();
  return code;
}

void endDialog(const std::shared_ptr<platform::Window>& window, long code) {
  if (!window) return;
  window->close();
  auto& application = platform::Application::shared();
  // Only our own session: an alert run above the dialog is not ours to end.
  if (application.modalWindow() == window) application.stopModalWithCode(code);
}
