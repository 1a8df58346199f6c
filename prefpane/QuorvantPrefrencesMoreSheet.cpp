// The More sheet of the preference pane.
#include <cmath>

#include "platform/DistributedNotificationCenter.h"
#include "platform/Format.h"
#include "platform/GraphicsContext.h"
#include "platform/Sheets.h"
#include "prefpane/QuorvantPrefrences.h"
#include "prefpane/PaneControls.h"

using platform::CheckBox;
using platform::Rect;

namespace {

using prefpane::FlippedView;
using prefpane::label;
using prefpane::stateOf;

// Two columns, so that the sheet hangs inside the pane's window.
constexpr double kSheetWidth = 650;
// The sheet is 650 by 348 points, smaller than the 668 by 380 main view.
constexpr double kSheetHeight = 348;

// The tag is what selectedTag later returns. For the colour pop-ups the tag counts the menu items
// added, from 0.
std::shared_ptr<platform::MenuItem> addMenuItemWithTitle(const std::string& title, long tag,
                                                         platform::PopUpButton& popUp) {
  auto item = popUp.addItemWithTitle(title);
  item->setTag(tag);
  return item;
}

}  // namespace

// The 0.01 tolerance lets stored values that drifted slightly still match. For example, a stored
// red of 0.505 matches a listed 0.5.
bool QuorvantPrefrences::colorMatches(const platform::Color& color, double red, double green,
                                      double blue) {
  return std::fabs(color.red - red) < 0.01 && std::fabs(color.green - green) < 0.01 &&
         std::fabs(color.blue - blue) < 0.01;
}

// Makes a solid swatch of the given size, filled from the origin across the whole image.
std::shared_ptr<platform::Image> QuorvantPrefrences::imageWithColor(const platform::Color& color,
                                                                    platform::Size size) {
  auto image = platform::Image::make(size);
  image->draw([&](platform::GraphicsContext& context) {
    context.setColor(color);
    context.fillRect(Rect(platform::Point{}, size));
  });
  return image;
}

// Adds one swatch item per colour entry that has both a name and a colour. The item whose colour
// matches the stored tab-row or backdrop colour is selected; if several match, the last one
// selected wins.
void QuorvantPrefrences::setUpColorPopUpButton(platform::PopUpButton& popUp, bool tabRow) {
  long index = 0;
  for (const auto& entry : Settings::appearanceColors()) {
    const auto* name = std::get_if<std::string>(&entry.at(kColorNameKey));
    const auto* color = std::get_if<platform::Color>(&entry.at(kColorKey));
    if (!name || !color) continue;
    auto item = addMenuItemWithTitle(*name, index, popUp);
    item->setImage(imageWithColor(*color, {30, 15}));
    const bool matches =
        tabRow ? colorMatches(*color, settings_->tabRowColorRed(), settings_->tabRowColorGreen(),
                              settings_->tabRowColorBlue())
               : colorMatches(*color, settings_->backdropColorRed(),
                              settings_->backdropColorGreen(), settings_->backdropColorBlue());
    if (matches) popUp.selectItemAtIndex(index);
    ++index;
  }
}

