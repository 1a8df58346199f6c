/*
 * Compiles and runs a small subset of AppleScript against the simulated platform. Source text goes
 * through the Lexer into tokens, the Parser builds Stmt and Expr trees, and compileAppleScript
 * wraps the statements in a CompiledAppleScript that runAppleScript walks with a fresh Runner. The
 * Runner tracks a Context naming what is being told: the script itself, System Events, an
 * installed application or a preferences pane. Effects go to the Workspace or are recorded through
 * SimEvents rather than sent as real events. Lexing and parsing stop at the first SyntaxError and
 * running stops at the first RunError, and either one becomes an error dictionary with the
 * message, number, application name and source range.
 */
#include "platform/sim/SimScripts.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <map>
#include <optional>
#include <vector>

#include "platform/Alert.h"
#include "platform/Dispatch.h"
#include "platform/Paths.h"
#include "platform/Workspace.h"
#include "platform/sim/SimEvents.h"
#include "platform/sim/SimWorkspace.h"

namespace platform {

namespace {

// ---- Tokens ------------------------------------------------------------------

enum class Tok {
  // Word covers identifiers made of letters, digits and underscores. Newline separates statements,
  // and exactly one End closes every token list.
  Word,
  String,
  Number,
  LBrace,
  RBrace,
  LParen,
  RParen,
  Comma,
  Colon,
  Amp,
  Newline,
  End
};

// One lexed token. offset and length are byte positions in the source, used for error ranges and
// statement extents. For numbers, real is always filled in, and integer only when isInteger holds.
struct Token {
  Tok kind = Tok::End;
  std::string text;   // a word as written, a string's value
  std::string lower;  // a word in lower case
  // Only meaningful for Number tokens.
  bool isInteger = true;
  std::int64_t integer = 0;
  double real = 0;
  std::size_t offset = 0, length = 0;
};

// The first lexing or parsing failure. brief is the message text, and offset and length give the
// source range reported with it.
struct SyntaxError {
  std::string brief;
  std::size_t offset = 0, length = 0;
};

// Lower-cases byte by byte. Every keyword check, variable name and application name or identifier
// comparison goes through this copy.
std::string lowered(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

// Names a token for the "Expected X but found Y." messages. A string token is shown as a lone
// quote mark rather than its value, and Newline and End read as end of line and end of script.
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
    case Tok::Newline:
      return "end of line";
    case Tok::End:
      return "end of script";
  }
  return "unknown token";
}

// Turns source text into tokens in one pass. It holds a reference to the source, so it must not
// outlive the string it was built from. Helpers park their failure in error_, and run returns it.
class Lexer {
 public:
  explicit Lexer(const std::string& source) : s_(source) {}

  // Each pass skips blanks, then reads one token at the current byte. The list always ends with an
  // End token at the source's length, which the Parser's lookahead depends on.
  std::variant<std::vector<Token>, SyntaxError> run() {
    std::vector<Token> out;
    while (true) {
      skipBlanks();
      // skipBlanks reports an unclosed block comment through error_, which ends the run before
      // another token is added.
      if (error_) return *error_;
      if (i_ >= s_.size()) break;
      std::size_t start = i_;
      char c = s_[i_];
      Token t;
      t.offset = start;
      if (c == '\r' || c == '\n') {
        ++i_;
        // A CR LF pair is one Newline token of length 2. A lone CR or LF is one of length 1.
        if (c == '\r' && i_ < s_.size() && s_[i_] == '\n') ++i_;
        t.kind = Tok::Newline;
      } else if (c == '"') {
        if (!readString(t)) return *error_;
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
          // Any other byte, such as a lone period or a non-ASCII byte that skipBlanks did not
          // consume, is an error one byte wide.
          default:
            return SyntaxError{"Expected expression but found unknown token.", start, 1};
        }
      }
      t.length = i_ - start;
      out.push_back(std::move(t));
    }
    // The closing End token has length 0 and sits just past the last byte.
    Token end;
    end.kind = Tok::End;
    end.offset = s_.size();
    out.push_back(end);
    return out;
  }

 private:
  // Spaces, tabs, comments and line continuations; stops at line ends.
  void skipBlanks() {
    // Loops so that several blanks, comments and continuations in a row are all skipped. A line
    // end is never consumed here except right after a continuation, so comments leave their
    // Newline token in place.
    while (i_ < s_.size()) {
      char c = s_[i_];
      if (c == ' ' || c == '\t') {
        ++i_;
      } else if (s_.compare(i_, 2, "\xC2\xAC") == 0) {  // the continuation character
        i_ += 2;
        while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\t')) ++i_;
        if (i_ < s_.size() && s_[i_] == '\r') ++i_;
        if (i_ < s_.size() && s_[i_] == '\n') ++i_;
      } else if (s_.compare(i_, 2, "--") == 0 || c == '#') {
        while (i_ < s_.size() && s_[i_] != '\r' && s_[i_] != '\n') ++i_;
      } else if (s_.compare(i_, 2, "(*") == 0) {
        // Block comments nest: each "(*" adds a level and each "*)" closes one, so "(* a (* b *) c
        // *)" is skipped whole.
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
        // For an unclosed comment, the error covers everything from the opening "(*" to the end of
        // the source.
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

  // Reads a double-quoted string starting at the quote and decodes its escapes into text. On
  // success, i_ sits just past the closing quote.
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
      if (i_ >= s_.size()) break;
      char e = s_[i_++];
      // Only these five escapes are known. Any other backslash pair is an error two bytes wide,
      // starting at the backslash.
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
          error_ = SyntaxError{"Expected \"\"\" but found unknown token.", i_ - 2, 2};
          return false;
      }
    }
    // Reached when the source ends inside the string, including right after a backslash. The range
    // runs from the opening quote to the end.
    error_ = SyntaxError{"Expected \"\"\" but found end of script.", start, s_.size() - start};
    return false;
  }

  // Reads digits, then a fraction only when a digit follows the dot. "3.25" is one real, while in
  // "3." the period is left for the main loop to reject. There is no sign or exponent.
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
    t.real = std::strtod(text.c_str(), nullptr);
    // Integers beyond the 64-bit range are reals, as in the language.
    t.isInteger = !real && text.size() < 19;
    // Up to 18 digits is an integer, so "123" gives integer 123. With 19 or more digits, or any
    // fraction, integer stays 0 and only real is set.
    t.integer = t.isInteger ? std::strtoll(text.c_str(), nullptr, 10) : 0;
  }

  // The source text, borrowed for the Lexer's lifetime.
  const std::string& s_;
  std::size_t i_ = 0;
  std::optional<SyntaxError> error_;
};

// ---- Syntax tree -------------------------------------------------------------

struct Expr {
  // The expression kinds the runner can evaluate. Which of the other fields matter depends on k.
  enum class K {
    Text,
    Integer,
    Real,
    Boolean,
    Variable,
    List,
    Record,
    Concat,
    AsciiCharacter,
    Pane,
    PosixFile  // `POSIX file TEXT [as alias]`; boolean: as alias
  };
  K k = K::Text;
  std::string text;     // text value, variable name (lower case)
  std::string written;  // a variable's name as written
  std::int64_t integer = 0;
  double real = 0;
  bool boolean = false;
  std::vector<Expr> items;  // list items, record values, concatenated parts, the one operand
  // Record field labels, in lower case, one per item and in the same order.
  std::vector<std::string> labels;
  // The source range, from the first token up to the start of the token that follows the
  // expression.
  std::size_t offset = 0, length = 0;
};

