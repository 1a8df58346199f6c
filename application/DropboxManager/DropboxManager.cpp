/*
 * Keeps the cloud folder path, stored in user defaults, and tells delegates when it is set or
 * cleared. It also moves files into that folder, asking before an item of the same name is
 * replaced. Other methods count the folder's visible entries, check whether the client app is
 * installed or running, and start share-link operations after a one-time explanation. Any service
 * in services_ may be null, and a method that needs a missing one returns early. Delegates are
 * held weakly and copied to strong pointers before each round of callbacks.
 */
#include "DropboxManager/DropboxManager.h"

#include <sys/stat.h>

#include <any>
#include <filesystem>

#include "DropboxManager/CreateShareLinkOperation.h"
#include "Services/ErrorDomain.h"
#include "Services/Notices.h"
#include "Services/Prompts.h"
#include "Services/SystemServices.h"
#include "maker-common/Threads.h"
#include "platform/FileOperations.h"
#include "platform/FileURL.h"
#include "platform/Format.h"
#include "platform/Paths.h"
#include "platform/UUID.h"
#include "platform/UserDefaults.h"
#include "platform/Workspace.h"

namespace fs = std::filesystem;

namespace {

// An empty path gives false, and so does any error, since the error_code overload reports errors
// instead of throwing.
bool isDirectory(const std::string& path) {
  std::error_code ec;
  return !path.empty() && fs::is_directory(path, ec);
}

// lstat counts a dangling symlink as an existing item, so it still triggers the replace prompt.
bool exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

// Purely textual, with no symlinks resolved: "/u/Dropbox/" becomes "/u/Dropbox", and "/" stays
// "/".
std::string normalized(const std::string& path) {
  std::string text = fs::path(path).lexically_normal().string();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
}

// Normalizing first keeps a trailing slash from giving an empty filename: "/u/docs/a/" gives "a".
std::string lastComponent(const std::string& path) {
  return fs::path(normalized(path)).filename().string();
}

const std::string kMoveTitle = "Move to Dropbox";
const std::string kUnableToMoveTitle = "Unable to Move";

}  // namespace

std::shared_ptr<DropboxManager> DropboxManager::dropboxManager(ManagerServices services) {
  return std::make_shared<DropboxManager>(std::move(services));
}

DropboxManager::DropboxManager(ManagerServices services) : services_(std::move(services)) {
  setDefaultDropboxFolderPath();
}

// A stored path is used only if it is absolute and is still a directory; otherwise "~/Dropbox" is
// used if it is a directory. If neither holds, the path stays unset and nothing is written.
void DropboxManager::setDefaultDropboxFolderPath() {
  auto stored = platform::UserDefaults::standard().stringForKey(kDropboxFolderPathKey);
  if (stored && stored->starts_with("/") && isDirectory(*stored)) {
    setDropboxFolderPath(*stored);
    return;
  }
  const std::string fallback = platform::expandTilde("~/Dropbox");
  if (isDirectory(fallback)) setDropboxFolderPath(fallback);
}

// Writes through to user defaults and notifies each live delegate, even when the path did not
// change.
void DropboxManager::setDropboxFolderPath(const std::optional<std::string>& path) {
  dropboxFolderPath_ = path;
  if (path)
    platform::UserDefaults::standard().setString(*path, kDropboxFolderPathKey);
  else
    platform::UserDefaults::standard().removeObject(kDropboxFolderPathKey);
  // The loop walks a snapshot of strong pointers, so adding or removing delegates inside a
  // callback does not change this pass.
  for (const auto& delegate : delegates()) {
    if (path)
      delegate->dropboxFolderHasBeenSpecified(*path);
    else
      delegate->dropboxFolderHasBecomeUnspecified();
  }
}