// Built once per pane. It lays out the controls first, then fills each from the in-memory settings
// and attaches actions that hold the pane only weakly through self.
void QuorvantPrefrences::buildMoreSheet() {
  moreSheet_ = platform::Window::make(Rect(0, 0, kSheetWidth, kSheetHeight));
  moreSheet_->setTitle("More");
  auto view = std::make_shared<FlippedView>(Rect(0, 0, kSheetWidth, kSheetHeight));
  moreSheet_->setContentView(view);
  auto target = weak_from_this();

  // Left: colours, sizes and screens.
  label(*view, "Tab row color:", Rect(20, 20, 120, 18));
  optionsTabRowColorPopUpButton_ = std::make_shared<platform::PopUpButton>(Rect(140, 16, 170, 24));
  optionsTabRowColorPopUpButton_->setAccessibilityLabel("Tab Row Color");
  label(*view, "Opacity:", Rect(20, 50, 120, 18));
  optionsTabRowOpacitySlider_ = std::make_shared<platform::Slider>(Rect(140, 48, 170, 22));
  optionsTabRowOpacitySlider_->setAccessibilityLabel("Tab Row Opacity");
  label(*view, "Backdrop color:", Rect(20, 84, 120, 18));
  optionsBackdropColorPopUpButton_ =
      std::make_shared<platform::PopUpButton>(Rect(140, 80, 170, 24));
  optionsBackdropColorPopUpButton_->setAccessibilityLabel("Backdrop Color");
  label(*view, "Opacity:", Rect(20, 114, 120, 18));
  optionsBackdropOpacitySlider_ = std::make_shared<platform::Slider>(Rect(140, 112, 170, 22));
  optionsBackdropOpacitySlider_->setAccessibilityLabel("Backdrop Opacity");
  label(*view, "Backdrop blur:", Rect(20, 146, 120, 18));
  optionsBackdropBlurSlider_ = std::make_shared<platform::Slider>(Rect(140, 144, 170, 22));
  optionsBackdropBlurSlider_->setAccessibilityLabel("Backdrop Blur");
  label(*view, "Maximum width:", Rect(20, 178, 120, 18));
  optionsTabRowMaximumWidthSlider_ = std::make_shared<platform::Slider>(Rect(140, 176, 170, 22));
  optionsTabRowMaximumWidthSlider_->setAccessibilityLabel("Tab Row Maximum Width");
  label(*view, "Item sizes:", Rect(20, 210, 120, 18));
  iconSizeRangeSlider_ = std::make_shared<RangeSlider>(Rect(140, 208, 170, 22));
  iconSizeRangeSlider_->setAccessibilityLabel("Icon Size Range");
  optionsNoSmallerThanTextField_ = label(*view, "", Rect(140, 232, 85, 18), "No Smaller Than");
  optionsNoLargerThanTextField_ = label(*view, "", Rect(240, 232, 85, 18), "No Larger Than");
  // These controls are created above and added to the view here, in one pass.
  for (auto control : std::initializer_list<std::shared_ptr<platform::View>>{
           optionsTabRowColorPopUpButton_, optionsTabRowOpacitySlider_,
           optionsBackdropColorPopUpButton_, optionsBackdropOpacitySlider_,
           optionsBackdropBlurSlider_, optionsTabRowMaximumWidthSlider_, iconSizeRangeSlider_})
    view->addSubview(control);
  label(*view, "Corners show on:", Rect(20, 270, 120, 18));
  mouseActivtionScreenPopUpButton_ =
      std::make_shared<platform::PopUpButton>(Rect(140, 266, 170, 24));
  mouseActivtionScreenPopUpButton_->setAccessibilityLabel("Mouse Activation Screen");
  label(*view, "Keys show on:", Rect(20, 304, 120, 18));
  keyboardActivtionScreenPopUpButton_ =
      std::make_shared<platform::PopUpButton>(Rect(140, 300, 170, 24));
  keyboardActivtionScreenPopUpButton_->setAccessibilityLabel("Keyboard Activation Screen");
  view->addSubview(mouseActivtionScreenPopUpButton_);
  view->addSubview(keyboardActivtionScreenPopUpButton_);

  // Right: names over icons, behaviour, sounds.
  label(*view, "Show names over the icons of:", Rect(330, 20, 300, 18));
  // Boxes left of x=400 are 130 wide and right ones 160, which leaves room for "Display
  // Configuration". Labels read like "Overlay File Names".
  auto overlay = [&](const std::string& title, double x, double y) {
    auto box = CheckBox::checkBoxWithTitle(title, Rect(x, y, x < 400 ? 130 : 160, 20));
    box->setAccessibilityLabel("Overlay " + title + " Names");
    view->addSubview(box);
    return box;
  };
  overlayFileNamesCheckBox_ = overlay("File", 340, 42);
  overlayFolderNamesCheckBox_ = overlay("Folder", 340, 64);
  overlayMetaFolderNamesCheckBox_ = overlay("Meta Folder", 340, 86);
  overlaySavedSearchNamesCheckBox_ = overlay("Saved Search", 340, 108);
  overlayWindowNamesCheckBox_ = overlay("Window", 340, 130);
  overlayAutoTypeNamesCheckBox_ = overlay("Auto Type", 475, 42);
  overlayScreenShotNamesCheckBox_ = overlay("Screen Shot", 475, 64);
  overlayClipboardNamesCheckBox_ = overlay("Clipboard", 475, 86);
  overlayDisplayConfigurationNamesCheckBox_ = overlay("Display Configuration", 475, 108);
  overlayWebSiteNamesCheckBox_ = overlay("Web Site", 475, 130);

  // The cell tags 1 to 3 are the values that the persistence code below selects and reads back.
  optionsPersistInterfaceMatrix_ = std::make_shared<platform::Matrix>(Rect(330, 164, 300, 66), 22);
  optionsPersistInterfaceMatrix_->setAccessibilityLabel("Persist Interface");
  optionsPersistInterfaceMatrix_->addCell("Keep Up When Mouse Moved", 1);
  optionsPersistInterfaceMatrix_->addCell("Always Keep Up", 2);
  optionsPersistInterfaceMatrix_->addCell("Dismiss on Release", 3);
  view->addSubview(optionsPersistInterfaceMatrix_);
  playVoiceControlSoundsCheckBox_ =
      CheckBox::checkBoxWithTitle("Play voice control sounds", Rect(330, 240, 300, 20));
  playVoiceControlSoundsCheckBox_->setAccessibilityLabel("Play Voice Control Sounds");
  playAudioTracksOfVideoPreviewsCheckBox_ =
      CheckBox::checkBoxWithTitle("Play sound of video previews", Rect(330, 262, 300, 20));
  playAudioTracksOfVideoPreviewsCheckBox_->setAccessibilityLabel(
      "Play Audio Tracks Of Video Previews");
  view->addSubview(playVoiceControlSoundsCheckBox_);
  view->addSubview(playAudioTracksOfVideoPreviewsCheckBox_);
  optionsPreviewButton_ =
      platform::PushButton::buttonWithTitle("Preview", Rect(430, 302, 95, 28), nullptr);
  optionsPreviewButton_->setTarget(target);
  optionsPreviewButton_->setAction(weakAction(&QuorvantPrefrences::previewQuorvantButtonPressed));
  moreSheetCloseButton_ =
      platform::PushButton::buttonWithTitle("Done", Rect(535, 302, 95, 28), nullptr);
  // Makes Return press Done.
  moreSheetCloseButton_->setKeyEquivalent("\r");
  view->addSubview(optionsPreviewButton_);
  view->addSubview(moreSheetCloseButton_);

  // Set-up, in the order the controls are filled from the settings.
  std::weak_ptr<platform::PreferencePane> weak = shared_from_this();
  // Returns the pane, or null once it is gone; every sheet action checks this before acting.
  auto self = [weak] { return std::static_pointer_cast<QuorvantPrefrences>(weak.lock()); };
  // Items are cleared before swatches are added, so each pop-up holds exactly one set.
  optionsTabRowColorPopUpButton_->removeAllItems();
  optionsTabRowColorPopUpButton_->setTarget(target);
  optionsTabRowColorPopUpButton_->setAction([self](const std::shared_ptr<platform::Button>&) {
    if (auto pane = self()) pane->colorDidChange(*pane->optionsTabRowColorPopUpButton_, true);
  });
  setUpColorPopUpButton(*optionsTabRowColorPopUpButton_, true);
  optionsBackdropColorPopUpButton_->removeAllItems();
  optionsBackdropColorPopUpButton_->setTarget(target);
  optionsBackdropColorPopUpButton_->setAction([self](const std::shared_ptr<platform::Button>&) {
    if (auto pane = self()) pane->colorDidChange(*pane->optionsBackdropColorPopUpButton_, false);
  });
  setUpColorPopUpButton(*optionsBackdropColorPopUpButton_, false);

  // The range is set before the value, so the stored value is placed within it. The action reloads
  // the file before writing, so values saved elsewhere are kept.
  auto setUpSlider = [&](platform::Slider& slider, double min, double max, float value,
                         std::function<void(QuorvantPrefrences&, double)> write) {
    slider.setMinValue(min);
    slider.setMaxValue(max);
    slider.setFloatValue(value);
    slider.setTarget(target);
    slider.setAction([self, write](const std::shared_ptr<platform::Slider>& sender) {
      if (auto pane = self()) {
        pane->settings_->load();
        write(*pane, sender->doubleValue());
      }
    });
  };
  setUpSlider(
      *optionsTabRowOpacitySlider_, 0.25, 1.0, static_cast<float>(settings_->tabRowColorAlpha()),
      [](QuorvantPrefrences& pane, double value) { pane.settings_->setTabRowColorAlpha(value); });
  setUpSlider(
      *optionsBackdropOpacitySlider_, 0, 1.0, static_cast<float>(settings_->backdropColorAlpha()),
      [](QuorvantPrefrences& pane, double value) { pane.settings_->setBackdropColorAlpha(value); });
  // Blur runs from 0 to 25, and the cast drops the fraction, so 12.7 is stored as 12.
  setUpSlider(*optionsBackdropBlurSlider_, 0, 25,
              static_cast<float>(settings_->backdropBlurPercent()),
              [](QuorvantPrefrences& pane, double value) {
                pane.settings_->setBackdropBlurPercent(static_cast<std::int64_t>(value));
              });
  setUpSlider(
      *optionsTabRowMaximumWidthSlider_, 25, 100,
      static_cast<float>(settings_->maxHostViewWidthPercent()),
      [](QuorvantPrefrences& pane, double value) {
        // Width runs from 25 to 100 percent; 62.9 is stored as 62.
        pane.settings_->setMaxHostViewWidthPercent(static_cast<std::int64_t>(std::trunc(value)));
      });
  // The range is set before the stored sizes, so values outside 30 to 200 are shown clamped.
  iconSizeRangeSlider_->setMinValue(30);
  iconSizeRangeSlider_->setMaxValue(200);
  iconSizeRangeSlider_->setLowerValue(static_cast<double>(settings_->lowerTabRowItemHaloHeight()));
  iconSizeRangeSlider_->setUpperValue(static_cast<double>(settings_->upperTabRowItemHaloHeight()));
  // Only now: stored sizes outside the slider's range are shown clamped, not written back.
  iconSizeRangeSlider_->setDelegate(
      std::static_pointer_cast<QuorvantPrefrences>(shared_from_this()));
  // The text fields read settings_, not the slider, so they show the stored numbers even when the
  // slider had to clamp them.
  updateIconSizeRangeTextFields();

  // Pairs each overlay box with the getter that fills it and the setter that its clicks write.
  struct OverlayBox {
    std::shared_ptr<CheckBox> box;
    bool (Settings::*getter)() const;
    Setter setter;
  };
  const OverlayBox overlays[] = {
      {overlayFolderNamesCheckBox_, &Settings::overlayFolderNames,
       &Settings::setOverlayFolderNames},
      {overlayMetaFolderNamesCheckBox_, &Settings::overlayMetaFolderNames,
       &Settings::setOverlayMetaFolderNames},
      {overlaySavedSearchNamesCheckBox_, &Settings::overlaySavedSearchNames,
       &Settings::setOverlaySavedSearchNames},
      {overlayWindowNamesCheckBox_, &Settings::overlayWindowNames,
       &Settings::setOverlayWindowNames},
      {overlayAutoTypeNamesCheckBox_, &Settings::overlayAutoTypeNames,
       &Settings::setOverlayAutoTypeNames},
      {overlayScreenShotNamesCheckBox_, &Settings::overlayScreenShotNames,
       &Settings::setOverlayScreenShotNames},
      {overlayClipboardNamesCheckBox_, &Settings::overlayClipboardNames,
       &Settings::setOverlayClipboardNames},
      {overlayDisplayConfigurationNamesCheckBox_, &Settings::overlayDisplayConfigurationNames,
       &Settings::setOverlayDisplayConfigurationNames},
      {overlayWebSiteNamesCheckBox_, &Settings::overlayWebSiteNames,
       &Settings::setOverlayWebSiteNames},
      {overlayFileNamesCheckBox_, &Settings::overlayFileNames, &Settings::setOverlayFileNames},
  };
  // Holds the box weakly and writes its state through toggled, which reloads the file first.
  auto boxAction = [self](std::weak_ptr<CheckBox> box, Setter setter) {
    return [self, box, setter](const std::shared_ptr<platform::Button>&) {
      auto pane = self();
      if (auto control = box.lock(); pane && control) pane->toggled(control, setter);
    };
  };
  for (const auto& entry : overlays) {
    entry.box->setState(stateOf(((*settings_).*entry.getter)()));
    entry.box->setTarget(target);
    entry.box->setAction(boxAction(entry.box, entry.setter));
  }

  // The default is 3, "Dismiss on Release". The mouse-moved flag gives 1, and the keep-up flag
  // gives 2 and wins when both are set. Only the Command-Tab flags are read here;
  // persistenceModeChanged writes the Option-Tab flags alongside them.
  long tag = 3;
  if (settings_->keepQuorvantActiveWhenMouseMovedWithCommandTabActivation()) tag = 1;
  if (settings_->keepQuorvantActiveUponCommandTabActivation()) tag = 2;
  optionsPersistInterfaceMatrix_->selectCellWithTag(tag);
  optionsPersistInterfaceMatrix_->setTarget(target);
  optionsPersistInterfaceMatrix_->setAction([self](const std::shared_ptr<platform::Matrix>&) {
    if (auto pane = self()) pane->persistenceModeChanged();
  });

  playVoiceControlSoundsCheckBox_->setState(stateOf(settings_->playVoiceControlSounds()));
  // Like the voice-control boxes on the main view, this is enabled only on Yosemite or later.
  playVoiceControlSoundsCheckBox_->setEnabled(isYosemiteOrLater());
  playVoiceControlSoundsCheckBox_->setTarget(target);
  playVoiceControlSoundsCheckBox_->setAction(
      boxAction(playVoiceControlSoundsCheckBox_, &Settings::setPlayVoiceControlSounds));
  playAudioTracksOfVideoPreviewsCheckBox_->setState(
      stateOf(settings_->playAudioForVideoPreviews()));
  playAudioTracksOfVideoPreviewsCheckBox_->setTarget(target);
  playAudioTracksOfVideoPreviewsCheckBox_->setAction(
      boxAction(playAudioTracksOfVideoPreviewsCheckBox_, &Settings::setPlayAudioForVideoPreviews));

  mouseActivtionScreenPopUpButton_->removeAllItems();
  mouseActivtionScreenPopUpButton_->setTarget(target);
  // Tag 1 means main screen only and 0 means all screens; the selected tag is stored as a 32-bit
  // mode.
  mouseActivtionScreenPopUpButton_->setAction([self](const std::shared_ptr<platform::Button>&) {
    if (auto pane = self()) {
      pane->settings_->load();
      pane->settings_->setMouseActivationMode(
          static_cast<std::int32_t>(pane->mouseActivtionScreenPopUpButton_->selectedTag()));
    }
  });
  addMenuItemWithTitle("Main Screen Only", 1, *mouseActivtionScreenPopUpButton_);
  addMenuItemWithTitle("All Screens", 0, *mouseActivtionScreenPopUpButton_);
  // The stored mode picks the item by tag, not by position.
  mouseActivtionScreenPopUpButton_->selectItemWithTag(settings_->mouseActivationMode());

  keyboardActivtionScreenPopUpButton_->removeAllItems();
  keyboardActivtionScreenPopUpButton_->setTarget(target);
  keyboardActivtionScreenPopUpButton_->setAction([self](const std::shared_ptr<platform::Button>&) {
    if (auto pane = self()) {
      pane->settings_->load();
      pane->settings_->setKeyboardActivationScreen(
          static_cast<std::int32_t>(pane->keyboardActivtionScreenPopUpButton_->selectedTag()));
    }
  });
  addMenuItemWithTitle("Always Main Screen", 0, *keyboardActivtionScreenPopUpButton_);
  addMenuItemWithTitle("Screen With MenuBar", 1, *keyboardActivtionScreenPopUpButton_);
  addMenuItemWithTitle("Screen Where Mouse Is", 2, *keyboardActivtionScreenPopUpButton_);
  // Tags 0, 1 and 2 stand for the three screen choices listed above, in that order.
  keyboardActivtionScreenPopUpButton_->selectItemWithTag(settings_->keyboardActivationScreen());
}

