#include "platform/sim/SimScriptParser.h"

#include <algorithm>
#include <optional>

namespace platform::sim::script {

namespace {

class Parser {
 public:
  explicit Parser(std::vector<Token> tokens) : t_(std::move(tokens)) {}

  std::variant<std::vector<Stmt>, SyntaxError> run() {
    auto body = block(false);
    if (error_) return *error_;
    return body;
  }

 private:
  const Token& peek(std::size_t ahead = 0) const { return t_[std::min(p_ + ahead, t_.size() - 1)]; }
  bool isWord(const char* w, std::size_t ahead = 0) const {
    return peek(ahead).kind == Tok::Word && peek(ahead).lower == w;
  }
  bool atStatementEnd() const { return peek().kind == Tok::Newline || peek().kind == Tok::End; }
  const Token& take() {
    const Token& t = t_[p_];
    if (p_ + 1 < t_.size()) ++p_;
    return t;
  }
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

  Stmt statement(bool blockAllowed) {
    Stmt s;
    s.offset = peek().offset;
    if (isWord("tell")) {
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
    s.length = peek().offset > s.offset ? peek().offset - s.offset : 0;
    return s;
  }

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
    std::string words;
    while (peek().kind == Tok::Word && !isWord("to")) {
      if (!words.empty()) words += ' ';
      words += take().text;
    }
    int depth = 0;
    while (peek().kind != Tok::End &&
           (depth > 0 || (peek().kind != Tok::Newline && !isWord("to")))) {
      if (peek().kind == Tok::LBrace || peek().kind == Tok::LParen) ++depth;
      if ((peek().kind == Tok::RBrace || peek().kind == Tok::RParen) && depth > 0) --depth;
      take();
    }
    return words;
  }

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

  Stmt simpleStatement() {
    Stmt s;
    s.offset = peek().offset;
    if (isWord("set")) {
      take();
      if (isWord("the")) take();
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
      if (!expectWord("to")) return s;
      s.values.push_back(expression());
    } else if (isWord("return")) {
      take();
      s.k = Stmt::K::Return;
      if (!atStatementEnd()) s.values.push_back(expression());
    } else if (isWord("activate") && (peek(1).kind == Tok::Newline || peek(1).kind == Tok::End)) {
      take();
      s.k = Stmt::K::Activate;
    } else if (isWord("quit") && (peek(1).kind == Tok::Newline || peek(1).kind == Tok::End)) {
      take();
      s.k = Stmt::K::Quit;
    } else if (isWord("key") && isWord("code", 1)) {
      take();
      take();
      s.k = Stmt::K::KeyCode;
      s.values.push_back(primary());
      s.modifiers = modifiers();
    } else if (isWord("keystroke")) {
      take();
      s.k = Stmt::K::Keystroke;
      s.values.push_back(expression());
      s.modifiers = modifiers();
    } else if (isWord("make") && isWord("new", 1) && isWord("document", 2)) {
      // `make new document [at the beginning of documents]`: where it goes
      // in the list does not matter here.
      for (int i = 0; i < 3; ++i) take();
      s.k = Stmt::K::MakeNewDocument;
      while (!atStatementEnd()) take();
    } else if (isWord("empty") &&
               (isWord("trash", 1) || (isWord("the", 1) && isWord("trash", 2)))) {
      take();
      if (isWord("the")) take();
      take();
      s.k = Stmt::K::EmptyTrash;
      if (isWord("with") || isWord("without")) {
        take();
        if (expectWord("warns") && expectWord("before")) expectWord("emptying");
      }
    } else if (isWord("open") && isWord("information", 1) && isWord("window", 2) &&
               isWord("of", 3)) {
      for (int i = 0; i < 4; ++i) take();
      s.k = Stmt::K::OpenInformationWindow;
      s.values.push_back(expression());
    } else if (isWord("open") && isWord("trash", 1) &&
               (peek(2).kind == Tok::Newline || peek(2).kind == Tok::End)) {
      take();
      take();
      s.k = Stmt::K::OpenTrash;
    } else if (isWord("reveal") && isWord("anchor", 1)) {
      take();
      take();
      s.k = Stmt::K::RevealAnchor;
      s.values.push_back(expression());
    } else if (isWord("display") && isWord("alert", 1)) {
      take();
      take();
      s.k = Stmt::K::DisplayAlert;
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
          fail("end of line");
        }
      }
    } else if (peek().kind == Tok::Word && !isWord("true") && !isWord("false") &&
               !isWord("ascii") && !isWord("pane") &&
               !(peek(1).kind == Tok::Newline || peek(1).kind == Tok::End ||
                 peek(1).kind == Tok::Amp)) {
      s.k = Stmt::K::Unknown;
      s.name = unknownWords();
      if (isWord("to")) fail("end of line");
    } else {
      s.k = Stmt::K::Expression;
      s.values.push_back(expression());
    }
    return s;
  }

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
        if (isWord("true") || isWord("false")) {
          e.k = Expr::K::Boolean;
          e.boolean = take().lower == "true";
        } else if (isWord("ascii") && isWord("character", 1)) {
          take();
          take();
          e.k = Expr::K::AsciiCharacter;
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
          if (isWord("id")) take();
          e.k = Expr::K::Pane;
          e.items.push_back(primary());
        } else if (isWord("to") || isWord("end") || isWord("tell") || isWord("using")) {
          fail("expression");
        } else {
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

  std::vector<Token> t_;
  std::size_t p_ = 0;
  int depth_ = 0;
  int tellDepth_ = 0;
  std::optional<SyntaxError> error_;
};

}  // namespace

std::variant<std::vector<Stmt>, SyntaxError> parse(std::vector<Token> tokens) {
  return Parser(std::move(tokens)).run();
}

}  // namespace platform::sim::script
