/*
 * Captures the arrangement of the active displays (each display's ID, origin and size) into a list
 * of dictionaries kept in the saved state, and on invocation applies it again through one
 * display-configuration transaction. Invoking with no stored list offers a capture; with one it
 * reports a match or checks display counts and IDs before setting modes and origins. The icon is
 * the bundle icon with a scaled picture of each display drawn into a band; that picture is cached
 * with its encoded bytes, and the final icon adds a check mark while the current displays match.
 * Capturing clears both caches so the next icon update redraws, and one static flag keeps icon
 * updates from nesting across all items.
 */
#include "Item/Custom/DisplayConfigurationItem.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "DragAndDrop/DragAndDrop.h"
#include "common/Settings.h"
#include "platform/Bundle.h"
#include "platform/Display.h"
#include "platform/GraphicsContext.h"
#include "platform/Image.h"
#include "platform/ImageReader.h"
#include "platform/ImageSharing.h"
#include "platform/Log.h"
#include "platform/PasteboardWriters.h"
#include "platform/RunLoop.h"
#include "platform/Animation.h"
#include "platform/Screen.h"

namespace {

const std::string kIconImageName = "DisplayConfigurationIcon";
const std::string kCheckMarkImageName = "DisplayConfigurationCheckMark";
const std::string kDisplaysPanePath = "/System/Library/PreferencePanes/Displays.prefPane";
const std::string kErrorTitle = "Error";
const std::string kMissingDisplayTitle = "Missing Display";
const std::string kErrorMessage = "Unable to set your Mac's Display Configuration.\r\n\r\nAn error occurred.";
const std::string kMissingDisplayMessage =
    "Unable to set your Mac's Display Configuration.\r\n\r\nA needed display was not found "
    "connected to your Mac.";
const std::string kDifferentDisplaysMessage =
    "Unable to set your Mac's Display Configuration.\r\n\r\nThe displays attached to your Mac do "
    "not match this item's captured configuration.";

// The composed icon and its band for the arrangement.
constexpr double kIconSide = 128;
// The band is 100 wide and 72 high, its bottom edge 35 up from the icon's bottom; displays are
// scaled to fit inside it and centred there.
constexpr double kBandWidth = 100;
constexpr double kBandHeight = 72;
constexpr double kBandBottom = 35;
// A saved icon in a format that is not shrunk as it is read is decoded whole
// only up to this many pixels (the icon itself has 128 x 128).
constexpr long long kStoredIconWholeDecodeLimit = 1024 * 1024;
// Any saved icon is read only up to this many pixels: shrinking still
// inflates every row, and a bigger picture is cheaper drawn again.
constexpr long long kStoredIconPixelLimit = 2048 * 2048;

// One update at a time, for every item of the class.
bool iconUpdateInProgress = false;

// A stored number, or none when it is missing, not a number or not finite.
std::optional<double> realFor(const platform::PlistDictionary& entry, const std::string& key) {
  const platform::PlistValue* value = platform::find(entry, key);
  if (!value || (!value->integer() && !value->real())) return std::nullopt;
  // Integers are accepted and widened to double, so geometry saved either way reads the same.
  const double number = value->integer() ? double(*value->integer()) : *value->real();
  if (!std::isfinite(number)) return std::nullopt;
  return number;
}

// Read back as an integer, as the stored doubles always were: truncated,
// held within 32 bits; what is missing reads as 0.
std::int64_t clampedIntegerFor(const platform::PlistDictionary& entry, const std::string& key) {
  // Example: 1920.7 reads as 1920, -1920.7 as -1920 (truncation goes toward zero), 5e12 as
  // 2147483647 and a missing key as 0; clamping before truncating keeps the cast in range.
  const double number = realFor(entry, key).value_or(0);
  return static_cast<std::int64_t>(
      std::trunc(std::clamp(number, double(std::numeric_limits<std::int32_t>::min()),
                            double(std::numeric_limits<std::int32_t>::max()))));
}

// The ID must be stored as an integer; a real or missing value gives 0, and the cast keeps the
// integer's value modulo 2^32.
std::uint32_t displayIDFor(const platform::PlistDictionary& entry) {
  const platform::PlistValue* value = platform::find(entry, kDisplayIDKey);
  if (!value || !value->integer()) return 0;
  return static_cast<std::uint32_t>(*value->integer());
}

// Integer form of a rectangle, so stored and live bounds are compared after truncation rather than
// as doubles.
struct IntegerRect {
  std::int64_t x, y, width, height;
  bool operator==(const IntegerRect&) const = default;
};

IntegerRect integerRectFor(const platform::PlistDictionary& entry) {
  return {clampedIntegerFor(entry, kDisplayOriginXKey), clampedIntegerFor(entry, kDisplayOriginYKey),
          clampedIntegerFor(entry, kDisplayWidthKey), clampedIntegerFor(entry, kDisplayHeightKey)};
}

// Truncates toward zero like clampedIntegerFor, but without clamping.
IntegerRect integerRectFor(const platform::Rect& r) {
  return {static_cast<std::int64_t>(r.minX()), static_cast<std::int64_t>(r.minY()),
          static_cast<std::int64_t>(r.width()), static_cast<std::int64_t>(r.height())};
}

// A union in which an empty rectangle counts for nothing.
platform::Rect unionOf(const platform::Rect& a, const platform::Rect& b) {
  // Example: empty ∪ (0,0,10,10) is (0,0,10,10); a default-constructed start value therefore does
  // not pull the bounding box toward its own origin.
  if (a.isEmpty()) return b;
  if (b.isEmpty()) return a;
  const double x0 = std::min(a.minX(), b.minX()), y0 = std::min(a.minY(), b.minY());
  const double x1 = std::max(a.maxX(), b.maxX()), y1 = std::max(a.maxY(), b.maxY());
  return platform::Rect(x0, y0, x1 - x0, y1 - y0);
}

std::shared_ptr<platform::Image> plainIcon() {
  // A bundle icon of another size is scaled to 128 x 128, so the band coordinates used for drawing
  // hold for it.
  auto image = platform::Bundle::main().imageNamed(kIconImageName);
  if (image && image->size() != platform::Size{kIconSide, kIconSide})
    image = image->scaledToSize({kIconSide, kIconSide});
  return image;
}

void showMessage(const std::string& message, const std::string& title) {
  // Without `quorvant` the message is dropped.
  if (quorvant) quorvant->displayMessage(message, title);
}

}  // namespace

