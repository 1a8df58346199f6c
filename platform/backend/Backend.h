#pragma once
// The desktop services behind the platform API. The API files reach the
// desktop only through these interfaces; a backend (the simulated desktop in
// platform/sim/, or one for a real desktop) installs its implementations once
// at start-up, before the first API call that needs them.
#include "platform/backend/AccessibilityBackend.h"
#include "platform/backend/AlertBackend.h"
#include "platform/backend/DesktopRecorder.h"
#include "platform/backend/InputBackend.h"
#include "platform/backend/MenuBackend.h"
#include "platform/backend/OpenPanelBackend.h"
#include "platform/backend/ScreenBackend.h"
#include "platform/backend/ScriptBackend.h"
#include "platform/backend/SearchBackend.h"
#include "platform/backend/WindowServerBackend.h"
#include "platform/backend/WorkspaceBackend.h"

namespace platform::backend {

struct Services {
  WindowServerBackend* windowServer = nullptr;
  WorkspaceBackend* workspace = nullptr;
  InputBackend* input = nullptr;
  AlertBackend* alerts = nullptr;
  MenuBackend* menus = nullptr;
  OpenPanelBackend* openPanels = nullptr;
  AccessibilityBackend* accessibility = nullptr;
  ScriptBackend* scripts = nullptr;
  ScreenBackend* screens = nullptr;
  DesktopRecorder* recorder = nullptr;
  SearchBackend* search = nullptr;
};

// Installs every service; each must be set and outlive every API call.
void install(const Services& services);
bool isInstalled();

// Each aborts with a message naming the service when no backend is installed.
WindowServerBackend& windowServer();
WorkspaceBackend& workspace();
InputBackend& input();
AlertBackend& alerts();
MenuBackend& menus();
OpenPanelBackend& openPanels();
AccessibilityBackend& accessibility();
ScriptBackend& scripts();
ScreenBackend& screens();
DesktopRecorder& recorder();
SearchBackend& search();

}  // namespace platform::backend
