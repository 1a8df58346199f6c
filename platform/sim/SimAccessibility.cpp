// The simulated desktop's accessibility element tree: each running
// application's windows front to back (hidden and minimized ones included),
// their titles, states and close buttons, and the recent applications list.
#include <algorithm>
#include <filesystem>

#include "platform/FileURL.h"
#include "platform/sim/SimEvents.h"
#include "platform/sim/SimWorkspace.h"

namespace platform::sim {

using App = std::shared_ptr<RunningApplication>;

namespace {

// The window-server lookup by number alone is not enough: a window whose owner differs from the
// element's process counts as no window, so an element can never reach another process's window.
std::optional<ForeignWindow> windowOfElement(const AXElement& element) {
  auto window = SimWindowServer::shared().foreignWindow(element.windowNumber());
  if (!window || window->ownerPid != element.processIdentifier()) return std::nullopt;
  return window;
}

}  // namespace

// The first live match wins; terminated entries are skipped, so a pid left behind by a quit
// application finds nothing. Takes no lock itself; the callers here already hold mutex_.
App SimWorkspace::runningWithPid(int pid) const {
  for (auto& app : running_)
    if (stateOf(*app).pid == pid && !stateOf(*app).terminated) return app;
  return nullptr;
}

long SimWorkspace::accessibilityCallCount() const {
  std::lock_guard lock(mutex_);
  return accessibilityCalls_;
}

AXError SimWorkspace::copyAttributeValue(const AXElement& element, const std::string& attribute,
                                         AXValue& value) {
  std::lock_guard lock(mutex_);
  // Every call is counted, failed and untrusted ones included, before any check.
  ++accessibilityCalls_;
  if (!trusted_) return AXError::NotTrusted;
  App app = runningWithPid(element.processIdentifier());
  if (!app) return AXError::InvalidElement;
  auto& server = SimWindowServer::shared();
  // Dock elements take their own tree (application, tile list, tiles) instead of the window-based
  // one below.
  if (app == dock_) return copyDockAttributeValue(element, attribute, value);
  switch (element.kind()) {
    case AXElement::Kind::Application: {
      auto windows = server.foreignWindowsOfProcessFrontToBack(stateOf(*app).pid);
      if (attribute == kAXWindowsAttribute) {
        std::vector<AXElement> elements;
        for (auto& w : windows)
          elements.emplace_back(AXElement::Kind::Window, w.ownerPid, w.windowNumber);
        value = std::move(elements);
        return AXError::Success;
      }
      if (attribute == kAXMainWindowAttribute) {
        // Front to back, so the main window is the frontmost one not minimized; e.g. with windows
        // [minimized, normal], the second is answered; with all minimized, NoValue.
        for (auto& w : windows)
          if (!w.minimized) {
            value = AXElement(AXElement::Kind::Window, w.ownerPid, w.windowNumber);
            return AXError::Success;
          }
        return AXError::NoValue;
      }
      if (attribute == kAXTitleAttribute) {
        value = stateOf(*app).localizedName;
        return AXError::Success;
      }
      if (attribute == kAXHiddenAttribute) {
        value = stateOf(*app).hidden;
        return AXError::Success;
      }
      return AXError::AttributeUnsupported;
    }
    case AXElement::Kind::Window: {
      auto window = windowOfElement(element);
      if (!window) return AXError::InvalidElement;
      if (attribute == kAXTitleAttribute) {
        value = window->title;
      } else if (attribute == kAXMinimizedAttribute) {
        value = window->minimized;
      } else if (attribute == kAXHiddenAttribute) {
        // A window reports its application's hidden state, not a state of its own.
        value = stateOf(*app).hidden;
      } else if (attribute == kAXCloseButtonAttribute) {
        if (!window->closable) return AXError::NoValue;
        value = AXElement(AXElement::Kind::CloseButton, window->ownerPid, window->windowNumber);
      } else {
        return AXError::AttributeUnsupported;
      }
      return AXError::Success;
    }
    // A close button is checked only for whether its window still exists; it supports no attribute
    // itself.
    case AXElement::Kind::CloseButton:
      if (!windowOfElement(element)) return AXError::InvalidElement;
      return AXError::AttributeUnsupported;
    case AXElement::Kind::List:
    case AXElement::Kind::Item:
    // List, item and none elements exist only in the Dock's tree, so for other applications they
    // fall through to InvalidElement.
    case AXElement::Kind::None:
      break;
  }
  return AXError::InvalidElement;
}

// The Dock: its application holds the tile list, the list holds the tiles.
AXError SimWorkspace::copyDockAttributeValue(const AXElement& element, const std::string& attribute,
                                             AXValue& value) {
  // Each element carries its place in the windowNumber field: the tile list uses 0, and tiles use
  // their one-based position in dockItems_.
  const int pid = element.processIdentifier();
  switch (element.kind()) {
    case AXElement::Kind::Application:
      if (attribute == kAXTitleAttribute) {
        value = std::string("Dock");
        return AXError::Success;
      }
      if (attribute == kAXChildrenAttribute) {
        value = std::vector<AXElement>{AXElement(AXElement::Kind::List, pid, 0)};
        return AXError::Success;
      }
      return AXError::AttributeUnsupported;
    case AXElement::Kind::List:
      if (attribute == kAXChildrenAttribute) {
        std::vector<AXElement> tiles;
        for (std::size_t i = 0; i < dockItems_.size(); ++i)
          tiles.emplace_back(AXElement::Kind::Item, pid, static_cast<long>(i + 1));
        value = std::move(tiles);
        return AXError::Success;
      }
      return AXError::AttributeUnsupported;
    case AXElement::Kind::Item: {
      const long index = element.windowNumber();
      // With three tiles, items 1 to 3 are valid and 0 or 4 give InvalidElement.
      if (index < 1 || index > static_cast<long>(dockItems_.size())) return AXError::InvalidElement;
      const DockItem& tile = dockItems_[static_cast<std::size_t>(index - 1)];
      if (attribute == kAXTitleAttribute) {
        value = tile.label;
      } else if (attribute == kAXURLAttribute) {
        std::error_code ec;
        // The error code keeps a missing path from throwing and counts it as no directory; a tile
        // with a bundle identifier is still treated as a folder, as bundles are.
        const bool folder =
            std::filesystem::is_directory(tile.path, ec) || !tile.bundleIdentifier.empty();
        value = fileURLWithPath(tile.path, folder);
      } else if (attribute == kAXStatusLabelAttribute) {
        if (tile.badge.empty()) return AXError::NoValue;
        value = tile.badge;
      } else {
        return AXError::AttributeUnsupported;
      }
      return AXError::Success;
    }
    // Windows and close buttons inside the Dock answer AttributeUnsupported here, unlike the
    // InvalidElement the non-Dock path gives for unknown kinds.
    default:
      return AXError::AttributeUnsupported;
  }
}

AXError SimWorkspace::performAction(const AXElement& element, const std::string& action) {
  std::lock_guard lock(mutex_);
  ++accessibilityCalls_;
  if (!trusted_) return AXError::NotTrusted;
  if (!runningWithPid(element.processIdentifier())) return AXError::InvalidElement;
  // The window is checked before the action is matched, so an element naming no window of its
  // process is InvalidElement whatever action it asks for.
  auto window = windowOfElement(element);
  if (!window) return AXError::InvalidElement;
  if (element.kind() == AXElement::Kind::Window && action == kAXRaiseAction) {
    SimWindowServer::shared().raiseWindowAmongProcessWindows(window->windowNumber);
    if (App app = runningWithPid(element.processIdentifier()))
      SimEvents::shared().recordQuoted("raise", stateOf(*app).bundleIdentifier, window->title);
    return AXError::Success;
  }
  if (element.kind() == AXElement::Kind::CloseButton && action == kAXPressAction) {
    if (!window->closable) return AXError::ActionUnsupported;
    // `window` holds its own copy of the window's data, so its title is still readable for the
    // record after the window has been removed.
    closeForeignWindow(window->windowNumber);
    if (App app = runningWithPid(element.processIdentifier()))
      SimEvents::shared().recordQuoted("close", stateOf(*app).bundleIdentifier, window->title);
    return AXError::Success;
  }
  return AXError::ActionUnsupported;
}

AXError SimWorkspace::windowNumber(const AXElement& element, std::uint32_t& windowNumber) {
  std::lock_guard lock(mutex_);
  ++accessibilityCalls_;
  // Zeroed first, so every failure leaves the output at 0.
  windowNumber = 0;
  if (!trusted_) return AXError::NotTrusted;
  if (!runningWithPid(element.processIdentifier())) return AXError::InvalidElement;
  if (element.kind() != AXElement::Kind::Window) return AXError::AttributeUnsupported;
  if (!windowOfElement(element)) return AXError::InvalidElement;
  windowNumber = static_cast<std::uint32_t>(element.windowNumber());
  return AXError::Success;
}

bool SimWorkspace::closeForeignWindow(long windowNumber) {
  std::lock_guard lock(mutex_);
  auto window = SimWindowServer::shared().foreignWindow(windowNumber);
  if (!window) return false;
  auto it = windows_.find(window->ownerPid);
  // The number is dropped from its owner's window list before the window server forgets it; the
  // result is the server's, false when the number was unknown.
  if (it != windows_.end()) std::erase(it->second, windowNumber);
  return SimWindowServer::shared().removeWindow(windowNumber);
}

// ---- recent applications ----

void SimWorkspace::noteRecentlyLaunched(const InstalledApplication& app) {
  // Launching an application already listed moves it to the front: [A, B, C] with B launched
  // becomes [B, A, C]; an eleventh entry is cut off.
  std::erase_if(recentApplications_, [&](const InstalledApplication& a) {
    return a.bundleIdentifier == app.bundleIdentifier;
  });
  recentApplications_.insert(recentApplications_.begin(), app);
  if (recentApplications_.size() > 10) recentApplications_.resize(10);
  // While quiet_ is set the list still changes, but observers are not told.
  if (!quiet_) recentApplicationsDidChange();
}

void SimWorkspace::setRecentApplications(const std::vector<std::string>& bundleIdentifiers) {
  {
    std::lock_guard lock(mutex_);
    recentApplications_.clear();
    for (auto& identifier : bundleIdentifiers) {
      // Identifiers with no installed application are skipped, and the limit of ten is checked
      // once per identifier.
      if (recentApplications_.size() >= 10) break;
      for (auto& installed : installed_)
        if (installed.bundleIdentifier == identifier) recentApplications_.push_back(installed);
    }
  }
  // The change notice is sent after the lock is released, and is sent every time, whatever quiet_
  // says.
  recentApplicationsDidChange();
}

// Always answers a list, possibly empty, never nullopt: this desktop keeps one.
std::optional<std::vector<RecentApplicationItem>> SimWorkspace::recentApplicationItems() const {
  std::lock_guard lock(mutex_);
  std::vector<RecentApplicationItem> items;
  for (auto& app : recentApplications_) {
    std::string path =
        app.bundlePath.empty() ? "/Applications/" + app.name + ".app" : app.bundlePath;
    // The system lists bundles by their folder name.
    items.push_back({path.substr(path.find_last_of('/') + 1), path});
  }
  return items;
}

}  // namespace platform::sim
