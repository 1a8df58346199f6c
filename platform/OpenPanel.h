#pragma once
// The desktop's open panel: the user picks files and/or folders, optionally
// restricted to some file types and starting in a given folder, and presses
// Open or Cancel. Main thread only.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/FileURL.h"

namespace platform {

// What runModal answers.
inline constexpr long kOpenPanelOKButton = 1;
inline constexpr long kOpenPanelCancelButton = 0;

class OpenPanel : public std::enable_shared_from_this<OpenPanel> {
 public:
  // Only the class's own makers can name the key: every instance is owned by a shared_ptr.
  class Key {
    friend class OpenPanel;
    explicit Key() = default;
  };
  explicit OpenPanel(Key) {}
  static std::shared_ptr<OpenPanel> openPanel();
  // An application bundle is a folder on disk but a file to the user.
  static bool isFolderToTheUser(const std::string& path);

  // Files only, one at a time, any type, the desktop's own start folder.
  bool canChooseFiles() const { return canChooseFiles_; }
  void setCanChooseFiles(bool flag) { canChooseFiles_ = flag; }
  bool canChooseDirectories() const { return canChooseDirectories_; }
  void setCanChooseDirectories(bool flag) { canChooseDirectories_ = flag; }
  bool allowsMultipleSelection() const { return allowsMultipleSelection_; }
  void setAllowsMultipleSelection(bool flag) { allowsMultipleSelection_ = flag; }
  // Extensions without the dot, compared without case; "app" is an
  // application bundle. They restrict files (bundles included), not folders.
  const std::optional<std::vector<std::string>>& allowedFileTypes() const { return types_; }
  void setAllowedFileTypes(const std::optional<std::vector<std::string>>& types) { types_ = types; }
  // A file URL (or a plain absolute path) of the folder shown first.
  const std::optional<std::string>& directoryURL() const { return directoryURL_; }
  void setDirectoryURL(const std::optional<std::string>& url) { directoryURL_ = url; }
  // The start folder as a path, when one was given.
  std::optional<std::string> directoryPath() const;

  // Why the user could not choose these paths together; empty when they
  // can: each must be an absolute path that exists, of a kind and type the
  // panel allows, and several only with multiple selection.
  std::string refusalForPaths(const std::vector<std::string>& paths) const;

  // Shows the panel and runs it modally until the user answers:
  // kOpenPanelOKButton with URLs() set, or kOpenPanelCancelButton.
  long runModal();
  bool isRunning() const { return running_; }
  // The chosen items as file URLs, in the order chosen; empty until Open.
  const std::vector<std::string>& URLs() const { return urls_; }
  // Used by the desktop when the user presses Open.
  void setChosenPaths(const std::vector<std::string>& paths);

 private:
  bool canChooseFiles_ = true;
  bool canChooseDirectories_ = false;
  bool allowsMultipleSelection_ = false;
  std::optional<std::vector<std::string>> types_;
  std::optional<std::string> directoryURL_;
  std::vector<std::string> urls_;
  bool running_ = false;
};

}  // namespace platform
