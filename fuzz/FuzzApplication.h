#pragma once
// The controller on the simulated desktop with a manual clock, made once per
// fuzz process in its temporary home.
#include <cstdlib>
#include <memory>

#include "FuzzHome.h"
#include "Quorvant/Quorvant.h"
#include "platform/Clock.h"
#include "platform/sim/SimBackend.h"
#include "platform/testing/TestControls.h"

namespace fuzzing {

// The controller goes first when the process ends, as it does on quit: its
// windows, timers and observers let go while everything they reach still
// works, and the temporary home is removed after it.
inline void tearDownController() {
  quorvant.reset();
  platform::TestControls::discardMainRunLoop();
}

// Makes the controller; call once the home and the desktop are in place.
inline void makeController() {
  quorvant = Quorvant::quorvantWithAppDelegate(nullptr);
  std::atexit(tearDownController);
}

inline void controllerOnSimulatedDesktop() {
  static const bool ready = [] {
    temporaryHome();
    platform::sim::install();
    platform::setClock(std::make_shared<platform::ManualClock>());
    makeController();
    return true;
  }();
  (void)ready;
}

}  // namespace fuzzing
