#pragma once
// A cubbyhole: a custom item keeping a named stack of clipboard payloads
// apart from the clipboard. A click runs its one chosen action (copy, paste,
// take in, swap, clear, new document); its menu offers them all, renaming,
// typing text in, the click action and recording of the clipboard. While
// selected it previews its payloads.
//
// The payloads live in the keyed object store under "cubbyhole.UNIQUEID",
// oldest first; in memory index 0 is the newest. They are loaded on demand
// and let go 30 s later; their count is in the item's saved state.
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "Item/Custom/CustomItem.h"
#include "Item/Clipboard/StoredCubbies.h"
#include "platform/AttributedString.h"
#include "platform/Pasteboard.h"

class Cubby;
class Timer;

inline const std::string kCubbyholeItemName = "Cubbyhole";
// Saved-state keys.
inline const std::string kCubbyholeItemIconVariantKey = "IconVariant";
inline const std::string kCubbyholeItemContentCountKey = "ContentCount";
inline const std::string kCubbyholeItemClipboardHistoryCountToCaptureKey =
    "kCubbyholeItemClipboardHistoryCountToCapture";
inline const std::string kCubbyholeItemNameKey = "CubbyholeItemNameKey";
inline const std::string kCubbyholeItemActionToTakeWhenSelectedKey = "ActionToTakeWhenSelected";
inline const std::string& kCubbyholeItemContentArrayKey = StoredCubbies::kContentArrayKey;
// Seconds.
inline constexpr double kPopUpViewAutoExpirationInterval = 300.0;
inline constexpr double kPasteboardPollInterval = 0.5;

class CubbyholeItem : public CustomItem {
 public:
  using Contents = StoredCubbies::Contents;
  using Sender = std::shared_ptr<platform::MenuItem>;
  using Handler = void (CubbyholeItem::*)(const Sender&);

  // One click action: its stored name, menu title (none: no entry) and the
  // short text of the item name.
  struct Action {
    const char* handlerName;
    const char* menuTitle;
    const char* shortText;
    Handler handler;
  };
  // By index, as setActionToTakeWhenSelected takes them.
  static const std::vector<Action>& actions();
  static const Action* actionNamed(const std::string& handlerName);

  inline static const std::string kDefaultAction = "copyCubbyholeToClipboardSelected:";
  inline static const std::string kNewDocumentAction = "newDocumentWithCubbyholeSelected:";
  // Seconds.
  static constexpr double kPopUpDelay = 0.5;
  static constexpr double kNoticeDelay = 0.5;
  static constexpr double kNoticeDuration = 1.0;
  static constexpr double kPasteStepInterval = 0.1;
  static constexpr double kDocumentPasteDelay = 0.5;
  static constexpr double kPopUpReleaseCancelDelay = 0.1;
  // The preview's pictures.
  inline static const platform::Size kPreviewPictureSize{768, 512};
  static constexpr std::size_t kPreviewTextLength = 4000;
  static constexpr double kPreviewMaximumHeight = 512;

  static std::shared_ptr<CubbyholeItem> itemWithFrame(platform::Rect frame);
  static std::shared_ptr<CubbyholeItem> itemWithFrame(platform::Rect frame,
                                                      const platform::PlistDictionary& savedState);
  static const ItemClass& itemClass();
  const ItemClass& classRecord() const override { return itemClass(); }
  static ItemInformation information() { return ItemInformation(kCubbyholeItemName, &itemClass()); }
  // The next variant of the process-wide counter: 2, 3, 1, 2, ...
  static std::uint64_t iconVariant();
  // The counter as a new run has it.
  static void restartIconVariants();

  ~CubbyholeItem() override;

  std::int32_t type() const override { return kItemTypeCubbyhole; }
  std::string description() const override { return "Cubbyhole Item"; }
  bool configurable() const override { return true; }
  bool decorateable() const override { return true; }
  platform::PlistDictionary state() const override;
  std::shared_ptr<Item> duplicate() override;
  void willBeRemovedFromTabBar() override;

