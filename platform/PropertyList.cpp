#include "platform/PropertyList.h"

#include <plist/plist.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>

#include "platform/Paths.h"

namespace platform {

// ---- PlistValue -----------------------------------------------------------

std::optional<std::int64_t> PlistValue::asInteger() const {
  if (const bool* b = boolean()) return *b ? 1 : 0;
  if (const std::int64_t* i = integer()) return *i;
  if (const double* d = real()) {
    if (std::isnan(*d)) return 0;
    // Out-of-range reals saturate rather than overflow the conversion.
    if (*d >= 9223372036854775807.0) return std::numeric_limits<std::int64_t>::max();
    if (*d <= -9223372036854775808.0) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(*d);
  }
  return std::nullopt;
}

std::optional<double> PlistValue::asReal() const {
  if (const bool* b = boolean()) return *b ? 1.0 : 0.0;
  if (const std::int64_t* i = integer()) return static_cast<double>(*i);
  if (const double* d = real()) return *d;
  return std::nullopt;
}

std::optional<bool> PlistValue::asBool() const {
  if (const bool* b = boolean()) return *b;
  if (const std::int64_t* i = integer()) return *i != 0;
  if (const double* d = real()) return *d != 0.0;
  return std::nullopt;
}

// Values are equal when they are of the same kind and hold the same value;
// an integer 1 and a real 1.0 differ, so a kind change is never hidden.
bool PlistValue::operator==(const PlistValue& other) const {
  return v_ == other.v_;
}

const PlistValue* find(const PlistDictionary& dict, const std::string& key) {
  auto it = dict.find(key);
  return it == dict.end() ? nullptr : &it->second;
}

const std::string* findString(const PlistDictionary& dict, const std::string& key) {
  const PlistValue* value = find(dict, key);
  return value ? value->string() : nullptr;
}

namespace {

constexpr double kSecondsFrom1970To2001 = 978307200.0;

Error corrupt(const std::string& why) {
  return makeError(kPlatformErrorDomain, kPlistReadCorruptError, "malformed property list: " + why);
}

Error invalid(const std::string& why) {
  return makeError(kPlatformErrorDomain, kPlistWriteInvalidError,
                   "cannot write property list: " + why);
}

struct PlistDeleter {
  void operator()(plist_t p) const {
    if (p) plist_free(p);
  }
};
using PlistPtr = std::unique_ptr<void, PlistDeleter>;

// ---- Guards run before the bytes are read -------------------------------
//
// libplist frees and converts XML trees recursively; binary files are read
// here, following references recursively and copying shared objects. The
// scans below bound the nesting (and, for binary, the expanded size) first,
// so nothing done later can run out of stack or memory.

// Element nesting of XML text, tokenised the way libplist's reader does:
// comments, CDATA sections, processing instructions, the DOCTYPE and quoted
// attribute values are skipped; every other '<name' opens and '</' closes.
// The count is never lower than libplist's own.
bool xmlNestingWithin(const char* d, std::size_t n, int limit) {
  auto startsWith = [&](std::size_t at, const char* s) {
    std::size_t len = std::strlen(s);
    return at + len <= n && std::memcmp(d + at, s, len) == 0;
  };
  auto findStr = [&](std::size_t from, const char* s, bool skipQuotes) -> std::size_t {
    std::size_t len = std::strlen(s);
    for (std::size_t i = from; i < n; ++i) {
      if (i + len <= n && std::memcmp(d + i, s, len) == 0) return i;
      if (skipQuotes && d[i] == '"') {
        const void* q = std::memchr(d + i + 1, '"', n - i - 1);
        if (!q) return n;
        i = static_cast<std::size_t>(static_cast<const char*>(q) - d);
      }
    }
    return n;
  };
  // Position of the next of `stops`, skipping double-quoted text; n when absent.
  auto quotedFind = [&](std::size_t from, const char* stops) -> std::size_t {
    for (std::size_t i = from; i < n; ++i) {
      if (d[i] != '\0' && std::strchr(stops, d[i])) return i;
      if (d[i] == '"') {
        const void* q = std::memchr(d + i + 1, '"', n - i - 1);
        if (!q) return n;
        i = static_cast<std::size_t>(static_cast<const char*>(q) - d);
      }
    }
    return n;
  };
  // Position of the '>' ending a tag: the name runs to white space or '>',
  // attributes may quote; a '<' before the end is an error. n when invalid.
  auto tagEnd = [&](std::size_t from) -> std::size_t {
    std::size_t i = from;
    while (i < n && !std::strchr(" \r\n\t<>", d[i] ? d[i] : 'x')) ++i;
    if (i < n && d[i] != '>') {
      if (d[i] == '<') return n;
      i = quotedFind(i, "<>");
    }
    return (i < n && d[i] == '>') ? i : n;
  };

  long depth = 0;
  std::size_t pos = 0;
  while (pos < n) {
    const void* lt = std::memchr(d + pos, '<', n - pos);
    if (!lt) break;
    pos = static_cast<std::size_t>(static_cast<const char*>(lt) - d);
    if (startsWith(pos, "<?")) {
      // As libplist does, the search starts at the '?': "<?>" is complete.
      std::size_t end = findStr(pos + 1, "?>", true);
      if (end >= n) return false;
      pos = end + 2;
    } else if (startsWith(pos, "<!--")) {
      std::size_t end = findStr(pos + 4, "-->", false);
      if (end >= n) return false;
      pos = end + 3;
    } else if (startsWith(pos, "<![CDATA[")) {
      std::size_t end = findStr(pos + 9, "]]>", false);
      if (end >= n) return false;
      pos = end + 3;
    } else if (startsWith(pos, "<!DOCTYPE")) {
      std::size_t end = quotedFind(pos + 9, ">");
      if (end >= n) return false;
      // An internal DTD subset has no place in a property list.
      if (std::memchr(d + pos, '[', end - pos)) return false;
      pos = end + 1;
    } else if (startsWith(pos, "<!")) {
      return false;
    } else if (startsWith(pos, "</")) {
      if (depth > 0) --depth;
      std::size_t end = tagEnd(pos + 2);
      if (end >= n) return false;
      pos = end + 1;
    } else {
      std::size_t end = tagEnd(pos + 1);
      if (end >= n) return false;
      if (d[end - 1] != '/' && ++depth > limit) return false;
      pos = end + 1;
    }
  }
  return true;
}

class BinaryScan {
 public:
  BinaryScan(const std::uint8_t* d, std::size_t n) : d_(d), n_(n) {}

