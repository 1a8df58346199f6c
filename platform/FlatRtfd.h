#pragma once
// Flat RTFD: a rich text package (a folder holding "TXT.rtf" and the files
// of its attachments) serialised into one buffer, as a pasteboard carries it.
//
//   "rtfd"                      magic
//   uint32 LE  count            entries, at most kMaxFlatRTFDEntries
//   count x (uint32 LE length, name bytes)
//   count x (uint32 LE length, content bytes)
//
// Only the text is read; attachments are skipped.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/AttributedString.h"

namespace platform {

inline constexpr std::size_t kMaxFlatRTFDEntries = 1024;
inline const std::string kFlatRTFDTextEntryName = "TXT.rtf";

// The entries (name, contents) in order; none when the data is not flat
// RTFD (wrong magic, too many entries, a length past the end, bytes left).
std::optional<std::vector<std::pair<std::string, std::string>>> flatRTFDEntries(
    std::string_view bytes);
// The text of "TXT.rtf", read by readRTF; none without one or when it does
// not read.
std::optional<AttributedString> readFlatRTFD(std::string_view bytes);
// One "TXT.rtf" entry holding the text as RTF.
std::string writeFlatRTFD(const AttributedString& text);

}  // namespace platform
