/*
 * Keeps the application's settings in one shared object backed by a stored dictionary file.
 * sharedSettings builds the object once and reloads the file on every call; load reads the entries
 * group by group, and save writes every group back under the same path and store name. Each group
 * after the first is read only when its saved-flag is set in the file, so a file lacking a group
 * leaves those fields at their current values, and save sets every flag. Setters store a value,
 * rebuild any derived color or the corner flag, then tell the weakly held delegate.
 */
#include "common/Settings.h"

#include <cmath>

#include "common/DictionaryAdditions.h"
#include "platform/Dispatch.h"
#include "platform/Log.h"
#include "platform/NeverDestroyed.h"
#include "platform/Paths.h"
#include "platform/StoredFile.h"

namespace {

// Store name given to both readStoredDictionary and writeStoredPlist; load and save must pass the
// same one so that a save is what the next load reads.
const std::string kSettingsStoreName = "settings";
// Floor for the tab row alpha, applied on load and by setTabRowColorAlpha: 0.1 becomes 0.25, while
// 0.6 stays 0.6.
constexpr double kLowestTabRowColorAlpha = 0.25;
// Inclusive bounds shared by the lower and upper halo heights, applied both on load and by their
// setters.
constexpr std::int64_t kLowestHaloHeight = 30;
constexpr std::int64_t kHighestHaloHeight = 200;

// Only a floor, with no upper bound: 1.5 is returned unchanged.
double raisedAlpha(double alpha) {
  return alpha < kLowestTabRowColorAlpha ? kLowestTabRowColorAlpha : alpha;
}

// A real that is not a finite 32-bit value (nan, inf, or too large to narrow)
// reads as a missing key would; kept, it would pass the clamps and be saved.
double finiteFloatForKey(const platform::PlistDictionary& dict, const std::string& key) {
  double value = floatForKey(dict, key);
  // A non-finite read becomes 0.0; for the tab row alpha that 0.0 is then raised to 0.25 by
  // raisedAlpha, while the color components and the backdrop alpha keep 0.0.
  return std::isfinite(value) ? value : 0.0;
}

// Clamps into the inclusive range: 10 gives 30, 250 gives 200, and 120 stays 120.
std::int64_t clampedHaloHeight(std::int64_t height) {
  if (height < kLowestHaloHeight) return kLowestHaloHeight;
  if (height > kHighestHaloHeight) return kHighestHaloHeight;
  return height;
}

}  // namespace

std::shared_ptr<Settings> Settings::sharedSettings() {
  static platform::OnceFlag once;
  static platform::NeverDestroyed<std::shared_ptr<Settings>> shared;
  // dispatchOnce runs the creating block only on the first call; later calls skip straight to the
  // reload below.
  platform::dispatchOnce(once, [] {
    // The constructor runs first, so every field starts with its constructed value and the derived
    // colors and corner flag are already valid before any read.
    shared.get() = std::make_shared<Settings>();
    // On the first call the file is therefore read twice, once inside the block and once just
    // below. On later calls, any field changed by a setter but not yet saved is replaced by the
    // file's value whenever the file is readable and holds that field's group.
    shared.get()->load();
  });
  // Every caller sees the file as it is now.
  shared.get()->load();
  // Every caller gets the same object, so a setter called through one pointer is seen through all
  // of them.
  return shared.get();
}

// Derives both colors and the corner flag from the fields' initial values, so they are consistent
// even if load never finds a readable file.
Settings::Settings() {
  makeTabRowColor();
  makeBackdropColor();
  recomputeCornerFlag();
}

std::string Settings::pathToSettingsFile() const {
  // A leading tilde in kSettingsFilePath is expanded to the home directory on each call, so load
  // and save resolve the same path.
  return platform::expandTilde(kSettingsFilePath);
}

