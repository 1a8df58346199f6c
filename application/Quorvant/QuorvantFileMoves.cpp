// The controller's file moves (carried out by FileMoves) and opening picked
// paths.
#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Services/FileMoves.h"
#include "Quorvant/Quorvant.h"
#include "Services/SystemFolderKind.h"
#include "common/AppleScript/AppleScript.h"
#include "common/Utilities/FileTypes.h"
#include "maker-common/Threads.h"
#include "platform/AppleScriptRunner.h"
#include "platform/FileManager.h"
#include "platform/FileOperations.h"
#include "platform/Format.h"
#include "platform/Paths.h"
#include "platform/UUID.h"
#include "platform/Workspace.h"

namespace fs = std::filesystem;

namespace {

// A notice appears after 0.1 s. A success stays up for 1 s and a failure for 3 s.
constexpr double kNoticeDelay = 0.1;
constexpr double kSuccessNoticeDuration = 1.0;
constexpr double kFailureNoticeDuration = 3.0;
// Delay before a script file is read and run on the main thread.
constexpr double kScriptFileDelay = 0.33;
// Script files are read whole; anything larger is not a script.
constexpr std::uintmax_t kMaximumScriptFileBytes = 1u << 20;

}  // namespace

void Quorvant::operateOnItems(const std::vector<std::string>& paths, const std::string& toFolder,
                              std::int32_t operation) {
  // FileMoves does the actual work. An empty outcome means no notice is shown; otherwise the
  // notice's failed flag chooses how long it stays.
  const auto outcome = FileMoves::operateOnItems(paths, toFolder, operation);
  if (!outcome) return;
  displayQuorvantNotification(outcome->notice,
                              outcome->failed ? kFailureNoticeDuration : kSuccessNoticeDuration,
                              kNoticeDelay);
}

void Quorvant::moveItems(const std::vector<std::string>& paths, const std::string& toFolder) {
  operateOnItems(paths, toFolder, kFileOperationMove);
}

void Quorvant::copyItems(const std::vector<std::string>& paths, const std::string& toFolder) {
  operateOnItems(paths, toFolder, kFileOperationCopy);
}

std::string Quorvant::availableFileNameInFolder(const std::string& folder,
                                                const std::string& fileName,
                                                const std::string& extension,
                                                bool includePrecedingSlash) const {
  return FileMoves::availableFileNameInFolder(folder, fileName, extension, includePrecedingSlash);
}

// When the desktop folder can't be found, this returns a bare UUID string rather than a path.
// Otherwise FileMoves picks a free path on the desktop.
std::string Quorvant::desktopPathWithName(const std::string& name,
                                          const std::string& extension) const {
  const auto desktop = filePathForSystemFolderWithID(kDesktopDirectory);
  if (!desktop) return generateUUID();
  return FileMoves::freePathInFolder(*desktop, name, extension);
}

// A missing file gets an Item Missing message naming the file. An AppleScript file is run after a
// delay, and anything else is opened by the workspace.
void Quorvant::performSelectionActionForFileAtPath(const std::string& path) {
  if (!platform::fileExistsAtPath(path)) {
    displayMessage(platform::format("\"%@\" cannot be found.", fileNameFromFullPath(path, false)),
                   "Item Missing");
  } else if (FileManagerUtilities::fileAtPathIsAppleScriptFile(path)) {
    executeAppleScriptAtPath(path);
  } else {
    platform::Workspace::shared().openFile(path);
  }
}

// Skips the file silently when it is not a regular file, is larger than 1u << 20 = 1048576 bytes,
// or causes a file-system error. The whole file is then read and handed to the AppleScript runner;
// the runner's result is discarded.
void Quorvant::executeAppleScriptAtPath(const std::string& path) {
  executeBlockOnMainThread(
      [path] {
        std::error_code ec;
        if (!fs::is_regular_file(path, ec) || fs::file_size(path, ec) > kMaximumScriptFileBytes ||
            ec)
          return;
        std::ifstream in(path, std::ios::binary);
        std::string source((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // A stream that failed without reaching end of file means the read broke off part way, so
        // nothing runs.
        if (!in && !in.eof()) return;
        platform::AppleScriptRunner script(source);
        (void)script.execute();
      },
      kScriptFileDelay);
}
