/*
 * Covers the pane's "More..." sheet: how it opens and where it sits, what its controls show from
 * the settings file, and what each control writes and posts. Each test selects the pane through
 * the PaneTest fixture, opens the sheet with press(), drives one control, and reads the settings
 * file back with the stored helpers. A bare countPosts() call before an action throws away earlier
 * posts, so the next count covers that action alone.
 */
#include <gtest/gtest.h>

#include "prefpane/PaneFixture.h"

namespace more_sheet_tests {

using platform::CheckBox;
using platform::Matrix;
using platform::PopUpButton;
using platform::Slider;

namespace {

// SetUp queues a "Not Now" answer for an alert the pane may raise while a test runs, such as the
// access offer when no access is published.
class MoreSheetTest : public PaneTest {
 protected:
  void SetUp() override {
    PaneTest::SetUp();
    platform::sim::SimInput::shared().queueAnswer("Not Now");
  }
  // The ASSERT inside this void helper only returns from the helper; the calling test goes on
  // after a failure.
  void press() {
    pane->moreButton()->performClick();
    ASSERT_TRUE(pane->moreSheet());
  }
  // A drag as the user makes it, straight to the position of `value`.
  static void slide(Slider& slider, double value) {
    const auto& cell = *slider.cell();
    const auto knob = cell.knobRect(slider.bounds());
    const double track = slider.bounds().size.width - platform::SliderCell::kKnobSize;
    const double x = knob.midX() + (value - slider.doubleValue()) /
                                       (slider.maxValue() - slider.minValue()) * track;
    slider.trackMouseDown({knob.midX(), knob.midY()});
    slider.trackMouseDragged({x, knob.midY()});
    slider.trackMouseUp({x, knob.midY()});
  }
};

// The colours, the mode and the width are written first; the sheet must show them when it opens.
TEST_F(MoreSheetTest, OpeningSavesAndPostsOnceAndShowsTheSettings) {
  writeBehindThePane([](Settings& s) {
    s.setTabRowColorWithRed(0.25, 0, 0);
    s.setBackdropColorWithRed(0.1, 0.1, 0.1);
    s.setKeepQuorvantActiveUponCommandTabActivation(true);  // wins over mouse moved
    s.setMouseActivationMode(1);
    s.setKeyboardActivationScreen(2);
    s.setMaxHostViewWidthPercent(80);
  });
  open();
  press();
  // Opening posts exactly one "Settings Changed" and nothing else.
  EXPECT_EQ(countPosts(), (std::map<std::string, int>{{"Settings Changed", 1}}));
  EXPECT_EQ(platform::attachedSheet(*window), pane->moreSheet());
  // It hangs from the top of the pane's window, inside it: no strip of the
  // pane shows above it, and a shadow marks its edge.
  const platform::Rect sheet = pane->moreSheet()->frame();
  EXPECT_EQ(sheet.maxY(), window->frame().maxY());
  EXPECT_EQ(window->frame().intersection(sheet), sheet);
  EXPECT_TRUE(pane->moreSheet()->hasShadow());
  // A red of 0.25 with no green or blue matches the "Dark Red" entry. The grey of 0.1 matches no
  // entry, so the first entry is shown and the file keeps the float-rounded 0.1.
  EXPECT_EQ(control<PopUpButton>("Tab Row Color")->titleOfSelectedItem(), "Dark Red");
  EXPECT_EQ(control<PopUpButton>("Backdrop Color")->titleOfSelectedItem(), "Quorvant Blue")
      << "no match: the first entry";
  EXPECT_EQ(storedReal(kBackdropColorRed), static_cast<double>(0.1f)) << "and nothing written";
  EXPECT_EQ(control<PopUpButton>("Tab Row Color")->numberOfItems(), 20);
  EXPECT_EQ(control<PopUpButton>("Tab Row Color")->itemAtIndex(4)->image()->size(),
            (platform::Size{30, 15}));
  // Tag 2 is the cell for "kept up upon Command-Tab", which wins over the mouse-moved setting.
  EXPECT_EQ(control<Matrix>("Persist Interface")->selectedCell()->tag, 2);
  EXPECT_EQ(control<PopUpButton>("Mouse Activation Screen")->itemTitles(),
            (std::vector<std::string>{"Main Screen Only", "All Screens"}));
  EXPECT_EQ(control<PopUpButton>("Mouse Activation Screen")->titleOfSelectedItem(),
            "Main Screen Only");
  EXPECT_EQ(control<PopUpButton>("Keyboard Activation Screen")->itemTitles(),
            (std::vector<std::string>{"Always Main Screen", "Screen With MenuBar",
                                      "Screen Where Mouse Is"}));
  // The stored screen 2 selects the third title; here the keyboard popup's index equals the stored
  // number.
  EXPECT_EQ(control<PopUpButton>("Keyboard Activation Screen")->titleOfSelectedItem(),
            "Screen Where Mouse Is");
  EXPECT_EQ(control<Slider>("Tab Row Maximum Width")->doubleValue(), 80);
  EXPECT_EQ(control<platform::TextField>("No Smaller Than")->stringValue(), "50 Pixels");
  EXPECT_EQ(control<platform::TextField>("No Larger Than")->stringValue(), "85 Pixels");
  EXPECT_TRUE(control<CheckBox>("Overlay Web Site Names")->isOn());
  EXPECT_FALSE(control<CheckBox>("Overlay Clipboard Names")->isOn());

  // Closed and opened again after the application changed a setting: the
  // controls keep what they showed.
  pane->closeMoreSheetButtonPressed();
  EXPECT_FALSE(platform::attachedSheet(*window));
  EXPECT_FALSE(pane->moreSheet()->isVisible());
  // The application writes 40 while the sheet is closed. The reopened slider still shows 80, and
  // the opening save leaves the file at 40.
  writeBehindThePane([](Settings& s) { s.setMaxHostViewWidthPercent(40); });
  press();
  EXPECT_EQ(control<Slider>("Tab Row Maximum Width")->doubleValue(), 80);
  EXPECT_EQ(countPosts()["Settings Changed"], 1);
  EXPECT_EQ(stored(kMaxHostViewWidthPercent)->asInteger(), 40)
      << "the opening save keeps the file's values";
}

// With no colours stored, both popups show "Black".
TEST_F(MoreSheetTest, DefaultColoursAreBlackAndAChoiceWritesOnlyTheComponents) {
  open();
  press();
  EXPECT_EQ(control<PopUpButton>("Tab Row Color")->titleOfSelectedItem(), "Black");
  EXPECT_EQ(control<PopUpButton>("Backdrop Color")->titleOfSelectedItem(), "Black");
  // Discards the post made by opening the sheet.
  countPosts();
  auto popUp = control<PopUpButton>("Tab Row Color");
  popUp->chooseItem(popUp->itemAtIndex(4));
  EXPECT_EQ(popUp->titleOfSelectedItem(), "Neon Red");
  EXPECT_EQ(storedReal(kTabRowColorRed), 1);
  EXPECT_EQ(storedReal(kTabRowColorGreen), 0);
  EXPECT_EQ(storedReal(kTabRowColorBlue), 0);
  // The alpha written is the current 0.7 stored as a float, not the palette entry's 0.75. The four
  // components go out under a single post.
  EXPECT_EQ(storedReal(kTabRowColorAlpha), static_cast<double>(0.7f))
      << "the palette's 0.75 is not taken";
  EXPECT_EQ(countPosts()["Settings Changed"], 1);
}

// Tag 1 keeps the interface up when the mouse moved, tag 2 keeps it up upon activation, and tag 3
// sets both off. Each tag covers the Command-Tab and the Option-Tab setting, giving four writes
// and four posts per click.
TEST_F(MoreSheetTest, ThePersistenceMatrixWritesFourSettingsPerCell) {
  struct Case {
    long tag;
    bool mouseMoved, upon;
  };
  open();
  press();
  auto matrix = control<Matrix>("Persist Interface");
  EXPECT_EQ(matrix->selectedCell()->tag, 1) << "defaults: kept up when the mouse moved";
  // The cases start from tag 2 because tag 1 is the default, so every click changes the selected
  // cell.
  for (auto c : {Case{2, false, true}, Case{3, false, false}, Case{1, true, false}}) {
    SCOPED_TRACE(c.tag);
    countPosts();
    // Clicks the cell whose tag matches, finding it by tag rather than by a fixed index.
    for (std::size_t i = 0; i < matrix->cells().size(); ++i)
      if (matrix->cells()[i].tag == c.tag) matrix->performClickOnCellAtIndex(i);
    EXPECT_EQ(storedBool(kKeepQuorvantActiveWhenMouseMovedWithCommandTabActivation), c.mouseMoved);
    EXPECT_EQ(storedBool(kKeepQuorvantActiveWhenMouseMovedWithOptionTabActivation), c.mouseMoved);
    EXPECT_EQ(storedBool(kKeepQuorvantActiveUponCommandTabActivation), c.upon);
    EXPECT_EQ(storedBool(kKeepQuorvantActiveUponOptionTabActivation), c.upon);
    EXPECT_EQ(countPosts()["Settings Changed"], 4);
  }
}

// Widths and sizes are truncated when stored: 66.9 becomes 66, 85.99 becomes 85 and 7.6 becomes 7.
// Opacity is stored as a float.
TEST_F(MoreSheetTest, SlidersTruncateWidthAndSizes) {
  open();
  press();
  auto width = control<Slider>("Tab Row Maximum Width");
  slide(*width, 66.9);
  ASSERT_NEAR(width->doubleValue(), 66.9, 1e-6);
  EXPECT_EQ(stored(kMaxHostViewWidthPercent)->asInteger(), 66);
  pane->rangeSliderUpperValueDidChange(*pane->iconSizeRangeSlider(), 85.99);
  EXPECT_EQ(stored(kUpperTabRowItemHaloHeight)->asInteger(), 85);
  slide(*control<Slider>("Backdrop Blur"), 7.6);
  EXPECT_EQ(stored(kBackropBlurPercent)->asInteger(), 7);
  slide(*control<Slider>("Tab Row Opacity"), 0.5);
  EXPECT_EQ(storedReal(kTabRowColorAlpha), static_cast<double>(0.5f));

  auto sizes = pane->iconSizeRangeSlider();
  // A lower value of 120 is above the upper value of 85, so the upper value is pushed to 120 and
  // its label follows.
  sizes->setLowerValue(120);  // the upper one is pushed along and written too
  EXPECT_EQ(stored(kLowerTabRowItemHaloHeight)->asInteger(), 120);
  EXPECT_EQ(stored(kUpperTabRowItemHaloHeight)->asInteger(), 120);
  EXPECT_EQ(control<platform::TextField>("No Larger Than")->stringValue(), "120 Pixels");
}

// Each box is clicked twice, covering both off to on and on to off. The all() snapshot of all
// eleven keys proves that only the clicked box's key changes.
TEST_F(MoreSheetTest, EachOverlayAndSoundBoxWritesItsOwnSetting) {
  const std::pair<const char*, const std::string*> boxes[] = {
      {"Overlay File Names", &kOverlayFileNames},
      {"Overlay Folder Names", &kOverlayFolderNames},
      {"Overlay Meta Folder Names", &kOverlayMetaFolderNames},
      {"Overlay Saved Search Names", &kOverlaySavedSearchNames},
      {"Overlay Window Names", &kOverlayWindowNames},
      {"Overlay Auto Type Names", &kOverlayAutoTypeNames},
      {"Overlay Screen Shot Names", &kOverlayScreenShotNames},
      {"Overlay Clipboard Names", &kOverlayClipboardNames},
      {"Overlay Display Configuration Names", &kOverlayDisplayConfigurationNames},
      {"Overlay Web Site Names", &kOverlayWebSiteNames},
      {"Play Audio Tracks Of Video Previews", &kPlayAudioForVideoPreviews},
  };
  open();
  press();
  auto all = [&] {
    std::map<std::string, bool> values;
    for (const auto& [label, key] : boxes) values[*key] = storedBool(*key);
    return values;
  };
  for (const auto& [label, key] : boxes) {
    SCOPED_TRACE(label);
    auto box = control<CheckBox>(label);
    ASSERT_TRUE(box);
    for (int round = 0; round < 2; ++round) {
      auto expected = all();
      countPosts();
      box->performClick();
      expected[*key] = box->isOn();
      EXPECT_EQ(all(), expected) << "only its own setting changes";
      EXPECT_EQ(countPosts()["Settings Changed"], 1);
    }
  }
}

TEST_F(MoreSheetTest, BackdropAndScreenControlsWriteTheirSettings) {
  open();
  press();
  countPosts();
  auto backdrop = control<PopUpButton>("Backdrop Color");
  backdrop->chooseItem(backdrop->itemAtIndex(4));
  EXPECT_EQ(backdrop->titleOfSelectedItem(), "Neon Red");
  EXPECT_EQ(storedReal(kBackdropColorRed), 1);
  EXPECT_EQ(storedReal(kBackdropColorGreen), 0);
  EXPECT_EQ(storedReal(kBackdropColorBlue), 0);
  // Choosing a backdrop colour leaves the tab row's red at its default of 0.
  EXPECT_EQ(storedReal(kTabRowColorRed), 0) << "the tab row colour stays";
  EXPECT_EQ(countPosts()["Settings Changed"], 1);

  slide(*control<Slider>("Backdrop Opacity"), 0.4);
  EXPECT_EQ(storedReal(kBackdropColorAlpha), static_cast<double>(0.4f));
  // The backdrop's opacity slider writes only the backdrop alpha; the tab row alpha stays at 0.7.
  EXPECT_EQ(storedReal(kTabRowColorAlpha), static_cast<double>(0.7f));

  struct Choice {
    const char* popUp;
    const char* title;
    const std::string* key;
    long value;
  } choices[] = {
      {"Mouse Activation Screen", "All Screens", &kMouseActivationMode, 0},
      {"Mouse Activation Screen", "Main Screen Only", &kMouseActivationMode, 1},
      {"Keyboard Activation Screen", "Screen Where Mouse Is", &kKeyboardActivationScreen, 2},
      {"Keyboard Activation Screen", "Screen With MenuBar", &kKeyboardActivationScreen, 1},
      {"Keyboard Activation Screen", "Always Main Screen", &kKeyboardActivationScreen, 0},
  };
  for (const auto& c : choices) {
    SCOPED_TRACE(c.title);
    auto popUp = control<PopUpButton>(c.popUp);
    const auto titles = popUp->itemTitles();
    // When the title is missing, find returns end, so the index equals size and the ASSERT below
    // stops the test.
    const auto at = std::find(titles.begin(), titles.end(), c.title) - titles.begin();
    ASSERT_LT(at, static_cast<long>(titles.size()));
    countPosts();
    popUp->chooseItem(popUp->itemAtIndex(at));
    EXPECT_EQ(stored(*c.key)->asInteger(), c.value);
    EXPECT_EQ(countPosts()["Settings Changed"], 1);
  }
}

// The stored 30 and 200 lie outside the slider's range, so the knobs sit at 35 and 195. The file
// keeps 30 and 200, and the label shows the stored 30.
TEST_F(MoreSheetTest, StoredSizesOutsideTheSliderAreShownClampedButNotWritten) {
  writeBehindThePane([](Settings& s) {
    s.setLowerTabRowItemHaloHeight(30);
    s.setUpperTabRowItemHaloHeight(200);
  });
  open();
  press();
  EXPECT_EQ(pane->iconSizeRangeSlider()->lowerValue(), 35);
  EXPECT_EQ(pane->iconSizeRangeSlider()->upperValue(), 195);
  EXPECT_EQ(stored(kLowerTabRowItemHaloHeight)->asInteger(), 30);
  EXPECT_EQ(stored(kUpperTabRowItemHaloHeight)->asInteger(), 200);
  EXPECT_EQ(control<platform::TextField>("No Smaller Than")->stringValue(), "30 Pixels");
}

// A NaN stored for an opacity puts its slider at the minimum, 0.
TEST_F(MoreSheetTest, NonFiniteStoredRealsShowAsTheMinimum) {
  writeBehindThePane(
      [](Settings& s) { s.setBackdropColorAlpha(std::numeric_limits<double>::quiet_NaN()); });
  open();
  press();
  EXPECT_EQ(control<Slider>("Backdrop Opacity")->doubleValue(), 0);
}

TEST_F(MoreSheetTest, PreviewPostsOnlyItsNotification) {
  open();
  press();
  countPosts();
  // Preview posts its own notification only, with no "Settings Changed".
  control<platform::PushButton>("Preview")->performClick();
  EXPECT_EQ(countPosts(), (std::map<std::string, int>{{"Preview Quorvant", 1}}));
}

// The voice sounds box is enabled only from 10.10 on; 10.9.5 leaves it disabled.
TEST_F(MoreSheetTest, TheVoiceSoundsBoxNeedsTenTen) {
  for (auto [version, enabled] : {std::pair{"Version 10.9.5 (Build 13F34)", false},
                                  std::pair{"Version 10.10 (Build 14A389)", true},
                                  std::pair{"Version 11.1 (Build 20C69)", true}}) {
    SCOPED_TRACE(version);
    setVersion(version);
    // Clears the sheet left attached by the previous round before the pane is opened again.
    platform::resetSheets();
    open();
    press();
    EXPECT_EQ(control<CheckBox>("Play Voice Control Sounds")->isEnabled(), enabled);
    auto box = control<CheckBox>("Play Voice Control Sounds");
    EXPECT_EQ(box->isOn(), storedBool(kPlayVoiceControlSounds));
    // Enabling the box by hand shows that a click writes the setting even on a system where the
    // box starts disabled.
    box->setEnabled(true);
    box->performClick();
    EXPECT_EQ(storedBool(kPlayVoiceControlSounds), box->isOn());
    // Unselects so the next round's open() starts from a pane that was left unselected.
    pane->willUnselect();
  }
}

}  // namespace

}  // namespace more_sheet_tests
