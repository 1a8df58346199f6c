/*
 * Implements folder items. They list a folder's visible entries, sort them by the folder's
 * settings, and classify the folder as system, Downloads, Desktop, Trash or cloud folder each time
 * setPath runs; they also take dropped files. For the Downloads folder they track active downloads
 * as pie-shaped progress images, store the names last seen in a downloads list, and move newly
 * seen names to the front of a recent-items list saved per folder. listVisibleEntries does the
 * listing and sortListedEntries the sorting, and accessibleContents combines the two while leaving
 * out files still downloading. The Trash item alone receives idles and refreshes its icon when the
 * Trash turns empty or full.
 */
#include "Item/Files/FolderItem.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "FolderManager/FolderManager.h"
#include "FolderManager/FolderSettings.h"
#include "Item/ItemView.h"
#include "Quorvant/Quorvant.h"
#include "DragAndDrop/DragAndDrop.h"
#include "DragAndDrop/DragItem.h"
#include "common/Settings.h"
#include "common/Utilities/Utilities.h"
#include "platform/ApplicationFolders.h"
#include "platform/Bundle.h"
#include "platform/Dispatch.h"
#include "platform/Dragging.h"
#include "platform/FileManager.h"
#include "platform/FileURL.h"
#include "platform/Font.h"
#include "platform/GraphicsContext.h"
#include "platform/LaunchServices.h"
#include "platform/OpenPanel.h"
#include "platform/Paths.h"
#include "platform/RtfReader.h"
#include "platform/StoredFile.h"
#include "platform/TextView.h"
#include "platform/Workspace.h"

namespace {

// Any folder whose last component is this name counts as a Trash.
const std::string kTrashFolderName = ".Trash";
const std::string kSpinnerImageName = "Spinner";
const std::string kDownloadBundleExtension = "download";
// Key in a download bundle's property list whose number is taken as the expected size.
const std::string kDownloadEntryProgressTotalToLoad = "DownloadEntryProgressTotalToLoad";
// Bundle property lists are a few hundred bytes; anything far larger is not one.
constexpr std::size_t kMaximumBundlePlistBytes = 1u << 20;
// So many names fill no menu; a longer downloads list is not ours.
constexpr std::size_t kMaximumDownloadsListBytes = 8u << 20;
// Name passed with the downloads list path to the stored-file reader and writer.
const std::string kDownloadsListStoreName = "downloads list";

// The last component, trailing "/" ignored.
std::string lastPathComponent(const std::string& path) {
  // For "/a/b/" the end is at 'b' (index 3) and the slash before it at 2, giving "b". A name with
  // no slash is returned whole, and "///" gives "/".
  std::string::size_type end = path.find_last_not_of('/');
  if (end == std::string::npos) return path.empty() ? path : "/";
  std::string::size_type slash = path.rfind('/', end);
  return path.substr(slash == std::string::npos ? 0 : slash + 1,
                     end - (slash == std::string::npos ? 0 : slash + 1) + 1);
}

// After the last "." of the last component; none for a dot name.
std::string pathExtension(const std::string& path) {
  const std::string name = lastPathComponent(path);
  // A name such as ".plist" has its dot first and so no extension; "a.tar.gz" gives "gz".
  const std::string::size_type dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0) return {};
  return name.substr(dot + 1);
}

// Nullopt without a controller, in which case no folder matches any kind.
std::optional<std::string> systemFolderPath(unsigned kind) {
  return quorvant ? quorvant->filePathForSystemFolderWithID(kind) : std::nullopt;
}

// The user-domain kinds whose folders count as system folders, in the order
// they are tried; 0 ends the table.
constexpr unsigned kSystemFolderKinds[] = {1,  2,  3,  4,  5,   6,   7,   8,  9,  10,
                                           11, 12, 13, 14, 15,  16,  17,  18, 19, 20,
                                           21, 22, 23, 99, 100, 101, 102, 0};

std::string caseFolded(const std::string& text) {
  // Plain ASCII folds to its lower case: most names spare ICU's conversions.
  if (std::all_of(text.begin(), text.end(), [](char c) { return (c & 0x80) == 0; })) {
    std::string folded = text;
    for (char& c : folded)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return folded;
  }
  // Anything else goes through ICU's full case folding, so letters outside ASCII also compare
  // without regard to case.
  std::string folded;
  icu::UnicodeString::fromUTF8(text).foldCase().toUTF8String(folded);
  return folded;
}

