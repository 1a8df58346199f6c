#pragma once
// An image manager on the simulated desktop, with a folder of the test's own
// files under the temporary home.
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include "ImageManager/ImageManager.h"
#include "platform/GraphicsContext.h"
#include "platform/Image.h"
#include "platform/sim/SimWorkspace.h"
#include "support/SimDesktopTest.h"

// An image of one colour.
inline std::shared_ptr<platform::Image> solid(platform::Size size, platform::Color color) {
  auto image = platform::Image::make(size);
  image->draw([&](platform::GraphicsContext& context) {
    context.setColor(color);
    context.fillRect(platform::Rect{{0, 0}, size});
  });
  return image;
}

class ImageManagerFixture : public SimDesktopTest {
 protected:
  void SetUp() override {
    SimDesktopTest::SetUp();
    platform::sim::SimWorkspace::shared().reset();
    // The spacing of page requests is process-wide: each test starts with
    // none made and leaves the date as it found it.
    savedDateOfLastSnapshot = ImageManager::dateOfLastSnapshot();
    ImageManager::setDateOfLastSnapshotForTesting(std::nullopt);
    manager = ImageManager::imageManager();
    folder = home + "/files";
    std::filesystem::create_directories(folder);
  }
  void TearDown() override {
    manager.reset();
    ImageManager::setDateOfLastSnapshotForTesting(savedDateOfLastSnapshot);
    SimDesktopTest::TearDown();
  }
  std::string write(const std::string& name, const std::string& bytes) {
    const std::string path = folder + "/" + name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

  std::shared_ptr<ImageManager> manager;
  std::string folder;
  std::optional<platform::Date> savedDateOfLastSnapshot;
};