  // Checks the trailer, the offset table and every container reachable
  // from the top object: references in range, no cycles, nesting and
  // expanded node count bounded.
  bool check(int maxDepth) {
    if (n_ < 8 + 32 || std::memcmp(d_, "bplist00", 8) != 0) return false;
    const std::uint8_t* t = d_ + n_ - 32;
    offsetSize_ = t[6];
    refSize_ = t[7];
    numObjects_ = be(t + 8, 8);
    top_ = be(t + 16, 8);
    const std::uint64_t top = top_;
    tableOffset_ = be(t + 24, 8);
    dataEnd_ = n_ - 32;
    if (offsetSize_ < 1 || offsetSize_ > 8 || refSize_ < 1 || refSize_ > 8) return false;
    if (numObjects_ == 0 || top >= numObjects_) return false;
    if (tableOffset_ < 8 || tableOffset_ > dataEnd_) return false;
    if (numObjects_ > (dataEnd_ - tableOffset_) / offsetSize_) return false;

    std::vector<std::uint8_t> state(numObjects_, 0);  // 0 new, 1 on the path, 2 done
    std::vector<std::uint64_t> nodes(numObjects_, 0);  // bytes each object reads as

    struct Frame {
      std::uint64_t object, refsAt, refCount, keys, next;
      std::uint64_t nodes;
    };
    std::vector<Frame> stack;
    // Every reference to a shared object is read as a copy of it. The copies
    // are counted as what they take in memory (kValueCost for each value,
    // plus its text or data), and a file whose values would take more than
    // kExpansionPerByte times its size is refused.
    auto enter = [&](std::uint64_t object) -> bool {
      std::uint64_t refsAt = 0, refCount = 0, keys = 0;
      if (!containerRefs(object, refsAt, refCount, keys)) return false;
      state[object] = 1;
      if (refCount == 0) {
        state[object] = 2;
        nodes[object] = kValueCost + payloadBytes(object);
        return true;
      }
      if (stack.size() >= static_cast<std::size_t>(maxDepth)) return false;
      stack.push_back({object, refsAt, refCount, keys, 0, kValueCost});
      return true;
    };
    if (!enter(top)) return false;
    while (!stack.empty()) {
      Frame& f = stack.back();
      if (f.next == f.refCount) {
        std::uint64_t done = f.object;
        state[done] = 2;
        nodes[done] = f.nodes;
        stack.pop_back();
        if (!stack.empty()) absorb(stack.back(), nodes[done]);
        continue;
      }
      std::uint64_t child = be(d_ + f.refsAt + f.next * refSize_, refSize_);
      bool isKey = f.next < f.keys;
      ++f.next;
      if (child >= numObjects_ || state[child] == 1) return false;
      if (isKey && !isSafeKey(child)) return false;
      if (state[child] == 2) {
        absorb(f, nodes[child]);
      } else {
        std::size_t before = stack.size();
        if (!enter(child)) return false;
        if (stack.size() == before) absorb(stack.back(), nodes[child]);
      }
      if (!stack.empty() && stack.back().nodes > limit()) return false;
    }
    return nodes[top] <= limit();
  }

