/*
 * Lists the preference panes installed on this system by full path:
 * "/System/Library/PreferencePanes" fills the primary list, while "/Library/PreferencePanes" and
 * the user's own folder fill the secondary list in that order. The lists keep directory order and
 * are not sorted. A folder that cannot be read adds nothing.
 */
#include "Item/PreferencePaneItem.h"

#include <filesystem>
#include <system_error>

#include "platform/Paths.h"

namespace {

void appendEntriesOfFolder(const std::string& folder, std::vector<std::string>& list) {
  std::error_code error;
  std::filesystem::directory_iterator it(folder, error);
  if (error) return;
  // An error while stepping stops the listing but keeps the entries gathered so far.
  for (const std::filesystem::directory_iterator end; it != end; it.increment(error)) {
    if (error) return;
    list.push_back(folder + "/" + it->path().filename().string());
  }
}

}  // namespace

void PreferencePaneItem::preferencePaneItemsPrimary(std::vector<std::string>* primary,
                                                    std::vector<std::string>* secondary) {
  std::vector<std::string> system, others;
  appendEntriesOfFolder("/System/Library/PreferencePanes", system);
  appendEntriesOfFolder("/Library/PreferencePanes", others);
  appendEntriesOfFolder(platform::expandTilde("~/Library/PreferencePanes"), others);
  // Either output may be null, and then that list is dropped.
  if (primary) *primary = std::move(system);
  if (secondary) *secondary = std::move(others);
}