// What the sort knows of one entry, read once.
struct SortEntry {
  std::string path;
  bool isFolder = false;
  std::string name;
  // Missing dates sort as the earliest.
  double date = -HUGE_VAL;
};

int compareKeys(const SortEntry& a, const SortEntry& b, std::int32_t type) {
  // Type 0 compares the folded names bytewise; any other type compares dates.
  if (type == 0) return a.name < b.name ? -1 : a.name > b.name ? 1 : 0;
  return a.date < b.date ? -1 : a.date > b.date ? 1 : 0;
}

double dateValue(const platform::Date& date) {
  // Non-finite seconds count as missing, which sorts as the earliest.
  return std::isfinite(date.secondsSince1970) ? date.secondsSince1970 : -HUGE_VAL;
}

// A visible entry as the listing found it: its directory entry type spares
// a stat where the sort only asks whether it is a folder.
struct ListedEntry {
  std::string path;
  // DT_UNKNOWN means the listing did not say, and sortListedEntries then examines the path itself.
  unsigned char type = DT_UNKNOWN;
};

std::vector<ListedEntry> listVisibleEntries(const std::string& folder) {
  std::vector<ListedEntry> entries;
  // One level, in the file system's order; links are listed, never entered.
  // The root's entries are "/NAME", not "//NAME".
  const std::string prefix = !folder.empty() && folder.back() == '/' ? folder : folder + "/";
  // Invisibility is a rule of names: nothing is examined per entry but the
  // few the folder's ".hidden" lists.
  const platform::InvisibleNames invisibleNames(folder);
  // The desktop's application bundles are entries of their folder, on disk or not.
  std::vector<std::string> bundleNames = platform::installedBundleNamesInFolder(folder);
  std::unordered_set<std::string> listedNames;
  // An unreadable folder yields no entries from disk but still yields its installed bundle names.
  if (DIR* directory = ::opendir(folder.c_str())) {
    while (const dirent* entry = ::readdir(directory)) {
      const std::string name = entry->d_name;
      if (name == "." || name == "..") continue;
      std::string path = prefix + name;
      // A link to nothing cannot be examined; it stays unless a dot name hides it.
      const bool invisible = invisibleNames.contains(name) &&
                             (name.front() == '.' || platform::copyItemInfoForPath(path).has_value());
      if (!invisible) entries.push_back({std::move(path), entry->d_type});
      // Disk names are remembered only when bundle names need merging, so a bundle already on disk
      // is not listed twice.
      if (!bundleNames.empty()) listedNames.insert(name);
    }
    ::closedir(directory);
  }
  // Bundles not on disk are appended after the disk entries, with unknown type.
  for (const auto& name : bundleNames)
    if (!invisibleNames.contains(name) && listedNames.insert(name).second)
      entries.push_back({prefix + name, DT_UNKNOWN});
  return entries;
}

