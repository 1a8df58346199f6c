/*
 * Turns RTF bytes into an AttributedString of plain text styled with bold, italic, size and
 * colour, and checks or repairs UTF-8. Reader walks the bytes once, pushing a GroupState for each
 * open brace so that every closing brace restores the styles that were in force before it. Bytes
 * from \'hh escapes and from raw 8-bit text collect in pendingBytes_ and are converted through ICU
 * in the current code page before any other token takes effect. Each text piece passes through
 * text(), which drops control characters and attaches a Helvetica face, half the \fs size and a
 * colour-table entry.
 */
#include "platform/RtfReader.h"

#include <unicode/ucnv.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

namespace platform {

namespace {

struct GroupState {
  bool bold = false;
  bool italic = false;
  int halfPoints = 24;
  int colorIndex = 0;
  int unicodeSkip = 1;
  bool skipping = false;
  bool colorTable = false;
};

class Reader {
 public:
  explicit Reader(std::string_view bytes) : in_(bytes) {}

  std::optional<AttributedString> read() {
    // Input that does not begin with "{\rtf" is refused.
    if (in_.substr(0, 5) != "{\\rtf") return std::nullopt;
    std::vector<GroupState> stack;
    GroupState state;
    bool destinationPending = false;  // after "\*": the group is skipped
    bool started = false;
    while (pos_ < in_.size()) {
      const char c = in_[pos_];
      if (c == '{') {
        flushBytes(state);
        // Nesting deeper than kMaxRTFGroupDepth fails the whole read instead of growing the stack.
        if (static_cast<int>(stack.size()) >= kMaxRTFGroupDepth) return std::nullopt;
        stack.push_back(state);
        // The colour table does not carry over into child groups.
        state.colorTable = false;
        started = true;
        ++pos_;
      } else if (c == '}') {
        flushBytes(state);
        if (stack.empty()) return std::nullopt;
        state = stack.back();
        stack.pop_back();
        ++pos_;
        // Closing the outermost group ends the document; anything after it is ignored.
        if (stack.empty()) return finish();
      } else if (c == '\\') {
        ++pos_;
        if (pos_ >= in_.size()) return std::nullopt;
        const char next = in_[pos_];
        if (next == '\'') {
          // \'hh needs two hex digits; a short or malformed escape fails the read.
          if (pos_ + 2 >= in_.size() || !std::isxdigit(static_cast<unsigned char>(in_[pos_ + 1])) ||
              !std::isxdigit(static_cast<unsigned char>(in_[pos_ + 2]))) {
            return std::nullopt;
          }
          const int value = std::stoi(std::string(in_.substr(pos_ + 1, 2)), nullptr, 16);
          pos_ += 3;
          if (skipPending_ > 0) {
            --skipPending_;
          } else if (!state.skipping) {
            pendingBytes_.push_back(static_cast<char>(value));
          }
          continue;
        }
        // Any other escape ends a run of code-page bytes, so those bytes are converted before this
        // token takes effect.
        flushBytes(state);
        if (!std::isalpha(static_cast<unsigned char>(next))) {
          ++pos_;
          if (next == '*') {
            destinationPending = true;
          } else if (next == '\\' || next == '{' || next == '}') {
            text(state, std::string(1, next));
          } else if (next == '~') {
            // \~ is a non-breaking space, appended as its UTF-8 bytes.
            text(state, "\xC2\xA0");
          } else if (next == '\n' || next == '\r') {
            text(state, "\n");
          }
          continue;
        }
        std::string word;
        // Control words are capped at 32 letters.
        while (pos_ < in_.size() && std::isalpha(static_cast<unsigned char>(in_[pos_])) &&
               word.size() < 32) {
          word += in_[pos_++];
        }
        bool hasParameter = false;
        long parameter = 0;
        bool negative = false;
        if (pos_ < in_.size() && in_[pos_] == '-') {
          negative = true;
          ++pos_;
        }
        int digits = 0;
        while (pos_ < in_.size() && std::isdigit(static_cast<unsigned char>(in_[pos_]))) {
          // A parameter of more than ten digits fails the read.
          if (++digits > 10) return std::nullopt;
          parameter = parameter * 10 + (in_[pos_++] - '0');
          hasParameter = true;
        }
        if (negative) parameter = -parameter;
        // One space after a control word is its delimiter; it is consumed, not kept as text.
        if (pos_ < in_.size() && in_[pos_] == ' ') ++pos_;
        // After \*, the destination's control word is not acted on, and its group is skipped
        // whatever that word is.
        if (destinationPending) {
          destinationPending = false;
          state.skipping = true;
          continue;
        }
        controlWord(state, word, hasParameter, parameter);
      } else if (c == '\r' || c == '\n') {
        ++pos_;
      } else {
        if (!started) return std::nullopt;
        ++pos_;
        if (skipPending_ > 0) {
          --skipPending_;
          continue;
        }
        if (static_cast<unsigned char>(c) >= 0x80) {
          // Raw 8-bit text is in the document's code page, like \'hh.
          if (!state.skipping && !state.colorTable) pendingBytes_.push_back(c);
          continue;
        }
        flushBytes(state);
        if (state.colorTable) {
          // In the colour table each ';' closes one entry; the empty entry before the first ';'
          // becomes index 0, which text() never applies.
          if (c == ';') {
            colors_.push_back(color_);
            color_ = Color::black();
          }
          continue;
        }
        text(state, std::string(1, c));
      }
    }
    return std::nullopt;  // the outer group never closed
  }

