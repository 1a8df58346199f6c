/*
 * Shows a folder's entries as a tab row; with no folder chosen, it shows one button per standard
 * folder plus a Choose Folder button. readFolder does the listing, off the main thread when a
 * folder change requests it, and adoptListing finishes it on the main thread.
 * createFilesAndFolders either waits for a read already under way or reads directly, and counts,
 * builds and sort changes all go through it. A folder monitor started by setFolderPath reports
 * changes, which request a new listing and then refresh a shown row or flag a hidden one for
 * makeItemsWhileHidden. The configure menu sets the sort keys, and drops copy or move files into
 * the folder.
 */
#include "Providers/FolderContentsProvider.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <any>
#include <filesystem>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "ImageManager/ImageManager.h"
#include "Item/ButtonItem.h"
#include "Item/Files/FileSystemItem.h"
#include "Item/Files/FolderItem.h"
#include "Quorvant/Quorvant.h"
#include "Services/SystemFolderKind.h"
#include "Services/SystemServices.h"
#include "DragAndDrop/DragAndDrop.h"
#include "DragAndDrop/DragItem.h"
#include "TabRow/TabRow.h"
#include "maker-common/Threads.h"
#include "platform/Animation.h"
#include "platform/Dispatch.h"
#include "platform/FileManager.h"
#include "platform/FileURL.h"
#include "platform/Format.h"
#include "platform/Paths.h"
#include "platform/RtfReader.h"
#include "platform/View.h"
#include "platform/Workspace.h"

