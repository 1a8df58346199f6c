/*
 * Converts between a PlistValue tree and a keyed-archive dictionary. Archiver walks the tree depth
 * first and appends every object to one flat list whose index 0 is the "$null" marker, reusing one
 * entry for equal strings and one class dictionary per class and chain; finish then wraps that
 * list with the archiver name, version and top reference. Unarchiver first counts how often each
 * index is referenced and sizes an expansion budget from the archive's own size. It then decodes
 * from the root reference, following UIDs recursively with range, depth and cycle checks, and
 * caches shared objects. The public functions add checks of the outer dictionary and the
 * conversion to and from bytes.
 */
#include "platform/KeyedArchive.h"

#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace platform {

namespace {

const std::string kArchiverKey = "$archiver";
const std::string kVersionKey = "$version";
const std::string kObjectsKey = "$objects";
const std::string kTopKey = "$top";
const std::string kRootKey = "root";
const std::string kNullObject = "$null";
const std::string kClassNameKey = "$classname";
const std::string kArchiverName = "NSKeyedArchiver";
constexpr std::int64_t kArchiveVersion = 100000;
// Dates are stored relative to 2001; subtracting this on encode and adding it on decode keeps the
// tree's seconds-since-1970 values unchanged across a round trip.
constexpr double kSecondsFrom1970To2001 = 978307200.0;

const std::string kNSObject = "NSObject";
const std::string kNSArray = "NSArray";
const std::string kNSMutableArray = "NSMutableArray";
const std::string kNSDictionary = "NSDictionary";
const std::string kNSMutableDictionary = "NSMutableDictionary";
const std::string kNSDate = "NSDate";
const std::string kNSString = "NSString";
const std::string kNSMutableString = "NSMutableString";
const std::string kNSData = "NSData";
const std::string kNSMutableData = "NSMutableData";

// A custom object naming one of these would be taken by the built-in branches of decodeClassObject
// instead of being read as fields, so encodeDictionary refuses such names.
bool isBuiltInClass(const std::string& name) {
  return name == kNSArray || name == kNSMutableArray || name == kNSDictionary ||
         name == kNSMutableDictionary || name == kNSDate || name == kNSString ||
         name == kNSMutableString || name == kNSData || name == kNSMutableData;
}

Error writeError(const std::string& why) {
  return makeError(kPlatformErrorDomain, kKeyedArchiveWriteInvalidError, "cannot archive: " + why);
}

// Every unarchiving failure carries the read-corrupt code, including refusals such as a class that
// is not allowed or a budget that runs out.
Error readError(const std::string& why) {
  return makeError(kPlatformErrorDomain, kKeyedArchiveReadCorruptError,
                   "invalid keyed archive: " + why);
}

// ---- Archiving --------------------------------------------------------------

class Archiver {
 public:
  // Index 0 is the "$null" marker, so UID 0 means a null value and the first real object gets
  // index 1.
  Archiver() { objects_.emplace_back(kNullObject); }

  // The whole tree is encoded before the archive dictionary is built, so a failure anywhere
  // returns only the error; objects_ is moved out, and archiveRootObject uses a fresh Archiver for
  // each call.
  Result<PlistValue> finish(const PlistValue& root) {
    auto top = encodeReference(root, 0);
    if (!top) return top.error();
    PlistDictionary archive;
    archive[kArchiverKey] = kArchiverName;
    archive[kVersionKey] = PlistValue(static_cast<long long>(kArchiveVersion));
    archive[kTopKey] = PlistDictionary{{kRootKey, *top}};
    archive[kObjectsKey] = std::move(objects_);
    return PlistValue(std::move(archive));
  }

 private:
  // Returns the index of the entry just appended; the first add after construction returns UID 1.
  PlistUID add(PlistValue object) {
    objects_.push_back(std::move(object));
    return PlistUID{objects_.size() - 1};
  }

  // One class dictionary per class and chain, shared by all its objects.
  PlistUID classReference(const std::string& name, const std::vector<std::string>& chain) {
    // The chain is part of the key, so one class name with two different chains gets two class
    // dictionaries.
    auto key = std::make_pair(name, chain);
    if (auto it = classes_.find(key); it != classes_.end()) return it->second;
    PlistArray chainValues(chain.begin(), chain.end());
    PlistUID uid = add(
        PlistDictionary{{kClassNameKey, name}, {kKeyedArchiveClassesKey, std::move(chainValues)}});
    classes_.emplace(std::move(key), uid);
    return uid;
  }

