/*
 * Runs the separator item, a tab-row item that cannot be invoked and whose picture is one of the
 * bundle's numbered styles; one of those styles is a live analog clock. Styles are loaded by
 * index. The last style chosen is kept in user defaults and given to new separators, and each item
 * saves its index and an optional time-zone abbreviation in its state. For the clock style, a
 * 15-second timer redraws the face, and the pictures are shared through a process-wide list keyed
 * by time zone. The configure menu shows every style as a tile, and a clock also gets a submenu
 * for its name and zone.
 */
#include "Item/Custom/SeparatorItem.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "Quorvant/Quorvant.h"
#include "DragAndDrop/DragAndDrop.h"
#include "TabRow/TabRowServices.h"
#include "common/DictionaryAdditions.h"
#include "common/Timer.h"
#include "platform/Alert.h"
#include "platform/Bundle.h"
#include "platform/GraphicsContext.h"
#include "platform/Image.h"
#include "platform/Menu.h"
#include "platform/TimeZone.h"
#include "platform/UserDefaults.h"

namespace {

using MenuItemPtr = std::shared_ptr<platform::MenuItem>;

// A single name is shared by every separator's clock timer.
const std::string kClockTimerName = "Separator Clock Timer";
constexpr double kClockRefreshInterval = 15.0;
// A clock's picture is shared for this long, so it changes at most this often.
constexpr double kClockImageLifetime = 30.0;
// Shared clock pictures older than an hour are removed when a row is dismissed.
constexpr double kClockImagePurgeAge = 3600.0;
constexpr double kClockCanvasSide = 200.0;
constexpr double kStyleMenuImageSide = 40.0;
constexpr double kStyleMenuTileRadius = 6.0;
const std::string kClockObjectName = "Clock";

// The list lives in a function-local static, so it is created on first use and shared by every
// separator.
std::vector<std::shared_ptr<ClockImageCache>>& clocks() {
  static std::vector<std::shared_ptr<ClockImageCache>> list;
  return list;
}

// Compares byte by byte after lowercasing. The cast to unsigned char is needed because passing
// tolower a negative char is undefined.
bool lessIgnoringCase(const std::string& a, const std::string& b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) <
           std::tolower(static_cast<unsigned char>(y));
  });
}

// For example, index 7 gives "Separator7".
std::string imageName(std::int64_t index) {
  return "Separator" + std::to_string(index);
}

// A style without an image (an edited state or default) reads as style 0.
std::int64_t knownStyle(std::int64_t index) {
  return platform::Bundle::hasImageNamed(imageName(index)) ? index : 0;
}

// The styles' marks are light, drawn for the panel: on the menu's white
// each shows on a tile of the row's colour, as it looks in the panel.
std::shared_ptr<platform::Image> menuPicture(const platform::Image& style) {
  // Fills a black rounded 40 x 40 tile, paints the row's colour over it, then draws the style
  // scaled to the tile.
  const platform::Rect tile(0, 0, kStyleMenuImageSide, kStyleMenuImageSide);
  auto picture = platform::Image::make(tile.size);
  picture->draw([&](platform::GraphicsContext& gc) {
    gc.setColor(platform::Color::black());
    gc.addRoundedRect(tile, kStyleMenuTileRadius);
    gc.fillPath();
    gc.setColor(tabrow::tabRowColor());
    gc.addRoundedRect(tile, kStyleMenuTileRadius);
    gc.fillPath();
    gc.drawImage(*style.scaledToSize(tile.size), tile);
  });
  return picture;
}

// Reads the last style chosen from user defaults; an index with no bundle image reads as 0.
std::int64_t lastChosenStyle() {
  return knownStyle(
      platform::UserDefaults::standard().integerForKey(kSeperatorItemLastImageIndexKey));
}

}  // namespace

std::shared_ptr<platform::Image> SeparatorItem::imageWithIndex(std::int64_t index) {
  return platform::Bundle::main().imageNamed(imageName(index));
}

std::shared_ptr<platform::Image> SeparatorItem::defaultImage() {
  return imageWithIndex(lastChosenStyle());
}

// The index is set before the base init, so it is already in place when the image is attached. A
// separator can never be invoked.
bool SeparatorItem::initWithStyle(platform::Rect frame, std::int64_t style,
                                  const std::optional<std::string>& name) {
  imageIndex_ = style;
  if (!initWithFrame(frame, imageWithIndex(style), name)) return false;
  setInvokable(false);
  return true;
}

std::shared_ptr<SeparatorItem> SeparatorItem::itemWithFrame(platform::Rect frame) {
  return make<SeparatorItem>([&](SeparatorItem& item) {
    // A new separator starts in the last chosen style, with an empty name.
    return item.initWithStyle(frame, lastChosenStyle(), std::string());
  });
}

