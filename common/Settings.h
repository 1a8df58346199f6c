/*
 * Declares the settings object behind that file: a string constant for each stored key, a field
 * for each setting whose initializer is its default, and accessors grouped under the gate key that
 * guards them. Getters return fields inline, and most setters are only declared here, while the
 * gate setters, the 2.1 setters and the two colour setters are inline and only assign. Each colour
 * is held twice, as double components and as a platform::Color, and the corner flag is a field of
 * its own rather than worked out on each call. One weakly held SettingsDelegate is the listener.
 */
#pragma once
// The user's global settings, shared by the application and the preference
// pane through one property-list file. Groups of keys that later versions
// added are read only when their gate key says a version that knows the group
// saved the file, so an older file leaves newer settings at their defaults.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "common/SettingsDelegate.h"
#include "platform/Color.h"
#include "platform/PropertyList.h"

// The keys of the settings file, exactly as stored (two odd spellings included).
inline const std::string kActivatesOnCommandKeyDoubleTap = "ActivatesOnCommandKeyDoubleTap";
// Each string is the entry's key in the file, so editing a string changes which entry is read and
// written, while renaming the constant does not.
inline const std::string kActivatesOnCommandTab = "ActivatesOnCommandTab";
inline const std::string kActivatesOnOptionTab = "ActivatesOnOptionTab";
inline const std::string kActivatesViaTopLeftCorner = "ActivatesViaTopLeftCorner";
inline const std::string kActivatesViaTopRightCorner = "ActivatesViaTopRightCorner";
inline const std::string kActivatesViaBottomLeftCorner = "ActivatesViaBottomLeftCorner";
inline const std::string kActivatesViaBottomRightCorner = "ActivatesViaBottomRightCorner";
inline const std::string kActivatesViaLeftEdge = "ActivatesViaLeftEdge";
inline const std::string kActivatesViaBottomEdge = "ActivatesViaBottomEdge";
inline const std::string kActivatesViaRightEdge = "ActivatesViaRightEdge";
inline const std::string kHasPerformedOneTimeStartUp = "HasPerformedOneTimeStartUp";
// Each ...SettingsHaveBeenSaved key gates the keys listed after it up to the next gate, matching
// the gate groups in the class; for example TabRowColorRed belongs to this 1.1 group.
inline const std::string kOnePointOneSettingsHaveBeenSaved = "OnePointOneSettingsHaveBeenSaved";
inline const std::string kKeepQuorvantActiveWhenMouseMovedWithCommandTabActivation =
    "KeepQuorvantActiveWhenMouseMovedWithCommandTabActivation";
inline const std::string kKeepQuorvantActiveWhenMouseMovedWithOptionTabActivation =
    "KeepQuorvantActiveWhenMouseMovedWithOptionTabActivation";
inline const std::string kKeepQuorvantActiveUponCommandTabActivation =
    "KeepQuorvantActiveUponCommandTabActivation";
inline const std::string kKeepQuorvantActiveUponOptionTabActivation =
    "KeepQuorvantActiveUponOptionTabActivation";
// One colour is kept as four numeric entries, one per component, matching the four double fields
// of the class.
inline const std::string kTabRowColorRed = "TabRowColorRed";
inline const std::string kTabRowColorGreen = "TabRowColorGreen";
inline const std::string kTabRowColorBlue = "TabRowColorBlue";
inline const std::string kTabRowColorAlpha = "TabRowColorAlpha";
inline const std::string kLowerTabRowItemHaloHeight = "LowerTabRowItemHaloHeight";
inline const std::string kUpperTabRowItemHaloHeight = "UpperTabRowItemHaloHeight";
inline const std::string kTwoPointOhSettingsHaveBeenSaved = "TwoPointOhSettingsHaveBeenSaved";
inline const std::string kClipboardManagerHistoryCaptureMode = "ClipboardManagerHistoryCaptureMode";
inline const std::string kActiveApplicationsProviderHidesAllBackgroundApplications =
    "ActiveApplicationsProviderHidesAllBackgroundApplications";
