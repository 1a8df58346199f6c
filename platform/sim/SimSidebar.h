#pragma once
// The simulated desktop's volumes and what the user does in the file
// manager's sidebar: the desktop declares its mounted local volumes (by
// default the root, "Startup Disk"), and the user adds favourites to or
// removes them from the GTK bookmarks file (platform/Sidebar.h).
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/Error.h"
#include "platform/backend/VolumesBackend.h"

namespace platform::sim {

class SimVolumes : public backend::VolumesBackend {
 public:
  static SimVolumes& shared();
  // The root alone, named "Startup Disk".
  void reset();
  void setVolumes(std::vector<backend::MountedVolume> volumes);
  std::vector<backend::MountedVolume> mountedLocalVolumes() const override;

 private:
  mutable std::mutex mutex_;
  std::vector<backend::MountedVolume> volumes_{{"/", "Startup Disk"}};
};

// One bookmarks line: "file://" URL of the path, or a URI as given (one
// holding "://"), then the label when there is one.
std::string sidebarBookmarkLine(const std::string& pathOrURI, const std::string& label = {});
// Writes the lines as the bookmarks file when there is none yet.
Result<void> seedSidebarBookmarks(const std::vector<std::string>& lines);
// The user drags a file or folder into the sidebar: a line at the end.
Result<void> addSidebarFavorite(const std::string& path);
// The user removes it: every line naming that path goes. False when none did.
Result<bool> removeSidebarFavorite(const std::string& path);

}  // namespace platform::sim
