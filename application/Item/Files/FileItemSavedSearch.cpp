// Saved searches: the configure menu of a saved search lists its current
// results, and choosing one opens that file.
#include <algorithm>
#include <filesystem>
#include <fstream>

#include "ImageManager/ImageManager.h"
#include "Item/Files/FileItem.h"
#include "Quorvant/Quorvant.h"
#include "TabRow/TabRowServices.h"
#include "common/Utilities/FileTypes.h"
#include "platform/Clock.h"
#include "platform/FileOperations.h"
#include "platform/Paths.h"
#include "platform/RtfReader.h"
#include "platform/RunLoop.h"
#include "platform/SavedSearch.h"
#include "platform/Window.h"
#include "platform/Workspace.h"

namespace fs = std::filesystem;

namespace {

// Text of the notice shown while result entries are being made.
const std::string kSearchingNotice = "- Searching -";
const std::string kUnableToExecuteSavedSearch = "Unable to Execute Saved Search";
// Making the entries shows the notice only once it takes longer than this,
// and then keeps it up at least kSearchingNoticeMinimumTime.
constexpr double kSearchingNoticeDelay = 0.25;
constexpr double kSearchingNoticeMinimumTime = 1.0;
// How long the run loop runs right after the notice appears, so it gets drawn before the work goes
// on.
constexpr double kSearchingNoticeDrawTime = 0.001;
// Result icons are scaled to this square side.
constexpr double kResultImageSide = 18;
// The headers stand at the start of a message; the rest is not read.
constexpr std::size_t kMaximumMailMessageBytes = 256 * 1024;

// Trailing slashes are dropped first: "/a/b/" gives "b", "/" stays "/", and a name without a slash
// comes back whole.
std::string lastPathComponent(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  const auto slash = path.rfind('/');
  return slash == std::string::npos || path.size() == 1 ? path : path.substr(slash + 1);
}

// "a&q=x&b" split at "&" gives "a", "q=x" and "b"; text without the separator comes back as one
// part.
std::vector<std::string> split(const std::string& text, const std::string& separator) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (auto at = text.find(separator); at != std::string::npos; at = text.find(separator, start)) {
    parts.push_back(text.substr(start, at - start));
    start = at + separator.size();
  }
  parts.push_back(text.substr(start));
  return parts;
}

// The search tool finds saved searches only in the saved searches folder
// itself: the folder's full path decides, not its name.
bool isInSavedSearchesFolder(const std::string& path) {
  auto normal = [](const fs::path& p) {
    // Normalizing and dropping trailing slashes make "/x/y/" and "/x/./y" compare equal.
    std::string s = p.lexically_normal().string();
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    return s;
  };
  return normal(fs::path(path).parent_path()) == normal(platform::savedSearchesDirectory());
}

std::shared_ptr<platform::Image> resultImage(const std::shared_ptr<platform::Image>& image) {
  // A null image stays null.
  return image ? image->scaledToSize({kResultImageSide, kResultImageSide}) : nullptr;
}

}  // namespace

void FileItem::appendSavedSearchEntries(
    std::vector<std::shared_ptr<platform::MenuItem>>& menuItems) {
  // A file that is not a saved search gets nothing, not even the separator.
  if (!path() || !FileManagerUtilities::fileAtPathIsSavedSearch(*path()) || !quorvant) return;
  const std::string file = *path();
  std::string searchName = fs::path(file).stem().string();
  std::optional<std::string> copyPath;
  bool copyFailed = false;
  // A search outside the folder is copied in under a fresh UUID name so the tool can find it, and
  // that copy is removed at the end.
  if (!isInSavedSearchesFolder(file)) {
    searchName = quorvant->generateUUID();
    copyPath = platform::savedSearchesDirectory() + "/" + searchName + ".savedSearch";
    // A true result from the copy counts as failure.
    copyFailed = static_cast<bool>(
        platform::copyFileSystemObject(file, *copyPath, platform::AddedDate::Keep));
  }
  menuItems.push_back(platform::MenuItem::separatorItem());
  // On failure the menu gets one disabled entry instead of results.
  if (copyFailed) {
    auto unable = platform::MenuItem::make(kUnableToExecuteSavedSearch);
    unable->setEnabled(false);
    menuItems.push_back(unable);
    return;
  }

  // The search runs before the clock starts, so the notice delay measures only the time spent
  // making entries.
  const auto paths = platform::runSavedSearch(searchName);
  auto& clock = platform::clock();
  auto& runLoop = platform::RunLoop::main();
  const double start = clock.now();
  std::shared_ptr<platform::Window> notice;
  double shownAt = 0;
  std::vector<std::shared_ptr<platform::MenuItem>> entries;
  const std::weak_ptr<Item> self = weak_from_this();
  for (const auto& result : paths) {
    if (result.empty()) continue;
    // The notice is made once, when making entries has taken more than kSearchingNoticeDelay.
    if (!notice && clock.now() - start > kSearchingNoticeDelay) {
      notice = quorvant->createQuorvantNotification(kSearchingNotice);
      shownAt = clock.now();
      quorvant->showQuorvantNotification(notice);
      runLoop.runUntil(clock.now() + kSearchingNoticeDrawTime, runLoop.currentMode());
    }
    // Skipped results, such as build-product paths, give no entry.
    if (auto entry = menuItemForSearchPath(result)) {
      entry->setTarget(self);
      entry->setEnabled(true);
      entry->setRepresentedObject(result);
      entries.push_back(entry);
    }
  }
  // Stable, so results with equal titles keep the search's order.
  std::stable_sort(entries.begin(), entries.end(),
                   [](const auto& a, const auto& b) { return a->title() < b->title(); });
  menuItems.insert(menuItems.end(), entries.begin(), entries.end());

  if (notice) {
    // Waits on the run loop, so timers and input go on meanwhile.
    const double until = shownAt + kSearchingNoticeMinimumTime;
    while (clock.now() < until) runLoop.runUntil(until, runLoop.currentMode());
    notice->orderOut();
  }
  if (copyPath) {
    // Made under a fresh name above: whatever stands there is the copy.
    std::error_code ignored;
    fs::remove_all(*copyPath, ignored);
  }
}