// What a tell addresses. name holds one expression for application names, application ids and
// panes. word holds a variable's name or the words of an unsupported target.
struct Target {
  enum class K { Application, ApplicationId, Me, Variable, Pane, Unsupported };
  K k = K::Me;
  std::vector<Expr> name;  // the one expression naming it
  std::string word;        // variable name, or the words of an unsupported target
};

// One statement. values is read by position, and simpleStatement sets the meaning for each kind:
// for SetProcessFrontmost, values[0] is the process name and values[1] the new value.
struct Stmt {
  enum class K {
    Tell,
    Set,
    SetCurrentPane,
    Return,
    Expression,
    Activate,
    KeyCode,
    Keystroke,
    EmptyTrash,
    RevealAnchor,
    DisplayAlert,
    OpenInformationWindow,
    SetProcessFrontmost,
    Unknown
  };
  K k = K::Expression;
  Target target;
  std::vector<Stmt> body;
  std::string name;          // variable of `set`; words of an unknown command
  std::vector<Expr> values;  // the statement's expressions, see the parser
  // Key modifiers for key code and keystroke, each stored as text such as "command down".
  std::vector<std::string> modifiers;
  std::string style;                     // display alert
  // Parallel to values for display alert. "title" always comes first, then "message", "buttons",
  // "default" or "cancel" in the order they were written.
  std::vector<std::string> alertLabels;  // which of values are which parameter
  std::size_t offset = 0, length = 0;
};

}  // namespace

// Carries the parsed statements from compileAppleScript to runAppleScript. After compiling it is
// only shared as const.
class CompiledAppleScript {
 public:
  std::vector<Stmt> statements;
};

namespace {

// Recursive-descent parser over the token list. fail keeps only the first error. Parsing methods
// still return partial nodes after an error, and callers check error_ to stop. depth_ and
// tellDepth_ bound the recursion.
class Parser {
 public:
  explicit Parser(std::vector<Token> tokens) : t_(std::move(tokens)) {}

  std::variant<std::vector<Stmt>, SyntaxError> run() {
    auto body = block(false);
    if (error_) return *error_;
    return body;
  }

 private:
  // Lookahead past the end returns the final End token, so peek(3) near the end stays in range.
  const Token& peek(std::size_t ahead = 0) const { return t_[std::min(p_ + ahead, t_.size() - 1)]; }
  bool isWord(const char* w, std::size_t ahead = 0) const {
    return peek(ahead).kind == Tok::Word && peek(ahead).lower == w;
  }
  bool atStatementEnd() const { return peek().kind == Tok::Newline || peek().kind == Tok::End; }
  // Returns the current token and advances, but never past End, so repeated takes at the end keep
  // returning End.
  const Token& take() {
    const Token& t = t_[p_];
    if (p_ + 1 < t_.size()) ++p_;
    return t;
  }
  // Builds "Expected X but found Y." at the current token. A zero-length token such as End still
  // gets a range of one byte. It returns false so helpers can return its result directly.
  bool fail(const std::string& expected) {
    if (!error_) {
      const Token& t = peek();
      error_ = SyntaxError{"Expected " + expected + " but found " + describe(t) + ".", t.offset,
                           std::max<std::size_t>(t.length, 1)};
    }
    return false;
  }
  bool expectWord(const char* w) {
    if (!isWord(w)) return fail(std::string("\"") + w + "\"");
    take();
    return true;
  }

  // Reads statements until End or "end". At top level, an "end" is an error. Inside a tell, "end"
  // closes the block, a following "tell" is optional, and reaching End first is an error.
  std::vector<Stmt> block(bool inTell) {
    std::vector<Stmt> body;
    while (!error_) {
      while (peek().kind == Tok::Newline) take();
      if (peek().kind == Tok::End) {
        if (inTell) fail("\"end tell\"");
        return body;
      }
      if (isWord("end")) {
        if (!inTell) {
          fail("end of line");
          return body;
        }
        take();
        if (isWord("tell")) take();
        if (!atStatementEnd()) fail("\"end tell\"");
        return body;
      }
      // Each statement must stop at a line end, so leftover tokens as in "set x to 1 2" fail with
      // "end of line".
      Stmt s = statement(true);
      if (error_) return body;
      if (!atStatementEnd()) {
        fail("end of line");
        return body;
      }
      body.push_back(std::move(s));
    }
    return body;
  }

  // blockAllowed is false for the statement after "tell X to". That form therefore takes exactly
  // one statement, and a nested tell inside it must use "to" as well.
  Stmt statement(bool blockAllowed) {
    Stmt s;
    s.offset = peek().offset;
    if (isWord("tell")) {
      // Caps nesting at 100 tells, counting both the block and the one-line form, before the
      // recursion grows further.
      if (tellDepth_ >= 100) {
        fail("fewer nested \"tell\" blocks");
        return s;
      }
      ++tellDepth_;
      take();
      s.k = Stmt::K::Tell;
      s.target = target();
      if (error_) return s;
      if (isWord("to")) {
        take();
        s.body.push_back(statement(false));
      } else if (!blockAllowed) {
        fail("\"to\"");
      } else if (!atStatementEnd()) {
        fail("end of line");
      } else {
        s.body = block(true);
      }
      --tellDepth_;
    } else {
      s = simpleStatement();
    }
    // The length runs up to the next token's offset, so it includes any trailing blanks or comment
    // before the line end. It is 0 if nothing was consumed.
    s.length = peek().offset > s.offset ? peek().offset - s.offset : 0;
    return s;
  }

  // Chooses the target kind from the first words. "pane" is left in place for primary to parse as
  // a pane expression. A single word followed by "to" or a line end is a variable. Longer phrases
  // such as `process "X"` become Unsupported and only fail when the tell is run.
  Target target() {
    Target target;
    if (isWord("application") || isWord("app")) {
      take();
      target.k = Target::K::Application;
      if (isWord("id")) {
        take();
        target.k = Target::K::ApplicationId;
      }
      target.name.push_back(primary());
    } else if (isWord("me")) {
      take();
      target.k = Target::K::Me;
    } else if (isWord("pane")) {
      target.k = Target::K::Pane;
      target.name.push_back(primary());
    } else if (peek().kind == Tok::Word &&
               (isWord("to", 1) || peek(1).kind == Tok::Newline || peek(1).kind == Tok::End)) {
      target.k = Target::K::Variable;
      target.word = take().lower;
    } else if (peek().kind == Tok::Word) {
      // Something this runner cannot address (a process, a window, ...):
      // named when the run reaches it.
      target.k = Target::K::Unsupported;
      target.word = unknownWords();
    } else {
      fail("a target");
    }
    return target;
  }