inline const std::string kNotifyUserOfApplicationLaunch = "NotifyUserOfApplicationLaunch";
inline const std::string kMaxHostViewWidthPercent = "MaxHostViewWidthPercent";
inline const std::string kBackdropColorRed = "BackdropColorRed";
inline const std::string kBackdropColorGreen = "BackdropColorGreen";
inline const std::string kBackdropColorBlue = "BackdropColorBlue";
inline const std::string kBackdropColorAlpha = "BackdropColorAlpha";
// One of the two odd spellings: the stored text differs from the accessor name
// backdropBlurPercent, and the file is matched on this exact text.
inline const std::string kBackropBlurPercent = "BackropBlurPercent";
inline const std::string kTwoPointOneSettingsHaveBeenSaved = "TwoPointOneSettingsHaveBeenSaved";
inline const std::string kIncludeDropBoxConfigureMenuOptions = "IncludeDropBoxConfigureMenuOptions";
inline const std::string kIncludeDockConfigureMenuOptions = "IncludeDockConfigureMenuOptions";
inline const std::string kTwoPointTwoSettingsHaveBeenSaved = "TwoPointTwoSettingsHaveBeenSaved";
inline const std::string kPlayVoiceControlSounds = "PlayVoiceControlSounds";
inline const std::string kVoiceControlActivatesViaTopLeftCorner =
    "VoiceControlActivatesViaTopLeftCorner";
inline const std::string kVoiceControlActivatesViaTopRightCorner =
    "VoiceControlActivatesViaTopRightCorner";
inline const std::string kVoiceControlActivatesViaBottomLeftCorner =
    "VoiceControlActivatesViaBottomLeftCorner";
inline const std::string kVoiceControlActivatesViaBottomRightCorner =
    "VoiceControlActivatesViaBottomRightCorner";
inline const std::string kVoiceControlActivatesViaControlOptionCommand =
    "VoiceControlActivatesViaControlOptionCommand";
inline const std::string kVoiceControlActivatesViaShiftControlOption =
    "VoiceControlActivatesViaShiftControlOption";
// The other odd spelling: the stored text ends in a space, and the file is matched on the text
// with that space.
inline const std::string kVoiceControlActivatesViaCapslock = "VoiceControlActivatesViaCapslock ";
inline const std::string kTwoPointThreeSettingsHaveBeenSaved = "TwoPointThreeSettingsHaveBeenSaved";
inline const std::string kPlayAudioForVideoPreviews = "PlayAudioForVideoPreviews";
inline const std::string kThreePointOhSettingsHaveBeenSaved = "ThreePointOhSettingsHaveBeenSaved";
inline const std::string kMouseActivationMode = "MouseActivationMode";
inline const std::string kKeyboardActivationScreen = "KeyboardActivationScreen";
// Unlike the keys above, the overlay keys contain spaces; they are the last keys of the 3.0 group.
inline const std::string kOverlayFileNames = "Overlay File Names";
inline const std::string kOverlayFolderNames = "Overlay Folder Names";
inline const std::string kOverlayMetaFolderNames = "Overlay MetaFolder Names";
inline const std::string kOverlayWebSiteNames = "Overlay WebSite Names";
inline const std::string kOverlaySavedSearchNames = "Overlay Saved Search Names";
inline const std::string kOverlayAutoTypeNames = "Overlay AutoType Names";
inline const std::string kOverlayScreenShotNames = "Overlay ScreenShot Names";
inline const std::string kOverlayClipboardNames = "Overlay Clipboard Names";
inline const std::string kOverlayWindowNames = "Overlay Window Names";
inline const std::string kOverlayDisplayConfigurationNames = "Overlay Display Configuration Names";

// Holds a leading tilde rather than an absolute path; pathToSettingsFile does the expansion.
inline const std::string kSettingsFilePath = "~/Library/Preferences/com.velmora.quorvant.settings";

// Keys of the entries of appearanceColors().
inline const std::string kColorNameKey = "ColorName";
// The variant lets one map hold both text and a platform::Color; a reader must std::get the
// alternative actually stored under a key, or std::get throws std::bad_variant_access.
inline const std::string kColorKey = "Color";
using AppearanceColorEntry = std::map<std::string, std::variant<std::string, platform::Color>>;

// Holds every setting in memory, and the inline members touch only fields. Because sharedSettings
// re-reads the file on each call, values set but not saved can be replaced by the file's values
// the next time anyone calls it.
class Settings {
 public:
  // The process's one Settings object, made on the first call; every call
  // re-reads the file first, so a caller sees the file's current content.
  static std::shared_ptr<Settings> sharedSettings();

  // The table's defaults and the two colours; nothing is read.
  Settings();
  // With copying deleted, the shared object can only be passed around through its shared_ptr or by
  // reference.
  Settings(const Settings&) = delete;
  Settings& operator=(const Settings&) = delete;

