#pragma once
// The clipboard history's images, drawn for the bundle's registry, and its
// example text resource.
#include <string>

#include "platform/DownloadImages.h"

namespace platform {

// "UnknownClipboardItem": a clipboard with a question mark, for a payload
// without a picture of its own; "TextClippingIcon": a blank clipping page
// that a text preview is drawn onto; "ClipboardIconEmpty": an empty
// clipboard.
void registerClipboardImages(const NamedImageAdder& add);

// The flat RTFD of the resource "ExampleClipboardText" (type "rtfd").
std::string exampleClipboardTextFlatRTFD();

}  // namespace platform