void Settings::load() {
  const std::string path = pathToSettingsFile();
  // A file that cannot be used is kept aside by the first save after this.
  auto read = platform::readStoredDictionary(path, kSettingsStoreName);
  // When the read fails, every field keeps its value; only the corner flag is recomputed at the
  // end.
  if (read.ok()) {
    const platform::PlistDictionary& d = read.value();

    // The first group has no saved-flag and is always read, so each of its missing keys takes
    // whatever boolForKey gives for it.
    applicationActivatesOnCommandKeyDoubleTap_ = boolForKey(d, kActivatesOnCommandKeyDoubleTap);
    applicationActivatesOnCommandTab_ = boolForKey(d, kActivatesOnCommandTab);
    applicationActivatesOnOptionTab_ = boolForKey(d, kActivatesOnOptionTab);
    applicationActivatesViaTopLeftCorner_ = boolForKey(d, kActivatesViaTopLeftCorner);
    applicationActivatesViaTopRightCorner_ = boolForKey(d, kActivatesViaTopRightCorner);
    applicationActivatesViaBottomLeftCorner_ = boolForKey(d, kActivatesViaBottomLeftCorner);
    applicationActivatesViaBottomRightCorner_ = boolForKey(d, kActivatesViaBottomRightCorner);
    applicationActivatesViaLeftEdge_ = boolForKey(d, kActivatesViaLeftEdge);
    applicationActivatesViaBottomEdge_ = boolForKey(d, kActivatesViaBottomEdge);
    applicationActivatesViaRightEdge_ = boolForKey(d, kActivatesViaRightEdge);
    applicationHasPerformedOneTimeStartUp_ = boolForKey(d, kHasPerformedOneTimeStartUp);

    // Each later group sits behind its own saved-flag. A file written before a group existed lacks
    // that flag, so the group's fields keep their constructed or earlier values instead of taking
    // what the helpers return for missing keys.
    onePointOneSettingsHaveBeenSaved_ = boolForKey(d, kOnePointOneSettingsHaveBeenSaved);
    if (onePointOneSettingsHaveBeenSaved_) {
      keepQuorvantActiveWhenMouseMovedWithCommandTabActivation_ =
          boolForKey(d, kKeepQuorvantActiveWhenMouseMovedWithCommandTabActivation);
      keepQuorvantActiveWhenMouseMovedWithOptionTabActivation_ =
          boolForKey(d, kKeepQuorvantActiveWhenMouseMovedWithOptionTabActivation);
      keepQuorvantActiveUponCommandTabActivation_ =
          boolForKey(d, kKeepQuorvantActiveUponCommandTabActivation);
      keepQuorvantActiveUponOptionTabActivation_ =
          boolForKey(d, kKeepQuorvantActiveUponOptionTabActivation);
      tabRowColorRed_ = finiteFloatForKey(d, kTabRowColorRed);
      tabRowColorGreen_ = finiteFloatForKey(d, kTabRowColorGreen);
      tabRowColorBlue_ = finiteFloatForKey(d, kTabRowColorBlue);
      // Alpha passes through both guards in turn: infinity becomes 0.0, then 0.25.
      tabRowColorAlpha_ = raisedAlpha(finiteFloatForKey(d, kTabRowColorAlpha));
      // Rebuilt here because the components just changed; without it tabRowColor_ would keep the
      // old components.
      makeTabRowColor();
      // Clamped as the setters clamp: a stored 5 loads as 30 and a stored 500 loads as 200.
      lowerTabRowItemHaloHeight_ = clampedHaloHeight(longForKey(d, kLowerTabRowItemHaloHeight));
      upperTabRowItemHaloHeight_ = clampedHaloHeight(longForKey(d, kUpperTabRowItemHaloHeight));
    }

    twoPointOhSettingsHaveBeenSaved_ = boolForKey(d, kTwoPointOhSettingsHaveBeenSaved);
    if (twoPointOhSettingsHaveBeenSaved_) {
      // Narrowed to 32 bits without a range check, as are the other mode and screen values below.
      clipboardManagerHistoryCaptureMode_ =
          static_cast<std::int32_t>(longForKey(d, kClipboardManagerHistoryCaptureMode));
      activeApplicationsProviderHidesAllBackgroundApplications_ =
          boolForKey(d, kActiveApplicationsProviderHidesAllBackgroundApplications);
      notifyUserOfApplicationLaunch_ = boolForKey(d, kNotifyUserOfApplicationLaunch);
      // Neither the width percent nor the blur percent is clamped here, unlike the halo heights;
      // the stored number is taken as it is.
      maxHostViewWidthPercent_ = longForKey(d, kMaxHostViewWidthPercent);
      backdropColorRed_ = finiteFloatForKey(d, kBackdropColorRed);
      backdropColorGreen_ = finiteFloatForKey(d, kBackdropColorGreen);
      backdropColorBlue_ = finiteFloatForKey(d, kBackdropColorBlue);
      // The backdrop alpha is only made finite, not floored like the tab row alpha, so 0.0 stays
      // 0.0.
      backdropColorAlpha_ = finiteFloatForKey(d, kBackdropColorAlpha);
      backdropBlurPercent_ = longForKey(d, kBackropBlurPercent);
      // Rebuilt for the same reason as the tab row color above.
      makeBackdropColor();
    }

    // Groups with no derived state need no rebuild step after reading.
    twoPointOneSettingsHaveBeenSaved_ = boolForKey(d, kTwoPointOneSettingsHaveBeenSaved);
    if (twoPointOneSettingsHaveBeenSaved_) {
      includeDropBoxConfigureMenuOptions_ = boolForKey(d, kIncludeDropBoxConfigureMenuOptions);
      includeDockConfigureMenuOptions_ = boolForKey(d, kIncludeDockConfigureMenuOptions);
    }

    twoPointTwoSettingsHaveBeenSaved_ = boolForKey(d, kTwoPointTwoSettingsHaveBeenSaved);
    if (twoPointTwoSettingsHaveBeenSaved_) {
      playVoiceControlSounds_ = boolForKey(d, kPlayVoiceControlSounds);
      voiceControlActivatesViaTopLeftCorner_ =
          boolForKey(d, kVoiceControlActivatesViaTopLeftCorner);
      voiceControlActivatesViaTopRightCorner_ =
          boolForKey(d, kVoiceControlActivatesViaTopRightCorner);
      voiceControlActivatesViaBottomLeftCorner_ =
          boolForKey(d, kVoiceControlActivatesViaBottomLeftCorner);
      voiceControlActivatesViaBottomRightCorner_ =
          boolForKey(d, kVoiceControlActivatesViaBottomRightCorner);
      voiceControlActivatesViaControlOptionCommand_ =
          boolForKey(d, kVoiceControlActivatesViaControlOptionCommand);
      voiceControlActivatesViaShiftControlOption_ =
          boolForKey(d, kVoiceControlActivatesViaShiftControlOption);
      voiceControlActivatesViaCapslock_ = boolForKey(d, kVoiceControlActivatesViaCapslock);
    }

    twoPointThreeSettingsHaveBeenSaved_ = boolForKey(d, kTwoPointThreeSettingsHaveBeenSaved);
    if (twoPointThreeSettingsHaveBeenSaved_) {
      playAudioForVideoPreviews_ = boolForKey(d, kPlayAudioForVideoPreviews);
    }

    // The last group; a file written by save always has its flag, so from then on every group is
    // read.
    threePointOhSettingsHaveBeenSaved_ = boolForKey(d, kThreePointOhSettingsHaveBeenSaved);
    if (threePointOhSettingsHaveBeenSaved_) {
      mouseActivationMode_ = static_cast<std::int32_t>(longForKey(d, kMouseActivationMode));
      keyboardActivationScreen_ =
          static_cast<std::int32_t>(longForKey(d, kKeyboardActivationScreen));
      overlayFileNames_ = boolForKey(d, kOverlayFileNames);
      overlayFolderNames_ = boolForKey(d, kOverlayFolderNames);
      overlayMetaFolderNames_ = boolForKey(d, kOverlayMetaFolderNames);
      overlayWebSiteNames_ = boolForKey(d, kOverlayWebSiteNames);
      overlaySavedSearchNames_ = boolForKey(d, kOverlaySavedSearchNames);
      overlayAutoTypeNames_ = boolForKey(d, kOverlayAutoTypeNames);
      overlayScreenShotNames_ = boolForKey(d, kOverlayScreenShotNames);
      overlayClipboardNames_ = boolForKey(d, kOverlayClipboardNames);
      overlayWindowNames_ = boolForKey(d, kOverlayWindowNames);
      overlayDisplayConfigurationNames_ = boolForKey(d, kOverlayDisplayConfigurationNames);
    }
  }
  // Runs on every path, a failed read included, so after a load the corner flag always matches the
  // seven corner and edge fields.
  recomputeCornerFlag();
}

