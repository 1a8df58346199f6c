/*
 * Serves web-page snapshot requests. After launch it observes requests through the injected ports,
 * logs and checks each one, starts a snapshot, and posts the image data back as a reply.
 * numberOfSnapshotsInProcess_ counts snapshots still running. The app switches between processing
 * and idle modes, and entering idle starts a timer that terminates the app when it fires.
 * Callbacks hold only a weak pointer, so events arriving after the delegate is gone do nothing.
 */
#include "renderer/AppDelegate.h"

#include "common/Timer.h"
#include "platform/Format.h"
#include "platform/Image.h"
#include "platform/PasteboardWriters.h"
#include "renderer/RequestIntake.h"
#include "renderer/WebPageSnapshot.h"

namespace lumoscribe {

AppDelegate::AppDelegate(Ports ports) : ports_(std::move(ports)) {}

AppDelegate::~AppDelegate() {
  // Every stop of the idle timer goes through done() and stores its result back into idleTimer_.
  if (idleTimer_) idleTimer_ = idleTimer_->done();
}

void AppDelegate::updateStatus(const std::string& line) {
  // Appended in place: the log only grows, and copying it for each line
  // made every line cost as much as the whole log.
  statusText_ += '\r';
  statusText_ += line;
  if (ports_.echo) ports_.echo(line);
}

void AppDelegate::applicationDidFinishLaunching() {
  updateStatus("Running");
  // Unless the delegate is owned by a shared_ptr, this weak pointer is empty and every callback
  // below does nothing.
  std::weak_ptr<AppDelegate> weak = weak_from_this();
  if (ports_.observe) {
    observation_ = ports_.observe([weak](const platform::PlistDictionary& userInfo) {
      if (auto self = weak.lock()) self->processLumoscribeRequest(userInfo);
    });
  }
  // Starts the idle timer, so a launch with no requests still ends when it fires.
  setMode(ApplicationModeIdle);
}

void AppDelegate::applicationWillTerminate() {
  if (idleTimer_) idleTimer_ = idleTimer_->done();
  // Unobserves only if observing actually started, then clears the handle so a second call does
  // nothing.
  if (ports_.unobserve && observation_) ports_.unobserve(observation_);
  observation_ = 0;
}

void AppDelegate::processLumoscribeRequest(const platform::PlistDictionary& userInfo) {
  const PageRequest request = pageRequestFromUserInfo(userInfo);
  // A missing text shows as the desktop shows a missing object.
  updateStatus(platform::format(
      "Web Image Request Received: %@, h: %@, w: %@", request.address.value_or("(null)"),
      request.heightText.value_or("(null)"), request.widthText.value_or("(null)")));
  // Rejected requests are still logged. The counter is raised only for started snapshots, so each
  // one is matched by one decrement in snapshotCompleted.
  if (!isAcceptable(request) || !WebPageSnapshot::canTakeSnapshot()) return;
  ++numberOfSnapshotsInProcess_;
  std::weak_ptr<AppDelegate> weak = weak_from_this();
  WebPageSnapshot::takeSnapshotOfWebPageAtURL(
      *request.address, {request.width, request.height},
      [weak](std::shared_ptr<platform::Image> image, const std::string& url,
             const std::string& message) {
        if (auto self = weak.lock()) self->snapshotCompleted(image, url, message);
      });
  // Entering processing stops the idle timer while snapshots run.
  setMode(ApplicationModeProcessing);
}

void AppDelegate::snapshotCompleted(const std::shared_ptr<platform::Image>& image,
                                    const std::string& url, const std::string& message) {
  std::optional<std::string> data;
  // A failed snapshot still gets a reply, just without image data.
  if (image) data = platform::tiffDataOfImage(*image, true);
  if (ports_.postReply) ports_.postReply(userInfoOfReply(url, message, data));
  --numberOfSnapshotsInProcess_;
  updateStatus(
      platform::format("Web Image Request Complete: %@ (numberOfSnapshotsInProcess now: %ld)", url,
                       numberOfSnapshotsInProcess_));
  // Going idle restarts the timeout only after the last running snapshot has finished.
  if (numberOfSnapshotsInProcess_ < 1) setMode(ApplicationModeIdle);
}

void AppDelegate::setMode(int mode) {
  // Repeating the current mode does nothing, so a pending idle timer is not restarted.
  if (mode == mode_) return;
  mode_ = mode;
  if (mode == ApplicationModeIdle) {
    updateStatus("Setting mode ApplicationModeIdle");
    if (idleTimer_) idleTimer_ = idleTimer_->done();
    std::weak_ptr<AppDelegate> weak = weak_from_this();
    idleTimer_ = Timer::timerWithName("Idle Timer", kIdleInterval, [weak](const std::any&) {
      auto self = weak.lock();
      if (!self) return;
      self->updateStatus("Idle Timer timing out");
      // The timer stops itself before terminating.
      if (self->idleTimer_) self->idleTimer_ = self->idleTimer_->done();
      if (self->ports_.terminate) self->ports_.terminate();
    });
  } else if (mode == ApplicationModeProcessing) {
    updateStatus("Setting mode ApplicationModeProcessing");
    if (idleTimer_) idleTimer_ = idleTimer_->done();
  }
}

}  // namespace lumoscribe