  // The top object as a value, once check() has passed. Shared objects are
  // copied for every reference, as the value type has no sharing; the check
  // bounded what that comes to.
  Result<PlistValue> decode() const { return decodeObject(top_, 0); }

 private:
  Result<PlistValue> decodeObject(std::uint64_t object, int depth) const;
  std::uint64_t offsetOf(std::uint64_t object) const {
    return be(d_ + tableOffset_ + object * offsetSize_, offsetSize_);
  }

  template <class Frame>
  static void absorb(Frame& parent, std::uint64_t childNodes) {
    std::uint64_t sum = parent.nodes + childNodes;
    parent.nodes = sum < parent.nodes ? std::numeric_limits<std::uint64_t>::max() : sum;
  }

  std::uint64_t be(const std::uint8_t* p, int size) const {
    std::uint64_t v = 0;
    for (int i = 0; i < size; ++i) v = (v << 8) | p[i];
    return v;
  }

  // What a value takes besides its text or data: its slot in its container
  // and, in a dictionary, its key's.
  static constexpr std::uint64_t kValueCost = 64;
  // A file without shared objects reads as at most some 20 bytes of values
  // per byte; a uniquing writer's shared keys and small values stay within
  // this too.
  static constexpr std::uint64_t kExpansionPerByte = 32;
  static constexpr std::uint64_t kExpansionAllowance = 1u << 20;

  std::uint64_t limit() const { return kExpansionPerByte * n_ + kExpansionAllowance; }

  // Bytes of text or data an object holds (0 for other kinds).
  std::uint64_t payloadBytes(std::uint64_t object) const {
    std::uint8_t type = 0;
    std::uint64_t count = 0, pos = 0;
    if (!header(object, type, count, pos)) return 0;
    if (type == 0x4 || type == 0x5) return count;
    if (type == 0x6)
      return count > std::numeric_limits<std::uint64_t>::max() / 2 ? count : 2 * count;
    return 0;
  }

  // The marker's type and count at an object's offset, and where its
  // contents start. False when the offset or the count is out of bounds.
  bool header(std::uint64_t object, std::uint8_t& type, std::uint64_t& count,
              std::uint64_t& pos) const {
    std::uint64_t offset = be(d_ + tableOffset_ + object * offsetSize_, offsetSize_);
    if (offset < 8 || offset >= tableOffset_) return false;
    std::uint8_t marker = d_[offset];
    type = marker >> 4;
    count = marker & 0x0F;
    pos = offset + 1;
    // Numbers, dates and UIDs keep their size in the marker; the rest may
    // give a longer count in an integer that follows.
    if (count == 0x0F && (type == 0x4 || type == 0x5 || type == 0x6 || type >= 0xA)) {
      if (pos >= dataEnd_) return false;
      std::uint8_t intMarker = d_[pos];
      if ((intMarker >> 4) != 0x1 || (intMarker & 0x0F) > 3) return false;
      int size = 1 << (intMarker & 0x0F);
      if (pos + 1 + size > dataEnd_) return false;
      count = be(d_ + pos + 1, size);
      pos += 1 + size;
    }
    return true;
  }

