#pragma once
// What another application does with the general pasteboard when it gets
// Command-V: it reads the first item and shows what it took as a "paste"
// event: `ID "TEXT"` (UTF-8 text, RTF or flat RTFD as plain text),
// `ID image WxH`, or `ID nothing`.
#include <string>

namespace platform {
class PasteboardItem;
}

namespace platform::sim {

// What an application takes from one item: `"TEXT"`, `image WxH` or `nothing`.
std::string describePasteboardItem(const PasteboardItem& item);

// The text of the paste event (after the kind), without recording it.
std::string pastedContentsDescription(const std::string& applicationIdentifier);
// Records the paste event.
void pasteIntoApplication(const std::string& applicationIdentifier);

}  // namespace platform::sim
