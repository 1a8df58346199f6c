/*
 * Drives a row that shows the files carrying the chosen tags. The chosen tags, tagsToFilterBy_,
 * change through a pop-up menu built after TagManager hands back the known tags, and they are
 * saved as tag states in the row's state. Each change cancels the running LiveTagQuery and starts
 * a new one, whose update handler copies the results into taggedItems_ and asks the row to reload.
 * createItemsWithSize puts the selector button first and then one item per result, which is why
 * numberOfItems adds one. The wording shown to the user switches between tag and label forms
 * through isMavericksOrLater.
 */
#include "Providers/TaggedItemsProvider.h"

#include "Quorvant/Quorvant.h"
#include "TabRow/TabRow.h"
#include "TabRow/TabRowServices.h"
#include "TagManager/TagManager.h"
#include "platform/Alert.h"
#include "platform/Bundle.h"
#include "platform/Format.h"
#include "platform/Window.h"

namespace {

bool isMavericksOrLater() {
  // With no quorvant this returns true, so the tag forms are used.
  return !quorvant || quorvant->isMavericksOrLater();
}

const std::string kInformationTitle = "Tagged Items Information";
const std::string kInformationText =
    "In case you are wondering why some or all of your Mac OS X Finder Tags are not appearing in "
    "the Tagged Items Tab Row menu:  Mac OS X does not provide a way for Quorvant to directly "
    "discover all your Finder Tags.\r\r"
    "However, Quorvant can indirectly discover all of your Finder Tags if you have at least one "
    "file tagged with each tag. So, once you tag at least one file with each tag, then all your "
    "Finder Tags will appear in the pop up menu.\r\r"
    "Moreover, once Quorvant is aware of each tag, it will remember it from that point on and the "
    "tag will always be available in the Tagged Items Tab Row menu.\r\r"
    "If you ever need Quorvant to forget the tags it has remembered, press the \"Forget Tags\" "
    "button.\r\r";
// The factor applied to the alert window's width to set the alert's minimum width in
// aboutSelected.
constexpr double kInformationWidening = 1.6;
// Added to the button view's height to place the menu in receiveTags.
constexpr double kMenuGap = 6;

}  // namespace

TaggedItemsProvider::TaggedItemsProvider() {
  // Chosen once, at construction. name and className ask isMavericksOrLater again on each call.
  const bool mavericks = isMavericksOrLater();
  subjectName_ = mavericks ? "Tag" : "Label";
  pastParticiple_ = mavericks ? "tagged" : "labeled";
}

TaggedItemsProvider::~TaggedItemsProvider() {
  // Stops the live query and drops its handler before the provider goes.
  cancelSearchForTaggedItems();
}

std::shared_ptr<TaggedItemsProvider> TaggedItemsProvider::make() {
  return std::make_shared<TaggedItemsProvider>();
}

std::string TaggedItemsProvider::className() {
  // Supplies both the row's name when no tag is chosen and the descriptor's display name.
  return isMavericksOrLater() ? TaggedItemsProviderName : LabeledItemsProviderName;
}

std::shared_ptr<TabRowProviderInformation> TaggedItemsProvider::information() {
  // The display name follows the platform check; the class name it is registered under does not.
  return std::make_shared<TabRowProviderInformation>(className(), kTaggedItemsProviderClassName);
}

std::shared_ptr<TaggedItemsProvider> TaggedItemsProvider::self() {
  // Needs the provider to be owned by a shared_ptr, as make ensures; shared_from_this throws
  // otherwise, so this cannot be used in the constructor.
  return std::static_pointer_cast<TaggedItemsProvider>(shared_from_this());
}

// ---------------------------------------------------------------- names and state

std::string TaggedItemsProvider::nameWithConjunction(const std::string& conjunction) const {
  // Joins the tag names in order, with the conjunction between them. Red and Work with "+" go
  // "Red", then "Red + ", then "Red + Work". With no tags the result is empty.
  std::string text;
  for (const auto& tag : tagsToFilterBy_) {
    if (!text.empty()) text = platform::format("%@ %@ ", text, conjunction);
    text = platform::format("%@%@", text, tag->name());
  }
  return text;
}