// Builds a fresh dictionary from every field rather than editing the old file, so the written file
// holds exactly the current in-memory state.
void Settings::save() {
  platform::PlistDictionary d;

  // The derived corner flag is not written; load recomputes it from these seven fields.
  setBool(d, applicationActivatesOnCommandKeyDoubleTap_, kActivatesOnCommandKeyDoubleTap);
  setBool(d, applicationActivatesOnCommandTab_, kActivatesOnCommandTab);
  setBool(d, applicationActivatesOnOptionTab_, kActivatesOnOptionTab);
  setBool(d, applicationActivatesViaTopLeftCorner_, kActivatesViaTopLeftCorner);
  setBool(d, applicationActivatesViaTopRightCorner_, kActivatesViaTopRightCorner);
  setBool(d, applicationActivatesViaBottomLeftCorner_, kActivatesViaBottomLeftCorner);
  setBool(d, applicationActivatesViaBottomRightCorner_, kActivatesViaBottomRightCorner);
  setBool(d, applicationActivatesViaLeftEdge_, kActivatesViaLeftEdge);
  setBool(d, applicationActivatesViaBottomEdge_, kActivatesViaBottomEdge);
  setBool(d, applicationActivatesViaRightEdge_, kActivatesViaRightEdge);
  setBool(d, applicationHasPerformedOneTimeStartUp_, kHasPerformedOneTimeStartUp);

  // The in-memory flag is set along with the file's, so this object and its file agree that every
  // group is present.
  onePointOneSettingsHaveBeenSaved_ = true;
  setBool(d, true, kOnePointOneSettingsHaveBeenSaved);
  setBool(d, keepQuorvantActiveWhenMouseMovedWithCommandTabActivation_,
          kKeepQuorvantActiveWhenMouseMovedWithCommandTabActivation);
  setBool(d, keepQuorvantActiveWhenMouseMovedWithOptionTabActivation_,
          kKeepQuorvantActiveWhenMouseMovedWithOptionTabActivation);
  setBool(d, keepQuorvantActiveUponCommandTabActivation_,
          kKeepQuorvantActiveUponCommandTabActivation);
  setBool(d, keepQuorvantActiveUponOptionTabActivation_,
          kKeepQuorvantActiveUponOptionTabActivation);
  setFloat(d, tabRowColorRed_, kTabRowColorRed);
  setFloat(d, tabRowColorGreen_, kTabRowColorGreen);
  setFloat(d, tabRowColorBlue_, kTabRowColorBlue);
  setFloat(d, tabRowColorAlpha_, kTabRowColorAlpha);
  setLong(d, lowerTabRowItemHaloHeight_, kLowerTabRowItemHaloHeight);
  setLong(d, upperTabRowItemHaloHeight_, kUpperTabRowItemHaloHeight);

  twoPointOhSettingsHaveBeenSaved_ = true;
  setBool(d, true, kTwoPointOhSettingsHaveBeenSaved);
  setLong(d, clipboardManagerHistoryCaptureMode_, kClipboardManagerHistoryCaptureMode);
  setBool(d, activeApplicationsProviderHidesAllBackgroundApplications_,
          kActiveApplicationsProviderHidesAllBackgroundApplications);
  setBool(d, notifyUserOfApplicationLaunch_, kNotifyUserOfApplicationLaunch);
  setLong(d, maxHostViewWidthPercent_, kMaxHostViewWidthPercent);
  setFloat(d, backdropColorRed_, kBackdropColorRed);
  setFloat(d, backdropColorGreen_, kBackdropColorGreen);
  setFloat(d, backdropColorBlue_, kBackdropColorBlue);
  setFloat(d, backdropColorAlpha_, kBackdropColorAlpha);
  setLong(d, backdropBlurPercent_, kBackropBlurPercent);

  twoPointOneSettingsHaveBeenSaved_ = true;
  setBool(d, true, kTwoPointOneSettingsHaveBeenSaved);
  setBool(d, includeDropBoxConfigureMenuOptions_, kIncludeDropBoxConfigureMenuOptions);
  setBool(d, includeDockConfigureMenuOptions_, kIncludeDockConfigureMenuOptions);

  twoPointTwoSettingsHaveBeenSaved_ = true;
  setBool(d, true, kTwoPointTwoSettingsHaveBeenSaved);
  setBool(d, playVoiceControlSounds_, kPlayVoiceControlSounds);
  setBool(d, voiceControlActivatesViaTopLeftCorner_, kVoiceControlActivatesViaTopLeftCorner);
  setBool(d, voiceControlActivatesViaTopRightCorner_, kVoiceControlActivatesViaTopRightCorner);
  setBool(d, voiceControlActivatesViaBottomLeftCorner_, kVoiceControlActivatesViaBottomLeftCorner);
  setBool(d, voiceControlActivatesViaBottomRightCorner_,
          kVoiceControlActivatesViaBottomRightCorner);
  setBool(d, voiceControlActivatesViaControlOptionCommand_,
          kVoiceControlActivatesViaControlOptionCommand);
  setBool(d, voiceControlActivatesViaShiftControlOption_,
          kVoiceControlActivatesViaShiftControlOption);
  setBool(d, voiceControlActivatesViaCapslock_, kVoiceControlActivatesViaCapslock);

  twoPointThreeSettingsHaveBeenSaved_ = true;
  setBool(d, true, kTwoPointThreeSettingsHaveBeenSaved);
  setBool(d, playAudioForVideoPreviews_, kPlayAudioForVideoPreviews);

  threePointOhSettingsHaveBeenSaved_ = true;
  setBool(d, true, kThreePointOhSettingsHaveBeenSaved);
  setLong(d, mouseActivationMode_, kMouseActivationMode);
  setLong(d, keyboardActivationScreen_, kKeyboardActivationScreen);
  setBool(d, overlayFileNames_, kOverlayFileNames);
  setBool(d, overlayFolderNames_, kOverlayFolderNames);
  setBool(d, overlayMetaFolderNames_, kOverlayMetaFolderNames);
  setBool(d, overlayWebSiteNames_, kOverlayWebSiteNames);
  setBool(d, overlaySavedSearchNames_, kOverlaySavedSearchNames);
  setBool(d, overlayAutoTypeNames_, kOverlayAutoTypeNames);
  setBool(d, overlayScreenShotNames_, kOverlayScreenShotNames);
  setBool(d, overlayClipboardNames_, kOverlayClipboardNames);
  setBool(d, overlayWindowNames_, kOverlayWindowNames);
  setBool(d, overlayDisplayConfigurationNames_, kOverlayDisplayConfigurationNames);

  // Same path and store name as load, so the next sharedSettings call reads back what is written
  // here.
  const std::string path = pathToSettingsFile();
  (void)platform::writeStoredPlist(path, kSettingsStoreName, platform::PlistValue(std::move(d)));
}

