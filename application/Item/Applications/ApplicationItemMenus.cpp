// The application item's configure menu: hiding, a few commands of known
// applications, the automation settings the application manager keeps,
// quitting and the application's windows.
#include <algorithm>
#include <filesystem>
#include <initializer_list>
#include <utility>

#include "ApplicationManager/ApplicationManager.h"
#include "ImageManager/ImageManager.h"
#include "Item/Applications/ApplicationItem.h"
#include "Item/Custom/PreferencePaneItem.h"
#include "Quorvant/Quorvant.h"
#include "Services/SystemFolderKind.h"
#include "WindowManager/Window.h"
#include "platform/Alert.h"
#include "platform/AppleScriptRunner.h"
#include "platform/Bundle.h"
#include "platform/Dispatch.h"
#include "platform/KeyCodes.h"
#include "platform/Keyboard.h"
#include "platform/Menu.h"
#include "platform/Workspace.h"

namespace {

using Entries = std::vector<std::shared_ptr<platform::MenuItem>>;
using ApplicationMenuAction = void (ApplicationItem::*)(const ApplicationItem::MenuSender&);

const std::string kSubmenuTitle = "QuorvantSubMenu";
const std::string kSystemPreferencesBundleIdentifier = "com.apple.systempreferences";
const std::string kCalendarBundleIdentifier = "com.apple.iCal";
const std::string kMailBundleIdentifier = "com.apple.mail";
const std::string kSkypeBundleIdentifier = "com.skype.skype";
const std::string kMusicBundleIdentifier = "com.apple.iTunes";

constexpr double kMenuScriptDelay = 0.5;
constexpr double kRaiseWindowDelay = 0.1;
constexpr double kReactivateDelay = 0.1;
constexpr double kReopenAfterForceQuitDelay = 2.0;

// Wraps a member action in a menu item whose callback holds only a weak pointer to the item. A
// click after the item is gone does nothing. Otherwise the pointer is cast back to ApplicationItem
// and the action is called with the clicked entry as sender, so the action can read that entry's
// tag and represented object.
std::shared_ptr<platform::MenuItem> entry(ApplicationItem& item, const std::string& title,
                                          ApplicationMenuAction action) {
  // Weak, so a menu that outlives the row does not keep the item alive.
  std::weak_ptr<Item> weak = item.weak_from_this();
  auto made = platform::MenuItem::make(
      title, [weak, action](const std::shared_ptr<platform::MenuItem>& sender) {
        if (auto self = std::static_pointer_cast<ApplicationItem>(weak.lock()))
          ((*self).*action)(sender);
      });
  made->setTarget(weak);
  // Enabled explicitly: the choice and Preferences submenus built here turn automatic enabling
  // off, so the entries keep whatever state is set on them.
  made->setEnabled(true);
  return made;
}

// Avoids a leading separator when the base class contributed no entries.
void appendSeparatorUnlessEmpty(Entries& list) {
  if (!list.empty()) list.push_back(platform::MenuItem::separatorItem());
}

// One row of a choice submenu: a null title becomes a separator, and the tag is the setting value
// that the action later reads back through sender->tag().
struct Choice {
  const char* title;  // null: a separator
  int tag;
};

// A parent entry with a submenu of choices, the one equal to `current` checked.
std::shared_ptr<platform::MenuItem> choiceEntry(ApplicationItem& item, const std::string& title,
                                                bool checked, ApplicationMenuAction action,
                                                std::initializer_list<Choice> choices,
                                                int current) {
  // The parent only opens the submenu; the setting is changed by the choices, which carry the real
  // action.
  auto parent = entry(item, title, &ApplicationItem::placeHolder);
  // The parent is checked whenever the setting differs from its "off" value; each caller decides
  // what off means, e.g. ensure != 0 or hide != -1.
  parent->setState(checked ? platform::kOnState : platform::kOffState);
  auto submenu = platform::Menu::make(kSubmenuTitle);
  submenu->setAutoenablesItems(false);
  for (const Choice& choice : choices) {
    if (!choice.title) {
      submenu->addItem(platform::MenuItem::separatorItem());
      continue;
    }
    auto made = entry(item, choice.title, action);
    made->setTag(choice.tag);
    // Exactly the choice whose tag equals current is checked, e.g. an auto-hide value of 30 checks
    // "After 30 Seconds"; separators never match because they get no tag.
    made->setState(choice.tag == current ? platform::kOnState : platform::kOffState);
    submenu->addItem(made);
  }
  parent->setSubmenu(submenu);
  return parent;
}

// The pointer form of any_cast yields null when the entry stores another type, such as a path
// string or a bare running application, so mismatches return null instead of throwing.
std::shared_ptr<RepresentedObject> representedObjectOf(const ApplicationItem::MenuSender& sender) {
  if (!sender) return nullptr;
  const auto* object =
      std::any_cast<std::shared_ptr<RepresentedObject>>(&sender->representedObject());
  return object ? *object : nullptr;
}

// Accepts both shapes used in this file: a running application stored directly (Hide, Skype, Music
// entries) or a RepresentedObject (Quit, Force Quit, window entries), whose runningApplication is
// used.
std::shared_ptr<platform::RunningApplication> representedApplicationOf(
    const ApplicationItem::MenuSender& sender) {
  if (!sender) return nullptr;
  const auto& object = sender->representedObject();
  if (const auto* running = std::any_cast<std::shared_ptr<platform::RunningApplication>>(&object))
    return *running;
  auto represented = representedObjectOf(sender);
  return represented ? represented->runningApplication : nullptr;
}

// Only Finder folder and preference pane entries store a path string; any other sender gives an
// empty string, which callers treat as nothing to open.
std::string representedPathOf(const ApplicationItem::MenuSender& sender) {
  if (!sender) return {};
  const auto* path = std::any_cast<std::string>(&sender->representedObject());
  return path ? *path : std::string();
}

// The lines of a fixed script, one statement each.
std::string scriptSource(std::initializer_list<const char*> lines) {
  // Lines are joined with a newline and no trailing one, e.g. {"a", "b"} gives "a\nb"; an empty
  // list gives an empty script.
  std::string source;
  for (const char* line : lines) {
    if (!source.empty()) source += "\n";
    source += line;
  }
  return source;
}

void runScript(const std::string& source) {
  platform::AppleScriptRunner runner(source);
  // A missing application or menu entry fails inside the script; nothing to report.
  (void)runner.execute();
}

void runScript(std::initializer_list<const char*> lines) {
  runScript(scriptSource(lines));
}

// Brings the application forward and clicks an entry of its menu bar (the
// texts are fixed: nothing from outside goes into them).
std::string menuClickScript(const std::string& application, const std::string& entry,
                            const std::string& menu) {
  // For ("Mail", "New Message", "File"), Mail is activated and System Events then clicks "New
  // Message" in menu 1 of Mail's "File" menu bar item; the process name is taken to be the
  // application name.
  return "tell application \"" + application +
         "\" to activate\ntell application \"System Events\"\n"
         "tell process \"" +
         application + "\"\nclick menu item \"" + entry + "\" of menu 1 of menu bar item \"" +
         menu + "\" of menu bar 1\nend tell\nend tell";
}

// Dismisses the panel, then runs the script once the application in front
// had time to take the keyboard back.
void dismissThenRunScript(const std::string& source) {
  // Dismissed first so that the panel no longer holds the keyboard when the click runs.
  if (quorvant) quorvant->dismissQuorvant();
  // The source is captured by value because the script runs later, after this call has returned.
  platform::dispatchMainAsync([source] { runScript(source); }, kMenuScriptDelay);
}

// Null when there is no quorvant; every caller checks before using the manager.
std::shared_ptr<ApplicationManager> applicationManager() {
  return quorvant ? quorvant->applicationManager() : nullptr;
}

}  // namespace