std::vector<std::string> sortListedEntries(std::vector<ListedEntry> listed,
                                           const FolderSettings& settings) {
  const std::int32_t type = settings.contentsSortType();
  const std::int32_t order = settings.contentsSortOrder();
  const std::int32_t segregation = settings.contentsSortSegregation();
  // Segregation 0 puts folders first and 2 puts them last; any other value mixes them.
  const bool grouped = segregation == 0 || segregation == 2;
  // Type 1 sorts by creation date, type 2 by modification date, and type 0 by name.
  const bool byDate = type == 1 || type == 2;

  // Only the date the sort compares is read, every entry's at once; an entry
  // gone since the listing is no folder and has no date.
  std::vector<std::optional<double>> dates;
  if (byDate) {
    std::vector<std::string> paths;
    paths.reserve(listed.size());
    for (const auto& item : listed) paths.push_back(item.path);
    dates.reserve(listed.size());
    // dates[i] is taken as listed[i]'s date below, so each reader's results must line up with
    // paths.
    if (type == 1) {
      for (const auto& created : platform::creationDatesOfItemsAtPaths(paths))
        dates.push_back(created ? std::optional(dateValue(*created)) : std::nullopt);
    } else {
      for (const auto& attributes :
           platform::itemAttributesOfItemsAtPaths(paths, platform::kItemModificationDate))
        dates.push_back(attributes ? std::optional(dateValue(attributes->modificationDate))
                                   : std::nullopt);
    }
  }

  std::vector<SortEntry> entries;
  entries.reserve(listed.size());
  for (std::size_t i = 0; i < listed.size(); ++i) {
    auto& item = listed[i];
    SortEntry entry;
    bool present = true;
    if (byDate) {
      // An entry whose date could not be read is treated as gone: it keeps the earliest date and
      // is never a folder.
      present = dates[i].has_value();
      if (present) entry.date = *dates[i];
    }
    bool isDirectory = false;
    if (grouped && present) {
      // lstat rather than stat, so a link to a folder is not a folder here.
      if (item.type == DT_UNKNOWN) {
        struct stat st {};
        isDirectory = ::lstat(item.path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
      } else {
        isDirectory = item.type == DT_DIR;
      }
    }
    // Packages count as files in the grouping.
    if (grouped)
      entry.isFolder = isDirectory && !platform::Workspace::shared().isFilePackageAtPath(item.path);
    entry.path = std::move(item.path);
    entries.push_back(std::move(entry));
  }

  // Folding is the name sort's main cost; a large folder's names fold side by side.
  if (type == 0) {
    // Example: 2500 entries make 3 pieces, covering 0–1023, 1024–2047 and 2048–2499. Each piece
    // writes only its own entries' names, so the pieces need no locking.
    constexpr std::size_t kNamesPerPiece = 1024;
    const std::size_t pieces = (entries.size() + kNamesPerPiece - 1) / kNamesPerPiece;
    platform::dispatchApply(pieces, [&](std::size_t piece) {
      const std::size_t end = std::min(entries.size(), (piece + 1) * kNamesPerPiece);
      for (std::size_t i = piece * kNamesPerPiece; i < end; ++i)
        entries[i].name = caseFolded(lastPathComponent(entries[i].path));
    });
  }

  // Any other type compares equal throughout, as do entries of equal keys:
  // those keep their listing order.
  std::stable_sort(entries.begin(), entries.end(), [&](const SortEntry& a, const SortEntry& b) {
    if (grouped && a.isFolder != b.isFolder) return segregation == 0 ? a.isFolder : b.isFolder;
    if (type != 0 && !byDate) return false;
    // The arguments are swapped: with order 1, larger keys come first, and with order -1, smaller
    // keys come first.
    const long result = static_cast<long>(compareKeys(b, a, type)) * order;
    return result < 0;
  });

  std::vector<std::string> sorted;
  sorted.reserve(entries.size());
  for (auto& entry : entries) sorted.push_back(std::move(entry.path));
  return sorted;
}

}  // namespace

std::string FolderItem::caseFoldedName(const std::string& name) {
  return caseFolded(name);
}

std::shared_ptr<FolderItem> FolderItem::itemWithFrame(platform::Rect frame,
                                                      const std::optional<std::string>& name,
                                                      const std::string& path) {
  return makeWithFrame<FolderItem>(frame, name, path);
}

std::shared_ptr<FolderItem> FolderItem::itemWithFrame(platform::Rect frame,
                                                      const platform::PlistDictionary& savedState) {
  return makeWithState<FolderItem>(frame, savedState);
}

const ItemClass& FolderItem::itemClass() {
  // Made once, on first call.
  static const ItemClass record = itemClassRecord<FolderItem>("FolderItem", FolderItemName);
  return record;
}

void FolderItem::identifyMissingRepresentedItem() {
  if (!quorvant) return;
  auto self = shared_from_this();  // the row may let go of the item while the panel is up
  const auto urls = quorvant->runOpenPanelWithAllowFiles(false, true, std::nullopt, std::nullopt);
  // A cancelled panel or an empty choice leaves the item as it is; only the first chosen URL is
  // used.
  if (!urls || urls->empty()) return;
  if (auto path = platform::pathOfFileURL(urls->front())) representFileSystemObjectAtPath(*path);
}

std::int32_t FolderItem::labelDecorationStyle() const {
  return isSystemFolder_ ? 0 : 3;
}

bool FolderItem::mayUseInherentLabel() const {
  // The Trash never uses it; other folders use it only when the controller's settings ask for
  // folder name overlays.
  if (isTrashFolder_) return false;
  return quorvant && quorvant->settings() && quorvant->settings()->overlayFolderNames();
}

// ---------------------------------------------------------------- kinds

void FolderItem::setPath(const std::optional<std::string>& path) {
  // The folder kind is worked out again on every path change that goes through here.
  FileSystemItem::setPath(path);
  establishFolderType();
  // Files dropped on the folder's own view go into the folder, not into its
  // row; every initialiser comes through here once the view exists.
  if (auto view = itemView()) view->registerForDraggedTypes({platform::kPasteboardTypeFilenames});
}