  // For an array, set or dictionary: where its references start and how
  // many there are, keys first for a dictionary (keys = their number).
  // Other objects have none. False when anything lies outside the data.
  bool containerRefs(std::uint64_t object, std::uint64_t& refsAt, std::uint64_t& refCount,
                     std::uint64_t& keys) const {
    std::uint8_t type = 0;
    std::uint64_t count = 0, pos = 0;
    refsAt = refCount = keys = 0;
    if (!header(object, type, count, pos)) return false;
    if (type != 0xA && type != 0xC && type != 0xD) return true;
    if (type == 0xD && count > std::numeric_limits<std::uint64_t>::max() / 2) return false;
    std::uint64_t refs = type == 0xD ? count * 2 : count;
    if (refs > (dataEnd_ - pos) / refSize_) return false;
    refsAt = pos;
    refCount = refs;
    keys = type == 0xD ? count : 0;
    return true;
  }

  // libplist asserts (and so aborts the process) on a dictionary key that
  // is not a string or holds a NUL; such files are refused here.
  bool isSafeKey(std::uint64_t object) const {
    std::uint8_t type = 0;
    std::uint64_t count = 0, pos = 0;
    if (!header(object, type, count, pos)) return false;
    if (type == 0x5) {
      if (count > dataEnd_ - pos) return false;
      return std::memchr(d_ + pos, 0, count) == nullptr;
    }
    if (type == 0x6) {
      if (count > (dataEnd_ - pos) / 2) return false;
      for (std::uint64_t i = 0; i < count; ++i) {
        std::uint32_t unit = be(d_ + pos + 2 * i, 2);
        if (unit == 0) return false;
        if (unit >= 0xD800 && unit <= 0xDBFF) {
          if (i + 1 >= count) return false;
          std::uint32_t low = be(d_ + pos + 2 * (i + 1), 2);
          if (low < 0xDC00 || low > 0xDFFF) return false;
          ++i;
        } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
          return false;
        }
      }
      return true;
    }
    return false;
  }

  const std::uint8_t* d_;
  std::size_t n_;
  int offsetSize_ = 0, refSize_ = 0;
  std::uint64_t numObjects_ = 0, top_ = 0, tableOffset_ = 0, dataEnd_ = 0;
};

// ---- Text both forms can carry ---------------------------------------------

// Length of the valid UTF-8 sequence at s[i], or 0 when it is not one
// (overlong forms, surrogates and code points past U+10FFFF included).
std::size_t utf8SequenceLength(const unsigned char* s, std::size_t i, std::size_t n) {
  unsigned char c = s[i];
  if (c < 0x80) return 1;
  std::size_t len;
  std::uint32_t cp;
  if (c >= 0xC2 && c <= 0xDF) {
    len = 2;
    cp = c & 0x1F;
  } else if (c >= 0xE0 && c <= 0xEF) {
    len = 3;
    cp = c & 0x0F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    len = 4;
    cp = c & 0x07;
  } else
    return 0;
  if (i + len > n) return 0;
  for (std::size_t k = 1; k < len; ++k) {
    if ((s[i + k] & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (s[i + k] & 0x3F);
  }
  if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF))) return 0;
  if (cp >= 0xD800 && cp <= 0xDFFF) return 0;
  return len;
}

// Why a string cannot be written, or null when it can: libplist keeps C
// strings (no NUL) and turns bad UTF-8 into an unreadable binary string.
const char* unwritableText(const std::string& s) {
  const auto* u = reinterpret_cast<const unsigned char*>(s.data());
  for (std::size_t i = 0; i < s.size();) {
    if (u[i] == 0) return "holds a NUL character";
    std::size_t len = utf8SequenceLength(u, i, s.size());
    if (len == 0) return "is not valid UTF-8";
    i += len;
  }
  return nullptr;
}