std::shared_ptr<DisplayConfigurationItem> DisplayConfigurationItem::itemWithFrame(
    platform::Rect frame) {
  // initNew runs inside `make`, with the item already owned by a shared_ptr, which the self() call
  // in it needs.
  return make<DisplayConfigurationItem>(
      [&](DisplayConfigurationItem& item) { return item.initNew(frame); });
}

std::shared_ptr<DisplayConfigurationItem> DisplayConfigurationItem::itemWithFrame(
    platform::Rect frame, const platform::PlistDictionary& savedState) {
  return make<DisplayConfigurationItem>(
      [&](DisplayConfigurationItem& item) { return item.initFromState(frame, savedState); });
}

const ItemClass& DisplayConfigurationItem::itemClass() {
  // Built once, on the first call, as a function-local static; later calls return the same record.
  static const ItemClass record = [] {
    auto record = itemClassRecord<DisplayConfigurationItem>("DisplayConfigurationItem",
                                                            kDisplayConfigurationItemName);
    // Lets a new item of this class be made from its class record with only a frame.
    record.initWithFrame = [](platform::Rect frame) {
      return std::shared_ptr<Item>(DisplayConfigurationItem::itemWithFrame(frame));
    };
    record.pasteboardType = DragTypeDisplayConfigurationItem;
    record.dragContentsKey = DragContentsDisplayConfigurationItemKey;
    return record;
  }();
  return record;
}

std::shared_ptr<DisplayConfigurationItem> DisplayConfigurationItem::self() {
  // Valid only while a shared_ptr owns the item; otherwise shared_from_this throws
  // std::bad_weak_ptr.
  return std::static_pointer_cast<DisplayConfigurationItem>(shared_from_this());
}

