// The catalogue, the rows and the panel state file.
#include "HostView/HostView.h"

#include "Quorvant/Quorvant.h"
#include "TabRow/TabRow.h"
#include "TabRowProvider/TabRowProvider.h"
#include "TabRowProvider/TabRowProviderInformation.h"
#include "common/Settings.h"
#include "maker-common/Threads.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/StoredFile.h"

namespace {

// Passed with the path to every stored-file read, write and damage mark below, so all three act on
// the same store.
const std::string kPanelStateStoreName = "panel state";
// initWithMaximumFrame builds the rows on a later main-thread turn after this delay, so the caller
// already holds the returned view when they are made.
constexpr double kCreateInitialTabRowsDelay = 0.001;
// Save requests made within this window after the first collapse into the one already scheduled.
constexpr double kCoalescedSaveDelay = 1.0;
// More rows than any screen holds; the rest of a longer list is left out.
constexpr std::size_t kMaximumRestoredTabRows = 50;

// One coalesced write at a time for the whole process, and the view that asked.
bool coalescedSavePending = false;
// Only compared with `this`, never dereferenced; the destructor clears it when its view goes away
// first.
const HostView* coalescedSaveOwner = nullptr;

// A missing key or a value that is not a number reads as false, so an entry with the flag stored
// as a string does not set the default.
bool readFlag(const platform::PlistDictionary& entry, const std::string& key) {
  const auto* value = platform::find(entry, key);
  if (!value || !value->isNumber()) return false;
  return value->asBool().value_or(false);
}

// Tells apart a known catalogue class that this build lacks from a name that was never in the
// catalogue.
bool isCatalogueClassName(const std::string& name) {
  for (const auto& entry : providerCatalogue())
    if (name == entry.className) return true;
  return false;
}

}  // namespace

// Built once on first call; its order is the order of providerInformations_ and so of the provider
// menu.
const std::vector<ProviderCatalogueEntry>& providerCatalogue() {
  static const std::vector<ProviderCatalogueEntry> entries = {
      {"ActiveApplicationsProvider", "Active Applications"},
      {"RecentApplicationsProvider", "Recent Applications"},
      {"RecentDocumentsProvider", "Recent Documents"},
      {"RecentFoldersProvider", "Recent Folders"},
      {"DockItemsProvider", "Dock Items"},
      {"CalendarItemsProvider", "Calendar Items"},
      {"DropboxContentsProvider", "Dropbox Contents"},
      {"FolderContentsProvider", "Folder Contents"},
      {"SnagItCapturesProvider", "Snagit Captures"},
      {"ClipboardHistoryProvider", "Clipboard History"},
      {"TaggedItemsProvider", "Tagged Items"},
      {"FavoriteItemsProvider", "Sidebar Items"},
      {"ApplicationWindowsProvider", "Application Windows"},
      {"CustomProvider", "Custom Items"},
  };
  return entries;
}

HostView::HostView(platform::Rect frame) : platform::View(frame) {
  // Each registered class describes itself, offering rule included; classes
  // this build lacks keep no position and are never offered.
  for (const auto& entry : providerCatalogue()) {
    // A catalogue class with no registered implementation gets no descriptor, so it is never
    // offered as a provider.
    const auto* providerClass = tabRowProviderClassNamed(entry.className);
    if (!providerClass) continue;
    // A class without a describing function, or whose function yields nothing, gets a plain
    // descriptor from the catalogue's two names.
    auto information = providerClass->information ? providerClass->information() : nullptr;
    if (!information)
      information = std::make_shared<TabRowProviderInformation>(entry.name, entry.className);
    // The position names the class the state file stores, whatever the descriptor says.
    information->setClassName(entry.className);
    // An empty descriptor name falls back to the catalogue display name.
    if (information->name().empty()) information->setName(entry.name);
    providerInformations_.push_back(std::move(information));
  }
}

HostView::~HostView() {
  // The scheduled block still runs later; its weak pointer no longer locks, so nothing is written,
  // and clearing here lets another view schedule a save at once.
  if (coalescedSaveOwner == this) {
    coalescedSavePending = false;
    coalescedSaveOwner = nullptr;
  }
}

std::shared_ptr<HostView> HostView::initWithMaximumFrame(platform::Rect frame) {
  // Made shared so that self() and weakSelf(), which use shared_from_this, work once the rows are
  // built.
  auto view = std::make_shared<HostView>(frame);
  // The block keeps the view alive until the rows exist.
  executeBlockOnMainThread([view] { view->createInitialTabRows(); }, kCreateInitialTabRowsDelay);
  return view;
}

void HostView::setMaximumFrame(platform::Rect frame) {
  setFrame(frame);
}

std::shared_ptr<TabRowProvider> HostView::createTabRowProviderWithInformation(
    const std::shared_ptr<TabRowProviderInformation>& information) {
  // A null descriptor yields no provider, just as an unknown class name does.
  if (!information) return nullptr;
  return information->makeProvider();
}

