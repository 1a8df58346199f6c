/*
 * Builds statement trees from lexer tokens by recursive descent. block gathers statements until
 * its closing end, statement dispatches on the leading words, and expression descends through or,
 * and, not, comparison, concatenation, coercion, possessive postfix and primary. All methods share
 * the cursor p_ and error_. error_ keeps only the first syntax error, later fail calls change
 * nothing, and callers check error_ after each sub-parse to unwind. Nesting of expressions and
 * blocks is capped, and handler names must be unique across the script.
 */
#include "platform/sim/SimScriptParser.h"

#include <algorithm>
#include <optional>

namespace platform::sim::script {

namespace {

class Parser {
 public:
  explicit Parser(std::vector<Token> tokens) : t_(std::move(tokens)) {}

  // Returns the statements only when no error was recorded, even though block returns a partial
  // body on failure.
  std::variant<std::vector<Stmt>, SyntaxError> run() {
    auto body = block(Block::TopLevel);
    if (error_) return *error_;
    return body;
  }

 private:
  // Lookahead past the end repeats the last token, which is End as lex produces it. So checks like
  // peek(2) need no bounds tests.
  const Token& peek(std::size_t ahead = 0) const { return t_[std::min(p_ + ahead, t_.size() - 1)]; }
  bool isWord(const char* w, std::size_t ahead = 0) const {
    return peek(ahead).kind == Tok::Word && peek(ahead).lower == w;
  }
  bool atStatementEnd() const { return peek().kind == Tok::Newline || peek().kind == Tok::End; }
  // When the cursor is on the last token it stays put, so repeated takes at the end keep returning
  // End.
  const Token& take() {
    const Token& t = t_[p_];
    if (p_ + 1 < t_.size()) ++p_;
    return t;
  }
  // Records the failure only if none is recorded yet, pointing at the current token with a span of
  // at least one byte so that zero-length End tokens still mark a place. It always returns false,
  // so callers can write return fail(...).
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

  // The order of the enumerators must match the kEndWord table in block.
  enum class Block { TopLevel, Tell, If, Handler, Repeat };

  // Statements up to the block's end: the end of the script at the top
  // level, else `end [tell|if|NAME]`; an `if` block also ends at `else`
  // (left for the caller to take).
  std::vector<Stmt> block(Block kind, const std::string& handler = {}) {
    std::vector<Stmt> body;
    // The table is indexed by the Block enumerator, and a handler uses its own name instead. For
    // example, Block::Repeat gives the expected text "end repeat", and a handler named foo gives
    // "end foo".
    static const char* const kEndWord[] = {"", "tell", "if", "", "repeat"};
    const std::string endWord = kind == Block::Handler ? handler : kEndWord[static_cast<int>(kind)];
    const std::string expected = "\"end " + endWord + "\"";
    while (!error_) {
      while (peek().kind == Tok::Newline) take();
      // Reaching End closes only the top level. Any other block is reported as lacking its end
      // line.
      if (peek().kind == Tok::End) {
        if (kind != Block::TopLevel) fail(expected);
        return body;
      }
      // else is left unconsumed here so that ifStatement can take it and parse the else-block.
      if (kind == Block::If && isWord("else")) return body;
      // A bare end, or end followed by the block's own word, closes the block. For example, end
      // tell inside a repeat block leaves tell unconsumed, and the end-of-statement check then
      // reports "end repeat" as expected.
      if (isWord("end")) {
        if (kind == Block::TopLevel) {
          fail("end of line");
          return body;
        }
        take();
        if (isWord(endWord.c_str())) take();
        if (!atStatementEnd()) fail(expected);
        return body;
      }
      // Only top-level statements may define handlers. Every statement must be followed by a line
      // end or the end of the script.
      Stmt s = statement(true, kind == Block::TopLevel);
      if (error_) return body;
      if (!atStatementEnd()) {
        fail("end of line");
        return body;
      }
      body.push_back(std::move(s));
    }
    return body;
  }