void FolderItem::establishFolderType() {
  isSystemFolder_ = false;
  // Every flag is cleared first, so an item without a path is no kind at all.
  isDownloadsFolder_ = isDesktopFolder_ = isTrashFolder_ = isDropboxFolder_ = false;
  const auto& folder = path();
  if (folder) {
    // Exact comparisons: a trailing "/" or another letter case is another folder.
    isDownloadsFolder_ = systemFolderPath(kDownloadsDirectory) == *folder;
    isDesktopFolder_ = systemFolderPath(kDesktopDirectory) == *folder;
    isTrashFolder_ = lastPathComponent(*folder) == kTrashFolderName;
    auto cloud = neighbours().dropboxFolderPath();
    // The cloud folder is also compared as exact text.
    isDropboxFolder_ = cloud && *cloud == *folder;
    if (isDownloadsFolder_ || isDesktopFolder_ || isTrashFolder_ || isDropboxFolder_) {
      isSystemFolder_ = true;
    } else {
      // Stops at the first kind whose folder is this path.
      for (const unsigned* kind = kSystemFolderKinds; *kind != 0 && !isSystemFolder_; ++kind)
        isSystemFolder_ = systemFolderPath(*kind) == *folder;
      if (!isSystemFolder_)
        isSystemFolder_ =
            *folder == "/Applications/Utilities" || *folder == platform::expandTilde("~");
    }
  }
  // Only the Trash follows anything while the panel is up.
  setWantsIdlesDuringActivation(isTrashFolder_);
}

// ---------------------------------------------------------------- contents

std::vector<std::string> FolderItem::visibleContents() const {
  const auto& folder = path();
  // No path gives no contents.
  return folder ? visibleContentsOfFolderAtPath(*folder) : std::vector<std::string>{};
}

std::vector<std::string> FolderItem::visibleContentsOfFolderAtPath(const std::string& folder) {
  std::vector<std::string> paths;
  // The entry types are dropped; the result is unsorted, in listing order.
  for (auto& entry : listVisibleEntries(folder)) paths.push_back(std::move(entry.path));
  return paths;
}

bool FolderItem::isFileBeingDownloaded(const std::string& path) {
  // Judged by the name alone, with the three extensions compared case-sensitively, so "x.PART"
  // does not count as downloading.
  const std::string extension = pathExtension(path);
  return extension == "download" || extension == "crdownload" || extension == "part";
}

std::optional<std::vector<std::string>> FolderItem::downloadingContents(
    const std::vector<std::string>* visible) const {
  // Nullopt marks a folder that is not Downloads; an empty list means a Downloads folder with
  // nothing downloading.
  if (!isDownloadsFolder_) return std::nullopt;
  std::vector<std::string> downloading;
  // A caller that has already listed the folder passes its list, sparing a second listing.
  for (const auto& entry : visible ? *visible : visibleContents())
    if (isFileBeingDownloaded(entry)) downloading.push_back(entry);
  return downloading;
}

std::vector<std::string> FolderItem::accessibleContents(std::vector<std::string>* visible) const {
  // visible, when given, receives every visible entry, downloads included, in listing order. The
  // returned list leaves downloads out and is sorted.
  if (visible) visible->clear();
  const auto& folder = path();
  if (!folder) return {};
  auto listed = listVisibleEntries(*folder);
  if (visible) {
    visible->reserve(listed.size());
    for (const auto& entry : listed) visible->push_back(entry.path);
  }
  std::vector<ListedEntry> accessible;
  accessible.reserve(listed.size());
  for (auto& entry : listed)
    if (!isFileBeingDownloaded(entry.path)) accessible.push_back(std::move(entry));
  // Sorted by the folder's own settings, or by the defaults when there is no folder manager.
  return sortListedEntries(std::move(accessible), *settings());
}

std::vector<std::string> FolderItem::sortedContents(std::vector<std::string> paths,
                                                    const FolderSettings& settings) {
  std::vector<ListedEntry> listed;
  listed.reserve(paths.size());
  // Given paths carry no entry type, so the sort examines each one it needs to group.
  for (auto& path : paths) listed.push_back({std::move(path), DT_UNKNOWN});
  return sortListedEntries(std::move(listed), settings);
}