// ----------------------------------------------------------------- setters

void Settings::notifyDelegate() {
  // The delegate is held weakly: lock yields an owning pointer for the call, and nothing happens
  // when the delegate is gone or was never set.
  if (auto listener = delegate_.lock()) listener->settingsChanged();
}

void Settings::recomputeCornerFlag() {
  // True when any of the four corners or three edges is on; with only the bottom edge on it is
  // true, and with all seven off it is false.
  applicationActivationViaCornerIsInPlay_ =
      applicationActivatesViaTopLeftCorner_ || applicationActivatesViaTopRightCorner_ ||
      applicationActivatesViaBottomLeftCorner_ || applicationActivatesViaBottomRightCorner_ ||
      applicationActivatesViaLeftEdge_ || applicationActivatesViaBottomEdge_ ||
      applicationActivatesViaRightEdge_;
}

void Settings::makeTabRowColor() {
  // Calibrated RGBA from the four stored components; called whenever any of them changes, so
  // tabRowColor_ never lags behind them.
  tabRowColor_ = platform::Color::withCalibratedRGBA(tabRowColorRed_, tabRowColorGreen_,
                                                     tabRowColorBlue_, tabRowColorAlpha_);
}

void Settings::makeBackdropColor() {
  // The same for the backdrop, rebuilt after load and after both backdrop color setters.
  backdropColor_ = platform::Color::withCalibratedRGBA(backdropColorRed_, backdropColorGreen_,
                                                       backdropColorBlue_, backdropColorAlpha_);
}

