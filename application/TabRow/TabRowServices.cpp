/*
 * Connects the tab row to the global quorvant controller and to two hooks that other modules
 * install. Every call checks the controller first and falls back to nothing, or to a default, when
 * it is absent. The drag query and hot-key handler are stored as function objects that are empty
 * until set. Names and messages are cleaned byte by byte into valid UTF-8 before they are shown.
 */
#include "TabRow/TabRowServices.h"

#include "AppDelegate/AppDelegate.h"
#include "ImageManager/ImageManager.h"
#include "Quorvant/Quorvant.h"
#include "TabRow/TabRowHost.h"
#include "TabRowProvider/TabRowProviderInformation.h"
#include "common/Settings.h"
#include "platform/NeverDestroyed.h"

std::shared_ptr<TabRowProvider> TabRowHost::createTabRowProviderWithInformation(
    const std::shared_ptr<TabRowProviderInformation>& information) {
  // A null information gives a null provider.
  return information ? information->makeProvider() : nullptr;
}

namespace tabrow {

namespace {
std::function<bool()>& dragQuery() {
  // Function-local statics are built on first use, so setters and queries work in any order.
  static platform::NeverDestroyed<std::function<bool()>> query;
  return query.get();
}
std::function<void(const std::shared_ptr<Item>&)>& hotKeyHandler() {
  static platform::NeverDestroyed<std::function<void(const std::shared_ptr<Item>&)>> handler;
  return handler.get();
}
}  // namespace

void setDragOperationQuery(std::function<bool()> isInProgress) {
  dragQuery() = std::move(isInProgress);
}
bool dragOperationIsInProgress() {
  // An empty query counts as no drag in progress.
  return dragQuery() && dragQuery()();
}

void setClearItemHotKeyHandler(std::function<void(const std::shared_ptr<Item>&)> handler) {
  hotKeyHandler() = std::move(handler);
}
void clearItemHotKey(const std::shared_ptr<Item>& item) {
  // Without a handler, or with a null item, nothing happens.
  if (hotKeyHandler() && item) hotKeyHandler()(item);
}

void freeIconForFile(const std::string& path) {
  if (auto images = quorvant ? quorvant->imageManager() : nullptr) images->freeIconForFile(path);
}

std::shared_ptr<Item> registeredItemWithUniqueID(const std::string& uniqueID) {
  return quorvant ? quorvant->registeredItemWithUniqueID(uniqueID) : nullptr;
}

void dismissQuorvant() {
  if (quorvant) quorvant->dismissQuorvant();
}

void popUpMenu(const std::shared_ptr<platform::Menu>& menu,
               const std::shared_ptr<platform::MenuItem>& positioningItem, platform::Point location,
               const std::shared_ptr<platform::View>& inView,
               const std::shared_ptr<platform::MenuDelegate>& delegate) {
  if (!menu) return;
  // When a controller with an app delegate exists, the controller shows the menu. Otherwise the
  // delegate is set and the menu pops up directly, and its result is discarded.
  if (quorvant && quorvant->appDelegate()) {
    quorvant->popUpMenu(menu, positioningItem, location, inView, delegate);
    return;
  }
  menu->setDelegate(delegate);
  (void)menu->popUpMenuPositioningItem(positioningItem, location, inView);
}

platform::Color tabRowColor() {
  if (quorvant && quorvant->settings()) return quorvant->settings()->tabRowColor();
  return platform::Color{0, 0, 0, 0.7};
}

namespace {

// Invalid UTF-8 is replaced; line breaks become spaces unless kept.
std::string displayableText(const std::string& name, bool keepLineBreaks) {
  // These bytes are appended once for every byte that cannot start a valid sequence.
  static const std::string kReplacement = "\xEF\xBF\xBD";
  std::string out;
  out.reserve(name.size());
  const auto* s = reinterpret_cast<const unsigned char*>(name.data());
  const size_t n = name.size();
  size_t i = 0;
  while (i < n) {
    const unsigned char c = s[i];
    if (c < 0x80) {
      const bool lineBreak = c == '\r' || c == '\n';
      // Tab, vertical tab and form feed always become spaces; CR and LF become spaces only when
      // breaks are not kept. For example, "a\tb\n" with keepLineBreaks false gives "a b ".
      const bool blank = (lineBreak && !keepLineBreaks) || c == '\t' || c == '\v' || c == '\f';
      out.push_back(blank ? ' ' : char(c));
      ++i;
      continue;
    }
    size_t len = 0;
    unsigned cp = 0;
    // A lead byte outside these ranges leaves len at 0 and is replaced. That covers stray
    // continuation bytes, 0xC0, 0xC1 and 0xF5 to 0xFF.
    if (c >= 0xC2 && c <= 0xDF)
      len = 2, cp = c & 0x1F;
    else if (c >= 0xE0 && c <= 0xEF)
      len = 3, cp = c & 0x0F;
    else if (c >= 0xF0 && c <= 0xF4)
      len = 4, cp = c & 0x07;
    // A sequence cut short by the end of the string fails here and is replaced.
    bool ok = len > 0 && i + len <= n;
    for (size_t k = 1; ok && k < len; ++k) {
      if ((s[i + k] & 0xC0) != 0x80)
        ok = false;
      else
        cp = (cp << 6) | (s[i + k] & 0x3F);
    }
    // Rejects overlong three- and four-byte forms, surrogate code points and values above
    // 0x10FFFF. The 0xC2 lower bound already excludes overlong two-byte forms.
    if (ok && ((len == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) ||
               (len == 4 && (cp < 0x10000 || cp > 0x10FFFF))))
      ok = false;
    if (!ok) {
      out += kReplacement;
      // Only one byte is skipped, so the bytes after it are read again. For example, 0xE2 followed
      // by 'A' gives one replacement and then 'A'.
      ++i;
      continue;
    }
    // Line and paragraph separators.
    if ((cp == 0x2028 || cp == 0x2029 || cp == 0x85) && !keepLineBreaks)
      out.push_back(' ');
    else
      out.append(name, i, len);
    i += len;
  }
  return out;
}

}  // namespace

std::string displayableName(const std::string& name) {
  return displayableText(name, false);
}

std::string displayableMessage(const std::string& message) {
  return displayableText(message, true);
}

}  // namespace tabrow
