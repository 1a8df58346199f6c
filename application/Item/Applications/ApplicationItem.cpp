/*
 * Implements the application item: every factory registers the item's view for file drags, and
 * setPath refreshes both the cached identifier and the icon. Invoke, quit, hide and window cycling
 * find the application by the identifier read fresh from the bundle at the item's path. Cycling
 * shows one window at a time in a pop-up and records it, and a later invoke raises that window.
 * Showing the row, releasing the windows or a deselection without a pending invocation clears the
 * choice. Invoking, reopening after a quit and opening dropped files run later on the main loop.
 */
#include "Item/Applications/ApplicationItem.h"

#include <filesystem>

#include "ApplicationManager/ApplicationManager.h"
#include "ImageManager/ImageManager.h"
#include "Item/ItemView.h"
#include "Quorvant/Quorvant.h"
#include "DragAndDrop/DragItem.h"
#include "TabRow/TabRow.h"
#include "Views/LabelView.h"
#include "WindowManager/Window.h"
#include "WindowManager/WindowManager.h"
#include "platform/Alert.h"
#include "platform/Bundle.h"
#include "platform/Dispatch.h"
#include "platform/Dragging.h"
#include "platform/FileURL.h"
#include "platform/ImageView.h"
#include "platform/OpenPanel.h"
#include "platform/Sound.h"

namespace {
// The invoke work runs on a later pass of the main run loop rather than inside the caller.
constexpr double kInvokeDelay = 0.001;
// Dropped files are opened this many seconds after the drop has been accepted.
constexpr double kOpenDroppedFilesDelay = 0.1;
// Seconds the failure notice for dropped files stays up.
constexpr double kNoticeDuration = 3.0;

}  // namespace

std::shared_ptr<ApplicationItem> ApplicationItem::itemWithFrame(
    platform::Rect frame, const std::optional<std::string>& name, const std::string& path) {
  auto item = makeWithFrame<ApplicationItem>(frame, name, path);
  // Registration goes through itemView(), so it takes effect only when the new item already has a
  // view.
  if (item) item->registerDragTypes();
  return item;
}

std::shared_ptr<ApplicationItem> ApplicationItem::itemWithFrame(
    platform::Rect frame, const std::string& bundleIdentifier,
    const std::optional<std::string>& name, const std::string& path) {
  auto item = makeWithFrame<ApplicationItem>(frame, name, path);
  if (item) {
    // The given identifier is stored without reading the bundle; a later setPath replaces it with
    // the one read from disk.
    item->bundleIdentifier_ = bundleIdentifier;
    item->registerDragTypes();
  }
  return item;
}

std::shared_ptr<ApplicationItem> ApplicationItem::itemWithFrame(
    platform::Rect frame, const platform::PlistDictionary& savedState) {
  auto item = makeWithState<ApplicationItem>(frame, savedState);
  if (item) item->registerDragTypes();
  return item;
}

const ItemClass& ApplicationItem::itemClass() {
  static const ItemClass record =
      itemClassRecord<ApplicationItem>("ApplicationItem", kApplicationItem);
  return record;
}

void ApplicationItem::setPath(const std::optional<std::string>& path) {
  FileSystemItem::setPath(path);
  // Empty when the new path is null or holds no readable bundle.
  bundleIdentifier_ = bundleItentifierOfApplicationItem();
  // A relocated item shows the new application's icon.
  updateIcon();
}

std::shared_ptr<platform::Image> ApplicationItem::getBaseIconImage() {
  // Paths without a readable bundle fall back to the file system item's icon; only bundles go
  // through the icon cache.
  if (!path() || !platform::Bundle::bundleWithPath(*path()))
    return FileSystemItem::getBaseIconImage();
  // Rows are rebuilt on every application change: the icons come from the cache.
  auto manager = quorvant ? quorvant->imageManager() : nullptr;
  if (manager) {
    // The cache is keyed by path, so items for the same bundle share one image.
    if (auto found = manager->iconCache().find(*path()); found != manager->iconCache().end())
      return found->second->image;
  }
  auto image = platform::Workspace::shared().iconForFile(*path());
  // A fetched icon is stored so the next lookup for this path hits the cache.
  if (manager) manager->cacheImageAsIcon(image, *path());
  return image;
}

void ApplicationItem::updateIcon() {
  // While an icon is pending, the current image is kept.
  if (iconIsPending()) return;
  setImage(getBaseIconImage());
}