  // The leading words of a statement this runner does not know; the rest of
  // it is skipped, never evaluated.
  std::string unknownWords() {
    // Collects the leading words as written, joined by single spaces, stopping at "to". For
    // example, `do shell script "ls"` yields "do shell script".
    std::string words;
    while (peek().kind == Tok::Word && !isWord("to")) {
      if (!words.empty()) words += ' ';
      words += take().text;
    }
    // Then skips every remaining token up to a line end or "to". Inside braces or parentheses,
    // line ends and "to" are skipped as well, and a closing bracket never brings depth below zero.
    int depth = 0;
    while (peek().kind != Tok::End &&
           (depth > 0 || (peek().kind != Tok::Newline && !isWord("to")))) {
      if (peek().kind == Tok::LBrace || peek().kind == Tok::LParen) ++depth;
      if ((peek().kind == Tok::RBrace || peek().kind == Tok::RParen) && depth > 0) --depth;
      take();
    }
    return words;
  }

  // Parses an optional `using X down` or `using {X down, Y down}` and returns each entry as, for
  // example, "command down". On failure, the entries read so far are returned and error_ is set.
  std::vector<std::string> modifiers() {
    std::vector<std::string> out;
    if (!isWord("using")) return out;
    take();
    auto one = [&]() {
      if (!(isWord("command") || isWord("option") || isWord("control") || isWord("shift")))
        return fail("\"command down\", \"option down\", \"control down\" or \"shift down\"");
      std::string key = take().lower;
      if (!expectWord("down")) return false;
      out.push_back(key + " down");
      return true;
    };
    if (peek().kind == Tok::LBrace) {
      take();
      if (!one()) return out;
      while (peek().kind == Tok::Comma) {
        take();
        if (!one()) return out;
      }
      if (peek().kind != Tok::RBrace)
        fail("\"}\"");
      else
        take();
    } else {
      one();
    }
    return out;
  }

  // Dispatches on the first one to four words. Order matters: the specific multi-word forms are
  // tried before the catch-all that treats any other leading word followed by more tokens as an
  // unknown command.
  Stmt simpleStatement() {
    Stmt s;
    s.offset = peek().offset;
    if (isWord("set")) {
      take();
      if (isWord("the")) take();
      // An optional "the" is consumed before any form is checked, so `set the x to 1` assigns x.
      if (isWord("current") && isWord("pane", 1)) {
        take();
        take();
        s.k = Stmt::K::SetCurrentPane;
      } else if (isWord("frontmost") && isWord("of", 1) && isWord("process", 2)) {
        take();
        take();
        take();
        s.k = Stmt::K::SetProcessFrontmost;
        s.values.push_back(primary());
      } else if (peek().kind == Tok::Word) {
        s.k = Stmt::K::Set;
        s.name = take().lower;
      } else {
        fail("a variable name");
        return s;
      }
      // Every set form needs "to" and a value. The value is appended after any earlier values.
      if (!expectWord("to")) return s;
      s.values.push_back(expression());
    } else if (isWord("return")) {
      take();
      s.k = Stmt::K::Return;
      // A bare "return" has no value, and the runner then returns none.
      if (!atStatementEnd()) s.values.push_back(expression());
    } else if (isWord("activate") && (peek(1).kind == Tok::Newline || peek(1).kind == Tok::End)) {
      take();
      s.k = Stmt::K::Activate;
    } else if (isWord("key") && isWord("code", 1)) {
      take();
      take();
      s.k = Stmt::K::KeyCode;
      // The code is a single primary, and a following "using" is read by modifiers. Any other
      // trailing token fails at the statement's end.
      s.values.push_back(primary());
      s.modifiers = modifiers();
    } else if (isWord("keystroke")) {
      take();
      s.k = Stmt::K::Keystroke;
      // The text is a full expression, so `keystroke "a" & "b"` types both parts.
      s.values.push_back(expression());
      s.modifiers = modifiers();
    } else if (isWord("empty") &&
               (isWord("trash", 1) || (isWord("the", 1) && isWord("trash", 2)))) {
      take();
      if (isWord("the")) take();
      take();
      s.k = Stmt::K::EmptyTrash;
      // The warning option is checked for spelling but not stored, so the runner never sees it.
      if (isWord("with") || isWord("without")) {
        take();
        if (expectWord("warns") && expectWord("before")) expectWord("emptying");
      }
    } else if (isWord("open") && isWord("information", 1) && isWord("window", 2) &&
               isWord("of", 3)) {
      // Consumes "open information window of". The expression after it names the file.
      for (int i = 0; i < 4; ++i) take();
      s.k = Stmt::K::OpenInformationWindow;
      s.values.push_back(expression());
    } else if (isWord("reveal") && isWord("anchor", 1)) {
      take();
      take();
      s.k = Stmt::K::RevealAnchor;
      s.values.push_back(expression());
    } else if (isWord("display") && isWord("alert", 1)) {
      take();
      take();
      s.k = Stmt::K::DisplayAlert;
      // The title is always the first value. Each later clause appends a value and its label in
      // the order written, so a repeated clause appears twice.
      s.values.push_back(expression());
      s.alertLabels.push_back("title");
      while (!error_ && !atStatementEnd()) {
        if (isWord("message") || isWord("buttons")) {
          s.alertLabels.push_back(take().lower);
          s.values.push_back(expression());
        } else if ((isWord("default") || isWord("cancel")) && isWord("button", 1)) {
          s.alertLabels.push_back(take().lower);
          take();
          s.values.push_back(expression());
        } else if (isWord("as")) {
          take();
          if (!(isWord("critical") || isWord("informational") || isWord("warning"))) {
            fail("\"critical\", \"informational\" or \"warning\"");
            break;
          }
          s.style = take().lower;
        } else {
          // Any other token stops the loop, because fail sets error_.
          fail("end of line");
        }
      }
    } else if (peek().kind == Tok::Word && !isWord("true") && !isWord("false") &&
               !isWord("ascii") && !isWord("pane") &&
               !(peek(1).kind == Tok::Newline || peek(1).kind == Tok::End ||
                 peek(1).kind == Tok::Amp)) {
      // Reached for a word that is not true, false, ascii or pane and is followed by more than a
      // line end or "&", as in `beep 2`. The words are kept for the run-time "not understood"
      // error.
      s.k = Stmt::K::Unknown;
      s.name = unknownWords();
      // A "to" left over here means an unrecognized set-like form, which is a syntax error.
      if (isWord("to")) fail("end of line");
    } else {
      // A lone word, a word followed by "&", or anything that does not start with a word parses as
      // an expression statement.
      s.k = Stmt::K::Expression;
      s.values.push_back(expression());
    }
    return s;
  }

  // "&" is the only operator. A & B & C becomes one flat Concat with three items, evaluated left
  // to right. Without "&", the primary is returned unchanged.
  Expr expression() {
    Expr first = primary();
    if (peek().kind != Tok::Amp) return first;
    Expr concat;
    concat.k = Expr::K::Concat;
    concat.offset = first.offset;
    concat.items.push_back(std::move(first));
    while (!error_ && peek().kind == Tok::Amp) {
      take();
      concat.items.push_back(primary());
    }
    concat.length = peek().offset - concat.offset;
    return concat;
  }

