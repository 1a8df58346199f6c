/*
 * Builds a borderless notice window at screen-saver level that ignores the mouse. It holds a
 * rounded box with a white label over a black copy of it one point off. The window's showing,
 * fading and removal are scheduled through executeBlockOnMainThread. Fading sets the content
 * view's alpha to 0, and removal orders the window out one second later. System notifications go
 * straight to the default user notification center with the default sound.
 */
#include "Services/Notices.h"

#include "Views/RoundedRectangleView.h"
#include "common/Settings.h"
#include "common/Utilities/Geometry.h"
#include "maker-common/Threads.h"
#include "platform/TextField.h"
#include "platform/UserNotificationCenter.h"
#include "platform/Window.h"

namespace {
constexpr double kNoticeMargin = 25;

std::shared_ptr<platform::TextField> noticeLabel(const std::string& text, platform::Color color) {
  // The label starts at 500×30, and sizeToFit then sizes it to the text. That size decides the
  // window's size.
  auto label = std::make_shared<platform::TextField>(platform::Rect(0, 0, 500, 30));
  label->setStringValue(text);
  label->setBezeled(false);
  label->setDrawsBackground(false);
  label->setEditable(false);
  label->setSelectable(false);
  label->setTextColor(color);
  label->setFont(platform::Font::systemFontOfSize(24));
  label->sizeToFit();
  return label;
}

void removeNotice(const std::shared_ptr<platform::Window>& notice) {
  notice->orderOut();
}
}  // namespace

std::shared_ptr<platform::Window> Notices::createQuorvantNotification(const std::string& text) {
  auto label = noticeLabel(text, platform::Color::white());
  auto shadow = noticeLabel(text, platform::Color::black());

  // Negative insets grow the label's frame by 25 on each side. For example, a 200×29 label gives a
  // 250×79 content rect. The origin is reset to 0,0 because center() places the window afterwards.
  platform::Rect content = label->frame().insetBy(-kNoticeMargin, -kNoticeMargin);
  content.origin = {0, 0};
  auto window = platform::Window::make(content, platform::kBorderlessWindowMask);
  // The title is not drawn; it names the window for accessibility and the window list.
  window->setTitle(text);
  window->setCollectionBehavior(platform::kWindowCollectionBehaviorStationary);
  window->setHasShadow(false);
  window->setOpaque(false);
  window->setBackgroundColor(platform::Color::clear());
  window->setLevel(platform::kScreenSaverWindowLevel);
  // Shown above everything, it must not take the clicks meant for what is under it.
  window->setIgnoresMouseEvents(true);
  window->center();
  // Without settings, the blur radius is 0 and the box keeps its default background colour.
  window->setBackgroundBlurRadius(settings_ ? static_cast<double>(settings_->backdropBlurPercent())
                                            : 0);

  auto contentView = window->contentView();
  auto box = std::make_shared<RoundedRectangleView>(contentView->bounds());
  contentView->addSubview(box);
  box->setCornerRadius(10);
  if (settings_) box->setBackgroundColor(settings_->tabRowColor());
  box->setAlphaValue(1);
  box->setRenderBorder(false);
  box->setHidden(false);

  platform::Rect textFrame = Geometry::centeredRect(label->frame(), box->bounds());
  label->setFrame(textFrame);
  // The shadow copy sits one point off vertically. It is added before the label, so the label is
  // drawn above it.
  shadow->setFrame(textFrame.offsetBy(0, 1));
  box->addSubview(shadow);
  box->addSubview(label);
  return window;
}

std::shared_ptr<platform::Window> Notices::displayQuorvantNotification(const std::string& text,
                                                                       double duration,
                                                                       double after) {
  auto notice = createQuorvantNotification(text);
  // The inner delays start when the outer block runs. With after 0.5 and duration 2, the notice
  // shows at 0.5, its content is hidden at 2.5 and the window is ordered out at 3.5.
  executeBlockOnMainThread(
      [notice, duration] {
        notice->makeKeyAndOrderFront();
        executeBlockOnMainThread([notice] { notice->contentView()->setAlphaValue(0); }, duration);
        executeBlockOnMainThread([notice] { removeNotice(notice); }, duration + 1);
      },
      after);
  // The window is returned before it is shown, so a caller can hold it and pass it to
  // dismissQuorvantNotification early.
  return notice;
}

void Notices::showQuorvantNotification(const std::shared_ptr<platform::Window>& notice) {
  if (notice) notice->makeKeyAndOrderFront();
}

void Notices::dismissQuorvantNotification(const std::shared_ptr<platform::Window>& notice) {
  if (!notice) return;
  // Dismissing ends the same way as the timed path: the content is hidden at once and the window
  // is ordered out one second later.
  notice->makeKeyAndOrderFront();
  notice->contentView()->setAlphaValue(0);
  executeBlockOnMainThread([notice] { removeNotice(notice); }, 1.0);
}

void Notices::displaySystemNotificationWithTitle(const std::string& title,
                                                 const std::string& details) {
  platform::UserNotification notification;
  notification.title = title;
  notification.informativeText = details;
  notification.soundName = platform::kUserNotificationDefaultSoundName;
  platform::UserNotificationCenter::defaultCenter().deliverNotification(notification);
}
