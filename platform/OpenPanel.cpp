/*
 * Implements the open panel's checks and its modal run. refusalForPaths tests a proposed choice
 * against the panel's flags and allowed extensions, using isFolderToTheUser so that an application
 * bundle counts as a file. runModal clears any earlier choice, refuses a second concurrent run and
 * hands the panel to the backend, which fills URLs through setChosenPaths; URLs survive only an OK
 * answer.
 */
#include "platform/OpenPanel.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

#include "platform/FileManager.h"
#include "platform/ThreadCheck.h"
#include "platform/backend/Backend.h"

namespace platform {

namespace {

// The unsigned char cast keeps bytes above 127 from reaching std::tolower as negative values.
std::string lowercase(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// The extension without its dot, lowercased; empty when there is none.
std::string extensionOf(const std::string& path) {
  // extension() keeps the dot, so "/x/Foo.APP" gives ".APP", then "APP", then "app"; "README"
  // gives empty.
  std::string ext = std::filesystem::path(path).extension().string();
  return ext.empty() ? ext : lowercase(ext.substr(1));
}

std::string quoted(const std::string& text) {
  return "\"" + text + "\"";
}

}  // namespace

bool OpenPanel::isFolderToTheUser(const std::string& path) {
  std::error_code ec;
  // The error_code overload keeps a missing or unreadable path from throwing; it simply counts as
  // no folder.
  if (!std::filesystem::is_directory(path, ec)) return false;
  return extensionOf(path) != "app";
}

std::shared_ptr<OpenPanel> OpenPanel::openPanel() {
  return std::make_shared<OpenPanel>(Key());
}

std::optional<std::string> OpenPanel::directoryPath() const {
  if (!directoryURL_) return std::nullopt;
  // A file URL is converted first; failing that, a value starting with a slash is taken as a plain
  // path, and anything else gives none.
  if (auto path = pathOfFileURL(*directoryURL_)) return path;
  if (directoryURL_->starts_with("/")) return *directoryURL_;
  return std::nullopt;
}

std::string OpenPanel::refusalForPaths(const std::vector<std::string>& paths) const {
  // The first failed check is the answer, so an empty or oversized list is refused before any path
  // is examined.
  if (paths.empty()) return "nothing is chosen";
  if (paths.size() > 1 && !allowsMultipleSelection_)
    return "the open panel takes one item at a time";
  for (const auto& path : paths) {
    if (!path.starts_with("/")) return quoted(path) + " is not an absolute path";
    if (!fileExistsAtPath(path)) return quoted(path) + " does not exist";
    if (isFolderToTheUser(path)) {
      if (!canChooseDirectories_)
        return quoted(path) + " is a folder and the open panel takes no folders";
      // Folders skip the file and type checks, since allowed types restrict files only.
      continue;
    }
    if (!canChooseFiles_) return quoted(path) + " is a file and the open panel takes no files";
    if (types_) {
      const std::string ext = extensionOf(path);
      // A type matches when it equals the extension regardless of case; a file without an
      // extension never matches. E.g. {"TXT"} accepts "/a/b.txt" but refuses "/a/b".
      const bool allowed = std::any_of(types_->begin(), types_->end(), [&](const std::string& t) {
        return !ext.empty() && lowercase(t) == ext;
      });
      if (!allowed) {
        std::string list;
        for (const auto& t : *types_) list += (list.empty() ? "" : ", ") + quoted(t);
        // An empty allowed list refuses every file, and the message then names "none".
        return quoted(path) + " is not of a type the open panel takes (" +
               (list.empty() ? std::string("none") : list) + ")";
      }
    }
  }
  return {};
}

void OpenPanel::setChosenPaths(const std::vector<std::string>& paths) {
  urls_.clear();
  for (const auto& path : paths) urls_.push_back(fileURLWithPath(path));
}

long OpenPanel::runModal() {
  assertMainThread("OpenPanel::runModal");
  // A nested call while a run is in progress answers Cancel at once and leaves the running state
  // alone.
  if (running_) return kOpenPanelCancelButton;  // one run at a time
  running_ = true;
  urls_.clear();
  // The panel is owned by a shared_ptr (the Key guarantees it), so shared_from_this succeeds and
  // keeps it alive for the backend's run.
  auto self = shared_from_this();
  const long code = backend::openPanels().runModal(self);
  running_ = false;
  // Any answer other than OK is reported as Cancel, and URLs the backend may have set are dropped.
  if (code != kOpenPanelOKButton) {
    urls_.clear();
    return kOpenPanelCancelButton;
  }
  return code;
}

}  // namespace platform