  // Built-in classes always use the two-element chain of the name followed by NSObject.
  PlistUID builtInClass(const std::string& name) { return classReference(name, {name, kNSObject}); }

  // A field of a custom object: numbers stay inline, everything else is a
  // reference to an object of its own.
  Result<PlistValue> encodeField(const PlistValue& value, int depth) {
    if (value.isNumber()) return value;
    return encodeReference(value, depth);
  }

  Result<PlistValue> encodeReference(const PlistValue& value, int depth) {
    // The root is at depth 0 and each level of array, dictionary or custom object adds one, so
    // anything below depth 512 is refused.
    if (depth > kKeyedArchiveMaxDepth) return writeError("nested too deeply");
    switch (value.type()) {
      case PlistValue::Type::Null:
        return PlistValue(PlistUID{0});
      case PlistValue::Type::Boolean:
      case PlistValue::Type::Integer:
      case PlistValue::Type::Real:
      case PlistValue::Type::Data:
        // Inside arrays and plain dictionaries these values become objects of their own with no
        // sharing; only custom-object fields keep numbers inline, through encodeField.
        return PlistValue(add(value));
      case PlistValue::Type::String: {
        const std::string& s = *value.string();
        // Equal strings share one entry: encoding "a" twice returns the same UID both times.
        if (auto it = strings_.find(s); it != strings_.end()) return PlistValue(it->second);
        PlistUID uid = add(value);
        strings_.emplace(s, uid);
        return PlistValue(uid);
      }
      case PlistValue::Type::Date: {
        PlistDictionary object;
        object[kKeyedArchiveClassKey] = builtInClass(kNSDate);
        // For example, a date whose secondsSince1970 is 978307200 is stored as NS.time 0.
        object["NS.time"] = value.date()->secondsSince1970 - kSecondsFrom1970To2001;
        return PlistValue(add(std::move(object)));
      }
      case PlistValue::Type::UID:
        return writeError("a UID is not an object");
      case PlistValue::Type::Array: {
        // The container takes its index before its contents, as archivers do.
        PlistUID uid = add(PlistValue());
        PlistArray refs;
        refs.reserve(value.array()->size());
        for (const PlistValue& item : *value.array()) {
          auto ref = encodeReference(item, depth + 1);
          if (!ref) return ref.error();
          refs.push_back(std::move(*ref));
        }
        PlistDictionary object;
        object[kKeyedArchiveClassKey] = builtInClass(kNSArray);
        object["NS.objects"] = std::move(refs);
        // The object is written by index rather than through a reference taken earlier, because
        // the recursive adds may reallocate objects_; the placeholder keeps the array's index
        // below its items' indices.
        objects_[uid.value] = std::move(object);
        return PlistValue(uid);
      }
      case PlistValue::Type::Dictionary:
        return encodeDictionary(*value.dictionary(), depth);
    }
    return writeError("unknown value kind");
  }