// Text read from a file, made writable: bad UTF-8 and NUL become U+FFFD, so
// one damaged string never stops the rest of a file from being saved again.
std::string writableText(const char* p, std::size_t n) {
  const auto* u = reinterpret_cast<const unsigned char*>(p);
  std::size_t i = 0;
  while (i < n && u[i] != 0 && u[i] < 0x80) ++i;
  if (i == n) return std::string(p, n);
  std::string out(p, i);
  while (i < n) {
    std::size_t len = u[i] == 0 ? 0 : utf8SequenceLength(u, i, n);
    if (len == 0) {
      out += "\xEF\xBF\xBD";
      ++i;
    } else {
      out.append(p + i, len);
      i += len;
    }
  }
  return out;
}

// ---- Binary objects to values ------------------------------------------------

// UTF-16 (big-endian) text as UTF-8; an unpaired surrogate becomes U+FFFD.
std::string utf8OfUTF16(const std::uint8_t* p, std::uint64_t units) {
  std::string out;
  out.reserve(units);
  auto put = [&out](std::uint32_t cp) {
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (cp >> 18));
      out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  };
  for (std::uint64_t i = 0; i < units; ++i) {
    const std::uint32_t unit = (std::uint32_t{p[2 * i]} << 8) | p[2 * i + 1];
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < units) {
      const std::uint32_t low = (std::uint32_t{p[2 * i + 2]} << 8) | p[2 * i + 3];
      if (low >= 0xDC00 && low <= 0xDFFF) {
        put(0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
        ++i;
        continue;
      }
    }
    put(unit >= 0xD800 && unit <= 0xDFFF ? 0xFFFD : unit);
  }
  return out;
}

Result<PlistValue> BinaryScan::decodeObject(std::uint64_t object, int depth) const {
  std::uint8_t type = 0;
  std::uint64_t count = 0, pos = 0;
  if (object >= numObjects_ || !header(object, type, count, pos))
    return corrupt("object outside the data");
  const std::uint8_t marker = d_[offsetOf(object)];
  const std::uint64_t room = dataEnd_ - pos;
  switch (type) {
    case 0x0:
      if (marker == 0x08) return PlistValue(false);
      if (marker == 0x09) return PlistValue(true);
      break;
    case 0x1: {
      // 1, 2 and 4 bytes are unsigned, 8 two's complement; of 16, the low 8.
      if (count > 4) break;
      const std::uint64_t size = std::uint64_t{1} << count;
      if (size > room) return corrupt("integer outside the data");
      const std::uint8_t* at = d_ + pos + (size == 16 ? 8 : 0);
      return PlistValue(static_cast<long long>(be(at, size == 16 ? 8 : static_cast<int>(size))));
    }
    case 0x2:
    case 0x3: {
      const std::uint64_t size = count > 3 ? 0 : std::uint64_t{1} << count;
      if ((size != 4 && size != 8) || size > room) break;
      double v = 0;
      if (size == 4) {
        const auto bits = static_cast<std::uint32_t>(be(d_ + pos, 4));
        float f = 0;
        std::memcpy(&f, &bits, sizeof f);
        v = f;
      } else {
        const std::uint64_t bits = be(d_ + pos, 8);
        std::memcpy(&v, &bits, sizeof v);
      }
      if (type == 0x2) return PlistValue(v);
      // Dates are kept within what the XML writer can write again.
      if (std::isnan(v)) v = 0;
      v = std::clamp(v, -2147483648.0, 2147483647.0);
      return PlistValue(Date{v + kSecondsFrom1970To2001});
    }
    case 0x4: {
      if (count > room) return corrupt("data outside the data");
      return PlistValue(PlistData(d_ + pos, d_ + pos + count));
    }
    case 0x5: {
      if (count > room) return corrupt("text outside the data");
      return PlistValue(writableText(reinterpret_cast<const char*>(d_ + pos), count));
    }
    case 0x6: {
      if (count > room / 2) return corrupt("text outside the data");
      const std::string text = utf8OfUTF16(d_ + pos, count);
      return PlistValue(writableText(text.data(), text.size()));
    }
    case 0x8: {
      if (count > 7 || count + 1 > room) break;
      return PlistValue(PlistUID{be(d_ + pos, static_cast<int>(count) + 1)});
    }
    case 0xA:
    case 0xC:
    case 0xD: {
      if (depth >= kPlistMaxDepth) return corrupt("nested too deeply");
      std::uint64_t refsAt = 0, refCount = 0, keys = 0;
      if (!containerRefs(object, refsAt, refCount, keys))
        return corrupt("references outside the data");
      auto ref = [&](std::uint64_t i) { return be(d_ + refsAt + i * refSize_, refSize_); };
      if (type != 0xD) {
        PlistArray array;
        array.reserve(refCount);
        for (std::uint64_t i = 0; i < refCount; ++i) {
          auto item = decodeObject(ref(i), depth + 1);
          if (!item) return item.error();
          array.push_back(std::move(*item));
        }
        return PlistValue(std::move(array));
      }
      PlistDictionary dict;
      for (std::uint64_t i = 0; i < keys; ++i) {
        auto key = decodeObject(ref(i), depth + 1);
        if (!key) return key.error();
        if (!key->string()) return corrupt("dictionary key is not text");
        auto item = decodeObject(ref(keys + i), depth + 1);
        if (!item) return item.error();
        dict.insert_or_assign(std::move(*key->string()), std::move(*item));
      }
      // As in XML, {"CF$UID": n} stands for a UID.
      if (dict.size() == 1) {
        const PlistValue* uid = find(dict, "CF$UID");
        if (uid && uid->integer())
          return PlistValue(PlistUID{static_cast<std::uint64_t>(*uid->integer())});
      }
      return PlistValue(std::move(dict));
    }
    default:
      break;
  }
  return corrupt("unknown value kind");
}

