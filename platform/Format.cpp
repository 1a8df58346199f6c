/*
 * Expands printf-style directives against arguments that already carry their kind, and every C
 * format handed to snprintf is built here from parsed pieces. formatString parses flags, width,
 * precision and skipped length modifiers into a Directive. It then either copies an unknown
 * directive out as written or passes the next argument to render. render converts between kinds
 * where it can: numbers go through cDirective and cFormat, and text goes through padText, which
 * counts width in UTF-8 characters.
 */
#include "platform/Format.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

namespace platform {

namespace {

// Widths and precisions beyond this are not formatting, they are an attack
// on memory; such a directive is copied out as text.
constexpr int kMaxFieldWidth = 4096;

// Width and precision are -1 when absent, otherwise 0 to kMaxFieldWidth.
struct Directive {
  bool minus = false, plus = false, space = false, hash = false, zero = false;
  int width = -1;
  int precision = -1;
  char conversion = 0;
};

template <class... T>
std::string cFormat(const std::string& fmt, T... values) {
  // Measures first with a null buffer; zero or a negative error gives empty text. The second call
  // needs one extra byte for snprintf's terminator, which resize then drops.
  int needed = std::snprintf(nullptr, 0, fmt.c_str(), values...);
  if (needed <= 0) return {};
  std::string out(static_cast<std::size_t>(needed) + 1, '\0');
  std::snprintf(out.data(), out.size(), fmt.c_str(), values...);
  out.resize(static_cast<std::size_t>(needed));
  return out;
}

// A printf format for one argument, built only from validated pieces.
std::string cDirective(const Directive& d, const char* length, char conversion, bool allowHash,
                       bool allowZero, bool allowSign, bool allowPrecision) {
  // The allow switches drop flags the caller's conversion does not take: "%+#5x" keeps only '#'
  // and the width, becoming "%#5llx".
  std::string f = "%";
  if (d.minus) f += '-';
  if (allowSign && d.plus) f += '+';
  if (allowSign && d.space) f += ' ';
  if (allowHash && d.hash) f += '#';
  if (allowZero && d.zero) f += '0';
  if (d.width >= 0) f += std::to_string(d.width);
  if (allowPrecision && d.precision >= 0) {
    f += '.';
    f += std::to_string(d.precision);
  }
  f += length;
  f += conversion;
  return f;
}

// Truncates toward zero; NaN becomes 0 and anything at or beyond ±2^63 saturates, so the cast
// never sees an out-of-range double: 1e19 gives INT64_MAX.
std::int64_t toInteger(double v) {
  if (std::isnan(v)) return 0;
  if (v >= 9223372036854775807.0) return std::numeric_limits<std::int64_t>::max();
  if (v <= -9223372036854775808.0) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(v);
}

std::string pointerText(std::uintptr_t p) {
  return cFormat("0x%llx", static_cast<unsigned long long>(p));
}

std::string shortestReal(double v) {
  char buf[64];
  // Without a format, to_chars gives the shortest text that reads back to the same double:
  // 1234567.0 gives "1234567" where %g would give "1.23457e+06".
  auto result = std::to_chars(buf, buf + sizeof buf, v);
  if (result.ec != std::errc()) return cFormat("%g", v);
  return std::string(buf, result.ptr);
}

// Text of any argument, as %@ shows it.
std::string describe(const FormatArg& arg) {
  const auto& v = arg.value();
  if (const auto* s = std::get_if<std::string>(&v)) return *s;
  if (const auto* i = std::get_if<std::int64_t>(&v)) return std::to_string(*i);
  if (const auto* d = std::get_if<double>(&v)) return shortestReal(*d);
  return pointerText(reinterpret_cast<std::uintptr_t>(std::get<const void*>(v)));
}

// Number of bytes of the first `chars` UTF-8 characters of `s`.
std::size_t utf8Prefix(const std::string& s, std::size_t chars) {
  // Takes one lead byte, then the continuation bytes (10xxxxxx) after it, per character: "héllo"
  // with 2 characters gives 3 bytes.
  std::size_t i = 0;
  while (i < s.size() && chars > 0) {
    ++i;
    while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) ++i;
    --chars;
  }
  return i;
}

std::size_t utf8Length(const std::string& s) {
  std::size_t n = 0;
  for (unsigned char c : s)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

// Width and precision for text: precision keeps that many characters,
// width pads with spaces (on the right with '-').
std::string padText(std::string text, const Directive& d) {
  // Precision cuts at a character boundary before width is measured, and padding is always spaces,
  // whatever the '0' flag says: "%-6.2@" on "héllo" gives "hé" and four spaces.
  if (d.precision >= 0) text.resize(utf8Prefix(text, static_cast<std::size_t>(d.precision)));
  std::size_t len = utf8Length(text);
  if (d.width > 0 && len < static_cast<std::size_t>(d.width)) {
    std::string pad(static_cast<std::size_t>(d.width) - len, ' ');
    text = d.minus ? text + pad : pad + text;
  }
  return text;
}

std::string utf8Char(std::int64_t code) {
  // Zero, negatives, values beyond U+10FFFF and surrogate halves give empty text; otherwise 1 to 4
  // bytes, e.g. 0x20AC gives E2 82 AC.
  if (code <= 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return {};
  std::string out;
  auto c = static_cast<std::uint32_t>(code);
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
  return out;
}

std::string formatSigned(const Directive& d, std::int64_t value) {
  // '0' is kept only without a precision, where printf would ignore it anyway; '#' never applies
  // to d.
  return cFormat(cDirective(d, "ll", 'd', false, d.precision < 0, true, true),
                 static_cast<long long>(value));
}

std::string formatUnsigned(const Directive& d, char conversion, std::uint64_t value) {
  // '#' passes for x, X and o, and signs never do; a negative int64 wraps, so -1 under %u gives
  // 18446744073709551615.
  return cFormat(cDirective(d, "ll", conversion, conversion != 'u', d.precision < 0, false, true),
                 static_cast<unsigned long long>(value));
}

std::string formatReal(const Directive& d, char conversion, double value) {
  return cFormat(cDirective(d, "", conversion, true, true, true, true), value);
}

std::string render(const Directive& d, const FormatArg* arg) {
  if (!arg) return {};
  const auto& v = arg->value();
  const auto* s = std::get_if<std::string>(&v);
  const auto* i = std::get_if<std::int64_t>(&v);
  const auto* r = std::get_if<double>(&v);
  const auto* p = std::get_if<const void*>(&v);
  // Each case tries the argument kinds in turn, and text that is no number falls back to padText:
  // "%d" with "abc" shows "abc", and 2.9 under %d shows 2 through toInteger.
  switch (d.conversion) {
    case '@':
    case 's':
      return padText(describe(*arg), d);
    case 'd':
    case 'i':
      if (i) return formatSigned(d, *i);
      if (r) return formatSigned(d, toInteger(*r));
      if (p)
        return formatSigned(d, static_cast<std::int64_t>(reinterpret_cast<std::uintptr_t>(*p)));
      return padText(*s, d);
    case 'u':
    case 'x':
    case 'X':
    case 'o':
      if (i) return formatUnsigned(d, d.conversion, static_cast<std::uint64_t>(*i));
      if (r) return formatUnsigned(d, d.conversion, static_cast<std::uint64_t>(toInteger(*r)));
      if (p) return formatUnsigned(d, d.conversion, reinterpret_cast<std::uintptr_t>(*p));
      return padText(*s, d);
    case 'f':
    case 'F':
    case 'e':
    case 'E':
    case 'g':
    case 'G':
      if (r) return formatReal(d, d.conversion, *r);
      if (i) return formatReal(d, d.conversion, static_cast<double>(*i));
      if (p) return padText(describe(*arg), d);
      return padText(*s, d);
    case 'p': {
      // Precision would cut the hex digits, so only width applies.
      Directive textual = d;
      textual.precision = -1;
      if (p) return padText(pointerText(reinterpret_cast<std::uintptr_t>(*p)), textual);
      if (i) return padText(pointerText(static_cast<std::uintptr_t>(*i)), textual);
      return padText(describe(*arg), textual);
    }
    case 'c':
    case 'C': {
      Directive textual = d;
      textual.precision = -1;
      // An integer is one code point; an invalid one leaves only the padding.
      if (i) return padText(utf8Char(*i), textual);
      if (s) return padText(*s, textual);
      return padText(describe(*arg), textual);
    }
    default:
      return {};
  }
}

// No digits leaves out at -1 and still succeeds. The limit is checked after each digit, so
// "%99999d" fails at its fourth 9 with pos left on it.
bool parseNumber(std::string_view f, std::size_t& pos, int& out) {
  long value = 0;
  bool any = false;
  while (pos < f.size() && f[pos] >= '0' && f[pos] <= '9') {
    value = value * 10 + (f[pos] - '0');
    if (value > kMaxFieldWidth) return false;
    ++pos;
    any = true;
  }
  out = any ? static_cast<int>(value) : -1;
  return true;
}

}  // namespace

std::string formatString(std::string_view format, const std::vector<FormatArg>& args) {
  std::string out;
  out.reserve(format.size() + 16 * args.size());
  std::size_t next = 0;
  std::size_t pos = 0;
  while (pos < format.size()) {
    std::size_t percent = format.find('%', pos);
    if (percent == std::string_view::npos) {
      out.append(format.substr(pos));
      break;
    }
    out.append(format.substr(pos, percent - pos));
    std::size_t p = percent + 1;
    if (p < format.size() && format[p] == '%') {
      out += '%';
      pos = p + 1;
      continue;
    }
    Directive d;
    for (; p < format.size(); ++p) {
      char c = format[p];
      if (c == '-')
        d.minus = true;
      else if (c == '+')
        d.plus = true;
      else if (c == ' ')
        d.space = true;
      else if (c == '#')
        d.hash = true;
      else if (c == '0')
        d.zero = true;
      else
        break;
    }
    bool valid = parseNumber(format, p, d.width);
    if (valid && p < format.size() && format[p] == '.') {
      ++p;
      valid = parseNumber(format, p, d.precision);
      // A bare '.' means precision 0, as in printf: "%.f" with 2.5 gives "2".
      if (valid && d.precision < 0) d.precision = 0;
    }
    // Length modifiers say how the caller's integer was sized; every
    // argument here is already 64 bits, so they are read and dropped.
    while (valid && p < format.size() &&
           (format[p] == 'l' || format[p] == 'h' || format[p] == 'q' || format[p] == 'L' ||
            format[p] == 'z' || format[p] == 't' || format[p] == 'j'))
      ++p;
    if (valid && p < format.size()) {
      switch (format[p]) {
        case '@':
        case 's':
        case 'd':
        case 'i':
        case 'u':
        case 'x':
        case 'X':
        case 'o':
        case 'f':
        case 'F':
        case 'e':
        case 'E':
        case 'g':
        case 'G':
        case 'p':
        case 'c':
        case 'C':
          d.conversion = format[p];
          break;
        default:
          valid = false;
      }
    } else {
      valid = false;
    }
    if (!valid) {
      // Not a directive we know: show it as written and use no argument.
      std::size_t end = p < format.size() ? p + 1 : format.size();
      out.append(format.substr(percent, end - percent));
      pos = end;
      continue;
    }
    // The index advances even past the end, so every later directive also finds no argument.
    const FormatArg* arg = next < args.size() ? &args[next] : nullptr;
    ++next;
    out += render(d, arg);
    pos = p + 1;
  }
  return out;
}

}  // namespace platform