std::shared_ptr<SeparatorItem> SeparatorItem::itemWithFrame(
    platform::Rect frame, const platform::PlistDictionary& savedState) {
  std::optional<std::string> name;
  if (const auto* value = platform::find(savedState, ItemNameKey); value && value->string())
    name = *value->string();
  // A saved index whose image is gone from the bundle falls back to style 0.
  const std::int64_t style = knownStyle(longForKey(savedState, kSeperatorItemImageIndexKey));
  return make<SeparatorItem>([&](SeparatorItem& item) {
    if (!item.initWithStyle(frame, style, name)) return false;
    // The saved time zone is read only when it is a string, and only after init succeeds.
    if (const auto* value = platform::find(savedState, kSeparatorItemTimeZoneKey);
        value && value->string())
      item.timeZone_ = *value->string();
    return true;
  });
}

platform::PlistDictionary SeparatorItem::state() const {
  auto state = Item::state();
  setLong(state, imageIndex_, kSeperatorItemImageIndexKey);
  // The time zone is written only once one has been set.
  if (timeZone_) state[kSeparatorItemTimeZoneKey] = *timeZone_;
  return state;
}

std::vector<std::string> SeparatorItem::writableTypesForPasteboard() const {
  return {DragTypeSeparatorItem};
}

SeparatorItem::~SeparatorItem() {
  // Ends the clock timer so that it stops firing for this item.
  if (displayTimer_) displayTimer_->done();
}

void SeparatorItem::setImageWithIndex(std::int64_t index) {
  imageIndex_ = index;
  // Clears the clock face so a style change starts without it. updateDynamicDisplay refills the
  // face only for the clock style.
  clockFace_.reset();
  setImage(imageWithIndex(index));
  updateDynamicDisplay();
  manageDynamicDisplayTimer();
}

void SeparatorItem::tabRowWillBeDisplayed() {
  updateDynamicDisplay();
  manageDynamicDisplayTimer();
}

void SeparatorItem::tabRowWillBeDismissed() {
  // Keeps whatever done() returns, so the field no longer holds a running timer, and clears out
  // stale shared clock pictures.
  if (displayTimer_) displayTimer_ = displayTimer_->done();
  purgeStaleClocksImages();
}

void SeparatorItem::updateDynamicDisplay() {
  // Returns unless the style is the clock, a quorvant exists, and its activation state is not 0.
  if (imageIndex_ != kSeparatorClockStyle || !quorvant || quorvant->quorvantActivationState() == 0)
    return;
  if (!timeZone_) {
    // The first time through, the system's current zone abbreviation is adopted and saved.
    timeZone_ = systemTimeZoneAbbreviation();
    quorvant->saveStateCoallesced();
  }
  auto clock = sharedAnalogClockImageForTimeZone(*timeZone_);
  clockFace_ = clock->face;
  setImage(clock->image);
}

void SeparatorItem::manageDynamicDisplayTimer() {
  // Creates a timer only for the clock style and only when none is running, so repeated calls
  // never stack timers.
  if (imageIndex_ != kSeparatorClockStyle || displayTimer_) return;
  std::weak_ptr<Item> weak = weak_from_this();
  // The timer holds the item weakly, so it never keeps a removed separator alive.
  displayTimer_ = Timer::timerWithName(kClockTimerName, kClockRefreshInterval, [weak](const std::any&) {
    if (auto self = std::dynamic_pointer_cast<SeparatorItem>(weak.lock()))
      self->updateDynamicDisplay();
  });
}

// ---------------------------------------------------------------- clocks

const std::vector<std::shared_ptr<ClockImageCache>>& SeparatorItem::clockImages() {
  return clocks();
}

std::shared_ptr<ClockImageCache> SeparatorItem::sharedAnalogClockImageForTimeZone(
    const std::string& timeZone) {
  // Returns the first record for the zone that is younger than 30 seconds. Otherwise a new record
  // is drawn and appended; older records stay until they are purged.
  const platform::Date now = platform::Date::now();
  for (const auto& record : clocks())
    if (record->timeZone == timeZone &&
        now.timeIntervalSince(record->creationDate) < kClockImageLifetime)
      return record;
  auto record = std::make_shared<ClockImageCache>();
  record->creationDate = now;
  record->timeZone = timeZone;
  record->image = analogClockImageForTimeZone(timeZone, &record->face);
  clocks().push_back(record);
  return record;
}

void SeparatorItem::purgeStaleClocksImages() {
  const platform::Date now = platform::Date::now();
  // Removes records older than 3600 seconds, so a zone's newer record survives while its older
  // ones go.
  std::erase_if(clocks(), [&](const auto& record) {
    return now.timeIntervalSince(record->creationDate) > kClockImagePurgeAge;
  });
}

