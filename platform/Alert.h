#pragma once
// Modal alerts: a message text, an informative text, up to three buttons, a
// style, an icon and an optional accessory view, run as a modal session and
// answered by the button that closed it. Return presses the first button,
// Escape a button titled "Cancel".
#include <memory>
#include <string>
#include <vector>

#include "platform/Image.h"
#include "platform/View.h"

namespace platform {

class AlertBackend;
class Window;

// What runModal answers for buttons added with addButtonWithTitle.
inline constexpr long kAlertFirstButtonReturn = 1000;
inline constexpr long kAlertSecondButtonReturn = 1001;
inline constexpr long kAlertThirdButtonReturn = 1002;
// What runModal answers for the standard alert's buttons.
inline constexpr long kAlertDefaultReturn = 1;
inline constexpr long kAlertAlternateReturn = 0;
inline constexpr long kAlertOtherReturn = -1;
// An alert closed by abortModal answers kModalResponseAbort (-1001).

enum class AlertStyle { Warning = 0, Informational = 1, Critical = 2 };

class Alert : public std::enable_shared_from_this<Alert> {
 public:
  // Only the class's own makers can name the key: every instance is owned by a shared_ptr.
  class Key {
    friend class Alert;
    explicit Key() = default;
  };
  explicit Alert(Key) {}

  static std::shared_ptr<Alert> make();
  // The standard alert with a default, an alternate and an other button
  // (an empty title leaves that button out; an empty default title gives
  // "OK"). Its runModal answers kAlertDefaultReturn, kAlertAlternateReturn
  // or kAlertOtherReturn. The informative text is shown as given.
  static std::shared_ptr<Alert> alertWithMessageText(const std::string& message,
                                                     const std::string& defaultButton,
                                                     const std::string& alternateButton,
                                                     const std::string& otherButton,
                                                     const std::string& informativeText);
  ~Alert();
  Alert(const Alert&) = delete;
  Alert& operator=(const Alert&) = delete;

  const std::string& messageText() const { return messageText_; }
  void setMessageText(const std::string& text) { messageText_ = text; }
  const std::string& informativeText() const { return informativeText_; }
  void setInformativeText(const std::string& text) { informativeText_ = text; }
  AlertStyle alertStyle() const { return style_; }
  void setAlertStyle(AlertStyle style) { style_ = style; }
  // Without an icon the application's own is shown.
  std::shared_ptr<Image> icon() const { return icon_; }
  void setIcon(const std::shared_ptr<Image>& icon) { icon_ = icon; }
  // Shown below the informative text, at its own size; it widens the alert
  // when it needs to.
  std::shared_ptr<View> accessoryView() const { return accessoryView_; }
  void setAccessoryView(const std::shared_ptr<View>& view) { accessoryView_ = view; }

  // Adds a button to the left of the ones before it and answers the code it
  // closes the alert with (first 1000, second 1001, third 1002). An alert
  // has at most three buttons: a fourth is refused with 0.
  long addButtonWithTitle(const std::string& title);
  // The alert is laid out at least this wide (its window's width).
  double minimumWidth() const;
  void setMinimumWidth(double width) { minimumWidth_ = width; }
  const std::vector<std::string>& buttonTitles() const { return buttons_; }

  // Shows the alert centred above the other windows and runs it modally
  // until a button closes it or the session is aborted; answers the code.
  // An alert without buttons gets "OK".
  long runModal();
  // The alert's window, laid out for the current texts and buttons.
  std::shared_ptr<Window> window();
  // True while runModal runs.
  bool isRunning() const { return running_; }

 private:
  friend class AlertBackend;  // the desktop's user answers alerts
  long codeForButtonAtIndex(std::size_t index) const;
  void layout();

  std::string messageText_;
  std::string informativeText_;
  AlertStyle style_ = AlertStyle::Warning;
  std::shared_ptr<Image> icon_;
  std::shared_ptr<View> accessoryView_;
  std::vector<std::string> buttons_;
  bool standardCodes_ = false;
  bool skipsAlternate_ = false;  // a standard alert with an other but no alternate button
  bool running_ = false;
  double minimumWidth_ = 0;  // 0: the standard width
  std::shared_ptr<Window> window_;
  std::shared_ptr<View> content_;
  std::vector<Rect> buttonFrames_;  // in the content, y down from its top
};

}  // namespace platform
