#pragma once
// What the renderer needs of a web engine: off-screen pages of a fixed
// 1024 x 1024 view, each in a fresh context with no cache, told when the main
// frame finished or failed, asked for the document's size and a picture of a
// region of it. Authentication challenges are cancelled and downloads denied
// by the engine itself. Everything is called and answered on the main thread.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/Geometry.h"

namespace platform {
class Image;
}

namespace lumoscribe {

inline constexpr double kEngineViewSide = 1024;
// Largest side, in pixels, of a captured region.
inline constexpr double kMaximumCaptureSide = 4096;

struct PageEvents {
  // The main frame's load event.
  std::function<void()> finished;
  // The main frame stopped without its load event (after it committed).
  std::function<void(const std::string& error)> failed;
  // The engine went away under the page: nothing more comes from it.
  std::function<void()> crashed;
};

class EnginePage {
 public:
  virtual ~EnginePage() = default;
  // The document's CSS content size; none (or empty) when it has none.
  virtual void contentSize(std::function<void(std::optional<platform::Size>)> reply) = 0;
  // The region of the document (CSS pixels, top-left origin) as an image of
  // at most kMaximumCaptureSide pixels a side; none on failure.
  virtual void capture(platform::Rect region,
                       std::function<void(std::shared_ptr<platform::Image>)> reply) = 0;
  // Stops loading and disposes of the page and its context. No event and no
  // reply comes after it.
  virtual void close() = 0;
};

class PageEngine {
 public:
  virtual ~PageEngine() = default;
  // A new page loading `url`; none when the engine cannot make one (the
  // caller answers as for a crash).
  virtual std::shared_ptr<EnginePage> openPage(const std::string& url, PageEvents events) = 0;
};

}  // namespace lumoscribe