bool DisplayConfigurationItem::initNew(platform::Rect frame) {
  // Takes the icon from `quorvant` when it exists, else the bundle icon scaled to 128.
  auto image = quorvant ? quorvant->imageNamed(kIconImageName) : plainIcon();
  if (!initWithFrame(frame, image, kDisplayConfigurationItemName)) return false;
  setRemovable(true);
  if (quorvant) quorvant->addEventListener(self());
  return true;
}

bool DisplayConfigurationItem::initFromState(platform::Rect frame,
                                             const platform::PlistDictionary& savedState) {
  // The inherited part of the saved state is read first; if that fails nothing below runs and the
  // load reports failure.
  if (!Item::initWithFrame(frame, savedState)) return false;
  // Without a configurations array displays_ stays unset, so invoking the item later offers a
  // capture.
  if (const auto* value = platform::find(savedState, kDisplayConfigurationsKey);
      value && value->array()) {
    // Values of a wrong type, or not finite, count as missing. A configuration
    // holds at most 20 displays; entries past them could never be used.
    std::vector<platform::PlistDictionary> displays;
    std::size_t dropped = 0;
    // Non-dictionary entries are skipped before the limit check, so they use up no slot;
    // dictionaries past the limit are only counted, for the log.
    for (const auto& entry : *value->array()) {
      const auto* display = entry.dictionary();
      if (!display) continue;
      if (displays.size() == kMaximumDisplays) {
        ++dropped;
        continue;
      }
      // Each entry is rebuilt from the ID and the four geometry keys only, so other keys are
      // dropped. Example: {ID: "x", OriginX: NaN, Width: 1920} keeps only Width, as 1920.0.
      platform::PlistDictionary kept;
      if (const auto* id = platform::find(*display, kDisplayIDKey); id && id->integer())
        kept[kDisplayIDKey] = *id;
      for (const auto& key :
           {kDisplayOriginXKey, kDisplayOriginYKey, kDisplayWidthKey, kDisplayHeightKey})
        if (auto number = realFor(*display, key)) kept[key] = platform::PlistValue(*number);
      displays.push_back(std::move(kept));
    }
    if (dropped)
      platform::logFormat(
          "Display configuration %@: %@ display entries past the %@ a configuration holds were "
          "left out",
          name().value_or(std::string()), std::to_string(dropped),
          std::to_string(kMaximumDisplays));
    // An empty array still sets displays_, to an empty list: the item then counts as captured but
    // draws the plain icon.
    displays_ = std::move(displays);
  }
  setRemovable(true);
  if (const auto* value = platform::find(savedState, kIntermediateIconImageDataKey);
      value && value->data() && !value->data()->empty()) {
    // Read at the size it is drawn; a picture that cannot be is drawn again
    // from the configuration, as when none was saved.
    const auto& bytes = *value->data();
    intermediateIconImage_ = platform::readImageData(
        std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
        platform::Size{kIconSide, kIconSide}, nullptr, kStoredIconWholeDecodeLimit,
        kStoredIconPixelLimit);
    // On success the saved bytes are kept, so state() writes them back unchanged without encoding
    // the picture again.
    if (intermediateIconImage_)
      intermediateIconData_ = bytes;
    else
      platform::logFormat(
          "Display configuration %@: its saved icon picture (%@ bytes) was not read; it is drawn "
          "again",
          name().value_or(std::string()), std::to_string(bytes.size()));
  }
  // Builds the icon at once and without the fade, using the picture read above when there is one.
  updateIconWithAnimate(false);
  if (quorvant) quorvant->addEventListener(self());
  return true;
}

bool DisplayConfigurationItem::mayUseInherentLabel() const {
  // False when `quorvant` or its settings are missing.
  return quorvant && quorvant->settings() &&
         quorvant->settings()->overlayDisplayConfigurationNames();
}

platform::PlistDictionary DisplayConfigurationItem::state() const {
  auto state = Item::state();
  // An unset configuration leaves the key out, so reloading gives an unset configuration again.
  if (displays_) {
    platform::PlistArray entries;
    for (const auto& display : *displays_) entries.emplace_back(display);
    state[kDisplayConfigurationsKey] = std::move(entries);
  }
  if (intermediateIconImage_) {
    // Encoded once per picture: the same bytes for every save until the next capture.
    if (intermediateIconData_.empty())
      if (auto tiff = platform::tiffDataOfImage(*intermediateIconImage_))
        intermediateIconData_.assign(tiff->begin(), tiff->end());
    // If TIFF encoding fails the key is left out, and after a reload the icon is drawn again from
    // the displays.
    if (!intermediateIconData_.empty())
      state[kIntermediateIconImageDataKey] = intermediateIconData_;
  }
  return state;
}