std::string ApplicationItem::bundleItentifierOfApplicationItem() const {
  if (!path()) return {};
  auto bundle = platform::Bundle::bundleWithPath(*path());
  return bundle ? bundle->bundleIdentifier() : std::string();
}

// ---------------------------------------------------------------- hidden state

void ApplicationItem::setMarkedAsHidden(bool flag) {
  markedAsHidden_ = flag;
  updateViewAlphaValue();
}

void ApplicationItem::setDimWhenMarkedAsHidden(bool flag) {
  dimWhenMarkedAsHidden_ = flag;
  updateViewAlphaValue();
}

void ApplicationItem::updateViewAlphaValue() {
  if (auto view = itemView()) view->setAlphaValue(intrinsicAlphaValue());
}

float ApplicationItem::intrinsicAlphaValue() const {
  // Only both flags together dim the item: hidden and set to dim gives 0.5, hidden alone stays at
  // 1.0.
  return markedAsHidden_ && dimWhenMarkedAsHidden_ ? 0.5f : 1.0f;
}

// ---------------------------------------------------------------- invoke

void ApplicationItem::invoke() {
  // Invoking clears the hidden mark first, which also restores the view's alpha.
  setMarkedAsHidden(false);
  // The block holds the item so it still exists when the delayed work runs.
  auto self = std::static_pointer_cast<ApplicationItem>(shared_from_this());
  // The window chosen now is the one raised, whatever clears the choice meanwhile.
  auto window = windowToRaiseOnInvocation_;
  platform::RunLoop::main().performAfterDelay(
      performToken_, "invoke",
      [self, window] {
        // The identifier is read when the block runs, not when invoke was called.
        const std::string identifier = self->bundleItentifierOfApplicationItem();
        if (!identifier.empty()) {
          auto running =
              platform::RunningApplication::runningApplicationsWithBundleIdentifier(identifier);
          // A running Finder is only activated, and the chosen window is not raised. In every
          // other case the item's URL is launched and the window, if one was chosen, is brought to
          // the front.
          if (!running.empty() && identifier == kFinderBundleIdentifier) {
            (void)running.front()->activateWithOptions(
                platform::kApplicationActivateIgnoringOtherApps);
            return;
          }
        }
        if (auto url = self->url())
          (void)platform::Workspace::shared().launchApplicationAtURL(*url, 0);
        if (window) window->bringToFront();
      },
      kInvokeDelay);
}

// ---------------------------------------------------------------- windows

void ApplicationItem::tabRowWillBeDisplayed() {
  // Each showing of the row restarts cycling before the first window and drops any pending raise.
  dataCylcingIndex_ = -1;
  windowToRaiseOnInvocation_.reset();
}

void ApplicationItem::wasDeselected() {
  FileSystemItem::wasDeselected();
  // The panel's dismissal deselects the item it is about to invoke.
  if (!invocationIsPending()) windowToRaiseOnInvocation_.reset();
  if (quorvant) quorvant->dismissPopUpViewForItem(shared_from_this());
}

void ApplicationItem::buildWindowsArrayForRunningApplication(
    const std::shared_ptr<platform::RunningApplication>& application) {
  auto manager = quorvant ? quorvant->windowManager() : nullptr;
  // Empty when no application is given or no window manager is reachable.
  windows_ = application && manager ? manager->windowsForApplicationWithBundleIdentifier(
                                          application->bundleIdentifier(), true)
                                    : std::vector<std::shared_ptr<Window>>{};
}

void ApplicationItem::releaseWindowsArray() {
  windows_.clear();
  windowToRaiseOnInvocation_.reset();
}