// ---------------------------------------------------------------- building the list

std::vector<std::shared_ptr<platform::MenuItem>> ApplicationItem::configureMenuItems() {
  // The bundle identifier drives every special case below; running is null when the application is
  // not launched, which drops the Hide, Quit and application-specific entries.
  const std::string identifier = bundleItentifierOfApplicationItem();
  auto running = runningApplicationWithBundleIdentifier(identifier);
  // Finder gets no Ensure Running or Auto Quit choices and no Quit, and its force-quit entry is
  // titled "Relaunch..." instead.
  const bool finder = identifier == kFinderBundleIdentifier;
  auto manager = applicationManager();

  // The base class's file entries come first; everything here is appended after them.
  Entries list = FileSystemItem::configureMenuItems();

  if (running) {
    appendSeparatorUnlessEmpty(list);
    // Both Hide entries store the running application itself; hideOthersSelected reads it back
    // through representedApplicationOf.
    for (auto [title, action] : {std::pair{"Hide", &ApplicationItem::hideApplicationSelected},
                                 std::pair{"Hide Others", &ApplicationItem::hideOthersSelected}}) {
      auto made = entry(*this, title, action);
      made->setRepresentedObject(running);
      list.push_back(made);
    }
    appendRunningApplicationSpecificMenuItems(list, running, identifier);
  }

  // All automation choices are read from and written to the manager, so without one the whole
  // group is left out.
  if (manager) {
    if (!finder) {
      appendSeparatorUnlessEmpty(list);
      // A value of 0 is "Do Not Ensure Running". The list order (5 before 4) is only display
      // order; the tag, not the position, is what gets stored.
      const int ensure =
          manager->getEnsureRunningSettingForApplicationWithBundleIdentifier(identifier);
      list.push_back(choiceEntry(*this, "Auto Ensure is Running", ensure != 0,
                                 &ApplicationItem::setEnsureRunningSetting,
                                 {{"Always", 1},
                                  {nullptr, 0},
                                  {"Work Day Hours (8 to 6)", 2},
                                  {"Week Days", 3},
                                  {"Week Day Evenings (6 to Midnight)", 5},
                                  {"Weekend Days", 4},
                                  {nullptr, 0},
                                  {"Do Not Ensure Running", 0}},
                                 ensure));
    }
    // Here -1 means Never and 0 means Immediately, so a value of 0 still checks the parent.
    const int hide = manager->getAutoHideDurationForApplicationWithBundleIdentifier(identifier);
    list.push_back(choiceEntry(*this, "Auto Hide When in Background", hide != -1,
                               &ApplicationItem::setAutoHideDuration,
                               {{"Immediately", 0},
                                {nullptr, 0},
                                {"After 5 Seconds", 5},
                                {"After 30 Seconds", 30},
                                {"After 2 Minutes", 120},
                                {"After 5 Minutes", 300},
                                {nullptr, 0},
                                {"Never", -1}},
                               hide));
    if (!finder) {
      // Durations are the tags shown, 5, 30 or 60, with -1 for Never, which leaves the parent
      // unchecked.
      const int quit = manager->getAutoQuitDurationForApplicationWithBundleIdentifier(identifier);
      list.push_back(choiceEntry(*this, "Auto Quit When Idle", quit != -1,
                                 &ApplicationItem::setAutoQuitDuration,
                                 {{"After 5 Minutes", 5},
                                  {"After 30 Minutes", 30},
                                  {"After 1 Hour", 60},
                                  {nullptr, 0},
                                  {"Never", -1}},
                                 quit));
    }
    // No emptiness check is needed: the auto-hide entry above has just been appended.
    list.push_back(platform::MenuItem::separatorItem());
    auto together = entry(*this, "Bring Windows Forward Together",
                          &ApplicationItem::setBringWindowsForwardTogether);
    // Toggles have no tag; their check mark mirrors the stored flag, and the action flips it
    // rather than setting a value.
    together->setState(
        manager->getBringWindowsForwardTogetherForApplicationWithBundleIdentifier(identifier)
            ? platform::kOnState
            : platform::kOffState);
    list.push_back(together);
    auto sleep =
        entry(*this, "Prevent Sleep When in Front", &ApplicationItem::setPreventSleepWhenInFront);
    sleep->setState(
        manager->getPreventSleepWhenInFrontForApplicationWithBundleIdentifier(identifier)
            ? platform::kOnState
            : platform::kOffState);
    list.push_back(sleep);
  }

  if (running) {
    list.push_back(platform::MenuItem::separatorItem());
    // Quit and Force Quit share one RepresentedObject with no window, so
    // forceQuitApplicationSelected finds the application through representedApplicationOf.
    auto represented = std::make_shared<RepresentedObject>(RepresentedObject{running, nullptr});
    if (!finder) {
      auto quit = entry(*this, "Quit", &ApplicationItem::quitApplicationSelected);
      // The tags let menuTrackingIsContinuing find these two entries again to retitle them while
      // Option is held.
      quit->setTag(kQuitMenuItemTag);
      quit->setRepresentedObject(represented);
      list.push_back(quit);
    }
    auto force = entry(*this, finder ? "Relaunch..." : "Force Quit...",
                       &ApplicationItem::forceQuitApplicationSelected);
    force->setTag(kForceQuitMenuItemTag);
    force->setRepresentedObject(represented);
    list.push_back(force);
  }

  buildWindowsArrayForRunningApplication(running);
  if (!windows().empty()) {
    // Thumbnails shrink by 30 per window from 208, with a floor of 48. Two windows give 148, five
    // give 58, and six or more give 48.
    const float side = std::max(48.0f, 208.0f - 30.0f * static_cast<float>(windows().size()));
    // Passed to the window image call as the fallback picture for a window without a snapshot.
    auto missing = platform::Bundle::main().imageNamed("MissingWindow");
    list.push_back(platform::MenuItem::separatorItem());
    for (const auto& window : windows()) {
      auto made = entry(*this, window->title(), &ApplicationItem::raiseWindow);
      made->setImage(window->imageWithMaximumSize({side, side}, 0, 0, missing));
      // Each window entry carries the application and its own window, which raiseWindow reads
      // back.
      made->setRepresentedObject(
          std::make_shared<RepresentedObject>(RepresentedObject{running, window}));
      list.push_back(made);
    }
  }

  // Runs last because it inserts before an entry that the base class may have added earlier in the
  // list.
  appendApplicationSpecificPostMenuItems(list, identifier);
  return list;
}