  // blockAllowed is false for the single statement after tell ... to or if ... then, so that
  // statement cannot open a multi-line block.
  Stmt statement(bool blockAllowed, bool topLevel = false) {
    Stmt s;
    s.offset = peek().offset;
    if (isWord("tell") || isWord("if") || isWord("repeat")) {
      // Nested blocks are bounded, so the runner never recurses without end.
      if (blockDepth_ >= 100) {
        fail("fewer nested blocks");
        return s;
      }
      // blockDepth_ counts only the blocks currently open, because it is decremented once the
      // nested block has been parsed.
      ++blockDepth_;
      if (isWord("tell"))
        tell(s, blockAllowed);
      else if (isWord("if"))
        ifStatement(s, blockAllowed);
      else
        repeatStatement(s, blockAllowed);
      --blockDepth_;
    } else if (isWord("on") && peek(1).kind == Tok::Word && peek(2).kind == Tok::LParen) {
      // A handler is recognised by on, a word and an opening parenthesis, and it is accepted only
      // at the top level.
      if (!topLevel) {
        fail("a handler only at the script's top level");
        return s;
      }
      handlerDefinition(s);
    } else {
      s = simpleStatement();
    }
    // The span runs up to the next unconsumed token, so trailing blanks and comments are left out.
    // It is zero when nothing was consumed.
    s.length = peek().offset > s.offset ? peek().offset - s.offset : 0;
    return s;
  }

  void tell(Stmt& s, bool blockAllowed) {
    take();
    s.k = Stmt::K::Tell;
    // When target fails, the statement stays a Tell with no body.
    s.target = target();
    if (error_) return;
    // tell X to S takes one statement, which may not itself be a block. Otherwise the line must
    // end, and a block follows that closes at end or end tell.
    if (isWord("to")) {
      take();
      s.body.push_back(statement(false));
    } else if (!blockAllowed) {
      fail("\"to\"");
    } else if (!atStatementEnd()) {
      fail("end of line");
    } else {
      s.body = block(Block::Tell);
    }
  }

  // `if COND then STATEMENT`, or `if COND then` lines [`else` lines] `end if`.
  void ifStatement(Stmt& s, bool blockAllowed) {
    take();
    s.k = Stmt::K::If;
    s.values.push_back(expression());
    // A statement on the same line as then makes a one-line if, which never has an else.
    if (error_ || !expectWord("then")) return;
    if (!atStatementEnd()) {
      s.body.push_back(statement(false));
      return;
    }
    if (!blockAllowed) {
      fail("a statement after \"then\"");
      return;
    }
    // The then-block stops at else or end. A second else inside the else-block is refused.
    s.body = block(Block::If);
    if (error_) return;
    if (isWord("else")) {
      take();
      if (!atStatementEnd()) {
        fail("end of line");
        return;
      }
      s.elseBody = block(Block::If);
      if (!error_ && isWord("else")) fail("\"end if\"");
    }
  }

  // `repeat with NAME in LIST` lines `end [repeat]`.
  void repeatStatement(Stmt& s, bool blockAllowed) {
    take();
    s.k = Stmt::K::Repeat;
    // The loop variable must be a word that is not a keyword, and it is stored in lower case. The
    // list that follows is a full expression.
    if (!expectWord("with")) return;
    if (peek().kind != Tok::Word || isKeyword(peek())) {
      fail("a variable name");
      return;
    }
    s.name = take().lower;
    if (!expectWord("in")) return;
    s.values.push_back(expression());
    if (error_) return;
    // A repeat cannot be the single statement after tell ... to or if ... then.
    if (!blockAllowed) {
      fail("a statement instead of \"repeat\"");
      return;
    }
    if (!atStatementEnd()) {
      fail("end of line");
      return;
    }
    s.body = block(Block::Repeat);
  }

  // `on NAME(P1, P2, ...)` lines `end [NAME]`.
  void handlerDefinition(Stmt& s) {
    // Entered only after statement has seen on, a word and an opening parenthesis, so these three
    // takes need no checks.
    take();
    s.k = Stmt::K::Handler;
    s.name = take().lower;
    take();  // "("
    // For on f() the parameter list stays empty.
    if (peek().kind != Tok::RParen) {
      while (!error_) {
        if (peek().kind != Tok::Word) {
          fail("a parameter name");
          return;
        }
        s.names.push_back(take().lower);
        if (peek().kind != Tok::Comma) break;
        take();
      }
    }
    if (peek().kind != Tok::RParen) {
      fail("\")\"");
      return;
    }
    take();
    if (!atStatementEnd()) {
      fail("end of line");
      return;
    }
    // Names are compared in lower case, so on Foo() and on foo() count as duplicates.
    if (std::find(handlers_.begin(), handlers_.end(), s.name) != handlers_.end()) {
      fail("one handler named \"" + s.name + "\"");
      return;
    }
    handlers_.push_back(s.name);
    // The handler body ends at end, or at end followed by the handler's own name.
    s.body = block(Block::Handler, s.name);
  }