std::shared_ptr<FolderSettings> FolderItem::settings() const {
  if (auto manager = quorvant ? quorvant->manager<FolderManager>() : nullptr)
    return manager->settingsForFolderItem(*this);
  // Made once and shared by every item when there is no folder manager.
  static const auto defaults = FolderManager::makeDefaultSettings(true);
  return defaults;
}

void FolderItem::invokeContainedItems() {
  // Opens the sorted contents without asking, unlike openAllContainedItems.
  for (const auto& entry : accessibleContents()) platform::Workspace::shared().openFile(entry);
}

void FolderItem::openAllContainedItems() {
  const auto contents = accessibleContents();
  // Above the limit it asks first, and without a controller it then opens nothing. At or below the
  // limit everything opens.
  if (contents.size() > kOpenAllWithoutAskingLimit) {
    const std::string message = "There are " + std::to_string(contents.size()) + " items in the " +
                                name().value_or("") + " folder.  Do you wish to open them all?";
    if (!quorvant || !quorvant->getConfirmationWithTitle("Open All Items?", message, "Open Items"))
      return;
  }
  for (const auto& entry : contents) platform::Workspace::shared().openFile(entry);
}

// ---------------------------------------------------------------- Trash icon

void FolderItem::idle() {
  if (!quorvant) return;
  // Polls the Trash on each idle; only a change between empty and full refreshes the icon.
  const bool empty = quorvant->isSystemTrashEmpty();
  if (empty == lastTrashIsEmpty_) return;
  lastTrashIsEmpty_ = empty;
  updateIcon();
}

// ---------------------------------------------------------------- clean-up summary

bool FolderItem::shouldDisplayPopUpViewWithDelay(double& delay) const {
  // The delay is set even when no pop-up is wanted. The pop-up is wanted only when files or
  // folders are managed.
  delay = kCleanUpPopUpDelay;
  const auto record = settings();
  return record->manageFiles() || record->manageFolders();
}

platform::AttributedString FolderItem::cleanUpSummary() const {
  const auto record = settings();
  const platform::Color plainColor{1, 1, 1, 1};
  const platform::Color valueColor{0.5, 0.8, 0, 1};
  // Starts from attributedString(); plain pieces are appended in white and values in the value
  // colour.
  platform::AttributedString text = attributedString();
  auto plain = [&](const std::string& piece) { appendString(text, piece, plainColor); };
  auto value = [&](const std::string& piece) { appendString(text, piece, valueColor); };
  auto age = [](std::int64_t minutes) {
    return FolderSettings::textForContentsManagethresholdMinutes(minutes);
  };

  // The Trash summary is a single sentence about deleting old items and ignores the move settings.
  if (isTrashFolder_) {
    plain("Automatically ");
    value("Delete Items");
    plain(" which have been in the Trash longer than ");
    value(age(record->manageFilesThresholdMinutes()));
    return text;
  }
  bool first = true;
  // Paragraphs are separated by CR rather than each led by one. With files managed and tagged
  // items excluded, the text reads "Move Files whose … is older than … to …", then CR, then
  // "Except, do not move items which are tagged with the tag "Keep"".
  auto paragraph = [&] {
    if (!first) plain("\r");
    first = false;
  };
  auto movePiece = [&](const std::string& what, std::int32_t criterion, std::int64_t minutes,
                       std::int32_t destination) {
    paragraph();
    plain("Move " + what + " whose ");
    value(FolderSettings::textForContentsManageCriterion(criterion));
    plain(" is older than ");
    value(age(minutes));
    plain(" to ");
    value(FolderSettings::textForContentsManageDestination(destination));
  };
  if (record->manageFiles())
    movePiece("Files", record->manageFilesCriterion(), record->manageFilesThresholdMinutes(),
              record->manageFilesDestination());
  if (record->manageFolders())
    movePiece("Folders", record->manageFoldersCriterion(), record->manageFoldersThresholdMinutes(),
              record->manageFoldersDestination());
  const bool labelled = record->manageExcludeLabelledItems();
  const bool tagged = record->manageExcludeTaggedItems();
  if (labelled || tagged) {
    paragraph();
    plain("Except, do not move items which ");
    if (labelled) value("have any Finder Label");
    if (labelled && tagged) plain(" or ");
    if (tagged) value("are tagged with the tag \"Keep\"");
  }
  return text;
}

