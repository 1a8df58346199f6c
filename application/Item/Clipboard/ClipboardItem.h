#pragma once
// A named clipboard: a custom item holding a stack of clipboard payloads
// under the user's name. Its icon shows its newest payloads, its pop-up all
// of them; a click copies them to the system clipboard or pastes them into
// the front application (or, while it is empty, takes the clipboard).
//
// The payloads live in the keyed object store under "UNIQUEID.clipboard",
// oldest first; in memory index 0 is the newest. They are loaded on demand
// and let go 30 s later; only their count is in the item's saved state.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ClipboardItemWindowController/ClipboardItemConfiguration.h"
#include "Item/Custom/CustomItem.h"
#include "Item/Clipboard/StoredCubbies.h"
#include "DragAndDrop/DragAndDrop.h"
#include "platform/Pasteboard.h"

class Cubby;

// Saved-state keys.
inline const std::string kClipboardItemContentCountKey = "ContentCount";
inline const std::string kClipboardItemDefaultClipActionKey = "ClipboardItemDefaultClipAction";
inline const std::string kClipboardItemNameKey = "ClipboardItemName";
// The one key of the stored contents.
inline const std::string& kClipboardItemContentArrayKey = StoredCubbies::kContentArrayKey;
// The user default set once the multiple-items warning was shown.
inline const std::string kCopyMultipleWarningHasBeenIssuedKey = "CopyMultipleWarningHasBeenIssued";

// Payloads larger than this are not taken: the store must read them back.
inline constexpr std::size_t kClipboardItemMaximumPayloadSize = StoredCubbies::kMaximumPayloadSize;

class ClipboardItem : public CustomItem, public DragAndDropReceiver {
 public:
  using Contents = std::vector<std::shared_ptr<Cubby>>;

  // Delays, in seconds.
  static constexpr double kReleaseContentsDelay = StoredCubbies::kReleaseContentsDelay;
  static constexpr double kIconFadeOutDelay = StoredCubbies::kIconFadeOutDelay;
  static constexpr double kIconFadeInDelay = StoredCubbies::kIconFadeInDelay;
  static constexpr double kPopUpDelay = 0.5;
  static constexpr double kModifierRetryInterval = 0.1;
  static constexpr double kPasteInterval = 0.5;
  static constexpr double kDocumentPasteDelay = StoredCubbies::kDocumentPasteDelay;
  // Shift, Control, Option and Command; Caps Lock does not hold an action.
  static constexpr std::uint64_t kHeldModifiersMask = 0x1E0000;
  // The drags a named clipboard takes: file URLs, text, images and clips.
  static constexpr std::int32_t kReceivedDragTypes = 0x40D;

  // A new empty named clipboard called "Clipboard", copying when clicked.
  static std::shared_ptr<ClipboardItem> itemWithFrame(platform::Rect frame);
  static std::shared_ptr<ClipboardItem> itemWithFrame(platform::Rect frame,
                                                      const platform::PlistDictionary& savedState);
  // A new named clipboard holding the payload (saved at once).
  static std::shared_ptr<ClipboardItem> itemWithCubby(const std::shared_ptr<Cubby>& cubby);
  static const ItemClass& itemClass();
  const ItemClass& classRecord() const override { return itemClass(); }
  static ItemInformation information() { return ItemInformation(kClipboardItemName, &itemClass()); }

  std::int32_t type() const override { return kItemTypeClipboard; }
  std::string description() const override { return "Clipboard Item"; }
  bool configurable() const override { return true; }
  bool decorateable() const override { return true; }
  platform::PlistDictionary state() const override;
  std::shared_ptr<Item> duplicate() override;
  void willBeRemovedFromTabBar() override;
  void becameVisible() override;

  // --- fields
  std::uint64_t contentCount() const { return contentCount_; }
  const std::shared_ptr<ClipboardItemConfiguration>& configuration() const {
    return configuration_;
  }
  void setConfiguration(const std::shared_ptr<ClipboardItemConfiguration>& configuration);
  // None while not loaded.
  const std::optional<Contents>& contents() const { return contents_; }
  void setContents(const std::optional<Contents>& contents);
  const std::shared_ptr<platform::Pasteboard>& systemClipboard() const { return systemClipboard_; }