  // Reads the file; a missing or malformed file changes nothing. Never tells the delegate.
  void load();
  // Writes every key, all gates YES, atomically as XML. Never tells the delegate.
  void save();
  // Expanded from the current HOME at each call.
  std::string pathToSettingsFile() const;

  // --- always read
  bool applicationActivatesOnCommandKeyDoubleTap() const {
    return applicationActivatesOnCommandKeyDoubleTap_;
  }
  bool applicationActivatesOnCommandTab() const { return applicationActivatesOnCommandTab_; }
  bool applicationActivatesOnOptionTab() const { return applicationActivatesOnOptionTab_; }
  bool applicationActivatesViaTopLeftCorner() const {
    return applicationActivatesViaTopLeftCorner_;
  }
  bool applicationActivatesViaTopRightCorner() const {
    return applicationActivatesViaTopRightCorner_;
  }
  bool applicationActivatesViaBottomLeftCorner() const {
    return applicationActivatesViaBottomLeftCorner_;
  }
  bool applicationActivatesViaBottomRightCorner() const {
    return applicationActivatesViaBottomRightCorner_;
  }
  bool applicationActivatesViaLeftEdge() const { return applicationActivatesViaLeftEdge_; }
  bool applicationActivatesViaBottomEdge() const { return applicationActivatesViaBottomEdge_; }
  bool applicationActivatesViaRightEdge() const { return applicationActivatesViaRightEdge_; }
  bool applicationHasPerformedOneTimeStartUp() const {
    return applicationHasPerformedOneTimeStartUp_;
  }

  // These and the other declared-only setters are where the delegate can be told, per
  // SettingsDelegate; the inline setters in this class cannot, since their bodies only assign.
  void setApplicationActivatesOnCommandKeyDoubleTap(bool value);
  void setApplicationActivatesOnCommandTab(bool value);
  void setApplicationActivatesOnOptionTab(bool value);
  void setApplicationActivatesViaTopLeftCorner(bool value);
  void setApplicationActivatesViaTopRightCorner(bool value);
  void setApplicationActivatesViaBottomLeftCorner(bool value);
  void setApplicationActivatesViaBottomRightCorner(bool value);
  void setApplicationActivatesViaLeftEdge(bool value);
  void setApplicationActivatesViaBottomEdge(bool value);
  void setApplicationActivatesViaRightEdge(bool value);
  void setApplicationHasPerformedOneTimeStartUp(bool value);

  // --- gate 1.1
  bool onePointOneSettingsHaveBeenSaved() const { return onePointOneSettingsHaveBeenSaved_; }
  // Only assigns, with no delegate call; save writes every gate as YES whatever the field holds.
  void setOnePointOneSettingsHaveBeenSaved(bool value) {
    onePointOneSettingsHaveBeenSaved_ = value;
  }
  bool keepQuorvantActiveWhenMouseMovedWithCommandTabActivation() const {
    return keepQuorvantActiveWhenMouseMovedWithCommandTabActivation_;
  }
  bool keepQuorvantActiveWhenMouseMovedWithOptionTabActivation() const {
    return keepQuorvantActiveWhenMouseMovedWithOptionTabActivation_;
  }
  bool keepQuorvantActiveUponCommandTabActivation() const {
    return keepQuorvantActiveUponCommandTabActivation_;
  }
  bool keepQuorvantActiveUponOptionTabActivation() const {
    return keepQuorvantActiveUponOptionTabActivation_;
  }
  void setKeepQuorvantActiveWhenMouseMovedWithCommandTabActivation(bool value);
  void setKeepQuorvantActiveWhenMouseMovedWithOptionTabActivation(bool value);
  void setKeepQuorvantActiveUponCommandTabActivation(bool value);
  void setKeepQuorvantActiveUponOptionTabActivation(bool value);
  double tabRowColorRed() const { return tabRowColorRed_; }
  double tabRowColorGreen() const { return tabRowColorGreen_; }
  double tabRowColorBlue() const { return tabRowColorBlue_; }
  double tabRowColorAlpha() const { return tabRowColorAlpha_; }
  // Takes red, green and blue only; alpha keeps its value and has its own setter.
  void setTabRowColorWithRed(double red, double green, double blue);
  // Below 0.25 is stored as 0.25.
  void setTabRowColorAlpha(double value);
  // Held as 64-bit integers; the lower default of 50 is inside the 30..200 range its setter keeps.
  std::int64_t lowerTabRowItemHaloHeight() const { return lowerTabRowItemHaloHeight_; }
  std::int64_t upperTabRowItemHaloHeight() const { return upperTabRowItemHaloHeight_; }
  // Stored within 30..200.
  void setLowerTabRowItemHaloHeight(std::int64_t value);
  void setUpperTabRowItemHaloHeight(std::int64_t value);