void DropboxManager::locateDropboxFolder() {
  // Does nothing without both the system and prompts services.
  if (!services_.system || !services_.prompts) return;
  const auto chosen = services_.system->runOpenPanelWithAllowFiles(false, true, std::nullopt,
                                                                  std::nullopt, *services_.prompts);
  if (!chosen || chosen->empty()) return;
  auto path = platform::pathOfFileURL(chosen->front());
  if (!path) return;
  // A folder not named "Dropbox" needs confirmation; declining keeps the current path.
  if (SystemServices::fileNameFromFullPath(*path, false) != "Dropbox" &&
      !services_.prompts->getConfirmationWithTitle(
          "Dropbox Folder?",
          "This doesn't appear to be a Dropbox folder.  Are you sure you want to use this folder?",
          "Use Folder"))
    return;
  setDropboxFolderPath(*path);
}

// Returns true only once the source is in the folder; *newPath is cleared at entry, so every
// failure leaves it empty.
bool DropboxManager::moveFileToDropbox(const std::string& sourcePath, std::string* newPath) {
  if (newPath) newPath->clear();
  if (!dropboxFolderPath_ || !services_.prompts || !services_.notices) return false;
  const std::string folder = normalized(*dropboxFolderPath_);
  const std::string source = normalized(sourcePath);
  const std::string name = SystemServices::fileNameFromFullPath(sourcePath, false);
  // The destination keeps the source's last component: folder "/u/Dropbox" and source
  // "/u/docs/a.txt" give "/u/Dropbox/a.txt".
  const std::string destination = folder + "/" + lastComponent(source);

  // Already there, the folder itself, or a folder holding it: a move would
  // replace the source with itself or move the folder into itself.
  if (source == destination || source == folder || platform::isPathInside(source, folder))
    return false;

  // Holds a path only while an existing destination item has been moved out of the way.
  std::optional<std::string> aside;
  if (exists(destination)) {
    if (!services_.prompts->getConfirmationWithTitle(
            kMoveTitle,
            platform::format("An item named \"%@\" already exists in your Dropbox.  Do you wish "
                             "to replace it with the item you are moving?",
                             name),
            "Replace"))
      return false;
    // The existing item is only set aside: it goes once the move has
    // succeeded and comes back when the move fails. It is never the source,
    // what the source resolves to, or a folder holding either.
    aside = folder + "/.quorvant-replaced-" + platform::generateUUIDString();
    // A true result from moveFileSystemObject means the move failed. Either that result or
    // removalWouldTake stops here, before the source is touched.
    if (platform::removalWouldTake(destination, source) ||
        platform::moveFileSystemObject(destination, *aside, platform::AddedDate::Keep)) {
      services_.prompts->displayMessage(
          "The file could not be moved becuase the pre-existing item could not be removed.",
          kUnableToMoveTitle);
      return false;
    }
  }
  // On failure the set-aside item is moved back to the destination, and the result of that restore
  // is ignored.
  if (platform::moveFileSystemObject(source, destination)) {
    if (aside) (void)platform::moveFileSystemObject(*aside, destination, platform::AddedDate::Keep);
    services_.prompts->displayMessage("The file could not be moved.", kUnableToMoveTitle);
    return false;
  }
  if (aside) {
    std::error_code ec;
    // An error while deleting the set-aside item is ignored, and the move still counts as done.
    fs::remove_all(*aside, ec);
  }
  services_.notices->displayQuorvantNotification(
      platform::format("The file \"%@\" was\rsuccessfully moved to your Dropbox.", name),
      kMovedNoticeDuration, 0);
  if (newPath) *newPath = destination;
  return true;
}

// Counts entries whose names do not start with a dot, so the hidden set-aside items are never
// counted. An error opening the folder gives 0; an error partway through returns the count so far.
long DropboxManager::numberOfItemsInDropboxFolder() const {
  if (!dropboxFolderPath_) return 0;
  long count = 0;
  std::error_code ec;
  fs::directory_iterator it(*dropboxFolderPath_, ec);
  if (ec) return 0;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    const std::string name = it->path().filename().string();
    if (!name.empty() && name[0] != '.') ++count;
  }
  return count;
}

