#pragma once
// Pasteboards: the general one and named ones, shared between this user's
// processes. Each is one binary property list "<runtime>/pasteboards/<name>",
// written whole and atomically and read again whenever the file changed.
// A pasteboard holds ordered items, each with data under one or more types.
// Only clearing makes the change count go up. The single-type calls (setData,
// types, dataForType, ...) act on the first item, made when there is none;
// writeObjects adds one item per object after those already there.
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/Dragging.h"
#include "platform/Error.h"
#include "platform/PropertyList.h"

namespace platform {

class PasteboardChangeSignal;

inline const std::string kPasteboardTypeString = "public.utf8-plain-text";
inline const std::string kPasteboardTypeRTF = "public.rtf";
inline const std::string kPasteboardTypePNG = "public.png";
inline const std::string kPasteboardTypeTIFF = "public.tiff";
inline const std::string kPasteboardTypeURL = "public.url";
inline const std::string kPasteboardTypeFileURL = "public.file-url";

// Marks of other programs' items: a password or other secret, and content
// that is gone again in a moment. Ordinary types to the pasteboard.
inline const std::string kPasteboardTypeConcealed = "org.nspasteboard.ConcealedType";
inline const std::string kPasteboardTypeTransient = "org.nspasteboard.TransientType";

inline const std::string kGeneralPasteboardName = "general";

class Pasteboard {
 public:
  static std::shared_ptr<Pasteboard> general();
  // A name that is not a plain file name ("", ".", "..", with "/") fails.
  static Result<std::shared_ptr<Pasteboard>> withName(const std::string& name);

  const std::string& name() const { return name_; }

  // Empties the pasteboard; returns the new change count.
  long clearContents();
  bool setData(const PlistData& data, const std::string& type);
  bool setString(const std::string& string, const std::string& type);
  bool setPropertyList(const PlistValue& propertyList, const std::string& type);

  // Adds one item per object, in order; false when nothing could be written.
  bool writeObjects(const std::vector<std::shared_ptr<PasteboardWriting>>& objects);
  // Copies of the items, in order.
  std::vector<std::shared_ptr<PasteboardItem>> pasteboardItems();

  // The first item's types, in the order they were first set.
  std::vector<std::string> types();
  std::optional<PlistData> dataForType(const std::string& type);
  std::optional<std::string> stringForType(const std::string& type);
  std::optional<PlistValue> propertyListForType(const std::string& type);
  long changeCount();

  explicit Pasteboard(std::string name);

 private:
  struct Contents {
    long changeCount = 0;
    std::vector<PasteboardItem> items;
  };
  struct Stamp {
    std::uint64_t device = 0, inode = 0, size = 0;
    std::int64_t modifiedSeconds = 0, modifiedNanoseconds = 0;
    std::string path;
    bool operator==(const Stamp&) const = default;
  };
  Result<std::string> filePath() const;
  // The current contents, from the cache while the file is unchanged.
  // The contents as the file holds them now, read again only when it
  // changed; valid while mutex_ is held and until the next call.
  const Contents& readLocked();
  Contents readFile(const std::string& path, Stamp* stamp);
  template <class Change>
  bool modify(Change change, const std::string& what);

  std::string name_;
  std::mutex mutex_;
  std::optional<Stamp> cachedStamp_;
  Contents cached_;
  // The counter of the runtime folder last used, and its value when the
  // cache was last known to match the file.
  PasteboardChangeSignal* signal_ = nullptr;
  std::string signalFolder_;
  std::uint64_t cachedGeneration_ = 0;
};

}  // namespace platform