std::vector<std::string> DisplayConfigurationItem::writableTypesForPasteboard() const {
  return {DragTypeDisplayConfigurationItem};
}

std::shared_ptr<platform::Image> DisplayConfigurationItem::getBaseIconImage() {
  // Ignores the configuration; it is the fallback whenever no display can be drawn.
  return plainIcon();
}

// ------------------------------------------------------------- the system

bool DisplayConfigurationItem::matchesCurrentDisplayConfiguration() const {
  // Matching is by position: the i-th stored entry must carry the i-th active display's ID and the
  // same truncated bounds. Example: stored [A, B] against active [B, A] does not match even with
  // equal bounds. A failed display list or no configuration also gives no match.
  auto active = platform::getActiveDisplayList(kMaximumDisplays);
  if (!active || !displays_) return false;
  if (displays_->size() != active->size()) return false;
  std::size_t matching = 0;
  for (std::size_t i = 0; i < active->size(); ++i) {
    const auto& stored = (*displays_)[i];
    const std::uint32_t id = (*active)[i];
    if (displayIDFor(stored) == id &&
        integerRectFor(stored) == integerRectFor(platform::displayBounds(id)))
      ++matching;
  }
  return matching == displays_->size();
}

std::int32_t DisplayConfigurationItem::canSetSystemToCurrentConfiguration() const {
  auto active = platform::getActiveDisplayList(kMaximumDisplays);
  if (!active) return kApplyCheckNoDisplayList;
  const std::size_t stored = displays_ ? displays_->size() : 0;
  // Counts are compared first: more stored entries than active displays means a display is
  // missing, fewer means there are extra ones.
  if (stored > active->size()) return kApplyCheckMissingDisplay;
  if (stored < active->size()) return kApplyCheckExtraDisplays;
  std::size_t pairs = 0;
  // Unlike the match check this ignores order and bounds and only counts ID pairs across both
  // lists, so stored [A, B] and active [B, A] give 2 pairs and pass.
  for (const std::uint32_t id : *active)
    for (const auto& entry : *displays_)
      if (displayIDFor(entry) == id) ++pairs;
  return pairs == stored ? kApplyCheckMatchingDisplays : kApplyCheckDifferentDisplays;
}

void DisplayConfigurationItem::setSystemToCurrentConfiguration() {
  // Codes without a case here, including matching displays, go on to apply the configuration.
  switch (canSetSystemToCurrentConfiguration()) {
    case kApplyCheckNoDisplayList:
      showMessage(kErrorMessage, kErrorTitle);
      return;
    case kApplyCheckMissingDisplay:
      showMessage(kMissingDisplayMessage, kMissingDisplayTitle);
      return;
    case kApplyCheckDifferentDisplays:
      showMessage(kDifferentDisplaysMessage, kMissingDisplayTitle);
      return;
    default:
      break;
  }
  // Every change goes into one transaction that is completed at the end or cancelled at the first
  // failure.
  auto transaction = platform::DisplayConfiguration::begin();
  bool failed = !transaction;
  if (!failed && displays_) {
    auto& configuration = **transaction;
    for (const auto& entry : *displays_) {
      const std::uint32_t id = displayIDFor(entry);
      // For each display, only the first mode that is usable for the desktop and has the stored
      // truncated width and height is applied, with the stored origin. Example: a stored 1920 x
      // 1080 entry skips all 2560 x 1440 modes.
      const auto modes = platform::displayCopyAllDisplayModes(id);
      const std::int64_t width = clampedIntegerFor(entry, kDisplayWidthKey);
      const std::int64_t height = clampedIntegerFor(entry, kDisplayHeightKey);
      for (const auto& mode : modes) {
        if (failed) break;
        if (!mode.usableForDesktopGUI || static_cast<std::int64_t>(mode.size.height) != height ||
            static_cast<std::int64_t>(mode.size.width) != width)
          continue;
        // Short-circuit: the origin is not set when setting the mode already failed.
        failed = !configuration.configureDisplayWithMode(id, mode).ok() ||
                 !configuration
                      .configureDisplayOrigin(
                          id, static_cast<std::int32_t>(clampedIntegerFor(entry, kDisplayOriginXKey)),
                          static_cast<std::int32_t>(clampedIntegerFor(entry, kDisplayOriginYKey)))
                      .ok();
        break;
      }
      // Stops the display loop at the first failure so no further display is configured.
      if (failed) break;
    }
  }
  if (failed) {
    // A transaction that never began has nothing to cancel; either way the general error is shown.
    if (transaction) (*transaction)->cancel();
    showMessage(kErrorMessage, kErrorTitle);
    return;
  }
  // A refused arrangement changes nothing, and says so.
  if (!(*transaction)->complete().ok()) showMessage(kErrorMessage, kErrorTitle);
}

