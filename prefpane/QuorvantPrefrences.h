/*
 * Declares the pane class. It acts as both the Settings delegate and the icon-size RangeSlider's
 * delegate, and it keeps a strong pointer to every control it builds so later actions can reach
 * them. makeMainView creates the main view's controls and mainViewDidLoad wires them. The More
 * sheet's controls are created only on the first More press, by buildMoreSheet. The getters at the
 * end give outside callers read-only access to those pointers and to the monitor state.
 */
#pragma once
// The preference pane: activation boxes on the main view, appearance and
// behaviour on the More sheet. Every change is written to the shared
// settings file at once and the running application is told to reload it.
#include <cstdint>
#include <memory>
#include <string>

#include "common/PreferencePaneNotifications.h"
#include "common/Settings.h"
#include "common/SettingsDelegate.h"
#include "platform/Button.h"
#include "platform/CheckBox.h"
#include "platform/Matrix.h"
#include "platform/PopUpButton.h"
#include "platform/PreferencePane.h"
#include "platform/Slider.h"
#include "platform/TextField.h"
#include "platform/Window.h"
#include "prefpane/RangeSlider.h"

// Only a shared pointer to Timer is held here, so a forward declaration is enough.
class Timer;

// Every distributed notification this pane posts carries this object name.
inline const std::string kQuorvantPreferencesNotificationObject = "com.velmora.quorvantPreferences";
// Used to look up the pane's bundle, for the help images and the version string.
inline const std::string kQuorvantPrefrencesBundleIdentifier = "velmora.QuorvantPrefrences";

