/*
 * Turns an attributed string into RTF that readRTF can read back. The text is first made valid
 * UTF-8, then cut at every run edge into pieces whose attributes do not change, and each piece is
 * written as its own brace group that sets bold, italic, size and colour in full. Colours are
 * collected while the pieces are built, so the colour table in the header lists them in order of
 * first use and each piece names its colour by position.
 */
#include "platform/RtfWriter.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

#include "platform/RtfReader.h"

namespace platform {

namespace {

// Style of one piece as written; halfPoints is the \fs value, so the default 24 means 12 points.
struct Style {
  bool bold = false;
  bool italic = false;
  int halfPoints = 24;
  int colorIndex = 0;  // 0: the default colour
  bool operator==(const Style&) const = default;
};

// Maps a 0..1 component to 0..255 after clamping, e.g. 0.5 gives 127.5, which lround makes 128.
int channel(double value) {
  return static_cast<int>(std::lround(std::clamp(value, 0.0, 1.0) * 255));
}

// Decodes one code point of valid UTF-8 at `i` and moves past it.
char32_t nextCodePoint(const std::string& s, std::size_t& i) {
  const auto c = static_cast<unsigned char>(s[i]);
  // Counts continuation bytes from the lead byte, e.g. 0xE2 gives 2; the text was validated before
  // this is called, so no other lead bytes arrive.
  int extra = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : 3;
  char32_t value = extra == 0 ? c : extra == 1 ? (c & 0x1F) : extra == 2 ? (c & 0x0F) : (c & 0x07);
  ++i;
  // Stops at the end of the string, so the read never goes past the last byte.
  for (int k = 0; k < extra && i < s.size(); ++k, ++i)
    value = (value << 6) | (static_cast<unsigned char>(s[i]) & 0x3F);
  return value;
}

void writeUnit(std::string& out, char32_t unit) {
  // \u takes a signed 16-bit value; "?" is what readers without Unicode show.
  const long value = unit > 0x7FFF ? static_cast<long>(unit) - 65536 : static_cast<long>(unit);
  out += "\\u" + std::to_string(value) + "?";
}

void writeText(std::string& out, const std::string& text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const char32_t c = nextCodePoint(text, i);
    // Backslash and braces are RTF syntax and must be escaped. For a CRLF pair the CR is skipped
    // and the LF writes a single \par.
    if (c == '\\' || c == '{' || c == '}') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c == '\r' && i < text.size() && text[i] == '\n') {
      continue;  // one paragraph end, written with the line feed
    } else if (c == '\n' || c == '\r') {
      out += "\\par\n";
    } else if (c == '\t') {
      out += "\\tab ";
    } else if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      continue;  // other control characters carry nothing to show
    } else if (c > 0xFFFF) {
      // Characters above the BMP become a UTF-16 surrogate pair: U+1F600 gives v = 0xF600, high
      // 0xD800 + 0x3D, low 0xDC00 + 0x200.
      const char32_t v = c - 0x10000;
      writeUnit(out, 0xD800 + (v >> 10));
      writeUnit(out, 0xDC00 + (v & 0x3FF));
    } else {
      writeUnit(out, c);
    }
  }
}

}  // namespace

std::string writeRTF(const AttributedString& attributed) {
  const std::string source(attributed.string());
  // When replacement changes the byte count, run offsets no longer line up with the text, so
  // sameBytes turns off runs and the whole text becomes one piece in the default style.
  const std::string text = isValidUTF8(source) ? source : replacingInvalidUTF8(source);
  const bool sameBytes = text.size() == source.size();

  // Attributes are constant between the runs' edges.
  std::set<std::size_t> edges{0, text.size()};
  if (sameBytes) {
    for (const auto& run : attributed.runs()) {
      // Offsets are clamped to the text, and the set drops duplicates. Example: runs [0,5) and
      // [5,9) in a 12-byte text give edges {0,5,9,12} and three pieces.
      edges.insert(std::min(run.start, text.size()));
      edges.insert(std::min(run.start + run.length, text.size()));
    }
  }
  std::vector<Color> colors;
  struct Piece {
    std::size_t start, end;
    Style style;
  };
  std::vector<Piece> pieces;
  for (auto it = edges.begin(); it != edges.end() && std::next(it) != edges.end(); ++it) {
    std::size_t start = *it, end = *std::next(it);
    // Keep whole characters together: an edge inside one moves past it.
    while (start < text.size() && start > 0 &&
           (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80)
      ++start;
    while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;
    // An edge at 1 inside a two-byte "é" moves the first piece's end and the second piece's start
    // both to 2. A piece whose range collapses is dropped.
    if (start >= end) continue;
    Style style;
    if (sameBytes) {
      // Attributes are read at the piece's first byte. Without a font the defaults stay. The size
      // is clamped to 1..2000 half-points, e.g. 13.3 pt gives 26.6, rounded to 27.
      if (auto font = attributed.fontAt(start)) {
        style.bold = font->isBold();
        style.italic = font->isItalic();
        style.halfPoints =
            std::clamp(static_cast<int>(std::lround(font->pointSize() * 2)), 1, 2000);
      }
      if (auto color = attributed.foregroundColorAt(start)) {
        auto found = std::find(colors.begin(), colors.end(), *color);
        if (found == colors.end()) found = colors.insert(colors.end(), *color);
        // The index is one-based because \cf0 is the default colour, matching the empty first
        // entry written after \colortbl.
        style.colorIndex = static_cast<int>(found - colors.begin()) + 1;
      }
    }
    pieces.push_back({start, end, style});
  }

  std::string out = "{\\rtf1\\ansi\\ansicpg1252\\uc1\n";
  if (!colors.empty()) {
    out += "{\\colortbl;";
    for (const Color& c : colors)
      out += "\\red" + std::to_string(channel(c.red)) + "\\green" +
             std::to_string(channel(c.green)) + "\\blue" + std::to_string(channel(c.blue)) + ";";
    out += "}\n";
  }
  for (const Piece& piece : pieces) {
    const Style& s = piece.style;
    // Every piece sets all four controls inside its own group, so no attribute carries into the
    // next piece. The space after \cf ends the control word, so text that begins with a digit is
    // not read as part of it.
    out += "{";
    out += s.bold ? "\\b" : "\\b0";
    out += s.italic ? "\\i" : "\\i0";
    out += "\\fs" + std::to_string(s.halfPoints);
    out += "\\cf" + std::to_string(s.colorIndex) + " ";
    writeText(out, text.substr(piece.start, piece.end - piece.start));
    out += "}";
  }
  out += "}";
  return out;
}

}  // namespace platform