void ApplicationItem::appendRunningApplicationSpecificMenuItems(
    std::vector<std::shared_ptr<platform::MenuItem>>& list,
    const std::shared_ptr<platform::RunningApplication>& application,
    const std::string& bundleIdentifier) {
  if (bundleIdentifier == kFinderBundleIdentifier) {
    list.push_back(platform::MenuItem::separatorItem());
    // Each folder is resolved through quorvant at build time; a kind it cannot name yields no
    // entry.
    const std::pair<const char*, unsigned> folders[] = {{"Applications", kAllApplicationsDirectory},
                                                        {"Documents", kDocumentDirectory},
                                                        {"Downloads", kDownloadsDirectory},
                                                        {"Desktop", kDesktopDirectory},
                                                        {"Movies", kMoviesDirectory},
                                                        {"Music", kMusicDirectory},
                                                        {"Pictures", kPicturesDirectory}};
    // The path is stored as the represented object for openFinderFolder, with the file's icon
    // scaled to 16 by 16 as the entry image.
    auto add = [&](const char* title, const std::string& path) {
      auto made = entry(*this, title, &ApplicationItem::openFinderFolder);
      made->setRepresentedObject(path);
      made->setImage(
          ImageManager::scaleImage(platform::Workspace::shared().iconForFile(path), {16, 16}, 0));
      list.push_back(made);
    };
    for (const auto& [title, kind] : folders) {
      // With no quorvant every lookup is empty, so only the fixed Utilities entry remains.
      auto path = quorvant ? quorvant->filePathForSystemFolderWithID(kind) : std::nullopt;
      // A folder the system cannot name has nothing to open.
      if (path) add(title, *path);
    }
    // Added with a fixed path, without asking quorvant.
    add("Utilities", "/Applications/Utilities");
    list.push_back(platform::MenuItem::separatorItem());
    list.push_back(entry(*this, "Go To Folder...", &ApplicationItem::goToFolder));
    list.push_back(entry(*this, "Connect To Server...", &ApplicationItem::connectToServer));
    list.push_back(platform::MenuItem::separatorItem());
  } else if (bundleIdentifier == kCalendarBundleIdentifier) {
    list.push_back(platform::MenuItem::separatorItem());
    list.push_back(entry(*this, "New Event...", &ApplicationItem::newEvent));
  } else if (bundleIdentifier == kMailBundleIdentifier) {
    list.push_back(platform::MenuItem::separatorItem());
    list.push_back(entry(*this, "New Mail Message...", &ApplicationItem::newMessage));
  } else if (bundleIdentifier == kSkypeBundleIdentifier) {
    auto made = entry(*this, "Hang Up", &ApplicationItem::hangUpSkypeCall);
    made->setRepresentedObject(application);
    list.push_back(made);
  } else if (bundleIdentifier == kMusicBundleIdentifier) {
    list.push_back(platform::MenuItem::separatorItem());
    for (auto [title, action] :
         {std::pair{"Previous Song", &ApplicationItem::previousITunesTrack},
          std::pair{"Next Song", &ApplicationItem::nextITunesTrack},
          std::pair{"Play / Pause", &ApplicationItem::toggleITunesPlayPause}}) {
      auto made = entry(*this, title, action);
      made->setRepresentedObject(application);
      list.push_back(made);
    }
  }
}