  // --- gate 2.0
  bool twoPointOhSettingsHaveBeenSaved() const { return twoPointOhSettingsHaveBeenSaved_; }
  void setTwoPointOhSettingsHaveBeenSaved(bool value) { twoPointOhSettingsHaveBeenSaved_ = value; }
  std::int32_t clipboardManagerHistoryCaptureMode() const {
    return clipboardManagerHistoryCaptureMode_;
  }
  void setClipboardManagerHistoryCaptureMode(std::int32_t value);
  bool activeApplicationsProviderHidesAllBackgroundApplications() const {
    return activeApplicationsProviderHidesAllBackgroundApplications_;
  }
  void setActiveApplicationsProviderHidesAllBackgroundApplications(bool value);
  bool notifyUserOfApplicationLaunch() const { return notifyUserOfApplicationLaunch_; }
  void setNotifyUserOfApplicationLaunch(bool value);
  std::int64_t maxHostViewWidthPercent() const { return maxHostViewWidthPercent_; }
  void setMaxHostViewWidthPercent(std::int64_t value);
  double backdropColorRed() const { return backdropColorRed_; }
  double backdropColorGreen() const { return backdropColorGreen_; }
  double backdropColorBlue() const { return backdropColorBlue_; }
  double backdropColorAlpha() const { return backdropColorAlpha_; }
  // As with the tab row, components and alpha are set apart, and backdropColor() is a separate
  // platform::Color.
  void setBackdropColorWithRed(double red, double green, double blue);
  void setBackdropColorAlpha(double value);
  std::int64_t backdropBlurPercent() const { return backdropBlurPercent_; }
  void setBackdropBlurPercent(std::int64_t value);

  // --- gate 2.1 (these two setters do not tell the delegate)
  bool twoPointOneSettingsHaveBeenSaved() const { return twoPointOneSettingsHaveBeenSaved_; }
  // Only assigns, like every gate setter in this class.
  void setTwoPointOneSettingsHaveBeenSaved(bool value) {
    twoPointOneSettingsHaveBeenSaved_ = value;
  }
  bool includeDropBoxConfigureMenuOptions() const { return includeDropBoxConfigureMenuOptions_; }
  void setIncludeDropBoxConfigureMenuOptions(bool value) {
    includeDropBoxConfigureMenuOptions_ = value;
  }
  bool includeDockConfigureMenuOptions() const { return includeDockConfigureMenuOptions_; }
  void setIncludeDockConfigureMenuOptions(bool value) { includeDockConfigureMenuOptions_ = value; }

  // --- gate 2.2
  bool twoPointTwoSettingsHaveBeenSaved() const { return twoPointTwoSettingsHaveBeenSaved_; }
  void setTwoPointTwoSettingsHaveBeenSaved(bool value) {
    twoPointTwoSettingsHaveBeenSaved_ = value;
  }
  bool playVoiceControlSounds() const { return playVoiceControlSounds_; }
  void setPlayVoiceControlSounds(bool value);
  bool voiceControlActivatesViaTopLeftCorner() const {
    return voiceControlActivatesViaTopLeftCorner_;
  }
  bool voiceControlActivatesViaTopRightCorner() const {
    return voiceControlActivatesViaTopRightCorner_;
  }
  bool voiceControlActivatesViaBottomLeftCorner() const {
    return voiceControlActivatesViaBottomLeftCorner_;
  }
  bool voiceControlActivatesViaBottomRightCorner() const {
    return voiceControlActivatesViaBottomRightCorner_;
  }
  bool voiceControlActivatesViaControlOptionCommand() const {
    return voiceControlActivatesViaControlOptionCommand_;
  }
  bool voiceControlActivatesViaShiftControlOption() const {
    return voiceControlActivatesViaShiftControlOption_;
  }
  // Reads the setting whose file key ends in a space.
  bool voiceControlActivatesViaCapslock() const { return voiceControlActivatesViaCapslock_; }
  void setVoiceControlActivatesViaTopLeftCorner(bool value);
  void setVoiceControlActivatesViaTopRightCorner(bool value);
  void setVoiceControlActivatesViaBottomLeftCorner(bool value);
  void setVoiceControlActivatesViaBottomRightCorner(bool value);
  void setVoiceControlActivatesViaControlOptionCommand(bool value);
  void setVoiceControlActivatesViaShiftControlOption(bool value);
  void setVoiceControlActivatesViaCapslock(bool value);

