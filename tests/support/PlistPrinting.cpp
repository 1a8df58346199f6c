/*
 * Prints a property-list value as readable text for GoogleTest failure messages, recursing into
 * arrays and dictionaries.
 */
#include "support/PlistPrinting.h"

#include <ostream>

namespace platform {
// Readable failure messages for property-list values.
void PrintTo(const PlistValue& v, std::ostream* os) {
  switch (v.type()) {
    case PlistValue::Type::Null:
      *os << "null";
      break;
    case PlistValue::Type::Boolean:
      *os << (*v.boolean() ? "true" : "false");
      break;
    case PlistValue::Type::Integer:
      *os << *v.integer();
      break;
    case PlistValue::Type::Real:
      *os << *v.real() << "r";
      break;
    case PlistValue::Type::String:
      *os << '"' << *v.string() << '"';
      break;
    case PlistValue::Type::Data:
      *os << "<" << v.data()->size() << " bytes>";
      break;
    case PlistValue::Type::Date:
      *os << "date(" << std::fixed << v.date()->secondsSince1970 << ")";
      break;
    case PlistValue::Type::UID:
      *os << "uid(" << v.uid()->value << ")";
      break;
    case PlistValue::Type::Array:
      *os << "[";
      // Every item, the last one included, is followed by ", ", so two integers print as "[1, 2,
      // ]".
      for (const auto& item : *v.array()) {
        PrintTo(item, os);
        *os << ", ";
      }
      *os << "]";
      break;
    case PlistValue::Type::Dictionary:
      *os << "{";
      // Keys are printed without quotes.
      for (const auto& [k, item] : *v.dictionary()) {
        *os << k << ": ";
        PrintTo(item, os);
        *os << ", ";
      }
      *os << "}";
      break;
  }
}
}  // namespace platform
