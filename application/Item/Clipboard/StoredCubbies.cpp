#include "Item/Clipboard/StoredCubbies.h"

#include <algorithm>

#include "Item/Item.h"
#include "Quorvant/Quorvant.h"
#include "common/Clipboard/Cubby.h"
#include "common/AppleScript/AppleScript.h"
#include "platform/Animation.h"
#include "platform/Clock.h"
#include "platform/StoredFile.h"

namespace StoredCubbies {

std::optional<Contents> load(const std::string& key, const std::string& what) {
  if (!quorvant) return std::nullopt;
  auto stored = quorvant->loadDictionaryForKey(key);
  if (!stored) return std::nullopt;
  Contents contents;
  bool leftOut = false;
  const auto* array = platform::find(*stored, kContentArrayKey);
  if (array && array->array()) {
    for (const auto& element : *array->array()) {
      const auto* saved = element.dictionary();
      auto cubby = saved ? Cubby::initWithSavedState(*saved) : nullptr;
      if (!cubby) {
        leftOut = true;
        continue;
      }
      // What was stored stays, whatever its size.
      contents.push_back(std::move(cubby));
    }
    // Oldest first on disk: newest first here, in one pass.
    std::reverse(contents.begin(), contents.end());
  } else {
    leftOut = true;
  }
  if (leftOut)
    if (auto path = quorvant->savedObjectPathWithKey(key))
      platform::markStoredFileDamaged(*path, what, "payloads were left out");
  return contents;
}

bool save(const Contents& newestFirst, const std::string& key, const std::string& what) {
  platform::PlistArray array;
  array.reserve(newestFirst.size());
  for (auto it = newestFirst.rbegin(); it != newestFirst.rend(); ++it)
    if (*it) array.push_back((*it)->state());
  const bool saved =
      quorvant && quorvant->saveDictionary({{kContentArrayKey, std::move(array)}}, key);
  if (!saved && quorvant)
    quorvant->displayMessage("Unable to save " + what + " contents.", "Save Failure");
  return saved;
}

bool acceptsPayload(const Cubby& cubby) {
  return !cubby.data() || cubby.data()->size() <= kMaximumPayloadSize;
}

void fadeToImage(const std::shared_ptr<Item>& item,
                 std::function<std::shared_ptr<platform::Image>(Item&)> imageThen) {
  std::weak_ptr<Item> weak = item;
  platform::RunLoop::main().enqueue(
      [weak] {
        auto held = weak.lock();
        if (held && held->view()) platform::animator(held->view()).setAlphaValue(0.0);
      },
      kIconFadeOutDelay);
  platform::RunLoop::main().enqueue(
      [weak, imageThen = std::move(imageThen)] {
        auto held = weak.lock();
        if (!held) return;
        held->setImage(imageThen(*held));
        if (held->view()) platform::animator(held->view()).setAlphaValue(1.0);
      },
      kIconFadeInDelay);
}

void createTextEditDocumentThen(std::function<void()> paste) {
  AppleScript script(
      "tell application \"TextEdit\"\r  activate\r  make new document at the beginning of "
      "documents\rend tell\r");
  (void)script.execute();
  platform::RunLoop::main().enqueue(std::move(paste), kDocumentPasteDelay);
}

void runFor(double seconds) {
  auto& loop = platform::RunLoop::main();
  loop.runUntil(platform::clock().now() + seconds, loop.currentMode());
}

}  // namespace StoredCubbies
