// Script files: invoking one runs it, and its menu opens it in the editor.
#include "Item/FileItem.h"
#include "Quorvant/Quorvant.h"
#include "common/Utilities/FileTypes.h"
#include "platform/Workspace.h"

namespace {
const std::string kAppleScriptEditorName = "AppleScript Editor";
}

void FileItem::invoke() {
  if (path() && FileManagerUtilities::fileAtPathIsAppleScriptFile(*path())) {
    executeAppleScript();
    return;
  }
  FileSystemItem::invoke();
}

void FileItem::executeAppleScript() {
  if (!path() || !quorvant) return;
  const std::string script = *path();
  quorvant->dismissQuorvant();
  // The controller runs it a moment later and ignores its errors.
  quorvant->executeAppleScriptAtPath(script);
}

void FileItem::openAppleScriptSelected(const std::shared_ptr<platform::MenuItem>&) {
  if (!path()) return;
  const std::string script = *path();
  if (quorvant) quorvant->dismissQuorvant();
  (void)platform::Workspace::shared().openFile(script, kAppleScriptEditorName);
}
