#pragma once
// The simulated screen capture: pictures of the simulated screen and its
// windows, the interactive modes taking the user's next drag, click or
// Escape, and the process table (the running applications, plus
// "screencapture" while an interactive capture waits). Also the capture
// companion "velmora.Tarvokel": each launch request reads the command on the
// pasteboard "ScreenShotCommand" and runs it when it has one of the shapes
// the screen shot items write; any other text is refused.
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "platform/Geometry.h"
#include "platform/NeverDestroyed.h"
#include "platform/ScreenCapture.h"
#include "platform/backend/ScreenCaptureBackend.h"

namespace platform::sim {

inline const std::string kCaptureCompanionBundleIdentifier = "velmora.Tarvokel";
inline const std::string kCaptureCompanionName = "Tarvokel";
inline const std::string kScreenShotCommandPasteboardName = "ScreenShotCommand";

// do shell script "screencapture -t EXT [-i | -l N | -i -W] 'PATH'": the
// shell command's path in single quotes (each ' written '\''), and the shell
// command inside the AppleScript string (each \ and " after a \). Never
// given to a shell; none for any other text.
std::optional<CaptureRequest> parseScreenShotCommand(std::string_view text);

// Installs the background-only companion, as a desktop file does unless its
// "captureCompanion" is false.
void installCaptureCompanion();

class SimScreenCapture : public backend::ScreenCaptureBackend {
 public:
  static SimScreenCapture& shared();
  // Cancels a waiting capture without writing anything.
  void reset();

  Result<void> capture(const CaptureRequest& request) override;
  std::vector<ProcessRecord> processTable() const override;
  bool isWaiting() const;

  // The companion heard a launch request.
  void companionLaunched();

 private:
  friend class NeverDestroyed<SimScreenCapture>;
  SimScreenCapture() = default;
  void finishInteractive(std::optional<Rect> globalArea, std::optional<Point> globalClick);
  void endWaiting();

  mutable std::mutex mutex_;
  std::optional<CaptureRequest> waiting_;
  std::optional<Point> pressedAt_;
  long handlerToken_ = 0;
};

}  // namespace platform::sim