// ---- libplist nodes to values and back ------------------------------------

Result<PlistValue> fromNode(plist_t node, int depth) {
  if (!node) return corrupt("missing value");
  switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: {
      std::uint8_t b = 0;
      plist_get_bool_val(node, &b);
      return PlistValue(b != 0);
    }
    case PLIST_UINT: {
      std::uint64_t v = 0;
      plist_get_uint_val(node, &v);
      return PlistValue(static_cast<long long>(v));
    }
    case PLIST_REAL: {
      double v = 0;
      plist_get_real_val(node, &v);
      return PlistValue(v);
    }
    case PLIST_STRING:
    case PLIST_KEY: {
      std::uint64_t length = 0;
      const char* s = plist_get_string_ptr(node, &length);
      return PlistValue(s ? writableText(s, static_cast<std::size_t>(length)) : std::string());
    }
    case PLIST_DATA: {
      std::uint64_t length = 0;
      const char* p = plist_get_data_ptr(node, &length);
      const auto* bytes = reinterpret_cast<const std::uint8_t*>(p);
      return PlistValue(p ? PlistData(bytes, bytes + length) : PlistData());
    }
    case PLIST_DATE: {
      // libplist hands back the microseconds without their sign: a date
      // before 2001 with a fraction comes as (-7, 500000) for -7.5.
      std::int32_t sec = 0, usec = 0;
      plist_get_date_val(node, &sec, &usec);
      // A date past what 32 bits hold comes back as nonsense; keep it in range.
      double fraction = std::abs(static_cast<double>(usec)) / 1e6;
      if (fraction >= 1.0) fraction = 0;
      double t = sec < 0 ? sec - fraction : sec + fraction;
      return PlistValue(Date{t + kSecondsFrom1970To2001});
    }
    case PLIST_UID: {
      std::uint64_t v = 0;
      plist_get_uid_val(node, &v);
      return PlistValue(PlistUID{v});
    }
    case PLIST_ARRAY: {
      if (depth >= kPlistMaxDepth) return corrupt("nested too deeply");
      PlistArray array;
      array.reserve(plist_array_get_size(node));
      plist_array_iter iter = nullptr;
      plist_array_new_iter(node, &iter);
      for (;;) {
        plist_t item = nullptr;
        plist_array_next_item(node, iter, &item);
        if (!item) break;
        auto value = fromNode(item, depth + 1);
        if (!value) {
          std::free(iter);
          return value.error();
        }
        array.push_back(std::move(*value));
      }
      std::free(iter);
      return PlistValue(std::move(array));
    }
    case PLIST_DICT: {
      // XML has no UID element; a UID is written as {"CF$UID": n}.
      if (plist_dict_get_size(node) == 1) {
        plist_t uid = plist_dict_get_item(node, "CF$UID");
        if (uid && plist_get_node_type(uid) == PLIST_UINT) {
          std::uint64_t v = 0;
          plist_get_uint_val(uid, &v);
          return PlistValue(PlistUID{v});
        }
      }
      if (depth >= kPlistMaxDepth) return corrupt("nested too deeply");
      PlistDictionary dict;
      plist_dict_iter iter = nullptr;
      plist_dict_new_iter(node, &iter);
      for (;;) {
        char* key = nullptr;
        plist_t item = nullptr;
        plist_dict_next_item(node, iter, &key, &item);
        if (!item) {
          std::free(key);
          break;
        }
        std::string k = key ? writableText(key, std::strlen(key)) : std::string();
        std::free(key);
        auto value = fromNode(item, depth + 1);
        if (!value) {
          std::free(iter);
          return value.error();
        }
        dict.insert_or_assign(std::move(k), std::move(*value));
      }
      std::free(iter);
      return PlistValue(std::move(dict));
    }
    default:
      return corrupt("unknown value kind");
  }
}

