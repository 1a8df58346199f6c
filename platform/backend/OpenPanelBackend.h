#pragma once
// How the desktop shows an open panel and lets its user answer it.
#include <memory>

#include "platform/OpenPanel.h"

namespace platform {

class OpenPanelBackend {
 public:
  virtual ~OpenPanelBackend() = default;
  // Shows the panel and runs it modally until the user answers; on Open the
  // desktop has handed the chosen paths to setChosenPaths. Answers
  // kOpenPanelOKButton or kOpenPanelCancelButton.
  virtual long runModal(const std::shared_ptr<OpenPanel>& panel) = 0;
};

}  // namespace platform
