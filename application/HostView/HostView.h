#pragma once
// The panel's content view: the stacked tab rows, top to bottom. It knows the
// provider catalogue, restores the rows from the panel state file and writes
// them back, lays them out to fit the screen, and hands the panel's showing,
// dismissal, keys, actions, pointer moves and scroll-wheel turns to the rows.
// The view is flipped. Main thread only.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "TabRow/TabRowHost.h"
#include "platform/Event.h"
#include "platform/Menu.h"
#include "platform/Paths.h"
#include "platform/PropertyList.h"
#include "platform/RunLoop.h"
#include "platform/View.h"

namespace platform {
class Window;
}
class QuorvantAction;
class SpeechRecognitionDetails;
class Timer;
class TabRow;
class TabRowProvider;
class TabRowProviderInformation;

// Keys of the panel state file.
inline const std::string kTabRowProviderStatesKey = "kTabRowProviderStatesKey";
inline const std::string kTabRowProviderClassNameKey = "TabRowProviderClassNameKey";
inline const std::string kTabRowProviderIsCommandTabDefaultKey =
    "kTabRowProviderIsCommandTabDefaultKey";
inline const std::string kTabRowProviderIsOptionTabDefaultKey =
    "kTabRowProviderIsOptionTabDefaultKey";
inline const std::string kTabRowProviderStateKey = "TabRowProviderStateKey";
inline const std::string kUnspecifiedProviderClassName = "UnspecifiedProviderClassName";

inline const std::string kPanelStateFileName = "com.velmora.quorvant.state";
inline const std::string kTabRowFitNoticeText =
    "The current \"Smaller\" icon size is too large to fit your\rcurrent Tab Rows on screen. If "
    "you keep this size you\rwill need to close one or more Tab Rows to fit them.";

// The fixed catalogue: class names with their display names, in menu order.
struct ProviderCatalogueEntry {
  const char* className;
  const char* name;
};
const std::vector<ProviderCatalogueEntry>& providerCatalogue();

// The folder a first start's folder row shows: the Desktop (kind 12) when it
// holds at least 10 entries or more than the Documents folder, else the
// Documents folder (kind 9). Hidden entries are not counted by the caller.
unsigned defaultFolderKindForDesktopCount(std::size_t desktopCount, std::size_t documentsCount);

class HostView : public platform::View, public TabRowHost, public platform::MenuItemTarget {
 public:
  static std::shared_ptr<HostView> initWithMaximumFrame(platform::Rect frame);
  explicit HostView(platform::Rect frame);
  ~HostView() override;

  // --- base-class behaviour
  bool isFlipped() const override { return true; }
  bool allowsVibrancy() const { return true; }
  bool acceptsFirstResponder() const override { return true; }
  bool becomeFirstResponder() override { return true; }
  bool resignFirstResponder() override { return true; }
  // A click inside the panel never hands the keys to one of its subviews.
  bool validateProposedFirstResponder(const std::shared_ptr<View>&,
                                      const platform::Event&) override {
    return false;
  }
  void setFrame(platform::Rect frame) override;

  // --- catalogue, rows and the state file
  void setMaximumFrame(platform::Rect frame);
  std::vector<std::shared_ptr<TabRow>> tabRows() const { return tabRows_; }
  std::vector<std::shared_ptr<TabRowProviderInformation>> tabRowProviderInformations()
      const override {
    return providerInformations_;
  }
  std::shared_ptr<TabRowProvider> createTabRowProviderWithInformation(
      const std::shared_ptr<TabRowProviderInformation>& information) override;
  std::shared_ptr<TabRowProvider> createTabRowProviderOfClassName(const std::string& name);
  std::shared_ptr<TabRow> createTabRowAtIndex(std::uint64_t index,
                                              const std::shared_ptr<TabRowProvider>& provider,
                                              bool arrangeTabRows);
  void normalizeTabRows();
  std::shared_ptr<TabRow> getActiveApplicationsTabRow() const;
  static std::string savedStatePath();
  void saveState();
  void saveStateCoallesced();
  void createInitialTabRows();
  // False when no row could be made; `leftOut` learns whether entries of
  // the list were passed over.
  bool createTabRowsFromState(const std::optional<platform::PlistDictionary>& state,
                              bool* leftOut = nullptr);
  void createDefaultTabRows();
  // The rows as the state file stores them.
  platform::PlistDictionary stateDictionary() const;
  // A coalesced write still pending is done now (the process is ending).
  void writePendingState();
  bool initialTabRowsExist() const { return initialTabRowsExist_; }

