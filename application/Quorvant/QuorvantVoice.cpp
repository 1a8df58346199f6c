// The controller's voice phrases and the string services around phrases and
// folder names.
#include <string_view>

#include "Item/Custom/ScreenShotItem.h"
#include "Quorvant/Quorvant.h"
#include "Services/SystemFolderKind.h"
#include "TabRowProvider/SpeechRecognitionDetails.h"
#include "VoiceControlManager/VoiceControlManager.h"
#include "maker-common/Threads.h"
#include "platform/ApplicationFolders.h"
#include "platform/Log.h"
#include "platform/Workspace.h"

namespace {

const std::string kTakeAScreenShotPhrase = "Take a Screen Shot";
const std::string kHidePhrasePrefix = "Hide ";
const std::string kOpenPhrasePrefix = "Open ";
// The first phrase must equal kTakeAScreenShotPhrase exactly, since invokeByVoiceCommand compares
// whole strings; the four hide phrases all begin with kHidePhrasePrefix.
const char* const kFixedPhrases[] = {"Take a Screen Shot", "Hide Background Applications",
                                     "Hide Other Applications", "Hide Other Apps",
                                     "Hide Background Apps"};
const char* const kApplicationFolders[] = {"/Applications", "/Applications/Utilities"};

}  // namespace

// Builds a single details object answered by this controller: the fixed phrases plus one "Open "
// phrase per application bundle found in the listed folders.
std::vector<std::shared_ptr<SpeechRecognitionDetails>> Quorvant::getSpeechRecognitionDetails() {
  auto details = std::make_shared<SpeechRecognitionDetails>();
  details->setResponder(shared_from_this());
  details->setScope("Quorvant");
  auto& phrases = details->phrases();
  for (const char* phrase : kFixedPhrases) phrases.emplace_back(phrase);
  for (const char* folder : kApplicationFolders) {
    for (const auto& entry : platform::applicationFolderEntries(folder)) {
      // The last dot splits the extension, so "My.Tool.app" gives "Open My.Tool"; entries without
      // a dot, starting with one (such as ".app") or ending in anything else are skipped.
      const auto dot = entry.rfind('.');
      if (dot == std::string::npos || dot == 0 ||
          entry.compare(dot, std::string::npos, ".app") != 0)
        continue;
      phrases.push_back(kOpenPhrasePrefix + entry.substr(0, dot));
    }
  }
  // The result always holds exactly one element.
  return {details};
}

namespace {

// Passed as the delay to executeBlockOnMainThread, which keeps the item referenced until then.
constexpr double kVoiceScreenShotItemLifetime = 180.0;

// Asks which kind of shot, then saves it to the clipboard and the Desktop.
void takeScreenShotByVoice() {
  // An empty frame is passed; if no item is made, nothing happens.
  auto item = ScreenShotItem::itemWithFrame(platform::Rect());
  if (!item) return;
  // The copy is changed and then installed, so the item's current configuration is not altered in
  // place.
  auto configuration = item->configuration()->copy();
  // Ask-me leaves the kind of shot to the user.
  configuration->setMethod(kScreenShotMethodAskMe);
  configuration->setHideDesktopIcons(false);
  configuration->setDestinations(kScreenShotDestinationClipboard | kScreenShotDestinationDesktop);
  item->setConfiguration(configuration);
  item->invoke();
  // The shot's later steps hold the item weakly: it is kept here meanwhile.
  executeBlockOnMainThread([item] {}, kVoiceScreenShotItemLifetime);
}

}  // namespace

// Unrecognised commands do nothing; any phrase starting with "Hide " hides all background
// applications, whichever hide phrase it was.
void Quorvant::invokeByVoiceCommand(const std::string& command) {
  if (command == kTakeAScreenShotPhrase) {
    takeScreenShotByVoice();
  } else if (command.starts_with(kHidePhrasePrefix)) {
    hideAllBackgroundApplications();
  } else if (command.starts_with(kOpenPhrasePrefix)) {
    // The rest of the phrase is the application name, so "Open Safari" launches "Safari".
    const std::string name = command.substr(kOpenPhrasePrefix.size());
    // A failed launch is only logged.
    if (!platform::Workspace::shared().launchApplication(name))
      platform::logFormat("Cannot open the application %@", name);
  }
}

std::string Quorvant::stringByRemovingParentheticals(const std::string& text) {
  return VoiceControlManager::stringByRemovingParentheticals(text);
}

// Only the last path component counts, so "/Volumes/Disk/Desktop" becomes the system Desktop path;
// when the lookup gives nothing the loop breaks and the path is returned unchanged.
std::string Quorvant::reconcileBogusFolderPath(const std::string& path) const {
  static const std::pair<const char*, unsigned> kStandardFolders[] = {
      {"Desktop", kDesktopDirectory},     {"Movies", kMoviesDirectory},
      {"Music", kMusicDirectory},         {"Pictures", kPicturesDirectory},
      {"Public", kSharedPublicDirectory}, {"Downloads", kDownloadsDirectory},
      {"Documents", kDocumentDirectory},  {"Applications", kAllApplicationsDirectory}};
  const std::string name = fileNameFromFullPath(path, false);
  if (name == "Utilities") return "/Applications/Utilities";
  for (const auto& [folderName, kind] : kStandardFolders) {
    if (name != folderName) continue;
    if (auto standard = filePathForSystemFolderWithID(kind)) return *standard;
    break;
  }
  return path;
}