// Each call shows the next window. The first call (index -1) sets the index to 0 and builds the
// window list, and later calls add one. Past the end the index wraps to 0, so with 3 windows the
// calls show 0, 1, 2, 0. The list is built only on the first call, so windows opened later appear
// only after the row is shown again.
void ApplicationItem::performDataCycling() {
  windowToRaiseOnInvocation_.reset();
  auto running = runningApplicationWithBundleIdentifier(bundleItentifierOfApplicationItem());
  // A hidden application is unhidden on every cycling step, even when it has no windows to show.
  if (running && running->isHidden()) (void)running->unhide();
  if (dataCylcingIndex_ == -1) {
    dataCylcingIndex_ = 0;
    buildWindowsArrayForRunningApplication(running);
  } else {
    ++dataCylcingIndex_;
  }
  auto self = shared_from_this();
  // The previous pop-up is dismissed before a new one is presented.
  if (quorvant) quorvant->dismissPopUpViewForItem(self);
  // With no windows nothing is shown and no window is chosen, though the index has already moved.
  if (windows_.empty() || !quorvant) return;
  platform::Size size = quorvant->maximumPopUpViewSizeForItem(self);
  // The pop-up gets 90% of the allowed size: 800 by 600 becomes 720 by 540.
  size = {size.width * 0.9, size.height * 0.9};
  if (dataCylcingIndex_ >= static_cast<std::int64_t>(windows_.size())) dataCylcingIndex_ = 0;
  auto window = windows_[static_cast<std::size_t>(dataCylcingIndex_)];
  std::shared_ptr<platform::View> view;
  // Without a window image a 500 by 300 label with the window's title stands in.
  if (auto image = window->imageWithMaximumSize(size, 2, 2, nullptr)) {
    view = std::make_shared<platform::ImageView>(image);
  } else {
    auto label = std::make_shared<LabelView>(platform::Rect(0, 0, 500, 300));
    label->setRenderBackground(true);
    label->setBackgroundColor(platform::Color::white());
    label->setCornerRadius(5);
    label->setRenderBorder(true);
    label->setBorderColor(platform::Color::black());
    label->setBorderWidth(3);
    label->setTextColor(platform::Color{0.33, 0.33, 0.33, 1});
    label->setText("\"" + window->title() + "\"\r\n\r\n(Window Image Unavailable)");
    view = label;
  }
  quorvant->presentPopUpView(view, self);
  // The choice is recorded only after the pop-up is presented, and it is what invoke raises.
  windowToRaiseOnInvocation_ = window;
}

// ---------------------------------------------------------------- quit and hide

std::shared_ptr<platform::RunningApplication>
ApplicationItem::runningApplicationWithBundleIdentifier(const std::string& bundleIdentifier) const {
  // An empty identifier, as from a path with no readable bundle, matches nothing.
  if (bundleIdentifier.empty()) return nullptr;
  auto manager = quorvant ? quorvant->applicationManager() : nullptr;
  if (!manager) return nullptr;
  // The first running entry with the identifier wins.
  for (const auto& running : manager->runningApplications())
    if (running->bundleIdentifier() == bundleIdentifier) return running;
  return nullptr;
}

void ApplicationItem::quit() {
  const std::string identifier = bundleItentifierOfApplicationItem();
  // The Finder is never quit; the user only hears a beep.
  if (identifier == kFinderBundleIdentifier) {
    platform::beep();
    return;
  }
  auto running = runningApplicationWithBundleIdentifier(identifier);
  auto manager = quorvant ? quorvant->applicationManager() : nullptr;
  auto record = manager ? manager->applicationWithBundleIdentifier(identifier, false) : nullptr;
  // Becomes true only when the confirmation below is shown and accepted, and only then is the
  // application manager told of the quit.
  bool confirmed = false;
  // Nothing running: nothing to confirm or quit.
  if (running && record && record->shouldBeEnsuredToBeRunning() &&
      !optionKeyMenuItemAlterationInProgress_) {
    const std::string name = running->localizedName();
    // The interaction brackets the modal alert. endUserInteraction runs before the answer is
    // checked, so both outcomes leave the pair balanced.
    quorvant->beginUserInteraction();
    auto alert = platform::Alert::alertWithMessageText(
        "Quit Application", "Cancel", "Quit", "",
        name + " is configured to be automatically running " +
            record->ensureRunningSettingQualifierText().value_or("") +
            ".  If you quit it now, it will stay quit until " +
            record->dayAtWhichNextEligibleToAutoRun() +
            " (when it becomes elligible again to auto-run) or until you open it yourself.");
    const long answer = alert->runModal();
    quorvant->endUserInteraction();
    // Any answer other than kAlertAlternateReturn leaves the application running and the item
    // unchanged.
    if (answer != platform::kAlertAlternateReturn) return;
    confirmed = true;
  }
  // Selection moves to the following item, or the nearest one, before the application goes away.
  if (auto row = tabRow()) row->selectItemAtIndexOrNearest(row->indexOfSelectedItem() + 1);
  // Half alpha marks the item while the application quits.
  if (auto view = itemView()) view->setAlphaValue(0.5);
  if (running && !running->isTerminated()) (void)running->terminate();
  if (confirmed && manager) manager->quitApplicationWithBundleIdentifier(identifier);
  if (optionKeyMenuItemAlterationInProgress_) {
    // An option-key quit becomes a restart: reopening is tried at 2, 5 and 10 seconds. Each try
    // returns while the application still runs, so the first try that finds it gone opens it and
    // the later ones do nothing.
    for (double delay : {2.0, 5.0, 10.0}) openApplicationWithBundleIdentifier(identifier, delay);
  }
}

