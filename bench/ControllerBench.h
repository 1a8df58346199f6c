#pragma once
// What the benchmarks of rows and items share: a controller on the simulated
// desktop in a home of its own (no application delegate), and a provider of
// plain numbered items.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "Item/Item.h"
#include "Quorvant/Quorvant.h"
#include "TabRowProvider/TabRowProvider.h"
#include "platform/Clock.h"
#include "platform/RunLoop.h"
#include "platform/sim/SimBackend.h"

struct ControllerEnvironment {
  explicit ControllerEnvironment(const std::string& name) {
    home = std::filesystem::temp_directory_path() / (name + "-" + std::to_string(::getpid()));
    std::filesystem::create_directories(home);
    ::setenv("HOME", home.c_str(), 1);
    // The controller asks the desktop's services as it is made.
    platform::setClock(std::make_shared<platform::ManualClock>());
    platform::RunLoop::main().adoptCurrentThreadAsMain();
    platform::sim::install();
    quorvant = Quorvant::quorvantWithAppDelegate(nullptr);
  }
  ~ControllerEnvironment() {
    quorvant.reset();
    std::filesystem::remove_all(home);
  }
  std::filesystem::path home;
};

class NumberedItemsProvider : public TabRowProvider {
 public:
  explicit NumberedItemsProvider(int count) : count_(count) {}
  std::uint64_t numberOfItems() const override { return static_cast<std::uint64_t>(count_); }
  void createItemsWithSize(platform::Size size) override {
    for (int i = 0; i < count_; ++i)
      addItem(Item::itemWithFrame(platform::Rect(0, 0, size.width, size.height), nullptr,
                                  "Item " + std::to_string(i)));
  }

 private:
  int count_;
};
