// Every file the program keeps its own data in, found damaged: after a load
// and the next save, what was there is kept aside (NAME.damaged) with a log
// line naming it, and the save writes a usable file in its place.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "ApplicationManager/ApplicationManager.h"
#include "DecorationManager/DecorationManager.h"
#include "FolderManager/FolderManager.h"
#include "HostView/HostView.h"
#include "Item/Clipboard/ClipboardItem.h"
#include "Item/Files/FileItem.h"
#include "Item/Files/FolderItem.h"
#include "Providers/CustomProvider.h"
#include "Services/ObjectStore.h"
#include "TabRow/TabRow.h"
#include "TabRowProvider/TabRowProvider.h"
#include "WindowManager/WindowManager.h"
#include "application/Item/ItemFixture.h"
#include "common/Kestrune/KestruneStorage.h"
#include "common/Settings.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/UserDefaults.h"
#include "platform/sim/SimEvents.h"

namespace stored_files_tests {

namespace fs = std::filesystem;

namespace {

const std::string kDictionaryRootedArray =
    "<?xml version=\"1.0\"?><plist version=\"1.0\"><array><string>x</string></array></plist>";
const std::string kArrayRootedDictionary =
    "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>x</key><string>y</string></dict>"
    "</plist>";

struct Kind {
  const char* name;
  std::function<std::string()> path;
  // Reads the file as the program does at start, then changes and saves.
  std::function<void()> loadAndSave;
  std::string wrongType = kDictionaryRootedArray;
  std::size_t maximumSize = platform::kMaximumSettingsFileSize;
};

std::string readBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class StoredFilesTest : public ItemTest {
 protected:
  std::vector<Kind> kinds() {
    return {
        {"settings", [] { return Settings().pathToSettingsFile(); },
         [] {
           Settings settings;
           settings.load();
           settings.save();
         }},
        {"panel state", [] { return HostView::savedStatePath(); },
         [] {
           auto view = std::make_shared<HostView>(platform::Rect(0, 0, 1400, 860));
           view->createInitialTabRows();
           view->saveState();
         }},
        {"hot keys", [] { return KestruneStorage::sharedStorage().storageFilePath(); },
         [] {
           (void)KestruneStorage::sharedStorage().storage();
           KestruneStorage::sharedStorage().setObject(platform::PlistValue(platform::PlistData{1}),
                                                      "/Applications/Alpha.app");
         }},
        {"window sort", [] { return WindowManager::savedStatePath(); },
         [] {
           auto manager = WindowManager::windowManagerWithQuorvantWindow(nullptr);
           manager->loadState();
           manager->setWindowsSortType(manager->windowsSortType() == 2 ? 1 : 2);
         }},
        {"applications", [] { return ApplicationManager::savedStatePath(); },
         [] {
           auto manager = ApplicationManager::applicationManager();
           manager->setAutoHideDuration(5, "com.example.alpha");
         }},
        {"folder settings", [] { return FolderManager::folderSettingsPath(); },
         [] {
           FolderManager manager(true);
           manager.loadFolderSettings();
           (void)manager.saveFolderSettings();
         },
         kDictionaryRootedArray, platform::kMaximumReadFileSize},
        {"decorations", [] { return DecorationManager::decorationsFilePath(); },
         [this] {
           DecorationManager manager;
           manager.setTintName("Red", *FileItem::itemWithFrame(kFrame, "a", makeFile("a")));
         }},
        {"downloads list", [] { return FolderItem::savedDownloadedFileNamesPath(); },
         [this] {
           makeFile("Downloads/new.zip");
           FolderItem::itemWithFrame(kFrame, "Downloads", home + "/Downloads")
               ->addNewlyDownloadedItemsToRecentlyAccessedItems();
         },
         kArrayRootedDictionary},
        {"object store entry", [] { return *quorvant->savedObjectPathWithKey("stored"); },
         [] {
           (void)quorvant->loadDictionaryForKey("stored");
           ASSERT_TRUE(quorvant->saveDictionary({{"a", platform::PlistValue(1)}}, "stored"));
         },
         kDictionaryRootedArray, kMaximumStoredObjectSize},
        {"named clipboard", [] { return *quorvant->savedObjectPathWithKey("named.clipboard"); },
         [this] {
           auto item = ClipboardItem::itemWithFrame(
               kFrame, {{ItemUniqueIDKey, platform::PlistValue("named")},
                        {kClipboardItemNameKey, platform::PlistValue("N")}});
           item->loadContents();
           ASSERT_TRUE(item->saveContents());
         },
         kDictionaryRootedArray, kMaximumStoredObjectSize},
        {"defaults", [] { return platform::UserDefaults("com.velmora.quorvant").path(); },
         [] {
           platform::UserDefaults defaults("com.velmora.quorvant");
           (void)defaults.boolForKey("Seen");
           defaults.setBool(true, "Seen");
         }},
    };
  }
};

TEST_F(StoredFilesTest, EveryDamagedStoreIsKeptAsideAndLoggedBeforeItIsWrittenOver) {
  enum Damage { Garbage, Truncated, WrongType, Folder, Fifo, TooLarge };
  const char* damageNames[] = {"garbage",  "truncated", "wrong type",
                               "a folder", "a FIFO",    "too large"};
  for (const Kind& kind : kinds()) {
    const std::string path = kind.path();
    ASSERT_TRUE(platform::ensureDirectory(fs::path(path).parent_path().string()));
    // A sound file of this kind, cut in half, is the truncated case.
    kind.loadAndSave();
    const std::string sound = readBytes(path);
    ASSERT_GT(sound.size(), 2u) << kind.name;
    for (Damage damage : {Garbage, Truncated, WrongType, Folder, Fifo, TooLarge}) {
      SCOPED_TRACE(std::string(kind.name) + ", " + damageNames[damage]);
      std::error_code ec;
      fs::remove_all(path, ec);
      std::string bytes;
      switch (damage) {
        case Garbage:
          bytes = "not a file of this program\n\x01\xff";
          break;
        case Truncated:
          bytes = sound.substr(0, sound.size() / 2);
          break;
        case WrongType:
          bytes = kind.wrongType;
          break;
        case Folder:
          ASSERT_TRUE(fs::create_directory(path));
          std::ofstream(path + "/inside") << "kept";
          break;
        case Fifo:
          ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
          break;
        case TooLarge:
          // Sparse: no disk is used and nothing of it is read.
          std::ofstream(path) << "x";
          fs::resize_file(path, kind.maximumSize + 1);
          break;
      }
      if (damage <= WrongType) std::ofstream(path, std::ios::binary) << bytes;

      std::vector<std::string> logged;
      const int token = platform::addLogObserver(
          [&](platform::LogLevel, const std::string& line) { logged.push_back(line); });
      kind.loadAndSave();
      platform::removeLogObserver(token);

      const std::string aside = path + ".damaged";
      EXPECT_TRUE(std::any_of(logged.begin(), logged.end(), [&](const std::string& line) {
        return line.find("kept as " + aside) != std::string::npos;
      }));
      switch (damage) {
        case Folder:
          EXPECT_EQ(readBytes(aside + "/inside"), "kept");
          break;
        case Fifo:
          EXPECT_TRUE(fs::is_fifo(aside));
          break;
        case TooLarge:
          EXPECT_EQ(fs::file_size(aside, ec), kind.maximumSize + 1);
          break;
        default:
          EXPECT_EQ(readBytes(aside), bytes);
      }
      // The save went ahead: a file of the program's own in its place.
      EXPECT_TRUE(fs::is_regular_file(path));
      EXPECT_FALSE(fs::exists(path + ".damaged-2"));
      fs::remove_all(aside, ec);
    }
  }
}

// A damaged entry is named in the log when it is read, and left in place
// until a save keeps it aside.
TEST_F(StoredFilesTest, AnObjectStoreEntryThatCannotBeReadIsLoggedWhenRead) {
  const struct {
    const char* bytes;
    bool logged;
  } cases[] = {
      {"not a property list\x01", true},
      {"<?xml version=\"1.0\"?><plist version=\"1.0\"><array/></plist>", true},
      {nullptr, false},  // no entry: nothing to say
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes ? c.bytes : "(none)");
    const std::string key = "stored-" + std::to_string(++n);
    const std::string path = *quorvant->savedObjectPathWithKey(key);
    if (c.bytes) std::ofstream(path, std::ios::binary) << c.bytes;
    std::vector<std::string> logged;
    const int token = platform::addLogObserver(
        [&](platform::LogLevel, const std::string& line) { logged.push_back(line); });
    EXPECT_FALSE(quorvant->loadDictionaryForKey(key));
    platform::removeLogObserver(token);
    EXPECT_EQ(std::any_of(logged.begin(), logged.end(),
                          [&](const std::string& line) {
                            return line.find(path + " cannot be used whole") != std::string::npos;
                          }),
              c.logged);
    if (c.bytes) EXPECT_EQ(readBytes(path), c.bytes);
    EXPECT_FALSE(fs::exists(path + ".damaged"));
  }
}

// An entry of the other kind than the one saved (a list where a dictionary
// goes), that this store did not read as that kind this run, is kept aside
// before the save writes over it; one of the saved kind is simply replaced.
TEST_F(StoredFilesTest, AnObjectStoreEntryOfTheOtherKindIsKeptAsideBeforeASave) {
  using Type = platform::PlistValue::Type;
  const platform::PlistDictionary dictionary{{"a", platform::PlistValue(1)}};
  const platform::PlistArray list{platform::PlistValue("x")};
  // Another program's write: a new file renamed into place.
  auto replace = [](const std::string& path, const std::string& bytes) {
    std::ofstream(path + ".new", std::ios::binary) << bytes;
    fs::rename(path + ".new", path);
  };
  struct Case {
    const char* what;
    Type saved;
    // Puts the entry in place with the store given; answers what is on disk.
    std::function<std::string(ObjectStore&, const std::string& key, const std::string& path)> make;
    bool keptAside;
  };
  const Case cases[] = {
      {"a list not loaded, under a dictionary", Type::Dictionary,
       [&](ObjectStore&, const std::string&, const std::string& path) {
         replace(path, kDictionaryRootedArray);
         return kDictionaryRootedArray;
       },
       true},
      {"a dictionary not loaded, under a list", Type::Array,
       [&](ObjectStore&, const std::string&, const std::string& path) {
         replace(path, kArrayRootedDictionary);
         return kArrayRootedDictionary;
       },
       true},
      {"a dictionary read this run, replaced on disk by a list", Type::Dictionary,
       [&](ObjectStore& store, const std::string& key, const std::string& path) {
         EXPECT_TRUE(store.saveDictionary(dictionary, key));
         EXPECT_TRUE(store.loadDictionaryForKey(key));
         replace(path, kDictionaryRootedArray);
         return kDictionaryRootedArray;
       },
       true},
      {"a list read as a list this run, under a dictionary", Type::Dictionary,
       [&](ObjectStore& store, const std::string& key, const std::string& path) {
         replace(path, kDictionaryRootedArray);
         EXPECT_TRUE(store.loadArrayForKey(key));
         return kDictionaryRootedArray;
       },
       true},
      {"a dictionary not loaded, under a dictionary", Type::Dictionary,
       [&](ObjectStore&, const std::string&, const std::string& path) {
         replace(path, kArrayRootedDictionary);
         return kArrayRootedDictionary;
       },
       false},
      {"a list not loaded, under a list", Type::Array,
       [&](ObjectStore&, const std::string&, const std::string& path) {
         replace(path, kDictionaryRootedArray);
         return kDictionaryRootedArray;
       },
       false},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ObjectStore store;  // nothing read yet this run
    const std::string key = "kind-" + std::to_string(++n);
    const std::string path = *store.savedObjectPathWithKey(key);
    const std::string before = c.make(store, key, path);
    ASSERT_TRUE(c.saved == Type::Dictionary ? store.saveDictionary(dictionary, key)
                                            : store.saveArray(list, key));
    if (c.keptAside)
      EXPECT_EQ(readBytes(path + ".damaged"), before);
    else
      EXPECT_FALSE(fs::exists(path + ".damaged"));
    auto written = platform::plistFromBytes(readBytes(path));
    ASSERT_TRUE(written);
    EXPECT_EQ(written->type(), c.saved);
  }
}

// The panel state grows past what its reader takes: the save is refused, the
// file stays as the last good save left it, the user is told, and the next
// start shows the rows that file holds.
TEST_F(StoredFilesTest, APanelStateTooLargeToReadBackIsNotSavedAndTheUserIsTold) {
  const std::string path = HostView::savedStatePath();
  ASSERT_TRUE(platform::ensureDirectory(fs::path(path).parent_path().string()));
  // A custom row whose cubbyhole carries a click action this build does not
  // know: kept as it is, drawn nowhere, so it sets the file's size.
  auto stateWith = [](std::size_t padding) {
    platform::PlistDictionary item{{ItemUniqueIDKey, platform::PlistValue("big")},
                                   {"ActionToTakeWhenSelected", std::string(padding, 'p')}};
    platform::PlistDictionary row{
        {kTabRowProviderClassNameKey, platform::PlistValue("CustomProvider")},
        {kTabRowProviderStateKey,
         platform::PlistDictionary{
             {kItemDetailsKey,
              platform::PlistArray{platform::PlistDictionary{
                  {kItemClassNameKey, platform::PlistValue("CubbyholeItem")},
                  {kItemStateKey, item}}}}}}};
    return platform::PlistDictionary{{kTabRowProviderStatesKey, platform::PlistArray{row}}};
  };
  auto startAndSave = [&] {
    auto view = std::make_shared<HostView>(platform::Rect(0, 0, 1400, 860));
    view->createInitialTabRows();
    view->saveState();
    return view;
  };
  // As the program writes it, with one byte of padding; then padded to the limit.
  ASSERT_TRUE(platform::writePlistFile(path, stateWith(1)));
  startAndSave();
  const std::size_t base = fs::file_size(path) - 1;
  {
    auto xml = platform::plistToXML(platform::PlistValue(
        stateWith(platform::kMaximumSettingsFileSize - base)));
    std::ofstream(path, std::ios::binary) << *xml;
  }
  auto view = startAndSave();
  ASSERT_EQ(view->tabRows().size(), 1u);
  const std::string atLimit = readBytes(path);
  ASSERT_EQ(atLimit.size(), platform::kMaximumSettingsFileSize) << "the limit itself is written";
  platform::sim::SimEvents::shared().clear();

  // One more row: just past the limit.
  view->createTabRowAtIndex(1, nullptr, false);
  view->saveState();
  EXPECT_EQ(readBytes(path), atLimit);
  EXPECT_FALSE(fs::exists(path + ".damaged"));
  advance(0.1);
  EXPECT_EQ(platform::sim::SimEvents::shared().textsOfKind("notice"),
            std::vector<std::string>{"Unable to save panel state: too large"});

  // The next start reads what was saved last.
  view.reset();
  auto next = std::make_shared<HostView>(platform::Rect(0, 0, 1400, 860));
  next->createInitialTabRows();
  ASSERT_EQ(next->tabRows().size(), 1u);
  ASSERT_TRUE(next->tabRows()[0]->provider());
  EXPECT_EQ(next->tabRows()[0]->provider()->providerClassName(), "CustomProvider");
  EXPECT_FALSE(fs::exists(path + ".damaged"));
}

// An object store entry too large for its reader is not written, and the
// entry it would have replaced stays where it is, damaged or not.
TEST_F(StoredFilesTest, AnObjectStoreEntryPastItsLimitLeavesTheStoredOneInPlace) {
  auto sized = [](std::size_t total) {
    auto empty = platform::plistToXML(platform::PlistValue(platform::PlistDictionary{{"a", ""}}));
    return platform::PlistDictionary{{"a", std::string(total - empty->size(), 'x')}};
  };
  constexpr std::size_t kLimit = 4096;
  ObjectStore store(kLimit);
  const std::string path = *store.savedObjectPathWithKey("entry");
  ASSERT_TRUE(store.saveDictionary(sized(kLimit), "entry"));
  EXPECT_EQ(fs::file_size(path), kLimit);
  ASSERT_TRUE(store.loadDictionaryForKey("entry"));
  const std::string sound = readBytes(path);
  EXPECT_FALSE(store.saveDictionary(sized(kLimit + 1), "entry"));
  EXPECT_EQ(readBytes(path), sound);

  std::ofstream(path, std::ios::binary) << "damaged";
  EXPECT_FALSE(store.loadDictionaryForKey("entry"));
  EXPECT_FALSE(store.saveDictionary(sized(kLimit + 1), "entry"));
  EXPECT_EQ(readBytes(path), "damaged");
  EXPECT_FALSE(fs::exists(path + ".damaged"));
  ASSERT_TRUE(store.saveDictionary(sized(kLimit), "entry"));
  EXPECT_EQ(readBytes(path + ".damaged"), "damaged");
}

}  // namespace

}  // namespace stored_files_tests