// ------------------------------------------------------------- invocation

void DisplayConfigurationItem::invoke() {
  // With no configuration, invoking asks to capture one instead and does nothing when declined or
  // without `quorvant`.
  if (!displays_) {
    if (quorvant &&
        quorvant->getConfirmationWithTitle(
            "Capture Configuration", "Would you like to capture the current Display Configuration?",
            "Capture Configuration"))
      captureCurrentConfigurationSelected(nullptr);
    return;
  }
  // A matching system is only reported; nothing is applied.
  if (matchesCurrentDisplayConfiguration()) {
    showMessage("Your Mac is already set to this configuration.", "Configuration Set");
    return;
  }
  setSystemToCurrentConfiguration();
}

void DisplayConfigurationItem::captureCurrentConfigurationSelected(
    const std::shared_ptr<platform::MenuItem>&) {
  // A failed read of the active list keeps any stored configuration.
  auto active = platform::getActiveDisplayList(kMaximumDisplays);
  if (!active) {
    showMessage("Unable to capture the current Display Configuration", "Unknown Error");
    return;
  }
  std::vector<platform::PlistDictionary> displays;
  for (const std::uint32_t id : *active) {
    const platform::Rect bounds = platform::displayBounds(id);
    // Entries are kept in active-list order, the order the match check depends on: the ID as an
    // integer, the geometry as reals.
    displays.push_back({{kDisplayIDKey, platform::PlistValue(static_cast<std::int64_t>(id))},
                        {kDisplayOriginXKey, platform::PlistValue(bounds.minX())},
                        {kDisplayOriginYKey, platform::PlistValue(bounds.minY())},
                        {kDisplayWidthKey, platform::PlistValue(bounds.width())},
                        {kDisplayHeightKey, platform::PlistValue(bounds.height())}});
  }
  displays_ = std::move(displays);
  // Clearing both caches makes the next icon build redraw the displays and state() encode the new
  // picture.
  intermediateIconImage_.reset();
  intermediateIconData_.clear();
  // Animated update: the old icon fades out and the new one fades in.
  updateIconWithAnimate(true);
  if (quorvant) {
    quorvant->displayQuorvantNotification("Current Configuration Captured", kNoticeDuration);
    // Saves immediately, where renaming uses the coalesced save.
    quorvant->saveState();
  }
}

// --------------------------------------------------------------- the menu

std::vector<std::shared_ptr<platform::MenuItem>> DisplayConfigurationItem::configureMenuItems() {
  std::vector<std::shared_ptr<platform::MenuItem>> entries;
  // Menu actions hold only a weak reference, so an open menu does not keep the item alive, and an
  // action on a freed item does nothing.
  std::weak_ptr<DisplayConfigurationItem> weak = self();
  auto entry = [&](const std::string& title,
                   void (DisplayConfigurationItem::*action)(
                       const std::shared_ptr<platform::MenuItem>&)) {
    auto menuItem =
        platform::MenuItem::make(title, [weak, action](const std::shared_ptr<platform::MenuItem>& sender) {
          if (auto item = weak.lock()) ((*item).*action)(sender);
        });
    menuItem->setTarget(std::weak_ptr<platform::MenuItemTarget>(weak.lock()));
    menuItem->setKeyEquivalent("");
    menuItem->setEnabled(true);
    entries.push_back(menuItem);
  };
  // Capture is offered only while the system differs from the stored configuration, which includes
  // having none stored; CustomItem's entries are appended last, with Decorate at the very end.
  if (!matchesCurrentDisplayConfiguration()) {
    entry("Capture Current Display Configuration",
          &DisplayConfigurationItem::captureCurrentConfigurationSelected);
    entries.push_back(platform::MenuItem::separatorItem());
  }
  entry("Change Name...", &DisplayConfigurationItem::changeNameSelected);
  entry("Open System Displays...", &DisplayConfigurationItem::openSystemDisplaysSelected);
  entries.push_back(platform::MenuItem::separatorItem());
  auto base = CustomItem::configureMenuItems();
  entries.insert(entries.end(), base.begin(), base.end());
  return entries;
}