  // --- gate 2.3
  bool twoPointThreeSettingsHaveBeenSaved() const { return twoPointThreeSettingsHaveBeenSaved_; }
  void setTwoPointThreeSettingsHaveBeenSaved(bool value) {
    twoPointThreeSettingsHaveBeenSaved_ = value;
  }
  bool playAudioForVideoPreviews() const { return playAudioForVideoPreviews_; }
  void setPlayAudioForVideoPreviews(bool value);

  // --- gate 3.0
  bool threePointOhSettingsHaveBeenSaved() const { return threePointOhSettingsHaveBeenSaved_; }
  void setThreePointOhSettingsHaveBeenSaved(bool value) {
    threePointOhSettingsHaveBeenSaved_ = value;
  }
  // Mouse and keyboard activation choices are int32 codes, and both default to 0.
  std::int32_t mouseActivationMode() const { return mouseActivationMode_; }
  void setMouseActivationMode(std::int32_t value);
  std::int32_t keyboardActivationScreen() const { return keyboardActivationScreen_; }
  void setKeyboardActivationScreen(std::int32_t value);
  // Ten overlay switches; file, folder, meta-folder, web-site and window names start on, and the
  // other five start off.
  bool overlayFileNames() const { return overlayFileNames_; }
  bool overlayFolderNames() const { return overlayFolderNames_; }
  bool overlayMetaFolderNames() const { return overlayMetaFolderNames_; }
  bool overlayWebSiteNames() const { return overlayWebSiteNames_; }
  bool overlaySavedSearchNames() const { return overlaySavedSearchNames_; }
  bool overlayAutoTypeNames() const { return overlayAutoTypeNames_; }
  bool overlayScreenShotNames() const { return overlayScreenShotNames_; }
  bool overlayClipboardNames() const { return overlayClipboardNames_; }
  bool overlayWindowNames() const { return overlayWindowNames_; }
  bool overlayDisplayConfigurationNames() const { return overlayDisplayConfigurationNames_; }
  void setOverlayFileNames(bool value);
  void setOverlayFolderNames(bool value);
  void setOverlayMetaFolderNames(bool value);
  void setOverlayWebSiteNames(bool value);
  void setOverlaySavedSearchNames(bool value);
  void setOverlayAutoTypeNames(bool value);
  void setOverlayScreenShotNames(bool value);
  void setOverlayClipboardNames(bool value);
  void setOverlayWindowNames(bool value);
  void setOverlayDisplayConfigurationNames(bool value);

  // --- derived
  // Any of the four corner flags or the three edge flags.
  bool applicationActivationViaCornerIsInPlay() const {
    // Returns a stored field rather than an OR of the seven flags computed on each call; with all
    // seven defaulting to false, it starts false.
    return applicationActivationViaCornerIsInPlay_;
  }
  // The reference stays tied to this object, so a later setTabRowColor or a remaking changes what
  // it shows; copy it to keep a value.
  const platform::Color& tabRowColor() const { return tabRowColor_; }
  // Replaces the colour alone; the next remaking overrides it.
  void setTabRowColor(const platform::Color& color) { tabRowColor_ = color; }
  const platform::Color& backdropColor() const { return backdropColor_; }
  // Assigns the colour alone, without touching the four backdrop components or telling the
  // delegate.
  void setBackdropColor(const platform::Color& color) { backdropColor_ = color; }

  // Not owned; the listener clears it before it goes away.
  std::shared_ptr<SettingsDelegate> delegate() const { return delegate_.lock(); }
  // Held as a weak_ptr, so setting it does not keep the listener alive, and delegate() returns
  // null once it is gone. Each call replaces the previous listener.
  void setDelegate(const std::shared_ptr<SettingsDelegate>& delegate) { delegate_ = delegate; }

  // The 20 named colours the preference pane offers.
  static std::vector<AppearanceColorEntry> appearanceColors();
  // Writes the activation flags to the system log.
  void log() const;

 private:
  // Private helpers. With every field private and no friends, the delegate, the corner flag and
  // the two colours change only through this class's members.
  void notifyDelegate();
  void recomputeCornerFlag();
  void makeTabRowColor();
  void makeBackdropColor();

