#pragma once
// Windows and the window server's list. A window's frame is in global screen
// coordinates: origin at the bottom left of the primary screen, y up. On-screen
// windows are ordered by level, then by the order in which they came forward.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Color.h"
#include "platform/Geometry.h"
#include "platform/Image.h"
#include "platform/View.h"

namespace platform {

using WindowLevel = int;
inline constexpr WindowLevel kNormalWindowLevel = 0;
inline constexpr WindowLevel kFloatingWindowLevel = 3;
inline constexpr WindowLevel kModalPanelWindowLevel = 8;
inline constexpr WindowLevel kDockWindowLevel = 20;
inline constexpr WindowLevel kMainMenuWindowLevel = 24;
inline constexpr WindowLevel kStatusWindowLevel = 25;
inline constexpr WindowLevel kPopUpMenuWindowLevel = 101;
inline constexpr WindowLevel kScreenSaverWindowLevel = 1000;

inline constexpr unsigned kBorderlessWindowMask = 0;
inline constexpr unsigned kTitledWindowMask = 1 << 0;
inline constexpr unsigned kClosableWindowMask = 1 << 1;
inline constexpr unsigned kMiniaturizableWindowMask = 1 << 2;
inline constexpr unsigned kResizableWindowMask = 1 << 3;

inline constexpr unsigned long kWindowCollectionBehaviorDefault = 0;
inline constexpr unsigned long kWindowCollectionBehaviorCanJoinAllSpaces = 1 << 0;
inline constexpr unsigned long kWindowCollectionBehaviorMoveToActiveSpace = 1 << 1;
inline constexpr unsigned long kWindowCollectionBehaviorManaged = 1 << 2;
inline constexpr unsigned long kWindowCollectionBehaviorTransient = 1 << 3;
inline constexpr unsigned long kWindowCollectionBehaviorStationary = 1 << 4;

class Window : public std::enable_shared_from_this<Window> {
 public:
  // Makes a window of class W (Window or a subclass whose constructor takes
  // these arguments) with a plain content view filling it.
  template <class W = Window, class... Args>
  static std::shared_ptr<W> create(Args&&... args) {
    auto window = std::make_shared<W>(std::forward<Args>(args)...);
    window->setContentView(std::make_shared<View>(Rect(Point{}, window->frame().size)));
    return window;
  }
  static std::shared_ptr<Window> make(Rect contentRect,
                                      unsigned styleMask = kBorderlessWindowMask) {
    return create<Window>(contentRect, styleMask);
  }

  // Use create or make: a window needs its content view before use. Our
  // windows draw no frame, so the frame is the content rectangle.
  Window(Rect contentRect, unsigned styleMask);
  virtual ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  long windowNumber() const { return windowNumber_; }
  int ownerPid() const { return ownerPid_; }

  // The height of a titled window's title bar.
  static constexpr double kTitleBarHeight = 22;
  // The frame a window of the style would need around the content rectangle:
  // a titled window adds its title bar above the content.
  static Rect frameRectForContentRect(Rect contentRect, unsigned styleMask);

  Rect frame() const { return frame_; }
  // `display` is accepted for the desktop's signature; drawing is on demand.
  void setFrame(Rect frame, bool display);
  void setFrameOrigin(Point origin);
  // Centres the window horizontally on its screen and somewhat above the
  // middle vertically, inside the screen's visible frame.
  void center();

  // Between global coordinates and the window's base coordinates (origin at
  // its bottom left, y up), in which its content view's frame lies.
  Point convertPointFromScreen(Point p) const;
  Point convertPointToScreen(Point p) const;
  Rect convertRectToScreen(Rect r) const;

  WindowLevel level() const { return level_; }
  void setLevel(WindowLevel level);
  unsigned styleMask() const { return styleMask_; }
  void setStyleMask(unsigned mask) { styleMask_ = mask; }
  Color backgroundColor() const { return backgroundColor_; }
  void setBackgroundColor(Color color) { backgroundColor_ = color; }
  double alphaValue() const { return alphaValue_; }
  void setAlphaValue(double alpha);
  bool isOpaque() const { return opaque_; }
  void setOpaque(bool opaque) { opaque_ = opaque; }
  bool hasShadow() const { return hasShadow_; }
  void setHasShadow(bool shadow) { hasShadow_ = shadow; }
  unsigned long collectionBehavior() const { return collectionBehavior_; }
  void setCollectionBehavior(unsigned long behavior) { collectionBehavior_ = behavior; }
  // While the window is key, pointer moves go to its first responder
  // wherever the pointer is.
  bool acceptsMouseMovedEvents() const { return acceptsMouseMovedEvents_; }
  void setAcceptsMouseMovedEvents(bool accepts) { acceptsMouseMovedEvents_ = accepts; }
  bool ignoresMouseEvents() const { return ignoresMouseEvents_; }
  void setIgnoresMouseEvents(bool ignores);
  const std::string& title() const { return title_; }
  void setTitle(const std::string& title);
  // The window server's blur of what lies behind the window, in points
  // (0: none). It applies where the window paints anything.
  double backgroundBlurRadius() const { return backgroundBlurRadius_; }
  void setBackgroundBlurRadius(double radius);