void ApplicationItem::appendApplicationSpecificPostMenuItems(
    std::vector<std::shared_ptr<platform::MenuItem>>& list, const std::string& bundleIdentifier) {
  // Only System Preferences gets a Preferences submenu.
  if (bundleIdentifier != kSystemPreferencesBundleIdentifier) return;
  std::vector<std::string> primary, secondary;
  // Fills both lists; the secondary panes follow a separator only when there are any.
  PreferencePaneItem::preferencePaneItemsPrimary(&primary, &secondary);
  auto menu = platform::Menu::make("Preferences");
  menu->setAutoenablesItems(false);
  for (const auto& path : primary) addPreferencePaneWithFullPath(path, menu);
  if (!secondary.empty()) {
    menu->addItem(platform::MenuItem::separatorItem());
    for (const auto& path : secondary) addPreferencePaneWithFullPath(path, menu);
  }
  // The submenu is placed just before the entry tagged kFinderTagsMenuItemTag; if no such entry
  // exists, the built menu is dropped and the list is unchanged.
  auto tagEntry = std::find_if(list.begin(), list.end(), [](const auto& made) {
    return made->tag() == kFinderTagsMenuItemTag;
  });
  if (tagEntry == list.end()) return;
  auto parent = entry(*this, "Preferences", &ApplicationItem::placeHolder);
  parent->setSubmenu(menu);
  list.insert(tagEntry, parent);
}

