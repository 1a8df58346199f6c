#pragma once
// The simulated window server: the one list of on-screen windows of every
// process (ours through platform::Window, the other applications' through the
// calls below) and the picture of the whole simulated screen.
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/Color.h"
#include "platform/Error.h"
#include "platform/Geometry.h"
#include "platform/Image.h"
#include "platform/NeverDestroyed.h"
#include "platform/Window.h"
#include "platform/backend/WindowServerBackend.h"

namespace platform::sim {

// A window of another simulated application.
struct ForeignWindow {
  long windowNumber = 0;  // given by addWindow
  int ownerPid = 0;
  std::string ownerName;
  std::string title;
  Rect frame;  // global, origin at the bottom left of the primary screen
  WindowLevel level = kNormalWindowLevel;
  bool visible = true;
  // Minimized windows are off the on-screen list until restored.
  bool minimized = false;
  bool closable = true;
  // Tint of the content area; derived from the owner's name when absent.
  std::optional<Color> tint;
  // A browser window's tabs (addresses), the last one current; the title
  // is then the current address.
  std::vector<std::string> tabs;
};

struct DockTile {
  std::string label;
  Color color{0.4, 0.5, 0.6, 1};
  bool running = false;
  std::string initials;  // drawn on the tile; else the label's first letter
};

// What the picture shows besides the windows.
struct DesktopAppearance {
  std::string frontApplicationName;
  std::vector<std::string> menuTitles{"File", "Edit", "View", "Window", "Help"};
  std::vector<DockTile> dockTiles;
};

class SimWindowServer : public WindowServerBackend {
 public:
  static SimWindowServer& shared();

  // Forgets every window (ours included) and the key window; keeps the
  // process name.
  void reset();

  // Foreign windows. A visible window added, raised or shown comes in front
  // of the other windows of its level.
  long addWindow(ForeignWindow window);
  bool removeWindow(long windowNumber);
  void removeWindowsOfProcess(int pid);
  bool raiseWindow(long windowNumber);
  bool moveWindow(long windowNumber, Rect frame);
  bool setWindowVisible(long windowNumber, bool visible);
  bool setWindowTitle(long windowNumber, const std::string& title);
  // Replaces a window's tabs; the last one becomes current and its address
  // the window's title.
  bool setWindowTabs(long windowNumber, std::vector<std::string> tabs);
  std::optional<ForeignWindow> foreignWindow(long windowNumber) const;
  // Visible or not, in no particular order.
  std::vector<ForeignWindow> foreignWindowsOfProcess(int pid) const;
  // Visible, hidden and minimized ones, front to back.
  std::vector<ForeignWindow> foreignWindowsOfProcessFrontToBack(int pid) const;
  bool setWindowMinimized(long windowNumber, bool minimized);
  bool setWindowClosable(long windowNumber, bool closable);
  // Puts the window first among its process's windows (restored when it was
  // minimized) without moving it above other processes' windows.
  bool raiseWindowAmongProcessWindows(long windowNumber);

  // The owner name our windows are listed with.
  void setOwnProcessName(const std::string& name);
  std::string ownProcessName() const override;

  // Front to back.
  std::vector<WindowInfo> windowList() const override;
  long windowNumberAtPoint(Point p, long belowWindowNumber) const override;

  // The whole simulated screen area (the union of the screens' frames) with
  // the top of the area at the top of the image: desktop backgrounds, windows
  // by level, the Dock and the menu bar, and our windows with their blur.
  std::shared_ptr<Image> renderScreen(const DesktopAppearance& appearance = {}) const;
  Result<void> renderScreenToPNG(const std::string& path,
                                 const DesktopAppearance& appearance = {}) const;
  // One other application's window alone at its size (or reduced to fit
  // within `fittingWithin`), as it would be shown at that moment; none when
  // it is off screen or gone. Any thread.
  std::shared_ptr<Image> renderWindow(long windowNumber, std::optional<Size> fittingWithin = {},
                                      Size* fullSize = nullptr) const override;
  // The area the picture covers, in global coordinates.
  Rect renderedArea() const;
  // Where a global point lands in the picture.
  Point imagePointForGlobalPoint(Point p) const;

  // Used by platform::Window.
  long allocateWindowNumber() override;
  void publishOwnWindow(const Window& window) override;
  void orderOwnWindowFront(const std::shared_ptr<Window>& window) override;
  void orderOwnWindowOut(long windowNumber) override;
  void forgetOwnWindow(long windowNumber) override;
  bool isOnScreen(long windowNumber) const override;
  void setKeyWindowNumber(long windowNumber) override;
  long keyWindowNumber() const override;
  std::vector<std::shared_ptr<Window>> ownWindowsFrontToBack() const override;
  std::shared_ptr<Window> ownWindow(long windowNumber) const override;

 private:
  friend class NeverDestroyed<SimWindowServer>;
  struct Entry {
    WindowInfo info;
    bool own = false;
    bool visible = false;
    bool minimized = false;
    bool closable = true;
    unsigned long long order = 0;  // higher is further in front within a level
    std::weak_ptr<Window> window;
    std::optional<Color> tint;
    std::vector<std::string> tabs;
  };
  SimWindowServer() = default;
  Entry* find(long windowNumber);
  const Entry* find(long windowNumber) const;
  std::vector<Entry> visibleBackToFront() const;
  // Keeping entries_ in order (lock held).
  std::size_t placeFor(const Entry& entry) const;
  Entry* insertInOrder(Entry entry);
  Entry* reposition(Entry* entry);

  mutable std::mutex mutex_;
  // Back to front, kept in order as windows come, go, rise and change level,
  // so a hit test walks it without copying or sorting.
  std::vector<Entry> entries_;
  long nextWindowNumber_ = 1;
  unsigned long long nextOrder_ = 1;
  long keyWindowNumber_ = 0;
  std::string ownProcessName_ = "Quorvant";
};

}  // namespace platform::sim
