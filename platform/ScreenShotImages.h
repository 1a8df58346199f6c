#pragma once
// The screen shot pictures: one per capture method ("Screen",
// "DelayedScreen", "FrontWindow", "SelectedWindow", "AskMe",
// "SelectionDelayed", the item's "SelectedWidnowDelayed" and the chooser's
// "SelectedWindowDelayed"), "ScreenShotEasterEgg" and "Cancel".
#include <functional>
#include <string>

#include "platform/Bundle.h"
#include "platform/Geometry.h"

namespace platform {

void registerScreenShotImages(const std::function<void(const std::string& name, Size size,
                                                       Bundle::ImageDrawing drawing)>& add);

}  // namespace platform
