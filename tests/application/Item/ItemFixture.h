#pragma once
// A controller without an application delegate on an empty simulated
// desktop, in a temporary home: enough for items to register and decorate.
#include <filesystem>
#include <fstream>
#include <string>

#include "Item/Files/FileSystemItem.h"
#include "Quorvant/Quorvant.h"
#include "platform/sim/SimWorkspace.h"
#include "support/SimDesktopTest.h"

class ItemTest : public SimDesktopTest {
 protected:
  void SetUp() override {
    SimDesktopTest::SetUp();
    platform::sim::SimWorkspace::shared().reset();
    quorvant = Quorvant::quorvantWithAppDelegate(nullptr);
  }
  void TearDown() override {
    FileSystemItem::setNeighbours(nullptr);
    quorvant.reset();
    SimDesktopTest::TearDown();
  }
  std::string makeFile(const std::string& name, const std::string& text = "x") {
    std::string path = home + "/" + name;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path) << text;
    return path;
  }
  std::string makeFolder(const std::string& name) {
    std::string path = home + "/" + name;
    std::filesystem::create_directories(path);
    return path;
  }
  const platform::Rect kFrame{0, 0, 64, 64};
};
