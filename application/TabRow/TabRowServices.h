#pragma once
// The controller's services a tab row uses that other modules provide: the
// drag registry and the items' hot keys. Until a module installs its answer
// the row sees no drag and clears no hot key.
#include <functional>
#include <memory>
#include <string>

#include "platform/Color.h"
#include "platform/Geometry.h"

namespace platform {
class Menu;
class MenuItem;
class MenuDelegate;
class View;
}  // namespace platform

class Item;

namespace tabrow {

void setDragOperationQuery(std::function<bool()> isInProgress);
bool dragOperationIsInProgress();

void setClearItemHotKeyHandler(std::function<void(const std::shared_ptr<Item>&)> handler);
void clearItemHotKey(const std::shared_ptr<Item>& item);

void freeIconForFile(const std::string& path);
std::shared_ptr<Item> registeredItemWithUniqueID(const std::string& uniqueID);
void dismissQuorvant();
// Pops the menu up through the controller's menu service; returns when it
// has closed. Without a controller window the menu is shown directly.
void popUpMenu(const std::shared_ptr<platform::Menu>& menu,
               const std::shared_ptr<platform::MenuItem>& positioningItem, platform::Point location,
               const std::shared_ptr<platform::View>& inView,
               const std::shared_ptr<platform::MenuDelegate>& delegate);
// The settings' tab row colour (black at 0.7 without settings).
platform::Color tabRowColor();

// Item names come from files, window titles and clips: invalid UTF-8 is
// replaced and line breaks become spaces, so a name always shows as one line.
std::string displayableName(const std::string& name);
// A row's messages are cleaned the same way but keep their line breaks.
std::string displayableMessage(const std::string& message);

}  // namespace tabrow
