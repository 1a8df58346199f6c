/*
 * Keeps the simulated desktop's record list under one mutex and, while printing is on, writes each
 * record as a stamped line at the moment it is appended. record reads the clock before taking the
 * lock, then formats and appends under that lock, so printed lines come out in the list's order.
 * Text reaches a line only through escaped(), which copies valid multi-byte UTF-8 whole and turns
 * backslash, control bytes and invalid bytes into escapes; quote also wraps the text in double
 * quotes and escapes quotes inside it. The query methods return copies, with positions counted
 * from the last clear.
 */
#include "platform/sim/SimEvents.h"

#include <cstdio>
#include <set>

#include "platform/Clock.h"

namespace platform::sim {

namespace {

// Kinds whose whole text is a user-visible text, printed quoted.
bool isQuotedKind(const std::string& kind) { return kind == "notice" || kind == "alert"; }

// Length of the valid UTF-8 sequence at `i`, or 0.
std::size_t utf8Length(const std::string& s, std::size_t i) {
  auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char c = byte(i);
  // The lead byte gives the length: below 0x80 one byte, 110xxxxx two, 1110xxxx three, 11110xxx
  // four; a continuation byte or 0xF8 and above gives 0.
  std::size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
  // A sequence cut short by the end of the string is not valid.
  if (n == 0 || i + n > s.size()) return 0;
  for (std::size_t k = 1; k < n; ++k)
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
  unsigned cp = n == 1 ? c : n == 2 ? c & 0x1F : n == 3 ? c & 0x0F : c & 0x07;
  // For "é" (C3 A9): cp starts at 0x03, then (0x03 << 6) | 0x29 = 0xE9.
  for (std::size_t k = 1; k < n; ++k) cp = (cp << 6) | (byte(i + k) & 0x3F);
  // Overlong forms, surrogates and values past the last code point are not text.
  if ((n == 2 && cp < 0x80) || (n == 3 && cp < 0x800) || (n == 4 && cp < 0x10000) ||
      (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF)
    return 0;
  return n;
}

std::string escaped(const std::string& text, bool quotes) {
  static const char* kHex = "0123456789abcdef";
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    std::size_t n = utf8Length(text, i);
    // Only multi-byte sequences are copied whole; a single ASCII byte (n == 1) falls through to
    // the checks below, so control characters are still escaped.
    if (n > 1) {
      out.append(text, i, n);
      i += n;
      continue;
    }
    ++i;
    if (c == '\\') out += "\\\\";
    else if (c == '"' && quotes) out += "\\\"";
    else if (c == '\n') out += "\\n";
    else if (c == '\r') out += "\\r";
    else if (c == '\t') out += "\\t";
    else if (n == 0 || c < 0x20 || c == 0x7F) {
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

}  // namespace

SimEvents& SimEvents::shared() {
  static NeverDestroyed<SimEvents> instance;
  return instance.get();
}

void SimEvents::record(const std::string& kind, const std::string& text,
                       const std::string& printed) {
  // The clock is read before the lock, so a record's time is when record was called, not when the
  // lock was won.
  SimEvent event{platform::clock().now(), kind, text, printed};
  std::lock_guard lock(mutex_);
  if (printing_) {
    std::string line = formatLine(event, origin_) + "\n";
    // Errors share stderr with the script's own errors and the log.
    std::FILE* stream = kind == "error" ? stderr : stdout;
    // Flushing stdout first keeps an error line after the ordinary lines already written when both
    // streams go to the same place.
    if (stream == stderr) std::fflush(stdout);
    std::fwrite(line.data(), 1, line.size(), stream);
    std::fflush(stream);
  }
  events_.push_back(std::move(event));
}

void SimEvents::recordQuoted(const std::string& kind, const std::string& prefix,
                             const std::string& quotedText) {
  // With no prefix the text is only the quoted part, with no leading space.
  if (prefix.empty()) return record(kind, "\"" + quotedText + "\"", quote(quotedText));
  record(kind, prefix + " \"" + quotedText + "\"", escape(prefix) + " " + quote(quotedText));
}

std::string SimEvents::quote(const std::string& text) { return "\"" + escaped(text, true) + "\""; }

std::string SimEvents::escape(const std::string& text) { return escaped(text, false); }

std::string SimEvents::stamp(double clockTime) const {
  char buffer[40];
  // 15.5 with an origin of 3.2 prints "[  12.300] ": the width of 8 pads on the left.
  std::snprintf(buffer, sizeof buffer, "[%8.3f] ", clockTime - timeOrigin());
  return buffer;
}

// The origin is a parameter because record calls this while holding mutex_, which timeOrigin()
// would lock a second time.
std::string SimEvents::formatLine(const SimEvent& event, double origin) {
  char stamp[40];
  std::snprintf(stamp, sizeof stamp, "[%8.3f] ", event.time - origin);
  std::string line = stamp + event.kind;
  // A prebuilt line from recordQuoted is used as is, having been escaped already.
  if (!event.printed.empty()) return line + " " + event.printed;
  if (event.text.empty()) return line;
  return line + " " + (isQuotedKind(event.kind) ? quote(event.text) : escape(event.text));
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
  // An index at or past the end gives an empty list.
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
  // Goes through ofKind, so it reads a copy taken under the lock.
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

void SimEvents::setTimeOrigin(double clockTime) {
  std::lock_guard lock(mutex_);
  origin_ = clockTime;
}

double SimEvents::timeOrigin() const {
  std::lock_guard lock(mutex_);
  return origin_;
}

}  // namespace platform::sim
