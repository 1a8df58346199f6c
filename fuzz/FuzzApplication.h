#pragma once
// The controller on the simulated desktop with a manual clock, made once per
// fuzz process in its temporary home.
#include <memory>

#include "FuzzHome.h"
#include "Quorvant/Quorvant.h"
#include "platform/Clock.h"
#include "platform/sim/SimBackend.h"

namespace fuzzing {

inline void controllerOnSimulatedDesktop() {
  static const bool ready = [] {
    temporaryHome();
    platform::sim::install();
    platform::setClock(std::make_shared<platform::ManualClock>());
    quorvant = Quorvant::quorvantWithAppDelegate(nullptr);
    return true;
  }();
  (void)ready;
}

}  // namespace fuzzing