Result<PlistPtr> toNode(const PlistValue& value, int depth) {
  switch (value.type()) {
    case PlistValue::Type::Null:
      return invalid("null value");
    case PlistValue::Type::Boolean:
      return PlistPtr(plist_new_bool(*value.boolean() ? 1 : 0));
    case PlistValue::Type::Integer:
      return PlistPtr(plist_new_uint(static_cast<std::uint64_t>(*value.integer())));
    case PlistValue::Type::Real:
      return PlistPtr(plist_new_real(*value.real()));
    case PlistValue::Type::String: {
      const std::string& s = *value.string();
      if (const char* why = unwritableText(s)) return invalid(std::string("string ") + why);
      return PlistPtr(plist_new_string(s.c_str()));
    }
    case PlistValue::Type::Data: {
      const PlistData& data = *value.data();
      return PlistPtr(plist_new_data(reinterpret_cast<const char*>(data.data()), data.size()));
    }
    case PlistValue::Type::Date: {
      // libplist keeps dates as 32-bit seconds from 2001 (1933 to 2069).
      double t = value.date()->secondsSince1970 - kSecondsFrom1970To2001;
      if (!(t > -2147483649.0 && t < 2147483648.0)) return invalid("date out of range");
      double whole = std::trunc(t);
      auto sec = static_cast<std::int32_t>(whole);
      auto usec = static_cast<std::int32_t>(std::lround((t - whole) * 1e6));
      if (usec >= 1000000 || usec <= -1000000) {
        bool up = usec > 0;
        if (up ? sec < std::numeric_limits<std::int32_t>::max()
               : sec > std::numeric_limits<std::int32_t>::min()) {
          sec += up ? 1 : -1;
          usec = 0;
        } else {
          usec = up ? 999999 : -999999;
        }
      }
      return PlistPtr(plist_new_date(sec, usec));
    }
    case PlistValue::Type::UID:
      return PlistPtr(plist_new_uid(value.uid()->value));
    case PlistValue::Type::Array: {
      if (depth >= kPlistMaxDepth) return invalid("nested too deeply");
      PlistPtr array(plist_new_array());
      for (const PlistValue& item : *value.array()) {
        auto node = toNode(item, depth + 1);
        if (!node) return node.error();
        plist_array_append_item(array.get(), node->release());
      }
      return array;
    }
    case PlistValue::Type::Dictionary: {
      if (depth >= kPlistMaxDepth) return invalid("nested too deeply");
      PlistPtr dict(plist_new_dict());
      for (const auto& [key, item] : *value.dictionary()) {
        if (const char* why = unwritableText(key)) return invalid(std::string("key ") + why);
        auto node = toNode(item, depth + 1);
        if (!node) return node.error();
        plist_dict_set_item(dict.get(), key.c_str(), node->release());
      }
      return dict;
    }
  }
  return invalid("unknown value kind");
}

}  // namespace

