#include "platform/sim/SimEvents.h"

#include <cstdio>

#include "platform/Clock.h"

namespace platform::sim {

SimEvents& SimEvents::shared() {
  static NeverDestroyed<SimEvents> instance;
  return instance.get();
}

void SimEvents::record(const std::string& kind, const std::string& text) {
  SimEvent event{platform::clock().now(), kind, text};
  std::lock_guard lock(mutex_);
  if (printing_) {
    std::string line = formatLine(event);
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
  }
  events_.push_back(std::move(event));
}

std::string SimEvents::formatLine(const SimEvent& event) {
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "[%8.3f] ", event.time);
  std::string line = stamp + event.kind;
  if (!event.text.empty()) line += " " + event.text;
  // One event, one line: line breaks in texts are shown escaped.
  std::string out;
  out.reserve(line.size());
  for (char c : line) {
    if (c == '\n')
      out += "\\n";
    else if (c == '\r')
      out += "\\r";
    else
      out += c;
  }
  return out;
}

std::vector<SimEvent> SimEvents::all() const {
  std::lock_guard lock(mutex_);
  return events_;
}

std::vector<SimEvent> SimEvents::ofKind(const std::string& kind) const {
  return ofKindSince(kind, 0);
}

std::vector<SimEvent> SimEvents::since(std::size_t index) const {
  std::lock_guard lock(mutex_);
  if (index >= events_.size()) return {};
  return std::vector<SimEvent>(events_.begin() + static_cast<std::ptrdiff_t>(index), events_.end());
}

std::vector<SimEvent> SimEvents::ofKindSince(const std::string& kind, std::size_t index) const {
  std::lock_guard lock(mutex_);
  std::vector<SimEvent> out;
  for (std::size_t i = index; i < events_.size(); ++i)
    if (events_[i].kind == kind) out.push_back(events_[i]);
  return out;
}

std::vector<std::string> SimEvents::textsOfKind(const std::string& kind) const {
  std::vector<std::string> out;
  for (auto& e : ofKind(kind)) out.push_back(e.text);
  return out;
}

std::size_t SimEvents::count() const {
  std::lock_guard lock(mutex_);
  return events_.size();
}

void SimEvents::clear() {
  std::lock_guard lock(mutex_);
  events_.clear();
}

void SimEvents::setPrinting(bool on) {
  std::lock_guard lock(mutex_);
  printing_ = on;
}

bool SimEvents::isPrinting() const {
  std::lock_guard lock(mutex_);
  return printing_;
}

}  // namespace platform::sim