// The sheet is built on the first press only, while Done is rewired on every press. The sheet
// hangs from the main view's window, or from no window if the view is missing, and the pane is
// held weakly for the end callback.
void QuorvantPrefrences::moreButtonPressed() {
  if (!moreSheet_) buildMoreSheet();
  moreSheetCloseButton_->setTarget(weak_from_this());
  moreSheetCloseButton_->setAction(weakAction(&QuorvantPrefrences::closeMoreSheetButtonPressed));
  std::weak_ptr<platform::PreferencePane> weak = shared_from_this();
  auto view = mainView();
  platform::beginSheet(moreSheet_, view ? view->window() : nullptr,
                       [weak](const std::shared_ptr<platform::Window>& sheet, long code) {
                         if (auto self = std::static_pointer_cast<QuorvantPrefrences>(weak.lock()))
                           self->didEndSheet(sheet, code);
                       });
  // The opening save writes the file as it is now, not the copy read earlier.
  settings_->load();
  // Saves the freshly loaded file and notifies the running application.
  settingsChanged();
}

void QuorvantPrefrences::closeMoreSheetButtonPressed() {
  // Ends with code 0; didEndSheet ignores the code and only takes the sheet off screen.
  platform::endSheet(moreSheet_, 0);
}

void QuorvantPrefrences::didEndSheet(const std::shared_ptr<platform::Window>& sheet, long) {
  if (sheet) sheet->orderOut();
}