  // --- layout
  double heightOfAllTabRowsWithTabRowHeight(double height) const;
  std::int64_t naturalFrameHeightOfTabRows() const;
  std::int64_t naturalHaloHeight() const { return naturalFrameHeightOfTabRows() - 52; }
  void arrangeTabRowsWithAnimate(bool animate);
  platform::Rect frameForTabRowAtIndex(std::uint64_t index, platform::Size haloSize) const;
  void arrangeTabRowsAccordingToLargestNumberOfTabRowItemsWithAnimate(bool animate);
  std::int64_t calculateMaximumTabRowsSupportedByMainScreen();
  void manageTabRowFitIssues();
  platform::Size haloSize() const { return haloSize_; }
  std::int64_t tabRowHeight() const { return tabRowHeight_; }
  std::int64_t largestNumberOfTabRowItems() const { return largestNumberOfTabRowItems_; }
  bool tabRowFitNoticeIsShown() const { return static_cast<bool>(fitNotice_); }
  // Rows that overflow the view are shifted together, so the active row is
  // whole on screen; 0 while they fit. Positive moves the rows down.
  double tabRowScrollOffset() const { return tabRowScrollOffset_; }
  // Shifts the rows (when they overflow) until `row` lies wholly in the view.
  void scrollTabRowIntoView(const std::shared_ptr<TabRow>& row, bool animate);

  // --- showing, dismissing and input
  void windowWillBeDisplayed(const std::shared_ptr<platform::Window>& window,
                             const platform::PlistDictionary& environment,
                             int applicationActivationMethod);
  void windowWasDisplayed(const std::shared_ptr<platform::Window>& window);
  void windowWillBeDismissed(const std::shared_ptr<platform::Window>& window);
  void windowWasDismissed(const std::shared_ptr<platform::Window>& window);
  void idle();
  void monitorMouse();
  // A press on the panel (global point): the rows meet the pointer there,
  // moved or not, before the press is handled.
  void mouseDownMonitoredAt(platform::Point global);
  void forceMouseMovedMessageToBeSent() { lastMouseLocation_ = platform::Point{0, 0}; }
  void setActiveTabRow(const std::shared_ptr<TabRow>& row, bool asDefault);
  std::shared_ptr<TabRow> activeTabRow() const { return activeTabRow_; }
  std::shared_ptr<TabRow> lastActiveTabRow() const { return lastActiveTabRow_; }
  std::shared_ptr<TabRow> tabRowUnderMouse() const { return tabRowUnderMouse_; }
  void handleAction(const std::shared_ptr<QuorvantAction>& action);
  void keyDown(const platform::Event& event) override;
  void scrollWheel(const platform::Event& event) override;
  void mouseUpEventMonitored(const platform::Event& event);
  // A tapped mouse-down (display coordinates) lies on a row or inside one.
  bool mouseDownEventIsWithinTabRow(const platform::Event& event) const;
  void upAction() { selectPreviousTabRow(); }
  void downAction() { selectNextTabRow(); }
  void selectNextTabRow();
  void selectPreviousTabRow();
  std::vector<std::shared_ptr<SpeechRecognitionDetails>> getSpeechRecognitionDetailsWithEnvironment(
      const platform::PlistDictionary& environment);
  double mouseMovementThreshold() const { return mouseMovementThreshold_; }
  bool mouseMonitorIsRunning() const;

  // --- row changes and settings
  void tabRowItemsHaveChanged(const std::shared_ptr<TabRow>& row) override;
  std::shared_ptr<platform::Window> hostWindow() const override;
  void settingsChanged();
  // The rows' refreshes waiting for their delay run now.
  void runScheduledRefreshes();

  // --- row management and row menus (HostViewRows.cpp)
  void hiliteTabRow(const std::shared_ptr<TabRow>& row, bool exclusively) override;
  // The row fades out over 0.25 s, then the others close up.
  void deleteTabRow(const std::shared_ptr<TabRow>& row) override;
  // Placement 1 puts the new row below `row`, any other value above it.
  // None when no more rows fit the screen.
  std::shared_ptr<TabRow> addTabRowRelativeToTabRow(const std::shared_ptr<TabRow>& row,
                                                    int relativePlacement) override;
  void beginMovingTabRow(const std::shared_ptr<TabRow>& row, const platform::Event& event) override;
  // dy in the view's points, positive downward.
  void moveTabRowBy(double dy);
  void endMovingTabRow(const std::shared_ptr<TabRow>& row, const platform::Event& event) override;
  std::shared_ptr<TabRow> tabRowBeingMoved() const { return tabRowBeingMoved_; }
  double verticalSpacingBetweenTabRows() const { return verticalSpacingBetweenTabRows_; }
  double verticalLowerLimit() const { return verticalLowerLimit_; }
  double verticalUpperLimit() const { return verticalUpperLimit_; }
  std::int16_t numberOfTabRows() const { return numberOfTabRows_; }
  // The panel-wide entries at the end of a row's provider selector menu.
  void augmentProviderSelectorMenu(const std::shared_ptr<platform::Menu>& menu,
                                   const std::shared_ptr<TabRow>& row,
                                   const platform::Event& event) override;
  void setAsCommandTabDefaultSelected(const std::shared_ptr<platform::MenuItem>& sender);
  void setAsCommandTabDefaultDeselected(const std::shared_ptr<platform::MenuItem>& sender);
  void setAsOptionTabDefaultSelected(const std::shared_ptr<platform::MenuItem>& sender);
  void setAsOptionTabDefaultDeselected(const std::shared_ptr<platform::MenuItem>& sender);
  void quorvantSettingsSelected(const std::shared_ptr<platform::MenuItem>& sender);
  void quorvantQuickStartGuideSelected(const std::shared_ptr<platform::MenuItem>& sender);
  void aboutQuorvantSelected(const std::shared_ptr<platform::MenuItem>& sender);
  void beginLoggingCaptureSelected(const std::shared_ptr<platform::MenuItem>& sender);
  void endLoggingCaptureSelected(const std::shared_ptr<platform::MenuItem>& sender);
  void restartQuorvantSelected(const std::shared_ptr<platform::MenuItem>& sender);
  void quitQuorvantSelected(const std::shared_ptr<platform::MenuItem>& sender);