  // Parses one operand. depth_ counts nesting through parentheses, lists and prefix forms such as
  // ascii character. Past 200 it fails instead of recursing further.
  Expr primary() {
    Expr e;
    e.offset = peek().offset;
    if (++depth_ > 200) {
      fail("a shallower expression");
      --depth_;
      return e;
    }
    const Token& t = peek();
    switch (t.kind) {
      case Tok::String:
        e.k = Expr::K::Text;
        e.text = take().text;
        break;
      case Tok::Number:
        if (t.isInteger) {
          e.k = Expr::K::Integer;
          e.integer = t.integer;
        } else {
          e.k = Expr::K::Real;
          e.real = t.real;
        }
        take();
        break;
      case Tok::LParen:
        take();
        // A parenthesised expression returns the inner node, whose offset starts after the "(".
        e = expression();
        if (peek().kind != Tok::RParen)
          fail("\")\"");
        else
          take();
        break;
      case Tok::LBrace:
        e = listOrRecord();
        break;
      case Tok::Word:
        // true and false are matched in any letter case. Every other word reaches the branches
        // below.
        if (isWord("true") || isWord("false")) {
          e.k = Expr::K::Boolean;
          e.boolean = take().lower == "true";
        } else if (isWord("ascii") && isWord("character", 1)) {
          take();
          take();
          e.k = Expr::K::AsciiCharacter;
          // ascii character, POSIX file and pane each take one primary as their operand, so `ascii
          // character 65 & "b"` concatenates after the call.
          e.items.push_back(primary());
        } else if (isWord("posix") && isWord("file", 1)) {
          take();
          take();
          e.k = Expr::K::PosixFile;
          e.items.push_back(primary());
          if (isWord("as") && isWord("alias", 1)) {
            take();
            take();
            e.boolean = true;
          }
        } else if (isWord("pane")) {
          take();
          // "pane id X" and "pane X" parse the same way.
          if (isWord("id")) take();
          e.k = Expr::K::Pane;
          e.items.push_back(primary());
        } else if (isWord("to") || isWord("end") || isWord("tell") || isWord("using")) {
          fail("expression");
        } else {
          // Any other word is a variable reference. Whether the variable exists is only checked
          // when the script runs.
          e.k = Expr::K::Variable;
          e.written = peek().text;
          e.text = take().lower;
        }
        break;
      default:
        fail("expression");
    }
    --depth_;
    e.length = peek().offset > e.offset ? peek().offset - e.offset : 0;
    return e;
  }

  // Called at "{". It counts the words right after the brace: if they run up to a ":", as in
  // `{button returned: 1}`, the whole brace is a record and every entry needs a label; otherwise
  // it is a list. "{}" is an empty list.
  Expr listOrRecord() {
    Expr e;
    e.offset = take().offset;  // "{"
    e.k = Expr::K::List;
    if (peek().kind == Tok::RBrace) {
      take();
      return e;
    }
    std::size_t words = 0;
    while (peek(words).kind == Tok::Word) ++words;
    if (words > 0 && peek(words).kind == Tok::Colon) e.k = Expr::K::Record;
    while (!error_) {
      if (e.k == Expr::K::Record) {
        std::string label;
        while (peek().kind == Tok::Word) label += (label.empty() ? "" : " ") + take().lower;
        if (label.empty() || peek().kind != Tok::Colon) {
          fail("a field label");
          break;
        }
        take();
        e.labels.push_back(label);
      }
      // Entries are full expressions, so items may themselves be concatenations.
      e.items.push_back(expression());
      if (peek().kind == Tok::Comma) {
        take();
        continue;
      }
      if (peek().kind != Tok::RBrace)
        fail("\",\" or \"}\"");
      else
        take();
      break;
    }
    return e;
  }

  // Always ends with an End token, which peek and take rely on.
  std::vector<Token> t_;
  std::size_t p_ = 0;
  // Current primary nesting, checked against 200.
  int depth_ = 0;
  // Current tell nesting, checked against 100.
  int tellDepth_ = 0;
  std::optional<SyntaxError> error_;
};

// ---- Running -----------------------------------------------------------------

const std::string kSystemEvents = "System Events";
const std::string kSystemEventsIdentifier = "com.apple.systemevents";
const std::string kFinderIdentifier = "com.apple.finder";
const std::string kSystemPreferencesIdentifier = "com.apple.systempreferences";
constexpr long kAppleScriptParameterError = -50;
constexpr long kAppleScriptNoUserInteractionError = -1713;
constexpr long kFinderOperationError = -8003;

// The self-addressed alert of `display alert`.
struct ScriptAlert {
  std::string title;
  std::string message;
  std::string style;
  std::vector<std::string> buttons;  // left to right
  // A 0-based index. displayAlert sets it to the last button unless another one is named.
  long defaultButton = 0;            // index into buttons
};

// Runs the alert modally; the title of the button that closed it, or none
// when the session was aborted.
std::optional<std::string> runScriptAlert(const ScriptAlert& alert) {
  auto shown = Alert::make();
  shown->setMessageText(alert.title);
  shown->setInformativeText(alert.message);
  shown->setAlertStyle(alert.style == "critical"  ? AlertStyle::Critical
                       : alert.style == "warning" ? AlertStyle::Warning
                                                  : AlertStyle::Informational);
  // The alert puts its first button rightmost and lets Return press it: the
  // default goes first, then the others from right to left.
  std::vector<std::size_t> order{static_cast<std::size_t>(alert.defaultButton)};
  // With buttons {"A", "B", "C"} and default 2, the order is 2, 1, 0, so left to right they read
  // A, B, C and Return presses C.
  for (std::size_t i = alert.buttons.size(); i-- > 0;)
    if (i != order.front()) order.push_back(i);
  // Maps each code returned by addButtonWithTitle to its title, so the code from runModal can be
  // turned back into a title. A code that no button produced yields none.
  std::map<long, std::string> titles;
  for (std::size_t i : order)
    titles[shown->addButtonWithTitle(alert.buttons[i])] = alert.buttons[i];
  long code = shown->runModal();
  auto it = titles.find(code);
  if (it == titles.end()) return std::nullopt;
  return it->second;
}

// The first run-time failure. appName is the context's application and is empty at top level.
// offset and length give the failing statement's or expression's range.
struct RunError {
  long number = 0;
  std::string brief;
  std::string appName;
  std::size_t offset = 0, length = 0;
};

// An evaluated value. paneId makes it usable as a tell target or as the current pane, and filePath
// makes it usable as a file for the information window.
struct Value {
  AppleEventDescriptor d;
  std::optional<std::string> paneId;  // a System Preferences pane
  std::optional<std::string> filePath;  // a file object (`POSIX file`)
};

// Where statements run: TopLevel outside any tell, Self for me or the own application,
// SystemEvents, another installed Application, or a preferences Pane.
struct Context {
  enum class K { TopLevel, Self, SystemEvents, Application, Pane };
  K k = K::TopLevel;
  std::string appName;  // the addressed application's name
  std::string bundleIdentifier;
  std::string paneId;
  // Inherited by nested tells, so pane expressions work anywhere inside a tell to System
  // Preferences.
  bool inPreferences = false;  // System Preferences or one of its panes
};

// Runs statements in order with one variable table shared by all tell levels. error_ and returned_
// never reset during a run: once either is set, every enclosing block stops, so a return deep
// inside tells ends the whole script.
class Runner {
 public:
  std::variant<std::optional<Value>, RunError> run(const std::vector<Stmt>& statements) {
    Context top;
    auto result = block(statements, top);
    if (error_) return *error_;
    return result;
  }