  Result<PlistValue> encodeDictionary(const PlistDictionary& dict, int depth) {
    // Same placeholder scheme as arrays: the dictionary takes its index first and its finished
    // object is stored into that slot at the end.
    PlistUID uid = add(PlistValue());
    PlistDictionary object;
    const PlistValue* className = find(dict, kKeyedArchiveClassKey);
    // A plain dictionary stores its keys as string references and its values as references, paired
    // by position in NS.keys and NS.objects.
    if (!className) {
      PlistArray keys, values;
      keys.reserve(dict.size());
      values.reserve(dict.size());
      for (const auto& [key, item] : dict) {
        auto keyRef = encodeReference(PlistValue(key), depth + 1);
        auto valueRef = encodeReference(item, depth + 1);
        if (!keyRef) return keyRef.error();
        if (!valueRef) return valueRef.error();
        keys.push_back(std::move(*keyRef));
        values.push_back(std::move(*valueRef));
      }
      object[kKeyedArchiveClassKey] = builtInClass(kNSDictionary);
      object["NS.keys"] = std::move(keys);
      object["NS.objects"] = std::move(values);
    } else {
      const std::string* name = className->string();
      if (!name || name->empty()) return writeError("\"$class\" is not a class name");
      if (isBuiltInClass(*name)) return writeError("\"$class\" names a built-in class: " + *name);
      // Without "$classes" the chain defaults to the class and then NSObject; a present "$classes"
      // replaces it completely and must be a non-empty list of strings.
      std::vector<std::string> chain{*name, kNSObject};
      if (const PlistValue* classes = find(dict, kKeyedArchiveClassesKey)) {
        const PlistArray* list = classes->array();
        if (!list || list->empty()) return writeError("\"$classes\" is not a list of class names");
        chain.clear();
        for (const PlistValue& c : *list) {
          if (!c.string()) return writeError("\"$classes\" is not a list of class names");
          chain.push_back(*c.string());
        }
      }
      object[kKeyedArchiveClassKey] = classReference(*name, chain);
      for (const auto& [key, item] : dict) {
        // Both entries describe the class and are already captured in the class dictionary, so
        // they are not written as fields.
        if (key == kKeyedArchiveClassKey || key == kKeyedArchiveClassesKey) continue;
        auto field = encodeField(item, depth + 1);
        if (!field) return field.error();
        object[key] = std::move(*field);
      }
    }
    // Fills the placeholder taken at the start of encodeDictionary.
    objects_[uid.value] = std::move(object);
    return PlistValue(uid);
  }

  // The flat object list that becomes "$objects"; a UID's value is an index into it.
  PlistArray objects_;
  // Maps each string already added to its UID, for reuse.
  std::map<std::string, PlistUID> strings_;
  // Maps a class name and chain to its class dictionary's UID.
  std::map<std::pair<std::string, std::vector<std::string>>, PlistUID> classes_;
};

// ---- Unarchiving ------------------------------------------------------------

class Unarchiver {
 public:
  // objects and allowed are held by reference and must outlive the Unarchiver; the per-index
  // vectors are sized to the object list so any in-range UID can index them directly.
  Unarchiver(const PlistArray& objects, const std::set<std::string>& allowed)
      : objects_(objects),
        allowed_(allowed),
        decoding_(objects.size(), false),
        references_(objects.size(), 0),
        cache_(objects.size()),
        limit_(0) {
    // Only objects referred to more than once are kept after decoding.
    auto count = [&](const PlistValue& v) {
      // Only in-range UIDs are counted, taken from an object's direct dictionary values and from
      // arrays among those values; out-of-range ones are rejected later in decodeObject.
      if (const PlistUID* uid = v.uid(); uid && uid->value < references_.size())
        ++references_[uid->value];
    };
    // Shared objects decode into copies. What an archive can make us build
    // is bounded by what its objects take themselves: twice that, counted
    // as kValueCost for every value plus its text and data.
    std::uint64_t size = 0;
    for (const PlistValue& object : objects) size += sizeOf(object);
    // For example, objects totalling 1,000 size units give a limit of 2,000 plus the 1,048,576
    // allowance.
    limit_ = 2 * size + kAllowance;
    for (const PlistValue& object : objects) {
      if (const PlistDictionary* dict = object.dictionary()) {
        for (const auto& [key, value] : *dict) {
          count(value);
          if (const PlistArray* list = value.array())
            for (const PlistValue& item : *list) count(item);
        }
      }
    }
  }

  Result<PlistValue> decodeReference(const PlistValue& ref, int depth) {
    const PlistUID* uid = ref.uid();
    if (!uid) return readError("expected an object reference");
    return decodeObject(uid->value, depth);
  }

  Result<PlistValue> decodeRoot(const PlistValue& ref) {
    // The root may be an inline number; anything else must be a reference and is decoded at depth
    // 0.
    if (ref.isNumber()) return ref;
    return decodeReference(ref, 0);
  }

 private:
  struct Cached {
    PlistValue value;
    // The budget that decoding the value consumed, children included, charged again on each reuse.
    std::uint64_t nodes = 0;
  };