// Expands to a setter that stores the value and notifies; the old value is not compared, so
// setting the same value still tells the delegate.
#define QV_NOTIFYING_SETTER(Setter, field, Type) \
  void Settings::Setter(Type value) {            \
    field = value;                               \
    notifyDelegate();                            \
  }

// The corner and edge variant recomputes the corner flag before notifying, so the delegate already
// sees the updated flag when it is called.
#define QV_CORNER_SETTER(Setter, field) \
  void Settings::Setter(bool value) {   \
    field = value;                      \
    recomputeCornerFlag();              \
    notifyDelegate();                   \
  }

// Plain fields use the macros; fields that feed a color or a clamp have hand-written setters
// further down.
QV_NOTIFYING_SETTER(setApplicationActivatesOnCommandKeyDoubleTap,
                    applicationActivatesOnCommandKeyDoubleTap_, bool)
QV_NOTIFYING_SETTER(setApplicationActivatesOnCommandTab, applicationActivatesOnCommandTab_, bool)
QV_NOTIFYING_SETTER(setApplicationActivatesOnOptionTab, applicationActivatesOnOptionTab_, bool)
QV_NOTIFYING_SETTER(setApplicationHasPerformedOneTimeStartUp,
                    applicationHasPerformedOneTimeStartUp_, bool)

