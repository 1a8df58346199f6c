/*
 * Builds the main view lazily; mainViewDidLoad runs only after that first build.
 */
#include "platform/PreferencePane.h"

namespace platform {

std::shared_ptr<View> PreferencePane::loadMainView() {
  if (mainView_) return mainView_;
  mainView_ = makeMainView();
  mainViewDidLoad();
  return mainView_;
}

}  // namespace platform