namespace {

// Set only on the "Sort By" entry.
constexpr long kMenuSectionHeadingTag = 94688;
// The custom icon file, whose name ends in a carriage return; the listing skips it.
const std::string kIconFileName = "Icon\r";
const std::string kTrashFolderName = ".Trash";

// Uses only operator< and answers -1, 0 or 1: threeWay(2, 5) is -1.
template <class T>
int threeWay(const T& a, const T& b) {
  return a < b ? -1 : (b < a ? 1 : 0);
}

// An entry without a date goes first, whatever the order.
int compareDates(const std::optional<platform::Date>& a, const std::optional<platform::Date>& b,
                 int order) {
  if (!a && !b) return 0;
  if (!a) return -1;
  if (!b) return 1;
  // Newer first with order 1: a at 200 and b at 100 gives threeWay(100, 200) = -1, so a leads;
  // order -1 flips it.
  return threeWay(b->secondsSince1970, a->secondsSince1970) * order;
}

// Trailing slashes go first, so "/a/b/" yields "b"; "/" stays "/", and a name with no slash comes
// back whole.
std::string lastComponent(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Adds a slash only when the folder lacks one; an empty folder gives "/name".
std::string joined(const std::string& folder, const std::string& name) {
  return !folder.empty() && folder.back() == '/' ? folder + name : folder + "/" + name;
}

bool isAbsolute(const std::string& path) {
  return !path.empty() && path.front() == '/';
}

// A missing value, a non-numeric one, or a boolean gives nullopt, even where the boolean would
// pass as a number.
std::optional<std::int64_t> integerIn(const platform::PlistDictionary& state,
                                      const std::string& key) {
  const platform::PlistValue* value = platform::find(state, key);
  if (!value || !value->isNumber() || value->isBoolean()) return std::nullopt;
  return value->asInteger();
}

}  // namespace

// ---------------------------------------------------------------- life

FolderContentsProvider::FolderContentsProvider() {
  // The standard folders are found once, here; the no-folder buttons, useSystemFolder and the
  // Downloads check all use this list.
  systemFolders_ = getSystemFolders();
  setCanBeConfigured(true);
}

FolderContentsProvider::~FolderContentsProvider() {
  // Stops and drops the folder monitor, if any.
  tearDownFolderMonitoring();
}

std::shared_ptr<FolderContentsProvider> FolderContentsProvider::make() {
  return std::make_shared<FolderContentsProvider>();
}

std::shared_ptr<TabRowProviderInformation> FolderContentsProvider::information() {
  return std::make_shared<TabRowProviderInformation>(kFolderContentsProviderName,
                                                     kFolderContentsProviderClassName);
}

// Valid only once the provider is held by a shared pointer, as make does, so the constructor
// cannot use it.
std::shared_ptr<FolderContentsProvider> FolderContentsProvider::self() {
  return std::static_pointer_cast<FolderContentsProvider>(shared_from_this());
}

void FolderContentsProvider::refreshRow() {
  // Does nothing with no row.
  if (auto row = tabRow()) row->itemsHaveChangedWithMaintainSelection(false, false);
}

void FolderContentsProvider::setTabRow(const std::shared_ptr<TabRow>& row) {
  // A null row, on detaching, only reaches the base.
  TabRowProvider::setTabRow(row);
  if (!row) return;
  // After the state is restored and the row placed, in a turn of its own.
  std::weak_ptr<const FolderContentsProvider> weak = self();
  // The weak pointer means a provider gone by that turn makes nothing.
  executeBlockOnMainThread(
      [weak] {
        if (auto provider = weak.lock()) provider->makeItemsWhileHidden();
      },
      0);
}

// Builds and lays out the items of a hidden row; a shown row, or a hidden one whose items exist
// with nothing changed since, is left alone.
void FolderContentsProvider::makeItemsWhileHidden() const {
  auto row = tabRow();
  if (!row || itemsAreDisplayed()) return;
  if (row->itemsHaveBeenCreated() && !itemsHaveChangedDuringDormancy_) return;
  // Cleared before the build, so a later haveItemsChanged reports no change for what this build
  // already covers.
  itemsHaveChangedDuringDormancy_ = false;
  row->haveProviderCreateItems();
  // Laid out too, as a show would: the first items get their icons now, and
  // the show finds them drawn.
  (void)row->numberOfItems();
  row->getItems();
  row->arrangeItemsWithMaintainScrollOffset(false, false);
}

// ---------------------------------------------------------------- state

void FolderContentsProvider::restoreState(const platform::PlistDictionary& state) {
  // Each sort key is taken only when the state holds a non-boolean number for it; otherwise the
  // current value stays.
  if (auto method = integerIn(state, kSortByKey)) sortMethod_ = static_cast<std::int32_t>(*method);
  // Signed, so -1 survives.
  if (auto order = integerIn(state, kSortOrderKey)) sortOrder_ = *order;
  if (auto segregation = integerIn(state, kSegregationKey))
    sortSegregation_ = static_cast<std::int32_t>(*segregation);

  // Only a string value counts as a path; an empty one means no folder.
  std::optional<std::string> path;
  if (const platform::PlistValue* value = platform::find(state, kFolderPathKey))
    if (const std::string* text = value->string()) path = *text;
  if (path && !path->empty()) {
    // A relative path would name whatever the working folder holds.
    if (!isAbsolute(*path) || !platform::fileExistsAtPath(*path))
      path = reconcileBogusFolderPath(*path);
    // A relative path that matches no standard folder comes back unchanged and is dropped, so the
    // row starts without a folder; a missing absolute path is kept.
    if (!isAbsolute(*path)) path.reset();
  }
  // No refresh on restore; the folder is still listed and its monitor started.
  setFolderPath(path, false);
}

platform::PlistDictionary FolderContentsProvider::state() const {
  platform::PlistDictionary dictionary = TabRowProvider::state();
  // No folder is written as an empty string, which restoreState reads back as no folder.
  dictionary[kFolderPathKey] = folderPath_.value_or("");
  dictionary[kSortByKey] = static_cast<long long>(sortMethod_);
  dictionary[kSortOrderKey] = static_cast<long long>(sortOrder_);
  dictionary[kSegregationKey] = static_cast<long long>(sortSegregation_);
  return dictionary;
}

// Matches only the last component, exactly: "documents" falls through unchanged. A standard folder
// the system cannot locate also falls through, past the two fixed Applications paths, to the path
// as given.
std::string reconcileBogusFolderPath(const std::string& path) {
  struct Standard {
    const char* name;
    unsigned kind;
  };
  static const Standard kStandard[] = {
      {"Desktop", kDesktopDirectory},     {"Documents", kDocumentDirectory},
      {"Downloads", kDownloadsDirectory}, {"Movies", kMoviesDirectory},
      {"Music", kMusicDirectory},         {"Pictures", kPicturesDirectory},
      {"Public", kSharedPublicDirectory},
  };
  const std::string name = lastComponent(path);
  for (const auto& standard : kStandard)
    if (name == standard.name)
      if (auto folder = SystemServices::filePathForSystemFolderWithID(standard.kind))
        return *folder;
  if (name == "Applications") return "/Applications";
  if (name == "Utilities") return "/Applications/Utilities";
  return path;
}

// ---------------------------------------------------------------- the folder

void FolderContentsProvider::setFolderPath(const std::optional<std::string>& path,
                                           bool withItemsHaveChangedNotification) {
  // An empty string is stored as no folder.
  folderPath_ = path && !path->empty() ? path : std::nullopt;
  // Lists synchronously before any refresh, so the row finds the new entries; the monitor is set
  // up only after the listing.
  createFilesAndFolders();
  if (withItemsHaveChangedNotification) refreshRow();
  if (auto row = tabRow()) row->updateProviderName();
  // The old monitor is torn down even when the folder is unchanged; the new one starts only when
  // there is a folder.
  setupFolderMonitoring();
  if (folderPath_) beginMonitoringFolder();
}

// The trash's dot name reads as "Trash"; bytes that are not valid UTF-8 are replaced, so the title
// can be shown.
std::string FolderContentsProvider::folderNameFromFolderPath(const std::string& path) {
  std::string name = lastComponent(path);
  if (name == kTrashFolderName) return "Trash";
  return platform::replacingInvalidUTF8(name);
}

std::string FolderContentsProvider::name() const {
  if (!folderPath_) return kFolderContentsProviderName;
  // "/Users/x/Music" gives "Music Folder".
  return platform::format("%@ Folder", folderNameFromFolderPath(*folderPath_));
}

std::string FolderContentsProvider::instructionalMessage() const {
  // With no folder the name is empty, giving " Folder is Empty.".
  return platform::format("%@ Folder is Empty.",
                          folderPath_ ? folderNameFromFolderPath(*folderPath_) : std::string());
}

std::uint32_t FolderContentsProvider::datesTheSortNeeds() const {
  // Only the date the sort compares is read.
  platform::ItemDates dates = 0;
  if (sortMethod_ == kSortByCreationDate) dates |= platform::kItemCreationDate;
  if (sortMethod_ == kSortByModificationDate) dates |= platform::kItemModificationDate;
  return static_cast<std::uint32_t>(dates);
}

// Touches only its arguments, never the provider, so requestListing can run it in the background.
// Returns the unsorted list, a sorted copy, the raw size of each entry and, for each entry, the
// record with the same path in before.
std::shared_ptr<FolderContentsProvider::RawListing> FolderContentsProvider::readFolder(
    const std::string& folder, std::uint32_t dates, const SortKeys& keys, Records before) {
  auto listing = std::make_shared<RawListing>();
  listing->folder = folder;
  listing->dates = dates;
  listing->keys = keys;
  listing->before = std::move(before);
  std::vector<std::string> names, paths;
  // An unreadable folder gives an empty listing, not an error.
  if (DIR* directory = ::opendir(folder.c_str())) {
    while (const dirent* entry = ::readdir(directory)) {
      std::string name = entry->d_name;
      // Every dot name is skipped, "." and ".." among them, and so is the icon file.
      if (name.empty() || name.front() == '.' || name == kIconFileName) continue;
      paths.push_back(joined(folder, name));
      names.push_back(std::move(name));
    }
    ::closedir(directory);
  }
  // A link is examined itself, never followed.
  const auto attributes =
      platform::itemAttributesOfItemsAtPaths(paths, static_cast<platform::ItemDates>(dates));
  const auto wanted = static_cast<platform::ItemDates>(dates);
  auto& listed = listing->listed;
  listed.reserve(names.size());
  // Raw sizes are kept for every entry, folders included, so adoptListing can give a package its
  // size.
  listing->sizes.assign(names.size(), 0);
  for (std::size_t i = 0; i < names.size(); ++i) {
    auto record = std::make_shared<FileOrFolder>();
    record->fullPath = std::move(paths[i]);
    record->name = std::move(names[i]);
    // An entry gone since the listing keeps no dates and stays a file; the
    // items leave it out.
    if (const auto& found = attributes[i]) {
      record->isLink = found->kind == platform::FileKind::SymbolicLink;
      record->isFolder = found->kind == platform::FileKind::Directory;
      if (wanted & platform::kItemCreationDate) record->creationDate = found->creationDate;
      if (wanted & platform::kItemModificationDate)
        record->modificationDate = found->modificationDate;
      listing->sizes[i] = static_cast<std::uint64_t>(found->size);
      // Only files carry their size into the sort; folders keep the record's default.
      if (!record->isFolder) record->size = listing->sizes[i];
    }
    // isFile is the opposite of isFolder here, and adoptListing keeps it so when it turns a
    // package into a file.
    record->isFile = !record->isFolder;
    listed.push_back(std::move(record));
  }

  // The name sort folds every name once, not on every comparison; a large
  // folder's names fold side by side.
  if (keys.method == kSortByName) {
    constexpr std::size_t kNamesPerPiece = 1024;
    // Ceiling division: 2500 names make 3 pieces, the last holding 452.
    const std::size_t pieces = (listed.size() + kNamesPerPiece - 1) / kNamesPerPiece;
    // Each piece writes only its own records, so the pieces never touch the same entry.
    platform::dispatchApply(pieces, [&listed](std::size_t piece) {
      const std::size_t end = std::min(listed.size(), (piece + 1) * kNamesPerPiece);
      for (std::size_t i = piece * kNamesPerPiece; i < end; ++i)
        listed[i]->foldedName = FolderItem::caseFoldedName(listed[i]->name);
    });
  }
  // listed keeps readdir order; sorted holds the same records in sort order.
  listing->sorted = listed;
  // Stable, so entries that compare equal keep readdir order.
  std::stable_sort(listing->sorted.begin(), listing->sorted.end(),
                   [&keys](const auto& a, const auto& b) { return compare(*a, *b, keys) < 0; });

  // Keys are views into the paths of the records in before, which the listing owns, so they stay
  // valid while the map is used.
  std::unordered_map<std::string_view, const FileOrFolder*> byPath;
  byPath.reserve(listing->before.size());
  for (const auto& record : listing->before)
    if (record) byPath.emplace(record->fullPath, record.get());
  // previous[i] stays null for an entry that is new since the last listing, and for every entry
  // when before is empty.
  listing->previous.assign(listed.size(), nullptr);
  if (!byPath.empty())
    for (std::size_t i = 0; i < listed.size(); ++i)
      if (auto found = byPath.find(listed[i]->fullPath); found != byPath.end())
        listing->previous[i] = found->second;
  return listing;
}

// The main-thread half of a listing: turns packages into files, carries each entry's item link
// over from its previous record, resorts when needed, and replaces filesAndFolders_.
void FolderContentsProvider::adoptListing(RawListing& listing) const {
  auto& workspace = platform::Workspace::shared();
  // A listing read with other sort keys than the current ones is resorted, as after a sort change
  // while the read ran.
  bool resort = listing.keys != sortKeys();
  auto& listed = listing.listed;
  for (std::size_t i = 0; i < listed.size(); ++i) {
    auto& record = *listed[i];
    // Which directories are packages only the main thread may ask.
    if (record.isFolder && workspace.isFilePackageAtPath(record.fullPath)) {
      record.isFolder = false;
      record.isFile = true;
      record.size = listing.sizes[i];
      // A package becomes a file with its size, which can move it under a size sort or a split of
      // files and folders.
      resort = true;
    }
    // A link may point elsewhere since: its item is made afresh.
    if (const FileOrFolder* before = listing.previous[i];
        before && !record.isLink && before->isFolder == record.isFolder)
      record.item = before->item;
  }
  if (resort) {
    listing.sorted = listed;
    std::stable_sort(listing.sorted.begin(), listing.sorted.end(),
                     [this](const auto& a, const auto& b) { return compare(*a, *b) < 0; });
  }
  // The sorted vector is moved out, leaving the listing's copy empty.
  filesAndFolders_ = std::move(listing.sorted);
}

// Starts a background read and records what it is for. createFilesAndFolders uses the shared
// future, the folder, the dates and the started flag to decide whether to wait for it. A new
// request replaces an older pending one, whose main-thread step then finds a different flag and
// stops.
void FolderContentsProvider::requestListing() const {
  if (!folderPath_) return;
  auto promise = std::make_shared<std::promise<std::shared_ptr<RawListing>>>();
  pendingListing_ = promise->get_future().share();
  pendingFolder_ = *folderPath_;
  pendingDates_ = datesTheSortNeeds();
  pendingStarted_ = std::make_shared<std::atomic<bool>>(false);
  // Marks the list as stale, so numberOfItems lists again until this read or a newer one is taken
  // in.
  listed_ = false;
  std::weak_ptr<const FolderContentsProvider> weak =
      std::static_pointer_cast<const FolderContentsProvider>(shared_from_this());
  // The current list travels as before, so items carry over; the sort keys go along as they stand
  // now.
  platform::dispatchGlobalAsync([weak, promise, started = pendingStarted_, folder = pendingFolder_,
                                 dates = pendingDates_, keys = sortKeys(),
                                 before = filesAndFolders_]() mutable {
    // Taken by the main thread already: not read twice.
    if (started->exchange(true)) return;
    promise->set_value(readFolder(folder, dates, keys, std::move(before)));
    // Taken in as soon as it is read, unless something needed it first.
    platform::dispatchMainAsync([weak, started] {
      auto provider = weak.lock();
      // A newer request, or a listing already taken in, has replaced or cleared pendingStarted_,
      // so this answer is dropped.
      if (!provider || provider->pendingStarted_ != started) return;
      // The read has finished, so the future is ready and createFilesAndFolders takes it without
      // waiting.
      provider->takePendingListing();
      // A hidden row makes the items of what changed now, not at the show.
      if (provider->itemsHaveChangedDuringDormancy_) provider->makeItemsWhileHidden();
    });
  });
}

void FolderContentsProvider::takePendingListing() const {
  // With nothing pending, the list is left as it is.
  if (pendingListing_.valid()) createFilesAndFolders();
}

const std::vector<std::shared_ptr<FileOrFolder>>& FolderContentsProvider::filesAndFolders() const {
  takePendingListing();
  return filesAndFolders_;
}

bool FolderContentsProvider::listingIsCurrent() const {
  // Current means listed since the last change request, no read pending, and a running monitor to
  // report the next change; with no running monitor, every count lists again.
  return listed_ && !pendingListing_.valid() && eventStream_ && eventStream_->isRunning();
}

void FolderContentsProvider::createFilesAndFolders() const {
  // With no folder the list is left as it was.
  if (!folderPath_) return;
  // A read under way of this folder for these dates is waited for; one
  // still queued behind other background work, or none, is done here.
  std::shared_ptr<RawListing> listing;
  // A pending read of another folder or for other dates is ignored and the folder is read again
  // here, as when the sort moves from name to creation date.
  if (pendingListing_.valid() && pendingFolder_ == *folderPath_ &&
      pendingDates_ == datesTheSortNeeds() && pendingStarted_->exchange(true))
    listing = pendingListing_.get();
  else
    listing = readFolder(*folderPath_, datesTheSortNeeds(), sortKeys(), filesAndFolders_);
  // Pending state is cleared in every case, so a late background answer finds no matching flag.
  pendingListing_ = {};
  pendingStarted_.reset();
  listed_ = true;
  adoptListing(*listing);
}

int FolderContentsProvider::compare(const FileOrFolder& a, const FileOrFolder& b) const {
  // Uses the sort keys as they stand now.
  return compare(a, b, sortKeys());
}

int FolderContentsProvider::compare(const FileOrFolder& a, const FileOrFolder& b,
                                    const SortKeys& keys) {
  if (a.isFolder != b.isFolder) {
    // For listed records isFile is the opposite of isFolder, so one test settles the side.
    if (keys.segregation == kFilesFirst) return a.isFile ? -1 : 1;
    if (keys.segregation == kFoldersFirst) return a.isFolder ? -1 : 1;
  }
  // Any negative order reverses; zero and positive run the same way.
  const int order = keys.order < 0 ? -1 : 1;
  switch (keys.method) {
    case kSortByName: {
      // Records not from a listing fold here.
      std::string foldedA, foldedB;
      if (a.foldedName.empty()) foldedA = FolderItem::caseFoldedName(a.name);
      if (b.foldedName.empty()) foldedB = FolderItem::caseFoldedName(b.name);
      const std::string& x = a.foldedName.empty() ? foldedA : a.foldedName;
      const std::string& y = b.foldedName.empty() ? foldedB : b.foldedName;
      // a named "b" and b named "a" give threeWay("a", "b") = -1, so "b" leads; order -1 flips it.
      return threeWay(y, x) * order;
    }
    case kSortBySize:
      // Larger first with order 1; equal sizes give 0 and keep listing order under the stable
      // sort.
      return threeWay(b.size, a.size) * order;
    case kSortByCreationDate:
      return compareDates(a.creationDate, b.creationDate, order);
    case kSortByModificationDate:
      return compareDates(a.modificationDate, b.modificationDate, order);
    default:
      // An unknown method keeps the listing order.
      return 0;
  }
}

std::uint64_t FolderContentsProvider::numberOfItems() const {
  // With no folder, the count is one per standard folder plus the Choose Folder button.
  if (!folderPath_) return systemFolders_.size() + 1;
  // The watched folder's list is kept up to date by its changes; a count
  // lists again only when one came (or nothing watches).
  if (!listingIsCurrent()) createFilesAndFolders();
  if (auto row = tabRow()) {
    // An empty folder shows the message; any entry hides it.
    if (filesAndFolders_.empty())
      row->showInstructionalMessage(instructionalMessage());
    else
      row->hideInstructionalMessage();
  }
  // With a folder, the count is the entries plus one.
  return filesAndFolders_.size() + 1;
}

bool FolderContentsProvider::haveItemsChanged() {
  // Reports and clears the flag that change notices set while the row was hidden.
  const bool changed = itemsHaveChangedDuringDormancy_;
  itemsHaveChangedDuringDormancy_ = false;
  return changed;
}

void FolderContentsProvider::deleteItems() {
  // Keeps the old items alive past the base deletion, since the records link to them only weakly;
  // the next build can take them again.
  keptItems_ = items();
  TabRowProvider::deleteItems();
}

void FolderContentsProvider::prepareForDeallocation() {
  // Drops the kept items, so they do not outlive the provider's teardown.
  keptItems_.clear();
  TabRowProvider::prepareForDeallocation();
}

void FolderContentsProvider::createItemsWithSize(platform::Size size) {
  const platform::Rect frame{0, 0, size.width, size.height};
  std::weak_ptr<FolderContentsProvider> weak = self();
  // The buttons take their target as an untyped weak pointer.
  std::weak_ptr<void> target = weak;
  // The items show the folder as last read, not the list before a change.
  takePendingListing();
  // The kept items are taken once; a second build with no deleteItems in between reuses nothing.
  auto kept = std::exchange(keptItems_, {});
  if (folderPath_) {
    // Links are followed here: a vanished entry or a broken link gets no
    // item. A large folder's entries are looked at side by side.
    constexpr std::size_t kEntriesPerPiece = 1024;
    const std::size_t count = filesAndFolders_.size();
    // Holds char rather than bool, so the parallel pieces write separate bytes.
    std::vector<char> present(count, 0);
    // Ceiling division as in readFolder: 1025 entries make 2 pieces.
    const std::size_t pieces = (count + kEntriesPerPiece - 1) / kEntriesPerPiece;
    platform::dispatchApply(pieces, [&](std::size_t piece) {
      const std::size_t end = std::min(count, (piece + 1) * kEntriesPerPiece);
      for (std::size_t i = piece * kEntriesPerPiece; i < end; ++i) {
        struct stat st {};
        present[i] = ::stat(filesAndFolders_[i]->fullPath.c_str(), &st) == 0;
      }
    });
    // Only the last build's items are taken again, each by its entry.
    const bool reuse = !kept.empty();
    for (std::size_t i = 0; i < count; ++i) {
      const auto& record = filesAndFolders_[i];
      if (!present[i]) {
        // An absent entry loses its item link, so a later build cannot take that item back.
        record->item.reset();
        continue;
      }
      std::shared_ptr<Item> item;
      // An item moved elsewhere no longer stands for its entry.
      if (auto previous = reuse ? record->item.lock() : nullptr;
          previous && previous->representsFileSystemItem()) {
        auto file = std::dynamic_pointer_cast<FileSystemItem>(previous);
        // Reused only while the item still points at the entry's path.
        if (file && file->path() == record->fullPath) {
          item = std::move(previous);
          // Shown before: its icon is fetched again with today's decorations.
          file->updateIcon();
        }
      }
      // Without the controller no item is made, and the entry is skipped.
      if (!item && quorvant)
        item = quorvant->createFileSystemItemWithFrame(
            frame, platform::replacingInvalidUTF8(record->name), record->fullPath);
      // Recorded even when null, so the link reflects this build.
      record->item = item;
      if (!item) continue;
      // Each item carries its record; moveItem and moveItemToTrash use it to drop the entry from
      // the list.
      item->setRepresentedObject(record);
      item->setRemovable(false);
      item->setTrashable(true);
      item->setDragability(kDragabilityTakeOut);
      addItem(item);
    }
    // A subclass can leave the button out; the cloud storage row does.
    if (shouldAddOpenFolderInFinderButton()) {
      addItem(RevealButtonItem::itemWithFrame(
          frame, platform::format("Open %@ in Finder...", name()), target,
          [weak](const std::shared_ptr<platform::Button>& sender) {
            if (auto provider = weak.lock()) provider->openFolderInFinderButtonPressed(sender);
          }));
    }
    return;
  }
  // Icons stay null when there is no image manager.
  auto images = quorvant ? quorvant->imageManager() : nullptr;
  for (const auto& folder : systemFolders_) {
    // The member function pointer is copied out, so the callback does not hold the SystemFolder.
    auto selector = folder.invocationSelector;
    addItem(ButtonItem::itemWithFrame(
        frame, images ? images->iconForFile(folder.path) : nullptr, folder.name, target,
        [weak, selector](const std::shared_ptr<platform::Button>& sender) {
          if (auto provider = weak.lock()) ((*provider).*selector)(sender);
        }));
  }
  addItem(AddButtonItem::itemWithFrame(frame, std::string("Choose Folder..."), target,
                                       [weak](const std::shared_ptr<platform::Button>& sender) {
                                         if (auto provider = weak.lock())
                                           provider->addButtonPressed(sender);
                                       }));
}

// ---------------------------------------------------------------- standard folders

std::vector<SystemFolder> FolderContentsProvider::getSystemFolders() const {
  // The order of these rows is the order of the buttons.
  struct Row {
    std::uint64_t id;
    SystemFolder::Selector selector;
  };
  const Row rows[] = {
      {kHomeFolderID, &FolderContentsProvider::homeButtonPressed},
      {kAllApplicationsDirectory, &FolderContentsProvider::applicationsButtonPressed},
      {kDocumentDirectory, &FolderContentsProvider::documentsButtonPressed},
      {kDesktopDirectory, &FolderContentsProvider::desktopButtonPressed},
      {kDownloadsDirectory, &FolderContentsProvider::downloadsButtonPressed},
      {kMoviesDirectory, &FolderContentsProvider::moviesButtonPressed},
      {kMusicDirectory, &FolderContentsProvider::musicButtonPressed},
      {kPicturesDirectory, &FolderContentsProvider::picturesButtonPressed},
      {kSharedPublicDirectory, &FolderContentsProvider::publicButtonPressed},
      {kUtilitiesFolderID, &FolderContentsProvider::utilitiesButtonPressed},
      {kLibraryFolderID, &FolderContentsProvider::libraryButtonPressed},
      {kTrashDirectory, &FolderContentsProvider::trashButtonPressed},
  };
  std::vector<SystemFolder> folders;
  for (const auto& row : rows) {
    std::optional<std::string> path;
    // Home, Utilities and Library are built by hand; the rest come from the system folder lookup.
    if (row.id == kHomeFolderID)
      path = platform::homeDirectory();
    else if (row.id == kUtilitiesFolderID)
      path = "/Applications/Utilities";
    else if (row.id == kLibraryFolderID)
      path = joined(platform::homeDirectory(), "Library");
    else
      path = SystemServices::filePathForSystemFolderWithID(static_cast<unsigned>(row.id));
    // A folder the system cannot locate gets no button.
    if (!path || path->empty()) continue;
    // The button shows the system's Applications, not the user's own.
    if (path->size() >= 13 && path->compare(path->size() - 13, 13, "/Applications") == 0)
      path = "/Applications";
    std::string name = folderNameFromFolderPath(*path);
    // A name that is empty or starts with a dot gets no button; the Trash passes, because its name
    // reads as "Trash".
    if (name.empty() || name.front() == '.') continue;
    folders.push_back({std::move(name), std::move(*path), row.id, row.selector});
  }
  return folders;
}

void FolderContentsProvider::useSystemFolder(unsigned directoryKind) {
  // Iterates over a copy of the list; a kind the system could not locate is absent from it, so the
  // call does nothing.
  for (const auto& folder : std::vector(systemFolders_))
    if (folder.directoryID == directoryKind) setFolderPath(folder.path, true);
}

// Home, Utilities, Library and Trash set their paths directly, not through the list.
void FolderContentsProvider::homeButtonPressed(const std::shared_ptr<void>&) {
  setFolderPath(platform::homeDirectory(), true);
}
void FolderContentsProvider::applicationsButtonPressed(const std::shared_ptr<void>&) {
  useSystemFolder(kAllApplicationsDirectory);
}
void FolderContentsProvider::documentsButtonPressed(const std::shared_ptr<void>&) {
  useSystemFolder(kDocumentDirectory);
}
void FolderContentsProvider::desktopButtonPressed(const std::shared_ptr<void>&) {
  useSystemFolder(kDesktopDirectory);
}
void FolderContentsProvider::downloadsButtonPressed(const std::shared_ptr<void>&) {
  // Downloads switches the sort to newest creation first before listing, and that sort stays for
  // later folders.
  sortMethod_ = kSortByCreationDate;
  sortOrder_ = kSortDescending;
  useSystemFolder(kDownloadsDirectory);
}
void FolderContentsProvider::moviesButtonPressed(const std::shared_ptr<void>&) {
  useSystemFolder(kMoviesDirectory);
}
void FolderContentsProvider::musicButtonPressed(const std::shared_ptr<void>&) {
  useSystemFolder(kMusicDirectory);
}
void FolderContentsProvider::picturesButtonPressed(const std::shared_ptr<void>&) {
  useSystemFolder(kPicturesDirectory);
}
void FolderContentsProvider::publicButtonPressed(const std::shared_ptr<void>&) {
  useSystemFolder(kSharedPublicDirectory);
}
void FolderContentsProvider::utilitiesButtonPressed(const std::shared_ptr<void>&) {
  setFolderPath(std::string("/Applications/Utilities"), true);
}
void FolderContentsProvider::libraryButtonPressed(const std::shared_ptr<void>&) {
  setFolderPath(joined(platform::homeDirectory(), "Library"), true);
}
void FolderContentsProvider::trashButtonPressed(const std::shared_ptr<void>&) {
  setFolderPath(platform::trashDirectory(), true);
}

// Only the first chosen entry is used; a cancelled or empty choice leaves the folder as it was.
void FolderContentsProvider::addButtonPressed(const std::shared_ptr<void>&) {
  if (!quorvant) return;
  // Keeps the provider while the panel runs.
  auto keep = self();
  auto chosen = quorvant->runOpenPanelWithAllowFiles(false, true, std::nullopt, std::nullopt);
  if (!chosen || chosen->empty()) return;
  auto path = platform::pathOfFileURL(chosen->front());
  // A result that is not a file URL is taken as a path itself.
  if (!path) path = chosen->front();
  setFolderPath(*path, true);
}

// ---------------------------------------------------------------- monitoring

void FolderContentsProvider::setupFolderMonitoring() {
  // Always replaces the monitor, leaving the new one stopped for setFolderPath to start.
  tearDownFolderMonitoring();
  if (!folderPath_) return;
  eventStream_ = std::make_unique<platform::FolderMonitor>(*folderPath_);
  // The monitor holds the provider weakly.
  eventStream_->setDelegate(std::weak_ptr<platform::FolderMonitorDelegate>(self()));
}

void FolderContentsProvider::tearDownFolderMonitoring() {
  if (!eventStream_) return;
  endMonitoringFolder();
  eventStream_.reset();
}

void FolderContentsProvider::beginMonitoringFolder() {
  if (eventStream_) eventStream_->start();
}

void FolderContentsProvider::endMonitoringFolder() {
  if (eventStream_) eventStream_->stop();
}

// One relist per batch: the first event with no flags or a refreshing flag triggers it, and the
// rest of the batch is not looked at.
void FolderContentsProvider::folderMonitorDidReceiveEvents(
    const std::vector<platform::FolderEvent>& events) {
  for (const auto& event : events) {
    if (event.flags == 0 || (event.flags & kRefreshingEventFlags) != 0) {
      noteFolderContentsHaveChanged();
      return;
    }
  }
}

void FolderContentsProvider::noteFolderContentsHaveChanged() {
  // Read in the background while the checks wait; the next count takes it.
  requestListing();
  // A hidden row only gets the flag, which the background read's main-thread step acts on.
  if (!itemsAreDisplayed()) {
    itemsHaveChangedDuringDormancy_ = true;
    return;
  }
  std::weak_ptr<FolderContentsProvider> weak = self();
  // Each delay schedules its own refresh; a row hidden by then gets the flag instead.
  for (double delay : {kFirstChangeCheckDelay, kSecondChangeCheckDelay}) {
    executeBlockOnMainThread(
        [weak] {
          auto provider = weak.lock();
          if (!provider) return;
          if (provider->itemsAreDisplayed())
            provider->refreshRow();
          else
            provider->itemsHaveChangedDuringDormancy_ = true;
        },
        delay);
  }
}

// ---------------------------------------------------------------- configure menu

MenuItems FolderContentsProvider::menuItemsForConfigure() {
  MenuItems entries = TabRowProvider::menuItemsForConfigure();
  std::weak_ptr<FolderContentsProvider> weak = self();
  using Action = void (FolderContentsProvider::*)(const std::shared_ptr<void>&);
  // Each entry is appended as it is built; the returned item only lets the caller adjust it.
  auto entry = [&](const std::string& title, Action action, bool checked) {
    auto item = platform::MenuItem::make(
        title, [weak, action](const std::shared_ptr<platform::MenuItem>& sender) {
          if (auto provider = weak.lock()) ((*provider).*action)(sender);
        });
    item->setTarget(std::weak_ptr<platform::MenuItemTarget>(weak));
    item->setEnabled(true);
    item->setState(checked ? platform::kOnState : platform::kOffState);
    entries.push_back(item);
    return item;
  };
  // The Trash folder gets Empty Trash first, disabled when there is no controller or the system
  // trash is already empty.
  if (sourceFolderIsTrash()) {
    auto empty = entry("Empty Trash", &FolderContentsProvider::emptyTrash, false);
    empty->setEnabled(quorvant && !quorvant->isSystemTrashEmpty());
    entries.push_back(platform::MenuItem::separatorItem());
  }
  // The heading is a working entry too: choosing it sorts by name.
  entry("Sort By", &FolderContentsProvider::sortByName, false)->setTag(kMenuSectionHeadingTag);
  entry("Name", &FolderContentsProvider::sortByName, sortMethod_ == kSortByName);
  entry("Size", &FolderContentsProvider::sortBySize, sortMethod_ == kSortBySize);
  entry("Creation Date", &FolderContentsProvider::sortByCreationDate,
        sortMethod_ == kSortByCreationDate);
  entry("Modification Date", &FolderContentsProvider::sortByModificationDate,
        sortMethod_ == kSortByModificationDate);
  entries.push_back(platform::MenuItem::separatorItem());
  // The list runs Z to A, large to small and new to old with order 1.
  const char* descending = "Descending";
  const char* ascending = "Ascending";
  // The titles follow the method; under the name sort they stay Descending and Ascending.
  if (sortMethod_ == kSortBySize) {
    descending = "Largest First";
    ascending = "Smallest First";
  } else if (sortMethod_ == kSortByCreationDate || sortMethod_ == kSortByModificationDate) {
    descending = "Youngest First";
    ascending = "Oldest First";
  }
  entry(descending, &FolderContentsProvider::descendingSelected, sortOrder_ == kSortDescending);
  entry(ascending, &FolderContentsProvider::ascendingSelected, sortOrder_ == kSortAscending);
  entries.push_back(platform::MenuItem::separatorItem());
  entry("File & Folders Combined", &FolderContentsProvider::combinedSelected,
        sortSegregation_ == kCombined);
  entry("Files First", &FolderContentsProvider::filesFirstSelected,
        sortSegregation_ == kFilesFirst);
  entry("Folders First", &FolderContentsProvider::foldersFirstSelected,
        sortSegregation_ == kFoldersFirst);
  // Only the Downloads folder gets the move-all entry.
  if (sourceFolderIsDownloads()) {
    entries.push_back(platform::MenuItem::separatorItem());
    entry("Move All Items to Trash", &FolderContentsProvider::moveAllItemsToTrash, false);
  }
  return entries;
}

void FolderContentsProvider::emptyTrash(const std::shared_ptr<void>&) {
  if (quorvant) quorvant->emptySystemTrash();
}

void FolderContentsProvider::sortByName(const std::shared_ptr<void>&) {
  sortMethod_ = kSortByName;
  sortChanged();
}
void FolderContentsProvider::sortBySize(const std::shared_ptr<void>&) {
  sortMethod_ = kSortBySize;
  sortChanged();
}
void FolderContentsProvider::sortByCreationDate(const std::shared_ptr<void>&) {
  sortMethod_ = kSortByCreationDate;
  sortChanged();
}
void FolderContentsProvider::sortByModificationDate(const std::shared_ptr<void>&) {
  sortMethod_ = kSortByModificationDate;
  sortChanged();
}
void FolderContentsProvider::ascendingSelected(const std::shared_ptr<void>&) {
  sortOrder_ = kSortAscending;
  sortChanged();
}
void FolderContentsProvider::descendingSelected(const std::shared_ptr<void>&) {
  sortOrder_ = kSortDescending;
  sortChanged();
}
void FolderContentsProvider::combinedSelected(const std::shared_ptr<void>&) {
  sortSegregation_ = kCombined;
  sortChanged();
}
void FolderContentsProvider::filesFirstSelected(const std::shared_ptr<void>&) {
  sortSegregation_ = kFilesFirst;
  sortChanged();
}
void FolderContentsProvider::foldersFirstSelected(const std::shared_ptr<void>&) {
  sortSegregation_ = kFoldersFirst;
  sortChanged();
}

// Relists synchronously with the new keys, since the dates that are read depend on the method,
// then refreshes.
void FolderContentsProvider::sortChanged() {
  createFilesAndFolders();
  refreshRow();
}

bool FolderContentsProvider::sourceFolderIsDownloads() const {
  // Exact string equality with the first Downloads entry of the list; false when the system
  // located none.
  for (const auto& folder : systemFolders_)
    if (folder.directoryID == kDownloadsDirectory) return folderPath_ == folder.path;
  return false;
}

bool FolderContentsProvider::sourceFolderIsTrash() const {
  // Any folder named .Trash counts, not only the user's own.
  return folderPath_ && lastComponent(*folderPath_) == kTrashFolderName;
}

// ---------------------------------------------------------------- trash, moves

void FolderContentsProvider::moveAllItemsToTrash(const std::shared_ptr<void>&) {
  if (!quorvant || !quorvant->getConfirmationWithTitle(
                       "Move Items to Trash",
                       "Are you sure you want to move all items to the trash??", "Move to Trash"))
    return;
  // What the user saw when confirming, not what a later listing finds.
  std::vector<std::string> paths;
  for (const auto& record : filesAndFolders_) paths.push_back(record->fullPath);
  const auto shown = items();
  std::size_t k = 0;
  // Fades from the last item to the first, kFadeStep seconds apart: with 3 items the last fades at
  // 0 and the first at 2 steps.
  for (auto it = shown.rbegin(); it != shown.rend(); ++it, ++k) {
    std::weak_ptr<Item> weakItem = *it;
    executeBlockOnMainThread(
        [weakItem] {
          auto item = weakItem.lock();
          auto view = item ? item->view() : nullptr;
          if (!view) return;
          platform::AnimationContext::runAnimationGroup(
              [view](platform::AnimationContext&) { platform::animator(view).setAlphaValue(0); });
        },
        static_cast<double>(k) * kFadeStep);
  }
  // Held strongly, so the trashing runs even if the row lets the provider go meanwhile.
  auto keep = self();
  // The list is cleared and the paths recycled only after the last fade has started: 3 items wait
  // 3 steps.
  executeBlockOnMainThread(
      [keep, paths] {
        keep->filesAndFolders_.clear();
        keep->recycleURLs(paths);
        keep->refreshRow();
      },
      static_cast<double>(shown.size()) * kFadeStep);
}

// False when there is no item or controller, or the user refuses; otherwise true, even when no
// path was found to recycle.
bool FolderContentsProvider::moveItemToTrash(const std::shared_ptr<Item>& item) {
  if (!item || !quorvant) return false;
  const std::string message = platform::format("Are you sure you want to move '%@' to the Trash?",
                                               item->name().value_or(""));
  if (!quorvant->getConfirmationWithTitle("Move Item to Trash", message, "Move to Trash"))
    return false;
  std::string path;
  if (const auto* record =
          std::any_cast<std::shared_ptr<FileOrFolder>>(&item->representedObject())) {
    path = (*record)->fullPath;
    // The entry leaves the list at once, while the item is only dimmed to half.
    std::erase(filesAndFolders_, *record);
  }
  if (auto view = item->view()) view->setAlphaValue(0.5);
  // A file item's own path wins over its record's.
  if (auto fileItem = std::dynamic_pointer_cast<FileSystemItem>(item))
    if (fileItem->path()) path = *fileItem->path();
  if (!path.empty()) recycleURLs({path});
  return true;
}

bool FolderContentsProvider::moveItem(const std::shared_ptr<Item>& item,
                                      const std::string& toFolderAtPath) {
  // The entry is dropped only when the base move succeeded.
  if (!TabRowProvider::moveItem(item, toFolderAtPath)) return false;
  if (const auto* record = std::any_cast<std::shared_ptr<FileOrFolder>>(&item->representedObject()))
    std::erase(filesAndFolders_, *record);
  return true;
}

// Selects the folder in the Finder, then dismisses the panel.
void FolderContentsProvider::openFolderInFinderButtonPressed(const std::shared_ptr<void>&) {
  if (!folderPath_) return;
  platform::Workspace::shared().selectFile(*folderPath_, "");
  if (quorvant) quorvant->dismissQuorvant();
}

// ---------------------------------------------------------------- drops

bool FolderContentsProvider::canReceiveDragOperation(platform::DraggingInfo&,
                                                     std::int32_t dragTypes) {
  // Without a folder a drop would have nowhere to go.
  return (dragTypes & kDragFlagFileURL) != 0 && folderPath_.has_value();
}

// Collects the file URL paths now, while the drag data is at hand, and copies or moves them after
// kDropDelay. It copies only when the source offers exactly the copy operation; anything else
// moves. Returns false even when a transfer is scheduled.
bool FolderContentsProvider::receiveDragOperation(
    platform::DraggingInfo& drag, const std::vector<std::shared_ptr<DragItem>>& dragItems,
    std::int64_t) {
  if (!folderPath_) return false;
  const bool copy = drag.draggingSourceOperationMask() == platform::kDragOperationCopy;
  std::vector<std::string> paths;
  for (const auto& dragItem : dragItems) {
    if (!dragItem) continue;
    auto found = dragItem->commonContents().find(DragContentsFileURLKey);
    if (found == dragItem->commonContents().end()) continue;
    const auto* url = std::any_cast<std::string>(&found->second);
    if (!url) continue;
    if (auto path = platform::pathOfFileURL(*url)) paths.push_back(*path);
  }
  std::weak_ptr<FolderContentsProvider> weak = self();
  executeBlockOnMainThread(
      [weak, paths, copy] {
        auto provider = weak.lock();
        // The folder is read again when the transfer runs, so a folder changed during the delay
        // receives the files.
        if (!provider || !provider->folderPath_ || !quorvant) return;
        if (copy)
          quorvant->copyItems(paths, *provider->folderPath_);
        else
          quorvant->moveItems(paths, *provider->folderPath_);
      },
      kDropDelay);
  return false;
}

void registerFolderContentsProvider() {
  // A class already registered under this name stays; later calls do nothing.
  if (tabRowProviderClassNamed(kFolderContentsProviderClassName)) return;
  registerTabRowProviderClass({kFolderContentsProviderClassName,
                               [] { return FolderContentsProvider::make(); },
                               &FolderContentsProvider::information});
}

// ------------------------------------------------ a folder pointed out first

std::uint64_t FolderContentsProvider::numberOfItemsOrAskForFolder(
    const std::string& missingMessage) const {
  if (folderPath()) {
    // Calls this class's count by qualified name, not a subclass override, which would lead back
    // here.
    const auto count = FolderContentsProvider::numberOfItems();
    // The base count may have shown the empty-folder message; a folder-led row hides it, since the
    // folder item is in the row too.
    if (auto row = tabRow()) row->hideInstructionalMessage();
    return count;
  }
  if (auto row = tabRow()) row->showInstructionalMessage(missingMessage);
  // With no folder, the count is 1, for the button that asks for one.
  return 1;
}

// With no folder, builds one pinned button that runs pressed. With a folder, builds the folder
// item, made not removable or trashable and optionally adjusted by prepare, followed by the base
// build of the folder's entries.
void FolderContentsProvider::createItemsLedByFolder(
    platform::Size size, const std::string& buttonTitle,
    std::function<void(FolderContentsProvider&)> pressed, const std::string& folderName,
    const std::function<void(Item&)>& prepare) {
  const platform::Rect frame{0, 0, size.width, size.height};
  if (!folderPath()) {
    std::weak_ptr<FolderContentsProvider> weak = self();
    auto button = AddButtonItem::itemWithFrame(
        frame, buttonTitle, std::weak_ptr<void>(weak),
        [weak, pressed = std::move(pressed)](const std::shared_ptr<platform::Button>&) {
          if (auto provider = weak.lock()) pressed(*provider);
        });
    button->setArrangeable(false);
    button->setRemovable(false);
    button->setTrashable(false);
    addItem(button);
    return;
  }
  if (auto item = quorvant
                      ? quorvant->createFileSystemItemWithFrame(frame, folderName, *folderPath())
                      : nullptr) {
    item->setRemovable(false);
    item->setTrashable(false);
    if (prepare) prepare(*item);
    addItem(item);
  }
  // Called by qualified name, so a subclass whose build calls this method does not recurse into
  // itself.
  FolderContentsProvider::createItemsWithSize(size);
}

bool FolderContentsProvider::isFolderItem(const std::shared_ptr<Item>& item) const {
  // True for the item whose normalized path equals the folder's; false when either path is
  // missing.
  return isSamePath(fileSystemPathOfItem(item), folderPath());
}

std::optional<std::string> FolderContentsProvider::fileSystemPathOfItem(
    const std::shared_ptr<Item>& item) {
  // Only an item that stands for a file system entry and is a FileSystemItem has a path here.
  if (!item || !item->representsFileSystemItem()) return std::nullopt;
  auto file = std::dynamic_pointer_cast<FileSystemItem>(item);
  return file ? file->path() : std::nullopt;
}

std::string FolderContentsProvider::normalizedPath(const std::string& path) {
  // Lexical only, with no links resolved and no disk access: "/a/./b/" gives "/a/b", and "/" stays
  // "/".
  std::string text = std::filesystem::path(path).lexically_normal().string();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
}

bool FolderContentsProvider::isSamePath(const std::optional<std::string>& a,
                                        const std::optional<std::string>& b) {
  // Two missing paths do not count as the same path.
  return a && b && normalizedPath(*a) == normalizedPath(*b);
}