void DisplayConfigurationItem::changeNameSelected(const std::shared_ptr<platform::MenuItem>&) {
  if (!quorvant) return;
  setName(quorvant->changeNameOfObject(kDisplayConfigurationItemName, name().value_or("")));
  // Redraws without the fade after the rename.
  updateIconWithAnimate(false);
  quorvant->saveStateCoallesced();
}

void DisplayConfigurationItem::openSystemDisplaysSelected(
    const std::shared_ptr<platform::MenuItem>&) {
  if (!quorvant) return;
  quorvant->dismissQuorvant();
  quorvant->openPreferencePaneAtPath(kDisplaysPanePath);
}

// --------------------------------------------------------------- the icon

std::shared_ptr<platform::Image> DisplayConfigurationItem::imageForDisplayWithID(
    std::uint32_t display, platform::Size size) {
  // Sizes below one point in either dimension give no picture; the negated test also rejects NaN.
  if (!(size.width >= 1 && size.height >= 1)) return nullptr;
  // Looks for the screen whose NSScreenNumber equals the display ID and prefers its desktop
  // picture, read near the wanted size and then scaled exactly to it. Without a matching screen, a
  // path or a readable file, the display's own image at that size is used.
  for (const auto& screen : platform::Screen::screens()) {
    const auto description = screen->deviceDescription();
    const platform::PlistValue* number = platform::find(description, "NSScreenNumber");
    if (!number || !number->integer() || *number->integer() != std::int64_t(display)) continue;
    if (auto path = platform::desktopImagePathForScreen(*screen))
      if (auto picture = platform::readImageFile(*path, size)) return picture->scaledToSize(size);
    break;
  }
  return platform::displayCreateImage(display, size);
}