std::shared_ptr<TabRowProvider> HostView::createTabRowProviderOfClassName(const std::string& name) {
  // The placeholder that stateDictionary writes for a row without a provider maps back to an empty
  // row, so such rows survive a save and restore.
  if (name == kUnspecifiedProviderClassName) return nullptr;
  for (const auto& information : providerInformations_)
    if (information->className() == name) return createTabRowProviderWithInformation(information);
  return nullptr;
}

std::shared_ptr<TabRow> HostView::createTabRowAtIndex(
    std::uint64_t index, const std::shared_ptr<TabRowProvider>& provider, bool arrangeTabRows) {
  std::shared_ptr<TabRowHost> host = self();
  // The 100 by 100 frame holds only until arrangeTabRowsWithAnimate places the row.
  auto row = TabRow::initWithHostView(host, platform::Rect(0, 0, 100, 100), provider);
  // An index past the end appends.
  if (index > tabRows_.size()) index = tabRows_.size();
  row->setIndex(index);
  tabRows_.insert(tabRows_.begin() + static_cast<std::ptrdiff_t>(index), row);
  numberOfTabRows_ = static_cast<std::int16_t>(tabRows_.size());
  // Insertion shifts the rows after `index`, so every row is renumbered, and a second row unlocks
  // delete and move on all of them.
  normalizeTabRows();
  addSubview(row);
  // A restore passes false and arranges once after the last row exists.
  if (arrangeTabRows) arrangeTabRowsWithAnimate(false);
  return row;
}

void HostView::normalizeTabRows() {
  // With a single row it can be neither deleted nor moved, so the panel always keeps at least one
  // row.
  const bool several = numberOfTabRows_ > 1;
  for (std::size_t i = 0; i < tabRows_.size() && i < static_cast<std::size_t>(numberOfTabRows_);
       ++i) {
    tabRows_[i]->setIndex(i);
    tabRows_[i]->setCanBeDeleted(several);
    tabRows_[i]->setCanBeMoved(several);
  }
}

std::shared_ptr<TabRow> HostView::getActiveApplicationsTabRow() const {
  // The first row whose provider reports active applications wins; null when no row has one.
  for (const auto& row : tabRows_)
    if (auto provider = row->provider(); provider && provider->isActiveApplicationsProvider())
      return row;
  return nullptr;
}

std::string HostView::savedStatePath() {
  return platform::preferencesDirectory() + "/" + kPanelStateFileName;
}

platform::PlistDictionary HostView::stateDictionary() const {
  platform::PlistArray entries;
  for (const auto& row : tabRows_) {
    platform::PlistDictionary entry;
    auto provider = row->provider();
    // A row kept for a missing catalogue class writes back the entry it was read from, so its
    // provider state is not lost; only its two default flags are replaced below.
    if (!provider && row->keptStateEntry()) {
      entry = *row->keptStateEntry();
    } else {
      std::string className = kUnspecifiedProviderClassName;
      platform::PlistDictionary state;
      if (provider) {
        if (!provider->providerClassName().empty()) className = provider->providerClassName();
        state = provider->state();
      }
      entry[kTabRowProviderClassNameKey] = className;
      // An empty provider state is left out of the entry altogether.
      if (!state.empty()) entry[kTabRowProviderStateKey] = std::move(state);
    }
    entry[kTabRowProviderIsCommandTabDefaultKey] = row->isDefaultCommandTabRow();
    entry[kTabRowProviderIsOptionTabDefaultKey] = row->isDefaultOptionTabRow();
    entries.emplace_back(std::move(entry));
  }
  platform::PlistDictionary root;
  root[kTabRowProviderStatesKey] = std::move(entries);
  return root;
}

void HostView::saveState() {
  // Before the rows exist, or halfway through restoring them, a write would
  // replace the user's rows with none or a part of them.
  if (!initialTabRowsExist_ || restoring_) return;
  const std::string path = savedStatePath();
  auto xml = platform::plistToXML(platform::PlistValue(stateDictionary()));
  // The write is skipped only when the bytes match the last write and the file still has the
  // version that write made; a file changed by anything else is rewritten.
  if (xml && *xml == writtenStateBytes_ && writtenStateVersion_ &&
      platform::fileVersionOf(path) == writtenStateVersion_)
    return;
  if (!xml) {
    // Forgetting the version means the next save cannot be skipped against a stale record.
    writtenStateVersion_.reset();
    platform::systemLog(platform::LogLevel::Error,
                        "cannot write the panel state file: " + xml.error().description);
    return;
  }
  // A file that could not be used whole is kept aside first; one that could
  // not be kept aside is not written over.
  // Owner-only: items keep what they type in it.
  if (!platform::writeStoredFile(path, kPanelStateStoreName, xml->data(), xml->size(), true)) {
    // Forgetting the version makes the next save try again instead of comparing against the last
    // good write.
    writtenStateVersion_.reset();
    return;
  }
  writtenStateBytes_ = std::move(*xml);
  writtenStateVersion_ = platform::fileVersionOf(path);
}

