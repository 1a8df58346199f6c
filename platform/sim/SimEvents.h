#pragma once
// What the simulated desktop saw the application do: one record per effect
// (an application launched or activated, a file opened, a notice shown, a
// pasteboard written, ...). Tests and the run command assert on this list;
// with printing on, each record is also printed as one line on stdout.
#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

#include "platform/backend/DesktopRecorder.h"
#include "platform/sim/NeverDestroyed.h"

namespace platform::sim {

struct SimEvent {
  double time = 0;  // clock time when it was recorded
  std::string kind;
  std::string text;
  bool operator==(const SimEvent&) const = default;
};

class SimEvents : public DesktopRecorder {
 public:
  static SimEvents& shared();

  // Appends an event; safe from any thread.
  void record(const std::string& kind, const std::string& text) override;

  std::vector<SimEvent> all() const;
  std::vector<SimEvent> ofKind(const std::string& kind) const;
  // Events from position `index` on (positions count from the last clear).
  std::vector<SimEvent> since(std::size_t index) const;
  std::vector<SimEvent> ofKindSince(const std::string& kind, std::size_t index) const;
  // The texts of the events of one kind, oldest first.
  std::vector<std::string> textsOfKind(const std::string& kind) const;
  std::size_t count() const;
  void clear();

  // Printing: "[  12.300] activate com.apple.Safari", clock time in seconds.
  void setPrinting(bool on);
  bool isPrinting() const;

  static std::string formatLine(const SimEvent& event);

 private:
  mutable std::mutex mutex_;
  std::vector<SimEvent> events_;
  bool printing_ = false;
};

}  // namespace platform::sim