  // `local a, b`, `set {a, b} to ...`: variable names separated by commas.
  std::vector<std::string> variableNames() {
    // At least one name is required, and the list stops at the first token that is not a comma.
    std::vector<std::string> names;
    while (!error_) {
      if (peek().kind != Tok::Word || isKeyword(peek())) {
        fail("a variable name");
        break;
      }
      names.push_back(take().lower);
      if (peek().kind != Tok::Comma) break;
      take();
    }
    return names;
  }

  // Matched against the lower-cased text, so TELL and Tell are keywords too. These words cannot be
  // used as variable or loop names.
  static bool isKeyword(const Token& t) {
    static const char* const kKeywords[] = {
        "to", "end",     "tell", "using", "if",    "then", "else",   "of",  "on",  "my",
        "set", "local", "is",   "through", "thru", "true", "false", "repeat", "and", "or", "not"};
    for (const char* k : kKeywords)
      if (t.lower == k) return true;
    return false;
  }

  Target target() {
    Target target;
    // application X and application id X both name the application with a primary, such as a
    // string or a variable.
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
      // pane is left unconsumed because primary parses pane [id] X itself.
      target.k = Target::K::Pane;
      target.name.push_back(primary());
    } else if (isBrowserPropertyStart() || isFirstItemStart() || isBrowserElementStart()) {
      target.k = Target::K::Object;
      target.name.push_back(postfix());
    } else if (peek().kind == Tok::Word &&
               (isWord("to", 1) || peek(1).kind == Tok::Newline || peek(1).kind == Tok::End)) {
      // A single word followed by to or by the end of the line is a variable that holds the
      // target.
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
    // Collects the words as written until to appears, then skips tokens up to the line end or to.
    // Brackets are counted so that a newline or to inside braces or parentheses does not stop the
    // skip. For example, foo bar {1, to} returns "foo bar" and consumes the braces.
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

  // Accepts using command down or using {command down, shift down}. Each key is stored as KEY
  // down.
  std::vector<std::string> modifiers() {
    std::vector<std::string> out;
    if (!isWord("using")) return out;
    take();
    // The lambda returns false on error, which is fail's result, so callers stop at the first bad
    // key.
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
      // An empty list holds no key down.
      if (peek().kind == Tok::RBrace) {
        take();
        return out;
      }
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

  // The branches are tried in a fixed order, so earlier and more specific forms win. For example,
  // set the current pane to X becomes SetCurrentPane before the generic set branch can take
  // current as a variable.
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
      } else if ((isWord("url") && (isWord("of", 1) || isWord("to", 1))) ||
                 (isWord("current") && isWord("tab", 1))) {
        // name becomes url or current tab. The of container is optional.
        s.k = Stmt::K::SetProperty;
        s.name = take().lower;
        if (s.name == "current") s.name += " " + take().lower;
        if (isWord("of")) {
          take();
          s.values.push_back(postfix());
        }
      } else if (isWord("frontmost") && isWord("of", 1) && isWord("process", 2)) {
        // Takes frontmost, of and process, then reads the process as a primary.
        take();
        take();
        take();
        s.k = Stmt::K::SetProcessFrontmost;
        s.values.push_back(primary());
      } else if (peek().kind == Tok::LBrace) {
        // set {a, b} to X: names holds the variables in order.
        take();
        s.k = Stmt::K::SetList;
        s.names = variableNames();
        if (error_) return s;
        if (peek().kind != Tok::RBrace) {
          fail("\"}\"");
          return s;
        }
        take();
      } else if (peek().kind == Tok::Word) {
        // A plain word becomes the variable to assign. A keyword is not rejected here.
        s.k = Stmt::K::Set;
        s.name = take().lower;
      } else {
        fail("a variable name");
        return s;
      }
      // Every set form needs to followed by an expression.
      if (!expectWord("to")) return s;
      s.values.push_back(expression());
    } else if (isWord("return")) {
      take();
      s.k = Stmt::K::Return;
      // return at the end of a line carries no value.
      if (!atStatementEnd()) s.values.push_back(expression());
    } else if (isWord("activate") && (peek(1).kind == Tok::Newline || peek(1).kind == Tok::End)) {
      // activate and quit are statements only when they stand alone on the line.
      take();
      s.k = Stmt::K::Activate;
    } else if (isWord("quit") && (peek(1).kind == Tok::Newline || peek(1).kind == Tok::End)) {
      take();
      s.k = Stmt::K::Quit;
    } else if (isWord("local")) {
      take();
      s.k = Stmt::K::Local;
      s.names = variableNames();
    } else if (isWord("click")) {
      take();
      s.k = Stmt::K::Click;
      s.values.push_back(expression());
    } else if (isWord("do") && isWord("shell", 1) && isWord("script", 2)) {
      for (int i = 0; i < 3; ++i) take();
      s.k = Stmt::K::ShellScript;
      s.values.push_back(expression());
    } else if (isWord("key") && isWord("code", 1)) {
      take();
      take();
      s.k = Stmt::K::KeyCode;
      // The key code is a primary, so that using and what follows remain for modifiers.
      s.values.push_back(primary());
      s.modifiers = modifiers();
    } else if (isWord("keystroke")) {
      take();
      s.k = Stmt::K::Keystroke;
      s.values.push_back(expression());
      s.modifiers = modifiers();
    } else if (isWord("make") && isWord("new", 1)) {
      // make new is parsed by primary, which calls make.
      s.k = Stmt::K::Expression;
      s.values.push_back(expression());
    } else if (isWord("delay") &&
               (peek(1).kind == Tok::Number || peek(1).kind == Tok::LParen ||
                peek(1).kind == Tok::String ||
                (peek(1).kind == Tok::Word && !isKeyword(peek(1))))) {
      // delay is taken only when a value can follow it. Otherwise the line falls through to later
      // branches.
      take();
      s.k = Stmt::K::Delay;
      s.values.push_back(expression());
    } else if (isWord("open") && isWord("location", 1)) {
      take();
      take();
      s.k = Stmt::K::OpenLocation;
      s.values.push_back(expression());
    } else if (isWord("empty") &&
               (isWord("trash", 1) || (isWord("the", 1) && isWord("trash", 2)))) {
      take();
      if (isWord("the")) take();
      take();
      s.k = Stmt::K::EmptyTrash;
      if (isWord("with") || isWord("without")) {
        // Only the words warns before emptying are checked. The statement keeps no value for with
        // or without.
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
      // values and alertLabels stay parallel, and the first label is title. For example, display
      // alert "A" message "B" gives labels {title, message} and values {"A", "B"}.
      s.k = Stmt::K::DisplayAlert;
      s.values.push_back(expression());
      s.alertLabels.push_back("title");
      while (!error_ && !atStatementEnd()) {
        if (isWord("message") || isWord("buttons")) {
          s.alertLabels.push_back(take().lower);
          s.values.push_back(expression());
        } else if ((isWord("default") || isWord("cancel")) && isWord("button", 1)) {
          // default button and cancel button are labelled default and cancel, and the word button
          // is dropped.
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
          // fail sets error_, and the loop condition then ends the loop.
          fail("end of line");
        }
      }
    } else if (isCallStart()) {
      // A handler call used as a statement: NAME(...) or my NAME(...).
      s.k = Stmt::K::Expression;
      s.values.push_back(expression());
    } else if (peek().kind == Tok::Word && !isKeyword(peek()) && peek(1).kind == Tok::String &&
               (peek(2).kind == Tok::Newline || peek(2).kind == Tok::End)) {
      // A verb of the addressed application with its direct parameter.
      s.k = Stmt::K::Command;
      // The verb keeps its written case, unlike variable and handler names.
      s.name = take().text;
      s.values.push_back(primary());
    } else if (peek().kind == Tok::Word && !isWord("true") && !isWord("false") &&
               !isWord("ascii") && !isWord("pane") &&
               !(peek(1).kind == Tok::Newline || peek(1).kind == Tok::End ||
                 peek(1).kind == Tok::Amp)) {
      // Any other word not followed by a line end or & starts an unknown statement. Its leading
      // words are kept and the rest is skipped. A to left over outside brackets is reported as an
      // error.
      s.k = Stmt::K::Unknown;
      s.name = unknownWords();
      if (isWord("to")) fail("end of line");
    } else {
      s.k = Stmt::K::Expression;
      // What remains (a lone word, a literal or a concatenation) is parsed as an expression.
      s.values.push_back(expression());
    }
    return s;
  }

