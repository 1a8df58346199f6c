/*
 * Builds the record a new named clipboard starts with, named Clipboard with the copy action, and
 * the copy that a dialog edits apart from the original.
 */
#include "ClipboardItemWindowController/ClipboardItemConfiguration.h"

std::shared_ptr<ClipboardItemConfiguration> ClipboardItemConfiguration::configuration() {
  auto record = std::make_shared<ClipboardItemConfiguration>();
  record->setName(kClipboardItemName);
  record->setDefaultActionWhenSelected(kCopyAction);
  return record;
}

std::shared_ptr<ClipboardItemConfiguration> ClipboardItemConfiguration::copy() const {
  return std::make_shared<ClipboardItemConfiguration>(*this);
}
