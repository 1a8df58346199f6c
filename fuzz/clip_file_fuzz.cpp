// Clip files of the history, as any program or user could leave them: the
// input is written as a text, an image and an unknown clip. Each gives a
// payload or none (and then counts as damaged: a start keeps it aside), an
// icon (128 x 128 for text and image clips, none for the others), a text
// preview and a clip item's pop-up, without a fault; a payload that reads
// back has the same saved state when written again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "ClipboardManager/ClipboardManager.h"
#include "FuzzApplication.h"
#include "Item/Clipboard/ClipItem.h"
#include "platform/Image.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/PropertyList.h"
#include "platform/RunLoop.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  platform::setStderrLogLevel(platform::LogLevel::Error);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzing::controllerOnSimulatedDesktop();
  platform::RunLoop::main().advanceBy(0.2);
  auto manager = quorvant->clipboardManager();
  if (!manager) std::abort();
  static int serial = 0;
  for (const std::string* extension : {&TextClipExtension, &ImageClipExtension, &UnknownClipExtension}) {
    // A new name each time: icons are kept by path.
    const std::string path = manager->clipboardHistoryFolderPath() + "/F" +
                             std::to_string(++serial) + "." + *extension;
    if (!platform::writeFileAtomically(path, data, size)) std::abort();
    auto cubby = manager->createCubbyFromClipFileAtPath(path);
    // What gives no payload is what a start keeps aside, and nothing else.
    if (manager->isDamagedClipFileAtPath(path) == static_cast<bool>(cubby)) std::abort();
    if (cubby) {
      auto again = Cubby::initWithSavedState(cubby->state());
      if (again->state() != cubby->state()) std::abort();
    }
    auto icon = manager->iconImageForClipFileAtPath(path);
    const bool drawn = *extension != UnknownClipExtension;
    if (drawn != static_cast<bool>(icon)) std::abort();
    if (icon && icon->size() != platform::Size{128, 128}) std::abort();
    (void)manager->textPreviewForClipFileAtPath(path);
    auto item = ClipItem::itemWithFrame(platform::Rect{0, 0, 64, 64});
    item->setClipFilePath(path);
    (void)item->generatePopUpView();
    (void)item->writableTypesForPasteboard();
    manager->removeClipFileAtPathFromDisk(path);
  }
  return 0;
}
