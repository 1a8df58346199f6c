/*
 * Forwards workspace queries and actions to the workspace backend installed in platform::backend,
 * adding path and URL normalisation, existence checks and error results on the way in.
 * RunningApplication objects share a State whose fields are read under the backend's mutex. Their
 * actions first find the backend's own shared_ptr for the object and then ask the backend to
 * activate, hide or terminate it. Opening files and addresses is recorded through the desktop
 * recorder and reported back to the backend. The notification centre keeps observers by token and
 * delivers on the main queue, and icons are drawn on 128 x 128 images, with folder and document
 * icons cached by kind.
 */
#include "platform/Workspace.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>

#include "platform/ApplicationFolders.h"
#include "platform/Dispatch.h"
#include "platform/Drawing.h"
#include "platform/FileManager.h"
#include "platform/FileURL.h"
#include "platform/Font.h"
#include "platform/GraphicsContext.h"
#include "platform/Image.h"
#include "platform/ImageSharing.h"
#include "platform/NeverDestroyed.h"
#include "platform/backend/Backend.h"

namespace platform {

namespace {

using App = std::shared_ptr<RunningApplication>;
namespace fs = std::filesystem;

// Every Workspace and RunningApplication call reaches the desktop through this one accessor, so
// all of them need the backend installed first.
WorkspaceBackend& apps() {
  return backend::workspace();
}

// A path from a path or a "file://" URL, percent escapes decoded.
std::string pathFromURLString(const std::string& url) {
  // Anything that is not a file URL is taken as a plain path; a file URL that pathOfFileURL cannot
  // convert is returned unchanged rather than dropped.
  if (!url.starts_with("file://")) return url;
  return pathOfFileURL(url).value_or(url);
}

bool hasURLScheme(const std::string& url) {
  auto colon = url.find(':');
  if (colon == std::string::npos || colon == 0) return false;
  if (!std::isalpha(static_cast<unsigned char>(url[0]))) return false;
  for (std::size_t i = 1; i < colon; ++i) {
    unsigned char c = static_cast<unsigned char>(url[i]);
    if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return false;
  }
  return true;
}

// On disk (a link itself counts), or a bundle or folder the desktop keeps.
bool pathExists(const std::string& path) {
  std::error_code ec;
  if (path.empty()) return false;
  // symlink_status does not follow the link and, given an error code, does not throw; on an error
  // the path can still count through the backend checks below.
  if (fs::exists(fs::symlink_status(path, ec)) && !ec) return true;
  // Covers paths the backend knows of without a file on disk.
  return apps().installedApplicationAtPath(path) || apps().keepsApplicationsFolderAtPath(path);
}

}  // namespace

// ---- RunningApplication ----

RunningApplication::RunningApplication(std::shared_ptr<State> state) : state_(std::move(state)) {}

App RunningApplication::currentApplication() {
  return apps().currentApplication();
}

std::vector<App> RunningApplication::runningApplicationsWithBundleIdentifier(
    const std::string& bundleIdentifier) {
  std::vector<App> out;
  // Exact, case-sensitive match; every running instance is returned in the backend's order, and an
  // unknown identifier gives an empty vector.
  for (auto& app : apps().runningApplications())
    if (app->bundleIdentifier() == bundleIdentifier) out.push_back(app);
  return out;
}

App RunningApplication::runningApplicationWithProcessIdentifier(int pid) {
  // The first application with that pid wins; null when no running application has it.
  for (auto& app : apps().runningApplications())
    if (app->processIdentifier() == pid) return app;
  return nullptr;
}

// Reads under the workspace's lock: other threads may ask while the main
// thread changes an application.
namespace {
// Returns a copy taken while the lock is held, so the caller never sees a field mid-change; the
// lock is released before the copy is used.
template <class T>
T locked(const T& field) {
  std::lock_guard lock(apps().mutex());
  return field;
}
}  // namespace

std::string RunningApplication::bundleIdentifier() const {
  return locked(state_->bundleIdentifier);
}
std::string RunningApplication::localizedName() const {
  return locked(state_->localizedName);
}
std::string RunningApplication::bundlePath() const {
  return locked(state_->bundlePath);
}
int RunningApplication::processIdentifier() const {
  return locked(state_->pid);
}
ProcessSerialNumber RunningApplication::processSerialNumber() const {
  return locked(state_->psn);
}
ApplicationActivationPolicy RunningApplication::activationPolicy() const {
  return locked(state_->policy);
}
bool RunningApplication::isBackgroundOnly() const {
  // The comparison runs under the lock itself, since only the derived flag is returned.
  std::lock_guard lock(apps().mutex());
  return state_->policy == ApplicationActivationPolicy::Prohibited;
}
bool RunningApplication::isUIElement() const {
  std::lock_guard lock(apps().mutex());
  return state_->policy == ApplicationActivationPolicy::Accessory;
}
bool RunningApplication::isHidden() const {
  return locked(state_->hidden);
}
bool RunningApplication::isActive() const {
  return locked(state_->active);
}
bool RunningApplication::isTerminated() const {
  return locked(state_->terminated);
}
bool RunningApplication::isFinishedLaunching() const {
  std::lock_guard lock(apps().mutex());
  return !state_->terminated;
}
double RunningApplication::launchDate() const {
  return locked(state_->launchDate);
}

namespace {
App sharedFrom(const RunningApplication* app) {
  // The backend's actions take a shared_ptr, so this object's owning pointer is looked up among
  // the running applications; an object no longer listed yields null, and that null is what the
  // backend then receives.
  for (auto& a : apps().runningApplications())
    if (a.get() == app) return a;
  return nullptr;
}
}  // namespace

bool RunningApplication::activateWithOptions(ApplicationActivationOptions options) {
  return apps().activateApplication(sharedFrom(this), options, true);
}
bool RunningApplication::hide() {
  return apps().hideApplication(sharedFrom(this), true);
}
bool RunningApplication::unhide() {
  return apps().unhideApplication(sharedFrom(this), true);
}
bool RunningApplication::terminate() {
  return apps().terminateApplication(sharedFrom(this), true);
}
bool RunningApplication::forceTerminate() {
  return terminate();
}

std::shared_ptr<Image> RunningApplication::icon() const {
  // Goes through the shared workspace, so a running application gets the same icon its bundle path
  // would.
  return Workspace::shared().iconForFile(bundlePath());
}

// ---- Notifications ----

long WorkspaceNotificationCenter::addObserver(const std::string& name, Observer observer) {
  std::lock_guard lock(mutex_);
  // Tokens start at 1 and only grow, so a removed token is never handed out again.
  long token = nextToken_++;
  observers_[token] = {name, std::move(observer)};
  return token;
}

void WorkspaceNotificationCenter::removeObserver(long token) {
  std::lock_guard lock(mutex_);
  // Erasing an unknown or already removed token does nothing.
  observers_.erase(token);
}

void WorkspaceNotificationCenter::post(const std::string& name, const App& application) {
  // The notification is built now and copied into the queued block, which keeps the application
  // pointer alive until delivery.
  WorkspaceNotification note{name, application};
  dispatchMainAsync([this, note] {
    // Tokens of matching observers are collected under the lock first; an observer added after
    // this point misses this notification.
    std::vector<long> tokens;
    {
      std::lock_guard lock(mutex_);
      for (auto& [token, entry] : observers_)
        if (entry.first.empty() || entry.first == note.name) tokens.push_back(token);
    }
    // An observer may remove others (or itself) while we walk.
    for (long token : tokens) {
      // Each observer is looked up and copied again under the lock, then called with the lock
      // released, so it may add or remove observers without deadlocking on the non-recursive
      // mutex.
      Observer observer;
      {
        std::lock_guard lock(mutex_);
        auto it = observers_.find(token);
        if (it == observers_.end()) continue;
        observer = it->second.second;
      }
      if (observer) observer(note);
    }
  });
}

// ---- Workspace ----

Workspace& Workspace::shared() {
  // Constructed on first use and never destroyed, so late calls during process exit still find it;
  // NeverDestroyed is a friend so it can reach the private constructor.
  static NeverDestroyed<Workspace> instance;
  return instance.get();
}

std::vector<App> Workspace::runningApplications() const {
  return apps().runningApplications();
}

App Workspace::frontmostApplication() const {
  return apps().frontmostApplication();
}

App Workspace::menuBarOwningApplication() const {
  return apps().menuBarOwningApplication();
}

Result<App> Workspace::launchAppWithBundleIdentifier(const std::string& bundleIdentifier,
                                                     WorkspaceLaunchOptions options) {
  return apps().launchApplication(bundleIdentifier, options, true);
}

Result<App> Workspace::launchApplicationAtURL(const std::string& url,
                                              WorkspaceLaunchOptions options) {
  // A path and a file URL for the same bundle reach the same lookup.
  std::string path = pathFromURLString(url);
  auto installed = apps().installedApplicationAtPath(path);
  // The two errors separate nothing at the path (FileNotFound) from something that exists but is
  // not an installed application, such as an existing text file (CannotLaunch).
  if (!installed) {
    if (!pathExists(path))
      return makeError(kWorkspaceErrorDomain, kWorkspaceErrorFileNotFound,
                       "no application at " + path);
    return makeError(kWorkspaceErrorDomain, kWorkspaceErrorCannotLaunch,
                     path + " is not an application");
  }
  // Launches by the bundle's identifier, so it behaves exactly as launchAppWithBundleIdentifier
  // does for that application.
  return apps().launchApplication(installed->bundleIdentifier, options, true);
}

bool Workspace::launchApplication(const std::string& name) {
  // The name is tried first and the full path second; only whether the launch succeeded is
  // returned, and its error is dropped.
  auto installed = apps().installedApplicationNamed(name);
  if (!installed) installed = apps().installedApplicationAtPath(name);
  if (!installed) return false;
  return apps().launchApplication(installed->bundleIdentifier, kWorkspaceLaunchDefault, true).ok();
}

std::optional<std::string> Workspace::fullPathForApplication(const std::string& name) const {
  auto installed = apps().installedApplicationNamed(name);
  if (!installed) installed = apps().installedApplicationAtPath(name);
  if (!installed) return std::nullopt;
  return installed->bundlePath;
}

std::optional<std::string> Workspace::absolutePathForAppBundleWithIdentifier(
    const std::string& bundleIdentifier) const {
  auto installed = apps().installedApplication(bundleIdentifier);
  if (!installed) return std::nullopt;
  return installed->bundlePath;
}

std::vector<std::string> Workspace::applicationIdentifiersOpening(
    const std::string& typeOrScheme) const {
  std::vector<std::string> identifiers;
  // An empty type or scheme matches nothing, without scanning.
  if (typeOrScheme.empty()) return identifiers;
  // Exact string match against each application's opens list; the result keeps
  // installedApplications order, which is why defaultBrowserIdentifier can take the first entry.
  for (const auto& installed : apps().installedApplications())
    if (std::find(installed.opens.begin(), installed.opens.end(), typeOrScheme) !=
        installed.opens.end())
      identifiers.push_back(installed.bundleIdentifier);
  return identifiers;
}

bool Workspace::openFile(const std::string& path) {
  // An application bundle is launched instead of being opened as a document.
  if (auto installed = apps().installedApplicationAtPath(path))
    return apps()
        .launchApplication(installed->bundleIdentifier, kWorkspaceLaunchDefault, true)
        .ok();
  if (!pathExists(path)) return false;
  // The open is recorded before the backend hears of it; documentWasOpened is told only when there
  // is a current application, naming it as the opener, while fileWasOpened is told every time.
  backend::recorder().record("open", path);
  if (App own = apps().currentApplication()) apps().documentWasOpened(path, own->localizedName());
  apps().fileWasOpened(path);
  return true;
}

bool Workspace::openFile(const std::string& path, const std::string& withApplication) {
  auto installed = apps().installedApplicationNamed(withApplication);
  if (!installed) installed = apps().installedApplicationAtPath(withApplication);
  // Both the application and the file must be found; otherwise nothing is recorded.
  if (!installed || !pathExists(path)) return false;
  backend::recorder().record("open", path + " with " + installed->name);
  // The document is noted for the application before the launch, and the result returned is the
  // launch's.
  apps().documentWasOpened(path, installed->name);
  return apps().launchApplication(installed->bundleIdentifier, kWorkspaceLaunchDefault, true).ok();
}

bool Workspace::openURL(const std::string& url) {
  // A file URL takes the file path; any other address needs a scheme, so "mailto:a@b" is recorded
  // and returns true while "example.com" returns false.
  if (url.starts_with("file://")) return openFile(pathFromURLString(url));
  if (!hasURLScheme(url)) return false;
  backend::recorder().record("open", url);
  return true;
}

bool Workspace::openURLs(const std::vector<std::string>& urls,
                         const std::string& withAppBundleIdentifier) {
  auto installed = apps().installedApplication(withAppBundleIdentifier);
  // An unknown identifier fails before any URL is looked at.
  if (!installed) return false;
  std::vector<std::string> opened;
  for (const auto& url : urls)
    if (isAbsoluteURLString(url)) opened.push_back(url);
  // With no absolute URL the application is not launched at all.
  if (opened.empty()) return false;
  if (!apps().launchApplication(installed->bundleIdentifier, kWorkspaceLaunchDefault, true).ok())
    return false;
  // Only after a successful launch is each URL recorded and reported, in the order given.
  for (const auto& url : opened) {
    backend::recorder().record("open", url + " with " + installed->name);
    apps().applicationOpenedURL(installed->bundleIdentifier, url);
  }
  return true;
}

std::optional<std::string> Workspace::defaultBrowserIdentifier() const {
  // A choice the backend holds always wins over the fallback below.
  if (auto identifier = apps().defaultBrowserIdentifier()) return identifier;
  // Without a choice, the first application that opens web addresses.
  auto opening = applicationIdentifiersOpening("http");
  if (opening.empty()) return std::nullopt;
  return opening.front();
}

bool Workspace::selectFile(const std::string& path, const std::string& inFileViewerRootedAtPath) {
  if (!pathExists(path)) return false;
  // The root is checked only when one is given; either path missing fails before anything is
  // recorded.
  if (!inFileViewerRootedAtPath.empty() && !pathExists(inFileViewerRootedAtPath)) return false;
  backend::recorder().record("reveal", path);
  return true;
}

void Workspace::hideOtherApplications() {
  App own = apps().currentApplication();
  // Background-only applications are skipped and each hide result is ignored, so the call as a
  // whole cannot fail.
  for (auto& app : apps().runningApplications())
    if (app != own && !app->isBackgroundOnly()) apps().hideApplication(app, true);
}

std::string Workspace::applicationsFolderPath() const {
  return backend::workspace().applicationsFolderPath();
}

bool Workspace::isFilePackageAtPath(const std::string& path) const {
  // Installed applications and preference panes count as packages before any directory check.
  if (apps().installedApplicationAtPath(path) || desktopPreferencePaneIdentifier(path))
    return true;
  std::error_code ec;
  // Any other path must be an existing directory; an error reading it counts as not a directory.
  if (!fs::is_directory(path, ec)) return false;
  static const std::set<std::string> packageExtensions = {
      ".app",    ".bundle", ".prefPane",    ".framework", ".plugin",     ".kext",
      ".pkg",    ".mpkg",   ".rtfd",        ".key",       ".pages",      ".numbers",
      ".appex",  ".saver",  ".qlgenerator", ".xcodeproj", ".playground", ".photoslibrary",
      ".docset", ".scptd",  ".workflow"};
  // The extension keeps its dot and is compared case-sensitively: "Foo.bundle" matches,
  // "Foo.BUNDLE" does not.
  std::string ext = fs::path(path).extension().string();
  return packageExtensions.count(ext) > 0;
}

// ---- Icons ----

namespace {

void drawApplicationIcon(GraphicsContext& gc, Color color, const std::string& initials) {
  // A 108-point square inset 10 on the 128 canvas. The shadow is the same shape 3 points lower,
  // filled first so the body hides all but its bottom edge, and the highlight then covers the top
  // half.
  Rect body(10, 10, 108, 108);
  gc.setColor(Color{0, 0, 0, 0.18});
  gc.addRoundedRect(body.offsetBy(0, 3), 24);
  gc.fillPath();
  gc.setColor(color);
  gc.addRoundedRect(body, 24);
  gc.fillPath();
  gc.setColor(Color{1, 1, 1, 0.16});
  gc.addRoundedRect(Rect(10, 10, 108, 54), 24);
  gc.fillPath();
  // Initials are centred on the body in the colour inkOnFill gives for the fill.
  drawCentredText(gc, initials, body, Font::boldSystemFontOfSize(46), inkOnFill(color));
}

void drawFolderIcon(GraphicsContext& gc) {
  const Color back{0.36, 0.62, 0.88, 1};
  const Color front{0.52, 0.76, 0.96, 1};
  gc.setColor(back);
  // Tab, back and front share the left edge, and back and front end at y 112 (32 + 80 and 44 +
  // 68), so the front panel leaves a 12-point strip of the back showing above it.
  gc.addRoundedRect(Rect(8, 24, 48, 20), 6);
  gc.fillPath();
  gc.addRoundedRect(Rect(8, 32, 112, 80), 8);
  gc.fillPath();
  gc.setColor(front);
  gc.addRoundedRect(Rect(8, 44, 112, 68), 8);
  gc.fillPath();
}

void drawDocumentIcon(GraphicsContext& gc, const std::string& extension) {
  const double fold = 26;
  // The 84-point page is centred on the canvas (22 + 84 + 22 = 128); its shadow is filled first,
  // offset by 1 and 2.
  Rect page(22, 8, 84, 112);
  gc.setColor(Color{0, 0, 0, 0.15});
  gc.fillRect(page.offsetBy(1, 2));
  gc.setColor(Color::white());
  addPageOutline(gc, page, fold);
  gc.fillPath();
  gc.setColor(Color{0.8, 0.8, 0.82, 1});
  addPageFold(gc, page, fold);
  gc.fillPath();
  if (!extension.empty()) {
    std::string label;
    // At most five characters, upper-cased, so "markdown" becomes "MARKD".
    for (char c : extension.substr(0, 5))
      label += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    drawCentredText(gc, label, Rect(page.minX(), 70, page.width(), 30),
                    Font::boldSystemFontOfSize(18), Color{0.4, 0.4, 0.45, 1});
  }
}

}  // namespace

std::shared_ptr<Image> Workspace::iconForFile(const std::string& path) const {
  auto installed = apps().installedApplicationAtPath(path);
  const bool isDirectory = isFolderAtPath(path);
  // An installed application gets a freshly drawn image in its own colour and initials each time,
  // outside the cache.
  if (installed) {
    auto image = Image::make(Size{128, 128});
    image->draw([&](GraphicsContext& gc) {
      drawApplicationIcon(gc, installed->iconColor, installed->iconInitials);
    });
    return image;
  }
  // A package gets a grey application-style icon with up to two leading characters of its stem:
  // "Foo.bundle" gives "Fo", and a one-letter stem gives one.
  if ((isDirectory || desktopPreferencePaneIdentifier(path)) && isFilePackageAtPath(path)) {
    auto image = Image::make(Size{128, 128});
    std::string stem = fs::path(path).stem().string();
    image->draw([&](GraphicsContext& gc) {
      drawApplicationIcon(gc, Color{0.55, 0.57, 0.6, 1},
                          stem.substr(0, std::min<std::size_t>(2, stem.size())));
    });
    return image;
  }
  // Folders and documents look alike by kind: each kind is drawn once and
  // shared, immutable, by every caller (one that draws on it copies it).
  std::string kind = "/";
  if (!isDirectory) {
    const std::string ext = fs::path(path).extension().string();
    kind = ext.empty() ? "" : ext.substr(1, 5);
  }
  // Never destroyed: background icon work may still ask while the process exits.
  static NeverDestroyed<std::mutex> mutex;
  static NeverDestroyed<std::map<std::string, std::shared_ptr<Image>>> drawn;
  // The lock stays held while drawing, so two threads asking for the same kind draw it only once.
  std::lock_guard lock(mutex.get());
  // operator[] inserts an empty pointer for a new kind, which the block below fills.
  auto& image = drawn.get()[kind];
  if (!image) {
    image = Image::make(Size{128, 128});
    image->draw([&](GraphicsContext& gc) {
      if (isDirectory)
        drawFolderIcon(gc);
      else
        drawDocumentIcon(gc, kind);
    });
    // Made immutable only after drawing finishes and before any caller can receive it.
    makeImmutable(*image);
  }
  return image;
}

}  // namespace platform
