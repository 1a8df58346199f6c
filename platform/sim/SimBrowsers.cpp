/*
 * Lets scripts treat applications as browsers: they are looked up in SimWorkspace, and their
 * windows' tab lists are read and rewritten through SimWindowServer. Each tab edit copies the
 * window's tabs, changes the copy and writes it back with setWindowTabs, whose result is returned.
 */
#include "platform/sim/SimBrowsers.h"

#include <algorithm>

#include "platform/Workspace.h"
#include "platform/sim/SimWorkspace.h"

namespace platform::sim {

namespace {

// Where a browser puts a new window, as the workspace does.
const Rect kNewWindowFrame(120, 120, 1024, 700);

// The first running application with that bundle identifier.
std::shared_ptr<RunningApplication> running(const std::string& bundleIdentifier) {
  for (auto& app : SimWorkspace::shared().runningApplications())
    if (app->bundleIdentifier() == bundleIdentifier) return app;
  return nullptr;
}

}  // namespace

bool isBrowser(const std::string& bundleIdentifier) {
  auto app = SimWorkspace::shared().installedApplication(bundleIdentifier);
  return app && std::find(app->opens.begin(), app->opens.end(), "http") != app->opens.end();
}

std::vector<long> browserWindows(const std::string& bundleIdentifier) {
  std::vector<long> numbers;
  auto app = running(bundleIdentifier);
  if (!app) return numbers;
  for (const auto& window :
       SimWindowServer::shared().foreignWindowsOfProcessFrontToBack(app->processIdentifier()))
    numbers.push_back(window.windowNumber);
  return numbers;
}

std::string ownerOfWindow(long windowNumber) {
  auto window = SimWindowServer::shared().foreignWindow(windowNumber);
  if (!window) return {};
  for (auto& app : SimWorkspace::shared().runningApplications())
    if (app->processIdentifier() == window->ownerPid) return app->bundleIdentifier();
  return {};
}

std::optional<long> openBrowserWindow(const std::string& bundleIdentifier,
                                      std::vector<std::string> tabs) {
  // The window is titled with the last tab, or left untitled when there are none.
  const std::string title = tabs.empty() ? std::string() : tabs.back();
  auto number = SimWorkspace::shared().addWindow(bundleIdentifier, title, kNewWindowFrame,
                                                 std::move(tabs));
  if (!number) return std::nullopt;
  return *number;
}

std::optional<std::size_t> addBrowserTab(long windowNumber, const std::string& address) {
  auto& server = SimWindowServer::shared();
  auto window = server.foreignWindow(windowNumber);
  if (!window) return std::nullopt;
  auto tabs = window->tabs;
  tabs.push_back(address);
  // The new size is the appended tab's 1-based place: a window with two tabs returns 3.
  const std::size_t place = tabs.size();
  if (!server.setWindowTabs(windowNumber, std::move(tabs))) return std::nullopt;
  return place;
}

bool setBrowserTabAddress(long windowNumber, std::size_t place, const std::string& address) {
  auto& server = SimWindowServer::shared();
  auto window = server.foreignWindow(windowNumber);
  // Place is 1-based; 0 or beyond the tab count is refused.
  if (!window || place < 1 || place > window->tabs.size()) return false;
  auto tabs = window->tabs;
  tabs[place - 1] = address;
  return server.setWindowTabs(windowNumber, std::move(tabs));
}

bool selectBrowserTab(long windowNumber, std::size_t place) {
  auto& server = SimWindowServer::shared();
  auto window = server.foreignWindow(windowNumber);
  if (!window || place < 1 || place > window->tabs.size()) return false;
  auto tabs = window->tabs;
  // Tabs [a, b, c] with place 1 become [b, c, a].
  std::rotate(tabs.begin() + static_cast<std::ptrdiff_t>(place - 1),
              tabs.begin() + static_cast<std::ptrdiff_t>(place), tabs.end());
  return server.setWindowTabs(windowNumber, std::move(tabs));
}

}  // namespace platform::sim
