/*
 * Builds binary property list files object by object, so a test can give several containers the
 * same child as often as it wants. Each maker method appends one Object and returns its index in
 * objects_ as its Ref. An Object holds its marker bytes and the indices of the objects it
 * contains. finish then lays out the "bplist00" header, every object in the order it was made with
 * its refs written at a width chosen for the object count, the offset table, and the trailer. Refs
 * are never checked, so an object may name itself, a later object or a missing one.
 */
#pragma once
// Binary property lists put together object by object, so that objects can
// refer to one shared object as often as a test needs: the shape other
// programs' uniquing writers produce, and the shape of expansion bombs.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class BinaryPlistBuilder {
 public:
  using Ref = std::uint64_t;

  Ref integer(std::int64_t value) {
    Object o;
    // The marker 0x13 is followed by eight big-endian bytes; a negative value goes out as its
    // two's-complement bits.
    o.bytes.push_back(0x13);
    be(o.bytes, static_cast<std::uint64_t>(value), 8);
    return add(std::move(o));
  }
  Ref boolean(bool value) {
    return add(Object{{static_cast<std::uint8_t>(value ? 0x09 : 0x08)}, {}});
  }
  Ref real(double value) {
    Object o;
    o.bytes.push_back(0x23);
    std::uint64_t bits = 0;
    static_assert(sizeof bits == sizeof value);
    // Copies the double's bit pattern into an integer so it can be written big-endian like any
    // other value.
    __builtin_memcpy(&bits, &value, sizeof bits);
    be(o.bytes, bits, 8);
    return add(std::move(o));
  }
  Ref string(const std::string& text) {
    Object o;
    // The count is the length in bytes, so any non-ASCII text passes through as raw bytes under
    // this marker.
    header(o.bytes, 0x5, text.size());
    o.bytes.insert(o.bytes.end(), text.begin(), text.end());
    return add(std::move(o));
  }
  Ref data(const std::vector<std::uint8_t>& bytes) {
    Object o;
    header(o.bytes, 0x4, bytes.size());
    o.bytes.insert(o.bytes.end(), bytes.begin(), bytes.end());
    return add(std::move(o));
  }
  // An object spelled out byte by byte, for kinds and markers the others
  // do not make.
  Ref raw(std::vector<std::uint8_t> bytes) { return add(Object{std::move(bytes), {}}); }
  Ref array(std::vector<Ref> items) {
    Object o;
    header(o.bytes, 0xA, items.size());
    // Refs are kept as indices and only written out in finish, once the ref width is known.
    o.refs = std::move(items);
    return add(std::move(o));
  }
  Ref set(std::vector<Ref> items) {
    Object o;
    header(o.bytes, 0xC, items.size());
    o.refs = std::move(items);
    return add(std::move(o));
  }
  Ref dictionary(const std::vector<std::pair<Ref, Ref>>& entries) {
    Object o;
    header(o.bytes, 0xD, entries.size());
    // Every key comes first and then every value, in the same order, which is how dictionaries are
    // laid out.
    for (const auto& entry : entries) o.refs.push_back(entry.first);
    for (const auto& entry : entries) o.refs.push_back(entry.second);
    return add(std::move(o));
  }

  // The file, with `top` as its root.
  std::vector<std::uint8_t> finish(Ref top) const {
    // The ref width comes from the object count: 255 objects need 1 byte, 300 need 2.
    const int refSize = sizeFor(objects_.size());
    std::vector<std::uint8_t> out = {'b', 'p', 'l', 'i', 's', 't', '0', '0'};
    std::vector<std::uint64_t> offsets;
    for (const Object& o : objects_) {
      // Offsets count from the start of the file, so the first object sits at 8, just past the
      // header.
      offsets.push_back(out.size());
      out.insert(out.end(), o.bytes.begin(), o.bytes.end());
      for (Ref r : o.refs) be(out, r, refSize);
    }
    const std::uint64_t table = out.size();
    // The table starts after every object, so its own offset is the largest value the table's
    // width must hold.
    const int offsetSize = sizeFor(table);
    for (std::uint64_t offset : offsets) be(out, offset, offsetSize);
    // The 32-byte trailer: six unused bytes, the two widths, then the object count, the root index
    // and the table's offset, eight bytes each.
    out.insert(out.end(), 6, 0);
    out.push_back(static_cast<std::uint8_t>(offsetSize));
    out.push_back(static_cast<std::uint8_t>(refSize));
    be(out, objects_.size(), 8);
    be(out, top, 8);
    be(out, table, 8);
    return out;
  }

 private:
  struct Object {
    std::vector<std::uint8_t> bytes;
    std::vector<Ref> refs;
  };

  Ref add(Object o) {
    objects_.push_back(std::move(o));
    return objects_.size() - 1;
  }

  static void be(std::vector<std::uint8_t>& out, std::uint64_t v, int size) {
    // Writes the low `size` bytes of v, most significant first; any higher bits are dropped.
    for (int i = size - 1; i >= 0; --i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  }
  static void header(std::vector<std::uint8_t>& out, int type, std::uint64_t count) {
    // Counts below 15 fit in the marker's low nibble. A larger count, such as 20, sets the nibble
    // to 0xF and follows it with an integer object, here 0x13 and then 0x14 in eight bytes.
    if (count < 15) {
      out.push_back(static_cast<std::uint8_t>(type << 4 | count));
      return;
    }
    out.push_back(static_cast<std::uint8_t>(type << 4 | 0xF));
    out.push_back(0x13);
    be(out, count, 8);
  }
  static int sizeFor(std::uint64_t value) {
    if (value < (1u << 8)) return 1;
    if (value < (1u << 16)) return 2;
    if (value < (1ull << 32)) return 4;
    return 8;
  }

  std::vector<Object> objects_;
};