  // --- fields
  std::uint64_t variant() const { return iconVariant_; }
  std::uint64_t contentCount() const { return contentCount_; }
  std::uint64_t clipboardHistoryCountToCapture() const { return clipboardHistoryCountToCapture_; }
  std::int64_t clipboardHistoryCaptureIsSupressed() const { return captureSuppression_; }
  const std::optional<std::string>& actionToTakeWhenSelected() const { return action_; }
  const std::optional<std::string>& cubbyholeName() const { return cubbyholeName_; }
  const std::string& imageName() const { return imageName_; }
  const std::optional<Contents>& contents() const { return contents_; }
  void setContents(const std::optional<Contents>& contents) { contents_ = contents; }
  long previousPasteboardChangeCount() const { return previousPasteboardChangeCount_; }
  void setPreviousPasteboardChangeCount(long count) { previousPasteboardChangeCount_ = count; }
  const std::shared_ptr<Timer>& clipboardPollTimer() const { return clipboardPollTimer_; }
  const std::shared_ptr<platform::View>& privatePopUpView() const { return privatePopUpView_; }
  const std::shared_ptr<Timer>& privatePopUpViewAutoExpirationTimer() const {
    return popUpExpirationTimer_;
  }

  // --- name and icon
  // An index outside the table only rebuilds the name.
  void setActionToTakeWhenSelected(long index);
  void updateNameWithAction();
  std::shared_ptr<platform::Image> getBaseIconImage() override;
  void updateIcon() override { updateIconWithAnimate(false); }
  void updateIconWithAnimate(bool animate);

  // --- contents
  std::string dictionaryKey() const;
  void loadContents();
  // "Save Failure" when the write fails.
  bool saveContents();
  void releaseContents() { contents_.reset(); }
  // Empties the list; saves nothing and leaves the icon.
  void clearContents();
  void addCubbyToContents(const std::shared_ptr<Cubby>& cubby);
  void removeOldestCubbyFromContents();
  void contentsHaveChanged();
  bool isCubbyholeEmpty() const { return contentCount_ == 0; }
  bool isClipboardEmpty() const;

  // --- invocation and menu
  // The click action on the next turn of the run loop; an unknown one does
  // nothing.
  void invoke() override;
  bool performActionNamed(const std::string& handlerName, const Sender& sender = nullptr);
  std::vector<std::shared_ptr<platform::MenuItem>> configureMenuItems() override;
  std::vector<std::string> writableTypesForPasteboard() const override;

  // --- recording (CubbyholeItemRecording.cpp)
  static const std::vector<std::string>& disallowedActionsWithClipboardHistoryCapture();
  void maintainClipboardCapture();
  void suppressClipboardCapture() { ++captureSuppression_; }
  void permitClipboardCapture();
  void setEnableClipboardHistory(bool enable, long historyCount);
  void historyItemsSelected(const Sender& sender);
  void actionToTakeSelected(const Sender& sender);
  // One tick of the poll.
  void pollClipboard();
  void logContents();
  void logClipboard();

  // --- preview (CubbyholeItemRecording.cpp)
  void wasSelected() override;
  void wasDeselected() override;
  void menuTrackingDidFinish(const std::shared_ptr<platform::Menu>& menu) override;
  void showPopUpView();
  void hidePopUpView();
  void releasePopUpView();
  void cancelPopUpViewAutoExpirationTimer();
  std::shared_ptr<platform::View> generatePopUpView() override;
  // Makes the preview's pictures in the background, so a show finds them
  // ready; asked for on every load or change, run once per turn of the loop.
  void preparePreviewLater();
  bool isPreparingPreview() const { return preparationQueued_ || preparation_ != nullptr; }
  // Payload pictures drawn or decoded for previews so far, by any cubbyhole.
  static std::size_t previewPicturesMade();

  // --- handlers (CubbyholeItemActions.cpp)
  void copyCubbyholeToClipboardSelected(const Sender& sender);
  void addCubbyholeToClipboardSelected(const Sender& sender);
  void copyClipboardToCubbyholeSelected(const Sender& sender);
  void addClipboardToCubbyholeSelected(const Sender& sender);
  void swapClipboardWithCubbyholeSelected(const Sender& sender);
  void pasteCubbyholeSelected(const Sender& sender);
  void clearCubbyholeSelected(const Sender& sender);
  void newDocumentWithCubbyholeSelected(const Sender& sender);
  void changeCubbyholeNameSelected(const Sender& sender);
  void addTextToCubbyholeSelected(const Sender& sender);
  void setActionToTakeWhenSelectedSelected(const Sender& sender);
  void dummySelected(const Sender&) {}