  Result<PlistValue> decodeObject(std::uint64_t index, int depth) {
    // UID 0 is "$null", decoded as a null value without any further checks.
    if (index == 0) return PlistValue();
    if (index >= objects_.size()) return readError("reference out of range");
    if (depth > kKeyedArchiveMaxDepth) return readError("nested too deeply");
    // decoding_ stays set while an object's children are decoded, so reaching the same index again
    // on that path is a cycle.
    if (decoding_[index]) return readError("objects refer to each other in a cycle");
    if (const auto& cached = cache_[index]) {
      // Each reuse hands out a full copy, so it is charged the same amount as the first decode; a
      // shared array that spent 500 units costs 500 more per extra reference, which keeps repeated
      // sharing from outgrowing the limit.
      if (!spend(cached->nodes)) return readError("expands too far");
      return cached->value;
    }
    decoding_[index] = true;
    // Everything built while decoding this object is its value's size.
    std::uint64_t start = used_;
    // The object's own cost is charged before its children are decoded, so an oversized object
    // fails before any recursion.
    if (!spend(cost(objects_[index]))) return readError("expands too far");
    auto decoded = decodeFresh(objects_[index], depth);
    if (!decoded) return decoded.error();
    decoding_[index] = false;
    // Only objects referenced more than once are cached; used_ minus start is everything spent
    // while decoding this object and its children.
    if (references_[index] > 1) cache_[index] = Cached{*decoded, used_ - start};
    return decoded;
  }

  // What a value takes besides its text or data (its slot, a key's).
  static constexpr std::uint64_t kValueCost = 64;
  // A fixed 1 MiB of slack on top of twice the archive's size.
  static constexpr std::uint64_t kAllowance = 1u << 20;

  // Counts strings, data and dictionary keys, recursing into dictionaries but not arrays; an
  // object {"$class": UID, "name": "ab"} gives 6 + 4 + 2 = 12 bytes, so cost returns 76.
  static std::uint64_t payloadBytes(const PlistValue& v) {
    std::uint64_t bytes = 0;
    if (const std::string* s = v.string()) bytes += s->size();
    if (const PlistData* d = v.data()) bytes += d->size();
    if (const PlistDictionary* dict = v.dictionary())
      for (const auto& [key, value] : *dict) bytes += key.size() + payloadBytes(value);
    return bytes;
  }

  // A value with everything in it.
  static std::uint64_t sizeOf(const PlistValue& v) {
    std::uint64_t bytes = kValueCost;
    if (const std::string* s = v.string()) bytes += s->size();
    if (const PlistData* d = v.data()) bytes += d->size();
    if (const PlistArray* list = v.array())
      for (const PlistValue& item : *list) bytes += sizeOf(item);
    if (const PlistDictionary* dict = v.dictionary())
      for (const auto& [key, value] : *dict) bytes += key.size() + sizeOf(value);
    return bytes;
  }

  // One object's share of the budget, inline text and data included.
  static std::uint64_t cost(const PlistValue& v) { return kValueCost + payloadBytes(v); }

  // used_ only grows for the whole decode; once it passes limit_, this and every later call return
  // false.
  bool spend(std::uint64_t nodes) {
    used_ += nodes;
    return used_ <= limit_;
  }

  // An entry of "$objects" may only be a plain value or a class object; UIDs, arrays and dates
  // stored directly there are rejected.
  Result<PlistValue> decodeFresh(const PlistValue& object, int depth) {
    switch (object.type()) {
      case PlistValue::Type::String:
      case PlistValue::Type::Boolean:
      case PlistValue::Type::Integer:
      case PlistValue::Type::Real:
      case PlistValue::Type::Data:
        return object;
      case PlistValue::Type::Dictionary:
        return decodeClassObject(*object.dictionary(), depth);
      default:
        return readError("unexpected value in $objects");
    }
  }

  struct ClassInfo {
    std::string name;
    std::vector<std::string> chain;
    bool hasChain = false;
  };

