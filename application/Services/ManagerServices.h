#pragma once
// What the controller hands each manager it makes: the shared services and
// the narrow side of the panel. A manager made without them (a test's, or
// before the controller exists) runs with the empty set and skips what
// needs a service.
#include <memory>

#include "Services/PanelControl.h"

class Settings;
class Notices;
class Prompts;
class ObjectStore;
class LogCapture;
class SystemServices;

struct ManagerServices {
  std::shared_ptr<Settings> settings;
  std::shared_ptr<Notices> notices;
  std::shared_ptr<Prompts> prompts;
  std::shared_ptr<ObjectStore> objectStore;
  std::shared_ptr<LogCapture> log;
  std::shared_ptr<SystemServices> system;
  std::weak_ptr<PanelControl> panel;

  std::shared_ptr<PanelControl> panelControl() const { return panel.lock(); }
};