  // Comparisons joined by `or` and `and` (`and` binding tighter), each
  // perhaps negated by `not`.
  Expr expression() { return logical("or"); }

  // Called with or, its operands are and-chains. Called with and, they are negations. The chains
  // associate to the left, so a or b or c becomes Logical(Logical(a, b), c).
  Expr logical(const char* op) {
    const bool isOr = std::string(op) == "or";
    Expr left = isOr ? logical("and") : negation();
    while (!error_ && isWord(op)) {
      take();
      Expr e;
      e.k = Expr::K::Logical;
      e.text = op;
      e.offset = left.offset;
      e.items.push_back(std::move(left));
      e.items.push_back(isOr ? logical("and") : negation());
      e.length = peek().offset - e.offset;
      left = std::move(e);
    }
    return left;
  }

  Expr negation() {
    // not binds more loosely than comparison, so not a = b negates the whole comparison. Stacked
    // nots recurse, capped by the depth_ counter that primary shares.
    if (!isWord("not")) return comparison();
    Expr e;
    e.k = Expr::K::Not;
    e.offset = take().offset;
    if (++depth_ > 200) {
      fail("a shallower expression");
      --depth_;
      return e;
    }
    e.items.push_back(negation());
    --depth_;
    e.length = peek().offset - e.offset;
    return e;
  }

