#pragma once
// Writes attributed text as RTF of the subset that readRTF reads back:
// paragraphs, tabs, Unicode text, bold, italic, size and colour.
#include <string>

#include "platform/AttributedString.h"

namespace platform {

std::string writeRTF(const AttributedString& text);

}  // namespace platform