std::shared_ptr<platform::View> FolderItem::generatePopUpView() {
  platform::AttributedString text = cleanUpSummary();
  addShadowWithColor(text, platform::Color{0, 0, 0, 1});
  // The width is the plain string's width in 16-point HelveticaNeue-Light plus 10, truncated; the
  // height then follows from the text view's natural height at that width.
  const double width = std::trunc(
      platform::Font::fontWithName("HelveticaNeue-Light", 16).sizeOfString(text.string()).width +
      10);
  auto textView = std::make_shared<platform::TextView>(platform::Rect(0, 0, width, 0));
  textView->setTextStorage(std::move(text));
  const double height = std::trunc(naturalHeight(*textView));
  const platform::Rect frame(0, 0, width, height);
  textView->setFrame(frame);
  // Wrapped in a plain view with the same frame.
  auto view = std::make_shared<platform::View>(frame);
  view->addSubview(textView);
  return view;
}

// ---------------------------------------------------------------- drops

bool FolderItem::canReceiveDragOperation(platform::DraggingInfo&, std::int32_t dragTypes) {
  // Any drag that carries file URLs is accepted.
  return (dragTypes & kDragFlagFileURL) != 0;
}

bool FolderItem::receiveDragOperation(platform::DraggingInfo& drag,
                                      const std::vector<std::shared_ptr<DragItem>>& dragItems) {
  const auto& folder = path();
  // A folder item without a path refuses the drop.
  if (!folder) return false;
  std::vector<std::string> paths;
  // A drag item is skipped if it has no file URL entry or its entry is not a string that maps to a
  // path.
  for (const auto& dragItem : dragItems) {
    if (!dragItem) continue;
    auto it = dragItem->commonContents().find(DragContentsFileURLKey);
    if (it == dragItem->commonContents().end()) continue;
    if (const auto* url = std::any_cast<std::string>(&it->second))
      if (auto dropped = platform::pathOfFileURL(*url)) paths.push_back(*dropped);
  }
  // Only a source that offers copying alone is copied from.
  const bool copy = drag.draggingSourceOperationMask() == platform::kDragOperationCopy;
  // The copy or move runs after kDroppedFilesDelay on copies of the paths and the folder, so it
  // does not depend on the item. The drop returns true even when no path was found.
  platform::dispatchMainAsync(
      [paths = std::move(paths), folder = *folder, copy] {
        if (!quorvant) return;
        if (copy)
          quorvant->copyItems(paths, folder);
        else
          quorvant->moveItems(paths, folder);
      },
      kDroppedFilesDelay);
  return true;
}

// ---------------------------------------------------------------- active downloads

namespace {

// Reads a download bundle. Each entry without a plist extension is taken as the file being
// written, and each plist sets the expected size, or 0 when its total cannot be read. In both
// cases the last entry read wins.
DownloadItem downloadRecordForBundleAtPath(const std::string& bundle) {
  DownloadItem record;
  record.type = 0;
  record.downloadFilePath = bundle;
  DIR* directory = ::opendir(bundle.c_str());
  if (!directory) return record;
  while (const dirent* entry = ::readdir(directory)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    const std::string path = bundle + "/" + name;
    if (pathExtension(name) != "plist") {
      record.workFilePath = path;
      continue;
    }
    std::int64_t total = 0;
    if (auto bytes = platform::readFileContents(path, kMaximumBundlePlistBytes))
      if (auto value = platform::plistFromBytes(bytes->data(), bytes->size()))
        if (const auto* dictionary = value->dictionary())
          if (const auto* found = platform::find(*dictionary, kDownloadEntryProgressTotalToLoad)) {
            // An integer is taken as it is. A real, if finite and below 9e18 in size, replaces it,
            // truncated toward zero.
            if (const auto* integer = found->integer()) total = *integer;
            // Reals beyond the 64-bit range, or not numbers at all, say nothing.
            if (const auto* real = found->real();
                real && std::isfinite(*real) && std::fabs(*real) < 9.0e18)
              total = static_cast<std::int64_t>(*real);
          }
    record.fileSizeInBytes = total;
  }
  ::closedir(directory);
  return record;
}

}  // namespace

