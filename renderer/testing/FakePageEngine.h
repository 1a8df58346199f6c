#pragma once
// A page engine for tests and benchmarks: pages do nothing until the test
// says they finished, failed or died; their document has the size the test
// sets and captures as a solid colour.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Color.h"
#include "platform/GraphicsContext.h"
#include "platform/Image.h"
#include "renderer/PageEngine.h"

namespace lumoscribe {

class FakePageEngine : public PageEngine {
 public:
  struct Page : EnginePage {
    std::string url;
    PageEvents events;
    std::optional<platform::Size> document = platform::Size{1024, 3000};
    platform::Color color{0, 1, 0, 1};
    bool captureFails = false;
    // Given as the capture when set, for benchmarks that time only the
    // renderer's own work.
    std::shared_ptr<platform::Image> capturedImage;
    bool closed = false;
    std::vector<platform::Rect> captures;

    void contentSize(std::function<void(std::optional<platform::Size>)> reply) override {
      if (!closed) reply(document);
    }
    void capture(platform::Rect region,
                 std::function<void(std::shared_ptr<platform::Image>)> reply) override {
      if (closed) return;
      captures.push_back(region);
      if (captureFails) return reply(nullptr);
      if (capturedImage) return reply(capturedImage);
      const double scale =
          std::min(1.0, kMaximumCaptureSide / std::max(region.width(), region.height()));
      auto image = platform::Image::make({region.width() * scale, region.height() * scale});
      const platform::Color fill = color;
      image->draw([&](platform::GraphicsContext& gc) {
        gc.setColor(fill);
        gc.fillRect(platform::Rect(0, 0, image->size().width, image->size().height));
      });
      reply(image);
    }
    void close() override { closed = true; }

    void finish() {
      if (!closed && events.finished) events.finished();
    }
    void fail(const std::string& error) {
      if (!closed && events.failed) events.failed(error);
    }
  };

  std::shared_ptr<EnginePage> openPage(const std::string& url, PageEvents events) override {
    if (dead) return nullptr;
    auto page = std::make_shared<Page>();
    page->url = url;
    page->events = std::move(events);
    pages.push_back(page);
    return page;
  }

  // The engine process ends: every open page hears of it once.
  void die() {
    dead = true;
    for (auto& page : pages) {
      if (!page->closed && page->events.crashed) {
        page->closed = true;
        page->events.crashed();
      }
    }
  }

  std::size_t openPages() const {
    std::size_t open = 0;
    for (auto& page : pages) open += page->closed ? 0 : 1;
    return open;
  }

  std::vector<std::shared_ptr<Page>> pages;
  bool dead = false;
};

}  // namespace lumoscribe