  // --- clipboard operations (CubbyholeItemActions.cpp)
  void clearClipboard();
  void addCubbyToClipboard(const std::shared_ptr<Cubby>& cubby);
  void addCubbiesToClipboard(const Contents& cubbies);
  void addCubbyholeToClipboard();
  void copyCubbyholeToClipboard();
  Contents createCubbiesFromClipboard() const;
  static Contents createCubbiesFromPasteboardItems(
      const std::vector<std::shared_ptr<platform::PasteboardItem>>& items);
  // Payloads above the payload limit are left out (logged); NO when none
  // was taken in.
  bool addCubbiesToCubbyhole(const Contents& cubbies);
  // The payloads a cubbyhole takes in; how many it cannot added to `refused`.
  static Contents acceptedPayloads(const Contents& cubbies, std::size_t* refused);
  bool addClipboardToCubbyhole();
  void copyClipboardToCubbyhole();
  // Replaces the contents with these; nothing happens for none.
  void copyCubbiesToCubbyhole(const Contents& cubbies);
  void swapClipboardWithCubbyhole();
  bool addTextToCubbyhole(const platform::AttributedString& text);
  void clearCubbyhole();
  void pasteCubbyhole();
  void createDocumentWithCubbyhole();

 private:
  bool initEmpty(platform::Rect frame);
  bool initFromState(platform::Rect frame, const platform::PlistDictionary& savedState);
  std::shared_ptr<CubbyholeItem> self();
  void notice(const std::string& text);

  std::uint64_t iconVariant_ = 1;
  std::uint64_t contentCount_ = 0;
  std::uint64_t clipboardHistoryCountToCapture_ = 0;
  std::int64_t captureSuppression_ = 0;
  std::shared_ptr<platform::Pasteboard> clipboard_;
  std::optional<std::string> action_;
  std::optional<std::string> cubbyholeName_;
  std::shared_ptr<platform::View> privatePopUpView_;
  std::string imageName_;
  std::shared_ptr<Timer> popUpExpirationTimer_;
  std::shared_ptr<Timer> clipboardPollTimer_;
  std::optional<Contents> contents_;
  // One payload's preview picture: its size before the stack is shrunk to
  // fit, a copy of up to twice the size last shown, and the one shown. Kept
  // by content while the payload is held, so a rebuild decodes nothing again.
  struct PreviewPicture {
    std::size_t bytes = 0;
    platform::Size natural;
    std::shared_ptr<platform::Image> image;
    std::shared_ptr<platform::Image> shown;
  };
  using PreviewPictures = std::unordered_map<std::uint64_t, PreviewPicture>;
  PreviewPictures previewPictures_;
  // The stack as shown, oldest first, and the pictures it holds.
  struct PreparedPreview {
    PreviewPictures pictures;
    std::vector<std::pair<platform::Size, std::shared_ptr<platform::Image>>> stack;
  };
  static PreparedPreview preparePreview(const Contents& newestFirst, PreviewPictures kept,
                                        std::size_t decodingThreads);
  // One background preparation; its result is taken on the main thread.
  struct PreviewPreparation;
  void startPreviewPreparation();
  void adoptPreviewPreparation(std::shared_ptr<PreviewPreparation> job);
  std::shared_ptr<PreviewPreparation> preparation_;
  bool preparationQueued_ = false;
  bool preparationAgain_ = false;
  // Moves on with every change of the payloads: a preparation of an older
  // list only adds pictures.
  std::uint64_t contentsGeneration_ = 0;
  // The last stack made, while the payloads are unchanged: a show after
  // they were let go needs not load them again.
  std::optional<PreparedPreview> previewStack_;
  std::uint64_t previewStackGeneration_ = 0;
  bool loadingContents_ = false;
  long previousPasteboardChangeCount_ = 0;
  // Held for the whole of a paste.
  std::recursive_mutex lock_;
};