// Records are kept in downloads_ and looked up by bundle path; a bundle not yet seen is read once
// and added. A path that is neither known nor a .download bundle gives -1.
double FolderItem::downloadProgressPercentForItemAtPath(const std::string& path) {
  DownloadItem* record = nullptr;
  for (auto& download : downloads_)
    if (download.downloadFilePath == path) record = &download;
  if (!record && pathExtension(path) == kDownloadBundleExtension) {
    downloads_.push_back(downloadRecordForBundleAtPath(path));
    // The pointer is taken after push_back, so no earlier pointer into downloads_ is held across
    // the growth.
    record = &downloads_.back();
  }
  if (!record) return -1.0;
  record->bytesDownloaded = 0;
  // Sized, never opened: the browser is still writing it.
  struct stat status {};
  if (record->workFilePath && ::stat(record->workFilePath->c_str(), &status) == 0)
    record->bytesDownloaded = static_cast<std::int64_t>(status.st_size);
  // No total says nothing of the progress; more than the total is done.
  if (record->fileSizeInBytes <= 0) return -1.0;
  // Example: 250 bytes written of 1000 gives 0.25, and 1500 of 1000 gives 1.0.
  return std::min(1.0, static_cast<double>(record->bytesDownloaded) /
                           static_cast<double>(record->fileSizeInBytes));
}

std::shared_ptr<platform::Image> FolderItem::downloadImageForItemAtPath(const std::string& path) {
  double fraction = downloadProgressPercentForItemAtPath(path);
  // When progress is unknown, the spinner is shown, taken from the controller or else from the
  // main bundle.
  if (fraction < 0)
    return quorvant ? quorvant->imageNamed(kSpinnerImageName)
                    : platform::Bundle::main().imageNamed(kSpinnerImageName);
  fraction = std::min(fraction, 1.0);
  auto image = platform::Image::make(platform::Size{16, 16});
  image->draw(
      [fraction](platform::GraphicsContext& gc) {
        const platform::Point centre{8, 8};
        const double top = M_PI / 2;
        // Clockwise from twelve o'clock: the sector between the end angle and the top.
        gc.setColor(platform::Color{1.0, 0.5, 0, 0.8});
        gc.beginPath();
        gc.moveTo(centre);
        // Example: fraction 0.25 gives the arc from angle 0 to π/2; fraction 1 spans the full
        // circle.
        gc.arc(centre, 7, top - 2 * M_PI * fraction, top);
        gc.closePath();
        gc.fillPath();
        // Then a grey outline of the same radius is drawn over the whole circle.
        gc.setColor(platform::Color{1.0 / 3, 1.0 / 3, 1.0 / 3, 1});
        gc.beginPath();
        gc.arc(centre, 7, 0, 2 * M_PI);
        gc.closePath();
        gc.strokePath();
      },
      false);
  return image;
}

std::string FolderItem::savedDownloadedFileNamesPath() {
  return platform::expandTilde("~/Library/Preferences/com.velmora.quorvant.downloads");
}

namespace {

// What the downloads list keeps of the visible entries: their names, in
// listing order, less any name the list cannot hold (it would keep the whole
// list from being written).
std::vector<std::string> downloadsListNames(const std::vector<std::string>& visible) {
  std::vector<std::string> names;
  names.reserve(visible.size());
  for (const auto& entry : visible) {
    std::string name = lastPathComponent(entry);
    if (platform::isValidUTF8(name)) names.push_back(std::move(name));
  }
  return names;
}

}  // namespace

void FolderItem::saveDownloadedFileNames(const std::vector<std::string>* visible) {
  // Only the Downloads folder keeps a list, and the write result is dropped.
  if (!isDownloadsFolder_) return;
  platform::PlistArray names;
  for (auto& name : downloadsListNames(visible ? *visible : visibleContents()))
    names.emplace_back(std::move(name));
  (void)platform::writeStoredPlist(savedDownloadedFileNamesPath(), kDownloadsListStoreName,
                                   platform::PlistValue(names), kMaximumDownloadsListBytes);
}