// Installed means the workspace finds an app bundle path for the identifier.
bool DropboxManager::isDropboxInstalled() const {
  return platform::Workspace::shared()
      .absolutePathForAppBundleWithIdentifier(kDropboxBundleIdentifier)
      .has_value();
}

bool DropboxManager::isDropboxRunning() const {
  // Running means a non-null, non-terminated application with that identifier.
  for (const auto& app : platform::Workspace::shared().runningApplications())
    if (app && app->bundleIdentifier() == kDropboxBundleIdentifier && !app->isTerminated())
      return true;
  return false;
}

void DropboxManager::addDelegate(const std::shared_ptr<DropboxManagerDelegate>& delegate) {
  // A null delegate is ignored. Duplicates are not checked, so a delegate added twice gets each
  // callback twice.
  if (delegate) delegates_.push_back(delegate);
}

void DropboxManager::removeDelegate(const DropboxManagerDelegate* delegate) {
  if (!delegate) return;
  // Removes every entry for this pointer and also prunes any expired entries.
  std::erase_if(delegates_, [delegate](const std::weak_ptr<DropboxManagerDelegate>& entry) {
    auto live = entry.lock();
    return !live || live.get() == delegate;
  });
}

// Returns strong pointers so that no callback target is destroyed during a round of calls.
std::vector<std::shared_ptr<DropboxManagerDelegate>> DropboxManager::delegates() const {
  std::vector<std::shared_ptr<DropboxManagerDelegate>> live;
  for (const auto& entry : delegates_)
    if (auto delegate = entry.lock()) live.push_back(std::move(delegate));
  return live;
}

void DropboxManager::createShareLinkToFileInDropboxAtPath(const std::string& path,
                                                          ShareLinkCompletion completion) {
  // `path` is relative to the cloud folder. The explanation comes first, at most once per
  // defaults; the operation then starts on the main thread after kShareLinkStartDelay.
  explainToUserWhyWeWantDropboxAccessWithCompletion([path, completion] {
    executeBlockOnMainThread(
        [path, completion] {
          auto operation = CreateShareLinkOperation::initWithDropboxRelativeFilePath(path);
          // An empty completion is never called. On failure it gets the operation's error, or the
          // generic share-link error if the operation gave none.
          operation->setFinishedBlock([completion](bool success, const std::any& results,
                                                   const std::optional<platform::Error>& error) {
            if (!completion) return;
            // The pointer form of any_cast gives null instead of throwing when the results do not
            // hold a string.
            const auto* link = std::any_cast<std::string>(&results);
            if (success && link) return completion(*link, std::nullopt);
            completion(std::nullopt, error ? error
                                           : platform::makeError(QuorvantErrorDomain, 0,
                                                                 kCouldNotGenerateShareLink));
          });
          operation->startOnBackgroundThread();
        },
        kShareLinkStartDelay);
  });
}

void DropboxManager::explainToUserWhyWeWantDropboxAccessWithCompletion(
    std::function<void()> completion) {
  auto& defaults = platform::UserDefaults::standard();
  // Once the flag is set, completion runs at once without any prompt.
  if (defaults.boolForKey(DropboxAccessHasBeenExplainedKey)) {
    if (completion) completion();
    return;
  }
  // Set first: it counts even when the message is never closed.
  defaults.setBool(true, DropboxAccessHasBeenExplainedKey);
  // Without a prompts service the flag is still set, so the message is never shown.
  if (services_.prompts)
    services_.prompts->displayMessage(
        "Dropbox may request that you give Quorvant permission to access your Dropbox "
        "folder.\r\rThis permission allows Quorvant to create Dropbox Share Links to files in "
        "your Dropbox.\r\rQuorvant will have no other access to your Dropbox and its contents.",
        "Dropbox Access Explanation");
  if (completion) completion();
}
