#pragma once
// The simulated script runner's syntax tree and its parser.
#include <cstddef>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "platform/sim/SimScriptLexer.h"

namespace platform::sim::script {

struct Expr {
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
    PosixFile,  // `POSIX file TEXT [as alias]`; boolean: as alias
    // `CLASS SELECTOR [through END] [of CONTAINER]` or `CONTAINER's CLASS ...`:
    // text the class ("item", "process", "menu bar", "menu bar item", "menu",
    // "menu item"); items the selector and the range's end; boolean: a range.
    Element,
    Length,  // `length of X`, `X's length`
    Call,    // a handler call; text the name (lower case); items the arguments; boolean: `my`
    Compare,  // text the operator ("=", "!=", "<", ">", "<=", ">="); items both sides
    // Browser scripting:
    Every,           // `every CLASS [of CONTAINER]`; text the class ("window", "tab")
    Property,        // `NAME [of CONTAINER]`; text "url", "miniaturized", "active tab", "current tab"
    Make,            // `make new CLASS [at [the] end of LOCATION] [with properties RECORD]`:
                     // text the class; of the location; items the record
    MissingValue,    // `missing value`
    Not,             // `not X`; items the operand
    Logical,         // `A and B`, `A or B`; text "and" or "or"; items both sides
    Exists,          // `exists X`; items the operand
    ProcessesNamed,  // System Events' `processes where name is X`; items X
    Coerce           // `X as string|text`; items the operand
  };
  K k = K::Text;
  std::string text;     // text value, variable name (lower case)
  std::string written;  // a variable's name as written
  std::int64_t integer = 0;
  double real = 0;
  bool boolean = false;
  std::vector<Expr> items;  // list items, record values, concatenated parts, the one operand
  std::vector<std::string> labels;
  std::vector<Expr> of;  // the container of an element or length, when given
  std::size_t offset = 0, length = 0;
};

struct Target {
  // Object: a window or tab reached by an expression (`tell active tab`).
  enum class K { Application, ApplicationId, Me, Variable, Pane, Object, Unsupported };
  K k = K::Me;
  std::vector<Expr> name;  // the one expression naming it
  std::string word;        // variable name, or the words of an unsupported target
};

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
    OpenTrash,
    SetProcessFrontmost,
    Quit,
    Handler,      // `on NAME(PARAMETERS)`: name, names (the parameters), body
    Local,        // `local NAMES`: declares nothing the runner needs
    SetList,      // `set {NAMES} to VALUE`
    If,           // values: the condition; body, elseBody
    Click,        // System Events' `click ELEMENT`
    ShellScript,  // `do shell script TEXT`
    Command,      // `VERB "PARAMETER"`: name as written; values: the parameter
    Repeat,       // `repeat with NAME in LIST`: name, values: the list, body
    Delay,        // `delay SECONDS`
    OpenLocation, // `open location TEXT`
    // `set PROPERTY [of OBJECT] to VALUE`: name the property ("url", "current
    // tab"); values: the object when given, then the value
    SetProperty,
    Unknown
  };
  K k = K::Expression;
  Target target;
  std::vector<Stmt> body;
  std::string name;          // variable of `set`; words of an unknown command
  std::vector<Expr> values;  // the statement's expressions, see the parser
  std::vector<std::string> modifiers;
  std::vector<std::string> names;  // handler parameters, `set {...}` variables (lower case)
  std::vector<Stmt> elseBody;
  std::string style;                     // display alert
  std::vector<std::string> alertLabels;  // which of values are which parameter
  std::size_t offset = 0, length = 0;
};

// The statements of the whole script, or the first syntax error.
std::variant<std::vector<Stmt>, SyntaxError> parse(std::vector<Token> tokens);

}  // namespace platform::sim::script

namespace platform {

class CompiledAppleScript {
 public:
  std::vector<sim::script::Stmt> statements;
};

}  // namespace platform
