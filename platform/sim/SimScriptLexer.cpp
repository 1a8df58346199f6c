/*
 * Turns script source text into a flat token list that ends with an End token, or stops at the
 * first syntax error. run() loops over the text: skipBlanks first drops spaces, comments and line
 * continuations, and then the next byte picks the token kind. The helpers readString, readNumber
 * and comparison consume their own bytes by advancing the shared cursor i_. A helper that fails
 * stores its error in error_, and run returns that error in place of the tokens. Every token
 * records the byte offset and length of its source text, so that errors can point into the script.
 */
#include "platform/sim/SimScriptLexer.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>

namespace platform::sim::script {

// Each byte is cast to unsigned char before std::tolower, because passing a negative char value to
// it is undefined.
std::string lowered(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

// The result is spliced into parser messages of the form "Expected X but found Y." Words and
// comparisons quote their own text, and every other kind has a fixed spelling.
std::string describe(const Token& t) {
  switch (t.kind) {
    case Tok::Word:
      return "\"" + t.text + "\"";
    case Tok::String:
      return "\"\"\"";
    case Tok::Number:
      return "number";
    case Tok::LBrace:
      return "\"{\"";
    case Tok::RBrace:
      return "\"}\"";
    case Tok::LParen:
      return "\"(\"";
    case Tok::RParen:
      return "\")\"";
    case Tok::Comma:
      return "\",\"";
    case Tok::Colon:
      return "\":\"";
    case Tok::Amp:
      return "\"&\"";
    case Tok::Possessive:
      return "\"'s\"";
    case Tok::Compare:
      return "\"" + t.text + "\"";
    case Tok::Newline:
      return "end of line";
    case Tok::End:
      return "end of script";
  }
  // Reached only when kind holds a value outside the enumerators, since every case above returns.
  return "unknown token";
}

namespace {

class Lexer {
 public:
  explicit Lexer(const std::string& source) : s_(source) {}

  // Each pass skips blanks first, so comments and continuations never become tokens. skipBlanks
  // can set error_ for an unterminated block comment, so error_ is checked before any further
  // reading.
  std::variant<std::vector<Token>, SyntaxError> run() {
    std::vector<Token> out;
    while (true) {
      skipBlanks();
      if (error_) return *error_;
      if (i_ >= s_.size()) break;
      std::size_t start = i_;
      char c = s_[i_];
      Token t;
      t.offset = start;
      // A CR LF pair makes one Newline token of length 2, and a lone CR or LF makes one of length
      // 1.
      if (c == '\r' || c == '\n') {
        ++i_;
        if (c == '\r' && i_ < s_.size() && s_[i_] == '\n') ++i_;
        t.kind = Tok::Newline;
      } else if (c == '"') {
        // On failure readString has already stored the error in error_.
        if (!readString(t)) return *error_;
      } else if (c == '\'' && i_ + 1 < s_.size() && (s_[i_ + 1] == 's' || s_[i_ + 1] == 'S') &&
                 (i_ + 2 >= s_.size() || !isWordByte(s_[i_ + 2]))) {
        // An apostrophe followed by s counts as possessive only when no word byte follows. So x's
        // becomes x plus Possessive, while 'sx falls through to the unknown-token error.
        i_ += 2;
        t.kind = Tok::Possessive;
      } else if (auto op = comparison(); !op.empty()) {
        t.kind = Tok::Compare;
        t.text = op;
      } else if (std::isdigit(static_cast<unsigned char>(c))) {
        readNumber(t);
      } else if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
        while (i_ < s_.size() &&
               (std::isalnum(static_cast<unsigned char>(s_[i_])) || s_[i_] == '_'))
          ++i_;
        t.kind = Tok::Word;
        t.text = s_.substr(start, i_ - start);
        t.lower = lowered(t.text);
      } else {
        ++i_;
        switch (c) {
          case '{':
            t.kind = Tok::LBrace;
            break;
          case '}':
            t.kind = Tok::RBrace;
            break;
          case '(':
            t.kind = Tok::LParen;
            break;
          case ')':
            t.kind = Tok::RParen;
            break;
          case ',':
            t.kind = Tok::Comma;
            break;
          case ':':
            t.kind = Tok::Colon;
            break;
          case '&':
            t.kind = Tok::Amp;
            break;
          default:
            // Any other byte, such as a lone apostrophe or a period, fails the whole lex with a
            // one-byte error span.
            return SyntaxError{"Expected expression but found unknown token.", start, 1};
        }
      }
      // The length covers the bytes as written, so a string token includes its quotes and escape
      // backslashes even though text holds the decoded value.
      t.length = i_ - start;
      out.push_back(std::move(t));
    }
    // The End token sits at offset s_.size() with length 0, so parser errors at the end of the
    // script point just past the text.
    Token end;
    end.kind = Tok::End;
    end.offset = s_.size();
    out.push_back(end);
    return out;
  }

 private:
  static bool isWordByte(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

  // A comparison operator at the position, consumed; empty when none.
  std::string comparison() {
    // The two-byte ASCII operators are listed before =, < and >, so <= becomes one token rather
    // than < followed by =. The multi-byte forms are matched byte for byte and reported by their
    // ASCII meaning.
    static const std::pair<const char*, const char*> kOperators[] = {{"<=", "<="},
                                                                     {">=", ">="},
                                                                     {"\xE2\x89\xA4", "<="},
                                                                     {"\xE2\x89\xA5", ">="},
                                                                     {"\xE2\x89\xA0", "!="},
                                                                     {"=", "="},
                                                                     {"<", "<"},
                                                                     {">", ">"}};
    for (const auto& [written, meaning] : kOperators) {
      std::size_t n = std::char_traits<char>::length(written);
      // When fewer than n bytes remain, compare sees a shorter substring, which never equals the
      // operator, so no bounds check is needed.
      if (s_.compare(i_, n, written) == 0) {
        i_ += n;
        return meaning;
      }
    }
    return {};
  }

  // Spaces, tabs, comments and line continuations; stops at line ends.
  void skipBlanks() {
    while (i_ < s_.size()) {
      char c = s_[i_];
      if (c == ' ' || c == '\t') {
        ++i_;
      } else if (s_.compare(i_, 2, "\xC2\xAC") == 0) {  // the continuation character
        // The continuation also swallows trailing spaces and one line end, so the next line joins
        // the current statement with no Newline token between them.
        i_ += 2;
        while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\t')) ++i_;
        if (i_ < s_.size() && s_[i_] == '\r') ++i_;
        if (i_ < s_.size() && s_[i_] == '\n') ++i_;
      } else if (s_.compare(i_, 2, "--") == 0 || c == '#') {
        while (i_ < s_.size() && s_[i_] != '\r' && s_[i_] != '\n') ++i_;
      } else if (s_.compare(i_, 2, "(*") == 0) {
        // Nesting is counted, so (* a (* b *) c *) ends only at the last *).
        std::size_t start = i_;
        int depth = 0;
        while (i_ < s_.size()) {
          if (s_.compare(i_, 2, "(*") == 0) {
            ++depth;
            i_ += 2;
          } else if (s_.compare(i_, 2, "*)") == 0) {
            i_ += 2;
            if (--depth == 0) break;
          } else {
            ++i_;
          }
        }
        // For an unbalanced comment, the error spans from the opening (* to the end of the script.
        if (depth != 0) {
          error_ =
              SyntaxError{"Expected \"*)\" but found end of script.", start, s_.size() - start};
          return;
        }
      } else {
        return;
      }
    }
  }

  // i_ starts on the opening quote. value collects the decoded text.
  bool readString(Token& t) {
    std::size_t start = i_++;
    std::string value;
    while (i_ < s_.size()) {
      char c = s_[i_++];
      if (c == '"') {
        t.kind = Tok::String;
        t.text = std::move(value);
        return true;
      }
      if (c != '\\') {
        value += c;
        continue;
      }
      // A backslash as the last byte leaves the loop and is reported as an unterminated string.
      if (i_ >= s_.size()) break;
      char e = s_[i_++];
      switch (e) {
        case '"':
          value += '"';
          break;
        case '\\':
          value += '\\';
          break;
        case 'r':
          value += '\r';
          break;
        case 'n':
          value += '\n';
          break;
        case 't':
          value += '\t';
          break;
        default:
          // For an unknown escape, the error spans the backslash and the byte after it.
          error_ = SyntaxError{"Expected \"\"\" but found unknown token.", i_ - 2, 2};
          return false;
      }
    }
    // For an unterminated string, the error spans from the opening quote to the end of the script.
    error_ = SyntaxError{"Expected \"\"\" but found end of script.", start, s_.size() - start};
    return false;
  }

  // Reads digits, and a fraction only when a digit follows the period. So 3.5 is one real, while
  // 3. leaves the period behind, which then fails as an unknown token.
  void readNumber(Token& t) {
    std::size_t start = i_;
    while (i_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[i_]))) ++i_;
    bool real = false;
    if (i_ + 1 < s_.size() && s_[i_] == '.' &&
        std::isdigit(static_cast<unsigned char>(s_[i_ + 1]))) {
      real = true;
      ++i_;
      while (i_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[i_]))) ++i_;
    }
    std::string text = s_.substr(start, i_ - start);
    t.kind = Tok::Number;
    // real is filled for every number, and the parser uses it whenever isInteger is false.
    t.real = std::strtod(text.c_str(), nullptr);
    // Integers beyond the 64-bit range are reals, as in the language.
    t.isInteger = !real && text.size() < 19;
    // Any written fraction makes the number a real, even when its value is whole. For example, 2.0
    // gives isInteger false and integer 0, while 42 gives an integer of 42.
    t.integer = t.isInteger ? std::strtoll(text.c_str(), nullptr, 10) : 0;
  }

  // This refers to the caller's string, which must outlive the Lexer. lex keeps it alive for the
  // single run() call.
  const std::string& s_;
  std::size_t i_ = 0;
  std::optional<SyntaxError> error_;
};

}  // namespace

std::variant<std::vector<Token>, SyntaxError> lex(const std::string& source) {
  return Lexer(source).run();
}

}  // namespace platform::sim::script