 private:
  // Returns the value of the last statement run, which becomes the script's result at top level. A
  // statement that produces nothing sets it back to none.
  std::optional<Value> block(const std::vector<Stmt>& body, const Context& ctx) {
    std::optional<Value> last;
    for (const auto& s : body) {
      last = statement(s, ctx);
      if (error_ || returned_) break;
    }
    return last;
  }

  // Keeps only the first error. Inside a pane context, the application is reported as System
  // Preferences. It returns nullopt so callers can return it as an empty result.
  std::nullopt_t fail(long number, const std::string& brief, const Context& ctx, std::size_t offset,
                      std::size_t length) {
    if (!error_) {
      std::string app = ctx.k == Context::K::Pane ? "System Preferences" : ctx.appName;
      error_ = RunError{number, brief, app, offset, length};
    }
    return std::nullopt;
  }
  std::nullopt_t notUnderstood(const std::string& command, const Context& ctx, const Stmt& s) {
    return fail(kAppleScriptNotUnderstoodError, "\"" + command + "\" is not understood.", ctx,
                s.offset, s.length);
  }

  // Falls back to a fixed name when there is no current application.
  static std::string ownName() {
    auto own = RunningApplication::currentApplication();
    return own ? own->localizedName() : std::string("Quorvant");
  }
  static std::string ownIdentifier() {
    auto own = RunningApplication::currentApplication();
    return own ? own->bundleIdentifier() : std::string();
  }

  // Turns a tell target into the inner Context, or returns none after recording an error. Panes
  // and variables must evaluate to a value carrying a pane id. Application names and ids are
  // compared without regard to case, first against System Events, then the own application, then
  // the installed applications.
  std::optional<Context> enter(const Target& target, const Context& outer, const Stmt& s) {
    Context ctx;
    switch (target.k) {
      case Target::K::Me: {
        ctx.k = Context::K::Self;
        ctx.appName = ownName();
        return ctx;
      }
      case Target::K::Unsupported:
        return notUnderstood(target.word, outer, s);
      case Target::K::Pane:
      case Target::K::Variable: {
        std::optional<Value> v;
        if (target.k == Target::K::Pane) {
          v = eval(target.name.front(), outer);
        } else {
          v = variable(target.word, target.word, outer, s.offset, s.length);
        }
        if (!v) return std::nullopt;
        if (!v->paneId)
          return fail(kAppleScriptNotUnderstoodError,
                      "\"" + target.word + "\" cannot be told anything.", outer, s.offset,
                      s.length);
        ctx.k = Context::K::Pane;
        ctx.appName = "System Preferences";
        ctx.paneId = *v->paneId;
        ctx.inPreferences = true;
        return ctx;
      }
      case Target::K::Application:
      case Target::K::ApplicationId:
        break;
    }
    auto name = eval(target.name.front(), outer);
    if (!name) return std::nullopt;
    auto text = textOf(*name, outer, s);
    if (!text) return std::nullopt;
    bool byId = target.k == Target::K::ApplicationId;
    std::string key = lowered(*text);
    // Only names may carry ".app": `application "System Events.app"` becomes "system events"
    // before the comparison, while ids keep the suffix.
    if (key.ends_with(".app") && !byId) key.resize(key.size() - 4);
    if (key == (byId ? kSystemEventsIdentifier : lowered(kSystemEvents))) {
      ctx.k = Context::K::SystemEvents;
      ctx.appName = kSystemEvents;
      ctx.bundleIdentifier = kSystemEventsIdentifier;
      return ctx;
    }
    if (key == lowered(byId ? ownIdentifier() : ownName())) {
      ctx.k = Context::K::Self;
      ctx.appName = ownName();
      return ctx;
    }
    // The lookup receives the text as written, with its case and any ".app" suffix.
    std::optional<sim::InstalledApplication> app =
        byId ? sim::SimWorkspace::shared().installedApplication(*text)
             : sim::SimWorkspace::shared().installedApplicationNamed(*text);
    if (!app)
      return fail(kAppleScriptCannotGetError,
                  "Can't get application " + std::string(byId ? "id " : "") + "\"" + *text + "\".",
                  outer, s.offset, s.length);
    ctx.k = Context::K::Application;
    ctx.appName = app->name;
    ctx.bundleIdentifier = app->bundleIdentifier;
    // Addressing System Preferences by name or id enables pane expressions inside the tell.
    ctx.inPreferences = app->bundleIdentifier == kSystemPreferencesIdentifier;
    return ctx;
  }

  // Events sent to an application that does not run launch it first, in the background.
  bool ensureRunning(const Context& ctx, const Stmt& s) {
    // Launches without activating the application. A failed launch is reported under the context's
    // application name.
    auto launched = Workspace::shared().launchAppWithBundleIdentifier(
        ctx.bundleIdentifier, kWorkspaceLaunchWithoutActivation);
    if (launched) return true;
    fail(kAppleScriptApplicationFailedError, ctx.appName + " can't be launched.", ctx, s.offset,
         s.length);
    return false;
  }

  static std::string frontIdentifier() {
    auto front = Workspace::shared().frontmostApplication();
    // When no application is frontmost, the recorded event names "nobody".
    return front ? front->bundleIdentifier() : std::string("nobody");
  }

  // For {"command down", "shift down"}, this returns " using {command down, shift down}".
  static std::string modifierText(const std::vector<std::string>& modifiers) {
    if (modifiers.empty()) return {};
    std::string out = " using {";
    for (std::size_t i = 0; i < modifiers.size(); ++i) out += (i ? ", " : "") + modifiers[i];
    return out + "}";
  }

  // Typing needs accessibility trust. The check runs before each key code or keystroke is
  // recorded, after its value has been validated.
  bool mayType(const Context& ctx, const Stmt& s) {
    if (sim::SimWorkspace::shared().isAccessibilityTrusted()) return true;
    fail(kAppleScriptAccessNotAllowedError, ownName() + " is not allowed assistive access.", ctx,
         s.offset, s.length);
    return false;
  }

  // System Events' `set frontmost of process "NAME" to true`: that process
  // comes forward with all of its windows.
  std::optional<Value> setProcessFrontmost(const Stmt& s, const Context& ctx) {
    // Only understood inside a tell to System Events.
    if (ctx.k != Context::K::SystemEvents) return notUnderstood("set frontmost", ctx, s);
    auto name = eval(s.values[0], ctx);
    if (!name) return std::nullopt;
    auto text = textOf(*name, ctx, s);
    if (!text) return std::nullopt;
    auto v = eval(s.values[1], ctx);
    if (!v) return std::nullopt;
    std::shared_ptr<RunningApplication> process;
    // Matches the exact localized name, case-sensitive. If several processes share the name, the
    // last one in the list wins.
    for (auto& app : Workspace::shared().runningApplications())
      if (app->localizedName() == *text) process = app;
    if (!process)
      return fail(kAppleScriptCannotGetError, "Can't get process \"" + *text + "\".", ctx,
                  s.offset, s.length);
    // Only a value equal to boolean true brings the process forward. Any other value is accepted
    // but does nothing, and there is no result either way.
    if (v->d == AppleEventDescriptor::boolean(true))
      (void)process->activateWithOptions(kApplicationActivateAllWindows |
                                         kApplicationActivateIgnoringOtherApps);
    return std::nullopt;
  }

