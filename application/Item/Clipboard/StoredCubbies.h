#pragma once
// What the items that keep a stack of clipboard payloads (named clipboards,
// cubbyholes) share: the list in the keyed object store, oldest first on
// disk and newest first in memory, let go 30 s after each load, and the
// fade of the icon when the list changes.
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/RunLoop.h"

class Cubby;
class Item;
namespace platform {
class Image;
}

namespace StoredCubbies {

using Contents = std::vector<std::shared_ptr<Cubby>>;

// The one key of a stored list.
inline const std::string kContentArrayKey = "ContentArray";
// Seconds.
inline constexpr double kReleaseContentsDelay = 30.0;
inline constexpr double kIconFadeOutDelay = 0.2;
inline constexpr double kIconFadeInDelay = 0.7;
// New payloads larger than this are not taken in; stored ones stay whatever their size.
inline constexpr std::size_t kMaximumPayloadSize = 64u << 20;

// The list stored under `key`, newest first; none when nothing is stored.
// Entries that do not read are left out, and the file is kept aside (as
// `what`'s) before a later save drops them.
std::optional<Contents> load(const std::string& key, const std::string& what);
// Writes the list oldest first; "Unable to save WHAT contents." when the
// write fails.
bool save(const Contents& newestFirst, const std::string& key, const std::string& what);
// Whether a new payload may be taken in.
bool acceptsPayload(const Cubby& cubby);

// `item->releaseContents()` 30 s from now, unless the item has gone.
template <class T>
void releaseContentsLater(const std::shared_ptr<T>& item) {
  std::weak_ptr<T> weak = item;
  platform::RunLoop::main().enqueue(
      [weak] {
        if (auto held = weak.lock()) held->releaseContents();
      },
      kReleaseContentsDelay);
}

// Fades the item's view out 0.2 s from now; 0.7 s from now shows the image
// `imageThen` gives at that moment and fades back in. The item is held weakly.
void fadeToImage(const std::shared_ptr<Item>& item,
                 std::function<std::shared_ptr<platform::Image>(Item&)> imageThen);

// A new TextEdit document in front (script errors ignored), then `paste`
// 0.5 s later.
inline constexpr double kDocumentPasteDelay = 0.5;
void createTextEditDocumentThen(std::function<void()> paste);

// Lets the main run loop run in its current mode for that many seconds.
void runFor(double seconds);

}  // namespace StoredCubbies