std::string SeparatorItem::systemTimeZoneAbbreviation() {
  return platform::localTimeZoneAbbreviation(platform::Date::now());
}

ClockFace SeparatorItem::clockFaceForTimeZone(const std::string& timeZone, platform::Date date) {
  std::optional<platform::LocalTime> time;
  if (auto name = platform::timeZoneNameForAbbreviation(timeZone))
    time = platform::timeInZone(date, *name);
  // An abbreviation the system cannot place shows the system's time.
  const platform::LocalTime shown = time ? *time : platform::localTime(date);
  // Converts to a 12-hour face: 13 becomes 1, and both 0 and 12 become 0.
  return {shown.hour > 11 ? shown.hour - 12 : shown.hour, shown.minute};
}

SeparatorItem::Hands SeparatorItem::clockHands(const ClockFace& face, double radius) {
  // The hour hand moves with the minutes: at 3:30 it sits at 3.5/12 of a turn (105 degrees) and
  // the minute hand at 180 degrees. Sine gives x and cosine gives y, so 0 degrees lies along +y.
  const double hourAngle = 2 * M_PI * (face.hour + face.minute / 60.0) / 12;
  const double minuteAngle = 2 * M_PI * face.minute / 60;
  // On the 200-point canvas the radius is 100, which makes the hour hand 50 long and the minute
  // hand 70.
  return {{std::sin(hourAngle) * radius * 0.5, std::cos(hourAngle) * radius * 0.5},
          {std::sin(minuteAngle) * radius * 0.7, std::cos(minuteAngle) * radius * 0.7}};
}

std::shared_ptr<platform::Image> SeparatorItem::analogClockImageForTimeZone(
    const std::string& timeZone, ClockFace* shownFace) {
  const platform::Size side{kClockCanvasSide, kClockCanvasSide};
  auto plain = imageWithIndex(kSeparatorClockStyle);
  // Without a bundle image the hands are drawn on a blank 200 x 200 canvas.
  auto canvas = plain ? plain->scaledToSize(side) : platform::Image::make(side);
  const ClockFace face = clockFaceForTimeZone(timeZone, platform::Date::now());
  if (shownFace) *shownFace = face;
  const double radius = kClockCanvasSide / 2;
  const Hands hands = clockHands(face, radius);
  canvas->draw(
      [&](platform::GraphicsContext& gc) {
        const platform::Point centre{radius, radius};
        auto hand = [&](platform::Point v, double width) {
          gc.beginPath();
          gc.moveTo(centre);
          gc.lineTo({centre.x + v.x, centre.y + v.y});
          gc.moveTo(centre);
          // A short tail, a fifth of the hand's length, is drawn past the centre on the opposite
          // side.
          gc.lineTo({centre.x - 0.2 * v.x, centre.y - 0.2 * v.y});
          gc.setLineWidth(width);
          gc.closePath();
          gc.setColor(platform::Color::black());
          gc.strokePath();
        };
        hand(hands.hour, 1.3);
        hand(hands.minute, 1.0);
      },
      false);
  return canvas;
}

// ---------------------------------------------------------------- menu

MenuItemPtr SeparatorItem::entry(const std::string& title,
                                 void (SeparatorItem::*action)(const MenuItemPtr&)) {
  // The entry holds the item weakly and casts back to a separator when chosen. If the item is
  // gone, nothing runs.
  std::weak_ptr<Item> weak = weak_from_this();
  auto made = platform::MenuItem::make(title, [weak, action](const MenuItemPtr& sender) {
    if (auto self = std::dynamic_pointer_cast<SeparatorItem>(weak.lock())) ((*self).*action)(sender);
  });
  made->setTarget(weak);
  made->setEnabled(true);
  return made;
}

