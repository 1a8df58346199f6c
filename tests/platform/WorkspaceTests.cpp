/*
 * Tests the workspace, running-application, process-manager and bundle layers against a simulated
 * desktop. Each test starts from a reset desktop with five installed applications, three of them
 * launched in a fixed order with notifications muted, so Mail is frontmost and the recorded list
 * starts empty. Calls made through the platform API are logged as SimEvents, while the same
 * actions taken through SimWorkspace stand for the user and are not logged. Workspace
 * notifications are not delivered inside a call; settle() delivers them to the fixture's observer,
 * which appends "name bundleIdentifier" strings for the tests to compare.
 */
#include <filesystem>
#include <fstream>

#include "platform/Accessibility.h"
#include "platform/Bundle.h"
#include "platform/Drawing.h"
#include "platform/Image.h"
#include "platform/ImageSharing.h"
#include "platform/ProcessManager.h"
#include "platform/Workspace.h"
#include "platform/sim/SimDesktop.h"
#include "platform/sim/SimEvents.h"
#include "platform/sim/SimWindowServer.h"
#include "platform/sim/SimWorkspace.h"
#include "support/TestEnvironment.h"

namespace workspace_tests {

using namespace platform;

namespace {

// Builds an installed-application record; an empty path is allowed, and the later tests find such
// applications under /Applications by name, as with Safari and Mail.
sim::InstalledApplication installed(const std::string& id, const std::string& name,
                                    const std::string& path = "",
                                    Color color = Color{0.4, 0.5, 0.6, 1},
                                    bool backgroundOnly = false) {
  sim::InstalledApplication app;
  app.bundleIdentifier = id;
  app.name = name;
  app.bundlePath = path;
  app.iconColor = color;
  app.backgroundOnly = backgroundOnly;
  return app;
}

class WorkspaceTest : public QuorvantTest {
 protected:
  void SetUp() override {
    QuorvantTest::SetUp();
    sim::resetDesktop();
    auto& ws = sim::SimWorkspace::shared();
    // Finder and the Dock get explicit paths; the Dock entry is background-only, which the hide
    // and process tests rely on.
    ws.addInstalledApplication(
        installed("com.apple.finder", "Finder", "/System/Library/CoreServices/Finder.app"));
    ws.addInstalledApplication(
        installed("com.apple.Safari", "Safari", "", Color{0.1, 0.5, 0.9, 1}));
    ws.addInstalledApplication(installed("com.apple.mail", "Mail"));
    ws.addInstalledApplication(installed("com.apple.TextEdit", "TextEdit"));
    ws.addInstalledApplication(installed("com.apple.dock", "Dock",
                                         "/System/Library/CoreServices/Dock.app", Color{}, true));
    // Muting keeps the setup's launches out of seen; Mail is launched last, so it is frontmost
    // when each test begins.
    ws.setNotificationsSuppressed(true);
    ASSERT_TRUE(ws.launch("com.apple.finder"));
    ASSERT_TRUE(ws.launch("com.apple.dock", false));
    ASSERT_TRUE(ws.launch("com.apple.mail"));
    ws.setNotificationsSuppressed(false);
    // The observer turns each delivered notification into "name bundleIdentifier", the form the
    // tests compare.
    observer = Workspace::shared().notificationCenter().addObserver(
        "", [this](const WorkspaceNotification& n) {
          seen.push_back(n.name + " " + n.application->bundleIdentifier());
        });
  }
  void TearDown() override {
    // The observer's callback captures this, so it is removed before the fixture goes away; the
    // desktop is reset again so nothing lingers into the next test.
    Workspace::shared().notificationCenter().removeObserver(observer);
    sim::resetDesktop();
    QuorvantTest::TearDown();
  }

  // The first running process with that identifier, or null when none runs.
  static std::shared_ptr<RunningApplication> running(const std::string& id) {
    auto apps = RunningApplication::runningApplicationsWithBundleIdentifier(id);
    return apps.empty() ? nullptr : apps.front();
  }

