/*
 * Builds and runs a modal alert. layout measures the button titles and the wrapped texts, fixes
 * every frame, and rebuilds the content view from a Face snapshot. runModal lays out and shows the
 * window, then either takes a queued answer from the backend or runs the application's modal loop,
 * and finally hides the window and gives key status back. Button codes come from
 * codeForButtonAtIndex: standard slot codes, or first-button plus index. running_ refuses a second
 * run and stops window() from re-laying out a shown alert.
 */
#include "platform/Alert.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/Application.h"
#include "platform/Drawing.h"
#include "platform/Font.h"
#include "platform/GraphicsContext.h"
#include "platform/Menu.h"
#include "platform/Window.h"
#include "platform/backend/Backend.h"

namespace platform {

namespace {
constexpr double kMinimumWidth = 420;
// The text column starts right of the icon, which ends at 24 + 64 = 88.
constexpr double kTextLeft = 105;
constexpr double kRightMargin = 20;
constexpr double kTopMargin = 15;
constexpr double kIconLeft = 24;
constexpr double kIconSize = 64;
constexpr double kButtonHeight = 21;
constexpr double kButtonMinimumWidth = 82;
constexpr double kButtonSpacing = 12;
constexpr double kBottomMargin = 18;
// addButtonWithTitle drops titles beyond the third.
constexpr std::size_t kMaximumButtons = 3;

Font messageFont() {
  return Font::boldSystemFontOfSize(13);
}
Font informativeFont() {
  return Font::systemFontOfSize(11);
}
Font buttonFont() {
  return Font::systemFontOfSize(13);
}

// Breaks each paragraph ("\r" or "\n") into lines no wider than `width`.
std::string wrapText(const std::string& text, const Font& font, double width) {
  std::string out;
  std::size_t start = 0;
  // A word joins the current line unless the joined line measures wider than width. A word that
  // alone exceeds width stands on its own line and is never split. A "\r\n" pair counts as two
  // breaks, leaving an empty line, and runs of spaces are kept as empty words.
  while (start <= text.size()) {
    std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string::npos) end = text.size();
    const std::string paragraph = text.substr(start, end - start);
    std::string line;
    std::size_t pos = 0;
    bool first = true;
    while (pos <= paragraph.size()) {
      std::size_t space = paragraph.find(' ', pos);
      if (space == std::string::npos) space = paragraph.size();
      const std::string word = paragraph.substr(pos, space - pos);
      const std::string candidate = first ? word : line + " " + word;
      // An empty line, as left by a leading space, takes the next word even when that word is too
      // wide.
      if (!first && !line.empty() && measureText(candidate, font).width > width) {
        out += line + "\n";
        line = word;
      } else {
        line = candidate;
      }
      first = false;
      pos = space + 1;
    }
    out += line;
    // A trailing break still emits its newline; the next pass adds an empty paragraph and stops.
    if (end >= text.size()) break;
    out += "\n";
    start = end + 1;
  }
  return out;
}

double textHeight(const std::string& text, const Font& font) {
  // Rounded up to whole points; empty text takes no height.
  return text.empty() ? 0 : std::ceil(measureText(text, font).height);
}

// The alert's face: box, icon, texts and buttons. The accessory view is its
// subview.
class AlertContentView : public View {
 public:
  struct Face {
    std::shared_ptr<Image> icon;
    AlertStyle style = AlertStyle::Warning;
    std::string message;
    Rect messageRect;
    std::string informative;
    Rect informativeRect;
    std::vector<std::string> buttons;
    std::vector<Rect> buttonFrames;
  };
  AlertContentView(Rect frame, Face face) : View(frame), face_(std::move(face)) {}
  // Flipped so that y grows downward, matching layout's top-down frames.
  bool isFlipped() const override { return true; }

  void drawRect(GraphicsContext& context, Rect) override {
    drawDialogBox(context, bounds());

    drawIcon(context, Rect(kIconLeft, kTopMargin, kIconSize, kIconSize));
    context.drawText(face_.message, face_.messageRect, messageFont(), Color{0.08, 0.08, 0.08, 1});
    context.drawText(face_.informative, face_.informativeRect, informativeFont(),
                     Color{0.15, 0.15, 0.15, 1});

    const Font font = buttonFont();
    // The first button is drawn as the default. Buttons and buttonFrames come from the same layout
    // pass, so their indices line up.
    for (std::size_t i = 0; i < face_.buttons.size(); ++i)
      drawPushButton(context, face_.buttonFrames[i], face_.buttons[i], font, i == 0);
  }