std::shared_ptr<platform::Image> DisplayConfigurationItem::getIntermediateIconImage() {
  // The cached picture is returned as is, whether read from saved state or drawn earlier; only a
  // capture clears it.
  if (intermediateIconImage_) return intermediateIconImage_;
  // The base icon is returned but not cached, so the next call tries to draw again.
  if (!displays_ || displays_->empty()) return getBaseIconImage();
  struct Drawn {
    std::uint32_t id;
    platform::Rect rect;
  };
  // Entries past the room for 20, or without a drawable rectangle, are left out.
  std::vector<Drawn> drawn;
  // Example: an entry with width 0 or a missing origin is skipped while the others are still
  // drawn.
  for (std::size_t i = 0; i < displays_->size() && i < kMaximumDisplays; ++i) {
    const auto& entry = (*displays_)[i];
    const auto x = realFor(entry, kDisplayOriginXKey), y = realFor(entry, kDisplayOriginYKey);
    const auto w = realFor(entry, kDisplayWidthKey), h = realFor(entry, kDisplayHeightKey);
    if (!x || !y || !w || !h || *w <= 0 || *h <= 0) continue;
    drawn.push_back({displayIDFor(entry), platform::Rect(*x, *y, *w, *h)});
  }
  platform::Rect u;
  // u is the bounding box of all drawable displays in their stored coordinates.
  for (const auto& d : drawn) u = unionOf(u, d.rect);
  if (u.isEmpty() || !std::isfinite(u.width()) || !std::isfinite(u.height()))
    return getBaseIconImage();
  // Example: two 1920 x 1080 displays side by side give u = 3840 x 1080 and s = min(72/1080,
  // 100/3840) = 100/3840 ≈ 0.026, so the pair is drawn 100 x about 28 points.
  const double s = std::min(kBandHeight / u.height(), kBandWidth / u.width());
  auto image = plainIcon();
  // A non-positive or NaN scale, or a missing bundle icon, falls back to the base icon.
  if (!(s > 0) || !image) return getBaseIconImage();
  // The displays are drawn over a copy: the named icon is shared.
  if (platform::isImmutable(*image)) image = image->copy();
  // After the shift by u's origin the scaled boxes start at 0,0, and their union v is used to
  // centre the drawing.
  platform::Rect v;
  for (auto& d : drawn) {
    d.rect = platform::Rect((d.rect.minX() - u.minX()) * s, (d.rect.minY() - u.minY()) * s,
                            d.rect.width() * s, d.rect.height() * s);
    v = unionOf(v, d.rect);
  }
  const double imageWidth = image->size().width;
  image->draw(
      [&](platform::GraphicsContext& gc) {
        for (const auto& d : drawn) {
          // Centres horizontally in the whole icon and vertically in the band, flipping y so a
          // smaller stored y is drawn higher. Continuing the example: x starts at (128 − 100)/2 =
          // 14 and y at 0 + 35 + (72 − 28.1)/2 ≈ 57.
          const platform::Rect at((imageWidth - v.width()) / 2 + d.rect.minX(),
                                  (v.height() - d.rect.minY() - d.rect.height()) + kBandBottom +
                                      (kBandHeight - v.height()) / 2,
                                  d.rect.width(), d.rect.height());
          // A display picture that cannot be made, such as one scaled below one point, leaves that
          // area showing the plain icon.
          if (auto picture = imageForDisplayWithID(d.id, d.rect.size)) gc.drawImage(*picture, at);
        }
      },
      false);
  // The drawn picture becomes the cache; its bytes are cleared so state() encodes this new
  // picture.
  intermediateIconImage_ = image;
  intermediateIconData_.clear();
  return image;
}

std::shared_ptr<platform::Image> DisplayConfigurationItem::generateFinalIconImage() {
  auto intermediate = getIntermediateIconImage();
  if (!intermediate) return nullptr;
  // The check mark goes on a copy so the cached picture stays without it, since whether the
  // displays match can change later.
  auto image = intermediate->copy();
  if (matchesCurrentDisplayConfiguration()) {
    if (auto mark = platform::Bundle::main().imageNamed(kCheckMarkImageName)) {
      const platform::Rect at(6, 4, mark->size().width - 2, mark->size().height - 2);
      image->draw([&](platform::GraphicsContext& gc) { gc.drawImage(*mark, at); }, false);
    }
  }
  return image;
}

void DisplayConfigurationItem::updateIconWithAnimate(bool animate) {
  // A call made while an update is running returns at once and is not repeated later; the flag is
  // shared by every item of the class.
  if (iconUpdateInProgress) return;
  iconUpdateInProgress = true;
  // The guard object clears the flag on each return from this method.
  struct Clear {
    ~Clear() { iconUpdateInProgress = false; }
  } clear;
  auto image = generateFinalIconImage();
  if (!animate) {
    setImage(image);
    // Restores full opacity in case an earlier animated update left the view faded.
    if (const auto& shown = view()) shown->setAlphaValue(1.0);
    return;
  }
  // The image is built now but set later: the view fades out after kIconFadeOutDelay, then the new
  // image is set and fades in after kIconFadeInDelay, both on the main run loop. The flag is
  // already clear by then, so another update may start before these tasks run.
  std::weak_ptr<DisplayConfigurationItem> weak = self();
  platform::RunLoop::main().enqueue(
      [weak] {
        auto item = weak.lock();
        if (item && item->view()) platform::animator(item->view()).setAlphaValue(0.0);
      },
      kIconFadeOutDelay);
  platform::RunLoop::main().enqueue(
      [weak, image] {
        auto item = weak.lock();
        // For a freed item the swap is skipped and the captured image is simply released.
        if (!item) return;
        item->setImage(image);
        if (item->view()) platform::animator(item->view()).setAlphaValue(1.0);
      },
      kIconFadeInDelay);
}
