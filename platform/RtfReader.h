#pragma once
// A small, strict reader of RTF text: plain text, paragraphs, Unicode and
// code-page escapes, bold, italic, size and colour. Everything else is
// skipped; nesting is limited.
#include <optional>
#include <string>
#include <string_view>

#include "platform/AttributedString.h"

namespace platform {

inline constexpr int kMaxRTFGroupDepth = 64;

std::optional<AttributedString> readRTF(std::string_view bytes);
bool isValidUTF8(std::string_view bytes);
// The bytes with each invalid or cut-off sequence replaced by U+FFFD.
std::string replacingInvalidUTF8(std::string_view bytes);

}  // namespace platform