  // A comparison of two concatenations, or one of them.
  Expr comparison() {
    // Only one comparison is parsed. In a = b = c the second = is left over, and block then
    // reports that it expected an end of line.
    Expr left = concatenation();
    std::string op;
    if (peek().kind == Tok::Compare) {
      op = take().text;
    } else if (isWord("is")) {
      // is, is not, is equal to and is not equal to map to = and !=.
      take();
      op = "=";
      if (isWord("not")) {
        take();
        op = "!=";
      }
      if (isWord("equal") && isWord("to", 1)) {
        take();
        take();
      }
    } else {
      return left;
    }
    Expr e;
    e.k = Expr::K::Compare;
    e.text = op;
    e.offset = left.offset;
    e.items.push_back(std::move(left));
    e.items.push_back(concatenation());
    e.length = peek().offset - e.offset;
    return e;
  }

  // A chain stays flat: a & b & c becomes one Concat node with three items.
  Expr concatenation() {
    Expr first = coerced();
    if (peek().kind != Tok::Amp) return first;
    Expr concat;
    concat.k = Expr::K::Concat;
    concat.offset = first.offset;
    concat.items.push_back(std::move(first));
    while (!error_ && peek().kind == Tok::Amp) {
      take();
      concat.items.push_back(coerced());
    }
    concat.length = peek().offset - concat.offset;
    return concat;
  }

  // `X as string` (or `as text`).
  Expr coerced() {
    Expr e = postfix();
    // Only as string and as text are consumed. Any other as is left for the caller.
    if (error_ || !isWord("as") || !(isWord("string", 1) || isWord("text", 1))) return e;
    take();
    take();
    Expr c;
    c.k = Expr::K::Coerce;
    c.offset = e.offset;
    c.items.push_back(std::move(e));
    c.length = peek().offset - c.offset;
    return c;
  }

  // A value followed by `'s` properties and elements: `x's length`,
  // `p's (menu bar 1)'s menu item f`.
  Expr postfix() {
    // Each 's wraps the result built so far. In x's item 1 the Element's of holds x, and a second
    // 's wraps that Element in turn.
    Expr e = primary();
    while (!error_ && peek().kind == Tok::Possessive) {
      take();
      Expr member;
      member.offset = peek().offset;
      if (isWord("length")) {
        take();
        member.k = Expr::K::Length;
      } else if (peek().kind == Tok::LParen) {
        take();
        member = expression();
        if (peek().kind != Tok::RParen) {
          fail("\")\"");
          break;
        }
        take();
      } else if (isElementStart()) {
        member = element(false);
      } else {
        fail("a property or element");
        break;
      }
      // The member must be an element or length with no container of its own. So a parenthesised
      // (item 1 of y) after 's is refused.
      if ((member.k != Expr::K::Element && member.k != Expr::K::Length) || !member.of.empty()) {
        fail("a property or element");
        break;
      }
      member.of.push_back(std::move(e));
      // The member's span is widened to start at its owner, so errors cover the whole chain.
      member.length = peek().offset - member.of.front().offset;
      member.offset = member.of.front().offset;
      e = std::move(member);
    }
    return e;
  }