  std::shared_ptr<View> contentView() const { return contentView_; }
  // The view is resized to fill the window.
  void setContentView(const std::shared_ptr<View>& view);

  bool isVisible() const;
  bool isKeyWindow() const;

  void orderFront();
  void orderFrontRegardless();
  void orderOut();
  void makeKeyWindow();
  void makeKeyAndOrderFront();
  void close();

  // Hands an event meant for this window to its views: a press, the scroll
  // wheel and pointer moves to the deepest visible view under the pointer,
  // drags and the release to the view that took the press (or to the drag
  // session started from it), keys to the first responder.
  virtual void sendEvent(const Event& event);

  // The view that takes keys; null when the window itself does.
  std::shared_ptr<View> firstResponder() const;
  // False when the current responder will not resign, or `responder` (a view
  // of this window, or null for the window) refuses; the window then keeps
  // the keys itself.
  bool makeFirstResponder(const std::shared_ptr<View>& responder);

  // Tells tracking-area owners of this program that the pointer crossed
  // their areas; called for every pointer event, whichever window it is over.
  static void updateTrackingAreasForEvent(const Event& event);

  // A plain borderless window cannot become key or main, as on the desktop.
  virtual bool canBecomeKeyWindow() const;
  virtual bool canBecomeMainWindow() const;
  virtual bool becomeFirstResponder() { return true; }

  // The window's own pixels: background colour and content, at its alpha,
  // without the blur of what is behind it. The image stays as drawn for as
  // long as the caller holds it.
  std::shared_ptr<Image> renderImage() const;
  // Background and content at full opacity, drawn into the window's backing
  // store. The store is kept between draws (sized once per window size) and
  // drawn over in place while nobody else holds it, so showing the window
  // again touches no new memory.
  std::shared_ptr<Image> displayContent() const;
  // Paints background and content into `context`, whose user space is the
  // window's base coordinates (y up, origin at its bottom left).
  void renderContent(GraphicsContext& context) const;

  // This process's key window, if any.
  static std::shared_ptr<Window> keyWindow();
  // Observers of this process's windows that stop being the key window, told
  // the window's number on the main thread. Returns a token for removal.
  using ResignKeyObserver = std::function<void(long windowNumber)>;
  static long addDidResignKeyObserver(ResignKeyObserver observer);
  static void removeDidResignKeyObserver(long token);
  // The desktop's window server tells of a window that lost key status.
  static void windowDidResignKey(long windowNumber);
  // This process's on-screen windows, front to back.
  static std::vector<std::shared_ptr<Window>> orderedWindows();
  static std::shared_ptr<Window> windowWithNumber(long windowNumber);

 private:
  void publish() const;

  long windowNumber_;
  int ownerPid_;
  Rect frame_;
  WindowLevel level_ = kNormalWindowLevel;
  unsigned styleMask_;
  Color backgroundColor_{0.93, 0.93, 0.93, 1};
  double alphaValue_ = 1;
  bool opaque_ = true;
  bool hasShadow_;
  unsigned long collectionBehavior_ = kWindowCollectionBehaviorDefault;
  bool ignoresMouseEvents_ = false;
  bool acceptsMouseMovedEvents_ = false;
  std::string title_;
  double backgroundBlurRadius_ = 0;
  std::shared_ptr<View> contentView_;
  std::weak_ptr<View> firstResponder_;
  std::weak_ptr<View> mouseDownView_;
  // Kept between draws; freed with the window.
  mutable std::shared_ptr<Image> backingStore_;
  mutable std::shared_ptr<Image> composedStore_;  // the content at the window's alpha
};

// One on-screen window of any process, as the window server lists it.
struct WindowInfo {
  long windowNumber = 0;
  int ownerPid = 0;
  std::string ownerName;
  std::string title;
  Rect frame;  // global, origin at the bottom left of the primary screen
  WindowLevel level = kNormalWindowLevel;
  double alpha = 1;
  bool ignoresMouseEvents = false;
};

// Every on-screen window, front to back. Safe from any thread.
std::vector<WindowInfo> onScreenWindowList();
// An image of one window alone, without its shadow, at full resolution;
// none when the window is off screen, gone or cannot be captured. Safe from
// any thread.
std::shared_ptr<Image> windowImageOfWindow(long windowNumber);
// The same image reduced (by one factor both ways, never enlarged) to fit
// within `maximumSize`, made at that size rather than reduced afterwards;
// `windowSize` receives the full image's size. Safe from any thread.
std::shared_ptr<Image> windowImageOfWindow(long windowNumber, Size maximumSize, Size& windowSize);
// The frontmost window that takes mouse events at `p` (global), behind the
// window `belowWindowNumber` when that is given; 0 when there is none.
long windowNumberAtPoint(Point p, long belowWindowNumber = 0);

}  // namespace platform