std::string TaggedItemsProvider::name() const {
  // With no tags the row takes the class name, in the tag or label form.
  if (tagsToFilterBy_.empty()) return className();
  return nameWithConjunction("+");
}

void TaggedItemsProvider::restoreState(const platform::PlistDictionary& state) {
  TabRowProvider::restoreState(state);
  // Cleared after the base restore, so a state with no tag states, or a value that is not an
  // array, leaves no tags. Entries that are not dictionaries are skipped.
  tagsToFilterBy_.clear();
  if (const platform::PlistValue* value = platform::find(state, TagStatesKey))
    if (const auto* states = value->array())
      for (const auto& entry : *states)
        if (const auto* dictionary = entry.dictionary())
          tagsToFilterBy_.push_back(Tag::initWithState(*dictionary));
  // Restoring starts a fresh search, then renames the row.
  initiateSearchForTaggedItems();
  if (auto row = tabRow()) row->updateProviderName();
}

platform::PlistDictionary TaggedItemsProvider::state() const {
  platform::PlistDictionary dictionary = TabRowProvider::state();
  platform::PlistArray states;
  // Each tag writes its own state dictionary, which Tag::initWithState reads back in restoreState.
  for (const auto& tag : tagsToFilterBy_) states.push_back(platform::PlistValue(tag->state()));
  dictionary[TagStatesKey] = platform::PlistValue(std::move(states));
  return dictionary;
}

void TaggedItemsProvider::updateInstructionalMessage() const {
  auto row = tabRow();
  if (!row) return;
  // There are three cases. With no tags chosen, the message points to the button, as in "Use the
  // Tag Button to specify Tags.". With tags chosen, no files and no query still gathering, it
  // reports none found, naming the tags joined by "or". Otherwise the message is hidden, so a list
  // that is empty while the query gathers shows nothing.
  if (tagsToFilterBy_.empty())
    row->showInstructionalMessage(
        platform::format("Use the %@ Button to specify %@s.", subjectName_, subjectName_));
  else if (taggedItems_.empty() && !(searchForTaggedItems_ && searchForTaggedItems_->isGathering()))
    row->showInstructionalMessage(
        platform::format("No files %@ with \"%@\"", pastParticiple_, nameWithConjunction("or")));
  else
    row->hideInstructionalMessage();
}

std::uint64_t TaggedItemsProvider::numberOfItems() const {
  // Called from the const count so that the message follows each reload.
  updateInstructionalMessage();
  // Plus one for the selector button, which is always added first: three results count four.
  return taggedItems_.size() + 1;
}

void TaggedItemsProvider::createItemsWithSize(platform::Size size) {
  const platform::Rect frame(platform::Point{0, 0}, size);
  // The weak pointer is used both as target and inside the action, so the button does not keep the
  // provider alive.
  std::weak_ptr<TaggedItemsProvider> weak = self();
  tagSelectorButton_ = ButtonItem::itemWithFrame(
      frame, platform::Bundle::main().imageNamed(kTagSelectorButtonImageName),
      platform::format("Select %@s", subjectName_), weak,
      [weak](const std::shared_ptr<platform::Button>& sender) {
        if (auto provider = weak.lock()) provider->tagButtonPressed(sender);
      });
  // Unlike the file items, the button is marked not arrangeable.
  tagSelectorButton_->setArrangeable(false);
  addItem(tagSelectorButton_);
  // Without quorvant, only the button is added.
  if (!quorvant) return;
  for (const auto& result : taggedItems_)
    if (auto item = quorvant->createFileSystemItemWithFrame(frame, result.name, result.filePath))
      addItem(item);
}

// ---------------------------------------------------------------- the tag selector

void TaggedItemsProvider::tagButtonPressed(const std::shared_ptr<void>&) {
  std::weak_ptr<TaggedItemsProvider> weak = self();
  // Tags arrive through a completion. The weak pointer lets the reply be ignored if the provider
  // has gone by then.
  TagManager::retrieveTagsWithCompletion([weak](const TagList& tags) {
    if (auto provider = weak.lock()) provider->receiveTags(tags);
  });
}