  // The initializers are the values that a missing file or a closed gate leaves in place; for
  // example, both tab activations start true and every corner and edge flag starts false.
  bool applicationActivatesOnCommandKeyDoubleTap_ = false;
  bool applicationActivatesOnCommandTab_ = true;
  bool applicationActivatesOnOptionTab_ = true;
  bool applicationActivatesViaTopLeftCorner_ = false;
  bool applicationActivatesViaTopRightCorner_ = false;
  bool applicationActivatesViaBottomLeftCorner_ = false;
  bool applicationActivatesViaBottomRightCorner_ = false;
  bool applicationActivatesViaLeftEdge_ = false;
  bool applicationActivatesViaBottomEdge_ = false;
  bool applicationActivatesViaRightEdge_ = false;
  // Starts false, so a fresh object reports that the one-time start-up has not run.
  bool applicationHasPerformedOneTimeStartUp_ = false;

  // Each gate field starts false. load reads a group only when its gate in the file is set, and
  // save writes every gate as YES, so a file written by save opens every group on the next load.
  bool onePointOneSettingsHaveBeenSaved_ = false;
  bool keepQuorvantActiveWhenMouseMovedWithCommandTabActivation_ = true;
  bool keepQuorvantActiveWhenMouseMovedWithOptionTabActivation_ = true;
  bool keepQuorvantActiveUponCommandTabActivation_ = false;
  bool keepQuorvantActiveUponOptionTabActivation_ = false;
  // The tab row components default to 0, 0 and 0 with alpha 0.7, which is above the 0.25 floor the
  // alpha setter keeps.
  double tabRowColorRed_ = 0;
  double tabRowColorGreen_ = 0;
  double tabRowColorBlue_ = 0;
  double tabRowColorAlpha_ = 0.7;
  std::int64_t lowerTabRowItemHaloHeight_ = 50;
  std::int64_t upperTabRowItemHaloHeight_ = 85;

  bool twoPointOhSettingsHaveBeenSaved_ = false;
  std::int32_t clipboardManagerHistoryCaptureMode_ = 1;
  bool activeApplicationsProviderHidesAllBackgroundApplications_ = false;
  bool notifyUserOfApplicationLaunch_ = true;
  std::int64_t maxHostViewWidthPercent_ = 66;
  // The backdrop components and alpha all default to 0, unlike the tab row's 0.7 alpha, and the
  // blur defaults to 12.
  double backdropColorRed_ = 0;
  double backdropColorGreen_ = 0;
  double backdropColorBlue_ = 0;
  double backdropColorAlpha_ = 0;
  std::int64_t backdropBlurPercent_ = 12;

  bool twoPointOneSettingsHaveBeenSaved_ = false;
  bool includeDropBoxConfigureMenuOptions_ = false;
  bool includeDockConfigureMenuOptions_ = false;

  bool twoPointTwoSettingsHaveBeenSaved_ = false;
  // Voice-control sounds start on, while every voice-control trigger below starts off.
  bool playVoiceControlSounds_ = true;
  bool voiceControlActivatesViaTopLeftCorner_ = false;
  bool voiceControlActivatesViaTopRightCorner_ = false;
  bool voiceControlActivatesViaBottomLeftCorner_ = false;
  bool voiceControlActivatesViaBottomRightCorner_ = false;
  bool voiceControlActivatesViaControlOptionCommand_ = false;
  bool voiceControlActivatesViaShiftControlOption_ = false;
  bool voiceControlActivatesViaCapslock_ = false;

  bool twoPointThreeSettingsHaveBeenSaved_ = false;
  bool playAudioForVideoPreviews_ = true;

  bool threePointOhSettingsHaveBeenSaved_ = false;
  std::int32_t mouseActivationMode_ = 0;
  std::int32_t keyboardActivationScreen_ = 0;
  bool overlayFileNames_ = true;
  bool overlayFolderNames_ = true;
  bool overlayMetaFolderNames_ = true;
  bool overlayWebSiteNames_ = true;
  bool overlaySavedSearchNames_ = false;
  bool overlayAutoTypeNames_ = false;
  bool overlayScreenShotNames_ = false;
  bool overlayClipboardNames_ = false;
  bool overlayWindowNames_ = true;
  bool overlayDisplayConfigurationNames_ = false;

  // The false default agrees with the seven corner and edge flags, which all default to false.
  bool applicationActivationViaCornerIsInPlay_ = false;
  // Default-constructed here; per the constructor's comment, the constructor then makes both
  // colours.
  platform::Color tabRowColor_;
  platform::Color backdropColor_;
  // Weak, so Settings never owns its listener; see setDelegate.
  std::weak_ptr<SettingsDelegate> delegate_;
};