  // What the panel was last handed (the run command's `expect action`, tests).
  int applicationActivationMethod() const { return activationMethod_; }
  const platform::PlistDictionary& environment() const { return environment_; }
  const std::vector<int>& handledActionCodes() const { return handledActionCodes_; }
  const std::vector<std::shared_ptr<QuorvantAction>>& handledActions() const {
    return handledActions_;
  }
  bool isDisplayed() const override { return displayed_; }
  const std::vector<int>& receivedKeyCodes() const { return receivedKeyCodes_; }
  int scrollWheelEventCount() const { return scrollWheelEventCount_; }
  int mouseUpEventCount() const { return mouseUpEventCount_; }

 private:
  std::shared_ptr<HostView> self() {
    return std::static_pointer_cast<HostView>(shared_from_this());
  }
  std::weak_ptr<HostView> weakSelf() { return self(); }
  void selectTabRowInDirection(int step);
  // The pointer poll's look at a global point; a press looks even when the
  // pointer has not moved.
  void trackPointerAt(platform::Point global, bool press);
  // The shift that keeps the offset within the rows' overflow and, given a
  // row index, shows that row whole.
  double clampedTabRowScrollOffset(double offset, std::optional<std::size_t> shownIndex) const;
  void placeTabRowsWithAnimate(bool animate);
  // Where the row at `index` starts when the block of rows is centred.
  double unshiftedTabRowTop(std::uint64_t index) const;
  // Clears every field that names the row, without a message to it.
  void forgetTabRow(const std::shared_ptr<TabRow>& row);
  void setDefaultTabRow(const std::shared_ptr<TabRow>& row, bool commandTab);
  void restoreDefaultTabRow(bool commandTab);
  void loadStateFile();

  std::int16_t numberOfTabRows_ = 0;
  std::int64_t largestNumberOfTabRowItems_ = 0;
  std::int64_t tabRowHeight_ = 135;
  double mouseMovementThreshold_ = 20;
  std::vector<std::shared_ptr<TabRow>> tabRows_;
  std::shared_ptr<Timer> mouseMonitorTimer_;
  std::vector<std::shared_ptr<TabRowProviderInformation>> providerInformations_;
  std::shared_ptr<TabRow> tabRowUnderMouse_;
  std::shared_ptr<TabRow> activeTabRow_;
  std::shared_ptr<TabRow> lastActiveTabRow_;
  std::shared_ptr<TabRow> tabRowBeingMoved_;
  double tabRowScrollOffset_ = 0;
  double verticalSpacingBetweenTabRows_ = 0;
  double verticalLowerLimit_ = 0;
  double verticalUpperLimit_ = 0;
  platform::Point lastMouseLocation_;
  platform::Size haloSize_{83, 83};
  platform::Point accumulatedScrollAmount_;
  int activationMethod_ = 0;

  std::weak_ptr<platform::Window> window_;
  std::shared_ptr<platform::Window> fitNotice_;
  platform::PerformToken performToken_;

  // The state file: whether the initial rows exist and whether a restore runs.
  bool initialTabRowsExist_ = false;
  bool restoring_ = false;
  // What this run last wrote and the file it made: a save that would write
  // the same bytes over an untouched file is skipped (rows rebuild often).
  std::string writtenStateBytes_;
  std::optional<platform::FileVersion> writtenStateVersion_;

  platform::PlistDictionary environment_;
  std::vector<int> handledActionCodes_;
  std::vector<std::shared_ptr<QuorvantAction>> handledActions_;
  bool displayed_ = false;
  std::vector<int> receivedKeyCodes_;
  int scrollWheelEventCount_ = 0;
  int mouseUpEventCount_ = 0;
};

// Adds one entry to a bounded history (the newest last).
template <class T>
void appendToHistory(std::vector<T>& history, T value, std::size_t limit = 64) {
  if (history.size() >= limit) history.erase(history.begin());
  history.push_back(std::move(value));
}
