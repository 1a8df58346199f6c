/*
 * Parses and writes the flat RTFD layout: the magic, a little-endian entry count, then every name
 * and then every content, each as a little-endian 32-bit length and its bytes. flatRTFDEntries
 * checks the whole buffer and fails on any shortfall or trailing byte. readFlatRTFD takes the
 * first entry named kFlatRTFDTextEntryName and hands its contents to readRTF. writeFlatRTFD writes
 * exactly one such entry.
 */
#include "platform/FlatRtfd.h"

#include <cstdint>

#include "platform/RtfReader.h"
#include "platform/RtfWriter.h"

namespace platform {

namespace {

constexpr std::string_view kMagic = "rtfd";

// Little-endian: the bytes 01 00 00 00 give 1. The subtraction assumes `at` never passes the end,
// which each caller keeps by advancing only over bytes already checked.
bool readLength(std::string_view bytes, std::size_t& at, std::uint32_t& value) {
  if (bytes.size() - at < 4) return false;
  value = 0;
  for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<std::uint8_t>(bytes[at + i]);
  at += 4;
  return true;
}

bool readChunk(std::string_view bytes, std::size_t& at, std::string& chunk) {
  std::uint32_t length = 0;
  // The length is compared with what remains after the length field instead of being added to
  // `at`.
  if (!readLength(bytes, at, length) || bytes.size() - at < length) return false;
  chunk.assign(bytes.substr(at, length));
  at += length;
  return true;
}

void appendLength(std::string& out, std::size_t value) {
  // Writes the low four bytes, least significant first, to match readLength.
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

}  // namespace

std::optional<std::vector<std::pair<std::string, std::string>>> flatRTFDEntries(
    std::string_view bytes) {
  if (bytes.substr(0, kMagic.size()) != kMagic) return std::nullopt;
  std::size_t at = kMagic.size();
  std::uint32_t count = 0;
  // More entries than kMaxFlatRTFDEntries are refused before the size check and allocation.
  if (!readLength(bytes, at, count) || count > kMaxFlatRTFDEntries) return std::nullopt;
  // Every entry needs at least its two lengths: a count the data cannot hold
  // fails before anything is reserved.
  if ((bytes.size() - at) / 8 < count) return std::nullopt;
  // All names are read first and then all contents, in the order the layout stores them.
  std::vector<std::pair<std::string, std::string>> entries(count);
  for (auto& entry : entries)
    if (!readChunk(bytes, at, entry.first)) return std::nullopt;
  for (auto& entry : entries)
    if (!readChunk(bytes, at, entry.second)) return std::nullopt;
  // Bytes left after the last content mean the data is not flat RTFD.
  if (at != bytes.size()) return std::nullopt;
  return entries;
}

std::optional<AttributedString> readFlatRTFD(std::string_view bytes) {
  auto entries = flatRTFDEntries(bytes);
  if (!entries) return std::nullopt;
  for (const auto& [name, contents] : *entries)
    if (name == kFlatRTFDTextEntryName) return readRTF(contents);
  return std::nullopt;
}

std::string writeFlatRTFD(const AttributedString& text) {
  const std::string rtf = writeRTF(text);
  std::string out(kMagic);
  appendLength(out, 1);
  appendLength(out, kFlatRTFDTextEntryName.size());
  out += kFlatRTFDTextEntryName;
  appendLength(out, rtf.size());
  out += rtf;
  return out;
}

}  // namespace platform