void ApplicationItem::addPreferencePaneWithFullPath(const std::string& path,
                                                    const std::shared_ptr<platform::Menu>& menu) {
  // The title is the file name without its extension, e.g. ".../Dock.prefPane" gives "Dock".
  // Hidden names are skipped, and so is a path ending in a separator, whose filename() is empty.
  const std::string name = std::filesystem::path(path).filename().string();
  if (name.empty() || name.front() == '.') return;
  auto made = entry(*this, std::filesystem::path(name).stem().string(),
                    &ApplicationItem::preferencePaneSelected);
  made->setRepresentedObject(path);
  // The entry gets an image only when an image manager exists.
  if (auto images = quorvant ? quorvant->imageManager() : nullptr)
    made->setImage(images->menuImageForFileSystemItemAtPath(path));
  menu->addItem(made);
}

// ---------------------------------------------------------------- tracking

void ApplicationItem::menuTrackingWillBegin(const std::shared_ptr<platform::Menu>& menu) {
  // Each tracking session starts from the unaltered titles the list was built with.
  optionKeyMenuItemAlterationInProgress_ = false;
  FileSystemItem::menuTrackingWillBegin(menu);
}

// Called repeatedly while the menu is open; the flag makes the titles change only when Option goes
// down or comes up, not on every call.
void ApplicationItem::menuTrackingIsContinuing(const std::shared_ptr<platform::Menu>& menu) {
  FileSystemItem::menuTrackingIsContinuing(menu);
  if (!menu) return;
  // Either entry may be missing: Finder has no Quit, and a non-running application has neither.
  auto quit = menu->itemWithTag(kQuitMenuItemTag);
  auto force = menu->itemWithTag(kForceQuitMenuItemTag);
  const bool optionDown = platform::isKeyDown(platform::kVK_Option);
  // The same flag later tells forceQuitApplicationSelected whether to reopen the application.
  if (optionDown && !optionKeyMenuItemAlterationInProgress_) {
    optionKeyMenuItemAlterationInProgress_ = true;
    if (quit) quit->setTitle("Quit and Re-Open");
    if (force) force->setTitle("Force Quit and Re-Open...");
  } else if (!optionDown && optionKeyMenuItemAlterationInProgress_) {
    optionKeyMenuItemAlterationInProgress_ = false;
    if (quit) quit->setTitle("Quit...");
    if (force) force->setTitle("Force Quit...");
  }
}