std::shared_ptr<platform::MenuItem> FileItem::menuItemForSearchPath(const std::string& path) {
  std::optional<std::string> messageText;
  // Only mail message files are read, and only for their headers.
  if (FileManagerUtilities::pathExtension(path) == "emlx")
    messageText = mailMessageTextAtPath(path);
  auto shown = searchResultTitle(path, messageText);
  if (!shown) return nullptr;
  const std::weak_ptr<Item> self = weak_from_this();
  auto entry =
      platform::MenuItem::make(shown->title, [self](const std::shared_ptr<platform::MenuItem>& m) {
        if (auto item = std::dynamic_pointer_cast<FileItem>(self.lock()))
          item->searchResultSelected(m);
      });
  entry->setRepresentedObject(path);
  if (!shown->imageName.empty()) {
    // Without a controller a named image is not looked up, and the entry has no image.
    if (quorvant) entry->setImage(resultImage(quorvant->imageNamed(shown->imageName)));
    return entry;
  }
  if (auto images = quorvant ? quorvant->imageManager() : nullptr) {
    std::weak_ptr<platform::MenuItem> weakEntry = entry;
    // The callback may set the icon later through a weak entry, so an entry that is already gone
    // is left alone.
    auto icon = images->iconForFile(
        path, [weakEntry](const std::shared_ptr<platform::Image>& image, const std::string&) {
          if (auto e = weakEntry.lock()) e->setImage(resultImage(image));
        });
    // The returned icon is used only when the callback has not already set one.
    if (!entry->image()) entry->setImage(resultImage(icon));
  }
  return entry;
}

void FileItem::searchResultSelected(const std::shared_ptr<platform::MenuItem>& sender) {
  if (!sender) return;
  // Does nothing unless the entry holds a path string.
  const auto* result = std::any_cast<std::string>(&sender->representedObject());
  if (!result) return;
  const std::string path = *result;
  if (quorvant) quorvant->dismissQuorvant();
  (void)platform::Workspace::shared().openFile(path);
}

// Lines end at CR or LF. For "From: a\nSubject: Hi" and header "Subject: ", the first line fails
// the match, start moves to 8, and "Subject: Hi" is returned. A header longer than the rest of its
// line never matches.
std::string FileItem::lineFromEmailContents(const std::string& contents,
                                            const std::string& header) {
  std::size_t start = 0;
  while (start <= contents.size()) {
    auto end = contents.find_first_of("\r\n", start);
    if (end == std::string::npos) end = contents.size();
    if (contents.compare(start, header.size(), header) == 0 && end - start >= header.size())
      return contents.substr(start, end - start);
    // After the last line start goes past the size, which ends the loop.
    start = end + 1;
  }
  return {};
}

std::optional<FileItem::SearchResultTitle> FileItem::searchResultTitle(
    const std::string& path, const std::optional<std::string>& messageText) {
  // Paths inside Xcode build products give no title, so no entry.
  if (path.find("Xcode/DerivedData") != std::string::npos) return std::nullopt;
  const std::string extension = FileManagerUtilities::pathExtension(path);
  if (extension == "webhistory") {
    // A history entry's file name carries the page's address.
    for (const auto& part : split(path, "&"))
      if (part.starts_with("q=") && part.size() > 2)
        return SearchResultTitle{tabrow::displayableName("Web Search: " + part.substr(2)),
                                 "WebPage"};
    // Otherwise the part before the last "%2F": "a%2Fb%2Fc.webhistory" gives "Web Search: b".
    if (auto parts = split(path, "%2F"); parts.size() > 2)
      return SearchResultTitle{tabrow::displayableName("Web Search: " + parts[parts.size() - 2]),
                               "WebPage"};
  }
  if (extension == "emlx" && messageText)
    return SearchResultTitle{
        // The header names stay in the title, as in "Email: Subject: Hi - From: Bob"; a missing
        // header adds an empty piece.
        tabrow::displayableName("Email: " + lineFromEmailContents(*messageText, "Subject: ") +
                                " - " + lineFromEmailContents(*messageText, "From: ")),
        "EmailIcon"};
  // Everything else shows its last path component and takes the file's own icon.
  return SearchResultTitle{tabrow::displayableName(lastPathComponent(path)), {}};
}

std::optional<std::string> FileItem::mailMessageTextAtPath(const std::string& path) {
  std::error_code error;
  if (!fs::is_regular_file(path, error)) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  const auto size = fs::file_size(path, error);
  // One byte past the bound is asked for, so a read that fills the buffer shows that the file goes
  // on past the bound; without a size the full bound plus one is read.
  std::string text(error ? kMaximumMailMessageBytes + 1
                         : std::min<std::uintmax_t>(size + 1, kMaximumMailMessageBytes + 1),
                   '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<std::size_t>(in.gcount()));
  if (text.size() <= kMaximumMailMessageBytes)
    return platform::isValidUTF8(text) ? std::optional(text) : std::nullopt;
  // Cut at the bound: a character split there is dropped.
  text.resize(kMaximumMailMessageBytes);
  // Checks with zero to three trailing bytes removed, enough to drop a character that the bound
  // split; an invalid byte earlier on still gives none.
  for (int drop = 0; drop < 4 && !text.empty(); ++drop) {
    if (platform::isValidUTF8(text)) return text;
    text.pop_back();
  }
  return std::nullopt;
}