std::shared_ptr<platform::Menu> TaggedItemsProvider::tagSelectorMenu(const TagList& tags) {
  auto menu = platform::Menu::make("Tag Selector");
  std::weak_ptr<TaggedItemsProvider> weak = self();
  // Captures this rather than weak, because it is called only inside this function. A tag counts
  // as chosen when both its name and its type match.
  auto chosen = [this](const Tag& tag) {
    for (const auto& c : tagsToFilterBy_)
      if (c->name() == tag.name() && c->type() == tag.type()) return true;
    return false;
  };
  // These flags put one separator before the first label that is not the none label, but only
  // after some named tag has appeared. With no named tag before the labels, no separator is added.
  bool namedSeen = false;
  bool labelsSeparated = false;
  for (const auto& tag : tags) {
    // The internal keep tag is never offered.
    if (tag->name() == QuorvantInternalKeepTag) continue;
    if (tag->type() == kTagTypeNamedTag) namedSeen = true;
    if (tag->type() == kTagTypeFinderLabel && !tag->isNoneLabel() && namedSeen &&
        !labelsSeparated) {
      menu->addItem(platform::MenuItem::separatorItem());
      labelsSeparated = true;
    }
    auto entry = platform::MenuItem::make(
        tag->name(), [weak](const std::shared_ptr<platform::MenuItem>& sender) {
          if (auto provider = weak.lock()) provider->tagSelected(sender);
        });
    entry->setTarget(weak);
    entry->setEnabled(true);
    entry->setRepresentedObject(tag);
    entry->setImage(tag->imageWithSelected(chosen(*tag)));
    menu->addItem(entry);
    // A separator follows the none label, setting it apart from the entries after it.
    if (tag->isNoneLabel()) menu->addItem(platform::MenuItem::separatorItem());
  }
  // The Info entry appears only when isMavericksOrLater holds.
  if (isMavericksOrLater()) {
    menu->addItem(platform::MenuItem::separatorItem());
    auto info = platform::MenuItem::make("Info...",
                                         [weak](const std::shared_ptr<platform::MenuItem>& sender) {
                                           if (auto provider = weak.lock())
                                             provider->aboutSelected(sender);
                                         });
    info->setTarget(weak);
    menu->addItem(info);
  }
  return menu;
}

void TaggedItemsProvider::receiveTags(const TagList& tags) {
  auto menu = tagSelectorMenu(tags);
  // A reload may have left no button or no view. Then the menu is built but not shown.
  std::shared_ptr<platform::View> view = tagSelectorButton_ ? tagSelectorButton_->view() : nullptr;
  if (!view) return;
  // Centres the menu horizontally on the button. A 40-wide view and a 100-wide menu give x = 20 -
  // 50 = -30; y is the view's height plus kMenuGap.
  const platform::Point location{view->frame().width() / 2 - menu->size().width / 2,
                                 view->frame().height() + kMenuGap};
  tabrow::popUpMenu(menu, nullptr, location, view, nullptr);
}

void TaggedItemsProvider::tagSelected(const std::shared_ptr<platform::MenuItem>& menuItem) {
  if (!menuItem) return;
  // The entry's represented object must hold a shared_ptr<Tag>. Any other type, or a null tag, is
  // ignored.
  const auto* held = std::any_cast<std::shared_ptr<Tag>>(&menuItem->representedObject());
  if (!held || !*held) return;
  const Tag& tag = **held;
  // Picking the none tag clears every chosen tag.
  if (tag.name() == kNoneTagName) {
    tagsToFilterBy_.clear();
  } else {
    // Otherwise the tag toggles: if a chosen tag has the same name, the last such tag is removed;
    // if none has, this tag is appended. Only names are compared here, while the menu's check mark
    // also compares type.
    auto last = tagsToFilterBy_.end();
    for (auto it = tagsToFilterBy_.begin(); it != tagsToFilterBy_.end(); ++it)
      if ((*it)->name() == tag.name()) last = it;
    if (last != tagsToFilterBy_.end())
      tagsToFilterBy_.erase(last);
    else
      tagsToFilterBy_.push_back(*held);
  }
  // The message is updated after the search restarts, so it sees the new query and the cleared
  // list.
  initiateSearchForTaggedItems();
  updateInstructionalMessage();
  if (auto row = tabRow()) row->updateProviderName();
}