void ApplicationItem::openApplicationWithBundleIdentifier(const std::string& bundleIdentifier,
                                                          double afterDelay) {
  // Not tied to the item: a quit makes its row rebuild, which frees the item
  // long before the reopen is due.
  platform::dispatchMainAsync(
      [bundleIdentifier] {
        // Reopened only while it does not run: a quit that never finished is left alone.
        if (!platform::RunningApplication::runningApplicationsWithBundleIdentifier(bundleIdentifier)
                 .empty())
          return;
        auto& workspace = platform::Workspace::shared();
        // Nothing opens when no bundle with the identifier can be found.
        if (auto path = workspace.absolutePathForAppBundleWithIdentifier(bundleIdentifier))
          (void)workspace.openFile(*path);
      },
      afterDelay);
}

void ApplicationItem::identifyMissingRepresentedItem() {
  if (!quorvant) return;
  auto self = shared_from_this();  // the row may let go of the item while the panel is up
  // The panel is limited to app bundles and starts in /Applications.
  const auto urls = quorvant->runOpenPanelWithAllowFiles(
      true, true, std::vector<std::string>{"app"}, platform::fileURLWithPath("/Applications"));
  // A cancelled panel or an empty selection leaves the item as it was; only the first chosen URL
  // is used.
  if (!urls || urls->empty()) return;
  if (auto path = platform::pathOfFileURL(urls->front())) representFileSystemObjectAtPath(*path);
}

void ApplicationItem::hide() {
  if (auto running = runningApplicationWithBundleIdentifier(bundleItentifierOfApplicationItem());
      running && !running->isTerminated())
    (void)running->hide();
  // The item is marked hidden even when its application is not running.
  setMarkedAsHidden(true);
}

// ---------------------------------------------------------------- drops

void ApplicationItem::registerDragTypes() {
  // Its own view takes file drags, so a file dropped on it is not the row's.
  if (auto view = itemView()) view->registerForDraggedTypes({platform::kPasteboardTypeFilenames});
}

bool ApplicationItem::canReceiveDragOperation(platform::DraggingInfo&, std::int32_t dragTypes) {
  // Only the file URL bit decides; other drag types are refused.
  return (dragTypes & kDragFlagFileURL) != 0;
}

bool ApplicationItem::receiveDragOperation(
    platform::DraggingInfo&, const std::vector<std::shared_ptr<DragItem>>& dragItems) {
  // The item records itself as the receiver of this drop.
  if (quorvant)
    quorvant->setDragAndDropReceiver(std::static_pointer_cast<ApplicationItem>(shared_from_this()));
  std::vector<std::string> urls;
  for (const auto& dragItem : dragItems) {
    // Null drag items, items without a file URL entry and entries that do not hold a std::string
    // are skipped.
    if (!dragItem) continue;
    auto it = dragItem->commonContents().find(DragContentsFileURLKey);
    if (it == dragItem->commonContents().end()) continue;
    if (auto* url = std::any_cast<std::string>(&it->second)) urls.push_back(*url);
  }
  const auto application = path();
  // Without a path nothing is opened, yet the drop still counts as accepted.
  if (!application) return true;
  // The files open even when the row rebuilds its items before they are due.
  platform::dispatchMainAsync(
      [application = *application, urls] {
        // A failure is counted when a URL gives no path or when opening the file in the
        // application returns false.
        long failures = 0;
        // By the item's own bundle, not by a name another application may share.
        for (const auto& url : urls)
          if (auto file = platform::pathOfFileURL(url);
              !file || !platform::Workspace::shared().openFile(*file, application))
            ++failures;
        if (failures == 0 || !quorvant) return;
        // One dropped URL gives "Could not Open File". Several URLs with one failure give "Could
        // not Open One File". Three failures out of five give "3 Files could not be Opened".
        std::string text = urls.size() == 1 ? "Could not Open File"
                           : failures == 1
                               ? "Could not Open One File"
                               : std::to_string(failures) + " Files could not be Opened";
        quorvant->displayQuorvantNotification(text, kNoticeDuration);
      },
      kOpenDroppedFilesDelay);
  // The result is true whatever later happens to the files, since they open only after this
  // returns.
  return true;
}