class QuorvantPrefrences : public platform::PreferencePane,
                           public SettingsDelegate,
                           public RangeSliderDelegate {
 public:
  // The main view's size; makeMainView lays out its two columns inside it.
  static constexpr double kPaneWidth = 668;
  static constexpr double kPaneHeight = 380;

  // The bundle is forwarded unchanged to PreferencePane. The module's entry function passes an
  // empty optional when it receives a null bundle.
  explicit QuorvantPrefrences(std::optional<platform::Bundle> bundle = std::nullopt);
  ~QuorvantPrefrences() override;

  void mainViewDidLoad() override;
  void willSelect() override;
  void willUnselect() override;
  void settingsChanged() override;

  void setCheckBoxStates();
  bool hasAccessibilityAccess();
  void monitorAccessibility();
  void openAccessibilityPreferencesPane();
  void showEnableAssistiveDevicesHelp();
  std::string quorvantVersionString() const;
  static void systemVersionMajor(std::uint16_t* major, std::uint16_t* minor,
                                 std::uint16_t* revision);
  static bool isMountainLionOrEarlier();
  static bool isYosemiteOrLater();

  // The More sheet.
  void moreButtonPressed();
  void closeMoreSheetButtonPressed();
  void previewQuorvantButtonPressed();
  void didEndSheet(const std::shared_ptr<platform::Window>& sheet, long returnCode);
  // Compares red, green and blue within 0.01 each; alpha is not compared.
  static bool colorMatches(const platform::Color& color, double red, double green, double blue);
  static std::shared_ptr<platform::Image> imageWithColor(const platform::Color& color,
                                                         platform::Size size);
  void updateIconSizeRangeTextFields();

  void rangeSliderLowerValueDidChange(RangeSlider& slider, double value) override;
  void rangeSliderUpperValueDidChange(RangeSlider& slider, double value) override;

  // The controls, for the host's script and for tests.
  const std::shared_ptr<Settings>& settings() const { return settings_; }
  // True from willSelect until willUnselect or destruction, provided done() clears the field.
  bool accessibilityMonitorRunning() const { return accessibilityMonitor_ != nullptr; }
  bool accessibilityWarningGiven() const { return accessibilityWarningGiven_; }
  std::shared_ptr<platform::Window> moreSheet() const { return moreSheet_; }
  std::shared_ptr<platform::CheckBox> commandTabCheckBox() const { return commandTabCheckBox_; }
  std::shared_ptr<platform::TextField> versionString() const { return versionString_; }
  std::shared_ptr<platform::TextField> requiresSystemAccessString() const {
    return requiresSystemAccessString_;
  }
  std::shared_ptr<platform::PushButton> moreButton() const { return moreButton_; }
  std::shared_ptr<RangeSlider> iconSizeRangeSlider() const { return iconSizeRangeSlider_; }

 protected:
  std::shared_ptr<platform::View> makeMainView() override;

 private:
  struct Box;
  using Setter = void (Settings::*)(bool);
  using Getter = bool (Settings::*)() const;

  // label becomes the control's accessibility label, not its visible title.
  std::shared_ptr<platform::CheckBox> addBox(platform::View& view, const std::string& title,
                                             const std::string& label, platform::Rect frame);
  // Reads the file again, then writes one setting (lost updates otherwise).
  void write(Setter setter, bool value);
  // Writes the box's current on or off state through the given setter.
  void toggled(const std::shared_ptr<platform::CheckBox>& box, Setter setter);
  // Writes box's state through setter; when the box is on, it also turns other off and writes
  // false through otherSetter.
  void cornerToggled(const std::shared_ptr<platform::CheckBox>& box, Setter setter,
                     const std::shared_ptr<platform::CheckBox>& other, Setter otherSetter);
  // Writes the Command-Tab setting and, if it is now on without access, offers to open the
  // system's access settings.
  void commandTabCheckBoxToggled();
  // Creates every More-sheet control, fills it from settings_, and wires it; moreButtonPressed
  // calls it only while moreSheet_ is null.
  void buildMoreSheet();
  void setUpColorPopUpButton(platform::PopUpButton& popUp, bool tabRow);
  void colorDidChange(platform::PopUpButton& popUp, bool tabRow);
  void persistenceModeChanged();
  // A button action that calls the method while the pane lives.
  platform::Button::Action weakAction(void (QuorvantPrefrences::*method)());

  // Null until mainViewDidLoad; every method that dereferences it depends on that call coming
  // first.
  std::shared_ptr<Settings> settings_;
  // Non-null while a monitor created in willSelect is held.
  std::shared_ptr<Timer> accessibilityMonitor_;
  // Set by the first warning after each willSelect and cleared by the next willSelect.
  bool accessibilityWarningGiven_ = false;

  // Fourteen boxes: seven on the left for showing the application and seven on the right for voice
  // control.
  std::shared_ptr<platform::CheckBox> doubleTapCommandCheckBox_, commandTabCheckBox_,
      optionTabCheckBox_, topLeftCheckBox_, bottomLeftCheckBox_, topRightCheckBox_,
      bottomRightCheckBox_, controlOptionCommandCheckBox_, shiftControlOptionCheckBox_,
      capslockCheckBox_, topLeftVoiceControlCheckBox_, bottomLeftVoiceControlCheckBox_,
      topRightVoiceControlCheckBox_, bottomRightVoiceControlCheckBox_;
  std::shared_ptr<platform::PushButton> moreButton_;
  std::shared_ptr<platform::TextField> versionString_;
  std::shared_ptr<platform::TextField> requiresSystemAccessString_;

  // Null until the first More press; the sheet controls below are filled at the same time and kept
  // for later presses.
  std::shared_ptr<platform::Window> moreSheet_;
  std::shared_ptr<platform::PushButton> moreSheetCloseButton_, optionsPreviewButton_;
  std::shared_ptr<platform::PopUpButton> optionsTabRowColorPopUpButton_,
      optionsBackdropColorPopUpButton_, mouseActivtionScreenPopUpButton_,
      keyboardActivtionScreenPopUpButton_;
  std::shared_ptr<platform::Slider> optionsTabRowOpacitySlider_, optionsTabRowMaximumWidthSlider_,
      optionsBackdropOpacitySlider_, optionsBackdropBlurSlider_;
  std::shared_ptr<RangeSlider> iconSizeRangeSlider_;
  std::shared_ptr<platform::Matrix> optionsPersistInterfaceMatrix_;
  std::shared_ptr<platform::TextField> optionsNoSmallerThanTextField_,
      optionsNoLargerThanTextField_;
  std::shared_ptr<platform::CheckBox> playVoiceControlSoundsCheckBox_,
      playAudioTracksOfVideoPreviewsCheckBox_, overlayFileNamesCheckBox_,
      overlayFolderNamesCheckBox_, overlayMetaFolderNamesCheckBox_,
      overlaySavedSearchNamesCheckBox_, overlayWindowNamesCheckBox_, overlayAutoTypeNamesCheckBox_,
      overlayScreenShotNamesCheckBox_, overlayClipboardNamesCheckBox_,
      overlayDisplayConfigurationNamesCheckBox_, overlayWebSiteNamesCheckBox_;
};
