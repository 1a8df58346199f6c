#pragma once
// Tokens of the simulated script runner's language.
#include <cstddef>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace platform::sim::script {

// ---- Tokens ------------------------------------------------------------------

enum class Tok {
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
  Possessive,  // 's
  Compare,     // = < > <= >= and their single-character forms; text holds the ASCII form
  Newline,
  End
};

struct Token {
  Tok kind = Tok::End;
  std::string text;   // a word as written, a string's value
  std::string lower;  // a word in lower case
  bool isInteger = true;
  std::int64_t integer = 0;
  double real = 0;
  std::size_t offset = 0, length = 0;
};

struct SyntaxError {
  std::string brief;
  std::size_t offset = 0, length = 0;
};

// The text in lower case (ASCII).
std::string lowered(std::string s);

// A token as a syntax error names it.
std::string describe(const Token& t);

// The source's tokens, ending with Tok::End, or the first syntax error.
std::variant<std::vector<Token>, SyntaxError> lex(const std::string& source);

}  // namespace platform::sim::script