 private:
  void controlWord(GroupState& state, const std::string& word, bool hasParameter, long parameter) {
    static const char* const kSkipped[] = {"fonttbl", "stylesheet", "info",    "pict",
                                           "header",  "footer",     "object",  "listtable",
                                           "listoverridetable",     "themedata", "xmlnstbl",
                                           "footnote", "field",     "fldinst", "filetbl"};
    // Each of these destinations hides its group's text until that group closes.
    for (const char* skipped : kSkipped) {
      if (word == skipped) {
        state.skipping = true;
        return;
      }
    }
    if (word == "colortbl") {
      state.colorTable = true;
      // The list is cleared here, so a second colour table replaces the first.
      state.skipping = false;
      colors_.clear();
      color_ = Color::black();
      return;
    }
    if (state.colorTable) {
      // Channels map 0–255 onto 0–1: \red128 gives about 0.502, and a missing parameter gives 0.
      const double value = std::clamp(parameter, 0L, 255L) / 255.0;
      if (word == "red") color_.red = value;
      if (word == "green") color_.green = value;
      if (word == "blue") color_.blue = value;
      return;
    }
    // \ansicpg1252 selects the ICU converter named "windows-1252"; \mac selects "macintosh".
    if (word == "ansicpg" && hasParameter) codePage_ = "windows-" + std::to_string(parameter);
    if (word == "mac") codePage_ = "macintosh";
    if (word == "par" || word == "line") text(state, "\n");
    if (word == "tab") text(state, "\t");
    // \b and \b1 turn bold on and \b0 turns it off; \i works the same way.
    if (word == "b") state.bold = !hasParameter || parameter != 0;
    if (word == "i") state.italic = !hasParameter || parameter != 0;
    // Sizes outside 1 to 2000 half-points are ignored.
    if (word == "fs" && hasParameter && parameter > 0 && parameter <= 2000) {
      state.halfPoints = static_cast<int>(parameter);
    }
    if (word == "cf" && hasParameter) state.colorIndex = static_cast<int>(parameter);
    if (word == "plain") {
      state.bold = state.italic = false;
      state.halfPoints = 24;
      state.colorIndex = 0;
    }
    if (word == "uc" && hasParameter && parameter >= 0 && parameter <= 10) {
      state.unicodeSkip = static_cast<int>(parameter);
    }
    if (word == "u" && hasParameter) {
      long unit = parameter < 0 ? parameter + 65536 : parameter;
      if (unit < 0 || unit > 0xFFFF) return;
      // The skip count is set even in skipped groups, so their fallback characters are still
      // consumed.
      skipPending_ = state.unicodeSkip;
      if (state.skipping) return;
      unit16_.push_back(static_cast<char16_t>(unit));
      if (unit >= 0xD800 && unit <= 0xDBFF) return;  // wait for the low half
      std::string utf8;
      icu::UnicodeString(reinterpret_cast<const UChar*>(unit16_.data()),
                         static_cast<int32_t>(unit16_.size()))
          .toUTF8String(utf8);
      unit16_.clear();
      text(state, utf8);
    }
  }