// ---------------------------------------------------------------- actions

void ApplicationItem::hideApplicationSelected(const MenuSender&) {
  hide();
}

// The application is looked up again by bundle identifier, because the one stored in the entry may
// have quit since the menu was built.
void ApplicationItem::hideOthersSelected(const MenuSender& sender) {
  auto represented = representedApplicationOf(sender);
  if (!represented) return;
  const std::string identifier = represented->bundleIdentifier();
  auto running = runningApplicationWithBundleIdentifier(identifier);
  // Gone since the menu opened: hiding the others would leave nothing in front.
  if (!running || running->isTerminated()) return;
  (void)running->activateWithOptions(platform::kApplicationActivateAllWindows);
  (void)running->unhide();
  auto manager = applicationManager();
  if (!manager) return;
  // Hides every application the manager lists with a different identifier; other instances sharing
  // this identifier stay visible.
  const auto others = manager->runningApplications();
  for (const auto& other : others)
    if (other->bundleIdentifier() != identifier) (void)other->hide();
}

void ApplicationItem::quitApplicationSelected(const MenuSender&) {
  quit();
}

// Quits only after the user confirms in a modal alert, which is bracketed by begin and end user
// interaction.
void ApplicationItem::forceQuitApplicationSelected(const MenuSender& sender) {
  auto running = representedApplicationOf(sender);
  if (!running || running->isTerminated() || !quorvant) return;
  // Saved before termination, because it is needed to reopen the application afterwards.
  const std::string identifier = running->bundleIdentifier();
  quorvant->beginUserInteraction();
  auto alert = platform::Alert::alertWithMessageText(
      "Force Quit", "Force Quit", "Cancel", "",
      "Are you sure you want to Force Quit " + running->localizedName() + "?");
  const long answer = alert->runModal();
  quorvant->endUserInteraction();
  // Any answer but the default button, including Cancel, leaves the application running.
  if (answer != platform::kAlertDefaultReturn) return;
  (void)running->terminate();
  (void)running->forceTerminate();
  quorvant->dismissQuorvant();
  // Reopening happens only if Option was held while the menu was tracked; the delay gives the old
  // process time to exit first.
  if (optionKeyMenuItemAlterationInProgress_ && !identifier.empty())
    openApplicationWithBundleIdentifier(identifier, kReopenAfterForceQuitDelay);
}

// The panel is dismissed even when the entry has no window. Bringing the window forward is
// deferred briefly so it happens after the dismissal.
void ApplicationItem::raiseWindow(const MenuSender& sender) {
  auto represented = representedObjectOf(sender);
  if (quorvant) quorvant->dismissQuorvant();
  if (!represented || !represented->window) return;
  auto window = represented->window;
  platform::dispatchMainAsync([window] { window->bringToFront(); }, kRaiseWindowDelay);
}

// The chosen entry's tag is the value stored, e.g. "Week Day Evenings (6 to Midnight)" stores 5,
// always for this item's bundle identifier.
void ApplicationItem::setEnsureRunningSetting(const MenuSender& sender) {
  if (auto manager = applicationManager(); manager && sender)
    manager->setEnsureRunningSetting(static_cast<std::int32_t>(sender->tag()),
                                     bundleItentifierOfApplicationItem());
}

// E.g. "After 2 Minutes" stores 120 and "Never" stores -1.
void ApplicationItem::setAutoHideDuration(const MenuSender& sender) {
  if (auto manager = applicationManager(); manager && sender)
    manager->setAutoHideDuration(static_cast<std::int32_t>(sender->tag()),
                                 bundleItentifierOfApplicationItem());
}