QV_CORNER_SETTER(setApplicationActivatesViaTopLeftCorner, applicationActivatesViaTopLeftCorner_)
QV_CORNER_SETTER(setApplicationActivatesViaTopRightCorner, applicationActivatesViaTopRightCorner_)
QV_CORNER_SETTER(setApplicationActivatesViaBottomLeftCorner,
                 applicationActivatesViaBottomLeftCorner_)
QV_CORNER_SETTER(setApplicationActivatesViaBottomRightCorner,
                 applicationActivatesViaBottomRightCorner_)
QV_CORNER_SETTER(setApplicationActivatesViaLeftEdge, applicationActivatesViaLeftEdge_)
QV_CORNER_SETTER(setApplicationActivatesViaBottomEdge, applicationActivatesViaBottomEdge_)
QV_CORNER_SETTER(setApplicationActivatesViaRightEdge, applicationActivatesViaRightEdge_)

QV_NOTIFYING_SETTER(setKeepQuorvantActiveWhenMouseMovedWithCommandTabActivation,
                    keepQuorvantActiveWhenMouseMovedWithCommandTabActivation_, bool)
QV_NOTIFYING_SETTER(setKeepQuorvantActiveWhenMouseMovedWithOptionTabActivation,
                    keepQuorvantActiveWhenMouseMovedWithOptionTabActivation_, bool)
QV_NOTIFYING_SETTER(setKeepQuorvantActiveUponCommandTabActivation,
                    keepQuorvantActiveUponCommandTabActivation_, bool)
QV_NOTIFYING_SETTER(setKeepQuorvantActiveUponOptionTabActivation,
                    keepQuorvantActiveUponOptionTabActivation_, bool)

QV_NOTIFYING_SETTER(setClipboardManagerHistoryCaptureMode, clipboardManagerHistoryCaptureMode_,
                    std::int32_t)
QV_NOTIFYING_SETTER(setActiveApplicationsProviderHidesAllBackgroundApplications,
                    activeApplicationsProviderHidesAllBackgroundApplications_, bool)
QV_NOTIFYING_SETTER(setNotifyUserOfApplicationLaunch, notifyUserOfApplicationLaunch_, bool)
QV_NOTIFYING_SETTER(setMaxHostViewWidthPercent, maxHostViewWidthPercent_, std::int64_t)
QV_NOTIFYING_SETTER(setBackdropBlurPercent, backdropBlurPercent_, std::int64_t)