  void flushBytes(const GroupState& state) {
    if (pendingBytes_.empty()) return;
    UErrorCode status = U_ZERO_ERROR;
    // A converter is opened on each flush for the current code page; if the name is unknown, or
    // conversion fails, the pending bytes are dropped and yield no text.
    UConverter* converter = ucnv_open(codePage_.c_str(), &status);
    std::string utf8;
    if (U_SUCCESS(status)) {
      icu::UnicodeString unicode(pendingBytes_.data(), static_cast<int32_t>(pendingBytes_.size()),
                                 converter, status);
      ucnv_close(converter);
      if (U_SUCCESS(status)) unicode.toUTF8String(utf8);
    }
    pendingBytes_.clear();
    text(state, utf8);
  }

  void text(const GroupState& state, std::string piece) {
    // Control characters other than tabs and line ends carry no text, however
    // they came (raw, \'hh or \uN); the writer leaves them out too.
    std::erase_if(piece, [](char c) {
      return static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n';
    });
    if (state.skipping || state.colorTable || piece.empty()) return;
    std::string name = "Helvetica";
    if (state.bold && state.italic) name = "Helvetica-BoldOblique";
    else if (state.bold) name = "Helvetica-Bold";
    else if (state.italic) name = "Helvetica-Oblique";
    std::optional<Color> color;
    // Index 0, and any index beyond the table, leaves the text uncoloured.
    if (state.colorIndex > 0 && state.colorIndex < static_cast<int>(colors_.size())) {
      color = colors_[static_cast<size_t>(state.colorIndex)];
    }
    // The font size is in points: \fs24 gives 12.
    result_.append(piece, Font(name, state.halfPoints / 2.0), color);
  }

  std::optional<AttributedString> finish() { return std::move(result_); }

  std::string_view in_;
  size_t pos_ = 0;
  int skipPending_ = 0;
  std::string pendingBytes_;
  // UTF-16 units waiting to form a whole character.
  std::u16string unit16_;
  // The code page for pending bytes until \ansicpg or \mac changes it.
  std::string codePage_ = "windows-1252";
  std::vector<Color> colors_;
  // The colour being built from \red, \green and \blue until the next ';'.
  Color color_ = Color::black();
  AttributedString result_;
};

}  // namespace

std::optional<AttributedString> readRTF(std::string_view bytes) {
  return Reader(bytes).read();
}

namespace {

// The length of the valid sequence at `i`, or 0 when none starts there.
std::size_t validSequenceAt(std::string_view bytes, size_t i) {
  const auto c = static_cast<unsigned char>(bytes[i]);
  int extra = 0;
  char32_t value = 0;
  if (c < 0x80) {
    return 1;
  } else if ((c & 0xE0) == 0xC0) {
    extra = 1;
    value = c & 0x1F;
  } else if ((c & 0xF0) == 0xE0) {
    extra = 2;
    value = c & 0x0F;
  } else if ((c & 0xF8) == 0xF0) {
    extra = 3;
    value = c & 0x07;
  } else {
    return 0;
  }
  // A sequence that runs past the end of the input is invalid.
  if (i + static_cast<size_t>(extra) >= bytes.size()) return 0;
  for (int k = 1; k <= extra; ++k) {
    const auto next = static_cast<unsigned char>(bytes[i + k]);
    if ((next & 0xC0) != 0x80) return 0;
    value = (value << 6) | (next & 0x3F);
  }
  // The smallest value each length may encode, so overlong forms are rejected: C0 80 decodes to 0
  // in two bytes and fails; surrogates and values above 0x10FFFF fail as well.
  static const char32_t kMinimum[] = {0, 0x80, 0x800, 0x10000};
  if (value < kMinimum[extra] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
    return 0;
  }
  return static_cast<size_t>(extra) + 1;
}

}  // namespace

bool isValidUTF8(std::string_view bytes) {
  size_t i = 0;
  while (i < bytes.size()) {
    const size_t length = validSequenceAt(bytes, i);
    if (length == 0) return false;
    i += length;
  }
  return true;
}

std::string replacingInvalidUTF8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  size_t i = 0;
  while (i < bytes.size()) {
    const size_t length = validSequenceAt(bytes, i);
    if (length == 0) {
      // Each invalid byte becomes one U+FFFD and decoding resumes at the next byte, so E2 82 at
      // the end of the input gives two replacements.
      out += "\xEF\xBF\xBD";
      ++i;
    } else {
      out.append(bytes.substr(i, length));
      i += length;
    }
  }
  return out;
}

}  // namespace platform