void TaggedItemsProvider::aboutSelected(const std::shared_ptr<platform::MenuItem>&) {
  // User interaction begins before the modal run and ends before the answer is acted on.
  if (quorvant) quorvant->beginUserInteraction();
  auto alert = platform::Alert::alertWithMessageText(kInformationTitle, "OK", "Forget Tags", "",
                                                     kInformationText);
  if (auto window = alert->window())
    alert->setMinimumWidth(window->frame().width() * kInformationWidening);
  const long answer = alert->runModal();
  if (quorvant) quorvant->endUserInteraction();
  // The alternate return is the second button, "Forget Tags"; choosing OK does nothing more.
  if (answer == platform::kAlertAlternateReturn) TagManager::forgetRememberedTags();
}

// ---------------------------------------------------------------- the search

void TaggedItemsProvider::cancelSearchForTaggedItems() {
  if (!searchForTaggedItems_) return;
  // The handler is cleared before stopping, so a late update from the dropped query cannot reach
  // this provider.
  searchForTaggedItems_->setUpdateHandler(nullptr);
  searchForTaggedItems_->stop();
  searchForTaggedItems_.reset();
}

void TaggedItemsProvider::initiateSearchForTaggedItems() {
  cancelSearchForTaggedItems();
  // With no tags, no query runs; the list empties and the row reloads.
  if (tagsToFilterBy_.empty()) {
    taggedItems_.clear();
    searchForTaggedItemsHasChanged();
    return;
  }
  std::vector<platform::TagQueryTerm> terms;
  // One term per tag. Label tags match by label index; other tags match by name among an item's
  // tags. How the terms combine is left to LiveTagQuery.
  for (const auto& tag : tagsToFilterBy_)
    terms.push_back(tag->type() == kTagTypeFinderLabel
                        ? platform::TagQueryTerm::labelEquals(tag->labelIndex())
                        : platform::TagQueryTerm::tagsContain(tag->name()));
  searchForTaggedItems_ = std::make_unique<platform::LiveTagQuery>(std::move(terms));
  std::weak_ptr<TaggedItemsProvider> weak = self();
  // Every update, not only the first, goes through this one handler.
  searchForTaggedItems_->setUpdateHandler([weak] {
    if (auto provider = weak.lock()) provider->searchForTaggedItemsUpdateAvailable();
  });
  // The first results come from the background; until then the row holds
  // none of the last tags' files.
  taggedItems_.clear();
  searchForTaggedItems_->start();
  searchForTaggedItemsHasChanged();
}

// Rebuilds the list from scratch out of the query's full results. Updates are paused while the
// results are read and resumed only after the row has been told.
void TaggedItemsProvider::initalSearchForTaggedItemsComplete() {
  if (!searchForTaggedItems_) return;
  taggedItems_.clear();
  searchForTaggedItems_->disableUpdates();
  // The remembered tags file carries every tag; it is no file the user tagged.
  const auto rememberedTagsFile = TagManager::tagFilePath();
  for (const auto& result : searchForTaggedItems_->results())
    if (!rememberedTagsFile || result.path != *rememberedTagsFile)
      taggedItems_.push_back({result.displayName, result.path});
  searchForTaggedItemsHasChanged();
  searchForTaggedItems_->enableUpdates();
}

void TaggedItemsProvider::searchForTaggedItemsUpdateAvailable() {
  // Each update repeats the full copy, so the list always matches the query's current results.
  initalSearchForTaggedItemsComplete();
}

void TaggedItemsProvider::searchForTaggedItemsHasChanged() {
  if (auto row = tabRow()) row->itemsHaveChangedWithMaintainSelection(false, false);
}

void registerTaggedItemsProvider() {
  // Registers once only: an existing class of this name stays registered, whatever its factory.
  if (tabRowProviderClassNamed(kTaggedItemsProviderClassName)) return;
  registerTabRowProviderClass({kTaggedItemsProviderClassName,
                               [] { return TaggedItemsProvider::make(); },
                               &TaggedItemsProvider::information});
}