  // Executes one statement in ctx and returns its value, or none. Each command checks its context
  // first, so `keystroke` outside a tell to System Events fails as not understood.
  std::optional<Value> statement(const Stmt& s, const Context& ctx) {
    switch (s.k) {
      case Stmt::K::Tell: {
        auto inner = enter(s.target, ctx, s);
        if (!inner) return std::nullopt;
        // Pane expressions stay allowed once any enclosing tell reached System Preferences.
        inner->inPreferences = inner->inPreferences || ctx.inPreferences;
        return block(s.body, *inner);
      }
      case Stmt::K::Set: {
        auto v = eval(s.values.front(), ctx);
        // The assignment's value is also the statement's result, so a script ending in `set x to
        // 5` returns 5.
        if (v) variables_[s.name] = *v;
        return v;
      }
      case Stmt::K::Return: {
        std::optional<Value> v;
        if (!s.values.empty()) v = eval(s.values.front(), ctx);
        // Sets the stop flag that every enclosing block checks.
        returned_ = true;
        return v;
      }
      case Stmt::K::Expression: {
        const Expr& e = s.values.front();
        // A lone word that names no variable is a command this runner does not know.
        if (e.k == Expr::K::Variable && !variables_.count(e.text))
          return notUnderstood(e.written, ctx, s);
        return eval(e, ctx);
      }
      case Stmt::K::Unknown:
        return notUnderstood(s.name, ctx, s);
      case Stmt::K::Activate: {
        // At top level or inside tell me, activate brings the own application forward, if there is
        // one.
        if (ctx.k == Context::K::Self || ctx.k == Context::K::TopLevel) {
          if (auto own = RunningApplication::currentApplication())
            own->activateWithOptions(kApplicationActivateIgnoringOtherApps);
          return std::nullopt;
        }
        if (ctx.k != Context::K::Application) return notUnderstood("activate", ctx, s);
        // For another application, activate launches it with the default options, unlike the
        // background launch in ensureRunning.
        auto launched = Workspace::shared().launchAppWithBundleIdentifier(ctx.bundleIdentifier,
                                                                          kWorkspaceLaunchDefault);
        if (!launched)
          return fail(kAppleScriptApplicationFailedError, ctx.appName + " can't be launched.", ctx,
                      s.offset, s.length);
        return std::nullopt;
      }
      case Stmt::K::KeyCode: {
        if (ctx.k != Context::K::SystemEvents) return notUnderstood("key code", ctx, s);
        auto v = eval(s.values.front(), ctx);
        if (!v) return std::nullopt;
        auto code = integerOf(*v);
        // Key codes must be whole numbers from 0 to 127. 36 and 36.0 pass, while 36.5 and 128 fail
        // with a parameter error.
        if (!code || *code < 0 || *code > 127)
          return fail(kAppleScriptParameterError, "A key code from 0 to 127 is expected.", ctx,
                      s.offset, s.length);
        if (!mayType(ctx, s)) return std::nullopt;
        // Records text such as "ID key code 36 using {command down}", where ID is the frontmost
        // application's bundle identifier.
        sim::SimEvents::shared().record(
            "type",
            frontIdentifier() + " key code " + std::to_string(*code) + modifierText(s.modifiers));
        return std::nullopt;
      }
      case Stmt::K::Keystroke: {
        if (ctx.k != Context::K::SystemEvents) return notUnderstood("keystroke", ctx, s);
        auto v = eval(s.values.front(), ctx);
        if (!v) return std::nullopt;
        auto text = textOf(*v, ctx, s);
        if (!text) return std::nullopt;
        if (!mayType(ctx, s)) return std::nullopt;
        // Records the frontmost identifier followed by the quoted text and any modifiers.
        sim::SimEvents::shared().record(
            "type", frontIdentifier() + " \"" + *text + "\"" + modifierText(s.modifiers));
        return std::nullopt;
      }
      case Stmt::K::SetProcessFrontmost:
        return setProcessFrontmost(s, ctx);
      case Stmt::K::EmptyTrash: {
        if (ctx.k != Context::K::Application || ctx.bundleIdentifier != kFinderIdentifier)
          return notUnderstood("empty trash", ctx, s);
        // Finder is launched in the background before the trash is emptied.
        if (!ensureRunning(ctx, s)) return std::nullopt;
        return emptyTrash(ctx, s);
      }
      case Stmt::K::SetCurrentPane: {
        if (ctx.k != Context::K::Application ||
            ctx.bundleIdentifier != kSystemPreferencesIdentifier)
          return notUnderstood("set current pane", ctx, s);
        auto v = eval(s.values.front(), ctx);
        if (!v) return std::nullopt;
        if (!v->paneId)
          return fail(kAppleScriptCannotCoerceError, "Can't make the value into a pane.", ctx,
                      s.offset, s.length);
        if (!ensureRunning(ctx, s)) return std::nullopt;
        sim::SimEvents::shared().record("open", "pane " + *v->paneId);
        // The pane value is also the statement's result.
        return v;
      }
      case Stmt::K::RevealAnchor: {
        // reveal anchor is only understood inside a tell to a pane. System Preferences itself is
        // launched in the background before the event is recorded.
        if (ctx.k != Context::K::Pane) return notUnderstood("reveal anchor", ctx, s);
        auto v = eval(s.values.front(), ctx);
        if (!v) return std::nullopt;
        auto anchor = textOf(*v, ctx, s);
        if (!anchor) return std::nullopt;
        Context preferences;
        preferences.k = Context::K::Application;
        preferences.appName = "System Preferences";
        preferences.bundleIdentifier = kSystemPreferencesIdentifier;
        if (!ensureRunning(preferences, s)) return std::nullopt;
        sim::SimEvents::shared().record("open", "pane " + ctx.paneId + " anchor " + *anchor);
        return std::nullopt;
      }
      case Stmt::K::DisplayAlert:
        return displayAlert(s, ctx);
      case Stmt::K::OpenInformationWindow: {
        if (ctx.k != Context::K::Application || ctx.bundleIdentifier != kFinderIdentifier)
          return notUnderstood("open information window", ctx, s);
        auto v = eval(s.values.front(), ctx);
        if (!v) return std::nullopt;
        // Only a POSIX file value carries a path, so plain text is refused.
        if (!v->filePath)
          return fail(kAppleScriptCannotGetError, "Can't get information window of the value.",
                      ctx, s.offset, s.length);
        if (!ensureRunning(ctx, s)) return std::nullopt;
        sim::SimEvents::shared().record("info", *v->filePath);
        return std::nullopt;
      }
    }
    return std::nullopt;
  }