  // --- contents
  std::string dictionaryKey() const;
  void loadContents();
  void releaseContents();
  // Writes the list as held; "Save Failure" when the write fails.
  bool saveContents();
  void clearContents();
  void addCubbyToContents(const std::shared_ptr<Cubby>& cubby, bool withSave);
  void setContentsToCubby(const std::shared_ptr<Cubby>& cubby, bool withSave);
  void contentsHaveChanged();
  static Contents createCubbiesFromPasteboardItems(
      const std::vector<std::shared_ptr<platform::PasteboardItem>>& items);
  Contents createCubbiesFromSystemClipboard() const;
  void addSystemClipboardToContentsWithNotification(bool notify);
  bool isEmpty() const { return contentCount_ == 0; }

  // --- name and label
  void updateNameWithAction();
  std::optional<std::string> inherentLabel() const override { return configuration_->name(); }
  bool mayUseInherentLabel() const override;
  std::int32_t labelDecorationStyle() const override { return 4; }

  // --- icon
  std::shared_ptr<platform::Image> getBaseIconImage() override { return generateIconImage(); }
  std::shared_ptr<platform::Image> generateIconImage();
  std::shared_ptr<platform::Image> iconImageForCubby(const Cubby& cubby, platform::Size ofSize);
  void updateIcon() override { updateIconWithAnimate(false); }
  void updateIconWithAnimate(bool animate);

  // --- pop-up
  bool shouldDisplayPopUpViewWithDelay(double& delay) const override;
  std::shared_ptr<platform::View> generatePopUpView() override;

  // --- drops
  bool canReceiveDragOperation(platform::DraggingInfo& drag, std::int32_t dragTypes) override;
  bool receiveDragOperation(platform::DraggingInfo& drag,
                            const std::vector<std::shared_ptr<DragItem>>& dragItems) override;
  bool wantsOwnershipOfReceivedItem(const std::shared_ptr<Item>&) override { return false; }

  // --- pasteboard writing
  std::vector<std::string> writableTypesForPasteboard() const override;
  std::optional<platform::PlistValue> pasteboardPropertyListForType(
      const std::string& type) const override;

  // --- invocation (ClipboardItemActions.cpp)
  void invoke() override;
  bool shouldDismissQuorvantWhenInvoked() const override { return contentCount_ != 0; }
  void invokeWithAction(std::int64_t action);
  void invokeByVoiceCommand(const std::string& phrase) override;
  std::shared_ptr<SpeechRecognitionDetails> speechRecognitionDetails() override;

  // --- copy and paste
  void copyContentsSelected();
  void copyContentsToSystemPastebordWithMessaging(bool messaging, bool dismissQuorvant);
  void clearSystemClipboard();
  void addCubbyToClipboard(const std::shared_ptr<Cubby>& cubby);
  void addContentsToSystemClipboard();
  void pasteContentsSelected();
  void paste();
  bool performPasteboardCopy() override;
  bool performPasteboardPaste() override;
  bool performPasteboardCut() override;
  void setToSystemClipboardSelected();
  bool isSystemClipboardEmpty() const;

  // --- configure menu
  std::vector<std::shared_ptr<platform::MenuItem>> configureMenuItems() override;
  void dummy() {}
  void configure() override;
  void clearSelected() { clearWithNotification(true); }
  void clearWithNotification(bool notify);
  void shareSelected();
  void saveToDesktopSelected();
  void documentSelected();
  void createDocumentWithContents();
  void menuTrackingDidFinish(const std::shared_ptr<platform::Menu>& menu) override;

 private:
  bool initEmpty(platform::Rect frame);
  bool initFromState(platform::Rect frame, const platform::PlistDictionary& savedState);
  void registerDragTypes();
  std::weak_ptr<ClipboardItem> weakSelf();
  std::shared_ptr<ClipboardItem> self();

  std::uint64_t contentCount_ = 0;
  std::shared_ptr<platform::Pasteboard> systemClipboard_;
  std::shared_ptr<ClipboardItemConfiguration> configuration_;
  std::optional<Contents> contents_;
  // The stored payloads have been drawn into the icon once.
  bool iconBuilt_ = false;
};