void ApplicationItem::setAutoQuitDuration(const MenuSender& sender) {
  if (auto manager = applicationManager(); manager && sender)
    manager->setAutoQuitDuration(static_cast<std::int32_t>(sender->tag()),
                                 bundleItentifierOfApplicationItem());
}

// Flips the stored flag; the check mark updates when the menu is next built.
void ApplicationItem::setBringWindowsForwardTogether(const MenuSender&) {
  if (auto manager = applicationManager())
    manager->toggleBringWindowsForwardTogetherForApplicationWithBundleIdentifier(
        bundleItentifierOfApplicationItem());
}

void ApplicationItem::setPreventSleepWhenInFront(const MenuSender&) {
  if (auto manager = applicationManager())
    manager->togglePreventsSleepWhenInFrontForApplicationWithBundleIdentifier(
        bundleItentifierOfApplicationItem());
}

void ApplicationItem::openFinderFolder(const MenuSender& sender) {
  const std::string path = representedPathOf(sender);
  // Nothing is opened for an empty path, but the panel is dismissed either way.
  if (!path.empty()) (void)platform::Workspace::shared().selectFile(path, "");
  if (quorvant) quorvant->dismissQuorvant();
}

void ApplicationItem::goToFolder(const MenuSender&) {
  // The entry text uses the ellipsis character U+2026, not three dots.
  dismissThenRunScript(menuClickScript("Finder", "Go To Folder\u2026", "Go"));
}

void ApplicationItem::connectToServer(const MenuSender&) {
  dismissThenRunScript(menuClickScript("Finder", "Connect To Server\u2026", "Go"));
}

void ApplicationItem::newEvent(const MenuSender&) {
  dismissThenRunScript(menuClickScript("Calendar", "New Event", "File"));
}

void ApplicationItem::newMessage(const MenuSender&) {
  dismissThenRunScript(menuClickScript("Mail", "New Message", "File"));
}

void ApplicationItem::hangUpSkypeCall(const MenuSender&) {
  // Remembers which application owned the menu bar, since the script activates Skype.
  auto previous = platform::Workspace::shared().menuBarOwningApplication();
  // Run at once rather than through dismissThenRunScript, so the previous application can be
  // reactivated afterwards.
  runScript(menuClickScript("Skype", "Hang Up", "Conversations"));
  if (quorvant) quorvant->dismissQuorvant();
  // Focus is handed back after a short delay, unless Skype was already in front.
  if (previous && previous->bundleIdentifier() != kSkypeBundleIdentifier)
    platform::dispatchMainAsync(
        [previous] {
          (void)previous->activateWithOptions(platform::kApplicationActivateIgnoringOtherApps);
        },
        kReactivateDelay);
}

// Starts playback and, if nothing plays, selects the "Music" playlist in browser window 1. It then
// restores a stopped or paused state, so the track commands that follow have a track to act on.
void ApplicationItem::ensureITunesCanPlay() {
  runScript({"tell application \"iTunes\"", "set savedPlayState to player state", "play",
             "if player state is not playing then",
             "set view of browser window 1 to user playlist \"Music\"", "end if",
             "if savedPlayState is stopped then", "stop", "end if",
             "if savedPlayState is paused then", "pause", "end if", "end tell"});
}

void ApplicationItem::nextITunesTrack(const MenuSender&) {
  ensureITunesCanPlay();
  runScript({"tell application \"iTunes\"", "next track", "end tell"});
}

void ApplicationItem::previousITunesTrack(const MenuSender&) {
  ensureITunesCanPlay();
  // Issues "back track" twice, then resumes playback if it was playing before and has stopped.
  runScript({"tell application \"iTunes\"", "set savedPlayState to player state", "back track",
             "back track", "if savedPlayState is playing and player state is not playing then",
             "play", "end if", "end tell"});
}

void ApplicationItem::toggleITunesPlayPause(const MenuSender&) {
  ensureITunesCanPlay();
  runScript({"tell application \"iTunes\"", "playpause", "end tell"});
}

// The panel is dismissed before the pane opens; an empty path opens nothing.
void ApplicationItem::preferencePaneSelected(const MenuSender& sender) {
  const std::string path = representedPathOf(sender);
  if (quorvant) quorvant->dismissQuorvant();
  if (!path.empty() && quorvant) quorvant->openPreferencePaneAtPath(path);
}