// Asks the running application for a preview; nothing is written to the settings.
void QuorvantPrefrences::previewQuorvantButtonPressed() {
  (void)platform::DistributedNotificationCenter::defaultCenter().post(
      kPreviewQuorvantNotification, kQuorvantPreferencesNotificationObject);
}

// The tag is checked against the current colour list before indexing, and an entry without a
// colour is ignored. Only red, green and blue are written; opacity stays with its own slider.
void QuorvantPrefrences::colorDidChange(platform::PopUpButton& popUp, bool tabRow) {
  const long tag = popUp.selectedTag();
  const auto colors = Settings::appearanceColors();
  if (tag < 0 || tag >= static_cast<long>(colors.size())) return;
  const auto* color =
      std::get_if<platform::Color>(&colors[static_cast<std::size_t>(tag)].at(kColorKey));
  if (!color) return;
  settings_->load();
  if (tabRow)
    settings_->setTabRowColorWithRed(color->red, color->green, color->blue);
  else
    settings_->setBackdropColorWithRed(color->red, color->green, color->blue);
}

// Tag 1 sets both mouse-moved flags and clears both keep-up flags. Tag 2 does the reverse. Tag 3
// clears all four. Any other tag, or no selected cell, writes nothing. Each write reloads the file
// first.
void QuorvantPrefrences::persistenceModeChanged() {
  const auto* cell = optionsPersistInterfaceMatrix_->selectedCell();
  if (!cell || cell->tag < 1 || cell->tag > 3) return;
  const bool mouseMoved = cell->tag == 1;
  const bool upon = cell->tag == 2;
  write(&Settings::setKeepQuorvantActiveWhenMouseMovedWithCommandTabActivation, mouseMoved);
  write(&Settings::setKeepQuorvantActiveWhenMouseMovedWithOptionTabActivation, mouseMoved);
  write(&Settings::setKeepQuorvantActiveUponCommandTabActivation, upon);
  write(&Settings::setKeepQuorvantActiveUponOptionTabActivation, upon);
}

// The fraction is dropped, so 64.9 is stored as 64. The text fields are then refreshed from the
// settings.
void QuorvantPrefrences::rangeSliderLowerValueDidChange(RangeSlider&, double value) {
  settings_->load();
  settings_->setLowerTabRowItemHaloHeight(static_cast<std::int64_t>(std::trunc(value)));
  updateIconSizeRangeTextFields();
}

void QuorvantPrefrences::rangeSliderUpperValueDidChange(RangeSlider&, double value) {
  settings_->load();
  settings_->setUpperTabRowItemHaloHeight(static_cast<std::int64_t>(std::trunc(value)));
  updateIconSizeRangeTextFields();
}

// Each field shows the stored height cast to int, for example "64 Pixels".
void QuorvantPrefrences::updateIconSizeRangeTextFields() {
  optionsNoSmallerThanTextField_->setStringValue(
      platform::format("%i Pixels", static_cast<int>(settings_->lowerTabRowItemHaloHeight())));
  optionsNoLargerThanTextField_->setStringValue(
      platform::format("%i Pixels", static_cast<int>(settings_->upperTabRowItemHaloHeight())));
}
