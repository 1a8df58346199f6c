#pragma once
// The simulated browsers as scripts drive them: an installed application
// that opens http addresses is a browser, and each of its windows holds tabs
// (addresses, the last one current, the window titled with it).
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "platform/sim/SimWindowServer.h"

namespace platform::sim {

// What a new, empty tab shows.
inline const std::string kBlankTabAddress = "about:blank";

bool isBrowser(const std::string& bundleIdentifier);

// The running browser's windows, front to back, minimized and hidden ones
// too; none when it does not run.
std::vector<long> browserWindows(const std::string& bundleIdentifier);
// The bundle identifier of the application owning a window ("" when gone).
std::string ownerOfWindow(long windowNumber);

// A new window of the running browser, in front, holding the tabs.
std::optional<long> openBrowserWindow(const std::string& bundleIdentifier,
                                      std::vector<std::string> tabs);
// A new tab at the end of the window, which makes it current; its place
// (1-based).
std::optional<std::size_t> addBrowserTab(long windowNumber, const std::string& address);
// Tab `place` (1-based) shows the address.
bool setBrowserTabAddress(long windowNumber, std::size_t place, const std::string& address);
// Tab `place` becomes current: it moves to the end, the others keep their order.
bool selectBrowserTab(long windowNumber, std::size_t place);

}  // namespace platform::sim
