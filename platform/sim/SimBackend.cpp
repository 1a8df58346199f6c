/*
 * Wires the simulated singleton services into the platform backend. The core services go into one
 * Services table passed to backend::install. Media, speech, volumes, calendar and screen capture
 * each have their own install call.
 */
#include "platform/sim/SimBackend.h"

#include "platform/backend/Backend.h"
#include "platform/backend/CalendarBackend.h"
#include "platform/backend/MediaBackends.h"
#include "platform/backend/ScreenCaptureBackend.h"
#include "platform/backend/SpeechBackend.h"
#include "platform/backend/VolumesBackend.h"
#include "platform/sim/SimAlerts.h"
#include "platform/sim/SimCalendar.h"
#include "platform/sim/SimEventPipeline.h"
#include "platform/sim/SimEvents.h"
#include "platform/sim/SimMedia.h"
#include "platform/sim/SimMenus.h"
#include "platform/sim/SimOpenPanels.h"
#include "platform/sim/SimScreenCapture.h"
#include "platform/sim/SimScreens.h"
#include "platform/sim/SimScripts.h"
#include "platform/sim/SimSearch.h"
#include "platform/sim/SimSidebar.h"
#include "platform/sim/SimSpeech.h"
#include "platform/sim/SimWindowServer.h"
#include "platform/sim/SimWorkspace.h"

namespace platform::sim {

// SimScriptRunner's shared instance is defined here, made on the first call.
SimScriptRunner& SimScriptRunner::shared() {
  static NeverDestroyed<SimScriptRunner> instance;
  return instance.get();
}

void install() {
  backend::Services services;
  services.windowServer = &SimWindowServer::shared();
  services.workspace = &SimWorkspace::shared();
  services.input = &SimEventPipeline::shared();
  services.alerts = &SimAlerts::shared();
  services.menus = &SimMenus::shared();
  services.openPanels = &SimOpenPanels::shared();
  // SimWorkspace fills both the workspace and the accessibility roles.
  services.accessibility = &SimWorkspace::shared();
  services.scripts = &SimScriptRunner::shared();
  services.screens = &SimScreens::shared();
  services.recorder = &SimEvents::shared();
  services.search = &SimSearch::shared();
  backend::install(services);
  backend::installMedia(&SimVideo::shared(), &SimSharing::shared());
  // One SimSpeech object fills both speech roles.
  backend::installSpeech(&SimSpeech::shared(), &SimSpeech::shared());
  backend::installVolumes(&SimVolumes::shared());
  backend::installCalendar(&SimCalendar::shared());
  backend::installScreenCapture(&SimScreenCapture::shared());
}

}  // namespace platform::sim