namespace {
// `text` ends in a NUL byte past `length` when `terminated`: libplist's XML
// reader calls C string functions that may look past the end of an
// unterminated buffer, so XML without one is copied first.
Result<PlistValue> parsePlist(const char* text, std::size_t length, bool terminated) {
  if (!text || length == 0) return corrupt("empty");
  if (length > std::numeric_limits<std::uint32_t>::max() - 1) return corrupt("too large");
  const auto* u = reinterpret_cast<const std::uint8_t*>(text);
  if (length >= 8 && std::memcmp(text, "bplist", 6) == 0) {
    // Read straight into values: libplist would build a tree of its own
    // first, copying shared objects into it, and so take the memory twice.
    BinaryScan scan(u, length);
    if (!scan.check(kPlistMaxDepth)) return corrupt("invalid binary structure");
    return scan.decode();
  }
  // XML has no NUL character, and libplist's reader would trip on one.
  if (std::memchr(text, 0, length) != nullptr) return corrupt("NUL byte in XML");
  std::string copy;
  if (!terminated) {
    copy.assign(text, length);
    text = copy.c_str();
  }
  if (!xmlNestingWithin(text, length, kPlistMaxDepth + 2)) return corrupt("invalid XML structure");
  plist_t raw = nullptr;
  plist_from_xml(text, static_cast<std::uint32_t>(length), &raw);
  PlistPtr root(raw);
  if (!root) return corrupt("unreadable XML");
  return fromNode(root.get(), 0);
}
}  // namespace

Result<PlistValue> plistFromBytes(const void* bytes, std::size_t length) {
  return parsePlist(static_cast<const char*>(bytes), length, false);
}

Result<PlistValue> plistFromBytes(std::string&& bytes) {
  const std::string owned = std::move(bytes);
  return parsePlist(owned.c_str(), owned.size(), true);
}

Result<PlistValue> readPlistFile(const std::string& path) {
  auto contents = readFileContents(path, kMaximumSettingsFileSize);
  if (!contents) return contents.error();
  auto value = plistFromBytes(contents->data(), contents->size());
  if (!value)
    return makeError(value.error().domain, value.error().code,
                     value.error().description + " (" + path + ")");
  return value;
}

Result<PlistDictionary> readPlistDictionaryFile(const std::string& path) {
  auto value = readPlistFile(path);
  if (!value) return value.error();
  if (PlistDictionary* dict = value->dictionary()) return std::move(*dict);
  return makeError(kPlatformErrorDomain, kPlistWrongRootError,
                   "property list root is not a dictionary (" + path + ")");
}

bool isMalformedFileError(const Error& error) {
  return error.domain == kPlatformErrorDomain &&
         (error.code == kPlistReadCorruptError || error.code == kPlistWrongRootError);
}

namespace {
// The value as XML in libplist's own buffer, handed to `use` and freed after:
// a large payload is not held twice meanwhile.
template <class Use>
auto withXML(const PlistValue& value, Use use) -> decltype(use(nullptr, 0u)) {
  auto node = toNode(value, 0);
  if (!node) return node.error();
  char* xml = nullptr;
  std::uint32_t length = 0;
  plist_to_xml(node->get(), &xml, &length);
  if (!xml) return invalid("libplist produced no XML");
  node->reset();
  auto result = use(xml, length);
  plist_to_xml_free(xml);
  return result;
}
}  // namespace

Result<std::string> plistToXML(const PlistValue& value) {
  return withXML(value, [](const char* xml, std::uint32_t length) -> Result<std::string> {
    return std::string(xml, length);
  });
}

Result<PlistData> plistToBinary(const PlistValue& value) {
  auto node = toNode(value, 0);
  if (!node) return node.error();
  char* bin = nullptr;
  std::uint32_t length = 0;
  plist_to_bin(node->get(), &bin, &length);
  if (!bin) return invalid("libplist produced no binary data");
  const auto* b = reinterpret_cast<const std::uint8_t*>(bin);
  PlistData data(b, b + length);
  plist_to_bin_free(bin);
  return data;
}

Result<void> writePlistFile(const std::string& path, const PlistValue& value) {
  return withXML(value, [&](const char* xml, std::uint32_t length) -> Result<void> {
    // readPlistFile would refuse it: the file stays as it was.
    if (length > kMaximumSettingsFileSize)
      return makeError(kPlatformErrorDomain, EFBIG,
                       "property list too large to write (" + path + ")");
    return writeFileAtomically(path, xml, length);
  });
}

}  // namespace platform