  bool isElementStart() const {
    return isWord("item") || isWord("items") || isWord("process") || isWord("menu") ||
           isBrowserElementStart();
  }
  // `window N`, `tab N`.
  bool isBrowserElementStart() const {
    // window and tab are elements only when a number follows, so a bare window can still be a
    // variable.
    return (isWord("window") || isWord("tab")) && peek(1).kind == Tok::Number;
  }
  // `URL of X`, `miniaturized of X`, `active tab [of X]`, `current tab [of X]`.
  bool isBrowserPropertyStart() const {
    return ((isWord("url") || isWord("miniaturized")) && isWord("of", 1)) ||
           ((isWord("active") || isWord("current")) && isWord("tab", 1));
  }
  // `first item in L` (or `of L`).
  bool isFirstItemStart() const {
    return isWord("first") && isWord("item", 1) && (isWord("in", 2) || isWord("of", 2));
  }
  bool isCallStart() const {
    // ascii, pane and element words are excluded because their own forms may be followed by a
    // parenthesis, as in item (n).
    if (isWord("my")) return peek(1).kind == Tok::Word && peek(2).kind == Tok::LParen;
    return peek().kind == Tok::Word && !isKeyword(peek()) && peek(1).kind == Tok::LParen &&
           !isWord("ascii") && !isWord("pane") && !isElementStart();
  }

  // `CLASS SELECTOR [through END] [of CONTAINER]`.
  Expr element(bool allowOf) {
    // e.text holds the element class and items holds the selector. With through or thru, e.boolean
    // marks a range and items holds the start and end.
    Expr e;
    e.k = Expr::K::Element;
    e.offset = peek().offset;
    if (isWord("item") || isWord("items")) {
      take();
      e.text = "item";
    } else if (isWord("window") || isWord("tab")) {
      e.text = take().lower;
    } else if (isWord("process")) {
      take();
      e.text = "process";
    } else {
      // Reached only through isElementStart, so the remaining word here is menu.
      take();  // "menu"
      e.text = "menu";
      if (isWord("bar")) {
        take();
        e.text = "menu bar";
        if (isWord("item")) {
          take();
          e.text = "menu bar item";
        }
      } else if (isWord("item")) {
        take();
        e.text = "menu item";
      }
    }
    e.items.push_back(primary());
    if (!error_ && (isWord("through") || isWord("thru"))) {
      take();
      e.boolean = true;
      e.items.push_back(primary());
    }
    // postfix passes allowOf as false, since there the 's owner supplies the container.
    if (!error_ && allowOf && isWord("of")) {
      take();
      e.of.push_back(postfix());
    }
    e.length = peek().offset > e.offset ? peek().offset - e.offset : 0;
    return e;
  }

  // `make new CLASS [at [the] end|beginning of LOCATION] [with properties RECORD]`.
  void make(Expr& e) {
    // Takes make and new, then the class word. e.of holds the location and e.items holds the
    // properties record.
    take();
    take();
    e.k = Expr::K::Make;
    e.text = take().lower;
    if (isWord("at")) {
      take();
      if (isWord("the")) take();
      // Accepts at L, at end of L and at the beginning of L.
      if ((isWord("end") || isWord("beginning")) && isWord("of", 1)) {
        take();
        take();
      }
      e.of.push_back(postfix());
    }
    if (!error_ && isWord("with") && isWord("properties", 1)) {
      take();
      take();
      if (peek().kind != Tok::LBrace) {
        fail("a record");
        return;
      }
      e.items.push_back(listOrRecord());
    }
  }

  // `[my] NAME(ARGUMENTS)`.
  Expr call() {
    Expr e;
    e.k = Expr::K::Call;
    e.offset = peek().offset;
    // e.boolean marks the my form. written keeps the spelling and text the lower-case name.
    if (isWord("my")) {
      take();
      e.boolean = true;
    }
    e.written = peek().text;
    e.text = take().lower;
    // isCallStart has already guaranteed the opening parenthesis.
    take();  // "("
    if (peek().kind != Tok::RParen) {
      while (!error_) {
        e.items.push_back(expression());
        if (peek().kind != Tok::Comma) break;
        take();
      }
    }
    if (!error_ && peek().kind != Tok::RParen) fail("\",\" or \")\"");
    if (!error_) take();
    e.length = peek().offset > e.offset ? peek().offset - e.offset : 0;
    return e;
  }