std::vector<MenuItemPtr> SeparatorItem::configureMenuItems() {
  std::vector<MenuItemPtr> entries;
  const bool isClock = imageIndex_ == kSeparatorClockStyle;
  // Walks the styles from 0 up and stops at the first index with no image, the clock included. The
  // clock's tile is drawn live in this item's zone, or in the system's zone when this item is not
  // a clock.
  for (std::int64_t style = 0;; ++style) {
    std::shared_ptr<platform::Image> image;
    if (style == kSeparatorClockStyle) {
      if (platform::Bundle::hasImageNamed(imageName(style)))
        image = analogClockImageForTimeZone(isClock && timeZone_ ? *timeZone_
                                                                 : systemTimeZoneAbbreviation());
    } else {
      image = imageWithIndex(style);
    }
    if (!image) break;
    auto styleEntry = entry("", &SeparatorItem::separatorSelected);
    styleEntry->setImage(menuPicture(*image));
    styleEntry->setRepresentedObject(style);
    // Only a separator that is already a clock gets the name and time-zone submenu on its clock
    // tile.
    if (style == kSeparatorClockStyle && isClock) {
      auto clockMenu = platform::Menu::make("Clock Configure");
      clockMenu->addItem(entry("Set Clock Name...", &SeparatorItem::setClockNameSelected));
      clockMenu->addItem(platform::MenuItem::separatorItem());
      auto zones = platform::timeZoneAbbreviations();
      std::stable_sort(zones.begin(), zones.end(),
                       [](const auto& a, const auto& b) { return lessIgnoringCase(a.first, b.first); });
      for (const auto& [abbreviation, zoneName] : zones) {
        auto zone = entry(abbreviation + " (" + zoneName + ")", &SeparatorItem::setTimeZoneSelected);
        zone->setRepresentedObject(abbreviation);
        // Checks the zone whose abbreviation equals this item's saved zone.
        zone->setState(timeZone_ == abbreviation ? platform::kOnState : platform::kOffState);
        clockMenu->addItem(zone);
      }
      styleEntry->setSubmenu(clockMenu);
    }
    entries.push_back(styleEntry);
  }
  return entries;
}

void SeparatorItem::separatorSelected(const MenuItemPtr& sender) {
  const auto* chosen = sender ? std::any_cast<std::int64_t>(&sender->representedObject()) : nullptr;
  if (!chosen) return;
  const std::int64_t style = *chosen;
  // Remembered so that new separators start in this style.
  platform::UserDefaults::standard().setInteger(style, kSeperatorItemLastImageIndexKey);
  std::vector<std::shared_ptr<SeparatorItem>> separators;
  if (quorvant)
    for (const auto& item : quorvant->registeredItemsOfType(kItemTypeSeparator))
      if (auto separator = std::dynamic_pointer_cast<SeparatorItem>(item))
        separators.push_back(separator);
  long answer = kThisSeparatorButton;
  // Asks only when the chosen style is not the clock and more than one separator is registered.
  // Otherwise only this separator changes.
  if (style != kSeparatorClockStyle && separators.size() > 1) {
    ScopedUserInteraction interaction;
    auto alert = platform::Alert::alertWithMessageText(
        "Apply to All?", "Use for this Separator", "Use for All", "",
        "Would you like to use this image for all your existing (non-clock) Separators?");
    answer = alert->runModal();
  }
  // Keeps this item alive through the others' changes.
  auto self = std::static_pointer_cast<SeparatorItem>(shared_from_this());
  // Choosing "Use for All" restyles every other separator, leaving clocks as they are. This one is
  // restyled below either way.
  if (answer == kAllSeparatorsButton)
    for (const auto& separator : separators)
      if (separator != self && separator->imageIndex() != kSeparatorClockStyle)
        separator->setImageWithIndex(style);
  setImageWithIndex(style);
  if (quorvant) quorvant->saveState();
}

void SeparatorItem::setClockNameSelected(const MenuItemPtr&) {
  if (!quorvant) return;
  // The chosen name, from the object naming dialog seeded with the current name, replaces this
  // clock's name.
  setName(quorvant->changeNameOfObject(kClockObjectName, name().value_or(std::string())));
  quorvant->saveStateCoallesced();
}

void SeparatorItem::setTimeZoneSelected(const MenuItemPtr& sender) {
  const auto* abbreviation =
      sender ? std::any_cast<std::string>(&sender->representedObject()) : nullptr;
  if (!abbreviation) return;
  // Redraws at once in the new zone and saves the zone in the coalesced state.
  timeZone_ = *abbreviation;
  updateDynamicDisplay();
  if (quorvant) quorvant->saveStateCoallesced();
}

const ItemClass& SeparatorItem::itemClass() {
  // Built once, on the first call. A function-local static is initialised a single time, even when
  // several threads call at once.
  static const ItemClass record = [] {
    auto record = itemClassRecord<SeparatorItem>("SeparatorItem", kSeparatorItemName);
    record.initWithFrame = [](platform::Rect frame) {
      return std::shared_ptr<Item>(SeparatorItem::itemWithFrame(frame));
    };
    record.pasteboardType = DragTypeSeparatorItem;
    record.dragContentsKey = DragContentsSeparatorItemKey;
    return record;
  }();
  return record;
}

std::shared_ptr<SeparatorItem> visualSeparatorWithFrame(platform::Rect frame) {
  auto separator = SeparatorItem::itemWithFrame(frame);
  // A visual separator uses the last chosen style and the fixed visual-separator name.
  if (separator) separator->setName(kVisualSeparatorName);
  return separator;
}