  Result<ClassInfo> classOf(const PlistDictionary& object) {
    const PlistValue* ref = find(object, kKeyedArchiveClassKey);
    if (!ref) return readError("object without \"$class\"");
    const PlistUID* uid = ref->uid();
    if (!uid) return readError("\"$class\" is not a reference");
    // UID 0 is the null marker and cannot name a class.
    if (uid->value == 0 || uid->value >= objects_.size())
      return readError("\"$class\" out of range");
    const PlistDictionary* cls = objects_[uid->value].dictionary();
    if (!cls) return readError("\"$class\" does not refer to a class");
    const PlistValue* name = find(*cls, kClassNameKey);
    if (!name || !name->string() || name->string()->empty())
      return readError("class without \"$classname\"");
    ClassInfo info{*name->string(), {}, false};
    if (const PlistValue* chain = find(*cls, kKeyedArchiveClassesKey)) {
      const PlistArray* list = chain->array();
      if (!list) return readError("\"$classes\" is not a list");
      for (const PlistValue& c : *list) {
        if (!c.string()) return readError("\"$classes\" holds a non-string");
        info.chain.push_back(*c.string());
      }
      // Records that "$classes" was present, so an empty or default chain can be told apart from
      // an absent one.
      info.hasChain = true;
    }
    return info;
  }

  Result<PlistArray> decodeReferenceList(const PlistDictionary& object, const std::string& key,
                                         int depth) {
    const PlistValue* value = find(object, key);
    if (!value || !value->array()) return readError("\"" + key + "\" missing or not a list");
    PlistArray out;
    out.reserve(value->array()->size());
    for (const PlistValue& ref : *value->array()) {
      // Each item is decoded one level deeper than the list's owner; an item reference of 0
      // decodes to null.
      auto item = decodeReference(ref, depth + 1);
      if (!item) return item.error();
      out.push_back(std::move(*item));
    }
    return out;
  }

  // An inline value or a reference to one of the given kind.
  Result<PlistValue> inlineOrReference(const PlistDictionary& object, const std::string& key,
                                       PlistValue::Type type, int depth) {
    const PlistValue* value = find(object, key);
    if (!value) return readError("\"" + key + "\" missing");
    // NS.string and NS.data may hold the value inline or refer to an object that must decode to
    // the same kind.
    if (value->type() == type) return *value;
    if (!value->isUID()) return readError("\"" + key + "\" of the wrong kind");
    auto decoded = decodeReference(*value, depth + 1);
    if (!decoded) return decoded.error();
    if (decoded->type() != type) return readError("\"" + key + "\" of the wrong kind");
    return decoded;
  }

  Result<PlistValue> decodeClassObject(const PlistDictionary& object, int depth) {
    auto info = classOf(object);
    if (!info) return info.error();
    const std::string& name = info->name;

    if (name == kNSArray || name == kNSMutableArray) {
      auto items = decodeReferenceList(object, "NS.objects", depth);
      if (!items) return items.error();
      return PlistValue(std::move(*items));
    }
    if (name == kNSDictionary || name == kNSMutableDictionary) {
      auto keys = decodeReferenceList(object, "NS.keys", depth);
      if (!keys) return keys.error();
      auto values = decodeReferenceList(object, "NS.objects", depth);
      if (!values) return values.error();
      // Keys and values are paired by position, so their counts must match.
      if (keys->size() != values->size())
        return readError("dictionary keys and objects differ in count");
      PlistDictionary dict;
      for (std::size_t i = 0; i < keys->size(); ++i) {
        const std::string* key = (*keys)[i].string();
        if (!key) return readError("dictionary key is not a string");
        // With duplicate keys the later pair wins: keys ["a", "a"] with values [1, 2] give {"a":
        // 2}.
        dict.insert_or_assign(*key, std::move((*values)[i]));
      }
      return PlistValue(std::move(dict));
    }
    if (name == kNSDate) {
      const PlistValue* time = find(object, "NS.time");
      if (!time || !(time->isReal() || time->isInteger()))
        return readError("date without \"NS.time\"");
      // An integer NS.time is accepted too and read through asReal before the 2001 offset is added
      // back.
      return PlistValue(Date{*time->asReal() + kSecondsFrom1970To2001});
    }
    if (name == kNSString || name == kNSMutableString)
      return inlineOrReference(object, "NS.string", PlistValue::Type::String, depth);
    if (name == kNSData || name == kNSMutableData)
      return inlineOrReference(object, "NS.data", PlistValue::Type::Data, depth);

    // The allowed set applies only to custom classes; the built-in classes are handled above
    // without consulting it.
    if (!allowed_.count(name)) return readError("class not allowed: " + name);
    PlistDictionary result;
    // Inline scalars are copied as they are and references are decoded one level deeper; an inline
    // array, dictionary, date or null field is refused.
    for (const auto& [key, value] : object) {
      if (key == kKeyedArchiveClassKey) continue;
      switch (value.type()) {
        case PlistValue::Type::Boolean:
        case PlistValue::Type::Integer:
        case PlistValue::Type::Real:
        case PlistValue::Type::String:
        case PlistValue::Type::Data:
          result[key] = value;
          break;
        case PlistValue::Type::UID: {
          auto decoded = decodeObject(value.uid()->value, depth + 1);
          if (!decoded) return decoded.error();
          result[key] = std::move(*decoded);
          break;
        }
        default:
          return readError("field \"" + key + "\" of " + name + " has an unexpected kind");
      }
    }
    result[kKeyedArchiveClassKey] = name;
    // The chain is written back only when it differs from the default the archiver assumes, so a
    // round trip does not add a "$classes" entry.
    if (info->hasChain && info->chain != std::vector<std::string>{name, kNSObject}) {
      result[kKeyedArchiveClassesKey] = PlistArray(info->chain.begin(), info->chain.end());
    }
    return PlistValue(std::move(result));
  }

