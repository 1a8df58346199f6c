#pragma once
// One clip of the clipboard history as an item of a row. It holds only the
// path of its clip file and reads the payload from it on every use, so it
// always shows and pastes what the file holds. Invoked, it copies the clip to
// the clipboard or pastes it into the front application, as its row says;
// its menu also mails it, puts it in a new document, saves it as a named
// clipboard or a Desktop file, or removes it from the history.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Item/Item.h"

class ClipboardManager;
class Cubby;

inline const std::string ClipItemFilePathKey = "ClipItemFilePath";
inline const std::string kClipItemClassName = "ClipItem";

class ClipItem : public Item {
 public:
  static std::shared_ptr<ClipItem> itemWithFrame(platform::Rect frame);
  // Name and identifier from the state, then the clip file under
  // "ClipItemFilePath" (a dragged clip comes back this way).
  static std::shared_ptr<ClipItem> itemWithFrame(platform::Rect frame,
                                                 const platform::PlistDictionary& savedState);
  static const ItemClass& itemClass();
  const ItemClass& classRecord() const override { return itemClass(); }

  std::int32_t type() const override { return kItemTypeCalendar; }
  platform::PlistDictionary state() const override;
  bool supportsQuickRemoval() const override { return true; }
  void invoke() override;
  bool performPasteboardCopy() override;
  bool canBeInvokedByVoiceControl() const override { return false; }
  bool shouldDisplayPopUpViewWithDelay(double& delay) const override;
  std::shared_ptr<platform::View> generatePopUpView() override;
  bool configurable() const override { return true; }
  std::vector<std::shared_ptr<platform::MenuItem>> configureMenuItems() override;
  std::vector<std::string> writableTypesForPasteboard() const override;
  std::optional<platform::PlistValue> pasteboardPropertyListForType(
      const std::string& type) const override;

  // --- the clip
  // None changes nothing; the image and name follow the path.
  void setClipFilePath(const std::optional<std::string>& path);
  const std::optional<std::string>& clipFilePath() const { return clipFilePath_; }
  std::int32_t clipType() const { return clipType_; }
  void setClipType(std::int32_t type) { clipType_ = type; }
  // What the file holds now; none when it cannot be read.
  std::shared_ptr<Cubby> cubbyOfContents() const;
  // The history row's choice (0 copy, 1 paste); 0 in any other row.
  std::int32_t defaultClipAction() const;
  void updateName();
  // The clip's icon waits until the item is seen or drawn ahead.
  bool iconPending() const { return iconPending_; }
  void clipIconIsReady(const std::string& path, const std::shared_ptr<platform::Image>& icon);
  std::function<void()> visibilityWork() override;
  void becameVisible() override;

  // --- menu actions
  void copySelected(const std::shared_ptr<platform::MenuItem>& sender);
  void pasteSelected(const std::shared_ptr<platform::MenuItem>& sender);
  void shareSelected(const std::shared_ptr<platform::MenuItem>& sender);
  void documentSelected(const std::shared_ptr<platform::MenuItem>& sender);
  void previewSelected(const std::shared_ptr<platform::MenuItem>& sender);
  void saveToClipboardSelected(const std::shared_ptr<platform::MenuItem>& sender);
  void saveToDesktopSelected(const std::shared_ptr<platform::MenuItem>& sender);
  void removeSelected(const std::shared_ptr<platform::MenuItem>& sender);

 private:
  // Sends the panel away and puts this clip alone on the clipboard, the
  // user's own saved and capture held off: the manager, to give both back;
  // null (nothing done) when the clip cannot be read.
  std::shared_ptr<ClipboardManager> lendPayloadToClipboard();
  void initialize();
  static const std::shared_ptr<platform::Image>& blankImageIcon();
  std::int32_t clipType_ = 0;
  bool iconPending_ = false;
  struct VisibleIcon {
    std::shared_ptr<platform::Image> icon;
  };
  std::shared_ptr<VisibleIcon> visibleIcon_;
  std::optional<std::string> clipFilePath_;
};