 private:
  void drawIcon(GraphicsContext& context, Rect r) {
    if (face_.icon) {
      context.drawImage(*face_.icon, r);
    } else {
      // The application's own icon: its initial on a rounded tile.
      context.addRoundedRect(r.insetBy(4, 4), 12);
      context.setColor({0.22, 0.42, 0.82, 1});
      context.fillPath();
      const std::string name = backend::windowServer().ownProcessName();
      const Font font = Font::boldSystemFontOfSize(34);
      const std::string initial = name.empty() ? std::string("?") : name.substr(0, 1);
      drawCentredText(context, initial, r, font, Color::white());
    }
    if (face_.style == AlertStyle::Critical) {
      // The caution badge.
      const Rect b(r.maxX() - 28, r.maxY() - 26, 28, 26);
      // b is 28 by 26 in the icon's bottom-right corner; the path is a triangle, then a bar and a
      // dot form the exclamation mark.
      context.beginPath();
      context.moveTo({b.midX(), b.minY()});
      context.lineTo({b.maxX(), b.maxY()});
      context.lineTo({b.minX(), b.maxY()});
      context.closePath();
      context.setColor({0.98, 0.78, 0.1, 1});
      context.fillPath();
      context.setColor({0.1, 0.1, 0.1, 1});
      context.fillRect(Rect(b.midX() - 1.5, b.minY() + 9, 3, 9));
      context.fillRect(Rect(b.midX() - 1.5, b.maxY() - 6, 3, 3));
    }
  }

  Face face_;
};
}  // namespace

// The alert is made owned by a shared_ptr, which runModal's shared_from_this needs.
std::shared_ptr<Alert> Alert::make() {
  return std::make_shared<Alert>(Key());
}

std::shared_ptr<Alert> Alert::alertWithMessageText(const std::string& message,
                                                   const std::string& defaultButton,
                                                   const std::string& alternateButton,
                                                   const std::string& otherButton,
                                                   const std::string& informativeText) {
  auto alert = make();
  // With standard codes, a button's answer follows its slot, not its position.
  alert->standardCodes_ = true;
  alert->messageText_ = message;
  alert->informativeText_ = informativeText;
  alert->addButtonWithTitle(defaultButton.empty() ? std::string("OK") : defaultButton);
  // The three slots keep their codes even when one is left out.
  if (!alternateButton.empty()) alert->addButtonWithTitle(alternateButton);
  if (!otherButton.empty()) alert->addButtonWithTitle(otherButton);
  // Example: ("Save", "", "Discard") gives buttons Save and Discard, answering kAlertDefaultReturn
  // and kAlertOtherReturn.
  if (alternateButton.empty() && !otherButton.empty()) alert->skipsAlternate_ = true;
  return alert;
}

Alert::~Alert() {
  // An alert dropped while shown takes its window off the screen.
  if (window_) window_->orderOut();
}

long Alert::addButtonWithTitle(const std::string& title) {
  // A fourth title is ignored and 0 is returned.
  if (buttons_.size() >= kMaximumButtons) return 0;
  buttons_.push_back(title);
  return codeForButtonAtIndex(buttons_.size() - 1);
}

long Alert::codeForButtonAtIndex(std::size_t index) const {
  if (!standardCodes_) return kAlertFirstButtonReturn + static_cast<long>(index);
  if (index == 0) return kAlertDefaultReturn;
  if (index == 1 && !skipsAlternate_) return kAlertAlternateReturn;
  // Index 1 when the alternate was skipped, and index 2, both answer kAlertOtherReturn.
  return kAlertOtherReturn;
}

double Alert::minimumWidth() const {
  return std::max(kMinimumWidth, minimumWidth_);
}

