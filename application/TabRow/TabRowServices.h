#pragma once
// The controller's services a tab row uses that other modules provide: the
// drag registry and the items' hot keys. Until a module installs its answer
// the row sees no drag and clears no hot key.
#include <functional>
#include <memory>
#include <string>

#include "platform/Color.h"

class Item;

namespace tabrow {

void setDragOperationQuery(std::function<bool()> isInProgress);
bool dragOperationIsInProgress();

void setClearItemHotKeyHandler(std::function<void(const std::shared_ptr<Item>&)> handler);
void clearItemHotKey(const std::shared_ptr<Item>& item);

void freeIconForFile(const std::string& path);
std::shared_ptr<Item> registeredItemWithUniqueID(const std::string& uniqueID);
void dismissQuorvant();
// The settings' tab row colour (black at 0.7 without settings).
platform::Color tabRowColor();

// Item names come from files, window titles and clips: invalid UTF-8 is
// replaced and line breaks become spaces, so a name always shows as one line.
std::string displayableName(const std::string& name);

}  // namespace tabrow