  // Lists the trash directory's top-level entries first and only then removes each one with its
  // contents. The first entry that cannot be removed stops the run with an error. A missing trash
  // directory records 0 items.
  std::optional<Value> emptyTrash(const Context& ctx, const Stmt& s) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path trash = trashDirectory();
    long removed = 0;
    if (fs::is_directory(trash, ec)) {
      std::vector<fs::path> entries;
      // A listing error ends the listing early without reporting an error, and the entries listed
      // so far are still removed.
      for (fs::directory_iterator it(trash, ec), end; !ec && it != end; it.increment(ec))
        entries.push_back(it->path());
      for (const auto& entry : entries) {
        std::error_code removeError;
        fs::remove_all(entry, removeError);
        if (removeError)
          return fail(kFinderOperationError,
                      "The item \"" + entry.filename().string() + "\" could not be deleted.", ctx,
                      s.offset, s.length);
        ++removed;
      }
    }
    sim::SimEvents::shared().record("trash", "emptied (" + std::to_string(removed) + " items)");
    return std::nullopt;
  }

  // Understood only at top level or inside tell me. It evaluates every parameter in written order,
  // builds a ScriptAlert, runs it modally on the main thread and returns the record {button
  // returned: TITLE}. Choosing the cancel button, or an aborted session, gives a user-canceled
  // error instead.
  std::optional<Value> displayAlert(const Stmt& s, const Context& ctx) {
    if (ctx.k != Context::K::Self && ctx.k != Context::K::TopLevel)
      return notUnderstood("display alert", ctx, s);
    ScriptAlert alert;
    std::optional<Value> defaultButton, cancelButton;
    for (std::size_t i = 0; i < s.values.size(); ++i) {
      auto v = eval(s.values[i], ctx);
      if (!v) return std::nullopt;
      const std::string& label = s.alertLabels[i];
      if (label == "title" || label == "message") {
        auto text = textOf(*v, ctx, s);
        if (!text) return std::nullopt;
        (label == "title" ? alert.title : alert.message) = *text;
      } else if (label == "buttons") {
        std::vector<std::string> buttons;
        // Buttons may be a list of texts or a single text. An empty list, or more than three
        // titles, is a parameter error.
        if (v->d.kind() == AppleEventDescriptor::Kind::List) {
          for (long n = 1; n <= v->d.numberOfItems(); ++n) {
            auto title = v->d.descriptorAtIndex(n).stringValue();
            if (!title)
              return fail(kAppleScriptCannotCoerceError, "Can't make a button title into text.",
                          ctx, s.offset, s.length);
            buttons.push_back(*title);
          }
        } else if (auto title = v->d.stringValue()) {
          buttons.push_back(*title);
        }
        if (buttons.empty() || buttons.size() > 3)
          return fail(kAppleScriptParameterError, "An alert takes one to three buttons.", ctx,
                      s.offset, s.length);
        alert.buttons = std::move(buttons);
      } else if (label == "default") {
        defaultButton = v;
      } else if (label == "cancel") {
        cancelButton = v;
      }
    }
    alert.style = s.style;
    // Without a buttons clause, the alert shows one "OK" button.
    if (alert.buttons.empty()) alert.buttons = {"OK"};
    // Buttons are named by title or by their 1-based place.
    auto place = [&](const std::optional<Value>& which) -> std::optional<long> {
      if (!which) return std::nullopt;
      // With buttons {"No", "Yes"}, either 2 or "Yes" gives 1. 3 or "Maybe" gives -1, which is
      // rejected below. An unnamed button gives none.
      if (auto n = integerOf(*which); n && *n >= 1 && *n <= static_cast<long>(alert.buttons.size()))
        return *n - 1;
      if (auto title = which->d.stringValue())
        for (std::size_t i = 0; i < alert.buttons.size(); ++i)
          if (alert.buttons[i] == *title) return static_cast<long>(i);
      return -1;
    };
    auto defaultPlace = place(defaultButton);
    auto cancelPlace = place(cancelButton);
    if ((defaultPlace && *defaultPlace < 0) || (cancelPlace && *cancelPlace < 0))
      return fail(kAppleScriptParameterError,
                  "The default or cancel button is not one of the buttons.", ctx, s.offset,
                  s.length);
    // The last button is the default unless another is named.
    alert.defaultButton =
        defaultPlace ? *defaultPlace : static_cast<long>(alert.buttons.size()) - 1;
    // Checked only after every parameter is validated, so bad parameters are still reported off
    // the main thread.
    if (!isMainThread())
      return fail(kAppleScriptNoUserInteractionError, "No user interaction allowed.", ctx, s.offset,
                  s.length);
    auto chosen = runScriptAlert(alert);
    // The chosen button is matched to the cancel button by its title.
    if (!chosen || (cancelPlace && *chosen == alert.buttons[*cancelPlace]))
      return fail(kAppleScriptUserCanceledError, "User canceled.", ctx, s.offset, s.length);
    Value answer;
    answer.d =
        AppleEventDescriptor::record({{"button returned", AppleEventDescriptor::text(*chosen)}});
    return answer;
  }

  // Looks the variable up by its lower-case name. The error message quotes the name as it was
  // written.
  std::optional<Value> variable(const std::string& name, const std::string& written,
                                const Context& ctx, std::size_t offset, std::size_t length) {
    auto it = variables_.find(name);
    if (it == variables_.end())
      return fail(kAppleScriptVariableNotDefinedError,
                  "The variable " + written + " is not defined.", ctx, offset, length);
    return it->second;
  }

  // Accepts integers, and reals that are whole and smaller than 1e9 in size: 12.0 gives 12, while
  // 12.5 and 2e9 give none.
  static std::optional<long> integerOf(const Value& v) {
    if (auto n = v.d.integerValue()) return static_cast<long>(*n);
    if (auto r = v.d.doubleValue(); r && std::floor(*r) == *r && std::fabs(*r) < 1e9)
      return static_cast<long>(*r);
    return std::nullopt;
  }

  // Text of a value; a list of texts joins its items.
  std::optional<std::string> textOf(const Value& v, const Context& ctx, const Stmt& s) {
    if (auto text = joinedText(v.d)) return text;
    return fail(kAppleScriptCannotCoerceError, "Can't make the value into type text.", ctx,
                s.offset, s.length);
  }
  // Lists are flattened recursively, so {"a", {"b", "c"}} gives "abc". Any item without a string
  // value makes the whole join fail.
  static std::optional<std::string> joinedText(const AppleEventDescriptor& d) {
    if (d.kind() == AppleEventDescriptor::Kind::List) {
      std::string out;
      for (long i = 1; i <= d.numberOfItems(); ++i) {
        auto part = joinedText(d.descriptorAtIndex(i));
        if (!part) return std::nullopt;
        out += *part;
      }
      return out;
    }
    return d.stringValue();
  }