  const PlistArray& objects_;
  const std::set<std::string>& allowed_;
  std::vector<bool> decoding_;
  std::vector<std::uint32_t> references_;
  std::vector<std::optional<Cached>> cache_;
  std::uint64_t limit_;
  std::uint64_t used_ = 0;
};

}  // namespace

Result<PlistValue> archiveRootObject(const PlistValue& root) {
  return Archiver().finish(root);
}

// The archive is serialized as an XML property list; an XML failure is reported with the
// write-invalid code and the plist error's description.
Result<PlistData> archivedDataWithRootObject(const PlistValue& root) {
  auto archive = archiveRootObject(root);
  if (!archive) return archive.error();
  auto xml = plistToXML(*archive);
  if (!xml)
    return makeError(kPlatformErrorDomain, kKeyedArchiveWriteInvalidError, xml.error().description);
  return PlistData(xml->begin(), xml->end());
}

// The outer dictionary is checked for the archiver name, the exact version, an object list
// starting with "$null" and a root in "$top", in that order, before any object is decoded.
Result<PlistValue> unarchiveRootObject(const PlistValue& archive,
                                       const std::set<std::string>& allowedClasses) {
  const PlistDictionary* dict = archive.dictionary();
  if (!dict) return readError("root is not a dictionary");
  const PlistValue* archiver = find(*dict, kArchiverKey);
  if (!archiver || !archiver->string() || *archiver->string() != kArchiverName)
    return readError("\"$archiver\" is not NSKeyedArchiver");
  const PlistValue* version = find(*dict, kVersionKey);
  if (!version || !version->integer() || *version->integer() != kArchiveVersion)
    return readError("unsupported \"$version\"");
  const PlistValue* objects = find(*dict, kObjectsKey);
  if (!objects || !objects->array()) return readError("\"$objects\" is not a list");
  const PlistArray& list = *objects->array();
  if (list.empty() || !list[0].string() || *list[0].string() != kNullObject)
    return readError("\"$objects\" does not start with \"$null\"");
  const PlistValue* top = find(*dict, kTopKey);
  if (!top || !top->dictionary()) return readError("\"$top\" missing");
  const PlistValue* root = find(*top->dictionary(), kRootKey);
  if (!root) return readError("\"$top\" has no root");
  return Unarchiver(list, allowedClasses).decodeRoot(*root);
}

Result<PlistValue> unarchiveObjectWithData(const void* bytes, std::size_t length,
                                           const std::set<std::string>& allowedClasses) {
  auto archive = plistFromBytes(bytes, length);
  // Parse failures of the bytes are reported as corrupt archives with the parser's description.
  if (!archive) return readError(archive.error().description);
  return unarchiveRootObject(*archive, allowedClasses);
}

}  // namespace platform
