#pragma once
// The simulated displays, the Dock's place on them and the pointer.
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/Geometry.h"
#include "platform/NeverDestroyed.h"
#include "platform/Screen.h"
#include "platform/backend/ScreenBackend.h"

namespace platform::sim {

// Numbered as the Dock manager numbers sides.
enum class DockSide { None = 0, Left = 1, Right = 2, Bottom = 3 };

class SimScreens : public ScreenBackend {
 public:
  static constexpr double kMenuBarHeight = 22;

  static SimScreens& shared();

  // One 1440 x 900 screen, the Dock 70 points tall at its bottom, the pointer
  // in its middle, no button pressed, no main-screen choice, no callbacks.
  void reset();

  // Frames in global coordinates, in the system's order; the primary screen
  // is the one at (0, 0) (else the first). When the list differs from the
  // current one, the reconfiguration callbacks run before and after.
  void setScreens(const std::vector<Rect>& frames);
  std::vector<Rect> screenFrames() const;
  // Index of the primary screen; -1 without screens.
  int primaryScreenIndex() const;

  // The Dock along `side` of screen `screenIndex`, `thickness` points deep.
  void setDock(DockSide side, double thickness, int screenIndex = 0);
  DockSide dockSide() const;
  double dockThickness() const;
  int dockScreenIndex() const;
  // The Dock's area in global coordinates (empty when there is none).
  Rect dockFrame() const;

  // The screen whose menu bar is active while this process has no key window
  // (the front application's screen); unset means the primary screen.
  void setMainScreenIndex(std::optional<int> index);

  void setMouseLocation(Point global);
  void setPressedMouseButtons(unsigned mask);
  Point mouseLocation() const override;
  unsigned pressedMouseButtons() const override;

  // The desktop script's coordinates put the origin at the top left of the
  // primary screen with y down.
  Point globalPointFromTopLeft(Point p) const override;
  Point topLeftPointFromGlobal(Point p) const override;
  Rect globalRectFromTopLeft(Rect r) const;
  Rect topLeftRectFromGlobal(Rect r) const;

  // Used by platform::Screen.
  std::vector<std::shared_ptr<Screen>> screens() const override;
  std::shared_ptr<Screen> mainScreen() const override;
  long addCallback(DisplayReconfigurationCallback callback) override;
  void removeCallback(long token) override;

 private:
  friend class NeverDestroyed<SimScreens>;
  SimScreens();
  void resetLocked();
  int primaryIndexLocked() const;
  double primaryHeightLocked() const;
  std::vector<std::shared_ptr<Screen>> screensLocked() const;
  void fire(uint32_t flags);

  mutable std::mutex mutex_;
  std::vector<Rect> frames_;
  DockSide dockSide_ = DockSide::Bottom;
  double dockThickness_ = 70;
  int dockScreenIndex_ = 0;
  std::optional<int> mainScreenIndex_;
  Point mouse_;
  unsigned buttons_ = 0;
  std::map<long, DisplayReconfigurationCallback> callbacks_;
  long nextToken_ = 1;
};

}  // namespace platform::sim