void Alert::layout() {
  // Each button is as wide as its title; the alert widens to hold the row.
  const Font font = buttonFont();
  std::vector<double> buttonWidths;
  double buttonsWidth = 0;
  for (const auto& title : buttons_) {
    // Example: a 40-point title gives 68, which is raised to 82; a 70.2-point title gives 71 + 28
    // = 99.
    const double w = std::max(kButtonMinimumWidth, std::ceil(measureText(title, font).width) + 28);
    buttonsWidth += (buttonWidths.empty() ? 0 : kButtonSpacing) + w;
    buttonWidths.push_back(w);
  }
  // Two buttons of 82 and 99 need 24 + 82 + 12 + 99 + 20 = 237, so the 420 minimum wins and the
  // column is 420 − 105 − 20 = 295.
  double width = std::max(minimumWidth(), kIconLeft + buttonsWidth + kRightMargin);
  if (accessoryView_)
    width = std::max(width, kTextLeft + accessoryView_->frame().width() + kRightMargin);
  const double column = width - kTextLeft - kRightMargin;

  AlertContentView::Face face;
  face.icon = icon_;
  face.style = style_;
  face.message = wrapText(messageText_, messageFont(), column);
  double y = kTopMargin;
  face.messageRect = Rect(kTextLeft, y, column, textHeight(face.message, messageFont()));
  y = face.messageRect.maxY();
  if (!informativeText_.empty()) {
    face.informative = wrapText(informativeText_, informativeFont(), column);
    y += 8;
    face.informativeRect =
        Rect(kTextLeft, y, column, textHeight(face.informative, informativeFont()));
    y = face.informativeRect.maxY();
  }
  Rect accessoryFrame;
  if (accessoryView_) {
    y += 12;
    accessoryFrame = Rect(Point{kTextLeft, y}, accessoryView_->frame().size);
    y = accessoryFrame.maxY();
  }
  // Buttons sit 20 below the lower of two edges: the bottom of the texts and accessory, or the
  // icon's bottom at 79.
  y = std::max(y, kTopMargin + kIconSize) + 20;

  buttonFrames_.clear();
  // Buttons fill from right to left, so the first (default) is rightmost. At width 420, widths 82
  // and 99 give x positions 318 and 207.
  double right = width - kRightMargin;
  for (const double w : buttonWidths) {
    buttonFrames_.push_back(Rect(right - w, y, w, kButtonHeight));
    right -= w + kButtonSpacing;
  }
  const double height = y + kButtonHeight + kBottomMargin;
  face.buttons = buttons_;
  face.buttonFrames = buttonFrames_;

  if (!window_) {
    // The window is made on the first layout only: transparent, shadowed and at modal-panel level.
    window_ = Window::make(Rect(0, 0, width, height), kTitledWindowMask);
    window_->setLevel(kModalPanelWindowLevel);
    window_->setOpaque(false);
    window_->setBackgroundColor(Color::clear());
    window_->setHasShadow(true);
  } else {
    const Rect old = window_->frame();
    // Later layouts keep the old frame's minX and maxY edges and resize toward minY.
    window_->setFrame(Rect(old.minX(), old.maxY() - height, width, height), true);
  }
  // The accessory leaves the old content view first so it can be added to the new one; the face is
  // rebuilt on every layout.
  if (content_ && accessoryView_ && accessoryView_->superview() == content_)
    accessoryView_->removeFromSuperview();
  content_ = std::make_shared<AlertContentView>(Rect(0, 0, width, height), std::move(face));
  window_->setContentView(content_);
  if (accessoryView_) {
    accessoryView_->setFrameOrigin(accessoryFrame.origin);
    content_->addSubview(accessoryView_);
  }
}

std::shared_ptr<Window> Alert::window() {
  if (!running_) layout();  // a shown alert keeps its face
  return window_;
}

long Alert::runModal() {
  if (running_) return kModalResponseAbort;  // one run at a time
  // An alert with no buttons gains OK, whose code follows the alert's code scheme.
  if (buttons_.empty()) addButtonWithTitle("OK");
  layout();
  window_->center();
  running_ = true;
  auto self = shared_from_this();
  auto& alerts = backend::alerts();
  // The key window is read before the alert takes key status, so it can be given back afterwards.
  auto previousKeyWindow = Window::keyWindow();
  window_->makeKeyAndOrderFront();
  backend::recorder().record("alert", messageText_);
  long code = 0;
  // A queued answer from the backend ends the alert without entering the modal loop. Otherwise the
  // backend is told before and after the loop.
  if (auto answered = alerts.takeQueuedAnswer(*this)) {
    code = *answered;
  } else {
    alerts.alertWillRun(self);
    code = Application::shared().runModalForWindow(window_);
    alerts.alertDidEnd(*this);
  }
  window_->orderOut();
  running_ = false;
  // Key status returns only to a visible window other than the alert's own.
  if (previousKeyWindow && previousKeyWindow != window_ && previousKeyWindow->isVisible())
    previousKeyWindow->makeKeyWindow();
  return code;
}

}  // namespace platform