  // Evaluates one expression into a Value, or records an error and returns none. Sub-expressions
  // are evaluated left to right, and the first failure stops the rest.
  std::optional<Value> eval(const Expr& e, const Context& ctx) {
    Value v;
    switch (e.k) {
      case Expr::K::Text:
        v.d = AppleEventDescriptor::text(e.text);
        return v;
      case Expr::K::Integer:
        v.d = AppleEventDescriptor::integer(e.integer);
        return v;
      case Expr::K::Real:
        v.d = AppleEventDescriptor::real(e.real);
        return v;
      case Expr::K::Boolean:
        v.d = AppleEventDescriptor::boolean(e.boolean);
        return v;
      case Expr::K::Variable:
        return variable(e.text, e.written, ctx, e.offset, e.length);
      case Expr::K::List:
      case Expr::K::Record: {
        std::vector<AppleEventDescriptor> items;
        for (const auto& item : e.items) {
          auto iv = eval(item, ctx);
          if (!iv) return std::nullopt;
          items.push_back(iv->d);
        }
        if (e.k == Expr::K::List) {
          v.d = AppleEventDescriptor::list(std::move(items));
        } else {
          std::vector<std::pair<std::string, AppleEventDescriptor>> fields;
          // Labels and items line up by position, because the parser adds one label for each
          // record entry.
          for (std::size_t i = 0; i < items.size(); ++i) fields.emplace_back(e.labels[i], items[i]);
          v.d = AppleEventDescriptor::record(std::move(fields));
        }
        return v;
      }
      case Expr::K::Concat: {
        auto first = eval(e.items.front(), ctx);
        if (!first) return std::nullopt;
        v = *first;
        for (std::size_t i = 1; i < e.items.size(); ++i) {
          auto next = eval(e.items[i], ctx);
          if (!next) return std::nullopt;
          // The running value decides the result. After text, the right side is joined as text, so
          // "a" & {"b", "c"} gives "abc". Otherwise both sides become one list, flattened one
          // level, so {1, 2} & 3 gives {1, 2, 3} and 1 & "a" gives {1, "a"}.
          if (v.d.kind() == AppleEventDescriptor::Kind::Text) {
            auto right = joinedText(next->d);
            if (!right)
              return fail(kAppleScriptCannotCoerceError, "Can't make the value into type text.",
                          ctx, e.offset, e.length);
            v.d = AppleEventDescriptor::text(*v.d.stringValue() + *right);
          } else {
            std::vector<AppleEventDescriptor> items;
            auto append = [&](const AppleEventDescriptor& d) {
              if (d.kind() == AppleEventDescriptor::Kind::List)
                for (long n = 1; n <= d.numberOfItems(); ++n)
                  items.push_back(d.descriptorAtIndex(n));
              else
                items.push_back(d);
            };
            append(v.d);
            append(next->d);
            v.d = AppleEventDescriptor::list(std::move(items));
          }
          // A concatenation is never a pane, even when its first part was one.
          v.paneId.reset();
        }
        return v;
      }
      case Expr::K::AsciiCharacter: {
        auto n = eval(e.items.front(), ctx);
        if (!n) return std::nullopt;
        auto code = integerOf(*n);
        if (!code || *code < 0 || *code > 127)
          return fail(kAppleScriptParameterError, "ASCII character takes a number from 0 to 127.",
                      ctx, e.offset, e.length);
        // A one-byte text holding the given code.
        v.d = AppleEventDescriptor::text(std::string(1, static_cast<char>(*code)));
        return v;
      }
      case Expr::K::Pane: {
        auto id = eval(e.items.front(), ctx);
        if (!id) return std::nullopt;
        auto text = id->d.stringValue();
        // Panes exist only inside a tell to System Preferences or to one of its panes. Elsewhere,
        // or when the id has no string value, the pane cannot be gotten.
        if (!text || !ctx.inPreferences)
          return fail(kAppleScriptCannotGetError,
                      "Can't get pane id \"" + (text ? *text : std::string()) + "\".", ctx,
                      e.offset, e.length);
        // The descriptor is a reference whose text quotes the id, as in pane id "X". paneId
        // carries the bare id.
        v.d = AppleEventDescriptor::reference("pane id \"" + *text + "\"");
        v.paneId = *text;
        return v;
      }
      case Expr::K::PosixFile: {
        auto path = eval(e.items.front(), ctx);
        if (!path) return std::nullopt;
        auto text = path->d.stringValue();
        if (!text)
          return fail(kAppleScriptCannotCoerceError, "Can't make the value into a file.", ctx,
                      e.offset, e.length);
        // An alias must name something that exists.
        std::error_code missing;
        // Only the "as alias" form checks existence, either on disk or as a simulated installed
        // application. A plain POSIX file may name anything.
        if (e.boolean && !std::filesystem::exists(*text, missing) &&
            !sim::SimWorkspace::shared().installedApplicationAtPath(*text))
          return fail(-43, "File " + *text + " wasn't found.", ctx, e.offset, e.length);
        v.d = AppleEventDescriptor::reference("file \"" + *text + "\"");
        v.filePath = *text;
        return v;
      }
    }
    return std::nullopt;
  }

  // One table for the whole run, so assignments made inside a tell are visible after it ends.
  std::map<std::string, Value> variables_;
  bool returned_ = false;
  std::optional<RunError> error_;
};

// Builds the error dictionary. With an application name, the full message reads "APP got an error:
// BRIEF"; without one it is just BRIEF. The app name key is set only when the name is non-empty,
// and the range is stored as location and length.
PlistDictionary errorInformation(long number, const std::string& brief, const std::string& appName,
                                 std::size_t offset, std::size_t length) {
  PlistDictionary info;
  info[NSAppleScriptErrorMessage] =
      PlistValue(appName.empty() ? brief : appName + " got an error: " + brief);
  info[NSAppleScriptErrorBriefMessage] = PlistValue(brief);
  info[NSAppleScriptErrorNumber] = PlistValue(number);
  if (!appName.empty()) info[NSAppleScriptErrorAppName] = PlistValue(appName);
  info[NSAppleScriptErrorRange] =
      PlistValue(PlistDictionary{{"location", PlistValue(static_cast<long long>(offset))},
                                 {"length", PlistValue(static_cast<long long>(length))}});
  return info;
}

}  // namespace

namespace sim {

// Lexing and parsing errors both return a syntax-error dictionary with no application name. On
// success the statements come back as a shared, read-only script that can be run any number of
// times.
std::variant<std::shared_ptr<const CompiledAppleScript>, PlistDictionary> compileAppleScript(
    const std::string& source) {
  auto lexed = Lexer(source).run();
  if (auto* error = std::get_if<SyntaxError>(&lexed))
    return errorInformation(kAppleScriptSyntaxError, error->brief, {}, error->offset,
                            error->length);
  auto parsed = Parser(std::move(std::get<std::vector<Token>>(lexed))).run();
  if (auto* error = std::get_if<SyntaxError>(&parsed))
    return errorInformation(kAppleScriptSyntaxError, error->brief, {}, error->offset,
                            error->length);
  auto compiled = std::make_shared<CompiledAppleScript>();
  compiled->statements = std::move(std::get<std::vector<Stmt>>(parsed));
  return std::shared_ptr<const CompiledAppleScript>(std::move(compiled));
}

// Records the source text as a "script" event, without compiling or running it.
void recordScriptRun(const std::string& source) {
  SimEvents::shared().record("script", source);
}

// Each call uses a fresh Runner, so variables never carry over between runs. A run error fills in
// only errorInfo. Otherwise result is the last statement's value and stays unset when there is
// none.
AppleScriptResult runAppleScript(const CompiledAppleScript& script) {
  AppleScriptResult out;
  auto ran = Runner().run(script.statements);
  if (auto* error = std::get_if<RunError>(&ran)) {
    out.errorInfo =
        errorInformation(error->number, error->brief, error->appName, error->offset, error->length);
    return out;
  }
  if (auto& value = std::get<std::optional<Value>>(ran)) out.result = value->d;
  return out;
}

}  // namespace sim

}  // namespace platform
