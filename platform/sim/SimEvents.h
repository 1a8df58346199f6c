#pragma once
// What the simulated desktop saw the application do: one record per effect
// (an application launched or activated, a file opened, a notice shown, a
// pasteboard written, ...). Tests and the run command assert on this list;
// with printing on, each record is also printed as one line: on stdout, and
// "error" records on stderr.
#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

#include "platform/NeverDestroyed.h"
#include "platform/backend/DesktopRecorder.h"

namespace platform::sim {

struct SimEvent {
  double time = 0;  // clock time when it was recorded
  std::string kind;
  std::string text;
  // The line's text when it was built by recordQuoted (already escaped).
  std::string printed;
  bool operator==(const SimEvent&) const = default;
};

class SimEvents : public DesktopRecorder {
 public:
  static SimEvents& shared();

  // Appends an event; safe from any thread.
  // `printed`, when given, is the line's text (already escaped).
  void record(const std::string& kind, const std::string& text) override { record(kind, text, {}); }
  void record(const std::string& kind, const std::string& text, const std::string& printed);
  // An event whose text ends in a quoted text: "PREFIX \"QUOTED\"". Tests
  // see that text; the printed line escapes the quoted part.
  void recordQuoted(const std::string& kind, const std::string& prefix, const std::string& quoted);

  std::vector<SimEvent> all() const;
  std::vector<SimEvent> ofKind(const std::string& kind) const;
  // Events from position `index` on (positions count from the last clear).
  std::vector<SimEvent> since(std::size_t index) const;
  std::vector<SimEvent> ofKindSince(const std::string& kind, std::size_t index) const;
  // The texts of the events of one kind, oldest first.
  std::vector<std::string> textsOfKind(const std::string& kind) const;
  std::size_t count() const;
  void clear();

  // Printing: "[  12.300] activate com.apple.Safari", in seconds since the
  // time origin (clock time 0 unless set).
  void setPrinting(bool on);
  bool isPrinting() const;
  void setTimeOrigin(double clockTime);
  double timeOrigin() const;
  // "[  12.300] " for a clock time, the stamp of every printed line.
  std::string stamp(double clockTime) const;

  // The printed line, without the stamp's origin applied when origin is 0.
  static std::string formatLine(const SimEvent& event, double origin = 0);
  // Text as one unambiguous piece of a line: backslash, double quote, control
  // characters and bytes that are not UTF-8 escaped, in double quotes.
  static std::string quote(const std::string& text);
  // Control characters and bytes that are not UTF-8 escaped, and backslash.
  static std::string escape(const std::string& text);

 private:
  mutable std::mutex mutex_;
  std::vector<SimEvent> events_;
  bool printing_ = false;
  double origin_ = 0;
};

}  // namespace platform::sim