void FolderItem::addNewlyDownloadedItemsToRecentlyAccessedItems(
    const std::vector<std::string>* given) {
  if (!isDownloadsFolder_) return;
  std::vector<std::string> listed;
  if (!given) listed = visibleContents();
  const auto& visible = given ? *given : listed;
  // Names in the stored list count as seen. Each visible name that is not seen, not downloading
  // and valid UTF-8 goes to the front of the recent items, which are capped at
  // kMaximumRecentlyAccessedItems.
  std::unordered_set<std::string> saved;
  // The list as stored, when every element is a name: kept as it is when
  // the folder still holds just these names in this order.
  std::optional<std::vector<std::string>> stored;
  const std::string listPath = savedDownloadedFileNamesPath();
  // When no list can be read, nothing counts as seen, so every eligible visible entry is added.
  if (auto value =
          platform::readStoredPlist(listPath, kDownloadsListStoreName, kMaximumDownloadsListBytes)) {
    if (const auto* names = value->array()) {
      stored.emplace();
      stored->reserve(names->size());
      for (const auto& name : *names) {
        if (const auto* text = name.string()) {
          saved.insert(*text);
          if (stored) stored->push_back(*text);
        } else {
          // A single non-string element means the list is rewritten below; its string elements
          // still count as seen.
          stored.reset();
        }
      }
    } else {
      // A root that is not a list is marked damaged and then overwritten by the save at the end.
      platform::markStoredFileDamaged(listPath, kDownloadsListStoreName, "its root is not a list");
    }
  }
  // Added in memory and stored once: the same list as one save per addition.
  bool added = false;
  for (const auto& entry : visible) {
    const std::string name = lastPathComponent(entry);
    if (saved.count(name) || isFileBeingDownloaded(entry) || !platform::isValidUTF8(name)) continue;
    if (!recentlyAccessedItems_) recentlyAccessedItems_.emplace();
    auto& items = *recentlyAccessedItems_;
    // An entry already in the list moves to the front instead of appearing twice.
    items.erase(std::remove(items.begin(), items.end(), entry), items.end());
    items.insert(items.begin(), entry);
    if (items.size() > kMaximumRecentlyAccessedItems) items.resize(kMaximumRecentlyAccessedItems);
    added = true;
  }
  // One save covers all the additions.
  if (added) saveRecentlyAccessedItems();
  // Writing the same list again would change nothing but cost a large folder dearly.
  if (stored && *stored == downloadsListNames(visible)) return;
  // The new list becomes the set of seen names for the next call.
  saveDownloadedFileNames(&visible);
}

// ---------------------------------------------------------------- recent items

std::string FolderItem::recentlyAccessedItemsKey() const {
  // Keyed by the folder path, so each folder has its own list.
  return folderStoreKey(path().value_or(""), ".recentItems");
}

void FolderItem::loadRecentlyAccessedItems() {
  // Any failure leaves no list at all, which is distinct from an empty list.
  recentlyAccessedItems_.reset();
  if (!quorvant) return;
  auto stored = quorvant->loadDictionaryForKey(recentlyAccessedItemsKey());
  if (!stored) return;
  const auto* value = platform::find(*stored, RecentlyAccessedItemsKey);
  const auto* list = value ? value->array() : nullptr;
  if (!list) return;
  std::vector<std::string> items;
  for (const auto& entry : *list) {
    // Capped at the limit; non-string elements are skipped without counting toward it.
    if (items.size() == kMaximumRecentlyAccessedItems) break;
    if (const auto* text = entry.string()) items.push_back(*text);
  }
  recentlyAccessedItems_ = std::move(items);
}

void FolderItem::saveRecentlyAccessedItems() {
  if (!quorvant) return;
  platform::PlistArray list;
  // With no list in memory, an empty one is saved.
  if (recentlyAccessedItems_)
    for (const auto& entry : *recentlyAccessedItems_) list.emplace_back(entry);
  platform::PlistDictionary dictionary{{RecentlyAccessedItemsKey, platform::PlistValue(list)}};
  (void)quorvant->saveDictionary(dictionary, recentlyAccessedItemsKey());
}

void FolderItem::addToRecentlyAccessedItems(const std::string& path) {
  if (!recentlyAccessedItems_) recentlyAccessedItems_.emplace();
  auto& items = *recentlyAccessedItems_;
  // Moves a path already present to the front; the list is cut to the limit and saved on each
  // call.
  items.erase(std::remove(items.begin(), items.end(), path), items.end());
  items.insert(items.begin(), path);
  if (items.size() > kMaximumRecentlyAccessedItems) items.resize(kMaximumRecentlyAccessedItems);
  saveRecentlyAccessedItems();
}

void FolderItem::removeFromRecentlyAccessedItems(const std::string& path) {
  // Removes only the first match and does not save.
  if (!recentlyAccessedItems_) return;
  auto& items = *recentlyAccessedItems_;
  if (auto found = std::find(items.begin(), items.end(), path); found != items.end())
    items.erase(found);
}

void FolderItem::pruneRecentItemsList() {
  if (!recentlyAccessedItems_) return;
  auto& items = *recentlyAccessedItems_;
  // Walks from back to front, so erasing does not shift entries still to be checked; the pruned
  // list is not saved here.
  for (auto index = items.size(); index-- > 0;)
    if (!platform::fileExistsAtPath(items[index])) items.erase(items.begin() + index);
}
