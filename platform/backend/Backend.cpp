/*
 * Holds the desktop services a backend installs and hands them to the platform API. install passes
 * each of the eleven pointers to need before storing the set, and each accessor passes its stored
 * pointer and service name to need again, so a call made before install stops there. Video and
 * sharing services are installed separately through installMedia and have no effect on
 * isInstalled.
 */
#include "platform/backend/Backend.h"
#include "platform/backend/Need.h"
#include "platform/backend/MediaBackends.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace platform::backend {

namespace {

// Set only at the end of install, after current is stored, and never cleared.
std::atomic<bool> installed{false};
Services current;

}  // namespace

void install(const Services& services) {
  // All eleven are checked before anything is stored, so a set with a missing service never
  // replaces current.
  need(services.windowServer, "window server");
  need(services.workspace, "workspace");
  need(services.input, "input");
  need(services.alerts, "alerts");
  need(services.menus, "menus");
  need(services.openPanels, "open panels");
  need(services.accessibility, "accessibility");
  need(services.scripts, "script runner");
  need(services.screens, "screens");
  need(services.recorder, "desktop recorder");
  need(services.search, "search tool");
  // Copies the pointers only; the services themselves stay owned by the backend, which must keep
  // them alive.
  current = services;
  installed = true;
}

bool isInstalled() {
  return installed;
}

WindowServerBackend& windowServer() {
  return need(current.windowServer, "window server");
}
WorkspaceBackend& workspace() {
  return need(current.workspace, "workspace");
}
InputBackend& input() {
  return need(current.input, "input");
}
AlertBackend& alerts() {
  return need(current.alerts, "alerts");
}
MenuBackend& menus() {
  return need(current.menus, "menus");
}
OpenPanelBackend& openPanels() {
  return need(current.openPanels, "open panels");
}
AccessibilityBackend& accessibility() {
  return need(current.accessibility, "accessibility");
}
ScriptBackend& scripts() {
  return need(current.scripts, "script runner");
}
ScreenBackend& screens() {
  return need(current.screens, "screens");
}
DesktopRecorder& recorder() {
  return need(current.recorder, "desktop recorder");
}
SearchBackend& search() {
  return need(current.search, "search tool");
}

}  // namespace platform::backend

namespace platform::backend {

namespace {
VideoBackend* currentVideo = nullptr;
SharingBackend* currentSharing = nullptr;
}  // namespace

void installMedia(VideoBackend* video, SharingBackend* sharing) {
  // Both are checked before either is stored.
  need(video, "video players");
  need(sharing, "sharing services");
  currentVideo = video;
  currentSharing = sharing;
}

VideoBackend& video() {
  return need(currentVideo, "video players");
}
SharingBackend& sharing() {
  return need(currentSharing, "sharing services");
}

}  // namespace platform::backend