QV_NOTIFYING_SETTER(setPlayVoiceControlSounds, playVoiceControlSounds_, bool)
QV_NOTIFYING_SETTER(setVoiceControlActivatesViaTopLeftCorner,
                    voiceControlActivatesViaTopLeftCorner_, bool)
QV_NOTIFYING_SETTER(setVoiceControlActivatesViaTopRightCorner,
                    voiceControlActivatesViaTopRightCorner_, bool)
QV_NOTIFYING_SETTER(setVoiceControlActivatesViaBottomLeftCorner,
                    voiceControlActivatesViaBottomLeftCorner_, bool)
QV_NOTIFYING_SETTER(setVoiceControlActivatesViaBottomRightCorner,
                    voiceControlActivatesViaBottomRightCorner_, bool)
QV_NOTIFYING_SETTER(setVoiceControlActivatesViaControlOptionCommand,
                    voiceControlActivatesViaControlOptionCommand_, bool)
QV_NOTIFYING_SETTER(setVoiceControlActivatesViaShiftControlOption,
                    voiceControlActivatesViaShiftControlOption_, bool)
QV_NOTIFYING_SETTER(setVoiceControlActivatesViaCapslock, voiceControlActivatesViaCapslock_, bool)

QV_NOTIFYING_SETTER(setPlayAudioForVideoPreviews, playAudioForVideoPreviews_, bool)

QV_NOTIFYING_SETTER(setMouseActivationMode, mouseActivationMode_, std::int32_t)
QV_NOTIFYING_SETTER(setKeyboardActivationScreen, keyboardActivationScreen_, std::int32_t)
QV_NOTIFYING_SETTER(setOverlayFileNames, overlayFileNames_, bool)
QV_NOTIFYING_SETTER(setOverlayFolderNames, overlayFolderNames_, bool)
QV_NOTIFYING_SETTER(setOverlayMetaFolderNames, overlayMetaFolderNames_, bool)
QV_NOTIFYING_SETTER(setOverlayWebSiteNames, overlayWebSiteNames_, bool)
QV_NOTIFYING_SETTER(setOverlaySavedSearchNames, overlaySavedSearchNames_, bool)
QV_NOTIFYING_SETTER(setOverlayAutoTypeNames, overlayAutoTypeNames_, bool)
QV_NOTIFYING_SETTER(setOverlayScreenShotNames, overlayScreenShotNames_, bool)
QV_NOTIFYING_SETTER(setOverlayClipboardNames, overlayClipboardNames_, bool)
QV_NOTIFYING_SETTER(setOverlayWindowNames, overlayWindowNames_, bool)
QV_NOTIFYING_SETTER(setOverlayDisplayConfigurationNames, overlayDisplayConfigurationNames_, bool)

#undef QV_NOTIFYING_SETTER
#undef QV_CORNER_SETTER

void Settings::setTabRowColorWithRed(double red, double green, double blue) {
  // All three components are set and the color is rebuilt once, so the delegate is told once
  // rather than three times, and alpha keeps its value. The components are stored as given,
  // without the finite check that load applies.
  tabRowColorRed_ = red;
  tabRowColorGreen_ = green;
  tabRowColorBlue_ = blue;
  makeTabRowColor();
  notifyDelegate();
}

void Settings::setTabRowColorAlpha(double value) {
  // Floored as on load: passing 0.1 stores 0.25.
  tabRowColorAlpha_ = raisedAlpha(value);
  makeTabRowColor();
  notifyDelegate();
}

void Settings::setLowerTabRowItemHaloHeight(std::int64_t value) {
  // Clamped as on load: passing 250 stores 200 and passing 10 stores 30.
  lowerTabRowItemHaloHeight_ = clampedHaloHeight(value);
  notifyDelegate();
}

void Settings::setUpperTabRowItemHaloHeight(std::int64_t value) {
  // The same clamp as the lower height, with the same bounds.
  upperTabRowItemHaloHeight_ = clampedHaloHeight(value);
  notifyDelegate();
}

void Settings::setBackdropColorWithRed(double red, double green, double blue) {
  backdropColorRed_ = red;
  backdropColorGreen_ = green;
  backdropColorBlue_ = blue;
  makeBackdropColor();
  notifyDelegate();
}

