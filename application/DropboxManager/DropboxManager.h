#pragma once
// Where the user's cloud storage folder is: the folder last set (kept in the
// user defaults) when it still is a folder, else ~/Dropbox when that is one.
// Moves files into the folder and asks the service for share links, after
// explaining once why the service may ask for permission. Main thread only.
#include "Services/ManagerServices.h"
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Error.h"

inline const std::string kDropboxFolderPathKey = "DropboxFolderPath";
inline const std::string DropboxAccessHasBeenExplainedKey = "DropboxAccessHasBeenExplained";
// The cloud storage client application.
inline const std::string kDropboxBundleIdentifier = "com.getdropbox.dropbox";

// Told whenever the folder is set. Every operation is optional.
class DropboxManagerDelegate {
 public:
  virtual ~DropboxManagerDelegate() = default;
  virtual void quorvantHasBecomeLinkedToDropbox() {}
  virtual void quorvantHasBecomeUnlinkedFromDropbox() {}
  virtual void dropboxFolderHasBeenSpecified(const std::string& /*path*/) {}
  virtual void dropboxFolderHasBecomeUnspecified() {}
};

class DropboxManager {
 public:
  using ShareLinkCompletion = std::function<void(const std::optional<std::string>& link,
                                                 const std::optional<platform::Error>& error)>;
  static constexpr double kShareLinkStartDelay = 1.0;
  static constexpr double kMovedNoticeDuration = 2.0;

  static std::shared_ptr<DropboxManager> dropboxManager(ManagerServices services = {});
  // Finds the folder at once.
  explicit DropboxManager(ManagerServices services = {});

  void setDefaultDropboxFolderPath();
  const std::optional<std::string>& dropboxFolderPath() const { return dropboxFolderPath_; }
  // Keeps the path, writes it to the user defaults (none removes it) and
  // tells the delegates in order.
  void setDropboxFolderPath(const std::optional<std::string>& path);
  // Lets the user choose the folder; one not named "Dropbox" is confirmed.
  void locateDropboxFolder();

  // Moves a file or folder to the folder's top level; the new path goes to
  // `newPath` when given. Asks before replacing an item of the same name.
  bool moveFileToDropbox(const std::string& sourcePath, std::string* newPath = nullptr);

  // Entries at the folder's top level, names beginning with "." not counted;
  // 0 without a folder or when it cannot be read.
  long numberOfItemsInDropboxFolder() const;
  bool isDropboxInstalled() const;
  bool isDropboxRunning() const;

  // nil is ignored; duplicates are kept; removing drops every entry of the
  // delegate (and entries whose delegate has gone).
  void addDelegate(const std::shared_ptr<DropboxManagerDelegate>& delegate);
  void removeDelegate(const DropboxManagerDelegate* delegate);
  std::vector<std::shared_ptr<DropboxManagerDelegate>> delegates() const;

  // `path`: relative to the folder, no leading slash. The completion runs on
  // the main thread with the link, or with the error "Could not generate
  // share link".
  void createShareLinkToFileInDropboxAtPath(const std::string& path,
                                            ShareLinkCompletion completion);
  void explainToUserWhyWeWantDropboxAccessWithCompletion(std::function<void()> completion);

  bool isQuorvantLinkedToDropbox() const { return false; }
  void linkQuorvantToDropbox() {}
  void unlinkQuorvantFromDropbox() {}

 private:
  std::optional<std::string> dropboxFolderPath_;
  std::vector<std::weak_ptr<DropboxManagerDelegate>> delegates_;
  ManagerServices services_;
};