  // Token from addObserver, needed to remove the observer in TearDown.
  long observer = 0;
  std::vector<std::string> seen;
};

TEST_F(WorkspaceTest, LaunchActivatesAndNotifiesLaterOnTheMainQueue) {
  auto launched = Workspace::shared().launchAppWithBundleIdentifier("com.apple.Safari",
                                                                    kWorkspaceLaunchDefault);
  ASSERT_TRUE(launched);
  auto safari = *launched;
  // Launching switches the front application at once, while the notifications wait for settle().
  EXPECT_EQ(Workspace::shared().frontmostApplication(), safari);
  EXPECT_TRUE(safari->isActive());
  EXPECT_FALSE(running("com.apple.mail")->isActive());
  // Nothing is delivered inside the call.
  EXPECT_TRUE(seen.empty());
  settle();
  // Order: the launch, then the old front application losing activation, then the new one gaining
  // it.
  EXPECT_EQ(seen, (std::vector<std::string>{
                      kWorkspaceDidLaunchApplicationNotification + " com.apple.Safari",
                      kWorkspaceDidDeactivateApplicationNotification + " com.apple.mail",
                      kWorkspaceDidActivateApplicationNotification + " com.apple.Safari",
                  }));
  // These record only what this program asked for: one launch and one activation.
  EXPECT_EQ(sim::SimEvents::shared().textsOfKind("launch"), std::vector<std::string>{"com.apple.Safari"});
  EXPECT_EQ(sim::SimEvents::shared().textsOfKind("activate"), std::vector<std::string>{"com.apple.Safari"});
  // In launch order, this program first.
  auto apps = Workspace::shared().runningApplications();
  // Five processes: this program, Finder, Dock, Mail, then Safari.
  ASSERT_EQ(apps.size(), 5u);
  EXPECT_EQ(apps.front()->bundleIdentifier(), "com.velmora.quorvant");
  EXPECT_EQ(apps.back(), safari);
}

TEST_F(WorkspaceTest, LaunchHiddenOrWithoutActivationLeavesTheFrontAlone) {
  auto front = Workspace::shared().frontmostApplication();
  ASSERT_EQ(front->bundleIdentifier(), "com.apple.mail");

  // The option flags combine with bitwise OR; this launch both hides and skips activation.
  auto hidden = Workspace::shared().launchAppWithBundleIdentifier(
      "com.apple.Safari", kWorkspaceLaunchAndHide | kWorkspaceLaunchWithoutActivation);
  ASSERT_TRUE(hidden);
  EXPECT_TRUE((*hidden)->isHidden());
  EXPECT_FALSE((*hidden)->isActive());

  auto quiet = Workspace::shared().launchAppWithBundleIdentifier("com.apple.TextEdit",
                                                                 kWorkspaceLaunchWithoutActivation);
  ASSERT_TRUE(quiet);
  EXPECT_FALSE((*quiet)->isHidden());
  EXPECT_FALSE((*quiet)->isActive());

  EXPECT_EQ(Workspace::shared().frontmostApplication(), front);
  EXPECT_TRUE(sim::SimEvents::shared().ofKind("activate").empty());
  // A hidden launch is logged with a " (hidden)" suffix, and neither launch logs an activation.
  EXPECT_EQ(sim::SimEvents::shared().textsOfKind("launch"),
            (std::vector<std::string>{"com.apple.Safari (hidden)", "com.apple.TextEdit"}));
  settle();
  // Only launch notifications are posted, because the front application never changed.
  EXPECT_EQ(seen, (std::vector<std::string>{
                      kWorkspaceDidLaunchApplicationNotification + " com.apple.Safari",
                      kWorkspaceDidLaunchApplicationNotification + " com.apple.TextEdit"}));
}

TEST_F(WorkspaceTest, LaunchingARunningApplicationActivatesTheSameProcess) {
  auto finder = running("com.apple.finder");
  auto again = Workspace::shared().launchAppWithBundleIdentifier("com.apple.finder",
                                                                 kWorkspaceLaunchDefault);
  ASSERT_TRUE(again);
  // Launching an application that already runs returns its existing object and activates it
  // without logging a launch.
  EXPECT_EQ(*again, finder);
  EXPECT_TRUE(finder->isActive());
  EXPECT_TRUE(sim::SimEvents::shared().ofKind("launch").empty());

  auto missing = Workspace::shared().launchAppWithBundleIdentifier("com.example.Nothing",
                                                                   kWorkspaceLaunchDefault);
  // An unknown identifier yields an error in the workspace domain with the not-found code instead
  // of a value.
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().domain, kWorkspaceErrorDomain);
  EXPECT_EQ(missing.error().code, kWorkspaceErrorApplicationNotFound);
  // The URL form looks up a bundle path and the name form an application name; each fails when
  // nothing installed matches.
  EXPECT_FALSE(Workspace::shared().launchApplicationAtURL("file:///Applications/Nothing.app", 0));
  EXPECT_TRUE(Workspace::shared().launchApplicationAtURL("file:///Applications/TextEdit.app", 0));
  EXPECT_TRUE(Workspace::shared().launchApplication("Safari"));
  EXPECT_EQ(Workspace::shared().frontmostApplication()->bundleIdentifier(), "com.apple.Safari");
}

TEST_F(WorkspaceTest, HidingTheFrontApplicationBringsTheNextOneAndItsWindowsGo) {
  auto& ws = sim::SimWorkspace::shared();
  // Launched and given a window through the simulator, so neither is logged; settle() and clear()
  // drop their notifications.
  ASSERT_TRUE(ws.launch("com.apple.Safari"));
  auto window = ws.addWindow("com.apple.Safari", "Start", Rect(10, 10, 300, 200));
  ASSERT_TRUE(window);
  settle();
  seen.clear();

  auto safari = running("com.apple.Safari");
  EXPECT_TRUE(safari->hide());
  EXPECT_TRUE(safari->isHidden());
  // Hiding takes the application's windows off screen.
  EXPECT_FALSE(sim::SimWindowServer::shared().foreignWindow(*window)->visible);
  // Mail was in front before Safari.
  EXPECT_EQ(Workspace::shared().frontmostApplication()->bundleIdentifier(), "com.apple.mail");
  // Hiding an already hidden application still returns true but posts and logs nothing more, as
  // the lists below show.
  EXPECT_TRUE(safari->hide());  // already hidden: nothing more happens
  settle();
  EXPECT_EQ(seen, (std::vector<std::string>{
                      kWorkspaceDidHideApplicationNotification + " com.apple.Safari",
                      kWorkspaceDidDeactivateApplicationNotification + " com.apple.Safari",
                      kWorkspaceDidActivateApplicationNotification + " com.apple.mail"}));

  // Unhiding shows the windows again but does not reactivate the application.
  EXPECT_TRUE(safari->unhide());
  EXPECT_TRUE(sim::SimWindowServer::shared().foreignWindow(*window)->visible);
  EXPECT_FALSE(safari->isActive());
  EXPECT_EQ(sim::SimEvents::shared().textsOfKind("hide"), std::vector<std::string>{"com.apple.Safari"});
  EXPECT_EQ(sim::SimEvents::shared().textsOfKind("unhide"), std::vector<std::string>{"com.apple.Safari"});

  // Activating a hidden application shows it again.
  EXPECT_TRUE(safari->hide());
  // Activation unhides a hidden application.
  EXPECT_TRUE(safari->activateWithOptions(kApplicationActivateIgnoringOtherApps));
  EXPECT_FALSE(safari->isHidden());
  EXPECT_TRUE(safari->isActive());

  // Background-only applications can be neither hidden nor activated.
  auto dock = running("com.apple.dock");
  EXPECT_TRUE(dock->isBackgroundOnly());
  // The background-only Dock refuses both, returning false.
  EXPECT_FALSE(dock->hide());
  EXPECT_FALSE(dock->activateWithOptions(0));
}

TEST_F(WorkspaceTest, TerminatedApplicationsLeaveTheListAndKeepTheirObject) {
  auto& ws = sim::SimWorkspace::shared();
  auto window = ws.addWindow("com.apple.mail", "Inbox", Rect(0, 0, 500, 400));
  auto mail = running("com.apple.mail");
  // The object stays usable after termination and reports it; a second terminate returns false and
  // the running list no longer has it.
  EXPECT_TRUE(mail->terminate());
  EXPECT_TRUE(mail->isTerminated());
  EXPECT_FALSE(mail->terminate());
  EXPECT_EQ(running("com.apple.mail"), nullptr);
  // Its windows are removed from the server, and the front passes to Finder.
  EXPECT_FALSE(sim::SimWindowServer::shared().foreignWindow(*window));
  EXPECT_EQ(Workspace::shared().frontmostApplication()->bundleIdentifier(), "com.apple.finder");
  EXPECT_EQ(sim::SimEvents::shared().textsOfKind("quit"), std::vector<std::string>{"com.apple.mail"});
  // This program is not quit through the workspace.
  EXPECT_FALSE(RunningApplication::currentApplication()->terminate());
  settle();
  EXPECT_EQ(seen.front(), kWorkspaceDidTerminateApplicationNotification + " com.apple.mail");
}

TEST_F(WorkspaceTest, WhatTheUserDoesIsNotRecordedAsTheApplicationsDoing) {
  auto& ws = sim::SimWorkspace::shared();
  ASSERT_TRUE(ws.launch("com.apple.Safari"));
  // These calls act as the user: quitting twice fails the second time, and an unknown identifier
  // cannot be activated.
  ASSERT_TRUE(ws.hide("com.apple.Safari"));
  ASSERT_TRUE(ws.activate("com.apple.finder"));
  ASSERT_TRUE(ws.quit("com.apple.mail"));
  EXPECT_FALSE(ws.quit("com.apple.mail"));
  EXPECT_FALSE(ws.activate("com.example.Nothing"));
  // None of them is logged, yet their notifications still go out.
  EXPECT_EQ(sim::SimEvents::shared().count(), 0u);
  settle();
  // Nine fits three for the launch, three for the hide, two for activating Finder and one for the
  // quit.
  EXPECT_EQ(seen.size(), 9u);
  EXPECT_EQ(Workspace::shared().frontmostApplication()->bundleIdentifier(), "com.apple.finder");
}

TEST_F(WorkspaceTest, ObserversRemovedBeforeDeliveryAreNotCalled) {
  int calls = 0;
  long token = Workspace::shared().notificationCenter().addObserver(
      kWorkspaceDidHideApplicationNotification, [&](const WorkspaceNotification&) { ++calls; });
  // Hiding queues a notification; removing the observer before settle() means it is never called,
  // so delivery checks the registered observers when it runs, not when posting.
  running("com.apple.mail")->hide();
  Workspace::shared().notificationCenter().removeObserver(token);
  settle();
  EXPECT_EQ(calls, 0);
}

TEST_F(WorkspaceTest, ProcessManagerCallsFollowTheWorkspace) {
  auto own = RunningApplication::currentApplication();
  EXPECT_EQ(own->bundleIdentifier(), "com.velmora.quorvant");
  // This program runs as a UI element, which the menu-bar check at the end depends on.
  EXPECT_TRUE(own->isUIElement());
  EXPECT_EQ(own->processIdentifier(), static_cast<int>(getpid()));
  ProcessSerialNumber current = getCurrentProcess();
  EXPECT_EQ(current, own->processSerialNumber());
  // {0, kCurrentProcess} stands for this process and matches its real serial number through
  // sameProcess.
  EXPECT_TRUE(sameProcess(current, ProcessSerialNumber{0, kCurrentProcess}));
  EXPECT_FALSE(sameProcess(current, running("com.apple.mail")->processSerialNumber()));

  auto front = getFrontProcess();
  ASSERT_TRUE(front);
  // The front process is Mail, and its serial number and pid map to each other both ways; an
  // unknown pid gives nothing.
  EXPECT_EQ(*front, running("com.apple.mail")->processSerialNumber());
  EXPECT_EQ(getProcessPID(*front), running("com.apple.mail")->processIdentifier());
  EXPECT_EQ(getProcessForPID(running("com.apple.mail")->processIdentifier()), *front);
  EXPECT_FALSE(getProcessForPID(999999));

  // The information dictionary exposes bundle keys, here marking the Dock background-only and not
  // a UI element; an unknown serial number gives nothing.
  auto info = processInformationCopyDictionary(running("com.apple.dock")->processSerialNumber());
  ASSERT_TRUE(info);
  EXPECT_EQ(*find(*info, "CFBundleIdentifier")->string(), "com.apple.dock");
  EXPECT_EQ(find(*info, "LSBackgroundOnly")->asBool(), true);
  EXPECT_EQ(find(*info, "LSUIElement")->asBool(), false);
  EXPECT_FALSE(processInformationCopyDictionary(ProcessSerialNumber{0, 12345}));

  // Walking the list gives every process once, in launch order.
  std::vector<std::string> walked;
  // kNoProcess starts the walk; getNextProcess returns empty after the last process, which ends
  // the loop.
  ProcessSerialNumber psn{0, kNoProcess};
  while (auto next = getNextProcess(psn)) {
    walked.push_back(getProcessInformation(*next)->processName);
    psn = *next;
  }
  // Safari is not running here, so the walk holds just the four setup processes.
  EXPECT_EQ(walked, (std::vector<std::string>{"Quorvant", "Finder", "Dock", "Mail"}));

  EXPECT_TRUE(setFrontProcess(running("com.apple.finder")->processSerialNumber()));
  EXPECT_EQ(Workspace::shared().frontmostApplication()->bundleIdentifier(), "com.apple.finder");

  // Our own process may come to the front; the menu bar stays with the
  // regular application before it.
  EXPECT_TRUE(own->activateWithOptions(kApplicationActivateIgnoringOtherApps));
  EXPECT_TRUE(sameProcess(*getFrontProcess(), ProcessSerialNumber{0, kCurrentProcess}));
  // The menu bar stays with Finder, the regular application that was in front before this one came
  // forward.
  EXPECT_EQ(Workspace::shared().menuBarOwningApplication()->bundleIdentifier(), "com.apple.finder");
}

TEST_F(WorkspaceTest, OpeningFilesAndAddresses) {
  // The file must exist: openFile fails on a missing path, as the next check shows.
  std::string file = home + "/Report.txt";
  std::ofstream(file) << "x";
  auto& ws = Workspace::shared();
  // A missing file fails, and so does naming an application that is not installed.
  EXPECT_FALSE(ws.openFile(home + "/Missing.txt"));
  EXPECT_TRUE(ws.openFile(file));
  EXPECT_TRUE(ws.openFile(file, "TextEdit"));
  EXPECT_FALSE(ws.openFile(file, "No Such App"));
  EXPECT_TRUE(ws.openURL("https://example.com/a?b=c"));
  EXPECT_TRUE(ws.openURL("file://" + file));
  // A string that does not parse as a URL is refused.
  EXPECT_FALSE(ws.openURL("not a url"));
  EXPECT_TRUE(ws.selectFile(file, ""));
  // The file URL is logged by its path, so the file appears twice plainly and once with TextEdit,
  // around the web address.
  EXPECT_EQ(
      sim::SimEvents::shared().textsOfKind("open"),
      (std::vector<std::string>{file, file + " with TextEdit", "https://example.com/a?b=c", file}));
  // selectFile logs a reveal rather than an open.
  EXPECT_EQ(sim::SimEvents::shared().textsOfKind("reveal"), std::vector<std::string>{file});
  EXPECT_EQ(ws.frontmostApplication()->bundleIdentifier(), "com.apple.TextEdit");

  // Opening an application's bundle launches it.
  EXPECT_TRUE(ws.openFile("/Applications/Safari.app"));
  EXPECT_EQ(ws.frontmostApplication()->bundleIdentifier(), "com.apple.Safari");

  // Lookup by application name ignores case and, for an application installed without a path,
  // gives /Applications plus its name.
  EXPECT_EQ(ws.fullPathForApplication("safari.app"), "/Applications/Safari.app");
  EXPECT_EQ(ws.absolutePathForAppBundleWithIdentifier("com.apple.finder"),
            "/System/Library/CoreServices/Finder.app");
  EXPECT_FALSE(ws.absolutePathForAppBundleWithIdentifier("com.example.Nothing"));
  // An .app bundle and a directory ending in .prefPane count as packages; a plain directory does
  // not.
  EXPECT_TRUE(ws.isFilePackageAtPath("/Applications/Mail.app"));
  std::filesystem::create_directories(home + "/Pane.prefPane");
  EXPECT_TRUE(ws.isFilePackageAtPath(home + "/Pane.prefPane"));
  EXPECT_FALSE(ws.isFilePackageAtPath(home));
}

TEST_F(WorkspaceTest, AnApplicationIconsLettersStandOutFromItsTile) {
  // Light tiles (a cream, a paper white, a yellow), mid blues, a red and a dark grey.
  const std::vector<Color> tiles = {
      {0.96, 0.96, 0.94, 1}, {0.91, 0.89, 0.85, 1}, {0.95, 0.95, 0.95, 1},
      {0.96, 0.77, 0.09, 1}, {0.29, 0.64, 0.94, 1}, {0.36, 0.61, 0.84, 1},
      {0.12, 0.53, 0.9, 1},  {0.86, 0.27, 0.22, 1}, {0.17, 0.17, 0.17, 1}};
  // Each tile colour gets its own installed application and path, all under one name, so only the
  // colour differs between icons.
  for (std::size_t i = 0; i < tiles.size(); ++i) {
    const std::string path = "/Applications/Tile" + std::to_string(i) + ".app";
    sim::SimWorkspace::shared().addInstalledApplication(
        installed("com.example.tile" + std::to_string(i), "TextEdit", path, tiles[i]));
    auto icon = Workspace::shared().iconForFile(path);
    ASSERT_TRUE(icon);
    const Color tile = icon->colorAt({30, 100});  // below the letters and the gloss
    // The tile keeps the application's colour, within 0.02 in red.
    EXPECT_NEAR(tile.red, tiles[i].red, 0.02) << i;
    // The letters' ink against the tile, at its strongest.
    double ink = 1;
    // Scans the square from 24 to 103 at pixel centres, hence the + 0.5; ink starts at 1, and some
    // pixel must reach a ratio of at least 3 against the tile.
    for (int x = 24; x < 104; ++x)
      for (int y = 24; y < 104; ++y)
        ink = std::max(ink, contrastRatio(icon->colorAt({x + 0.5, y + 0.5}), tile));
    EXPECT_GE(ink, 3) << "tile " << i;
  }
}

TEST_F(WorkspaceTest, HideOtherApplicationsHidesAllButThisProgram) {
  // Every other application is hidden except background-only ones: the Dock stays unhidden, as
  // does this program.
  Workspace::shared().hideOtherApplications();
  EXPECT_TRUE(running("com.apple.mail")->isHidden());
  EXPECT_TRUE(running("com.apple.finder")->isHidden());
  EXPECT_FALSE(running("com.apple.dock")->isHidden());
  EXPECT_FALSE(RunningApplication::currentApplication()->isHidden());
}

TEST_F(WorkspaceTest, AccessibilityTrustFollowsTheUser) {
  // Trust starts granted on the reset desktop and then follows the simulator's setting.
  EXPECT_TRUE(isProcessTrusted());
  sim::SimWorkspace::shared().setAccessibilityTrusted(false);
  EXPECT_FALSE(isProcessTrusted());
}

TEST_F(WorkspaceTest, IconsAndNamedImagesAreDrawn) {
  auto icon = Workspace::shared().iconForFile("/Applications/Safari.app");
  ASSERT_TRUE(icon);
  // Icons are 128 by 128; the probe below the middle shows Safari's installed colour, whose blue
  // is 0.9, and the corner stays transparent.
  EXPECT_EQ(icon->size(), (Size{128, 128}));
  Color centre = icon->colorAt({64, 100});
  EXPECT_NEAR(centre.blue, 0.9, 0.05);  // the application's colour
  EXPECT_EQ(icon->colorAt({1, 1}).alpha, 0);
  std::filesystem::create_directories(home + "/Folder");
  // A directory gets an opaque folder icon.
  EXPECT_GT(Workspace::shared().iconForFile(home + "/Folder")->colorAt({64, 90}).alpha, 0.9);
  // Icons of a kind are drawn once and shared, immutable.
  std::filesystem::create_directories(home + "/Other");
  auto folderIcon = Workspace::shared().iconForFile(home + "/Folder");
  // Two different folders return the same icon object, and that shared image is immutable.
  EXPECT_EQ(Workspace::shared().iconForFile(home + "/Other"), folderIcon);
  EXPECT_TRUE(isImmutable(*folderIcon));

  // Each listed name must resolve to an image with a visible pixel at its centre; an unregistered
  // name gives null.
  for (const char* name : {"QuorvantLogo.png", "QuorvantLogo", "Quintro", "MissingWindow",
                           "UnknownFile", "AccessibilityButton", "AddElementButton"}) {
    auto image = Bundle::main().imageNamed(name);
    ASSERT_TRUE(image) << name;
    EXPECT_GT(image->colorAt({image->size().width / 2, image->size().height / 2}).alpha, 0) << name;
  }
  EXPECT_EQ(Bundle::main().imageNamed("NoSuchImage"), nullptr);

  // Registering a name makes hasImageNamed report it; this drawing function draws nothing.
  Bundle::registerImageNamed("UnknownFileYosemite", Size{8, 8}, [](GraphicsContext&, Size) {});
  EXPECT_TRUE(Bundle::hasImageNamed("UnknownFileYosemite"));
}

TEST_F(WorkspaceTest, ANamedImageIsDrawnOnceAndShared) {
  int drawings = 0;
  // The counter shows how often the image is drawn; the function fills the whole requested size
  // with red.
  Bundle::registerImageNamed("SharedCard", Size{8, 8}, [&](GraphicsContext& gc, Size s) {
    ++drawings;
    gc.setColor(Color{1, 0, 0, 1});
    gc.fillRect(Rect(0, 0, s.width, s.height));
  });
  auto first = Bundle::main().imageNamed("SharedCard");
  ASSERT_TRUE(first);
  // A second lookup returns the same object without drawing again.
  EXPECT_EQ(Bundle::main().imageNamed("SharedCard"), first);
  EXPECT_EQ(drawings, 1);
  EXPECT_TRUE(isImmutable(*first));

  // Nobody changes what the others show: drawing goes into a copy.
  const auto paint = [](GraphicsContext& gc) {
    gc.setColor(Color{0, 0, 1, 1});
    gc.fillRect(Rect(0, 0, 8, 8));
  };
  // Drawing into the shared immutable image dies in debug builds with a message mentioning
  // immutable, and the image keeps its red.
  EXPECT_DEBUG_DEATH(first->draw(paint), "immutable");
  EXPECT_NEAR(first->colorAt({4, 4}).red, 1, 0.01);
  // copy() gives a mutable image; painting it blue leaves the shared one red.
  auto copy = first->copy();
  EXPECT_FALSE(isImmutable(*copy));
  copy->draw(paint);
  EXPECT_NEAR(copy->colorAt({4, 4}).blue, 1, 0.01);
  EXPECT_NEAR(Bundle::main().imageNamed("SharedCard")->colorAt({4, 4}).red, 1, 0.01);

  // Registered anew, at another size: drawn anew.
  Bundle::registerImageNamed("SharedCard", Size{16, 16}, [&](GraphicsContext&, Size) { ++drawings; });
  auto second = Bundle::main().imageNamed("SharedCard");
  EXPECT_EQ(second->size(), (Size{16, 16}));
  EXPECT_EQ(Bundle::main().imageNamed("SharedCard"), second);
  EXPECT_EQ(drawings, 2);
  // The registry outlives this test's counter.
  Bundle::registerImageNamed("SharedCard", Size{1, 1}, [](GraphicsContext&, Size) {});
}

TEST_F(WorkspaceTest, BundleInformationAndSystemVersionComeFromTheDesktop) {
  EXPECT_EQ(Bundle::main().bundleIdentifier(), "com.velmora.quorvant");
  // Info dictionary values and the system version string come from the simulated desktop and
  // change when it is changed.
  EXPECT_EQ(*Bundle::main().objectForInfoDictionaryKey("CFBundleShortVersionString")->string(),
            "1.0");
  EXPECT_EQ(*Bundle::main().objectForInfoDictionaryKey("CFBundleName")->string(), "Quorvant");
  EXPECT_FALSE(Bundle::main().objectForInfoDictionaryKey("NoSuchKey"));
  EXPECT_EQ(operatingSystemVersionString(), "Version 10.12.6 (Build 16G29)");
  sim::SimWorkspace::shared().setInfoDictionaryValue("CFBundleShortVersionString", PlistValue("2.3"));
  sim::SimWorkspace::shared().setOperatingSystemVersionString("Version 11.0 (Build 20A2411)");
  EXPECT_EQ(*Bundle::main().objectForInfoDictionaryKey("CFBundleShortVersionString")->string(),
            "2.3");
  EXPECT_EQ(operatingSystemVersionString(), "Version 11.0 (Build 20A2411)");

  // A path to an installed application bundle gives a bundle with its identifier; a plain
  // directory gives none.
  auto mail = Bundle::bundleWithPath("/Applications/Mail.app");
  ASSERT_TRUE(mail);
  EXPECT_EQ(mail->bundleIdentifier(), "com.apple.mail");
  EXPECT_FALSE(Bundle::bundleWithPath(home));
}

}  // namespace

}  // namespace workspace_tests
