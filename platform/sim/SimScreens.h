#pragma once
// The simulated displays, the Dock's place on them and the pointer.
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/Geometry.h"
#include "platform/NeverDestroyed.h"
#include "platform/Screen.h"
#include "platform/backend/ScreenBackend.h"

namespace platform::sim {

// Numbered as the Dock manager numbers sides.
enum class DockSide { None = 0, Left = 1, Right = 2, Bottom = 3 };

// One display the desktop knows, connected or not.
struct SimDisplay {
  std::uint32_t id = 0;
  Rect frame;  // global coordinates
  // In the system's order; empty means one usable mode of the frame's size.
  std::vector<DisplayMode> modes;
  // The desktop picture's file (absolute); empty for the desktop's own.
  std::string desktopPicture;
  bool connected = true;
  bool operator==(const SimDisplay&) const = default;
};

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
  // The same with identifiers, modes, pictures and disconnected displays;
  // the frames are those of the connected ones.
  void setDisplays(const std::vector<SimDisplay>& displays);
  std::vector<SimDisplay> displays() const;
  // The connected displays' frames and desktop pictures, in the system's order.
  std::vector<Rect> screenFrames() const;
  std::vector<std::string> desktopPictures() const;
  // The folder whose entries the primary screen's desktop shows as icons
  // (absolute); empty: no icons.
  void setDesktopIconsFolder(const std::string& folder);
  std::string desktopIconsFolder() const;

  // The user changes a display as the system's settings would; an error
  // text when it cannot be done (nothing then changes).
  std::optional<std::string> userSetDisplayMode(std::uint32_t id, Size size);
  std::optional<std::string> userSetDisplayOrigin(std::uint32_t id, Point topLeft);
  std::optional<std::string> userSetDisplayConnected(std::uint32_t id, bool connected);

  // Failures on demand: the active list cannot be read, a transaction
  // cannot begin, any change to one display fails.
  void setActiveDisplayListFails(bool fails);
  void setBeginConfigurationFails(bool fails);
  void setFailingDisplay(std::optional<std::uint32_t> id);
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

  std::optional<std::vector<DirectDisplayID>> activeDisplays() const override;
  Rect displayBounds(DirectDisplayID display) const override;
  std::vector<DisplayMode> displayModes(DirectDisplayID display) const override;
  std::shared_ptr<Image> displayImage(DirectDisplayID display, Size size) const override;
  std::optional<std::string> desktopPicturePath(DirectDisplayID display) const override;
  Result<long> beginConfiguration() override;
  Result<void> configureMode(long token, DirectDisplayID display, const DisplayMode& mode) override;
  Result<void> configureOrigin(long token, DirectDisplayID display, Point origin) override;
  void cancelConfiguration(long token) override;
  Result<void> completeConfiguration(long token) override;

 private:
  friend class NeverDestroyed<SimScreens>;
  SimScreens();
  void resetLocked();
  int primaryIndexLocked() const;
  double primaryHeightLocked() const;
  std::vector<std::shared_ptr<Screen>> screensLocked() const;
  void fire(uint32_t flags);
  void syncFramesLocked();
  const SimDisplay* activeDisplayLocked(DirectDisplayID display) const;
  std::vector<DisplayMode> modesLocked(const SimDisplay& display) const;
  // Applies the displays whole, with the callbacks around the change.
  void replaceDisplays(std::vector<SimDisplay> displays);
  std::uint32_t idOfActiveLocked(std::size_t index) const;

  struct Change {
    DirectDisplayID id;
    std::optional<Size> size;
    std::optional<Point> origin;  // display space
  };

  // Applies the changes together; an error text, nothing changed, when the
  // result would leave no display at (0, 0) or displays overlapping.
  std::optional<std::string> applyChanges(const std::vector<Change>& changes);

  mutable std::mutex mutex_;
  std::vector<SimDisplay> displays_;
  std::vector<Rect> frames_;  // the connected displays'
  std::string desktopIconsFolder_;
  std::map<long, std::vector<Change>> transactions_;
  long nextTransaction_ = 1;
  bool listFails_ = false;
  bool beginFails_ = false;
  std::optional<std::uint32_t> failingDisplay_;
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
