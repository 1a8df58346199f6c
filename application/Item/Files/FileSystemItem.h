#pragma once
// An item that stands for a path. Its hot key and decorations are keyed by
// the path, so every item of one path shares them.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Item/Item.h"

inline const std::string kFileSystemItemPathKey = "Path";
inline constexpr long kFinderTagsMenuItemTag = 34959;
inline constexpr long kAddToDockTag = 100;

class FileSystemItem;

// What file system items ask of the Dock, the tags, the cloud storage folder
// and the rows: by default the controller's Dock and cloud folder managers and
// the item's own row. Tests put their own in place.
class FileSystemItemNeighbours {
 public:
  virtual ~FileSystemItemNeighbours() = default;
  // Nullopt while there is no Dock manager to ask.
  virtual std::optional<bool> isItemInDock(const FileSystemItem&);
  virtual void addItemToDock(FileSystemItem&);
  // Section 0 applications, 1 files and folders.
  virtual void addItemToDockSection(FileSystemItem&, int section);
  virtual void removeItemFromDock(FileSystemItem&);
  virtual std::optional<std::string> dropboxFolderPath();
  // Calls `completion` with the item's tag menu, now or later.
  virtual void tagMenuForFileSystemItem(
      FileSystemItem&, std::function<void(std::shared_ptr<platform::Menu>)> completion);
  // The item's row lays its items out afresh (selection and scrolling not kept).
  virtual void itemsHaveChanged(FileSystemItem&);
  virtual void moveItemToFolder(FileSystemItem&, const std::string& folder);
  virtual void trashItem(FileSystemItem&);
};

class FileSystemItem : public Item {
 public:
  static void setNeighbours(std::shared_ptr<FileSystemItemNeighbours> neighbours);
  static FileSystemItemNeighbours& neighbours();

  // --- initializers (run by the subclasses' makers)
  using Item::initWithFrame;
  bool initWithFrame(platform::Rect frame, const std::string& path);
  bool initWithFrame(platform::Rect frame, const std::optional<std::string>& name,
                     const std::string& path);
  bool initWithFrame(platform::Rect frame, const std::shared_ptr<platform::Image>& image,
                     const std::optional<std::string>& name,
                     const std::optional<std::string>& path);
  // A "Path" that is not a non-empty string gives an item without a path.
  bool initWithFrame(platform::Rect frame, const platform::PlistDictionary& savedState) override;

  const std::optional<std::string>& path() const { return path_; }
  virtual void setPath(const std::optional<std::string>& path) { path_ = path; }
  // file:// address of the path, made on first use.
  std::optional<std::string> url();
  bool exists() const;

  // --- overrides
  std::shared_ptr<platform::Image> getBaseIconImage() override;
  // An item made for a path fetches its icon only when its view first shows
  // or its image is first asked for: a row of many files makes images only
  // for those that come into view.
  std::shared_ptr<platform::Image> image() const override;
  // The first icon's decorations are drawn by the row's visibility job.
  std::function<void()> visibilityWork() override;
  void becameVisible() override;
  // An image set on the item is the one to show: the pending fetch is dropped.
  bool setImage(const std::shared_ptr<platform::Image>& image) override;
  std::optional<std::string> decorationKey() const override { return path_; }
  std::optional<std::string> hotKeyIdentifier() const override { return path_; }
  bool configurable() const override { return true; }
  platform::PlistDictionary state() const override;
  void invoke() override;
  bool previewable() const override { return true; }
  bool representsFileSystemItem() const override { return true; }
  bool represenedFileSystemItemExists() override;
  std::vector<std::shared_ptr<platform::MenuItem>> configureMenuItems() override;
  void menuTrackingWillBegin(const std::shared_ptr<platform::Menu>& menu) override;
  void menuTrackingIsContinuing(const std::shared_ptr<platform::Menu>& menu) override;
  void preview() override {}
  // On pasteboards a file system item is its file URL alone; without a path
  // it writes nothing.
  std::vector<std::string> writableTypesForPasteboard() const override;
  std::optional<platform::PlistValue> pasteboardPropertyListForType(
      const std::string& type) const override;
  virtual void identifyMissingRepresentedItem() {}

  // --- own operations
  // Asks for a refined icon 0.1 s later; nothing until the first icon was
  // fetched, which is then the current one.
  virtual void updateIcon();
  bool iconIsPending() const { return iconIsPending_; }
  void validateIcon();
  bool isInDropboxFolder();
  bool isDropboxFolder();
  bool representsApplication() const;
  bool representsFolder() const;
  void revealItemInFinder();
  void getInfoInFinder();
  void addToDock();
  void removeFromDock();
  void moveToDropbox();
  void moveToTrash();
  void noteNewLocationAtPath(const std::string& path);
  void representFileSystemObjectAtPath(const std::string& path);

  // The Get Info script for a path (the path written as a string body).
  static std::string getInfoScriptForPath(const std::string& path);
  // Whether the Dock entry shows its Option title; shared by all items.
  static bool optionKeyMenuItemAlterationInProgress();

 protected:
  template <class T>
  static std::shared_ptr<T> makeWithFrame(platform::Rect frame,
                                          const std::optional<std::string>& name,
                                          const std::string& path) {
    return make<T>([&](T& item) { return item.initWithFrame(frame, name, path); });
  }
  template <class T>
  static std::shared_ptr<T> makeWithState(platform::Rect frame,
                                          const platform::PlistDictionary& state) {
    return make<T>([&](T& item) { return item.initWithFrame(frame, state); });
  }

 private:
  void showFirstIcon();

  struct VisibleIcon;
  std::optional<std::string> url_;
  std::optional<std::string> path_;
  bool iconIsPending_ = false;
  // Drawn by the visibility job, taken by `becameVisible`.
  std::shared_ptr<VisibleIcon> visibleIcon_;
};
