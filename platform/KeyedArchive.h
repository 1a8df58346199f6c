#pragma once
// Keyed archives in the standard form: a property-list dictionary with
// "$archiver" ("NSKeyedArchiver"), "$version" (100000), "$objects" (index 0 is
// "$null") and "$top" ({"root": UID}).
//
// The object graph handed in and out is a PlistValue tree:
// - booleans, integers, reals: stored inline in the owning object;
// - strings, data: objects of their own in $objects (plain plist values);
// - dates: "NSDate" objects with "NS.time" (seconds since 2001-01-01);
// - arrays: "NSArray" objects with "NS.objects";
// - dictionaries without a "$class" entry: "NSDictionary" objects with
//   "NS.keys" and "NS.objects";
// - dictionaries with a "$class" string entry: objects of that class, whose
//   other entries are their encoded fields; an optional "$classes" array of
//   strings names the class chain (default: the class, then "NSObject").
// Decoding reverses this. The decoder is strict: every UID must be in range,
// object references may not form a cycle, nesting is limited, and a class not
// in the allowed set (plus the collection classes above, their mutable
// variants, NSString and NSData) is an error.
#include <set>
#include <string>

#include "platform/PropertyList.h"

namespace platform {

inline const std::string kKeyedArchiveClassKey = "$class";
inline const std::string kKeyedArchiveClassesKey = "$classes";

// Error codes in kPlatformErrorDomain.
inline constexpr long kKeyedArchiveReadCorruptError = 4864;   // not a valid archive, or refused
inline constexpr long kKeyedArchiveWriteInvalidError = 4866;  // a value that cannot be archived
// Objects nested deeper than this are refused by the archiver and unarchiver.
inline constexpr int kKeyedArchiveMaxDepth = 512;

Result<PlistValue> archiveRootObject(const PlistValue& root);
Result<PlistData> archivedDataWithRootObject(const PlistValue& root);  // XML bytes

Result<PlistValue> unarchiveRootObject(const PlistValue& archive,
                                       const std::set<std::string>& allowedClasses);
Result<PlistValue> unarchiveObjectWithData(const void* bytes, std::size_t length,
                                           const std::set<std::string>& allowedClasses);

}  // namespace platform
