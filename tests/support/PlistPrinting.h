#pragma once
// Readable GoogleTest failure messages for property-list values.
#include <iosfwd>

#include "platform/PropertyList.h"

namespace platform {
void PrintTo(const PlistValue& value, std::ostream* os);
}  // namespace platform
