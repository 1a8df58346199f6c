// Script files: invoking one runs it instead of opening it.
#include "Item/Files/FileItem.h"
#include "Quorvant/Quorvant.h"
#include "common/Utilities/FileTypes.h"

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