void Settings::setBackdropColorAlpha(double value) {
  // No floor here, unlike the tab row alpha: 0 is stored as 0 and 2 as 2.
  backdropColorAlpha_ = value;
  makeBackdropColor();
  notifyDelegate();
}

// ------------------------------------------------------------ palette, log

std::vector<AppearanceColorEntry> Settings::appearanceColors() {
  struct Named {
    const char* name;
    double red, green, blue, alpha;
  };
  // Twenty named colors returned in this fixed order; every alpha is 0.5 except Neon Red at 0.75.
  static const Named kPalette[] = {
      {"Quorvant Blue", 0, 0, 0.125, 0.5}, {"Neon Blue", 0, 0, 0.75, 0.5},
      {"Blue", 0, 0, 0.25, 0.5},           {"Dark Red", 0.25, 0, 0, 0.5},
      {"Neon Red", 1, 0, 0, 0.75},         {"Red", 0.75, 0, 0, 0.5},
      {"Dark Green", 0, 0.125, 0, 0.5},    {"Neon Green", 0, 0.75, 0, 0.5},
      {"Green", 0, 0.25, 0, 0.5},          {"Dark Orange", 0.55, 0.125, 0, 0.5},
      {"Neon Orange", 1, 0.33, 0, 0.5},    {"Orange", 0.75, 0.25, 0, 0.5},
      {"Dark Yellow", 0.5, 0.5, 0, 0.5},   {"Neon Yellow", 1, 1, 0, 0.5},
      {"Yellow", 0.75, 0.75, 0, 0.5},      {"Aqua", 0, 0.5, 0.5, 0.5},
      {"Purple", 0.5, 0, 0.5, 0.5},        {"Pink", 0.99, 0.46, 0.64, 0.5},
      {"Brown", 0.42, 0.32, 0.2, 0.5},     {"Black", 0, 0, 0, 0.5},
  };
  // A fresh vector on each call, with one entry per palette row pairing the name under
  // kColorNameKey with its color under kColorKey.
  std::vector<AppearanceColorEntry> colors;
  colors.reserve(std::size(kPalette));
  for (const auto& named : kPalette) {
    colors.push_back({{kColorNameKey, std::string(named.name)},
                      {kColorKey, platform::Color::withCalibratedRGBA(named.red, named.green,
                                                                      named.blue, named.alpha)}});
  }
  return colors;
}

void Settings::log() const {
  // Logs only the activation fields and the derived corner flag; the other groups are left out.
  platform::logFormat("---------------- Settings --------------------");
  platform::logFormat("applicationActivatesViaBottomEdge: %i", applicationActivatesViaBottomEdge_);
  platform::logFormat("applicationActivatesViaLeftEdge: %i", applicationActivatesViaLeftEdge_);
  platform::logFormat("applicationActivatesViaRightEdge: %i", applicationActivatesViaRightEdge_);
  platform::logFormat("applicationActivatesViaTopLeftCorner: %i",
                      applicationActivatesViaTopLeftCorner_);
  platform::logFormat("applicationActivatesViaTopRightCorner: %i",
                      applicationActivatesViaTopRightCorner_);
  platform::logFormat("applicationActivatesViaBottomLeftCorner: %i",
                      applicationActivatesViaBottomLeftCorner_);
  platform::logFormat("applicationActivatesViaBottomRightCorner: %i",
                      applicationActivatesViaBottomRightCorner_);
  platform::logFormat("applicationActivatesOnCommandKeyDoubleTap: %i",
                      applicationActivatesOnCommandKeyDoubleTap_);
  platform::logFormat("applicationActivatesOnCommandTab: %i", applicationActivatesOnCommandTab_);
  platform::logFormat("applicationActivatesOnOptionTab: %i", applicationActivatesOnOptionTab_);
  platform::logFormat("applicationActivationViaCornerIsInPlay: %i",
                      applicationActivationViaCornerIsInPlay_);
  platform::logFormat("applicationHasPerformedOneTimeStartUp: %i",
                      applicationHasPerformedOneTimeStartUp_);
}