  Expr primary() {
    Expr e;
    e.offset = peek().offset;
    // Every nested primary counts, including parentheses, list items and selectors, so input
    // nested more than 200 deep fails instead of exhausting the stack. The decrement at the end
    // keeps the count balanced.
    if (++depth_ > 200) {
      fail("a shallower expression");
      --depth_;
      return e;
    }
    // t refers into t_, which the parser never modifies, so the reference stays valid across
    // takes.
    const Token& t = peek();
    switch (t.kind) {
      case Tok::String:
        e.k = Expr::K::Text;
        e.text = take().text;
        break;
      case Tok::Number:
        // The choice between Integer and Real follows the lexer's isInteger.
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
        // Parentheses add no node of their own; the inner expression is returned in their place.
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
          // Compared in lower case, so TRUE and True are accepted too.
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
            // e.boolean marks the as alias suffix.
            e.boolean = true;
          }
        } else if (isWord("pane")) {
          take();
          // pane id X is accepted as well as pane X.
          if (isWord("id")) take();
          e.k = Expr::K::Pane;
          e.items.push_back(primary());
        } else if (isElementStart()) {
          e = element(true);
        } else if (isFirstItemStart()) {
          // `first item in L`: item 1 of L.
          take();
          // Takes first, item and in or of.
          take();
          take();
          e.k = Expr::K::Element;
          e.text = "item";
          Expr one;
          one.k = Expr::K::Integer;
          one.integer = 1;
          one.offset = e.offset;
          // The implied index 1 takes its offset from the word first.
          e.items.push_back(one);
          e.of.push_back(postfix());
        } else if (isBrowserPropertyStart()) {
          e.k = Expr::K::Property;
          e.text = take().lower;
          // active and current are joined with tab, giving active tab or current tab.
          if (isWord("tab")) e.text += " " + take().lower;
          if (isWord("of")) {
            take();
            e.of.push_back(postfix());
          }
        } else if (isWord("every") && (isWord("window", 1) || isWord("tab", 1))) {
          take();
          e.k = Expr::K::Every;
          // e.text is window or tab.
          e.text = take().lower;
          if (isWord("of")) {
            take();
            e.of.push_back(postfix());
          }
        } else if (isWord("missing") && isWord("value", 1)) {
          take();
          take();
          e.k = Expr::K::MissingValue;
        } else if (isWord("exists")) {
          take();
          e.k = Expr::K::Exists;
          e.items.push_back(postfix());
        } else if (isWord("processes") && isWord("where", 1) && isWord("name", 2) &&
                   isWord("is", 3)) {
          // The operand is a concatenation, so "a" & b works but a comparison after it is left
          // over.
          for (int i = 0; i < 4; ++i) take();
          e.k = Expr::K::ProcessesNamed;
          e.items.push_back(concatenation());
        } else if (isWord("make") && isWord("new", 1) && peek(2).kind == Tok::Word) {
          make(e);
        } else if (isWord("length") && isWord("of", 1)) {
          take();
          take();
          e.k = Expr::K::Length;
          e.of.push_back(postfix());
        } else if (isCallStart()) {
          e = call();
        } else if (isKeyword(t)) {
          // Any other keyword cannot start an expression.
          fail("expression");
        } else {
          e.k = Expr::K::Variable;
          e.written = peek().text;
          // Variables are stored in lower case, and written keeps the spelling from the script.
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
    // The braces hold a record when the first entry starts with one or more words followed by a
    // colon, as in {default button: 1}. Otherwise they hold a list, as in {a, b}.
    e.offset = take().offset;  // "{"
    e.k = Expr::K::List;
    if (peek().kind == Tok::RBrace) {
      take();
      return e;
    }
    std::size_t words = 0;
    while (peek(words).kind == Tok::Word) ++words;
    // Once the braces are a record, every later entry must also have a label. Labels of several
    // words are joined with single spaces.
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

  // p_ indexes t_. depth_ counts open expression levels and blockDepth_ counts open blocks.
  // handlers_ lists the names defined so far, and error_ holds the first failure.
  std::vector<Token> t_;
  std::size_t p_ = 0;
  int depth_ = 0;
  int blockDepth_ = 0;
  std::vector<std::string> handlers_;
  std::optional<SyntaxError> error_;
};

}  // namespace

// The tokens are moved into the parser, and a single run() produces either the tree or the first
// error.
std::variant<std::vector<Stmt>, SyntaxError> parse(std::vector<Token> tokens) {
  return Parser(std::move(tokens)).run();
}

}  // namespace platform::sim::script
