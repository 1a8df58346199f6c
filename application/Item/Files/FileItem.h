#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Item/Files/FileSystemItem.h"
#include "platform/VideoPlayer.h"

inline const std::string kFileItem = "File";

// Pictures in previews are fitted into this size, never enlarged.
inline constexpr platform::Size kFileItemPreviewMaximumSize{768, 512};
// A text preview shows at most this many characters.
inline constexpr std::size_t kFileItemPreviewMaximumCharacters = 2000;
// How long a video preview waits for the video's size, and the size it
// shows without one.
inline constexpr double kVideoSizeWait = 0.25;
inline constexpr platform::Size kDefaultVideoPreviewSize{640, 480};
inline constexpr double kMaximumVideoPreviewHeight = 600;

class FileItem : public FileSystemItem {
 public:
  static std::shared_ptr<FileItem> itemWithFrame(platform::Rect frame,
                                                 const std::optional<std::string>& name,
                                                 const std::string& path);
  static std::shared_ptr<FileItem> itemWithFrame(platform::Rect frame,
                                                 const platform::PlistDictionary& savedState);
  static const ItemClass& itemClass();
  static ItemInformation information() { return ItemInformation(kFileItem, &itemClass()); }
  const ItemClass& classRecord() const override { return itemClass(); }

  std::int32_t type() const override { return kItemTypeFile; }
  bool decorateable() const override { return true; }
  std::int32_t labelDecorationStyle() const override { return 4; }
  // The setting "Overlay Saved Search Names" for a saved search, else
  // "Overlay File Names".
  bool mayUseInherentLabel() const override;
  // The name without its extension.
  std::optional<std::string> inherentLabel() const override;
  // The user picks the file's new place in the open panel (files only).
  void identifyMissingRepresentedItem() override;

  // --- kinds of file, by extension
  bool isImageFile() const;
  bool isSnagItScreenShot() const;
  bool isTextFile() const;
  bool isVideoFile() const;
  bool isAppleScriptFile() const;
  bool isPDFFile() const;
  bool isSavedSearch() const;

  // --- previews (FileItemPreview.cpp)
  bool shouldDisplayPopUpViewWithDelay(double& delay) const override;
  // A picture, a PDF's first page, the start of a text or the playing video;
  // none when the file is missing or nothing of it can be read.
  std::shared_ptr<platform::View> generatePopUpView() override;
  // A playing video stops and its player goes first.
  void dismissPopUpView() override;
  const std::shared_ptr<platform::VideoPlayer>& videoPlayer() const { return videoPlayer_; }
  void setVideoPlayer(std::shared_ptr<platform::VideoPlayer> player) {
    videoPlayer_ = std::move(player);
  }

  // --- configure menu
  std::vector<std::shared_ptr<platform::MenuItem>> configureMenuItems() override;
  // The picture or text of the file onto the general pasteboard.
  void copyToClipboardSelected();
  void shareViaEmail();
  void openAppleScriptSelected();

  // --- script files (FileItemScript.cpp)
  // A script runs instead of opening.
  void invoke() override;
  void executeAppleScript();

  // --- saved searches (FileItemSavedSearch.cpp)
  // For a saved search: a separator and an entry per result, sorted by title.
  void appendSavedSearchEntries(std::vector<std::shared_ptr<platform::MenuItem>>& menuItems);
  // A result's entry; none for a skipped path.
  virtual std::shared_ptr<platform::MenuItem> menuItemForSearchPath(const std::string& path);
  void searchResultSelected(const std::shared_ptr<platform::MenuItem>& sender);
  // The first line of `contents` that begins with `header`, header included;
  // empty when none does.
  static std::string lineFromEmailContents(const std::string& contents, const std::string& header);
  // What a result shows: its one-line title and the named image that stands
  // for it (empty: the file's own icon). `messageText` is the contents of a
  // mail message file, when they could be read as UTF-8 text.
  struct SearchResultTitle {
    std::string title;
    std::string imageName;
  };
  static std::optional<SearchResultTitle> searchResultTitle(
      const std::string& path, const std::optional<std::string>& messageText);
  // The text at the start of a mail message file; none when it is not UTF-8.
  static std::optional<std::string> mailMessageTextAtPath(const std::string& path);

 private:
  std::shared_ptr<platform::View> generateVideoPopUpView();
  std::shared_ptr<platform::VideoPlayer> videoPlayer_;
};