void HostView::saveStateCoallesced() {
  // The state is read only when the block runs, so the single save includes every change made
  // before then.
  if (coalescedSavePending) return;
  coalescedSavePending = true;
  coalescedSaveOwner = this;
  // Weak, so a pending save does not keep a closed panel alive.
  std::weak_ptr<HostView> weak = weakSelf();
  executeBlockOnMainThread(
      [weak] {
        if (auto view = weak.lock()) view->saveState();
        // The flags are cleared even when the view is gone, so later requests can schedule again.
        coalescedSavePending = false;
        coalescedSaveOwner = nullptr;
      },
      kCoalescedSaveDelay);
}

void HostView::writePendingState() {
  if (!coalescedSavePending || coalescedSaveOwner != this) return;
  coalescedSavePending = false;
  coalescedSaveOwner = nullptr;
  // The block scheduled earlier still runs; its saveState then finds the same bytes over the same
  // file version and writes nothing.
  saveState();
}

void HostView::loadStateFile() {
  const std::string path = savedStatePath();
  std::optional<platform::PlistDictionary> state;
  // A file that is missing or unreadable leaves `state` empty; then no damage mark is made and the
  // default rows are built.
  if (auto read = platform::readStoredDictionary(path, kPanelStateStoreName)) state = std::move(*read);
  // While this is set, saveState returns at once, so the rows made so far are not written over the
  // file being read.
  restoring_ = true;
  bool leftOut = false;
  const bool built = createTabRowsFromState(state, &leftOut);
  restoring_ = false;
  // Rows left out, or none to show (no row list, a wrong kind, nothing
  // usable in it): the file goes aside before the default rows replace it.
  if (state && (leftOut || !built))
    platform::markStoredFileDamaged(path, kPanelStateStoreName,
                                    built ? "rows were left out" : "it holds no usable rows");
  if (!built) createDefaultTabRows();
}

void HostView::createInitialTabRows() {
  if (initialTabRowsExist_) return;
  tabRows_.clear();
  // The row height is the halo height plus 50; with no settings that gives 85 + 50 = 135.
  tabRowHeight_ =
      (quorvant && quorvant->settings() ? quorvant->settings()->upperTabRowItemHaloHeight() : 85) +
      50;
  loadStateFile();
  // Set only after loading, so saves requested during the restore stay ignored.
  initialTabRowsExist_ = true;
  arrangeTabRowsWithAnimate(false);
}

bool HostView::createTabRowsFromState(const std::optional<platform::PlistDictionary>& state,
                                      bool* leftOut) {
  if (!state) return false;
  const auto* rows = platform::find(*state, kTabRowProviderStatesKey);
  // A missing row list, or one of the wrong kind, counts as nothing built.
  if (!rows || !rows->array()) return false;
  std::uint64_t index = 0;
  bool built = false;
  std::shared_ptr<TabRow> first;
  bool commandTabDefault = false, optionTabDefault = false;
  for (const auto& value : *rows->array()) {
    const auto* entry = value.dictionary();
    // Entries that are not dictionaries are passed over without using up an index.
    if (!entry) {
      if (leftOut) *leftOut = true;
      continue;
    }
    // The cap counts rows made: with 60 dictionary entries the first 50 become rows and the rest
    // are reported as left out.
    if (index >= kMaximumRestoredTabRows) {
      if (leftOut) *leftOut = true;
      break;
    }
    std::shared_ptr<TabRowProvider> provider;
    const auto* className = platform::find(*entry, kTabRowProviderClassNameKey);
    if (className && className->string())
      provider = createTabRowProviderOfClassName(*className->string());
    // Arranging waits until all rows exist, since createInitialTabRows lays them out once.
    auto row = createTabRowAtIndex(index++, provider, false);
    // A catalogue class this build lacks: the entry goes back as it came.
    if (!provider && className && className->string() && isCatalogueClassName(*className->string()))
      row->setKeptStateEntry(*entry);
    row->setIsDefaultCommandTabRow(readFlag(*entry, kTabRowProviderIsCommandTabDefaultKey));
    row->setIsDefaultOptionTabRow(readFlag(*entry, kTabRowProviderIsOptionTabDefaultKey));
    commandTabDefault = commandTabDefault || row->isDefaultCommandTabRow();
    optionTabDefault = optionTabDefault || row->isDefaultOptionTabRow();
    if (!first) first = row;
    built = true;
    if (provider) {
      // The state is restored only after the row exists and holds the provider.
      const auto* providerState = platform::find(*entry, kTabRowProviderStateKey);
      if (providerState && providerState->dictionary())
        provider->restoreState(*providerState->dictionary());
    }
  }
  // When no entry claimed the command-tab default, the first row takes it; several rows that
  // claimed it all keep their flag.
  if (first && !commandTabDefault) first->setIsDefaultCommandTabRow(true);
  // Same rule for the option-tab default, decided apart from the command-tab one.
  if (first && !optionTabDefault) first->setIsDefaultOptionTabRow(true);
  return built;
}
